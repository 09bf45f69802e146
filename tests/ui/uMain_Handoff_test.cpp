// The hand-off queue is watched: a queued link starts the check at once, a check that had to leave
// the queue (a dialog open) comes back, and nothing runs while nothing is handed over.
#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>

#include "UiTestSupport.h"
#include "uMailto.h"
#include "uMain_Handoff.h"

TEST(HandoffTest, AQueuedLinkStartsTheCheckAndAnUntakenQueueIsLookedAtAgain) {
  TTempDir Runtime;  // a queue of this test's own
  const TEnvGuard Env("XDG_RUNTIME_DIR", Runtime.Path());
  {
    QTimer Check;
    int Runs = 0;
    bool Busy = false;  // as with a modal dialog: the check leaves the queue
    std::vector<std::string> Links;
    QObject::connect(&Check, &QTimer::timeout, [&] {
      ++Runs;
      bool WantShow = false;
      std::vector<std::string> L;
      if (!Busy && TakeQueuedMailto(L, WantShow)) Links.insert(Links.end(), L.begin(), L.end());
    });
    const THandoffWatcher* W = WatchHandoffQueue(&Check, 50);
    ASSERT_TRUE(W->Watching());
    EXPECT_FALSE(Check.isActive());
    QTest::qWait(150);
    EXPECT_EQ(Runs, 0) << "no polling";

    ASSERT_TRUE(QueueMailto("mailto:anna@example.org"));
    QTRY_COMPARE(Links.size(), size_t(1));
    EXPECT_EQ(Links[0], "mailto:anna@example.org");
    QTest::qWait(150);
    const int AfterTaking = Runs;
    QTest::qWait(150);
    EXPECT_EQ(Runs, AfterTaking) << "the queue is gone: no more checks";

    Busy = true;
    ASSERT_TRUE(QueueMailto("mailto:piet@example.org"));
    QTRY_VERIFY(Runs >= AfterTaking + 3);  // looked at again while it stays
    EXPECT_EQ(Links.size(), size_t(1));
    Busy = false;
    QTRY_COMPARE(Links.size(), size_t(2));
  }
}
