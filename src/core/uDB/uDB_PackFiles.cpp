// uDB_PackFiles.cpp — reading, appending, flushing and freeing the bytes of pack files.
#include "uDB_PackFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "uDB.h"

namespace {

const char* const PackSuffix = ".pack";
// Appended bytes are handed to the disk in steps of this size, so the flush before a commit finds
// most of them written instead of writing a whole commit window's mail at once.
constexpr int64_t WriteBackStep = 1 << 20;
// Appended bytes handed to the writing thread and not yet written, at most (a larger message waits
// until the queue is empty and then goes alone).
constexpr size_t WriteQueueBytes = 4 << 20;

// Writer catches exactly this exception type. Another type leaving WriteNow would escape its
// thread and end the program.
[[noreturn]] void PackFail(const std::string& What, const std::string& Path, int Err) {
  throw EDatabaseError(What + " " + Path + ": " + std::strerror(Err), 0);
}

}  // namespace

bool SyncFolder(const std::string& Dir) {
  // Syncing a file does not secure its name; after a create, rename or delete the folder needs its
  // own fsync.
  const int Fd = ::open(Dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (Fd < 0) return false;
  const bool Ok = ::fsync(Fd) == 0;
  ::close(Fd);
  return Ok;
}

uint32_t RawChecksum(const std::string& Raw) {
  uLong C = crc32(0L, Z_NULL, 0);
  for (size_t Off = 0; Off < Raw.size();) {
    // zlib takes the length as a uInt, so the input goes in pieces of at most 1 GiB. Feeding C
    // back in gives the same sum as one pass: 2.5 GiB goes as 1, 1 and 0.5.
    const uInt N = (uInt)std::min<size_t>(Raw.size() - Off, 1u << 30);
    C = crc32(C, (const Bytef*)Raw.data() + Off, N);
    Off += N;
  }
  return (uint32_t)C;
}

TPackFiles::~TPackFiles() {
  // The thread must end before the descriptors close, because queued jobs hold them. It writes
  // what is still queued first, but nothing is flushed here.
  StopWriter();
  for (auto& [Pack, Fd] : FFds) ::close(Fd);
}

void TPackFiles::StopWriter() {
  if (!FWriterThread.joinable()) return;
  {
    std::lock_guard<std::mutex> G(FLock);
    // Set under the lock, so the writer cannot miss it between testing its condition and going to
    // sleep.
    FStop = true;
  }
  FChanged.notify_all();
  FWriterThread.join();
}

void TPackFiles::Writer() {
  std::unique_lock<std::mutex> L(FLock);
  for (;;) {
    FChanged.wait(L, [&] { return FStop || !FJobs.empty(); });
    if (FJobs.empty()) return;  // stopping, and everything written
    TWriteJob J = std::move(FJobs.front());
    FJobs.pop_front();
    // The job has left the queue but is not written yet. Without this mark Wait would take an
    // empty queue for finished work.
    FBusy = true;
    const bool Skip = !FFailure.empty();  // after a failure nothing more is written: it is all undone
    // Writing happens without the lock, so callers can go on queueing meanwhile.
    L.unlock();
    std::string Failure;
    if (!Skip) try {
        WriteNow(J);
      } catch (const EDatabaseError& E) {
        Failure = E.what();
      }
    L.lock();
    if (FFailure.empty()) FFailure = Failure;
    // Lowered only after the write, so the queue limit also counts the bytes being written.
    FQueued -= J.Bytes.size();
    FBusy = false;
    FChanged.notify_all();
  }
}

// Returns the failure without throwing or clearing it, for callers that only need the writer to be
// idle; Drain is the form that throws.
std::string TPackFiles::Wait() {
  std::unique_lock<std::mutex> L(FLock);
  FChanged.wait(L, [&] { return FJobs.empty() && !FBusy; });
  return FFailure;
}

// The failure stays until a flush reports it: the transaction that pointed at the bytes is then
// undone whole, however many calls came in between.
void TPackFiles::Drain() {
  const std::string Failure = Wait();
  if (!Failure.empty()) throw EDatabaseError(Failure, 0);
}

std::string TPackFiles::Path(int64_t Pack) const {
  char Name[32];
  // Pack 42 becomes "/000042.pack"; a number above six digits just makes the name longer.
  std::snprintf(Name, sizeof Name, "/%06lld%s", (long long)Pack, PackSuffix);
  return FDir + Name;
}

int TPackFiles::Fd(int64_t Pack) {
  auto It = FFds.find(Pack);
  if (It != FFds.end()) return It->second;
  // Opened without O_CREAT, so a missing pack is an error and not a new empty file.
  const int Fd = ::open(Path(Pack).c_str(), O_RDWR | O_CLOEXEC);
  if (Fd < 0) PackFail("cannot open", Path(Pack), errno);
  FFds.emplace(Pack, Fd);
  return Fd;
}

void TPackFiles::Create(int64_t Pack) {
  Drain();
  if (::mkdir(FDir.c_str(), 0700) != 0 && errno != EEXIST) PackFail("cannot create", FDir, errno);
  // Also drops a cached descriptor for this number; emplace below would otherwise keep the old
  // one.
  Remove(Pack);
  const int Fd = ::open(Path(Pack).c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (Fd < 0) PackFail("cannot create", Path(Pack), errno);
  FFds.emplace(Pack, Fd);
  FDirDirty = true;
}

void TPackFiles::Write(int64_t Pack, int64_t Pos, std::string Bytes) {
  const size_t N = Bytes.size();
  // The descriptor is looked up here, on the calling thread, so the writer never touches FFds. N
  // was taken before Bytes is moved away.
  TWriteJob J{Pack, Pos, Fd(Pack), std::move(Bytes)};
  FDirty.insert(Pack);
  std::unique_lock<std::mutex> L(FLock);
  // With 3 MiB queued, a message of 2 MiB waits until at most 2 MiB is left.
  FChanged.wait(L, [&] { return FQueued == 0 || FQueued + N <= WriteQueueBytes; });
  if (!FWriterThread.joinable()) FWriterThread = std::thread([this] { Writer(); });
  FQueued += N;
  FJobs.push_back(std::move(J));
  FChanged.notify_all();
}

void TPackFiles::WriteNow(const TWriteJob& J) {
  const int F = J.F;
  const char* P = J.Bytes.data();
  size_t N = J.Bytes.size();
  int64_t Pos = J.Pos;
  const int64_t Start = Pos;
  const int64_t Pack = J.Pack;
  while (N > 0) {
    const ssize_t W = ::pwrite(F, P, N, Pos);
    if (W < 0 && errno == EINTR) continue;
    // A result of 0 sets no errno, so it is reported as a full disk.
    if (W <= 0) PackFail("cannot write", Path(Pack), W < 0 ? errno : ENOSPC);
    P += W;
    Pos += W;
    N -= (size_t)W;
  }
  StartWriteBack(Pack, F, Start, Pos);
}

void TPackFiles::StartWriteBack(int64_t Pack, int F, int64_t Start, int64_t End) {
  // From is where the bytes not yet handed over begin. Two appends of 600 KiB from position 0: the
  // first stays below the step, the second brings the range to 1200 KiB, which is submitted whole.
  // Flush and Remove change this map only after waiting for the writer.
  int64_t& From = FUnsubmitted.try_emplace(Pack, Start).first->second;
  if (Start < From) From = Start;
  if (End - From < WriteBackStep) return;
  ::sync_file_range(F, From, End - From, SYNC_FILE_RANGE_WRITE);  // a hint: the flush still decides
  From = End;
}

void TPackFiles::Read(int64_t Pack, int64_t Pos, char* P, size_t N) {
  // Bytes just appended may still be queued, so they must reach the file before it is read.
  Drain();
  const int F = Fd(Pack);
  while (N > 0) {
    const ssize_t R = ::pread(F, P, N, Pos);
    if (R < 0 && errno == EINTR) continue;
    if (R < 0) PackFail("cannot read", Path(Pack), errno);
    if (R == 0) throw EDatabaseError("raw bytes missing from " + Path(Pack) + " (the file is shorter)");
    P += R;
    Pos += R;
    N -= (size_t)R;
  }
}

// Must succeed before the commit of rows that point at the new bytes. A write failure is reported
// once and cleared here, so later work can start afresh.
void TPackFiles::Flush() {
  if (std::string Failure = Wait(); !Failure.empty()) {
    std::lock_guard<std::mutex> G(FLock);
    FFailure.clear();
    throw EDatabaseError(Failure, 0);
  }
  for (auto It = FDirty.begin(); It != FDirty.end();) {
    if (::fdatasync(Fd(*It)) != 0) PackFail("cannot flush", Path(*It), errno);
    FUnsubmitted.erase(*It);
    // A pack leaves the set only after its own sync, so an error halfway keeps the rest for the
    // next flush.
    It = FDirty.erase(It);
  }
  if (FDirDirty) {
    if (!SyncFolder(FDir)) PackFail("cannot flush", FDir, errno);
    FDirDirty = false;
  }
}

void TPackFiles::Erase(int64_t Pack, int64_t Pos, int64_t Len) {
  int F;
  try {
    Wait();
    F = Fd(Pack);
  } catch (const EDatabaseError&) {
    return;  // already gone
  }
  // The hole frees the space while the file keeps its size, so the other messages stay at their
  // positions. Where that is not supported, the range is overwritten with zeros in steps of 1 MiB,
  // which clears the bytes but frees nothing.
  if (::fallocate(F, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, Pos, Len) == 0) return;
  static const std::vector<char> Zeros(1 << 20, '\0');
  for (int64_t Done = 0; Done < Len;) {
    const size_t N = (size_t)std::min<int64_t>(Len - Done, (int64_t)Zeros.size());
    if (::pwrite(F, Zeros.data(), N, Pos + Done) <= 0) return;
    Done += (int64_t)N;
  }
}

void TPackFiles::Truncate(int64_t Pack, int64_t Size) {
  try {
    Wait();
    if (::ftruncate(Fd(Pack), Size) != 0) return;  // tried again at the next open
  } catch (const EDatabaseError&) {
  }
}

void TPackFiles::Remove(int64_t Pack) {
  // A queued job may hold the descriptor closed below, and the system can give that number to
  // another file.
  Wait();
  auto It = FFds.find(Pack);
  if (It != FFds.end()) {
    ::close(It->second);
    FFds.erase(It);
  }
  FDirty.erase(Pack);
  FUnsubmitted.erase(Pack);
  if (::unlink(Path(Pack).c_str()) == 0) FDirDirty = true;
}

int64_t TPackFiles::FileSize(int64_t Pack) {
  // Queued appends would be missing from the size otherwise. A file that cannot be examined gives
  // -1, apart from the 0 of an empty one.
  Wait();
  struct stat St {};
  return ::stat(Path(Pack).c_str(), &St) == 0 ? (int64_t)St.st_size : -1;
}

int64_t TPackFiles::DiskBytes(int64_t Pack) {
  Wait();
  struct stat St {};
  // st_blocks counts units of 512 bytes, so 8 blocks are 4096 bytes. Holes made by Erase do not
  // count, which can put this below FileSize.
  return ::stat(Path(Pack).c_str(), &St) == 0 ? (int64_t)St.st_blocks * 512 : -1;
}

std::vector<int64_t> TPackFiles::OnDisk() const {
  std::vector<int64_t> R;
  DIR* D = ::opendir(FDir.c_str());
  if (!D) return R;
  while (const dirent* E = ::readdir(D)) {
    const std::string Name = E->d_name;
    const size_t Dot = Name.size() > std::strlen(PackSuffix) ? Name.size() - std::strlen(PackSuffix) : 0;
    if (Dot == 0 || Name.compare(Dot, std::string::npos, PackSuffix) != 0) continue;
    // The first character that is not a digit must be the dot of the suffix: "000042.pack" gives
    // 42, "12a.pack" is skipped. The list keeps the order of the folder, unsorted.
    if (Name.find_first_not_of("0123456789") != Dot) continue;
    R.push_back(std::stoll(Name.substr(0, Dot)));
  }
  ::closedir(D);
  return R;
}
