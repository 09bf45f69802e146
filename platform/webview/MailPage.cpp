// platform/webview/MailPage.cpp — the mail page served to its profile in the web engine module.
#include "platform/webview/MailPage.h"

#include "platform/webview/WebView.h"

// Feeds one mail at a time to a browser through a mail profile of its own. Show stores the HTML
// and the permission, then navigates; the profile's handler and filter call back into FindPage,
// ServePart and Blocked for the content. The state must therefore be set before Navigate.
TWVMailPage::TWVMailPage(TWVBrowser* Browser, QObject* Owner) : QObject(Owner), FBrowser(Browser) {
  if (GlobalWebView2Loader && GlobalWebView2Loader->Engine()) {
    FProfile.reset(GlobalWebView2Loader->Engine()->CreateMailProfile(this, nullptr));
    Browser->SetProfile(FProfile->Profile());
  }
  Browser->SetFramesAsk(true);
  Browser->SetQuietConsole(true);  // every blocked tracker would print a line
}

TWVMailPage::~TWVMailPage() {
  // Members are destroyed after this body, so the browser lets go of its page while the profile
  // still exists.
  if (FBrowser) FBrowser->ReleasePage();
}

void TWVMailPage::Show(const QByteArray& Html, bool AllowRemote) {
  FHtml = Html;
  // A new number for each mail, such as "bericht1.html" and then "bericht2.html", makes requests
  // for the previous page fail in FindPage.
  FPath = QStringLiteral("tovanmail/view/bericht%1.html").arg(++FSerial);
  FAllowRemote = AllowRemote;
  FBlocked = 0;
  if (FProfile) FProfile->SetRemoteUrlsAllowed(AllowRemote);
  if (FBrowser) FBrowser->Navigate(PageUrl());
}

void TWVMailPage::SetDefaultFonts(const QString& Sans, const QString& Fixed, int SizePx) {
  // A settings change is sent to every renderer: only real changes are made.
  const QString Key = Sans + "|" + Fixed + "|" + QString::number(SizePx);
  if (Key == FFonts || !FProfile) return;
  FFonts = Key;
  FProfile->SetDefaultFonts(Sans, Fixed, SizePx);
}

QString TWVMailPage::PageUrl() const { return QString(MailPageScheme) + "://mail/" + FPath; }

QString TWVMailPage::PagePath() const { return FPath; }

bool TWVMailPage::FindPage(const QString& Path, QByteArray& Html) {
  if (FPath.isEmpty() || Path != "/" + FPath) return false;
  Html = FHtml;
  return true;
}

bool TWVMailPage::ServePart(const QString& Id, QByteArray& MimeType, QByteArray& Data) {
  TWVPart Part;
  if (!FindPart || !FindPart(Id, Part)) return false;
  MimeType = Part.MimeType;
  Data = Part.Data;
  return true;
}

void TWVMailPage::Blocked() {
  const int N = ++FBlocked;
  // Queued, so OnBlocked runs after the filter has returned; N keeps the count of this very
  // request.
  QMetaObject::invokeMethod(this, [this, N] {
    if (OnBlocked) OnBlocked(N);
  }, Qt::QueuedConnection);
}
