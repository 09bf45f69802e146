// Printing a message: the print page's header block, body and safeguards, and the PDF it gives
// through the web engine and through the text document, read back with pdftotext and pdftoppm.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPrintDialog>
#include <QTest>
#include <filesystem>

#include "MailViewSupport.h"
#include "UiTestSupport.h"
#include "platform/webview/MailPage.h"
#include "platform/webview/WebView.h"
#include "uLang.h"
#include "uPrint.h"

namespace {

// The fixed 120 by 60 size matters to the PDF test, which counts the pixels of this one colour on
// the rendered page.
std::string Png(QColor C) { return PngBytes(120, 60, C); }

// The parts of this message each feed a check: angle brackets in the subject must come out
// escaped, the script and the onload handler must vanish, one image refers to an attachment and
// the other to a remote host. There is no Cc, so that header row must stay away.
TMsgFull HtmlMail() {
  TMsgFull M;
  M.Summary.Subject = "Kwartaalcijfers <Q1>";
  M.Summary.FromName = "Anna de Vries";
  M.Summary.FromAddr = "anna@example.org";
  M.Summary.ToList = "bob@example.org";
  // A one-digit day, hour and minute show the padding rule: the page must read "5 maart 2024,
  // 09:07", with zeros in the time but none in the day.
  M.Summary.Date = EncodeDateTime({2024, 3, 5, 9, 7, 0, 0});
  M.BodyHtml = "<html><head><script>alert(1)</script></head><body onload=\"x()\"><p>Omzet steeg met elf procent.</p>"
               "<img src=\"cid:grafiek@x\"><img src=\"https://tracker.example/p.gif\"></body></html>";
  // The first attachment has the content id that the body's cid link names, so it is shown in the
  // text and left out of the attachments row. The second has no content id and must be listed
  // there.
  M.Attachments = {{0, "grafiek.png", "image/png", "grafiek@x", Png(QColor(220, 20, 20))},
                   {0, "rapport.pdf", "application/pdf", "", "%PDF-1.4"}};
  return M;
}

// Leaves out the sender's display name, the recipients and the attachments, so the rows for Aan
// and Bijlagen have to be absent and the sender is shown as a bare address in angle brackets.
TMsgFull PlainMail() {
  TMsgFull M;
  M.Summary.Subject = "Platte tekst";
  M.Summary.FromAddr = "noreply@example.org";
  M.Summary.Date = EncodeDateTime({2024, 3, 5, 9, 7, 0, 0});
  M.BodyText = "Regel een\nRegel twee";
  return M;
}

// Looks at the same absolute paths that the tests run later, so a copy elsewhere in PATH does not
// count and the tests are skipped.
bool HasPoppler() { return std::filesystem::exists("/usr/bin/pdftotext") && std::filesystem::exists("/usr/bin/pdftoppm"); }

// The final "-" sends the text to standard output and -layout keeps text that shares a line on the
// page together. The exit code is dropped: a failed conversion shows up as missing text in the
// caller's checks.
std::string PdfText(const std::string& Pdf) {
  return RunProgram("/usr/bin/pdftotext", {"-layout", Pdf, "-"}).Out;
}

class PrintTest : public ::testing::Test {
protected:
  TUiStore Store;
  // The expected labels, such as Van, Datum and Bijlagen, are Dutch, so the language is pinned
  // before a test builds a page.
  void SetUp() override { CurLangIdx = LANG_NL; }
};

// Checks the HTML alone, without an engine or a PDF, so these cases run on a machine that has
// neither the web view nor poppler.
TEST_F(PrintTest, PageHasTheHeaderRowsItShouldAndNoneItShouldNot) {
  struct TCase {
    const char* What;
    TMsgFull M;
    TPrintOptions O;
    std::vector<std::string> Has, HasNot;
  };
  TMsgFull NoName = PlainMail();
  TPrintOptions Allowed;
  // Changes two things at once in the page: the remote image keeps its own address instead of
  // about:blank, and the img-src policy also admits http and https.
  Allowed.AllowImages = true;
  const TCase Cases[] = {
      {"html mail",
       HtmlMail(),
       {},
       {"<div class=\"subj\">Kwartaalcijfers &lt;Q1&gt;</div>",
        "<tr><th>Van</th><td>Anna de Vries &lt;anna@example.org&gt;</td></tr>",
        "<tr><th>Aan</th><td>bob@example.org</td></tr>", "<tr><th>Datum</th><td>dinsdag 5 maart 2024, 09:07</td></tr>",
        "<tr><th>Bijlagen</th><td>rapport.pdf</td></tr>", "src=\"cid:tovan-part-0\"", "src=\"about:blank\"",
        "html,body{background:#fff !important}", "@media print{#tovanprint-bar{display:none}}",
        "Omzet steeg met elf procent.", "img-src cid: data:;"},
       {"<th>Cc</th>", "alert(1)", "onload", "tracker.example", "grafiek.png"}},
      {"remote images allowed", HtmlMail(), Allowed, {"src=\"https://tracker.example/p.gif\"", "img-src cid: data: http: https:"}, {"about:blank"}},
      {"plain text, a sender without a display name",
       NoName,
       {},
       {"<div class=\"tovanplain\">Regel een<br>\nRegel twee</div>",
        "<tr><th>Van</th><td>&lt;noreply@example.org&gt;</td></tr>", "<title>Platte tekst</title>"},
       {"<th>Aan</th>", "<th>Cc</th>", "<th>Bijlagen</th>"}},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.What);
    const std::string P = BuildPrintPage(C.M, C.O);
    for (const auto& S : C.Has) EXPECT_NE(P.find(S), std::string::npos) << S << "\n" << P.substr(0, 3000);
    for (const auto& S : C.HasNot) EXPECT_EQ(P.find(S), std::string::npos) << S;
    // The body is located by "Omzet", or by "Regel een" when the page lacks that word. A missing
    // header block fails here too, because npos is the largest value and cannot be less than a
    // position.
    EXPECT_LT(P.find("<div id=\"tovanprint-head\">"), P.find("Omzet") == std::string::npos ? P.find("Regel een") : P.find("Omzet"))
        << "the header block comes before the body";
  }
}

// Reads the PDF in two ways: as text for the words, and as a rendered picture for what text
// extraction cannot show, namely the inline image and the white background.
TEST_F(PrintTest, PdfFromTheWebEngineShowsHeaderBodyAttachmentNamesAndTheInlineImage) {
  if (!WebViewAvailable()) GTEST_SKIP() << "the web view is not available here";
  if (!HasPoppler()) GTEST_SKIP() << "poppler-utils (pdftotext, pdftoppm) is not installed";
  TTempDir Dir;
  const std::string Pdf = Dir.File("bericht.pdf");
  std::string Error;
  ASSERT_TRUE(PrintMessageToPdf(HtmlMail(), {}, Pdf, Error)) << Error;
  const std::string Text = PdfText(Pdf);
  for (const char* S : {"Kwartaalcijfers <Q1>", "Van", "Anna de Vries <anna@example.org>", "Aan", "bob@example.org",
                        "dinsdag 5 maart 2024, 09:07", "Bijlagen", "rapport.pdf", "Omzet steeg met elf procent."})
    EXPECT_NE(Text.find(S), std::string::npos) << S << "\n" << Text;
  EXPECT_EQ(Text.find("Afdrukvoorbeeld"), std::string::npos) << "the print bar is for the screen only";
  // With -singlefile pdftoppm writes the first page as page.png, without a page number in the
  // name, which is the name loaded next.
  ASSERT_EQ(RunProgram("/usr/bin/pdftoppm", {"-r", "60", "-png", "-singlefile", Pdf, Dir.File("page")}).ExitCode, 0);
  QImage Page(QString::fromStdString(Dir.File("page.png")));
  ASSERT_FALSE(Page.isNull());
  if (const char* Shots = getenv("TOVAN_SHOTS_DIR")) Page.save(QString(Shots) + "/print-pdf-page1.png");
  int Red = 0, Dark = 0;
  for (int Y = 0; Y < Page.height(); ++Y)
    for (int X = 0; X < Page.width(); ++X) {
      const QColor C = Page.pixelColor(X, Y);
      // The image's colour 220,20,20 passes these limits, with room for small shifts from
      // conversion or smoothing.
      Red += C.red() > 180 && C.green() < 60 && C.blue() < 60;
      // The red image does not count as text: its lightness is (220 + 20) / 2 = 120, well above
      // 80.
      Dark += C.lightness() < 80;
    }
  // At 96 CSS pixels to the inch the image is 1.25 by 0.625 inch, which at 60 dpi gives about 75
  // by 37 pixels, or some 2800. The limit of 500 leaves room for scaling.
  EXPECT_GT(Red, 500) << "the inline image is printed";
  EXPECT_GT(Dark, 200) << "text is printed";
  // At 60 dpi this pixel lies less than a millimetre from the paper's edge, so it tests the margin
  // and not the body.
  EXPECT_GT(QColor(Page.pixel(2, 2)).lightness(), 250) << "on a white page, margins included";
}

TEST_F(PrintTest, WithoutTheWebEngineTheTextDocumentPrints) {
  if (!HasPoppler()) GTEST_SKIP() << "poppler-utils (pdftotext) is not installed";
  TTempDir Dir;
  for (const TMsgFull& M : {HtmlMail(), PlainMail()}) {
    SCOPED_TRACE(M.Summary.Subject);
    TPrintOptions O;
    O.UseWebEngine = false;
    std::string Error;
    // Both rounds write the same file. The subjects differ, so a file left over from the first
    // round would fail the second round's subject check.
    ASSERT_TRUE(PrintMessageToPdf(M, O, Dir.File("licht.pdf"), Error)) << Error;
    const std::string Text = PdfText(Dir.File("licht.pdf"));
    EXPECT_NE(Text.find(M.Summary.Subject), std::string::npos) << Text;
    EXPECT_NE(Text.find("Datum"), std::string::npos) << Text;
    // An empty BodyText marks the HTML message and selects the phrase to look for.
    EXPECT_NE(Text.find(M.BodyText.empty() ? "Omzet steeg" : "Regel twee"), std::string::npos) << Text;
    EXPECT_EQ(Text.find("Afdrukvoorbeeld"), std::string::npos) << "the print bar is for the screen only";
  }
}

TEST_F(PrintTest, APdfThatCannotBeWrittenIsAnError) {
  std::string Error;
  TPrintOptions O;
  // Takes the web engine where there is one and the text document elsewhere, so the route under
  // test depends on the machine.
  O.UseWebEngine = WebViewAvailable();
  EXPECT_FALSE(PrintMessageToPdf(PlainMail(), O, "/nonexistent-folder/x.pdf", Error));
  EXPECT_NE(Error, "");
}

// The print page as the screen shows it before the dialog, with its bar: a picture to look at.
TEST_F(PrintTest, PreviewShot) {
  const char* Shots = getenv("TOVAN_SHOTS_DIR");
  if (!Shots) GTEST_SKIP() << "set TOVAN_SHOTS_DIR to save the picture";
  if (!WebViewAvailable()) GTEST_SKIP() << "the web view is not available here";
  const TMsgFull M = HtmlMail();
  QWidget Host;
  Host.resize(820, 700);
  // Declared after Host and before Page: destruction runs the other way, so Page goes before the
  // browser it points to, and the browser before its host window.
  TWVBrowser B;
  TWVMailPage Page(&B);
  // Serves the image behind "cid:tovan-part-0", the name BuildPrintPage gave the first attachment.
  // Any other id is refused.
  Page.FindPart = [&](const QString& Id, TWVPart& P) {
    if (Id != "tovan-part-0") return false;
    P.MimeType = "image/png";
    P.Data = QByteArray::fromStdString(M.Attachments[0].Data);
    return true;
  };
  bool Loaded = false;
  // Set before the page is shown, so that the end of the load cannot slip past unseen.
  B.OnLoadFinished = [&](bool) { Loaded = true; };
  Host.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Host));
  ASSERT_TRUE(B.CreateBrowser(&Host));
  B.View()->resize(Host.size());
  Page.Show(QByteArray::fromStdString(BuildPrintPage(M, {})), false);
  ASSERT_TRUE(ProcessUntil([&] { return Loaded; }, 20000));
  // A finished load does not mean a painted window, so the picture waits a little longer.
  QTest::qWait(400);
  Host.grab().save(QString(Shots) + "/print-preview.png");
}

}  // namespace

namespace {

// Answers the next print dialog with "Print to File (PDF)" into Pdf, or cancels it.
TModalAnswer AnswerPrintDialog(const std::string& Pdf, bool Cancel = false) {
  // The handler runs after this function has returned, hence the capture by value of the path and
  // the cancel flag.
  return OnNextModal([=](QWidget* W) {
    auto* D = qobject_cast<QPrintDialog*>(W);
    ASSERT_NE(D, nullptr) << "expected the print dialog, got " << W->metaObject()->className();
    if (Cancel) return D->reject();
    auto* Printers = D->findChild<QComboBox*>("printers");
    ASSERT_NE(Printers, nullptr);
    Printers->setCurrentIndex(Printers->count() - 1);  // "Print to File (PDF)" comes last
    auto* Name = D->findChild<QLineEdit*>("filename");
    ASSERT_NE(Name, nullptr);
    Name->setText(QString::fromStdString(Pdf));
    D->accept();
  });
}

// Prints from a viewer that already shows a message, with its image on a local server that counts
// requests, so that a test can tell whether an image was fetched.
class ViewerPrintTest : public PrintTest {
protected:
  TTempDir Dir;
  TMailView View;
  TCountingServer Web;
  TMsgFull M = HtmlMail();
  void SetUp() override {
    PrintTest::SetUp();
    if (!WebViewAvailable()) GTEST_SKIP() << "the web view is not available here";
    if (!HasPoppler()) GTEST_SKIP() << "poppler-utils (pdftotext) is not installed";
    // Replaces the fixture's body before the message is shown, so the remote image points at the
    // counting server and not at an outside host.
    M.BodyHtml = "<p>Omzet steeg met elf procent.</p><img src=\"" + Web.Base() + "/logo.png\">";
    View.resize(800, 600);
    View.show();
    ASSERT_TRUE(ShowAndWait(View, M));
  }
};

TEST_F(ViewerPrintTest, DialogPrintsTheShownMessageAndCancelLeavesItAsItWas) {
  {
    // The answer is set up first because the dialog opens inside PrintMessage. Pending turning
    // false afterwards proves that the dialog did appear.
    auto Answer = AnswerPrintDialog(Dir.File("nee.pdf"), true);
    PrintMessage(&View);
    EXPECT_FALSE(Answer.Pending());
  }
  EXPECT_FALSE(std::filesystem::exists(Dir.File("nee.pdf")));
  EXPECT_TRUE(View.HasMessage());
  EXPECT_EQ(View.Msg().Summary.Subject, M.Summary.Subject);
  {
    auto Answer = AnswerPrintDialog(Dir.File("ja.pdf"));
    PrintMessage(&View);
    EXPECT_FALSE(Answer.Pending());
  }
  const std::string Text = PdfText(Dir.File("ja.pdf"));
  EXPECT_NE(Text.find("Kwartaalcijfers <Q1>"), std::string::npos) << Text;
  EXPECT_NE(Text.find("Omzet steeg met elf procent."), std::string::npos) << Text;
  EXPECT_TRUE(View.BodyReady()) << "the message stays in the viewer";
}

TEST_F(ViewerPrintTest, RemoteImagesReachThePaperOnlyWhenTheyWereAllowed) {
  // The baseline is taken after SetUp has shown the message, so requests made before this point do
  // not count.
  const int Before = Web.Hits();
  {
    auto Answer = AnswerPrintDialog(Dir.File("geblokkeerd.pdf"));
    PrintMessage(&View);
  }
  // Without this check a print that never happened would pass the next line as well, since it
  // makes no requests either.
  ASSERT_TRUE(std::filesystem::exists(Dir.File("geblokkeerd.pdf")));
  EXPECT_EQ(Web.Hits(), Before) << "blocked on paper as on screen";
  View.ShowImagesClick();
  ASSERT_TRUE(ProcessUntil([&] { return View.BodyReady() && View.ImagesAllowed(); }, 20000));
  // The outcome is ignored on purpose: this gives the viewer's own image request up to five
  // seconds to arrive, so it is counted in Shown and not taken for a request by the print page.
  ProcessUntil([&] { return Web.Hits() > Before; }, 5000);
  const int Shown = Web.Hits();
  {
    auto Answer = AnswerPrintDialog(Dir.File("toegestaan.pdf"));
    PrintMessage(&View);
  }
  ASSERT_TRUE(std::filesystem::exists(Dir.File("toegestaan.pdf")));
  EXPECT_GT(Web.Hits(), Shown) << "the print page loads the allowed image itself";
}

}  // namespace
