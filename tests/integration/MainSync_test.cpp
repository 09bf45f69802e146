// MainSync_test.cpp — the main window against the fixture's Dovecot and Postfix: its list fills while
// a first synchronisation runs, the interface thread never stalls long, and mail delivered through
// Postfix later brings a desktop notification and the launcher badge, seen on a private session bus
// by a stand-in notification service and a listener.
#include <QDBusConnection>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <set>

#include "TrackedWatcher.h"
#include "TransportSupport.h"
#include "UiTestSupport.h"
#include "uMain.h"
#include <QTextBrowser>

#include "platform/webview/WebView.h"
#include "uMailView.h"
#include "uMain_List.h"
#include "uMain_Sync.h"
#include "uMime.h"
#include "uSettings.h"

namespace {

// Plays org.freedesktop.Notifications and keeps what it was asked to show.
class TNotifyStandIn : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
  std::vector<std::pair<QString, QString>> Shown;  // summary, body
public slots:
  uint Notify(const QString& App, uint Replaces, const QString& Icon, const QString& Summary, const QString& Body,
              const QStringList& Actions, const QVariantMap& Hints, int Timeout) {
    (void)App, (void)Replaces, (void)Icon, (void)Actions, (void)Hints, (void)Timeout;
    Shown.emplace_back(Summary, Body);
    return uint(Shown.size());
  }
};

// Records the launcher entry's count signals.
class TLauncherListener : public QObject {
  Q_OBJECT
public:
  std::vector<int64_t> Counts;
public slots:
  void Update(const QDBusMessage& M) {
    if (M.arguments().size() == 2) Counts.push_back(qdbus_cast<QVariantMap>(M.arguments()[1]).value("count").toLongLong());
  }
};

class MainSyncTest : public TransportTest {
protected:
  std::unique_ptr<TBackgroundProgram> Bus;

  // A private session bus for this process; its address is set before Qt first connects.
  bool StartBus() {
    const std::string AddrFile = Dir.File("bus.addr");
    Bus = std::make_unique<TBackgroundProgram>(
        "/usr/bin/dbus-daemon", std::vector<std::string>{"--session", "--nofork", "--print-address=1"},
        std::vector<std::string>{}, AddrFile, Dir.File("bus.err"));
    std::string Addr;
    WaitUntil(
        [&] {
          Addr = ReadFile(AddrFile);
          return Addr.find('\n') != std::string::npos;
        },
        5000);
    Addr = Addr.substr(0, Addr.find('\n'));
    if (Addr.empty()) return false;
    setenv("DBUS_SESSION_BUS_ADDRESS", Addr.c_str(), 1);
    return true;
  }
};

TEST_F(MainSyncTest, WindowFillsItsListWhileSyncingAndNewMailBringsANoticeAndTheBadge) {
  ASSERT_TRUE(StartBus());
  ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
  QDBusConnection Service = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "notify-stand-in");
  TNotifyStandIn StandIn;
  ASSERT_TRUE(Service.registerObject("/org/freedesktop/Notifications", &StandIn, QDBusConnection::ExportAllSlots));
  ASSERT_TRUE(Service.registerService("org.freedesktop.Notifications"));
  TLauncherListener Launcher;
  ASSERT_TRUE(Service.connect(QString(), QString(), "com.canonical.Unity.LauncherEntry", "Update", &Launcher,
                              SLOT(Update(QDBusMessage))));

  const int Count = getenv("TOVAN_MAINSYNC_COUNT") ? atoi(getenv("TOVAN_MAINSYNC_COUNT")) : 10000;
  std::vector<std::string> Msgs;
  for (int I = 0; I < Count; ++I)
    Msgs.push_back(TestMessage("Bericht " + std::to_string(I), "m" + std::to_string(I) + "@tovan.test", DaysAgo(3 + I * 0.001)));
  SeedNewInbox("win1", Msgs, "S");

  TAppSettings Prefs;
  Settings = &Prefs;
  Settings->MaxFirstSync = 0;
  Settings->NotifyNewMail = true;
  Settings->CheckIntervalMin = 0;
  Account("win1");  // an empty store with one account

  TMainForm F;
  F.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&F));
  auto* List = F.findChild<TMsgListView*>("FList");
  auto* SyncBtn = F.findChild<TFlatButton*>("FBtnSync");
  ASSERT_TRUE(List && SyncBtn);
  TMessageList& L = *List->Controller;
  EXPECT_EQ(L.Model().Count(), 0);

  // The rows the list shows while the run goes on, and the longest gap between ticks of a timer on
  // the interface thread (the worst stall).
  std::vector<int> RowsWhileRunning;
  QTimer Probe;
  QElapsedTimer Gap;
  qint64 Worst = 0;
  QObject::connect(&Probe, &QTimer::timeout, [&] {
    Worst = std::max(Worst, Gap.restart());
    if (SyncBtn->isEnabled()) return;
    RowsWhileRunning.push_back(L.Model().Count());
    static bool Pictured = false;  // with TOVAN_SHOTS_DIR: the window halfway through the run
    if (const char* Shots = getenv("TOVAN_SHOTS_DIR"); Shots && !Pictured && L.Model().Count() > Count / 2) {
      Pictured = true;
      F.grab().save(QString(Shots) + "/sync-running.png");
      Gap.restart();  // the picture's own time is no stall of the program
    }
  });
  Gap.start();
  Probe.start(10);

  QElapsedTimer Run;
  Run.start();
  SyncBtn->click();
  ASSERT_FALSE(SyncBtn->isEnabled());
  ASSERT_TRUE(RunUntil([&] { return SyncBtn->isEnabled(); }, 150000));
  Probe.stop();
  std::printf("first synchronisation of %d messages into the open window: %lld ms, worst interface stall %lld ms\n",
              Count, (long long)Run.elapsed(), (long long)Worst);
  RecordProperty("worst_stall_ms", (int)Worst);
  EXPECT_EQ(L.Model().Count(), Count);
  EXPECT_TRUE(std::any_of(RowsWhileRunning.begin(), RowsWhileRunning.end(), [&](int N) { return N > 0 && N < Count; }))
      << "rows appear before the run ends";
  // The stall is printed as a figure; only an interface thread that waits on the run (seconds) fails
  // here, so a busy machine does not.
  EXPECT_LT(Worst, 1000) << "the interface thread waited on the synchronisation";
  EXPECT_EQ(F.StatusText(), "✓ Geen nieuwe berichten") << "the first run's mail was read on the server";
  EXPECT_TRUE(StandIn.Shown.empty());

  // New mail through Postfix.
  TAccount From = SendAccount("win2");
  std::string Id;
  const auto Lines = BuildMessage(From, "win1@tovan.test", "", "Offerte voor de tuin", "Hallo", "", nullptr, {}, "", "",
                                  3, false, Id, {});
  TSendThread Send(From, Lines, {"win1@tovan.test"}, "", 20);
  RunToEnd(Send);
  ASSERT_TRUE(Send.OK()) << Send.Error();
  ASSERT_EQ(WaitForMail("win1", Count + 1).size(), size_t(Count + 1));

  SyncBtn->click();
  ASSERT_TRUE(RunUntil([&] { return SyncBtn->isEnabled(); }, 60000));
  EXPECT_EQ(F.StatusText(), "✓ 1 nieuw(e) bericht(en) ontvangen");
  ASSERT_TRUE(RunUntil([&] { return !StandIn.Shown.empty() && !Launcher.Counts.empty() && Launcher.Counts.back() == 1; },
                       5000));
  EXPECT_EQ(StandIn.Shown[0].first, "1 nieuw(e) bericht(en)");
  EXPECT_EQ(StandIn.Shown[0].second, "Afzender win2: Offerte voor de tuin");
  EXPECT_EQ(Launcher.Counts.back(), 1) << "the badge shows the unread message";
  EXPECT_EQ(L.Model().Count(), Count + 1);
  EXPECT_EQ(L.Model().At(0)->Subject, "Offerte voor de tuin") << "newest first";
  EXPECT_EQ(L.Model().UnreadCount(), 1);
  Settings = nullptr;
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

// F5 starts a synchronisation against the server wherever the keyboard is in the window: the list,
// the folder tree, the search box (where other keys edit the text) and the reading pane.
TEST_F(MainSyncTest, F5StartsTheSyncFromEveryPlaceInTheWindow) {
  ASSERT_TRUE(StartBus());
  SeedNewInbox("win3", {TestMessage("Eerste", "a@tovan.test", DaysAgo(2)), TestMessage("Tweede", "b@tovan.test", DaysAgo(1))},
               "S");
  TAppSettings Prefs;
  Settings = &Prefs;
  Settings->CheckIntervalMin = 0;
  Settings->NotifyNewMail = false;
  Account("win3");

  TMainForm F;
  F.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&F));
  F.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&F));
  auto* List = F.findChild<TMsgListView*>("FList");
  auto* Search = F.findChild<TInputBox*>("FSearch");
  QAction* Sync = F.Command(mcSync);
  ASSERT_TRUE(List && Search && Sync);
  auto PressF5In = [&](QWidget* Target, const char* Where) {
    Target->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == Target; }, 2000))
        << Where << ": the focus is on "
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing") << ", "
        << (QApplication::activeWindow() ? QApplication::activeWindow()->metaObject()->className() : "no window")
        << " is active";
    ASSERT_TRUE(Sync->isEnabled()) << Where << ": no run before the key";
    QTest::keyClick(Target, Qt::Key_F5);
    EXPECT_FALSE(Sync->isEnabled()) << Where << ": F5 started a run";
    ASSERT_TRUE(RunUntil([&] { return Sync->isEnabled(); }, 60000)) << Where;
  };
  PressF5In(F.Tree(), "tree");
  EXPECT_EQ(List->Controller->Model().Count(), 2) << "the run brought the server's mail";
  PressF5In(List, "list");
  Search->Edit()->setText("Eer");
  PressF5In(Search->Edit(), "search box");
  EXPECT_EQ(Search->Edit()->text(), "Eer") << "the search text stays";
  Search->Edit()->clear();
  ASSERT_TRUE(RunUntil([&] { return List->Controller->Model().Count() == 2; }, 5000));
  List->setCurrentIndex(List->model()->index(0, 0));
  ASSERT_TRUE(RunUntil([&] { return F.View()->HasMessage(); }, 5000));
  QWidget* Body = F.View()->UsesLightRenderer() ? static_cast<QWidget*>(F.View()->LightBrowser()) : nullptr;
  if (!Body)
    QTest::qWaitFor([&] { return F.View()->BodyReady() && (Body = F.View()->WebBrowser()->View()->focusProxy()); }, 10000);
  ASSERT_NE(Body, nullptr);
  PressF5In(Body, "reading pane");
  EXPECT_EQ(List->Controller->Model().Count(), 2);
  Settings = nullptr;
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

// With push on, the folder shown beside the Inbox is watched too: mail another client puts there
// arrives with no check timer, the watch follows the folder selection, and nothing watches a folder
// no longer shown or anything once push is off.
TEST_F(MainSyncTest, TheFolderShownIsWatchedAndMailPutThereArrivesWithoutTheCheckTimer) {
  if (S["TOVAN_IMAP_EXTENSIONS"] == "off") GTEST_SKIP() << "the fixture's Dovecot offers no IDLE in this mode";
  ASSERT_TRUE(StartBus());
  auto C = Login("view1");
  for (const char* Box : {"Lists", "Projects"}) {
    ASSERT_EQ(C->Command(std::string("CREATE ") + Box), "OK");
    ASSERT_TRUE(C->AppendEx(Box, "", "", {TestMessage(std::string("Eerste in ") + Box, Box + std::string("@v.test"), DaysAgo(1))}));
  }
  TAppSettings Prefs;
  Settings = &Prefs;
  Settings->CheckIntervalMin = 0;
  Settings->NotifyNewMail = false;
  Settings->PushMail = true;
  TAccount A = Account("view1");

  std::set<TTrackedWatcher*> Made;  // the watchers the control has not freed yet; outlives the window
  auto F = std::make_unique<TMainForm>();
  F->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(F.get()));
  auto* Ctl = F->findChild<TSyncControl*>();
  ASSERT_NE(Ctl, nullptr);
  Ctl->NewWatcher = [&](const TAccount& Acc, const std::string& Path) { return new TTrackedWatcher(Acc, Path, 20, Made); };
  auto Viewed = [&] { return WatchedBesideInbox(Made); };
  auto Idling = [&](const std::string& Path) {
    return RunUntil([&] {
      for (TTrackedWatcher* T : Made)
        if (T->Path() == Path && !T->Terminated() && T->Idling()) return true;
      return false;
    }, 10000);
  };
  auto Arrived = [&](int32_t Folder, int N, int Ms) {
    return RunUntil([&] { return Count("folder_id=:p0", {Folder}) == N && !Ctl->Running(); }, Ms);
  };
  auto* SyncBtn = F->findChild<TFlatButton*>("FBtnSync");
  SyncBtn->click();
  ASSERT_TRUE(RunUntil([&] { return SyncBtn->isEnabled(); }, 30000));
  auto FolderOf = [&](const char* Path) {
    return int32_t(DB->Scalar("SELECT id FROM folders WHERE account_id=:p0 AND path=:p1", {A.ID, Path}, 0));
  };
  const int32_t Lists = FolderOf("Lists"), Projects = FolderOf("Projects"), Inbox = FolderOf("INBOX");
  ASSERT_TRUE(Lists > 0 && Projects > 0 && Inbox > 0);
  ASSERT_TRUE(Idling("INBOX"));
  using TPaths = std::vector<std::string>;

  F->SelectFolder(Lists);
  EXPECT_EQ(Ctl->ViewWatchedFolder(), Lists);
  EXPECT_EQ(Viewed(), TPaths{"Lists"});
  ASSERT_TRUE(Arrived(Lists, 1, 10000)) << "the folder run of the selection";
  ASSERT_TRUE(Idling("Lists"));
  QElapsedTimer Took;
  Took.start();
  ASSERT_TRUE(C->AppendEx("Lists", "", "", {TestMessage("Tweede in Lists", "l2@v.test", DaysAgo(0))}));
  EXPECT_TRUE(Arrived(Lists, 2, 10000)) << "mail put into the folder shown arrives by push";
  std::printf("mail appended into the folder shown was in the store after %lld ms\n", (long long)Took.elapsed());
  EXPECT_FALSE(F->findChild<QTimer*>("FCheckTimer")->isActive()) << "no check timer runs";

  // Another folder moves the watch; mail put into the one left waits for a check.
  F->SelectFolder(Projects);
  EXPECT_EQ(Ctl->ViewWatchedFolder(), Projects);
  EXPECT_EQ(Viewed(), TPaths{"Projects"}) << "one extra connection at most";
  ASSERT_TRUE(Arrived(Projects, 1, 10000));
  ASSERT_TRUE(Idling("Projects"));
  ASSERT_TRUE(C->AppendEx("Lists", "", "", {TestMessage("Derde in Lists", "l3@v.test", DaysAgo(0))}));
  ASSERT_TRUE(C->AppendEx("Projects", "", "", {TestMessage("Tweede in Projects", "p2@v.test", DaysAgo(0))}));
  EXPECT_TRUE(Arrived(Projects, 2, 10000));
  QTest::qWait(500);
  EXPECT_EQ(Count("folder_id=:p0", {Lists}), 2) << "the folder left is not watched";

  // The Inbox needs no second watch; push off ends every watch.
  F->SelectFolder(Inbox);
  EXPECT_EQ(Ctl->ViewWatchedFolder(), 0);
  EXPECT_EQ(Viewed(), TPaths{});
  F->SelectFolder(Projects);
  EXPECT_EQ(Viewed(), TPaths{"Projects"});
  Settings->PushMail = false;
  Ctl->PushSettingsChanged();
  EXPECT_EQ(Ctl->ViewWatchedFolder(), 0);
  EXPECT_EQ(Ctl->PushWatchers(), 0u);
  EXPECT_TRUE(std::all_of(Made.begin(), Made.end(), [](TTrackedWatcher* T) { return T->Terminated(); }));
  C->Logout();
  F.reset();  // the window ends while its settings are there
  Settings = nullptr;
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

}  // namespace

#include "MainSync_test.moc"
