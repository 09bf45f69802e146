// Runs the fuzz target over files and folders given on the command line (without libFuzzer), so
// the seed inputs are checked on every build with any compiler.
//
//   uMime_fuzz_replay PATH... [--corpus SUBFOLDER...]
//
// Paths after --corpus lie inside the test corpus (CorpusDir()). Without the corpus the rest is
// replayed and the run ends with the skip code 77, or fails where the corpus is required (CI).
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "TestSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size);

namespace fs = std::filesystem;

int main(int Argc, char** Argv) {
  constexpr uintmax_t MaxInput = 2u << 20;
  constexpr int SkipCode = 77;
  size_t Count = 0;
  auto Run = [&](const fs::path& P) {
    std::error_code Ec;
    if (fs::file_size(P, Ec) > MaxInput || Ec) return;
    std::ifstream In(P, std::ios::binary);
    std::vector<char> Bytes((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(Bytes.data()), Bytes.size());
    ++Count;
  };
  bool InCorpus = false;
  const std::string Missing = CorpusMissing();
  for (int I = 1; I < Argc; ++I) {
    if (std::string(Argv[I]) == "--corpus") {
      InCorpus = true;
      continue;
    }
    if (InCorpus && !Missing.empty()) continue;
    const fs::path Arg = InCorpus ? fs::path(CorpusDir()) / Argv[I] : fs::path(Argv[I]);
    if (fs::is_directory(Arg)) {
      for (const auto& E : fs::recursive_directory_iterator(Arg))
        if (E.is_regular_file()) Run(E.path());
    } else if (fs::is_regular_file(Arg)) {
      Run(Arg);
    } else {
      std::fprintf(stderr, "No such input: %s\n", Arg.c_str());
      return 2;
    }
  }
  std::printf("%zu inputs replayed\n", Count);
  if (InCorpus && !Missing.empty()) {
    std::printf("%s: %s\n", CorpusRequired() ? "failed" : "skipped", Missing.c_str());
    return CorpusRequired() ? 1 : SkipCode;
  }
  return Count ? 0 : 1;
}
