// uMailNet_Sync.cpp — the synchronisation worker: the run over the accounts, the IMAP folders,
// the store steps on the user-interface thread and the diagnostic log.
#include <malloc.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <exception>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "platform/sys/Ascii.h"
#include "platform/sys/Folders.h"
#include "uDB.h"
#include "uLang.h"
#include "uMailNet.h"
#include "uMime.h"
#include "uSettings.h"

namespace {

bool Contains(const std::string& S, const char* What) { return S.find(What) != std::string::npos; }

const char* YesNo(bool B) { return B ? "ja" : "nee"; }

std::string TwoDigits(int V) {
  char B[8];
  std::snprintf(B, sizeof B, "%02d", V);
  return B;
}

// The part of Path after the last Delim, decoded; the whole path without a delimiter in it.
std::string LastSegment(const std::string& Path, const std::string& Delim) {
  size_t P = Delim.empty() ? std::string::npos : Path.rfind(Delim[0]);
  return CleanDisplayName(ImapUTF7Decode(P == std::string::npos ? Path : Path.substr(P + 1)));
}

bool CollectContactsOn() { return Settings ? Settings->CollectContacts : TAppSettings().CollectContacts; }

// What the server's flags (lower-cased) mean for a message of a folder of this kind: what sits
// in Sent and Drafts was read when it was written.
struct TServerFlags {
  bool Read, Flagged, Answered;
};
TServerFlags ReadServerFlags(const std::string& LFlags, TFolderKind Kind) {
  return {Contains(LFlags, "\\seen") || Kind == fkSent || Kind == fkDrafts, Contains(LFlags, "\\flagged"),
          Contains(LFlags, "\\answered")};
}

// A sync allocates and frees raw messages of up to several MiB all the time, on several threads.
// glibc's adaptive mmap threshold soon serves such blocks from the threads' heap arenas, where
// freed space stays resident and fragmented (the peak grew with the mailbox's size); a fixed
// threshold keeps them in mappings of their own that go back to the system when freed.
void KeepLargeBlocksMapped() {
  static std::once_flag Once;
  std::call_once(Once, [] {
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
  });
}

// Up to this many changed flags are looked up in the store one by one.
constexpr size_t FewFlagChanges = 2000;

std::string UidValidityKey(int32_t FolderId) { return "sync.uidvalidity." + std::to_string(FolderId); }
// "uidvalidity modseq": where the folder's last whole run stood; valid only with that UIDVALIDITY.
std::string ModSeqKey(int32_t FolderId) { return "sync.modseq." + std::to_string(FolderId); }

}  // namespace

void SyncLog(const std::string& Text) { SyncLogLines({Text}); }

int64_t KnownFolderModSeq(int32_t FolderId) {
  const std::vector<std::string> W = SplitWords(MailDB->GetSetting(ModSeqKey(FolderId), ""));
  if (W.size() != 2 || W[0] != MailDB->GetSetting(UidValidityKey(FolderId), "")) return 0;
  return std::max<int64_t>(0, std::atoll(W[1].c_str()));
}

void SyncLogLines(const std::vector<std::string>& Lines) {
  // The file stays open between calls (one run writes a line per message); each call is flushed.
  static std::mutex Lock;
  static FILE* F = nullptr;
  static std::string OpenFile;
  if (Lines.empty()) return;
  std::lock_guard<std::mutex> G(Lock);
  try {
    const std::string File = ConfigDir() + "sync.log";
    if (F && OpenFile != File) {
      std::fclose(F);
      F = nullptr;
    }
    struct stat St{};
    if (stat(File.c_str(), &St) == 0 && St.st_size > 2097152) {
      if (F) std::fclose(F);
      F = nullptr;
      std::remove(File.c_str());
    } else if (F && stat(File.c_str(), &St) != 0) {
      std::fclose(F);  // removed meanwhile: start a new one
      F = nullptr;
    }
    if (!F) F = std::fopen(File.c_str(), "a");
    if (!F) return;  // the log is a diagnostic aid; a run never fails because of it
    OpenFile = File;
    const TDateParts P = DecodeDateTime(NowDateTime());
    for (const std::string& Text : Lines)
      std::fprintf(F, "%04d-%02d-%02d %02d:%02d:%02d | %s\n", P.Year, P.Month, P.Day, P.Hour, P.Minute, P.Second,
                   EscapeControls(Text).c_str());
    std::fflush(F);
  } catch (...) {
  }
}

TSyncThread::TSyncThread(const TAccountArray& Accounts, int32_t MaxFirst, bool SyncFlags, int32_t Timeout)
    : FAccounts(Accounts), FMaxFirst(MaxFirst < 1 ? 100000 : MaxFirst), FSyncFlags(SyncFlags), FTimeout(Timeout) {}

TSyncThread::~TSyncThread() = default;

void TSyncThread::SetMode(TSyncMode Mode, int32_t OnlyAccountId, const std::string& OnlyPath) {
  FMode = Mode;
  FOnlyAccountId = OnlyAccountId;
  FOnlyPath = OnlyPath;
}

void TSyncThread::SetStatus(const std::string& Text, int32_t Progress) {
  FStatusText = Text;
  FProgress = Progress;
  if (OnStatus) Synchronize([this] { OnStatus(FStatusText, FProgress); });
}

void TSyncThread::FolderDone() {
  Synchronize([this] {
    CloseCommitWindow();
    DoSaveModSeq();
    if (OnFolderDone) OnFolderDone(this);
  });
}

void TSyncThread::CloseCommitWindow() {
  if (!FCommitWindow) return;
  std::unique_ptr<TWriteScope> W = std::move(FCommitWindow);
  W->Release();
}

void TSyncThread::Execute() {
  KeepLargeBlocksMapped();
  for (const TAccount& A : FAccounts) {
    if (Terminated()) break;
    if (!A.Enabled || A.InHost.empty()) continue;
    if (FMode == smFolder && (A.ID != FOnlyAccountId || A.InProto != ipIMAP)) continue;
    FAcc = A;
    FAccNew = 0;
    try {
      if (A.InProto == ipIMAP) {
        SyncIMAP();
      } else {
        SyncPOP3();
      }
    } catch (const std::exception& E) {
      FErrors.push_back(E.what());
    }
    try {
      Synchronize([this] { CloseCommitWindow(); });  // what was stored stays, also after a failure
    } catch (const std::exception& E) {
      FErrors.push_back(E.what());
    }
  }
  if (FErrors.empty()) {
    const TDateParts P = DecodeDateTime(NowDateTime());
    SetStatus(TR("Synchronisatie voltooid om ") + TwoDigits(P.Hour) + ":" + TwoDigits(P.Minute), -1);
  } else {
    SetStatus(TR("Fout: ") + FErrors.front(), -1);
  }
  if (OnDone) Synchronize([this] { OnDone(this); });
}

std::string FailureReason(const TMailClient& C) {
  if (!C.Sock().Connected()) {
    const int Code = C.Sock().LastError();
    return Code ? SockErrorText(Code) : TR("geen verbinding met de server");
  }
  std::string R = Trim(C.ResultString);
  const size_t Sp = R.find(' ');
  if (!R.empty() && R[0] != '+' && R[0] != '-' && Sp != std::string::npos) R = Trim(R.substr(Sp + 1));  // IMAP tag
  return R.empty() ? TR("de server antwoordde niet volgens het protocol") : R;
}

void TSyncThread::FolderFailed(const TMailClient& C, const std::string& Reason, bool EndsAccount) {
  const std::string Text =
      Format(TR("%s: map %s niet gesynchroniseerd: %s"), {FAcc.Name, FolderDisp(FFolderName, FFolderKind), Reason});
  SyncLog(Text);
  // A connection that ended carries nothing more: the account stops here, its other folders
  // follow on the next run.
  if (EndsAccount || !C.Sock().Connected()) throw EMailNetError(Text);
  FErrors.push_back(Text);
}

void TSyncThread::SyncIMAP() {
  SetStatus(FAcc.Name + TR(": verbinden met ") + FAcc.InHost + "\xe2\x80\xa6", -1);
  std::unique_ptr<TTovanImap> Imap = NewIMAP(FAcc, FTimeout);
  // With QRESYNC a folder's SELECT names what vanished and changed since the last run.
  if (FSyncFlags) Imap->EnableQresync();
  std::vector<TListEntry> List;
  bool InboxSeen = false;  // INBOX is one folder whatever letter case the server lists it in
  if (!Imap->ListFull(List)) {
    if (!Imap->Sock().Connected())
      throw EMailNetError(Format(TR("%s: mappenlijst niet ontvangen: %s"), {FAcc.Name, FailureReason(*Imap)}));
    List = {TListEntry{{}, {}, "INBOX"}};
  }
  for (const TListEntry& Entry : List) {
    // A terminated run closes the connection without LOGOUT and reports nothing for the account.
    if (Terminated()) return;
    const std::string& Delim = Entry.Delim;
    std::string Path = Entry.Path;
    if (NormalFolderPath(Path) == "INBOX") {
      if (InboxSeen) continue;
      InboxSeen = true;
      Path = "INBOX";
    }
    if (Entry.HasFlag("\\Noselect") || Entry.HasFlag("\\NonExistent") || Entry.HasFlag("\\All") ||
        Entry.HasFlag("\\Important"))
      continue;
    FFolderKind = DetectFolderKind(Entry.FlagText(), Path, FAcc);
    FFolderName = FFolderKind == fkNormal ? LastSegment(Path, Delim) : FolderKindNames[FFolderKind];
    FFolderPath = Path;
    FDelim = Delim;
    if (FMode == smFolder && Path != NormalFolderPath(FOnlyPath)) continue;
    Synchronize([this] { DoEnsureFolder(); });
    if (FMode == smQuick && FFolderKind != fkInbox && FFolderKind != fkSent && FFolderKind != fkDrafts) {
      if (FFolderKind == fkTrash || FFolderKind == fkSpam) continue;
      if (QuickSkip(*Imap)) continue;
    }
    SyncImapFolder(*Imap);
  }
  if (Terminated()) return;
  Imap->Logout();
  if (FAccNew > 0) FNewPerAcc.push_back(std::to_string(FAcc.ID) + "=" + std::to_string(FAccNew));
}

// Quick mode: a folder whose STATUS agrees with the store's own figures is left alone.
bool TSyncThread::QuickSkip(TTovanImap& Imap) {
  int64_t Msgs, UidNext, Unseen;
  if (!Imap.FolderStatus(FFolderPath, Msgs, UidNext, Unseen)) {
    if (!Imap.Sock().Connected()) FolderFailed(Imap, FailureReason(Imap));
    return true;
  }
  Synchronize([this] { DoLocalStats(); });
  return FLocMsgs == Msgs && (UidNext < 0 || FLocMaxUid >= UidNext - 1) && (Unseen < 0 || FLocUnread == Unseen);
}

void TSyncThread::SyncImapFolder(TTovanImap& Imap) {
  SetStatus(FAcc.Name + ": " + FolderDisp(FFolderName, FFolderKind) + TR(" controleren…"), -1);
  Synchronize([this] { DoLoadSyncState(); });
  int64_t KnownValidity = -1;
  if (!FStoredUidValidity.empty()) KnownValidity = std::atoll(FStoredUidValidity.c_str());
  if (!Imap.SelectForSync(FFolderPath, KnownValidity, FSyncFlags ? FStoredModSeq : -1))
    return FolderFailed(Imap, FailureReason(Imap));
  const size_t ErrorsBefore = FErrors.size();
  const int64_t ModSeq = Imap.SelectedModSeq;
  // Flags and presence may follow from what changed since the last run only when that run saw
  // the same folder (UIDVALIDITY) and recorded where it stood.
  const bool Incremental = FSyncFlags && ModSeq > 0 && FStoredModSeq > 0 && ModSeq >= FStoredModSeq &&
                           Imap.SelectedUidValidity >= 0 && KnownValidity == Imap.SelectedUidValidity;
  const bool WithQresync = Incremental && Imap.SelectedWithQresync && Imap.SelectedVanishedValid;
  TUidRanges Vanished = WithQresync ? std::move(Imap.SelectedVanished) : TUidRanges();
  std::vector<std::string> Changes = WithQresync ? std::move(Imap.SelectedChanges) : std::vector<std::string>();
  // Stored UIDs of a rebuilt folder name other messages: nothing is deleted or re-flagged by them.
  if (!CheckUidValidity(Imap)) return FolderFailed(Imap, FailureReason(Imap));
  if (Terminated()) return;
  // Nothing changed since the last run: every new message, flag change and (with the same count)
  // expunge raises the mod-sequence.
  if (Incremental && ModSeq == FStoredModSeq) {
    Synchronize([this] { FLocMsgs = MailDB->ServerCopyCount(FFolderId); });
    if (FLocMsgs == Imap.SelectedCount) {
      SendLocalFlags(Imap);  // changes made here still go out
      return FolderDone();
    }
  }
  Synchronize([this] { DoLoadKnown(); });
  std::unordered_set<uint32_t> KnownSet;
  uint32_t MaxKnown = 0;
  bool Odd = false;  // a stored UID that is not a number goes like a vanished one
  for (const auto& K : FKnown) {
    uint32_t U = 0;
    if (ParseUid(K, U)) {
      KnownSet.insert(U);
      MaxKnown = std::max(MaxKnown, U);
    } else if (!K.empty() && !IsLocalUid(K)) {
      Odd = true;
    }
  }

  std::vector<uint32_t> New;
  size_t ServerCount = 0;
  bool Listed = false;  // presence decided from VANISHED and the UIDs above the known ones
  // A stored UID at or past UIDNEXT was never the server's: the full comparison decides.
  if (WithQresync && !Odd && (Imap.SelectedUidNext < 0 || MaxKnown < Imap.SelectedUidNext)) {
    std::vector<uint32_t> Above;
    if (!Imap.UIDSearchAbove(MaxKnown, Above)) {
      if (!Imap.Sock().Connected()) return FolderFailed(Imap, FailureReason(Imap));
    } else {
      size_t Gone = 0;
      FGone.clear();
      for (uint32_t U : KnownSet)
        if (InUidRanges(Vanished, U)) {
          FGone.push_back(std::to_string(U));
          ++Gone;
        }
      // The server's own count must agree; otherwise the full comparison decides.
      if (Imap.SelectedCount >= 0 &&
          static_cast<int64_t>(KnownSet.size() - Gone + Above.size()) == Imap.SelectedCount) {
        Listed = true;
        New = std::move(Above);
        ServerCount = static_cast<size_t>(Imap.SelectedCount);
      }
    }
  }
  if (!Listed && !ListServerUids(Imap, KnownSet, New, ServerCount)) return;
  if (!FGone.empty()) Synchronize([this] { DoRemoveGone(); });
  SendLocalFlags(Imap);

  FFlags.clear();
  if (Incremental) {
    if (WithQresync) FFlags = std::move(Changes);
    else if (!Imap.UIDFetchChangedFlags(FStoredModSeq, FFlags)) return FolderFailed(Imap, FailureReason(Imap));
  } else if ((FSyncFlags || FKnown.size() < ServerCount) && !Imap.UIDFetchFlags(FFlags)) {
    return FolderFailed(Imap, FailureReason(Imap));
  }
  if (FSyncFlags && !FKnown.empty()) Synchronize([this] { DoApplyFlags(); });
  FFlagsByUid.clear();
  for (const auto& E : FFlags) {
    const size_t Eq = E.find('=');
    uint32_t U;
    if (Eq != std::string::npos && ParseUid(E.substr(0, Eq), U)) FFlagsByUid[U] = E.substr(Eq + 1);
  }
  if (Incremental && !New.empty()) {
    // New mail changed after the last run and so came with the changes; older mail filled in did not.
    std::vector<uint32_t> Missing;
    for (uint32_t U : New)
      if (!FFlagsByUid.count(U)) Missing.push_back(U);
    std::vector<std::string> More;
    if (!Missing.empty() && !Imap.UIDFetchFlagsOf(UidSetText(Missing), More))
      return FolderFailed(Imap, FailureReason(Imap));
    for (const auto& E : More) {
      const size_t Eq = E.find('=');
      uint32_t U;
      if (Eq != std::string::npos && ParseUid(E.substr(0, Eq), U)) FFlagsByUid[U] = E.substr(Eq + 1);
    }
  }

  if (FKnown.empty() && New.size() > static_cast<size_t>(FMaxFirst))
    New.erase(New.begin(), New.end() - FMaxFirst);
  // The folder's listings are not needed while the mail travels; only New and the flags by UID are.
  std::vector<std::string>().swap(FFlags);
  KnownSet = {};
  FetchNew(Imap, New, MaxKnown);
  if (Terminated()) return;
  // Where this run stands is kept only when it saw the whole folder: a later run asks for what
  // changed after it.
  FFolderModSeq = FSyncFlags && FErrors.size() == ErrorsBefore && Imap.SelectedUidValidity >= 0 ? ModSeq : -1;
  FolderDone();
}

bool TSyncThread::ListServerUids(TTovanImap& Imap, const std::unordered_set<uint32_t>& KnownSet,
                                 std::vector<uint32_t>& New, size_t& ServerCount) {
  std::vector<std::string> Server;
  if (!Imap.UIDSearchAll(Server)) {
    FolderFailed(Imap, FailureReason(Imap));
    return false;
  }
  // Only a whole answer may decide what vanished: one that cannot be read, or that lists another
  // number of messages than the folder holds, would delete mail that is still there.
  std::sort(Server.begin(), Server.end(), [](const std::string& A, const std::string& B) {
    return A.size() != B.size() ? A.size() < B.size() : A < B;
  });
  const bool Repeated = std::adjacent_find(Server.begin(), Server.end()) != Server.end();
  if (!Imap.SearchComplete || Repeated ||
      (Imap.SelectedCount >= 0 && static_cast<int64_t>(Server.size()) != Imap.SelectedCount)) {
    FolderFailed(Imap, Format(TR("onvolledig antwoord van de server (%d UID's, %d berichten); niets verwijderd"),
                              {static_cast<int64_t>(Server.size()), Imap.SelectedCount}));
    return false;
  }
  ServerCount = Server.size();
  std::unordered_set<uint32_t> ServerSet;
  ServerSet.reserve(Server.size());
  for (const auto& S : Server) ServerSet.insert(static_cast<uint32_t>(std::stoul(S)));
  FGone.clear();
  for (const auto& K : FKnown) {
    uint32_t U = 0;
    if (K.empty() || IsLocalUid(K)) continue;
    if (!ParseUid(K, U) || !ServerSet.count(U)) FGone.push_back(K);
  }
  New.clear();
  for (const auto& S : Server) {
    const uint32_t U = static_cast<uint32_t>(std::stoul(S));
    if (!KnownSet.count(U)) New.push_back(U);
  }
  std::sort(New.begin(), New.end());
  New.erase(std::unique(New.begin(), New.end()), New.end());
  return true;
}

// A folder the server rebuilt (new UIDVALIDITY): the stored messages take their new UIDs by
// Message-ID, keeping their local state; those the server no longer has go as vanished.
bool TSyncThread::CheckUidValidity(TTovanImap& Imap) {
  FUidValidity = Imap.SelectedUidValidity;
  if (FUidValidity < 0) return true;
  FRekey.clear();
  if (FStoredUidValidity == std::to_string(FUidValidity)) return true;
  if (!FStoredUidValidity.empty()) {
    std::vector<TFetchedItem> Items;
    if (!Imap.FetchLiterals("1:*", "UID BODY.PEEK[HEADER.FIELDS (MESSAGE-ID)]", Items)) return false;
    for (auto& It : Items) {
      TMsgFull Head;
      ParseRawMail(It.Literal, Head);
      if (!Head.MessageID.empty()) FRekey.emplace_back(std::move(Head.MessageID), It.Uid);
    }
    SyncLog(FAcc.Name + " | " + FFolderName + " | UIDVALIDITY " + FStoredUidValidity + " -> " +
            std::to_string(FUidValidity) + " | " + std::to_string(FRekey.size()) + " Message-ID's");
  }
  Synchronize([this] { DoRekey(); });
  return true;
}

namespace {

// Fetched batches on their way from the network thread to the store thread, and the window that
// bounds the mail held: what was asked for and is not yet stored, in bytes as the server stated
// them (or as they arrived, where more). A new FETCH waits for room in the window, so memory
// stays a few batches whatever the folder's size. Ending (the producer is done) still lets the
// consumer take what is queued; Stop (the consumer is gone) makes every further Push or wait fail.
template <class T>
class TBatchQueue {
public:
  explicit TBatchQueue(int64_t Window) : FWindow(Window) {}
  bool Push(T V) {
    std::lock_guard<std::mutex> G(FLock);
    if (FStopped) return false;
    FItems.push_back(std::move(V));
    FChanged.notify_all();
    return true;
  }
  std::optional<T> Pop() {
    std::unique_lock<std::mutex> L(FLock);
    FChanged.wait(L, [&] { return !FItems.empty() || FEnded || FStopped; });
    if (FItems.empty() || FStopped) return std::nullopt;
    T V = std::move(FItems.front());
    FItems.pop_front();
    return V;
  }
  // Bytes enter the window as they are asked for and leave it once stored.
  bool HasRoom(int64_t Bytes) {
    std::lock_guard<std::mutex> G(FLock);
    return !FStopped && (FUsed == 0 || FUsed + Bytes <= FWindow);
  }
  // Waits until Bytes fit (an empty window takes anything); false once stopped.
  bool WaitRoom(int64_t Bytes) {
    std::unique_lock<std::mutex> L(FLock);
    FChanged.wait(L, [&] { return FStopped || FUsed == 0 || FUsed + Bytes <= FWindow; });
    return !FStopped;
  }
  void Take(int64_t Bytes) { Add(Bytes); }
  void Release(int64_t Bytes) { Add(-Bytes); }
  void End() { Set(FEnded); }
  void Stop() { Set(FStopped); }

private:
  void Add(int64_t Bytes) {
    std::lock_guard<std::mutex> G(FLock);
    FUsed += Bytes;
    FChanged.notify_all();
  }
  void Set(bool& Flag) {
    std::lock_guard<std::mutex> G(FLock);
    Flag = true;
    FChanged.notify_all();
  }
  int64_t FWindow, FUsed = 0;
  std::mutex FLock;
  std::condition_variable FChanged;
  std::deque<T> FItems;
  bool FEnded = false, FStopped = false;
};

// Mail asked for and not yet stored: a few batches, enough to keep the line busy across a round
// trip of a distant server while the store works.
constexpr int64_t FetchWindowBytes = 12 << 20;
// UID FETCHes on the wire at once at most: the next answers are on their way while one is read.
constexpr size_t FetchesInFlight = 8;
// Threads that parse the fetched messages; parsing is the costliest step the network thread
// hands over.
constexpr size_t ParseThreads = 4;
// What the parsed messages not yet stored may hold beyond their raw bytes: a parsed message holds
// its text several times over (bodies, search text, index row), so the pool keeps only a few runs
// ready and the rest of the window waits as it arrived. Attachments left undecoded cost nothing.
constexpr int64_t ParseAheadBytes = 2 << 20;
// Messages stored in one hand-over to the user-interface thread, and the run after which the
// window hears of them (OnFolderDone).
constexpr size_t StoreRunLength = 20;

}  // namespace

struct TSyncThread::TFetchedMsg {
  uint32_t Uid = 0;
  bool Present = false;  // false when the server gave no bytes: fetched again on the next run
  int64_t Charge = 0;    // its bytes in the fetch window
  TDateTime Arrival = 0;  // the server's INTERNALDATE, 0 when it gave none
  std::string Raw;
  TMsgFull Msg;
  TMailDB::TInsertPrep Prep;
  int64_t ParsedBytes = 0;  // what Msg and Prep hold, counted against ParseAheadBytes

  void CountParsed() {
    int64_t N = Msg.BodyText.size() + Msg.BodyHtml.size() + Prep.SearchText.size();
    for (const TAttachment& A : Msg.Attachments) N += A.Data.size();
    for (const std::string& C : Prep.IndexRow) N += C.size();
    for (const std::string& T : Prep.IndexTerms) N += T.size();
    ParsedBytes = N;
  }
};

// A fetched batch being parsed by the pool; messages come ready roughly in order, so the store
// thread can begin on the first ones while the rest are parsed.
struct TSyncThread::TParsedBatch {
  std::vector<TFetchedMsg> Msgs;
  TParsePool* Pool = nullptr;
  size_t Taken = 0;         // under the pool's lock: messages handed to a parse thread
  std::vector<char> Ready;  // under Lock: Msgs[I] parsed (or failed, Failure[I] set)
  std::vector<std::exception_ptr> Failure;
  std::mutex Lock;
  std::condition_variable Parsed;

  ~TParsedBatch();
  // Waits until Msgs[0..End) are parsed; a parse failure among them is thrown here.
  void WaitParsed(size_t End);
};

// The parse threads of one folder's fetch: each takes the next message of the oldest batch that
// has one left, while the parsed messages not yet stored hold less than ParseAheadBytes; the
// messages the store waits for are taken whatever is ahead. A batch leaves the pool before it is freed
// (Withdraw), so no thread ever parses into a freed batch, also when the run ends early.
class TSyncThread::TParsePool {
public:
  TParsePool(std::function<void(TFetchedMsg&)> Parse, size_t Threads) : FParse(std::move(Parse)) {
    for (size_t I = 0; I < Threads; ++I) FThreads.emplace_back([this] { Work(); });
  }
  ~TParsePool() {
    {
      std::lock_guard<std::mutex> G(FLock);
      FStop = true;
    }
    FWake.notify_all();
    for (auto& T : FThreads) T.join();
  }
  void Add(TParsedBatch* B) {
    B->Pool = this;
    B->Ready.assign(B->Msgs.size(), 0);
    B->Failure.assign(B->Msgs.size(), nullptr);
    std::lock_guard<std::mutex> G(FLock);
    if (B->Msgs.empty()) return;
    FBatches.push_back(B);
    FWake.notify_all();
  }
  // The store waits for B's messages before End.
  void Want(TParsedBatch* B, size_t End) {
    {
      std::lock_guard<std::mutex> G(FLock);
      FWanted = B;
      FWantedEnd = End;
    }
    FWake.notify_all();
  }
  // The store is done with parsed messages that held this many bytes (their ParsedBytes).
  void Stored(int64_t Bytes) {
    {
      std::lock_guard<std::mutex> G(FLock);
      FAhead -= Bytes;
    }
    FWake.notify_all();
  }
  // No further message of B is taken; returns once those taken are done.
  void Withdraw(TParsedBatch* B) {
    size_t End;
    {
      std::lock_guard<std::mutex> G(FLock);
      FBatches.erase(std::remove(FBatches.begin(), FBatches.end(), B), FBatches.end());
      if (FWanted == B) FWanted = nullptr;
      End = B->Taken;
      B->Taken = B->Msgs.size();
    }
    std::unique_lock<std::mutex> L(B->Lock);
    for (size_t I = 0; I < End; ++I) B->Parsed.wait(L, [&] { return B->Ready[I] != 0; });
  }

private:
  bool CanTake() const {
    if (FBatches.empty()) return false;
    const TParsedBatch* B = FBatches.front();
    return FAhead < ParseAheadBytes || (B == FWanted && B->Taken < FWantedEnd);
  }
  void Work() {
    for (;;) {
      TParsedBatch* B;
      size_t I;
      {
        std::unique_lock<std::mutex> L(FLock);
        FWake.wait(L, [&] { return FStop || CanTake(); });
        if (FStop) return;
        B = FBatches.front();
        I = B->Taken++;
        if (B->Taken >= B->Msgs.size()) FBatches.pop_front();
      }
      std::exception_ptr Failed;
      try {
        if (B->Msgs[I].Present) FParse(B->Msgs[I]);
      } catch (...) {
        Failed = std::current_exception();
      }
      B->Msgs[I].CountParsed();
      {
        std::lock_guard<std::mutex> G(FLock);
        FAhead += B->Msgs[I].ParsedBytes;
      }
      std::lock_guard<std::mutex> G(B->Lock);
      B->Failure[I] = Failed;
      B->Ready[I] = 1;
      B->Parsed.notify_all();
    }
  }
  std::function<void(TFetchedMsg&)> FParse;
  std::mutex FLock;
  std::condition_variable FWake;
  std::deque<TParsedBatch*> FBatches;
  int64_t FAhead = 0;  // ParsedBytes of the messages parsed and not yet stored
  const TParsedBatch* FWanted = nullptr;
  size_t FWantedEnd = 0;
  bool FStop = false;
  std::vector<std::thread> FThreads;  // last: started once the rest exists
};

void TSyncThread::TParsedBatch::WaitParsed(size_t End) {
  if (Pool) Pool->Want(this, End);
  {
    std::unique_lock<std::mutex> L(Lock);
    for (size_t I = 0; I < End; ++I) {
      Parsed.wait(L, [&] { return Ready[I] != 0; });
      if (Failure[I]) std::rethrow_exception(Failure[I]);
    }
  }
}

TSyncThread::TParsedBatch::~TParsedBatch() {
  if (Pool) Pool->Withdraw(this);
}

void TSyncThread::FetchNew(TTovanImap& Imap, const std::vector<uint32_t>& NewUids, uint32_t MaxKnown) {
  if (NewUids.empty()) return;
  // The sizes bound each batch's memory; without them every message is fetched on its own.
  std::unordered_map<uint32_t, int64_t> Sizes;
  {
    std::vector<std::pair<uint32_t, int64_t>> SizeList;
    if (NewUids.size() > 1) Imap.FetchSizes(UidSetText(NewUids), SizeList);
    if (!Imap.Sock().Connected()) return FolderFailed(Imap, FailureReason(Imap));
    for (const auto& [U, S] : SizeList) Sizes[U] = S;
  }
  const bool HaveSizes = !Sizes.empty();
  // A message whose size is not known counts as a whole batch: it goes on its own, and few such
  // are on the wire at once.
  auto SizeOf = [&](uint32_t U) {
    auto It = Sizes.find(U);
    return It == Sizes.end() ? FetchBatchBytes : std::max<int64_t>(It->second, 0);
  };

  const size_t Count = NewUids.size();
  size_t Next = Count;          // NewUids[Next-1] is the highest not yet asked for
  std::deque<uint32_t> Singly;  // of a refused batch: one refusal must not cost the others
  auto TakeBatch = [&] {
    std::vector<uint32_t> Batch;
    if (!Singly.empty()) {
      Batch.push_back(Singly.front());
      Singly.pop_front();
      return Batch;
    }
    int64_t Bytes = 0;
    while (Next > 0 && (Batch.empty() || (HaveSizes && Batch.size() < FetchBatchCount))) {
      const uint32_t U = NewUids[Next - 1];
      const int64_t Size = SizeOf(U);
      if (!Batch.empty() && (Bytes >= FetchBatchBytes || Bytes + Size > FetchBatchBytes)) break;
      Batch.push_back(U);
      Bytes += Size;
      --Next;
    }
    return Batch;
  };
  auto Bound = [](const std::vector<uint32_t>& B) {
    return B.size() > 1 ? static_cast<size_t>(FetchBatchBytes + FetchItemSlack * static_cast<int64_t>(B.size()))
                        : TMailClient::MaxResponseBytes;
  };
  auto Stated = [&](const std::vector<uint32_t>& B) {
    int64_t Sum = 0;
    for (uint32_t U : B) Sum += SizeOf(U);
    return Sum;
  };

  // The network thread only reads: several FETCHes are on the wire at once, each batch that
  // arrived whole is parsed by the pool and stored by a store thread through the user-interface
  // thread, while the next batches travel. What arrived before a failure is still stored; the
  // batches still open are not.
  // The pool outlives every batch: those still queued are freed with the queue, before it.
  TParsePool Pool([this](TFetchedMsg& M) {
    TakeFetched(M.Raw, std::to_string(M.Uid), M.Msg, M.Arrival);
    M.Prep = TMailDB::PrepareInsert(M.Msg, M.Raw);
  }, ParseThreads);
  TBatchQueue<std::unique_ptr<TParsedBatch>> Queue(FetchWindowBytes);
  std::exception_ptr StoreError;
  std::thread Storer([&] { StoreBatches(Queue, Count, MaxKnown, StoreError); });
  struct TJoin {
    TBatchQueue<std::unique_ptr<TParsedBatch>>& Q;
    std::thread& T;
    ~TJoin() {
      Q.End();
      if (T.joinable()) T.join();
    }
  } Join{Queue, Storer};

  TFetchPipe Pipe(Imap);
  std::vector<uint32_t> Pending = TakeBatch();  // the next batch to ask for
  int64_t Refused = 0;  // messages the server would not hand over; fetched again next time
  // Sends what fits in the window; with nothing on the wire, waits until the store makes room.
  auto Fill = [&] {
    while (!Pending.empty() && Pipe.InFlight() < FetchesInFlight) {
      const int64_t Bytes = Stated(Pending);
      if (Pipe.InFlight() > 0 ? !Queue.HasRoom(Bytes) : !Queue.WaitRoom(Bytes)) return true;
      Queue.Take(Bytes);
      const size_t B = Bound(Pending);
      if (!Pipe.Send(std::move(Pending), B)) return false;
      Pending = TakeBatch();
    }
    return true;
  };
  while (!Terminated()) {
    if (!Fill()) return FolderFailed(Imap, FailureReason(Imap));
    if (Pipe.InFlight() == 0) break;  // everything asked for, or the store thread ended
    TFetchPipe::TBatch Done;
    if (!Pipe.Collect(Done)) return FolderFailed(Imap, FailureReason(Imap));
    if (Terminated()) return;  // the connection is dropped with whatever is still in flight
    if (Done.Word != "OK") {
      Done.Bodies.clear();
      if (Done.Uids.size() > 1) {
        Queue.Release(Stated(Done.Uids));  // asked for again one by one
        Singly.insert(Singly.end(), Done.Uids.begin(), Done.Uids.end());
        if (Pending.empty()) Pending = TakeBatch();
        continue;
      }
      ++Refused;  // goes to the store thread as absent, so the numbering goes on
    }
    std::unique_ptr<TParsedBatch> Parsed = TakeBatchOut(Done, SizeOf);
    for (const TFetchedMsg& M : Parsed->Msgs) Queue.Take(M.Charge - SizeOf(M.Uid));  // more than stated
    Pool.Add(Parsed.get());
    if (!Queue.Push(std::move(Parsed))) break;  // the store thread ended
  }
  Queue.End();
  Storer.join();
  if (StoreError) std::rethrow_exception(StoreError);
  if (Terminated()) return;
  if (Refused > 0) FolderFailed(Imap, Format(TR("%d berichten niet opgehaald"), {Refused}));
}

template <class TSize>
std::unique_ptr<TSyncThread::TParsedBatch> TSyncThread::TakeBatchOut(TFetchPipe::TBatch& Done, TSize SizeOf) {
  auto B = std::make_unique<TParsedBatch>();
  B->Msgs.resize(Done.Uids.size());
  for (size_t I = 0; I < Done.Uids.size(); ++I) {  // highest first, as fetched one by one
    TFetchedMsg& M = B->Msgs[I];
    M.Uid = Done.Uids[I];
    M.Charge = SizeOf(M.Uid);
    auto It = Done.Bodies.find(M.Uid);
    if (It == Done.Bodies.end()) continue;  // fetched again on the next run
    M.Present = true;
    M.Raw = std::move(It->second);
    if (auto A = Done.Arrivals.find(M.Uid); A != Done.Arrivals.end()) M.Arrival = A->second;
    M.Charge = std::max<int64_t>(M.Charge, static_cast<int64_t>(M.Raw.size()));
  }
  return B;
}

template <class TQueue>
void TSyncThread::StoreBatches(TQueue& Queue, size_t Count, uint32_t MaxKnown, std::exception_ptr& Error) {
  size_t Stored = 0;  // messages handed to the store so far, counting those the server refused
  // The last run's lines for sync.log are written while the next run is being stored.
  std::future<void> Logging;
  try {
    while (std::optional<std::unique_ptr<TParsedBatch>> B = Queue.Pop()) {
      std::vector<TFetchedMsg>& Msgs = (*B)->Msgs;
      for (size_t I = 0; I < Msgs.size() && !Terminated();) {
        const size_t Len = std::min(Msgs.size() - I, StoreRunLength - Stored % StoreRunLength);
        (*B)->WaitParsed(I + Len);
        std::vector<std::string> Log = StoreRun(&Msgs[I], Len, Stored + 1, Count, MaxKnown);
        int64_t Freed = 0, Parsed = 0;
        for (size_t K = I; K < I + Len; ++K) {
          Freed += Msgs[K].Charge;
          Parsed += Msgs[K].ParsedBytes;
          Msgs[K] = TFetchedMsg();
        }
        Queue.Release(Freed);
        (*B)->Pool->Stored(Parsed);
        if (Logging.valid()) Logging.get();
        Logging = std::async(std::launch::async, [Log = std::move(Log)] { SyncLogLines(Log); });
        Stored += Len;
        I += Len;
      }
      if (Terminated()) break;
    }
  } catch (...) {
    Error = std::current_exception();
  }
  if (Logging.valid()) Logging.wait();
  Queue.Stop();
}

std::vector<std::string> TSyncThread::StoreRun(TFetchedMsg* Run, size_t Len, size_t FirstN, size_t Count,
                                               uint32_t MaxKnown) {
  std::vector<std::string> Log;  // written after the hand-over, off the user-interface thread
  Synchronize([&] {
    for (size_t K = 0; K < Len; ++K) {
      if (Terminated()) return;  // nothing more is stored; the run ends
      const size_t N = FirstN + K;
      if (OnStatus)
        OnStatus(Format(TR("%s: %s – bericht %d van %d"), {FAcc.Name, FolderDisp(FFolderName, FFolderKind),
                                                         static_cast<int64_t>(N), static_cast<int64_t>(Count)}),
                 static_cast<int32_t>(N * 100 / Count));
      if (Run[K].Present) Log.push_back(DoStoreFetched(Run[K], MaxKnown));
      if (N % StoreRunLength == 0) {
        if (FCommitWindow && std::chrono::steady_clock::now() - FCommitWindowOpened >= FCommitWindowTime)
          CloseCommitWindow();
        if (OnFolderDone) OnFolderDone(this);
      }
    }
  });
  return Log;
}

void TSyncThread::GuardDate(TMsgFull& M, TDateTime Arrival) {
  const TDateTime Now = NowDateTime();
  auto Usable = [Now](TDateTime D) { return D >= 1.0 && D <= Now + 1; };
  if (!Usable(M.Summary.Date)) M.Summary.Date = Usable(Arrival) ? Arrival : Now;
}

std::string TSyncThread::DoStoreFetched(TFetchedMsg& F, uint32_t MaxKnown) {
  TMsgFull& M = F.Msg;
  const std::string& UidText = M.Summary.UID;
  auto FlagsIt = FFlagsByUid.find(F.Uid);
  const std::string Flags = LowerAscii(FlagsIt == FFlagsByUid.end() ? std::string() : FlagsIt->second);
  const TServerFlags SF = ReadServerFlags(Flags, FFolderKind);
  M.Summary.IsRead = SF.Read;
  M.Summary.IsFlagged = SF.Flagged;
  M.Summary.IsAnswered = SF.Answered;
  FFirstSync = FKnown.empty();
  // Older mail filled in below what the store already held is never announced as new.
  const bool Backfill = MaxKnown > 0 && F.Uid < MaxKnown;
  const bool Incoming = FFolderKind == fkNormal || FFolderKind == fkInbox;
  DoAdopt(M);
  const std::string& Subject = M.Summary.Subject;
  if (FAdopted)
    return FAcc.Name + " | " + FFolderName + " | UID " + UidText + " | gekoppeld aan verplaatst bericht | " + Subject;
  const bool New = FFresh && !Backfill && Incoming && M.Summary.Date > NowDateTime() - 3;
  M.Summary.IsNew = New;
  if (New) M.Summary.IsRead = false;
  DoStore(M, std::move(F.Raw), &F);  // the fetched bytes and their index row are not needed after
  if (Incoming && !M.Summary.IsRead && !Backfill) CountNewMail(M);
  return FAcc.Name + " | " + FFolderName + " | UID " + UidText + " | servervlaggen: " + Flags + " | nieuw: " +
         YesNo(New) + " | gelezen: " + YesNo(M.Summary.IsRead) + " | " + Subject;
}

void TSyncThread::TakeFetched(const std::string& Raw, const std::string& Uid, TMsgFull& M, TDateTime Arrival) const {
  M = TMsgFull();
  ParseRawMail(Raw, M, Arrival, TMailDB::AttachmentUse);  // binary files stay in Raw, undecoded
  M.Summary.AccountID = FAcc.ID;
  M.Summary.FolderID = FFolderId;
  M.Summary.UID = Uid;
  GuardDate(M, Arrival);
}

void TSyncThread::StoreMessage(bool WithStatus, const std::function<void()>& Decide) {
  // One hand-over per message: its status line, for IMAP the adoption, and unless adopted the store.
  FAdopted = FFresh = false;
  Synchronize([&] {
    if (WithStatus && OnStatus) OnStatus(FStatusText, FProgress);
    if (FAcc.InProto == ipIMAP) DoAdopt(FMsg);
    if (FAdopted) return;
    if (Decide) Decide();
    DoStore(FMsg, FRaw);
  });
}

void TSyncThread::CountNewMail(const TMsgFull& M) {
  ++FNewCount;
  ++FAccNew;
  FNewSummary = (M.Summary.FromName.empty() ? M.Summary.FromAddr : M.Summary.FromName) + ": " + M.Summary.Subject;
}

// ---- steps on the user-interface thread ----

void TSyncThread::DoEnsureFolder() {
  FFolderId = MailDB->EnsureFolder(FAcc.ID, FFolderPath, FFolderName, FFolderKind, FDelim);
}

void TSyncThread::DoLoadKnown() {
  if (FAcc.InProto == ipPOP3) {
    MailDB->KnownAccountUIDs(FAcc.ID, FKnown);
  } else {
    MailDB->KnownUIDs(FFolderId, FKnown);
  }
}

void TSyncThread::DoLoadSyncState() {
  FStoredUidValidity = MailDB->GetSetting(UidValidityKey(FFolderId), "");
  FStoredModSeq = -1;
  FFolderModSeq = -1;
  const std::vector<std::string> W = SplitWords(MailDB->GetSetting(ModSeqKey(FFolderId), ""));
  if (W.size() == 2 && W[0] == FStoredUidValidity) FStoredModSeq = std::atoll(W[1].c_str());
}

void TSyncThread::DoSaveModSeq() {
  if (FFolderModSeq <= 0 || FUidValidity < 0) return;
  MailDB->SetSetting(ModSeqKey(FFolderId), std::to_string(FUidValidity) + " " + std::to_string(FFolderModSeq));
  MailDB->Commit();
  FFolderModSeq = -1;
}

void TSyncThread::DoLocalStats() { MailDB->ServerCopyStats(FFolderId, FLocMsgs, FLocUnread, FLocMaxUid); }

void TSyncThread::DoRemoveGone() {
  for (const auto& U : FGone) MailDB->DeleteByUID(FFolderId, U);
  MailDB->Commit();
}

void TSyncThread::SendLocalFlags(TTovanImap& Imap) {
  FConfirmedFlags.clear();
  // A change refused here (changed elsewhere meanwhile) is looked at once more in this run.
  for (int Round = 0; Round < 2 && Imap.Sock().Connected(); ++Round) {
    ResolveRefusedFlags(Imap);
    if (!PushPendingFlags(Imap)) break;
  }
}

namespace {

// Whether the FETCH flags Flags (as the server wrote them) hold Flag.
bool HoldsFlag(const std::string& Flags, const std::string& Flag) {
  for (const std::string& W : SplitWords(Flags))
    if (EqualsNoCase(W, Flag)) return true;
  return false;
}

}  // namespace

// A refused change was decided without the other client's change to that message. Its flags as
// the server holds them now decide: where the server already has the local value, the change is
// done; else the flag still holds what the change started from (a change elsewhere was to
// another flag of the message), so the local change still applies and goes once more, with
// UNCHANGEDSINCE the message's mod-sequence read here. The run's own flag reading after this
// brings the message's other flags into the store, so the other client's change shows.
void TSyncThread::ResolveRefusedFlags(TTovanImap& Imap) {
  Synchronize([this] { FPendingFlags = MailDB->PendingFlags(FFolderId); });
  std::vector<uint32_t> Uids;
  for (const TPendingFlag& P : FPendingFlags) {
    uint32_t U;
    if (P.Refused && ParseUid(P.UID, U)) Uids.push_back(U);
  }
  if (Uids.empty()) return;
  std::vector<std::string> Flags;
  std::vector<std::pair<uint32_t, int64_t>> ModSeqs;
  if (!Imap.UIDFetchFlagsAndModSeqs(UidSetText(Uids), Flags, ModSeqs)) return;
  std::unordered_map<std::string, std::string> FlagsOf;
  for (const std::string& E : Flags) {
    const size_t Eq = E.find('=');
    if (Eq != std::string::npos) FlagsOf[E.substr(0, Eq)] = E.substr(Eq + 1);
  }
  std::unordered_map<std::string, int64_t> ModSeqOf;
  for (const auto& [U, M] : ModSeqs) ModSeqOf[std::to_string(U)] = M;
  std::vector<std::string> Log;
  Synchronize([&] {
    for (const TPendingFlag& P : FPendingFlags) {
      if (!P.Refused) continue;
      const auto F = FlagsOf.find(P.UID);
      if (F == FlagsOf.end()) continue;  // gone from the server: the run removes the message
      if (HoldsFlag(F->second, P.Flag) == P.Value) {
        MailDB->ClearPendingFlag(P.MsgID, P.Flag, P.Value);
        continue;
      }
      const auto M = ModSeqOf.find(P.UID);
      MailDB->SetPendingRefused(P.MsgID, P.Flag, P.Value, false, M == ModSeqOf.end() ? 0 : M->second);
      Log.push_back(FAcc.Name + " | " + FFolderName + " | UID " + P.UID + " | elders gewijzigd | " +
                    (P.Value ? "+" : "-") + P.Flag + " opnieuw na de vlaggen van de server");
    }
  });
  SyncLogLines(Log);
}

bool TSyncThread::PushPendingFlags(TTovanImap& Imap) {
  Synchronize([this] { FPendingFlags = MailDB->PendingFlags(FFolderId); });
  if (FPendingFlags.empty()) return false;
  // One STORE per flag, direction and mod-sequence the change was decided at.
  struct TKey {
    std::string Flag;
    bool Value;
    int64_t Since;
    bool operator<(const TKey& O) const { return std::tie(Flag, Value, Since) < std::tie(O.Flag, O.Value, O.Since); }
  };
  std::map<TKey, std::vector<uint32_t>> Groups;
  for (const TPendingFlag& P : FPendingFlags) {
    uint32_t U;
    if (!P.Refused && ParseUid(P.UID, U)) Groups[{P.Flag, P.Value, P.UnchangedSince}].push_back(U);
  }
  std::set<TKey> Confirmed, Rejected;                      // the server's answer to each STORE
  std::set<std::pair<std::string, std::string>> Modified;  // (uid, flag) changed elsewhere: the entry waits
  std::string Refused;
  for (auto& [Key, Uids] : Groups) {
    const std::string Item = std::string(Key.Value ? "+" : "-") + "FLAGS.SILENT (" + Key.Flag + ")";
    TUidRanges Changed;
    const bool Ok = Imap.UIDStoreUnchangedSince(UidSetText(Uids), Key.Since, Item, Changed);
    if (!Ok && !Imap.Sock().Connected()) {
      FolderFailed(Imap, FailureReason(Imap));
      return false;
    }
    (Ok ? Confirmed : Rejected).insert(Key);
    if (!Ok) Refused = FailureReason(Imap);
    for (uint32_t U : Uids)
      if (InUidRanges(Changed, U)) Modified.insert({std::to_string(U), Key.Flag});
  }
  // A refused STORE's entry goes: the server's answer stands, its flags are read next and the
  // message follows them. A confirmed one goes from the store but still wins over flags the
  // server named before it (QRESYNC's SELECT) in this run's DoApplyFlags (FConfirmedFlags).
  Synchronize([&] {
    TPendingFlags Left;
    for (const TPendingFlag& P : FPendingFlags) {
      const TKey Key{P.Flag, P.Value, P.UnchangedSince};
      if (P.Refused || (!Confirmed.count(Key) && !Rejected.count(Key))) {
        Left.push_back(P);
      } else if (Rejected.count(Key)) {
        MailDB->ClearPendingFlag(P.MsgID, P.Flag, P.Value);
      } else if (Modified.count({P.UID, P.Flag})) {
        MailDB->SetPendingRefused(P.MsgID, P.Flag, P.Value, true, P.UnchangedSince);
        Left.push_back(P);
      } else {
        MailDB->ClearPendingFlag(P.MsgID, P.Flag, P.Value);
        FConfirmedFlags.push_back(P);
      }
    }
    FPendingFlags = std::move(Left);
  });
  if (!Refused.empty()) FolderFailed(Imap, TR("Serveractie mislukt: ") + Refused);
  return !Modified.empty();
}

void TSyncThread::DoApplyFlags() {
  // Only rows whose flags differ are written; the result is that of updating every one. A few
  // changes (since the last run's mod-sequence) are looked up one by one, not the whole folder.
  // A change made here keeps its local value while the server has not confirmed it, and over flags
  // the server named before this run confirmed it.
  std::unordered_map<std::string, TStoredFlags> Stored;
  if (FFlags.size() <= FewFlagChanges) {
    std::vector<std::string> Uids;
    for (const auto& E : FFlags) Uids.push_back(E.substr(0, E.find('=')));
    Stored = MailDB->StoredFlagsOf(FFolderId, Uids);
  } else {
    Stored = MailDB->StoredFlags(FFolderId);
  }
  std::unordered_map<std::string, const TPendingFlag*> Pending;
  for (const TPendingFlags* L : {&FConfirmedFlags, &FPendingFlags})
    for (const TPendingFlag& P : *L) Pending[P.UID + " " + P.Flag] = &P;
  auto Keep = [&](const std::string& Uid, const char* Flag, bool& Value) {
    if (auto P = Pending.find(Uid + " " + Flag); P != Pending.end()) Value = P->second->Value;
  };
  for (const auto& E : FFlags) {
    const size_t Eq = E.find('=');
    const std::string Uid = E.substr(0, Eq);
    auto It = Stored.find(Uid);
    if (It == Stored.end()) continue;
    TServerFlags F =
        ReadServerFlags(LowerAscii(Eq == std::string::npos ? std::string() : E.substr(Eq + 1)), FFolderKind);
    if (!Pending.empty()) {
      Keep(Uid, "\\Seen", F.Read);
      Keep(Uid, "\\Flagged", F.Flagged);
      Keep(Uid, "\\Answered", F.Answered);
    }
    const TStoredFlags& S = It->second;
    if (!S.Twice && S.Read == (F.Read && !S.New) && S.Flagged == F.Flagged && S.Answered == F.Answered) continue;
    MailDB->UpdateFlagsByUID(FFolderId, Uid, F.Read, F.Flagged, F.Answered);
  }
  MailDB->Commit();
}

void TSyncThread::DoAdopt(const TMsgFull& M) {
  FAdopted = MailDB->AdoptPending(FFolderId, M.MessageID, M.Summary.UID);
  FFresh = !FAdopted && !FFirstSync && !MailDB->MessageIDKnown(FAcc.ID, M.MessageID);
}

void TSyncThread::DoStore(const TMsgFull& M, std::string Raw, TFetchedMsg* Fetched) {
  if (!FCommitWindow && FAcc.InProto == ipIMAP) {
    FCommitWindow = std::make_unique<TWriteScope>(*MailDB);
    FCommitWindowOpened = std::chrono::steady_clock::now();
  }
  if (Fetched) MailDB->InsertMessage(M, std::move(Raw), std::move(Fetched->Prep));
  else MailDB->InsertMessage(M, Raw);
  if (!CollectContactsOn()) return;
  if (FFolderKind == fkSent) {
    std::vector<std::string> L;
    SplitAddresses(M.Summary.ToList + "," + M.CcList, L);
    for (const auto& E : L)
      if (!AddrOnly(E).empty()) MailDB->AddContact(NameOnly(E), AddrOnly(E), 1);
  } else if (FFolderKind != fkDrafts && FFolderKind != fkTrash && FFolderKind != fkSpam) {
    // Received mail counts no use: a sender added once in this run gains nothing from a second
    // call, so the store step is one per sender, not one per message.
    if (!M.Summary.FromAddr.empty() && FSendersAdded.insert(M.Summary.FromName + '\n' + M.Summary.FromAddr).second)
      MailDB->AddContact(M.Summary.FromName, M.Summary.FromAddr, 0);
  }
}

void TSyncThread::DoRekey() {
  if (!FStoredUidValidity.empty()) {
    std::unordered_multimap<std::string, uint32_t> ByMsgId(FRekey.begin(), FRekey.end());
    const auto Rows = MailDB->ServerCopyMessageIDs(FFolderId);
    TWriteScope Scope(*MailDB);
    for (const auto& [Id, MsgId] : Rows) {
      auto It = MsgId.empty() ? ByMsgId.end() : ByMsgId.find(MsgId);
      if (It == ByMsgId.end()) {
        MailDB->DeleteMessage(Id);
        continue;
      }
      MailDB->MoveMessage(Id, FFolderId, std::to_string(It->second));
      ByMsgId.erase(It);
    }
    MailDB->SetSetting(UidValidityKey(FFolderId), std::to_string(FUidValidity));
    Scope.Release();
  } else {
    MailDB->SetSetting(UidValidityKey(FFolderId), std::to_string(FUidValidity));
  }
  MailDB->Commit();
}
