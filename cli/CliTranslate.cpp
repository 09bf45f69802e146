// cli/CliTranslate.cpp — translate: trying the configured translation service by hand.
#include <cstdio>

#include "cli/Cli.h"
#include "cli/CliStore.h"
#include "uTranslate.h"

namespace {

// Provider, key and formality come from the store's settings, as in the program.
int Translate(const TCliArgs& Args) {
  TCliOptions O;
  std::string Error;
  if (!ParseCliOptions(Args, {"--to"}, {}, O, Error) || O.Positional.size() < 2 || !O.Has("--to")) {
    // Error is empty when the options parsed but the text or --to is absent; then the usage text
    // alone is shown.
    if (!Error.empty()) std::fprintf(stderr, "tovanmail-cli translate: %s\n", Error.c_str());
    return CliUsage();
  }
  int LangIdx = -1;
  // TranslateText takes the position in TransLangs, not the code, and -1 marks a code that was not
  // found.
  for (int I = 0; I < TRANS_LANG_COUNT; ++I)
    if (TransLangs[I].Code == O.Get("--to")) LangIdx = I;
  if (LangIdx < 0) {
    std::string Codes;
    for (const auto& L : TransLangs) Codes += " " + L.Code;
    std::fprintf(stderr, "tovanmail-cli translate: unknown language %s (one of:%s)\n", O.Get("--to").c_str(),
                 Codes.c_str());
    return 2;
  }
  // Must stay alive across TranslateText, as its constructor publishes the settings and its
  // destructor clears them.
  TCliStore Store(O.Positional[0]);
  std::string Text;
  // Joins the words after the database file: "mail.db Good morning" gives "Good morning", so the
  // text needs no quotes.
  for (size_t I = 1; I < O.Positional.size(); ++I) Text += (I > 1 ? " " : "") + O.Positional[I];
  std::string Out;
  if (!TranslateText(Text, LangIdx, Out, Error)) {
    std::fprintf(stderr, "%s\n", Error.c_str());
    return 1;
  }
  std::printf("%s\n", Out.c_str());
  return 0;
}

TCliRegistration Register({"translate", "translate DB --to CODE TEXT...   (CODE: EN-GB EN-US FR DE ES IT NL)",
                           Translate});

}  // namespace
