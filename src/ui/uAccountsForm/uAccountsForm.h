// uAccountsForm.h — the accounts dialog: add, edit, test and delete mail accounts.
#pragma once
#include <QDialog>
#include <QImage>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "uAccountsRules.h"
#include "uAccountsSignIn.h"
#include "uTypes.h"

class QBoxLayout;
class QHBoxLayout;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class TFlatButton;
class TFlatCombo;
class TInputBox;
class TPanel;
class TToggleSwitch;

// Edits a copy of all accounts; Save writes them to the store, Delete removes one from the store at once.
class TAccountsForm : public QDialog {
  Q_OBJECT
public:
  explicit TAccountsForm(QWidget* Parent = nullptr);
  ~TAccountsForm() override;

  bool AccountsChanged = false;  // something was saved or deleted

  // Handlers, public so the main window and tests can drive the dialog as a user does.
  void TabClick(QObject* Sender);
  void ListSelect();
  void AddClick();
  void DelClick();
  void SaveClick();
  void CloseClick();
  void TestClick();
  void ColorClick();
  void SwatchClick(QObject* Sender);
  void SecChange(QObject* Sender);
  void EmailExit();
  void ProviderChange();
  void SigImgClick();
  void SigImgClearClick();
  // Takes an image file as the signature image, as SigImgClick does after its file dialog.
  bool UseSignatureImageFile(const QString& Path);
  void AuthKindChange();
  void SignInClick();        // runs the browser sign-in for the current account
  void SignInCancelClick();
  // Opens the system browser; tests put their own browser here.
  std::function<bool(const QString& Url)> OpenBrowser;
  bool SigningIn() const { return FSignIn != nullptr; }

  bool Testing() const { return FTesting; }
  const TAccountArray& Accounts() const { return FAccs; }
  int32_t Current() const { return FCur; }

protected:
  bool eventFilter(QObject* O, QEvent* E) override;

private:
  void BuildUI();
  QWidget* BuildSidebar();
  QWidget* BuildTabStrip();
  QWidget* BuildBottomBar();
  void BuildGeneralPage(QBoxLayout* P);
  void BuildIncomingPage(QBoxLayout* P);
  void BuildOutgoingPage(QBoxLayout* P);
  void BuildSignaturePage(QBoxLayout* P);
  void BuildFoldersPage(QBoxLayout* P);
  // Page rows: a caption in the label column and its control beside it; switches and notes take the
  // whole row. The label column is as wide as the widest caption of all pages.
  QHBoxLayout* LabelRow(QBoxLayout* P, const std::string& Caption);
  TInputBox* Field(QBoxLayout* P, const std::string& Caption, const char* Name, bool Short = false);
  TFlatCombo* Combo(QBoxLayout* P, const std::string& Caption, const QStringList& Items, const char* Name);
  TToggleSwitch* Switch(QBoxLayout* P, const std::string& Caption, const char* Name);
  QLabel* Note(QBoxLayout* P, const std::string& Text);
  void AlignLabelColumn();
  void FitSigPreview();

  void FillList();
  static std::string RowText(const TAccount& A) { return A.Name.empty() ? A.Email : A.Name; }
  void LoadCurrent();
  void StoreCurrent();
  void ShowTab(int I);
  void ShowSigImage();
  void SelectAccount(int32_t I);
  void EnablePages();
  void EnableProtocolControls();  // POP3-only and login-only controls follow their switch
  void SetResult(const std::string& Text, TColor Color);
  void TestDone(const TConnTestResult& R);
  void SignInDone(const TSignInResult& R);
  void EnableAuthControls();  // the rows of the chosen authentication, the sign-in state
  std::string ChosenProvider() const;

  TAccountArray FAccs;
  int32_t FCur = -1;
  bool FLoading = false;
  bool FTesting = false;

  QListWidget* FList = nullptr;
  TFlatButton* FTabs[5] = {};
  TPanel* FPages[5] = {};
  QLabel* FTestLbl = nullptr;
  TFlatButton* FBtnTest = nullptr;
  TFlatButton* FBtnSave = nullptr;
  TFlatButton* FBtnDel = nullptr;
  TFlatCombo* FProvider = nullptr;
  TInputBox *FEdName = nullptr, *FEdDisplay = nullptr, *FEdEmail = nullptr, *FEdReplyTo = nullptr,
            *FEdOrg = nullptr;
  TFlatButton* FBtnColor = nullptr;
  TToggleSwitch* FSwEnabled = nullptr;
  TFlatCombo *FInProto = nullptr, *FInSec = nullptr;
  TInputBox *FEdInHost = nullptr, *FEdInPort = nullptr, *FEdInUser = nullptr, *FEdInPass = nullptr;
  TToggleSwitch* FSwPopLeave = nullptr;
  TInputBox *FEdSmtpHost = nullptr, *FEdSmtpPort = nullptr, *FEdSmtpUser = nullptr, *FEdSmtpPass = nullptr;
  TFlatCombo* FSmtpSec = nullptr;
  TToggleSwitch *FSwSmtpAuth = nullptr, *FSwSaveSent = nullptr;
  QPlainTextEdit* FSig = nullptr;
  std::string FSigImg;
  std::string FSigImgName;
  QLabel* FSigPreview = nullptr;
  QImage FSigDecoded;  // the signature image as decoded; the preview shows it scaled to its room
  QLabel* FSigImgLbl = nullptr;
  TInputBox* FEdSigLink = nullptr;
  TInputBox *FEdSent = nullptr, *FEdDrafts = nullptr, *FEdTrash = nullptr;
  TFlatCombo *FAuthKind = nullptr, *FOAuthProv = nullptr;
  std::vector<std::string> FProviderKeys;  // FOAuthProv's entries
  QHBoxLayout *FProvRow = nullptr, *FPassRow = nullptr, *FSignInRow = nullptr, *FSmtpPassRow = nullptr;
  QLabel* FSmtpSameLbl = nullptr;
  TFlatButton *FBtnSignIn = nullptr, *FBtnSignInCancel = nullptr;
  QLabel *FSignInLbl = nullptr, *FNoClientLbl = nullptr, *FSmtpOAuthLbl = nullptr;
  std::shared_ptr<TOAuthSignIn> FSignIn;
  int32_t FSignInFor = -1;  // the account the running sign-in is for
  QWidget* FPageArea = nullptr;
  std::vector<QLabel*> FRowLabels;
};

// Opens the dialog modally (with a new account when AddNew or when there is none yet); true when
// accounts were saved or deleted, so the caller reloads accounts and folders.
bool ShowAccounts(bool AddNew);
