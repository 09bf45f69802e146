// tovanmail --message ID --print-pdf FILE: one stored message to a PDF without a dialog, with the
// web view and without it, and the refusals.
#include <gtest/gtest.h>

#include <filesystem>

#include "TestSupport.h"
#include "uDB.h"

namespace {

// Stores one message with an attachment, prints it to PDF by its id, and reads the text back with
// pdftotext. The same message is printed under two environments, with and without the web view,
// and both must contain the same strings. After that come the refusals, where the exit code
// separates a message that does not exist (1) from wrong usage (2).
std::string Program() { return BinaryDir() + "/tovanmail"; }

TEST(PrintPdf, StoredMessageBecomesAPdfWithAndWithoutTheWebView) {
  if (!std::filesystem::exists("/usr/bin/pdftotext")) GTEST_SKIP() << "poppler-utils (pdftotext) is not installed";
  TTempDir Home;
  const std::string Db = Home.File("tovanmail.db");
  std::string Id;
  {
    // The store is closed at the end of this block, before the program opens it; the id is kept as
    // text for the command line.
    TMailDB DB(Db);
    TMsgFull M;
    M.Summary.AccountID = M.Summary.FolderID = 1;
    M.Summary.Subject = "Notulen van maandag";
    M.Summary.FromAddr = "secretaris@example.org";
    M.Summary.Date = 45000.5;
    M.BodyText = "Aanwezig: iedereen.";
    M.Attachments = {{0, "notulen.odt", "application/vnd.oasis.opendocument.text", "", "PK"}};
    Id = std::to_string(DB.InsertMessage(M, ""));
  }
  std::vector<std::string> Light = IsolatedProgramEnv(Home.Path()), Web;
  for (const auto& E : Light)
    if (E.rfind("TOVANMAIL_NO_WEBVIEW=", 0) != 0) Web.push_back(E);
  // Each round writes a PDF under its own name, so the second cannot pass on the file left by the
  // first.
  for (const auto& [Name, Env] : {std::pair{"light", Light}, std::pair{"web", Web}}) {
    SCOPED_TRACE(Name);
    const std::string Pdf = Home.File(std::string(Name) + ".pdf");
    const TRunResult R = RunProgram(Program(), {"--db", Db, "--message", Id, "--lang", "nl", "--print-pdf", Pdf}, Env, 60000);
    ASSERT_EQ(R.ExitCode, 0) << R.Err;
    const std::string Text = RunProgram("/usr/bin/pdftotext", {Pdf, "-"}).Out;
    // "Bijlagen" is a heading in the interface language, not part of the message, which is why the
    // run passes --lang nl.
    for (const char* S : {"Notulen van maandag", "<secretaris@example.org>", "Bijlagen", "notulen.odt", "Aanwezig: iedereen."})
      EXPECT_NE(Text.find(S), std::string::npos) << S << "\n" << Text;
  }
  const TRunResult Missing =
      RunProgram(Program(), {"--db", Db, "--message", "999", "--print-pdf", Home.File("x.pdf")}, Light, 30000);
  EXPECT_EQ(Missing.ExitCode, 1);
  EXPECT_NE(Missing.Err.find("message 999 is not in the store"), std::string::npos) << Missing.Err;
  // A refused print must not leave an empty or partial file behind.
  EXPECT_FALSE(std::filesystem::exists(Home.File("x.pdf")));
  const TRunResult Alone = RunProgram(Program(), {"--print-pdf", Home.File("y.pdf")}, Light, 30000);
  EXPECT_EQ(Alone.ExitCode, 2);
  EXPECT_NE(Alone.Err.find("--print-pdf does not go with the main window"), std::string::npos) << Alone.Err;
}

}  // namespace
