// The unread badge: a red disc with a white count ("99+" above 99), on the tray icon and as the
// launcher entry's count on the session bus.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QElapsedTimer>
#include <QSystemTrayIcon>
#include <QVariantMap>

#include "TestSupport.h"
#include "platform/desktop/LauncherEntry.h"
#include "uTaskbar.h"

namespace {

// pixel() gives colours with the alpha divided out again, so a half-covered edge pixel keeps its
// hue and shows its coverage in the alpha value alone.
int CountPixels(const QImage& Img, const std::function<bool(QRgb)>& Want) {
  int N = 0;
  for (int Y = 0; Y < Img.height(); ++Y)
    for (int X = 0; X < Img.width(); ++X)
      if (Want(Img.pixel(X, Y))) ++N;
  return N;
}

// An exact match at full alpha: pixels at the antialiased rim or under the edge of a digit do not
// count, so the count is always a little less than the disc's area.
bool IsDisc(QRgb P) { return qAlpha(P) == 255 && qRed(P) == BADGE_R && qGreen(P) == BADGE_G && qBlue(P) == BADGE_B; }
// Near white is enough, because thin strokes are blended with the red behind them.
bool IsText(QRgb P) { return qAlpha(P) == 255 && qRed(P) > 240 && qGreen(P) > 240 && qBlue(P) > 240; }

// Records the launcher entry's Update signals on a second connection to the same bus.
class TLauncherListener : public QObject {
  Q_OBJECT
public:
  // In order of arrival: the test reads entry 0 as the count of 7 and entry 1 as the zero.
  QList<QDBusMessage> Seen;
public slots:
  // Takes the whole message, not its unpacked arguments, so the object path can be checked as
  // well. The SLOT string in connect must match this signature.
  void Update(const QDBusMessage& M) { Seen << M; }
};

}  // namespace

TEST(Badge, DiscAndCountForEveryWidth) {
  // 99 and 100 stand on either side of the step to "99+".
  struct {
    int Count;
    const char* Text;
  } Cases[] = {{0, "0"}, {1, "1"}, {7, "7"}, {42, "42"}, {99, "99"}, {100, "99+"}, {150, "99+"}};
  for (const auto& C : Cases) {
    EXPECT_EQ(BadgeText(C.Count), C.Text);
    const QImage Img = MakeBadgeImage(C.Count, 32);
    ASSERT_EQ(Img.size(), QSize(32, 32));
    EXPECT_EQ(qAlpha(Img.pixel(0, 0)), 0) << "outside the disc stays transparent";
    EXPECT_EQ(qAlpha(Img.pixel(31, 31)), 0);
    EXPECT_GT(qAlpha(Img.pixel(16, 0)), 0) << "the disc touches the top";
    EXPECT_LT(qAlpha(Img.pixel(16, 0)), 255) << "its edge is antialiased";
    const int Disc = CountPixels(Img, IsDisc), Text = CountPixels(Img, IsText);
    // A full circle 32 pixels across covers about 804 (3.14 × 16 × 16); 300 leaves ample room for
    // the digits and the rim.
    EXPECT_GT(Disc, 300) << C.Count;
    EXPECT_GT(Text, 6) << "the count is drawn: " << C.Count;
    EXPECT_EQ(CountPixels(Img, [](QRgb P) { return qAlpha(P) == 255 && qRed(P) < 200; }), 0)
        << "only the disc's red blended towards white";
  }
  // More digits, smaller cells: "99+" fits inside the disc.
  const QImage Wide = MakeBadgeImage(100, 32);
  for (int Y = 0; Y < 32; ++Y) {
    EXPECT_FALSE(IsText(Wide.pixel(0, Y)));
    EXPECT_FALSE(IsText(Wide.pixel(31, Y)));
  }
  EXPECT_GE(MakeBadgeImage(3).width(), 16) << "at least 16 pixels";
  EXPECT_EQ(BadgeDescription(0), "");
  EXPECT_TRUE(BadgeDescription(5).startsWith("5 "));
}

TEST(Badge, TrayIconCarriesTheBadgeAndTheCountInItsToolTipAndLosesThemAtZero) {
  QPixmap Base(32, 32);
  Base.fill(QColor(20, 120, 200));
  QSystemTrayIcon Tray;
  // The module keeps the tray pointer and the plain icon; each later SetTaskbarUnread works on
  // that same tray.
  SetTaskbarTray(&Tray, QIcon(Base));
  SetTaskbarUnread(12);
  const QImage With = Tray.icon().pixmap(32, 32).toImage();
  EXPECT_EQ(With.pixelColor(2, 2), QColor(20, 120, 200));
  EXPECT_GT(CountPixels(With, IsDisc), 40);
  EXPECT_EQ(Tray.toolTip(), QString::fromUtf8("Tovan Mail – ") + BadgeDescription(12));
  SetTaskbarUnread(0);
  // The plain icon is back: the earlier badge has not been drawn into the kept base.
  EXPECT_EQ(CountPixels(Tray.icon().pixmap(32, 32).toImage(), IsDisc), 0);
  EXPECT_EQ(Tray.toolTip(), "Tovan Mail");
  // Must come before Tray goes out of scope, as the module would otherwise keep a pointer to a
  // destroyed object.
  SetTaskbarTray(nullptr, QIcon());
  SetTaskbarUnread(3);  // no tray: nothing to do, nothing fails
}

// The bus check runs in a child of this program inside its own session bus.
TEST(LauncherEntry, CountReachesThePrivateSessionBus) {
  // The variable tells the child from the parent. The parent starts this same test again under
  // dbus-run-session and judges its output; with the variable set, the child goes on to the real
  // check instead of starting yet another.
  if (!getenv("TOVAN_PRIVATE_BUS")) {
    const std::string Self = QCoreApplication::applicationFilePath().toStdString();
    const TRunResult R = RunProgram("/usr/bin/dbus-run-session",
                                    {"--", Self, "--gtest_filter=LauncherEntry.CountReachesThePrivateSessionBus"},
                                    {"TOVAN_PRIVATE_BUS=1", "QT_QPA_PLATFORM=offscreen"}, 60000);
    EXPECT_EQ(R.ExitCode, 0) << R.Out << R.Err;
    // An exit code of 0 would also come from a filter that matches no test, so the output must
    // show that one really passed.
    EXPECT_NE(R.Out.find("[  PASSED  ] 1 test"), std::string::npos) << R.Out;
    return;
  }
  QDBusConnection Listen = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "listener");
  ASSERT_TRUE(Listen.isConnected());
  TLauncherListener L;
  // Empty service and path accept any sender and object. Subscribe before the first
  // SetTaskbarUnread: the bus does not keep signals for late listeners.
  ASSERT_TRUE(Listen.connect(QString(), QString(), "com.canonical.Unity.LauncherEntry", "Update", &L,
                             SLOT(Update(QDBusMessage))));
  SetTaskbarUnread(7);
  SetTaskbarUnread(0);
  // Signals are delivered by the event loop, so waiting means running it, for five seconds at
  // most.
  QElapsedTimer T;
  T.start();
  while (L.Seen.size() < 2 && T.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  ASSERT_EQ(L.Seen.size(), 2);
  const QList<QVariant> A = L.Seen[0].arguments();
  ASSERT_EQ(A.size(), 2);
  EXPECT_EQ(A[0].toString(), "application://tovanmail.desktop");
  EXPECT_TRUE(L.Seen[0].path().startsWith("/com/canonical/unity/launcherentry/"));
  // A nested map arrives as a QDBusArgument and has to be unpacked by qdbus_cast.
  const QVariantMap P = qdbus_cast<QVariantMap>(A[1]);
  EXPECT_EQ(P.value("count").toLongLong(), 7);
  EXPECT_EQ(P.value("count").metaType().id(), QMetaType::LongLong) << "docks read an int64";
  EXPECT_TRUE(P.value("count-visible").toBool());
  const QVariantMap Off = qdbus_cast<QVariantMap>(L.Seen[1].arguments()[1]);
  EXPECT_FALSE(Off.value("count-visible").toBool()) << "zero hides the count";
}

TEST(LauncherEntry, NoBusIsNoFailure) {
  const TEnvGuard NoBus("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
  // The process's bus connection may already exist; a fresh private one must simply fail.
  QDBusConnection Dead = QDBusConnection::connectToBus("unix:path=/nonexistent/bus", "dead");
  EXPECT_FALSE(Dead.isConnected());
  SetTaskbarUnread(4);  // never throws or blocks
}

#include "uTaskbar_test.moc"
