// MainSync_test.cpp — the main window's list and synchronisation control against the fixture's
// Dovecot and Postfix: the list fills while a first synchronisation runs, the interface thread never
// stalls long, and mail delivered through Postfix later brings a desktop notification, seen by a
// stand-in notification service on a private session bus.
#include <QDBusConnection>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <csignal>
#include <cstdio>

#include "TransportSupport.h"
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

// Runs the event loop, as the program does, until the synchronisation ends or TimeoutMs pass.
bool RunUntilIdle(const TSyncControl& S, int TimeoutMs) {
  QEventLoop Loop;
  QTimer Check;
  QObject::connect(&Check, &QTimer::timeout, [&] {
    if (!S.Running()) Loop.quit();
  });
  Check.start(20);
  QTimer::singleShot(TimeoutMs, &Loop, &QEventLoop::quit);
  Loop.exec();
  return !S.Running();
}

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

TEST_F(MainSyncTest, ListFillsWhileSyncingAndNewMailBringsANotification) {
  ASSERT_TRUE(StartBus());
  ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
  QDBusConnection Service = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "notify-stand-in");
  TNotifyStandIn StandIn;
  ASSERT_TRUE(Service.registerObject("/org/freedesktop/Notifications", &StandIn, QDBusConnection::ExportAllSlots));
  ASSERT_TRUE(Service.registerService("org.freedesktop.Notifications"));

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
  TAccountArray Accounts{Account("win1")};

  QWidget Win;
  auto* Lay = new QVBoxLayout(&Win);
  TListWidgets W;
  W.List = new TMsgListView(&Win);
  W.CountLbl = new QLabel(&Win);
  W.StatusLbl = new QLabel(&Win);
  Lay->addWidget(W.List);
  Lay->addWidget(W.StatusLbl);
  Win.resize(480, 700);
  TListHost LH;
  LH.CurFolder = [&] { return MailDB->FolderByKind(Accounts[0].ID, fkInbox); };
  TMessageList L(W, LH);

  std::vector<int> RowsWhileRunning;
  TSyncHost SH;
  SH.RefreshAccounts = [&]() -> const TAccountArray& {
    Accounts = MailDB->LoadAccounts(false);
    return Accounts;
  };
  SH.RefreshList = [&](bool Keep) {
    L.RefreshList(Keep);
    RowsWhileRunning.push_back(L.Model().Count());
  };
  SH.SetStatus = [&](const std::string& T, int P) { L.SetStatus(T, P); };
  TSyncControl S(SH);
  Win.show();

  // A timer on the interface thread: the longest gap between its ticks is the worst stall.
  QElapsedTimer Gap;
  Gap.start();
  qint64 Worst = 0;
  QTimer Probe;
  QObject::connect(&Probe, &QTimer::timeout, [&] {
    Worst = std::max(Worst, Gap.restart());
  });
  Probe.start(10);

  QElapsedTimer Run;
  Run.start();
  S.ActSync();
  ASSERT_TRUE(S.Running());
  ASSERT_TRUE(RunUntilIdle(S, 150000));
  Probe.stop();
  const qint64 RunMs = Run.elapsed();
  std::printf("first synchronisation of %d messages: %lld ms, worst interface stall %lld ms, %zu list refreshes\n",
              Count, (long long)RunMs, (long long)Worst, RowsWhileRunning.size());
  RecordProperty("worst_stall_ms", (int)Worst);
  EXPECT_EQ(L.Model().Count(), Count);
  ASSERT_GE(RowsWhileRunning.size(), 3u);
  EXPECT_TRUE(std::any_of(RowsWhileRunning.begin(), RowsWhileRunning.end(), [&](int N) { return N > 0 && N < Count; }))
      << "rows appear before the run ends";
  EXPECT_LT(Worst, 100);
  EXPECT_EQ(W.StatusLbl->text(), "✓ Geen nieuwe berichten") << "the first run's mail was read on the server";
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

  S.ActSync();
  ASSERT_TRUE(RunUntilIdle(S, 60000));
  EXPECT_EQ(W.StatusLbl->text(), "✓ 1 nieuw(e) bericht(en) ontvangen");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !StandIn.Shown.empty(); }, 5000));
  EXPECT_EQ(StandIn.Shown[0].first, "1 nieuw(e) bericht(en)");
  EXPECT_EQ(StandIn.Shown[0].second, "Afzender win2: Offerte voor de tuin");
  EXPECT_EQ(L.Model().Count(), Count + 1);
  EXPECT_EQ(L.Model().At(0)->Subject, "Offerte voor de tuin") << "newest first";
  EXPECT_EQ(L.Model().UnreadCount(), 1);
  Settings = nullptr;
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

}  // namespace

#include "MainSync_test.moc"
