// uDB_SyncState.cpp — what the synchronisation and the import read of a folder: the figures,
// flags and Message-IDs of its server copies, what identifies its messages, and the form of a UID
// that exists only here.
#include <cstdio>

#include "uDB.h"

namespace {

// Rows that are copies of a server message: neither waiting for their UID nor local only.
const char* const ServerCopy = "folder_id=:p0 AND uid<>'' AND uid NOT LIKE 'L%'";

}  // namespace

// The time down to the millisecond is followed by N, so two UIDs made in the same millisecond
// differ only if the caller passes different N. With N=7 at 2024-03-05 14:07:09.042 the result is
// L20240305140709042-7. The leading L is what IsLocalUid and the ServerCopy condition go by.
std::string NewLocalUid(int32_t N) {
  const TDateParts P = DecodeDateTime(NowDateTime());
  char Buf[64];
  std::snprintf(Buf, sizeof Buf, "L%04d%02d%02d%02d%02d%02d%03d-%d", P.Year, P.Month, P.Day, P.Hour, P.Minute,
                P.Second, P.MilliSecond, N);
  return Buf;
}

bool IsLocalUid(const std::string& Uid) { return !Uid.empty() && Uid[0] == 'L'; }

void TMailDB::ServerCopyStats(int32_t FolderID, int64_t& Count, int64_t& Unread, int64_t& MaxUid) {
  // An aggregate without GROUP BY yields one row even for an empty folder, so the values are read
  // without an Eof check; COALESCE turns the NULL of SUM and MAX into 0. The cast makes MAX
  // compare numbers: as text, '9' would beat '10'.
  auto Q = Open(std::string("SELECT COUNT(*), COALESCE(SUM(is_read=0), 0), COALESCE(MAX(CAST(uid AS INTEGER)), 0) "
                            "FROM messages WHERE ") + ServerCopy,
                {FolderID});
  Count = Q->AsInt(0);
  Unread = Q->AsInt(1);
  MaxUid = Q->AsInt(2);
}

int64_t TMailDB::ServerCopyCount(int32_t FolderID) {
  // INDEXED BY makes SQLite refuse the statement when ix_msg_uid is missing or unusable, so
  // renaming or dropping that index breaks this count.
  return Scalar(std::string("SELECT COUNT(*) FROM messages INDEXED BY ix_msg_uid WHERE ") + ServerCopy, {FolderID}, 0);
}

std::unordered_map<std::string, TStoredFlags> TMailDB::StoredFlags(int32_t FolderID) {
  std::unordered_map<std::string, TStoredFlags> Out;
  for (auto Q = Open("SELECT uid, is_read, is_flagged, is_answered, is_new FROM messages WHERE folder_id=:p0",
                     {FolderID});
       !Q->Eof(); Q->Next()) {
    auto [It, Added] = Out.try_emplace(Q->AsText(0));
    // When several rows share a UID, the last one read sets the flags, and the fifth value turns
    // true to tell of the duplicate.
    It->second = {Q->AsInt(1) != 0, Q->AsInt(2) != 0, Q->AsInt(3) != 0, Q->AsInt(4) != 0, !Added};
  }
  return Out;
}

std::unordered_map<std::string, TStoredFlags> TMailDB::StoredFlagsOf(int32_t FolderID,
                                                                     const std::vector<std::string>& Uids) {
  std::unordered_map<std::string, TStoredFlags> Out;
  for (const std::string& Uid : Uids) {
    // A UID listed twice must not be read again: its own entry would make a single row look like a
    // duplicate.
    if (Out.count(Uid)) continue;
    for (auto Q = Open("SELECT is_read, is_flagged, is_answered, is_new FROM messages WHERE folder_id=:p0 AND uid=:p1",
                       {FolderID, Uid});
         !Q->Eof(); Q->Next()) {
      auto [It, Added] = Out.try_emplace(Uid);
      It->second = {Q->AsInt(0) != 0, Q->AsInt(1) != 0, Q->AsInt(2) != 0, Q->AsInt(3) != 0, !Added};
    }
  }
  return Out;
}

std::vector<std::pair<int32_t, std::string>> TMailDB::ServerCopyMessageIDs(int32_t FolderID) {
  std::vector<std::pair<int32_t, std::string>> Rows;
  for (auto Q = Open(std::string("SELECT id, message_id FROM messages WHERE ") + ServerCopy + " ORDER BY id",
                     {FolderID});
       !Q->Eof(); Q->Next())
    Rows.emplace_back(static_cast<int32_t>(Q->AsInt(0)), Q->AsText(1));
  return Rows;
}

void TMailDB::FolderIdentities(int32_t FolderID, std::unordered_set<std::string>& MessageIDs,
                               std::unordered_multimap<int64_t, int32_t>& NoIdBySize) {
  MessageIDs.clear();
  NoIdBySize.clear();
  for (auto Q = Open("SELECT id, message_id, size FROM messages WHERE folder_id=:p0", {FolderID}); !Q->Eof(); Q->Next()) {
    std::string Id = Q->AsText(1);
    // Messages of equal size each keep their entry, hence the multimap from size to row id.
    if (Id.empty()) NoIdBySize.emplace(Q->AsInt(2), static_cast<int32_t>(Q->AsInt(0)));
    else MessageIDs.insert(std::move(Id));
  }
}
