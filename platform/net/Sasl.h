// platform/net/Sasl.h — the OAuth 2.0 SASL mechanisms XOAUTH2 and OAUTHBEARER (RFC 7628): the
// client's initial response, the mechanism to use and the server's error challenge.
#pragma once
#include <string>

// "user=" User ^A "auth=Bearer " Token ^A ^A, before Base64.
std::string XOAuth2Response(const std::string& User, const std::string& Token);
// The GS2 header "n,a=User," (with "," and "=" escaped) ^A "host=" Host ^A "port=" Port ^A
// "auth=Bearer " Token ^A ^A, before Base64; host and port are left out when empty.
std::string OAuthBearerResponse(const std::string& User, const std::string& Host, const std::string& Port,
                                const std::string& Token);
// The mechanism to use: Wanted when the server offers it, else OAUTHBEARER, else XOAUTH2; empty
// when the server offers neither (or not the one asked for).
std::string ChooseOAuthMechanism(bool OffersBearer, bool OffersXOAuth2, const std::string& Wanted);
// The initial response of Mechanism, Base64-encoded.
std::string OAuthInitialResponse(const std::string& Mechanism, const std::string& User, const std::string& Host,
                                 const std::string& Port, const std::string& Token);
// What the client answers to an error challenge, Base64-encoded: ^A for OAUTHBEARER (RFC 7628
// section 3.2.3), nothing for XOAUTH2.
std::string OAuthErrorAck(const std::string& Mechanism);
// The server's reason from a Base64 error challenge ({"status":"invalid_token",...}): its status
// (with the scope when given); the decoded text, shortened, when it is not such JSON.
std::string OAuthChallengeReason(const std::string& Base64Challenge);
// The token may carry only visible ASCII (RFC 6750 b64token); a user name no control character.
bool IsUsableBearerToken(const std::string& Token);
