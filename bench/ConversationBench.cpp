// ConversationBench.cpp — a conversation of N messages shown in the reading pane's column, against
// the peer run beside it: the same newest message shown alone in an already-made reading pane.
// Reports the time from ShowConversation to the open message's finished page (median of the
// rounds), the widgets the column made and the main process's memory, and the ratio to the peer.
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "platform/webview/WebView.h"
#include "uConversationView.h"
#include "uMailView.h"
#include "uSettings.h"

namespace {

TMsgFull Message(int N) {
  TMsgFull M;
  M.Summary.ID = N;
  M.Summary.Subject = "Re: Planning";
  M.Summary.FromName = "Afzender " + std::to_string(N % 7);
  M.Summary.FromAddr = "a@example.org";
  M.Summary.ToList = "ik@example.org";
  M.Summary.Date = 46000.0 + N / 24.0;
  M.Summary.IsRead = true;
  M.Summary.Snippet = "Bericht " + std::to_string(N) + ": een regel tekst zoals een antwoord die begint.";
  M.BodyHtml = "<p>Bericht " + std::to_string(N) + "</p><p>" + std::string(2000, 'x') + "</p>";
  return M;
}

double Median(std::vector<double> V) {
  std::sort(V.begin(), V.end());
  return V.empty() ? 0 : V[V.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  int Rounds = 5;
  for (int I = 1; I + 1 < argc; ++I)
    if (!strcmp(argv[I], "--rounds")) Rounds = std::stoi(argv[++I]);
  QTemporaryDir HomeDir;
  GlobalWebView2Loader = new TWVLoader();
  GlobalWebView2Loader->UserDataFolder = HomeDir.path() + "/WebView2";
  GlobalWebView2Loader->StartWebView2();
  QApplication App(argc, argv);
  GlobalWebView2Loader->CreateProfile();
  Settings = new TAppSettings();
  std::printf("web view %s, %d rounds\n", WebViewAvailable() ? "available" : "off", Rounds);

  const int Sizes[] = {10, 200, 1000};
  std::vector<TMsgFull> All;
  for (int N = 1; N <= 1000; ++N) All.push_back(Message(N));

  // The peer: the newest message alone, in a reading pane made beforehand.
  TMailView Single;
  Single.resize(900, 800);
  Single.show();
  if (Single.WebBrowser()) WaitFor([&] { return Single.WebBrowser()->Created(); });
  std::vector<double> Peer;
  for (int R = 0; R <= Rounds; ++R) {
    QElapsedTimer T;
    T.start();
    Single.ShowMessage(All[size_t(R % 2 ? 998 : 999)], clNone);
    WaitFor([&] { return Single.BodyReady(); });
    if (R > 0) Peer.push_back(double(T.nsecsElapsed()) / 1e6);  // the first page starts the renderer
  }
  const double PeerMs = Median(Peer);
  std::printf("peer, one message in a reading pane: %.1f ms\n", PeerMs);

  QWidget Pane;
  Pane.resize(900, 800);
  auto* Conv = new TConversationView(&Pane);
  Conv->LoadMessage = [&](int32_t Id, TMsgFull& M) {
    M = All[size_t(Id - 1)];
    return true;
  };
  Pane.show();
  Conv->show();
  // Warm: the column's first reading pane and its renderer.
  Conv->ShowConversation({All[0].Summary, All[1].Summary});
  WaitFor([&] { return Conv->ViewAt(1) && Conv->ViewAt(1)->BodyReady(); });
  for (int N : Sizes) {
    TMsgSummaryArray Msgs;
    for (int I = 0; I < N; ++I) Msgs.push_back(All[size_t(I)].Summary);
    std::vector<double> Ms;
    for (int R = 0; R < Rounds; ++R) {
      QElapsedTimer T;
      T.start();
      Conv->ShowConversation(Msgs);
      WaitFor([&] { return Conv->ViewAt(N - 1) && Conv->ViewAt(N - 1)->BodyReady(); });
      Ms.push_back(double(T.nsecsElapsed()) / 1e6);
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // as back in the event loop
    }
    const double Ours = Median(Ms);
    std::printf("conversation of %4d: %7.1f ms to the open page (%.2fx the peer), %d widgets, %d reading panes, RSS %ld KB\n",
                N, Ours, PeerMs > 0 ? Ours / PeerMs : 0.0, int(Conv->findChildren<QWidget*>().size()), Conv->PanesMade(),
                RssKb());
  }
  delete Conv;
  delete GlobalWebView2Loader;
  return 0;
}
