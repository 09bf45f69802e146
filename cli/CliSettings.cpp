// cli/CliSettings.cpp — settings get and set: rows of the settings table in their stored form.
#include <cstdio>

#include "cli/Cli.h"
#include "cli/CliSecretInput.h"
#include "uDB.h"
#include "uSettings.h"

namespace {

// Reads or writes one row of a store named on the command line, chosen by the word after the
// command name. Both handlers ask IsSecretSetting first: a secret is reported as set or empty and
// taken from standard input, while any other row is printed and stored as given.
int Fail(const std::string& Error) {
  std::fprintf(stderr, "tovanmail-cli settings: %s\n", Error.c_str());
  return 1;
}

// A secret row is never printed: only whether it holds a value.
int Get(const TCliArgs& Args) {
  if (Args.size() != 2) return CliUsage();
  TMailDB DB(Args[0]);
  const std::string& Key = Args[1];
  if (IsSecretSetting(Key)) {
    std::printf("%s\n", ReadSecretSetting(DB, Key).empty() ? "(secret, empty)" : "(secret, set)");
    return 0;
  }
  // Given as the default, so a missing row can be told from one that holds an empty value, which
  // prints an empty line and succeeds.
  const std::string Absent = "\x01";
  const std::string V = DB.GetSetting(Key, Absent);
  if (V == Absent) return Fail("no row " + Key);
  std::printf("%s\n", V.c_str());
  return 0;
}

int Set(const TCliArgs& Args) {
  if (Args.size() < 2 || Args.size() > 3) return CliUsage();
  TMailDB DB(Args[0]);
  const std::string& Key = Args[1];
  if (IsSecretSetting(Key)) {
    // Arguments show up in process listings and shell history, so a secret given that way is
    // refused before anything is written.
    if (Args.size() == 3) return Fail(Key + " is a secret: give it on standard input, not as an argument");
    WriteSecretSetting(DB, Key, ReadSecretLines(1, {Key})[0]);
    return 0;
  }
  if (Args.size() != 3) return Fail("give the value of " + Key);
  DB.SetSetting(Key, Args[2]);
  return 0;
}

int SettingsCmd(const TCliArgs& Args) {
  if (Args.empty()) return CliUsage();
  const TCliArgs Rest(Args.begin() + 1, Args.end());
  if (Args[0] == "get") return Get(Rest);
  if (Args[0] == "set") return Set(Rest);
  return CliUsage();
}

TCliRegistration Register({"settings",
                           "settings get DB KEY\n"
                           "       tovanmail-cli settings set DB KEY VALUE\n"
                           "       tovanmail-cli settings set DB tr.key   (the key on standard input)",
                           SettingsCmd});

}  // namespace
