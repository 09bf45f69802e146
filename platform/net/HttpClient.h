// platform/net/HttpClient.h — HTTP(S) requests on libcurl, with certificate checks on.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class THttpClient {
public:
  int Timeout = 30000;                 // milliseconds for the whole request
  std::string UserAgent;
  std::vector<std::string> Headers;    // extra header lines, "Name: value"
  std::string MimeType;                // request content type, sent with a body
  std::string Document;                // request body
  size_t MaxResponseSize = 64u << 20;  // larger answers are cut off as a failure
  bool FollowRedirects = true;         // off: a redirect is the answer (where a body must not travel on)

  // True when any response arrived (whatever its status); ResultCode and Response hold it.
  // Follows up to five redirects within http and https; an Authorization header never goes
  // along to another host.
  bool HttpMethod(const std::string& Method, const std::string& Url);

  int ResultCode = 0;        // 0 when no response arrived
  std::string Response;      // the body, bytes as received
  std::string ErrorText;     // why no response arrived
};

// One binary GET into memory: true with Data filled when the server answered 200.
bool HttpGetBinary(const std::string& Url, std::string& Data, int TimeoutMs, const std::string& UserAgent = {});
