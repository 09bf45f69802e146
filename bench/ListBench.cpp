// The message list on a folder of many messages, offscreen: time to the first rows on screen, the
// worst frame while the scroll bar is driven through the whole list, and bytes held per row — beside
// a list that reads every summary into memory first (what a plain model over the store does). The
// same again with conversations grouped (four messages a conversation), beside the flat list.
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

double Ms(const QElapsedTimer& T) { return T.nsecsElapsed() / 1e6; }

// Conversations of four messages, each a reply to the one before; threaded as a store from before is.
void Fill(TMailDB& DB, int32_t Folder, int Count) {
  TWriteScope S(DB);
  auto MsgId = [](int I) { return "<m" + std::to_string(I) + "@bench.test>"; };
  for (int I = 0; I < Count; ++I)
    DB.Exec("INSERT INTO messages(account_id, folder_id, uid, subject, from_name, from_addr, to_list, date, is_read,"
            " snippet, body_text, message_id, in_reply_to) VALUES(1, :p0, :p1, :p2, 'Anna de Vries', "
            "'anna@example.org', 'me@example.org', :p3, :p4, :p5, :p6, :p7, :p8)",
            {Folder, std::to_string(I), "Offerte nummer " + std::to_string(I / 4) + " voor de tuin en het terras",
             40000.0 + I / 100.0, I % 4 != 0,
             "Beste Piet, hierbij de offerte zoals besproken, met de prijzen voor het voorjaar",
             std::string(2000, 'x'), MsgId(I), I % 4 ? MsgId(I - 1) : std::string()});
  S.Release();
  DB.Commit();
  while (DB.BuildThreads(Count) > 0) {
  }
}

struct TListRun {
  int Rows = 0, Frames = 0, WorstAt = 0, PageLoads = 0;
  double Open = 0, Worst = 0, WorstLater = 0, Mean = 0, Jump = 0, P99 = 0, Over16 = 0;
  size_t OpenBytes = 0, Bytes = 0;
};

// Opens the folder in the list (up to its first rows painted), drives the scroll bar through it a
// screen a frame, and jumps back to the top.
TListRun RunList(QApplication& App, TMessageList& L, TListWidgets& W, int32_t& Cur, int32_t Folder) {
  TListRun R;
  Cur = 0;
  L.RefreshList(false);
  App.processEvents();
  Cur = Folder;
  QElapsedTimer T;
  T.start();
  L.RefreshList(false);
  App.processEvents();  // the view lays out its rows from the event loop
  W.List->viewport()->repaint();
  R.Open = Ms(T);
  R.OpenBytes = L.Model().MemoryBytes();

  QScrollBar* Bar = W.List->verticalScrollBar();
  double Total = 0;
  std::vector<double> Times;
  for (int V = 0;; V += Bar->pageStep()) {
    T.restart();
    Bar->setValue(std::min(V, Bar->maximum()));
    W.List->viewport()->repaint();
    const double F = Ms(T);
    if (F > R.Worst) R.WorstAt = R.Frames;
    R.Worst = std::max(R.Worst, F);
    if (R.Frames > 0) R.WorstLater = std::max(R.WorstLater, F);
    Times.push_back(F);
    Total += F;
    ++R.Frames;
    if (V >= Bar->maximum()) break;
  }
  T.restart();
  Bar->setValue(0);
  W.List->viewport()->repaint();
  R.Jump = Ms(T);
  R.Mean = Total / R.Frames;
  std::sort(Times.begin(), Times.end());
  R.P99 = Times[Times.size() * 99 / 100];
  R.Over16 = double(Times.end() - std::upper_bound(Times.begin(), Times.end(), 16.0));
  R.Rows = L.Model().Count();
  R.PageLoads = L.Model().PageLoads();
  R.Bytes = L.Model().MemoryBytes();
  return R;
}

void Print(const char* What, const TListRun& R) {
  std::printf("%s: %d rows (pages read: %d)\n", What, R.Rows, R.PageLoads);
  std::printf("  first rows on screen: %.1f ms\n", R.Open);
  std::printf("  scrolling %d frames to the end: worst %.2f ms (frame %d; after the first %.2f ms), mean %.2f ms; "
              "jump to top %.2f ms\n",
              R.Frames, R.Worst, R.WorstAt, R.WorstLater, R.Mean, R.Jump);
  std::printf("  frames: 99th percentile %.2f ms, %.0f of %d above 16 ms\n", R.P99, R.Over16, R.Frames);
  std::printf("  bytes per row: %.1f on opening, %.1f after scrolling\n", double(R.OpenBytes) / R.Rows,
              double(R.Bytes) / R.Rows);
}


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

    // Ours, the flat list and then one row per conversation.
    const TListRun Flat = RunList(App, L, W, Cur, Folder);
    Settings->GroupConversations = true;
    const TListRun Grouped = RunList(App, L, W, Cur, Folder);
    const TListRun Unified = RunList(App, L, W, Cur, SMART_ALL_INBOX);  // the start view, the same inbox
    Print("flat list", Flat);
    std::printf("  all summaries in memory first: %.1f ms, ratio %.1fx; %.1f bytes per row, ratio %.1fx\n", PeerOpen,
                PeerOpen / Flat.Open, double(PeerBytes) / Flat.Rows, double(PeerBytes) / double(Flat.Bytes));
    Print("conversations grouped", Grouped);
    std::printf("  beside the flat list: opening %.2fx, worst frame after the first %.2fx, mean frame %.2fx\n",
                Grouped.Open / Flat.Open, Grouped.WorstLater / Flat.WorstLater, Grouped.Mean / Flat.Mean);
    Print("conversations grouped, all inboxes", Unified);
    // A search with many hits (its row limit), as the search worker runs it.
    auto SearchMs = [&](bool Grouping, const char* Word) {
      TListQuery Q;
      Q.FolderID = Folder;
      Q.Search = Word;
      Q.Scope = ssAll;
      Q.AccountID = 1;
      Q.Grouped = Grouping;
      std::vector<int32_t> Found;
      int32_t FoundUnread = 0;
      QElapsedTimer S;
      S.start();
      ListIDs(DB, Q, Found, FoundUnread);
      return std::make_pair(Ms(S), Found.size());
    };
    for (const char* Word : {"offerte", "nummer 123"}) {
      const auto [FlatMs, FlatRows] = SearchMs(false, Word);
      const auto [GroupMs, GroupRows] = SearchMs(true, Word);
      std::printf("search \"%s\": %zu rows in %.1f ms; grouped %zu rows in %.1f ms (%.2fx)\n", Word, FlatRows,
                  FlatMs, GroupRows, GroupMs, GroupMs / FlatMs);
    }
    Settings = nullptr;
    MailDB = nullptr;
  }
  std::filesystem::remove_all(Dir);
  return 0;
}
