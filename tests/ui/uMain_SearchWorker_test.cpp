// The list's search worker: only the newest search answers, and each search sees what the store
// committed before it started.
#include <gtest/gtest.h>

#include <QTest>

#include "UiTestSupport.h"
#include "uMain_SearchWorker.h"

namespace {

class SearchWorkerTest : public ::testing::Test {
protected:
  TUiStore Store;
  TMailDB& DB = *Store.DB;
  int32_t Inbox = 0;
  std::vector<TSearchResult> Results;

  // The account is the first row in a new store, so its id is 1; the folder insert and Add both
  // count on that.
  void SetUp() override {
    DB.Exec("INSERT INTO accounts(name, email, enabled, in_proto) VALUES('Werk', 'me@example.org', 1, 0)");
    DB.Exec("INSERT INTO folders(account_id, path, name, kind, delim) VALUES(1, 'INBOX', 'INBOX', :p0, '/')",
            {(int32_t)fkInbox});
    // LastID gives the latest insert, so it must be read before anything else is inserted.
    Inbox = (int32_t)DB.LastID();
    DB.Commit();
  }

  // The date is 45000 plus the number of messages already there, so each message is a day later
  // than the one before. Nothing is committed here; the caller does that before a search.
  void Add(const std::string& Subject, const std::string& Body) {
    TMsgFull M;
    M.Summary.AccountID = 1;
    M.Summary.FolderID = Inbox;
    M.Summary.Subject = Subject;
    M.Summary.Date = 45000 + DB.Scalar("SELECT count(*) FROM messages", {}, 0);
    M.BodyText = Body;
    DB.InsertMessage(M, "Subject: " + Subject + "\r\n\r\n" + Body);
  }

  static TListQuery Query(const std::string& Words) {
    TListQuery Q;
    Q.FolderID = 0;
    Q.Search = Words;
    Q.Scope = ssAll;
    return Q;
  }

  // Not being busy only means that the thread has finished. Its result may still be in the event
  // queue, so the queue is emptied before a test looks at Results.
  void Wait(TSearchWorker& W) {
    QTRY_VERIFY_WITH_TIMEOUT(!W.Busy(), 10000);
    QApplication::processEvents();  // the result comes as an event
  }
};

TEST_F(SearchWorkerTest, OnlyTheNewestSearchAnswers) {
  // Long bodies, 400 of them, give the first searches enough to read that they are unlikely to end
  // before the third is asked for.
  const std::string Filler(3000, 'x');
  {
    TWriteScope Batch(DB);  // one commit for all
    for (int I = 0; I < 400; ++I) Add("Bericht " + std::to_string(I), Filler + " woord" + std::to_string(I % 7));
    Add("Offerte tuin", "prijs");
    Batch.Release();
  }
  // The worker is given the file name and not DB, so it finds only what has been committed by now.
  DB.Commit();
  TSearchWorker W(DB.FileName());
  // Every answer is kept, so one from an overtaken search would show up as an extra entry.
  W.Done = [this](TSearchResult& R) { Results.push_back(R); };
  // A two-letter piece reads every message; the searches after it take its place or interrupt it.
  W.Start(1, Query("xw"));
  W.Start(2, Query("rd"));
  W.Start(3, Query("offerte"));
  Wait(W);
  ASSERT_EQ(Results.size(), 1u);
  // The ticket is the number given to Start, and tells which search an answer belongs to.
  EXPECT_EQ(Results[0].Ticket, 3u);
  EXPECT_EQ(Results[0].Error, "");
  EXPECT_EQ(Results[0].Ids.size(), 1u);
  EXPECT_EQ(Results[0].UnreadCount, 1);

  // Cancelled: nothing comes.
  W.Start(4, Query("xw"));
  W.Cancel();
  Wait(W);
  EXPECT_EQ(Results.size(), 1u);
}

TEST_F(SearchWorkerTest, EachSearchSeesWhatWasCommittedBeforeIt) {
  TSearchWorker W(DB.FileName());
  W.Done = [this](TSearchResult& R) { Results.push_back(R); };
  W.Start(1, Query("offerte"));
  Wait(W);
  ASSERT_EQ(Results.size(), 1u);
  // A search that finds nothing still answers, with an empty list; no answer at all would have
  // failed the size check above.
  EXPECT_TRUE(Results[0].Ids.empty());

  // The same worker is used on, so this shows that it does not keep to the state of the store it
  // saw at its first search.
  Add("Offerte", "tuin");
  Add("Offerte twee", "schuur");
  DB.Commit();
  W.Start(2, Query("offerte"));
  Wait(W);
  ASSERT_EQ(Results.size(), 2u);
  EXPECT_EQ(Results[1].Ids.size(), 2u);
  // The quoted words must stand together and the loose word must be found as well. "Offerte twee"
  // with "schuur" meets both; the other message has neither "twee" nor "schuur".
  W.Start(3, Query("\"offerte twee\" schuur"));
  Wait(W);
  ASSERT_EQ(Results.size(), 3u);
  EXPECT_EQ(Results[2].Ids.size(), 1u);
}

}  // namespace
