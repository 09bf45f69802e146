// platform/net/MailClient.cpp — connection set-up shared by the mail protocol clients.
#include "platform/net/MailClient.h"

#include <openssl/evp.h>

#include "platform/net/Sasl.h"

// Opens the socket for a mail protocol client, moves it into TLS, and holds the checks that run
// before a command or a sign-in token goes out. Fail stores the reason as the socket's error and
// returns false, so a check can end with its result. BeginResponse has to precede the
// CountResponse calls for an answer, because both totals keep growing until it zeroes them.
bool TMailClient::OpenConnection(const std::string& PlainPort, const std::string& TlsPort) {
  FullResult.clear();
  ResultString.clear();
  std::string Port = TargetPort;
  if (Port.empty() || Port == "0") Port = FullTls ? TlsPort : PlainPort;
  FPort = Port;
  FSock.SetTimeout(Timeout);
  if (!FSock.Connect(TargetHost, Port)) return false;
  if (FullTls && !FSock.StartTls(TargetHost)) {
    FSock.Close();
    return false;
  }
  return true;
}

bool TMailClient::UpgradeToTls() {
  if (FSock.StartTls(TargetHost)) return true;
  ResultString.clear();
  FSock.Close();
  return false;
}

bool TMailClient::Fail(const std::string& Why, int Code) {
  FSock.Fail(Code, Why);
  ResultString.clear();
  return false;
}

bool TMailClient::HasLineBreakOrNul(const std::string& S) {
  // The length 3 keeps the NUL in the set; without it the string would end at the NUL and hold
  // just CR and LF.
  return S.find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
}

void TMailClient::BeginResponse() {
  FResponseBytes = FResponseLines = 0;
}

bool TMailClient::CountResponse(size_t Bytes) {
  // An empty line still adds 32, so a stream of empty lines moves towards the byte bound as well.
  FResponseBytes += Bytes + LineOverhead;
  ++FResponseLines;
  if (FResponseBytes > ResponseByteLimit)
    return Fail("The server's answer passed " + std::to_string(ResponseByteLimit) + " bytes", seTooLarge);
  if (FResponseLines > MaxResponseLines)
    return Fail("The server's answer passed " + std::to_string(MaxResponseLines) + " lines", seTooLarge);
  return true;
}

bool TMailClient::CheckOAuthReady() {
  TokenRefusal.clear();
  if (!FSock.IsTls())
    return Fail("The connection is not encrypted; the sign-in token is sent only inside TLS", seNoEncryption);
  if (!IsUsableBearerToken(AccessToken)) return Fail("There is no usable sign-in token for this account", seBadCredentials);
  for (char C : UserName)
    if (static_cast<unsigned char>(C) < 0x20 || C == 0x7f)
      return Fail("The user name holds a control character", seBadCredentials);
  return true;
}

void TMailClient::NoteTokenRefused(const std::string& Reason) {
  TokenRefusal = Reason.empty() ? std::string("refused") : Reason;
}
