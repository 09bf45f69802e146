// The accounts dialog driven as a user drives it: port rules, presets, the e-mail field's fill-in,
// saving and deleting against a real store, the signature image, and a connection test abandoned.
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QTest>

#include "UiTestSupport.h"
#include "uAccountsForm.h"
#include "uOAuth.h"
#include "uLang.h"
#include "uTheme.h"

namespace {

// Each test gets a new instance, so it starts with an empty store, default settings and no dialog
// until it calls Open or OpenWithNewAccount. The helpers then find the dialog's widgets by object
// name and act on them directly, and the results are read back from the widgets, from Form or from
// the store.
class AccountsFormTest : public ::testing::Test {
protected:
  // Must stay declared before Form. Members are destroyed in reverse order, so the dialog goes
  // first, while MailDB and Settings still point at live objects.
  TUiStore Store;
  std::unique_ptr<TAccountsForm> Form;

  // Several tests compare with literal Dutch text such as "Nieuw account", and CurLangIdx is a
  // global that OAuthPagePictures changes, so the language is set again before each test.
  void SetUp() override { CurLangIdx = LANG_NL; }
  void Open() {
    Form = std::make_unique<TAccountsForm>();
    Form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
  }
  // The added account exists only in the dialog's own list; it gets a row in the store when it is
  // saved.
  void OpenWithNewAccount() {
    Open();
    Form->AddClick();
  }

  // Looks through all descendants for one whose object name and type both match. A miss records a
  // failure and returns null without ending the test, so Name must be exactly what the dialog gave
  // the widget.
  template <class T>
  T* Get(const char* Name) {
    T* W = Form->findChild<T*>(Name);
    EXPECT_NE(W, nullptr) << Name;
    return W;
  }
  TInputBox* Box(const char* Name) { return Get<TInputBox>(Name); }
  std::string Text(const char* Name) { return Box(Name)->Text().toStdString(); }
  // Replaces the whole text instead of adding to it, and moves no focus. Whatever the dialog does
  // on leaving the e-mail field therefore needs a separate LeaveEmailField.
  void Type(const char* Name, const std::string& S) { Box(Name)->Edit()->setText(QString::fromStdString(S)); }
  void Choose(const char* Name, int Index) {
    QObject Entry;  // the menu entry the user clicks carries its index
    SetItemId(&Entry, Index);
    Get<TFlatCombo>(Name)->ItemClick(&Entry);
  }
  // Sends the focus-out event straight to the e-mail edit, so its handling is done when this
  // returns and the window need not be active.
  void LeaveEmailField() {
    QFocusEvent E(QEvent::FocusOut);
    QApplication::sendEvent(Box("FEdEmail")->Edit(), &E);
  }
  // A widget on a hidden tab page counts as not visible, so a test has to click the right FTab
  // button first. The assertion leaves only this helper: the test goes on after the recorded
  // failure.
  void Click(const char* Name) {
    TFlatButton* B = Get<TFlatButton>(Name);
    ASSERT_TRUE(B->isVisible()) << Name << " is not on screen";
    QTest::mouseClick(B, Qt::LeftButton);
  }
  // Saves and answers whatever box the save shows; returns its text (empty when none came).
  QString SaveAnswering() {
    QString Msg;
    // Armed before the click, because a modal box keeps Click from returning until something
    // answers it. If the save shows no box, the waiting timer is deleted on return and cannot
    // answer a later box by mistake.
    const auto Answer = AnswerNextBox(QMessageBox::Ok, &Msg);
    Click("FBtnSave");
    return Msg;
  }
};

}  // namespace

TEST_F(AccountsFormTest, SecurityChoicesSetTheirOwnServersPort) {
  OpenWithNewAccount();
  // The rows form one sequence, each starting from the state the last one left. With security at
  // none, ipPOP3 gives 110; secSSL then gives 995 because the protocol is still POP3; going back
  // to ipIMAP with SSL still chosen gives 993.
  struct {
    const char* Combo;
    int Index;
    const char* Field;
    const char* Want;
  } Steps[] = {
      {"FInSec", secSTARTTLS, "FEdInPort", "143"}, {"FInSec", secSSL, "FEdInPort", "993"},
      {"FInSec", secNone, "FEdInPort", "143"},     {"FInProto", ipPOP3, "FEdInPort", "110"},
      {"FInSec", secSSL, "FEdInPort", "995"},      {"FInProto", ipIMAP, "FEdInPort", "993"},
      {"FSmtpSec", secSSL, "FEdSmtpPort", "465"},  {"FSmtpSec", secSTARTTLS, "FEdSmtpPort", "587"},
      {"FSmtpSec", secNone, "FEdSmtpPort", "25"},
  };
  for (const auto& S : Steps) {
    Choose(S.Combo, S.Index);
    EXPECT_EQ(Text(S.Field), S.Want) << S.Combo << " " << S.Index;
  }
  // Controls that mean nothing for the choice are greyed out.
  Choose("FInProto", ipPOP3);
  EXPECT_TRUE(Get<TToggleSwitch>("FSwPopLeave")->isEnabled());
  EXPECT_FALSE(Get<TToggleSwitch>("FSwSaveSent")->isEnabled());
  Choose("FInProto", ipIMAP);
  EXPECT_FALSE(Get<TToggleSwitch>("FSwPopLeave")->isEnabled());
  EXPECT_TRUE(Get<TToggleSwitch>("FSwSaveSent")->isEnabled());
  // Relies on SMTP authentication being on in a new account: the first click switches it off and
  // greys the password, the second switches it on again.
  Get<TToggleSwitch>("FSwSmtpAuth")->Click();
  EXPECT_FALSE(Box("FEdSmtpPass")->isEnabled());
  Get<TToggleSwitch>("FSwSmtpAuth")->Click();
  EXPECT_TRUE(Box("FEdSmtpPass")->isEnabled());

  // A port typed by hand stays when only the other server's security changes.
  Type("FEdInPort", "1143");
  Type("FEdSmtpPort", "2525");
  // A change of security does overwrite the port of its own server, even one typed by hand: 2525
  // becomes 465 here, while 1143 on the incoming side stays. The second half checks the same the
  // other way round.
  Choose("FSmtpSec", secSSL);
  EXPECT_EQ(Text("FEdInPort"), "1143");
  EXPECT_EQ(Text("FEdSmtpPort"), "465");
  Type("FEdSmtpPort", "2525");
  Choose("FInSec", secSTARTTLS);
  EXPECT_EQ(Text("FEdSmtpPort"), "2525");
  EXPECT_EQ(Text("FEdInPort"), "143");
}

TEST_F(AccountsFormTest, APortThatIsNoNumberIsSavedAsTheDefault) {
  OpenWithNewAccount();
  Type("FEdEmail", "jan@voorbeeld.nl");
  // Text that is no number, 70000 (above the highest port, 65535), 0, a negative number and an
  // empty field all fall back to the defaults 993 and 587. Blanks around a good number are
  // dropped, so " 1993 " is saved as 1993.
  struct {
    const char *In, *Smtp;
    int32_t WantIn, WantSmtp;
  } Cases[] = {{"abc", "x1", 993, 587}, {"70000", "0", 993, 587}, {" 1993 ", "2525", 1993, 2525}, {"", "-25", 993, 587}};
  // All rounds use the same dialog and account, so after the first save the later ones update that
  // account and at(0) reads it back.
  for (const auto& C : Cases) {
    Type("FEdInPort", C.In);
    Type("FEdSmtpPort", C.Smtp);
    EXPECT_TRUE(SaveAnswering().isEmpty());
    const TAccount A = Store.DB->LoadAccounts(false).at(0);
    EXPECT_EQ(A.InPort, C.WantIn) << C.In;
    EXPECT_EQ(A.SmtpPort, C.WantSmtp) << C.Smtp;
    EXPECT_EQ(Text("FEdInPort"), std::to_string(C.WantIn)) << "the field shows what was saved";
    EXPECT_EQ(Text("FEdSmtpPort"), std::to_string(C.WantSmtp));
  }
}

TEST_F(AccountsFormTest, EachPresetFillsItsServersAndManualChangesNothing) {
  OpenWithNewAccount();
  const char* const Fields[] = {"FEdName",     "FEdDisplay",  "FEdEmail",   "FEdInHost",  "FEdInPort",
                                "FEdInUser",   "FEdInPass",   "FEdSmtpHost", "FEdSmtpPort", "FEdSmtpUser"};
  // Joins the fields, combo positions and switches into one string, so that a single comparison
  // shows whether anything moved. FProvider is left out because choosing "Handmatig" changes that
  // one itself.
  auto Snapshot = [&] {
    std::string S;
    for (const char* F : Fields) S += Text(F) + "|";
    for (const char* C : {"FInProto", "FInSec", "FSmtpSec"}) S += std::to_string(Get<TFlatCombo>(C)->ItemIndex()) + "|";
    for (const char* W : {"FSwSmtpAuth", "FSwSaveSent", "FSwPopLeave", "FSwEnabled"})
      S += Get<TToggleSwitch>(W)->Checked() ? "1" : "0";
    return S;
  };
  for (int I = 1; I <= ProviderPresetCount; ++I) {
    const TProviderPreset& P = ProviderPresets[I - 1];
    // Puts in values that differ from what the preset should set, such as POP3, an old host and
    // authentication off. Otherwise a value left by the previous round could pass for one the
    // preset filled in. The name and user are there to show that a preset leaves them alone.
    Type("FEdName", "Werk");
    Type("FEdInUser", "jan");
    Type("FEdInHost", "old.example");
    Type("FEdInPort", "1");
    Choose("FInProto", ipPOP3);
    Get<TToggleSwitch>("FSwSmtpAuth")->SetChecked(false);
    Get<TToggleSwitch>("FSwSaveSent")->SetChecked(true);
    Choose("FProvider", I);
    EXPECT_EQ(Get<TFlatCombo>("FInProto")->ItemIndex(), ipIMAP) << P.Caption;
    EXPECT_EQ(Text("FEdInHost"), P.InHost);
    EXPECT_EQ(Get<TFlatCombo>("FInSec")->ItemIndex(), secSSL);
    EXPECT_EQ(Text("FEdInPort"), "993");
    EXPECT_EQ(Text("FEdSmtpHost"), P.SmtpHost);
    EXPECT_EQ(Get<TFlatCombo>("FSmtpSec")->ItemIndex(), P.SmtpSecurity);
    EXPECT_EQ(Text("FEdSmtpPort"), std::to_string(P.SmtpPort));
    EXPECT_TRUE(Get<TToggleSwitch>("FSwSmtpAuth")->Checked());
    // Gmail files a copy of each message sent through its SMTP server by itself, so saving one as
    // well would give duplicates; its preset has to switch off what was switched on above.
    EXPECT_EQ(Get<TToggleSwitch>("FSwSaveSent")->Checked(), std::string(P.Caption) != "Gmail") << P.Caption;
    EXPECT_EQ(Text("FEdName"), "Werk");
    EXPECT_EQ(Text("FEdInUser"), "jan");
    const std::string Before = Snapshot();
    Choose("FProvider", 0);  // "Handmatig"
    EXPECT_EQ(Snapshot(), Before) << P.Caption;
  }
  // One host per preset, in the order of ProviderPresets: a preset that is added or moved needs
  // the same change here. Position 3, checked separately below, is the Yahoo entry.
  const std::string Smtp[] = {"smtp.gmail.com", "smtp-mail.outlook.com", "smtp.office365.com", "smtp.mail.yahoo.com",
                              "smtp.mail.me.com", "mail.gmx.net"};
  for (int I = 0; I < ProviderPresetCount; ++I) EXPECT_EQ(ProviderPresets[I].SmtpHost, Smtp[I]);
  EXPECT_EQ(ProviderPresets[3].SmtpSecurity, secSSL);
  EXPECT_EQ(ProviderPresets[3].SmtpPort, 465);
}

TEST_F(AccountsFormTest, LeavingTheEmailFieldFillsOnlyWhatIsEmpty) {
  OpenWithNewAccount();
  // The starting name counts as not filled in: the address replaces it below, whereas "Werk",
  // typed by hand, stays.
  EXPECT_EQ(Text("FEdName"), TR("Nieuw account"));
  // The blanks around the address are dropped before it is used as user and name, and the part
  // after the @ gives the hosts: voorbeeld.nl becomes imap.voorbeeld.nl and smtp.voorbeeld.nl.
  Type("FEdEmail", " jan@voorbeeld.nl ");
  LeaveEmailField();
  EXPECT_EQ(Text("FEdInUser"), "jan@voorbeeld.nl");
  EXPECT_EQ(Text("FEdName"), "jan@voorbeeld.nl");
  EXPECT_EQ(Text("FEdInHost"), "imap.voorbeeld.nl");
  EXPECT_EQ(Text("FEdSmtpHost"), "smtp.voorbeeld.nl");

  // Filled fields stay; with the incoming host known, the hosts stay too.
  Type("FEdInUser", "jan");
  Type("FEdName", "Werk");
  Type("FEdEmail", "piet@elders.org");
  LeaveEmailField();
  EXPECT_EQ(Text("FEdInUser"), "jan");
  EXPECT_EQ(Text("FEdName"), "Werk");
  EXPECT_EQ(Text("FEdInHost"), "imap.voorbeeld.nl");

  // An empty incoming host comes from the domain; an SMTP host the user typed is kept.
  Type("FEdInHost", "");
  Type("FEdSmtpHost", "relay.example");
  LeaveEmailField();
  EXPECT_EQ(Text("FEdInHost"), "imap.elders.org");
  EXPECT_EQ(Text("FEdSmtpHost"), "relay.example");
  // Blanks only count as empty.
  Type("FEdInHost", "");
  Type("FEdSmtpHost", "  ");
  LeaveEmailField();
  EXPECT_EQ(Text("FEdSmtpHost"), "smtp.elders.org");
}

TEST_F(AccountsFormTest, SaveStopsAtAnAccountWithoutAValidAddressAndNamesIt) {
  OpenWithNewAccount();
  Type("FEdEmail", "een@voorbeeld.nl");
  Form->AddClick();
  Type("FEdName", "Tweede");
  Type("FEdEmail", "geen-adres");
  Form->AddClick();
  Type("FEdEmail", "drie@voorbeeld.nl");
  const QString Msg = SaveAnswering();
  EXPECT_EQ(Msg.toStdString(), TR("Vul een geldig e-mailadres in voor \"") + "Tweede\".");
  EXPECT_EQ(Store.Count("accounts"), 1) << "the first was saved, nothing after the second";
  EXPECT_TRUE(Form->AccountsChanged) << "the main window must reload the account that was saved";
  // The third account was on screen when Save was clicked; the dialog went back to index 1, the
  // one it refused.
  EXPECT_EQ(Form->Current(), 1);
  EXPECT_EQ(Get<QListWidget>("FList")->currentRow(), 1);

  // Goes into the second account without a click in the list, since the failed save selected it.
  // The count of 3 afterwards also shows that the first account was updated and not inserted a
  // second time.
  Type("FEdEmail", "twee@voorbeeld.nl");
  EXPECT_TRUE(SaveAnswering().isEmpty());
  EXPECT_EQ(Store.Count("accounts"), 3);
  EXPECT_EQ(Get<QLabel>("FTestLbl")->text().toStdString(), TR("✓ Opgeslagen"));
  for (const auto& A : Form->Accounts()) EXPECT_GT(A.ID, 0) << A.Email;
}

TEST_F(AccountsFormTest, ASaveThatFailsPartwayReportsTheChangeAndTheAccount) {
  // The trigger refuses an UPDATE, not an INSERT, so the new account's row is already in the table
  // when its save fails. A count of 1 afterwards therefore means that row was taken out again.
  Store.DB->Exec("CREATE TRIGGER refuse BEFORE UPDATE ON accounts WHEN NEW.name='Kapot' "
                 "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END");
  OpenWithNewAccount();
  Type("FEdEmail", "een@voorbeeld.nl");
  Form->AddClick();
  Type("FEdName", "Kapot");
  Type("FEdEmail", "kapot@voorbeeld.nl");
  const QString Msg = SaveAnswering();
  EXPECT_TRUE(Msg.contains("\"Kapot\"")) << Msg.toStdString();
  EXPECT_TRUE(Msg.contains("refused by the test")) << Msg.toStdString();
  EXPECT_TRUE(Form->AccountsChanged);
  EXPECT_EQ(Store.Count("accounts"), 1);
  // An ID of 0 marks an account that has no row yet. Had the dialog kept the ID of the row that
  // was rolled back, the next save would update a row that does not exist.
  EXPECT_EQ(Form->Accounts()[1].ID, 0) << "the failed insert was rolled back: a retry inserts again";
}

TEST_F(AccountsFormTest, DeletingANeverSavedAccountTouchesNoStoreRow) {
  TAccount Kept = NewAccountRecord(0, "Bewaard");
  Kept.Email = "bewaard@voorbeeld.nl";
  Store.DB->SaveAccount(Kept);
  // The baseline for both deletions: dropping the unsaved account must leave this number as it is,
  // and dropping the saved one must bring it to 0.
  const int64_t Folders = Store.Count("folders");
  Open();
  Form->AddClick();
  ASSERT_EQ(Form->Accounts().size(), 2u);
  QString Msg;
  auto Answer = AnswerNextBox(QMessageBox::Yes, &Msg);
  Click("FBtnDel");
  // No longer pending means the question really appeared and was answered before the account went.
  EXPECT_FALSE(Answer.Pending());
  EXPECT_TRUE(Msg.contains("Nieuw account")) << Msg.toStdString();
  EXPECT_TRUE(Msg.contains(QString::fromStdString(TR("(Berichten op de server blijven bewaard.)"))));
  EXPECT_EQ(Form->Accounts().size(), 1u);
  EXPECT_EQ(Store.Count("accounts"), 1);
  EXPECT_EQ(Store.Count("folders"), Folders);

  // A saved one goes from the store at once, without Save; answering No keeps it.
  {
    // The saved account is the current one now that the unsaved one is gone. Each answer lives in
    // its own block, so an unused No cannot reply to the question meant for Yes.
    const auto No = AnswerNextBox(QMessageBox::No);
    Click("FBtnDel");
  }
  EXPECT_EQ(Store.Count("accounts"), 1);
  {
    const auto Yes = AnswerNextBox(QMessageBox::Yes);
    Click("FBtnDel");
  }
  EXPECT_EQ(Store.Count("accounts"), 0);
  EXPECT_EQ(Store.Count("folders"), 0);
  EXPECT_TRUE(Form->AccountsChanged);
  EXPECT_EQ(Form->Current(), -1);
}

TEST_F(AccountsFormTest, ClosingWithoutSaveDiscardsEditsAndASwatchSetsTheColour) {
  TAccount A = NewAccountRecord(0, "Werk");
  A.Email = "werk@voorbeeld.nl";
  Store.DB->SaveAccount(A);
  Open();
  Type("FEdName", "Anders");
  Click("FSwatch3");
  EXPECT_EQ(Get<TFlatButton>("FBtnColor")->SwatchColor(), LabelColor(3));
  // The new name and colour exist only in the dialog, unlike a deletion, which reaches the store
  // at once. Closing therefore leaves "Werk" in the store and AccountsChanged false.
  Click("FBtnClose");
  EXPECT_EQ(Form->result(), QDialog::Rejected);
  EXPECT_FALSE(Form->AccountsChanged);
  EXPECT_EQ(Store.DB->LoadAccounts(false).at(0).Name, "Werk");
}

TEST_F(AccountsFormTest, SignatureImageIsKeptEvenWhenItCannotBePreviewed) {
  OpenWithNewAccount();
  Type("FEdEmail", "jan@voorbeeld.nl");
  // Wider than the preview's limit of 620 but lower than its 110, so the width check below passes
  // only if the picture was scaled down.
  QImage Img(800, 100, QImage::Format_RGB32);
  Img.fill(Qt::red);
  const std::string Png = Store.Dir.File("logo.png");
  ASSERT_TRUE(Img.save(QString::fromStdString(Png)));
  ASSERT_TRUE(Form->UseSignatureImageFile(QString::fromStdString(Png)));
  const QString Lbl = Get<QLabel>("FSigImgLbl")->text();
  EXPECT_TRUE(Lbl.startsWith("logo.png  ·  ")) << Lbl.toStdString();
  const QPixmap Shown = Get<QLabel>("FSigPreview")->pixmap();
  EXPECT_FALSE(Shown.isNull());
  EXPECT_LE(Shown.width(), 620);
  EXPECT_LE(Shown.height(), 110);

  // The file starts with a GIF signature but holds no picture. It must be accepted all the same,
  // with a note in the label, and its bytes must come back from the store unchanged.
  const std::string Junk = Store.Dir.File("broken.gif");
  WriteFile(Junk, "GIF89a but not really");
  ASSERT_TRUE(Form->UseSignatureImageFile(QString::fromStdString(Junk)));
  EXPECT_TRUE(Get<QLabel>("FSigImgLbl")->text().endsWith(QString::fromStdString(TR("  (voorbeeld niet beschikbaar)"))));
  EXPECT_TRUE(SaveAnswering().isEmpty());
  const TAccount A = Store.DB->LoadAccounts(false).at(0);
  EXPECT_EQ(A.SigImage, "GIF89a but not really");
  EXPECT_EQ(A.SigImageName, "broken.gif");

  Click("FTab3");
  Click("FBtnSigImgClear");
  EXPECT_EQ(Get<QLabel>("FSigImgLbl")->text().toStdString(), TR("Geen afbeelding"));
}

TEST_F(AccountsFormTest, AConnectionTestKeepsTheDialogResponsiveAndCanBeAbandoned) {
  // A server that takes the connection and never greets: the test waits on it.
  TSilentPeer Peer;
  ASSERT_GT(Peer.Port(), 0);

  OpenWithNewAccount();
  Type("FEdEmail", "jan@voorbeeld.nl");
  Type("FEdInHost", "127.0.0.1");
  // Has to come before the port is typed: choosing a security overwrites the port, and the other
  // order would leave 143 in place of the peer's port.
  Choose("FInSec", secNone);
  Type("FEdInPort", std::to_string(Peer.Port()));
  Type("FEdSmtpHost", "127.0.0.1");
  Type("FEdSmtpPort", "1");
  Click("FBtnTest");
  EXPECT_TRUE(Form->Testing());
  EXPECT_EQ(Get<QLabel>("FTestLbl")->text().toStdString(), TR("Bezig met testen…"));
  EXPECT_FALSE(Get<TFlatButton>("FBtnTest")->isEnabled()) << "one test at a time";
  EXPECT_EQ(RunningConnectionTests(), 1);

  bool Ticked = false;
  QTimer::singleShot(50, [&] { Ticked = true; });
  QTest::qWait(200);
  EXPECT_TRUE(Ticked) << "the event loop runs while the server is silent";
  Type("FEdName", "Nog bewerkbaar");
  EXPECT_EQ(Text("FEdName"), "Nog bewerkbaar");

  // The order matters. The dialog is destroyed while the worker still waits on the silent peer, so
  // the worker finishes when there is no dialog left to report to, and the running count must
  // still drop to 0.
  Form.reset();  // the user closes the dialog mid-test
  Peer.Close();  // the server goes away: the worker finishes now
  WaitForConnectionTests();
  EXPECT_EQ(RunningConnectionTests(), 0);
}

namespace {

// The Google entry with a client id for the length of a test, as a build that registered one has it.
struct TGoogleClient {
  // Copied before the constructor body registers the changed entry, so the destructor can put the
  // old one back. A "google" entry must already exist, because the result of the look-up is
  // dereferenced.
  TOAuthProvider Saved = *FindOAuthProvider("google");
  explicit TGoogleClient(const std::string& Id) {
    TOAuthProvider P = Saved;
    P.ClientId = Id;
    RegisterOAuthProvider(P);
  }
  ~TGoogleClient() { RegisterOAuthProvider(Saved); }
};

}  // namespace

TEST_F(AccountsFormTest, OAuthReplacesThePasswordRowAndSaysWhenNoClientIdIsSet) {
  // Sets an empty id explicitly, so the outcome does not depend on whether the build registered
  // one.
  TGoogleClient NoClient("");
  OpenWithNewAccount();
  Click("FTab1");
  EXPECT_TRUE(Box("FEdInPass")->isVisible());
  EXPECT_FALSE(Get<TFlatButton>("FBtnSignIn")->isVisible());
  Choose("FAuthKind", 1);
  EXPECT_FALSE(Box("FEdInPass")->isVisible());
  EXPECT_TRUE(Get<TFlatButton>("FBtnSignIn")->isVisible());
  EXPECT_FALSE(Get<TFlatButton>("FBtnSignIn")->isEnabled()) << "no client id: nothing to sign in with";
  EXPECT_TRUE(Get<QLabel>("FNoClientLbl")->isVisible());
  EXPECT_NE(Get<QLabel>("FNoClientLbl")->text().toStdString().find("client-id"), std::string::npos);
  EXPECT_EQ(Get<QLabel>("FSignInLbl")->text().toStdString(), TR("Niet aangemeld"));
  Choose("FAuthKind", 0);
  EXPECT_TRUE(Box("FEdInPass")->isVisible());
}

TEST_F(AccountsFormTest, PresetsChooseOAuthWhereTheProviderNeedsItAndSaveNoPasswordThen) {
  struct {
    int Preset;  // 1-based entry of the quick set-up list
    const char* GoogleClient;
    // Preset 1 chooses OAuth only when Google has a client id and otherwise stays with a password.
    // Presets 2 and 3 choose OAuth even without a Google id, and preset 4 keeps the password.
    int WantKind;
  } Cases[] = {{1, "", 0}, {1, "g-client", 1}, {2, "", 1}, {3, "", 1}, {4, "", 0}};
  for (const auto& C : Cases) {
    TGoogleClient Client(C.GoogleClient);
    OpenWithNewAccount();
    Type("FEdEmail", "jan@voorbeeld.nl");
    Type("FEdInPass", "geheim");
    Choose("FProvider", C.Preset);
    EXPECT_EQ(Get<TFlatCombo>("FAuthKind")->ItemIndex(), C.WantKind) << ProviderPresets[C.Preset - 1].Caption;
    EXPECT_TRUE(SaveAnswering().isEmpty());
    TAccountArray Saved = Store.DB->LoadAccounts(false);
    ASSERT_FALSE(Saved.empty());
    // The store keeps the accounts of earlier rounds, so the one just saved is the last.
    EXPECT_EQ(Saved.back().AuthKind, C.WantKind ? akOAuth : akPassword);
    EXPECT_EQ(Saved.back().InPass.empty(), C.WantKind == 1) << "an OAuth account keeps no password";
    if (C.WantKind) EXPECT_EQ(Saved.back().OAuthProvider, C.Preset == 1 ? "google" : "microsoft");
    // Destroys the dialog while Client still holds its entry in place; the next round then opens a
    // new dialog under its own client id.
    Form.reset();
  }
}

TEST_F(AccountsFormTest, SignInWaitsVisiblyForTheBrowserAndCanBeCancelled) {
  TGoogleClient Client("g-client");
  OpenWithNewAccount();
  Type("FEdEmail", "jan@voorbeeld.nl");
  LeaveEmailField();
  Click("FTab1");
  Choose("FAuthKind", 1);
  std::string Opened;
  // Takes the place of the real browser and must be set before the sign-in starts. Returning true
  // reports that the page was opened, so the dialog goes on waiting.
  Form->OpenBrowser = [&](const QString& Url) {
    Opened = Url.toStdString();
    return true;
  };
  Click("FBtnSignIn");
  ASSERT_TRUE(Form->SigningIn());
  // The address may arrive after the click has returned, so this runs the event loop for up to 100
  // times 20 ms, about two seconds.
  for (int I = 0; I < 100 && Opened.empty(); ++I) QTest::qWait(20);
  // Searching backwards from position 0 can match only at the very start, so this tests for a
  // prefix and gives 0 when the address begins with it.
  EXPECT_EQ(Opened.rfind("https://accounts.google.com/o/oauth2/v2/auth?response_type=code&client_id=g-client", 0), 0u)
      << Opened;
  // The redirect is matched up to %3A, the encoded colon, and state up to its equals sign, which
  // leaves the port and the state value open.
  for (const char* Part : {"redirect_uri=http%3A%2F%2F127.0.0.1%3A", "code_challenge_method=S256",
                           "login_hint=jan%40voorbeeld.nl", "&state="})
    EXPECT_NE(Opened.find(Part), std::string::npos) << Part;
  EXPECT_EQ(Get<QLabel>("FSignInLbl")->text().toStdString(), TR("Wachten op de browser… Meld je daar aan."));
  EXPECT_TRUE(Get<TFlatButton>("FBtnSignInCancel")->isVisible());
  EXPECT_FALSE(Get<TFlatButton>("FBtnSave")->isEnabled());
  EXPECT_FALSE(Get<TFlatButton>("FBtnSignIn")->isEnabled());

  Click("FBtnSignInCancel");
  // Cancelling takes effect only once the sign-in has wound up, so the test allows it up to 250
  // times 20 ms, five seconds, before it checks that the buttons are back.
  for (int I = 0; I < 250 && Form->SigningIn(); ++I) QTest::qWait(20);
  EXPECT_FALSE(Form->SigningIn());
  EXPECT_EQ(Get<QLabel>("FSignInLbl")->text().toStdString(), TR("Aanmelden geannuleerd."));
  EXPECT_FALSE(Get<TFlatButton>("FBtnSignInCancel")->isVisible());
  EXPECT_TRUE(Get<TFlatButton>("FBtnSave")->isEnabled());
  EXPECT_TRUE(Get<TFlatButton>("FBtnSignIn")->isEnabled());
  EXPECT_TRUE(Form->Accounts().back().OAuth.Refresh.empty());
}

TEST_F(AccountsFormTest, ClosingTheDialogDuringASignInEndsIt) {
  TGoogleClient Client("g-client");
  OpenWithNewAccount();
  Type("FEdEmail", "jan@voorbeeld.nl");
  Click("FTab1");
  Choose("FAuthKind", 1);
  Form->OpenBrowser = [](const QString&) { return true; };
  Click("FBtnSignIn");
  // Waits until the sign-in is really running; closing the dialog earlier would let the final
  // count of 0 pass without anything having been ended.
  for (int I = 0; I < 50 && RunningSignIns() == 0; ++I) QTest::qWait(20);
  EXPECT_EQ(RunningSignIns(), 1);
  Form.reset();
  for (int I = 0; I < 250 && RunningSignIns() > 0; ++I) QTest::qWait(20);
  EXPECT_EQ(RunningSignIns(), 0);
}

// With TOVAN_SHOTS_DIR set: the incoming page with OAuth chosen, waiting for the browser (a
// provider with a client id) and without a client id, in French and German.
TEST_F(AccountsFormTest, OAuthPagePictures) {
  const char* Dir = getenv("TOVAN_SHOTS_DIR");
  if (!Dir) GTEST_SKIP() << "set TOVAN_SHOTS_DIR to save the pictures";
  // Gives an id to the Google entry only. Preset 2 signs in with another provider, whose entry
  // stays as registered, so its "no-client-id" picture depends on that entry having none.
  TGoogleClient Client("g-client");
  for (int32_t L : {LANG_FR, LANG_DE}) {
    CurLangIdx = L;
    struct {
      int Preset;
      const char* Name;
      bool SignIn;
    } Shots[] = {{1, "waiting", true}, {2, "no-client-id", false}};
    for (const auto& S : Shots) {
      OpenWithNewAccount();
      Type("FEdEmail", "piet.jansen@example.org");
      LeaveEmailField();
      Choose("FProvider", S.Preset);
      Click("FTab1");
      Form->OpenBrowser = [](const QString&) { return true; };
      if (S.SignIn) Click("FBtnSignIn");
      QTest::qWait(150);
      const std::string File = std::string(Dir) + "/accounts-oauth-" + S.Name + "-" + LangCodes[L] + ".png";
      EXPECT_TRUE(Form->grab().save(QString::fromStdString(File))) << File;
      // The sign-in is cancelled and waited for before the dialog goes, so that none runs on into
      // the next picture. Where none was started, the loop below ends at once.
      if (S.SignIn) Click("FBtnSignInCancel");
      for (int I = 0; I < 250 && Form->SigningIn(); ++I) QTest::qWait(20);
      Click("FTab2");
      if (!S.SignIn)
        EXPECT_TRUE(Form->grab().save(QString::fromStdString(std::string(Dir) + "/accounts-oauth-outgoing-" + LangCodes[L] + ".png")));
      Form.reset();
    }
  }
  // CurLangIdx outlives this fixture, so it is put back for tests that do not set it themselves.
  CurLangIdx = LANG_NL;
}

// What a screen reader reads for a row follows the account's name once it is saved (it once kept
// "Nieuw account").
TEST_F(AccountsFormTest, TheListRowReadsTheSavedName) {
  OpenWithNewAccount();
  Type("FEdName", "Werk");
  Type("FEdEmail", "jan@voorbeeld.nl");
  EXPECT_TRUE(SaveAnswering().isEmpty());
  auto* List = Get<QListWidget>("FList");
  EXPECT_EQ(List->item(0)->text().toStdString(), "Werk");
  Form->AddClick();
  // An empty name does not stop the save, unlike an invalid address; the row then shows the
  // address.
  Type("FEdName", "");
  Type("FEdEmail", "an@voorbeeld.nl");
  EXPECT_TRUE(SaveAnswering().isEmpty());
  EXPECT_EQ(List->item(1)->text().toStdString(), "an@voorbeeld.nl") << "without a name: the address";
}
