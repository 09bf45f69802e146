// platform/net/TlsSocket.cpp — POSIX sockets with OpenSSL 3, non-blocking underneath so that
// every wait can be bounded by poll().
#include "platform/net/TlsSocket.h"

#include <arpa/inet.h>
#include <csignal>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

namespace {

using TClock = std::chrono::steady_clock;
// This is the most that one pass of FillBuffer takes in, held in a buffer on the stack.
constexpr size_t ReadChunk = 64 * 1024;

// OpenSSL writes to the socket with write(2); a peer that has gone away must give EPIPE,
// not end the program.
void IgnoreSigPipeOnce() {
  // The signal disposition belongs to the whole process, so one call covers every socket on every
  // thread.
  static std::once_flag Once;
  std::call_once(Once, [] { std::signal(SIGPIPE, SIG_IGN); });
}

// The value is cut to whole milliseconds and never goes negative, which poll() would take as "wait
// for ever". With 0.9 ms left it gives 0, and poll() then only looks without waiting.
int MsLeft(TClock::time_point Deadline) {
  auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - TClock::now()).count();
  return Left > 0 ? static_cast<int>(Left) : 0;
}

// getaddrinfo() has no time-out of its own; it runs on a helper thread that is abandoned when
// the caller stops waiting. The shared job frees the answer whoever finishes last.
struct TResolveJob {
  // Guards Rc, Res and Done, which the helper thread writes and the waiting caller reads.
  std::mutex M;
  std::condition_variable Cv;
  bool Done = false, Abandoned = false;
  int Rc = 0;
  addrinfo* Res = nullptr;
  ~TResolveJob() {
    if (Res) freeaddrinfo(Res);
  }
};

// The thread captures copies of Host and Port and its own reference to the job, because the caller
// may have timed out and returned while getaddrinfo() is still running.
std::shared_ptr<TResolveJob> StartResolve(const std::string& Host, const std::string& Port) {
  auto Job = std::make_shared<TResolveJob>();
  std::thread([Job, Host, Port] {
    addrinfo Hints{};
    Hints.ai_family = AF_UNSPEC;
    // Naming the socket type keeps getaddrinfo() from listing the same address once per type.
    Hints.ai_socktype = SOCK_STREAM;
    Hints.ai_flags = AI_ADDRCONFIG;
    addrinfo* Res = nullptr;
    int Rc = getaddrinfo(Host.c_str(), Port.c_str(), &Hints, &Res);
    // The lock is taken only after the lookup. Held during it, it would keep the waiting caller
    // from getting the mutex back at its deadline.
    std::lock_guard<std::mutex> Lock(Job->M);
    Job->Rc = Rc;
    Job->Res = Res;
    Job->Done = true;
    Job->Cv.notify_all();
  }).detach();
  return Job;
}

// Takes the oldest entry of this thread's OpenSSL error queue and drops the rest. An empty result
// means OpenSSL recorded nothing, and callers then put in their own wording.
std::string OpenSslErrorText() {
  unsigned long E = ERR_get_error();
  if (E == 0) return {};
  char Buf[256];
  ERR_error_string_n(E, Buf, sizeof Buf);
  ERR_clear_error();
  return Buf;
}

bool IsIpLiteral(const std::string& Host) {
  unsigned char Buf[sizeof(in6_addr)];
  return inet_pton(AF_INET, Host.c_str(), Buf) == 1 || inet_pton(AF_INET6, Host.c_str(), Buf) == 1;
}

}  // namespace

// Before the handshake the readable part stops at the next mark: for "OK\r\n" followed by the
// mark, it ends at 4. The search starts at FPos, so the result is never below FPos and the
// subtraction in Read cannot wrap.
size_t TBufferPeer::PlainEnd() {
  if (FTls) return FData.size();
  const size_t Mark = FData.find(TlsMark, FPos);
  return Mark == std::string::npos ? FData.size() : Mark;
}

void TBufferPeer::StartTls() {
  if (FTls) return;
  FTls = true;
  // The mark is only a divider in the script, so it is skipped and never handed out as data.
  if (FData.compare(FPos, 2, TlsMark) == 0) FPos += 2;
}

size_t TBufferPeer::Read(char* Buf, size_t Max) {
  // FChunk is at least 1, so for a non-zero Max a result of 0 means that the readable part is used
  // up. FillBuffer reports that as a closed connection.
  const size_t N = std::min({Max, FChunk, PlainEnd() - FPos});
  std::memcpy(Buf, FData.data() + FPos, N);
  FPos += N;
  return N;
}

TTlsSocket::TTlsSocket() { IgnoreSigPipeOnce(); }

TTlsSocket::~TTlsSocket() { Close(); }

// Returns false so that a failing method can record its error and leave in one statement.
bool TTlsSocket::SetError(int Code, const std::string& Text) {
  FLastError = Code;
  FLastErrorText = Text;
  return false;
}

bool TTlsSocket::SetErrno(int Err, const std::string& What) {
  return SetError(Err, What + ": " + std::strerror(Err));
}

// Close leaves the error fields alone, so the reason stays readable after the connection is gone.
void TTlsSocket::Fail(int Code, const std::string& Text) {
  SetError(Code, Text);
  Close();
}

void TTlsSocket::ClearError() {
  FLastError = 0;
  FLastErrorText.clear();
}

// May be called in any state and more than once, as each handle is reset once released. FNextPeer
// is kept, because Connect calls this before it takes that peer up.
void TTlsSocket::Close() {
  FPeer.reset();
  FPeerTls = false;
  if (FSsl) {
    // Must come before the descriptor is closed, since the alert is written through it.
    SSL_shutdown(FSsl);  // best effort close_notify; the socket is non-blocking
    SSL_free(FSsl);
    FSsl = nullptr;
  }
  if (FCtx) {
    SSL_CTX_free(FCtx);
    FCtx = nullptr;
  }
  if (FFd >= 0) {
    ::close(FFd);
    FFd = -1;
  }
  FBuf.clear();
  FBufPos = 0;
}

bool TTlsSocket::Connect(const std::string& Host, const std::string& Port) {
  Close();
  ClearError();
  if (FNextPeer) {
    // Moving the peer out makes it serve a single connection; the Connect after that uses the
    // network again.
    FPeer = std::move(FNextPeer);
    return true;
  }
  return ResolveAndConnect(Host, Port);
}

bool TTlsSocket::ResolveAndConnect(const std::string& Host, const std::string& Port) {
  // One deadline covers the lookup and all the addresses together. With a time-out of 60000 ms and
  // a lookup of 2 s, about 58 s remain for connecting.
  const auto Deadline = TClock::now() + std::chrono::milliseconds(FTimeoutMs);
  auto Job = StartResolve(Host, Port);
  std::unique_lock<std::mutex> Lock(Job->M);
  // Testing Done also covers a helper that finished before the wait began, whose notification
  // nobody heard.
  if (!Job->Cv.wait_until(Lock, Deadline, [&] { return Job->Done; })) {
    Job->Abandoned = true;
    return SetError(ETIMEDOUT, "Timed out looking up " + Host);
  }
  if (Job->Rc != 0)
    return SetError(seHostNotFound, "Cannot find host " + Host + ": " + gai_strerror(Job->Rc));
  // The list still belongs to the job, which the local Job keeps alive during the loop. The helper
  // writes nothing after setting Done, so the list can be read without the lock.
  addrinfo* List = Job->Res;
  Lock.unlock();

  int LastErr = ECONNREFUSED;
  for (addrinfo* A = List; A; A = A->ai_next) {
    // A non-blocking socket makes connect() return at once with EINPROGRESS, so that poll() can
    // bound the wait. SOCK_CLOEXEC keeps the descriptor out of programs started with exec.
    int Fd = ::socket(A->ai_family, A->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, A->ai_protocol);
    if (Fd < 0) {
      LastErr = errno;
      continue;
    }
    int Rc = ::connect(Fd, A->ai_addr, A->ai_addrlen);
    if (Rc != 0 && errno == EINPROGRESS) {
      pollfd P{Fd, POLLOUT, 0};
      int Left = MsLeft(Deadline);
      do Rc = ::poll(&P, 1, Left); while (Rc < 0 && errno == EINTR);
      if (Rc == 0) {
        ::close(Fd);
        return SetError(ETIMEDOUT, "Timed out connecting to " + Host + ":" + Port);
      }
      if (Rc < 0) {
        LastErr = errno;
        ::close(Fd);
        continue;
      }
      // poll() reports the socket as ready whether the connection succeeded or failed; only
      // SO_ERROR tells which. The result goes into Rc and errno so that the code below treats an
      // immediate and a delayed outcome alike.
      int SoErr = 0;
      socklen_t Len = sizeof SoErr;
      getsockopt(Fd, SOL_SOCKET, SO_ERROR, &SoErr, &Len);
      Rc = SoErr == 0 ? 0 : -1;
      errno = SoErr;
    }
    if (Rc == 0) {
      int One = 1;
      // Sends short commands at once instead of holding them back until earlier data is
      // acknowledged.
      setsockopt(Fd, IPPROTO_TCP, TCP_NODELAY, &One, sizeof One);
      FFd = Fd;
      return true;
    }
    // Saved before close(), which may overwrite errno.
    LastErr = errno;
    ::close(Fd);
    if (MsLeft(Deadline) == 0) return SetError(ETIMEDOUT, "Timed out connecting to " + Host + ":" + Port);
  }
  return SetErrno(LastErr, "Cannot connect to " + Host + ":" + Port);
}

// The full time-out starts afresh with each call, so it limits how long the peer may stay silent,
// not how long a whole transfer takes. An error or hang-up also ends poll() and gives true; the
// read or write that follows then reports it.
bool TTlsSocket::WaitFor(bool ForWrite) {
  pollfd P{FFd, static_cast<short>(ForWrite ? POLLOUT : POLLIN), 0};
  int Rc;
  do Rc = ::poll(&P, 1, FTimeoutMs); while (Rc < 0 && errno == EINTR);
  if (Rc < 0) return SetErrno(errno, "Waiting for the connection failed");
  if (Rc == 0) {
    // 60000 is shown as "60 s", 1500 as "1500 ms".
    std::string Span = FTimeoutMs % 1000 == 0 ? std::to_string(FTimeoutMs / 1000) + " s"
                                              : std::to_string(FTimeoutMs) + " ms";
    return SetError(ETIMEDOUT, "The server did not answer within " + Span);
  }
  return true;
}

// Needs a connection that is not yet encrypted. Unlike the read and send methods, a failure here
// leaves the socket open, so closing it is up to the caller.
bool TTlsSocket::StartTls(const std::string& ExpectedHost) {
  if (FPeer) {
    if (FPeerTls) return SetError(seTlsHandshake, "The connection is already encrypted");
    FBuf.clear();
    FBufPos = 0;
    FPeer->StartTls();
    return FPeerTls = true;
  }
  if (FFd < 0) return SetError(seNotConnected, "Not connected");
  if (FSsl) return SetError(seTlsHandshake, "The connection is already encrypted");
  // Bytes that arrived before the handshake were sent in the clear; they must not be read
  // later as if they came through TLS.
  FBuf.clear();
  FBufPos = 0;
  // SSL_get_error() also looks at the thread's error queue, so an entry left by earlier work could
  // be mistaken for a failure of this handshake.
  ERR_clear_error();
  FCtx = SSL_CTX_new(TLS_client_method());
  if (!FCtx) return SetError(seTlsHandshake, "TLS setup failed: " + OpenSslErrorText());
  SSL_CTX_set_min_proto_version(FCtx, TLS1_2_VERSION);
  SSL_CTX_set_default_verify_paths(FCtx);
  // With this mode a chain or name that does not verify makes SSL_connect() itself fail, so a
  // return of 1 includes the check.
  SSL_CTX_set_verify(FCtx, SSL_VERIFY_PEER, nullptr);
  FSsl = SSL_new(FCtx);
  if (!FSsl) return SetError(seTlsHandshake, "TLS setup failed: " + OpenSslErrorText());
  SSL_set_fd(FSsl, FFd);
  X509_VERIFY_PARAM* Param = SSL_get0_param(FSsl);
  // "*.example.com" may still match a host, but "w*.example.com" may not.
  X509_VERIFY_PARAM_set_hostflags(Param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
  // An address is compared with the IP entries of the certificate, a name with its DNS names. SNI
  // is sent for names only, as it does not allow literal addresses.
  if (IsIpLiteral(ExpectedHost)) {
    X509_VERIFY_PARAM_set1_ip_asc(Param, ExpectedHost.c_str());
  } else {
    SSL_set_tlsext_host_name(FSsl, ExpectedHost.c_str());
    SSL_set1_host(FSsl, ExpectedHost.c_str());
  }
  for (;;) {
    int Rc = SSL_connect(FSsl);
    if (Rc == 1) return true;
    int E = SSL_get_error(FSsl, Rc);
    if (E == SSL_ERROR_WANT_READ || E == SSL_ERROR_WANT_WRITE) {
      // A handshake both sends and receives, so the direction to wait for comes from OpenSSL.
      if (!WaitFor(E == SSL_ERROR_WANT_WRITE)) return false;
      continue;
    }
    // Checked first so that a refused certificate gets its own code instead of the general
    // handshake error.
    long Verify = SSL_get_verify_result(FSsl);
    if (Verify != X509_V_OK)
      return SetError(seTlsCertificate, std::string("The server's certificate is refused: ") +
                                            X509_verify_cert_error_string(Verify));
    std::string Why = OpenSslErrorText();
    if (Why.empty()) Why = E == SSL_ERROR_SYSCALL ? "the connection was closed" : "handshake failed";
    return SetError(seTlsHandshake, "TLS handshake with " + ExpectedHost + " failed: " + Why);
  }
}

bool TTlsSocket::SendBytes(const std::string& Data) {
  if (SendAll(Data)) return true;
  Close();  // half a command may have gone out: nothing more can follow it
  return false;
}

// Does not close on failure; SendBytes does that.
bool TTlsSocket::SendAll(const std::string& Data) {
  if (FPeer) {
    FPeer->Write(Data);
    return true;
  }
  if (FFd < 0) return SetError(seNotConnected, "Not connected");
  size_t Done = 0;
  // A send may take only part of the data: if 60 of 100 bytes go out, the next round starts at
  // offset 60 with 40 left.
  while (Done < Data.size()) {
    if (FSsl) {
      ERR_clear_error();
      size_t N = 0;
      int Rc = SSL_write_ex(FSsl, Data.data() + Done, Data.size() - Done, &N);
      if (Rc == 1) {
        Done += N;
        continue;
      }
      int E = SSL_get_error(FSsl, Rc);
      // OpenSSL wants an interrupted write repeated with the same data and length. Done has not
      // moved, so the next round does just that.
      if (E == SSL_ERROR_WANT_READ || E == SSL_ERROR_WANT_WRITE) {
        if (!WaitFor(E == SSL_ERROR_WANT_WRITE)) return false;
        continue;
      }
      std::string Why = OpenSslErrorText();
      return SetError(seClosed, "Sending failed: " + (Why.empty() ? std::string("the connection was closed") : Why));
    }
    ssize_t N = ::send(FFd, Data.data() + Done, Data.size() - Done, MSG_NOSIGNAL);
    if (N >= 0) {
      Done += static_cast<size_t>(N);
      continue;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      if (!WaitFor(true)) return false;
      continue;
    }
    return SetErrno(errno, "Sending failed");
  }
  return true;
}

// True means that at least one byte was added, so the loops in ReadLine and ReadBytes always get
// further. Errors are only recorded here, and the callers close.
bool TTlsSocket::FillBuffer() {
  if (FFd < 0 && !FPeer) return SetError(seNotConnected, "Not connected");
  // Consumed bytes are dropped once they make up at least half of the buffer. At 500 of 1000 the
  // other 500 move to the front, at 400 nothing moves; so no erase moves more bytes than were
  // consumed.
  if (FBufPos > 0 && FBufPos * 2 >= FBuf.size()) {
    FBuf.erase(0, FBufPos);
    FBufPos = 0;
  }
  char Chunk[ReadChunk];
  if (FPeer) {
    const size_t N = FPeer->Read(Chunk, sizeof Chunk);
    if (N == 0) return SetError(seClosed, "The server closed the connection");
    FBuf.append(Chunk, N);
    return true;
  }
  for (;;) {
    if (FSsl) {
      ERR_clear_error();
      size_t N = 0;
      int Rc = SSL_read_ex(FSsl, Chunk, sizeof Chunk, &N);
      if (Rc == 1) {
        FBuf.append(Chunk, N);
        return true;
      }
      int E = SSL_get_error(FSsl, Rc);
      if (E == SSL_ERROR_WANT_READ || E == SSL_ERROR_WANT_WRITE) {
        if (!WaitFor(E == SSL_ERROR_WANT_WRITE)) return false;
        continue;
      }
      // The peer ended TLS properly with a close_notify.
      if (E == SSL_ERROR_ZERO_RETURN) return SetError(seClosed, "The server closed the connection");
      std::string Why = OpenSslErrorText();
      return SetError(seClosed, Why.empty() ? std::string("The server closed the connection")
                                            : "Reading failed: " + Why);
    }
    ssize_t N = ::recv(FFd, Chunk, sizeof Chunk, 0);
    if (N > 0) {
      FBuf.append(Chunk, static_cast<size_t>(N));
      return true;
    }
    if (N == 0) return SetError(seClosed, "The server closed the connection");
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      if (!WaitFor(false)) return false;
      continue;
    }
    return SetErrno(errno, "Reading failed");
  }
}

bool TTlsSocket::WaitReadable(int TimeoutMs) {
  if (FBufPos < FBuf.size() || FPeer || FFd < 0) return true;
  // OpenSSL may hold decrypted bytes of a record it has already taken off the socket, and poll()
  // would not see those.
  if (FSsl && SSL_pending(FSsl) > 0) return true;
  pollfd P{FFd, POLLIN, 0};
  int Rc;
  // A negative time-out would make poll() wait without limit.
  do Rc = ::poll(&P, 1, std::max(TimeoutMs, 0)); while (Rc < 0 && errno == EINTR);
  // A failed poll() also counts as readable, which leaves the error to the next read.
  return Rc != 0;
}

bool TTlsSocket::ReadLine(std::string& Line, size_t MaxLen) {
  Line.clear();
  size_t ScannedRel = 0;  // pending bytes already searched for LF (FillBuffer may move them)
  for (;;) {
    // Starts after the bytes searched in earlier rounds, so a line that arrives in many pieces is
    // not scanned from its start each time.
    size_t Nl = FBuf.find('\n', FBufPos + ScannedRel);
    if (Nl != std::string::npos) {
      size_t End = Nl;
      // The test against FBufPos keeps an empty line from looking at a byte that belongs to the
      // line before.
      if (End > FBufPos && FBuf[End - 1] == '\r') --End;
      if (End - FBufPos > MaxLen) break;
      Line.assign(FBuf, FBufPos, End - FBufPos);
      FBufPos = Nl + 1;
      return true;
    }
    ScannedRel = FBuf.size() - FBufPos;
    // The extra byte leaves room for a CR whose LF is still to come. With MaxLen 3, "abc\r" waits
    // for more, while five bytes without LF are already too many.
    if (ScannedRel > MaxLen + 1) break;
    if (!FillBuffer()) {
      if (FLastError == seClosed && ScannedRel > 0) FLastErrorText += " in the middle of a line";
      Close();  // what the peer sends after a time-out would be read as the answer to the next command
      return false;
    }
  }
  Fail(seLineTooLong, "The server sent a line longer than " + std::to_string(MaxLen) + " bytes");
  return false;
}

// Takes what ReadLine left in the buffer before it reads more. On failure, Out keeps the bytes
// that arrived until then; a Count of 0 succeeds without touching the connection.
bool TTlsSocket::ReadBytes(size_t Count, std::string& Out) {
  while (Count > 0) {
    if (FBufPos >= FBuf.size()) {
      FBuf.clear();
      FBufPos = 0;
      if (!FillBuffer()) {
        Close();  // the rest of the bytes must never be read as protocol
        return false;
      }
    }
    // With Count 10 and 4 bytes pending it takes 4, then fills the buffer and takes up to 6.
    // Anything beyond Count stays in FBuf for the next read.
    size_t Take = std::min(Count, FBuf.size() - FBufPos);
    // Room doubles with what has arrived, never past the end of the Count bytes: a size the peer
    // announced is not taken on trust, and an honest one ends without spare capacity.
    if (Out.capacity() < Out.size() + Take)
      Out.reserve(std::min(Out.size() + Count, std::max(2 * Out.capacity(), Out.size() + Take)));
    Out.append(FBuf, FBufPos, Take);
    FBufPos += Take;
    Count -= Take;
  }
  return true;
}

std::string TTlsSocket::LocalAddress() const {
  if (FFd < 0) return {};
  sockaddr_storage Addr{};
  socklen_t Len = sizeof Addr;
  if (getsockname(FFd, reinterpret_cast<sockaddr*>(&Addr), &Len) != 0) return {};
  char Host[NI_MAXHOST];
  // NI_NUMERICHOST formats the address without a reverse lookup, which could block with no
  // time-out.
  if (getnameinfo(reinterpret_cast<sockaddr*>(&Addr), Len, Host, sizeof Host, nullptr, 0, NI_NUMERICHOST) != 0)
    return {};
  return Host;
}
