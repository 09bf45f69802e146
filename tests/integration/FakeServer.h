// FakeServer.h — a scripted peer on 127.0.0.1 for the misbehaviour a real server cannot be
// made to show (withheld STARTTLS, PREAUTH, huge literals, dropped connections, silence).
#pragma once
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct TFakeStep {
  enum TKind { skSend, skExpect, skRequest, skPause, skClose, skHold, skStartTls } Kind;
  std::string Text;  // skSend: bytes to send; "$TAG" becomes the tag of the last line received,
                     // "$TAG-1" … "$TAG-9" those of the lines before it
  int Ms = 0;        // skPause
};

TFakeStep Send(const std::string& Text);
TFakeStep Expect();          // read one line from the client
TFakeStep ReadRequest();     // read an HTTP request: head and Content-Length body
TFakeStep Pause(int Ms);
TFakeStep CloseConnection();
TFakeStep Hold();            // say nothing until the client goes away (at most 10 s)
TFakeStep StartTls(const std::string& CertDir);  // TLS server side with CertDir's server.pem/key

// A test CA (ca.pem) and a certificate for "localhost" (server.pem, server.key) made in Dir
// with the same script the test servers use.
void MakeTestCertificates(const std::string& Dir);

// Listens at once on an ephemeral port, serves one connection with the script, then closes.
class TFakeServer {
public:
  explicit TFakeServer(std::vector<TFakeStep> Script);
  ~TFakeServer();
  std::string Port() const { return std::to_string(FPort); }
  // What the client sent: one entry per line (skExpect) or per request (skRequest).
  std::vector<std::string> Received();
  bool ReceivedContains(const std::string& Needle);
  void Join();

private:
  void Serve();
  bool ReadLine(int Fd, std::string& Line);
  bool ReadMore(int Fd);
  void SendAll(int Fd, const std::string& Data);
  bool BeginTls(int Fd, const std::string& CertDir);

  std::vector<TFakeStep> FScript;
  int FListen = -1;
  int FPort = 0;
  std::string FPending;
  std::mutex FLock;
  std::vector<std::string> FReceived;
  std::atomic<bool> FStop{false};
  struct ssl_ctx_st* FCtx = nullptr;
  struct ssl_st* FSsl = nullptr;
  std::thread FThread;
};
