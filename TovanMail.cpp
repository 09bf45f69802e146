// TovanMail.cpp — the program: start-up, the message loop and shutdown.
#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

#include "platform/sys/Ascii.h"
#include "platform/sys/Folders.h"
#include "platform/sys/Process.h"
#include "platform/sys/QuitSignals.h"
#include "platform/thread/Worker.h"
#include "platform/webview/WebView.h"
#include "uDB.h"
#include "uLang.h"
#include "uMailto.h"
#include "uMailView.h"
#include "uMain.h"
#include "uMime.h"
#include "uDB_DataDirForm.h"
#include "uGallery.h"
#include "uSettings.h"
#include "uLang_Qt.h"
#include "uTypes.h"
#include "uAccountsForm.h"
#include "uAccountsRules.h"
#include "uAddressBook.h"

namespace {

int WaitMs = 0;

// The stand-alone viewer: --view FILE.eml, or --db DB --message ID (with --view, --db gives the settings).
struct TViewRequest {
  std::string File, Db;
  int32_t MessageID = 0;
  bool Wanted() const { return !File.empty() || MessageID > 0; }
} ViewRequest;
int HandOffExitCode = 0;  // of a start that handed its request to the running copy

// "--shot FILE": the main window saved as a picture once it settled, then the program ends (for
// looking at the window without a desktop).
std::string ShotFile;

// "--accounts" or "--addressbook": that dialog alone in place of the main window.
enum TStartDialog { sdNone, sdAccounts, sdAddressBook };
TStartDialog StartDialog = sdNone;

// The mailto: link to open and whether this is a restart.
void ScanCommandLine(int argc, char** argv) {
  for (int I = 1; I < argc; ++I) {
    const std::string Arg = argv[I];
    if (Arg == "--view" && I + 1 < argc)
      ViewRequest.File = argv[++I];
    else if (Arg == "--db" && I + 1 < argc)
      ViewRequest.Db = argv[++I];
    else if (Arg == "--message" && I + 1 < argc)
      ViewRequest.MessageID = std::atoi(argv[++I]);
    else if (IsMailtoParam(Arg))
      StartupMailto = Arg;
    else if (EqualsNoCase(Arg, "/restart"))
      WaitMs = 15000;
    else if (Arg == "--shot" && I + 1 < argc)
      ShotFile = argv[++I];
    else if (Arg == "--accounts")
      StartDialog = sdAccounts;
    else if (Arg == "--addressbook")
      StartDialog = sdAddressBook;
  }
}

// False when another copy runs and got this start's request.
bool BecomeRunningInstance() {
  if (AcquireSingleInstance(WaitMs)) return true;
  const bool Queued = !StartupMailto.empty() ? QueueMailto(StartupMailto) : QueueShowRequest();
  AllowOtherToComeForward();
  if (!Queued) {
    std::fprintf(stderr, "tovanmail: another Tovan Mail is running, but the request could not be handed to it\n");
    HandOffExitCode = 1;
  }
  return false;
}

// The web view's runtime, before the application object.
void StartWebViewLoader() {
  GlobalWebView2Loader = new TWVLoader();
  GlobalWebView2Loader->UserDataFolder = QString::fromUtf8((ConfigDir() + "WebView2").c_str());
  GlobalWebView2Loader->StartWebView2();  // hosts check availability later
}

// The application settings, read from the open store.
void LoadSettings() {
  Settings = new TAppSettings();
  Settings->Load(*MailDB);
  ThemeApplication();
}

void FreeSettings() {
  delete Settings;
  Settings = nullptr;
}

// Without a screen nobody can answer a dialog: the error goes to standard error only.
bool HasScreen() {
  const QString P = QGuiApplication::platformName();
  return P != "offscreen" && P != "minimal";
}

void ShowStartupError(const std::string& Text) {
  std::fprintf(stderr, "tovanmail: %s\n", Text.c_str());
  if (HasScreen())
    QMessageBox::critical(nullptr, QStringLiteral("Tovan Mail"), QString::fromUtf8(Text.c_str()));
}

// A data-folder move the user asked for in an earlier run. False when the user chose to stop.
bool ApplyPendingDataDir() {
  TQtDataDirDialogs Dialogs(HasScreen());
  return ::ApplyPendingDataDir(Dialogs);
}

// The store. False when it cannot be opened; the file is left as it is.
bool OpenStore() {
  const std::string File = DefaultDBFile();
  try {
    MailDB = new TMailDB(File);
    return true;
  } catch (const EDatabaseError& E) {
    ShowStartupError(TR("De database kan niet geopend worden:") + "\n" + File + "\n" + E.what() + "\n\n" +
                     TR("Controleer of het bestand een Tovan Mail-database is en of je er mag schrijven."));
    return false;
  }
}

// After a data-folder move, the program starts again from the new folder.
void RestartIfRequested() {
  if (!DataRestartRequested) return;
  std::string Error;
  if (!StartSelf({"/restart"}, Error)) std::fprintf(stderr, "tovanmail: %s\n", Error.c_str());
}

// The message the viewer was asked for; false with the reason on standard error.
bool LoadViewMessage(TMsgFull& M, TColor& AccColor) {
  AccColor = Settings->Colors.Accent;
  if (!ViewRequest.File.empty()) {
    std::string Raw;
    if (!ReadRegularFile(ViewRequest.File, Raw)) {
      std::fprintf(stderr, "tovanmail: %s cannot be read\n", ViewRequest.File.c_str());
      return false;
    }
    ParseRawMail(Raw, M);
    return true;
  }
  if (!MailDB || !MailDB->GetMessage(ViewRequest.MessageID, M, true)) {
    std::fprintf(stderr, "tovanmail: message %d is not in the store\n", ViewRequest.MessageID);
    return false;
  }
  for (const auto& A : MailDB->LoadAccounts(false))
    if (A.ID == M.Summary.AccountID) AccColor = A.Color;
  return true;
}

// A message in its own window, without the main window or the single-instance lock.
int RunViewer(int argc, char** argv) {
  StartWebViewLoader();
  QApplication App(argc, argv);
  QApplication::setApplicationName(AppName());
  QApplication::setApplicationDisplayName(QStringLiteral("Tovan Mail"));
  QuitOnTerminationSignals();
  GlobalWebView2Loader->CreateProfile();
  LoadFormatSettingsFromLocale();
  UseLclTranslator();
  PreInitLanguage();
  int Rc = 1;
  try {
    if (!ViewRequest.Db.empty()) {
      MailDB = new TMailDB(ViewRequest.Db);
      InitLanguage();
      LoadSettings();
    } else {
      Settings = new TAppSettings();
    }
    TMsgFull M;
    TColor AccColor;
    if (LoadViewMessage(M, AccColor)) {
      auto* Form = new TViewerForm();
      Form->View->OnAction = [](QObject*, TViewAction Action, const std::string& Arg) {
        std::fprintf(stderr, "tovanmail: viewer action %d %s\n", int(Action), Arg.c_str());
      };
      Form->View->ShowMessage(M, AccColor);
      Form->show();
      Rc = App.exec();
    }
  } catch (const EDatabaseError& E) {
    ShowStartupError(TR("De database kan niet geopend worden:") + "\n" + ViewRequest.Db + "\n" + E.what());
  }
  FreeSettings();
  delete MailDB;
  MailDB = nullptr;
  delete GlobalWebView2Loader;
  GlobalWebView2Loader = nullptr;
  return Rc;
}

}  // namespace

// Start-up runs in this order: the single-instance check before anything that opens a window or the
// store, the web view's runtime before the application object, the interface language before a
// data-folder dialog can show, the store before the language and settings stored in it.
int main(int argc, char** argv) {
  // The widget gallery needs no store and no running copy: a developer's reference window.
  if (argc > 1 && std::string(argv[1]) == "--gallery") return RunGallery(argc, argv);
  (void)AppName();  // every per-user folder is named after "TovanMailPro"
  ScanCommandLine(argc, argv);
  if (ViewRequest.Wanted()) return RunViewer(argc, argv);
  if (!BecomeRunningInstance()) return HandOffExitCode;
  StartWebViewLoader();

  QApplication App(argc, argv);
  QApplication::setApplicationName(AppName());
  QApplication::setApplicationDisplayName(QStringLiteral("Tovan Mail"));
  QuitOnTerminationSignals();
  UseQtEventLoopForSynchronize();
  GlobalWebView2Loader->CreateProfile();
  LoadFormatSettingsFromLocale();

  UseLclTranslator();
  PreInitLanguage();  // from the registry file and the locale, until the store is open
  ThemeApplication();  // the default theme for a data-folder dialog before the settings are read
  if (!ApplyPendingDataDir()) {
    delete GlobalWebView2Loader;
    return 0;
  }
  if (!OpenStore()) {
    delete GlobalWebView2Loader;
    return 1;
  }
  InitLanguage();  // the store's choice wins from here on
  LoadSettings();

  int Rc;
  if (StartDialog != sdNone) {
    // Inside the message loop, so a termination signal's quit also ends the dialog's own loop.
    QTimer::singleShot(0, [] {
      if (StartDialog == sdAccounts)
        ShowAccounts(false);
      else
        ShowAddressBook();
      QApplication::quit();
    });
    Rc = App.exec();
  } else {
    TMainForm Main;
    MainForm = &Main;
    Main.show();
    if (!ShotFile.empty())
      QTimer::singleShot(2500, &Main, [&Main] {
        if (!Main.grab().save(QString::fromStdString(ShotFile)))
          std::fprintf(stderr, "tovanmail: could not write %s\n", ShotFile.c_str());
        QApplication::quit();
      });
    Rc = App.exec();
    MainForm = nullptr;
  }
  WaitForConnectionTests();  // a test abandoned with its dialog ends before the store closes

  FreeSettings();
  delete MailDB;
  MailDB = nullptr;
  delete GlobalWebView2Loader;
  GlobalWebView2Loader = nullptr;
  RestartIfRequested();
  return Rc;
}
