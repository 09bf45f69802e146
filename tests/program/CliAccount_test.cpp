// tovanmail-cli account and settings as scripts use them, with and without a keyring.
#include <gtest/gtest.h>

#include "TestSupport.h"

namespace {

std::string Cli() { return BinaryDir() + "/tovanmail-cli"; }

struct TCliEnv {
  TTempDir Home;
  // Its initializer uses Home, so it has to stay declared after it.
  std::string DB = Home.File("tovanmail.db");
  // No session bus: secrets take the obfuscated form.
  std::vector<std::string> Env() const {
    // Home, data, configuration and runtime directories all lie in the temporary directory, so a
    // run leaves the user's own store and settings alone.
    return {"HOME=" + Home.Path(), "XDG_DATA_HOME=" + Home.Path() + "/data",
            "XDG_CONFIG_HOME=" + Home.Path() + "/config", "XDG_RUNTIME_DIR=" + Home.Path(),
            "DBUS_SESSION_BUS_ADDRESS=", "DISPLAY="};
  }
  TRunResult Run(const std::vector<std::string>& Args, const std::string& Stdin = "") const {
    return RunProgram(Cli(), Args, Env(), 30000, Stdin);
  }
  // Takes in the write-ahead log as well: SQLite can keep freshly written rows there before they
  // reach the main file, and a search for a leaked password in the main file alone could miss
  // them.
  std::string FileText() const { return ReadFile(DB) + ReadFile(DB + "-wal"); }
};

// Flags with their values, apart from --smtp-auth and --save-sent, which stand alone. There is no
// password here, since those come from standard input.
const std::vector<std::string> AddArgs = {
    "--name",        "Werk",     "--email",         "jan@example.org", "--proto",       "imap",
    "--in-host",     "127.0.0.1", "--in-port",      "10143",           "--in-security", "starttls",
    "--in-user",     "jan",      "--smtp-host",     "127.0.0.1",       "--smtp-port",   "10587",
    "--smtp-security", "none",   "--smtp-auth",     "--smtp-user",     "jan",           "--sent-folder",
    "Sent",          "--save-sent"};

// Extra goes last, so a flag that AddArgs already has appears twice, the later one with the value
// under test: "--proto imap" is followed further on by "--proto smtp".
std::vector<std::string> AddCommand(const std::string& DB, std::vector<std::string> Extra = {}) {
  std::vector<std::string> A = {"account", "add", DB};
  A.insert(A.end(), AddArgs.begin(), AddArgs.end());
  A.insert(A.end(), Extra.begin(), Extra.end());
  return A;
}

}  // namespace

TEST(CliAccount, AddListDeleteWithPasswordsFromStandardInput) {
  TCliEnv E;
  // One password per line. Both contain "geheim", so a single search of the store's files further
  // down covers the two.
  const TRunResult Add = E.Run(AddCommand(E.DB), "in-geheim\nuit-geheim\n");
  ASSERT_EQ(Add.ExitCode, 0) << Add.Err;
  // Standard output holds the new account's id and nothing else, so a script can capture it as it
  // is.
  EXPECT_EQ(Add.Out, "1\n");
  // Run without standard input and without any SMTP flag: the listing then shows both passwords as
  // empty, an empty SMTP host, port 0, security none and authentication 0.
  const TRunResult Pop = E.Run({"account", "add", E.DB, "--name", "Thuis", "--email", "t@example.org", "--proto",
                                "pop3", "--in-host", "h", "--in-port", "995", "--in-security", "ssl", "--in-user", "t",
                                "--leave-on-server"});
  ASSERT_EQ(Pop.ExitCode, 0) << Pop.Err;
  EXPECT_EQ(Pop.Out, "2\n");

  const TRunResult List = E.Run({"account", "list", E.DB});
  ASSERT_EQ(List.ExitCode, 0) << List.Err;
  EXPECT_EQ(List.Out,
            "1\tWerk\tjan@example.org\timap\t127.0.0.1\t10143\tstarttls\tjan\t127.0.0.1\t10587\tnone\t1\tjan\tenabled\t"
            "in-pass:set\tsmtp-pass:set\n"
            "2\tThuis\tt@example.org\tpop3\th\t995\tssl\tt\t\t0\tnone\t0\t\tenabled\tin-pass:empty\tsmtp-pass:empty\n");
  EXPECT_EQ(E.FileText().find("geheim"), std::string::npos);
  const TRunResult Info = RunProgram(Cli(), {"db-info", E.DB}, E.Env());
  EXPECT_NE(Info.Out.find("folders\t6"), std::string::npos) << Info.Out;  // INBOX + five of POP3

  EXPECT_EQ(E.Run({"account", "delete", E.DB, "1"}).ExitCode, 0);
  // Deleting what is already gone is a failure of the command, code 1, and not wrong usage, which
  // is code 2.
  EXPECT_EQ(E.Run({"account", "delete", E.DB, "1"}).ExitCode, 1);
  // rfind with position 0 can match only at the start, so this says the list now begins with
  // account 2, which kept its id.
  EXPECT_EQ(E.Run({"account", "list", E.DB}).Out.rfind("2\t", 0), 0u);
}

TEST(CliAccount, WrongUsageIsRefused) {
  TCliEnv E;
  const std::vector<std::vector<std::string>> Bad = {
      {"account", "add", E.DB, "--name", "x"},                      // required flags missing
      AddCommand(E.DB, {"--in-pass", "geheim"}),                    // no password as an argument
      AddCommand(E.DB, {"--proto", "smtp"}),                        // no such protocol
      AddCommand(E.DB, {"--in-port", "70000"}),                     // no such port
      AddCommand(E.DB, {"--smtp-security", "tls"}),                 // no such security
      {"account", "delete", E.DB, "abc"},
      {"account", "frobnicate", E.DB},
  };
  for (const auto& Args : Bad) {
    const TRunResult R = E.Run(Args);
    // Args[1] exists in each row of the table; keep it so when adding one.
    EXPECT_EQ(R.ExitCode, 2) << Args[1] << " " << Args.back();
    // The refusal must not repeat a password that was typed as an argument.
    EXPECT_EQ(R.Err.find("geheim"), std::string::npos);
  }
  // None of the refused commands may have left an account behind.
  EXPECT_EQ(E.Run({"account", "list", E.DB}).Out, "");
}

TEST(CliSettings, GetSetAndTheSecretKey) {
  TCliEnv E;
  EXPECT_EQ(E.Run({"settings", "set", E.DB, "theme", "Licht"}).ExitCode, 0);
  EXPECT_EQ(E.Run({"settings", "get", E.DB, "theme"}).Out, "Licht\n");
  EXPECT_EQ(E.Run({"settings", "get", E.DB, "ui.font"}).ExitCode, 1);  // no row yet

  // Unlike ui.font above, the secret key gives an answer while it has no value, and the answer
  // tells only whether one is set.
  EXPECT_EQ(E.Run({"settings", "get", E.DB, "tr.key"}).Out, "(secret, empty)\n");
  // A secret given as an argument is refused, since other processes can read a command line; the
  // next call passes it through standard input.
  EXPECT_EQ(E.Run({"settings", "set", E.DB, "tr.key", "deepl-sleutel"}).ExitCode, 1);
  const TRunResult Set = E.Run({"settings", "set", E.DB, "tr.key"}, "deepl-sleutel:fx\n");
  ASSERT_EQ(Set.ExitCode, 0) << Set.Err;
  const TRunResult Get = E.Run({"settings", "get", E.DB, "tr.key"});
  EXPECT_EQ(Get.Out, "(secret, set)\n");
  EXPECT_EQ(E.FileText().find("deepl-sleutel"), std::string::npos);
}

// The same commands in a desktop session with an unlocked keyring: the store holds no secret at all.
TEST(CliAccount, PasswordsGoToTheKeyringInADesktopSession) {
  TCliEnv E;
  WriteFile(E.Home.File("pw"), "PW");
  WriteFile(E.Home.File("passwords"), "in-geheim\nuit-geheim\n");
  // The shell fills in $CLI and $DB from the environment set below. The other arguments are put in
  // single quotes, which holds as long as no value in AddArgs contains one.
  std::string Add = "\"$CLI\" account add \"$DB\"";
  for (const auto& A : AddArgs) Add += " '" + A + "'";
  // The parts are joined with &&, so the first failure ends the script and its exit code reaches
  // the assertion. The daemon's own messages go to a file that is printed only then.
  const std::string Script =
      "gnome-keyring-daemon --unlock --components=secrets < \"$HOME/pw\" >/dev/null 2>\"$HOME/daemon.err\" && " +
      Add +
      " < \"$HOME/passwords\" && \"$CLI\" account list \"$DB\" && \"$CLI\" settings set \"$DB\" tr.key < "
      "\"$HOME/passwords\" && \"$CLI\" settings get \"$DB\" tr.key";
  std::vector<std::string> Env = E.Env();
  Env.push_back("CLI=" + Cli());
  Env.push_back("DB=" + E.DB);
  Env.push_back("WAYLAND_DISPLAY=");
  // Env() sets an empty bus address to rule out a session bus. Here it has to go, because
  // dbus-run-session starts a bus and hands its address to the script.
  std::erase(Env, std::string("DBUS_SESSION_BUS_ADDRESS="));
  const TRunResult R = RunProgram("/usr/bin/dbus-run-session", {"--", "/bin/sh", "-c", Script}, Env, 60000);
  ASSERT_EQ(R.ExitCode, 0) << R.Out << R.Err << ReadFile(E.Home.File("daemon.err"));
  // Listed by a second process in the same session, so the passwords were read back from outside
  // the one that stored them.
  EXPECT_NE(R.Out.find("in-pass:set\tsmtp-pass:set"), std::string::npos) << R.Out;
  EXPECT_NE(R.Out.find("(secret, set)"), std::string::npos) << R.Out;
  const std::string Text = E.FileText();
  EXPECT_EQ(Text.find("geheim"), std::string::npos);
  // Outside that session the keyring is gone: the passwords read as empty, never as noise.
  EXPECT_NE(E.Run({"account", "list", E.DB}).Out.find("in-pass:empty\tsmtp-pass:empty"), std::string::npos);
}
