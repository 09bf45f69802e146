// uAccountsSignIn.h — the accounts dialog's OAuth sign-in on a worker thread, and which
// authentication a provider preset asks for.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "uOAuth.h"

struct TSignInResult {
  bool OK = false;
  TOAuthTokens Tokens;
  std::string Error;  // for the user; never holds a token
};

// Runs the browser sign-in for Provider on a worker; OpenBrowser runs on the user-interface
// thread, Done there too when the sign-in ended. The returned object cancels it (Cancel) and may
// outlive the caller's window. Null when the worker could not start.
std::shared_ptr<TOAuthSignIn> StartOAuthSignIn(const TOAuthProvider& Provider, const std::string& LoginHint,
                                               std::function<bool(const std::string&)> OpenBrowser,
                                               std::function<void(const TSignInResult&)> Done);
// Sign-ins still running.
int32_t RunningSignIns();
