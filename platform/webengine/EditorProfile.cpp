// platform/webengine/EditorProfile.cpp — the profile, scheme and request filter of the program's own pages.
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
    ReplyFromMemory(Job, "text/html;charset=utf-8", Html);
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
  ShutPageSettings(St);
  St->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
  return Profile;
}
