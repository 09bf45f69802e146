// ViewerBench.cpp — opens corpus messages one after the other in an already-created reading pane and
// reports the time from ShowMessage to the finished page (median, 95th percentile), the longest
// pause of the window, and the process's memory after each round. Peers on the same messages: a
// bare QWebEngineView fed with setHtml and a bare QTextBrowser, without any of the viewer's safety
// work (remote requests are refused for the peer too, so nothing leaves the machine).
#include <QApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/sys/Folders.h"
#include "BenchSupport.h"
#include "platform/webview/WebView.h"
#include "uMailView.h"
#include "uMime.h"
#include "uSettings.h"

namespace {

// The longest gap between two turns of the event loop while it runs.
struct TStallMeter {
  QTimer Timer;
  QElapsedTimer Clock;
  // Both are in milliseconds on Clock: Last is the time of the latest tick, Longest the widest gap
  // since Reset.
  qint64 Last = 0, Longest = 0;
  TStallMeter() {
    // The interval is part of each gap, so even an idle loop shows about 2 ms.
    Timer.setInterval(2);
    QObject::connect(&Timer, &QTimer::timeout, [this] { Tick(); });
    Clock.start();
    Timer.start();
  }
  // A blocked event loop cannot deliver the timeout, so the next tick sees the whole pause: with
  // Last at 100 and a tick at 180, Longest becomes at least 80.
  void Tick() {
    const qint64 Now = Clock.elapsed();
    Longest = std::max(Longest, Now - Last);
    Last = Now;
  }
  void Reset() {
    // Ticking first moves Last up to now; otherwise time spent before the reset would count in the
    // next gap.
    Tick();
    Longest = 0;
  }
};

// Serves the peer's profile. QWebEnginePage::setHtml loads its content through a data: URL, so
// that scheme must pass or the peer would show nothing, while an http, https or file request is
// blocked.
class TRefuseRemote : public QWebEngineUrlRequestInterceptor {
public:
  using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
  void interceptRequest(QWebEngineUrlRequestInfo& I) override {
    const QString S = I.requestUrl().scheme();
    if (S != "data" && S != "about") I.block(true);
  }
};

// Collects at most Count messages that have a body and a sender or subject. Files that cannot be
// read are skipped and do not count. The limit is tested after each addition, so a Count of 0
// never matches and loads the whole corpus.
std::vector<TMsgFull> LoadCorpus(const std::string& Dir, size_t Count) {
  std::vector<std::string> Files;
  QDirIterator It(QString::fromStdString(Dir), {"*.eml", "*.msg", "*.raw", "msg_*.txt"}, QDir::Files,
                  QDirIterator::Subdirectories);
  while (It.hasNext()) Files.push_back(It.next().toStdString());
  // Directory order is not fixed; sorting makes a given Count pick the same messages on each run
  // over the same corpus.
  std::sort(Files.begin(), Files.end());
  std::vector<TMsgFull> Out;
  for (const auto& F : Files) {
    std::string Raw;
    if (!ReadRegularFile(F, Raw)) continue;
    TMsgFull M;
    ParseRawMail(Raw, M);
    if (M.BodyHtml.empty() && M.BodyText.empty()) continue;
    if (M.Summary.FromAddr.empty() && M.Summary.Subject.empty()) continue;  // not a message
    Out.push_back(std::move(M));
    if (Out.size() == Count) break;
  }
  return Out;
}

// Returns one time in milliseconds per message, in the order of Msgs. Longest starts again at 0 on
// each call, so it covers this call's messages and not those of earlier ones. A page that does not
// finish is reported on standard error, and its waiting time still goes into the result.
std::vector<double> RunViewer(TMailView& V, const std::vector<TMsgFull>& Msgs, TStallMeter& Stall, qint64& Longest) {
  std::vector<double> Ms;
  Longest = 0;
  for (const auto& M : Msgs) {
    Stall.Reset();
    QElapsedTimer T;
    T.start();
    V.ShowMessage(M, RGB(40, 120, 220));
    if (!WaitFor([&] { return V.BodyReady(); })) std::fprintf(stderr, "a page did not finish: %s\n", M.Summary.Subject.c_str());
    QApplication::processEvents();  // the paint, as the peers get it
    Ms.push_back(double(T.nsecsElapsed()) / 1e6);
    // Runs of a single message, the warm-up and the 50 MB one, leave this line out.
    if (Ms.back() > 200 && Msgs.size() > 1)
      std::printf("  slow: %.0f ms, %zu bytes HTML, %zu bytes text: %s\n", Ms.back(), M.BodyHtml.size(), M.BodyText.size(),
                  M.Summary.Subject.substr(0, 60).c_str());
    // Closes the gap still open since the last timer tick, so a pause that ends together with the
    // page is counted too.
    Stall.Tick();
    Longest = std::max(Longest, Stall.Longest);
  }
  return Ms;
}

// The peers take HTML only, so a message without an HTML part is converted first. Callers do this
// after starting their clock, which puts the conversion in the peer's time.
QString PeerHtml(const TMsgFull& M) {
  return QString::fromStdString(M.BodyHtml.empty() ? TextToHtml(M.BodyText) : M.BodyHtml);
}

// A ratio above 1 means the viewer is slower: 30 ms against 20 ms prints 1.50. A peer value of 0
// prints 0 instead of dividing by it.
void Report(const char* Name, const std::vector<double>& Ours, const std::vector<double>& Peer, qint64 Stall) {
  const TStats A = Summarise(Ours), B = Summarise(Peer);
  std::printf("%-12s ours: median %6.1f ms  p95 %6.1f ms  max %7.1f ms  longest pause %4lld ms | peer: median %6.1f ms  "
              "p95 %6.1f ms | ratio ours/peer median %.2f, p95 %.2f\n",
              Name, A.Median, A.P95, A.Max, Stall, B.Median, B.P95, B.Median > 0 ? A.Median / B.Median : 0,
              B.P95 > 0 ? A.P95 / B.P95 : 0);
}

}  // namespace

int main(int argc, char** argv) {
  std::string Corpus = "../shared/corpus";
  size_t Count = 200;
  int Rounds = 3;
  // The bound guarantees that a value follows the flag, so a flag standing last is ignored.
  for (int I = 1; I + 1 < argc; ++I) {
    if (!strcmp(argv[I], "--corpus")) Corpus = argv[++I];
    else if (!strcmp(argv[I], "--count")) Count = std::stoul(argv[++I]);
    else if (!strcmp(argv[I], "--rounds")) Rounds = std::stoi(argv[++I]);
  }
  // Holds the web engine's user data, so each run starts with an empty folder; the directory is
  // removed when main ends.
  QTemporaryDir HomeDir;
  const std::string Home = HomeDir.path().toStdString();
  GlobalWebView2Loader = new TWVLoader();
  GlobalWebView2Loader->UserDataFolder = QString::fromStdString(Home + "/WebView2");
  GlobalWebView2Loader->ModuleFile = TOVAN_WEBENGINE_MODULE_FILE;
  GlobalWebView2Loader->StartWebView2();
  QApplication App(argc, argv);
  GlobalWebView2Loader->CreateProfile();
  Settings = new TAppSettings();

  const std::vector<TMsgFull> Msgs = LoadCorpus(Corpus, Count);
  std::printf("%zu corpus messages, %d rounds, web view %s\n", Msgs.size(), Rounds,
              WebViewAvailable() ? "available" : "off");
  TStallMeter Stall;
  qint64 Longest = 0;

  if (WebViewAvailable()) {
    TMailView V;
    V.resize(1000, 800);
    V.show();
    // Creation of the browser is waited for here, which keeps it out of the first message's time.
    WaitFor([&] { return V.WebBrowser()->Created(); });
    RunViewer(V, {Msgs.front()}, Stall, Longest);  // the first page starts the renderer
    std::vector<double> Ours;
    for (int R = 0; R < Rounds; ++R) {
      auto Ms = RunViewer(V, Msgs, Stall, Longest);
      Ours.insert(Ours.end(), Ms.begin(), Ms.end());
      std::printf("web round %d: median %.1f ms, main process RSS %ld KB\n", R + 1, Summarise(Ms).Median, RssKb());
    }
    QWebEngineProfile PeerProfile;
    TRefuseRemote Refuse;
    PeerProfile.setUrlRequestInterceptor(&Refuse);
    QWebEngineView Peer;
    auto* Page = new QWebEnginePage(&PeerProfile, &Peer);
    Peer.setPage(Page);
    Peer.resize(1000, 800);
    Peer.show();
    bool Done = false;
    // The success flag is ignored: a failed load also ends the wait.
    QObject::connect(Page, &QWebEnginePage::loadFinished, [&](bool) { Done = true; });
    std::vector<double> PeerMs;
    for (int R = 0; R < Rounds; ++R) {
      for (const auto& M : Msgs) {
        // Must be cleared before setHtml; a true left from the previous page would end the wait at
        // once.
        Done = false;
        QElapsedTimer T;
        T.start();
        Page->setHtml(PeerHtml(M));
        WaitFor([&] { return Done; });
        PeerMs.push_back(double(T.nsecsElapsed()) / 1e6);
      }
      std::printf("peer web round %d: main process RSS %ld KB\n", R + 1, RssKb());
    }
    Report("web view", Ours, PeerMs, Longest);
    // A page must not outlive its profile, so it is detached and deleted while PeerProfile still
    // exists.
    Peer.setPage(nullptr);
    delete Page;
  }

  {
    TWVLoader Off;
    qputenv(NoWebViewEnv, "1");
    Off.StartWebView2();
    TWVLoader* Saved = GlobalWebView2Loader;
    // The view is constructed while the global points at Off, which was started with NoWebViewEnv
    // set. The first loader is put back straight afterwards, because main deletes it through the
    // global at the end.
    GlobalWebView2Loader = &Off;
    TMailView V;
    GlobalWebView2Loader = Saved;
    V.resize(1000, 800);
    V.show();
    std::vector<double> Ours;
    for (int R = 0; R < Rounds; ++R) {
      auto Ms = RunViewer(V, Msgs, Stall, Longest);
      Ours.insert(Ours.end(), Ms.begin(), Ms.end());
      std::printf("light round %d: median %.1f ms, main process RSS %ld KB\n", R + 1, Summarise(Ms).Median, RssKb());
    }
    QTextBrowser Peer;
    Peer.resize(1000, 800);
    Peer.show();
    std::vector<double> PeerMs;
    for (int R = 0; R < Rounds; ++R)
      for (const auto& M : Msgs) {
        QElapsedTimer T;
        T.start();
        Peer.setHtml(PeerHtml(M));
        // QTextBrowser sends no signal to wait for; handling the pending events brings its paint
        // into the measured time.
        QApplication::processEvents();
        PeerMs.push_back(double(T.nsecsElapsed()) / 1e6);
      }
    Report("light", Ours, PeerMs, Longest);
  }

  // One 50 MB message: how long the window pauses at most.
  {
    // Grows to 50 << 20 = 52,428,800 bytes, passing that by less than one paragraph line.
    std::string Huge = "<html><body>";
    while (Huge.size() < (50u << 20)) Huge += "<p>Lorem ipsum dolor sit amet, <b>consectetur</b> adipiscing elit.</p>\n";
    TMsgFull M;
    M.BodyHtml = Huge + "</body></html>";
    TMailView V;
    V.resize(1000, 800);
    V.show();
    if (WebViewAvailable()) WaitFor([&] { return V.WebBrowser()->Created(); });
    auto Ms = RunViewer(V, {M}, Stall, Longest);
    std::printf("50 MB body: page ready after %.0f ms, longest pause of the window %lld ms\n", Ms[0], Longest);
  }
  // The views live in inner blocks and are gone by now, so none is left when the settings and the
  // loader are deleted.
  delete Settings;
  Settings = nullptr;
  delete GlobalWebView2Loader;
  GlobalWebView2Loader = nullptr;
  return 0;
}
