// Pop3_test.cpp — POP3 retrieval against the fixture's Dovecot: what is downloaded, in which
// order, what stays on the server.
#include "MailNetSupport.h"
#include "uLang.h"

namespace {

std::vector<std::string> Numbered(int From, int To) {
  std::vector<std::string> L;
  for (int I = From; I <= To; ++I)
    L.push_back(TestMessage("pop " + std::to_string(I), "pop" + std::to_string(I) + "@tovan.test", DaysAgo(1)));
  return L;
}

}  // namespace

class Pop3Run : public MailNetTest {
protected:
  // Creates the user's Maildir (a first IMAP login) and drops the messages one by one, so the
  // server numbers them in this order.
  void SeedInbox(const std::string& User, const std::vector<std::string>& Msgs) {
    auto C = Login(User);
    for (const auto& M : Msgs) ASSERT_TRUE(C->AppendEx("INBOX", "", "", {M.substr(0, M.size() - 2)}));
    C->Logout();
  }
  int OnServer(const std::string& User) {
    auto C = Login(User);
    int64_t M = -1, N, U;
    C->FolderStatus("INBOX", M, N, U);
    C->Logout();
    return static_cast<int>(M);
  }
  std::vector<std::string> StoredSubjects() {
    std::vector<std::string> L;
    for (auto Q = DB->Open("SELECT subject FROM messages ORDER BY id"); !Q->Eof(); Q->Next()) L.push_back(Q->AsText(0));
    return L;
  }
};

TEST_F(Pop3Run, NewestFirstLeaveOnServerAndNoSecondDownload) {
  SeedInbox("pop1", Numbered(1, 1));
  TAccount A = Account("pop1", ipPOP3);
  A.PopLeaveOnServer = true;
  DB->SaveAccount(A);
  auto R = RunSync({A});
  ASSERT_TRUE(R.Errors.empty()) << R.Errors[0];
  EXPECT_EQ(StoredSubjects(), (std::vector<std::string>{"pop 1"}));
  EXPECT_EQ(Count("is_new=1"), 0) << "a first download marks nothing new";

  SeedInbox("pop1", Numbered(2, 3));
  R = RunSync({A});
  EXPECT_EQ(StoredSubjects(), (std::vector<std::string>{"pop 1", "pop 3", "pop 2"}));
  EXPECT_EQ(Count("is_new=1"), 2);
  EXPECT_EQ(R.NewCount, 2);
  EXPECT_EQ(R.PerAccount, (std::vector<std::string>{std::to_string(A.ID) + "=2"}));
  const std::string One = Format(TR("%s: bericht %d van %d"), {A.Name, 1, 2});
  const std::string Two = Format(TR("%s: bericht %d van %d"), {A.Name, 2, 2});
  auto At = [&](const std::string& T) { return std::find(R.Statuses.begin(), R.Statuses.end(), T) - R.Statuses.begin(); };
  EXPECT_LT(At(One), At(Two));
  EXPECT_LT(At(Two), static_cast<long>(R.Statuses.size()));
  EXPECT_EQ(OnServer("pop1"), 3);
  EXPECT_EQ(R.FolderDone, 1);

  // Deleted here but left on the server: not downloaded again.
  DB->DeleteMessage(static_cast<int32_t>(DB->Scalar("SELECT id FROM messages WHERE subject='pop 3'", {}, 0)));
  R = RunSync({A});
  EXPECT_EQ(StoredSubjects(), (std::vector<std::string>{"pop 1", "pop 2"}));
  EXPECT_EQ(R.NewCount, 0);
}

// POP3 tells nothing of a message's arrival: one without a Date is dated when it was retrieved,
// not when the server got it; a dated one keeps its date.
TEST_F(Pop3Run, AMessageWithoutADateIsDatedWhenItWasRetrieved) {
  auto C = Login("arrive2");
  const std::string NoDate = TestMessage("no date", "nodate@tovan.test", "");
  const std::string Dated = TestMessage("dated", "dated@tovan.test", "Thu, 01 Feb 2024 10:00:00 +0000");
  for (const auto& M : {NoDate, Dated})
    ASSERT_TRUE(C->AppendEx("INBOX", "", "05-Mar-2024 09:07:01 +0100", {M.substr(0, M.size() - 2)}));
  C->Logout();
  TAccount A = Account("arrive2", ipPOP3);
  const double Before = NowDateTime();
  auto R = RunSync({A});
  const double After = NowDateTime();
  ASSERT_TRUE(R.Errors.empty()) << R.Errors[0];
  auto DateOf = [&](const std::string& Subject) {
    auto Q = DB->Open("SELECT date FROM messages WHERE subject=:p0", {Subject});
    return Q->Eof() ? 0.0 : Q->AsFloat(0);
  };
  const double D = DateOf("no date");
  EXPECT_GE(D, Before - 0.01 / 86400);
  EXPECT_LE(D, After + 0.01 / 86400);
  std::tm Feb{};
  Feb.tm_year = 124, Feb.tm_mon = 1, Feb.tm_mday = 1, Feb.tm_hour = 10;
  EXPECT_NEAR(DateOf("dated"), UnixToDateTime(timegm(&Feb)),
              0.5 / 86400);
}

TEST_F(Pop3Run, WithoutLeaveOnServerEveryDownloadedMessageIsDeleted) {
  SeedInbox("pop2", Numbered(1, 3));
  TAccount A = Account("pop2", ipPOP3);
  auto R = RunSync({A});
  EXPECT_EQ(StoredSubjects(), (std::vector<std::string>{"pop 3", "pop 2", "pop 1"}));
  EXPECT_EQ(R.NewCount, 3);
  EXPECT_EQ(OnServer("pop2"), 0);
}

TEST_F(Pop3Run, FirstDownloadTakesTheNewestMaxFirst) {
  SeedInbox("pop3", Numbered(1, 10));
  TAccount A = Account("pop3", ipPOP3);
  A.PopLeaveOnServer = true;
  DB->SaveAccount(A);
  auto R = RunSync({A}, 4);
  EXPECT_EQ(StoredSubjects(), (std::vector<std::string>{"pop 10", "pop 9", "pop 8", "pop 7"}));
  EXPECT_EQ(Count("is_new=1"), 0);
  EXPECT_EQ(R.NewCount, 4);
  // Later runs fill in the older ones without calling them new.
  R = RunSync({A}, 4);
  EXPECT_EQ(Count("1=1"), 10);
  EXPECT_EQ(R.NewCount, 0);
  EXPECT_EQ(Count("is_new=1"), 0);
}

TEST_F(Pop3Run, TerminationStillEndsWithQuit) {
  SeedInbox("pop4", Numbered(1, 6));
  TAccount A = Account("pop4", ipPOP3);
  const std::string Stop = Format(TR("%s: bericht %d van %d"), {A.Name, 3, 6});
  auto R = RunSync({A}, 0, false, smAll, 0, "", [&](TSyncThread& T, const std::string& Text) {
    if (Text == Stop) T.Terminate();
  });
  // The message whose status line asked to stop is finished; the next one is not begun.
  EXPECT_EQ(StoredSubjects(), (std::vector<std::string>{"pop 6", "pop 5", "pop 4"}));
  // QUIT made the server carry out the deletions.
  EXPECT_EQ(OnServer("pop4"), 3);
  EXPECT_EQ(R.NewCount, 3);
}

TEST_F(Pop3Run, FolderModeLeavesPop3AccountsAlone) {
  SeedInbox("pop5", Numbered(1, 2));
  TAccount A = Account("pop5", ipPOP3);
  RunSync({A}, 0, false, smFolder, A.ID, "INBOX");
  EXPECT_EQ(Count("1=1"), 0);
  EXPECT_EQ(OnServer("pop5"), 2);
}
