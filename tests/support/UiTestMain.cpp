// UiTestMain.cpp — UI test programs: a private HOME, the web view's runtime and a QApplication.
#include <gtest/gtest.h>

#include <QApplication>

#include "TestSupport.h"
#include "platform/thread/Worker.h"
#include "platform/webview/WebView.h"
#include "uMain.h"


int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();  // test discovery needs no screen
  static TTempDir Home;
  UseIsolatedHome(Home.Path());
  GlobalWebView2Loader = new TWVLoader();
  GlobalWebView2Loader->UserDataFolder = QString::fromStdString(Home.Path() + "/WebView2");
  GlobalWebView2Loader->StartWebView2();
  QApplication App(argc, argv);
  UseQtEventLoopForSynchronize();  // as the program does: workers' steps run from the event loop
  TMainForm::FirstRunWork = false;  // no welcome over an empty store; the lifecycle tests turn it on
  GlobalWebView2Loader->CreateProfile();
  const int Rc = RUN_ALL_TESTS();
  delete GlobalWebView2Loader;
  GlobalWebView2Loader = nullptr;
  return Rc;
}
