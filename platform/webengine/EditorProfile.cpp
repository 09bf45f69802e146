// platform/webengine/EditorProfile.cpp — the profile, scheme and request filter of the program's own pages.
#include <QBuffer>
#include <QUrl>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>

#include "platform/webengine/WebEngine.h"
#include "platform/webview/EditorPage.h"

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

namespace {

// The path of a page of ours, or empty.
QString OwnPath(const QUrl& U) { return U.scheme() == EditorPageScheme ? U.path() : QString(); }

class TEditorSchemes : public QWebEngineUrlSchemeHandler {
public:
  TEditorSchemes(TWVEditorSource* Source, QObject* Owner) : QWebEngineUrlSchemeHandler(Owner), FSource(Source) {}
  void requestStarted(QWebEngineUrlRequestJob* Job) override {
    QByteArray Html;
    const QString Path = OwnPath(Job->requestUrl());
    if (Path.isEmpty() || !FSource->FindPage(Path, Html)) return Job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    auto* B = new QBuffer(Job);
    B->setData(Html);
    B->open(QIODevice::ReadOnly);
    Job->reply("text/html;charset=utf-8", B);
  }

private:
  TWVEditorSource* FSource;
};

class TEditorFilter : public QWebEngineUrlRequestInterceptor {
public:
  TEditorFilter(TWVEditorSource* Source, QObject* Owner) : QWebEngineUrlRequestInterceptor(Owner), FSource(Source) {}
  void interceptRequest(QWebEngineUrlRequestInfo& Info) override {
    const QString S = Info.requestUrl().scheme().toLower();
    if (S == EditorPageScheme || S == "data" || S == "blob" || S == "about") return;
    const QString Page = OwnPath(Info.firstPartyUrl());
    if ((S == "http" || S == "https") && !Page.isEmpty() && FSource->RemoteImagesAllowed(Page) &&
        Info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeImage)
      return;
    Info.block(true);  // file:, qrc:, remote pages, scripts, frames: never
    if (!Page.isEmpty()) FSource->Blocked(Page);
  }

private:
  TWVEditorSource* FSource;
};

}  // namespace

QObject* NewEditorProfile(TWVEditorSource* Source, QObject* Owner) {
  // Off the record: nothing of what is written reaches the disk.
  auto* Profile = new QWebEngineProfile(Owner);
  Profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
  Profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
  Profile->setSpellCheckEnabled(false);
  Profile->installUrlSchemeHandler(EditorPageScheme, new TEditorSchemes(Source, Profile));
  Profile->setUrlRequestInterceptor(new TEditorFilter(Source, Profile));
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
