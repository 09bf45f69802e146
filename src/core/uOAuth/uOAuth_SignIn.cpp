// uOAuth_SignIn.cpp — the authorization-code grant through the browser and a loopback redirect.
#include <map>

#include "platform/net/LoopbackListener.h"
#include "uLang.h"
#include "uOAuth.h"

// Carries one browser sign-in from start to tokens: Run opens the loopback listener, sends the
// browser to the authorization URL, waits for the redirect and trades the returned code for
// tokens. A step that fails ends the run with false and a text in Error. The listener lives as
// long as the object, so Cancel can reach it from another thread while Run is waiting.
TOAuthSignIn::TOAuthSignIn() : FListener(std::make_unique<TLoopbackListener>()) {}
TOAuthSignIn::~TOAuthSignIn() = default;

// The flag is set before the listener is told, so a Run that wakes from its wait already finds
// FCancelled true.
void TOAuthSignIn::Cancel() {
  FCancelled = true;
  FListener->Cancel();
}

bool TOAuthSignIn::Run(const TOAuthProvider& P, const std::string& LoginHint, TOAuthTokens& Out, std::string& Error) {
  Out = TOAuthTokens();
  if (P.ClientId.empty()) {
    Error = TR("Voor aanmelden bij deze aanbieder is geen client-id ingesteld.");
    return false;
  }
  if (P.AuthUrl.compare(0, 8, "https://") != 0 || P.TokenUrl.compare(0, 8, "https://") != 0) {
    Error = "the sign-in addresses of " + P.Name + " are not HTTPS";
    return false;
  }
  std::string Why;
  if (!FListener->Open(Why)) {
    Error = TR("Aanmelden mislukt: ") + Why;
    return false;
  }
  const std::string Verifier = NewPkceVerifier();
  const std::string State = NewOAuthState();
  const std::string Redirect = FListener->RedirectUri();
  if (!OpenBrowser || !OpenBrowser(AuthorizationUrl(P, Redirect, State, PkceChallenge(Verifier), LoginHint))) {
    FListener->Close();
    Error = TR("De browser kon niet geopend worden.");
    return false;
  }
  std::map<std::string, std::string> Query;
  switch (FListener->Wait(State, TimeoutMs, Query, TR("Aangemeld. Je kunt dit venster sluiten en terugkeren naar Tovan Mail."), Why)) {
    case TLoopbackListener::wrAnswered: break;
    case TLoopbackListener::wrCancelled: Error = TR("Aanmelden geannuleerd."); return false;
    case TLoopbackListener::wrTimedOut: Error = TR("Aanmelden duurde te lang (5 minuten). Probeer het opnieuw."); return false;
    case TLoopbackListener::wrFailed: Error = TR("Aanmelden mislukt: ") + Why; return false;
  }
  if (Query.count("error") || Query["code"].empty()) {
    const std::string Code = Query.count("error") ? Query["error"].substr(0, 80) : "no code";
    Error = TR("Aanmelden mislukt: ") + P.Name + " (" + Code + ")";
    return false;
  }
  // A cancel can still arrive after the browser's answer; this check then keeps the code from
  // being exchanged.
  if (FCancelled) {
    Error = TR("Aanmelden geannuleerd.");
    return false;
  }
  // Verifier and Redirect must be the same values the authorization request was built from,
  // because the provider checks the code against both.
  if (ExchangeOAuthCode(P, Query["code"], Verifier, Redirect, Out, Why) != trOk) {
    Error = TR("Aanmelden mislukt: ") + Why;
    return false;
  }
  return true;
}
