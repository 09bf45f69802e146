// uSettingsForm.h — the settings dialog: every preference the user may change on five pages, and the
// actions that take effect at once (translation test, default mail program, the data folder).
#pragma once
#include <QDialog>
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

#include "uSettings.h"
#include "uTheme.h"

class QBoxLayout;
class QComboBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QScrollArea;
class QSpinBox;

// A combo whose entries stand for stored values: the entry's index selects the value; a stored value
// in no entry shows the entry at Fallback.
struct TValueTable {
  std::vector<int32_t> Values;
  int Fallback;
};
extern const TValueTable MarkReadTable;  // MarkReadSeconds: 0, 1, 2, 5, -1 (never)
extern const TValueTable AutoSaveTable;  // AutoSaveDraftSec: 0, 30, 60, 120, 300
extern const TValueTable MaxFirstTable;  // MaxFirstSync: 50, 100, 200, 500, 1000, 0 (all)
int TableIndex(const TValueTable& T, int32_t Stored);
int32_t TableValue(const TValueTable& T, int Index);  // an index outside the table: the fallback's value

// The theme combo's entry for a stored theme name (without regard to case); 0 when none matches.
int ThemeIndex(const std::string& Name);

// Called after every apply with the dialog as sender; the main window sets it to its ApplyAllTheme.
extern TNotifyEvent OnSettingsApplied;

class TSettingsForm : public QDialog {
  Q_OBJECT
public:
  static constexpr int PageCount = 5;
  explicit TSettingsForm(QWidget* Parent = nullptr);
  ~TSettingsForm() override;

  // Handlers, public so the main window and tests drive the dialog as a user does.
  void NavClick(QObject* Sender);
  void ThemeChange();
  void SwatchClick(QObject* Sender);
  void CompColorClick(QObject* Sender);
  void OKClick();
  void ApplyClick();
  void CancelClick();
  void ResetClick();
  void TrTestClick();
  void TrLinkClick();
  void MailtoClick();
  void OpenDirClick();
  void ChangeDirClick();
  // What ChangeDirClick does once a folder was chosen.
  void ChangeDirTo(const std::string& NewDir);

  // Controls → settings; false when the dialog closed (a restart for a new language was accepted).
  bool ApplyValues();
  // S → controls (the live settings when the dialog opens).
  void LoadValues(const TAppSettings& S);
  void ShowPage(int Index);
  int CurrentPage() const { return FCurPage; }
  void UpdateMailtoStatus();
  void PreviewPaint(QPainter& CV, const QSize& Size) const;
  const TThemeColors& EditedColors() const { return FCols; }
  bool TranslationTestRunning() const { return FTrTesting; }

protected:
  void changeEvent(QEvent* E) override;  // FormActivateEv: the mail-program line on activation

private:
  void BuildUI();
  QWidget* BuildNavigation();
  QWidget* BuildBottomBar();
  void BuildAppearancePage(QBoxLayout* P);
  void BuildReadingPage(QBoxLayout* P);
  void BuildComposePage(QBoxLayout* P);
  void BuildSyncPage(QBoxLayout* P);
  void BuildGeneralPage(QBoxLayout* P);
  void SyncSwatches();
  void AlignLabelColumn();
  void SetLabelColor(QLabel* L, TColor C);
  void TrTestDone(bool Ok, const std::string& Result, const std::string& Err);

  // Row builders: a caption in the label column and its control beside it; switches and notes take
  // the whole row. The label column is as wide as the widest caption of all pages.
  void Section(QBoxLayout* P, const std::string& Caption);
  QHBoxLayout* LabelRow(QBoxLayout* P, const std::string& Caption);
  TToggleSwitch* Switch(QBoxLayout* P, const std::string& Caption, const char* Name);
  TFlatCombo* Combo(QBoxLayout* P, const std::string& Caption, const QStringList& Items, const char* Name);
  QComboBox* FontBox(QBoxLayout* P, const std::string& Caption, const char* Name);
  QSpinBox* SpinBox(QBoxLayout* P, const std::string& Caption, int Min, int Max, const char* Name);
  TInputBox* Field(QBoxLayout* P, const std::string& Caption, int WidthPx, const char* Name);
  QLabel* Note(QBoxLayout* P, const std::string& Text, TColorRole Role = crSubtext);

  TFlatButton* FNav[PageCount] = {};
  QScrollArea* FPages[PageCount] = {};
  int FCurPage = -1;
  TThemeColors FCols{};
  TFlatButton* FSwatches[15] = {};
  TPaintBox* FPreview = nullptr;
  TFlatCombo *FTheme = nullptr, *FDensity = nullptr, *FPreviewPos = nullptr, *FSideDensity = nullptr;
  QComboBox *FFont = nullptr, *FIconFont = nullptr;
  QSpinBox *FFontSize = nullptr, *FListFontSize = nullptr;
  TToggleSwitch *FSwAvatars = nullptr, *FSwSnippet = nullptr, *FSwConversations = nullptr, *FSwUnified = nullptr, *FSwRounded = nullptr,
                *FSwHtml = nullptr, *FSwBlock = nullptr, *FSwDarkPlain = nullptr, *FSwDarkHtml = nullptr,
                *FSwConfirm = nullptr;
  TFlatCombo* FMarkRead = nullptr;
  TToggleSwitch *FSwCompHtml = nullptr, *FSwReplyAbove = nullptr, *FSwSigReplies = nullptr, *FSwReceipt = nullptr,
                *FSwCollect = nullptr;
  QComboBox* FCompFont = nullptr;
  QSpinBox* FCompSize = nullptr;
  TFlatButton *FCompBack = nullptr, *FCompText = nullptr;
  TInputBox *FReplyPrefix = nullptr, *FFwdPrefix = nullptr;
  TFlatCombo* FAutoSave = nullptr;
  TInputBox* FTrKey = nullptr;
  TFlatCombo *FTrFormality = nullptr, *FTrProvider = nullptr;
  TToggleSwitch* FSwTrSubject = nullptr;
  TFlatButton* FTrTestBtn = nullptr;
  QLabel* FTrTestLbl = nullptr;
  TToggleSwitch *FSwStartup = nullptr, *FSwFlags = nullptr, *FSwNotify = nullptr, *FSwTray = nullptr,
                *FSwAllFolders = nullptr, *FSwPush = nullptr;
  TFlatCombo* FMaxFirst = nullptr;
  QSpinBox *FInterval = nullptr, *FTimeout = nullptr;
  TToggleSwitch *FSwEmptyTrash = nullptr, *FSwMax = nullptr;
  QLabel* FMailtoLbl = nullptr;
  TFlatCombo* FLang = nullptr;
  std::vector<QLabel*> FRowLabels;
  bool FTrTesting = false;
};

// Opens the dialog modally over the main window; callers look at the settings and at
// DataRestartRequested afterwards.
void ShowSettings();

// At start-up: registers the program again as the desktop's mail program when it runs from another
// path than the one registered last (the store's "mailto.exe"), and the first time it runs.
void RegisterAgainWhenMoved();
