// tovanmail-cli translate with the provider and key stored in the database.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "platform/sys/Folders.h"

TEST(CliTranslate, UsesTheStoredProviderAndKey) {
  TTempDir Dir;
  TBackgroundProgram Server("/usr/bin/python3", {SourceDir() + "/tests/servers/fake_translate.py", Dir.Path()}, {},
                            Dir.File("out"), Dir.File("err"));
  // The port file appears once the server has started; its contents complete the address below, so
  // this wait has to come first.
  ASSERT_TRUE(WaitUntil([&] { return FileExists(Dir.File("port")); }, 10000)) << ReadFile(Dir.File("err"));
  const std::string Cli = BinaryDir() + "/tovanmail-cli", Db = Dir.File("t.db");
  const std::vector<std::string> Env = {"TOVAN_DEEPL_URL=http://127.0.0.1:" + ReadFile(Dir.File("port")),
                                        "DBUS_SESSION_BUS_ADDRESS=disabled:"};
  ASSERT_EQ(RunProgram(Cli, {"settings", "set", Db, "tr.provider", "1"}, Env).ExitCode, 0);
  // The key goes in through standard input, not as an argument like the provider.
  ASSERT_EQ(RunProgram(Cli, {"settings", "set", Db, "tr.key"}, Env, 30000, "paid-key\n").ExitCode, 0);
  const TRunResult R = RunProgram(Cli, {"translate", Db, "--to", "FR", "Goedemorgen", "allemaal"}, Env);
  EXPECT_EQ(R.ExitCode, 0) << R.Err;
  EXPECT_EQ(R.Out, "GOEDEMORGEN ALLEMAAL\n");
  const std::string Log = ReadFile(Dir.File("requests.jsonl"));
  EXPECT_NE(Log.find("\"Authorization\": \"DeepL-Auth-Key paid-key\""), std::string::npos) << Log;
  // The key may reach the server but must not show up in what the user sees.
  EXPECT_EQ(R.Out.find("paid-key"), std::string::npos);
  EXPECT_EQ(R.Err.find("paid-key"), std::string::npos);

  const TRunResult Bad = RunProgram(Cli, {"translate", Db, "--to", "XX", "hoi"}, Env);
  EXPECT_EQ(Bad.ExitCode, 2);
}
