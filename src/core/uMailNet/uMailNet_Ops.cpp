// uMailNet_Ops.cpp — changes carried to the IMAP server on worker threads (flags, deletions,
// moves, appends), uploads of stored messages, moves between accounts and the folder commands.
#include <algorithm>
#include <cstring>

#include "platform/sys/Ascii.h"
#include "uDB.h"
#include "uLang.h"
#include "uMailNet.h"
#include "uMime.h"
#include "uTypes.h"

namespace {

// The server's trimmed answer to the last command, or the socket's error when none came.
std::string ServerReply(const TTovanImap& Imap) {
  std::string R = Trim(Imap.ResultString);
  if (R.empty()) R = Trim(SockErr(&Imap));
  return R;
}

bool IsAtomChar(char C) {
  const unsigned char U = static_cast<unsigned char>(C);
  return U > 0x20 && U < 0x7F && !std::strchr("(){%*\"\\]", C);
}

// The flag names of a blank-separated list that APPEND may carry: atoms, system flags with one
// backslash; \Recent is the server's to set.
std::string AppendableFlags(const std::string& Flags) {
  std::string Out;
  size_t P = 0;
  while (P < Flags.size()) {
    size_t E = Flags.find_first_of(" \t", P);
    if (E == std::string::npos) E = Flags.size();
    const std::string W = Flags.substr(P, E - P);
    P = E + 1;
    const size_t From = !W.empty() && W[0] == '\\' ? 1 : 0;
    bool Ok = W.size() > From;
    for (size_t I = From; Ok && I < W.size(); ++I) Ok = IsAtomChar(W[I]);
    if (!Ok) continue;
    if (EqualsNoCase(W, "\\recent")) continue;
    Out += (Out.empty() ? "" : " ") + W;
  }
  return Out;
}

// APPEND with the date, and once more without it where the server refused the date.
bool AppendWithDateFallback(TTovanImap& Imap, const std::string& Folder, const std::string& Flags,
                            const std::string& Date, const std::vector<std::string>& Lines) {
  if (Imap.AppendEx(Folder, Flags, Date, Lines)) return true;
  return !Date.empty() && Imap.Sock().Connected() && Imap.AppendEx(Folder, Flags, "", Lines);
}

// Sends one folder command, each argument quoted or as a literal.
std::string SendImapCmd(TTovanImap& Imap, const TImapCmd& Cmd) {
  const std::string Before = std::string(Cmd.Verb) + " ";
  if (!Cmd.Second) return Imap.CommandWithArg(Before, Cmd.Path, "");
  const std::string Second = TImapClient::QuotedOrEmpty(*Cmd.Second);
  if (!Second.empty()) return Imap.CommandWithArg(Before, Cmd.Path, " " + Second);
  return Imap.CommandWithArg(Before, Cmd.Path, " ", *Cmd.Second);
}

}  // namespace

std::vector<std::string> RawLines(const std::string& Raw) {
  std::vector<std::string> L;
  size_t Start = 0;
  for (size_t I = 0; I < Raw.size(); ++I) {
    if (Raw[I] != '\r' && Raw[I] != '\n') continue;
    L.push_back(Raw.substr(Start, I - Start));
    if (Raw[I] == '\r' && I + 1 < Raw.size() && Raw[I + 1] == '\n') ++I;
    Start = I + 1;
  }
  if (Start < Raw.size()) L.push_back(Raw.substr(Start));
  return L;
}

// ---- UID helpers ----

bool IsUidList(const std::string& S) {
  size_t P = 0;
  for (;;) {
    size_t E = S.find(',', P);
    uint32_t U;
    if (!ParseUid(S.substr(P, E == std::string::npos ? std::string::npos : E - P), U)) return false;
    if (E == std::string::npos) return true;
    P = E + 1;
  }
}

bool RemoveUids(TTovanImap& Imap, const std::string& UIDs) {
  const bool Marked = Imap.UIDStore(UIDs, "+FLAGS.SILENT (\\Deleted)");
  // Plain EXPUNGE also removes what another client marked deleted; UID EXPUNGE touches only ours.
  if (Imap.HasCapability("UIDPLUS")) return Imap.Command("UID EXPUNGE " + UIDs) == "OK" && Marked;
  return Imap.Expunge() && Marked;
}

bool MoveUids(TTovanImap& Imap, const std::string& UIDs, const std::string& Target) {
  if (!IsUidList(UIDs)) return false;
  if (Imap.HasCapability("MOVE")) return Imap.CommandWithArg("UID MOVE " + UIDs + " ", Target, "") == "OK";
  if (!Imap.UIDCopy(UIDs, Target)) return false;
  RemoveUids(Imap, UIDs);  // the copy is made; a source left behind shows up again at the next sync
  return true;
}

// ---- one operation ----

TImapOpThread::TImapOpThread(const TAccount& Acc, const std::string& Folder, const std::string& UIDs, TImapOp Op,
                             const std::string& Target, const std::vector<std::string>* Data, int32_t Timeout)
    : FAcc(Acc), FFolder(Folder), FTarget(Target), FUIDs(UIDs), FOp(Op), FTimeout(Timeout) {
  if (Data) FData = *Data;
}

std::string OpFlagName(TImapOp Op) {
  switch (Op) {
    case opSetSeen:
    case opClearSeen: return "\\Seen";
    case opSetFlag:
    case opClearFlag: return "\\Flagged";
    case opSetAnswered: return "\\Answered";
    case opSetForwarded: return "$Forwarded";
    default: return std::string();
  }
}

namespace {

// Raised where the server answered but did not do what was asked.
class EOpRefused : public EMailNetError {
public:
  using EMailNetError::EMailNetError;
};

}  // namespace

void TImapOpThread::Execute() {
  if (FAcc.InProto == ipIMAP) {
    try {
      if (FOp != opAppend && !FUIDs.empty() && !IsUidList(FUIDs)) throw EOpRefused(TR("Ongeldige UID-lijst"));
      std::unique_ptr<TTovanImap> Imap = NewIMAP(FAcc, FTimeout);
      TLogoutOnExit<TTovanImap> Bye{Imap.get()};
      Run(*Imap);
    } catch (const EOpRefused& E) {
      FOutcome = ooRefused;
      FError = E.what();
    } catch (const std::exception& E) {
      FOutcome = ooUnreached;
      FError = E.what();
    }
    if (FOutcome != ooDone && OnStatus) Synchronize([this] { OnStatus(TR("Serveractie mislukt: ") + FError, -1); });
  }
  if (OnDone) Synchronize([this] { OnDone(this); });
}

void TImapOpThread::Run(TTovanImap& Imap) {
  // A connection lost on the way is a server not reached; an answer that refuses is the server's word.
  auto Fail = [&](const std::string& Why) -> void {
    if (!Imap.Sock().Connected()) throw EMailNetError(Why.empty() ? ServerReply(Imap) : Why);
    throw EOpRefused(Why.empty() ? ServerReply(Imap) : Why);
  };
  if (FOp == opAppend) {
    // A refused APPEND leaves the message off the server: say so rather than lose it quietly.
    if (!Imap.AppendEx(FTarget, "", "", FData)) Fail("");
    return;
  }
  if (FUIDs.empty()) return;
  if (!Imap.SelectFolder(FFolder)) Fail("");
  switch (FOp) {
    case opDelete:
      if (!RemoveUids(Imap, FUIDs)) Fail("");
      break;
    case opMove:
      if (!MoveUids(Imap, FUIDs, FTarget)) Fail(TR("Kopiëren naar ") + FTarget + TR(" mislukt") + ": " + ServerReply(Imap));
      break;
    default: {
      const std::string Flag = OpFlagName(FOp);
      if (Flag.empty()) return;
      const bool Clear = FOp == opClearSeen || FOp == opClearFlag;
      StoreFlag(Imap, std::string(Clear ? "-" : "+") + "FLAGS.SILENT (" + Flag + ")");
      break;
    }
  }
}

// One STORE per mod-sequence the changes were decided at (0: unconditional).
void TImapOpThread::StoreFlag(TTovanImap& Imap, const std::string& Item) {
  std::map<int64_t, std::vector<uint32_t>> BySince;
  for (size_t P = 0; P < FUIDs.size();) {
    const size_t Comma = std::min(FUIDs.find(',', P), FUIDs.size());
    uint32_t Uid = 0;
    const bool Valid = ParseUid(FUIDs.substr(P, Comma - P), Uid);
    P = Comma + 1;
    if (!Valid) continue;
    const auto It = UnchangedSince.find(Uid);
    BySince[It == UnchangedSince.end() ? 0 : It->second].push_back(Uid);
  }
  for (const auto& [Since, Uids] : BySince) {
    TUidRanges Changed;
    if (!Imap.UIDStoreUnchangedSince(UidSetText(Uids), Since, Item, Changed, &FModSeqs)) {
      if (!Imap.Sock().Connected()) throw EMailNetError(ServerReply(Imap));
      throw EOpRefused(ServerReply(Imap));
    }
    for (uint32_t U : Uids)
      if (InUidRanges(Changed, U)) FModified.push_back(U);
  }
}

// ---- batches ----

void TBatchWorker::ReportStatus(const std::string& Text, int32_t Progress) {
  FStatusText = Text;
  FProgress = Progress;
  if (OnStatus) Synchronize([this] { OnStatus(FStatusText, FProgress); });
}

void TBatchWorker::ReportDone() {
  if (OnDone) Synchronize([this] { OnDone(this); });
}

// ---- uploads ----

TUploadThread::TUploadThread(const TAccount& Acc, const TUploadJobs& Jobs) : FAcc(Acc), FJobs(Jobs) {
  for (const auto& J : FJobs) FTotal += static_cast<int32_t>(J.MsgIds.size());
}

void TUploadThread::Execute() {
  try {
    std::unique_ptr<TTovanImap> Imap = NewIMAP(FAcc, 60);
    TLogoutOnExit<TTovanImap> Bye{Imap.get()};
    Upload(*Imap);
  } catch (const std::exception& E) {
    FError = E.what();
    FFailed += FTotal - FDone;
  }
  ReportDone();
}

void TUploadThread::Upload(TTovanImap& Imap) {
  for (const TUploadJob& Job : FJobs) {
    if (Terminated()) break;
    // The folder may exist already; both answers are of no consequence.
    Imap.CommandWithArg("CREATE ", Job.ServerPath, "");
    Imap.CommandWithArg("SUBSCRIBE ", Job.ServerPath, "");
    for (int32_t Id : Job.MsgIds) {
      if (Terminated()) break;
      FCurId = Id;
      Synchronize([this] { DoLoad(); });
      if (!FLines.empty() && !AppendWithDateFallback(Imap, Job.ServerPath, FFlags, FDate, FLines)) {
        ++FFailed;
        FError = ServerReply(Imap);
      }
      ++FDone;
      if (FDone % 5 == 0 || FDone == FTotal)
        ReportStatus(Format(TR("Uploaden naar de server: %d van %d"), {FDone, FTotal}),
                     FTotal < 1 ? 100 : static_cast<int32_t>(int64_t(FDone) * 100 / FTotal));
    }
  }
}

void TUploadThread::DoLoad() {
  FLines.clear();
  FFlags.clear();
  FDate.clear();
  TMsgFull M;
  if (!MailDB || !MailDB->GetMessage(FCurId, M, true)) return;
  const std::string Raw = MailDB->GetRaw(FCurId);
  FLines = Raw.empty() ? BuildFromFull(M) : RawLines(Raw);
  if (M.Summary.IsRead) FFlags = "\\Seen";
  if (M.Summary.IsFlagged) FFlags += " \\Flagged";
  if (M.Summary.IsAnswered) FFlags += " \\Answered";
  FFlags = Trim(FFlags);
  if (M.Summary.Date > 0) FDate = ImapDate(M.Summary.Date);
}

// ---- moves between accounts ----

TCrossMoveThread::TCrossMoveThread(const TCrossMoveItems& Items) : FItems(Items), FItemOk(Items.size(), false) {}

TTovanImap& TCrossMoveThread::Connection(const TAccount& A) {
  auto Known = FConns.find(A.ID);
  if (Known != FConns.end()) return *Known->second;
  // One failed login per account and run: trying again for every item only adds failed logins.
  auto Failed = FLoginErrors.find(A.ID);
  if (Failed != FLoginErrors.end()) throw EMailNetError(Failed->second);
  try {
    return *FConns.emplace(A.ID, NewIMAP(A, 60)).first->second;
  } catch (const std::exception& E) {
    FLoginErrors[A.ID] = E.what();
    throw;
  }
}

bool TCrossMoveThread::MoveOne(const TCrossMoveItem& It) {
  bool Ok = true;
  try {
    if (It.DoAppend) {
      TTovanImap& Tgt = Connection(It.TgtAcc);
      Ok = AppendWithDateFallback(Tgt, It.TgtFolder, AppendableFlags(It.Flags), ImapDate(It.Date), RawLines(It.Raw));
      if (!Ok) FError = ServerReply(Tgt);
    }
    if (Ok && It.DoDelete) {
      TTovanImap& Src = Connection(It.SrcAcc);
      // A source that cannot be removed after a good copy still counts as moved.
      if (IsUidList(It.SrcUid) && Src.SelectFolder(It.SrcFolder)) RemoveUids(Src, It.SrcUid);
    }
  } catch (const std::exception& E) {
    Ok = false;
    FError = E.what();
  }
  return Ok;
}

void TCrossMoveThread::Execute() {
  const int64_t Count = static_cast<int64_t>(FItems.size());
  for (int64_t I = 0; I < Count; ++I) {
    if (Terminated()) break;
    const bool Ok = MoveOne(FItems[static_cast<size_t>(I)]);
    FItemOk[static_cast<size_t>(I)] = Ok;
    if (Ok) ++FDone;
    else ++FFailed;
    ReportStatus(Format(TR("Verplaatsen naar ander account: %d van %d"), {I + 1, Count}), -1);
  }
  for (auto& C : FConns) C.second->Logout();
  FConns.clear();
  ReportDone();
}

// ---- folder commands ----

bool ImapRun(const TAccount& A, const std::vector<TImapCmd>& Cmds, std::string& Msg) {
  Msg.clear();
  try {
    std::unique_ptr<TTovanImap> Imap = NewIMAP(A, 20);
    for (size_t I = 0; I < Cmds.size(); ++I) {
      const std::string Word = SendImapCmd(*Imap, Cmds[I]);
      if (I == 0 && Word != "OK") {
        Msg = ServerReply(*Imap);
        if (Msg.empty()) Msg = TR("De server weigerde de opdracht.");
        return false;
      }
    }
    Imap->Logout();
    return true;
  } catch (const std::exception& E) {
    Msg = E.what();
    return false;
  }
}

bool IMAPCreateFolder(const TAccount& A, const std::string& Path, std::string& Msg) {
  return ImapRun(A, {{"CREATE", Path}, {"SUBSCRIBE", Path}}, Msg);
}

bool IMAPRenameFolder(const TAccount& A, const std::string& OldPath, const std::string& NewPath, std::string& Msg) {
  return ImapRun(A, {{"RENAME", OldPath, NewPath}, {"UNSUBSCRIBE", OldPath}, {"SUBSCRIBE", NewPath}}, Msg);
}

bool IMAPDeleteFolder(const TAccount& A, const std::string& Path, std::string& Msg) {
  return ImapRun(A, {{"DELETE", Path}, {"UNSUBSCRIBE", Path}}, Msg);
}
