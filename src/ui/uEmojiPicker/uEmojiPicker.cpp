// uEmojiPicker.cpp — the picker window, its page and where it opens.
#include "uEmojiPicker.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/webview/EditorPage.h"
#include "platform/webview/WebView.h"
#include "uLang.h"
#include "uMime.h"
#include "uSettings.h"
#include "uTheme.h"
#include "uWinDark.h"

namespace {

// Shows a grid of emoji as a web page in one reused tool window and hands the clicked one to the
// latest caller. BuildPage writes every emoji as a link that ends in its index in FList. A click
// starts a navigation, which WvNavStarting cancels and turns back into that index; DoPick then
// hides the window and runs OnPick. The browser is created at the first showing, and
// WvAfterCreated loads the page into it. While the window is visible, an application-wide event
// filter closes it on clicks elsewhere.
constexpr int PickerWidth = 470, PickerHeight = 420;
constexpr int CreatePollMs = 100;
constexpr int SettleMs = 600;

// The QPointer turns null when the form is deleted, so after Release the next Instance call makes
// a new picker.
QPointer<TEmojiForm>& Picker() {
  static QPointer<TEmojiForm> P;
  return P;
}

// Splitting on the space byte keeps each emoji whole, since no byte of a multi-byte UTF-8
// character equals a space. Double spaces give no empty items.
std::vector<std::string> SplitEmoji(const char8_t* List) {
  std::vector<std::string> L;
  std::string Item;
  for (const char* C = reinterpret_cast<const char*>(List); *C; ++C) {
    if (*C == ' ') {
      if (!Item.empty()) L.push_back(Item);
      Item.clear();
    } else {
      Item += *C;
    }
  }
  if (!Item.empty()) L.push_back(Item);
  return L;
}

}  // namespace

bool EmojiPickerAvailable() { return WebViewAvailable(); }

QPoint EmojiPickerPos(QPoint Below, int ButtonTop, QSize Size, const QRect& WorkArea) {
  int X = Below.x(), Y = Below.y();
  // The edges are computed because QRect::right() and bottom() lie one pixel short of them. In a
  // 1920 x 1080 area, a 470 x 420 picker for the point (1800, 900) with ButtonTop 860 moves left
  // to 1450 and up to 860 - 420 - 2 = 438.
  const int Right = WorkArea.x() + WorkArea.width(), Bottom = WorkArea.y() + WorkArea.height();
  if (X + Size.width() > Right) X = Right - Size.width();
  if (Y + Size.height() > Bottom) Y = ButtonTop - Size.height() - 2;
  // This comes last, so a picker too large for the area keeps its top left corner in view.
  return {std::max(X, WorkArea.left()), std::max(Y, WorkArea.top())};
}

void ShowEmojiPicker(QPoint ScreenPos, TEmojiPickEvent OnPick) {
  // Without the button, one of the usual height is taken to end just above the point.
  TEmojiForm::Instance()->ShowAt(ScreenPos, ScreenPos.y() - 38, std::move(OnPick));
}

TEmojiForm* TEmojiForm::Instance() {
  if (!Picker()) {
    Picker() = new TEmojiForm();
    // The picker's page goes before the web view's profiles do.
    if (GlobalWebView2Loader)
      QObject::connect(GlobalWebView2Loader, &QObject::destroyed, [] { TEmojiForm::Release(); });
  }
  return Picker();
}

TEmojiForm* TEmojiForm::Existing() { return Picker(); }

void TEmojiForm::Release() { delete Picker().data(); }

// Leaves 2 px under the button and passes its top edge, which is needed if the picker has to open
// above.
void TEmojiForm::Pick(QWidget* Button, TEmojiPickEvent OnPick) {
  const QPoint Top = Button->mapToGlobal(QPoint(0, 0));
  Instance()->ShowAt(Button->mapToGlobal(QPoint(0, Button->height() + 2)), Top.y(), std::move(OnPick));
}

TEmojiForm::TEmojiForm() : QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint) {
  setObjectName("EmojiPicker");
  setWindowTitle("Emoji");
  setAttribute(Qt::WA_DeleteOnClose, false);
  resize(PickerWidth, PickerHeight);
  if (Settings) SetControlColor(this, Settings->Colors.Toolbar);
  auto* L = new QVBoxLayout(this);
  L->setContentsMargins(0, 0, 0, 0);
  // Built once, so the page keeps the language and colours of the first use. It comes before the
  // web view test, so List() is filled even without a browser.
  FHtml = BuildPage();
  FParentWv = new TWVWindowParent(this);
  // FWv, FPage and FTimer stay null from here on, which is why ShowAt tests FTimer.
  if (!WebViewAvailable()) return;
  FWv = new TWVBrowser(this);
  FPage = new TWVEditorPage(FWv, this);
  FWv->OnAfterCreated = [this] { WvAfterCreated(); };
  FWv->OnNavigationStarting = [this](TWVNavigationStartingArgs& A) { WvNavStarting(A); };
  FWv->OnLoadFinished = [this](bool Ok) { FLoaded = Ok; };
  FTimer = new TWVBrowserCreator(FParentWv, FWv, CreatePollMs, true);
}

TEmojiForm::~TEmojiForm() {
  delete FWv;  // the page goes before its view
}

std::string TEmojiForm::BuildPage() {
  const TAppSettings Defaults;
  const TThemeColors& C = Settings ? Settings->Colors : Defaults.Colors;
  const std::string BG = ColorToHex(C.Toolbar), FG = ColorToHex(C.Text), BD = ColorToHex(C.Hover),
                    AC = ColorToHex(C.Accent);
  // The numbering runs on across the categories: if the first has three emoji, the second starts
  // at 3. Clearing FList keeps index and link number equal when the page is built again.
  FList.clear();
  std::string Tabs, Body;
  for (size_t I = 0; I < EmojiCats.size(); ++I) {
    const std::string N = HtmlEscape(TR(EmojiCats[I].Name)), Id = std::to_string(I);
    Tabs += "<a class=\"tab\" href=\"#c" + Id + "\">" + N + "</a>";
    Body += "<h3 id=\"c" + Id + "\">" + N + "</h3><div class=\"grid\">";
    for (const std::string& E : SplitEmoji(EmojiCats[I].List)) {
      FList.push_back(E);
      Body += "<a class=\"e\" href=\"" + std::string(EmojiPickPrefix) + std::to_string(FList.size() - 1) + "\">" + E + "</a>";
    }
    Body += "</div>";
  }
  // The policy allows inline styles and nothing else. Without scripts on the page, a pick has to
  // arrive as a link navigation.
  return "<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
         "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'\">"
         "<style>:root{color-scheme:dark}body{margin:0;background:" + BG + ";color:" + FG +
         ";font-family:\"Segoe UI\",\"Noto Sans\",sans-serif}"
         ".tabs{position:sticky;top:0;background:" + BG + ";padding:6px;display:flex;flex-wrap:wrap;gap:4px;"
         "border-bottom:1px solid " + BD + ";z-index:2}"
         ".tab{color:" + FG + ";text-decoration:none;font-size:12px;padding:3px 8px;border-radius:10px;background:" + BD + "}"
         ".tab:hover{background:" + AC + ";color:#fff}"
         "h3{font-size:12px;font-weight:600;opacity:.7;margin:10px 10px 4px}"
         ".grid{display:flex;flex-wrap:wrap;padding:0 6px}"
         ".e{font-family:\"Segoe UI Emoji\",\"Apple Color Emoji\",\"Noto Color Emoji\",sans-serif;font-size:26px;"
         "line-height:38px;width:42px;text-align:center;text-decoration:none;border-radius:8px}"
         ".e:hover{background:" + BD + "}"
         "</style></head><body><div class=\"tabs\">" + Tabs + "</div>" + Body + "</body></html>";
}

void TEmojiForm::ShowAt(QPoint Below, int ButtonTop, TEmojiPickEvent Pick) {
  OnPick = std::move(Pick);
  QScreen* S = QGuiApplication::screenAt(Below);
  if (!S) S = QGuiApplication::primaryScreen();
  const QRect WA = S ? S->availableGeometry() : QRect(0, 0, 1920, 1080);
  move(EmojiPickerPos(Below, ButtonTop, size(), WA));
  // Started before show(), because event() measures from here whether a lost focus counts.
  FShownAt.start();
  show();
  raise();
  activateWindow();
  WinDarkTitleBar(this, Settings ? Settings->Colors.Toolbar : 0);
  // Once the browser exists, a later showing reuses it.
  if (FTimer && !FReady) FTimer->Start();
}

void TEmojiForm::WvAfterCreated() {
  FReady = true;
  FParentWv->UpdateSize();
  FPage->Show(QByteArray::fromStdString(FHtml), false);
}

void TEmojiForm::WvNavStarting(TWVNavigationStartingArgs& A) {
  if (!A.URI.startsWith(QLatin1String(EmojiPickPrefix))) {
    // The tab links jump inside the page; nothing else loads.
    A.Cancel = !FPage->IsOwnPage(A.URI);
    return;
  }
  // A pick address is cancelled even if its number turns out invalid. "12" after the prefix
  // selects FList[12]; an empty, non-numeric or too large number is ignored.
  A.Cancel = true;
  bool Ok = false;
  const int N = A.URI.mid(int(strlen(EmojiPickPrefix)), 10).toInt(&Ok);
  if (!Ok || N < 0 || N >= int(FList.size())) return;
  FPicked = FList[size_t(N)];
  // Put off until the event loop runs again, so the browser's callback has returned before the
  // window hides and the caller's code runs.
  QTimer::singleShot(0, this, [this] { DoPick(); });
}

void TEmojiForm::DoPick() {
  hide();
  if (OnPick && !FPicked.empty()) OnPick(FPicked);
  FPicked.clear();
}

bool TEmojiForm::event(QEvent* E) {
  // Switching to another window closes the picker. Right after it opened, the window system may
  // still move the focus while the browser settles; a click outside counts then too.
  if (E->type() == QEvent::WindowDeactivate && isVisible() && FShownAt.isValid() && FShownAt.elapsed() > SettleMs)
    QTimer::singleShot(0, this, [this] { hide(); });
  // The filter sees every event of the application, so it is installed only while the picker is
  // shown.
  if (E->type() == QEvent::Show) qApp->installEventFilter(this);
  if (E->type() == QEvent::Hide) qApp->removeEventFilter(this);
  return QWidget::event(E);
}

// Returns false, so the click that closes the picker also reaches the widget under it. Clicks
// inside the picker's own window are left alone.
bool TEmojiForm::eventFilter(QObject* O, QEvent* E) {
  if (E->type() == QEvent::MouseButtonPress && O->isWidgetType() && static_cast<QWidget*>(O)->window() != this)
    QTimer::singleShot(0, this, [this] { hide(); });
  return false;
}
