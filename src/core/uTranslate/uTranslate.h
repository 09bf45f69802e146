// uTranslate.h — translation of message text through Google Translate or the DeepL API.
#pragma once
#include <functional>
#include <string>
#include <vector>

struct TTransLang {
  std::string Code;  // DeepL target code
  std::string Name;  // Dutch display name, shown through TR
};
constexpr int TRANS_LANG_COUNT = 7;
extern const TTransLang TransLangs[TRANS_LANG_COUNT];

constexpr int TP_GOOGLE = 0;
constexpr int TP_DEEPL = 1;

// One text into TransLangs[LangIdx]. False with Err (a text for the user) on failure.
bool TranslateText(const std::string& Text, int LangIdx, std::string& Translated, std::string& Err);
// Every entry of L in place, each keeping its leading and trailing white space. L changes only on success.
bool TranslateList(std::vector<std::string>& L, int LangIdx, std::string& Err);

// What a translation uses from the settings. By default read from the loaded Settings at each call.
struct TTranslateConfig {
  int Provider = TP_GOOGLE;
  std::string Key;    // the DeepL authentication key
  int Formality = 0;  // 0 default, 1 more formal, 2 less formal
};
extern std::function<TTranslateConfig()> TranslateConfigSource;
// While it lives, the translations of this thread use C instead of TranslateConfigSource (a test of
// settings not yet applied), and no other thread sees it.
class TTranslateConfigScope {
public:
  explicit TTranslateConfigScope(const TTranslateConfig& C);
  ~TTranslateConfigScope();
  TTranslateConfigScope(const TTranslateConfigScope&) = delete;
  TTranslateConfigScope& operator=(const TTranslateConfigScope&) = delete;

private:
  const TTranslateConfig* FOuter;
  TTranslateConfig FConfig;
};

// The services' base addresses ("https://host"); each can be pointed elsewhere by an environment
// variable (TOVAN_GTX_URL, TOVAN_GDICT_URL, TOVAN_DEEPL_FREE_URL, TOVAN_DEEPL_URL) for tests.
std::string GoogleGtxBase();
std::string GoogleDictBase();
std::string DeepLFreeBase();
std::string DeepLProBase();

// Steps of the two services, open for tests.
std::string GoogleLang(const std::string& Code);
bool ParseGtx(const std::string& Resp, std::string& Translated);
bool ParseDict(const std::string& Resp, std::string& Translated);
// The texts of a DeepL answer appended to Results; false (Results as before) unless it holds Count.
bool ParseDeepL(const std::string& Resp, size_t Count, std::vector<std::string>& Results);
void SplitWS(const std::string& S, std::string& Lead, std::string& Core, std::string& Trail);
std::string UrlEncode(const std::string& S);  // RFC 3986 unreserved characters kept, the rest %XX
bool GoogleTranslate(const std::string& Text, const std::string& Lang, std::string& Translated, std::string& Err);
bool DeepLRequest(const std::vector<std::string>& Texts, const std::string& TargetLang, int Formality,
                  std::vector<std::string>& Results, std::string& Err);
bool DeepLTranslate(const std::string& Text, const std::string& TargetLang, int Formality, std::string& Translated,
                    std::string& Err);
