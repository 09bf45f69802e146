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

  if (!Pop->Uidl(0)) throw EMailNetError(TR("POP3 UIDL wordt niet ondersteund door de server."));
  std::vector<TTodo> Todo;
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
    if (Known.count(Uid) || Seen.count(Uid)) {
      HighestRetrieved = std::max(HighestRetrieved, Number);
      OnServerRetrieved.push_back(Uid);
      continue;
    }
    Todo.push_back({Number, Uid});
  }
  if (FirstDownload && Todo.size() > static_cast<size_t>(FMaxFirst)) Todo.erase(Todo.begin(), Todo.end() - FMaxFirst);

  const size_t N = Todo.size();
  for (size_t K = 1; K <= N; ++K) {
    if (Terminated()) break;  // still QUIT, so what was stored and deleted so far is settled
    const TTodo& T = Todo[N - K];
    SetStatus(Format(TR("%s: bericht %d van %d"), {FAcc.Name, static_cast<int64_t>(K), static_cast<int64_t>(N)}),
              static_cast<int32_t>(K * 100 / N));
    if (!Pop->Retr(T.Number)) continue;  // retried next time: its id is not in the store
    FRaw = JoinCrLf(Pop->FullResult);
    Pop->FullResult.clear();
    FMsg = TMsgFull();
    ParseRawMail(FRaw, FMsg);
    FMsg.Summary.AccountID = FAcc.ID;
    FMsg.Summary.FolderID = FFolderId;
    FMsg.Summary.UID = T.Uid;
    GuardDate();
    // Older mail filled in below what was retrieved before is stored quietly.
    const bool Backfill = T.Number < HighestRetrieved;
    FMsg.Summary.IsNew = !FirstDownload && !Backfill;
    SyncLog(FAcc.Name + " | POP3 | " + T.Uid + " | " + FMsg.Summary.Subject);
    Synchronize([this] { DoStore(); });
    OnServerRetrieved.push_back(T.Uid);
    if (!Backfill) {
      ++FNewCount;
      ++FAccNew;
      FNewSummary = FMsg.Summary.FromName + ": " + FMsg.Summary.Subject;
    }
    if (!FAcc.PopLeaveOnServer) Pop->Dele(T.Number);  // only now that the message is stored
    if (K % 20 == 0) FolderDone();
  }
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
