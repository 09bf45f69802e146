// Typing into the search box over a 100 000-message store, offscreen, with the real list: a word
// typed at 80 ms a key, then the time from the last key to the results painted and the longest
// the interface thread did not answer while typing and waiting — the searches on their worker
// thread beside the same searches on the interface thread.
//
//   search_typing_bench [--count 100000]
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "uDB.h"
#include "uMain_List.h"
#include "uSettings.h"
#include "uTheme.h"

namespace {

const char* const Words[] = {"tuin", "terras", "schuur", "vijver", "hek", "bank", "dak", "gras"};

void Fill(TMailDB& DB, int32_t Folder, int Count) {
  TWriteScope S(DB);
  for (int I = 0; I < Count; ++I)
    DB.Exec("INSERT INTO messages(account_id, folder_id, uid, subject, from_name, from_addr, to_list, date, is_read,"
            " snippet, body_text) VALUES(1, :p0, :p1, :p2, 'Anna de Vries', 'anna@example.org', 'me@example.org',"
            " :p3, :p4, :p5, :p6)",
            {Folder, std::to_string(I),
             "Factuur " + std::to_string(I) + " voor de " + Words[I % 8] + (I % 997 == 0 ? " qwertyzaak" : ""),
             40000.0 + I / 100.0, I % 4 != 0, "Beste Piet, hierbij de factuur zoals besproken",
             "Beste Piet,\n\nhierbij de factuur voor de " + std::string(Words[(I / 8) % 8]) + ".\n"});
  S.Release();
  DB.Commit();
}

double Ms(const QElapsedTimer& T) { return T.nsecsElapsed() / 1e6; }

struct TRun {
  double LastKeyToPaint = 0;  // ms from the last key to the rows painted
  double LongestStall = 0;    // ms the event loop did not run, while typing and waiting
  int Rows = 0;
};

// Types Word at KeyMs a key into the box, then waits for the rows.
TRun Type(QApplication& App, TMessageList& L, TListWidgets& W, const QString& Word, int KeyMs) {
  W.Search->Edit()->clear();
  L.SearchTimer();
  while (L.SearchPending()) App.processEvents(QEventLoop::WaitForMoreEvents);
  TRun R;
  // A 1 ms timer: the longest gap between its ticks is the longest the interface thread was busy.
  QElapsedTimer Gap;
  Gap.start();
  QTimer Probe;
  Probe.setTimerType(Qt::PreciseTimer);
  QObject::connect(&Probe, &QTimer::timeout, [&] {
    R.LongestStall = std::max(R.LongestStall, Ms(Gap));
    Gap.restart();
  });
  Probe.start(1);
  QElapsedTimer T;
  for (int I = 0; I < Word.size(); ++I) {
    QTest::keyClick(W.Search->Edit(), Word[I].toLatin1());
    T.start();
    if (I + 1 < Word.size())
      while (T.elapsed() < KeyMs) App.processEvents(QEventLoop::WaitForMoreEvents);
  }
  // The last key went in at T: the pause, then the query, then the rows on screen.
  while (L.FSearchTimer->isActive() || L.SearchPending()) App.processEvents(QEventLoop::WaitForMoreEvents);
  W.List->viewport()->repaint();
  R.LastKeyToPaint = Ms(T);
  R.Rows = L.Model().Count();
  Probe.stop();
  return R;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  int Count = 100000;
  for (int I = 1; I + 1 < argc; ++I)
    if (!std::strcmp(argv[I], "--count")) Count = std::atoi(argv[I + 1]);
  QApplication App(argc, argv);

  const std::string Dir = std::filesystem::temp_directory_path() / ("search_typing_bench_" + std::to_string(getpid()));
  std::filesystem::create_directories(Dir);
  {
    TMailDB DB(Dir + "/tovanmail.db");
    MailDB = &DB;
    TAppSettings S;
    Settings = &S;
    DB.Exec("INSERT INTO accounts(name, email, enabled) VALUES('Werk', 'me@example.org', 1)");
    DB.Exec("INSERT INTO folders(account_id, path, name, kind, delim) VALUES(1, 'INBOX', 'INBOX', 1, '/')");
    const int32_t Folder = (int32_t)DB.LastID();
    std::printf("filling %d messages and their word index…\n", Count);
    Fill(DB, Folder, Count);
    while (DB.BuildTextIndex(5000) > 0) {
    }

    QWidget Win;
    auto* Lay = new QVBoxLayout(&Win);
    TListWidgets W;
    W.Search = new TInputBox(&Win);
    W.List = new TMsgListView(&Win);
    W.CountLbl = new QLabel(&Win);
    Lay->addWidget(W.Search);
    Lay->addWidget(W.List);
    Win.resize(480, 900);
    TListHost H;
    H.CurFolder = [&] { return Folder; };
    TMessageList L(W, H);
    L.FScope = ssAll;
    Win.show();
    App.processEvents();
    L.RefreshList(false);

    std::printf("\n%-24s %28s %28s %7s\n", "word, ms a key", "last key to rows (ms)", "longest stall (ms)", "rows");
    const std::vector<std::pair<const char*, int>> Typed = {
        {"qwertyzaak", 80}, {"factuur", 80}, {"tuin", 80}, {"qwertyzaak", 400}};
    for (const auto& [Word, KeyMs] : Typed) {
      TRun Ours{}, Here{};
      for (int Round = 0; Round < 3; ++Round) {  // the best of three each, alternated
        L.UseSearchWorker = true;
        const TRun A = Type(App, L, W, Word, KeyMs);
        L.UseSearchWorker = false;
        const TRun B = Type(App, L, W, Word, KeyMs);
        if (Round == 0 || A.LastKeyToPaint < Ours.LastKeyToPaint) Ours.LastKeyToPaint = A.LastKeyToPaint;
        if (Round == 0 || B.LastKeyToPaint < Here.LastKeyToPaint) Here.LastKeyToPaint = B.LastKeyToPaint;
        Ours.LongestStall = std::max(Ours.LongestStall, A.LongestStall);
        Here.LongestStall = std::max(Here.LongestStall, B.LongestStall);
        Ours.Rows = A.Rows;
        Here.Rows = B.Rows;
      }
      const std::string Label = std::string(Word) + ", " + std::to_string(KeyMs);
      std::printf("%-24s %9.1f (here %7.1f, %5.2fx) %9.1f (here %7.1f, %5.2fx) %7d\n", Label.c_str(),
                  Ours.LastKeyToPaint, Here.LastKeyToPaint, Ours.LastKeyToPaint / Here.LastKeyToPaint,
                  Ours.LongestStall, Here.LongestStall, Ours.LongestStall / Here.LongestStall, Ours.Rows);
    }
    std::printf("(ours: the searches on their worker thread; here: the same searches on the interface thread;\n"
                " the pause after the last key is %d ms; stalls are the longest worst of three rounds)\n",
                L.FSearchTimer->interval());
    Settings = nullptr;
    MailDB = nullptr;
  }
  std::filesystem::remove_all(Dir);
  return 0;
}
