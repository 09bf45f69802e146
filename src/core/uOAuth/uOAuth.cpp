// uOAuth.cpp — the provider table, PKCE and the token endpoint.
#include "uOAuth.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <ctime>
#include <mutex>

#include "platform/net/HttpClient.h"
#include "platform/sys/Base64.h"
#include "platform/sys/Json.h"
#include "uDB.h"
#include "uTranslate.h"

namespace {

// Keeps the table of sign-in providers and runs the OAuth code flow with PKCE against them. A
// caller creates a verifier and a state, sends the user to AuthorizationUrl with the verifier's
// challenge, and trades the returned code in ExchangeOAuthCode with the same verifier and redirect
// address. RefreshOAuthTokens later renews the access token, and both requests go through
// PostToken. The table is shared state guarded by this mutex; the token functions work on the
// provider they are given and take no lock.
std::mutex ProvidersLock;

// Built on the first call. The caller must hold ProvidersLock for as long as it uses the
// reference.
std::vector<TOAuthProvider>& Table() {
  static std::vector<TOAuthProvider> T = [] {
    TOAuthProvider G;
    G.Key = "google";
    G.Name = "Google";
    G.AuthUrl = "https://accounts.google.com/o/oauth2/v2/auth";
    G.TokenUrl = "https://oauth2.googleapis.com/token";
    G.Scope = "https://mail.google.com/";
    // Google sends a refresh token only for offline access, and asking for consent makes it send
    // one again on a repeated sign-in. ExchangeOAuthCode fails without one.
    G.ExtraAuthParams = {{"access_type", "offline"}, {"prompt", "consent"}};
    G.ClientId = TOVAN_OAUTH_GOOGLE_CLIENT_ID;
    G.ClientSecret = TOVAN_OAUTH_GOOGLE_CLIENT_SECRET;
    TOAuthProvider M;
    M.Key = "microsoft";
    M.Name = "Microsoft";
    M.AuthUrl = "https://login.microsoftonline.com/common/oauth2/v2.0/authorize";
    M.TokenUrl = "https://login.microsoftonline.com/common/oauth2/v2.0/token";
    // The offline_access scope is what makes Microsoft send a refresh token.
    M.Scope = "https://outlook.office.com/IMAP.AccessAsUser.All https://outlook.office.com/POP.AccessAsUser.All "
              "https://outlook.office.com/SMTP.Send offline_access";
    M.ClientId = TOVAN_OAUTH_MICROSOFT_CLIENT_ID;
    M.PasswordsRefused = true;
    return std::vector<TOAuthProvider>{G, M};
  }();
  return T;
}

// The URL-safe alphabet without padding, as PKCE demands: 32 bytes give 44 Base64 characters, 43
// once the "=" is gone.
std::string Base64Url(const std::string& Bytes) {
  std::string S = Base64Encode(Bytes);
  while (!S.empty() && S.back() == '=') S.pop_back();
  for (char& C : S) C = C == '+' ? '-' : C == '/' ? '_' : C;
  return S;
}

// Throws instead of returning predictable bytes, so callers of NewPkceVerifier and NewOAuthState
// must expect an exception.
std::string Random(size_t N) {
  std::string R(N, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(R.data()), int(N)) != 1)
    throw std::runtime_error("no random numbers for the sign-in are available");
  return R;
}

bool IsHttps(const std::string& Url) { return Url.compare(0, 8, "https://") == 0; }

// Empty values are left out, so a missing client secret or login hint adds no field to the
// request.
std::string FormBody(const std::vector<std::pair<std::string, std::string>>& Fields) {
  std::string Out;
  for (const auto& [K, V] : Fields)
    if (!V.empty()) Out += (Out.empty() ? "" : "&") + UrlEncode(K) + "=" + UrlEncode(V);
  return Out;
}

// The token endpoint's JSON answer into Out (keeping Out's refresh token when none came).
TTokenResult PostToken(const TOAuthProvider& P, std::vector<std::pair<std::string, std::string>> Fields,
                       TOAuthTokens& Out, std::string& Error) {
  if (!IsHttps(P.TokenUrl)) {
    Error = "the token address of " + P.Name + " is not HTTPS";
    return trFailed;
  }
  Fields.push_back({"client_id", P.ClientId});
  Fields.push_back({"client_secret", P.ClientSecret});
  THttpClient H;
  H.Timeout = 30000;
  H.MimeType = "application/x-www-form-urlencoded";
  H.Headers = {"Accept: application/json"};
  H.Document = FormBody(Fields);
  H.MaxResponseSize = 1u << 20;
  H.FollowRedirects = false;  // the code or refresh token goes to this address and nowhere else
  if (!H.HttpMethod("POST", P.TokenUrl)) {
    Error = "no answer from " + P.Name + ": " + H.ErrorText;
    return trFailed;
  }
  TJson J;
  const bool Json = ParseJson(H.Response, J, 1u << 20) && J.IsObject();
  // A missing member, one that is no string and an answer that is no JSON object all give an empty
  // string, so the checks below need only one test.
  auto Str = [&](const char* Name) {
    const TJson* M = Json ? J.Member(Name) : nullptr;
    return M && M->IsString() ? M->Str : std::string();
  };
  if (H.ResultCode != 200) {
    const std::string Code = Str("error");
    // Error is left alone here; ExchangeOAuthCode writes its own message, and RefreshOAuthTokens
    // passes the result on.
    if (Code == "invalid_grant") return trRevoked;
    Error = P.Name + " answered " + std::to_string(H.ResultCode) + (Code.empty() ? "" : " (" + Code + ")");
    const std::string Why = Str("error_description");
    if (!Why.empty()) Error += ": " + Why.substr(0, 300);
    return trFailed;
  }
  const std::string Access = Str("access_token");
  if (Access.empty()) {
    Error = P.Name + " sent no access token";
    return trFailed;
  }
  Out.Access = Access;
  if (const std::string R = Str("refresh_token"); !R.empty()) Out.Refresh = R;
  const TJson* Ttl = Json ? J.Member("expires_in") : nullptr;
  const double Secs = Ttl && Ttl->Kind == TJson::jNumber ? Ttl->Number : 3600;
  // Without a numeric lifetime 3600 seconds are assumed. Zero, negative or huge values count as 0,
  // so the token is due at once and the cast stays within range.
  Out.Expires = UnixNow() + int64_t(Secs > 0 && Secs < 1e8 ? Secs : 0);
  return trOk;
}

}  // namespace

int64_t UnixNow() { return int64_t(std::time(nullptr)); }

// Points at the table's own entry, not at a copy; null for an unknown key.
const TOAuthProvider* FindOAuthProvider(const std::string& Key) {
  std::lock_guard<std::mutex> L(ProvidersLock);
  for (const auto& P : Table())
    if (P.Key == Key) return &P;
  return nullptr;
}

// The copy is made under the lock, so the caller can walk it without holding the lock.
std::vector<TOAuthProvider> OAuthProviders() {
  std::lock_guard<std::mutex> L(ProvidersLock);
  return Table();
}

// Replaces the entry with the same key or appends a new one, which keeps keys unique.
void RegisterOAuthProvider(const TOAuthProvider& P) {
  std::lock_guard<std::mutex> L(ProvidersLock);
  for (auto& Q : Table())
    if (Q.Key == P.Key) {
      Q = P;
      return;
    }
  Table().push_back(P);
}

// Settings such as "oauth.google.client_id" override the values in the table, and an empty setting
// keeps the current one. Only providers already registered are covered.
void LoadOAuthClients(TMailDB& DB) {
  std::lock_guard<std::mutex> L(ProvidersLock);
  for (auto& P : Table()) {
    const std::string Id = DB.GetSetting("oauth." + P.Key + ".client_id", "");
    const std::string Secret = DB.GetSetting("oauth." + P.Key + ".client_secret", "");
    if (!Id.empty()) P.ClientId = Id;
    if (!Secret.empty()) P.ClientSecret = Secret;
  }
}

// Hashes the verifier's text as sent, not the random bytes behind it, because the server repeats
// this on the code_verifier it receives.
std::string PkceChallenge(const std::string& Verifier) {
  unsigned char Md[EVP_MAX_MD_SIZE];
  unsigned int Len = 0;
  EVP_Digest(Verifier.data(), Verifier.size(), Md, &Len, EVP_sha256(), nullptr);
  return Base64Url(std::string(reinterpret_cast<char*>(Md), Len));
}

// 32 random bytes give 43 characters, the shortest verifier PKCE allows.
std::string NewPkceVerifier() { return Base64Url(Random(32)); }
std::string NewOAuthState() { return Base64Url(Random(16)); }

std::string AuthorizationUrl(const TOAuthProvider& P, const std::string& RedirectUri, const std::string& State,
                             const std::string& Challenge, const std::string& LoginHint) {
  std::vector<std::pair<std::string, std::string>> F = {
      {"response_type", "code"}, {"client_id", P.ClientId},  {"redirect_uri", RedirectUri},
      {"scope", P.Scope},        {"state", State},           {"code_challenge", Challenge},
      {"code_challenge_method", "S256"}, {"login_hint", LoginHint}};
  for (const auto& E : P.ExtraAuthParams) F.push_back(E);
  return P.AuthUrl + (P.AuthUrl.find('?') == std::string::npos ? "?" : "&") + FormBody(F);
}

TTokenResult ExchangeOAuthCode(const TOAuthProvider& P, const std::string& Code, const std::string& Verifier,
                               const std::string& RedirectUri, TOAuthTokens& Out, std::string& Error) {
  // Cleared first, because PostToken keeps an old refresh token and the check below would then
  // take it for a new one.
  Out = TOAuthTokens();
  const TTokenResult R = PostToken(P,
                                   {{"grant_type", "authorization_code"},
                                    {"code", Code},
                                    {"code_verifier", Verifier},
                                    {"redirect_uri", RedirectUri}},
                                   Out, Error);
  if (R == trRevoked) Error = P.Name + " did not accept the sign-in (invalid_grant)";
  // Without a refresh token the access could not be renewed after it expires, so the sign-in
  // counts as failed.
  if (R == trOk && Out.Refresh.empty()) {
    Error = P.Name + " sent no refresh token";
    return trFailed;
  }
  // A refused code means this sign-in failed, not that an earlier grant was revoked.
  return R == trRevoked ? trFailed : R;
}

// An empty refresh token gives trRevoked without a request and without an error text.
TTokenResult RefreshOAuthTokens(const TOAuthProvider& P, TOAuthTokens& T, std::string& Error) {
  if (T.Refresh.empty()) return trRevoked;
  // Works on a copy, so a failed request leaves T as it was; the copy also keeps the old refresh
  // token when the answer brings none.
  TOAuthTokens N = T;
  const TTokenResult R = PostToken(P, {{"grant_type", "refresh_token"}, {"refresh_token", T.Refresh}}, N, Error);
  if (R == trOk) T = N;
  return R;
}
