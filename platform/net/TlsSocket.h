// platform/net/TlsSocket.h — a blocking TCP connection with optional TLS, every wait bounded.
#pragma once
#include <cstddef>
#include <memory>
#include <string>

// Error codes beyond errno values (which keep their own numbers: ETIMEDOUT, ECONNREFUSED, ...).
enum TSockError : int {
  seNone = 0,
  seHostNotFound = 20001,  // name resolution failed
  seTlsHandshake = 20002,  // TLS could not be set up (protocol, cipher, peer closed)
  seTlsCertificate = 20003,  // chain not trusted, expired, or not for this host
  seClosed = 20004,        // the peer closed the connection
  seLineTooLong = 20005,   // a line passed the caller's cap
  seProtocol = 20006,      // the peer broke the protocol (set by the clients)
  seNotConnected = 20007,
  seNoEncryption = 20008,  // the peer does not offer or refused the upgrade to TLS
  seTooLarge = 20009,      // an answer larger than the client accepts
  seBadCredentials = 20010,  // a user name or password the protocol cannot carry
  seNoAuthMethod = 20011,  // the peer offers no way of logging in that the client speaks
  seBadArgument = 20012,   // a command or address the client refused to send
};

// A stand-in for the network under a TTlsSocket: the peer's bytes come from Read and what the
// client sends goes to Write. Tests and fuzz targets script a server with it.
class TPeerStream {
public:
  virtual ~TPeerStream() = default;
  // Up to Max bytes of the peer's into Buf; 0 when the peer has nothing more (it closed).
  virtual size_t Read(char* Buf, size_t Max) = 0;
  virtual void Write(const std::string& Data) = 0;
  virtual void StartTls() {}  // the client begins its handshake now
};

// A peer whose whole answer is known beforehand, handed out Chunk bytes at most per read so
// that lines and literals arrive in pieces; what the client sends is kept in Sent. TlsMark in the
// answer stands where the encrypted part begins (a TLS record starts with these bytes): nothing
// after it is handed out before the client starts its handshake.
class TBufferPeer : public TPeerStream {
public:
  static constexpr const char* TlsMark = "\x16\x03";
  explicit TBufferPeer(std::string Data, size_t Chunk = 64 * 1024) : FData(std::move(Data)), FChunk(Chunk ? Chunk : 1) {}
  size_t Read(char* Buf, size_t Max) override;
  void Write(const std::string& Data) override { Sent += Data; }
  void StartTls() override;
  size_t Left() const { return FData.size() - FPos; }
  std::string Sent;

private:
  size_t PlainEnd();  // where the bytes that may be read now end
  std::string FData;
  size_t FPos = 0;
  size_t FChunk;
  bool FTls = false;
};

// One connection. Every wait (resolution, connect, each read and write) lasts at most the
// time-out. TLS verifies the chain against the system store (or SSL_CERT_FILE / SSL_CERT_DIR,
// as OpenSSL reads them) and the host name, sends SNI and speaks TLS 1.2 or later.
class TTlsSocket {
public:
  TTlsSocket();
  ~TTlsSocket();
  TTlsSocket(const TTlsSocket&) = delete;
  TTlsSocket& operator=(const TTlsSocket&) = delete;

  void SetTimeout(int TimeoutMs) { FTimeoutMs = TimeoutMs > 0 ? TimeoutMs : 1; }
  int Timeout() const { return FTimeoutMs; }

  // The next Connect talks to Peer instead of the network (StartTls then only marks the
  // connection as encrypted); for tests and fuzz targets.
  void UsePeer(std::shared_ptr<TPeerStream> Peer) { FNextPeer = std::move(Peer); }
  bool Connect(const std::string& Host, const std::string& Port);
  bool StartTls(const std::string& ExpectedHost);  // verifies chain and host name
  void Close();
  bool Connected() const { return FFd >= 0 || FPeer; }
  bool IsTls() const { return FSsl != nullptr || FPeerTls; }
  std::string LocalAddress() const;  // our end's numeric address, empty when not connected

  // Every failure of these three (time-out, close, an over-long line) also closes the connection:
  // once a read or write stopped halfway, nothing that follows can be matched to a command.
  bool SendBytes(const std::string& Data);
  // One line without its CR LF (a bare LF ends a line too). False on time-out, close,
  // or a line longer than MaxLen; a connection closed in mid-line is an error.
  bool ReadLine(std::string& Line, size_t MaxLen);
  // Exactly Count bytes appended to Out; false when the connection ends or stalls before.
  bool ReadBytes(size_t Count, std::string& Out);
  // Waits up to TimeoutMs for something to read, reading nothing: false only when nothing came
  // in that time (the connection stays). A closed connection counts as readable, so the next
  // read reports it; a stand-in peer always does.
  bool WaitReadable(int TimeoutMs);

  int LastError() const { return FLastError; }
  const std::string& LastErrorText() const { return FLastErrorText; }
  // Lets a protocol client record why it gave up on the connection (and closes it).
  void Fail(int Code, const std::string& Text);
  void ClearError();

private:
  bool SendAll(const std::string& Data);
  bool FillBuffer();               // reads what is available (waiting up to the time-out)
  bool WaitFor(bool ForWrite);     // poll for the socket, bounded by the time-out
  bool SetError(int Code, const std::string& Text);  // always false
  bool SetErrno(int Err, const std::string& What);
  bool ResolveAndConnect(const std::string& Host, const std::string& Port);

  int FFd = -1;
  std::shared_ptr<TPeerStream> FPeer, FNextPeer;
  bool FPeerTls = false;
  struct ssl_st* FSsl = nullptr;
  struct ssl_ctx_st* FCtx = nullptr;
  int FTimeoutMs = 60000;
  std::string FBuf;    // received, not yet consumed
  size_t FBufPos = 0;  // first unconsumed byte in FBuf
  int FLastError = 0;
  std::string FLastErrorText;
};
