// TovanMailCli.cpp — tovanmail-cli: the mail engine for scripts, tests and benchmarks.
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Version.h"
#include "uDB.h"

namespace {

using TArgList = std::vector<std::string>;
using TCommand = std::function<int(const TArgList&)>;

int Usage() {
  std::fprintf(stderr,
               "usage: tovanmail-cli --version\n"
               "       tovanmail-cli db-info DB\n");
  return 2;
}

// Opens DB through the store, so an older file is brought up to date, and prints each table's rows.
int DbInfo(const TArgList& Args) {
  if (Args.size() != 1) return Usage();
  TMailDB DB(Args[0]);
  auto Tables = DB.Open("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%' ORDER BY name");
  std::vector<std::string> Names;
  for (; !Tables->Eof(); Tables->Next()) Names.push_back(Tables->AsText(0));
  Tables.reset();
  for (const auto& Name : Names) {
    // Table names come from the database's own catalogue; quoted as identifiers all the same.
    std::string Quoted = "\"";
    for (char C : Name) Quoted += C == '"' ? std::string("\"\"") : std::string(1, C);
    Quoted += '"';
    std::printf("%s\t%lld\n", Name.c_str(), (long long)DB.Scalar("SELECT COUNT(*) FROM " + Quoted, {}, 0));
  }
  return 0;
}

const std::map<std::string, TCommand>& Commands() {
  static const std::map<std::string, TCommand> C = {
      {"db-info", DbInfo},
  };
  return C;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string Cmd = argv[1];
  if (Cmd == "--version") {
    std::printf("tovanmail-cli %s\n", TOVAN_VERSION);
    return 0;
  }
  const auto It = Commands().find(Cmd);
  if (It == Commands().end()) return Usage();
  try {
    return It->second(TArgList(argv + 2, argv + argc));
  } catch (const std::exception& E) {
    std::fprintf(stderr, "tovanmail-cli %s: %s\n", Cmd.c_str(), E.what());
    return 1;
  }
}
