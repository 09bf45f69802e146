// Translation against a local stand-in for both services: batching, hosts, errors and white space.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "platform/sys/Folders.h"
#include "platform/sys/Json.h"
#include "uTranslate.h"

namespace {

// Tests the translation code from its pure helpers up to whole requests over HTTP. The fixture
// starts one local server for all its tests and points the service addresses at it through
// environment variables. A test sets Config and perhaps an override for the server's answer, calls
// TranslateText or TranslateList, then reads the server's log to see what was sent. SetUp empties
// the log and the overrides, so counts of requests start at zero in each test.
TEST(Translate, PureSteps) {
  EXPECT_EQ(GoogleLang("EN-GB"), "en");
  EXPECT_EQ(GoogleLang("FR"), "fr");
  EXPECT_EQ(GoogleLang("pt-BR-x"), "pt");
  // The é is two bytes in UTF-8 and becomes %C3%A9; the marks ~ . _ - stay as they are.
  EXPECT_EQ(UrlEncode("a b&c=d/é~._-"), "a%20b%26c%3Dd%2F%C3%A9~._-");

  // The texts at the front of each entry in the first array are joined. Entries without a text
  // there are skipped: "Hallo", 5 and "x" give "Hallox". An empty first array is a valid empty
  // answer, but a missing one or broken JSON is an error.
  struct {
    const char* Json;
    bool Ok;
    const char* Want;
  } Gtx[] = {
      {R"([[["Hallo ","Hello ",null],["wereld","world",null]],null,"en"])", true, "Hallo wereld"},
      {R"([[["Hallo",1],[5],["x"]]])", true, "Hallox"},
      {R"([[]])", true, ""},
      {R"([["x"]])", true, ""},
      {R"([])", false, ""},
      {R"({"a":1})", false, ""},
      {R"([[["trunc)", false, ""},
      {"", false, ""},
  };
  for (const auto& C : Gtx) {
    std::string Out;
    // Out is compared only after success; what it holds after a failure is left open.
    EXPECT_EQ(ParseGtx(C.Json, Out), C.Ok) << C.Json;
    if (C.Ok) {
      EXPECT_EQ(Out, C.Want) << C.Json;
    }
  }
  // The answer's first item may be the text itself or an array that starts with it. A number in
  // either place is refused.
  struct {
    const char* Json;
    bool Ok;
    const char* Want;
  } Dict[] = {
      {R"(["Bonjour"])", true, "Bonjour"},
      {R"([["Bonjour","fr"]])", true, "Bonjour"},
      {R"([[1]])", false, ""},
      {R"([])", false, ""},
      {R"([5])", false, ""},
  };
  for (const auto& C : Dict) {
    std::string Out;
    EXPECT_EQ(ParseDict(C.Json, Out), C.Ok) << C.Json;
    if (C.Ok) {
      EXPECT_EQ(Out, C.Want) << C.Json;
    }
  }
  std::string L, Co, T;
  // Lead, core and trail put together give the input back, which is what lets a translated core
  // return between its own white space.
  SplitWS("  woord\r\n", L, Co, T);
  EXPECT_EQ(L, "  ");
  EXPECT_EQ(Co, "woord");
  EXPECT_EQ(T, "\r\n");
  // Text of white space only goes wholly into the lead. The empty core then shows there is nothing
  // to translate.
  SplitWS(" \t\n", L, Co, T);
  EXPECT_EQ(L, " \t\n");
  EXPECT_EQ(Co, "");
  EXPECT_EQ(T, "");
}

// The stand-in server, started once for the tests below, and what it was asked.
class TranslateServer : public ::testing::Test {
protected:
  // Static, as the server process and its folder outlive the fixture object that each test gets.
  static inline TTempDir* Dir = nullptr;
  static inline TBackgroundProgram* Server = nullptr;
  static inline std::string Base;

  static void SetUpTestSuite() {
    Dir = new TTempDir();
    Server = new TBackgroundProgram("/usr/bin/python3", {SourceDir() + "/tests/servers/fake_translate.py", Dir->Path()},
                                    {}, Dir->File("out"), Dir->File("err"));
    // The port is known only once the server has written this file, so the addresses below can't
    // be built earlier. On failure the server's error output is shown.
    ASSERT_TRUE(WaitUntil([] { return FileExists(Dir->File("port")); }, 10000)) << ReadFile(Dir->File("err"));
    Base = "http://127.0.0.1:" + ReadFile(Dir->File("port"));
    // Each service gets its own path prefix on the same server, so the path in the log tells which
    // host the code chose.
    setenv("TOVAN_GTX_URL", (Base + "/gtx").c_str(), 1);
    setenv("TOVAN_GDICT_URL", (Base + "/dict").c_str(), 1);
    setenv("TOVAN_DEEPL_FREE_URL", (Base + "/free").c_str(), 1);
    setenv("TOVAN_DEEPL_URL", (Base + "/pro").c_str(), 1);
  }
  static void TearDownTestSuite() {
    // The server goes before the folder, because its output and log files lie in there.
    delete Server;
    delete Dir;
  }
  void SetUp() override {
    WriteFile(Dir->File("requests.jsonl"), "");
    WriteFile(Dir->File("overrides.json"), "[]");
    Config = {};
    // Reads Config at the time of the call, so a test may change it between calls. It captures
    // this fixture object, so every SetUp has to install it again for the new object.
    TranslateConfigSource = [this] { return Config; };
  }
  // Replaces earlier overrides rather than adding to them.
  void Override(const std::string& Json) { WriteFile(Dir->File("overrides.json"), Json); }
  // Reads one request per line, in the order logged. Only lines closed by a line feed count, so a
  // last line still being written is left out, and lines that don't parse are skipped.
  std::vector<TJson> Requests() {
    std::vector<TJson> R;
    const std::string All = ReadFile(Dir->File("requests.jsonl"));
    size_t P = 0, E;
    while ((E = All.find('\n', P)) != std::string::npos) {
      TJson J;
      if (ParseJson(All.substr(P, E - P), J)) R.push_back(J);
      P = E + 1;
    }
    return R;
  }
  // A header that wasn't sent reads as empty text, so comparing it with a value fails instead of
  // crashing.
  static std::string Header(const TJson& Req, const std::string& Name) {
    const TJson* H = Req.Member("headers");
    const TJson* V = H ? H->Member(Name) : nullptr;
    return V ? V->Str : "";
  }
  // Counts a key only at the start of the body or after an ampersand:
  // "target_lang=DE&text=a&text=b" has two of "text", and a longer key ending in "text" isn't
  // counted. The request must have a body.
  static size_t FormCount(const TJson& Req, const std::string& Key) {
    const std::string B = Req.Member("body")->Str;
    size_t N = 0;
    for (size_t P = 0; (P = B.find(Key + "=", P)) != std::string::npos; ++P)
      if (P == 0 || B[P - 1] == '&') ++N;
    return N;
  }
  TTranslateConfig Config;
};

TEST_F(TranslateServer, DeepLBatchesOfFiftyToThePaidHost) {
  // The blanks around the key must be trimmed, as the header check below shows. A key without the
  // ":fx" ending goes to the paid host.
  Config = {TP_DEEPL, "  secret-key  ", 0};
  std::vector<std::string> L;
  for (int I = 0; I < 120; ++I) L.push_back("alinea " + std::to_string(I));
  std::string Err;
  ASSERT_TRUE(TranslateList(L, 0, Err)) << Err;
  // The server answers in capitals, so the first and last entries show that the batches came back
  // in their places.
  EXPECT_EQ(L[0], "ALINEA 0");
  EXPECT_EQ(L[119], "ALINEA 119");
  const auto R = Requests();
  ASSERT_EQ(R.size(), 3u);
  // 120 entries at 50 per request make 50, 50 and 20.
  const size_t Want[] = {50, 50, 20};
  for (size_t I = 0; I < 3; ++I) {
    EXPECT_EQ(R[I].Member("path")->Str, "/pro/v2/translate");
    EXPECT_EQ(R[I].Member("method")->Str, "POST");
    EXPECT_EQ(FormCount(R[I], "text"), Want[I]);
    EXPECT_EQ(Header(R[I], "Authorization"), "DeepL-Auth-Key secret-key");
    EXPECT_EQ(Header(R[I], "Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(R[I].Member("body")->Str.rfind("target_lang=EN-GB&text=", 0), 0u);
    EXPECT_EQ(R[I].Member("body")->Str.find("formality"), std::string::npos);
    // The key travels in the header only, never in the address.
    EXPECT_EQ(R[I].Member("path")->Str.find("secret"), std::string::npos);
  }
}

TEST_F(TranslateServer, FreeKeyGoesToTheFreeHostWithFormality) {
  struct {
    int Formality;
    const char* Param;
  } Cases[] = {{1, "&formality=prefer_more"}, {2, "&formality=prefer_less"}};
  for (const auto& C : Cases) {
    // Cleared for each case, so that exactly one request is expected every time.
    WriteFile(Dir->File("requests.jsonl"), "");
    Config = {TP_DEEPL, "abc:fx", C.Formality};
    std::string Out, Err;
    ASSERT_TRUE(TranslateText("Goedemorgen", 3, Out, Err)) << Err;
    EXPECT_EQ(Out, "GOEDEMORGEN");
    const auto R = Requests();
    ASSERT_EQ(R.size(), 1u);
    EXPECT_EQ(R[0].Member("path")->Str, "/free/v2/translate");
    const std::string Body = R[0].Member("body")->Str;
    EXPECT_EQ(Body, std::string("target_lang=DE&text=Goedemorgen") + C.Param);
  }
  Config = {TP_DEEPL, "abc:FX", 0};  // the suffix is exact
  std::string Out, Err;
  ASSERT_TRUE(TranslateText("x", 3, Out, Err));
  // The last request is taken because the log still holds the one from the second case.
  EXPECT_EQ(Requests().back().Member("path")->Str, "/pro/v2/translate");
}

TEST_F(TranslateServer, DeepLErrorsGiveTheirTexts) {
  struct {
    const char* Override;
    const char* Want;
  } Cases[] = {
      {R"([{"route":"deepl","status":403,"body":""}])",
       "De DeepL-sleutel wordt geweigerd. Controleer de sleutel in de instellingen."},
      {R"([{"route":"deepl","status":429,"body":""}])", "Te veel aanvragen na elkaar. Probeer het zo meteen opnieuw."},
      {R"([{"route":"deepl","status":456,"body":""}])", "Je DeepL-tegoed voor deze maand is op."},
      {R"([{"route":"deepl","status":500,"body":"Internal trouble"}])", "DeepL gaf fout 500: Internal trouble"},
      {R"([{"route":"deepl","status":200,"body":"{\"translations\":[]}"}])", "DeepL gaf een onvolledig antwoord."},
      {R"([{"route":"deepl","status":200,"body":"<html>not json"}])", "DeepL gaf een onvolledig antwoord."},
  };
  Config = {TP_DEEPL, "k", 0};
  for (const auto& C : Cases) {
    Override(C.Override);
    std::string Out, Err;
    EXPECT_FALSE(TranslateText("x", 0, Out, Err));
    EXPECT_EQ(Err, C.Want);
  }
  // An error body of 400 characters is cut to 300 in the message.
  Override(R"([{"route":"deepl","status":500,"body":")" + std::string(400, 'z') + R"("}])");
  std::string Out, Err;
  EXPECT_FALSE(TranslateText("x", 0, Out, Err));
  EXPECT_EQ(Err, "DeepL gaf fout 500: " + std::string(300, 'z'));

  // A key of blanks is empty after trimming and counts as no key.
  Config = {TP_DEEPL, "   ", 0};
  EXPECT_FALSE(TranslateText("x", 0, Out, Err));
  EXPECT_EQ(Err, "Er is geen DeepL-sleutel ingesteld (Instellingen › Opstellen › Vertalen).");
  // Six cases and the long error body make seven. The exact count also shows that no failed
  // request was repeated.
  EXPECT_TRUE(Requests().size() == 6 + 1);  // no request without a key
}

TEST_F(TranslateServer, GoogleFallsBackToTheSecondEndpoint) {
  Override(R"([{"route":"gtx","status":429,"body":""}])");
  std::string Out, Err;
  ASSERT_TRUE(TranslateText("hallo wereld", 2, Out, Err)) << Err;
  EXPECT_EQ(Out, "HALLO WERELD");
  const auto R = Requests();
  ASSERT_EQ(R.size(), 2u);
  EXPECT_EQ(R[0].Member("path")->Str, "/gtx/translate_a/single");
  EXPECT_EQ(R[1].Member("path")->Str, "/dict/translate_a/t");
  // Query values are lists in the log, as a parameter can occur more than once.
  EXPECT_EQ(R[0].Member("query")->Member("tl")->Items[0].Str, "fr");  // FR
  EXPECT_EQ(R[0].Member("query")->Member("client")->Items[0].Str, "gtx");
  EXPECT_EQ(R[1].Member("query")->Member("client")->Items[0].Str, "dict-chrome-ex");
  EXPECT_EQ(Header(R[0], "Accept-Language"), "nl-BE,nl;q=0.9,en;q=0.8");
  EXPECT_NE(Header(R[0], "User-Agent").find("Chrome/130.0"), std::string::npos);
}

TEST_F(TranslateServer, GoogleErrorTexts) {
  std::string Out, Err;
  Override(R"([{"route":"gtx","status":429,"body":""},{"route":"dict","status":503,"body":""}])");
  EXPECT_FALSE(TranslateText("x", 0, Out, Err));
  EXPECT_EQ(Err,
            "Google Vertalen weigert tijdelijk aanvragen vanaf je internetadres (fout 429 / 503).\r\n"
            "Probeer het over enkele minuten opnieuw, of kies DeepL in de instellingen.");
  // A 200 with an unreadable body is a failure too, so the message shows both codes: 500 from the
  // first endpoint, 200 from the second.
  Override(R"([{"route":"gtx","status":500,"body":""},{"route":"dict","status":200,"body":"garbage"}])");
  EXPECT_FALSE(TranslateText("x", 0, Out, Err));
  EXPECT_EQ(Err, "De vertaaldienst gaf een fout (500 / 200).");
}

TEST_F(TranslateServer, NoAnswerAtAll) {
  const std::string Saved = getenv("TOVAN_GTX_URL");
  // Nothing is expected to listen on port 1, so the connection itself fails and there is no status
  // code to report.
  setenv("TOVAN_GTX_URL", "http://127.0.0.1:1", 1);
  setenv("TOVAN_GDICT_URL", "http://127.0.0.1:1", 1);
  setenv("TOVAN_DEEPL_URL", "http://127.0.0.1:1", 1);
  std::string Out, Err;
  EXPECT_FALSE(TranslateText("x", 0, Out, Err));
  EXPECT_EQ(Err, "Geen verbinding met de vertaaldienst. Controleer je internetverbinding.");
  Config = {TP_DEEPL, "k", 0};
  EXPECT_FALSE(TranslateText("x", 0, Out, Err));
  EXPECT_EQ(Err, "Geen verbinding met DeepL. Controleer je internetverbinding.");
  // The variables belong to the whole process and are set once for the suite, so they must be put
  // back. The checks above are EXPECTs, which don't return early, so these lines are reached even
  // when one fails.
  setenv("TOVAN_GTX_URL", (Base + "/gtx").c_str(), 1);
  setenv("TOVAN_GDICT_URL", (Base + "/dict").c_str(), 1);
  setenv("TOVAN_DEEPL_URL", (Base + "/pro").c_str(), 1);
}

TEST_F(TranslateServer, ListKeepsWhiteSpaceAndBlankEntries) {
  std::vector<std::string> L = {"  woord\r\n", "", "   ", "tweede\r\nregel", "\tderde "};
  std::string Err;
  ASSERT_TRUE(TranslateList(L, 2, Err)) << Err;
  // Inside a core every CR and LF becomes a blank.
  EXPECT_EQ(L, (std::vector<std::string>{"  WOORD\r\n", "", "   ", "TWEEDE  REGEL", "\tDERDE "}));
  const auto R = Requests();
  ASSERT_EQ(R.size(), 1u);  // three cores joined into one request
  // The cores are joined by two line feeds and blank entries are left out. Line breaks inside a
  // core have become blanks by then, so they can't be taken for that separator.
  EXPECT_EQ(R[0].Member("query")->Member("q")->Items[0].Str, "woord\n\ntweede  regel\n\nderde");
  std::vector<std::string> Blank = {" ", ""};
  EXPECT_TRUE(TranslateList(Blank, 2, Err));
  EXPECT_EQ(Blank, (std::vector<std::string>{" ", ""}));
}

TEST_F(TranslateServer, GoogleBatchesStayUnder1500AndMergedAnswersAreRetriedOneByOne) {
  std::vector<std::string> L(4, std::string(700, 'a'));  // two per batch: 700 + 2 + 700 = 1402
  std::string Err;
  ASSERT_TRUE(TranslateList(L, 2, Err)) << Err;
  // A third text would make 1402 + 2 + 700 = 2104, over the limit, so four texts need two
  // requests.
  EXPECT_EQ(Requests().size(), 2u);
  EXPECT_EQ(L[3], std::string(700, 'A'));

  WriteFile(Dir->File("requests.jsonl"), "");
  // The server merges its answer, so the parts can't be matched to the three cores and each has to
  // be asked again.
  Override(R"([{"route":"gtx","merge":true}])");
  std::vector<std::string> M = {"een", "twee", "drie"};
  ASSERT_TRUE(TranslateList(M, 2, Err)) << Err;
  EXPECT_EQ(M, (std::vector<std::string>{"EEN", "TWEE", "DRIE"}));
  EXPECT_EQ(Requests().size(), 4u);  // the merged batch, then each core on its own
}

TEST_F(TranslateServer, LanguageOutsideTheListIsRefused) {
  std::string Out, Err;
  EXPECT_FALSE(TranslateText("x", 7, Out, Err));
  EXPECT_FALSE(TranslateText("x", -1, Out, Err));
  EXPECT_FALSE(Err.empty());
  std::vector<std::string> L = {"x"};
  EXPECT_FALSE(TranslateList(L, 99, Err));
  // A refused list keeps its original text, and the log below stays empty: the check comes before
  // any request.
  EXPECT_EQ(L[0], "x");
  EXPECT_TRUE(Requests().empty());
}

}  // namespace
