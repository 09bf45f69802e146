// CliSync_test.cpp — tovanmail-cli sync as a script runs it, against the fixture's Dovecot.
#include "MailNetSupport.h"

TEST_F(MailNetTest, CliSyncUsesTheStoredSettingsAndReportsTheOutcome) {
  auto C = Login("cli1");
  // Five messages against a sync.maxfirst of 3 make the limit visible: the first sync must report
  // 3 new ones, not 5.
  for (int I = 1; I <= 5; ++I)
    ASSERT_TRUE(C->AppendEx("INBOX", "", "", {"Subject: cli " + std::to_string(I), "Message-ID: <c" + std::to_string(I) + "@t>", "", "x"}));
  C->Logout();
  const std::string Cli = BinaryDir() + "/tovanmail-cli";
  const std::string Db = Dir.File("cli.db");
  const std::vector<std::string> Env = {"HOME=" + Home.Path(), "XDG_DATA_HOME=" + Home.Path() + "/data",
                                        "XDG_CONFIG_HOME=" + Home.Path() + "/config", "XDG_RUNTIME_DIR=" + Home.Path(),
                                        "DBUS_SESSION_BUS_ADDRESS=", "SSL_CERT_FILE=" + S["TOVAN_CA_FILE"]};
  // The password is the only thing that varies between calls, and it goes in as the run's input.
  auto Add = [&](const std::string& Pass) {
    return RunProgram(Cli, {"account", "add", Db, "--name", "Werk", "--email", "cli1@tovan.test", "--proto", "imap",
                            "--in-host", "localhost", "--in-port", S["TOVAN_IMAP_PORT"], "--in-security", "starttls",
                            "--in-user", "cli1"},
                      Env, 30000, Pass + "\n\n");
  };
  ASSERT_EQ(Add("pw-cli1").ExitCode, 0);
  ASSERT_EQ(RunProgram(Cli, {"settings", "set", Db, "sync.maxfirst", "3"}, Env).ExitCode, 0);

  TRunResult R = RunProgram(Cli, {"sync", Db}, Env, 60000);
  ASSERT_EQ(R.ExitCode, 0) << R.Err;
  EXPECT_NE(R.Out.find("Status: Synchronisatie voltooid om "), std::string::npos) << R.Out;
  // NewPerAccount pairs an account's id with its count, so 1=3 means three new messages for
  // account 1.
  EXPECT_NE(R.Out.find("\nErrors: 0\nNewCount: 3\nNewPerAccount: 1=3\n"), std::string::npos) << R.Out;
  EXPECT_NE(R.Err.find("Werk: Postvak IN \xe2\x80\x93 bericht 3 van 3 [100%]"), std::string::npos) << R.Err;

  // This adds a second account beside the first instead of replacing its password. The quick sync
  // then covers both and counts one error, from the new account, which is enough for exit code 1.
  ASSERT_EQ(Add("wrong").ExitCode, 0);
  R = RunProgram(Cli, {"sync", Db, "--mode", "quick"}, Env, 60000);
  EXPECT_EQ(R.ExitCode, 1);
  EXPECT_NE(R.Out.find("Status: Fout: IMAP-aanmelding bij localhost mislukt: "), std::string::npos) << R.Out;
  EXPECT_NE(R.Out.find("Errors: 1\nError: IMAP-aanmelding"), std::string::npos) << R.Out;
  EXPECT_EQ(R.Out.find("wrong"), std::string::npos);

  // Limited to account 1, whose stored password still works, the sync succeeds again. Nothing has
  // arrived since the first run, and the two messages the limit left out are not reported as new
  // either.
  R = RunProgram(Cli, {"sync", Db, "--mode", "folder", "--account", "1", "--path", "INBOX"}, Env, 60000);
  EXPECT_EQ(R.ExitCode, 0) << R.Out << R.Err;
  EXPECT_NE(R.Out.find("NewCount: 0\n"), std::string::npos) << R.Out;
  EXPECT_EQ(RunProgram(Cli, {"sync", Db, "--mode", "sometimes"}, Env).ExitCode, 2);
}
