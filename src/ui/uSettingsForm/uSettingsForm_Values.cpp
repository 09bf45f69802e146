// uSettingsForm_Values.cpp — the settings dialog's values: the combo value tables, settings to
// controls and back, and the reset of the appearance to its defaults.
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QSpinBox>

#include "platform/sys/Ascii.h"
#include "uLang.h"
#include "uDB.h"
#include "uSettingsForm.h"

const TValueTable MarkReadTable{{0, 1, 2, 5, -1}, 2};
const TValueTable AutoSaveTable{{0, 30, 60, 120, 300}, 2};
const TValueTable MaxFirstTable{{50, 100, 200, 500, 1000, 0}, 2};

TNotifyEvent OnSettingsApplied;

namespace {

QString Q(const std::string& S) { return QString::fromStdString(S); }
std::string FontText(const QComboBox* C) { return Trim(C->currentText().toStdString()); }

void SetFontText(QComboBox* C, const std::string& Name) { C->setCurrentText(Q(Name)); }

}  // namespace

int TableIndex(const TValueTable& T, int32_t Stored) {
  for (size_t I = 0; I < T.Values.size(); ++I)
    if (T.Values[I] == Stored) return int(I);
  return T.Fallback;
}

int32_t TableValue(const TValueTable& T, int Index) {
  if (Index < 0 || Index >= int(T.Values.size())) Index = T.Fallback;
  return T.Values[size_t(Index)];
}

int ThemeIndex(const std::string& Name) {
  for (int I = 0; I < ThemePresetCount; ++I)
    if (EqualsNoCase(ThemePresetNames[I], Name)) return I;
  return 0;
}

void TSettingsForm::LoadValues(const TAppSettings& S) {
  FCols = S.Colors;
  FTheme->SetItemIndex(ThemeIndex(S.ThemeName));
  SyncSwatches();
  SetFontText(FFont, S.FontName);
  FFontSize->setValue(S.FontSize);
  FListFontSize->setValue(S.ListFontSize);
  SetFontText(FIconFont, S.IconFontName);
  FDensity->SetItemIndex(S.Density);
  FPreviewPos->SetItemIndex(S.PreviewPos);
  FSideDensity->SetItemIndex(S.SideDensity);

  FSwAvatars->SetChecked(S.ShowAvatars);
  FSwSnippet->SetChecked(S.ShowSnippet);
  FSwConversations->SetChecked(S.GroupConversations);
  FSwUnified->SetChecked(S.ShowUnifiedInbox);
  FSwRounded->SetChecked(S.RoundedButtons);
  FSwHtml->SetChecked(S.PreferHtml);
  FSwBlock->SetChecked(S.BlockRemoteImages);
  FSwDarkPlain->SetChecked(S.DarkPlainText);
  FSwDarkHtml->SetChecked(S.DarkHtml);
  FSwConfirm->SetChecked(S.ConfirmDelete);
  FMarkRead->SetItemIndex(TableIndex(MarkReadTable, S.MarkReadSeconds));

  FSwCompHtml->SetChecked(S.ComposeHtml);
  SetFontText(FCompFont, S.ComposeFont);
  FCompSize->setValue(S.ComposeFontSize);
  FCompBack->SetSwatchColor(S.ComposeBack);
  FCompText->SetSwatchColor(S.ComposeText);
  FAutoSave->SetItemIndex(TableIndex(AutoSaveTable, S.AutoSaveDraftSec));
  FSwReceipt->SetChecked(S.ReadReceiptDefault);
  FSwCollect->SetChecked(S.CollectContacts);
  FTrKey->SetText(S.TranslateKey);
  FTrProvider->SetItemIndex(S.TranslateProvider);
  FTrFormality->SetItemIndex(S.TranslateFormality);
  FSwTrSubject->SetChecked(S.TranslateSubject);
  FReplyPrefix->SetText(S.ReplyPrefix);
  FFwdPrefix->SetText(S.ForwardPrefix);
  FSwReplyAbove->SetChecked(S.ReplyAbove);
  FSwSigReplies->SetChecked(S.SignatureInReplies);

  FSwStartup->SetChecked(S.CheckOnStartup);
  FInterval->setValue(S.CheckIntervalMin);
  FMaxFirst->SetItemIndex(TableIndex(MaxFirstTable, S.MaxFirstSync));
  FSwFlags->SetChecked(S.SyncFlags);
  FSwPush->SetChecked(S.PushMail);
  FSwAllFolders->SetChecked(S.SyncAllFolders);
  FTimeout->setValue(S.TimeoutSec);
  FSwNotify->SetChecked(S.NotifyNewMail);
  FSwTray->SetChecked(S.MinimizeToTray);
  FSwMax->SetChecked(S.StartMaximized);
  FSwEmptyTrash->SetChecked(S.EmptyTrashOnExit);
  FLang->SetItemIndex(CurLangIdx);
}

bool TSettingsForm::ApplyValues() {
  TAppSettings& S = *Settings;
  S.ThemeName = ThemePresetNames[std::max(0, FTheme->ItemIndex())];
  S.Colors = FCols;  // the swatches' colours are kept under the chosen preset's name

  if (!FontText(FFont).empty()) S.FontName = FontText(FFont);
  S.FontSize = FFontSize->value();
  S.ListFontSize = FListFontSize->value();
  if (!FontText(FIconFont).empty()) S.IconFontName = FontText(FIconFont);
  S.Density = TListDensity(std::max(0, FDensity->ItemIndex()));
  S.PreviewPos = TPreviewPos(std::max(0, FPreviewPos->ItemIndex()));
  S.SideDensity = TListDensity(std::max(0, FSideDensity->ItemIndex()));

  S.ShowAvatars = FSwAvatars->Checked();
  S.ShowSnippet = FSwSnippet->Checked();
  S.GroupConversations = FSwConversations->Checked();
  S.ShowUnifiedInbox = FSwUnified->Checked();
  S.RoundedButtons = FSwRounded->Checked();
  S.PreferHtml = FSwHtml->Checked();
  S.BlockRemoteImages = FSwBlock->Checked();
  S.DarkPlainText = FSwDarkPlain->Checked();
  S.DarkHtml = FSwDarkHtml->Checked();
  S.ConfirmDelete = FSwConfirm->Checked();
  S.MarkReadSeconds = TableValue(MarkReadTable, FMarkRead->ItemIndex());

  S.ComposeHtml = FSwCompHtml->Checked();
  if (!FontText(FCompFont).empty()) S.ComposeFont = FontText(FCompFont);
  S.ComposeFontSize = FCompSize->value();
  S.ComposeBack = FCompBack->SwatchColor();
  S.ComposeText = FCompText->SwatchColor();
  S.AutoSaveDraftSec = TableValue(AutoSaveTable, FAutoSave->ItemIndex());
  S.ReadReceiptDefault = FSwReceipt->Checked();
  S.CollectContacts = FSwCollect->Checked();
  S.TranslateKey = Trim(FTrKey->Text().toStdString());
  S.TranslateProvider = std::max(0, FTrProvider->ItemIndex());
  S.TranslateFormality = std::max(0, FTrFormality->ItemIndex());
  S.TranslateSubject = FSwTrSubject->Checked();
  S.ReplyPrefix = FReplyPrefix->Text().toStdString();  // as typed: a prefix may end in a blank
  S.ForwardPrefix = FFwdPrefix->Text().toStdString();
  S.ReplyAbove = FSwReplyAbove->Checked();
  S.SignatureInReplies = FSwSigReplies->Checked();

  S.CheckOnStartup = FSwStartup->Checked();
  S.CheckIntervalMin = FInterval->value();
  S.MaxFirstSync = TableValue(MaxFirstTable, FMaxFirst->ItemIndex());
  S.SyncFlags = FSwFlags->Checked();
  S.PushMail = FSwPush->Checked();
  S.SyncAllFolders = FSwAllFolders->Checked();
  S.TimeoutSec = FTimeout->value();
  S.NotifyNewMail = FSwNotify->Checked();
  S.MinimizeToTray = FSwTray->Checked();
  S.StartMaximized = FSwMax->Checked();
  S.EmptyTrashOnExit = FSwEmptyTrash->Checked();

  try {
    S.Save();
  } catch (const std::exception& E) {
    QMessageBox::warning(this, Q(TR("Instellingen")),
                         Q(TR("De instellingen konden niet opgeslagen worden:") + "\n" + E.what()));
  }
  ThemeForm(this);
  AlignLabelColumn();
  FPreview->update();
  if (OnSettingsApplied) OnSettingsApplied(this);

  const int L = FLang->ItemIndex();
  if (L < 0 || L == CurLangIdx) return true;
  if (!SaveLanguage(L))
    QMessageBox::warning(this, Q(TRIn(L, "Taal")), Q(TRIn(L, "De taalkeuze kon niet bewaard worden.")));
  const auto Answer = QMessageBox::question(
      this, Q(TRIn(L, "Taal")),
      Q(TRIn(L, "Tovan Mail moet opnieuw starten om de nieuwe taal te gebruiken. Nu opnieuw starten?")),
      QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
  if (Answer != QMessageBox::Yes) return true;
  DataRestartRequested = true;
  accept();
  return false;
}

// The defaults of the appearance go into the controls only: "Annuleren" afterwards leaves the live
// and the stored settings as they were, "OK" or "Toepassen" applies them with the rest.
void TSettingsForm::ResetClick() {
  if (QMessageBox::question(this, Q(TR("Standaard herstellen")),
                            Q(TR("Alle instellingen terugzetten naar de standaardwaarden?")),
                            QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
    return;
  const TAppSettings Defaults;
  TAppSettings Shown = *Settings;
  Shown.ThemeName = Defaults.ThemeName;
  Shown.Colors = Defaults.Colors;
  Shown.FontName = Defaults.FontName;
  Shown.FontSize = Defaults.FontSize;
  Shown.ListFontSize = Defaults.ListFontSize;
  Shown.IconFontName = Defaults.IconFontName;
  Shown.Density = Defaults.Density;
  Shown.PreviewPos = Defaults.PreviewPos;
  Shown.ComposeBack = Defaults.ComposeBack;
  Shown.ComposeText = Defaults.ComposeText;
  LoadValues(Shown);
}
