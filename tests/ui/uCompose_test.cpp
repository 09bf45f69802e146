// The compose window: its text rules as tables, then the window as a user meets it — focus and
// Tab order, names a screen reader reads, suggestions, rows, attachments, drafts, the guards before
// sending, the close question and a mailto: link handed over by a second start.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTextBrowser>
#include <filesystem>
#include <set>

#include "UiTestSupport.h"
#include "WebEditorSupport.h"
#include "platform/sys/Base64.h"
#include "platform/sys/Folders.h"
#include "uCompose.h"
#include "uEmojiPicker.h"
#include "uLang.h"
#include "uMailto.h"
#include "uMain.h"
#include "uMime.h"
#include "uTheme_Commands.h"
#include "uTranslate.h"
#include "uWebEditor.h"

// GoogleTest finds this by argument-dependent lookup when a check on a QString fails. It has to
// sit in the global namespace beside QString: that lookup does not follow into the unnamed
// namespace below, so moved there it would no longer be picked up.
inline void PrintTo(const QString& S, std::ostream* Os) { *Os << '"' << S.toStdString() << '"'; }

namespace {

// ---- text rules ----

TEST(ComposeText, LastTokenAndThePickReplaceOnlyThePartialName) {
  struct {
    const char* Text;
    const char* Token;
    const char* Picked;
  } Cases[] = {
      {"", "", "Anna <anna@x.nl>, "},
      {"an", "an", "Anna <anna@x.nl>, "},
      {"piet@x.nl, an", "an", "piet@x.nl, Anna <anna@x.nl>, "},
      {"piet@x.nl;an ", "an", "piet@x.nl; Anna <anna@x.nl>, "},
      {"a@x.nl, b@x.nl;  an", "an", "a@x.nl, b@x.nl; Anna <anna@x.nl>, "},
      {"piet@x.nl, ", "", "piet@x.nl, Anna <anna@x.nl>, "},
  };
  for (const auto& C : Cases) {
    EXPECT_EQ(LastToken(C.Text), C.Token) << C.Text;
    // The same text goes through both functions because they must agree on where the last name
    // begins; if they differed, a pick would replace something other than what was searched for.
    EXPECT_EQ(ApplySuggestion(C.Text, "Anna <anna@x.nl>"), C.Picked) << C.Text;
  }
}

TEST(ComposeText, RecipientsAreCheckedAndEachAddressSentToOnce) {
  struct {
    const char *To, *Cc, *Bcc;
    TRecipientCheck Want;
    std::vector<std::string> List;
    const char* Bad;
  } Cases[] = {
      {"anna@x.nl", "", "", rcOK, {"anna@x.nl"}, ""},
      {"\"Jansen, Anna\" <anna@x.nl>", "ANNA@x.nl", "b@y.org", rcOK, {"anna@x.nl", "b@y.org"}, ""},
      {"a@x.nl; b@x.nl", "", "", rcOK, {"a@x.nl", "b@x.nl"}, ""},
      {"@x.nl", "", "", rcInvalid, {}, "@x.nl"},
      {"ok@x.nl", "Piet <piet@localhost>", "", rcInvalid, {}, "Piet <piet@localhost>"},
      {"geen-adres", "", "", rcInvalid, {}, "geen-adres"},
      {"", " , ;", "", rcEmpty, {}, ""},
      {"", "", "bcc@x.nl", rcOK, {"bcc@x.nl"}, ""},
  };
  for (const auto& C : Cases) {
    // L and Bad are output parameters, made anew for each row so that an earlier row's addresses
    // cannot make a later one pass or fail.
    std::vector<std::string> L;
    std::string Bad;
    EXPECT_EQ(CheckRecipients(C.To, C.Cc, C.Bcc, L, Bad), C.Want) << C.To << " | " << C.Cc;
    EXPECT_EQ(L, C.List) << C.To;
    EXPECT_EQ(Bad, C.Bad) << C.To;
  }
}

TEST(ComposeText, ReplyAndForwardPrefixesAreNeverDoubled) {
  // Reply and forward prefixes are two separate groups, and each function looks only for its own:
  // "FWD: Offerte" still gets "Re: " for a reply but no second "Fw: ". Case and a space before the
  // colon make no difference. The colon is needed, so "Reis naar Rome" is not taken for a subject
  // that already begins with Re.
  struct {
    const char* Subject;
    const char* Reply;
    const char* Forward;
  } Cases[] = {
      {"Offerte", "Re: Offerte", "Fw: Offerte"},
      {"re: Offerte", "re: Offerte", "Fw: re: Offerte"},
      {"RE : Offerte", "RE : Offerte", "Fw: RE : Offerte"},
      {"Antw: Offerte", "Antw: Offerte", "Fw: Antw: Offerte"},
      {"AW: Angebot", "AW: Angebot", "Fw: AW: Angebot"},
      {"FWD: Offerte", "Re: FWD: Offerte", "FWD: Offerte"},
      {"Dr: Offerte", "Re: Dr: Offerte", "Dr: Offerte"},
      {"TR : Devis", "Re: TR : Devis", "TR : Devis"},
      {"WG: Angebot", "Re: WG: Angebot", "WG: Angebot"},
      {"Fw: Offerte", "Re: Fw: Offerte", "Fw: Offerte"},
      {"Reis naar Rome", "Re: Reis naar Rome", "Fw: Reis naar Rome"},
  };
  for (const auto& C : Cases) {
    EXPECT_EQ(ReplySubject(C.Subject, "Re: "), C.Reply) << C.Subject;
    EXPECT_EQ(ForwardSubject(C.Subject, "Fw: "), C.Forward) << C.Subject;
  }
  // "Antw.:" with a dot is not among the spellings in the table; it is recognised here because it
  // equals the prefix passed in.
  EXPECT_EQ(ReplySubject("Antw.: x", "Antw.: "), "Antw.: x") << "the user's own prefix counts too";
}

TEST(ComposeText, ReplyAllCcLeavesOutTheUserAndTheSender) {
  TMsgFull M;
  M.Summary.FromAddr = "Boss@Firma.nl";
  M.Summary.ToList = "Ik <ME@mijn.nl>, \"Jansen, Anna\" <anna@x.nl>";
  M.CcList = "boss@firma.nl; piet@y.org";
  EXPECT_EQ(ReplyAllCc(M, "me@mijn.nl"), "\"Jansen, Anna\" <anna@x.nl>, piet@y.org");
  M.Summary.ToList = "me@mijn.nl";
  M.CcList = "";
  // With nobody left the result is an empty string, without a stray separator.
  EXPECT_EQ(ReplyAllCc(M, "me@mijn.nl"), "");
}

TEST(ComposeText, QuotesOfRepliesAndForwards) {
  TMsgFull Plain;
  Plain.Summary.FromName = "Anna";
  Plain.Summary.FromAddr = "anna@x.nl";
  Plain.Summary.Subject = "Vraag";
  Plain.Summary.ToList = "me@mijn.nl";
  Plain.BodyText = "Regel 1\r\n<b>2</b>\r\n";
  TQuote R = ReplyQuote(Plain, "Op maandag schreef Anna:");
  // Each line gets "> " in front, and the line end that closes the body does not yield an empty
  // quoted line after it.
  EXPECT_EQ(R.Text, "Op maandag schreef Anna:\r\n> Regel 1\r\n> <b>2</b>");
  EXPECT_NE(R.Html.find("<blockquote"), std::string::npos);
  EXPECT_NE(R.Html.find("&lt;b&gt;2&lt;/b&gt;"), std::string::npos) << "plain text is escaped: " << R.Html;

  // A copy with the plain text emptied, so that the text quote below can only have been derived
  // from the HTML.
  TMsgFull Html = Plain;
  Html.BodyText = "";
  Html.BodyHtml = "<html><head><title>t</title></head><body class=x><p>Hallo</p><script>alert(1)</script><br>daar</body></html>";
  R = ReplyQuote(Html, "H");
  EXPECT_EQ(R.Html.find("<script"), std::string::npos);
  EXPECT_EQ(R.Html.find("<title"), std::string::npos);
  EXPECT_NE(R.Html.find("<p>Hallo</p>"), std::string::npos);
  // rfind with position 0 asks whether the string begins with the given text; this idiom is used
  // for that throughout these tests.
  EXPECT_EQ(R.Text.rfind("H\r\n> ", 0), 0u) << "a reply to HTML only quotes its text: " << R.Text;
  EXPECT_NE(R.Text.find("> Hallo"), std::string::npos) << R.Text;

  // Set only after the copy for the HTML case was made, so the Cc line concerns the forward checks
  // alone.
  Plain.CcList = "piet@y.org";
  const std::string FH = ForwardHeader(Plain);
  EXPECT_NE(FH.find("Doorgestuurd bericht"), std::string::npos);
  EXPECT_NE(FH.find("\r\nCc: piet@y.org\r\n"), std::string::npos) << FH;
  const TQuote F = ForwardQuote(Plain, FH);
  EXPECT_EQ(F.Html.find("<blockquote"), std::string::npos);
  EXPECT_NE(F.Html.find("<br>Van: "), std::string::npos) << F.Html;
  // Unlike a reply, a forward leaves the original text unmarked: the header block, a line end and
  // then the body exactly as it was, including its last line end.
  EXPECT_EQ(F.Text, FH + "\r\n" + Plain.BodyText);
  EXPECT_EQ(BodyInner("<p>geen body</p>"), "<p>geen body</p>");
}

TEST(ComposeText, AMentionedAttachmentCountsOnlyInTheWritersOwnText) {
  // The false rows, apart from the plain question, all contain a word that would count in the
  // writer's own text. It is left out after a line that introduces a quote, on a line beginning
  // with ">", below the signature separator and below a "Van:" header line.
  struct {
    const char* Text;
    bool Mentions;
  } Cases[] = {
      {"Zie de bijlage.", true},
      {"Hierbij BIJGEVOEGD het rapport", true},
      {"Please find attached the report", true},
      {"Voir la pièce jointe", true},
      {"Im Anhang die Datei", true},
      {"Gewoon een vraag", false},
      {"Hoi\r\n\r\nOp 3 mei 2024 schreef Anna:\r\n> zie bijlage", false},
      {"Hoi\r\n> de bijlage komt nog", false},
      {"Hoi\r\n-- \r\nGroet\r\n---\r\nbijlage onder de streep", false},
      {"Hoi\r\nVan: Anna\r\nbijlage", false},
      {"On Mon, Anna Smith wrote:\r\nattached", false},
  };
  for (const auto& C : Cases) EXPECT_EQ(MentionsAttachment(C.Text), C.Mentions) << C.Text;
}

TEST(ComposeText, DataImagesBecomeInlineAttachments) {
  // The first image has an upper-case SRC, spaces around the equals sign and "PNG" in capitals; it
  // must be found all the same and come out as "image/png". The second shows that jpeg gets the
  // extension .jpg. The third already points to a cid and must stay as it is.
  std::string Html = "<p>a</p><img SRC = \"data:image/PNG;base64," + Base64Encode("PNGDATA") +
                     "\"><img src=\"data:image/jpeg;base64," + Base64Encode("JPG") + "\" alt=x><img src=\"cid:keep\">";
  TAttachmentArray I;
  ExtractDataImages(Html, I);
  ASSERT_EQ(I.size(), 2u);
  EXPECT_EQ(I[0].FileName, "afbeelding1.png");
  EXPECT_EQ(I[0].MimeType, "image/png");
  EXPECT_EQ(I[0].Data, "PNGDATA");
  EXPECT_EQ(I[1].FileName, "afbeelding2.jpg");
  EXPECT_EQ(I[1].Data, "JPG");
  for (const auto& A : I) {
    // The ID is compared only by its length with a sample of the same shape; the next check then
    // ties the actual ID to the src that replaced the data in the HTML.
    EXPECT_EQ(A.ContentID.size(), std::string("img1.abcdef@tovanmail").size()) << A.ContentID;
    EXPECT_NE(Html.find("src=\"cid:" + A.ContentID + "\""), std::string::npos) << Html;
  }
  EXPECT_EQ(Html.find("data:"), std::string::npos);
  EXPECT_NE(Html.find("<img src=\"cid:keep\">"), std::string::npos);
}

TEST(ComposeText, TheBodyCarriesQuoteSignatureImageAndFooterInTheirPlaces) {
  TBodyParts P;
  P.Text = "Hallo";
  P.Html = "<div>Hallo</div>";
  P.QuoteText = "> oud";
  P.QuoteHtml = "<blockquote>oud</blockquote>";
  P.BrandText = "-- brand";
  P.BrandHtml = "<a>brand</a>";
  P.BrandImage = "PNG";
  P.SigImage = "SIG";
  P.SigImageName = "logo.png";
  P.SigImageLink = "https://x.nl/?a=1&b=2";
  // Inline counts the images sent along: 2 is the signature image and the brand image, 1 the brand
  // image alone. In the third row the signature image is asked for but the HTML comes from the
  // editor, so AssembleBody adds none. Plain text takes no images at all.
  struct {
    bool HtmlMode, ReplyAbove, WithSig, FromEditor;
    const char* HtmlOrder[3];  // in this order in the HTML part
    size_t Inline;
  } Cases[] = {
      {true, true, true, false, {"<div>Hallo</div>", "cid:sigimg@tovanmail", "<blockquote>"}, 2},
      {true, false, false, false, {"<blockquote>", "<div>Hallo</div>", "<a>brand</a>"}, 1},
      {true, true, true, true, {"<div>Hallo</div>", "<blockquote>", "<a>brand</a>"}, 1},
      {false, true, true, false, {nullptr, nullptr, nullptr}, 0},
  };
  for (const auto& C : Cases) {
    // P is shared by the rows, so all four switches have to be set each time; one left out would
    // keep its value from the row before.
    P.HtmlMode = C.HtmlMode;
    P.ReplyAbove = C.ReplyAbove;
    P.WithSigImage = C.WithSig;
    P.FromEditor = C.FromEditor;
    const TOutgoingBody B = AssembleBody(P);
    // The text part is the same for every row: the written text stands above the quote even where
    // ReplyAbove is false, which moves only the HTML.
    EXPECT_EQ(B.Text, "Hallo\r\n\r\n> oud\r\n\r\n-- brand");
    EXPECT_EQ(B.Inline.size(), C.Inline);
    if (!C.HtmlMode) {
      EXPECT_EQ(B.Html, "") << "a plain-text message has no HTML part";
      // Needed as well as quicker: the plain-text row has null pointers in HtmlOrder and an empty
      // Inline, so the search and the calls to back() below must not be reached.
      continue;
    }
    EXPECT_EQ(B.Html.rfind("<!DOCTYPE html>", 0), 0u);
    size_t At = 0;
    for (const char* Part : C.HtmlOrder) {
      // Searching from the previous hit makes this a check on order: a part that occurs only
      // before the one already found is reported as missing.
      const size_t Found = B.Html.find(Part, At);
      ASSERT_NE(Found, std::string::npos) << Part << " after " << At << " in " << B.Html;
      At = Found;
    }
    EXPECT_EQ(B.Inline.back().ContentID, "tovanmailbrand@tovanmail");
    EXPECT_EQ(B.Inline.back().Data, "PNG");
    if (C.WithSig && !C.FromEditor) {
      EXPECT_EQ(B.Inline[0].FileName, "logo.png");
      // The link is escaped on its way into the attribute: "a=1&b=2" becomes "a=1&amp;b=2".
      EXPECT_NE(B.Html.find("<a href=\"https://x.nl/?a=1&amp;b=2\"><img src=\"cid:sigimg@tovanmail\""), std::string::npos);
    }
  }
}

TEST(ComposeText, SubjectPrefixesStayOutOfTranslation) {
  // Prefixes come back in one fixed form whatever the spacing: "Antw:Vraag" gives "Antw: " and
  // "Vraag", and the extra blanks after "Fw:" vanish. A colon alone is not enough: an unknown word
  // such as "Onderwerp:" and the time in "10:30" stay in the rest.
  struct {
    const char* Subject;
    std::vector<std::string> Prefixes;
    const char* Rest;
  } Cases[] = {
      {"Re: Fw:   Vergadering", {"Re: ", "Fw: "}, "Vergadering"},
      {"Antw:Vraag", {"Antw: "}, "Vraag"},
      {"Onderwerp: lang", {}, "Onderwerp: lang"},
      {"Vergadering om 10:30", {}, "Vergadering om 10:30"},
  };
  for (const auto& C : Cases) {
    std::string Rest;
    EXPECT_EQ(SplitSubjectPrefixes(C.Subject, Rest), C.Prefixes) << C.Subject;
    EXPECT_EQ(Rest, C.Rest) << C.Subject;
  }
}

// ---- the window ----

class ComposeWindow : public ::testing::Test {
protected:
  // The tests look up fields and buttons by their Dutch texts, so the language is set before any
  // window is built. The account is saved here too, because Open and StoreSource pass its ID on.
  void SetUp() override {
    CurLangIdx = LANG_NL;
    Acc.Name = "Werk";
    Acc.DisplayName = "Ik Zelf";
    Acc.Email = "ik@werk.nl";
    Acc.Signature = "Groet, Ik";
    Acc.Color = RGB(80, 160, 255);
    Acc.Enabled = true;
    S.DB->SaveAccount(Acc);
    // Tests that count drafts or look at DraftID rely on no save happening but the ones they ask
    // for.
    Settings->AutoSaveDraftSec = 0;
    // A test that stops at a failed ASSERT can leave its hook behind, holding references to local
    // variables that no longer exist.
    OnMailStoreChanged = nullptr;
  }
  // Runs before the fixture's members are destroyed, so the windows go while the store still
  // exists. They are first gathered as QPointers: if deleting one window takes another with it,
  // that pointer turns null and deleting null does nothing.
  void TearDown() override {
    std::vector<QPointer<TComposeForm>> Open;
    for (QWidget* W : QApplication::topLevelWidgets())
      if (auto* F = qobject_cast<TComposeForm*>(W)) Open.emplace_back(F);
    for (auto& F : Open) delete F.data();
  }

  // GoogleTest's ASSERT macros return without a value and cannot be used in a function that
  // returns a pointer. Hence the EXPECTs: the caller still gets a null pointer if nothing opened.
  // Waiting until the window is active matters for the focus checks, which go through
  // QApplication::focusWidget().
  TComposeForm* Open(TComposeMode Mode = cmNew, int32_t Source = 0, const std::string& To = "") {
    TComposeForm* F = OpenCompose(Mode, Source, Acc.ID, To);
    EXPECT_NE(F, nullptr);
    if (F) EXPECT_TRUE(QTest::qWaitForWindowActive(F));
    return F;
  }
  // The body is the HTML editor where the web view runs (this program's default run) and the plain
  // memo where it is switched off (the same tests, run once more with TOVANMAIL_NO_WEBVIEW=1).
  static bool Web(TComposeForm* F) { return F->Editor() != nullptr; }
  // True at once for the memo, which has no page to wait for, so tests can call it in both runs.
  static bool WaitPage(TComposeForm* F) { return !Web(F) || ProcessUntil([&] { return F->Editor()->PageLoaded(); }, 30000); }
  // The body's text as it goes out, line feeds only.
  static QString BodyText(TComposeForm* F) {
    if (!Web(F)) return F->Body()->toPlainText();
    EXPECT_TRUE(WaitPage(F));
    F->Editor()->Flush();
    // Line ends become bare line feeds and no-break spaces ordinary ones, so one expected string
    // serves the editor and the memo: "regel1\r\nregel2" is compared as "regel1\nregel2".
    return QString::fromStdString(F->Editor()->Text()).replace("\r\n", "\n").replace(QChar(0xa0), ' ');
  }
  // Only for the web editor: without it Editor() is null and this would dereference it. Callers
  // check Web(F) first.
  static std::string BodyHtml(TComposeForm* F) {
    EXPECT_TRUE(WaitPage(F));
    F->Editor()->Flush();
    return F->Editor()->Html();
  }
  // Replaces the whole body, the signature included. A failed ASSERT in here ends only this
  // helper, not the test that called it.
  static void SetBody(TComposeForm* F, const std::string& Text) {
    if (!Web(F)) return F->Body()->setPlainText(QString::fromStdString(Text));
    ASSERT_TRUE(WaitPage(F));
    // Empty text is set as one block with an empty line, not as a page without content.
    F->Editor()->SetContent(Text.empty() ? "<div><br></div>" : TextToHtml(Text));
    F->Editor()->Flush();
  }
  static bool BodyHasFocus(TComposeForm* F) {
    // In a web view the focus can sit on an inner child widget, so a descendant of the editor
    // counts too. It may also arrive late, hence the waiting time; the memo gets none.
    return ProcessUntil([&] {
      QWidget* W = QApplication::focusWidget();
      return Web(F) ? W && (W == F->Editor() || F->Editor()->isAncestorOf(W)) : W == F->Body();
    }, Web(F) ? 10000 : 0);
  }
  // Finds a field by the name a screen reader gets, so each lookup also proves that the name is
  // set. Returns null if no field has it, which includes a window built in another language than
  // the one asked for.
  static QLineEdit* Named(QWidget* F, const QString& Name) {
    for (auto* E : F->findChildren<QLineEdit*>())
      if (E->accessibleName() == Name) return E;
    return nullptr;
  }
  // The message the reply tests build on. Its recipients include the user's own address, so a
  // reply to all has something to leave out, and its References hold one earlier ID, so the thread
  // has something to extend. Returns the stored message's ID for use as Open's Source.
  int32_t StoreSource() {
    TMsgFull M;
    M.Summary.AccountID = Acc.ID;
    M.Summary.FolderID = S.DB->FolderByKind(Acc.ID, fkInbox);
    M.Summary.UID = "L1";
    M.Summary.Subject = "Offerte";
    M.Summary.Date = NowDateTime() - 0.1;
    M.Summary.FromName = "Anna";
    M.Summary.FromAddr = "anna@x.nl";
    M.Summary.ToList = "ik@werk.nl, piet@y.org";
    M.MessageID = "<m1@x.nl>";
    M.References = "<m0@x.nl>";
    M.BodyText = "Graag een prijs.";
    return S.DB->InsertMessage(M, "Subject: Offerte\r\n\r\nGraag een prijs.\r\n");
  }

  TUiStore S;
  TTempDir Files;
  TAccount Acc;
};

TEST_F(ComposeWindow, ANewMessageStartsInAanAndTabWalksToSubjectAndText) {
  TComposeForm* F = Open();
  ASSERT_NE(F, nullptr);
  for (const char* Name : {"Aan", "Cc", "Bcc", "Onderwerp"}) EXPECT_NE(Named(F, Name), nullptr) << Name;
  EXPECT_EQ(QApplication::focusWidget(), Named(F, "Aan"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  // One Tab goes from Aan straight to Onderwerp because the Cc and Bcc rows are still hidden, as
  // is checked further down.
  EXPECT_EQ(QApplication::focusWidget(), Named(F, "Onderwerp"));
  // The page has to be loaded before the next Tab, which is to move the focus into it.
  ASSERT_TRUE(WaitPage(F));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_TRUE(BodyHasFocus(F)) << QApplication::focusWidget()->metaObject()->className() << " "
                              << QApplication::focusWidget()->objectName().toStdString();
  const QString Body = BodyText(F);
  // trimmed() takes blanks off the ends only; the space after the two dashes is inside the text
  // and must still be there.
  EXPECT_TRUE(Body.trimmed().endsWith("-- \nGroet, Ik")) << Body.toStdString();
  EXPECT_EQ(F->windowTitle(), "[geen onderwerp] - Nieuwe e-mail");
  QTest::keyClicks(Named(F, "Onderwerp"), "Plan");
  EXPECT_EQ(F->windowTitle(), "Plan - Nieuwe e-mail");
  EXPECT_FALSE(F->RowCc()->isVisible());
  F->CcBccButton()->click();
  EXPECT_TRUE(F->RowCc()->isVisible() && F->RowBcc()->isVisible());
  EXPECT_FALSE(F->CcBccButton()->isVisible());
  EXPECT_EQ(QApplication::focusWidget(), Named(F, "Cc"));
}

TEST_F(ComposeWindow, TheFormatBarRunsTheEditorsOwnActionsAndTheSubjectKeepsItsKeys) {
  TComposeForm* F = Open();
  // The buttons carry the number of their editor command in the object name, so they are found
  // without depending on a caption or language.
  auto* Bold = F->findChild<TFlatButton*>(QStringLiteral("FFmt%1").arg(int(ecBold)));
  auto* List = F->findChild<TFlatButton*>(QStringLiteral("FFmt%1").arg(int(ecBulletList)));
  if (!Web(F)) {
    // The memo has no bold; its list button writes a bullet at the caret.
    EXPECT_EQ(Bold, nullptr);
    // Clears the signature the window starts with; otherwise the comparison with a lone bullet
    // below could not hold.
    F->Body()->setPlainText("");
    for (auto* B : F->findChildren<TFlatButton*>())
      if (B->Hint() == "Opsomming") B->click();
    EXPECT_EQ(F->Body()->toPlainText(), QString::fromUtf8("• "));
    return;
  }
  ASSERT_NE(Bold, nullptr);
  ASSERT_NE(List, nullptr);
  // Compares pointers: the command list must hold the editor's own QAction, not a second one with
  // the same effect. That is also why the spy below, placed on the editor's action, sees clicks on
  // the button.
  EXPECT_EQ(F->Commands().Get(ccFormatFirst + ecBold), F->Editor()->FormatAction(ecBold));
  EXPECT_TRUE(F->Commands().Conflicts().isEmpty()) << F->Commands().Conflicts().join(", ").toStdString();
  // Ctrl+B in the subject is the box's: no bold runs.
  QSignalSpy BoldRuns(F->Editor()->FormatAction(ecBold), &QAction::triggered);
  F->EdSubject()->Edit()->setFocus();
  QTest::keyClick(F->EdSubject()->Edit(), Qt::Key_B, Qt::ControlModifier);
  EXPECT_EQ(BoldRuns.count(), 0);
  // The button runs bold in the page, and shows it checked while the caret is in bold text.
  ASSERT_TRUE(WaitPage(F));
  // Starts from an empty page, then puts the focus in it before the click, since bold applies to
  // where the caret is.
  SetBody(F, "");
  F->Editor()->FocusEditor();
  Bold->click();
  EXPECT_EQ(BoldRuns.count(), 1);
  F->Editor()->InsertText("vet");
  // The button's state follows the caret through the page and arrives later, so it is polled
  // instead of read once.
  EXPECT_TRUE(ProcessUntil([&] { return Bold->Down(); }, 5000)) << BodyHtml(F);
  const std::string H = BodyHtml(F);
  // Bold may be written as a b element or as a style on a surrounding element; either form is
  // accepted.
  EXPECT_TRUE(H.find("<b>vet</b>") != std::string::npos || H.find("bold;\">vet") != std::string::npos) << H;
  EXPECT_TRUE(F->Dirty());
}

TEST_F(ComposeWindow, TheEmojiButtonOpensThePickerAndThePickLandsInTheText) {
  TComposeForm* F = Open();
  auto* Button = F->findChild<TFlatButton*>("FBtnEmoji");
  ASSERT_NE(Button, nullptr);
  if (!Web(F)) {
    // Without the web view the short menu of twenty stands in.
    ASSERT_NE(Button->DropDownMenu(), nullptr);
    EXPECT_EQ(Button->DropDownMenu()->actions().size(), 20);
    return;
  }
  ASSERT_TRUE(WaitPage(F));
  SetBody(F, "Fijn");
  PutCaret(*F->Editor(), true);
  Button->click();
  TEmojiForm* P = TEmojiForm::Existing();
  ASSERT_NE(P, nullptr);
  EXPECT_TRUE(P->isVisible());
  ASSERT_TRUE(ProcessUntil([&] { return P->PageLoaded(); }, 30000));
  // Clicks the first emoji inside the picker's own page. List()[0] is the character expected to
  // arrive, so the test does not depend on which emoji comes first.
  P->Browser()->RunScript("document.querySelectorAll('a.e')[0].click()", 1);
  const QString First = QString::fromStdString(P->List()[0]);
  EXPECT_TRUE(ProcessUntil([&] { return BodyText(F).contains(First); }, 5000)) << BodyText(F).toStdString();
  EXPECT_TRUE(BodyText(F).startsWith("Fijn" + First)) << BodyText(F).toStdString();
  EXPECT_FALSE(P->isVisible());
  // The picker is reached through a static function and outlives the click that hid it; releasing
  // it keeps it from carrying over into the next test.
  TEmojiForm::Release();
}

TEST_F(ComposeWindow, WithoutAnAccountNothingOpensAndAnUnknownAccountFallsBack) {
  TComposeForm* F = OpenCompose(cmNew, 0, 9999, "");
  ASSERT_NE(F, nullptr);
  EXPECT_EQ(F->Account().ID, Acc.ID);
  // The window goes before its account is deleted, so that only the call without any account is
  // left to test.
  delete F;
  S.DB->DeleteAccount(Acc.ID);
  QString Text, Title;
  // Set up before the call: the message box blocks inside OpenCompose, so an answer arranged
  // afterwards would come too late.
  const auto Box = AnswerNextBox(QMessageBox::Ok, &Text, &Title);
  EXPECT_EQ(OpenCompose(cmNew, 0, 0, ""), nullptr);
  EXPECT_EQ(Title, "Geen account");
  EXPECT_EQ(Text, "Voeg eerst een e-mailaccount toe via Accounts.");
}

TEST_F(ComposeWindow, SuggestionsFollowTheLastNameTypedAndThePickReplacesIt) {
  S.DB->AddContact("Anna de Vries", "anna@x.nl", 3);
  S.DB->AddContact("Annemarie", "annemarie@y.org", 1);
  TComposeForm* F = Open();
  QLineEdit* To = Named(F, "Aan");
  QTest::keyClicks(To, "a");
  EXPECT_FALSE(F->Suggest()->isVisible()) << "one character searches nothing";
  QTest::keyClicks(To, "n");
  ASSERT_TRUE(F->Suggest()->isVisible());
  EXPECT_EQ(F->Suggest()->count(), 2);
  // The text now ends in a separator, so the last name is empty and there is nothing to search
  // for; the list has to close.
  To->setText("piet@y.org; ");
  EXPECT_FALSE(F->Suggest()->isVisible());
  QTest::keyClicks(To, "ann");
  ASSERT_TRUE(F->Suggest()->isVisible()) << "after the separator only the new name is searched";
  QTest::keyClick(To, Qt::Key_Escape);
  EXPECT_FALSE(F->Suggest()->isVisible());
  QTest::keyClicks(To, "a");
  ASSERT_TRUE(F->Suggest()->isVisible());
  const QString First = F->Suggest()->item(0)->text();
  QTest::keyClick(To, Qt::Key_Return);
  EXPECT_EQ(To->text(), "piet@y.org; " + First + ", ");
  EXPECT_FALSE(F->Suggest()->isVisible());
  EXPECT_EQ(QApplication::focusWidget(), To);
}

TEST_F(ComposeWindow, AMailtoWithOnlyBccShowsBothRowsAndFillsTheWindow) {
  TComposeForm* F = OpenComposeMailto(Acc.ID, "anna@x.nl", "", "geheim@x.nl", "Hallo daar", "regel1\r\nregel2");
  ASSERT_NE(F, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(F));
  EXPECT_EQ(F->EdTo()->Text(), "anna@x.nl");
  EXPECT_EQ(F->EdBcc()->Text(), "geheim@x.nl");
  EXPECT_TRUE(F->RowCc()->isVisible());
  EXPECT_TRUE(F->RowBcc()->isVisible());
  EXPECT_EQ(F->EdSubject()->Text(), "Hallo daar");
  EXPECT_EQ(F->windowTitle(), "Hallo daar - Nieuwe e-mail");
  EXPECT_TRUE(BodyText(F).startsWith("regel1\nregel2")) << BodyText(F).toStdString();
  EXPECT_TRUE(BodyHasFocus(F)) << "with To filled the text has the focus";
  // Text filled in from the link is not a change by the user, so the window could still be closed
  // without a question.
  EXPECT_FALSE(F->Dirty());
  // The next new window carries nothing over.
  TComposeForm* G = OpenCompose(cmNew, 0, Acc.ID, "");
  EXPECT_EQ(G->EdSubject()->Text(), "");
  EXPECT_FALSE(G->RowBcc()->isVisible());
}

TEST_F(ComposeWindow, AttachmentsShowInTheStripUntilTheLastIsRemoved) {
  // 2048 bytes, to give the round "2 KB" on the chip below.
  WriteFile(Files.File("offerte.pdf"), std::string(2048, 'p'));
  WriteFile(Files.File("foto.jpg"), "jpg");
  TComposeForm* F = Open();
  EXPECT_FALSE(F->AttBar()->isVisible());
  F->AddFiles({Files.File("offerte.pdf"), Files.File("foto.jpg"), Files.File("bestaat-niet.txt")});
  EXPECT_EQ(F->Files().size(), 2u) << "only existing files are attached";
  EXPECT_TRUE(F->AttBar()->isVisible());
  std::vector<QString> Chips;
  for (auto* B : F->AttBar()->findChildren<TFlatButton*>()) Chips.push_back(B->Caption());
  EXPECT_NE(std::find(Chips.begin(), Chips.end(), "offerte.pdf  ·  2 KB"), Chips.end());
  // The delete buttons are looked up again in each round, since removing a file changes the strip.
  // The short wait lets the event loop deal with that before the next lookup.
  for (int I = 0; I < 2; ++I) {
    TFlatButton* Del = nullptr;
    for (auto* B : F->AttBar()->findChildren<TFlatButton*>())
      if (B->accessibleName().startsWith("Bijlage verwijderen")) Del = B;
    ASSERT_NE(Del, nullptr);
    QTest::mouseClick(Del, Qt::LeftButton);
    QTest::qWait(20);
  }
  EXPECT_TRUE(F->Files().empty());
  EXPECT_FALSE(F->AttBar()->isVisible());
  // Adding and then removing files counts as a change, even though the list is back to empty.
  EXPECT_TRUE(F->Dirty());
}

TEST_F(ComposeWindow, TheCloseQuestionComesOnlyForChangesAndCancelKeepsTheWindow) {
  // A QPointer, because closing may delete the window: it turns null then, where a plain pointer
  // would dangle.
  QPointer<TComposeForm> F = Open();
  F->close();
  QApplication::processEvents();
  EXPECT_TRUE(F.isNull() || !F->isVisible()) << "an untouched window closes without asking";
  // Objects released with deleteLater go when this event type is delivered; processEvents alone
  // may leave them waiting, so it is sent explicitly before the next window opens.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  F = Open();
  QTest::keyClicks(Named(F, "Onderwerp"), "Iets");
  QString Text;
  {
    // Lives in its own block so that each prepared answer belongs to one close only: first Cancel,
    // then Yes.
    const auto Box = AnswerNextBox(QMessageBox::Cancel, &Text);
    F->close();
  }
  EXPECT_EQ(Text, "Wil je dit bericht als concept bewaren?");
  ASSERT_FALSE(F.isNull());
  EXPECT_TRUE(F->isVisible());
  {
    const auto Box = AnswerNextBox(QMessageBox::Yes);
    F->close();
  }
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(F.isNull());
  TMsgFull D;
  const int32_t Drafts = S.DB->FolderByKind(Acc.ID, fkDrafts);
  EXPECT_EQ(S.DB->Scalar("SELECT COUNT(*) FROM messages WHERE folder_id=:p0", {Drafts}, 0), 1);
}

TEST_F(ComposeWindow, CtrlSSavesTheDraftAndDeletingTheMessageRemovesIt) {
  QPointer<TComposeForm> F = Open();
  QTest::keyClicks(F->Body(), "Half af");
  QTest::keyClick(F->Body(), Qt::Key_S, Qt::ControlModifier);
  // Copied now because the window is gone by the time the store is asked for this ID again.
  const int32_t Id = F->DraftID();
  ASSERT_GT(Id, 0) << "Ctrl+S in the text saves";
  EXPECT_FALSE(F->Dirty());
  EXPECT_TRUE(F->StatusText().startsWith("Concept opgeslagen om "));
  QString Text;
  {
    const auto Box = AnswerNextBox(QMessageBox::Yes, &Text);
    // Discarding has to do two things after the question is confirmed: close the window and take
    // the draft that was already saved out of the store.
    F->Commands().Get(ccDiscard)->trigger();
  }
  EXPECT_EQ(Text, "Dit bericht zonder opslaan sluiten?");
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(F.isNull());
  TMsgFull M;
  EXPECT_FALSE(S.DB->GetMessage(Id, M, false)) << "the saved draft is gone";
}

TEST_F(ComposeWindow, AFailedDraftSaveKeepsTheWindowAndItsText) {
  WriteFile(Files.File("weg.pdf"), "pdf");
  TComposeForm* F = Open();
  F->AddFiles({Files.File("weg.pdf")});
  SetBody(F, "Belangrijke tekst");
  // Removed only after it was attached. AddFiles skips files that do not exist, so the other order
  // would leave nothing to fail on while saving.
  std::filesystem::remove(Files.File("weg.pdf"));
  QString Text;
  {
    const auto Box = AnswerNextBox(QMessageBox::Ok, &Text);
    EXPECT_FALSE(F->SaveDraft());
  }
  EXPECT_NE(Text.indexOf("weg.pdf"), -1) << Text.toStdString();
  EXPECT_EQ(BodyText(F), "Belangrijke tekst");
  EXPECT_TRUE(F->Dirty());
  EXPECT_EQ(F->DraftID(), 0);
  // Sending stops the same way, naming the file, and nothing is under way afterwards.
  F->EdTo()->SetText("anna@x.nl");
  // With a recipient and a subject in place DoSend asks about neither, and the next box can only
  // be the one about the file.
  F->EdSubject()->SetText("Met bijlage");
  // Emptied so that the message from the failed save cannot satisfy the check after sending.
  Text.clear();
  {
    const auto Box = AnswerNextBox(QMessageBox::Ok, &Text);
    F->DoSend();
  }
  EXPECT_NE(Text.indexOf("weg.pdf"), -1) << Text.toStdString();
  EXPECT_FALSE(F->Sending());
  EXPECT_TRUE(F->SendButton()->isEnabled());
}

TEST_F(ComposeWindow, TheGuardsBeforeSendingSayWhatIsWrong) {
  TComposeForm* F = Open();
  // The rows follow the order in which the guards come up: each one passes the earlier checks and
  // fails at its own. The last has a recipient and a subject, but mentions an attachment while no
  // file is attached. One bad address next to a good one is enough to stop the second.
  struct {
    const char *To, *Subject, *Body;
    QMessageBox::StandardButton Answer;
    const char* Title;
  } Cases[] = {
      {"", "x", "", QMessageBox::Ok, "Geen ontvanger"},
      {"anna@x.nl, @fout.nl", "x", "", QMessageBox::Ok, "Ongeldig adres"},
      {"anna@x.nl", "", "", QMessageBox::No, "Geen onderwerp"},
      {"anna@x.nl", "Rapport", "Zie bijlage", QMessageBox::No, "Bijlage vergeten?"},
  };
  for (const auto& C : Cases) {
    F->EdTo()->SetText(C.To);
    F->EdSubject()->SetText(C.Subject);
    SetBody(F, C.Body);
    QString Title;
    {
      // Ok dismisses a refusal, No declines a question. Either way DoSend must return with nothing
      // under way and the window still there.
      const auto Box = AnswerNextBox(C.Answer, nullptr, &Title);
      F->DoSend();
    }
    EXPECT_EQ(Title, C.Title) << C.To;
    EXPECT_FALSE(F->Sending()) << C.Title;
    EXPECT_TRUE(F->isVisible());
  }
}

TEST_F(ComposeWindow, WhileASendAsksNothingElseRunsAndTheWindowStays) {
  QPointer<TComposeForm> F = Open();
  F->EdTo()->SetText("anna@x.nl");
  F->Body()->setPlainText("Zonder onderwerp");
  int Boxes = 0;
  bool SendingInside = false;
  {
    // The no-subject question is open: a second send, the autosave and a close come in meanwhile.
    const auto Answer = OnNextModal([&](QWidget* W) {
      // Everything here runs inside the question's event loop, with the outer DoSend still waiting
      // for its answer. Sending() is therefore already true, and the second send, the autosave and
      // the close must each return without effect.
      ++Boxes;
      SendingInside = F->Sending();
      F->DoSend();
      F->AutoSaveTimer();
      F->close();
      // Comes last because it ends the question and lets the outer DoSend go on; the calls above
      // would otherwise not overlap with it.
      static_cast<QMessageBox*>(W)->button(QMessageBox::No)->click();
    });
    F->DoSend();
  }
  EXPECT_EQ(Boxes, 1) << "the second send asked nothing";
  EXPECT_TRUE(SendingInside);
  ASSERT_FALSE(F.isNull());
  EXPECT_TRUE(F->isVisible());
  EXPECT_FALSE(F->Sending());
  EXPECT_EQ(F->DraftID(), 0) << "no autosave during the question";
}

TEST_F(ComposeWindow, ARepliedMessageFillsSubjectRecipientsThreadAndQuote) {
  const int32_t Src = StoreSource();
  TComposeForm* F = Open(cmReplyAll, Src);
  EXPECT_EQ(F->EdSubject()->Text(), "Re: Offerte");
  EXPECT_EQ(F->EdTo()->Text(), "\"Anna\" <anna@x.nl>");
  EXPECT_EQ(F->EdCc()->Text(), "piet@y.org");
  EXPECT_TRUE(F->RowCc()->isVisible());
  EXPECT_FALSE(F->RowBcc()->isVisible());
  EXPECT_EQ(F->InReplyTo(), "<m1@x.nl>");
  // The original's References followed by its own Message-ID, which is how mail programs keep a
  // thread together.
  EXPECT_EQ(F->Refs(), "<m0@x.nl> <m1@x.nl>");
  if (Web(F)) {
    // The quote is part of the editor's page, set apart from the text written above it.
    EXPECT_FALSE(F->QuoteBar()->isVisible());
    const std::string H = BodyHtml(F);
    const size_t Sig = H.find("Groet, Ik"), Quote = H.find("class=\"tovanq\""), Header = H.find("schreef \"Anna\""),
                 Text = H.find("Graag een prijs.");
    ASSERT_NE(Quote, std::string::npos) << H;
    // npos is the largest size_t, so a missing signature or header line breaks this chain as well
    // as a wrong order does. The text of the quote gets its own check on the next line.
    EXPECT_TRUE(Sig < Quote && Quote < Header && Header < Text) << "the reply above the quote: " << H;
    EXPECT_NE(BodyText(F).indexOf("Graag een prijs."), -1);
  } else {
    EXPECT_TRUE(F->QuoteBar()->isVisible());
    EXPECT_NE(F->QuoteView()->toPlainText().indexOf("Graag een prijs."), -1);
    EXPECT_NE(F->QuoteText().find("\r\n> Graag een prijs."), std::string::npos);
  }
  EXPECT_TRUE(BodyHasFocus(F));
}

TEST_F(ComposeWindow, AQuoteLoadsRemoteImagesOnlyWhereTheUserAllowedThem) {
  const int32_t Src = StoreSource();
  const bool OldBlock = Settings->BlockRemoteImages;
  // Without blocking, a quote loads its images. With blocking, it does so only if they were
  // allowed for that very message. A new message quotes nothing and loads none even with the
  // permission on, because its source is 0 and not Src.
  struct {
    bool Block, AllowedForSource;
    TComposeMode Mode;
    bool Loads;
  } Cases[] = {
      {true, false, cmReply, false},
      {true, true, cmReply, true},
      {false, false, cmForward, true},
      {true, true, cmNew, false},
  };
  for (const auto& C : Cases) {
    Settings->BlockRemoteImages = C.Block;
    // Set before the window opens, together with the setting. It refers to the loop variable and
    // to Src, so it has to be cleared before the test returns.
    SourceImagesAllowed = [&](int32_t Id) { return C.AllowedForSource && Id == Src; };
    TComposeForm* F = Open(C.Mode, C.Mode == cmNew ? 0 : Src);
    if (Web(F)) EXPECT_EQ(F->Editor()->AllowsRemoteImages(), C.Loads) << C.Block << C.AllowedForSource << C.Mode;
    delete F;
  }
  SourceImagesAllowed = nullptr;
  Settings->BlockRemoteImages = OldBlock;
}

TEST_F(ComposeWindow, AForwardCarriesTheOriginalsAttachmentsAndHeaderBlock) {
  std::string Id;
  TAccount From;
  From.DisplayName = "Anna";
  From.Email = "anna@x.nl";
  const TAttachmentArray Att = {{0, "begroting.xlsx", "application/octet-stream", "", std::string(3000, 'b')}};
  std::string Raw;
  // The message is built as real mail and parsed back, so the attachment passes through MIME
  // encoding and the store receives both the parsed message and the raw text it came from.
  for (const auto& L : BuildMessage(From, "ik@werk.nl", "piet@y.org", "Begroting", "Zie bijlage.", "", nullptr, Att, "",
                                    "", 3, false, Id, {}))
    Raw += L + "\r\n";
  TMsgFull M;
  ParseRawMail(Raw, M);
  // Account, folder and UID are the store's own and not part of the raw mail, so they are filled
  // in after parsing.
  M.Summary.AccountID = Acc.ID;
  M.Summary.FolderID = S.DB->FolderByKind(Acc.ID, fkInbox);
  M.Summary.UID = "L9";
  const int32_t Src = S.DB->InsertMessage(M, Raw);
  TComposeForm* F = Open(cmForward, Src);
  EXPECT_EQ(F->EdSubject()->Text(), "Fw: Begroting");
  EXPECT_EQ(F->EdTo()->Text(), "") << "a forward starts without recipients";
  ASSERT_EQ(F->MemAtts().size(), 1u);
  EXPECT_EQ(F->MemAtts()[0].FileName, "begroting.xlsx");
  EXPECT_EQ(F->MemAtts()[0].Data, Att[0].Data);
  EXPECT_TRUE(F->AttBar()->isVisible());
  if (Web(F)) {
    const QString Body = BodyText(F);
    EXPECT_NE(Body.indexOf("Van: \"Anna\" <anna@x.nl>\n"), -1) << Body.toStdString() << BodyHtml(F);
    EXPECT_NE(Body.indexOf("Cc: piet@y.org\n"), -1) << Body.toStdString();
    EXPECT_NE(Body.indexOf("Zie bijlage."), -1) << Body.toStdString();
  } else {
    EXPECT_NE(F->QuoteText().find("Van: \"Anna\" <anna@x.nl>\r\n"), std::string::npos) << F->QuoteText();
    EXPECT_NE(F->QuoteText().find("Cc: piet@y.org\r\n"), std::string::npos);
  }
  EXPECT_TRUE(F->InReplyTo().empty()) << "a forward starts no thread";
}

TEST_F(ComposeWindow, ADraftKeepsItsQuoteAndASecondSaveReplacesTheFirst) {
  const int32_t Src = StoreSource();
  WriteFile(Files.File("plan.txt"), "plan");
  TComposeForm* F = Open(cmReply, Src);
  F->AddFiles({Files.File("plan.txt")});
  // The argument is a position counted from 0: the first choice gives Priority() 1, which is
  // checked once the draft is opened again.
  F->PrioClick(0);
  if (Web(F)) {
    ASSERT_TRUE(WaitPage(F));
    F->Editor()->FocusEditor();
    F->Editor()->InsertText("Mijn antwoord");
  }
  int Changes = 0;
  // Counts only calls that name this window as the sender; the comparison adds 1 when it is true
  // and 0 otherwise.
  OnMailStoreChanged = [&](QObject* Sender) { Changes += Sender == F; };
  ASSERT_TRUE(F->SaveDraft());
  EXPECT_EQ(Changes, 1) << "the lists hear of the saved draft";
  // Taken away before the second save, so that save does not add to the count, and before Changes
  // and F go out of scope.
  OnMailStoreChanged = nullptr;
  // After the save the file has moved from Files to MemAtts. Were it in both, the second save
  // would store it twice.
  EXPECT_TRUE(F->Files().empty()) << "saved files travel as stored attachments";
  ASSERT_EQ(F->MemAtts().size(), 1u);
  EXPECT_EQ(F->MemAtts()[0].FileName, "plan.txt");
  ASSERT_TRUE(F->SaveDraft());
  const int32_t Drafts = S.DB->FolderByKind(Acc.ID, fkDrafts);
  // Still one message after two saves: the second replaced the draft instead of adding another.
  EXPECT_EQ(S.DB->Scalar("SELECT COUNT(*) FROM messages WHERE folder_id=:p0", {Drafts}, 0), 1);
  const int32_t Id = F->DraftID();
  delete F;

  TComposeForm* D = Open(cmDraft, Id);
  EXPECT_EQ(D->EdSubject()->Text(), "Re: Offerte");
  EXPECT_EQ(D->Priority(), 1);
  EXPECT_EQ(D->InReplyTo(), "<m1@x.nl>");
  if (Web(D)) {
    // The draft's page comes back whole: what was written and the quote below it.
    const std::string H = BodyHtml(D);
    const size_t Own = H.find("Mijn antwoord"), Quote = H.find("class=\"tovanq\""), Text = H.find("Graag een prijs.");
    ASSERT_NE(Own, std::string::npos) << H;
    EXPECT_TRUE(Own < Quote && Quote < Text) << H;
    EXPECT_FALSE(D->QuoteBar()->isVisible());
  } else {
    EXPECT_TRUE(D->QuoteBar()->isVisible());
  }
  // plan.txt is the only attachment the user made, so it must be the only one to come back; the
  // loop below also makes sure no chip shows a quote part.
  ASSERT_EQ(D->MemAtts().size(), 1u) << "the quote's pseudo-attachments stay out of the strip";
  EXPECT_EQ(D->MemAtts()[0].Data, "plan");
  for (auto* B : D->AttBar()->findChildren<TFlatButton*>()) EXPECT_EQ(B->Caption().indexOf("quote"), -1);
}

TEST_F(ComposeWindow, AMailtoLinkFromASecondStartOpensAFilledComposer) {
  TTempDir Runtime;
  // Gives this test a runtime directory of its own, apart from that of the user's session, until
  // the guard goes out of scope.
  const TEnvGuard Env("XDG_RUNTIME_DIR", Runtime.Path());
  TMainForm Main;
  // The global pointer must lead to this form before the link is queued, and it is cleared at the
  // end because the form lives on this test's stack.
  MainForm = &Main;
  Main.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Main));
  // The link is percent-encoded: %20 has to arrive as a space in the subject and %0D%0A as a line
  // break in the text.
  ASSERT_TRUE(QueueMailto("mailto:anna@x.nl?subject=Uit%20de%20link&body=Hoi%0D%0Adaar"));
  TComposeForm* F = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] {
    for (QWidget* W : QApplication::topLevelWidgets())
      if ((F = qobject_cast<TComposeForm*>(W)) && F->isVisible()) return true;
    return false;
  }, 5000));
  EXPECT_EQ(F->EdTo()->Text(), "anna@x.nl");
  EXPECT_EQ(F->EdSubject()->Text(), "Uit de link");
  EXPECT_TRUE(BodyText(F).startsWith("Hoi\ndaar")) << BodyText(F).toStdString();
  // The composer goes first, while the main form and the runtime directory still exist.
  delete F;
  MainForm = nullptr;
}

TEST_F(ComposeWindow, EveryTextOfTheWindowInEveryLanguage) {
  std::set<std::string> DutchKeys;
  std::vector<std::string> Pieces;  // keys a text is put together from ("Vertalen naar " + language)
  for (const auto& Row : TrText()) {
    DutchKeys.insert(Row[LANG_NL]);
    // Rows ending in a space or an opening bracket are beginnings that get something added at run
    // time, so they are kept apart and matched as prefixes.
    if (!Row[LANG_NL].empty() && (Row[LANG_NL].back() == ' ' || Row[LANG_NL].back() == '(')) Pieces.push_back(Row[LANG_NL]);
  }
  // A text is known if it is a row itself or starts with one of the pieces: "Vertalen naar "
  // covers that text with any language after it.
  auto Known = [&](const std::string& T) {
    return DutchKeys.count(T) || std::any_of(Pieces.begin(), Pieces.end(), [&](const std::string& P) { return T.rfind(P, 0) == 0; });
  };
  const int32_t Src = StoreSource();
  for (int32_t L : {LANG_NL, LANG_FR, LANG_EN, LANG_DE}) {
    CurLangIdx = L;
    // Built after the language is set and never shown: its captions, hints and menus are there
    // once the constructor is done.
    TComposeForm F(nullptr, cmReply, Src, Acc.ID, "");
    std::vector<std::string> Texts;
    for (auto* B : F.findChildren<TFlatButton*>()) {
      // Captions without a space and those with an at sign, such as an account's address, are
      // passed over; hints are all collected. In the menus, size() counts UTF-16 units, so an
      // entry of a single emoji in two units drops out.
      if (!B->Caption().isEmpty() && B->Caption().contains(' ') && !B->Caption().contains('@'))
        Texts.push_back(B->Caption().toStdString());
      if (!B->Hint().isEmpty()) Texts.push_back(B->Hint().toStdString());
    }
    for (QMenu* M : F.findChildren<QMenu*>())
      for (QAction* A : M->actions())
        if (!A->isSeparator() && !A->text().contains('@') && A->text().size() > 2) Texts.push_back(NoAmp(A->text()).toStdString());
    // Guards against a lookup that finds next to nothing, which would let the loop below pass
    // without testing anything.
    ASSERT_GT(Texts.size(), 40u);
    for (const auto& T : Texts) {
      // In Dutch each text must have its row. In another language a text fails only if it is a
      // Dutch row whose translation differs from it, so words spelled the same in both languages
      // pass.
      if (L == LANG_NL) EXPECT_TRUE(Known(T)) << "no row: " << T;
      else EXPECT_FALSE(DutchKeys.count(T) && TRIn(L, T) != T) << LangCodes[L] << ": Dutch left: " << T;
    }
  }
  CurLangIdx = LANG_NL;
}

TEST_F(ComposeWindow, TranslatingTheTextKeepsSubjectPrefixesAndCanBeUndone) {
  TTempDir Dir;
  TBackgroundProgram Server("/usr/bin/python3", {SourceDir() + "/tests/servers/fake_translate.py", Dir.Path()}, {},
                            Dir.File("out"), Dir.File("err"));
  // The server writes its port to a file; until that exists the address on the next line cannot be
  // put together. Its error output is shown if it does not start.
  ASSERT_TRUE(WaitUntil([&] { return FileExists(Dir.File("port")); }, 10000)) << ReadFile(Dir.File("err"));
  TEnvGuard Gtx("TOVAN_GTX_URL", "http://127.0.0.1:" + ReadFile(Dir.File("port")) + "/gtx");
  auto OldSource = TranslateConfigSource;
  // Replaced by an empty configuration for this test, and put back at the end because it is
  // shared.
  TranslateConfigSource = [] { return TTranslateConfig{}; };
  Settings->TranslateSubject = true;
  TComposeForm* F = Open();
  F->EdSubject()->SetText("Re: Fw: vraag");
  SetBody(F, "goede morgen\nhoe gaat het");
  F->TranslateTo(2);
  // The service is asked off the interface thread; meanwhile the text takes no input.
  EXPECT_TRUE(F->Translating());
  EXPECT_FALSE(F->EdSubject()->isEnabled());
  ASSERT_TRUE(ProcessUntil([&] { return !F->Translating(); }));
  EXPECT_TRUE(F->EdSubject()->isEnabled());
  EXPECT_EQ(BodyText(F), "GOEDE MORGEN\nHOE GAAT HET");
  // Only "vraag" is translated; both prefixes are put back in front as they were.
  EXPECT_EQ(F->EdSubject()->Text(), "Re: Fw: VRAAG");
  EXPECT_EQ(Settings->TranslateLast, 2);
  F->RestoreOriginal();
  EXPECT_EQ(BodyText(F), "goede morgen\nhoe gaat het");
  EXPECT_EQ(F->EdSubject()->Text(), "Re: Fw: vraag");

  // Only the selection, and the subject stays: the memo translates the selected text, the editor
  // the lines the selection touches.
  if (Web(F)) {
    // Steps to the second text node, the second line, and selects its first three characters,
    // "hoe". The whole line then comes back translated while the first stays, because the editor
    // works by line.
    EditorValue(*F->Editor(), "(function () { var w = document.createTreeWalker(ed, NodeFilter.SHOW_TEXT, null);"
                              " w.nextNode(); var n = w.nextNode(); var r = document.createRange(); r.setStart(n, 0);"
                              " r.setEnd(n, 3); var s = getSelection(); s.removeAllRanges(); s.addRange(r); })()");
    F->TranslateTo(2);
    ASSERT_TRUE(ProcessUntil([&] { return !F->Translating(); }));
    EXPECT_EQ(BodyText(F), "goede morgen\nHOE GAAT HET");
  } else {
    QTextCursor C = F->Body()->textCursor();
    C.setPosition(0);
    // Selects positions 0 to 5, the word "goede"; in the memo just those five characters change.
    C.setPosition(5, QTextCursor::KeepAnchor);
    F->Body()->setTextCursor(C);
    F->TranslateTo(2);
    ASSERT_TRUE(ProcessUntil([&] { return !F->Translating(); }));
    EXPECT_EQ(BodyText(F), "GOEDE morgen\nhoe gaat het");
  }
  EXPECT_EQ(F->EdSubject()->Text(), "Re: Fw: vraag");
  TranslateConfigSource = OldSource;
}

// With TOVAN_SHOTS_DIR set: a new message, formatted text with emoji, a reply with its quote, the
// suggestions and the attachment strip, in Dutch and German, light and dark, saved as pictures for
// looking at them as a user would.
TEST_F(ComposeWindow, ShotsInTwoLanguages) {
  const char* Dir = getenv("TOVAN_SHOTS_DIR");
  if (!Dir) GTEST_SKIP() << "set TOVAN_SHOTS_DIR to save the pictures";
  S.DB->AddContact("Anna de Vries", "anna@example.org", 5);
  S.DB->AddContact("Annelies Bakker-Verhoeven", "annelies.bakker@voorbeeld.nl", 2);
  S.DB->AddContact("Hannah Schmidt", "hannah@beispiel.de", 1);
  Acc.SigImage = "PNG";
  Acc.SigImageName = "logo.png";
  S.DB->SaveAccount(Acc);
  const int32_t Src = StoreSource();
  WriteFile(Files.File("Offerte 2024 - definitief.pdf"), std::string(184000, 'p'));
  WriteFile(Files.File("plattegrond.png"), std::string(920000, 'p'));
  WriteFile(Files.File("notities.txt"), std::string(2100, 't'));
  // The pause lets the window finish painting before it is captured.
  auto Save = [&](QWidget* W, const std::string& Name) {
    QTest::qWait(150);
    W->grab().save(QString::fromStdString(std::string(Dir) + "/" + Name + ".png"));
  };
  const std::string Body = "<div>Beste Anna,</div><div><br></div><div>Hierbij de <b>offerte</b> en de <i>plattegrond</i>."
                           " <span style=\"color: rgb(211, 47, 47);\">Graag voor vrijdag</span> een reactie "
                           "\xf0\x9f\x98\x8a\xf0\x9f\x91\x8d</div><ul><li>de offerte</li><li>de plattegrond</li></ul>"
                           "<div>Groet,</div><div>Ik</div>";
  for (int32_t L : {LANG_NL, LANG_DE})
    for (const char* Theme : {"Licht", "Nachtblauw"}) {
      CurLangIdx = L;
      UseTheme(Theme);
      const std::string Tail = std::string("-") + LangCodes[L] + (std::string(Theme) == "Licht" ? "-light" : "-dark");
      TComposeForm* F = Open();
      ASSERT_TRUE(WaitPage(F));
      Save(F, "compose-new" + Tail);
      F->EdTo()->Edit()->setFocus();
      QTest::keyClicks(F->EdTo()->Edit(), "piet@voorbeeld.nl, ann");
      Save(F, "compose-suggest" + Tail);
      QTest::keyClick(F->EdTo()->Edit(), Qt::Key_Return);
      F->EdSubject()->SetText("Offerte voor de verbouwing");
      if (Web(F)) {
        F->Editor()->SetContent(Body);
        F->Editor()->Flush();
        F->Editor()->FocusEditor();
        // The caret in the bold word: the bar shows bold on.
        EditorValue(*F->Editor(), "(function () { var b = ed.querySelector('b'); var r = document.createRange();"
                                  " r.setStart(b.firstChild, 3); r.collapse(true); getSelection().removeAllRanges();"
                                  " getSelection().addRange(r); })()");
        // Waits for the bar to catch up with the caret; the result is not checked, since it
        // matters only for the picture.
        ProcessUntil([&] { return F->Editor()->CaretState().Bold; }, 3000);
      } else {
        SetBody(F, "Beste Anna,\n\nHierbij de offerte en de plattegrond.\n\nGroet,\nIk\n\n-- \nGroet, Ik");
      }
      Save(F, "compose-formatted" + Tail);
      F->AddFiles({Files.File("Offerte 2024 - definitief.pdf"), Files.File("plattegrond.png"), Files.File("notities.txt")});
      Save(F, "compose-attachments" + Tail);
      // Each language and theme gets newly built windows instead of one that changes while it is
      // open.
      delete F;
      F = Open(cmReply, Src);
      ASSERT_TRUE(WaitPage(F));
      if (Web(F)) {
        PutCaret(*F->Editor(), false);
        F->Editor()->InsertText("Dag Anna,\n\nDe prijs volgt morgen.");
      } else {
        SetBody(F, "Dag Anna,\n\nDe prijs volgt morgen.\n");
      }
      Save(F, "compose-reply" + Tail);
      delete F;
    }
  UseTheme("Licht");
  // At its smallest, with a 14 pt interface font.
  Settings->FontSize = 14;
  ThemeApplication();
  TComposeForm* F = Open(cmReply, Src);
  F->resize(F->minimumSizeHint());
  // The loops leave the language at German, so that is the code in this picture's name.
  Save(F, "compose-smallest-14pt-" + std::string(LangCodes[CurLangIdx]));
  delete F;
  // Settings, theme and language are shared with other tests, so they are set back before this one
  // ends.
  Settings->FontSize = 10;
  ThemeApplication();
  CurLangIdx = LANG_NL;
}

}  // namespace
