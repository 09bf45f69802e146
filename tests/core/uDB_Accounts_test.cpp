// Tests of accounts and folders in the store, and of the obfuscated form of passwords.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/stat.h>

#include "TestSupport.h"
#include "platform/sys/Folders.h"
#include "uDB.h"
#include "uLang.h"

namespace {

class AccountStore : public ::testing::Test {
protected:
  void SetUp() override {
    unsetenv("DBUS_SESSION_BUS_ADDRESS");  // no keyring here: secrets take the obfuscated form
    DB = std::make_unique<TMailDB>(Dir.File("tovanmail.db"));
  }
  TAccount NewAccount(TInProtocol Proto, const std::string& Name = "Werk") {
    TAccount A;
    A.Name = Name;
    A.Email = "jan@example.org";
    A.InProto = Proto;
    A.InHost = "imap.example.org";
    A.InPort = 993;
    A.InSecurity = secSSL;
    A.InUser = "jan";
    A.Enabled = true;
    DB->SaveAccount(A);
    return A;
  }
  // How SQLite runs SQL, one step a line.
  std::string Plan(const std::string& SQL) {
    std::string R;
    for (auto Q = DB->Open("EXPLAIN QUERY PLAN " + SQL); !Q->Eof(); Q->Next()) R += Q->AsText("detail") + "\n";
    return R;
  }
  std::vector<std::string> Paths(int32_t AccountID) {
    std::vector<std::string> R;
    for (const auto& F : DB->GetFolders(AccountID)) R.push_back(F.Path);
    return R;
  }
  int32_t AddMessage(int32_t AccountID, int32_t FolderID, bool Read, bool Flagged = false) {
    DB->Exec("INSERT INTO messages(account_id, folder_id, is_read, is_flagged) VALUES(:p0, :p1, :p2, :p3)",
             {AccountID, FolderID, Read, Flagged});
    const int32_t ID = (int32_t)DB->LastID();
    DB->Exec("INSERT INTO attachments(message_id, filename) VALUES(:p0, 'a.txt')", {ID});
    DB->Exec("INSERT INTO msg_search(message_id, txt) VALUES(:p0, 'x')", {ID});
    DB->Commit();
    return ID;
  }
  int64_t Count(const std::string& SQL) { return DB->Scalar(SQL, {}, -1); }

  TTempDir Dir;
  std::unique_ptr<TMailDB> DB;
};

}  // namespace

TEST_F(AccountStore, NewAccountsGetTheirFirstFoldersAndSavingAgainCreatesNone) {
  TAccount Imap = NewAccount(ipIMAP);
  ASSERT_GT(Imap.ID, 0);
  auto F = DB->GetFolders(Imap.ID);
  ASSERT_EQ(F.size(), 1u);
  EXPECT_EQ(F[0].Path, "INBOX");
  EXPECT_EQ(F[0].Name, "Postvak IN");
  EXPECT_EQ(F[0].Kind, fkInbox);
  EXPECT_EQ(F[0].Delim, "/");

  TAccount Pop = NewAccount(ipPOP3, "Thuis");
  EXPECT_NE(Pop.ID, Imap.ID);
  struct {
    const char* Path;
    const char* Name;
    TFolderKind Kind;
  } Want[] = {{"INBOX", "Postvak IN", fkInbox},
              {"#drafts", "Concepten", fkDrafts},
              {"#sent", "Verzonden", fkSent},
              {"#spam", "Ongewenst", fkSpam},
              {"#trash", "Prullenbak", fkTrash}};
  F = DB->GetFolders(Pop.ID);
  ASSERT_EQ(F.size(), 5u);
  for (size_t I = 0; I < F.size(); ++I) {
    EXPECT_EQ(F[I].Path, Want[I].Path);
    EXPECT_EQ(F[I].Name, Want[I].Name);
    EXPECT_EQ(F[I].Kind, Want[I].Kind);
  }

  Imap.InProto = ipPOP3;  // a changed protocol still creates nothing
  Imap.Name = "Werk 2";
  DB->SaveAccount(Imap);
  EXPECT_EQ(DB->GetFolders(Imap.ID).size(), 1u);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM accounts"), 2);
}

TEST_F(AccountStore, EveryFieldSurvivesSaveAndLoad) {
  TAccount A;
  A.Name = "Privé";
  A.DisplayName = "Jan Peeters";
  A.Email = "jan@example.org";
  A.ReplyTo = "antwoord@example.org";
  A.Organization = "Halvik";
  A.Color = RGB(10, 20, 30);
  A.InProto = ipPOP3;
  A.InHost = "pop.example.org";
  A.InPort = 995;
  A.InSecurity = secSTARTTLS;
  A.InUser = "jan";
  A.InPass = "geheim-één";
  A.PopLeaveOnServer = true;
  A.SmtpHost = "smtp.example.org";
  A.SmtpPort = 587;
  A.SmtpSecurity = secSTARTTLS;
  A.SmtpAuth = true;
  A.SmtpUser = "jan@example.org";
  A.SmtpPass = "smtp-pw";
  A.Signature = "Groeten";
  A.SentFolder = "Sent";
  A.DraftsFolder = "Drafts";
  A.TrashFolder = "Trash";
  A.SaveSentOnServer = true;
  A.SigImage = std::string("\x89PNG\0\x01", 6);
  A.SigImageName = "logo.png";
  A.SigImageLink = "https://example.org";
  A.Enabled = true;
  A.SortOrder = 4;
  DB->SaveAccount(A);
  auto L = DB->LoadAccounts(false);
  ASSERT_EQ(L.size(), 1u);
  const TAccount& B = L[0];
  EXPECT_EQ(B.ID, A.ID);
  EXPECT_EQ(B.Name, A.Name);
  EXPECT_EQ(B.DisplayName, A.DisplayName);
  EXPECT_EQ(B.Email, A.Email);
  EXPECT_EQ(B.ReplyTo, A.ReplyTo);
  EXPECT_EQ(B.Organization, A.Organization);
  EXPECT_EQ(B.Color, A.Color);
  EXPECT_EQ(B.InProto, A.InProto);
  EXPECT_EQ(B.InHost, A.InHost);
  EXPECT_EQ(B.InPort, A.InPort);
  EXPECT_EQ(B.InSecurity, A.InSecurity);
  EXPECT_EQ(B.InUser, A.InUser);
  EXPECT_EQ(B.InPass, A.InPass);
  EXPECT_EQ(B.PopLeaveOnServer, A.PopLeaveOnServer);
  EXPECT_EQ(B.SmtpHost, A.SmtpHost);
  EXPECT_EQ(B.SmtpPort, A.SmtpPort);
  EXPECT_EQ(B.SmtpSecurity, A.SmtpSecurity);
  EXPECT_EQ(B.SmtpAuth, A.SmtpAuth);
  EXPECT_EQ(B.SmtpUser, A.SmtpUser);
  EXPECT_EQ(B.SmtpPass, A.SmtpPass);
  EXPECT_EQ(B.Signature, A.Signature);
  EXPECT_EQ(B.SentFolder, A.SentFolder);
  EXPECT_EQ(B.DraftsFolder, A.DraftsFolder);
  EXPECT_EQ(B.TrashFolder, A.TrashFolder);
  EXPECT_EQ(B.SaveSentOnServer, A.SaveSentOnServer);
  EXPECT_EQ(B.SigImage, A.SigImage);
  EXPECT_EQ(B.SigImageName, A.SigImageName);
  EXPECT_EQ(B.SigImageLink, A.SigImageLink);
  EXPECT_EQ(B.Enabled, A.Enabled);
  EXPECT_EQ(B.SortOrder, A.SortOrder);

  // Without a keyring the columns hold the obfuscated form, never the password itself.
  auto Q = DB->Open("SELECT in_pass, smtp_pass FROM accounts WHERE id=:p0", {A.ID});
  EXPECT_EQ(Q->AsText(0), ObfuscatePwd(A.InPass));
  EXPECT_EQ(Q->AsText(1), ObfuscatePwd(A.SmtpPass));
  Q.reset();

  A.SigImage.clear();  // an empty image stores NULL and keeps the two texts
  DB->SaveAccount(A);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM accounts WHERE sig_image IS NULL AND sig_image_name='logo.png' "
                  "AND sig_image_link='https://example.org'"),
            1);
}

TEST_F(AccountStore, LoadOrdersBySortOrderThenIdAndFiltersDisabled) {
  TAccount A = NewAccount(ipIMAP, "A"), B = NewAccount(ipIMAP, "B"), C = NewAccount(ipIMAP, "C");
  B.SortOrder = -1;
  C.Enabled = false;
  DB->SaveAccount(B);
  DB->SaveAccount(C);
  DB->Exec("UPDATE accounts SET pop_leave=NULL, in_port=NULL WHERE id=:p0", {A.ID});
  auto All = DB->LoadAccounts(false);
  ASSERT_EQ(All.size(), 3u);
  EXPECT_EQ(All[0].Name, "B");
  EXPECT_EQ(All[1].Name, "A");
  EXPECT_EQ(All[1].InPort, 0);
  EXPECT_FALSE(All[1].PopLeaveOnServer);
  EXPECT_EQ(All[2].Name, "C");
  auto On = DB->LoadAccounts(true);
  ASSERT_EQ(On.size(), 2u);
  EXPECT_EQ(On[1].Name, "A");
}

TEST_F(AccountStore, DeleteAccountRemovesWhatItOwnsAndKeepsContactsAndOthers) {
  TAccount A = NewAccount(ipPOP3), B = NewAccount(ipIMAP);
  A.InPass = "pw";
  DB->SaveAccount(A);
  AddMessage(A.ID, DB->FolderByKind(A.ID, fkInbox), false);
  const int32_t Kept = AddMessage(B.ID, DB->FolderByKind(B.ID, fkInbox), false);
  DB->Exec("INSERT INTO contacts(name, email) VALUES('Jan', 'jan@example.org')");
  DB->DeleteAccount(A.ID);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM accounts"), 1);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM folders"), 1);
  EXPECT_EQ(Count("SELECT id FROM messages"), Kept);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM attachments"), 1);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM msg_search"), 1);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM contacts"), 1);
  EXPECT_EQ(DB->GetSetting("secret.account." + std::to_string(A.ID), "none"), "none");
}

TEST_F(AccountStore, EnsureFolderTwiceKeepsOneRowWithTheSecondValues) {
  TAccount A = NewAccount(ipIMAP);
  const int32_t ID = DB->EnsureFolder(A.ID, "Archief", "Archief", fkNormal, ".");
  EXPECT_EQ(DB->EnsureFolder(A.ID, "Archief", "Mijn archief", fkArchive, "/"), ID);
  EXPECT_NE(DB->EnsureFolder(A.ID, "archief", "archief", fkNormal, "/"), ID);  // paths are case-sensitive
  TFolderInfo F;
  ASSERT_TRUE(DB->GetFolder(ID, F));
  EXPECT_EQ(F.Name, "Mijn archief");
  EXPECT_EQ(F.Kind, fkArchive);
  EXPECT_EQ(F.Delim, "/");
  EXPECT_EQ(F.AccountID, A.ID);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM folders WHERE path='Archief'"), 1);
  EXPECT_FALSE(DB->GetFolder(9999, F));
  EXPECT_EQ(F.ID, 0);
  EXPECT_TRUE(F.Path.empty());
}

TEST_F(AccountStore, RenameMovesSubfoldersWithExactPrefixOnly) {
  TAccount A = NewAccount(ipIMAP), Other = NewAccount(ipIMAP, "Ander");
  const int32_t Top = DB->EnsureFolder(A.ID, "A", "A", fkNormal, "/");
  struct {
    int32_t Account;
    const char* Path;
    const char* After;
  } Cases[] = {
      {A.ID, "A/x", "B/x"},       {A.ID, "A/x/y", "B/x/y"}, {A.ID, "AB", "AB"},  {A.ID, "a/x", "a/x"},
      {A.ID, "A_x", "A_x"},       {A.ID, "Z/A/x", "Z/A/x"}, {Other.ID, "A/x", "A/x"},
  };
  std::vector<int32_t> Ids;
  for (const auto& C : Cases) Ids.push_back(DB->EnsureFolder(C.Account, C.Path, "n", fkNormal, "/"));
  EXPECT_TRUE(DB->FolderHasChildren(Top));
  DB->RenameFolder(Top, "B", "Bee");
  TFolderInfo F;
  ASSERT_TRUE(DB->GetFolder(Top, F));
  EXPECT_EQ(F.Path, "B");
  EXPECT_EQ(F.Name, "Bee");
  for (size_t I = 0; I < Ids.size(); ++I) {
    ASSERT_TRUE(DB->GetFolder(Ids[I], F));
    EXPECT_EQ(F.Path, Cases[I].After) << Cases[I].Path;
    EXPECT_EQ(F.Name, "n");
  }
  DB->RenameFolder(9999, "X", "X");  // no such folder: nothing happens
  EXPECT_EQ(Count("SELECT COUNT(*) FROM folders WHERE path='X'"), 0);
}

TEST_F(AccountStore, FolderHasChildrenNeedsDelimiterAndExactPrefix) {
  TAccount A = NewAccount(ipIMAP);
  const int32_t NoDelim = DB->EnsureFolder(A.ID, "Plat", "Plat", fkNormal, "");
  DB->EnsureFolder(A.ID, "Plat/kind", "kind", fkNormal, "");
  const int32_t Lonely = DB->EnsureFolder(A.ID, "Los", "Los", fkNormal, "/");
  DB->EnsureFolder(A.ID, "Losse", "Losse", fkNormal, "/");
  DB->EnsureFolder(A.ID, "los/kind", "kind", fkNormal, "/");
  EXPECT_FALSE(DB->FolderHasChildren(NoDelim));
  EXPECT_FALSE(DB->FolderHasChildren(Lonely));
  EXPECT_FALSE(DB->FolderHasChildren(9999));
}

TEST_F(AccountStore, GetFoldersOrderAndCounts) {
  TAccount A = NewAccount(ipIMAP);
  const struct {
    const char* Path;
    TFolderKind Kind;
  } Folders[] = {{"beta", fkNormal},   {"Trash", fkTrash},   {"Spam", fkSpam},   {"Alpha", fkNormal},
                 {"Archive", fkArchive}, {"Outbox", fkOutbox}, {"Sent", fkSent},   {"Drafts", fkDrafts}};
  for (const auto& F : Folders) DB->EnsureFolder(A.ID, F.Path, F.Path, F.Kind, "/");
  const std::vector<std::string> Want = {"INBOX", "Drafts", "Sent", "Outbox", "Archive",
                                         "Spam",  "Trash",  "Alpha", "beta"};
  EXPECT_EQ(Paths(A.ID), Want);
  const int32_t Inbox = DB->FolderByKind(A.ID, fkInbox);
  AddMessage(A.ID, Inbox, false);
  AddMessage(A.ID, Inbox, false);
  AddMessage(A.ID, Inbox, true);
  const auto F = DB->GetFolders(A.ID);
  EXPECT_EQ(F[0].UnreadCount, 2);
  EXPECT_EQ(F[0].TotalCount, 3);
  EXPECT_EQ(F[1].TotalCount, 0);
}

TEST_F(AccountStore, FolderByKindAndAccountDelim) {
  TAccount A = NewAccount(ipPOP3);
  EXPECT_EQ(DB->FolderByKind(A.ID, fkArchive), 0);
  const int32_t First = DB->FolderByKind(A.ID, fkTrash);
  DB->EnsureFolder(A.ID, "Trash2", "Trash2", fkTrash, "/");
  EXPECT_EQ(DB->FolderByKind(A.ID, fkTrash), First);

  TAccount B = NewAccount(ipIMAP);
  DB->Exec("DELETE FROM folders WHERE account_id=:p0", {B.ID});
  EXPECT_EQ(DB->AccountDelim(B.ID), "/");
  DB->EnsureFolder(B.ID, "#local", "local", fkNormal, ".");
  DB->EnsureFolder(B.ID, "Plat", "Plat", fkNormal, "");
  EXPECT_EQ(DB->AccountDelim(B.ID), "/");
  DB->EnsureFolder(B.ID, "INBOX", "Postvak IN", fkInbox, ".");
  EXPECT_EQ(DB->AccountDelim(B.ID), ".");
}

TEST_F(AccountStore, SmartCountRules) {
  TAccount A = NewAccount(ipPOP3);
  struct {
    TFolderKind Kind;
    bool Read, Flagged;
  } Msgs[] = {{fkInbox, false, false},  {fkInbox, true, true},    {fkNormal, false, false}, {fkArchive, false, true},
              {fkSpam, false, false},   {fkTrash, false, true},   {fkOutbox, false, false}};
  const int32_t Normal = DB->EnsureFolder(A.ID, "Map", "Map", fkNormal, "/");
  const int32_t Archive = DB->EnsureFolder(A.ID, "Archief", "Archief", fkArchive, "/");
  const int32_t Outbox = DB->EnsureFolder(A.ID, "Uit", "Uit", fkOutbox, "/");
  for (const auto& M : Msgs) {
    int32_t F = M.Kind == fkNormal ? Normal : M.Kind == fkArchive ? Archive : M.Kind == fkOutbox ? Outbox
                                                                                                 : DB->FolderByKind(A.ID, M.Kind);
    AddMessage(A.ID, F, M.Read, M.Flagged);
  }
  AddMessage(A.ID, 9999, false, true);  // its folder row is gone
  // Sent and drafts messages are read by the store's own rule; an unread one is put there directly.
  DB->Exec("INSERT INTO messages(account_id, folder_id, is_read) VALUES(:p0, :p1, 0)",
           {A.ID, DB->FolderByKind(A.ID, fkSent)});
  EXPECT_EQ(DB->SmartCount(SMART_FLAGGED), 4);
  EXPECT_EQ(DB->SmartCount(SMART_UNREAD), 4);  // inbox, normal, archive, outbox
  EXPECT_EQ(DB->SmartCount(SMART_ALL_INBOX), 1);
  EXPECT_EQ(DB->SmartCount(0), 0);
  EXPECT_EQ(DB->SmartCount(-4), 0);
}

TEST_F(AccountStore, DeleteFolderRemovesItsMessagesOnly) {
  TAccount A = NewAccount(ipIMAP);
  const int32_t Parent = DB->EnsureFolder(A.ID, "P", "P", fkNormal, "/");
  const int32_t Child = DB->EnsureFolder(A.ID, "P/c", "c", fkNormal, "/");
  AddMessage(A.ID, Parent, false);
  AddMessage(A.ID, Child, false);
  DB->DeleteFolder(Parent);
  TFolderInfo F;
  EXPECT_FALSE(DB->GetFolder(Parent, F));
  EXPECT_TRUE(DB->GetFolder(Child, F));
  EXPECT_EQ(Count("SELECT COUNT(*) FROM messages"), 1);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM attachments"), 1);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM msg_search"), 1);
}

TEST_F(AccountStore, KeyFileThatCannotBeWrittenFailsTheSaveAndKeepsNothing) {
  TTempDir Root;
  WriteFile(Root.File("data"), "a file where the data folder should be");
  const std::string Home = getenv("HOME");
  UseIsolatedHome(Root.Path());
  TAccount A;
  A.Name = "Werk";
  A.InPass = "geheim";
  EXPECT_THROW(DB->SaveAccount(A), EDatabaseError);
  EXPECT_EQ(A.ID, 0);  // a retry inserts again
  EXPECT_EQ(Count("SELECT COUNT(*) FROM accounts"), 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM folders"), 0);
  UseIsolatedHome(Home);
  DB->SaveAccount(A);
  EXPECT_EQ(DB->LoadAccounts(false).at(0).InPass, "geheim");
  EXPECT_EQ(DB->GetFolders(A.ID).size(), 1u);
}

// The counts of the folder tree run on every refresh: they must not read the message rows.
TEST_F(AccountStore, CountsComeFromIndexesAlone) {
  for (const std::string SQL :
       {"SELECT COUNT(*) FROM messages m WHERE m.folder_id=1 AND m.is_read=0",
        "SELECT COUNT(*) FROM messages m JOIN folders f ON f.id=m.folder_id WHERE m.is_read=0 AND f.kind=1",
        "SELECT COUNT(*) FROM messages WHERE is_flagged<>0"}) {
    const std::string P = Plan(SQL);
    EXPECT_NE(P.find("COVERING INDEX"), std::string::npos) << SQL << "\n" << P;
  }
}

TEST_F(AccountStore, PerMessageAndPerFolderLookUpsNeverScanATable) {
  for (const std::string SQL :
       {"SELECT 1 FROM messages WHERE account_id=1 AND message_id='<x@y>' LIMIT 1",
        "SELECT id FROM folders WHERE account_id=1 AND path='INBOX' ORDER BY id LIMIT 1"}) {
    const std::string P = Plan(SQL);
    EXPECT_NE(P.find("USING"), std::string::npos) << SQL << "\n" << P;
    EXPECT_EQ(P.find("SCAN"), std::string::npos) << SQL << "\n" << P;
  }
}

TEST_F(AccountStore, SavingAnAccountWhosePasswordsCouldNotBeReadKeepsThem) {
  TAccount A = NewAccount(ipIMAP);
  A.InPass = "in-geheim";
  A.SmtpPass = "uit-geheim";
  DB->SaveAccount(A);
  TTempDir Elsewhere;  // for a while the key cannot be read
  const std::string Home = getenv("HOME");
  UseIsolatedHome(Elsewhere.Path());
  TAccount L = DB->LoadAccounts(false)[0];
  EXPECT_EQ(L.InPass, "");
  EXPECT_EQ(L.SecretError.rfind(TR("wachtwoord niet beschikbaar"), 0), 0u) << L.SecretError;
  L.Name = "Hernoemd";
  DB->SaveAccount(L);
  UseIsolatedHome(Home);
  L = DB->LoadAccounts(false)[0];
  EXPECT_EQ(L.Name, "Hernoemd");
  EXPECT_EQ(L.InPass, "in-geheim");
  EXPECT_EQ(L.SmtpPass, "uit-geheim");
  EXPECT_EQ(L.SecretError, "");
}

TEST(Obfuscation, RoundTripOfAnyBytes) {
  const std::string Key = "k3y!K3Y?abcdefg";
  std::string AllBytes;
  for (int I = 0; I < 256; ++I) AllBytes += char(I);
  for (const std::string& S : {std::string("a"), std::string("geheim"), std::string("exactly15bytes!"),
                               std::string("longer than the fifteen byte key"), std::string("één€✓"), AllBytes}) {
    EXPECT_EQ(RevealWithKey(ObfuscateWithKey(S, Key), Key), S);
    EXPECT_EQ(ObfuscateWithKey(S, Key).find_first_not_of(
                  "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
              std::string::npos);
  }
}

TEST(Obfuscation, StoredFormIsBase64OfKeyXor) {
  // "A" ^ "k" = 0x2A, "B" ^ "3" = 0x71 -> Base64 "KnE="
  EXPECT_EQ(ObfuscateWithKey("AB", "k3y!K3Y?abcdefg"), "KnE=");
  EXPECT_EQ(ObfuscateWithKey("", "k3y!K3Y?abcdefg"), "");
  for (const char* Bad : {"", "KnE", "Kn=E", "K*E=", "KnE=KnE=x", "====", "KnE= "})
    EXPECT_EQ(RevealWithKey(Bad, "k3y!K3Y?abcdefg"), "") << Bad;
}

TEST(Obfuscation, InstallationKeyIsRandomPrivateAndStable) {
  TTempDir Home;
  UseIsolatedHome(Home.Path());
  EXPECT_EQ(RevealPwd("KnE="), "");  // no key yet: nothing can be revealed
  EXPECT_FALSE(FileExists(ConfigDir() + "secret.key"));
  const std::string Stored = ObfuscatePwd("geheim wachtwoord");
  const std::string KeyFile = ConfigDir() + "secret.key";
  struct stat St {};
  ASSERT_EQ(stat(KeyFile.c_str(), &St), 0);
  EXPECT_EQ(St.st_mode & 0777, 0600u);
  const std::string Key = ReadFile(KeyFile);
  ASSERT_EQ(Key.size(), 15u);
  for (char C : Key) EXPECT_TRUE(C >= '!' && C <= '~');
  EXPECT_EQ(RevealPwd(Stored), "geheim wachtwoord");
  EXPECT_EQ(ObfuscatePwd("geheim wachtwoord"), Stored);

  TTempDir Other;  // another installation has another key
  UseIsolatedHome(Other.Path());
  ObfuscatePwd("x");
  EXPECT_NE(ReadFile(ConfigDir() + "secret.key"), Key);
}

TEST_F(AccountStore, CopiedStoreWithoutItsKeyLoadsEmptyPasswords) {
  TAccount A = NewAccount(ipIMAP);
  A.InPass = "in-geheim";
  A.SmtpPass = "uit-geheim";
  DB->SaveAccount(A);
  const std::string Stored = DB->Open("SELECT in_pass FROM accounts")->AsText(0);
  ASSERT_FALSE(Stored.empty());
  for (const char* Suffix : {"", "-wal"})
    EXPECT_EQ(ReadFile(DB->FileName() + Suffix).find("geheim"), std::string::npos) << Suffix;

  TTempDir Elsewhere;  // the same file on a machine without the key file
  const std::string Home = getenv("HOME");
  UseIsolatedHome(Elsewhere.Path());
  auto L = DB->LoadAccounts(false);
  ASSERT_EQ(L.size(), 1u);
  EXPECT_EQ(L[0].InPass, "");
  // A key made there for another account does not reveal the foreign rows as noise.
  TAccount B = NewAccount(ipIMAP, "Tweede");
  B.InPass = "b";
  DB->SaveAccount(B);
  L = DB->LoadAccounts(false);
  EXPECT_EQ(L[0].InPass, "");
  EXPECT_EQ(L[0].SmtpPass, "");
  EXPECT_EQ(L[1].InPass, "b");
  UseIsolatedHome(Home);
  EXPECT_EQ(DB->LoadAccounts(false)[0].InPass, "in-geheim");
}

namespace {

// A store from before the sign-in choice opens with its accounts unchanged, all on passwords.
TEST(AccountMigration, AStoreWithoutTheSignInColumnsOpensUnchanged) {
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
  TTempDir Dir;
  sqlite3* C = nullptr;
  ASSERT_EQ(sqlite3_open(Dir.File("tovanmail.db").c_str(), &C), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(C,
                         "CREATE TABLE accounts(id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT, display_name TEXT, "
                         "email TEXT, reply_to TEXT, organization TEXT, color INTEGER, in_proto INTEGER, in_host TEXT, "
                         "in_port INTEGER, in_security INTEGER, in_user TEXT, in_pass TEXT, pop_leave INTEGER, "
                         "smtp_host TEXT, smtp_port INTEGER, smtp_security INTEGER, smtp_auth INTEGER, smtp_user TEXT, "
                         "smtp_pass TEXT, signature TEXT, sent_folder TEXT, drafts_folder TEXT, trash_folder TEXT, "
                         "save_sent INTEGER, enabled INTEGER, sort_order INTEGER, sig_image BLOB, sig_image_name TEXT, "
                         "sig_image_link TEXT);"
                         "INSERT INTO accounts(name, email, in_host, in_user, enabled) "
                         "VALUES('Oud', 'oud@example.org', 'imap.example.org', 'oud', 1);"
                         "PRAGMA user_version=3;",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(C);
  TMailDB DB(Dir.File("tovanmail.db"));
  TAccountArray All = DB.LoadAccounts(false);
  ASSERT_EQ(All.size(), 1u);
  EXPECT_EQ(All[0].Name, "Oud");
  EXPECT_EQ(All[0].InUser, "oud");
  EXPECT_EQ(All[0].AuthKind, akPassword);
  EXPECT_EQ(All[0].OAuthProvider, "");
  EXPECT_TRUE(All[0].SecretError.empty());
  All[0].Name = "Nieuw";
  DB.SaveAccount(All[0]);  // and saves again as before
  EXPECT_EQ(DB.LoadAccounts(false)[0].Name, "Nieuw");
}

}  // namespace
