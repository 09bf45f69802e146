// MailNetSupport.h — what the session and synchronisation tests share: the fixture's servers,
// messages written straight into a user's Maildir, a store and a synchronisation run.
#pragma once
#include <sys/stat.h>
#include <sqlite3.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

#include "ServerState.h"
#include "TestSupport.h"
#include "uDB.h"
#include "uMailNet.h"

namespace fs = std::filesystem;

// A simple message; Date empty leaves the header out.
inline std::string TestMessage(const std::string& Subject, const std::string& MsgId, const std::string& Date,
                               const std::string& From = "Alice Sender <alice@tovan.test>") {
  std::string M = "From: " + From + "\r\nTo: Bob <bob@tovan.test>\r\nSubject: " + Subject + "\r\n";
  if (!Date.empty()) M += "Date: " + Date + "\r\n";
  M += "Message-ID: <" + MsgId + ">\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n" +
       "Body of " + Subject + "\r\n";
  return M;
}

// An RFC 5322 date Days days before now (negative: in the future).
inline std::string DaysAgo(double Days) {
  time_t T = time(nullptr) - static_cast<time_t>(Days * 86400);
  char Buf[64];
  strftime(Buf, sizeof Buf, "%a, %d %b %Y %H:%M:%S +0000", gmtime(&T));
  return Buf;
}

// A private home and store, and synchronisation runs over them; the servers are the subclass's.
class SyncStoreTest : public ::testing::Test {
protected:
  void SetUp() override {
    UseIsolatedHome(Home.Path());
    unsetenv("DBUS_SESSION_BUS_ADDRESS");  // passwords stay in this test's own folder
    DB = std::make_unique<TMailDB>(Dir.File("tovanmail.db"));
    MailDB = DB.get();
  }
  void TearDown() override { MailDB = nullptr; }

  struct TRun {
    int32_t NewCount = 0;
    std::vector<std::string> Errors, PerAccount, Statuses;
    int FolderDone = 0;
    bool Done = false;
  };
  TRun RunSync(const TAccountArray& Accounts, int32_t MaxFirst = 0, bool SyncFlags = false, TSyncMode Mode = smAll,
               int32_t OnlyAccount = 0, const std::string& OnlyPath = "",
               std::function<void(TSyncThread&, const std::string&)> Hook = nullptr, int32_t TimeoutSec = 20) {
    TRun R;
    auto* T = new TSyncThread(Accounts, MaxFirst, SyncFlags, TimeoutSec);
    T->FreeOnTerminate = false;
    T->SetMode(Mode, OnlyAccount, OnlyPath);
    T->OnStatus = [&](const std::string& Text, int32_t) {
      R.Statuses.push_back(Text);
      if (Hook) Hook(*T, Text);
    };
    T->OnFolderDone = [&](void*) { ++R.FolderDone; };
    T->OnDone = [&](void*) {
      R.Done = true;
      R.NewCount = T->NewCount();
      R.Errors = T->Errors();
      R.PerAccount = T->NewPerAccount();
    };
    T->Start();
    const auto Start = std::chrono::steady_clock::now();
    while (!R.Done && std::chrono::steady_clock::now() - Start < std::chrono::seconds(100)) CheckSynchronize(50);
    T->WaitFor();
    delete T;
    return R;
  }

  int64_t Count(const std::string& Where, const TArgs& Args = {}) {
    return DB->Scalar("SELECT COUNT(*) FROM messages WHERE " + Where, Args, -1);
  }

  TTempDir Dir, Home;
  std::unique_ptr<TMailDB> DB;
};

class MailNetTest : public SyncStoreTest {
protected:
  void SetUp() override {
    S = ServerState();
    TOVAN_NEED_SERVERS(S);
    setenv("SSL_CERT_FILE", S["TOVAN_CA_FILE"].c_str(), 1);
    SyncStoreTest::SetUp();
  }

  TAccount Account(const std::string& User, TInProtocol Proto = ipIMAP) {
    TAccount A;
    A.Name = "Acc " + User;
    A.Email = User + "@tovan.test";
    A.InProto = Proto;
    A.InHost = "localhost";
    A.InPort = std::stoi(S[Proto == ipIMAP ? "TOVAN_IMAP_PORT" : "TOVAN_POP3_PORT"]);
    A.InSecurity = secSTARTTLS;
    A.InUser = User;
    A.InPass = "pw-" + User;
    A.Enabled = true;
    DB->SaveAccount(A);
    return A;
  }

  std::unique_ptr<TTovanImap> Login(const std::string& User) {
    auto C = NewIMAP(Account(User), 10);
    DB->DeleteAccount(static_cast<int32_t>(DB->Scalar("SELECT MAX(id) FROM accounts", {}, 0)));
    return C;
  }

  std::string MailDir(const std::string& User) { return S["TOVAN_SERVERS_DIR"] + "/mail/" + User + "/Maildir"; }

  // Drops messages into a folder's Maildir ("" is the Inbox; the folder must exist), owned like
  // Dovecot's own files. Flags are Maildir flag letters ("S" seen, "F" flagged).
  void Seed(const std::string& User, const std::string& Folder, const std::vector<std::string>& Messages,
            const std::string& Flags = "") {
    const std::string Cur = MailDir(User) + (Folder.empty() ? "" : "/." + Folder) + "/cur";
    struct stat Owner{};
    ASSERT_EQ(stat(MailDir(User).c_str(), &Owner), 0) << "log in once first: " << MailDir(User);
    fs::create_directories(Cur);
    static int Serial = 0;
    for (const auto& M : Messages) {
      const std::string File = Cur + "/" + std::to_string(1700000000 + Serial) + ".seed" + std::to_string(Serial) +
                               ".tovan:2," + Flags;
      ++Serial;
      std::string Lf;  // Maildir keeps bare line feeds
      for (char C : M)
        if (C != '\r') Lf += C;
      WriteFile(File, Lf);
      ASSERT_EQ(chown(File.c_str(), Owner.st_uid, Owner.st_gid), 0);
    }
  }

  // Seed for a user that has not logged in yet: one login creates the Inbox's Maildir first.
  void SeedNewInbox(const std::string& User, const std::vector<std::string>& Messages, const std::string& Flags = "") {
    auto C = Login(User);
    ASSERT_TRUE(C->SelectFolder("INBOX"));
    C->Logout();
    Seed(User, "", Messages, Flags);
  }

  // Messages another connection sees: what the store has committed, not only what it holds.
  int64_t CommittedMessages() {
    sqlite3* C = nullptr;
    int64_t N = -1;
    if (sqlite3_open_v2(Dir.File("tovanmail.db").c_str(), &C, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
      sqlite3_stmt* St = nullptr;
      if (sqlite3_prepare_v2(C, "SELECT COUNT(*) FROM messages", -1, &St, nullptr) == SQLITE_OK &&
          sqlite3_step(St) == SQLITE_ROW)
        N = sqlite3_column_int64(St, 0);
      sqlite3_finalize(St);
    }
    sqlite3_close(C);
    return N;
  }

  std::map<std::string, std::string> S;
};
