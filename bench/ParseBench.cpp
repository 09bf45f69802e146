// ParseBench — ParseRawMail throughput over message files, and the memory it keeps.
// Usage: parse_bench ROUNDS LISTFILE   (LISTFILE: one message path per line)
// Prints one line: files bytes seconds-per-round rss-after-first-round-kb rss-after-last-round-kb
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "uMime.h"

namespace {

long MaxRssKb() {
  rusage U{};
  getrusage(RUSAGE_SELF, &U);
  return U.ru_maxrss;
}

std::string ReadWhole(const std::string& Path) {
  std::ifstream In(Path, std::ios::binary);
  std::ostringstream S;
  S << In.rdbuf();
  return S.str();
}

}  // namespace

int main(int Argc, char** Argv) {
  if (Argc != 3) {
    std::fprintf(stderr, "usage: parse_bench ROUNDS LISTFILE\n");
    return 2;
  }
  int Rounds = std::max(1, std::atoi(Argv[1]));
  std::vector<std::string> Paths;
  std::ifstream List(Argv[2]);
  for (std::string Line; std::getline(List, Line);)
    if (!Line.empty()) Paths.push_back(Line);
  // Files are read from disk each round, as the store hands over one message at a time; only
  // the parse is timed.
  double Best = 0;
  long RssFirst = 0;
  size_t Bytes = 0, Checksum = 0;
  for (int R = 0; R < Rounds; ++R) {
    double Seconds = 0;
    Bytes = 0;
    for (const auto& P : Paths) {
      std::string Raw = ReadWhole(P);
      Bytes += Raw.size();
      TMsgFull M;
      auto T0 = std::chrono::steady_clock::now();
      ParseRawMail(Raw, M);
      Seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - T0).count();
      Checksum += M.BodyText.size() + M.BodyHtml.size() + M.Attachments.size();
    }
    if (R == 0 || Seconds < Best) Best = Seconds;
    if (R == 0) RssFirst = MaxRssKb();
  }
  std::printf("%zu %zu %.6f %ld %ld %zu\n", Paths.size(), Bytes, Best, RssFirst, MaxRssKb(), Checksum);
  return 0;
}
