// cli/CliDb.cpp — db-info: what a store file holds; index: the background work done now; export: one raw message.
#include <unistd.h>

#include <algorithm>
#include <climits>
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

// Works off in one go what the idle indexer does bit by bit on a store from before: raw bytes still
// in the database moved into pack files, the text index's backlog (both with progress), the
// attachment bytes held twice, and pack space of deleted mail.
int Index(const TCliArgs& Args) {
  if (Args.size() != 1) return CliUsage();
  TMailDB DB(Args[0]);
  const int64_t Unpacked = DB.UnpackedRawCount();
  int64_t Packed = 0;
  for (int32_t N; (N = DB.PackOldRaw(64 << 20)) > 0;) {
    Packed += N;
    std::fprintf(stderr, "\rraw %lld / %lld", (long long)std::min(Packed, Unpacked), (long long)Unpacked);
  }
  if (Unpacked > 0) std::fprintf(stderr, "\n");
  const int64_t Total = DB.TextBacklogCount();
  int64_t Done = 0;
  for (int32_t N; (N = DB.BuildTextIndex(1000)) > 0;) {
    Done += N;
    std::fprintf(stderr, "\r%lld / %lld", (long long)std::min(Done, Total), (long long)Total);
  }
  // Missing search rows (which reindex their messages), then the attachment copies.
  while (DB.BuildSearchIndex(500) > 0) {
  }
  while (DB.CompactPacks(64 << 20) > 0) {
  }
  std::fprintf(stderr, "%sindexed\n", Total > 0 ? "\n" : "");
  return 0;
}

// The stored message's raw bytes, exactly, on standard output.
int Export(const TCliArgs& Args) {
  int32_t ID = 0;
  if (Args.size() != 2 || !ParseCliInt(Args[1], 1, INT32_MAX, ID)) return CliUsage();
  TMailDB DB(Args[0]);
  if (DB.Scalar("SELECT 1 FROM messages WHERE id=:p0", {ID}, 0) != 1) {
    std::fprintf(stderr, "no message %d in %s\n", ID, Args[0].c_str());
    return 1;
  }
  const std::string Raw = DB.GetRaw(ID);
  for (size_t Off = 0; Off < Raw.size();) {
    const ssize_t W = ::write(1, Raw.data() + Off, Raw.size() - Off);
    if (W <= 0) {
      std::perror("export");
      return 1;
    }
    Off += (size_t)W;
  }
  return 0;
}

TCliRegistration Register({"db-info", "db-info DB", DbInfo});
TCliRegistration RegisterIndex({"index", "index DB", Index});
TCliRegistration RegisterExport({"export", "export DB ID", Export});

}  // namespace
