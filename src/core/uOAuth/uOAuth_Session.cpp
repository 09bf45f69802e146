// uOAuth_Session.cpp — access tokens for the mail connections, refreshed on any thread.
#include <map>
#include <mutex>

#include "uDB.h"
#include "uLang.h"
#include "uMailNet.h"
#include "uOAuth.h"

namespace {

constexpr int64_t EarlyRefreshSecs = 60;

struct TSession {
  std::string Origin;  // the refresh token of the sign-in this session started from
  TOAuthTokens Tokens;
  bool Revoked = false;  // the provider refused the refresh token: only a new sign-in helps
};

std::mutex SessionsLock;
std::map<int32_t, TSession> Sessions;

std::string ProviderName(const TAccount& A) {
  const TOAuthProvider* P = FindOAuthProvider(A.OAuthProvider);
  return P ? P->Name : A.OAuthProvider;
}

}  // namespace

std::string SignInAgainText(const TAccount& A) {
  return TR("De aanmelding bij ") + ProviderName(A) + TR(" is verlopen of ingetrokken. Meld je opnieuw aan via Accounts › Aanmelden… (") + A.Name + ")";
}

void ForgetOAuthSession(int32_t AccountID) {
  std::lock_guard<std::mutex> L(SessionsLock);
  Sessions.erase(AccountID);
}

std::string OAuthAccessToken(const TAccount& A, bool Force) {
  // One refresh at a time: two connections of the same account would otherwise both spend the
  // refresh token, and a provider that rotates it accepts only the first.
  std::lock_guard<std::mutex> L(SessionsLock);
  if (A.OAuth.Refresh.empty())
    throw EMailNetError(TR("Nog niet aangemeld bij ") + ProviderName(A) +
                        TR(". Klik op Aanmelden… in Accounts › Inkomend.") + " (" + A.Name + ")");
  TSession& S = Sessions[A.ID];
  // A new sign-in (or another account's record under the same id) starts over from its tokens.
  if (S.Origin != A.OAuth.Refresh) S = TSession{A.OAuth.Refresh, A.OAuth, false};
  if (S.Revoked) throw EMailNetError(SignInAgainText(A));
  if (!Force && !S.Tokens.Access.empty() && S.Tokens.Expires > UnixNow() + EarlyRefreshSecs) return S.Tokens.Access;
  const TOAuthProvider* P = FindOAuthProvider(A.OAuthProvider);
  if (!P) throw EMailNetError(TR("Onbekende aanbieder voor aanmelden: ") + A.OAuthProvider);
  std::string Error;
  switch (RefreshOAuthTokens(*P, S.Tokens, Error)) {
    case trOk: break;
    case trRevoked: S.Revoked = true; throw EMailNetError(SignInAgainText(A));
    case trFailed: throw EMailNetError(TR("Vernieuwen van de aanmelding bij ") + P->Name + TR(" mislukt: ") + Error);
  }
  // Kept for the next start; when the keyring does not answer now the new tokens still serve
  // this run, and the old refresh token stays valid where the provider does not rotate it.
  std::string Ignored;
  if (!A.KeyringStore.empty()) PutOAuthTokens(A.KeyringStore, A.ID, S.Tokens, Ignored);
  return S.Tokens.Access;
}
