// EditorBench.cpp — typing into the composer's editor over a 1 MB quoted message: the time from a
// key to the page having taken it, as the host sees it (key event in, the page's key count read
// back), over 200 keys; and the time for Flush to bring the whole HTML back. The peer on the same
// content is a bare QWebEngineView with one content-editable element and nothing of the editor's
// work (no cleaning, no caret state, no linking of the host's copy), read with runJavaScript.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "platform/webview/WebView.h"
#include "uSettings.h"
#include "uWebEditor.h"

namespace {

// Typing is timed to the millisecond: the loop looks again after every millisecond of events.
bool WaitTight(const std::function<bool()>& Pred, int TimeoutMs = 30000) { return WaitFor(Pred, TimeoutMs, 1); }

// About Bytes of quoted mail: paragraphs with links, bold and a table now and then.
std::string QuotedMessage(size_t Bytes) {
  std::string Q = "<div class=\"tovanq\"><p style=\"color:#666666\">Op 1 januari schreef Anna:</p><blockquote>";
  for (int N = 0; Q.size() < Bytes; ++N) {
    Q += "<p>Alinea " + std::to_string(N) + ": Lorem ipsum dolor sit amet, <b>consectetur</b> adipiscing elit, sed do "
         "eiusmod tempor incididunt ut labore et dolore magna aliqua. Zie https://example.org/pagina/" +
         std::to_string(N) + " of mail anna@example.org.</p>";
    if (N % 20 == 0) Q += "<table><tr><td>cel</td><td><i>cel</i></td></tr></table>";
  }
  return Q + "</blockquote></div>";
}

QVariant Value(const std::function<void(const std::function<void(const QVariant&)>&)>& Run) {
  QVariant R;
  bool Done = false;
  Run([&](const QVariant& V) {
    R = V;
    Done = true;
  });
  WaitTight([&] { return Done; });
  return R;
}

// Types Count letters into W; each time waits until ReadKeys says the page has taken them all.
std::vector<double> TypeRoundTrips(QWidget* W, int Count, const std::function<int()>& ReadKeys) {
  std::vector<double> Ms;
  const int Start = ReadKeys();
  for (int I = 0; I < Count; ++I) {
    QElapsedTimer T;
    T.start();
    QTest::keyClick(W, char('a' + I % 26));
    while (ReadKeys() < Start + I + 1) {
      if (T.elapsed() > 5000) break;
    }
    Ms.push_back(T.nsecsElapsed() / 1e6);
  }
  return Ms;
}

}  // namespace

int main(int argc, char** argv) {
  int Keys = 200;
  size_t Bytes = 1 << 20;
  for (int I = 1; I + 1 < argc; ++I) {
    if (!strcmp(argv[I], "--keys")) Keys = std::stoi(argv[++I]);
    else if (!strcmp(argv[I], "--bytes")) Bytes = std::stoul(argv[++I]);
  }
  QTemporaryDir HomeDir;
  GlobalWebView2Loader = new TWVLoader();
  GlobalWebView2Loader->UserDataFolder = HomeDir.path() + "/WebView2";
  GlobalWebView2Loader->ModuleFile = TOVAN_WEBENGINE_MODULE_FILE;
  GlobalWebView2Loader->StartWebView2();
  QApplication App(argc, argv);
  GlobalWebView2Loader->CreateProfile();
  Settings = new TAppSettings();
  if (!TWebEditor::Available()) {
    std::printf("web view not available\n");
    return 1;
  }
  const std::string Quote = QuotedMessage(Bytes);
  std::printf("quoted message %.2f MB, %d keys\n", Quote.size() / 1048576.0, Keys);

  double OursKey, OursFlush, OursLoad;
  {
    QWidget Window;
    Window.resize(1000, 800);
    auto* L = new QVBoxLayout(&Window);
    auto* Ed = new TWebEditor(&Window);
    L->addWidget(Ed);
    Ed->SetContent("<div><br></div>" + Quote);
    QElapsedTimer Load;
    Load.start();
    Window.show();
    if (!WaitTight([&] { return Ed->PageLoaded() && Ed->Html().size() > Bytes / 2; }, 60000)) return 1;
    OursLoad = Load.elapsed();
    Window.activateWindow();
    if (!QTest::qWaitForWindowActive(&Window)) std::printf("window not active\n");
    Ed->FocusEditor();
    WaitTight([&] {
      return Value([&](auto Done) { Ed->Browser()->RunScript("document.hasFocus() && document.activeElement === ed", 0, Done); })
          .toBool();
    });
    QWidget* K = Ed->Browser()->View()->focusProxy();
    auto ReadKeys = [&] {
      return Value([&](auto Done) { Ed->Browser()->RunScript("tovanKeys", 0, Done); }).toInt();
    };
    const TStats S = Summarise(TypeRoundTrips(K, Keys, ReadKeys));
    OursKey = S.Median;
    std::printf("editor  key round trip: median %.2f ms, p95 %.2f ms, max %.2f ms\n", S.Median, S.P95, S.Max);
    // Where a report's time goes inside the page.
    const QString Parts = Value([&](auto Done) {
      Ed->Browser()->RunScript(
          "(function(){var t=[],n=performance.now(),m;function s(){m=performance.now();t.push((m-n).toFixed(1));n=m;}"
          "var h='';for(var k=ed.firstChild;k;k=k.nextSibling)h+=tovanLinkedHtml(k);s();var x=ed.innerText;s();"
          "var j=JSON.stringify({t:'c',h:h,x:x});s();return t.join(' ');})()", 0, Done);
    }).toString();
    std::printf("editor  report in the page: linked HTML, text, JSON = %s ms\n", Parts.toUtf8().constData());
    std::vector<double> F;
    for (int I = 0; I < 10; ++I) {
      QElapsedTimer T;
      T.start();
      Ed->Flush();
      F.push_back(T.nsecsElapsed() / 1e6);
    }
    const TStats FS = Summarise(F);
    OursFlush = FS.Median;
    std::printf("editor  Flush (%.2f MB of HTML back): median %.1f ms, max %.1f ms; page ready %.0f ms\n",
                Ed->Html().size() / 1048576.0, FS.Median, FS.Max, OursLoad);
  }

  // The peer: the same content in one content-editable element of a bare view.
  QFile Page(HomeDir.path() + "/peer.html");
  Page.open(QIODevice::WriteOnly);
  Page.write(QByteArray::fromStdString("<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body>"
                                       "<div id=\"ed\" contenteditable=\"true\"><div><br></div>" + Quote +
                                       "</div><script>var keys=0;document.getElementById('ed').addEventListener("
                                       "'input',function(){keys++;});</script></body></html>"));
  Page.close();
  QWebEngineProfile PeerProfile;
  QWebEngineView Peer;
  auto* P = new QWebEnginePage(&PeerProfile, &Peer);
  Peer.setPage(P);
  Peer.resize(1000, 800);
  bool Loaded = false;
  QObject::connect(P, &QWebEnginePage::loadFinished, [&](bool) { Loaded = true; });
  QElapsedTimer Load;
  Load.start();
  P->load(QUrl::fromLocalFile(Page.fileName()));
  Peer.show();
  WaitTight([&] { return Loaded; }, 60000);
  const double PeerLoad = Load.elapsed();
  Peer.activateWindow();
  if (!QTest::qWaitForWindowActive(&Peer)) std::printf("peer not active\n");
  Peer.setFocus();
  Value([&](auto Done) { P->runJavaScript("document.getElementById('ed').focus(); 0", Done); });
  WaitTight([&] { return Value([&](auto Done) { P->runJavaScript("document.hasFocus()", Done); }).toBool(); });
  auto ReadKeys = [&] { return Value([&](auto Done) { P->runJavaScript("keys", Done); }).toInt(); };
  const TStats S = Summarise(TypeRoundTrips(Peer.focusProxy(), Keys, ReadKeys));
  std::printf("peer    key round trip: median %.2f ms, p95 %.2f ms, max %.2f ms\n", S.Median, S.P95, S.Max);
  std::vector<double> F;
  size_t Got = 0;
  for (int I = 0; I < 10; ++I) {
    QElapsedTimer T;
    T.start();
    Got = Value([&](auto Done) { P->runJavaScript("document.getElementById('ed').innerHTML", Done); }).toString().size();
    F.push_back(T.nsecsElapsed() / 1e6);
  }
  const TStats FS = Summarise(F);
  std::printf("peer    innerHTML (%.2f MB back): median %.1f ms, max %.1f ms; page loaded %.0f ms\n", Got / 1048576.0,
              FS.Median, FS.Max, PeerLoad);
  std::printf("ratio editor/peer: key %.2f, whole HTML %.2f, ready %.2f\n", OursKey / std::max(0.01, S.Median),
              OursFlush / std::max(0.01, FS.Median), OursLoad / std::max(1.0, PeerLoad));
  std::printf("targets: key under 10 ms %s, Flush under 100 ms %s\n", OursKey < 10 ? "met" : "MISSED",
              OursFlush < 100 ? "met" : "MISSED");
  Peer.setPage(nullptr);
  delete P;
  delete Settings;
  delete GlobalWebView2Loader;
  return 0;
}
