// cli/CliThreads.cpp — threads: the store's conversations, one line each, for scripts and tests.
#include <cstdio>

#include "cli/Cli.h"
#include "uDB.h"

namespace {

int Threads(const TCliArgs& Args) {
  TCliOptions O;
  std::string Error;
  if (!ParseCliOptions(Args, {"--folder-id"}, {}, O, Error)) {
    std::fprintf(stderr, "tovanmail-cli threads: %s\n", Error.c_str());
    return CliUsage();
  }
  int32_t FolderID = 0;
  if (O.Positional.size() != 1 || !ParseCliInt(O.Get("--folder-id", "0"), 0, INT32_MAX, FolderID)) return CliUsage();
  TMailDB DB(O.Positional[0]);
  while (DB.BuildThreads(1000) > 0) {  // a store from before: its backlog first, so every message counts
  }
  for (const TMailDB::TConversation& C : DB.Conversations(FolderID)) {
    std::printf("%lld\t%zu", (long long)C.ID, C.Messages.size());
    for (std::string ID : C.MessageIDs) {
      for (char& Ch : ID)
        if (Ch == '\t' || Ch == '\r' || Ch == '\n') Ch = ' ';
      std::printf("\t%s", ID.c_str());
    }
    std::printf("\n");
  }
  return 0;
}

TCliRegistration RegisterThreads(
    {"threads", "threads DB [--folder-id ID]   (id, message count, Message-IDs oldest first; tab-separated)",
     Threads});

}  // namespace
