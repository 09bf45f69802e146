// uDB_Accounts.cpp — accounts and folders: reading, saving, counts, renames and deletion.
#include "uDB.h"
#include "uDB_Text.h"
#include "uLang.h"
#include "uOAuth.h"

namespace {

// Loads, saves and deletes mail accounts and keeps the folder rows that belong to them. An account
// is spread over its table row, passwords filed under an owner key built from its id, and sign-in
// tokens in the keyring, so reading gathers all three and saving or deleting has to touch all
// three. The id must exist before any secret can be stored. Changes of several steps run inside a
// write scope that is released at the end; an exception before that undoes the database work.
// Folder paths are plain text joined by a per-folder delimiter, and the tree exists only as shared
// path prefixes.
std::string AccountOwner(int32_t ID) { return "account." + std::to_string(ID); }

// Turns the current row of Q into an account. The id is read first because the owner key for both
// passwords is built from it.
TAccount ReadAccount(TMailDB& DB, const TQuery& Q) {
  TAccount A;
  A.ID = (int32_t)Q.AsInt("id");
  A.Name = Q.AsText("name");
  A.DisplayName = Q.AsText("display_name");
  A.Email = Q.AsText("email");
  A.ReplyTo = Q.AsText("reply_to");
  A.Organization = Q.AsText("organization");
  A.Color = (TColor)Q.AsInt("color");
  A.InProto = (TInProtocol)Q.AsInt("in_proto");
  A.InHost = Q.AsText("in_host");
  A.InPort = (int32_t)Q.AsInt("in_port");
  A.InSecurity = (TSecurity)Q.AsInt("in_security");
  A.InUser = Q.AsText("in_user");
  // The column text goes in along with the owner key and name. Both password reads share one
  // SecretError, which SaveAccountRow later checks before it overwrites anything.
  A.InPass = DB.GetSecret(AccountOwner(A.ID), "in_pass", Q.AsText("in_pass"), &A.SecretError);
  A.PopLeaveOnServer = Q.AsInt("pop_leave") != 0;
  A.SmtpHost = Q.AsText("smtp_host");
  A.SmtpPort = (int32_t)Q.AsInt("smtp_port");
  A.SmtpSecurity = (TSecurity)Q.AsInt("smtp_security");
  A.SmtpAuth = Q.AsInt("smtp_auth") != 0;
  A.SmtpUser = Q.AsText("smtp_user");
  A.SmtpPass = DB.GetSecret(AccountOwner(A.ID), "smtp_pass", Q.AsText("smtp_pass"), &A.SecretError);
  A.Signature = Q.AsText("signature");
  A.SentFolder = Q.AsText("sent_folder");
  A.DraftsFolder = Q.AsText("drafts_folder");
  A.TrashFolder = Q.AsText("trash_folder");
  A.SaveSentOnServer = Q.AsInt("save_sent") != 0;
  A.Enabled = Q.AsInt("enabled") != 0;
  A.SortOrder = (int32_t)Q.AsInt("sort_order");
  // A result without these columns leaves the signature image fields at their defaults; the same
  // guard protects the sign-in columns below.
  if (Q.FieldIndex("sig_image") >= 0) {
    A.SigImage = Q.AsBlob("sig_image");
    A.SigImageName = Q.AsText("sig_image_name");
    A.SigImageLink = Q.AsText("sig_image_link");
  }
  if (Q.FieldIndex("auth_kind") >= 0) {
    // Any stored value other than akOAuth is read as password sign-in.
    A.AuthKind = Q.AsInt("auth_kind") == akOAuth ? akOAuth : akPassword;
    A.OAuthProvider = Q.AsText("oauth_provider");
  }
  A.KeyringStore = DB.SecretStoreId(false);
  if (A.AuthKind == akOAuth) {
    std::string Error;
    // Unreadable tokens do not fail the load. The account comes back with SecretError set, and its
    // Refresh token decides whether a later save writes to the keyring.
    if (!GetOAuthTokens(A.KeyringStore, A.ID, A.OAuth, Error))
      A.SecretError = TR("aanmelding niet beschikbaar") + " (" + TR("de sleutelbos antwoordt niet") + ")";
  }
  return A;
}

// Reads columns by name, so each query that feeds it must select all six. The unread and total
// counts are left for GetFolders to fill in.
TFolderInfo ReadFolder(const TQuery& Q) {
  TFolderInfo F;
  F.ID = (int32_t)Q.AsInt("id");
  F.AccountID = (int32_t)Q.AsInt("account_id");
  F.Path = Q.AsText("path");
  F.Name = Q.AsText("name");
  F.Kind = (TFolderKind)Q.AsInt("kind");
  F.Delim = Q.AsText("delim");
  return F;
}

// Tokens live in the keyring or nowhere: without one the sign-in cannot be kept, and saying so
// rolls the save back. An account back on passwords loses its tokens.
void SaveOAuthTokens(TMailDB& DB, TAccount& A) {
  std::string Error;
  if (A.AuthKind != akOAuth) {
    // Error is not looked at here: failing to drop old tokens does not stop the account from being
    // saved.
    DropOAuthTokens(DB.SecretStoreId(false), A.ID, Error);
    return;
  }
  if (A.OAuth.Refresh.empty()) return;  // not signed in yet, or tokens that could not be read: left as they are
  A.KeyringStore = DB.SecretStoreId(true);
  if (!PutOAuthTokens(A.KeyringStore, A.ID, A.OAuth, Error))
    throw EDatabaseError(TR("De aanmelding kan alleen in de sleutelbos van het bureaublad bewaard worden, en die antwoordt niet:") +
                         " " + Error);
}

// Writes one account inside a single write scope. A new account first gets a bare row, because its
// id is needed for the secrets, the tokens and the folders; the updates that follow are then the
// same for new and existing accounts.
void SaveAccountRow(TMailDB& DB, TAccount& A) {
  TWriteScope Scope(DB);
  const bool IsNew = A.ID < 1;
  if (IsNew) {
    DB.Exec("INSERT INTO accounts(name) VALUES(:p0)", {A.Name});
    A.ID = (int32_t)DB.LastID();
  }
  // Passwords that could not be read when the account was loaded (a keyring that did not answer)
  // stay where they are, unless new ones were given: saving other fields never wipes them.
  std::vector<std::string> Secrets;
  if (!IsNew && !A.SecretError.empty() && A.InPass.empty() && A.SmtpPass.empty()) {
    auto Q = DB.Open("SELECT in_pass, smtp_pass FROM accounts WHERE id=:p0", {A.ID});
    // Takes the column values as they are stored, so the UPDATE below writes the same text back.
    // If the row is gone both are empty and the UPDATE matches nothing.
    Secrets = {Q->Eof() ? std::string() : Q->AsText(0), Q->Eof() ? std::string() : Q->AsText(1)};
  } else {
    // The result is what belongs in the columns, in the order the secrets were passed: Secrets[0]
    // goes to in_pass and Secrets[1] to smtp_pass. Keep both branches in that order.
    Secrets = DB.PutSecrets(AccountOwner(A.ID), {{"in_pass", A.InPass}, {"smtp_pass", A.SmtpPass}});
  }
  DB.Exec("UPDATE accounts SET name=:p0, display_name=:p1, email=:p2, reply_to=:p3, organization=:p4, color=:p5, "
          "in_proto=:p6, in_host=:p7, in_port=:p8, in_security=:p9, in_user=:p10, in_pass=:p11, pop_leave=:p12, "
          "smtp_host=:p13, smtp_port=:p14, smtp_security=:p15, smtp_auth=:p16, smtp_user=:p17, smtp_pass=:p18, "
          "signature=:p19, sent_folder=:p20, drafts_folder=:p21, trash_folder=:p22, save_sent=:p23, enabled=:p24, "
          "sort_order=:p25 WHERE id=:p26",
          {A.Name, A.DisplayName, A.Email, A.ReplyTo, A.Organization, (int64_t)A.Color, (int32_t)A.InProto, A.InHost,
           A.InPort, (int32_t)A.InSecurity, A.InUser, Secrets[0], A.PopLeaveOnServer, A.SmtpHost, A.SmtpPort,
           (int32_t)A.SmtpSecurity, A.SmtpAuth, A.SmtpUser, Secrets[1], A.Signature, A.SentFolder, A.DraftsFolder,
           A.TrashFolder, A.SaveSentOnServer, A.Enabled, A.SortOrder, A.ID});
  DB.Exec("UPDATE accounts SET sig_image=:p0, sig_image_name=:p1, sig_image_link=:p2 WHERE id=:p3",
          {A.SigImage.empty() ? TParam() : TParam(TBlob{A.SigImage}), A.SigImageName, A.SigImageLink, A.ID});
  // A password account gets an empty provider, so switching back from OAuth leaves no old provider
  // name in the row.
  DB.Exec("UPDATE accounts SET auth_kind=:p0, oauth_provider=:p1 WHERE id=:p2",
          {(int32_t)A.AuthKind, A.AuthKind == akOAuth ? A.OAuthProvider : std::string(), A.ID});
  // Runs before the scope is released, since it throws when the keyring refuses the tokens and the
  // row must then not remain.
  SaveOAuthTokens(DB, A);
  DB.Commit();
  if (IsNew) {
    DB.EnsureFolder(A.ID, "INBOX", "Postvak IN", fkInbox, "/");
    // POP3 offers no folders on the server, so the standard ones are made locally. Their paths
    // start with "#", which AccountDelim uses to tell them apart from server folders.
    if (A.InProto == ipPOP3) {
      DB.EnsureFolder(A.ID, "#sent", "Verzonden", fkSent, "/");
      DB.EnsureFolder(A.ID, "#drafts", "Concepten", fkDrafts, "/");
      DB.EnsureFolder(A.ID, "#trash", "Prullenbak", fkTrash, "/");
      DB.EnsureFolder(A.ID, "#spam", "Ongewenst", fkSpam, "/");
    }
  }
  Scope.Release();
}

}  // namespace

TAccountArray TMailDB::LoadAccounts(bool OnlyEnabled) {
  LoadOAuthClients(*this);  // the client ids a refresh on a worker thread will need
  TAccountArray R;
  const std::string SQL = std::string("SELECT * FROM accounts") + (OnlyEnabled ? " WHERE enabled<>0" : "") +
                          " ORDER BY sort_order, id";
  for (auto Q = Open(SQL); !Q->Eof(); Q->Next()) R.push_back(ReadAccount(*this, *Q));
  return R;
}

// On success A.ID holds the id of the row. On failure it returns to what the caller passed: with 0
// going in and 12 assigned by the insert, keeping 12 would make the next save update a row that no
// longer exists.
void TMailDB::SaveAccount(TAccount& A) {
  const int32_t GivenID = A.ID;
  try {
    SaveAccountRow(*this, A);
  } catch (...) {
    A.ID = GivenID;  // the new row was rolled back: a retry must insert again
    throw;
  }
}

// Removes everything stored for the account. Secrets and tokens go after the rows, because a
// rollback cannot bring back what was removed from the keyring; a failing DELETE therefore leaves
// the tokens in place.
void TMailDB::DeleteAccount(int32_t ID) {
  TWriteScope Scope(*this);
  DeleteMessagesWhere("account_id=:p0", {ID});
  Exec("DELETE FROM folders WHERE account_id=:p0", {ID});
  Exec("DELETE FROM thread_nodes WHERE account_id=:p0", {ID});
  Exec("DELETE FROM accounts WHERE id=:p0", {ID});
  DropSecrets(AccountOwner(ID));
  std::string Error;
  DropOAuthTokens(SecretStoreId(false), ID, Error);
  Commit();
  Scope.Release();
}

// Lists an account's folders with their counts. The sort uses literal kind numbers: 1 comes first,
// then 3, 2, 7, 6, 5, 4 and the rest, so changing the values of TFolderKind means changing this
// CASE too. Equal ranks sort by path without regard to ASCII case, then by id.
TFolderArray TMailDB::GetFolders(int32_t AccountID) {
  TFolderArray R;
  auto Q = Open(
      "SELECT f.id, f.account_id, f.path, f.name, f.kind, f.delim, "
      "(SELECT COUNT(*) FROM messages m WHERE m.folder_id=f.id AND m.is_read=0) AS unread, "
      "(SELECT COUNT(*) FROM messages m WHERE m.folder_id=f.id) AS total "
      "FROM folders f WHERE f.account_id=:p0 "
      "ORDER BY CASE f.kind WHEN 1 THEN 0 WHEN 3 THEN 1 WHEN 2 THEN 2 WHEN 7 THEN 3 WHEN 6 THEN 4 "
      "WHEN 5 THEN 5 WHEN 4 THEN 6 ELSE 7 END, f.path COLLATE NOCASE, f.id",
      {AccountID});
  for (; !Q->Eof(); Q->Next()) {
    TFolderInfo F = ReadFolder(*Q);
    F.UnreadCount = (int32_t)Q->AsInt("unread");
    F.TotalCount = (int32_t)Q->AsInt("total");
    R.push_back(std::move(F));
  }
  return R;
}

// F is reset first, so after a false result it holds defaults and nothing from an earlier call.
bool TMailDB::GetFolder(int32_t ID, TFolderInfo& F) {
  F = TFolderInfo();
  auto Q = Open("SELECT id, account_id, path, name, kind, delim FROM folders WHERE id=:p0", {ID});
  if (Q->Eof()) return false;
  F = ReadFolder(*Q);
  return true;
}

// IMAP treats the name INBOX as case-insensitive. One spelling keeps "Inbox" and "INBOX" from
// becoming two rows; other paths, including those below the inbox, stay exactly as given.
std::string NormalFolderPath(const std::string& Path) {
  return LowerAscii(Path) == "inbox" ? std::string("INBOX") : Path;
}

// Finds the folder by account and normalised path, or creates it, and returns its id. An existing
// row takes over the given kind, name and delimiter, so calling this again is how those are
// refreshed.
int32_t TMailDB::EnsureFolder(int32_t AccountID, const std::string& ServerPath, const std::string& Name,
                              TFolderKind Kind, const std::string& Delim) {
  const std::string Path = NormalFolderPath(ServerPath);
  int32_t ID = (int32_t)Scalar("SELECT id FROM folders WHERE account_id=:p0 AND path=:p1 ORDER BY id LIMIT 1",
                               {AccountID, Path}, 0);
  if (ID > 0) {
    Exec("UPDATE folders SET kind=:p0, name=:p1, delim=:p2 WHERE id=:p3", {(int32_t)Kind, Name, Delim, ID});
  } else {
    Exec("INSERT INTO folders(account_id, path, name, kind, delim) VALUES(:p0, :p1, :p2, :p3, :p4)",
         {AccountID, Path, Name, (int32_t)Kind, Delim});
    ID = (int32_t)LastID();
  }
  Commit();
  return ID;
}

// When several folders share a kind, the one with the lowest id is chosen.
int32_t TMailDB::FolderByKind(int32_t AccountID, TFolderKind Kind) {
  return (int32_t)Scalar("SELECT MIN(id) FROM folders WHERE account_id=:p0 AND kind=:p1", {AccountID, (int32_t)Kind},
                         0);
}

// The flagged count covers every folder, whereas the two unread counts join the folder to test its
// kind. An unknown id gives 0.
int64_t TMailDB::SmartCount(int32_t Smart) {
  switch (Smart) {
    case SMART_FLAGGED: return Scalar("SELECT COUNT(*) FROM messages WHERE is_flagged<>0", {}, 0);
    case SMART_UNREAD:
      return Scalar(
          "SELECT COUNT(*) FROM messages m JOIN folders f ON f.id=m.folder_id "
          "WHERE m.is_read=0 AND f.kind NOT IN (" + NotInUnreadView() + ")",
          {}, 0);
    case SMART_ALL_INBOX:
      return Scalar("SELECT COUNT(*) FROM messages m JOIN folders f ON f.id=m.folder_id WHERE m.is_read=0 AND f.kind=:p0",
                    {static_cast<int32_t>(fkInbox)}, 0);
    default: return 0;
  }
}

// Prefix tests use instr(): exact and case-sensitive, where LIKE would fold case and read "_" and "%".
void TMailDB::RenameFolder(int32_t ID, const std::string& NewPath, const std::string& NewName) {
  TFolderInfo F;
  if (!GetFolder(ID, F)) return;
  TWriteScope Scope(*this);
  // Moves the subfolders along. Renaming "Work" to "Jobs" with "/" turns "Work/2024" into "Jobs"
  // plus the text from position 5, "Jobs/2024". "Workshop" does not start with "Work/" and stays.
  // Without a delimiter there can be no subfolders.
  if (!F.Delim.empty())
    Exec("UPDATE folders SET path=:p1 || substr(path, length(:p2)+1) WHERE account_id=:p0 AND instr(path, :p3)=1",
         {F.AccountID, NewPath, F.Path, F.Path + F.Delim});
  // The folder's own path lacks the trailing delimiter, so the prefix update passed it by and it
  // is set here.
  Exec("UPDATE folders SET path=:p0, name=:p1 WHERE id=:p2", {NewPath, NewName, ID});
  Commit();
  Scope.Release();
}

bool TMailDB::FolderHasChildren(int32_t ID) {
  TFolderInfo F;
  if (!GetFolder(ID, F) || F.Delim.empty()) return false;
  return Scalar("SELECT COUNT(*) FROM folders WHERE account_id=:p0 AND instr(path, :p1)=1",
                {F.AccountID, F.Path + F.Delim}, 0) > 0;
}

// Local "#" folders are skipped because they are created with "/" whatever the server uses. "/" is
// also the answer when no server folder has a delimiter yet.
std::string TMailDB::AccountDelim(int32_t AccountID) {
  auto Q = Open("SELECT delim FROM folders WHERE account_id=:p0 AND delim<>'' AND substr(path,1,1)<>'#' LIMIT 1",
                {AccountID});
  return Q->Eof() ? std::string("/") : Q->AsText(0);
}

// Deletes this folder's messages and row only; rows of subfolders are not touched, which is what
// FolderHasChildren lets a caller check beforehand.
void TMailDB::DeleteFolder(int32_t ID) {
  TWriteScope Scope(*this);
  DeleteMessagesWhere("folder_id=:p0", {ID});
  Exec("DELETE FROM folders WHERE id=:p0", {ID});
  Commit();
  Scope.Release();
}
