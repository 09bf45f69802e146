// platform/net/Pop3Client.h — a blocking POP3 client (USER/PASS or AUTH PLAIN, STLS, UIDL, RETR).
#pragma once
#include <string>
#include <vector>

#include "platform/net/MailClient.h"

class TPop3Client : public TMailClient {
public:
  size_t MaxLineLength = 64u << 20;
  size_t MaxMessageSize = 256u << 20;  // sum of the lines of one multi-line answer

  // Connects (TLS as set), upgrades with STLS for AutoTls (never going on in the clear),
  // then USER/PASS, or AUTH PLAIN where the server refuses USER; with UseOAuth AUTH
  // OAUTHBEARER or XOAUTH2, as CAPA names them.
  bool Login();
  bool Logout();  // QUIT: the server now removes what DELE marked

  // Number 0: every message, one "number uid" item each in FullResult; otherwise that one.
  bool Uidl(int Number);
  // The message's lines, dot-unstuffed, into FullResult.
  bool Retr(int Number);
  bool Dele(int Number);
  bool Stat(int& Count, int64_t& Size);
  // The figures of a STAT answer "+OK count size"; false for anything else, a negative number
  // or one that does not fit.
  static bool ParseStat(const std::string& Line, int& Count, int64_t& Size);

  // Undoes the transparency dots of one line of a multi-line answer.
  static std::string Unstuff(const std::string& Line);

private:
  bool Simple(const std::string& Line);                  // one command, one status line
  bool MultiLine(const std::string& Line);               // status line, then lines up to "."
  bool ReadStatus();
  bool AuthenticateOAuth();
};
