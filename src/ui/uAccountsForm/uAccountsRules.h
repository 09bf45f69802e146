// uAccountsRules.h — what the accounts dialog decides without a window: provider presets, the
// ports each security implies, port text, new-account defaults, and the connection-test worker.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "uTypes.h"

// One entry of the quick set-up list after "Handmatig". Incoming is always IMAP over SSL/TLS.
struct TProviderPreset {
  const char* Caption;  // a brand name, shown as it stands
  const char* InHost;
  int32_t InPort;
  const char* SmtpHost;
  TSecurity SmtpSecurity;
  int32_t SmtpPort;
  bool SentCopyOff;  // the provider files the sent copy itself
  // The OAuth provider the servers take ("google", "microsoft"); nullptr: passwords only.
  const char* OAuthProvider;
  bool OAuthOnly;  // passwords are no longer accepted: OAuth even without a client id
};
constexpr int ProviderPresetCount = 6;
extern const TProviderPreset ProviderPresets[ProviderPresetCount];

// The port a security choice implies, as the port field shows it.
std::string DefaultInPort(TInProtocol Proto, TSecurity Sec);
std::string DefaultSmtpPort(TSecurity Sec);
// The port typed in S (blanks around it allowed), or Fallback when S is not a port number 1..65535.
int32_t PortFromText(const std::string& S, int32_t Fallback);

// A fresh account record for a list that holds Count accounts.
TAccount NewAccountRecord(int32_t Count, const std::string& Name);

// The domain of an address (text after the first "@"), empty without one.
std::string EmailDomain(const std::string& Email);

// Result of one connection test: both servers' verdicts and messages.
struct TConnTestResult {
  bool InOK = false, OutOK = false;
  std::string InMsg, OutMsg;
};

// Tests the incoming and then the outgoing server of A on a worker thread. Done runs on the
// user-interface thread when both are finished; false when the thread could not be started.
bool StartConnectionTest(const TAccount& A, std::function<void(const TConnTestResult&)> Done);
// Connection tests still running (their windows may already be gone).
int32_t RunningConnectionTests();
// Before the program ends: lets running tests finish, so no worker outlives the process's data.
void WaitForConnectionTests();
