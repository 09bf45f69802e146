// platform/net/LoopbackListener.cpp — one bounded HTTP request on a loopback socket.
#include "platform/net/LoopbackListener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

namespace {

constexpr size_t MaxRequestBytes = 16u << 10;  // a redirect carries a code and a state, no more
constexpr int RequestReadMs = 5000;             // one request's header, once connected

int HexValue(char C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  return -1;
}

// Decodes in one pass, so "%2541" becomes "%41" and is not decoded again. "a%2Bb+c" gives "a+b c";
// a '%' without two hex digits behind it stays as it is.
std::string Unescape(const std::string& S) {
  std::string Out;
  for (size_t I = 0; I < S.size(); ++I) {
    if (S[I] == '+') {
      Out += ' ';
    } else if (S[I] == '%' && I + 2 < S.size() && HexValue(S[I + 1]) >= 0 &&
               HexValue(S[I + 2]) >= 0) {
      Out += char(HexValue(S[I + 1]) * 16 + HexValue(S[I + 2]));
      I += 2;
    } else {
      Out += S[I];
    }
  }
  return Out;
}

// The steady clock does not follow changes of the system time, so deadlines built on it hold. Its
// values mean something only as differences.
int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The request line's target from what the browser sent up to the blank line; empty when it is not a GET.
std::string RequestTarget(const std::string& Head) {
  const size_t Eol = Head.find("\r\n");
  const std::string Line = Head.substr(0, Eol);
  // "GET /cb?code=x HTTP/1.1" gives "/cb?code=x". A line without a second blank gives an empty
  // target, which ParseTarget refuses.
  if (Line.compare(0, 4, "GET ") != 0) return {};
  const size_t Sp = Line.find(' ', 4);
  return Sp == std::string::npos ? std::string() : Line.substr(4, Sp - 4);
}

void Answer(int Fd, const char* Status, const std::string& Text) {
  const std::string Body = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Tovan Mail</title></head>"
                           "<body style=\"font-family:sans-serif;margin:3em\"><p>" +
                           Text + "</p></body></html>";
  const std::string Out = std::string("HTTP/1.1 ") + Status +
                          "\r\nContent-Type: text/html; charset=utf-8\r\nCache-Control: no-store\r\n"
                          "Connection: close\r\nContent-Length: " +
                          std::to_string(Body.size()) + "\r\n\r\n" + Body;
  size_t Sent = 0;
  while (Sent < Out.size()) {
    // send may take part of the data, hence the loop. MSG_NOSIGNAL turns a connection closed by
    // the browser into an error instead of a SIGPIPE, which by default ends the process.
    const ssize_t N = ::send(Fd, Out.data() + Sent, Out.size() - Sent, MSG_NOSIGNAL);
    if (N <= 0) return;
    Sent += size_t(N);
  }
}

// Reads one request head from Fd within RequestReadMs; false for a slow, silent or over-long peer.
bool ReadHead(int Fd, std::string& Head) {
  // One deadline covers the whole head, so a peer that sends a byte now and then does not gain
  // more time.
  const int64_t End = NowMs() + RequestReadMs;
  char Buf[2048];
  while (Head.find("\r\n\r\n") == std::string::npos) {
    const int64_t Left = End - NowMs();
    // The size is checked before a read, so Head can pass the limit by at most one buffer of 2048
    // bytes.
    if (Left <= 0 || Head.size() > MaxRequestBytes) return false;
    pollfd P{Fd, POLLIN, 0};
    if (::poll(&P, 1, int(Left)) <= 0) return false;
    const ssize_t N = ::recv(Fd, Buf, sizeof Buf, 0);
    if (N <= 0) return false;
    Head.append(Buf, size_t(N));
  }
  return true;
}

}  // namespace

TLoopbackListener::~TLoopbackListener() {
  Close();
  // The wake pipe is closed here and not in Close, so it outlasts the closing and reopening of the
  // listener.
  for (int& Fd : FWake)
    if (Fd >= 0) ::close(Fd), Fd = -1;
}

bool TLoopbackListener::Open(std::string& Error) {
  Close();
  // An existing pipe is reused. Non-blocking ends keep Cancel from hanging on a full pipe.
  if (FWake[0] < 0 && ::pipe2(FWake, O_CLOEXEC | O_NONBLOCK) != 0) {
    Error = std::string("no pipe: ") + std::strerror(errno);
    return false;
  }
  FListen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in A{};
  A.sin_family = AF_INET;
  A.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system pick a free one; getsockname below reads back which, and RedirectUri
  // needs it.
  A.sin_port = 0;
  socklen_t Len = sizeof A;
  if (FListen < 0 || ::bind(FListen, reinterpret_cast<sockaddr*>(&A), sizeof A) != 0 || ::listen(FListen, 4) != 0 ||
      ::getsockname(FListen, reinterpret_cast<sockaddr*>(&A), &Len) != 0) {
    // The text is built before Close, whose own call could change errno.
    Error = std::string("cannot listen on 127.0.0.1: ") + std::strerror(errno);
    Close();
    return false;
  }
  FPort = ntohs(A.sin_port);
  return true;
}

std::string TLoopbackListener::RedirectUri() const { return "http://127.0.0.1:" + std::to_string(FPort) + Path; }

void TLoopbackListener::Cancel() {
  // The flag is set before the byte is written, so a Wait woken by the pipe finds it set.
  FCancelled = true;
  if (FWake[1] >= 0) {
    const char C = 1;
    [[maybe_unused]] ssize_t N = ::write(FWake[1], &C, 1);
  }
}

void TLoopbackListener::Close() {
  if (FListen >= 0) ::close(FListen);
  // Resetting it makes a second Close harmless; the number may by then belong to another
  // descriptor.
  FListen = -1;
}

// "/cb?code=a&state=b" gives P "/cb" and two entries in Query. A target without '?' is valid and
// leaves Query empty.
bool TLoopbackListener::ParseTarget(const std::string& Target, std::string& P, std::map<std::string, std::string>& Query) {
  Query.clear();
  if (Target.empty() || Target[0] != '/') return false;
  const size_t Q = Target.find('?');
  P = Target.substr(0, Q);
  if (Q == std::string::npos) return true;
  const std::string Rest = Target.substr(Q + 1, Target.find('#') == std::string::npos ? std::string::npos
                                                                                      : Target.find('#') - Q - 1);
  // After the last item B becomes size() + 1, which ends the loop. Empty items, as in "a=1&&b=2",
  // are skipped.
  for (size_t B = 0; B <= Rest.size();) {
    size_t E = Rest.find('&', B);
    if (E == std::string::npos) E = Rest.size();
    const std::string Item = Rest.substr(B, E - B);
    if (!Item.empty()) {
      const size_t Eq = Item.find('=');
      // Splitting comes before decoding, so an escaped '&' or '=' stays part of its value.
      const std::string Key = Unescape(Item.substr(0, Eq));
      // The first value of a repeated key is kept; a key without '=' gets an empty one.
      if (!Query.count(Key)) Query[Key] = Eq == std::string::npos ? std::string() : Unescape(Item.substr(Eq + 1));
    }
    B = E + 1;
  }
  return true;
}

TLoopbackListener::TWaitResult TLoopbackListener::Wait(const std::string& State, int TimeoutMs,
                                                       std::map<std::string, std::string>& Query,
                                                       const std::string& Page, std::string& Error) {
  Query.clear();
  if (FListen < 0) {
    Error = "the sign-in listener is not open";
    return wrFailed;
  }
  // Set once for the whole wait, so stray connections do not start the time anew.
  const int64_t End = NowMs() + TimeoutMs;
  while (!FCancelled) {
    const int64_t Left = End - NowMs();
    if (Left <= 0) {
      Close();
      return wrTimedOut;
    }
    // The second entry lets Cancel interrupt the poll; the loop condition then sees the flag.
    pollfd P[2] = {{FListen, POLLIN, 0}, {FWake[0], POLLIN, 0}};
    const int R = ::poll(P, 2, int(Left));
    if (R < 0 && errno != EINTR) {
      Error = std::string("waiting for the browser failed: ") + std::strerror(errno);
      Close();
      return wrFailed;
    }
    // A timeout, a signal or a wake-up goes back to the top, where the flag and the remaining time
    // decide.
    if (R <= 0 || !(P[0].revents & POLLIN)) continue;
    const int Fd = ::accept4(FListen, nullptr, nullptr, SOCK_CLOEXEC);
    if (Fd < 0) continue;
    std::string Head, Got;
    std::map<std::string, std::string> Params;
    const bool Read = ReadHead(Fd, Head);
    const bool Parsed = Read && ParseTarget(RequestTarget(Head), Got, Params);
    if (!Parsed || Got != Path) {
      // Other requests, such as a browser's for an icon, get a 404 and the wait goes on; a peer
      // whose head was not read gets no answer.
      if (Read) Answer(Fd, "404 Not Found", "Not found.");
      ::close(Fd);
      continue;
    }
    auto It = Params.find("state");
    // An empty State matches nothing, so a request with "state=" cannot pass when the caller gave
    // none.
    if (It == Params.end() || State.empty() || It->second != State) {
      // Not the answer to our request: perhaps another program's, perhaps forged. The real one may still come.
      Answer(Fd, "400 Bad Request", "This sign-in answer does not belong to the request Tovan Mail made.");
      ::close(Fd);
      continue;
    }
    Answer(Fd, "200 OK", Page);
    ::close(Fd);
    Close();
    // Query is filled on this path alone; the other results leave it empty.
    Query = std::move(Params);
    return wrAnswered;
  }
  Close();
  return wrCancelled;
}
