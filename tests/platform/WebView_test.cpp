// The embedded web view as its hosts use it: creation by polling, navigation, scripts and the
// events for navigations, new windows and messages posted by the page.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QVBoxLayout>

#include "TestSupport.h"
#include "platform/webview/WebView.h"

namespace {

const char* const TestPage = R"HTML(<!doctype html>
<html><head><meta charset="utf-8"><title>Testpagina</title></head>
<body><p>Hallo</p>
<script>window.chrome.webview.postMessage("ready:é𝄞");</script>
</body></html>)HTML";

// A host as the viewer and the editor build it: a widget with a window parent and a browser.
struct THost {
  QWidget Widget;
  TWVWindowParent* Parent;
  TWVBrowser Browser;
  TWVBrowserCreator* Creator;
  bool Created = false, Unavailable = false;
  QStringList Messages, Navigations, NewWindows;
  QString CancelPrefix = "https://blocked.invalid/";

  explicit THost(bool RequireVisible) {
    new QVBoxLayout(&Widget);
    Widget.resize(400, 300);
    Parent = new TWVWindowParent(&Widget);
    Creator = new TWVBrowserCreator(Parent, &Browser, 100, RequireVisible);
    Creator->OnUnavailable = [this] { Unavailable = true; };
    Browser.OnAfterCreated = [this] { Created = true; };
    Browser.OnWebMessageReceived = [this](const TWVWebMessageReceivedArgs& A) { Messages << A.WebMessageAsString; };
    Browser.OnNavigationStarting = [this](TWVNavigationStartingArgs& A) {
      Navigations << A.URI;
      if (A.URI.startsWith(CancelPrefix)) A.Cancel = true;
    };
    Browser.OnNewWindowRequested = [this](TWVNewWindowRequestedArgs& A) {
      NewWindows << A.URI;
      EXPECT_TRUE(A.Handled);
    };
  }
};

}  // namespace

TEST(WebView, PageRoundTripThroughEveryOperationAndEvent) {
  if (!WebViewAvailable()) GTEST_SKIP() << GlobalWebView2Loader->ErrorMessage().toStdString();
  TTempDir Dir;
  WriteFile(Dir.File("page.html"), TestPage);

  THost H(true);
  H.Creator->Start();
  // An editor-style host waits until it is visible.
  for (int I = 0; I < 5; ++I) QApplication::processEvents(QEventLoop::AllEvents, 50);
  EXPECT_FALSE(H.Browser.Created());
  H.Widget.show();
  ASSERT_TRUE(ProcessUntil([&] { return H.Created; }));
  EXPECT_FALSE(H.Creator->Active());

  const QString Url = FileUrlFromPath(QString::fromStdString(Dir.File("page.html")));
  H.Browser.Navigate(Url);
  ASSERT_TRUE(ProcessUntil([&] { return H.Messages.contains(QString::fromUtf8("ready:é𝄞")); })) << H.Messages.join("|").toStdString();
  EXPECT_EQ(H.Navigations.value(0), Url);
  EXPECT_EQ(H.Browser.View()->size(), H.Parent->size());

  // A script posts back through the same channel; non-strings arrive as JSON.
  H.Browser.ExecuteScript("window.chrome.webview.postMessage('title:' + document.title);"
                          "window.chrome.webview.postMessage({a: 1});");
  ASSERT_TRUE(ProcessUntil([&] { return H.Messages.contains("title:Testpagina") && H.Messages.contains("{\"a\":1}"); }));

  // A cancelled navigation leaves the page where it is.
  H.Browser.ExecuteScript("location.href = 'https://blocked.invalid/x';");
  ASSERT_TRUE(ProcessUntil([&] { return H.Navigations.contains("https://blocked.invalid/x"); }));
  H.Browser.ExecuteScript("window.chrome.webview.postMessage('still:' + location.protocol);");
  ASSERT_TRUE(ProcessUntil([&] { return H.Messages.contains("still:file:"); }));

  // A new window is only reported, never opened.
  H.Browser.ExecuteScript("window.open('https://popup.invalid/y');");
  ASSERT_TRUE(ProcessUntil([&] { return H.NewWindows.contains("https://popup.invalid/y"); }));
}

// Switched off, or a web engine module that is missing or no library: the loader reports why and
// every host takes its fallback, as it does without any loader.
TEST(WebView, UnusableRuntimeSendsHostsToTheirFallback) {
  TTempDir Dir;
  WriteFile(Dir.File("junk.so"), "not a library");
  struct TCase {
    const char* Name;
    bool SwitchedOff;
    std::string Module;
    const char* Says;
  } Cases[] = {
      {"switched off", true, "", "switched off"},
      {"missing module", false, Dir.File("none.so"), "module was not found"},
      {"module no library", false, Dir.File("junk.so"), "module could not be loaded"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    if (C.SwitchedOff) qputenv(NoWebViewEnv, "1");
    TWVLoader Off;
    Off.ModuleFile = QString::fromStdString(C.Module);
    EXPECT_FALSE(Off.StartWebView2());
    qunsetenv(NoWebViewEnv);
    EXPECT_TRUE(Off.InitializationError());
    EXPECT_NE(Off.ErrorMessage().indexOf(C.Says), -1) << Off.ErrorMessage().toStdString();
    Off.CreateProfile();
    EXPECT_FALSE(Off.Initialized());

    TWVLoader* Saved = GlobalWebView2Loader;
    GlobalWebView2Loader = &Off;
    THost H(false);
    H.Widget.show();
    H.Creator->Start();
    EXPECT_TRUE(ProcessUntil([&] { return H.Unavailable; }, 5000));
    EXPECT_FALSE(H.Browser.Created());
    GlobalWebView2Loader = nullptr;
    H.Unavailable = false;
    H.Creator->Start();
    EXPECT_TRUE(ProcessUntil([&] { return H.Unavailable; }, 5000));  // no loader at all: the same
    GlobalWebView2Loader = Saved;
  }
}
