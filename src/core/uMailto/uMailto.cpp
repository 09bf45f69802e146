// uMailto.cpp — the single-instance lock, the hand-off queue and the mailto: parser.
#include "uMailto.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <thread>

#include "platform/sys/Ascii.h"
#include "platform/sys/Folders.h"
#include "uTypes.h"

std::string StartupMailto;

namespace {

constexpr const char* InstanceLockName = "TovanMailPro_Running.lock";
constexpr const char* QueueName = "TovanMailPro_mailto.txt";
constexpr const char* QueueLockName = "TovanMailPro_mailto.lock";
constexpr int AppendAttempts = 20;
constexpr auto AppendRetryDelay = std::chrono::milliseconds(50);
constexpr auto AcquireRetryDelay = std::chrono::milliseconds(250);

int InstanceLockFd = -1;  // held until the process ends; the kernel releases it then

std::string Unquoted(std::string S) {
  if (!S.empty() && S.front() == '"') S.erase(0, 1);
  if (!S.empty() && S.back() == '"') S.pop_back();
  return S;
}

bool IsControl(unsigned char C) { return C < 0x20 || C == 0x7F; }

// Opens Path, refusing a link, anything but a regular file, and a file of another user.
// O_NONBLOCK keeps a planted FIFO from hanging the open; it changes nothing for regular files.
int OpenOwnFile(const std::string& Path, int Flags) {
  const int Fd = ::open(Path.c_str(), Flags | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
  if (Fd < 0) return -1;
  struct stat St {};
  if (::fstat(Fd, &St) != 0 || !S_ISREG(St.st_mode) || St.st_uid != ::getuid()) {
    ::close(Fd);
    errno = EPERM;
    return -1;
  }
  return Fd;
}

// A lock file that is a link or foreign is removed once and made anew (the folder is ours).
int OpenLockFile(const std::string& Path) {
  int Fd = OpenOwnFile(Path, O_RDWR | O_CREAT);
  if (Fd < 0 && (errno == EPERM || errno == ELOOP) && ::unlink(Path.c_str()) == 0)
    Fd = OpenOwnFile(Path, O_RDWR | O_CREAT | O_EXCL);
  return Fd;
}

bool WriteAll(int Fd, const std::string& Data) {
  size_t Done = 0;
  while (Done < Data.size()) {
    const ssize_t N = ::write(Fd, Data.data() + Done, Data.size() - Done);
    if (N < 0 && errno == EINTR) continue;
    if (N <= 0) return false;
    Done += (size_t)N;
  }
  return true;
}

bool ReadAll(int Fd, std::string& Data) {
  char Buf[65536];
  for (;;) {
    const ssize_t N = ::read(Fd, Buf, sizeof Buf);
    if (N < 0 && errno == EINTR) continue;
    if (N < 0) return false;
    if (N == 0) return true;
    Data.append(Buf, (size_t)N);
  }
}

// The exclusive lock writers and the reader take around append and rename, so that a line is
// either in the batch the reader took or in the next queue file.
class TQueueLock {
public:
  TQueueLock() {
    FFd = OpenLockFile(RuntimeDir() + QueueLockName);
    if (FFd >= 0 && ::flock(FFd, LOCK_EX | LOCK_NB) != 0) {
      ::close(FFd);
      FFd = -1;
    }
  }
  ~TQueueLock() {
    if (FFd >= 0) ::close(FFd);  // closing releases the lock
  }
  TQueueLock(const TQueueLock&) = delete;
  TQueueLock& operator=(const TQueueLock&) = delete;
  bool Held() const { return FFd >= 0; }

private:
  int FFd = -1;
};

bool AppendOnce(const std::string& Text) {
  const TQueueLock Lock;
  if (!Lock.Held()) return false;
  const std::string Path = QueueFile();
  int Fd = OpenOwnFile(Path, O_WRONLY | O_APPEND | O_CREAT);
  if (Fd < 0 && (errno == EPERM || errno == ELOOP) && ::unlink(Path.c_str()) == 0)
    Fd = OpenOwnFile(Path, O_WRONLY | O_APPEND | O_CREAT | O_EXCL);
  if (Fd < 0) return false;
  struct stat St {};
  const bool Sized = ::fstat(Fd, &St) == 0;
  const bool Ok = WriteAll(Fd, Text);
  if (!Ok && Sized && ::ftruncate(Fd, St.st_size) != 0) {
    // the half line stays; the reader skips what is not a whole link
  }
  ::close(Fd);
  return Ok;
}

bool AppendLine(const std::string& Line) {
  const std::string Text = Line + "\r\n";
  for (int Attempt = 0; Attempt < AppendAttempts; ++Attempt) {
    if (Attempt > 0) std::this_thread::sleep_for(AppendRetryDelay);
    try {
      if (AppendOnce(Text)) return true;
    } catch (const std::runtime_error&) {
      return false;  // no private folder: there is no queue to write to
    }
  }
  return false;
}

// A queued link must stay one line: raw CR and LF (never valid in a URL) are written percent-encoded.
std::string OneLine(const std::string& S) {
  std::string R;
  for (char C : S) {
    if (C == '\r')
      R += "%0D";
    else if (C == '\n')
      R += "%0A";
    else
      R += C;
  }
  return R;
}

void AddTo(std::string& Dest, const std::string& V) {
  const std::string T = Trim(V);
  if (T.empty()) return;
  if (!Dest.empty()) Dest += ", ";
  Dest += T;
}

// Header fields (recipients, subject): every run of control characters becomes one blank, so a
// decoded CR LF can never start a header line of its own.
std::string HeaderValue(const std::string& S) {
  std::string R;
  bool InRun = false;
  for (char C : S) {
    if (IsControl((unsigned char)C)) {
      if (!InRun) R += ' ';
      InRun = true;
    } else {
      R += C;
      InRun = false;
    }
  }
  return R;
}

// The body keeps its line breaks (as CR LF) and tabs; other control characters are dropped.
std::string BodyValue(const std::string& S) {
  std::string Lf;
  for (size_t I = 0; I < S.size(); ++I) {
    const unsigned char C = (unsigned char)S[I];
    if (C == '\r') {
      Lf += '\n';
      if (I + 1 < S.size() && S[I + 1] == '\n') ++I;
    } else if (C == '\n' || C == '\t' || !IsControl(C)) {
      Lf += (char)C;
    }
  }
  std::string R;
  for (char C : Lf) {
    if (C == '\n') R += '\r';
    R += C;
  }
  return R;
}

}  // namespace

bool IsMailtoParam(const std::string& S) {
  std::string T = Trim(S);
  if (!T.empty() && T[0] == '"') T.erase(0, 1);
  return StartsNoCase(T, "mailto:");
}

std::string QueueFile() { return RuntimeDir() + QueueName; }

bool AcquireSingleInstance(int WaitMs) {
  if (InstanceLockFd >= 0) return true;
  const auto Start = std::chrono::steady_clock::now();
  std::string Path;
  try {
    Path = RuntimeDir() + InstanceLockName;
  } catch (const std::runtime_error& E) {
    std::fprintf(stderr, "tovanmail: running without the single-instance lock: %s\n", E.what());
    return true;
  }
  for (;;) {
    const int Fd = OpenLockFile(Path);
    if (Fd < 0) {
      std::fprintf(stderr, "tovanmail: running without the single-instance lock: cannot open %s\n", Path.c_str());
      return true;
    }
    if (::flock(Fd, LOCK_EX | LOCK_NB) == 0) {
      InstanceLockFd = Fd;
      return true;
    }
    const int Err = errno;
    ::close(Fd);
    if (Err != EWOULDBLOCK) {
      std::fprintf(stderr, "tovanmail: running without the single-instance lock: cannot lock %s\n", Path.c_str());
      return true;
    }
    const auto Waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - Start);
    if (Waited.count() >= WaitMs) return false;
    std::this_thread::sleep_for(AcquireRetryDelay);
  }
}

bool QueueMailto(const std::string& URL) { return AppendLine(OneLine(Unquoted(Trim(URL)))); }

bool QueueShowRequest() { return AppendLine(SHOW_LINE); }

void AllowOtherToComeForward() {}

bool HasQueuedMailto() {
  try {
    struct stat St {};
    return ::lstat(QueueFile().c_str(), &St) == 0;
  } catch (const std::runtime_error&) {
    return false;
  }
}

bool TakeQueuedMailto(std::vector<std::string>& L, bool& WantShow) {
  L.clear();
  WantShow = false;
  std::string Queue, Work;
  try {
    Queue = QueueFile();
    Work = Queue + ".work";
    const TQueueLock Lock;
    if (!Lock.Held()) return false;  // a writer is busy: the next poll takes it
    struct stat St {};
    if (::lstat(Queue.c_str(), &St) != 0) return false;
    ::unlink(Work.c_str());
    if (!S_ISREG(St.st_mode) || St.st_uid != ::getuid()) {
      // Not a queue this user wrote: refused, and removed so it does not block the next ones.
      std::fprintf(stderr, "tovanmail: refused the hand-off file %s (a link or not this user's)\n", Queue.c_str());
      ::unlink(Queue.c_str());
      return false;
    }
    if (std::rename(Queue.c_str(), Work.c_str()) != 0) return false;
  } catch (const std::runtime_error&) {
    return false;
  }
  std::string Data;
  const int Fd = OpenOwnFile(Work, O_RDONLY);
  if (Fd >= 0) {
    if (!ReadAll(Fd, Data)) std::fprintf(stderr, "tovanmail: could not read the hand-off file %s\n", Work.c_str());
    ::close(Fd);
  }
  ::unlink(Work.c_str());
  size_t Pos = 0;
  while (Pos < Data.size()) {
    size_t End = Data.find('\n', Pos);
    if (End == std::string::npos) End = Data.size();
    const std::string Line = Trim(Data.substr(Pos, End - Pos));
    Pos = End + 1;
    if (EqualsNoCase(Line, SHOW_LINE))
      WantShow = true;
    else if (IsMailtoParam(Line))
      L.push_back(Line);
  }
  return !L.empty() || WantShow;
}

std::string PctDecode(const std::string& S) {
  std::string R;
  R.reserve(S.size());
  for (size_t I = 0; I < S.size(); ++I) {
    if (S[I] == '%' && I + 2 < S.size() && HexDigit(S[I + 1]) >= 0 && HexDigit(S[I + 2]) >= 0) {
      R += (char)(HexDigit(S[I + 1]) * 16 + HexDigit(S[I + 2]));
      I += 2;
    } else {
      R += S[I];
    }
  }
  return R;
}

void ParseMailto(const std::string& URL, std::string& ATo, std::string& ACc, std::string& ABcc, std::string& ASubject,
                 std::string& ABody) {
  ATo.clear();
  ACc.clear();
  ABcc.clear();
  ASubject.clear();
  ABody.clear();
  std::string S = Unquoted(Trim(URL));
  if (StartsNoCase(S, "mailto:")) S.erase(0, 7);
  const size_t Q = S.find('?');
  const std::string Query = Q == std::string::npos ? "" : S.substr(Q + 1);
  AddTo(ATo, HeaderValue(PctDecode(S.substr(0, Q))));
  size_t Pos = 0;
  while (Pos <= Query.size() && !Query.empty()) {
    size_t End = Query.find('&', Pos);
    if (End == std::string::npos) End = Query.size();
    const std::string Piece = Query.substr(Pos, End - Pos);
    Pos = End + 1;
    const size_t Eq = Piece.find('=');
    if (Eq == std::string::npos) continue;
    const std::string Key = LowerAscii(Trim(Piece.substr(0, Eq)));
    const std::string Value = PctDecode(Piece.substr(Eq + 1));
    if (Key == "to")
      AddTo(ATo, HeaderValue(Value));
    else if (Key == "cc")
      AddTo(ACc, HeaderValue(Value));
    else if (Key == "bcc")
      AddTo(ABcc, HeaderValue(Value));
    else if (Key == "subject")
      ASubject = HeaderValue(Value);
    else if (Key == "body")
      ABody = BodyValue(Value);
    // attach, attachment and every other key: ignored, a web page must not pick files to send
  }
}
