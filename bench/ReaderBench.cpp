// ReaderBench — what hostile input costs the readers of mail and of server answers: time of the
// encoded-word decoder as the input grows, memory the charset converters keep, the parse time
// of the corpus, and the peak memory of an IMAP SEARCH answer far larger than its folder.
//
//   reader_bench words               times per size; exit 1 when 4x the input takes over 8x the time
//   reader_bench charsets            resident memory around a message of 100 000 charset labels;
//                                    exit 1 when more than 64 MB stays after it is freed
//   reader_bench corpus DIR [ROUNDS] parse time of every message file under DIR (best round)
//   reader_bench search MB           peak resident memory while a 3-message folder answers
//                                    SEARCH with MB megabytes of " 1"; exit 1 past 256 MB
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/mime/Mime.h"
#include "platform/net/TlsSocket.h"
#include "uMailNet.h"
#include "uMime.h"

namespace {

double Seconds(const std::function<void()>& Fn) {
  const auto T0 = std::chrono::steady_clock::now();
  Fn();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - T0).count();
}

// A field of /proc/self/status in kB ("VmRSS", "VmHWM").
long StatusKb(const char* Field) {
  std::ifstream In("/proc/self/status");
  for (std::string Line; std::getline(In, Line);)
    if (Line.compare(0, std::strlen(Field), Field) == 0 && Line[std::strlen(Field)] == ':')
      return std::atol(Line.c_str() + std::strlen(Field) + 1);
  return -1;
}

std::string Repeat(const std::string& Piece, size_t Bytes) {
  std::string S;
  while (S.size() < Bytes) S += Piece;
  return S;
}

int Words() {
  struct TPattern {
    const char* Name;
    std::function<std::string(size_t)> Make;
  };
  const std::vector<TPattern> Patterns = {
      {"unended Q words", [](size_t N) { return Repeat("=?a?Q? ", N); }},
      {"unended, one end last", [](size_t N) { return Repeat("=?a?Q? ", N) + "?="; }},
      {"no question mark", [](size_t N) { return Repeat("=?aaaa ", N); }},
      {"failing Q words, end last", [](size_t N) { return Repeat("=?a?Q?=ZZ", N) + "?="; }},
      {"long charsets, end last", [](size_t N) { return Repeat("=?aaaaaaaaaaaaaaaa", N) + "?Q?x?="; }},
      {"good words", [](size_t N) { return Repeat("=?utf-8?Q?caf=C3=A9?= ", N); }},
  };
  int Rc = 0;
  std::printf("%-28s %10s %10s %10s %8s\n", "MimeDecodeWords", "16 KB", "64 KB", "256 KB", "256/64");
  for (const auto& P : Patterns) {
    double T[3];
    const size_t Sizes[3] = {16u << 10, 64u << 10, 256u << 10};
    for (int I = 0; I < 3; ++I) {
      const std::string S = P.Make(Sizes[I]);
      T[I] = Seconds([&] { (void)MimeDecodeWords(S); });
    }
    const double Ratio = T[2] / std::max(T[1], 1e-6);
    std::printf("%-28s %9.4fs %9.4fs %9.4fs %8.1f\n", P.Name, T[0], T[1], T[2], Ratio);
    if (Ratio > 8 && T[2] > 0.01) Rc = 1;
  }
  const std::string Raw = "From: a@b\r\nSubject: " + Repeat("=?a?Q? ", 256u << 10) + "\r\n\r\nbody\r\n";
  TMsgFull M;
  std::printf("ParseRawMail, 256 KB Subject of unended words: %.4f s\n", Seconds([&] { ParseRawMail(Raw, M); }));
  return Rc;
}

int Charsets() {
  std::string Raw = "From: a@b\r\nSubject: ";
  for (int I = 0; I < 100000; ++I) Raw += "=?utf-16//" + std::to_string(I) + "?B?AGE=?= ";
  Raw += "\r\n\r\nbody\r\n";
  const long Before = StatusKb("VmRSS");
  long During;
  {
    TMsgFull M;
    const double T = Seconds([&] { ParseRawMail(Raw, M); });
    During = StatusKb("VmRSS");
    std::printf("message of %zu bytes, 100 000 labels: parsed in %.2f s\n", Raw.size(), T);
  }
  Raw.clear();
  Raw.shrink_to_fit();
  const long After = StatusKb("VmRSS");
  std::printf("resident: before %ld MB, after parsing %ld MB, after freeing %ld MB\n", Before >> 10, During >> 10,
              After >> 10);
  return After - Before > (64 << 10) ? 1 : 0;
}

int Corpus(const std::string& Dir, int Rounds) {
  std::vector<std::string> Raws;
  size_t Bytes = 0;
  for (const auto& E : std::filesystem::recursive_directory_iterator(Dir)) {
    const std::string Ext = E.path().extension().string();
    if (!E.is_regular_file() || (Ext != ".eml" && Ext != ".msg" && Ext != ".raw")) continue;
    std::ifstream In(E.path(), std::ios::binary);
    std::ostringstream S;
    S << In.rdbuf();
    Raws.push_back(S.str());
    Bytes += Raws.back().size();
  }
  double Best = 0;
  for (int R = 0; R < Rounds; ++R) {
    const double T = Seconds([&] {
      for (const auto& Raw : Raws) {
        TMsgFull M;
        ParseRawMail(Raw, M);
      }
    });
    if (R == 0 || T < Best) Best = T;
  }
  std::printf("%zu messages, %zu bytes: best of %d rounds %.4f s\n", Raws.size(), Bytes, Rounds, Best);

  // Where the converters matter most: the header vectors' encoded words and the charset samples,
  // many rounds, as a sync decodes header after header.
  std::vector<std::string> Headers;
  std::ifstream Tsv(Dir + "/header-vectors/rfc2047-decoding.tsv");
  for (std::string Line; std::getline(Tsv, Line);) {
    size_t A = Line.find('\t'), B = A == std::string::npos ? A : Line.find('\t', A + 1);
    size_t C = B == std::string::npos ? B : Line.find('\t', B + 1), D = C == std::string::npos ? C : Line.find('\t', C + 1);
    if (D != std::string::npos) Headers.push_back(Line.substr(C + 1, D - C - 1));
  }
  std::vector<std::pair<std::string, std::string>> Samples;  // text, charset
  std::error_code Ec;
  for (const auto& E : std::filesystem::directory_iterator(Dir + "/gmime/charsets", Ec)) {
    const std::string Stem = E.path().stem().string();  // "japanese.shift-jis"
    const size_t Dot = Stem.find('.');
    if (Dot == std::string::npos) continue;
    std::ifstream In(E.path(), std::ios::binary);
    std::ostringstream S;
    S << In.rdbuf();
    Samples.emplace_back(S.str(), Stem.substr(Dot + 1));
  }
  double BestWords = 0;
  for (int R = 0; R < Rounds; ++R) {
    const double T = Seconds([&] {
      for (int K = 0; K < 100; ++K) {
        for (const auto& H : Headers) (void)MimeDecodeWords(H);
        for (const auto& [Text, Charset] : Samples) (void)MimeToUtf8(Text.substr(0, 200), Charset);
      }
    });
    if (R == 0 || T < BestWords) BestWords = T;
  }
  std::printf("%zu header vectors and %zu charset samples, 100 times: best of %d rounds %.4f s\n", Headers.size(),
              Samples.size(), Rounds, BestWords);
  return 0;
}

int Search(size_t Megabytes) {
  std::string Answer = "* OK ready\r\n* 3 EXISTS\r\n* OK [UIDVALIDITY 1] ok\r\nT0001 OK selected\r\n* SEARCH";
  Answer += Repeat(" 1", Megabytes << 20);
  Answer += "\r\nT0002 OK done\r\n";
  auto Peer = std::make_shared<TBufferPeer>(std::move(Answer));
  TTovanImap Imap;
  Imap.Sock().UsePeer(Peer);
  Imap.Sock().Connect("", "");
  std::string Greeting;
  Imap.Sock().ReadLine(Greeting, 1000);
  const bool Selected = Imap.SelectFolder("INBOX");
  std::vector<std::string> Uids;
  const bool Ok = Imap.UIDSearchAll(Uids);
  const long Peak = StatusKb("VmHWM");
  std::printf("SELECT %s, EXISTS %lld; SEARCH of %zu MB %s, %zu UIDs kept (%s); peak resident %ld MB\n",
              Selected ? "ok" : "failed", static_cast<long long>(Imap.SelectedCount), Megabytes,
              Ok ? "accepted" : "refused", Uids.size(), Imap.Sock().LastErrorText().c_str(), Peak >> 10);
  return Peak > (256 << 10) ? 1 : 0;
}

}  // namespace

int main(int Argc, char** Argv) {
  const std::string Mode = Argc > 1 ? Argv[1] : "";
  if (Mode == "words") return Words();
  if (Mode == "charsets") return Charsets();
  if (Mode == "corpus" && Argc > 2) return Corpus(Argv[2], Argc > 3 ? std::max(1, std::atoi(Argv[3])) : 3);
  if (Mode == "search" && Argc > 2) return Search(std::strtoul(Argv[2], nullptr, 10));
  std::fprintf(stderr, "usage: reader_bench words | charsets | corpus DIR [ROUNDS] | search MB\n");
  return 2;
}
