// uMailNet_Pop3.cpp — the POP3 branch of the synchronisation worker.
#include <algorithm>
#include <charconv>
#include <unordered_set>

#include "platform/sys/Ascii.h"
#include "uDB.h"
#include "uLang.h"
#include "uMailNet.h"
#include "uMime.h"
#include "uTypes.h"

namespace {

// The unique ids retrieved before, one per line: a message the user deleted or moved locally and
// left on the server is not downloaded again.
std::string SeenKey(int32_t AccountId) { return "pop3.seen." + std::to_string(AccountId); }

// "number uid" of a UIDL answer names exactly this number and unique id.
bool SameUidlEntry(const std::string& Line, int Number, const std::string& Uid) {
  const std::string L = Trim(Line);
  const size_t Blank = L.find(' ');
  return Blank != std::string::npos && L.substr(0, Blank) == std::to_string(Number) && Trim(L.substr(Blank + 1)) == Uid;
}

struct TTodo {
  int Number;
  std::string Uid;
};

}  // namespace

void TSyncThread::SyncPOP3() {
  SetStatus(FAcc.Name + TR(": verbinden met ") + FAcc.InHost + "\xe2\x80\xa6", -1);
  std::unique_ptr<TPop3Client> Pop = NewPOP3(FAcc, FTimeout);
  FFolderPath = "INBOX";
  FFolderName = FolderKindNames[fkInbox];
  FFolderKind = fkInbox;
  FDelim = "/";
  Synchronize([this] {
    DoEnsureFolder();
    DoLoadKnown();
    FPopSeen.clear();
    const std::string Seen = MailDB->GetSetting(SeenKey(FAcc.ID), "");
    for (size_t P = 0; P < Seen.size();) {
      size_t E = Seen.find('\n', P);
      if (E == std::string::npos) E = Seen.size();
      if (E > P) FPopSeen.push_back(Seen.substr(P, E - P));
      P = E + 1;
    }
  });
  const std::unordered_set<std::string> Known(FKnown.begin(), FKnown.end());
  const std::unordered_set<std::string> Seen(FPopSeen.begin(), FPopSeen.end());
  const bool FirstDownload = Known.empty() && Seen.empty();

  if (!Pop->Uidl(0)) {
    if (!Pop->Sock().Connected()) FolderFailed(*Pop, FailureReason(*Pop));
    throw EMailNetError(TR("POP3 UIDL wordt niet ondersteund door de server."));
  }
  std::vector<TTodo> Todo;
  std::unordered_set<std::string> Listed;  // a unique id the server lists twice is one message
  std::unordered_set<int> Numbers;
  std::vector<std::string> OnServerRetrieved;  // for the seen list: retrieved ids still on the server
  int HighestRetrieved = 0;
  for (const std::string& Raw : Pop->FullResult) {
    const std::string Line = Trim(Raw);
    const size_t Blank = Line.find(' ');
    if (Blank == std::string::npos) continue;
    int Number = 0;
    auto Res = std::from_chars(Line.data(), Line.data() + Blank, Number);
    if (Res.ec != std::errc() || Res.ptr != Line.data() + Blank) Number = 0;
    const std::string Uid = Trim(Line.substr(Blank + 1));
    if (Number <= 0 || Uid.empty()) continue;
    if (!Listed.insert(Uid).second || !Numbers.insert(Number).second) continue;
    if (Known.count(Uid) || Seen.count(Uid)) {
      HighestRetrieved = std::max(HighestRetrieved, Number);
      OnServerRetrieved.push_back(Uid);
      continue;
    }
    Todo.push_back({Number, Uid});
  }
  if (FirstDownload && Todo.size() > static_cast<size_t>(FMaxFirst)) Todo.erase(Todo.begin(), Todo.end() - FMaxFirst);

  const size_t N = Todo.size();
  int64_t Refused = 0, Undeleted = 0;
  for (size_t K = 1; K <= N; ++K) {
    if (Terminated()) break;  // still QUIT, so what was stored and deleted so far is settled
    const TTodo& T = Todo[N - K];
    SetStatus(Format(TR("%s: bericht %d van %d"), {FAcc.Name, static_cast<int64_t>(K), static_cast<int64_t>(N)}),
              static_cast<int32_t>(K * 100 / N));
    if (!Pop->Retr(T.Number)) {
      if (!Pop->Sock().Connected()) FolderFailed(*Pop, FailureReason(*Pop));  // ends the account
      ++Refused;  // retried next time: its id is not in the store
      continue;
    }
    FRaw = JoinCrLf(Pop->FullResult);
    Pop->FullResult.clear();
    TakeFetched(FRaw, T.Uid, FMsg, NowDateTime());  // without a Date: the time it was retrieved
    // Older mail filled in below what was retrieved before is stored quietly.
    const bool Backfill = T.Number < HighestRetrieved;
    FMsg.Summary.IsNew = !FirstDownload && !Backfill;
    SyncLog(FAcc.Name + " | POP3 | " + T.Uid + " | " + FMsg.Summary.Subject);
    StoreMessage(false);
    OnServerRetrieved.push_back(T.Uid);
    if (!Backfill) CountNewMail(FMsg);
    // Deleted only once its copy is committed here and the server still gives this number the
    // unique id that was retrieved.
    if (!FAcc.PopLeaveOnServer) {
      if (!Pop->Uidl(T.Number) || Pop->FullResult.empty() || !SameUidlEntry(Pop->FullResult[0], T.Number, T.Uid)) {
        // Nothing more is deleted on this connection: the account ends without QUIT.
        FolderFailed(*Pop, Pop->Sock().Connected() ? TR("berichtnummers van de server veranderden; niets verwijderd")
                                                   : FailureReason(*Pop),
                     true);
      }
      if (!Pop->Dele(T.Number)) {
        if (!Pop->Sock().Connected()) FolderFailed(*Pop, FailureReason(*Pop));
        ++Undeleted;  // stored here and left on the server: nothing is lost
      }
    }
    if (K % 20 == 0) FolderDone();
  }
  if (Refused > 0) FolderFailed(*Pop, Format(TR("%d berichten niet opgehaald"), {Refused}));
  if (Undeleted > 0) FolderFailed(*Pop, Format(TR("%d berichten niet van de server verwijderd"), {Undeleted}));
  if (FAcc.PopLeaveOnServer) {
    FPopSeen = std::move(OnServerRetrieved);
    Synchronize([this] {
      std::string Text;
      for (const auto& U : FPopSeen) Text += U + "\n";
      MailDB->SetSetting(SeenKey(FAcc.ID), Text);
      MailDB->Commit();
    });
  }
  Pop->Logout();
  if (FAccNew > 0) FNewPerAcc.push_back(std::to_string(FAcc.ID) + "=" + std::to_string(FAccNew));
  FolderDone();
}
