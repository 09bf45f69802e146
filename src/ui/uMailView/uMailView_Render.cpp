// uMailView_Render.cpp — the body in the web view or the light renderer, the remote-content
// banner, and what a link in the page may do.
#include <QDesktopServices>
#include <QFontInfo>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QScrollBar>
#include <QTimer>
#include <QUrl>

#include "platform/sys/Ascii.h"
#include "platform/webview/MailPage.h"
#include "platform/webview/WebView.h"
#include "uLang.h"
#include "uMailView.h"
#include "uMailView_Body.h"
#include "uMailView_Light.h"
#include "uMime.h"
#include "uSettings.h"

extern const unsigned char PageJs0[], PageJs1[];
extern const size_t PageJs0_size, PageJs1_size;

namespace {

constexpr quint32 AppWorld = 1;  // QWebEngineScript::ApplicationWorld
constexpr int MaxLightImages = 200;
constexpr qint64 MaxLightImageBytes = 16 << 20;

QString JsString(const std::string& S) {
  QString Q = QString::fromStdString(S);
  Q.replace('\\', "\\\\").replace('\'', "\\'");
  return "'" + Q + "'";
}


std::string ToStd(const QString& S) { return S.toStdString(); }

}  // namespace

std::function<void(const std::string& URL)> TMailView::OpenExternal = [](const std::string& URL) {
  QDesktopServices::openUrl(QUrl(QString::fromStdString(URL)));
};

std::string TMailView::BuildViewHtml() const {
  TViewOptions O = ViewOptionsFromSettings();
  O.AllowImages = FAllowImages;
  O.ShowOriginal = FShowOriginal;
  return ::BuildViewHtml(FMsg, O);
}

void TMailView::RenderBody() {
  if (!FHasMsg) return;
  TViewOptions O = ViewOptionsFromSettings();
  const bool Plain = ShowsAsPlain(FMsg, O.PreferHtml);
  const bool Dark = Plain ? O.DarkPlainText : !FShowOriginal;
  FBodyReady = false;
  ++FRenderSerial;
  if (FUseIPro)
    RenderLight(Dark);
  else
    RenderWebView(Dark);
  int Count = 0;
  if (!FMsg.BodyHtml.empty() && O.BlockRemoteImages && !FAllowImages) {
    bool Cut;
    Count = CountRemoteRefs(CutBody(FMsg.BodyHtml, MaxWebHtmlBytes, true, Cut));
  }
  FStaticRemote = Count;
  UpdateBanner(Count);
}

void TMailView::UpdateBanner(int Count) {
  FRemoteCount = Count;
  FBanner->setVisible(FHasMsg && Count > 0);
  if (Count > 0) {
    FBannerLbl->setText(QString::fromStdString(
        Format(TR("  🛡  %d externe afbeelding(en) geblokkeerd om je privacy te beschermen."), {Count})));
    FBannerLbl->adjustSize();
  }
}

QString TMailView::PageScript(bool Dark) const {
  const TThemeColors& C = Settings->Colors;
  QString S = QString::fromUtf8(reinterpret_cast<const char*>(PageJs0), int(PageJs0_size));
  S += "\n" + QString::fromStdString(LinkifyJS()) + "\n";
  S += QString::fromUtf8(reinterpret_cast<const char*>(PageJs1), int(PageJs1_size));
  S += QString(R"JS(
(function () {
  var colors = {pg: %1, fg: %2, lk: %3}, dark = %4, done = false;
  function show() { if (document.body) document.body.style.opacity = '1'; }
  function run() {
    if (done) return;
    done = true;
    try { tovanFixLinks(document); } catch (e) {}
    try { tovanLinkify(document.body); } catch (e) {}
    if (dark) { try { tovanContrast(document, colors); } catch (e) {} }
    show();
  }
  if (dark) setTimeout(show, 1500);
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', run); else run();
})();
)JS")
           .arg(JsString(ColorToHex(C.Background)), JsString(ColorToHex(C.Text)), JsString(ColorToHex(C.Accent2)),
                Dark ? "true" : "false");
  return S;
}

void TMailView::RenderWebView(bool Dark) {
  TViewOptions O = ViewOptionsFromSettings();
  O.AllowImages = FAllowImages;
  O.ShowOriginal = FShowOriginal;
  const bool Plain = ShowsAsPlain(FMsg, O.PreferHtml);
  const std::string Page = BuildWebPage(FMsg, O, Plain, Dark);
  FWv->SetReadyScript("tovan-page", PageScript(Dark && !Plain), AppWorld);
  const QFont F = UiFont(Settings->FontName, Settings->FontSize + 1);
  FMailPage->SetDefaultFonts(QFontInfo(F).family(), QStringLiteral("Noto Sans Mono"),
                             std::max(9, (F.pointSize() * 4 + 2) / 3));
  FPendingPage = QByteArray::fromStdString(Page);
  FPendingRemote = FAllowImages || !O.BlockRemoteImages;
  if (!FWvReady) return;  // WvAfterCreated shows it
  FMailPage->Show(FPendingPage, FPendingRemote);
  FOwnPage = ToStd(FMailPage->PagePath());
  FPendingPage.clear();
}

void TMailView::RenderLight(bool Dark) {
  const TThemeColors& C = Settings->Colors;
  QPalette P = FHtmlPanel->palette();
  P.setColor(QPalette::Base, Dark ? ToQColor(C.Background) : QColor(Qt::white));
  P.setColor(QPalette::Text, Dark ? ToQColor(C.Text) : QColor(Qt::black));
  P.setColor(QPalette::Link, Dark ? ToQColor(C.Accent2) : QColor(Qt::blue));
  P.setColor(QPalette::LinkVisited, Dark ? ToQColor(C.Accent2) : QColor(128, 0, 128));
  FHtmlPanel->setPalette(P);
  FHtmlPanel->document()->setDefaultStyleSheet(
      QString("a{color:%1;}").arg(Dark ? QStr(ColorToHex(C.Accent2)) : QString("#0000ee")));
  FHtmlPanel->setHtml(QString::fromStdString(BuildViewHtml()));
  BodyLoaded();
}

void TMailView::ShowBodyControl(bool Show) {
  FHtmlPanel->setVisible(Show && FUseIPro);
  FWvParent->setVisible(Show && !FUseIPro);
  if (Show && !FUseIPro && FWvReady) FWvParent->UpdateSize();
}

// ---- web view events ----

void TMailView::WvAfterCreated() {
  FWvReady = true;
  FWvParent->UpdateSize();
  if (FWv->View()) FWv->View()->setObjectName("WebRenderer");
  if (!FPendingPage.isEmpty()) {
    FMailPage->Show(FPendingPage, FPendingRemote);
    FOwnPage = ToStd(FMailPage->PagePath());
    FPendingPage.clear();
  }
}

void TMailView::WvUnavailable() {
  FUseIPro = true;
  if (FHasMsg) {
    ShowBodyControl(true);
    RenderBody();
  }
}

void TMailView::WvLoadFinished(bool Ok) {
  if (FBodyReady || FOwnPage.empty()) return;
  FWv->ClearHistory();  // one message after another must not pile up pages to go back to
  // Shows the page even if the page script could not run.
  if (Ok) FWv->RunScript("if (document.body) document.body.style.opacity = '1';", AppWorld);
  BodyLoaded();
}

void TMailView::BodyLoaded() {
  FBodyReady = true;
  if (OnBodyLoaded) OnBodyLoaded();
}

void TMailView::WvNavStarting(TWVNavigationStartingArgs& A) {
  const std::string U = ToStd(A.URI);
  const bool Ours = StartsNoCase(U, "tovan-view:");
  if (A.MainFrame && Ours && IsOwnPage(U, FOwnPage)) return;  // the page itself, or a place in it
  A.Cancel = true;
  if (!A.MainFrame || !A.UserClick) return;  // frames, refreshes and redirects go nowhere
  QueueLink(Ours ? SalvageFileLink(U) : ClickTarget(U));
}

void TMailView::WvNewWindow(TWVNewWindowRequestedArgs& A) {
  A.Handled = true;
  if (!A.UserInitiated) return;
  const std::string U = ToStd(A.URI);
  QueueLink(StartsNoCase(U, "tovan-view:") ? SalvageFileLink(U) : ClickTarget(U));
}

void TMailView::QueueLink(const std::string& URL) {
  if (URL.empty()) return;
  FPendingLink = URL;
  QTimer::singleShot(0, this, [this] { OpenLinkAsync(); });
}

void TMailView::OpenLinkAsync() {
  const std::string L = FPendingLink;
  FPendingLink.clear();
  if (L.empty()) return;
  if (StartsNoCase(L, "mailto:")) {
    if (OnAction) OnAction(this, vaMailto, L.substr(7));
    return;
  }
  if (StartsNoCase(L, "http://") || StartsNoCase(L, "https://")) OpenExternal(L);
}

void TMailView::HotClick(const QUrl& U) {
  FPendingLink = ClickTarget(ToStd(U.toString(QUrl::FullyEncoded)));
  OpenLinkAsync();
}

// ---- images and parts ----

bool TMailView::FindPart(const QString& Id, QByteArray& Mime, QByteArray& Data) const {
  std::string Key = ToStd(Id);
  if (!Key.empty() && Key.front() == '<' && Key.back() == '>') Key = Key.substr(1, Key.size() - 2);
  const TAttachment* Found = nullptr;
  const std::string Prefix = CidToken(0).substr(0, CidToken(0).size() - 1);
  if (Key.rfind(Prefix, 0) == 0) {
    const std::string N = Key.substr(Prefix.size());
    if (!N.empty() && N.size() < 9 && N.find_first_not_of("0123456789") == std::string::npos) {
      const size_t I = std::stoul(N);
      if (I < FMsg.Attachments.size()) Found = &FMsg.Attachments[I];
    }
  }
  if (!Found) {
    for (const auto& A : FMsg.Attachments)
      if (!A.ContentID.empty() && QString::fromStdString(A.ContentID).compare(QString::fromStdString(Key), Qt::CaseInsensitive) == 0) {
        Found = &A;
        break;
      }
  }
  if (!Found || Found->Data.empty()) return false;
  // Parts are only ever shown as pictures: a part claiming another type is served as bytes.
  std::string Type = Found->MimeType;
  if (Type.rfind("image/", 0) != 0) Type = GuessMime(Found->FileName);
  Mime = QByteArray::fromStdString(Type.rfind("image/", 0) == 0 ? Type : "application/octet-stream");
  Data = QByteArray::fromStdString(Found->Data);
  return true;
}

QByteArray TMailView::GetImage(const QUrl& U) {
  const QString S = U.toString(QUrl::FullyEncoded);
  const int Cid = S.indexOf("cid:", 0, Qt::CaseInsensitive);
  if (Cid >= 0) {
    QByteArray Mime, Data;
    FindPart(QUrl::fromPercentEncoding(S.mid(Cid + 4).toUtf8()), Mime, Data);
    return Data;
  }
  const bool Remote = S.startsWith("http://", Qt::CaseInsensitive) || S.startsWith("https://", Qt::CaseInsensitive);
  if (!Remote || !(FAllowImages || !Settings->BlockRemoteImages)) return {};
  auto It = FImages.find(S);
  if (It != FImages.end()) return *It;
  FetchAllowedImage(U);
  return {};
}

// The light renderer lays out at once; an allowed remote image arrives later and the page is laid
// out again, so the window never waits on the network.
void TMailView::FetchAllowedImage(const QUrl& U) {
  if (!FNet) FNet = new QNetworkAccessManager(this);
  const QString Key = U.toString(QUrl::FullyEncoded);
  if (FImages.contains(Key) || FImages.size() >= MaxLightImages) return;
  FImages.insert(Key, QByteArray());  // asked once
  QNetworkRequest R(U);
  R.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  R.setTransferTimeout(Settings->TimeoutSec > 0 ? Settings->TimeoutSec * 1000 : 30000);
  QNetworkReply* Reply = FNet->get(R);
  const int Serial = FMsgSerial;
  connect(Reply, &QNetworkReply::downloadProgress, Reply, [Reply](qint64 Got, qint64) {
    if (Got > MaxLightImageBytes) Reply->abort();
  });
  connect(Reply, &QNetworkReply::finished, this, [this, Reply, Key, Serial] {
    Reply->deleteLater();
    if (Serial != FMsgSerial || Reply->error() != QNetworkReply::NoError) return;
    const QByteArray Data = Reply->readAll();
    if (Data.isEmpty() || Data.size() > MaxLightImageBytes) return;
    FImages.insert(Key, Data);
    if (FRelayoutQueued) return;
    FRelayoutQueued = true;
    QTimer::singleShot(100, this, [this, Serial] {
      FRelayoutQueued = false;
      if (!FUseIPro || !FHasMsg || Serial != FMsgSerial) return;
      const int Scroll = FHtmlPanel->verticalScrollBar()->value();
      RenderBody();
      FHtmlPanel->verticalScrollBar()->setValue(Scroll);
    });
  });
}
