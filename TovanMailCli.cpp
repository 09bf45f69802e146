// TovanMailCli.cpp — tovanmail-cli: the mail engine for scripts, tests and benchmarks.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <vector>

#include "Version.h"
#include "cli/Cli.h"
#include "uTypes.h"

// Dispatches the tool's commands: each TCliRegistration adds a command to one shared list, and
// main finds the entry named by the first argument, runs it with the remaining arguments and
// returns its result as the exit code. The list is a local static, built on first use, so
// registrations made during static initialisation work in whatever order they run. The other
// functions read options and numbers and format dates.
static std::vector<TCliCommand>& Registry() {
  static std::vector<TCliCommand> R;
  return R;
}

TCliRegistration::TCliRegistration(TCliCommand C) { Registry().push_back(std::move(C)); }

namespace {

void PrintUsage(std::FILE* To) {
  std::fprintf(To, "usage: tovanmail-cli --version\n       tovanmail-cli [CMD] --help\n");
  // Sorts a copy, because main takes the first entry that matches a name and so depends on
  // registration order.
  auto Sorted = Registry();
  std::sort(Sorted.begin(), Sorted.end(), [](const auto& A, const auto& B) { return A.Name < B.Name; });
  for (const auto& C : Sorted) std::fprintf(To, "       tovanmail-cli %s\n", C.Usage.c_str());
}

bool IsHelp(const std::string& A) { return A == "--help" || A == "-h"; }

}  // namespace

int CliUsage() {
  PrintUsage(stderr);
  return 2;
}

// The last occurrence wins: after "--x 1 --x 2" the result is "2". Default is returned only when
// the option was not given.
std::string TCliOptions::Get(const std::string& Name, const std::string& Default) const {
  std::string R = Default;
  for (const auto& [K, V] : Values)
    if (K == Name) R = V;
  return R;
}

std::vector<std::string> TCliOptions::All(const std::string& Name) const {
  std::vector<std::string> R;
  for (const auto& [K, V] : Values)
    if (K == Name) R.push_back(V);
  return R;
}

bool TCliOptions::Has(const std::string& Name) const {
  if (std::find(Switches.begin(), Switches.end(), Name) != Switches.end()) return true;
  return std::any_of(Values.begin(), Values.end(), [&](const auto& KV) { return KV.first == Name; });
}

std::string IsoDateTime(double LocalDays) {
  // Rounding to whole seconds comes first, so that 23:59:59.6 carries into the next day before the
  // date and offset are derived.
  const TDateTime D = std::round(LocalDays * 86400.0) / 86400.0;
  const TDateParts P = DecodeDateTime(D);
  const int32_t Offset = UtcOffsetMinutes(D);
  // The sign is printed separately: an offset of -90 becomes "-01:30".
  const int32_t Abs = Offset < 0 ? -Offset : Offset;
  char B[40];
  std::snprintf(B, sizeof B, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", P.Year, P.Month, P.Day, P.Hour, P.Minute,
                P.Second, Offset < 0 ? '-' : '+', int(Abs / 60), int(Abs % 60));
  return B;
}

bool ParseCliInt(const std::string& S, int64_t Min, int64_t Max, int32_t& Out) {
  errno = 0;
  char* End = nullptr;
  const long long V = std::strtoll(S.c_str(), &End, 10);
  // An empty string also leaves End at a terminator, hence its own test. Out is unchanged on
  // failure, and Min and Max must lie within int32_t for the cast to keep the value.
  if (S.empty() || *End != '\0' || errno == ERANGE || V < Min || V > Max) return false;
  Out = (int32_t)V;
  return true;
}

bool ParseCliOptions(const TCliArgs& Args, const std::vector<std::string>& ValueFlags,
                     const std::vector<std::string>& SwitchFlags, TCliOptions& Out, std::string& Error) {
  auto Listed = [](const std::vector<std::string>& L, const std::string& S) {
    return std::find(L.begin(), L.end(), S) != L.end();
  };
  for (size_t I = 0; I < Args.size(); ++I) {
    const std::string& A = Args[I];
    // Single-dash arguments such as "-5" count as positional.
    if (A.rfind("--", 0) != 0 || A == "--") {
      Out.Positional.push_back(A);
    } else if (Listed(ValueFlags, A)) {
      if (I + 1 >= Args.size()) {
        Error = A + " needs a value";
        return false;
      }
      // The next argument is taken as the value even when it starts with "--".
      Out.Values.emplace_back(A, Args[++I]);
    } else if (Listed(SwitchFlags, A)) {
      Out.Switches.push_back(A);
    } else {
      Error = "unknown option " + A;
      return false;
    }
  }
  return true;
}

int main(int argc, char** argv) {
  if (argc < 2) return CliUsage();
  const std::string Cmd = argv[1];
  if (Cmd == "--version") {
    std::printf("tovanmail-cli %s\n", TOVAN_VERSION);
    return 0;
  }
  if (IsHelp(Cmd)) {
    PrintUsage(stdout);
    return 0;
  }
  for (const auto& C : Registry()) {
    if (C.Name != Cmd) continue;
    const TCliArgs Args(argv + 2, argv + argc);
    // Help anywhere among the arguments wins, and the command does not run.
    if (std::any_of(Args.begin(), Args.end(), IsHelp)) {
      std::printf("usage: tovanmail-cli %s\n", C.Usage.c_str());
      return 0;
    }
    try {
      return C.Run(Args);
    } catch (const std::exception& E) {
      std::fprintf(stderr, "tovanmail-cli %s: %s\n", Cmd.c_str(), E.what());
      return 1;
    }
  }
  return CliUsage();
}
