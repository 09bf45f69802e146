// platform/webview/EditorPage.cpp — the program's own pages, served to their shared profile in the
// web engine module.
#include "platform/webview/EditorPage.h"

#include <QRandomGenerator>
#include <QUrl>
#include <map>

#include "platform/webview/WebView.h"

namespace {

// Serves the program's own pages from one map in memory, keyed by a random path. Each
// TWVEditorPage owns at most one entry, which holds its HTML, its permission for remote images and
// its count of blocked requests. Show replaces the entry and then navigates; the shared profile's
// handler and filter look the path up in the same map. A forgotten path is therefore no longer
// found, gets no images and counts nothing.
struct TServedPage {
  QByteArray Html;
  bool AllowRemote = false;
  int Blocked = 0;
};

// Every page served now, by path ("/<name>.html"). All on the interface thread.
class TServedPages : public TWVEditorSource {
public:
  std::map<QString, TServedPage> Pages;

  bool FindPage(const QString& Path, QByteArray& Html) override {
    auto It = Pages.find(Path);
    if (It == Pages.end()) return false;
    Html = It->second.Html;
    return true;
  }
  bool RemoteImagesAllowed(const QString& Path) override {
    auto It = Pages.find(Path);
    return It != Pages.end() && It->second.AllowRemote;
  }
  void Blocked(const QString& Path) override {
    if (auto It = Pages.find(Path); It != Pages.end()) ++It->second.Blocked;
  }
};

TServedPages& Served() {
  static TServedPages S;
  return S;
}

QObject* SharedProfile() {
  // Turns null when the loader deletes the profile, so a later call makes a new one instead of
  // returning a dead pointer.
  static QPointer<QObject> Profile;
  if (Profile) return Profile;
  // Owned by the loader, so it goes after every page made with it.
  Profile = GlobalWebView2Loader->Engine()->CreateEditorProfile(&Served(), GlobalWebView2Loader);
  return Profile;
}

}  // namespace

QString RandomHex128() {
  quint32 W[4];
  QRandomGenerator::system()->fillRange(W);
  QString S;
  // Padding keeps the length fixed: 0xab gives "000000ab", and four words give 32 digits.
  for (quint32 X : W) S += QString::number(X, 16).rightJustified(8, '0');
  return S;
}

TWVEditorPage::TWVEditorPage(TWVBrowser* Browser, QObject* Owner) : QObject(Owner), FBrowser(Browser) {
  if (GlobalWebView2Loader && GlobalWebView2Loader->Initialized()) Browser->SetProfile(SharedProfile());
}

TWVEditorPage::~TWVEditorPage() { Forget(); }

void TWVEditorPage::Forget() {
  if (!FPath.isEmpty()) Served().Pages.erase(FPath);
  FPath.clear();
}

void TWVEditorPage::Show(const QByteArray& Html, bool Scripts) {
  // Read before Forget, which erases the entry that holds the permission; the new page inherits
  // it.
  const bool Allow = AllowRemoteImages();
  Forget();
  FPath = "/" + RandomHex128() + ".html";
  // The entry must be in place before Navigate, since the handler looks it up when the request
  // arrives.
  Served().Pages[FPath] = TServedPage{Html, Allow, 0};
  if (!FBrowser || !FBrowser->View()) return;
  FBrowser->SetPageScripts(Scripts);
  FBrowser->SetPageRemoteUrls(Allow);
  FBrowser->Navigate(PageUrl());
}

void TWVEditorPage::SetAllowRemoteImages(bool Allow) {
  if (FPath.isEmpty()) {
    // Remembered for the first page.
    FPath = "/" + RandomHex128() + ".html";
    Served().Pages[FPath] = TServedPage{};
  }
  Served().Pages[FPath].AllowRemote = Allow;
  if (FBrowser) FBrowser->SetPageRemoteUrls(Allow);
}

bool TWVEditorPage::AllowRemoteImages() const { return Served().RemoteImagesAllowed(FPath); }

QString TWVEditorPage::PageUrl() const { return FPath.isEmpty() ? QString() : QString(EditorPageScheme) + "://page" + FPath; }

bool TWVEditorPage::IsOwnPage(const QString& Url) const {
  if (FPath.isEmpty()) return false;
  const QUrl U(Url);
  // The fragment is not compared, so a jump to "#top" within the page still counts as this page.
  return U.scheme() == EditorPageScheme && U.host() == "page" && U.path() == FPath;
}

int TWVEditorPage::BlockedRequests() const {
  auto It = Served().Pages.find(FPath);
  return It == Served().Pages.end() ? 0 : It->second.Blocked;
}
