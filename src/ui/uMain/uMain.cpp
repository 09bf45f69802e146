// uMain.cpp — the main window's creation, the status of commands still to come and the window
// geometry it remembers.
#include "uMain.h"
#include "uMain_List.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <QSplitter>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "uDB.h"
#include "uLang.h"
#include "uMailView.h"
#include "uMailto.h"
#include "uSettings.h"
#include "uTaskbar.h"

TMainForm* MainForm = nullptr;

namespace {
constexpr int MailtoPollMs = 400;
constexpr const char* GeometryKey = "main.geometry";  // "x,y,w,h,maximised" of the normal window
constexpr int TitleBarGrip = 40;  // the strip at the top a user must be able to reach to drag the window
}  // namespace

TMainForm::TMainForm(QWidget* Parent) : QMainWindow(Parent) {
  setObjectName("MainForm");
  ShowCaption(QStr(TR("Tovan Mail")));
  resize(1480, 900);
  if (Settings) {
    setFont(UiFont(Settings->FontName, Settings->FontSize));
  }
  BuildUI();
  ThemeForm(this);
  ApplyLayout();
  RefreshAccounts();
  RefreshTree();
  if (Settings && Settings->LastFolderID != 0) SelectFolder(Settings->LastFolderID);
  SelectStartFolder();
  RestoreWindowState();
}

// Without a folder to show (no account yet, or its folders not fetched yet): the inboxes.
void TMainForm::SelectStartFolder() {
  if (FCurFolder != 0 || FAccounts.empty()) return;
  if (Settings && Settings->ShowUnifiedInbox)
    SelectFolder(SMART_ALL_INBOX);
  else if (MailDB)
    if (const int32_t Inbox = MailDB->FolderByKind(FAccounts.front().ID, fkInbox); Inbox != 0) SelectFolder(Inbox);
}

TMainForm::~TMainForm() {
  ShutDown();
  SetTaskbarTray(nullptr, QIcon());
  if (MainForm == this) MainForm = nullptr;
}

// The desktop adds the display name to a title that does not end with it: set the name first, so
// the new title never meets the old name ("(108) Tovan Mail — (107) Tovan Mail").
void TMainForm::ShowCaption(const QString& Caption) {
  QApplication::setApplicationDisplayName(Caption);
  setWindowTitle(Caption);
}

void TMainForm::SetStatus(const std::string& Text) { FListCtl->SetStatus(Text, -1); }

QString TMainForm::StatusText() const { return FStatusLbl->text(); }

void TMainForm::showEvent(QShowEvent* E) {
  QMainWindow::showEvent(E);
  if (FShownOnce) return;
  FShownOnce = true;
  ApplyAllTheme(nullptr, false);  // the tree was built from these very settings a moment ago
  FListCtl->StartIndexing();
  // After the window appeared: a dialog of the first run shows over it.
  QTimer::singleShot(0, this, [this] { FirstRun(); });
  QTimer::singleShot(0, this, [this] { ReapplyBadge(); });
  QTimer::singleShot(0, this, [this] { StartupMailtoEv(); });
  // For start-up benchmarks: one line once the window's first paint went out.
  FProbePending = std::getenv("TOVANMAIL_STARTUP_PROBE") != nullptr;
  if (FProbePending) centralWidget()->installEventFilter(this);
}

bool TMainForm::eventFilter(QObject* O, QEvent* E) {
  if (O == FSplit1 && E->type() == QEvent::Resize) FitPanes();
  if (O == FSearch && E->type() == QEvent::Resize) FitScopeButton();
  if ((E->type() == QEvent::ShortcutOverride || E->type() == QEvent::KeyPress) &&
      PreviewKey(O, static_cast<QKeyEvent*>(E)))
    return true;
  if (FProbePending && O == centralWidget() && E->type() == QEvent::Paint) {
    FProbePending = false;
    QTimer::singleShot(0, this, [] { std::fprintf(stderr, "tovanmail: main window shown\n"); });
  }
  return QMainWindow::eventFilter(O, E);
}

// ---- geometry -----------------------------------------------------------------------------------

QRect FitOntoScreens(const QRect& Saved, const std::vector<QRect>& Screens) {
  if (Saved.isEmpty() || Screens.empty()) return Saved.isEmpty() ? QRect() : Saved;
  const QRect Grip(Saved.left(), Saved.top(), Saved.width(), std::min(TitleBarGrip, Saved.height()));
  for (const QRect& S : Screens) {
    const QRect Seen = S.intersected(Grip);
    if (Seen.width() >= std::min(100, Saved.width()) && Seen.height() >= std::min(20, Grip.height())) return Saved;
  }
  const QRect& S = Screens.front();
  QRect R(QPoint(0, 0), Saved.size().boundedTo(S.size()));
  R.moveCenter(S.center());
  return R;
}

void TMainForm::SaveWindowState() {
  if (!Settings || !MailDB) return;
  // The pane widths in the settings are the user's own positions (see PanesMoved), not those a
  // narrow window squeezed them to.
  const QRect G = normalGeometry().isValid() ? normalGeometry() : geometry();
  try {
    MailDB->SetSetting(GeometryKey, std::to_string(G.x()) + "," + std::to_string(G.y()) + "," +
                                        std::to_string(G.width()) + "," + std::to_string(G.height()) + "," +
                                        (isMaximized() ? "1" : "0"));
    Settings->Save(*MailDB);
  } catch (const std::exception& E) {
    std::fprintf(stderr, "tovanmail: the window's place could not be saved: %s\n", E.what());
  }
}

void TMainForm::RestoreWindowState() {
  const std::string Stored = MailDB ? MailDB->GetSetting(GeometryKey, "") : "";
  int X = 0, Y = 0, W = 0, H = 0, Max = 0;
  std::vector<QRect> Screens;
  for (QScreen* S : QGuiApplication::screens()) Screens.push_back(S->availableGeometry());
  if (!Stored.empty() && std::sscanf(Stored.c_str(), "%d,%d,%d,%d,%d", &X, &Y, &W, &H, &Max) == 5 && W > 200 &&
      H > 150) {
    setGeometry(FitOntoScreens(QRect(X, Y, W, H), Screens));
  } else if (QScreen* S = QGuiApplication::primaryScreen()) {
    // First start: the stated size, shrunk onto a small screen, centred.
    QRect R(QPoint(0, 0), size().boundedTo(S->availableGeometry().size()));
    R.moveCenter(S->availableGeometry().center());
    setGeometry(R);
  }
  if (Max == 1 || (Settings && Settings->StartMaximized)) setWindowState(windowState() | Qt::WindowMaximized);
}
