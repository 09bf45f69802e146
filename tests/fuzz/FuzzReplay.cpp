// Runs the fuzz target over files and folders given on the command line (without libFuzzer), so
// the seed inputs are checked on every build with any compiler.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size);

namespace fs = std::filesystem;

int main(int Argc, char** Argv) {
  constexpr uintmax_t MaxInput = 2u << 20;
  size_t Count = 0;
  auto Run = [&](const fs::path& P) {
    std::error_code Ec;
    if (fs::file_size(P, Ec) > MaxInput || Ec) return;
    std::ifstream In(P, std::ios::binary);
    std::vector<char> Bytes((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(Bytes.data()), Bytes.size());
    ++Count;
  };
  for (int I = 1; I < Argc; ++I) {
    fs::path Arg(Argv[I]);
    if (fs::is_directory(Arg)) {
      for (const auto& E : fs::recursive_directory_iterator(Arg))
        if (E.is_regular_file()) Run(E.path());
    } else if (fs::is_regular_file(Arg)) {
      Run(Arg);
    } else {
      std::fprintf(stderr, "No such input: %s\n", Argv[I]);
      return 2;
    }
  }
  std::printf("%zu inputs replayed\n", Count);
  return Count ? 0 : 1;
}
