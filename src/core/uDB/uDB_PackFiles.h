// uDB_PackFiles.h — the pack files of one store: numbered append-only files of raw message bytes in
// the folder "<database file>-packs". Only the store's sources use this; where each message's
// bytes lie, and how far each file is committed, the database records (uDB_Packs.cpp).
#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

class TPackFiles {
public:
  explicit TPackFiles(std::string Dir) : FDir(std::move(Dir)) {}
  ~TPackFiles();
  TPackFiles(const TPackFiles&) = delete;
  TPackFiles& operator=(const TPackFiles&) = delete;

  const std::string& Dir() const { return FDir; }
  std::string Path(int64_t Pack) const;
  // A new, empty file (leftovers of an uncommitted one under that number are dropped). Throws.
  void Create(int64_t Pack);
  // Write hands the bytes to the writing thread and returns; a failure to write them is thrown by
  // Create, Read and Flush, which wait for that thread, until Flush has reported it.
  // Read and Flush throw EDatabaseError when the bytes could not be written or read whole.
  void Write(int64_t Pack, int64_t Pos, std::string Bytes);
  void Read(int64_t Pack, int64_t Pos, char* P, size_t N);
  // Everything written since the last flush is on disk (files, and the folder after a Create). Throws.
  void Flush();
  // The bytes read back as zeros and their blocks are freed where the file system can punch holes;
  // elsewhere zeros are written. Best effort: the range is no longer referenced.
  void Erase(int64_t Pack, int64_t Pos, int64_t Len);
  void Truncate(int64_t Pack, int64_t Size);  // best effort, like Remove
  void Remove(int64_t Pack);
  int64_t FileSize(int64_t Pack);  // -1 when the file is missing
  int64_t DiskBytes(int64_t Pack);  // the space its blocks take (holes take none); -1 when missing
  std::vector<int64_t> OnDisk() const;  // the numbers of the pack files in the folder

private:
  struct TWriteJob {
    int64_t Pack, Pos;
    int F;
    std::string Bytes;
  };
  int Fd(int64_t Pack);
  void StartWriteBack(int64_t Pack, int F, int64_t Start, int64_t End);
  void WriteNow(const TWriteJob& J);
  void Writer();
  // Waits until every handed-over write is done; returns the first that failed (empty: none).
  std::string Wait();
  void Drain();  // Wait, throwing the failure
  void StopWriter();

  std::string FDir;
  std::map<int64_t, int> FFds;
  std::set<int64_t> FDirty;
  // Per file, the start of the appended bytes whose write-back has not been started yet.
  std::map<int64_t, int64_t> FUnsubmitted;
  bool FDirDirty = false;
  // The writing thread: appended bytes reach the file system off the caller's thread, at most
  // WriteQueueBytes of them waiting.
  std::mutex FLock;
  std::condition_variable FChanged;
  std::deque<TWriteJob> FJobs;
  size_t FQueued = 0;   // bytes in FJobs and in the write under way
  bool FBusy = false;   // a write is under way
  bool FStop = false;
  std::string FFailure;  // the first failed write, until Drain throws it
  std::thread FWriterThread;
};

// The folder's entries (a file created, renamed or removed) are on disk; false when that failed.
bool SyncFolder(const std::string& Dir);

// CRC-32 of raw message bytes, as stored beside each location.
uint32_t RawChecksum(const std::string& Raw);
