// uTranslate.cpp — requests to the translation services and the splitting of lists into batches.
#include "uTranslate.h"

#include <stdlib.h>
#include <unistd.h>

#include "platform/net/HttpClient.h"
#include "platform/sys/Ascii.h"
#include "platform/sys/Json.h"
#include "platform/sys/Utf8.h"
#include "uLang.h"
#include "uSettings.h"
#include "uTypes.h"

// A LangIdx is a position in this table, so reordering it changes what an index means. Google gets
// the same codes through GoogleLang.
const TTransLang TransLangs[TRANS_LANG_COUNT] = {
    {"EN-GB", "Engels (Brits)"}, {"EN-US", "Engels (Amerikaans)"}, {"FR", "Frans"},     {"DE", "Duits"},
    {"ES", "Spaans"},            {"IT", "Italiaans"},           {"NL", "Nederlands"},
};

// Without loaded Settings the defaults apply: Google, no key and no formality.
std::function<TTranslateConfig()> TranslateConfigSource = [] {
  if (!Settings) return TTranslateConfig{};
  return TTranslateConfig{Settings->TranslateProvider, Settings->TranslateKey, Settings->TranslateFormality};
};

namespace {

// Points into the innermost living TTranslateConfigScope of this thread and owns nothing.
thread_local const TTranslateConfig* ScopedConfig = nullptr;

TTranslateConfig CurrentConfig() { return ScopedConfig ? *ScopedConfig : TranslateConfigSource(); }

const char* const BrowserAgent =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/130.0 Safari/537.36";
// Counted in bytes of the joined UTF-8 text, separators included and before URL encoding.
constexpr size_t GoogleBatchChars = 1499;
constexpr size_t DeepLBatchTexts = 50;
constexpr int BatchPauseMs = 200;

std::string BaseFromEnv(const char* Var, const char* Default) {
  const char* V = getenv(Var);
  // A variable that is set but empty counts as unset.
  return V && *V ? V : Default;
}

bool IsWS(char C) { return C == ' ' || C == '\t' || C == '\r' || C == '\n'; }

// What SplitWS leaves between the leading and trailing white space.
std::string CoreOf(const std::string& S) {
  std::string L, C, T;
  SplitWS(S, L, C, T);
  return C;
}

bool IsBlank(const std::string& S) { return CoreOf(S).empty(); }

// The first N code points of S.
std::string FirstChars(const std::string& S, size_t N) {
  // Steps by whole code points, so the cut does not fall inside a UTF-8 sequence. Len starts at 1
  // for each step, and a shorter S comes back whole.
  size_t I = 0;
  for (size_t K = 0; K < N && I < S.size(); ++K) {
    size_t Len = 1;
    DecodeUtf8(S, I, Len);
    I += Len;
  }
  return S.substr(0, I);
}

void ReplaceAll(std::string& S, const std::string& From, const std::string& To) {
  // The search resumes behind the inserted text, so a To that contains From is not replaced again.
  // From must not be empty, as an empty string is found at every position.
  for (size_t P = 0; (P = S.find(From, P)) != std::string::npos; P += To.size()) S.replace(P, From.size(), To);
}

struct TAnswer {
  bool Arrived = false;
  int Status = 0;  // 0 when no response arrived
  std::string Body;
};

TAnswer Call(THttpClient& C, const std::string& Method, const std::string& URL) {
  TAnswer A;
  A.Arrived = C.HttpMethod(Method, URL);
  A.Status = A.Arrived ? C.ResultCode : 0;
  A.Body = C.Response;
  return A;
}

TAnswer HttpGet(const std::string& URL) {
  THttpClient C;
  C.Timeout = 20000;
  C.UserAgent = BrowserAgent;
  C.Headers = {"Accept: */*", "Accept-Language: nl-BE,nl;q=0.9,en;q=0.8"};
  return Call(C, "GET", URL);
}

bool ValidLang(int LangIdx, std::string& Err) {
  if (LangIdx >= 0 && LangIdx < TRANS_LANG_COUNT) return true;
  Err = TR("Vertalen mislukt.");
  return false;
}

// Splits a Google answer for several cores joined by blank lines back into its pieces.
std::vector<std::string> SplitAnswer(std::string A) {
  ReplaceAll(A, "\r\n", "\n");
  std::vector<std::string> Pieces;
  size_t P = 0;
  while (true) {
    const size_t Cut = A.find("\n\n", P);
    if (Cut == std::string::npos) {
      Pieces.push_back(CoreOf(A.substr(P)));
      break;
    }
    Pieces.push_back(CoreOf(A.substr(P, Cut - P)));
    P = Cut + 2;
    while (P < A.size() && A[P] == '\n') ++P;
  }
  return Pieces;
}

// Appends one result per core, in order. The cores must not contain blank lines themselves,
// because a blank line is what separates them in a joined request; TranslateList sees to that by
// flattening line breaks. On failure Results may already hold earlier batches, so the caller has
// to discard it.
bool GoogleList(const std::vector<std::string>& Cores, const std::string& Lang, std::vector<std::string>& Results,
                std::string& Err) {
  size_t I = 0;
  bool First = true;
  while (I < Cores.size()) {
    std::string Joined = Cores[I];
    size_t End = I + 1;
    // The 2 is the separator: cores of 1000 and 497 bytes make exactly 1499 and share a batch,
    // with 498 the second starts a new one. A single core over the limit is still sent, alone.
    while (End < Cores.size() && Joined.size() + 2 + Cores[End].size() <= GoogleBatchChars) {
      Joined += "\n\n" + Cores[End];
      ++End;
    }
    if (!First) usleep(BatchPauseMs * 1000);
    First = false;
    std::string Answer;
    if (!GoogleTranslate(Joined, Lang, Answer, Err)) return false;
    std::vector<std::string> Pieces = SplitAnswer(Answer);
    // A different count means pieces can no longer be matched to cores by position, so the joined
    // answer is dropped.
    if (Pieces.size() != End - I) {
      // The service merged or split paragraphs: translate this batch one core at a time.
      Pieces.clear();
      for (size_t K = I; K < End; ++K) {
        std::string One;
        if (!Cores[K].empty() && !GoogleTranslate(Cores[K], Lang, One, Err)) return false;
        Pieces.push_back(CoreOf(One));
      }
    }
    Results.insert(Results.end(), Pieces.begin(), Pieces.end());
    I = End;
  }
  return true;
}

bool DeepLList(const std::vector<std::string>& Cores, const std::string& Code, int Formality,
               std::vector<std::string>& Results, std::string& Err) {
  // 120 texts go out as 50, 50 and 20. DeepLRequest appends to Results, which keeps the batches in
  // order.
  for (size_t I = 0; I < Cores.size(); I += DeepLBatchTexts) {
    const std::vector<std::string> Batch(Cores.begin() + I,
                                         Cores.begin() + std::min(Cores.size(), I + DeepLBatchTexts));
    if (!DeepLRequest(Batch, Code, Formality, Results, Err)) return false;
  }
  return true;
}

}  // namespace

std::string GoogleGtxBase() { return BaseFromEnv("TOVAN_GTX_URL", "https://translate.googleapis.com"); }
std::string GoogleDictBase() { return BaseFromEnv("TOVAN_GDICT_URL", "https://clients5.google.com"); }
std::string DeepLFreeBase() { return BaseFromEnv("TOVAN_DEEPL_FREE_URL", "https://api-free.deepl.com"); }
std::string DeepLProBase() { return BaseFromEnv("TOVAN_DEEPL_URL", "https://api.deepl.com"); }

std::string GoogleLang(const std::string& Code) {
  // "EN-GB" and "EN-US" both become "en"; a code without a hyphen is only lowercased, since substr
  // then takes all of it.
  return LowerAscii(Code.substr(0, Code.find('-')));
}

std::string UrlEncode(const std::string& S) {
  static const char* const Hex = "0123456789ABCDEF";
  std::string R;
  // The unsigned type matters: a signed byte above 0x7F would give a negative index into Hex. The
  // two UTF-8 bytes of "é" become %C3%A9, and a space becomes %20.
  for (unsigned char C : S) {
    if (IsAsciiAlnum(char(C)) || C == '-' || C == '.' || C == '_' || C == '~') {
      R += (char)C;
    } else {
      R += '%';
      R += Hex[C >> 4];
      R += Hex[C & 15];
    }
  }
  return R;
}

// The first item of the outer array lists the segments of the text, and the first string of each
// is its translation: [[["Hallo. ","Hello. "],["Dag.","Bye."]]] gives "Hallo. Dag.". Entries of
// another shape are passed over. Translated is written only when the outer shape fits.
bool ParseGtx(const std::string& Resp, std::string& Translated) {
  TJson J;
  if (!ParseJson(Resp, J) || !J.IsArray() || J.Items.empty() || !J.Items[0].IsArray()) return false;
  std::string R;
  for (const TJson& E : J.Items[0].Items)
    if (E.IsArray() && !E.Items.empty() && E.Items[0].IsString()) R += E.Items[0].Str;
  Translated = R;
  return true;
}

// Accepts both ["Hallo"] and [["Hallo","en"]], and takes the first string in either case.
bool ParseDict(const std::string& Resp, std::string& Translated) {
  TJson J;
  if (!ParseJson(Resp, J) || !J.IsArray() || J.Items.empty()) return false;
  const TJson& F = J.Items[0];
  if (F.IsString()) {
    Translated = F.Str;
    return true;
  }
  if (F.IsArray() && !F.Items.empty() && F.Items[0].IsString()) {
    Translated = F.Items[0].Str;
    return true;
  }
  return false;
}

// The three parts joined give S again. When S is white space only, all of it lands in Lead,
// leaving Core and Trail empty, which is what IsBlank relies on.
void SplitWS(const std::string& S, std::string& Lead, std::string& Core, std::string& Trail) {
  size_t B = 0, E = S.size();
  while (B < E && IsWS(S[B])) ++B;
  while (E > B && IsWS(S[E - 1])) --E;
  Lead = S.substr(0, B);
  Core = S.substr(B, E - B);
  Trail = S.substr(E);
}

// The second address is asked only when the first gives another status than 200 or an answer
// ParseGtx cannot read. Err is chosen from both statuses: two zeros mean no connection, a single
// 429 is enough for the refusal text, and anything else, such as 0 / 500 or two unreadable 200s,
// gets the general text.
bool GoogleTranslate(const std::string& Text, const std::string& Lang, std::string& Translated, std::string& Err) {
  const std::string Q = UrlEncode(Text), L = UrlEncode(Lang);
  const TAnswer R1 = HttpGet(GoogleGtxBase() + "/translate_a/single?client=gtx&sl=auto&tl=" + L +
                                    "&dt=t&ie=UTF-8&oe=UTF-8&q=" + Q);
  if (R1.Status == 200 && ParseGtx(R1.Body, Translated)) return true;
  const TAnswer R2 = HttpGet(GoogleDictBase() + "/translate_a/t?client=dict-chrome-ex&sl=auto&tl=" + L + "&q=" + Q);
  if (R2.Status == 200 && ParseDict(R2.Body, Translated)) return true;
  const int C1 = R1.Status, C2 = R2.Status;
  if (C1 == 0 && C2 == 0)
    Err = TR("Geen verbinding met de vertaaldienst. Controleer je internetverbinding.");
  else if (C1 == 429 || C2 == 429)
    Err = Format(TR("Google Vertalen weigert tijdelijk aanvragen vanaf je internetadres (fout %d / %d).") + "\r\n" +
                     TR("Probeer het over enkele minuten opnieuw, of kies DeepL in de instellingen."),
                 {C1, C2});
  else
    Err = Format(TR("De vertaaldienst gaf een fout (%d / %d)."), {C1, C2});
  return false;
}

// The key comes from the configuration in force on this thread, while language and formality come
// from the caller. On success exactly one result per text is appended; on failure Results is left
// as it was.
bool DeepLRequest(const std::vector<std::string>& Texts, const std::string& TargetLang, int Formality,
                  std::vector<std::string>& Results, std::string& Err) {
  const std::string Key = CoreOf(CurrentConfig().Key);
  if (Key.empty()) {
    Err = TR("Er is geen DeepL-sleutel ingesteld (Instellingen › Opstellen › Vertalen).");
    return false;
  }
  // The ":fx" ending marks a key of the free plan, which has its own host. The size test comes
  // first because size() - 3 would wrap around for a shorter key.
  const bool Free = Key.size() >= 3 && Key.compare(Key.size() - 3, 3, ":fx") == 0;
  THttpClient C;
  C.Timeout = 30000;
  // The key travels only in this header, to the DeepL host; the client drops it on a redirect elsewhere.
  C.Headers = {"Authorization: DeepL-Auth-Key " + Key};
  C.MimeType = "application/x-www-form-urlencoded";
  C.Document = "target_lang=" + UrlEncode(TargetLang);
  // Repeating the text field sends several texts in one request; the answers are matched to them
  // by order.
  for (const auto& T : Texts) C.Document += "&text=" + UrlEncode(T);
  if (Formality == 1) C.Document += "&formality=prefer_more";
  if (Formality == 2) C.Document += "&formality=prefer_less";
  const TAnswer A = Call(C, "POST", (Free ? DeepLFreeBase() : DeepLProBase()) + "/v2/translate");
  if (!A.Arrived) {
    Err = TR("Geen verbinding met DeepL. Controleer je internetverbinding.");
    return false;
  }
  // Only 200 gets past this switch.
  switch (A.Status) {
    case 200: break;
    case 403: Err = TR("De DeepL-sleutel wordt geweigerd. Controleer de sleutel in de instellingen."); return false;
    case 429: Err = TR("Te veel aanvragen na elkaar. Probeer het zo meteen opnieuw."); return false;
    case 456: Err = TR("Je DeepL-tegoed voor deze maand is op."); return false;
    default: Err = Format(TR("DeepL gaf fout %d: %s"), {A.Status, FirstChars(A.Body, 300)}); return false;
  }
  if (!ParseDeepL(A.Body, Texts.size(), Results)) {
    Err = TR("DeepL gaf een onvolledig antwoord.");
    return false;
  }
  return true;
}

bool ParseDeepL(const std::string& Resp, size_t Count, std::vector<std::string>& Results) {
  TJson J;
  const TJson* List = ParseJson(Resp, J) ? J.Member("translations") : nullptr;
  const size_t Before = Results.size();
  if (List && List->IsArray())
    for (const TJson& T : List->Items) {
      const TJson* Text = T.Member("text");
      // An entry without a text still takes its place as an empty string, so later results stay at
      // their own positions.
      Results.push_back(Text && Text->IsString() ? Text->Str : std::string());
    }
  if (Results.size() - Before == Count) return true;
  // Drops only what this call added; results of earlier batches remain.
  Results.resize(Before);
  return false;
}

bool DeepLTranslate(const std::string& Text, const std::string& TargetLang, int Formality, std::string& Translated,
                    std::string& Err) {
  std::vector<std::string> Results;
  if (!DeepLRequest({Text}, TargetLang, Formality, Results, Err)) return false;
  // Index 0 exists, because DeepLRequest succeeds only with as many results as texts, here one.
  Translated = Results[0];
  return true;
}

bool TranslateText(const std::string& Text, int LangIdx, std::string& Translated, std::string& Err) {
  if (!ValidLang(LangIdx, Err)) return false;
  const TTranslateConfig C = CurrentConfig();
  const std::string& Code = TransLangs[LangIdx].Code;
  // Any provider value other than TP_DEEPL goes to Google.
  if (C.Provider == TP_DEEPL) return DeepLTranslate(Text, Code, C.Formality, Translated, Err);
  return GoogleTranslate(Text, GoogleLang(Code), Translated, Err);
}

// Blank entries are taken out first, the rest is translated through one recursive call, and the
// results go back to their places: {"Hi", "", "Bye"} becomes {"Hi", "Bye"} with positions 0 and 2.
// The inner list has no blanks, so the recursion stops there. L is written only after every batch
// has succeeded.
bool TranslateList(std::vector<std::string>& L, int LangIdx, std::string& Err) {
  if (L.empty()) return true;
  if (!ValidLang(LangIdx, Err)) return false;
  bool AnyBlank = false;
  for (const auto& S : L) AnyBlank = AnyBlank || IsBlank(S);
  if (AnyBlank) {
    std::vector<std::string> Texts;
    std::vector<size_t> Pos;
    for (size_t I = 0; I < L.size(); ++I)
      if (!IsBlank(L[I])) {
        Texts.push_back(L[I]);
        Pos.push_back(I);
      }
    if (Texts.empty()) return true;
    if (!TranslateList(Texts, LangIdx, Err)) return false;
    for (size_t K = 0; K < Pos.size(); ++K) L[Pos[K]] = Texts[K];
    return true;
  }
  std::vector<std::string> Leads, Cores, Trails;
  for (const auto& S : L) {
    std::string Lead, Core, Trail;
    SplitWS(S, Lead, Core, Trail);
    // Line breaks inside an entry become spaces, one for each character, so "a\r\nb" gets two.
    // Otherwise a blank line in the text would look like the separator between Google cores.
    for (char& C : Core)
      if (C == '\r' || C == '\n') C = ' ';
    Leads.push_back(Lead);
    Cores.push_back(Core);
    Trails.push_back(Trail);
  }
  const TTranslateConfig C = CurrentConfig();
  const std::string& Code = TransLangs[LangIdx].Code;
  std::vector<std::string> Results;
  const bool Ok = C.Provider == TP_DEEPL ? DeepLList(Cores, Code, C.Formality, Results, Err)
                                         : GoogleList(Cores, GoogleLang(Code), Results, Err);
  if (!Ok) return false;
  // The results are matched by position, so a wrong count would put translations at the wrong
  // entries.
  if (Results.size() != L.size()) {
    Err = TR("De vertaling kwam onvolledig terug.");
    return false;
  }
  for (size_t I = 0; I < L.size(); ++I)
    if (!Cores[I].empty()) L[I] = Leads[I] + Results[I] + Trails[I];
  return true;
}

// C is copied, so the caller's object may go away earlier. The previous pointer is kept in FOuter,
// which lets scopes nest; they must end in reverse order and on the thread that made them, or
// ScopedConfig is left pointing at the wrong configuration.
TTranslateConfigScope::TTranslateConfigScope(const TTranslateConfig& C) : FOuter(ScopedConfig), FConfig(C) {
  ScopedConfig = &FConfig;
}

TTranslateConfigScope::~TTranslateConfigScope() { ScopedConfig = FOuter; }
