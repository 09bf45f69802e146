// Http_test.cpp — the HTTP client against a local scripted server that records each request.
#include <gtest/gtest.h>

#include <chrono>

#include "FakeServer.h"
#include "TestSupport.h"
#include "platform/net/HttpClient.h"

namespace {

// Extra must hold complete header lines, each with its own CRLF, because the blank line that ends
// the headers follows it directly. Content-Length comes from Body.size(), so a body with NUL bytes
// is announced and sent whole.
std::string Response(const std::string& Status, const std::string& Body, const std::string& Extra = {}) {
  return "HTTP/1.1 " + Status + "\r\nContent-Length: " + std::to_string(Body.size()) +
         "\r\nConnection: close\r\n" + Extra + "\r\n" + Body;
}

std::string Url(TFakeServer& S, const std::string& Host, const std::string& Path) {
  return "http://" + Host + ":" + S.Port() + Path;
}

}  // namespace

TEST(HttpClient, SendsMethodHeadersAndBodyAndReturnsStatusAndBody) {
  TFakeServer Server({ReadRequest(), Send(Response("201 Created", "{\"ok\":true}"))});
  THttpClient H;
  H.UserAgent = "TovanTest/1.0";
  H.Headers = {"Accept: */*", "Authorization: DeepL-Auth-Key k-123"};
  H.MimeType = "application/x-www-form-urlencoded";
  H.Document = "target_lang=NL&text=hello%20world";
  ASSERT_TRUE(H.HttpMethod("POST", Url(Server, "127.0.0.1", "/v2/translate")));
  EXPECT_EQ(H.ResultCode, 201);
  EXPECT_EQ(H.Response, "{\"ok\":true}");
  Server.Join();
  auto Got = Server.Received();
  ASSERT_EQ(Got.size(), 1u);
  const std::string& R = Got[0];
  // The 26 characters stop after "HTTP/1.", so either minor version passes.
  EXPECT_EQ(R.compare(0, 26, "POST /v2/translate HTTP/1."), 0) << R;
  // The CRLF in each header entry pins the end of its value. The body counts 14 + 1 + 18 = 33
  // bytes, and the last entry ties it to the blank line before it.
  for (const char* Want : {"User-Agent: TovanTest/1.0\r\n", "Accept: */*\r\n", "Authorization: DeepL-Auth-Key k-123\r\n",
                           "Content-Type: application/x-www-form-urlencoded\r\n", "Content-Length: 33\r\n",
                           "\r\n\r\ntarget_lang=NL&text=hello%20world"})
    EXPECT_NE(R.find(Want), std::string::npos) << Want << "\n" << R;
}

TEST(HttpClient, AnErrorStatusIsStillAResponse) {
  TFakeServer Server({ReadRequest(), Send(Response("429 Too Many Requests", "slow down"))});
  THttpClient H;
  // True means that an answer came in, whatever its status; callers must look at ResultCode to
  // tell success from refusal.
  EXPECT_TRUE(H.HttpMethod("GET", Url(Server, "127.0.0.1", "/translate_a/single?q=x")));
  EXPECT_EQ(H.ResultCode, 429);
  EXPECT_EQ(H.Response, "slow down");
}

TEST(HttpClient, NoResponseWithinTheTimeOut) {
  TFakeServer Server({ReadRequest(), Hold()});
  THttpClient H;
  H.Timeout = 800;
  auto Start = std::chrono::steady_clock::now();
  EXPECT_FALSE(H.HttpMethod("GET", Url(Server, "127.0.0.1", "/")));
  double Took = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
  // The limit of 800 ms plus one second of slack for a slow machine.
  EXPECT_LT(Took, 1.8);
  EXPECT_EQ(H.ResultCode, 0);
  EXPECT_FALSE(H.ErrorText.empty());
}

TEST(HttpClient, BinaryGetKeepsEveryByte) {
  std::string Bytes;
  // Since 7 is odd, each run of 256 steps yields every byte value once, NUL, CR and LF included;
  // 4096 bytes make 16 such runs.
  for (int I = 0; I < 4096; ++I) Bytes += static_cast<char>(I * 7 % 256);
  TFakeServer Server({ReadRequest(), Send(Response("200 OK", Bytes, "Content-Type: image/png\r\n"))});
  std::string Data;
  ASSERT_TRUE(HttpGetBinary(Url(Server, "127.0.0.1", "/logo.png"), Data, 5000));
  EXPECT_EQ(Data, Bytes);

  TFakeServer Missing({ReadRequest(), Send(Response("404 Not Found", "nope"))});
  // Unlike HttpMethod, this call treats a 404 as failure. Data still holds the first image here,
  // so the check below shows that it is emptied.
  EXPECT_FALSE(HttpGetBinary(Url(Missing, "127.0.0.1", "/gone.png"), Data, 5000));
  EXPECT_TRUE(Data.empty());
}

TEST(HttpClient, OversizedAnswerFails) {
  TFakeServer Server({ReadRequest(), Send(Response("200 OK", std::string(5000, 'x')))});
  THttpClient H;
  H.MaxResponseSize = 1000;
  EXPECT_FALSE(H.HttpMethod("GET", Url(Server, "127.0.0.1", "/big")));
  EXPECT_TRUE(H.Response.empty());
}

TEST(HttpClient, RedirectToAnotherHostDropsTheAuthorizationHeader) {
  // Target must exist before First, whose Location header contains Target's port.
  TFakeServer Target({ReadRequest(), Send(Response("200 OK", "landed"))});
  TFakeServer First({ReadRequest(), Send(Response("302 Found", "", "Location: " + Url(Target, "localhost", "/next") + "\r\n"))});
  THttpClient H;
  H.Headers = {"Authorization: DeepL-Auth-Key k-123"};
  ASSERT_TRUE(H.HttpMethod("GET", Url(First, "127.0.0.1", "/start")));
  EXPECT_EQ(H.ResultCode, 200);
  EXPECT_EQ(H.Response, "landed");
  First.Join();
  Target.Join();
  ASSERT_EQ(First.Received().size(), 1u);
  ASSERT_EQ(Target.Received().size(), 1u);
  // Shows that the header did go out to the first host, so its absence at the second is due to the
  // redirect.
  EXPECT_NE(First.Received()[0].find("Authorization: DeepL-Auth-Key k-123"), std::string::npos);
  EXPECT_EQ(Target.Received()[0].find("Authorization"), std::string::npos) << Target.Received()[0];
}

TEST(HttpClient, HttpsTrustsTheSystemStoreOrSslCertFileOnly) {
  TTempDir Certs;
  MakeTestCertificates(Certs.Path());
  {
    unsetenv("SSL_CERT_FILE");
    // The steps after StartTls matter only if the client wrongly accepts the certificate: "secret"
    // would then turn up in Response.
    TFakeServer Server({StartTls(Certs.Path()), ReadRequest(), Send(Response("200 OK", "secret"))});
    THttpClient H;
    EXPECT_FALSE(H.HttpMethod("GET", "https://localhost:" + Server.Port() + "/"));
    EXPECT_EQ(H.ResultCode, 0);
    EXPECT_TRUE(H.Response.empty());
  }
  setenv("SSL_CERT_FILE", Certs.File("ca.pem").c_str(), 1);
  TFakeServer Server({StartTls(Certs.Path()), ReadRequest(), Send(Response("200 OK", "over tls"))});
  THttpClient H;
  ASSERT_TRUE(H.HttpMethod("GET", "https://localhost:" + Server.Port() + "/")) << H.ErrorText;
  EXPECT_EQ(H.Response, "over tls");
  // The environment belongs to the whole process, so later tests would otherwise inherit this CA
  // file.
  unsetenv("SSL_CERT_FILE");
}
