// Fuzz target for a hostile POP3 server: greeting, STLS, USER/PASS and AUTH PLAIN, STAT, LIST of
// UIDs, RETR with dot-stuffing, DELE and QUIT over one scripted connection.
// Option bits: 1 STLS wanted, 2 TLS from the start.
#include "FuzzPeer.h"
#include "platform/net/Pop3Client.h"

using namespace fuzzpeer;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const TInput In = ReadInput(Data, Size);
  for (const auto& L : Lines(In.Server)) {
    int Count;
    int64_t Bytes;
    if (TPop3Client::ParseStat(L, Count, Bytes)) Require(Count >= 0 && Bytes >= 0);
    Require(TPop3Client::Unstuff(L).size() + 1 >= L.size());
  }
  TPop3Client C;
  C.AutoTls = In.Options & 1;
  C.FullTls = In.Options & 2;
  C.UserName = "user";
  C.Password = "secret";
  Attach(C, In);
  if (!C.Login()) return 0;
  int Count = -1;
  int64_t Bytes = -1;
  if (C.Stat(Count, Bytes)) Require(Count >= 0 && Bytes >= 0);
  C.Uidl(0);
  RequireKeptAtMost(C, In.Server.size());
  C.Uidl(2);
  C.Retr(1);
  RequireKeptAtMost(C, In.Server.size());
  C.Dele(1);
  C.Logout();
  return 0;
}
