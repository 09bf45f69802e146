// platform/net/LoopbackListener.h — the redirect target of a browser sign-in (RFC 8252): one
// HTTP request on 127.0.0.1 at a port the system picks.
#pragma once
#include <atomic>
#include <map>
#include <string>

class TLoopbackListener {
public:
  TLoopbackListener() = default;
  TLoopbackListener(const TLoopbackListener&) = delete;
  TLoopbackListener& operator=(const TLoopbackListener&) = delete;
  ~TLoopbackListener();

  // Listens on 127.0.0.1 at a free port; false with Error set when it cannot.
  bool Open(std::string& Error);
  int Port() const { return FPort; }
  // "http://127.0.0.1:<port>" + Path.
  std::string RedirectUri() const;

  enum TWaitResult { wrAnswered, wrTimedOut, wrCancelled, wrFailed };
  // Waits for the browser's request to Path whose "state" parameter equals State. Any other
  // request (another path, a missing or wrong state) is answered with an error page and
  // ignored. The answered request's query parameters land in Query; the page says Page. The
  // listener closes after the answer: a later request finds nobody.
  TWaitResult Wait(const std::string& State, int TimeoutMs, std::map<std::string, std::string>& Query,
                   const std::string& Page, std::string& Error);
  // From another thread: ends a Wait at once with wrCancelled.
  void Cancel();
  void Close();

  std::string Path = "/";

  // The parameters of a request target "/path?a=1&b=%20" (percent and "+" decoded); Path gets
  // what stands before "?". False for a target that is not origin-form.
  static bool ParseTarget(const std::string& Target, std::string& Path, std::map<std::string, std::string>& Query);

private:
  int FListen = -1;
  int FWake[2] = {-1, -1};  // a pipe that Cancel writes to
  int FPort = 0;
  std::atomic<bool> FCancelled{false};
};
