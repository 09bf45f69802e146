// uOAuth.h — OAuth 2.0 sign-in for mail accounts: the providers, the authorization-code grant
// with PKCE through the system browser and a loopback redirect, and fresh access tokens for the
// mail connections.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "uTypes.h"

class TMailDB;
class TLoopbackListener;

struct TOAuthProvider {
  std::string Key;       // stored in the account: "google", "microsoft"
  std::string Name;      // shown: "Google", "Microsoft"
  std::string AuthUrl;   // authorization endpoint
  std::string TokenUrl;  // token endpoint; tokens go nowhere else, and only over HTTPS
  std::string Scope;     // what IMAP, POP3 and SMTP need
  std::vector<std::pair<std::string, std::string>> ExtraAuthParams;  // e.g. access_type=offline
  std::string ClientId;      // from the build, or the settings row "oauth.<key>.client_id"
  std::string ClientSecret;  // only where the provider wants one for installed programs
  bool PasswordsRefused = false;  // its mail servers take no password any more
};

// The provider of Key with its client registration; nullptr for an unknown key.
const TOAuthProvider* FindOAuthProvider(const std::string& Key);
std::vector<TOAuthProvider> OAuthProviders();
// Adds or replaces an entry (a test's stand-in server, say); the process's own table only.
void RegisterOAuthProvider(const TOAuthProvider& P);
// Client ids and secrets from the settings rows "oauth.<key>.client_id" / "...client_secret",
// where set, over the build's.
void LoadOAuthClients(TMailDB& DB);

// ---- PKCE (RFC 7636) and the authorization request ----
std::string PkceChallenge(const std::string& Verifier);  // BASE64URL(SHA256(verifier)), unpadded
std::string NewPkceVerifier();                           // 43 characters from 32 random bytes
std::string NewOAuthState();                             // 22 characters from 16 random bytes
std::string AuthorizationUrl(const TOAuthProvider& P, const std::string& RedirectUri, const std::string& State,
                             const std::string& Challenge, const std::string& LoginHint);

// ---- the token endpoint ----
enum TTokenResult { trOk, trRevoked, trFailed };
// Exchanges the authorization code; trFailed with Error (never holding a token) otherwise.
TTokenResult ExchangeOAuthCode(const TOAuthProvider& P, const std::string& Code, const std::string& Verifier,
                               const std::string& RedirectUri, TOAuthTokens& Out, std::string& Error);
// A new access token (and refresh token, where the provider rotates it) into T; trRevoked when the
// provider no longer accepts the refresh token (invalid_grant): the user must sign in again.
TTokenResult RefreshOAuthTokens(const TOAuthProvider& P, TOAuthTokens& T, std::string& Error);
int64_t UnixNow();

// ---- the interactive sign-in ----
// One sign-in through the browser: Run blocks (on a worker thread) until the browser came back,
// the time ran out, Cancel was called or something failed.
class TOAuthSignIn {
public:
  TOAuthSignIn();
  ~TOAuthSignIn();
  // Opens the system browser at a URL; false when it could not.
  std::function<bool(const std::string& Url)> OpenBrowser;
  int TimeoutMs = 5 * 60 * 1000;

  bool Run(const TOAuthProvider& P, const std::string& LoginHint, TOAuthTokens& Out, std::string& Error);
  void Cancel();  // from any thread
  bool Cancelled() const { return FCancelled; }

private:
  std::unique_ptr<TLoopbackListener> FListener;
  std::atomic<bool> FCancelled{false};
};

// ---- access tokens for the mail connections ----
// The account's access token, refreshed first when it ends within a minute or Force is set (after
// the server refused it). Throws EMailNetError when no token can be had; after a revoked refresh
// token the text asks the user to sign in again, and later calls say so without asking the
// provider again until the account has new tokens.
std::string OAuthAccessToken(const TAccount& A, bool Force);
// Forgets what this process learned about the account's tokens (after a save or a delete); a
// record with other tokens than the session started from starts over by itself.
void ForgetOAuthSession(int32_t AccountID);
// The text asking to sign in again.
std::string SignInAgainText(const TAccount& A);
