// uSettingsForm_Actions.cpp — what the settings dialog does: the theme editor and its preview, OK /
// Apply / Cancel, the translation test, the default mail program and the data folder.
#include <QApplication>
#include <QColorDialog>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QUrl>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "platform/desktop/MailClient.h"
#include "platform/sys/Ascii.h"
#include "platform/sys/Folders.h"
#include "platform/sys/Process.h"
#include "uDB.h"
#include "uLang.h"
#include "uSettingsForm.h"
#include "uTranslate.h"

namespace {

constexpr const char* MailtoExeSetting = "mailto.exe";  // the program path registered last
constexpr const char* DeepLKeyPage = "https://www.deepl.com/pro-api";
// PreviewPaint does all its drawing in these units and leaves the real box size to the painter's
// scale, so a change here means checking every coordinate in that method.
constexpr int PreviewBaseW = 300, PreviewBaseH = 190;  // the miniature's own coordinates

QString Q(const std::string& S) { return QString::fromStdString(S); }

TColor TThemeColors::*const ColorFields[15] = {
    &TThemeColors::Background, &TThemeColors::Sidebar,   &TThemeColors::Toolbar, &TThemeColors::ListBack,
    &TThemeColors::Hover,      &TThemeColors::Selection, &TThemeColors::InputBack, &TThemeColors::Border,
    &TThemeColors::Text,       &TThemeColors::SubText,   &TThemeColors::Accent,  &TThemeColors::Accent2,
    &TThemeColors::Unread,     &TThemeColors::Danger,    &TThemeColors::Success};

// Rectangles as (left, top, right, bottom), the right and bottom edges outside.
void Fill(QPainter& CV, int L, int T, int R, int B, TColor C) { CV.fillRect(QRect(L, T, R - L, B - T), ToQColor(C)); }

// What failed in a registration step, for the user.
std::string DesktopErrorText(const TDesktopResult& R) {
  // Detail means something different per case: the line number for a malformed file, the reason
  // for one that cannot be written. The switch has no default; deNone leaves it and yields the
  // empty text below.
  switch (R.Error) {
    case deBadPath: return Format(TR("Het pad van het programma kan niet in een bureaubladbestand staan: %s"), {R.Path});
    case deLink:
      return Format(TR("%s is een koppeling naar een ander bestand; Tovan Mail verandert het niet. Kies het "
                       "standaard-mailprogramma in de instellingen van je bureaublad."),
                    {R.Path});
    case deMalformed:
      return Format(TR("%s is niet leesbaar (regel %s); Tovan Mail verandert het niet. Herstel of verwijder die "
                       "regel en probeer het opnieuw."),
                    {R.Path, R.Detail});
    case deNotWritable:
      return Format(TR("%s kan niet geschreven worden (%s). Controleer de rechten van het bestand en van de map."),
                    {R.Path, R.Detail});
    case deNone: break;
  }
  return {};
}

// The same folder: both fully expanded, links resolved, compared exactly (case matters here).
bool SameFolder(const std::string& A, const std::string& B) {
  // The error_code overloads report failure without throwing, and weakly_canonical also accepts a
  // path whose last parts do not exist yet.
  std::error_code E1, E2;
  const auto CA = std::filesystem::weakly_canonical(std::filesystem::path(A), E1);
  const auto CB = std::filesystem::weakly_canonical(std::filesystem::path(B), E2);
  // A path that cannot be resolved counts as a different folder, so ChangeDirTo carries on with
  // its questions.
  if (E1 || E2) return false;
  // A trailing slash may survive the expansion, so "/home/x/" is cut to "/home/x" before
  // comparing. The size test keeps the root "/" from becoming empty.
  auto Bare = [](std::string S) {
    while (S.size() > 1 && S.back() == '/') S.pop_back();
    return S;
  };
  return Bare(CA.string()) == Bare(CB.string());
}

// The folder is derived from the open database file and ends in a delimiter:
// /data/mail/tovanmail.db gives /data/mail/.
std::string DataFolder() {
  const std::string Db = MailDB ? MailDB->FileName() : std::string();
  return IncludeTrailingPathDelimiter(QFileInfo(Q(Db)).absolutePath().toStdString());
}

}  // namespace

// ---- theme editor ----

void TSettingsForm::SyncSwatches() {
  // FCols is the single source for the editor: whoever changes it calls this method afterwards, so
  // that buttons and miniature show the same colours.
  for (int I = 0; I < 15; ++I) FSwatches[I]->SetSwatchColor(FCols.*ColorFields[I]);
  FPreview->update();
}

// Choosing a preset replaces all of FCols, including colours edited one by one before. Only the
// dialog's copy changes here, not the live settings. An index of -1, nothing selected, is raised
// to 0 and takes the first preset.
void TSettingsForm::ThemeChange() {
  FCols = ThemePreset(ThemePresetNames[std::max(0, FTheme->ItemIndex())]);
  SyncSwatches();
}

void TSettingsForm::SwatchClick(QObject* Sender) {
  const int I = ItemId(Sender);
  if (I < 0 || I >= 15) return;
  const QColor C = QColorDialog::getColor(ToQColor(FCols.*ColorFields[I]), this, FSwatches[I]->Hint());
  // A cancelled colour dialog returns an invalid colour; FCols then stays as it was.
  if (!C.isValid()) return;
  FCols.*ColorFields[I] = FromQColor(C);
  SyncSwatches();
}

// The compose colours are kept in the buttons themselves and not in FCols, so the swatches and the
// preview need no refresh here.
void TSettingsForm::CompColorClick(QObject* Sender) {
  auto* B = qobject_cast<TFlatButton*>(Sender);
  if (!B) return;
  const QColor C = QColorDialog::getColor(ToQColor(B->SwatchColor()), this, B->Hint());
  if (C.isValid()) B->SetSwatchColor(FromQColor(C));
}

// A miniature of the main window in the edited colours, drawn at 300 x 190 and scaled to the box.
void TSettingsForm::PreviewPaint(QPainter& CV, const QSize& Size) const {
  const TThemeColors& C = FCols;
  const int W = PreviewBaseW, H = PreviewBaseH;
  CV.save();
  // The two directions scale independently: a box of 600 x 190 stretches the drawing by 2 across
  // and 1 down. The save and restore around it keep this scale away from the caller's painter.
  CV.scale(double(Size.width()) / W, double(Size.height()) / H);
  // The whole area is filled with the border colour first. The panels painted over it leave one
  // unit free between them, for example the sidebar ending at 70 and the list starting at 71, and
  // those gaps form the dividing lines.
  Fill(CV, 0, 0, W, H, C.Border);
  Fill(CV, 1, 1, W - 1, 26, C.Toolbar);
  CV.setRenderHint(QPainter::Antialiasing, true);
  // This also holds for the avatar circles further down, which would otherwise get an outline.
  CV.setPen(Qt::NoPen);
  CV.setBrush(ToQColor(C.Accent));
  CV.drawRoundedRect(QRectF(8, 6, 52, 15), 3, 3);
  CV.setRenderHint(QPainter::Antialiasing, false);
  Fill(CV, 1, 27, 70, H - 1, C.Sidebar);
  for (int I = 0; I < 5; ++I) {
    if (I == 0) Fill(CV, 4, 34, 66, 48, C.Selection);
    // The remainder varies the line lengths without random numbers, so each repaint looks the
    // same: the right edges are 40, 47, 54, 41 and 48.
    Fill(CV, 10, I * 20 + 39, (I * 7 % 20) + 40, I * 20 + 43, C.Text);
  }
  Fill(CV, 71, 27, 170, H - 1, C.ListBack);
  for (int I = 0; I < 5; ++I) {
    // Rows are 32 units apart; the fifth starts at 128 and its divider ends at 187, just inside
    // the list's lower edge of 189.
    const int Y = I * 32;
    if (I == 1) Fill(CV, 71, Y + 27, 170, Y + 58, C.Selection);
    // Drawn after the selection, so that the unread bar stays visible on the second row, which has
    // both.
    if (I < 2) Fill(CV, 71, Y + 29, 74, Y + 56, C.Unread);
    CV.setRenderHint(QPainter::Antialiasing, true);
    // The circles are coloured from fixed texts ("0", "7", "14", "21", "28") and take nothing from
    // the edited colours.
    CV.setBrush(ToQColor(AvatarColor(std::to_string(I * 7))));
    CV.drawEllipse(QRectF(78, Y + 33, 18, 18));
    CV.setRenderHint(QPainter::Antialiasing, false);
    Fill(CV, 102, Y + 35, 150, Y + 39, C.Text);
    Fill(CV, 102, Y + 44, 162, Y + 47, C.SubText);
    Fill(CV, 71, Y + 58, 170, Y + 59, C.Border);
  }
  Fill(CV, 171, 27, W - 1, H - 1, C.Background);
  Fill(CV, 182, 38, 270, 44, C.Text);
  Fill(CV, 182, 52, 230, 55, C.Accent2);
  for (int I = 0; I < 6; ++I) Fill(CV, 182, I * 14 + 70, 280 - (I * 13 % 40), I * 14 + 73, C.SubText);
  CV.restore();
}

// ---- OK, Apply, Cancel ----

void TSettingsForm::OKClick() {
  // False means ApplyValues has already closed the dialog for a restart, so accept() must not
  // follow it.
  if (ApplyValues()) accept();
}

void TSettingsForm::ApplyClick() { ApplyValues(); }

// Nothing has to be rolled back: edits live in the controls and in FCols until they are applied.
// What an earlier Apply stored remains.
void TSettingsForm::CancelClick() { reject(); }

// ---- translation test ----

void TSettingsForm::SetLabelColor(QLabel* L, TColor C) {
  QPalette Pal = L->palette();
  Pal.setColor(QPalette::WindowText, ToQColor(C));
  L->setPalette(Pal);
}

// The service is asked on a thread of its own with the dialog's provider and key, so the dialog stays
// responsive and the live settings never hold a key the user did not apply.
void TSettingsForm::TrTestClick() {
  // One test at a time: the flag stays set until TrTestDone runs on the main thread.
  if (FTrTesting) return;
  // Everything the worker needs is copied out of the controls here, because widgets may only be
  // used on the main thread.
  TTranslateConfig Config;
  Config.Provider = std::max(0, FTrProvider->ItemIndex());
  Config.Key = Trim(FTrKey->Text().toStdString());
  Config.Formality = Settings->TranslateFormality;
  const std::string Text = TR("Goedemorgen, hoe gaat het?");
  FTrTesting = true;
  FTrTestBtn->setEnabled(false);
  SetLabelColor(FTrTestLbl, Settings->Colors.SubText);
  FTrTestLbl->setText(Q(TR("Bezig…")));
  setCursor(Qt::BusyCursor);
  // The dialog can be destroyed while the service is still answering. The guarded pointer then
  // becomes null, and it is tested only in the queued call, on the thread that also destroys the
  // dialog.
  QPointer<TSettingsForm> Self(this);
  std::thread([Self, Config, Text] {
    std::string Result, Err;
    bool Ok = false;
    try {
      TTranslateConfigScope Scope(Config);
      Ok = TranslateText(Text, 0, Result, Err);
    } catch (const std::exception& E) {
      // An exception leaving a thread function would end the program, so it becomes an ordinary
      // failure with Ok still false.
      Err = E.what();
    }
    // The result is posted to the application object because the dialog may be gone by now. The
    // thread is detached, so closing the dialog does not wait for the service.
    if (QCoreApplication* App = QCoreApplication::instance())
      QMetaObject::invokeMethod(App, [Self, Ok, Result, Err] { if (Self) Self->TrTestDone(Ok, Result, Err); },
                                Qt::QueuedConnection);
  }).detach();
}

void TSettingsForm::TrTestDone(bool Ok, const std::string& Result, const std::string& Err) {
  // The busy state is undone before any message box opens, since that box runs its own event loop
  // and returns only when the user closes it.
  FTrTesting = false;
  FTrTestBtn->setEnabled(true);
  unsetCursor();
  if (Ok) {
    SetLabelColor(FTrTestLbl, Settings->Colors.Success);
    FTrTestLbl->setText(Q("✓ " + Result));
    return;
  }
  SetLabelColor(FTrTestLbl, Settings->Colors.Danger);
  FTrTestLbl->setText(Q(TR("✗ Mislukt")));
  QMessageBox::warning(this, Q(TR("Vertalen testen")), Q(Err));
}

void TSettingsForm::TrLinkClick() {
  if (!QDesktopServices::openUrl(QUrl(QString::fromLatin1(DeepLKeyPage))))
    QMessageBox::warning(this, Q(TR("Gratis sleutel aanvragen")),
                         Q(TR("De webbrowser kon niet geopend worden. Open zelf dit adres:")) + "\n" + DeepLKeyPage);
}

// ---- default mail program ----

void TSettingsForm::UpdateMailtoStatus() {
  // The label is null until its page has been built.
  if (!FMailtoLbl) return;
  const bool D = IsDefaultMailClient();
  SetLabelColor(FMailtoLbl, D ? Settings->Colors.Success : Settings->Colors.Danger);
  FMailtoLbl->setText(Q(D ? TR("✓ Tovan Mail Pro is je standaard-mailprogramma.")
                          : TR("Tovan Mail Pro is nog niet je standaard-mailprogramma.")));
}

// On this desktop the program may make itself the default, and does so on this click only.
void TSettingsForm::MailtoClick() {
  const QString Title = Q(TR("Standaard-mailprogramma"));
  const std::string Exe = SelfExePath();
  const TDesktopResult R = RegisterMailClient(Exe);
  if (!R.Ok()) {
    QMessageBox::warning(this, Title, Q(TR("Tovan Mail Pro kon niet aangemeld worden bij het bureaublad:") + "\n" +
                                        DesktopErrorText(R)));
    return;
  }
  try {
    // The path is stored only after registration succeeded; RegisterAgainWhenMoved compares
    // against it at start-up.
    if (MailDB) MailDB->SetSetting(MailtoExeSetting, Exe);
  } catch (const std::exception& E) {
    // Not fatal: the registration itself stands, and a stored path that still differs leads to
    // another registration at the next start.
    std::fprintf(stderr, "tovanmail: the registered program path could not be stored: %s\n", E.what());
  }
  if (!IsDefaultMailClient()) {
    const TDesktopResult D = MakeDefaultMailClient();
    if (!D.Ok()) {
      UpdateMailtoStatus();
      QMessageBox::warning(this, Title, Q(TR("Tovan Mail Pro kon niet als standaard-mailprogramma ingesteld worden:") +
                                          "\n" + DesktopErrorText(D)));
      return;
    }
  }
  UpdateMailtoStatus();
  // Asked again, because a successful MakeDefaultMailClient does not prove that the desktop
  // follows it.
  if (IsDefaultMailClient())
    QMessageBox::information(this, Title, Q(TR("✓ Tovan Mail Pro is je standaard-mailprogramma.")));
  else  // a choice for this desktop alone comes before the general one
    QMessageBox::information(this, Title,
                             Q(TR("Je bureaublad gebruikt een eigen keuze voor mailto-links. Kies Tovan Mail in de "
                                  "instellingen van je bureaublad bij de standaardtoepassingen.")));
}

// ---- data folder ----

void TSettingsForm::OpenDirClick() {
  const std::string Dir = DataFolder();
  if (!QDesktopServices::openUrl(QUrl::fromLocalFile(Q(Dir))))
    QMessageBox::warning(this, Q(TR("Gegevensmap")), Q(TR("De map kon niet geopend worden:") + "\n" + Dir));
}

void TSettingsForm::ChangeDirClick() {
  const QString Chosen = QFileDialog::getExistingDirectory(this, Q(TR("Kies de map voor je Tovan Mail-gegevens")),
                                                           Q(DataFolder()));
  if (!Chosen.isEmpty()) ChangeDirTo(Chosen.toStdString());
}

void TSettingsForm::ChangeDirTo(const std::string& NewDir) {
  const QString Title = Q(TR("Gegevensmap"));
  const std::string Cur = DataFolder();
  // The delimiter is needed because the database name is appended directly below.
  const std::string New = IncludeTrailingPathDelimiter(NewDir);
  if (SameFolder(Cur, New)) {
    QMessageBox::information(this, Title, Q(TR("Dat is al de huidige gegevensmap.")));
    return;
  }
  // Stays false for a folder without a database, where the current data is to be moved.
  bool UseExisting = false;
  if (FileExists(New + "tovanmail.db")) {
    QMessageBox Box(QMessageBox::Question, Title,
                    Q(TR("In deze map staan al Tovan Mail-gegevens (tovanmail.db).") + "\n\n" +
                      TR("Wil je die gegevens gebruiken, of ze vervangen door je huidige gegevens?")),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, this);
    Box.button(QMessageBox::Yes)->setText(Q(TR("Die gegevens gebruiken")));
    Box.button(QMessageBox::No)->setText(Q(TR("Vervangen door mijn huidige")));
    Box.button(QMessageBox::Cancel)->setText(Q(TR("Annuleren")));
    Box.setDefaultButton(QMessageBox::Cancel);
    Box.exec();
    QAbstractButton* Clicked = Box.clickedButton();
    // Closing the box without a choice counts as cancelling, so existing data is never replaced
    // without an explicit click.
    if (!Clicked || Clicked == Box.button(QMessageBox::Cancel)) return;
    UseExisting = Clicked == Box.button(QMessageBox::Yes);
  } else {
    const int64_t Size = MailDB ? QFileInfo(Q(MailDB->FileName())).size() : 0;
    const std::string Text =
        TR("Je gegevens (") + HumanSize(Size) + TR(") worden verplaatst naar:") + "\n" + New + "\n\n" +
        TR("Tovan Mail sluit daarvoor af en start daarna vanzelf opnieuw. Bij een grote database op een andere schijf "
           "kan het kopiëren even duren.") +
        "\n\n" + TR("Doorgaan?");
    if (QMessageBox::question(this, Title, Q(Text), QMessageBox::Yes | QMessageBox::No, QMessageBox::No) !=
        QMessageBox::Yes)
      return;
  }
  // Only the request is recorded at this point. If that fails, the dialog stays open with its
  // edits, and no restart follows from here.
  if (!RequestDataDir(New, UseExisting)) {
    QMessageBox::warning(this, Title, Q(Format(TR("De nieuwe gegevensmap kon niet vastgelegd worden in %s."),
                                               {DataIniFile()})));
    return;
  }
  reject();  // unapplied edits go; the main window sees the restart request and closes
}

// ---- start-up ----

void RegisterAgainWhenMoved() {
  const std::string Exe = SelfExePath();
  if (!MailDB || Exe.empty()) return;
  try {
    // An unchanged path ends the work here, so an ordinary start does not register again.
    if (MailDB->GetSetting(MailtoExeSetting, "") == Exe) return;
    const TDesktopResult R = RegisterMailClient(Exe);
    if (!R.Ok()) {
      std::fprintf(stderr, "tovanmail: the desktop entry could not be written: %s\n", DesktopErrorText(R).c_str());
      return;
    }
    // Stored last, so a failed registration is tried again at the next start. Unlike MailtoClick,
    // this never makes the program the default.
    MailDB->SetSetting(MailtoExeSetting, Exe);
  } catch (const std::exception& E) {
    // Start-up must go on when the database fails, so the problem is only logged.
    std::fprintf(stderr, "tovanmail: the mail-program registration could not be checked: %s\n", E.what());
  }
}
