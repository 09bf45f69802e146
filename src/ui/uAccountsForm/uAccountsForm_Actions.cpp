// uAccountsForm_Actions.cpp — what the accounts dialog does: moving records between the controls and
// the working copy, presets and port rules, saving, deleting, the connection test and the signature image.
#include <QBoxLayout>
#include <QBuffer>
#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSet>
#include <fstream>

#include "uAccountsForm.h"
#include "uDB.h"
#include "uLang.h"
#include "uSettings.h"
#include "uTheme.h"

namespace {

// Size in bytes above which UseSignatureImageFile asks for confirmation. The comparison is strict:
// a file of exactly 512000 bytes is taken without a question, one of 512001 bytes is not.
constexpr int64_t LargeSigImage = 512000;

QString Q(const std::string& S) { return QString::fromStdString(S); }
std::string S8(const QString& S) { return S.toStdString(); }
std::string Text(const TInputBox* B) { return S8(B->Text()); }
// StoreCurrent uses this for names, hosts, logins and folders. Passwords go through Text instead,
// because a space at either end can be part of a password.
std::string Trimmed(const TInputBox* B) { return Trim(Text(B)); }

}  // namespace

// ---- controls and the working copy ----

void TAccountsForm::LoadCurrent() {
  // With no account selected (FCur is -1) the controls are left as they are.
  if (FCur < 0 || FCur >= (int)FAccs.size()) return;
  // SecChange, ProviderChange, EmailExit, AuthKindChange and ListSelect return at once while this
  // is set. Without it, setting the security combo could replace the account's own port with a
  // default one before the fields are complete.
  FLoading = true;
  const TAccount& A = FAccs[FCur];
  // Entry 0 stands for no preset; ProviderChange ignores it. The preset is not part of the account
  // record, so it starts here again for each account.
  FProvider->SetItemIndex(0);
  FEdName->SetText(A.Name);
  FEdDisplay->SetText(A.DisplayName);
  FEdEmail->SetText(A.Email);
  FEdReplyTo->SetText(A.ReplyTo);
  FEdOrg->SetText(A.Organization);
  FBtnColor->SetSwatchColor(A.Color);
  FSwEnabled->SetChecked(A.Enabled);
  FInProto->SetItemIndex(A.InProto);
  FEdInHost->SetText(A.InHost);
  FInSec->SetItemIndex(A.InSecurity);
  FEdInPort->SetText(std::to_string(A.InPort));
  FEdInUser->SetText(A.InUser);
  FEdInPass->SetText(A.InPass);
  FSwPopLeave->SetChecked(A.PopLeaveOnServer);
  FEdSmtpHost->SetText(A.SmtpHost);
  FSmtpSec->SetItemIndex(A.SmtpSecurity);
  FEdSmtpPort->SetText(std::to_string(A.SmtpPort));
  FSwSmtpAuth->SetChecked(A.SmtpAuth);
  FEdSmtpUser->SetText(A.SmtpUser);
  FEdSmtpPass->SetText(A.SmtpPass);
  FSwSaveSent->SetChecked(A.SaveSentOnServer);
  FSig->setPlainText(Q(A.Signature));
  FSigImg = A.SigImage;
  FSigImgName = A.SigImageName;
  FEdSigLink->SetText(A.SigImageLink);
  FEdSent->SetText(A.SentFolder);
  FEdDrafts->SetText(A.DraftsFolder);
  FEdTrash->SetText(A.TrashFolder);
  FAuthKind->SetItemIndex(A.AuthKind == akOAuth ? 1 : 0);
  // The combo entries and FProviderKeys share one order. An account without a provider gets the
  // first entry.
  for (size_t I = 0; I < FProviderKeys.size(); ++I)
    if (FProviderKeys[I] == A.OAuthProvider || (I == 0 && A.OAuthProvider.empty())) FOAuthProv->SetItemIndex(int(I));
  // Reads FSigImg and FSigImgName, so it must come after both are set above.
  ShowSigImage();
  // EnableAuthControls leaves the sign-in label alone while this property is true. Clearing it
  // keeps a result reported for one account from staying on screen for the next.
  FSignInLbl->setProperty("result", false);
  EnableProtocolControls();
  FLoading = false;
}

// The reverse of LoadCurrent: it writes the controls into FAccs[FCur], in memory only. Call it
// before FCur moves and before the record is read for saving, testing or signing in, otherwise the
// latest typing is missed.
void TAccountsForm::StoreCurrent() {
  if (FCur < 0 || FCur >= (int)FAccs.size()) return;
  TAccount& A = FAccs[FCur];
  A.Name = Trimmed(FEdName);
  A.DisplayName = Trimmed(FEdDisplay);
  A.Email = Trimmed(FEdEmail);
  A.ReplyTo = Trimmed(FEdReplyTo);
  A.Organization = Trimmed(FEdOrg);
  A.Color = FBtnColor->SwatchColor();
  A.Enabled = FSwEnabled->Checked();
  A.InProto = FInProto->ItemIndex() == ipPOP3 ? ipPOP3 : ipIMAP;
  A.InHost = Trimmed(FEdInHost);
  // A negative index is raised to 0, so the cast yields the first security value rather than one
  // outside the enum.
  A.InSecurity = static_cast<TSecurity>(std::max(0, FInSec->ItemIndex()));
  A.InPort = PortFromText(Text(FEdInPort), 993);
  A.InUser = Trimmed(FEdInUser);
  A.InPass = Text(FEdInPass);
  A.PopLeaveOnServer = FSwPopLeave->Checked();
  A.SmtpHost = Trimmed(FEdSmtpHost);
  A.SmtpSecurity = static_cast<TSecurity>(std::max(0, FSmtpSec->ItemIndex()));
  A.SmtpPort = PortFromText(Text(FEdSmtpPort), 587);
  A.SmtpAuth = FSwSmtpAuth->Checked();
  A.SmtpUser = Trimmed(FEdSmtpUser);
  A.SmtpPass = Text(FEdSmtpPass);
  A.SaveSentOnServer = FSwSaveSent->Checked();
  A.Signature = S8(FSig->toPlainText());
  A.SigImage = FSigImg;
  A.SigImageName = FSigImgName;
  A.SigImageLink = Trimmed(FEdSigLink);
  A.SentFolder = Trimmed(FEdSent);
  A.DraftsFolder = Trimmed(FEdDrafts);
  A.TrashFolder = Trimmed(FEdTrash);
  A.AuthKind = FAuthKind->ItemIndex() == 1 ? akOAuth : akPassword;
  const std::string Provider = ChosenProvider();
  // The comparison needs the old provider, so it must stay ahead of the assignment below.
  if (A.OAuthProvider != Provider) A.OAuth = TOAuthTokens();  // another provider's tokens are of no use
  A.OAuthProvider = Provider;
  if (A.AuthKind == akOAuth) A.InPass.clear(), A.SmtpPass.clear();  // no password is kept for such an account
  // Runs after Email is stored, so the list row has a text as soon as there is an address.
  if (A.Name.empty()) A.Name = A.Email;
  // The port fields show what will be saved, so a refused port text does not linger unnoticed.
  FLoading = true;
  FEdInPort->SetText(std::to_string(A.InPort));
  FEdSmtpPort->SetText(std::to_string(A.SmtpPort));
  FLoading = false;
  // List rows and FAccs share their index. item() gives null when the list has no such row.
  if (QListWidgetItem* Row = FList->item(FCur)) Row->setText(Q(RowText(A)));  // what a screen reader reads
  FList->viewport()->update();
}

void TAccountsForm::ListSelect() {
  if (FLoading) return;
  const int Row = FList->currentRow();
  // Row is -1 when the list has no current row. Reselecting the shown account does nothing, so the
  // fields are not reloaded.
  if (Row < 0 || Row == FCur) return;
  // Must run while FCur still points at the account on screen; after the next line the same
  // controls would be written over the newly chosen account.
  StoreCurrent();
  FCur = Row;
  LoadCurrent();
  EnablePages();
}

void TAccountsForm::AddClick() {
  // Keeps the edits of the account shown until now, since LoadCurrent below refills the controls.
  StoreCurrent();
  FAccs.push_back(NewAccountRecord((int32_t)FAccs.size(), TR("Nieuw account")));
  // The new record is the last one: with two accounts present it gets index 2. LoadCurrent depends
  // on this value.
  FCur = (int32_t)FAccs.size() - 1;
  FillList();
  LoadCurrent();
  EnablePages();
  ShowTab(0);
  FEdEmail->Edit()->setFocus();
}

// ---- field rules ----

void TAccountsForm::EmailExit() {
  if (FLoading || FCur < 0) return;
  const std::string E = Trimmed(FEdEmail);
  if (E.empty()) return;
  if (Trimmed(FEdInUser).empty()) FEdInUser->SetText(E);
  const std::string Name = Trimmed(FEdName);
  // The name counts as untouched when it is empty or still the text AddClick gave it; a name the
  // user typed is kept.
  if (Name.empty() || Name == TR("Nieuw account")) FEdName->SetText(E);
  // Only empty fields are filled: a server the user already typed stays.
  if (Trimmed(FEdInHost).empty() && E.find('@') != std::string::npos) {
    const std::string Domain = EmailDomain(E);
    FEdInHost->SetText("imap." + Domain);
    // The outgoing host is guessed only together with the incoming one. For the domain example.org
    // the guesses are imap.example.org and smtp.example.org; if an incoming host is already filled
    // in, neither field changes.
    if (Trimmed(FEdSmtpHost).empty()) FEdSmtpHost->SetText("smtp." + Domain);
  }
}

void TAccountsForm::SecChange(QObject* Sender) {
  if (FLoading) return;
  // Runs for every sender, also for one that matches neither branch below and so changes no port.
  EnableProtocolControls();
  // Each security choice sets only its own server's port: a port typed for the other server stays.
  if (Sender == FInProto || Sender == FInSec) {
    // The default incoming port depends on protocol and security together, so a change of either
    // one sets it again.
    const auto Proto = FInProto->ItemIndex() == ipPOP3 ? ipPOP3 : ipIMAP;
    FEdInPort->SetText(DefaultInPort(Proto, static_cast<TSecurity>(FInSec->ItemIndex())));
  } else if (Sender == FSmtpSec) {
    FEdSmtpPort->SetText(DefaultSmtpPort(static_cast<TSecurity>(FSmtpSec->ItemIndex())));
  }
}

void TAccountsForm::ProviderChange() {
  const int I = FProvider->ItemIndex();
  // Entry 0 is no preset, so the presets are counted from 1: entry 3 reads ProviderPresets[2].
  if (FLoading || I < 1 || I > ProviderPresetCount) return;
  const TProviderPreset& P = ProviderPresets[I - 1];
  FLoading = true;  // the port rules must not overwrite the preset's ports
  FInProto->SetItemIndex(ipIMAP);
  FEdInHost->SetText(P.InHost);
  FInSec->SetItemIndex(secSSL);
  FEdInPort->SetText(std::to_string(P.InPort));
  FEdSmtpHost->SetText(P.SmtpHost);
  FSmtpSec->SetItemIndex(P.SmtpSecurity);
  FEdSmtpPort->SetText(std::to_string(P.SmtpPort));
  FSwSmtpAuth->SetChecked(true);
  // A preset can only turn this switch off. Otherwise the user's choice stays.
  if (P.SentCopyOff) FSwSaveSent->SetChecked(false);
  // OAuth where the provider needs it, or where it offers it and this build can sign in there.
  bool UseOAuth = false;
  if (P.OAuthProvider) {
    const TOAuthProvider* Pr = FindOAuthProvider(P.OAuthProvider);
    // A provider marked OAuthOnly gets OAuth even without a client id; EnableAuthControls then
    // shows the note that explains why signing in is not possible.
    UseOAuth = P.OAuthOnly || (Pr && !Pr->ClientId.empty());
    // The provider is selected even when UseOAuth is false, so a later switch to OAuth by hand
    // starts with the right one.
    for (size_t K = 0; K < FProviderKeys.size(); ++K)
      if (FProviderKeys[K] == P.OAuthProvider) FOAuthProv->SetItemIndex(int(K));
  }
  FAuthKind->SetItemIndex(UseOAuth ? 1 : 0);
  // SecChange, which otherwise makes this call, returns early while FLoading is set, so it is done
  // here.
  EnableProtocolControls();
  FLoading = false;
}

// ---- OAuth sign-in ----

namespace {

// A layout has no visibility of its own, so each widget in it is shown or hidden. Spacers and
// nested layouts have no widget() and are skipped.
void SetRowVisible(QLayout* Row, bool Visible) {
  for (int I = 0; I < Row->count(); ++I)
    if (QWidget* W = Row->itemAt(I)->widget()) W->setVisible(Visible);
}

}  // namespace

std::string TAccountsForm::ChosenProvider() const {
  const int I = FOAuthProv->ItemIndex();
  // Empty when the combo has no valid selection; SignInClick then finds no provider to start with,
  // and StoreCurrent stores an empty one.
  return I >= 0 && I < (int)FProviderKeys.size() ? FProviderKeys[I] : std::string();
}

void TAccountsForm::AuthKindChange() {
  if (FLoading) return;
  FSignInLbl->setProperty("result", false);
  EnableAuthControls();
}

// Works out the whole authentication part from the combos, FSignIn and the current record, keeping
// no state of its own. Call it again after any of these changes.
void TAccountsForm::EnableAuthControls() {
  const bool OAuth = FAuthKind->ItemIndex() == 1;
  const TOAuthProvider* P = FindOAuthProvider(ChosenProvider());
  const bool HasClient = P && !P->ClientId.empty();
  SetRowVisible(FProvRow, OAuth);
  SetRowVisible(FPassRow, !OAuth);
  SetRowVisible(FSignInRow, OAuth);
  FNoClientLbl->setVisible(OAuth && !HasClient);
  if (OAuth && !HasClient)
    FNoClientLbl->setText(Q(TR("Voor aanmelden bij deze aanbieder is geen client-id ingesteld.") + " " +
                            (P && P->PasswordsRefused
                                 ? TR("Deze aanbieder aanvaardt geen wachtwoorden meer: vraag een versie van Tovan Mail met een client-id.")
                                 : TR("Kies dan Wachtwoord en gebruik een app-wachtwoord."))));
  const bool Busy = FSignIn != nullptr;
  FBtnSignIn->setEnabled(OAuth && HasClient && !Busy && FCur >= 0);
  FBtnSignInCancel->setVisible(OAuth && Busy);
  // Both choices are locked during a sign-in, because SignInDone reads the provider from the combo
  // when the account is still the one shown.
  FAuthKind->setEnabled(!Busy);
  FOAuthProv->setEnabled(!Busy);
  // The outgoing server takes the same token: no switch and no password of its own.
  FSwSmtpAuth->setVisible(!OAuth);
  SetRowVisible(FSmtpPassRow, !OAuth);
  FSmtpSameLbl->setVisible(!OAuth);
  // With OAuth the switch is hidden, so its value must not decide whether the login can be edited.
  FEdSmtpUser->setEnabled(OAuth || FSwSmtpAuth->Checked());
  FSmtpOAuthLbl->setVisible(OAuth);
  // Leaves the waiting text of SignInClick in place.
  if (Busy) return;
  // Signed in means a refresh token is stored and it belongs to the provider now selected. Picking
  // another provider shows the account as not signed in at once, though the tokens are dropped
  // only at the next StoreCurrent.
  const bool Signed = FCur >= 0 && FCur < (int)FAccs.size() && !FAccs[FCur].OAuth.Refresh.empty() &&
                      FAccs[FCur].OAuthProvider == ChosenProvider();
  // A result just reported stays until the next change.
  if (FSignInLbl->property("result").toBool()) return;
  FSignInLbl->setText(Q(Signed ? TR("✓ Aangemeld") : TR("Niet aangemeld")));
}

void TAccountsForm::SignInClick() {
  // One sign-in at a time: FSignIn stays set until SignInDone clears it.
  if (FSignIn || FCur < 0) return;
  // Brings the login and address just typed into the record, from which the hint below is taken.
  StoreCurrent();
  const TOAuthProvider* P = FindOAuthProvider(ChosenProvider());
  if (!P) return;
  const TAccount& A = FAccs[FCur];
  const std::string Hint = !A.InUser.empty() ? A.InUser : A.Email;
  QPointer<TAccountsForm> Self(this);
  // Gives false when the dialog is gone or no browser function is set.
  auto Open = [Self](const std::string& Url) { return Self && Self->OpenBrowser && Self->OpenBrowser(Q(Url)); };
  auto Done = [Self](const TSignInResult& R) {
    // The queued call runs SignInDone from the dialog's event loop, so FSignIn and FSignInFor are
    // already set here even when the answer comes quickly.
    if (Self) QMetaObject::invokeMethod(Self, [Self, R] { if (Self) Self->SignInDone(R); }, Qt::QueuedConnection);
  };
  FSignIn = StartOAuthSignIn(*P, Hint, Open, Done);
  FSignInLbl->setProperty("result", false);
  if (!FSignIn) {
    FSignInLbl->setText(Q(TR("Aanmelden mislukt: ") + "no worker thread"));
    return;
  }
  FSignInFor = FCur;
  FSignInLbl->setText(Q(TR("Wachten op de browser… Meld je daar aan.")));
  EnablePages();
  EnableAuthControls();
}

void TAccountsForm::SignInCancelClick() {
  // Only asks for the stop. The controls stay in their busy state until SignInDone runs.
  if (FSignIn) FSignIn->Cancel();
}

void TAccountsForm::SignInDone(const TSignInResult& R) {
  // Must precede EnableAuthControls below, which takes a set FSignIn as still busy.
  FSignIn.reset();
  if (R.OK && FSignInFor >= 0 && FSignInFor < (int)FAccs.size()) {
    FAccs[FSignInFor].OAuth = R.Tokens;
    // The combo belongs to the account on screen. If that is another one by now, the provider that
    // SignInClick stored in the record is kept.
    FAccs[FSignInFor].OAuthProvider = FSignInFor == FCur ? ChosenProvider() : FAccs[FSignInFor].OAuthProvider;
    FAccs[FSignInFor].AuthKind = akOAuth;
    FSignInLbl->setText(Q(TR("✓ Aangemeld") + "  ·  " + TR("Klik op Opslaan om de aanmelding te bewaren.")));
  } else {
    FSignInLbl->setText(Q(R.Error));
  }
  // Set before EnableAuthControls, which would otherwise replace the message with the plain
  // signed-in state.
  FSignInLbl->setProperty("result", true);
  FSignInFor = -1;
  EnablePages();
  EnableAuthControls();
}

void TAccountsForm::ColorClick() {
  const QColor C = QColorDialog::getColor(ToQColor(FBtnColor->SwatchColor()), this, Q(TR("Accountkleur")));
  // The colour is invalid when the user cancels. The button holds the choice until StoreCurrent
  // copies it to the record.
  if (C.isValid()) FBtnColor->SetSwatchColor(FromQColor(C));
}

void TAccountsForm::SwatchClick(QObject* Sender) {
  if (auto* B = qobject_cast<TFlatButton*>(Sender)) FBtnColor->SetSwatchColor(B->SwatchColor());
}

// ---- save, delete, close ----

void TAccountsForm::SaveClick() {
  StoreCurrent();
  // Accounts are checked and saved one by one, not as a whole. If the second of three has no valid
  // address, the first is already in the store and the third is not reached.
  for (size_t I = 0; I < FAccs.size(); ++I) {
    TAccount& A = FAccs[I];
    if (A.Email.empty() || A.Email.find('@') == std::string::npos) {
      SelectAccount((int32_t)I);
      ShowTab(0);
      QMessageBox::warning(this, Q(TR("Onvolledig")),
                           Q(TR("Vul een geldig e-mailadres in voor \"") + A.Name + "\"."));
      return;
    }
    try {
      MailDB->SaveAccount(A);
      ForgetOAuthSession(A.ID);  // the next connection takes the tokens just saved
    } catch (const std::exception& E) {
      // What was saved before stays saved: the caller must still reload it.
      SelectAccount((int32_t)I);
      QMessageBox::critical(this, Q(TR("Opslaan mislukt")),
                            Q(Format(TR("Account \"%s\" kon niet worden opgeslagen:"), {A.Name}) + "\n" + E.what()));
      return;
    }
    // Set after each account, so an early return further on still reports those already saved.
    AccountsChanged = true;
  }
  // Covers the empty list, for which the loop sets nothing.
  AccountsChanged = true;
  FList->viewport()->update();
  SetResult(TR("✓ Opgeslagen"), Settings->Colors.Success);
}

void TAccountsForm::DelClick() {
  if (FCur < 0 || FCur >= (int)FAccs.size()) return;
  // A refers into FAccs and is invalid after the erase below; use it only before that.
  const TAccount& A = FAccs[FCur];
  const std::string Msg = TR("Account \"") + A.Name + TR("\" en alle lokaal opgeslagen berichten verwijderen?") +
                          "\n" + TR("(Berichten op de server blijven bewaard.)");
  if (QMessageBox::warning(this, Q(TR("Account verwijderen")), Q(Msg), QMessageBox::Yes | QMessageBox::No,
                           QMessageBox::No) != QMessageBox::Yes)
    return;
  if (A.ID > 0) {  // a record never saved has no rows to remove
    try {
      // The store goes first: if it throws, the record stays in the list and the dialog still
      // matches the store.
      MailDB->DeleteAccount(A.ID);
    } catch (const std::exception& E) {
      QMessageBox::critical(this, Q(TR("Account verwijderen")),
                            Q(Format(TR("Account \"%s\" kon niet worden verwijderd:"), {A.Name}) + "\n" + E.what()));
      return;
    }
  }
  FAccs.erase(FAccs.begin() + FCur);
  AccountsChanged = true;
  // The first remaining account becomes current, or none (-1) when the list is empty.
  FCur = FAccs.empty() ? -1 : 0;
  FillList();
  // No StoreCurrent here: the controls still hold the deleted account and would overwrite the one
  // now at index 0.
  if (FCur >= 0) LoadCurrent();
  EnablePages();
}

void TAccountsForm::CloseClick() { reject(); }

// ---- connection test ----

void TAccountsForm::TestClick() {
  if (FTesting || FCur < 0) return;
  // The test uses what is on screen, saved or not.
  StoreCurrent();
  SetResult(TR("Bezig met testen…"), Settings->Colors.SubText);
  // The test runs on a worker; the dialog may close meanwhile, so the answer checks it still exists.
  QPointer<TAccountsForm> Self(this);
  auto Done = [Self](const TConnTestResult& R) {
    if (Self) QMetaObject::invokeMethod(Self, [Self, R] { if (Self) Self->TestDone(R); }, Qt::QueuedConnection);
  };
  if (!StartConnectionTest(FAccs[FCur], Done)) {
    SetResult(TR("✗ Er ging iets mis"), Settings->Colors.Danger);
    QMessageBox::warning(this, Q(TR("Verbindingstest")), Q(TR("De verbindingstest kon niet starten.")));
    return;
  }
  // Set only once the test has started, since only TestDone clears it. TestDone is queued and so
  // cannot run before this line.
  FTesting = true;
  setCursor(Qt::BusyCursor);
  EnablePages();
}

void TAccountsForm::TestDone(const TConnTestResult& R) {
  // State and cursor are restored before the message box below, which blocks until it is closed.
  FTesting = false;
  unsetCursor();
  EnablePages();
  if (R.InOK && R.OutOK) {
    SetResult(TR("✓ Inkomend en uitgaand werken!"), Settings->Colors.Success);
    return;
  }
  SetResult(TR("✗ Er ging iets mis"), Settings->Colors.Danger);
  // Both messages are shown even when only one direction failed, so the user sees which one works.
  QMessageBox::warning(this, Q(TR("Verbindingstest")), Q(R.InMsg + "\n\n" + R.OutMsg));
}

// ---- signature image ----

namespace {

QString ImageFilter() {
  QStringList Patterns;
  // Builds the filter from the formats Qt can read here: png and jpg would give "*.png *.jpg".
  for (const QByteArray& F : QImageReader::supportedImageFormats()) Patterns << "*." + QString::fromLatin1(F);
  return Q(TR("Afbeeldingen")) + " (" + Patterns.join(' ') + ")";
}

}  // namespace

void TAccountsForm::SigImgClick() {
  const QString Path = QFileDialog::getOpenFileName(this, Q(TR("Afbeelding voor de handtekening")), QString(),
                                                    ImageFilter());
  if (!Path.isEmpty()) UseSignatureImageFile(Path);
}

bool TAccountsForm::UseSignatureImageFile(const QString& Path) {
  const QFileInfo Info(Path);
  if (Info.size() > LargeSigImage &&
      QMessageBox::question(this, Q(TR("Grote afbeelding")),
                            Q(Format(TR("Deze afbeelding is %s. Ze gaat mee met elke mail. Toch gebruiken?"),
                                     {HumanSize(Info.size())})),
                            QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
    return false;
  std::ifstream In(Path.toStdString(), std::ios::binary);
  std::string Bytes((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
  // A file that cannot be opened sets the fail bit without the eof bit and ends up here. FSigImg
  // is assigned only afterwards, so the previous image stays.
  if (!In.good() && !In.eof()) {
    QMessageBox::warning(this, Q(TR("Afbeelding voor de handtekening")),
                         Q(TR("Het bestand kan niet gelezen worden:")) + "\n" + Path);
    return false;
  }
  // The bytes are kept exactly as in the file, neither scaled nor checked for being an image. The
  // record gets them at the next StoreCurrent.
  FSigImg = std::move(Bytes);
  FSigImgName = Info.fileName().toStdString();
  ShowSigImage();
  return true;
}

void TAccountsForm::SigImgClearClick() {
  FSigImg.clear();
  FSigImgName.clear();
  ShowSigImage();
}

void TAccountsForm::ShowSigImage() {
  // Cleared first, so no old picture remains when there is no image or it cannot be decoded.
  FSigPreview->clear();
  FSigDecoded = QImage();
  if (FSigImg.empty()) {
    FSigImgLbl->setText(Q(TR("Geen afbeelding")));
    return;
  }
  std::string Lbl = FSigImgName + "  ·  " + HumanSize((int64_t)FSigImg.size());
  // fromRawData does not copy: FSigImg must stay unchanged while Data and the reader use it.
  QByteArray Data = QByteArray::fromRawData(FSigImg.data(), (qsizetype)FSigImg.size());
  QBuffer Buf(&Data);
  Buf.open(QIODevice::ReadOnly);
  QImageReader Reader(&Buf, QFileInfo(Q(FSigImgName)).suffix().toLower().toLatin1());
  // Makes the content decide rather than the suffix, so a PNG file named .jpg is still decoded.
  Reader.setDecideFormatFromContent(true);
  FSigDecoded = Reader.read();
  // Only the preview is missing then; the bytes remain the signature image.
  if (FSigDecoded.isNull()) Lbl += TR("  (voorbeeld niet beschikbaar)");
  FSigImgLbl->setText(Q(Lbl));
  FitSigPreview();
}

// The preview shows the image whole, shrunk to its box (never enlarged): at most 620 x 110 at the
// default font and no wider than the page leaves it.
void TAccountsForm::FitSigPreview() {
  if (FSigDecoded.isNull()) return;
  const QSize Box(std::min(FSigPreview->width(), FontScaled(620)), FontScaled(110));
  // Starts from the decoded image each time, not from the pixmap on screen, so repeated fitting
  // loses no quality and the preview can grow again.
  QPixmap Pix = QPixmap::fromImage(FSigDecoded);
  // One side too large is enough to shrink, and the ratio is kept: in a 620 x 110 box an image of
  // 800 x 400 becomes 220 x 110, while one of 300 x 100 stays as it is.
  if (Pix.width() > Box.width() || Pix.height() > Box.height())
    Pix = Pix.scaled(Box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  FSigPreview->setPixmap(Pix);
}
