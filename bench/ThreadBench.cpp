// bench/ThreadBench.cpp — conversations on a large generated mailbox: threading all of it at once in
// memory, the store's background threading of an older store, and the cost one new message adds
// to the store at that size.
//
//   thread_bench [--count N] [--dir PATH]
//
// The mailbox: a third of the messages start a conversation, the rest answer a recent message
// (References: the parent's References and its Message-ID, at most 20), some with only In-Reply-To.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "uDB.h"
#include "uThread.h"

namespace fs = std::filesystem;

namespace {

using TClock = std::chrono::steady_clock;
double MsSince(TClock::time_point T) { return std::chrono::duration<double, std::milli>(TClock::now() - T).count(); }

std::vector<TThreadInput> Generate(int Count, uint32_t Seed, int64_t FirstRow) {
  std::mt19937 Rnd(Seed);
  std::vector<TThreadInput> L;
  L.reserve(Count);
  for (int I = 0; I < Count; ++I) {
    TThreadInput M;
    M.Row = FirstRow + I;
    M.MessageID = "<m" + std::to_string(Seed) + "." + std::to_string(I) + "@bench.example>";
    if (I > 0 && Rnd() % 3 != 0) {
      const TThreadInput& P = L[I - 1 - Rnd() % std::min(I, 2000)];
      if (Rnd() % 10 == 0) {
        M.InReplyTo = P.MessageID;
      } else {
        std::vector<std::string> R = ParseMessageIDs(P.References);
        R.push_back(P.MessageID);
        if (R.size() > 20) R.erase(R.begin() + 1, R.end() - 19);
        for (const std::string& S : R) M.References += (M.References.empty() ? "" : " ") + S;
        M.InReplyTo = P.MessageID;
      }
    }
    L.push_back(std::move(M));
  }
  return L;
}

void FillStore(TMailDB& DB, const std::vector<TThreadInput>& L) {
  for (const TThreadInput& M : L)
    DB.Exec("INSERT INTO messages(id, account_id, folder_id, uid, message_id, in_reply_to, refs, date) "
            "VALUES(:p0, 1, 1, :p0, :p1, :p2, :p3, :p0)",
            {M.Row, M.MessageID, M.InReplyTo, M.References});
  DB.Commit();
}

}  // namespace

int main(int argc, char** argv) {
  int Count = 100000;
  fs::path Dir = fs::temp_directory_path() / "tovan-thread-bench";
  for (int I = 1; I + 1 < argc; I += 2) {
    if (!std::strcmp(argv[I], "--count")) Count = std::atoi(argv[I + 1]);
    if (!std::strcmp(argv[I], "--dir")) Dir = argv[I + 1];
  }
  const std::vector<TThreadInput> Mailbox = Generate(Count, 1, 1);

  auto T = TClock::now();
  const std::vector<int64_t> Threads = ThreadAll(Mailbox);
  const double AllMs = MsSince(T);
  std::vector<int64_t> Distinct(Threads);
  std::sort(Distinct.begin(), Distinct.end());
  Distinct.erase(std::unique(Distinct.begin(), Distinct.end()), Distinct.end());
  std::printf("in memory: %d messages threaded in %.1f ms (%zu conversations)\n", Count, AllMs, Distinct.size());

  fs::remove_all(Dir);
  fs::create_directories(Dir);
  TMailDB DB((Dir / "tovanmail.db").string());
  DB.Exec("INSERT INTO accounts(id, name, enabled) VALUES(1, 'bench', 1)");
  DB.Exec("INSERT INTO folders(id, account_id, path, name, kind) VALUES(1, 1, 'INBOX', 'INBOX', 1)");
  FillStore(DB, Mailbox);
  T = TClock::now();
  int Steps = 0;
  double LongestStep = 0;
  for (;;) {
    const auto S = TClock::now();
    if (DB.BuildThreads(25) == 0) break;
    LongestStep = std::max(LongestStep, MsSince(S));
    ++Steps;
  }
  std::printf("store, background: %d messages threaded in %.1f ms, %d steps of 25, longest step %.2f ms\n", Count,
              MsSince(T), Steps, LongestStep);
  size_t Same = 0;
  for (size_t I = 0; I < Mailbox.size(); ++I) Same += DB.ThreadOf((int32_t)Mailbox[I].Row) == Threads[I];
  std::printf("store and memory agree on %zu of %zu messages\n", Same, Mailbox.size());

  // New messages at this size: replies to the mailbox's messages, threaded one by one.
  constexpr int Extra = 2000;
  std::vector<TThreadInput> More = Generate(Count + Extra, 1, 1);
  More.erase(More.begin(), More.begin() + Count);
  FillStore(DB, More);
  T = TClock::now();
  for (int I = 0; I < Extra; ++I) DB.BuildThreads(1);
  const double PerMsgUs = MsSince(T) * 1000 / Extra;
  std::printf("store, one new message at %d: %.1f us (each with its own commit)\n", Count, PerMsgUs);
  More = Generate(Count + 2 * Extra, 1, 1);
  More.erase(More.begin(), More.begin() + Count + Extra);
  FillStore(DB, More);
  T = TClock::now();
  DB.BuildThreads(Extra);
  std::printf("store, one new message at %d: %.1f us (the threading alone, one commit for %d)\n", Count,
              MsSince(T) * 1000 / Extra, Extra);
  fs::remove_all(Dir);
  return 0;
}
