// The compose window against the fixture's Postfix and Dovecot, driven through its own handlers:
// what the recipients, the Sent folder, the source's flags and the Drafts folder then hold.
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include "TransportSupport.h"
#include "UiTestSupport.h"
#include "WebEditorSupport.h"
#include "uBranding.h"
#include "uCompose.h"
#include "uLang.h"
#include "uMime.h"
#include "uSettings.h"
#include "uTheme.h"
#include "uWebEditor.h"

namespace {

class ComposeSend : public TransportTest {
protected:
  void SetUp() override {
    TransportTest::SetUp();
    if (IsSkipped()) return;
    CurLangIdx = LANG_NL;
    Settings = new TAppSettings();
    Settings->AutoSaveDraftSec = 0;
    Settings->TimeoutSec = 20;
    OnMailStoreChanged = nullptr;
    OnMarkSourceAnswered = nullptr;
  }
  void TearDown() override {
    std::vector<QPointer<TComposeForm>> Open;
    for (QWidget* W : QApplication::topLevelWidgets())
      if (auto* F = qobject_cast<TComposeForm*>(W)) Open.emplace_back(F);
    for (auto& F : Open) delete F.data();
    // Server operations started by a send end on their own; give them the time to.
    QTest::qWait(300);
    delete Settings;
    Settings = nullptr;
    TransportTest::TearDown();
  }

  // An account that sends through the fixture's Postfix, stored as the window reads it.
  TAccount Sender(const std::string& User) {
    TAccount A = SendAccount(User);
    A.SentFolder = "Sent";
    DB->SaveAccount(A);
    return A;
  }

  TComposeForm* Open(TComposeMode Mode, int32_t Source, int32_t AccountId) {
    TComposeForm* F = OpenCompose(Mode, Source, AccountId, "");
    EXPECT_NE(F, nullptr);
    if (F) EXPECT_TRUE(QTest::qWaitForWindowExposed(F));
    return F;
  }

  // Waits until the window has finished sending: closed (freed) after success.
  static bool WaitClosed(QPointer<TComposeForm>& F, int Ms = 20000) {
    return QTest::qWaitFor([&] {
      QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      return F.isNull();
    }, Ms);
  }

  // The body: the HTML editor where the web view runs, else the plain memo.
  static bool WaitPage(TComposeForm* F) { return !F->Editor() || ProcessUntil([&] { return F->Editor()->PageLoaded(); }, 30000); }
  // Text written at the top of the body, above a quote the editor's page holds.
  static void SetBody(TComposeForm* F, const std::string& Text) {
    if (!F->Editor()) return F->Body()->setPlainText(QString::fromStdString(Text));
    ASSERT_TRUE(WaitPage(F));
    PutCaret(*F->Editor(), false);
    F->Editor()->InsertText(Text);
  }
  static void AppendBody(TComposeForm* F, const std::string& Text) {
    if (!F->Editor()) return F->Body()->appendPlainText(QString::fromStdString(Text));
    ASSERT_TRUE(WaitPage(F));
    F->Editor()->Flush();
    F->Editor()->SetContent(F->Editor()->Html() + "<div>" + HtmlEscape(Text) + "</div>");
  }
  static QString BodyText(TComposeForm* F) {
    if (!F->Editor()) return F->Body()->toPlainText();
    F->Editor()->Flush();
    return QString::fromStdString(F->Editor()->Text());
  }
  // Where typed keys go: the editor's page, or the memo.
  static QWidget* Keys(TComposeForm* F) {
    return F->Editor() ? F->Editor()->Browser()->View()->focusProxy() : static_cast<QWidget*>(F->Body());
  }

  static void Press(QWidget* W, Qt::Key K, Qt::KeyboardModifiers M = Qt::NoModifier) {
    QTest::keyClick(W, K, M);
  }

  // The message of an Inbox sync that has Subject, or 0.
  int32_t StoredId(const std::string& Subject) {
    return static_cast<int32_t>(DB->Scalar("SELECT id FROM messages WHERE subject=:p0", {Subject}, 0));
  }
};

// The files' Maildir flags (the part after ":2,").
std::string FlagsOf(const std::string& File) {
  const size_t P = File.rfind(":2,");
  return P == std::string::npos ? "" : File.substr(P + 3);
}

TEST_F(ComposeSend, AMessageArrivesWithFooterImageAndAttachmentAndTheBccInNoHeader) {
  TAccount A = Sender("cmp1");
  A.SigImage = std::string("\x89PNG\r\n\x1a\nsignature", 17);
  A.SigImageName = "logo.png";
  DB->SaveAccount(A);
  const std::string File = Dir.File("offerte.pdf");
  std::string Pdf = "%PDF-1.4\n";
  for (int I = 0; I < 3000; ++I) Pdf += char(I * 13);
  WriteFile(File, Pdf);

  QPointer<TComposeForm> F = Open(cmNew, 0, A.ID);
  ASSERT_TRUE(F);
  F->EdTo()->Edit()->setText("Ontvanger <cmp2@tovan.test>");
  F->ShowCcBcc();
  F->EdBcc()->Edit()->setText("cmp3@tovan.test");
  F->EdSubject()->Edit()->setText("Offerte met logo");
  const QByteArray Picture = PngData(12, 9, Qt::blue);
  if (F->Editor()) {
    // Typed into the page, with a picture in the text.
    ASSERT_TRUE(WaitPage(F));
    F->Editor()->FocusEditor();
    ASSERT_TRUE(ProcessUntil([&] { return Keys(F) && Keys(F)->hasFocus(); }, 5000));
    ASSERT_TRUE(ProcessUntil([&] { return EditorValue(*F->Editor(), "document.activeElement === ed").toBool(); }, 5000));
    PutCaret(*F->Editor(), false);
    TypeInto(Keys(F), "Hierbij de offerte.");
    F->Editor()->InsertHtml("<div><img src=\"" + BytesToDataUri(Picture, "image/png") + "\"></div>");
  } else {
    F->Body()->setPlainText("Hierbij de offerte.");
  }
  F->AddFiles({File});
  ASSERT_TRUE(F->SendButton()->isVisible());

  // Ctrl+Enter twice in a row, a click on Send and a close while the send runs: one message goes out.
  Keys(F)->setFocus();
  Press(Keys(F), Qt::Key_Return, Qt::ControlModifier);
  EXPECT_TRUE(F->Sending()) << "Ctrl+Enter in the text sends";
  Press(Keys(F), Qt::Key_Return, Qt::ControlModifier);
  F->DoSend();
  ASSERT_TRUE(F);
  EXPECT_TRUE(F->Sending());
  EXPECT_FALSE(F->SendButton()->isEnabled());
  F->close();
  ASSERT_TRUE(F) << "the window waits for the send";
  EXPECT_TRUE(F->isVisible());
  ASSERT_TRUE(WaitClosed(F)) << "closes itself once sent";

  const auto Got = WaitForMail("cmp2", 1);
  ASSERT_EQ(Got.size(), 1u);
  const auto Bcc = WaitForMail("cmp3", 1);
  ASSERT_EQ(Bcc.size(), 1u) << "the Bcc recipient gets it";
  QTest::qWait(500);
  EXPECT_EQ(MaildirFiles("cmp2").size(), 1u) << "exactly one delivery";
  EXPECT_EQ(Got[0].substr(0, Got[0].find("\r\n\r\n")).find("cmp3"), std::string::npos) << "no header names the Bcc";

  TMsgFull M;
  ParseRawMail(Got[0], M);
  EXPECT_EQ(M.Summary.Subject, "Offerte met logo");
  EXPECT_NE(M.BodyText.find("Hierbij de offerte."), std::string::npos);
  EXPECT_NE(M.BodyText.find(BRAND_LINE[0]), std::string::npos) << "the text ends with the footer: " << M.BodyText;
  EXPECT_NE(M.BodyHtml.find(std::string("cid:") + BRAND_CID), std::string::npos);
  std::map<std::string, std::string> Parts;
  for (const auto& Att : M.Attachments) Parts[Att.ContentID.empty() ? Att.FileName : Att.ContentID] = Att.Data;
  EXPECT_EQ(Parts["offerte.pdf"], Pdf);
  EXPECT_EQ(Parts[BRAND_CID], BrandImage());
  if (!TWebEditor::Available()) {
    EXPECT_NE(M.BodyHtml.find("cid:sigimg@tovanmail"), std::string::npos);
    EXPECT_EQ(Parts["sigimg@tovanmail"], A.SigImage);
  } else {
    // The editor's pictures, the signature image among them, travel as inline parts its HTML names.
    auto InlineOf = [&](const std::string& Data) {
      for (const auto& Att : M.Attachments)
        if (Att.Data == Data && !Att.ContentID.empty()) return M.BodyHtml.find("cid:" + Att.ContentID) != std::string::npos;
      return false;
    };
    EXPECT_TRUE(InlineOf(Picture.toStdString())) << M.BodyHtml;
    EXPECT_TRUE(InlineOf(A.SigImage)) << M.BodyHtml;
    EXPECT_EQ(M.BodyHtml.find("data:"), std::string::npos) << "no picture stays a data: address";
    EXPECT_LT(M.BodyHtml.find("Hierbij de offerte."), M.BodyHtml.find("cid:")) << M.BodyHtml;
  }

  // The sent copy: in the store's Sent folder and in the server's.
  const int32_t Sent = DB->FolderByKind(A.ID, fkSent);
  ASSERT_GT(Sent, 0);
  EXPECT_EQ(Count("folder_id=:p0 AND subject='Offerte met logo' AND is_read=1", {Sent}), 1);
  EXPECT_EQ(WaitForMail("cmp1", 1, "Sent").size(), 1u);
  // Every recipient, the Bcc too, is kept as a contact.
  for (const char* Addr : {"cmp2@tovan.test", "cmp3@tovan.test"})
    EXPECT_EQ(DB->Scalar("SELECT COUNT(*) FROM contacts WHERE email=:p0", {std::string(Addr)}, 0), 1) << Addr;
}

TEST_F(ComposeSend, AReplyFlagsTheSourceAnsweredOnItsOwnServerEvenFromAnotherSender) {
  const TAccount Other = Sender("cmp4");
  TAccount Own = Sender("cmp5");
  SeedNewInbox("cmp5", {TestMessage("Vraag over de planning", "vraag@tovan.test", DaysAgo(1),
                                    "Cmp Vier <cmp4@tovan.test>")});
  const auto R = RunSync({Own});
  ASSERT_TRUE(R.Errors.empty()) << R.Errors[0];
  const int32_t Src = StoredId("Vraag over de planning");
  ASSERT_GT(Src, 0);

  QPointer<TComposeForm> F = Open(cmReply, Src, Own.ID);
  ASSERT_TRUE(F);
  EXPECT_EQ(F->EdSubject()->Text(), "Re: Vraag over de planning");
  EXPECT_EQ(F->InReplyTo(), "<vraag@tovan.test>");
  F->SetAccount(Other);  // sent from the other account
  SetBody(F, "Prima, tot dan.");
  F->DoSend();
  ASSERT_TRUE(WaitClosed(F));

  const auto Got = WaitForMail("cmp4", 1);
  ASSERT_EQ(Got.size(), 1u);
  TMsgFull M;
  ParseRawMail(Got[0], M);
  EXPECT_EQ(M.InReplyTo, "<vraag@tovan.test>");
  // The memo quotes line by line; the editor's quote is its page's blockquote.
  EXPECT_NE(M.BodyText.find(TWebEditor::Available() ? "Body of Vraag over de planning" : "> Body of Vraag over de planning"),
            std::string::npos) << M.BodyText;
  EXPECT_LT(M.BodyText.find("Prima, tot dan."), M.BodyText.find("Body of Vraag")) << "the reply above the quote";
  EXPECT_EQ(Count("id=:p0 AND is_answered=1", {Src}), 1);
  ASSERT_TRUE(WaitUntil([&] {
    const auto Files = MaildirFiles("cmp5");
    return Files.size() == 1 && FlagsOf(Files[0]).find('R') != std::string::npos;
  }, 15000)) << "the source's own server marks it answered";

  // A forward marks it forwarded there: Dovecot keeps $Forwarded as a keyword letter of the file.
  F = Open(cmForward, Src, Own.ID);
  ASSERT_TRUE(F);
  F->EdTo()->SetText("cmp4@tovan.test");
  F->DoSend();
  ASSERT_TRUE(WaitClosed(F));
  ASSERT_TRUE(WaitUntil([&] {
    const auto Files = MaildirFiles("cmp5");
    return Files.size() == 1 && ReadFile(MailDir("cmp5") + "/dovecot-keywords").find("$Forwarded") != std::string::npos &&
           FlagsOf(Files[0]).find('a') != std::string::npos;
  }, 15000)) << "the source's own server marks it forwarded";
}

TEST_F(ComposeSend, ADraftSavedReopenedAndSentLeavesDraftsLocallyAndOnTheServer) {
  TAccount A = Sender("cmp6");
  // A draft that came from the server's Drafts folder, and one saved by this window.
  {
    auto C = Login("cmp6");
    ASSERT_EQ(C->CommandWithArg("CREATE ", "Drafts", ""), "OK") << C->ResultString;
    C->Logout();
  }
  Seed("cmp6", "Drafts", {"From: cmp6@tovan.test\r\nTo: cmp7@tovan.test\r\nSubject: Concept van de server\r\n"
                          "Message-ID: <draft@tovan.test>\r\n\r\nNog af te maken\r\n"}, "SD");
  const auto R = RunSync({A}, 0, false, smAll);
  ASSERT_TRUE(R.Errors.empty()) << R.Errors[0];
  const int32_t ServerDraft = StoredId("Concept van de server");
  ASSERT_GT(ServerDraft, 0);

  QPointer<TComposeForm> F = Open(cmNew, 0, A.ID);
  F->EdTo()->Edit()->setText("cmp7@tovan.test");
  F->EdSubject()->Edit()->setText("Eigen concept");
  SetBody(F, "Eerste versie");
  ASSERT_TRUE(F->SaveDraft());
  const int32_t Local = F->DraftID();
  ASSERT_GT(Local, 0);
  F->close();  // saved: no question
  ASSERT_TRUE(WaitClosed(F, 2000));

  for (const int32_t Id : {Local, ServerDraft}) {
    QPointer<TComposeForm> D = Open(cmDraft, Id, 0);
    ASSERT_TRUE(D);
    EXPECT_EQ(D->EdTo()->Text(), "cmp7@tovan.test");
    AppendBody(D, "Klaar.");
    D->DoSend();
    ASSERT_TRUE(WaitClosed(D)) << D->StatusText().toStdString();
    EXPECT_EQ(Count("id=:p0", {Id}), 0) << "the draft is gone from the store";
  }
  EXPECT_EQ(WaitForMail("cmp7", 2).size(), 2u);
  EXPECT_TRUE(WaitUntil([&] { return MaildirFiles("cmp6", "Drafts").empty(); }, 15000)) << "gone from the server's Drafts";
}

TEST_F(ComposeSend, AFailedSendKeepsTheWindowAndSaysWhy) {
  TAccount A = Sender("cmp8");
  A.SmtpPort = 1;  // nothing listens there
  DB->SaveAccount(A);
  QPointer<TComposeForm> F = Open(cmNew, 0, A.ID);
  F->EdTo()->Edit()->setText("cmp2@tovan.test");
  F->EdSubject()->Edit()->setText("Komt niet aan");
  SetBody(F, "Mijn tekst");
  QString Text, Title;
  const auto Box = AnswerNextBox(QMessageBox::Ok, &Text, &Title);
  F->DoSend();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !Box.Pending(); }, 20000));
  ASSERT_TRUE(F);
  EXPECT_EQ(Title, "Verzenden mislukt");
  EXPECT_NE(Text.indexOf("Controleer de SMTP-instellingen van dit account."), -1) << Text.toStdString();
  EXPECT_GT(Text.indexOf("Controleer"), 4) << "the reason comes first: " << Text.toStdString();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !F->Sending(); }, 2000));
  EXPECT_TRUE(F->isVisible());
  EXPECT_EQ(BodyText(F).trimmed(), "Mijn tekst");
  EXPECT_TRUE(F->SendButton()->isEnabled());
  EXPECT_EQ(F->StatusText(), "Verzenden mislukt.");
}

}  // namespace
