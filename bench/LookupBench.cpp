// bench/LookupBench.cpp — the look-ups the synchronisation and the import make for every message
// and folder, in a small and a large store side by side: each should cost the same at 100 000
// messages (and 20 000 folders) as at 100.
//
//   lookup_bench [--small N] [--large N] [--folders N] [--dir PATH]
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "uDB.h"

namespace fs = std::filesystem;

namespace {

using TClock = std::chrono::steady_clock;
double UsSince(TClock::time_point T) { return std::chrono::duration<double, std::micro>(TClock::now() - T).count(); }

struct TFigures {
  double MessageIdUs = 0, FolderUs = 0, AdoptUs = 0, IdentitiesMs = 0;
};

// A store of Messages small messages in one folder of an account with Folders folders.
TFigures Measure(const std::string& File, int Messages, int Folders) {
  fs::remove(File);
  TMailDB DB(File);
  TAccount A;
  A.Name = "bench";
  DB.SaveAccount(A);
  const int32_t Inbox = DB.FolderByKind(A.ID, fkInbox);
  {
    TWriteScope Scope(DB);
    for (int I = 0; I < Folders; ++I) DB.EnsureFolder(A.ID, "Archive/" + std::to_string(I), "f", fkNormal, "/");
    for (int I = 0; I < Messages; ++I) {
      TMsgFull M;
      M.Summary.AccountID = A.ID;
      M.Summary.FolderID = Inbox;
      M.Summary.UID = std::to_string(I + 1);
      M.Summary.Subject = "message " + std::to_string(I);
      M.MessageID = "<m" + std::to_string(I) + "@bench>";
      M.BodyText = "body";
      DB.InsertMessage(M, "Subject: message\r\n\r\nbody\r\n");
    }
    Scope.Release();
  }
  DB.Commit();
  TFigures F;
  const int Rounds = 2000;
  auto T = TClock::now();
  int Hits = 0;
  for (int I = 0; I < Rounds; ++I) Hits += DB.MessageIDKnown(A.ID, "<new" + std::to_string(I) + "@bench>");
  F.MessageIdUs = UsSince(T) / Rounds;
  T = TClock::now();
  for (int I = 0; I < Rounds; ++I) Hits += DB.AdoptPending(Inbox, "<new" + std::to_string(I) + "@bench>", "9");
  F.AdoptUs = UsSince(T) / Rounds;
  // The synchronisation makes every listed folder known once per run.
  TWriteScope Scope(DB);
  T = TClock::now();
  for (int I = 0; I < Rounds; ++I)
    DB.EnsureFolder(A.ID, "Archive/" + std::to_string(I % Folders), "f", fkNormal, "/");
  F.FolderUs = UsSince(T) / Rounds;
  Scope.Release();
  std::unordered_set<std::string> Ids;
  std::unordered_multimap<int64_t, int32_t> NoId;
  T = TClock::now();
  DB.FolderIdentities(Inbox, Ids, NoId);
  F.IdentitiesMs = UsSince(T) / 1000;
  if (Hits) std::printf("(unexpected hits: %d)\n", Hits);
  return F;
}

}  // namespace

int main(int argc, char** argv) {
  int Small = 100, Large = 100000, Folders = 20000;
  std::string Dir = fs::temp_directory_path() / "tovan-lookup-bench";
  for (int I = 1; I + 1 < argc; I += 2) {
    if (!std::strcmp(argv[I], "--small")) Small = std::stoi(argv[I + 1]);
    else if (!std::strcmp(argv[I], "--large")) Large = std::stoi(argv[I + 1]);
    else if (!std::strcmp(argv[I], "--folders")) Folders = std::stoi(argv[I + 1]);
    else if (!std::strcmp(argv[I], "--dir")) Dir = argv[I + 1];
  }
  fs::create_directories(Dir);
  const TFigures S = Measure(Dir + "/small.db", Small, 100);
  const TFigures L = Measure(Dir + "/large.db", Large, Folders);
  std::printf("%-34s %12s %12s %8s\n", "per call", std::to_string(Small).c_str(), std::to_string(Large).c_str(),
              "ratio");
  auto Row = [](const char* What, double A, double B) { std::printf("%-34s %10.2f   %10.2f   %6.2f\n", What, A, B, B / A); };
  Row("MessageIDKnown, us", S.MessageIdUs, L.MessageIdUs);
  Row("AdoptPending, us", S.AdoptUs, L.AdoptUs);
  std::printf("%-34s %12s %12s\n", "folders", "100", std::to_string(Folders).c_str());
  Row("EnsureFolder of a known path, us", S.FolderUs, L.FolderUs);
  std::printf("import's folder identities, ms     %10.2f   %10.2f   (once per import run)\n", S.IdentitiesMs,
              L.IdentitiesMs);
  fs::remove_all(Dir);
  return 0;
}
