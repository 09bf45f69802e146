// uMailNet.h — mail transport: IMAP session commands, folder synchronisation and POP3 retrieval
// on a worker thread.
#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/net/ImapClient.h"
#include "platform/net/Pop3Client.h"
#include "platform/net/SmtpClient.h"
#include "platform/thread/Worker.h"
#include "uTypes.h"

class TWriteScope;

// A login or connection failure; the text says which server and what it answered.
class EMailNetError : public std::runtime_error {
public:
  explicit EMailNetError(const std::string& Msg) : std::runtime_error(Msg) {}
};

// ---- IMAP session (uMailNet_Imap.cpp) ----

// One message of a FETCH answer: its UID, the first literal it carried, byte for byte, and its
// INTERNALDATE when the answer held one (0 otherwise).
struct TFetchedItem {
  uint32_t Uid = 0;
  std::string Literal;
  TDateTime InternalDate = 0;
};

// One untagged response as ReadResponse leaves it: when it is a FETCH that carries a literal and
// names its UID, the literal moves into Out.
bool TakeFetchedItem(std::vector<std::string>& Response, TFetchedItem& Out);
// Every FETCH response of a collected answer that carries a literal and names its UID, in the
// server's order; the literals move out of Answer.
std::vector<TFetchedItem> TakeFetchedItems(std::vector<std::string>& Answer);

// One mailbox of a LIST answer, as the server wrote it.
struct TListEntry {
  std::vector<std::string> Flags;  // "\\HasNoChildren", "\\Sent", ...
  std::string Delim;               // the hierarchy delimiter, one character; empty for NIL
  std::string Path;                // the server's name, control characters as U+FFFD
  bool HasFlag(const std::string& Flag) const;  // without regard to case
  std::string FlagText() const;                 // the flags separated by blanks
};

// The figures of a STATUS answer; -1 where the server gave none.
struct TStatusFigures {
  int64_t Messages = -1, UidNext = -1, Unseen = -1;
};

struct TSearchAnswer {
  std::vector<std::string> Uids;
  int64_t Count = -1;     // the folder's size after the EXISTS and EXPUNGE announced with it
  bool Complete = false;  // a SEARCH line came, holding nothing but UIDs, no more than allowed
};

// Readers of a collected answer (FullResult: lines, each literal after the line announcing it,
// the tagged line last).
std::vector<bool> LiteralItems(const std::vector<std::string>& Answer);  // which items are literals
std::vector<TListEntry> ParseListAnswer(const std::vector<std::string>& Answer);
TStatusFigures ParseStatusAnswer(const std::vector<std::string>& Answer);
// SelectedCount is the folder's size before the answer (-1: unknown); past MaxUids UIDs the
// answer is incomplete.
TSearchAnswer ParseSearchAnswer(const std::vector<std::string>& Answer, int64_t SelectedCount, size_t MaxUids);
std::vector<std::string> ParseFlagsAnswer(const std::vector<std::string>& Answer);  // "uid=flags"
std::vector<std::pair<uint32_t, int64_t>> ParseSizesAnswer(const std::vector<std::string>& Answer);

// UID ranges as a UID set names them ("3:7,9" is {3,7},{9,9}), each low to high, sorted.
using TUidRanges = std::vector<std::pair<uint32_t, uint32_t>>;
// False (Out empty) when S is not a UID set.
bool ParseUidRanges(const std::string& S, TUidRanges& Out);
bool InUidRanges(const TUidRanges& R, uint32_t Uid);
uint64_t UidRangesCount(const TUidRanges& R);
// The [HIGHESTMODSEQ n] of a SELECT answer; -1 without one or with [NOMODSEQ].
int64_t ParseHighestModSeq(const std::vector<std::string>& Answer);
// The UIDs of a conditional STORE's "[MODIFIED set]" in its tagged line; empty without one.
TUidRanges ParseModifiedCode(const std::string& TaggedLine);
// (uid, mod-sequence) of every FETCH response of the answer that names both.
std::vector<std::pair<uint32_t, int64_t>> ParseModSeqAnswer(const std::vector<std::string>& Answer);
// The UIDs of every "* VANISHED" response of an answer, with or without (EARLIER); false when
// one of them cannot be read (then nothing may be taken as gone).
bool ParseVanishedAnswer(const std::vector<std::string>& Answer, TUidRanges& Out);

class TTovanImap : public TImapClient {
public:
  // The message's raw bytes exactly as the server holds them; \Seen is not set. False when the
  // server has no such message (no literal for this UID in the answer).
  bool FetchPeek(uint32_t UID, std::string& Raw);
  // One "UID FETCH set (Items)" for many messages: every answer carrying a literal, in the
  // server's order. Items must ask for one literal per message (BODY.PEEK[...]).
  bool FetchLiterals(const std::string& UidSet, const std::string& Items, std::vector<TFetchedItem>& Out);
  // The same in two halves, so the next batch can travel while this one is stored: SendFetch
  // returns the command's tag (empty when it could not be sent), CollectLiterals reads its answer.
  // MaxBytes bounds the answer by what actually arrives; past it the connection ends.
  std::string SendFetch(const std::string& UidSet, const std::string& Items);
  bool CollectLiterals(const std::string& Tag, std::vector<TFetchedItem>& Out, size_t MaxBytes = MaxResponseBytes);
  // Every mailbox of LIST "" "*".
  bool ListFull(std::vector<TListEntry>& List);
  bool FolderStatus(const std::string& Path, int64_t& Msgs, int64_t& UidNext, int64_t& Unseen);
  bool UIDSearchAll(std::vector<std::string>& List);
  // After UIDSearchAll: the answer held a SEARCH line and nothing in it but UIDs. SelectedCount
  // then follows the EXISTS and EXPUNGE announcements that came with it.
  bool SearchComplete = false;
  // What a SEARCH answer of a folder of Count messages may take on the wire: every UID at its
  // longest, room for SearchArrivalSlack messages arriving meanwhile and for the lines around it.
  static constexpr int64_t SearchArrivalSlack = 1000;
  static constexpr size_t SearchBytesPerUid = 11, SearchAnswerBase = 64u << 10;
  static size_t SearchAnswerBound(int64_t Count);
  // "uid=flags" for every message of the selected folder.
  bool UIDFetchFlags(std::vector<std::string>& List);
  // "uid=flags" of the messages of UidSet, or of those whose flags changed after ModSeq.
  bool UIDFetchFlagsOf(const std::string& UidSet, std::vector<std::string>& List);
  bool UIDFetchChangedFlags(int64_t ModSeq, std::vector<std::string>& List);
  // The UIDs above Uid, ascending (a bounded "UID SEARCH UID n:*").
  bool UIDSearchAbove(uint32_t Uid, std::vector<uint32_t>& List);

  // ENABLE QRESYNC where the server offers it; QresyncEnabled says whether it took.
  bool EnableQresync();
  bool QresyncEnabled = false;
  // SELECT for a synchronisation run: with QRESYNC and a known UIDVALIDITY and mod-sequence
  // (ModSeq > 0) the answer also names what vanished and what changed since; else with
  // CONDSTORE where offered, so the answer names the folder's HIGHESTMODSEQ.
  bool SelectForSync(const std::string& Path, int64_t KnownUidValidity, int64_t KnownModSeq);
  int64_t SelectedModSeq = -1;           // the folder's HIGHESTMODSEQ; -1 without one
  bool SelectedWithQresync = false;      // the SELECT carried the QRESYNC parameters
  bool SelectedVanishedValid = false;    // SelectedVanished could be read
  TUidRanges SelectedVanished;           // UIDs gone since KnownModSeq
  std::vector<std::string> SelectedChanges;  // "uid=flags" changed since KnownModSeq
  // UIDs is a sequence set; anything else is refused without a command.
  bool UIDStore(const std::string& UIDs, const std::string& What);
  // The same, with (UNCHANGEDSINCE ModSeq) where the server has CONDSTORE and ModSeq > 0: the
  // messages changed there after ModSeq are left as they are and named in Modified. ModSeqs, when
  // given, gets the new mod-sequence of each message the server changed and named.
  bool UIDStoreUnchangedSince(const std::string& UIDs, int64_t ModSeq, const std::string& What, TUidRanges& Modified,
                              std::vector<std::pair<uint32_t, int64_t>>* ModSeqs = nullptr);
  // "uid=flags" and (uid, mod-sequence) of the messages of UidSet; the mod-sequences only with CONDSTORE.
  bool UIDFetchFlagsAndModSeqs(const std::string& UidSet, std::vector<std::string>& Flags,
                               std::vector<std::pair<uint32_t, int64_t>>& ModSeqs);
  bool UIDCopy(const std::string& UIDs, const std::string& Folder);
  bool Expunge();
  bool AppendEx(const std::string& Folder, const std::string& Flags, const std::string& Date,
                const std::vector<std::string>& Lines);
  // RFC822.SIZE of each of UIDs in the selected folder, as (uid, size) pairs.
  bool FetchSizes(const std::string& UidSet, std::vector<std::pair<uint32_t, int64_t>>& Out);
};

// Several "UID FETCH set (BODY.PEEK[])" on one connection at once, so the server is never idle
// between batches. A server may interleave the untagged answers of pipelined commands, so each
// FETCH response is routed by its UID to the batch that asked for it; a batch is complete at its
// own tagged answer and is handed out in the order it was sent (uMailNet_Fetch.cpp).
class TFetchPipe {
public:
  struct TBatch {
    std::vector<uint32_t> Uids;  // as asked
    size_t Bound = 0;            // most bytes its answer may bring, untagged lines charged to it included
    std::string Tag, Word;       // Word: the completion ("OK", "NO", "BAD"), empty while open
    size_t Bytes = 0;            // what its answer brought so far
    std::unordered_map<uint32_t, std::string> Bodies;  // the first literal of each of its UIDs
    std::unordered_map<uint32_t, TDateTime> Arrivals;  // their INTERNALDATEs, where the server gave one
  };
  explicit TFetchPipe(TTovanImap& Imap) : FImap(Imap) {}
  // Sends the batch's FETCH; false when it could not be sent (the socket says why).
  bool Send(std::vector<uint32_t> Uids, size_t Bound);
  // Reads until the oldest batch is complete and moves it into Out; false when the connection
  // failed or an answer passed its batch's bound (the connection is then closed).
  bool Collect(TBatch& Out);
  size_t InFlight() const { return FOpen.size(); }

private:
  bool ReadOne();
  TBatch* OldestOpen();
  TTovanImap& FImap;
  std::deque<TBatch> FOpen;                     // sent, not yet collected, oldest first
  std::unordered_map<uint32_t, size_t> FOwner;  // UID -> serial number of its batch
  size_t FFrontSerial = 0;                      // serial number of FOpen.front()
};

// Logged-in clients for the account's incoming (IMAP or POP3) and outgoing servers. Throw
// EMailNetError with the server's answer when the login fails.
std::unique_ptr<TTovanImap> NewIMAP(const TAccount& A, int32_t TimeoutSec);
std::unique_ptr<TPop3Client> NewPOP3(const TAccount& A, int32_t TimeoutSec);
std::unique_ptr<TSmtpClient> NewSMTP(const TAccount& A, int32_t TimeoutSec);

// Logs a client (IMAP, POP3 or SMTP) out when the block ends, on every path; what the logout
// answers changes nothing for the work done.
template <class TClient>
struct TLogoutOnExit {
  TClient* Client;
  ~TLogoutOnExit() {
    if (Client) Client->Logout();
  }
};

// An IMAP quoted string: backslashes doubled, quotes escaped, in double quotes.
std::string QuoteImap(const std::string& S);
// What a socket error code (TSockError or errno) means, in the user's language. The platform's
// own English detail stays in its LastErrorText for logs and tests.
std::string SockErrorText(int Code);
// " [" + SockErrorText + "]" when the client's socket recorded an error, else empty.
std::string SockErr(const TMailClient* Sock);
std::string FolderDisp(const std::string& Name, TFolderKind Kind);
// Compares two entries as numbers (text that is not a number counts as 0): -1, 0 or 1.
int32_t CompareUidNum(const std::vector<std::string>& List, size_t I1, size_t I2);
// The IMAP internal date of D ("05-Mar-2024 09:07:03 +0100"), with the zone offset in force at D.
std::string ImapDate(TDateTime D);
// An IMAP date-time ("05-Mar-2024 09:07:03 +0100", the day possibly space-padded) as local time;
// 0 when S is not one.
TDateTime ImapDateToDateTime(const std::string& S);
TFolderKind DetectFolderKind(const std::string& Flags, const std::string& Path, const TAccount& A);
// Why the last command failed, in the user's language where it is ours: the socket's reason once
// the connection is gone, else the server's own answer without its tag.
std::string FailureReason(const TMailClient& C);
// Logs in to the incoming server and out again; Msg says how it went.
bool TestIncoming(const TAccount& A, std::string& Msg);

// A UID set in its short form: ascending, runs written "a:b" ("3:7,9").
std::string UidSetText(std::vector<uint32_t> UIDs);
// A UID as the wire carries it: digits only, 1..4294967295. False for anything else.
bool ParseUid(const std::string& S, uint32_t& Uid);

// ---- synchronisation (uMailNet_Sync.cpp, uMailNet_Pop3.cpp) ----

enum TSyncMode : int32_t { smQuick, smAll, smFolder };

using TStatusEvent = std::function<void(const std::string& Text, int32_t Progress)>;
// A worker's "done" events (the widget kit's TNotifyEvent is for controls).
using TWorkerNotifyEvent = std::function<void(void* Sender)>;

class TSyncThread : public TWorkerThread {
public:
  TSyncThread(const TAccountArray& Accounts, int32_t MaxFirst, bool SyncFlags, int32_t Timeout);
  ~TSyncThread() override;
  void SetMode(TSyncMode Mode, int32_t OnlyAccountId, const std::string& OnlyPath);
  // How long stored IMAP messages may wait for their commit (1 s unless set); call before Start.
  void SetCommitWindowTime(std::chrono::milliseconds T) { FCommitWindowTime = T; }

  TSyncMode Mode() const { return FMode; }
  const std::string& OnlyPath() const { return FOnlyPath; }
  int32_t NewCount() const { return FNewCount; }
  const std::string& NewSummary() const { return FNewSummary; }
  const std::vector<std::string>& NewPerAccount() const { return FNewPerAcc; }  // "account id=count"
  const std::vector<std::string>& Errors() const { return FErrors; }

  TStatusEvent OnStatus;
  TWorkerNotifyEvent OnDone;
  TWorkerNotifyEvent OnFolderDone;

  // Most messages one UID FETCH asks for, and most bytes it may bring in: batches are made by
  // the sizes the server states, and an answer that brings more than FetchBatchBytes plus
  // FetchItemSlack per message (the server understated them) ends the connection. A message
  // on its own may be as large as the client takes one literal.
  // A folder's new mail flows through three stages at once: the network thread keeps several
  // batches on the wire (TFetchPipe), a pool of parse threads works through what arrived whole,
  // and a store thread hands runs of twenty to the user-interface thread. What was asked for and
  // is not yet stored stays under a fixed window of bytes, whatever the folder's size.
  static constexpr size_t FetchBatchCount = 50;
  static constexpr int64_t FetchBatchBytes = 8 << 20;
  static constexpr int64_t FetchItemSlack = 4096;

protected:
  void Execute() override;

private:
  void SyncIMAP();
  void SyncPOP3();
  void SyncImapFolder(TTovanImap& Imap);
  bool QuickSkip(TTovanImap& Imap);
  bool CheckUidValidity(TTovanImap& Imap);  // false: the folder is left this time
  // The full comparison: every UID of the folder against KnownSet; FGone and New (ascending)
  // follow, and how many messages the server listed. False (the folder failed) when the answer
  // cannot decide.
  bool ListServerUids(TTovanImap& Imap, const std::unordered_set<uint32_t>& KnownSet, std::vector<uint32_t>& New,
                      size_t& ServerCount);
  void FetchNew(TTovanImap& Imap, const std::vector<uint32_t>& NewUids, uint32_t MaxKnown);
  // One message of a fetched batch: raw bytes, and once parsed the message (uMailNet_Sync.cpp);
  // a batch of them, and the threads that parse them.
  struct TFetchedMsg;
  struct TParsedBatch;
  class TParsePool;
  // The messages of a collected batch (bodies moved out), in the order asked for, each charged
  // to the fetch window with SizeOf(uid) or its bytes where more.
  template <class TSize>
  static std::unique_ptr<TParsedBatch> TakeBatchOut(TFetchPipe::TBatch& Done, TSize SizeOf);
  // The store thread of FetchNew: stores the queued batches in order until the queue ends, the
  // run is terminated or a store step fails (Error).
  template <class TQueue>
  void StoreBatches(TQueue& Queue, size_t Count, uint32_t MaxKnown, std::exception_ptr& Error);
  // Len messages, numbered from FirstN of Count, stored in one hand-over with their status lines;
  // after every 20th OnFolderDone runs, and the commit window closes once it has been open for
  // the commit window time. Returns their sync.log lines.
  std::vector<std::string> StoreRun(TFetchedMsg* Run, size_t Len, size_t FirstN, size_t Count, uint32_t MaxKnown);
  // User-interface thread: F adopted or stored with its server flags; the line for sync.log.
  std::string DoStoreFetched(TFetchedMsg& F, uint32_t MaxKnown);
  // Raw parsed into M for the current account, folder and Uid, its date guarded: a message without
  // a usable Date is dated Arrival (the server's INTERNALDATE, or the time a POP3 message was
  // retrieved). Pure: runs on any thread.
  void TakeFetched(const std::string& Raw, const std::string& Uid, TMsgFull& M, TDateTime Arrival) const;
  // Stores FMsg on the user-interface thread (adopting a pending copy first for IMAP), with the
  // status line FStatusText when WithStatus; Decide, when given, runs there just before the
  // store, once adoption has ruled.
  void StoreMessage(bool WithStatus, const std::function<void()>& Decide = nullptr);
  void CountNewMail(const TMsgFull& M);  // M counts as new mail of the run and of the account
  void SetStatus(const std::string& Text, int32_t Progress);
  // Records that the current folder was not (fully) synchronised and why; throws, ending the
  // account, when C's connection is gone or EndsAccount.
  void FolderFailed(const TMailClient& C, const std::string& Reason, bool EndsAccount = false);
  void FolderDone();
  static void GuardDate(TMsgFull& M, TDateTime Arrival);

  // Steps run on the user-interface thread.
  void DoEnsureFolder();
  void DoLoadKnown();
  void DoLocalStats();
  void DoLoadSyncState();  // FStoredUidValidity and FStoredModSeq of the folder
  void DoSaveModSeq();     // FFolderModSeq, once the folder is done
  void DoRemoveGone();
  void DoApplyFlags();
  // Flag changes made here and not yet confirmed go to the server before its flags are read: those
  // it refused get the server's flags read first, then go once more (SendLocalFlags).
  void SendLocalFlags(TTovanImap& Imap);
  void ResolveRefusedFlags(TTovanImap& Imap);
  bool PushPendingFlags(TTovanImap& Imap);  // true when the server refused some (changed elsewhere)
  void DoAdopt(const TMsgFull& M);
  // Fetched, when given, is M's fetched message, its insert prepared on a worker thread.
  void DoStore(const TMsgFull& M, std::string Raw, TFetchedMsg* Fetched = nullptr);
  void DoRekey();
  void CloseCommitWindow();

  TAccountArray FAccounts;
  int32_t FMaxFirst;
  TSyncMode FMode = smAll;
  int32_t FOnlyAccountId = 0;
  std::string FOnlyPath;
  bool FSyncFlags;
  int32_t FTimeout;
  std::string FStatusText;
  int32_t FProgress = -1;
  TAccount FAcc;
  int32_t FFolderId = 0;
  std::string FFolderPath;
  std::string FFolderName;
  std::string FDelim;
  TFolderKind FFolderKind = fkNormal;
  std::vector<std::string> FKnown;
  std::vector<std::string> FFlags;
  std::vector<std::string> FGone;
  TPendingFlags FPendingFlags;  // of the folder: those the server has not confirmed stay after the push
  TPendingFlags FConfirmedFlags;  // confirmed by this run's push
  TMsgFull FMsg;
  std::string FRaw;
  int32_t FNewCount = 0;
  std::string FNewSummary;
  int64_t FLocMsgs = 0, FLocUnread = 0, FLocMaxUid = 0;
  std::vector<std::string> FNewPerAcc;
  bool FAdopted = false, FFresh = false, FFirstSync = false;
  std::vector<std::string> FErrors;
  int32_t FAccNew = 0;  // new messages of the account being synchronised
  std::unordered_map<uint32_t, std::string> FFlagsByUid;  // FFlags for look-up while storing
  int64_t FUidValidity = -1;
  std::string FStoredUidValidity;
  int64_t FStoredModSeq = -1;  // the folder's mod-sequence at its last whole run; -1: none
  int64_t FFolderModSeq = -1;  // this run's, kept when the folder is done
  std::vector<std::pair<std::string, uint32_t>> FRekey;  // Message-ID -> UID after a rebuild
  // Messages stored from IMAP become durable together, at the end of a folder or of the first run
  // after the window has been open for FCommitWindowTime, rather than one by one: each commit
  // rewrites the pages its rows share with the commit before. A crash loses at most that window,
  // which the next run fetches again. Opened and closed on the user-interface thread.
  std::unique_ptr<TWriteScope> FCommitWindow;
  std::chrono::steady_clock::time_point FCommitWindowOpened;
  std::chrono::milliseconds FCommitWindowTime{1000};
  std::vector<std::string> FPopSeen;  // POP3: unique ids already retrieved, kept past local deletion
  std::unordered_set<std::string> FSendersAdded;  // "name\naddress" of received mail added to the contacts
};

// Appends "yyyy-mm-dd hh:nn:ss | Text" to sync.log in the configuration folder, starting the
// file afresh past 2 MiB. Failures are ignored: the log is a diagnostic aid only.
void SyncLog(const std::string& Text);
// The folder's mod-sequence as its last whole run left it (0: none known): a flag change decided
// now is sent with UNCHANGEDSINCE it, so a change made elsewhere since is not overwritten.
int64_t KnownFolderModSeq(int32_t FolderId);
// The same for several lines at once, with one check of the file.
void SyncLogLines(const std::vector<std::string>& Lines);

// ---- push (uMailNet_Idle.cpp) ----

// Watches one folder of an IMAP account with IDLE on a connection of its own. Every EXISTS,
// EXPUNGE, FETCH or VANISHED marks the folder changed; once the server has been quiet for
// SettleTime, or MaxSettle after the first, OnChange runs once on the user-interface thread, so a
// burst of announcements makes one call. IDLE is ended and begun again after ReissueAfter, and
// after QuietProbe without a word from the server a NOOP shows whether the connection still
// lives (a suspended machine, a changed network). A lost or refused connection is tried again
// after a pause that doubles from BackoffFirst to BackoffMax, and starts at BackoffFirst again
// once an IDLE ran. A server without IDLE ends the watcher (Unsupported).
class TIdleThread : public TWorkerThread {
public:
  TIdleThread(const TAccount& Acc, const std::string& Path, int32_t TimeoutSec);

  std::function<void(int32_t AccountId, const std::string& Path)> OnChange;
  // Up: IDLE runs; else Why says what failed. Once per change of state, never per attempt.
  std::function<void(bool Up, const std::string& Why)> OnState;

  struct TTimings {
    std::chrono::milliseconds SettleTime{250}, MaxSettle{2000};
    std::chrono::milliseconds ReissueAfter{std::chrono::minutes(25)}, QuietProbe{std::chrono::minutes(4)};
    std::chrono::milliseconds BackoffFirst{1000}, BackoffMax{std::chrono::minutes(5)};
  };
  TTimings Timings;  // set before Start

  int32_t AccountId() const { return FAcc.ID; }
  const std::string& Path() const { return FPath; }
  bool Unsupported() const { return FUnsupported; }
  int32_t Attempts() const { return FAttempts; }  // connections tried
  int32_t Changes() const { return FChanges; }    // OnChange calls
  bool Idling() const { return FIdling; }         // the server accepted IDLE and it goes on
  // Execute has ended: WaitFor returns at once. Once terminated the watcher hands nothing more
  // to the user-interface thread, and ends within about a second unless a connection is being
  // made (bounded by the time-out).
  bool Done() const { return FDone; }

protected:
  void Execute() override;

private:
  enum TEnd { idLost, idRefused, idStopped };
  TEnd Watch(TTovanImap& Imap);
  void Notify();
  void Report(bool Up, const std::string& Why);
  bool Pause(std::chrono::milliseconds T);  // false once terminated

  TAccount FAcc;
  std::string FPath;
  int32_t FTimeout;
  std::atomic<bool> FUnsupported{false};
  std::atomic<int32_t> FAttempts{0}, FChanges{0};
  std::atomic<bool> FDone{false}, FIdling{false};
  bool FWorked = false;
  std::optional<bool> FReportedUp;
  std::string FWhy;
};

// ---- sending (uMailNet_Send.cpp) ----

// Delivers one finished message through the account's SMTP server and, for an IMAP account that
// keeps sent mail on the server, files a copy in AppendFolder. OnDone fires once at the end on
// the user-interface thread; OK, Error, Lines and Tag are read there.
class TSendThread : public TWorkerThread {
public:
  TSendThread(const TAccount& Acc, std::vector<std::string> Lines, std::vector<std::string> Rcpt,
              const std::string& AppendFolder, int32_t Timeout);

  bool OK() const { return FOK; }
  const std::string& Error() const { return FError; }
  const std::vector<std::string>& Lines() const { return FLines; }
  int64_t Tag = 0;
  TWorkerNotifyEvent OnDone;

protected:
  void Execute() override;

private:
  void Deliver();
  void FileSentCopy();

  TAccount FAcc;
  std::vector<std::string> FLines;
  std::vector<std::string> FRcpt;
  std::string FAppendFolder;
  int32_t FTimeout;
  bool FOK = false;
  std::string FError;
};

// Logs in to the outgoing server and out again; Msg says how it went.
bool TestSMTP(const TAccount& A, std::string& Msg);

// ---- server operations, uploads and cross-account moves (uMailNet_Ops.cpp) ----

enum TImapOp : int32_t {
  opSetSeen, opClearSeen, opSetFlag, opClearFlag, opSetAnswered, opDelete, opMove, opAppend, opSetForwarded
};

// How a server operation ended: done; refused by the server (it answered, the change is not
// there); or not reached (no connection or login: worth trying again later).
enum TOpOutcome : int32_t { ooDone, ooRefused, ooUnreached };

// One operation on UIDs (digits and commas) of one folder. Failures are reported once through
// OnStatus, beginning with "Serveractie mislukt: " and the server's reason; OnDone follows on the
// user-interface thread with the outcome.
class TImapOpThread : public TWorkerThread {
public:
  TImapOpThread(const TAccount& Acc, const std::string& Folder, const std::string& UIDs, TImapOp Op,
                const std::string& Target, const std::vector<std::string>* Data, int32_t Timeout);

  const std::string& Error() const { return FError; }
  TOpOutcome Outcome() const { return FOutcome; }
  TStatusEvent OnStatus;
  TWorkerNotifyEvent OnDone;
  // For a flag operation: UID -> the mod-sequence its change was decided at; those UIDs go with
  // UNCHANGEDSINCE it, and the ones the server left alone because they changed there since are
  // in Modified() (the operation is still done for the others).
  std::map<uint32_t, int64_t> UnchangedSince;
  const std::vector<uint32_t>& Modified() const { return FModified; }
  // (uid, mod-sequence) the server gave the messages it changed.
  const std::vector<std::pair<uint32_t, int64_t>>& ModSeqs() const { return FModSeqs; }

protected:
  void Execute() override;

private:
  void Run(TTovanImap& Imap);
  void StoreFlag(TTovanImap& Imap, const std::string& Item);
  std::vector<uint32_t> FModified;
  std::vector<std::pair<uint32_t, int64_t>> FModSeqs;

  TAccount FAcc;
  std::string FFolder;
  std::string FTarget;
  std::string FUIDs;
  TImapOp FOp;
  std::vector<std::string> FData;
  std::string FError;
  int32_t FTimeout;
  TOpOutcome FOutcome = ooDone;
};

// The IMAP flag name an operation sets or clears ("\\Seen", "$Forwarded"); empty for the others.
std::string OpFlagName(TImapOp Op);

struct TUploadJob {
  std::string ServerPath;
  std::vector<int32_t> MsgIds;  // store ids
};
using TUploadJobs = std::vector<TUploadJob>;

// What the upload and the cross-account move share: counts of done and failed messages, the last
// error, and status lines and the end reported on the user-interface thread.
class TBatchWorker : public TWorkerThread {
public:
  int32_t Failed() const { return FFailed; }
  int32_t Done() const { return FDone; }
  const std::string& Error() const { return FError; }
  TStatusEvent OnStatus;
  TWorkerNotifyEvent OnDone;

protected:
  void ReportStatus(const std::string& Text, int32_t Progress);
  void ReportDone();

  int32_t FDone = 0, FFailed = 0;
  std::string FError;
  std::string FStatusText;
  int32_t FProgress = -1;
};

// Copies stored messages into server folders of one account, made when missing.
class TUploadThread : public TBatchWorker {
public:
  TUploadThread(const TAccount& Acc, const TUploadJobs& Jobs);
  int32_t Total() const { return FTotal; }

protected:
  void Execute() override;

private:
  void DoLoad();  // user-interface thread: FCurId's lines, flags and date from the store
  void Upload(TTovanImap& Imap);

  TAccount FAcc;
  TUploadJobs FJobs;
  int32_t FCurId = 0;
  std::vector<std::string> FLines;
  std::string FFlags;
  std::string FDate;
  int32_t FTotal = 0;
};

struct TCrossMoveItem {
  TAccount SrcAcc;
  std::string SrcFolder;
  std::string SrcUid;
  bool DoDelete = false;
  TAccount TgtAcc;
  std::string TgtFolder;
  bool DoAppend = false;
  std::string Raw;
  std::string Flags;  // IMAP flag names separated by blanks
  TDateTime Date = 0;
};
using TCrossMoveItems = std::vector<TCrossMoveItem>;

// Moves or copies messages between accounts over one connection per account.
class TCrossMoveThread : public TBatchWorker {
public:
  explicit TCrossMoveThread(const TCrossMoveItems& Items);
  // Per item, in order: whether it was moved (false also for items a stop left undone).
  const std::vector<bool>& ItemOk() const { return FItemOk; }

protected:
  void Execute() override;

private:
  bool MoveOne(const TCrossMoveItem& It);
  TTovanImap& Connection(const TAccount& A);

  TCrossMoveItems FItems;
  std::vector<bool> FItemOk;
  std::unordered_map<int32_t, std::unique_ptr<TTovanImap>> FConns;
  std::unordered_map<int32_t, std::string> FLoginErrors;  // accounts whose login failed in this run
};

// Marks UIDs \Deleted and removes exactly those: UID EXPUNGE where the server offers UIDPLUS,
// plain EXPUNGE only where it does not.
bool RemoveUids(TTovanImap& Imap, const std::string& UIDs);
// Moves UIDs of the selected folder to Target: UID MOVE where offered, else copy and RemoveUids.
// False when nothing was moved.
bool MoveUids(TTovanImap& Imap, const std::string& UIDs, const std::string& Target);
// A raw message as lines, split at CR LF, LF or a lone CR; a final line break adds no empty line.
std::vector<std::string> RawLines(const std::string& Raw);
// One UID or several separated by commas, nothing else.
bool IsUidList(const std::string& S);

// A folder command: the verb, its folder and, for RENAME, the new name (each argument sent
// quoted, or as a literal where needed).
struct TImapCmd {
  const char* Verb;
  std::string Path;
  std::optional<std::string> Second;
};
// Logs in, sends Cmds in order; false with the server's reason when the first is refused.
bool ImapRun(const TAccount& A, const std::vector<TImapCmd>& Cmds, std::string& Msg);
bool IMAPCreateFolder(const TAccount& A, const std::string& Path, std::string& Msg);
bool IMAPRenameFolder(const TAccount& A, const std::string& OldPath, const std::string& NewPath, std::string& Msg);
bool IMAPDeleteFolder(const TAccount& A, const std::string& Path, std::string& Msg);
