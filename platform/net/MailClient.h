// platform/net/MailClient.h — what the IMAP, POP3 and SMTP clients share: the account's
// connection settings, the socket and the answers of the last command.
#pragma once
#include "platform/sys/Base64.h"
#include <string>
#include <vector>

#include "platform/net/TlsSocket.h"

class TMailClient {
public:
  virtual ~TMailClient() = default;

  std::string TargetHost;
  std::string TargetPort;  // decimal text; empty or "0" means the protocol's default
  std::string UserName;
  std::string Password;
  int Timeout = 60000;     // milliseconds, for every single wait
  bool FullTls = false;    // TLS from the first byte
  bool AutoTls = false;    // upgrade with STARTTLS/STLS; refuses to go on without it
  // OAuth 2.0 in place of the password: the access token goes with OAUTHBEARER or XOAUTH2, only
  // inside TLS, and no password is ever sent on such a connection.
  bool UseOAuth = false;
  std::string AccessToken;
  std::string OAuthMechanism;  // "OAUTHBEARER" or "XOAUTH2" to insist on one; empty: the best offered
  // Set when the server refused the token (its reason from the error challenge, or its reply):
  // a fresh token may get in where this one did not. Empty after any other outcome.
  std::string TokenRefusal;

  // Every response line of the last command in order (each IMAP literal as one item of its own).
  std::vector<std::string> FullResult;
  // The line that ended the last command (IMAP tagged line, POP3 status, SMTP last reply line)
  // as the server sent it; empty when none arrived, and then the socket's error says why.
  std::string ResultString;

  // What one answer of the server (every line and literal up to the end of the answer, with the
  // untagged data that came before it) may hold; more ends the connection with seTooLarge.
  static constexpr size_t MaxResponseBytes = 320u << 20;  // a literal at its cap, with room
  static constexpr size_t MaxResponseLines = 2000000;     // the flags of a two-million-message folder
  static constexpr size_t LineOverhead = 32;  // what a kept line costs beyond its bytes, counted with them
  // The byte bound in force for the next answer; each command starts again at MaxResponseBytes
  // unless a caller narrows it for one answer.
  size_t ResponseByteLimit = MaxResponseBytes;

  size_t ResponseBytes() const { return FResponseBytes; }  // what the current answer counted so far

  TTlsSocket& Sock() { return FSock; }
  const TTlsSocket& Sock() const { return FSock; }

protected:
  // Connects to TargetHost on the given or default port and does the full-TLS handshake.
  bool OpenConnection(const std::string& PlainPort, const std::string& TlsPort);
  bool UpgradeToTls();           // after the server agreed to STARTTLS/STLS
  // Records Why (for logs and tests) with its code as the socket error, closes; false.
  bool Fail(const std::string& Why, int Code = seProtocol);
  static bool HasLineBreakOrNul(const std::string& S);
  // False (connection ended) unless a token may go out here: TLS in force, a token and user
  // name a SASL exchange can carry.
  bool CheckOAuthReady();
  // Notes the server's refusal of the token: the reason of its error challenge, else its reply.
  void NoteTokenRefused(const std::string& Reason);
  void BeginResponse();  // a new answer: nothing counted yet
  // Counts one kept line or literal of Bytes; false (connection ended) once the answer passes a bound.
  bool CountResponse(size_t Bytes);

  TTlsSocket FSock;
  std::string FPort;  // the port of the current connection, as connected to
  size_t FResponseBytes = 0, FResponseLines = 0;
};
