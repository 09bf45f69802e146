// platform/webview/MailPage.cpp — the mail page's profile, schemes and request filter.
#include "platform/webview/MailPage.h"

#include <QBuffer>
#include <QUrl>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>

#include "platform/webview/WebView.h"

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
  Part.setSyntax(QWebEngineUrlScheme::Syntax::Path);
  Part.setFlags(Flags);
  QWebEngineUrlScheme::registerScheme(Part);
}

class TWVMailSchemes : public QWebEngineUrlSchemeHandler {
public:
  explicit TWVMailSchemes(TWVMailPage* Owner) : QWebEngineUrlSchemeHandler(Owner), FOwner(Owner) {}

  void requestStarted(QWebEngineUrlRequestJob* Job) override {
    const QUrl U = Job->requestUrl();
    if (U.scheme() == MailPageScheme) {
      if (U.path() != "/" + FOwner->FPath || FOwner->FPath.isEmpty()) return Job->fail(QWebEngineUrlRequestJob::UrlNotFound);
      return Reply(Job, "text/html;charset=utf-8", FOwner->FHtml);
    }
    TWVPart Part;
    const QString Id = QUrl::fromPercentEncoding(U.path(QUrl::FullyEncoded).toUtf8());
    if (!FOwner->FindPart || !FOwner->FindPart(Id, Part)) return Job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    Reply(Job, Part.MimeType.isEmpty() ? QByteArray("application/octet-stream") : Part.MimeType, Part.Data);
  }

private:
  static void Reply(QWebEngineUrlRequestJob* Job, const QByteArray& Type, const QByteArray& Data) {
    auto* B = new QBuffer(Job);
    B->setData(Data);
    B->open(QIODevice::ReadOnly);
    Job->reply(Type, B);
  }
  TWVMailPage* FOwner;
};

class TWVMailFilter : public QWebEngineUrlRequestInterceptor {
public:
  explicit TWVMailFilter(TWVMailPage* Owner) : QWebEngineUrlRequestInterceptor(Owner), FOwner(Owner) {}

  void interceptRequest(QWebEngineUrlRequestInfo& Info) override {
    const QString S = Info.requestUrl().scheme().toLower();
    if (S == MailPageScheme || S == MailPartScheme || S == "data" || S == "about" || S == "blob") return;
    const bool Remote = S == "http" || S == "https";
    if (Remote && FOwner->FAllowRemote.load()) {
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
    if (Remote || S == "ws" || S == "wss" || S == "ftp") FOwner->Blocked();
  }

private:
  TWVMailPage* FOwner;
};

TWVMailPage::TWVMailPage(TWVBrowser* Browser, QObject* Owner) : QObject(Owner), FBrowser(Browser) {
  FProfile = new QWebEngineProfile(this);  // off the record: nothing written to disk
  FProfile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
  FProfile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
  FSchemes = new TWVMailSchemes(this);
  FProfile->installUrlSchemeHandler(MailPageScheme, FSchemes);
  FProfile->installUrlSchemeHandler(MailPartScheme, FSchemes);
  FFilter = new TWVMailFilter(this);
  FProfile->setUrlRequestInterceptor(FFilter);
  QWebEngineSettings* S = FProfile->settings();
  S->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
  S->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
  S->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
  S->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
  S->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
  S->setAttribute(QWebEngineSettings::LocalStorageEnabled, false);
  S->setAttribute(QWebEngineSettings::PluginsEnabled, false);
  S->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
  S->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
  S->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
  S->setAttribute(QWebEngineSettings::HyperlinkAuditingEnabled, false);
  S->setAttribute(QWebEngineSettings::DnsPrefetchEnabled, false);
  S->setAttribute(QWebEngineSettings::WebGLEnabled, false);
  S->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, false);
  S->setAttribute(QWebEngineSettings::AllowRunningInsecureContent, false);
  S->setAttribute(QWebEngineSettings::AllowGeolocationOnInsecureOrigins, false);
  S->setAttribute(QWebEngineSettings::ScreenCaptureEnabled, false);
  S->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, true);
  Browser->SetProfile(FProfile);
  Browser->SetFramesAsk(true);
  Browser->SetQuietConsole(true);  // every blocked tracker would print a line
}

TWVMailPage::~TWVMailPage() {
  if (FBrowser) FBrowser->ReleasePage();
}

void TWVMailPage::Show(const QByteArray& Html, bool AllowRemote) {
  FHtml = Html;
  FPath = QStringLiteral("tovanmail/view/bericht%1.html").arg(++FSerial);
  FAllowRemote = AllowRemote;
  FBlocked = 0;
  if (FProfile->settings()->testAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls) != AllowRemote)
    FProfile->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, AllowRemote);
  if (FBrowser) FBrowser->Navigate(PageUrl());
}

void TWVMailPage::SetDefaultFonts(const QString& Sans, const QString& Fixed, int SizePx) {
  // A settings change is sent to every renderer: only real changes are made.
  const QString Key = Sans + "|" + Fixed + "|" + QString::number(SizePx);
  if (Key == FFonts) return;
  FFonts = Key;
  QWebEngineSettings* S = FProfile->settings();
  S->setFontFamily(QWebEngineSettings::StandardFont, Sans);
  S->setFontFamily(QWebEngineSettings::SansSerifFont, Sans);
  S->setFontFamily(QWebEngineSettings::FixedFont, Fixed);
  S->setFontSize(QWebEngineSettings::DefaultFontSize, SizePx);
  S->setFontSize(QWebEngineSettings::DefaultFixedFontSize, SizePx);
}

QString TWVMailPage::PageUrl() const { return QString(MailPageScheme) + "://mail/" + FPath; }

QString TWVMailPage::PagePath() const { return FPath; }

void TWVMailPage::Blocked() {
  const int N = ++FBlocked;
  QMetaObject::invokeMethod(this, [this, N] {
    if (OnBlocked) OnBlocked(N);
  }, Qt::QueuedConnection);
}
