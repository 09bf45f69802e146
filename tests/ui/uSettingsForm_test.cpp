// The settings dialog driven as a user drives it: the value tables and their fall-backs, what apply
// stores, the reset and its cancel, the theme editor and its preview, the language's restart
// question, the data-folder checks and the translation test against a local stand-in service.
#include <gtest/gtest.h>

#include <QColorDialog>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QScrollArea>
#include <QSpinBox>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "UiTestSupport.h"
#include "platform/desktop/MailClient.h"
#include "platform/sys/Folders.h"
#include "platform/sys/Process.h"
#include "uLang.h"
#include "uMain.h"
#include "uSettingsForm.h"
#include "uTheme.h"

namespace {

// A test puts values in the global Settings, calls Open to build a dialog from them, works its
// controls by object name and then compares Settings and the database rows. The helpers go through
// the handlers a click would reach, so the tests do not depend on the dialog's private fields.
class SettingsFormTest : public ::testing::Test {
protected:
  TUiStore Store;
  std::unique_ptr<TSettingsForm> Form;

  void SetUp() override {
    CurLangIdx = LANG_NL;
    // The flag is global and outlives a test, so it is cleared on both sides: a move or language
    // test would otherwise leave it set for the next one.
    DataRestartRequested = false;
  }
  void TearDown() override {
    Form.reset();
    // A test's hook may capture its local variables by reference. Those are gone by now, so a
    // later apply must not find the hook still in place.
    OnSettingsApplied = nullptr;
    DataRestartRequested = false;
  }
  // May be called again within one test: the new dialog is built first, then takes the place of
  // the old one, which is destroyed. Settings changed beforehand show up in the new dialog.
  void Open() {
    Form = std::make_unique<TSettingsForm>();
    Form->show();
    // A failed ASSERT here leaves this helper but not the calling test, which then goes on with
    // the dialog as it is.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
  }
  template <class T>
  T* Get(const char* Name) {
    // A wrong name or type is recorded as a failure with the name in it, and the caller still
    // receives the null pointer.
    T* W = Form->findChild<T*>(Name);
    EXPECT_NE(W, nullptr) << Name;
    return W;
  }
  TFlatCombo* Combo(const char* Name) { return Get<TFlatCombo>(Name); }
  // The text the closed combo stands for. For an index outside the list, value gives an empty text
  // instead of failing.
  QString Shown(const char* Name) { return Combo(Name)->Items().value(Combo(Name)->ItemIndex()); }
  void Choose(const char* Name, int Index) {
    QObject Entry;  // the menu entry the user clicks carries its index
    SetItemId(&Entry, Index);
    Combo(Name)->ItemClick(&Entry);
  }
  void Type(const char* Name, const char* S) { Get<TInputBox>(Name)->Edit()->setText(QString::fromUtf8(S)); }
  void Toggle(const char* Name) { QTest::mouseClick(Get<TToggleSwitch>(Name), Qt::LeftButton); }
  // The default "(none)" tells a row that was never written from one that was stored empty.
  std::string Row(const char* Key) { return Store.DB->GetSetting(Key, "(none)"); }
  // The page that holds the named control, as a user gets there.
  void ShowPageOf(const char* Name) {
    QWidget* W = Form->findChild<QWidget*>(Name);
    ASSERT_NE(W, nullptr) << Name;
    // Pages and navigation buttons share a number: a control somewhere inside FPage2 is reached by
    // clicking FNav2.
    for (int I = 0; I < TSettingsForm::PageCount; ++I)
      if (Form->findChild<QWidget*>(QString("FPage%1").arg(I))->isAncestorOf(W))
        QTest::mouseClick(Get<TFlatButton>(QString("FNav%1").arg(I).toLatin1().constData()), Qt::LeftButton);
    ASSERT_TRUE(W->isVisible()) << Name;
  }
};

// In French and German, at the default font and at 14 pt, no control runs into another and no caption
// is cut: the dialog grows with its widest page instead.
TEST_F(SettingsFormTest, EveryPageKeepsItsControlsApartAndTheirTextsWhole) {
  // Two languages by two font sizes gives four dialogs, and each is walked page by page. Language
  // and font are set before Open because captions and sizes are taken up while the dialog is
  // built.
  for (int32_t Lang : {LANG_FR, LANG_DE})
    for (int Pt : {10, 14}) {
      CurLangIdx = Lang;
      Settings->FontSize = Pt;
      ThemeApplication();
      Open();
      for (int P = 0; P < TSettingsForm::PageCount; ++P) {
        Form->ShowPage(P);
        // Lets the layout of the page just shown settle; the widths measured below would otherwise
        // be those from before it.
        QApplication::processEvents();
        const std::string Where = std::string(LangCodes[Lang]) + " " + std::to_string(Pt) + " pt, page " + std::to_string(P);
        QWidget* Page = Form->findChild<QScrollArea*>(QString("FPage%1").arg(P))->widget();
        const auto Found = Overlaps(Page);
        EXPECT_TRUE(Found.empty()) << Where << ": " << (Found.empty() ? "" : Found.front());
        // A page narrower than its own minimum has been squeezed by the dialog, even when no two
        // controls overlap yet.
        EXPECT_LE(Page->minimumSizeHint().width(), Page->width()) << Where << ": the page is squeezed";
        for (auto* B : Page->findChildren<TCustomControl*>()) {
          auto* F = qobject_cast<TFlatButton*>(B);
          // Swatches and buttons without a caption have no text that could be cut, so they are
          // left out.
          if (B->isVisible() && F && F->Kind() != fbSwatch && !F->Caption().isEmpty())
            EXPECT_GE(F->width(), F->ContentWidth()) << Where << ": " << F->Caption().toStdString();
          if (B->isVisible() && qobject_cast<TToggleSwitch*>(B))
            EXPECT_GE(B->width(), B->minimumSizeHint().width()) << Where;
        }
        // A label that wraps its words may be narrower than its size hint and grow in height
        // instead, so the width test is for labels on a single line.
        for (auto* L : Page->findChildren<QLabel*>())
          if (L->isVisible() && !L->wordWrap())
            EXPECT_GE(L->width(), L->sizeHint().width()) << Where << ": " << L->text().toStdString();
      }
      // The dialog goes before the next round changes the application's font and language.
      Form.reset();
    }
  // The font is set for the whole application, so the default is put back for the tests that
  // follow.
  Settings->FontSize = 10;
  ThemeApplication();
}

// The dialog offers a fixed list of values. A stored value outside it shows the fall-back, and
// Apply then overwrites the stored value: 3 seconds shows "Na 2 seconden" and becomes 2, and 45
// shows "Elke minuut" and becomes 60. A value from the table, such as -1 or 300, comes back
// unchanged.
TEST_F(SettingsFormTest, ValueTablesShowTheirFallbackAndStoreTheTableValue) {
  struct {
    // A pointer to the member lets one loop set and read back different settings.
    int32_t TAppSettings::*Field;
    const char* Combo;
    int32_t Stored;
    const char* Caption;
    int32_t Applied;
    const char* Key;
  } Cases[] = {
      {&TAppSettings::MarkReadSeconds, "FMarkRead", 3, "Na 2 seconden", 2, "read.marksec"},
      {&TAppSettings::MarkReadSeconds, "FMarkRead", -1, "Nooit automatisch", -1, "read.marksec"},
      {&TAppSettings::MaxFirstSync, "FMaxFirst", 0, "Alles", 0, "sync.maxfirst"},
      {&TAppSettings::MaxFirstSync, "FMaxFirst", 250, "200 berichten", 200, "sync.maxfirst"},
      {&TAppSettings::AutoSaveDraftSec, "FAutoSave", 45, "Elke minuut", 60, "comp.autosave"},
      {&TAppSettings::AutoSaveDraftSec, "FAutoSave", 300, "Elke 5 minuten", 300, "comp.autosave"},
  };
  for (const auto& C : Cases) {
    // Changed in memory without a save: the dialog starts from Settings, and the row checked below
    // is written by ApplyClick.
    Settings->*C.Field = C.Stored;
    Open();
    EXPECT_EQ(Shown(C.Combo), QString::fromUtf8(C.Caption)) << C.Combo << " " << C.Stored;
    Form->ApplyClick();
    EXPECT_EQ(Settings->*C.Field, C.Applied) << C.Combo << " " << C.Stored;
    EXPECT_EQ(Row(C.Key), std::to_string(C.Applied)) << C.Combo << " " << C.Stored;
  }
  EXPECT_EQ(TableValue(MarkReadTable, 17), 2);  // an index past the table stores the fall-back's value
}

// Name and colours are handled apart. An unknown name falls back to the first preset in the list,
// but the swatches keep the stored colours, so applying stores "Nachtblauw" together with colours
// that are not that preset's.
TEST_F(SettingsFormTest, UnknownThemeNameShowsTheFirstPresetAndKeepsTheColours) {
  Settings->ThemeName = "Mijn eigen";
  Settings->Colors.Background = RGB(1, 2, 3);
  Open();
  EXPECT_EQ(Combo("FTheme")->ItemIndex(), 0);
  EXPECT_EQ(Get<TFlatButton>("FSwatch0")->SwatchColor(), RGB(1, 2, 3));
  Form->ApplyClick();
  EXPECT_EQ(Settings->ThemeName, "Nachtblauw");
  EXPECT_EQ(Row("theme"), "Nachtblauw");
  // Colours are stored as hexadecimal with red first: RGB(1, 2, 3) becomes #010203.
  EXPECT_EQ(Row("c.background"), "#010203");
}

TEST_F(SettingsFormTest, APresetReplacesEverySwatchAndAnEditedSwatchKeepsItsName) {
  Open();
  Choose("FTheme", 17);  // "Licht"
  const TThemeColors Light = ThemePreset("Licht");
  EXPECT_EQ(Get<TFlatButton>("FSwatch0")->SwatchColor(), Light.Background);
  // Swatches follow a fixed numbering: 0 is the background, 12 the unread colour and 14 the
  // success colour. Reordering them means changing the numbers in these tests.
  EXPECT_EQ(Get<TFlatButton>("FSwatch14")->SwatchColor(), Light.Success);
  {
    // The colour dialog is modal and runs inside the click below, so its answer has to be ready
    // before the click.
    const auto Pick = OnNextModal([](QWidget* W) {
      auto* D = qobject_cast<QColorDialog*>(W);
      ASSERT_NE(D, nullptr) << W->metaObject()->className();
      D->setCurrentColor(QColor(10, 20, 30));
      D->accept();
    });
    QTest::mouseClick(Get<TFlatButton>("FSwatch12"), Qt::LeftButton);  // "Ongelezen"
  }
  // Editing one colour does not deselect the preset: the name "Licht" is stored with one colour of
  // the user's own, and the other colours, such as the accent, stay as the preset has them.
  EXPECT_EQ(Combo("FTheme")->ItemIndex(), 17);
  Form->ApplyClick();
  EXPECT_EQ(Settings->ThemeName, "Licht");
  EXPECT_EQ(Settings->Colors.Unread, RGB(10, 20, 30));
  EXPECT_EQ(Settings->Colors.Accent, Light.Accent);
}

TEST_F(SettingsFormTest, ApplyStoresTheControlsInTheirRows) {
  int Applied = 0;
  // The hook receives the dialog itself as the sender, and one apply must call it exactly once.
  OnSettingsApplied = [&](QObject* Sender) {
    EXPECT_EQ(Sender, Form.get());
    ++Applied;
  };
  Open();
  // The two texts are treated differently: spaces around the key are trimmed, while the spaces
  // that end the reply prefix are kept, since they separate it from the subject.
  Type("FTrKey", "  secret-key:fx  ");
  Type("FReplyPrefix", "AW:  ");
  Choose("FTrProvider", 1);
  Choose("FDensity", 2);
  Choose("FPreviewPos", 1);
  // These three switches start switched on, so one click each must store "0".
  Toggle("FSwAvatars");
  Toggle("FSwNotify");
  Toggle("FSwPush");
  Get<QSpinBox>("FInterval")->setValue(25);
  Get<QSpinBox>("FFontSize")->setValue(12);
  Get<QComboBox>("FFont")->setCurrentText("");  // an empty font box keeps the stored name
  Form->ApplyClick();
  EXPECT_EQ(Applied, 1);
  const struct {
    const char* Key;
    const char* Want;
  } Rows[] = {
      {"comp.replyprefix", "AW:  "}, {"tr.provider", "1"},  {"ui.density", "2"}, {"ui.preview", "1"},
      {"ui.avatars", "0"},           {"sync.notify", "0"},  {"sync.interval", "25"},
      {"ui.fontsize", "12"},         {"ui.font", "Segoe UI"}, {"sync.push", "0"},
  };
  for (const auto& R : Rows) EXPECT_EQ(Row(R.Key), R.Want) << R.Key;
  EXPECT_EQ(Settings->TranslateKey, "secret-key:fx");
  // The key is read back through ReadSecretSetting, because the row itself holds it in another
  // form, as the next check shows.
  EXPECT_EQ(ReadSecretSetting(*Store.DB, "tr.key"), "secret-key:fx");
  EXPECT_EQ(Row("tr.key").find("secret-key"), std::string::npos) << "the key is never stored in clear";
  EXPECT_EQ(Get<TInputBox>("FTrKey")->Edit()->echoMode(), QLineEdit::Password);
}

TEST_F(SettingsFormTest, ResetShowsTheAppearanceDefaultsAndCancelKeepsEverything) {
  Settings->ThemeName = "Licht";
  Settings->Colors = ThemePreset("Licht");
  Settings->FontSize = 14;
  Settings->SideDensity = ldComfortable;
  Settings->ShowAvatars = false;
  // Saved first, so that the rows hold "Licht" and the cancelled round can show that they were
  // left alone.
  Settings->Save();
  // The order matters: the cancelled round expects the stored "Licht" and 14 pt to survive, and
  // the second round overwrites them for good.
  for (bool Apply : {false, true}) {
    Open();
    {
      // The reset asks for confirmation. Yes changes just the controls; the settings follow only
      // when the dialog is accepted.
      const auto Yes = AnswerNextBox(QMessageBox::Yes);
      Form->ResetClick();
    }
    EXPECT_EQ(Combo("FTheme")->ItemIndex(), 0);
    EXPECT_EQ(Get<QSpinBox>("FFontSize")->value(), 10);
    EXPECT_EQ(Combo("FSideDensity")->ItemIndex(), ldComfortable) << "not in the reset";
    EXPECT_FALSE(Get<TToggleSwitch>("FSwAvatars")->Checked()) << "not in the reset";
    if (Apply) {
      Form->OKClick();
      EXPECT_EQ(Settings->ThemeName, "Nachtblauw");
      EXPECT_EQ(Row("ui.fontsize"), "10");
    } else {
      Form->CancelClick();
      EXPECT_EQ(Settings->ThemeName, "Licht");
      EXPECT_EQ(Settings->FontSize, 14);
      EXPECT_EQ(Row("theme"), "Licht");
    }
    // Holds after both rounds: density and avatars lie outside the reset, so accepting the dialog
    // stores them as they were.
    EXPECT_EQ(Settings->SideDensity, ldComfortable);
    EXPECT_FALSE(Settings->ShowAvatars);
    EXPECT_FALSE(Form->isVisible());
  }
}

TEST_F(SettingsFormTest, PreviewPaintsTheEditedColours) {
  Open();
  Choose("FTheme", 17);
  // Paints the preview straight into an image, so the result depends neither on the screen nor on
  // which page is open. The size is fixed because the points below are pixel positions in it.
  auto Paint = [&] {
    QImage Img(300, 190, QImage::Format_RGB32);
    QPainter P(&Img);
    Form->PreviewPaint(P, Img.size());
    return Img;
  };
  const TThemeColors& C = Form->EditedColors();
  // Each point lies in an area painted in one colour, such as the border in the corner or the
  // background at 250,170. A change to the preview's layout means picking new points.
  const struct {
    int X, Y;
    TColor TThemeColors::*Field;
  } Points[] = {
      {0, 0, &TThemeColors::Border},       {150, 10, &TThemeColors::Toolbar},   {40, 180, &TThemeColors::Sidebar},
      {20, 36, &TThemeColors::Selection},  {120, 180, &TThemeColors::ListBack}, {72, 40, &TThemeColors::Unread},
      {250, 170, &TThemeColors::Background}, {200, 53, &TThemeColors::Accent2}, {30, 12, &TThemeColors::Accent},
  };
  QImage Img = Paint();
  for (const auto& P : Points) EXPECT_EQ(FromQColor(Img.pixelColor(P.X, P.Y)), C.*P.Field) << P.X << "," << P.Y;
  {
    const auto Pick = OnNextModal([](QWidget* W) {
      auto* D = qobject_cast<QColorDialog*>(W);
      ASSERT_NE(D, nullptr);
      D->setCurrentColor(QColor(200, 0, 100));
      D->accept();
    });
    QTest::mouseClick(Get<TFlatButton>("FSwatch0"), Qt::LeftButton);
  }
  // Swatch 0 is the background, so the point that showed the preset's background must now show the
  // picked colour, without an apply in between.
  EXPECT_EQ(FromQColor(Paint().pixelColor(250, 170)), RGB(200, 0, 100));
}

// Applies three times: with the language unchanged, with a new language answered by No, and once
// more answered by Yes. Only the last may request a restart and close the dialog.
TEST_F(SettingsFormTest, ALanguageChangeAsksInTheNewLanguageAndNoKeepsTheDialogOpen) {
  Open();
  {
    const auto Nothing = AnswerNextBox(QMessageBox::No);
    Form->ApplyClick();
    // Gives a question that comes through the event loop, after ApplyClick has returned, time to
    // appear. The answer still pending afterwards proves that none came.
    QTest::qWait(50);
    EXPECT_TRUE(Nothing.Pending()) << "an unchanged language asks nothing";
  }
  Choose("FLang", LANG_DE);
  QString Title;
  {
    const auto No = AnswerNextBox(QMessageBox::No, nullptr, &Title);
    Form->ApplyClick();
  }
  // The title is compared with the German text although the program still runs in Dutch: the
  // question is put in the language just chosen.
  EXPECT_EQ(Title.toStdString(), TRIn(LANG_DE, "Taal"));
  EXPECT_TRUE(Form->isVisible());
  EXPECT_FALSE(DataRestartRequested);
  // No declines the restart and not the choice: the new language is already recorded, while the
  // running one stays until a restart.
  EXPECT_EQ(InstallerLangIdx(), LANG_DE);
  EXPECT_EQ(CurLangIdx, LANG_NL) << "the running language stays";
  {
    const auto Yes = AnswerNextBox(QMessageBox::Yes);
    Form->ApplyClick();  // asked again while the running language differs
  }
  EXPECT_TRUE(DataRestartRequested);
  EXPECT_FALSE(Form->isVisible());
  EXPECT_EQ(Form->result(), QDialog::Accepted);
}

TEST_F(SettingsFormTest, TheCurrentDataFolderIsRecognisedExactlyBeforeAMove) {
  Open();
  const std::string Cur = Store.Dir.Path();
  const std::string Link = Store.Dir.File("via-link");
  std::filesystem::create_directory_symlink(Cur, Link);
  // Four spellings of one folder: as it is, with a closing slash, through a symbolic link and with
  // a "/./" in it. A plain comparison of the texts would accept the first alone and offer to move
  // the data onto itself.
  for (const std::string& Same : {Cur, Cur + "/", Link, Cur + "/./"}) {
    QString Text;
    {
      const auto Ok = AnswerNextBox(QMessageBox::Ok, &Text);
      Form->ChangeDirTo(Same);
    }
    EXPECT_EQ(Text.toStdString(), "Dat is al de huidige gegevensmap.") << Same;
  }
  // Another case is another folder here: the move is asked for, and "No" requests nothing.
  std::string Upper = Cur;
  // Finds the last letter of the path, passing over digits and signs, to flip its case: a path
  // ending in "ab7" would become one ending in "aB7".
  const size_t Letter = Upper.find_last_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
  ASSERT_NE(Letter, std::string::npos);
  // The casts are needed because the character functions are undefined for negative values, which
  // a plain char can have for bytes outside ASCII.
  Upper[Letter] = std::islower((unsigned char)Upper[Letter]) ? char(std::toupper((unsigned char)Upper[Letter]))
                                                            : char(std::tolower((unsigned char)Upper[Letter]));
  QString Asked;
  {
    const auto No = AnswerNextBox(QMessageBox::No, &Asked);
    Form->ChangeDirTo(Upper);
  }
  EXPECT_NE(Asked.indexOf("worden verplaatst naar"), -1) << Asked.toStdString();
  EXPECT_FALSE(DataRestartRequested);
  EXPECT_TRUE(Form->isVisible());
}

TEST_F(SettingsFormTest, AFolderWithDataAsksWhichToKeepAndRequestsTheMove) {
  // A single byte is enough: the file's presence makes the folder count as one with data, whatever
  // it contains. The stream is a temporary, so the file is closed before the dialog looks.
  TTempDir Other;
  { std::ofstream(Other.File("tovanmail.db")) << "x"; }
  Open();
  {
    const auto Cancel = AnswerNextBox(QMessageBox::Cancel);
    Form->ChangeDirTo(Other.Path());
  }
  EXPECT_FALSE(DataRestartRequested);
  {
    const auto Use = AnswerNextBox(QMessageBox::Yes);
    Form->ChangeDirTo(Other.Path());
  }
  EXPECT_TRUE(DataRestartRequested);
  // The dialog closes as rejected even though a move was requested, so a caller has to look at
  // DataRestartRequested and not at the result.
  EXPECT_EQ(Form->result(), QDialog::Rejected);
  std::string Ini;
  // The request must outlive this run, so it is written to a file that names both the choice,
  // "use", and the folder.
  ASSERT_TRUE(ReadRegularFile(DataIniFile(), Ini));
  EXPECT_NE(Ini.find("use"), std::string::npos) << Ini;
  EXPECT_NE(Ini.find(Other.Path()), std::string::npos) << Ini;
}

TEST_F(SettingsFormTest, TheMainWindowsSettingsCommandRethemesItOnApplyAndClosesItForADataMove) {
  TAccount A;
  A.Name = "Werk";
  Store.DB->SaveAccount(A);
  TMainForm F;
  F.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&F));
  TTempDir Other;
  int Opened = 0;
  // Runs inside the modal dialog that the menu command opens, so the main window can be examined
  // while the dialog is still up.
  auto PickLightAndApply = [&](QWidget* W) {
    auto* D = qobject_cast<TSettingsForm*>(W);
    ASSERT_NE(D, nullptr) << W->metaObject()->className();
    ++Opened;
    QObject Entry;
    SetItemId(&Entry, 17);  // "Licht"
    D->findChild<TFlatCombo*>("FTheme")->ItemClick(&Entry);
    D->ApplyClick();
    EXPECT_EQ(ControlColor(&F), ThemePreset("Licht").Background) << "the main window follows at once";
  };
  {
    const auto Act = OnNextModal([&](QWidget* W) {
      PickLightAndApply(W);
      // Cancel after an apply just closes the dialog.
      static_cast<TSettingsForm*>(W)->CancelClick();
    });
    F.Command(mcSettings)->trigger();
  }
  // The trigger returns after the dialog has closed, so the count can be checked at once. Zero
  // would mean that the handler never ran.
  EXPECT_EQ(Opened, 1);
  EXPECT_TRUE(F.isVisible());
  EXPECT_FALSE(OnSettingsApplied) << "the hook goes with the dialog";
  {
    const auto Act = OnNextModal([&](QWidget* W) {
      // A second answer is set up while the first is being carried out, because the question opens
      // on top of the settings dialog.
      const auto Yes = AnswerNextBox(QMessageBox::Yes);  // the move's question, inside the dialog
      static_cast<TSettingsForm*>(W)->ChangeDirTo(Other.Path());
    });
    F.Command(mcSettings)->trigger();
  }
  EXPECT_TRUE(DataRestartRequested);
  EXPECT_FALSE(F.isVisible()) << "a requested move closes the main window";
}

TEST_F(SettingsFormTest, MailProgramButtonRegistersMakesDefaultAndReportsAFileItMayNotChange) {
  TTempDir Sys;
  // Points the desktop's data and configuration folders into a temporary one, so that neither the
  // real defaults of the machine nor those of the user are read or changed. The guards are
  // declared after Sys and so end before that folder does.
  const TEnvGuard Data("XDG_DATA_DIRS", Sys.File("share")), Config("XDG_CONFIG_DIRS", Sys.File("etc")),
      UserData("XDG_DATA_HOME", Sys.File("data")), UserConfig("XDG_CONFIG_HOME", Sys.File("config")),
      Desktop("XDG_CURRENT_DESKTOP", "", true);
  // Another mail program is the system's default.
  ForceDirectories(Sys.File("share/applications"));
  ForceDirectories(Sys.File("etc"));
  std::ofstream(Sys.File("share/applications/other-mail.desktop"))
      << "[Desktop Entry]\nType=Application\nName=Other\nExec=true %u\nMimeType=x-scheme-handler/mailto;\n";
  std::ofstream(Sys.File("etc/mimeapps.list")) << "[Default Applications]\nx-scheme-handler/mailto=other-mail.desktop;\n";
  // Asked for after the guards are in place; earlier it would have named the user's real file.
  const std::string UserFile = UserMimeAppsFile();
  ForceDirectories(UserConfigHome());
  // The second line is neither a section nor a key with a value, which is why the message below
  // must mention "regel 2".
  std::ofstream(UserFile) << "[Default Applications]\nbroken line\n";
  Open();
  ShowPageOf("FLang");
  QLabel* Status = Get<QLabel>("FMailtoLbl");
  EXPECT_EQ(Status->text().toStdString(), "Tovan Mail Pro is nog niet je standaard-mailprogramma.");
  QString Text;
  {
    const auto Ok = AnswerNextBox(QMessageBox::Ok, &Text);
    QTest::mouseClick(Get<TFlatButton>("FBtnMailto"), Qt::LeftButton);
  }
  EXPECT_NE(Text.indexOf(QString::fromStdString(UserFile)), -1) << Text.toStdString();
  EXPECT_NE(Text.indexOf("regel 2"), -1) << Text.toStdString();
  // A file that cannot be understood is left exactly as it was, and not replaced by a new one.
  EXPECT_EQ(ReadFile(UserFile), "[Default Applications]\nbroken line\n");
  EXPECT_EQ(Row("mailto.exe"), SelfExePath()) << "the registration itself went through";

  // Now a valid file, but without a section for defaults, so the button has to add one.
  std::ofstream(UserFile) << "[Added Associations]\ntext/plain=a.desktop;\n";
  {
    const auto Ok = AnswerNextBox(QMessageBox::Ok, &Text);
    QTest::mouseClick(Get<TFlatButton>("FBtnMailto"), Qt::LeftButton);
  }
  EXPECT_EQ(Text.toStdString(), "✓ Tovan Mail Pro is je standaard-mailprogramma.");
  EXPECT_EQ(Status->text().toStdString(), "✓ Tovan Mail Pro is je standaard-mailprogramma.");
  // Searching backwards from position 0 is a test for the beginning: the user's own entries stay
  // in front, and what the button adds comes after them.
  EXPECT_EQ(ReadFile(UserFile).rfind("[Added Associations]\ntext/plain=a.desktop;\n", 0), 0u);
}

// The stand-in service answers with the text upper-cased; an override makes it refuse the key.
class TranslateServiceTest : public SettingsFormTest {
protected:
  // The folder through which test and service talk: the service leaves its port and a log of
  // requests there, and a test can put overrides in it. It is declared first, so it outlives the
  // server.
  TTempDir Dir;
  std::unique_ptr<TBackgroundProgram> Server;
  std::unique_ptr<TEnvGuard> Url;
  void SetUp() override {
    SettingsFormTest::SetUp();
    Server = std::make_unique<TBackgroundProgram>("/usr/bin/python3",
                                                  std::vector<std::string>{SourceDir() + "/tests/servers/fake_translate.py", Dir.Path()},
                                                  std::vector<std::string>{}, Dir.File("out"), Dir.File("err"));
    // The port file is the sign that the service is up, and its content is the port to use. On a
    // timeout the service's own error output is shown.
    ASSERT_TRUE(WaitUntil([&] { return FileExists(Dir.File("port")); }, 10000)) << ReadFile(Dir.File("err"));
    // Sends the translation requests to the local service for the length of the test; it has to be
    // set before a test is started.
    Url = std::make_unique<TEnvGuard>("TOVAN_DEEPL_URL", "http://127.0.0.1:" + ReadFile(Dir.File("port")));
  }
  // Starts the test and waits for its end. The running flag and the "Bezig…" text are checked
  // right after the click, which shows that the click does not wait for the answer. The wait keeps
  // the event loop going so that the result can reach the dialog.
  void Test() {
    Form->TrTestClick();
    EXPECT_TRUE(Form->TranslationTestRunning());
    EXPECT_EQ(Get<QLabel>("FTrTestLbl")->text().toStdString(), "Bezig…");
    ASSERT_TRUE(ProcessUntil([&] { return !Form->TranslationTestRunning(); }, 20000));
  }
};

TEST_F(TranslateServiceTest, TheTestUsesTheDialogsKeyOffTheInterfaceThreadAndChangesNoSetting) {
  // Differs from the key typed below, so the logged request shows which of the two was used.
  Settings->TranslateKey = "stored-key";
  Open();
  Choose("FTrProvider", 1);
  Type("FTrKey", "  typed-key  ");
  Test();
  EXPECT_EQ(Get<QLabel>("FTrTestLbl")->text().toStdString(), "✓ GOEDEMORGEN, HOE GAAT HET?");
  // The single space before the key and the quote right after it show that the typed spaces were
  // trimmed on both sides.
  EXPECT_NE(ReadFile(Dir.File("requests.jsonl")).find("DeepL-Auth-Key typed-key\""), std::string::npos);
  EXPECT_EQ(Settings->TranslateKey, "stored-key");
  // The provider chosen in the dialog was used for the test, yet the setting keeps its old value
  // because nothing was applied.
  EXPECT_EQ(Settings->TranslateProvider, 0);

  // The running service picks this up for the next request, so the second test is refused with
  // status 403 without a restart.
  std::ofstream(Dir.File("overrides.json")) << R"([{"route": "deepl", "status": 403, "body": "{}"}])";
  QString Text;
  {
    const auto Ok = AnswerNextBox(QMessageBox::Ok, &Text);
    Test();
    // The error box may open after the test has stopped running, so it gets a wait of its own
    // before its text is read.
    ASSERT_TRUE(ProcessUntil([&] { return !Ok.Pending(); }, 5000));
  }
  EXPECT_EQ(Get<QLabel>("FTrTestLbl")->text().toStdString(), "✗ Mislukt");
  EXPECT_NE(Text.indexOf("DeepL-sleutel wordt geweigerd"), -1) << Text.toStdString();
  EXPECT_EQ(Text.indexOf("typed-key"), -1) << "the key never appears in an error";
}

TEST_F(TranslateServiceTest, ClosingTheDialogDuringATestIsSafe) {
  Open();
  Choose("FTrProvider", 1);
  Type("FTrKey", "some-key");
  Form->TrTestClick();
  // Destroys the dialog right after the start, with no event loop in between, so no result can
  // have been delivered to it yet.
  Form.reset();
  QTest::qWait(500);  // the answer arrives for a dialog that is gone
}

}  // namespace
