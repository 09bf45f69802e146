// platform/webview/EditorPage.cpp — the profile, scheme and request filter of the program's own pages.
#include "platform/webview/EditorPage.h"

#include <QBuffer>
#include <QRandomGenerator>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>
#include <map>

#include "platform/webview/WebView.h"

namespace {

struct TServedPage {
  QByteArray Html;
  bool AllowRemote = false;
  int Blocked = 0;
};

// Every page served now, by path ("/<name>.html"). All on the interface thread.
std::map<QString, TServedPage>& Served() {
  static std::map<QString, TServedPage> M;
  return M;
}

TServedPage* PageOf(const QUrl& U) {
  if (U.scheme() != EditorPageScheme) return nullptr;
  auto It = Served().find(U.path());
  return It == Served().end() ? nullptr : &It->second;
}

class TEditorSchemes : public QWebEngineUrlSchemeHandler {
public:
  using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
  void requestStarted(QWebEngineUrlRequestJob* Job) override {
    const TServedPage* P = PageOf(Job->requestUrl());
    if (!P) return Job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    auto* B = new QBuffer(Job);
    B->setData(P->Html);
    B->open(QIODevice::ReadOnly);
    Job->reply("text/html;charset=utf-8", B);
  }
};

class TEditorFilter : public QWebEngineUrlRequestInterceptor {
public:
  using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
  void interceptRequest(QWebEngineUrlRequestInfo& Info) override {
    const QString S = Info.requestUrl().scheme().toLower();
    if (S == EditorPageScheme || S == "data" || S == "blob" || S == "about") return;
    TServedPage* P = PageOf(Info.firstPartyUrl());
    if ((S == "http" || S == "https") && P && P->AllowRemote &&
        Info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeImage)
      return;
    Info.block(true);  // file:, qrc:, remote pages, scripts, frames: never
    if (P) ++P->Blocked;
  }
};

QWebEngineProfile* SharedProfile() {
  static QPointer<QWebEngineProfile> Profile;
  if (Profile) return Profile;
  // Off the record: nothing of what is written reaches the disk. Owned by the loader, so it goes
  // after every page made with it.
  Profile = new QWebEngineProfile(GlobalWebView2Loader);
  Profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
  Profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
  Profile->setSpellCheckEnabled(false);
  Profile->installUrlSchemeHandler(EditorPageScheme, new TEditorSchemes(Profile));
  Profile->setUrlRequestInterceptor(new TEditorFilter(Profile));
  QWebEngineSettings* St = Profile->settings();
  St->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
  St->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
  St->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
  St->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
  St->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
  St->setAttribute(QWebEngineSettings::LocalStorageEnabled, false);
  St->setAttribute(QWebEngineSettings::PluginsEnabled, false);
  St->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
  St->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
  St->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
  St->setAttribute(QWebEngineSettings::HyperlinkAuditingEnabled, false);
  St->setAttribute(QWebEngineSettings::DnsPrefetchEnabled, false);
  St->setAttribute(QWebEngineSettings::WebGLEnabled, false);
  St->setAttribute(QWebEngineSettings::AllowRunningInsecureContent, false);
  St->setAttribute(QWebEngineSettings::ScreenCaptureEnabled, false);
  return Profile;
}

}  // namespace

QString RandomHex128() {
  quint32 W[4];
  QRandomGenerator::system()->fillRange(W);
  QString S;
  for (quint32 X : W) S += QString::number(X, 16).rightJustified(8, '0');
  return S;
}

void RegisterEditorScheme() {
  static bool Done = false;
  if (Done) return;
  Done = true;
  // Local and secure, without local file access: such a page reaches neither files nor the
  // network by itself, and the filter stops what remains.
  QWebEngineUrlScheme S(EditorPageScheme);
  S.setSyntax(QWebEngineUrlScheme::Syntax::Host);
  S.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalScheme);
  QWebEngineUrlScheme::registerScheme(S);
}

TWVEditorPage::TWVEditorPage(TWVBrowser* Browser, QObject* Owner) : QObject(Owner), FBrowser(Browser) {
  if (GlobalWebView2Loader && GlobalWebView2Loader->Initialized()) Browser->SetProfile(SharedProfile());
}

TWVEditorPage::~TWVEditorPage() { Forget(); }

void TWVEditorPage::Forget() {
  if (!FPath.isEmpty()) Served().erase(FPath);
  FPath.clear();
}

void TWVEditorPage::Show(const QByteArray& Html, bool Scripts) {
  const bool Allow = AllowRemoteImages();
  Forget();
  FPath = "/" + RandomHex128() + ".html";
  Served()[FPath] = TServedPage{Html, Allow, 0};
  if (!FBrowser || !FBrowser->View()) return;
  QWebEngineSettings* St = FBrowser->View()->page()->settings();
  St->setAttribute(QWebEngineSettings::JavascriptEnabled, Scripts);
  St->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, Allow);
  FBrowser->Navigate(PageUrl());
}

void TWVEditorPage::SetAllowRemoteImages(bool Allow) {
  if (FPath.isEmpty()) {
    // Remembered for the first page.
    FPath = "/" + RandomHex128() + ".html";
    Served()[FPath] = TServedPage{};
  }
  Served()[FPath].AllowRemote = Allow;
  if (FBrowser && FBrowser->View())
    FBrowser->View()->page()->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, Allow);
}

bool TWVEditorPage::AllowRemoteImages() const {
  auto It = Served().find(FPath);
  return It != Served().end() && It->second.AllowRemote;
}

QString TWVEditorPage::PageUrl() const { return FPath.isEmpty() ? QString() : QString(EditorPageScheme) + "://page" + FPath; }

bool TWVEditorPage::IsOwnPage(const QString& Url) const {
  if (FPath.isEmpty()) return false;
  const QUrl U(Url);
  return U.scheme() == EditorPageScheme && U.host() == "page" && U.path() == FPath;
}

int TWVEditorPage::BlockedRequests() const {
  auto It = Served().find(FPath);
  return It == Served().end() ? 0 : It->second.Blocked;
}
