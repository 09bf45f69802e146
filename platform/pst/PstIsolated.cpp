// platform/pst/PstIsolated.cpp — Outlook data files read in a child process: libpst runs there on
// the untrusted file and sends back plain records through a pipe, so a crash or a hang inside
// libpst ends the child, never the program; the reader sees where the records stopped.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/pst/OutlookSource.h"
#include "platform/pst/PstReader.h"

namespace {

constexpr int ChildSilenceMs = 60000;           // a child that sends nothing for this long is stopped
constexpr uint64_t MaxRecordBytes = 1ull << 30;  // larger than any item libpst can hold in memory
// GetFolder and GetItem count depth from 0 and refuse anything above this, so levels 0 to 70 are
// accepted. This bounds the parent's own recursion, whatever nesting the child reports.
constexpr int MaxNesting = 70;
constexpr uint64_t ChildHeapRoom = 4ull << 30;   // what the child may allocate beyond the program's own data

// A damaged size field must not let libpst take the machine's memory: the child's data segment may
// grow by ChildHeapRoom at most, past which allocations fail (and the item is unreadable).
void LimitChildMemory() {
  // Without /proc or a VmData line no limit is set and the child still runs.
  FILE* F = std::fopen("/proc/self/status", "r");
  if (!F) return;
  char Line[256];
  unsigned long long DataKb = 0;
  while (std::fgets(Line, sizeof Line, F))
    if (std::sscanf(Line, "VmData: %llu kB", &DataKb) == 1) break;
  std::fclose(F);
  if (DataKb == 0) return;
  // The forked child starts with a copy of the program's data, so the room is added to what is
  // already in use. With VmData at 100000 kB the limit is 102400000 + 4294967296 = 4397367296
  // bytes.
  const rlimit L{rlim_t(DataKb * 1024 + ChildHeapRoom), rlim_t(DataKb * 1024 + ChildHeapRoom)};
  setrlimit(RLIMIT_DATA, &L);
}

// ---- the records: each field a 64-bit length and its bytes ----

class TWire {
public:
  // The length goes first, so text may hold zero bytes: "abc" becomes eight bytes holding 3 and
  // then three bytes of text, 11 in all.
  void Str(const std::string& S) {
    Int(int64_t(S.size()));
    FData += S;
  }
  // The bytes go out in the machine's own order, which suits a pipe between a process and its
  // fork.
  void Int(int64_t V) { FData.append(reinterpret_cast<const char*>(&V), sizeof V); }
  std::string& Data() { return FData; }

private:
  std::string FData;
};

// Reads back what TWire wrote, in the same order. It keeps a reference, so the string must outlive
// the reader. FPos moves only after a length check and never passes the end, which keeps the
// unsigned subtraction FData.size() - FPos from wrapping.
class TWireIn {
public:
  explicit TWireIn(const std::string& D) : FData(D) {}
  bool Int(int64_t& V) {
    if (FData.size() - FPos < sizeof V) return false;
    std::memcpy(&V, FData.data() + FPos, sizeof V);
    FPos += sizeof V;
    return true;
  }
  // The writer widens every integer to 64 bits, so eight bytes are consumed here too. A value that
  // does not fit 32 bits fails the record instead of being cut down.
  bool Int(int32_t& V) {
    int64_t W = 0;
    if (!Int(W) || W < INT32_MIN || W > INT32_MAX) return false;
    V = int32_t(W);
    return true;
  }
  bool Str(std::string& S) {
    int64_t N = 0;
    // The sign is tested before the cast to unsigned, and the length is held against the bytes
    // left, so a wrong length cannot cause a large allocation.
    if (!Int(N) || N < 0 || uint64_t(N) > FData.size() - FPos) return false;
    S.assign(FData, FPos, size_t(N));
    FPos += size_t(N);
    return true;
  }
  bool Count(int64_t& N, int64_t Max) { return Int(N) && N >= 0 && N <= Max; }

private:
  const std::string& FData;
  size_t FPos = 0;
};

// Writes a folder before its subfolders, each list preceded by its count. The fields carry no
// tags, so this order and the one in GetFolder must change together.
void PutFolder(TWire& W, const TOutlookFolder& F) {
  W.Str(F.EntryID);
  W.Str(F.Name);
  W.Int(F.DefaultItemType);
  W.Int(F.ItemCount);
  W.Int(int64_t(F.Folders.size()));
  for (const auto& Sub : F.Folders) PutFolder(W, Sub);
}

bool GetFolder(TWireIn& R, TOutlookFolder& F, int Depth) {
  int64_t N = 0;
  if (Depth > MaxNesting || !R.Str(F.EntryID) || !R.Str(F.Name) || !R.Int(F.DefaultItemType) || !R.Int(F.ItemCount) ||
      !R.Count(N, 1 << 20))
    return false;
  // The count was capped at 1048576 above, before it decides how much is allocated.
  F.Folders.resize(size_t(N));
  for (auto& Sub : F.Folders)
    if (!GetFolder(R, Sub, Depth + 1)) return false;
  return true;
}

void PutItem(TWire& W, const TOutlookItem& I) {
  // GetItem walks the same list of members. An entry moved or added on one side only would put
  // text into the wrong fields without any error.
  for (const std::string* S : {&I.MessageClass, &I.EntryID, &I.Subject, &I.SenderName, &I.SenderEmailAddress,
                               &I.SenderEmailType, &I.SenderSmtpAddress, &I.Body, &I.HTMLBody, &I.InternetMessageID})
    W.Str(*S);
  // Both times travel as their raw eight bytes, with no conversion; the copies on either side rely
  // on the fields being eight bytes wide.
  int64_t Times[2];
  std::memcpy(&Times[0], &I.ReceivedTime, 8);
  std::memcpy(&Times[1], &I.SentOn, 8);
  for (int64_t V : {Times[0], Times[1], int64_t(I.UnRead), int64_t(I.FlagStatus), I.Size, int64_t(I.Importance)})
    W.Int(V);
  W.Int(int64_t(I.Recipients.size()));
  for (const auto& R : I.Recipients) {
    W.Int(R.Type);
    W.Str(R.Name);
    W.Str(R.Address);
    W.Str(R.SmtpAddress);
  }
  W.Int(int64_t(I.Attachments.size()));
  for (const auto& A : I.Attachments) {
    W.Str(A.FileName);
    W.Str(A.ContentID);
    W.Str(A.MimeType);
    W.Str(A.Data);
    // A 1 is followed by the whole embedded item, written by the same function; after a 0 the next
    // attachment starts at once.
    W.Int(A.Embedded ? 1 : 0);
    if (A.Embedded) PutItem(W, *A.Embedded);
  }
}

bool GetItem(TWireIn& R, TOutlookItem& I, int Depth) {
  if (Depth > MaxNesting) return false;
  for (std::string* S : {&I.MessageClass, &I.EntryID, &I.Subject, &I.SenderName, &I.SenderEmailAddress,
                         &I.SenderEmailType, &I.SenderSmtpAddress, &I.Body, &I.HTMLBody, &I.InternetMessageID})
    if (!R.Str(*S)) return false;
  int64_t Times[2];
  if (!R.Int(Times[0]) || !R.Int(Times[1]) || !R.Int(I.UnRead) || !R.Int(I.FlagStatus) || !R.Int(I.Size) ||
      !R.Int(I.Importance))
    return false;
  std::memcpy(&I.ReceivedTime, &Times[0], 8);
  std::memcpy(&I.SentOn, &Times[1], 8);
  int64_t N = 0;
  if (!R.Count(N, 1 << 20)) return false;
  // As with folders, the count is bounded before the resize, then each element is filled in place.
  I.Recipients.resize(size_t(N));
  for (auto& Rc : I.Recipients)
    if (!R.Int(Rc.Type) || !R.Str(Rc.Name) || !R.Str(Rc.Address) || !R.Str(Rc.SmtpAddress)) return false;
  if (!R.Count(N, 1 << 16)) return false;
  I.Attachments.resize(size_t(N));
  for (auto& A : I.Attachments) {
    int64_t Embedded = 0;
    if (!R.Str(A.FileName) || !R.Str(A.ContentID) || !R.Str(A.MimeType) || !R.Str(A.Data) || !R.Int(Embedded))
      return false;
    if (Embedded) {
      A.Embedded = std::make_shared<TOutlookItem>();
      // A message attached to a message goes one level deeper, so a long chain of them ends at
      // MaxNesting and fails the whole outer item.
      if (!GetItem(R, *A.Embedded, Depth + 1)) return false;
    }
  }
  return true;
}

// ---- the child ----

enum TRecordKind : int64_t { rkError = 1, rkFolder = 2, rkItem = 3, rkUnreadable = 4, rkEnd = 5 };

// A pipe may take only part of the data, so writing goes on from Done, and a call interrupted by a
// signal is repeated. When the pipe is full write blocks, so the child runs no faster than the
// parent reads.
bool WriteAll(int Fd, const std::string& D) {
  size_t Done = 0;
  while (Done < D.size()) {
    const ssize_t N = write(Fd, D.data() + Done, D.size() - Done);
    if (N < 0 && errno == EINTR) continue;
    if (N <= 0) return false;
    Done += size_t(N);
  }
  return true;
}

// Every record starts with 16 bytes, the kind and the body length, which TChild::Next reads first.
// The end record is just those 16 bytes, holding 5 and 0.
bool Send(int Fd, TRecordKind Kind, TWire& Body) {
  TWire Head;
  Head.Int(Kind);
  Head.Int(int64_t(Body.Data().size()));
  return WriteAll(Fd, Head.Data()) && WriteAll(Fd, Body.Data());
}

void SendError(int Fd, const std::string& Error) {
  TWire W;
  W.Str(Error);
  Send(Fd, rkError, W);
}

// What the child does: open the file, then send the folder tree or the items of one folder.
void ChildMain(int Fd, const std::string& Path, const std::string& FolderEntryID) {
  TPstReader Reader;
  std::string Error;
  // An error record is the last one sent: no rkEnd follows, and the parent stops reading at it.
  if (!Reader.Open(Path, Error)) return SendError(Fd, Error);
  TOutlookFolder Root;
  if (!Reader.Store().RootFolder(Root, Error)) return SendError(Fd, Error);
  // An empty id asks for the folder tree. The parent's ReadItems refuses an empty id, so the two
  // requests cannot be confused.
  if (FolderEntryID.empty()) {
    TWire W;
    W.Str(Reader.Store().DisplayName());
    PutFolder(W, Root);
    Send(Fd, rkFolder, W);
  } else {
    bool Ok = Reader.Store().ReadItems(
        FolderEntryID,
        [&](const TOutlookItem& Item, bool Readable) {
          TWire W;
          // An unreadable item is sent with an empty body, so the parent still counts it and
          // passes it on. The result of Send goes back to the store, false once the pipe has
          // failed.
          if (Readable) PutItem(W, Item);
          return Send(Fd, Readable ? rkItem : rkUnreadable, W);
        },
        Error);
    if (!Ok) return SendError(Fd, Error);
  }
  TWire None;
  Send(Fd, rkEnd, None);
}

// ---- the parent ----

class TChild {
public:
  bool Start(const std::string& Path, const std::string& FolderEntryID, std::string& Error) {
    int Fds[2];
    if (pipe2(Fds, O_CLOEXEC) != 0) {
      Error = std::string("cannot start the reader: ") + std::strerror(errno);
      return false;
    }
    FPid = fork();
    if (FPid < 0) {
      close(Fds[0]);
      close(Fds[1]);
      Error = std::string("cannot start the reader: ") + std::strerror(errno);
      return false;
    }
    if (FPid == 0) {
      // If the child kept its copy of the read end, the pipe would still have a reader after the
      // parent closed its own, and writes would block instead of failing.
      close(Fds[0]);
      signal(SIGPIPE, SIG_IGN);  // a reader that stopped listening ends the child through write errors
      LimitChildMemory();
      ChildMain(Fds[1], Path, FolderEntryID);
      _exit(0);  // no exit handlers of the parent's libraries run in the child
    }
    // The parent must drop its copy of the write end: otherwise a dead child would not show as end
    // of file, and Next would wait out the full silence limit.
    close(Fds[1]);
    FFd = Fds[0];
    return true;
  }

  // The child is killed whether or not it has finished, then waited for so that no zombie remains.
  // Until that wait its process id cannot be reused, so the signal cannot reach another process.
  ~TChild() {
    if (FFd >= 0) close(FFd);
    if (FPid > 0) {
      kill(FPid, SIGKILL);
      int Status = 0;
      while (waitpid(FPid, &Status, 0) < 0 && errno == EINTR) {
      }
    }
  }

  // The next record; false when the child ended, crashed, went silent or sent nonsense.
  bool Next(int64_t& Kind, std::string& Body) {
    std::string Head;
    if (!Read(16, Head)) return false;
    int64_t Len = 0;
    std::memcpy(&Kind, Head.data(), 8);
    std::memcpy(&Len, Head.data() + 8, 8);
    // Kind and length are checked before Read allocates the body.
    if (Kind < rkError || Kind > rkEnd || Len < 0 || uint64_t(Len) > MaxRecordBytes) return false;
    return Read(size_t(Len), Body);
  }

private:
  // Collects exactly N bytes, however the pipe splits them. Zero bytes succeed at once without
  // touching the pipe, as for the body of an end record.
  bool Read(size_t N, std::string& Out) {
    Out.assign(N, '\0');
    size_t Done = 0;
    while (Done < N) {
      pollfd P{FFd, POLLIN, 0};
      // The wait starts afresh on each round, so it limits silence and not the total time: a large
      // item may take longer as long as bytes keep coming.
      const int R = poll(&P, 1, ChildSilenceMs);
      if (R < 0 && errno == EINTR) continue;
      if (R <= 0) return false;
      const ssize_t Got = read(FFd, Out.data() + Done, N - Done);
      if (Got < 0 && errno == EINTR) continue;
      // Zero is end of file: the child is gone, and a partly received record is dropped.
      if (Got <= 0) return false;
      Done += size_t(Got);
    }
    return true;
  }

  pid_t FPid = -1;
  int FFd = -1;
};

std::string ErrorOf(const std::string& Body) {
  std::string E;
  TWireIn R(Body);
  return R.Str(E) ? E : std::string("unknown error");
}

class TIsolatedPstStore : public IOutlookStore {
public:
  // Takes just the first record; C then goes out of scope and ends the child. The tree is kept in
  // FRoot, so RootFolder later answers without a new process.
  bool Open(const std::string& Path, std::string& Error) {
    FPath = Path;
    TChild C;
    if (!C.Start(Path, {}, Error)) return false;
    int64_t Kind = 0;
    std::string Body;
    if (!C.Next(Kind, Body)) {
      Error = Path + " is damaged: reading it failed";
      return false;
    }
    if (Kind == rkError) {
      Error = ErrorOf(Body);
      return false;
    }
    TWireIn R(Body);
    if (Kind != rkFolder || !R.Str(FName) || !GetFolder(R, FRoot, 0)) {
      Error = Path + " is damaged: its folder tree cannot be read";
      return false;
    }
    return true;
  }

  std::string DisplayName() const override { return FName; }
  std::string FilePath() const override { return FPath; }
  bool RootFolder(TOutlookFolder& Root, std::string& Error) override {
    (void)Error;
    Root = FRoot;
    return true;
  }

  // Each call starts a new child that opens the file again, so a crash in one folder leaves the
  // others readable. Items reach Take one at a time, in the order they were sent.
  bool ReadItems(const std::string& FolderEntryID, const TItemSink& Take, std::string& Error) override {
    TChild C;
    if (FolderEntryID.empty() || !C.Start(FPath, FolderEntryID, Error)) return false;
    int32_t Count = 0;
    for (;;) {
      int64_t Kind = 0;
      std::string Body;
      if (!C.Next(Kind, Body)) {
        Error = FPath + " is damaged: reading stopped after " + std::to_string(Count) + " items of a folder";
        return false;
      }
      if (Kind == rkEnd) return true;
      if (Kind == rkError) {
        Error = ErrorOf(Body);
        return false;
      }
      TOutlookItem Item;
      bool Readable = Kind == rkItem;
      if (Readable) {
        TWireIn R(Body);
        // An item that fails to decode is still handed to Take, marked unreadable; it may hold the
        // fields read before the failure.
        Readable = GetItem(R, Item, 0);
      }
      ++Count;
      if (!Take(Item, Readable)) return true;  // the child is stopped when C ends
    }
  }

private:
  std::string FPath, FName;
  TOutlookFolder FRoot;
};

}  // namespace

std::unique_ptr<IOutlookStore> OpenOutlookDataFile(const std::string& Path, std::string& Error) {
  auto S = std::make_unique<TIsolatedPstStore>();
  if (!S->Open(Path, Error)) return nullptr;
  return S;
}
