// The loopback redirect listener of the browser sign-in: real requests on 127.0.0.1.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>
#include <thread>

#include "platform/net/LoopbackListener.h"

namespace {

// One raw HTTP GET to the listener; the status line of the answer, or "" when nobody answered.
std::string Hit(int Port, const std::string& Target) {
  const int Fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in A{};
  A.sin_family = AF_INET;
  A.sin_port = htons(uint16_t(Port));
  A.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string Got;
  if (connect(Fd, reinterpret_cast<sockaddr*>(&A), sizeof A) == 0) {
    const std::string Req = "GET " + Target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    (void)!write(Fd, Req.data(), Req.size());
    char Buf[512];
    // Reads until the listener closes the connection; a listener that kept it open would leave
    // this loop waiting.
    ssize_t N;
    while ((N = read(Fd, Buf, sizeof Buf)) > 0) Got.append(Buf, size_t(N));
  }
  close(Fd);
  // Without an answer Got is empty, find gives npos and the result is "".
  return Got.substr(0, Got.find("\r\n"));
}

TEST(LoopbackListener, OnlyTheMatchingStateEndsTheWaitAndNothingAnswersAfterIt) {
  TLoopbackListener L;
  std::string Error;
  ASSERT_TRUE(L.Open(Error)) << Error;
  EXPECT_EQ(L.RedirectUri(), "http://127.0.0.1:" + std::to_string(L.Port()) + "/");
  // The waiting thread writes Query and Error through references, so the test looks at Query only
  // after Waiting.get() has returned.
  std::map<std::string, std::string> Query;
  auto Waiting = std::async(std::launch::async, [&] { return L.Wait("s-123", 10000, Query, "done", Error); });
  const int Port = L.Port();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  struct {
    const char* Target;
    const char* Status;
  } Refused[] = {
      {"/?code=evil&state=other", "HTTP/1.1 400 Bad Request"},
      {"/?code=evil", "HTTP/1.1 400 Bad Request"},
      {"/favicon.ico", "HTTP/1.1 404 Not Found"},
  };
  // None of these may end the wait: if one did, the matching request below would get no 200
  // answer.
  for (const auto& R : Refused) EXPECT_EQ(Hit(Port, R.Target), R.Status) << R.Target;
  // The value is decoded as a query string: %2F becomes a slash and the plus sign a blank, giving
  // "a/b c".
  EXPECT_EQ(Hit(Port, "/?code=a%2Fb+c&state=s-123"), "HTTP/1.1 200 OK");
  ASSERT_EQ(Waiting.get(), TLoopbackListener::wrAnswered);
  EXPECT_EQ(Query["code"], "a/b c");
  EXPECT_EQ(Hit(Port, "/?code=second&state=s-123"), "");  // the listener is closed
}

TEST(LoopbackListener, TimesOutAndCancels) {
  TLoopbackListener L;
  std::string Error;
  std::map<std::string, std::string> Query;
  ASSERT_TRUE(L.Open(Error));
  EXPECT_EQ(L.Wait("s", 100, Query, "", Error), TLoopbackListener::wrTimedOut);
  // The same object is opened again after its time-out, so a finished wait must leave it reusable.
  ASSERT_TRUE(L.Open(Error));
  auto Waiting = std::async(std::launch::async, [&] { return L.Wait("s", 10000, Query, "", Error); });
  // Gives Wait time to get under way, so that Cancel meets a running wait.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  L.Cancel();
  EXPECT_EQ(Waiting.get(), TLoopbackListener::wrCancelled);
}

TEST(LoopbackListener, ParsesTheRequestTarget) {
  std::string Path;
  std::map<std::string, std::string> Q;
  // In b, %41 becomes A, while %2 lacks its second digit and stays as written. The name c has no
  // equals sign but still counts as present, and the fragment is dropped.
  ASSERT_TRUE(TLoopbackListener::ParseTarget("/cb?a=1&b=%41%2&a=2&c#frag", Path, Q));
  EXPECT_EQ(Path, "/cb");
  EXPECT_EQ(Q["a"], "1");  // the first of a repeated name
  EXPECT_EQ(Q["b"], "A%2");
  EXPECT_EQ(Q.count("c"), 1u);
  // A target must be a path; a full URL is refused.
  EXPECT_FALSE(TLoopbackListener::ParseTarget("http://evil/", Path, Q));
}

}  // namespace
