// platform/webengine/MailProfile.cpp — the mail pages' profile: nothing on disk, scripts and file
// access off, the page and its inline parts served from memory through the program's schemes, and
// every request for remote content filtered.
#include <QUrl>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>

#include "platform/webengine/WebEngine.h"
#include "platform/webview/MailPage.h"

// Builds the closed environment in which mail is shown: two private schemes answered from memory
// and a filter on requests. The schemes are registered once, before the application object exists;
// TMailProfile then installs one handler for both and the filter on its own profile. The handler
// asks the TWVMailSource for the page or part, while the filter asks it whether remote content is
// allowed and tells it what was blocked. Handler and filter keep a bare pointer to that source, so
// it must outlive the profile.
void RegisterMailSchemes() {
  static bool Done = false;
  if (Done) return;
  Done = true;
  // Local and secure: with remote access off such a page reaches no network by itself, and the
  // filter below stops what remains.
  const auto Flags = QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalScheme |
                     QWebEngineUrlScheme::LocalAccessAllowed;
  QWebEngineUrlScheme Page(MailPageScheme);
  Page.setSyntax(QWebEngineUrlScheme::Syntax::Host);
  Page.setFlags(Flags);
  QWebEngineUrlScheme::registerScheme(Page);
  QWebEngineUrlScheme Part(MailPartScheme);
  // Path syntax has no host: everything after the colon is the path, which the handler reads as
  // the part's id. The page scheme has a host in front of its path.
  Part.setSyntax(QWebEngineUrlScheme::Syntax::Path);
  Part.setFlags(Flags);
  QWebEngineUrlScheme::registerScheme(Part);
}

namespace {

class TMailSchemes : public QWebEngineUrlSchemeHandler {
public:
  TMailSchemes(TWVMailSource* Source, QObject* Owner) : QWebEngineUrlSchemeHandler(Owner), FSource(Source) {}

  void requestStarted(QWebEngineUrlRequestJob* Job) override {
    const QUrl U = Job->requestUrl();
    QByteArray Type, Data;
    if (U.scheme() == MailPageScheme) {
      if (!FSource->FindPage(U.path(), Data)) return Job->fail(QWebEngineUrlRequestJob::UrlNotFound);
      return ReplyFromMemory(Job, "text/html;charset=utf-8", Data);
    }
    // Taking the path fully encoded and decoding it once restores the id exactly: "a%2Fb" becomes
    // "a/b", and "a%2541" becomes "a%41", not "aA".
    const QString Id = QUrl::fromPercentEncoding(U.path(QUrl::FullyEncoded).toUtf8());
    if (!FSource->ServePart(Id, Type, Data)) return Job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    // A part without a type is served as plain bytes, so it is not taken for HTML.
    ReplyFromMemory(Job, Type.isEmpty() ? QByteArray("application/octet-stream") : Type, Data);
  }

private:
  TWVMailSource* FSource;
};

class TMailFilter : public QWebEngineUrlRequestInterceptor {
public:
  TMailFilter(TWVMailSource* Source, QObject* Owner) : QWebEngineUrlRequestInterceptor(Owner), FSource(Source) {}

  void interceptRequest(QWebEngineUrlRequestInfo& Info) override {
    const QString S = Info.requestUrl().scheme().toLower();
    if (S == MailPageScheme || S == MailPartScheme || S == "data" || S == "about" || S == "blob") return;
    const bool Remote = S == "http" || S == "https";
    // Permission covers just the passive kinds below. An https image passes, but an https script
    // or frame reaches the default case and is blocked and counted like any other remote request.
    if (Remote && FSource->RemoteAllowed()) {
      switch (Info.resourceType()) {
        case QWebEngineUrlRequestInfo::ResourceTypeImage:
        case QWebEngineUrlRequestInfo::ResourceTypeStylesheet:
        case QWebEngineUrlRequestInfo::ResourceTypeFontResource:
        case QWebEngineUrlRequestInfo::ResourceTypeMedia:
          return;
        default:
          break;
      }
    }
    Info.block(true);
    // Only network schemes are reported to the source; a blocked file: address, for one, is
    // refused without being counted.
    if (Remote || S == "ws" || S == "wss" || S == "ftp") FSource->Blocked();
  }

private:
  TWVMailSource* FSource;
};

class TMailProfile : public QObject, public TWVMailProfile {
public:
  TMailProfile(TWVMailSource* Source, QObject* Owner) : QObject(Owner) {
    FProfile = new QWebEngineProfile(this);  // off the record: nothing written to disk
    FProfile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    FProfile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    // One handler serves both schemes and tells them apart by the scheme of the request.
    auto* Schemes = new TMailSchemes(Source, this);
    FProfile->installUrlSchemeHandler(MailPageScheme, Schemes);
    FProfile->installUrlSchemeHandler(MailPartScheme, Schemes);
    FProfile->setUrlRequestInterceptor(new TMailFilter(Source, this));
    QWebEngineSettings* S = FProfile->settings();
    ShutPageSettings(S);
    // ShutPageSettings leaves JavaScript as it is, so each profile sets it for itself; for mail it
    // is off.
    S->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    S->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, false);
    S->setAttribute(QWebEngineSettings::AllowGeolocationOnInsecureOrigins, false);
    S->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, true);
  }

  QObject* Profile() const override { return FProfile; }

  void SetRemoteUrlsAllowed(bool On) override {
    // This is called for every mail shown, so an unchanged value is not set again.
    if (FProfile->settings()->testAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls) != On)
      FProfile->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, On);
  }

  // These are defaults: they apply where a mail names no font or size of its own. Proportional and
  // fixed text get the same size.
  void SetDefaultFonts(const QString& Sans, const QString& Fixed, int SizePx) override {
    QWebEngineSettings* S = FProfile->settings();
    S->setFontFamily(QWebEngineSettings::StandardFont, Sans);
    S->setFontFamily(QWebEngineSettings::SansSerifFont, Sans);
    S->setFontFamily(QWebEngineSettings::FixedFont, Fixed);
    S->setFontSize(QWebEngineSettings::DefaultFontSize, SizePx);
    S->setFontSize(QWebEngineSettings::DefaultFixedFontSize, SizePx);
  }

private:
  QWebEngineProfile* FProfile;
};

}  // namespace

TWVMailProfile* NewMailProfile(TWVMailSource* Source, QObject* Owner) { return new TMailProfile(Source, Owner); }
