// platform/net/HttpClient.cpp — one easy handle per request.
#include "platform/net/HttpClient.h"

#include <curl/curl.h>

#include <cstdlib>
#include <mutex>

namespace {

// Performs single blocking HTTP requests with libcurl. HttpMethod sets up a fresh handle from the
// client's fields, so no connection or cookie carries over, collects the body in Response through
// WriteBody, and turns the outcome into ResultCode or ErrorText. HttpGetBinary wraps this for a
// download that counts only with status 200. The process-wide start of curl happens once, before
// the first handle is made.
void GlobalInitOnce() {
  static std::once_flag Once;
  std::call_once(Once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Lives on HttpMethod's stack, which is enough because the transfer ends before that method
// returns.
struct TSink {
  std::string* Body;
  size_t Max;
  bool TooLarge = false;
};

size_t WriteBody(char* Data, size_t Size, size_t Count, void* User) {
  auto* Sink = static_cast<TSink*>(User);
  size_t N = Size * Count;
  // Checked before appending, so Body stays within Max: with Max 1000 and 900 bytes held, a chunk
  // of 100 fits and one of 101 stops the transfer.
  if (Sink->Body->size() + N > Sink->Max) {
    Sink->TooLarge = true;
    return 0;  // makes curl stop with a write error
  }
  Sink->Body->append(Data, N);
  return N;
}

}  // namespace

bool THttpClient::HttpMethod(const std::string& Method, const std::string& Url) {
  GlobalInitOnce();
  // Clears the last request's results first, so a failure cannot leave old ones behind.
  ResultCode = 0;
  Response.clear();
  ErrorText.clear();
  CURL* C = curl_easy_init();
  if (!C) {
    ErrorText = "The HTTP library could not start a request";
    return false;
  }
  char ErrBuf[CURL_ERROR_SIZE] = {};
  TSink Sink{&Response, MaxResponseSize};
  curl_slist* List = nullptr;
  // An entry with a line break would become more than one header line, so it is left out.
  for (const auto& H : Headers)
    if (H.find_first_of("\r\n") == std::string::npos) List = curl_slist_append(List, H.c_str());
  // POST and PUT go through here even with an empty Document, so that they send a body of length
  // 0.
  if (!Document.empty() || Method == "POST" || Method == "PUT") {
    if (!MimeType.empty() && MimeType.find_first_of("\r\n") == std::string::npos)
      List = curl_slist_append(List, ("Content-Type: " + MimeType).c_str());
    // curl keeps this pointer and does not copy the data: Document must not change until the
    // transfer is over. The explicit size lets it hold zero bytes.
    curl_easy_setopt(C, CURLOPT_POSTFIELDS, Document.data());
    curl_easy_setopt(C, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(Document.size()));
  }
  curl_easy_setopt(C, CURLOPT_URL, Url.c_str());
  // GET, POST and HEAD through their own options, so a 303 redirect turns into a GET as it should.
  if (Method == "HEAD") curl_easy_setopt(C, CURLOPT_NOBODY, 1L);
  else if (Method == "GET" && Document.empty()) curl_easy_setopt(C, CURLOPT_HTTPGET, 1L);
  else if (Method != "POST") curl_easy_setopt(C, CURLOPT_CUSTOMREQUEST, Method.c_str());
  // curl does not copy the list either, so it is freed only after the transfer.
  curl_easy_setopt(C, CURLOPT_HTTPHEADER, List);
  if (!UserAgent.empty()) curl_easy_setopt(C, CURLOPT_USERAGENT, UserAgent.c_str());
  curl_easy_setopt(C, CURLOPT_TIMEOUT_MS, static_cast<long>(Timeout));
  curl_easy_setopt(C, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(Timeout));
  // Keeps curl from using signals for its timeouts, which would disturb a program with several
  // threads.
  curl_easy_setopt(C, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(C, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(C, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(C, CURLOPT_FOLLOWLOCATION, FollowRedirects ? 1L : 0L);
  curl_easy_setopt(C, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(C, CURLOPT_UNRESTRICTED_AUTH, 0L);  // credentials stay with the first host
  curl_easy_setopt(C, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
  curl_easy_setopt(C, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(C, CURLOPT_SSL_VERIFYHOST, 2L);
  // The same extra trust as the mail connections: OpenSSL's SSL_CERT_FILE when it is set.
  if (const char* CaFile = std::getenv("SSL_CERT_FILE"); CaFile && *CaFile)
    curl_easy_setopt(C, CURLOPT_CAINFO, CaFile);
  curl_easy_setopt(C, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(C, CURLOPT_WRITEFUNCTION, WriteBody);
  curl_easy_setopt(C, CURLOPT_WRITEDATA, &Sink);
  curl_easy_setopt(C, CURLOPT_ERRORBUFFER, ErrBuf);

  CURLcode Rc = curl_easy_perform(C);
  long Code = 0;
  // Has to be read before the cleanup below, which destroys the handle.
  curl_easy_getinfo(C, CURLINFO_RESPONSE_CODE, &Code);
  curl_slist_free_all(List);
  curl_easy_cleanup(C);
  // Only a failed transfer ends here; a status such as 404 is a completed one and returns true
  // with ResultCode 404. A partly received body is dropped.
  if (Rc != CURLE_OK) {
    ErrorText = Sink.TooLarge ? "The answer is larger than " + std::to_string(MaxResponseSize) + " bytes"
                              : std::string(*ErrBuf ? ErrBuf : curl_easy_strerror(Rc));
    Response.clear();
    ResultCode = 0;
    return false;
  }
  ResultCode = static_cast<int>(Code);
  return Code > 0;
}

bool HttpGetBinary(const std::string& Url, std::string& Data, int TimeoutMs, const std::string& UserAgent) {
  THttpClient H;
  H.Timeout = TimeoutMs;
  H.UserAgent = UserAgent;
  bool Ok = H.HttpMethod("GET", Url) && H.ResultCode == 200;
  // Data is overwritten in either case, so after a failure it is empty and does not keep its
  // earlier content.
  Data = Ok ? std::move(H.Response) : std::string();
  return Ok;
}
