// uDB_Packs.cpp — raw message bytes in pack files: where each message's bytes lie, appending them,
// reading them back (also for SQL, as msg_raw), deleting them, moving an older store's bytes out
// of the raw column, and reclaiming space.
//
// Table packs holds each file's committed end (size) and how many of its bytes still belong to a
// message (live); raw_locations holds pack, position, length and CRC-32 per message. Appends go past
// the committed end of the newest pack, and every COMMIT is preceded by a flush of what was
// appended, so a row never points at bytes that could be lost in a crash. Bytes past a committed
// end, and files without a row, are leftovers of a transaction that never committed: they are
// overwritten by the next append and dropped when the store opens. A deleted message's bytes are
// erased after the commit (a hole punched where the file system allows); a pack left without live
// bytes is removed, and one whose dead bytes still take most of its disk space is compacted.
#include <sqlite3.h>

#include <algorithm>
#include <climits>
#include <map>
#include <memory>

#include "uDB.h"
#include "uDB_PackFiles.h"

namespace {

constexpr int64_t IdleBytes = 4 << 20;   // bytes moved per idle tick
constexpr int64_t MinCompactBytes = 1 << 20;
const char* const PackCursorKey = "pack_cursor";
constexpr int64_t IdleIdWindow = 2000;  // message ids PackOldRaw looks through a call

}  // namespace

void TPackFilesEnd::operator()(TPackFiles* P) const { delete P; }

const char* const TMailDB::PackSchema[] = {
    "CREATE TABLE IF NOT EXISTS packs(id INTEGER PRIMARY KEY, size INTEGER NOT NULL DEFAULT 0, "
    "live INTEGER NOT NULL DEFAULT 0)",
    "CREATE TABLE IF NOT EXISTS raw_locations(message_id INTEGER PRIMARY KEY, pack INTEGER NOT NULL, "
    "pos INTEGER NOT NULL, len INTEGER NOT NULL, sum INTEGER NOT NULL)",
    // Rows deleted behind the store's back leave their locations; their bytes count as dead.
    "DELETE FROM raw_locations WHERE message_id NOT IN (SELECT id FROM messages)",
    "UPDATE packs SET live=(SELECT coalesce(sum(len), 0) FROM raw_locations l WHERE l.pack=packs.id)",
    nullptr};

std::string TMailDB::PackDir(const std::string& DBFile) { return DBFile + "-packs"; }

TPackFiles& TMailDB::Packs() { return *FPacks; }

void TMailDB::StoreRaw(int32_t ID, std::string Raw, uint32_t Sum) {
  int64_t Pack = 0, End = 0;
  {
    auto Q = Open("SELECT id, size FROM packs ORDER BY id DESC LIMIT 1");
    if (!Q->Eof()) {
      Pack = Q->AsInt(0);
      End = Q->AsInt(1);
    }
  }
  if (Pack == 0 || End >= FPackLimit) {
    ++Pack;
    End = 0;
    Exec("INSERT INTO packs(id, size, live) VALUES(:p0, 0, 0)", {Pack});
    Packs().Create(Pack);
  }
  const int64_t Len = (int64_t)Raw.size();
  Packs().Write(Pack, End, std::move(Raw));
  Exec("UPDATE packs SET size=size+:p1, live=live+:p1 WHERE id=:p0", {Pack, Len});
  Exec("INSERT OR REPLACE INTO raw_locations(message_id, pack, pos, len, sum) VALUES(:p0, :p1, :p2, :p3, :p4)",
       {ID, Pack, End, Len, (int64_t)Sum});
}

bool TMailDB::FindRaw(int32_t ID, TRawPlace& P) {
  auto Q = Open("SELECT pack, pos, len, sum FROM raw_locations WHERE message_id=:p0", {ID});
  if (Q->Eof()) return false;
  P = {Q->AsInt(0), Q->AsInt(1), Q->AsInt(2), (uint32_t)Q->AsInt(3)};
  return true;
}

std::string TMailDB::ReadRaw(const TRawPlace& P, bool Verify) {
  std::string S((size_t)P.Len, '\0');
  Packs().Read(P.Pack, P.Pos, S.data(), S.size());
  if (Verify && RawChecksum(S) != P.Sum)
    throw EDatabaseError("the stored bytes of a message are damaged (" + Packs().Path(P.Pack) + " at " +
                         std::to_string(P.Pos) + ")");
  return S;
}

void TMailDB::ForgetRaw(const std::string& Condition, const TArgs& Args) {
  const std::string Where = " FROM raw_locations WHERE message_id IN (SELECT id FROM messages WHERE " + Condition + ")";
  std::map<int64_t, int64_t> DeadPerPack;
  for (auto Q = Open("SELECT pack, pos, len" + Where, Args); !Q->Eof(); Q->Next()) {
    FDeadRaw.push_back({Q->AsInt(0), Q->AsInt(1), Q->AsInt(2), 0});
    DeadPerPack[Q->AsInt(0)] += Q->AsInt(2);
  }
  if (DeadPerPack.empty()) return;
  for (const auto& [Pack, Bytes] : DeadPerPack)
    Exec("UPDATE packs SET live=live-:p1 WHERE id=:p0", {Pack, Bytes});
  Exec("DELETE" + Where, Args);
}

void TMailDB::FlushPacks() { FPacks->Flush(); }

void TMailDB::EraseDeadRaw() {
  for (const TRawPlace& P : FDeadRaw) FPacks->Erase(P.Pack, P.Pos, P.Len);
  FDeadRaw.clear();
}

void TMailDB::ReclaimPackGarbage() {
  if (sqlite3_txn_state(FConn, "main") != SQLITE_TXN_WRITE) return;  // another connection may be appending
  std::map<int64_t, int64_t> Committed;
  for (auto Q = Open("SELECT id, size FROM packs"); !Q->Eof(); Q->Next()) Committed[Q->AsInt(0)] = Q->AsInt(1);
  for (int64_t Pack : Packs().OnDisk()) {
    auto It = Committed.find(Pack);
    if (It == Committed.end())
      Packs().Remove(Pack);
    else if (Packs().FileSize(Pack) > It->second)
      Packs().Truncate(Pack, It->second);
  }
}

void TMailDB::RegisterRawFunction() {
  // msg_raw(id [, max]): the message's raw bytes (at most max of them), wherever they are stored;
  // NULL when the message has none. Bytes that cannot be read count as none: a search then simply
  // does not find that message, while GetRaw reports the damage.
  auto Fn = [](sqlite3_context* Ctx, int Argc, sqlite3_value** Argv) {
    TMailDB& DB = *static_cast<TMailDB*>(sqlite3_user_data(Ctx));
    if (sqlite3_value_type(Argv[0]) == SQLITE_NULL) return sqlite3_result_null(Ctx);
    const int32_t ID = (int32_t)sqlite3_value_int64(Argv[0]);
    const int64_t Max = Argc > 1 ? std::max<int64_t>(0, sqlite3_value_int64(Argv[1])) : INT64_MAX;
    try {
      TRawPlace P;
      if (DB.FindRaw(ID, P)) {
        const int64_t N = std::min(P.Len, Max);
        std::unique_ptr<char, void (*)(void*)> Buf((char*)sqlite3_malloc64((sqlite3_uint64)N + 1), sqlite3_free);
        if (!Buf) return sqlite3_result_error_nomem(Ctx);
        DB.Packs().Read(P.Pack, P.Pos, Buf.get(), (size_t)N);
        return sqlite3_result_blob64(Ctx, Buf.release(), (sqlite3_uint64)N, sqlite3_free);
      }
      auto Q = DB.Open("SELECT substr(raw, 1, :p1) FROM messages WHERE id=:p0", {ID, std::min<int64_t>(Max, INT_MAX)});
      if (Q->Eof() || Q->IsNull(0)) return sqlite3_result_null(Ctx);
      const std::string Raw = Q->AsBlob(0);
      sqlite3_result_blob64(Ctx, Raw.data(), Raw.size(), SQLITE_TRANSIENT);
    } catch (const std::exception&) {
      sqlite3_result_null(Ctx);
    }
  };
  for (int Args = 1; Args <= 2; ++Args)
    if (sqlite3_create_function_v2(FConn, "msg_raw", Args, SQLITE_UTF8 | SQLITE_DIRECTONLY, this, Fn, nullptr,
                                   nullptr, nullptr) != SQLITE_OK)
      Fail("msg_raw");
}

int64_t TMailDB::UnpackedRawCount() {
  return Scalar("SELECT count(*) FROM messages WHERE id>:p0 AND length(raw)>0",
                {Scalar("SELECT value FROM store_state WHERE key=:p0", {PackCursorKey}, 0)}, 0);
}

int32_t TMailDB::PackOldRaw(int64_t MaxBytes) {
  const int64_t From = Scalar("SELECT value FROM store_state WHERE key=:p0", {PackCursorKey}, 0);
  // A window of ids a call, so a call on a store without any such bytes stays short.
  const int64_t Newest = Scalar("SELECT max(id) FROM messages", {}, 0);
  const int64_t Through = std::min(Newest, From + IdleIdWindow);
  if (Through <= From) return 0;
  std::vector<int32_t> IDs;
  int64_t Bytes = 0;
  for (auto Q = Open("SELECT id, length(raw) FROM messages WHERE id>:p0 AND id<=:p1 AND length(raw)>0 ORDER BY id "
                     "LIMIT 1000",
                     {From, Through});
       !Q->Eof() && (IDs.empty() || Bytes < MaxBytes); Q->Next()) {
    IDs.push_back((int32_t)Q->AsInt(0));
    Bytes += Q->AsInt(1);
  }
  TWriteScope Scope(*this);
  const int64_t Cursor = IDs.empty() ? Through : IDs.back();
  for (int32_t ID : IDs) {
    std::string Raw = Open("SELECT raw FROM messages WHERE id=:p0", {ID})->AsBlob(0);
    ForgetRaw("id=:p0", {ID});  // a location written beside the column gives way to the column
    const uint32_t Sum = RawChecksum(Raw);
    StoreRaw(ID, std::move(Raw), Sum);
    Exec("UPDATE messages SET raw=NULL WHERE id=:p0", {ID});
  }
  if (Cursor > From) Exec("INSERT OR REPLACE INTO store_state(key, value) VALUES(:p0, :p1)", {PackCursorKey, Cursor});
  Scope.Release();
  Commit();
  return IDs.empty() ? Through < Newest : (int32_t)IDs.size();
}

int64_t TMailDB::CompactPacks(int64_t MaxBytes) {
  const int64_t Newest = Scalar("SELECT max(id) FROM packs", {}, 0);
  // Packs without a live byte go, once no location points into them.
  std::vector<int64_t> Empty;
  for (auto Q = Open("SELECT id FROM packs p WHERE id<:p0 AND live<=0 AND NOT EXISTS(SELECT 1 FROM raw_locations l "
                     "WHERE l.pack=p.id)",
                     {Newest});
       !Q->Eof(); Q->Next())
    Empty.push_back(Q->AsInt(0));
  if (!Empty.empty()) {
    for (int64_t Pack : Empty) Exec("DELETE FROM packs WHERE id=:p0", {Pack});
    Commit();
    if (FScopeDepth == 0)  // committed: the files are garbage now (else the next open drops them)
      for (int64_t Pack : Empty) Packs().Remove(Pack);
    return (int64_t)Empty.size();
  }
  // A pack whose dead bytes still take disk space (no holes punched here) and most of it.
  int64_t Victim = 0;
  for (auto Q = Open("SELECT id, live FROM packs WHERE id<:p0 AND live*2<=size ORDER BY live", {Newest}); !Q->Eof();
       Q->Next()) {
    const int64_t Disk = Packs().DiskBytes(Q->AsInt(0)), Live = Q->AsInt(1);
    if (Disk - Live >= std::max(Live, std::min(MinCompactBytes, FPackLimit / 4))) {
      Victim = Q->AsInt(0);
      break;
    }
  }
  if (Victim == 0) return 0;
  std::vector<std::pair<int32_t, TRawPlace>> Moves;
  int64_t Bytes = 0;
  for (auto Q = Open("SELECT message_id, pos, len, sum FROM raw_locations WHERE pack=:p0 ORDER BY pos", {Victim});
       !Q->Eof() && (Moves.empty() || Bytes < MaxBytes); Q->Next()) {
    Moves.push_back({(int32_t)Q->AsInt(0), {Victim, Q->AsInt(1), Q->AsInt(2), (uint32_t)Q->AsInt(3)}});
    Bytes += Q->AsInt(2);
  }
  if (Moves.empty()) {  // its live count was off: nothing points into it
    Exec("UPDATE packs SET live=0 WHERE id=:p0", {Victim});
    Commit();
    return 1;
  }
  TWriteScope Scope(*this);
  for (const auto& [ID, From] : Moves) {
    std::string Raw = ReadRaw(From, false);  // damaged bytes move as they are, with their checksum
    Exec("UPDATE packs SET live=live-:p1 WHERE id=:p0", {Victim, From.Len});
    StoreRaw(ID, std::move(Raw), From.Sum);
  }
  Scope.Release();
  Commit();
  return Bytes;
}

int32_t TMailDB::IdleWork(int32_t MaxCount) {
  int64_t Done = BuildSearchIndex(MaxCount);
  Done += BuildThreads(MaxCount);
  if (TextBacklog()) ++Done;
  Done += PackOldRaw(IdleBytes);
  if (Done == 0) Done = CompactPacks(IdleBytes);
  return Done > 0 ? (int32_t)std::min<int64_t>(Done, INT32_MAX) : 0;
}
