// The message list on a folder of many messages, offscreen: time to the first rows on screen, the
// worst frame while the scroll bar is driven through the whole list, and bytes held per row — beside
// a list that reads every summary into memory first (what a plain model over the store does).
//
//   list_bench [--count 100000]
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "uDB.h"
#include "uMain_List.h"
#include "uSettings.h"

namespace {

void Fill(TMailDB& DB, int32_t Folder, int Count) {
  TWriteScope S(DB);
  for (int I = 0; I < Count; ++I)
    DB.Exec("INSERT INTO messages(account_id, folder_id, uid, subject, from_name, from_addr, to_list, date, is_read,"
            " snippet, body_text) VALUES(1, :p0, :p1, :p2, 'Anna de Vries', 'anna@example.org', 'me@example.org',"
            " :p3, :p4, :p5, :p6)",
            {Folder, std::to_string(I), "Offerte nummer " + std::to_string(I) + " voor de tuin en het terras",
             40000.0 + I / 100.0, I % 4 != 0,
             "Beste Piet, hierbij de offerte zoals besproken, met de prijzen voor het voorjaar",
             std::string(2000, 'x')});
  S.Release();
  DB.Commit();
}

double Ms(const QElapsedTimer& T) { return T.nsecsElapsed() / 1e6; }

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  int Count = 100000;
  for (int I = 1; I + 1 < argc; ++I)
    if (!std::strcmp(argv[I], "--count")) Count = std::atoi(argv[I + 1]);
  QApplication App(argc, argv);

  const std::string Dir = std::filesystem::temp_directory_path() / ("list_bench_" + std::to_string(getpid()));
  std::filesystem::create_directories(Dir);
  {
    TMailDB DB(Dir + "/tovanmail.db");
    MailDB = &DB;
    TAppSettings S;
    Settings = &S;
    Settings->Density = ldNormal;
    Settings->ShowSnippet = true;
    DB.Exec("INSERT INTO accounts(name, email, enabled) VALUES('Werk', 'me@example.org', 1)");
    DB.Exec("INSERT INTO folders(account_id, path, name, kind, delim) VALUES(1, 'INBOX', 'INBOX', 1, '/')");
    const int32_t Folder = (int32_t)DB.LastID();
    std::printf("filling %d messages…\n", Count);
    Fill(DB, Folder, Count);

    QWidget Win;
    auto* Lay = new QVBoxLayout(&Win);
    TListWidgets W;
    W.List = new TMsgListView(&Win);
    W.CountLbl = new QLabel(&Win);
    Lay->addWidget(W.List);
    Win.resize(480, 900);
    TListHost H;
    int32_t Cur = 0;
    H.CurFolder = [&] { return Cur; };
    TMessageList L(W, H);
    Win.show();
    App.processEvents();

    // Peer: every summary in memory before the first row shows.
    QElapsedTimer T;
    T.start();
    std::vector<int32_t> Ids;
    int32_t Unread = 0;
    DB.GetMessageIDs(Folder, "", lfAll, ssFolder, 1, false, Ids, Unread);
    TMsgSummaryArray All;
    for (size_t I = 0; I < Ids.size(); I += 500)
      for (TMsgSummary& M : DB.GetSummaries(std::vector<int32_t>(Ids.begin() + I, Ids.begin() + std::min(Ids.size(), I + 500))))
        All.push_back(std::move(M));
    const double PeerOpen = Ms(T);
    size_t PeerBytes = All.capacity() * sizeof(TMsgSummary);
    for (const TMsgSummary& M : All)
      for (const std::string* S : {&M.UID, &M.Subject, &M.FromName, &M.FromAddr, &M.ToList, &M.Snippet})
        PeerBytes += S->capacity() > 15 ? S->capacity() + 1 : 0;
    All = TMsgSummaryArray();

    // Ours: switching to the folder, up to its first rows painted.
    Cur = Folder;
    T.restart();
    L.RefreshList(false);
    App.processEvents();  // the view lays out its rows from the event loop
    W.List->viewport()->repaint();
    const double Open = Ms(T);
    const size_t OpenBytes = L.Model().MemoryBytes();

    // The scroll bar through the whole list, one screen a frame.
    QScrollBar* Bar = W.List->verticalScrollBar();
    double Worst = 0, Total = 0, WorstLater = 0;
    int Frames = 0, WorstAt = 0;
    std::vector<double> Times;
    for (int V = 0;; V += Bar->pageStep()) {
      T.restart();
      Bar->setValue(std::min(V, Bar->maximum()));
      W.List->viewport()->repaint();
      const double F = Ms(T);
      if (F > Worst) WorstAt = Frames;
      Worst = std::max(Worst, F);
      if (Frames > 0) WorstLater = std::max(WorstLater, F);
      Times.push_back(F);
      Total += F;
      ++Frames;
      if (V >= Bar->maximum()) break;
    }
    // A jump from the end back to the top.
    T.restart();
    Bar->setValue(0);
    W.List->viewport()->repaint();
    const double Jump = Ms(T);

    std::sort(Times.begin(), Times.end());
    const double P99 = Times[Times.size() * 99 / 100], Over16 = double(Times.end() - std::upper_bound(Times.begin(), Times.end(), 16.0));
    const int Rows = L.Model().Count();
    std::printf("rows: %d (pages read: %d, cached now: %zu)\n", Rows, L.Model().PageLoads(),
                L.Model().CachedPageCount());
    std::printf("first rows on screen: %.1f ms (all summaries in memory first: %.1f ms, ratio %.1fx)\n", Open,
                PeerOpen, PeerOpen / Open);
    std::printf("scrolling %d frames to the end: worst %.2f ms (frame %d; after the first %.2f ms), mean %.2f ms; "
                "jump to top %.2f ms\n",
                Frames, Worst, WorstAt, WorstLater, Total / Frames, Jump);
    std::printf("frames: 99th percentile %.2f ms, %.0f of %d above 16 ms\n", P99, Over16, Frames);
    std::printf("bytes per row: %.1f on opening, %.1f after scrolling (all in memory: %.1f, ratio %.1fx)\n",
                double(OpenBytes) / Rows, double(L.Model().MemoryBytes()) / Rows, double(PeerBytes) / Rows,
                double(PeerBytes) / double(L.Model().MemoryBytes()));
    Settings = nullptr;
    MailDB = nullptr;
  }
  std::filesystem::remove_all(Dir);
  return 0;
}
