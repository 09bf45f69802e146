// CliSend_test.cpp — tovanmail-cli send as a script runs it, through the fixture's Postfix.
#include "TransportSupport.h"
#include "uMime.h"

// One account is stored through the CLI and then used by four sends: one with a missing
// attachment, one that is delivered, one without a body and one to a refused recipient. The
// account must be added first, since each send names it as account 1 in the same new database.
TEST_F(TransportTest, CliSendBuildsSendsAndFilesTheSentCopy) {
  const std::string Cli = BinaryDir() + "/tovanmail-cli";
  const std::string Db = Dir.File("cli.db");
  const std::vector<std::string> Env = {"HOME=" + Home.Path(), "XDG_DATA_HOME=" + Home.Path() + "/data",
                                        "XDG_CONFIG_HOME=" + Home.Path() + "/config", "XDG_RUNTIME_DIR=" + Home.Path(),
                                        "DBUS_SESSION_BUS_ADDRESS=", "SSL_CERT_FILE=" + S["TOVAN_CA_FILE"]};
  // The password is passed as the run's input, so it does not appear among the arguments.
  TRunResult R = RunProgram(Cli, {"account", "add", Db, "--name", "Werk", "--email", "cli2@tovan.test", "--proto",
                                  "imap", "--in-host", "localhost", "--in-port", S["TOVAN_IMAP_PORT"], "--in-security",
                                  "starttls", "--in-user", "cli2", "--smtp-host", "localhost", "--smtp-port",
                                  S["TOVAN_SUBMISSION_PORT"], "--smtp-security", "starttls", "--smtp-auth",
                                  "--sent-folder", "Sent", "--save-sent"},
                            Env, 30000, "pw-cli2\n\n");
  ASSERT_EQ(R.ExitCode, 0) << R.Err;
  const std::string Html = "<p>Hallo <b>wereld</b></p><p>tweede \xc3\xa9\xc3\xa9n</p>";
  WriteFile(Dir.File("body.html"), Html);
  // The explicit length matters: the literal starts with a NUL, so without the 8 the string would
  // be empty. The bytes are three non-text ones, a space and "data".
  WriteFile(Dir.File("bijlage.bin"), std::string("\0\x01\xff data", 8));
  auto Send = [&](const std::vector<std::string>& Extra) {
    std::vector<std::string> Args = {"send", Db, "--account", "1", "--to", "Ontvanger <cli3@tovan.test>", "--subject",
                                     "Vanuit de CLI", "--html", Dir.File("body.html")};
    Args.insert(Args.end(), Extra.begin(), Extra.end());
    return RunProgram(Cli, Args, Env, 60000);
  };

  // One readable file beside a missing one must stop the whole send. This runs before the good
  // send, so the single file counted for cli3 at the end covers both runs.
  R = Send({"--attach", Dir.File("bijlage.bin"), "--attach", Dir.File("missing.pdf")});
  EXPECT_EQ(R.ExitCode, 1);
  EXPECT_NE(R.Err.find("missing.pdf"), std::string::npos) << R.Err;

  R = Send({"--attach", Dir.File("bijlage.bin")});
  ASSERT_EQ(R.ExitCode, 0) << R.Out << R.Err;
  EXPECT_EQ(R.Out.rfind("Sent: <", 0), 0u) << R.Out;
  const auto Got = WaitForMail("cli3", 1);
  ASSERT_EQ(Got.size(), 1u);
  TMsgFull M;
  ParseRawMail(Got[0], M);
  EXPECT_EQ(M.Summary.Subject, "Vanuit de CLI");
  EXPECT_EQ(M.Summary.FromAddr, "cli2@tovan.test");
  // The text part is the HTML's text; line ends travel as CR LF.
  auto Lines = [](std::string S) {
    // Applied to both sides of the comparison, so "a\r\nb\r\n" and "a\nb" count as equal.
    std::erase(S, '\r');
    while (!S.empty() && S.back() == '\n') S.pop_back();
    return S;
  };
  EXPECT_EQ(Lines(M.BodyText), Lines(HtmlToText(Html)));
  EXPECT_NE(M.BodyHtml.find("<b>wereld</b>"), std::string::npos);
  ASSERT_EQ(M.Attachments.size(), 1u);
  EXPECT_EQ(M.Attachments[0].FileName, "bijlage.bin");
  EXPECT_EQ(M.Attachments[0].Data, std::string("\0\x01\xff data", 8));
  EXPECT_EQ(WaitForMail("cli2", 1, "Sent").size(), 1u);
  EXPECT_EQ(MaildirFiles("cli3").size(), 1u) << "the refused run sent nothing";

  // Neither --html nor --text is given: a usage error exits with 2, while a send that fails exits
  // with 1.
  EXPECT_EQ(RunProgram(Cli, {"send", Db, "--account", "1", "--to", "cli3@tovan.test", "--subject", "x"}, Env).ExitCode, 2);
  // The server's refusal is expected on standard output, unlike the missing attachment, which is
  // named on standard error.
  R = RunProgram(Cli, {"send", Db, "--account", "1", "--to", "nobody@tovan.test", "--subject", "x", "--text",
                       Dir.File("body.html")},
                 Env, 60000);
  EXPECT_EQ(R.ExitCode, 1);
  EXPECT_NE(R.Out.find("Error: Ontvanger geweigerd (nobody@tovan.test): 550"), std::string::npos) << R.Out;
}
