// cli/CliDb.cpp — db-info: what a store file holds.
#include <cstdio>

#include "cli/Cli.h"
#include "uDB.h"

namespace {

// Opens DB through the store, so an older file is brought up to date, and prints each table's rows.
int DbInfo(const TCliArgs& Args) {
  if (Args.size() != 1) return CliUsage();
  TMailDB DB(Args[0]);
  auto Tables =
      DB.Open("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%' ORDER BY name");
  std::vector<std::string> Names;
  for (; !Tables->Eof(); Tables->Next()) Names.push_back(Tables->AsText(0));
  Tables.reset();
  for (const auto& Name : Names) {
    // Names come from the file's own catalogue; quoted as identifiers all the same.
    std::string Quoted = "\"";
    for (char C : Name) Quoted += C == '"' ? std::string("\"\"") : std::string(1, C);
    Quoted += '"';
    std::printf("%s\t%lld\n", Name.c_str(), (long long)DB.Scalar("SELECT COUNT(*) FROM " + Quoted, {}, 0));
  }
  return 0;
}

TCliRegistration Register({"db-info", "db-info DB", DbInfo});

}  // namespace
