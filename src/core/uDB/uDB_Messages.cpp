// uDB_Messages.cpp — one message: reading, inserting, drafts, UID bookkeeping, flags, moves and deletion.
#include <algorithm>

#include "uDB.h"
#include "uDB_PackFiles.h"
#include "uDB_Text.h"
#include "uMime.h"

namespace {

// Text and attached messages keep their bytes in the attachments table: the deep search reads them.
bool IsBinaryAttachment(const TAttachment& A) {
  // The type is lowered first and rfind with position 0 tests only the start, so "Text/Plain"
  // counts as text and "image/png" as binary. An empty type counts as binary too.
  const std::string MT = LowerAscii(A.MimeType);
  return MT.rfind("text/", 0) != 0 && MT.rfind("message/", 0) != 0;
}

// Compares the description and not the bytes. On loading there are no stored bytes to compare, so
// this is the only check that the part parsed from the raw message is still the one the row
// describes.
bool SamePart(const TAttachment& A, const TAttachment& B) {
  return A.FileName == B.FileName && A.MimeType == B.MimeType && A.ContentID == B.ContentID;
}

// Which of M's attachments the raw message gives back byte for byte, at the same place: those are
// not stored a second time. Those the parser marked InRaw come from Raw through the same parser;
// the others are parsed again only when there is something to gain.
std::vector<bool> AttachmentsInRaw(const TMsgFull& M, const std::string& Raw) {
  // One entry per attachment, in the order of M. Without a raw message all stay false, so each
  // attachment keeps its own bytes in its row.
  std::vector<bool> R(M.Attachments.size(), false);
  if (Raw.empty()) return R;
  bool Binary = false;
  for (size_t I = 0; I < M.Attachments.size(); ++I) {
    const TAttachment& A = M.Attachments[I];
    R[I] = A.InRaw && IsBinaryAttachment(A);
    // Set only for a binary attachment that has bytes and is not covered yet. With one marked
    // image and one unmarked PDF the raw message is parsed again; with the image alone it is not.
    Binary = Binary || (!R[I] && IsBinaryAttachment(A) && !A.Data.empty());
  }
  if (!Binary) return R;
  TMsgFull P;
  ParseRawMail(Raw, P);
  // Parts are paired by index and the loop stops at the shorter list. An attachment beyond what
  // the parser finds stays false and keeps its stored copy.
  for (size_t I = 0; I < M.Attachments.size() && I < P.Attachments.size(); ++I) {
    const TAttachment& A = M.Attachments[I];
    R[I] = R[I] ||
           (IsBinaryAttachment(A) && !A.Data.empty() && SamePart(A, P.Attachments[I]) && A.Data == P.Attachments[I].Data);
  }
  return R;
}

// The raw column is left out on purpose of size: GetMessage goes through GetRaw, and only when an
// attachment needs it. The columns are read by name, so a name dropped here is missed by
// ReadSummary or GetMessage.
const char* const FullColumns =
    "SELECT id, account_id, folder_id, uid, subject, from_name, from_addr, to_list, date, size, is_read, "
    "is_flagged, is_answered, is_forwarded, label, priority, has_attach, snippet, is_new, message_id, "
    "in_reply_to, refs, cc_list, bcc_list, reply_to, body_text, body_html FROM messages WHERE id=:p0";

}  // namespace

TMsgSummary TMailDB::ReadSummary(const TQuery& Q) {
  TMsgSummary S;
  S.ID = (int32_t)Q.AsInt("id");
  S.AccountID = (int32_t)Q.AsInt("account_id");
  S.FolderID = (int32_t)Q.AsInt("folder_id");
  S.UID = Q.AsText("uid");
  S.Subject = Q.AsText("subject");
  S.FromName = Q.AsText("from_name");
  S.FromAddr = Q.AsText("from_addr");
  S.ToList = Q.AsText("to_list");
  S.Date = Q.AsFloat("date");
  S.Size = Q.AsInt("size");
  S.IsRead = Q.AsInt("is_read") != 0;
  S.IsFlagged = Q.AsInt("is_flagged") != 0;
  S.IsAnswered = Q.AsInt("is_answered") != 0;
  S.IsForwarded = Q.AsInt("is_forwarded") != 0;
  S.LabelIdx = (int32_t)Q.AsInt("label");
  S.Priority = (int32_t)Q.AsInt("priority");
  S.HasAttach = Q.AsInt("has_attach") != 0;
  S.Snippet = Q.AsText("snippet");
  // Looked up by index first, so a query that does not select is_new can use this method too; its
  // messages then count as not new.
  const int NewCol = Q.FieldIndex("is_new");
  S.IsNew = NewCol >= 0 && Q.AsInt(NewCol) != 0;
  return S;
}

// M is emptied first, so after false (no such id) nothing of an earlier message is left in it.
// Without LoadAttachData the attachments come back with id, name, type and content id but without
// bytes.
bool TMailDB::GetMessage(int32_t ID, TMsgFull& M, bool LoadAttachData) {
  M = TMsgFull();
  {
    auto Q = Open(FullColumns, {ID});
    if (Q->Eof()) return false;
    M.Summary = ReadSummary(*Q);
    M.MessageID = Q->AsText("message_id");
    M.InReplyTo = Q->AsText("in_reply_to");
    M.References = Q->AsText("refs");
    M.CcList = Q->AsText("cc_list");
    M.BccList = Q->AsText("bcc_list");
    M.ReplyTo = Q->AsText("reply_to");
    M.BodyText = Q->AsText("body_text");
    M.BodyHtml = Q->AsText("body_html");
  }
  std::vector<size_t> InRaw;  // attachments whose bytes the raw message holds
  // Ordering by id keeps the attachments in the order InsertMessage wrote them, which the lookup
  // by index in the parsed raw message depends on. The last column marks bytes left to the raw
  // message: NULL data with size 5000 must be fetched, while size 0 has nothing to fetch.
  auto A = Open(LoadAttachData ? "SELECT id, filename, mime, content_id, data, data IS NULL AND size>0 "
                                 "FROM attachments WHERE message_id=:p0 ORDER BY id"
                               : "SELECT id, filename, mime, content_id FROM attachments WHERE message_id=:p0 ORDER BY id",
                {ID});
  for (; !A->Eof(); A->Next()) {
    TAttachment At;
    At.ID = (int32_t)A->AsInt(0);
    At.FileName = A->AsText(1);
    At.MimeType = A->AsText(2);
    At.ContentID = A->AsText(3);
    if (LoadAttachData) At.Data = A->AsBlob(4);
    // Taken before the push_back, so the size is the index this attachment is about to get.
    if (LoadAttachData && A->AsInt(5) != 0) InRaw.push_back(M.Attachments.size());
    M.Attachments.push_back(std::move(At));
  }
  // Ends this query before GetRaw starts its own.
  A.reset();
  // The raw message is parsed once for all the marked attachments. A part that no longer matches
  // by place and description leaves Data empty instead of handing out the bytes of another part.
  if (!InRaw.empty()) {
    TMsgFull P;
    ParseRawMail(GetRaw(ID), P);
    for (size_t I : InRaw)
      if (I < P.Attachments.size() && SamePart(M.Attachments[I], P.Attachments[I]))
        M.Attachments[I].Data = std::move(P.Attachments[I].Data);
  }
  return true;
}

// The pack is tried first because InsertMessage leaves the raw column NULL for a message whose
// bytes went to a pack file. The column is read only when no place in a pack is known.
std::string TMailDB::GetRaw(int32_t ID) {
  TRawPlace P;
  if (FindRaw(ID, P)) return ReadRaw(P, true);
  auto Q = Open("SELECT raw FROM messages WHERE id=:p0", {ID});  // a store from before the packs
  return Q->AsBlob(0);
}

// Rows that have no UID yet come back as empty strings, and a UID held by two rows comes back
// twice.
void TMailDB::KnownUIDs(int32_t FolderID, std::vector<std::string>& L) {
  L.clear();
  for (auto Q = Open("SELECT uid FROM messages WHERE folder_id=:p0", {FolderID}); !Q->Eof(); Q->Next())
    L.push_back(Q->AsText(0));
}

// Looks across all folders of the account, so the same UID in two folders is listed twice.
void TMailDB::KnownAccountUIDs(int32_t AccountID, std::vector<std::string>& L) {
  L.clear();
  for (auto Q = Open("SELECT uid FROM messages WHERE account_id=:p0", {AccountID}); !Q->Eof(); Q->Next())
    L.push_back(Q->AsText(0));
}

// Oldest first, by the date column.
std::vector<int32_t> TMailDB::MessageIDsOfFolder(int32_t FolderID) {
  std::vector<int32_t> R;
  for (auto Q = Open("SELECT id FROM messages WHERE folder_id=:p0 ORDER BY date", {FolderID}); !Q->Eof(); Q->Next())
    R.push_back((int32_t)Q->AsInt(0));
  return R;
}

// An empty id is refused up front: messages stored without one share the empty value and would all
// pass for each other. Scalar gives 1 for a hit and the default 0 otherwise.
bool TMailDB::MessageIDKnown(int32_t AccountID, const std::string& MsgID) {
  if (MsgID.empty()) return false;
  return Scalar("SELECT 1 FROM messages WHERE account_id=:p0 AND message_id=:p1 LIMIT 1", {AccountID, MsgID}, 0) == 1;
}

// The leading space puts a space before the first word as well, as before the words after it.
// Storing again under the same id replaces the row.
void TMailDB::WriteSearchRow(int32_t ID, const std::string& Text) {
  Exec("INSERT OR REPLACE INTO msg_search(message_id, txt) VALUES(:p0, :p1)", {ID, " " + Text});
}

// Gathers the costly parts (search text, second parse, checksum, index row) before InsertMessage
// opens its write scope. M and Raw must be the same ones that are then inserted, because InRaw
// goes by attachment index and RawSum belongs to these bytes.
TMailDB::TInsertPrep TMailDB::PrepareInsert(const TMsgFull& M, const std::string& Raw) {
  TInsertPrep P;
  P.SearchText = MakeSearchText(M);
  P.InRaw = AttachmentsInRaw(M, Raw);
  P.RawSum = RawChecksum(Raw);
  // A separate mark is needed because 0 is a valid checksum: it is what RawChecksum gives for an
  // empty string.
  P.HasRawSum = true;
  MakeIndexRow(M, Raw, P);
  return P;
}

int32_t TMailDB::InsertMessage(const TMsgFull& M, const std::string& Raw) {
  return InsertMessage(M, Raw, PrepareInsert(M, Raw));
}

// Message row, raw bytes, attachments, search text, index row and conversation are written under
// one scope, released only after the last of them. Raw is taken by value so that its bytes can be
// moved on to StoreRaw without another copy.
int32_t TMailDB::InsertMessage(const TMsgFull& M, std::string Raw, TInsertPrep Prep) {
  const TMsgSummary& S = M.Summary;
  const std::vector<bool>& InRaw = Prep.InRaw;
  TWriteScope Scope(*this);
  // The raw column gets an empty blob when there is no raw message and NULL when the bytes go to a
  // pack. has_attach follows the attachment list, not the HasAttach of the summary.
  Exec("INSERT INTO messages(account_id, folder_id, uid, message_id, in_reply_to, refs, subject, from_name, "
       "from_addr, to_list, cc_list, bcc_list, reply_to, date, size, is_read, is_flagged, is_answered, "
       "is_forwarded, label, priority, has_attach, snippet, body_text, body_html, raw, is_new) "
       "VALUES(:p0, :p1, :p2, :p3, :p4, :p5, :p6, :p7, :p8, :p9, :p10, :p11, :p12, :p13, :p14, :p15, :p16, "
       ":p17, :p18, :p19, :p20, :p21, :p22, :p23, :p24, :p25, :p26)",
       {S.AccountID, S.FolderID, S.UID, M.MessageID, M.InReplyTo, M.References, S.Subject, S.FromName, S.FromAddr,
        S.ToList, M.CcList, M.BccList, M.ReplyTo, S.Date, S.Size, S.IsRead, S.IsFlagged, S.IsAnswered,
        S.IsForwarded, S.LabelIdx, S.Priority, !M.Attachments.empty(), S.Snippet, M.BodyText, M.BodyHtml,
        Raw.empty() ? TParam(TBlobRef{Raw}) : TParam(), S.IsNew});
  // Must be read before the next insert: the attachment rows below would change the last id.
  const int32_t ID = (int32_t)LastID();
  TRawPlace Unused;
  // The raw bytes go to a pack file, written once; the row holds where.
  if (!Raw.empty()) {
    // Worked out before Raw is moved away in the next call, after which there is nothing left to
    // sum.
    const uint32_t Sum = Prep.HasRawSum ? Prep.RawSum : RawChecksum(Raw);
    StoreRaw(ID, std::move(Raw), Sum);
  } else if (FindRaw(ID, Unused))  // left by a row deleted behind the store's back whose id came back
    ForgetRaw("id=:p0", {ID});
  for (size_t I = 0; I < M.Attachments.size(); ++I) {
    const TAttachment& A = M.Attachments[I];
    // An attachment whose bytes the parser left in the raw message has empty Data, so its size
    // comes from A.Size. Where InRaw is set, data becomes NULL while size keeps its value;
    // GetMessage reads that pair as the sign to fetch the bytes from the raw message.
    Exec("INSERT INTO attachments(message_id, filename, mime, size, content_id, data) "
         "VALUES(:p0, :p1, :p2, :p3, :p4, :p5)",
         {ID, A.FileName, A.MimeType, A.InRaw && A.Data.empty() ? A.Size : (int64_t)A.Data.size(), A.ContentID,
          I < InRaw.size() && InRaw[I] ? TParam() : TParam(TBlobRef{A.Data})});
  }
  WriteSearchRow(ID, Prep.SearchText);
  // Into the word index in the same commit: the rows wait in the staging table and go in a few
  // messages at a time, far cheaper than one by one.
  StageIndexRow(ID, Prep);
  ThreadStored(ID, S.AccountID, M.MessageID, M.InReplyTo, M.References);
  Scope.Release();
  Commit();
  return ID;
}

// One step of a pass that can stop and resume: the cursor in store_state is the highest message id
// dealt with. A result above 0 means call again, 0 that there is nothing more to do. With ids up
// to 5000 and no copies found, the calls move the cursor to 2000, 4000 and 5000 and return 1, 1
// and 0.
int32_t TMailDB::ReclaimAttachmentCopies(int32_t MaxCount) {
  static const char* const CursorKey = "attachment_cursor";
  // Needed for the query below: a limit of 0 would find nothing and let the cursor pass an unread
  // window, and SQLite takes a negative limit as no limit.
  if (MaxCount <= 0) return 0;
  constexpr int64_t Window = 2000;  // message ids looked through a call, so one call stays short
  const int64_t From = Scalar("SELECT value FROM store_state WHERE key=:p0", {CursorKey}, 0);
  const int64_t Last = Scalar("SELECT max(message_id) FROM attachments", {}, 0);
  const int64_t Through = std::min(Last, From + Window);
  if (Through <= From) return 0;
  std::vector<int32_t> IDs;
  // The type test is the SQL form of IsBinaryAttachment; LIKE ignores ASCII case by default, as
  // the lowering does there. The numbers in the names follow the argument list, so :p1 is MaxCount
  // although it stands last in the text.
  for (auto Q = Open("SELECT DISTINCT message_id FROM attachments WHERE message_id>:p0 AND message_id<=:p2 AND "
                     "data IS NOT NULL AND mime NOT LIKE 'text/%' AND mime NOT LIKE 'message/%' ORDER BY message_id "
                     "LIMIT :p1",
                     {From, MaxCount, Through});
       !Q->Eof(); Q->Next())
    IDs.push_back((int32_t)Q->AsInt(0));
  if (IDs.empty()) {
    // New messages keep no such copies: the cursor passes the window for good.
    Exec("INSERT OR REPLACE INTO store_state(key, value) VALUES(:p0, :p1)", {CursorKey, Through});
    Commit();
    // True becomes 1: nothing was reclaimed, but ids beyond this window remain.
    return Through < Last;
  }
  TWriteScope Scope(*this);
  for (int32_t ID : IDs) {
    TMsgFull M;
    // Attachment rows whose message is gone are skipped, and the cursor still passes them.
    if (!GetMessage(ID, M, true)) continue;
    // GetMessage was asked for the bytes because they are compared here with those parsed from the
    // raw message. Only an exact match loses its copy; the size column stays, since loading
    // depends on it.
    const std::vector<bool> InRaw = AttachmentsInRaw(M, GetRaw(ID));
    for (size_t I = 0; I < InRaw.size(); ++I)
      if (InRaw[I]) Exec("UPDATE attachments SET data=NULL WHERE id=:p0", {M.Attachments[I].ID});
  }
  // The last id handled and not Through, because the limit may have cut the window short. With
  // MaxCount 2 and copies at 3, 9 and 14 the cursor becomes 9 and the next call finds 14. Messages
  // that kept their copies are passed as well and not tried again.
  Exec("INSERT OR REPLACE INTO store_state(key, value) VALUES(:p0, :p1)", {CursorKey, IDs.back()});
  Scope.Release();
  Commit();
  return (int32_t)IDs.size();
}

// Each save makes a new row, so the caller must go on with the returned id. A DraftID of 0 or less
// means there is no earlier copy to delete, and a null Rtf leaves draft_rtf unset.
int32_t TMailDB::SaveDraft(int32_t DraftID, const TMsgFull& M, const std::string* Rtf) {
  // The new copy is stored before the old one goes, so a failure keeps the draft the user had.
  TWriteScope Scope(*this);
  // With an empty raw message no attachment is marked as held by it, so a draft keeps all
  // attachment bytes in its own rows.
  const int32_t ID = InsertMessage(M, std::string());
  if (Rtf) Exec("UPDATE messages SET draft_rtf=:p1 WHERE id=:p0", {ID, TBlob{*Rtf}});
  if (DraftID > 0) DeleteMessagesWhere("id=:p0", {DraftID});
  Scope.Release();
  Commit();
  return ID;
}

// Gives NewUID to a row stored earlier with an empty UID, found by its message id. False means no
// such row is waiting in this folder; of several only one is adopted per call.
bool TMailDB::AdoptPending(int32_t FolderID, const std::string& MsgID, const std::string& NewUID) {
  if (MsgID.empty()) return false;
  const int64_t ID =
      Scalar("SELECT id FROM messages WHERE folder_id=:p0 AND uid='' AND message_id=:p1 LIMIT 1", {FolderID, MsgID}, 0);
  if (ID == 0) return false;
  Exec("UPDATE messages SET uid=:p1 WHERE id=:p0", {ID, NewUID});
  Commit();
  return true;
}

// is_new is cleared for either value. While it is 1, UpdateFlagsByUID holds the message at unread
// whatever it is told.
void TMailDB::SetRead(int32_t ID, bool Value) {
  Exec("UPDATE messages SET is_read=:p1, is_new=0 WHERE id=:p0", {ID, Value});
  Commit();
}

void TMailDB::SetFlagged(int32_t ID, bool Value) {
  Exec("UPDATE messages SET is_flagged=:p1 WHERE id=:p0", {ID, Value});
  Commit();
}

void TMailDB::SetAnswered(int32_t ID, bool Value) {
  Exec("UPDATE messages SET is_answered=:p1 WHERE id=:p0", {ID, Value});
  Commit();
}

void TMailDB::SetForwarded(int32_t ID, bool Value) {
  Exec("UPDATE messages SET is_forwarded=:p1 WHERE id=:p0", {ID, Value});
  Commit();
}

void TMailDB::SetLabel(int32_t ID, int32_t Value) {
  Exec("UPDATE messages SET label=:p1 WHERE id=:p0", {ID, Value});
  Commit();
}

// Only the row changes: attachments, search text and raw bytes hang on the message id, which stays
// the same.
void TMailDB::MoveMessage(int32_t ID, int32_t NewFolderID, const std::string& NewUID) {
  Exec("UPDATE messages SET folder_id=:p1, uid=:p2 WHERE id=:p0", {ID, NewFolderID, NewUID});
  Commit();
}

void TMailDB::MoveMessageToAccount(int32_t ID, int32_t NewAccountID, int32_t NewFolderID,
                                   const std::string& NewUID) {
  // The account and the conversation change under one scope, so the row is not left in the new
  // account with the threading of the old one.
  TWriteScope Scope(*this);
  Exec("UPDATE messages SET account_id=:p1, folder_id=:p2, uid=:p3 WHERE id=:p0",
       {ID, NewAccountID, NewFolderID, NewUID});
  // Into the new account's conversations.
  if (auto Q = Open("SELECT message_id, in_reply_to, refs FROM messages WHERE id=:p0", {ID}); !Q->Eof())
    ThreadStored(ID, NewAccountID, Q->AsText(0), Q->AsText(1), Q->AsText(2));
  Scope.Release();
  Commit();
}

// Condition is pasted into the SQL as it stands, so it must name columns of messages and take its
// values through Args. It is evaluated anew by each statement and must keep selecting the same
// rows. There is no Commit here: that is left to the caller.
void TMailDB::DeleteMessagesWhere(const std::string& Condition, const TArgs& Args) {
  TWriteScope Scope(*this);
  UnindexText("m.id IN (SELECT id FROM messages WHERE " + Condition + ")", Args);
  ForgetRaw(Condition, Args);
  Exec("DELETE FROM attachments WHERE message_id IN (SELECT id FROM messages WHERE " + Condition + ")", Args);
  Exec("DELETE FROM msg_search WHERE message_id IN (SELECT id FROM messages WHERE " + Condition + ")", Args);
  Exec("DELETE FROM pending_flags WHERE message_id IN (SELECT id FROM messages WHERE " + Condition + ")", Args);
  // Comes last because the deletes above find their rows through messages; with these rows gone
  // first, they would match nothing and leave orphans.
  Exec("DELETE FROM messages WHERE " + Condition, Args);
  Scope.Release();
}

void TMailDB::DeleteMessage(int32_t ID) {
  DeleteMessagesWhere("id=:p0", {ID});
  Commit();
}

// Does not commit, unlike DeleteMessage, so a caller can join many deletions in one commit. An
// empty UID would match every row of the folder that still waits for one.
void TMailDB::DeleteByUID(int32_t FolderID, const std::string& UID) {
  DeleteMessagesWhere("folder_id=:p0 AND uid=:p1", {FolderID, UID});
}

void TMailDB::UpdateFlagsByUID(int32_t FolderID, const std::string& UID, bool ARead, bool AFlagged,
                               bool AAnswered) {
  // A message with is_new=1 stays unread even when ARead is true; once SetRead or MarkFolderRead
  // has cleared is_new, ARead is taken over. The forwarded mark and the label are left alone, and
  // the commit is up to the caller.
  Exec("UPDATE messages SET is_read=CASE WHEN is_new=1 THEN 0 ELSE :p2 END, is_flagged=:p3, is_answered=:p4 "
       "WHERE folder_id=:p0 AND uid=:p1",
       {FolderID, UID, ARead, AFlagged, AAnswered});
}

void TMailDB::MarkFolderRead(int32_t FolderID) {
  Exec("UPDATE messages SET is_read=1, is_new=0 WHERE folder_id=:p0", {FolderID});
  Commit();
}

void TMailDB::SetPendingFlag(int32_t ID, const std::string& Flag, bool Value, int64_t UnchangedSince) {
  // refused is written as 0, so a newly set flag starts without an earlier refusal.
  Exec("INSERT OR REPLACE INTO pending_flags(message_id, flag, value, unchanged_since, refused) VALUES(:p0, :p1, "
       ":p2, :p3, 0)",
       {ID, Flag, Value, UnchangedSince});
  Commit();
}

void TMailDB::SetPendingRefused(int32_t ID, const std::string& Flag, bool Value, bool Refused, int64_t UnchangedSince) {
  // Value is part of the match, so an answer that arrives late cannot touch a newer wish. If the
  // user changed the flag from 1 to 0 meanwhile, an answer about 1 finds no row.
  Exec("UPDATE pending_flags SET refused=:p3, unchanged_since=:p4 WHERE message_id=:p0 AND flag=:p1 AND value=:p2",
       {ID, Flag, Value, Refused, UnchangedSince});
  Commit();
}

void TMailDB::ClearPendingFlag(int32_t ID, const std::string& Flag, bool Value) {
  // Matches on value for the same reason: finishing the old value must not drop the entry for the
  // opposite one.
  Exec("DELETE FROM pending_flags WHERE message_id=:p0 AND flag=:p1 AND value=:p2", {ID, Flag, Value});
  Commit();
}

TPendingFlags TMailDB::PendingFlags(int32_t FolderID) {
  TPendingFlags Out;
  // Rows with an empty UID, or one that starts with L, are held back and stay in the table. The
  // order puts the flags of one message next to each other.
  for (auto Q = Open("SELECT p.message_id, m.uid, p.flag, p.value, p.unchanged_since, p.refused "
                     "FROM pending_flags p JOIN messages m ON m.id=p.message_id "
                     "WHERE m.folder_id=:p0 AND m.uid<>'' AND m.uid NOT LIKE 'L%' ORDER BY p.message_id, p.flag",
                     {FolderID});
       !Q->Eof(); Q->Next())
    Out.push_back({static_cast<int32_t>(Q->AsInt(0)), Q->AsText(1), Q->AsText(2), Q->AsInt(3) != 0, Q->AsInt(4),
                   Q->AsInt(5) != 0});
  return Out;
}

void TMailDB::EmptyFolder(int32_t FolderID) {
  // The same path as a single deletion, so index, raw bytes and pending flags go too; the folder
  // itself stays.
  DeleteMessagesWhere("folder_id=:p0", {FolderID});
  Commit();
}
