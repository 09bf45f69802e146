// TovanMail.cpp — the program: start-up, the message loop and shutdown.
#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMessageBox>
#include <QTimer>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/sys/Ascii.h"
#include "platform/sys/Folders.h"
#include "platform/sys/Process.h"
#include "platform/sys/QuitSignals.h"
#include "platform/thread/Worker.h"
#include "platform/webview/WebView.h"
#include "Version.h"
#include "uDB.h"
#include "uLang.h"
#include "uMailto.h"
#include "uMailView.h"
#include "uMain.h"
#include "uMain_Sync.h"
#include "uMime.h"
#include "uDB_DataDirForm.h"
#include "uGallery.h"
#include "uSettings.h"
#include "uLang_Qt.h"
#include "uTypes.h"
#include "uAccountsForm.h"
#include "uAccountsRules.h"
#include "uAddressBook.h"
#include "uPrint.h"
#include "uSettingsForm.h"

namespace {

int WaitMs = 0;

// What this start was asked to open. Only the main window keeps to one running copy per user and
// hands a second start's request over; every other mode is a tool that runs as a process of its own.
enum TStartMode { smMain, smGallery, smView, smAccounts, smAddressBook, smSettings, smHelp, smVersion };

struct TStartRequest {
  TStartMode Mode = smMain;
  std::string Db;                // --db: the store instead of the data folder's
  std::string ViewFile;          // --view
  int32_t MessageID = 0;         // --message
  std::string Shot;              // --shot: the window as a picture once it settled, then the end
  std::string PrintPdf;          // --print-pdf: the viewer's message to this PDF file, then the end
  std::string Theme;             // --theme: a preset's name as the presets spell it
  int32_t LangIdx = -1;          // --lang
} Request;
int HandOffExitCode = 0;  // of a start that handed its request to the running copy

// One option of the command line: its name, its value's placeholder (null for a switch), the
// modes it applies to (bit per TStartMode) and the help text.
struct TOption {
  const char* Name;
  const char* Value;
  unsigned Modes;
  const char* Help;
};
constexpr unsigned ModeBit(TStartMode M) { return 1u << M; }
constexpr unsigned WindowModes = ModeBit(smMain) | ModeBit(smGallery) | ModeBit(smView) | ModeBit(smAccounts) |
                                 ModeBit(smAddressBook) | ModeBit(smSettings);
constexpr unsigned StoreModes =
    ModeBit(smMain) | ModeBit(smView) | ModeBit(smAccounts) | ModeBit(smAddressBook) | ModeBit(smSettings);

const TOption Options[] = {
    {"--db", "DB", StoreModes, "open the store DB instead of the one in the data folder"},
    {"--lang", "CODE", WindowModes, "interface language for this run: nl, fr, en or de"},
    {"--theme", "NAME", WindowModes, "colour theme for this run, one of the presets (Nachtblauw, Licht, ...)"},
    {"--shot", "FILE.png", ModeBit(smMain) | ModeBit(smGallery), "save the window as a picture once it settled, then end"},
    {"--accounts", nullptr, 0, "only the accounts dialog"},
    {"--addressbook", nullptr, 0, "only the address book"},
    {"--settings", nullptr, 0, "only the settings dialog"},
    {"--view", "FILE.eml", 0, "one message file in the viewer window (with --db: that store's settings)"},
    {"--message", "ID", 0, "the stored message ID in the viewer window"},
    {"--print-pdf", "FILE.pdf", ModeBit(smView), "print the viewer's message to FILE.pdf without a dialog, then end"},
    {"--gallery", nullptr, 0, "every control of the themed kit, without a store"},
    {"--help", nullptr, 0, "show this text and end"},
    {"--version", nullptr, 0, "show the version and end"},
};

// Qt's own options, which QApplication takes from the command line: passed over, with their value.
bool IsQtOption(const std::string& A, bool& TakesValue) {
  static const char* const WithValue[] = {"-platform", "-platformpluginpath", "-platformtheme", "-plugin",
                                          "-qwindowgeometry", "-qwindowicon", "-qwindowtitle", "-display",
                                          "-geometry", "-style", "-stylesheet", "-session"};
  static const char* const Switches[] = {"-reverse", "-widgetcount", "-nograb", "-dograb", "-sync"};
  for (const char* Q : WithValue)
    if (A == Q) return TakesValue = true;
  TakesValue = false;
  for (const char* Q : Switches)
    if (A == Q) return true;
  return false;
}

void PrintUsage() {
  std::printf("usage: tovanmail [OPTION]... [mailto:ADDRESS]\n"
              "Tovan Mail, a mail client. Without options it opens the main window; while it runs, a second\n"
              "start brings that window forward and hands it a mailto: link. The other windows below run as\n"
              "programs of their own.\n\n");
  for (const TOption& O : Options) {
    const std::string Left = std::string(O.Name) + (O.Value ? std::string(" ") + O.Value : "");
    std::printf("  %-18s %s\n", Left.c_str(), O.Help);
  }
  std::printf("\nEnvironment: TOVANMAIL_NO_WEBVIEW=1 (the light renderer), SSL_CERT_FILE (an extra CA file),\n"
              "QT_LOGGING_RULES (for instance \"qt.webenginecontext.info=true\" for the web engine's start-up log).\n");
}

// The preset as the presets spell it, compared without regard to case; empty when there is none.
std::string PresetName(const std::string& Name) {
  for (const char* P : ThemePresetNames)
    if (EqualsNoCase(Name, P)) return P;
  return {};
}

std::string PresetList() {
  std::string L;
  for (const char* P : ThemePresetNames) L += (L.empty() ? "" : ", ") + std::string(P);
  return L;
}

// A command line that cannot be followed: says why on standard error; the caller ends with 2.
bool UsageError(const std::string& Text) {
  std::fprintf(stderr, "tovanmail: %s\nTry 'tovanmail --help' for the options.\n", Text.c_str());
  return false;
}

// The window asked for; --help and --version win over any other.
bool SetMode(TStartMode M, const std::string& Arg) {
  if (Request.Mode == smHelp || Request.Mode == smVersion) return true;
  if (M == smHelp || M == smVersion) {
    Request.Mode = M;
    return true;
  }
  if (Request.Mode != smMain && Request.Mode != M)
    return UsageError(Arg + " cannot be combined with the window already asked for");
  Request.Mode = M;
  return true;
}

// A value option's value, checked. False (with the error said) when it is not usable.
bool TakeValue(const std::string& Name, const std::string& V) {
  if (Name == "--db") {
    Request.Db = V;
  } else if (Name == "--lang") {
    Request.LangIdx = CodeToIdx(V);
    if (Request.LangIdx < 0) return UsageError("no interface language \"" + V + "\"; choose nl, fr, en or de");
  } else if (Name == "--theme") {
    Request.Theme = PresetName(V);
    if (Request.Theme.empty()) return UsageError("no theme \"" + V + "\"; the themes are " + PresetList());
  } else if (Name == "--shot") {
    Request.Shot = V;
  } else if (Name == "--print-pdf") {
    if (V.empty()) return UsageError("--print-pdf needs a file name");
    Request.PrintPdf = V;
  } else if (Name == "--view") {
    Request.ViewFile = V;
    return SetMode(smView, Name);
  } else if (Name == "--message") {
    char* End = nullptr;
    const long Id = std::strtol(V.c_str(), &End, 10);
    if (V.empty() || *End != '\0' || Id <= 0 || Id > INT32_MAX)
      return UsageError("--message needs a message number, not \"" + V + "\"");
    Request.MessageID = int32_t(Id);
    return SetMode(smView, Name);
  }
  return true;
}

bool TakeSwitch(const std::string& Name) {
  if (Name == "--help") return SetMode(smHelp, Name);
  if (Name == "--version") return SetMode(smVersion, Name);
  if (Name == "--gallery") return SetMode(smGallery, Name);
  if (Name == "--accounts") return SetMode(smAccounts, Name);
  if (Name == "--addressbook") return SetMode(smAddressBook, Name);
  if (Name == "--settings") return SetMode(smSettings, Name);
  return true;
}

const char* ModeName(TStartMode M) {
  switch (M) {
    case smGallery: return "--gallery";
    case smView: return "the viewer (--view, --message)";
    case smAccounts: return "--accounts";
    case smAddressBook: return "--addressbook";
    case smSettings: return "--settings";
    default: return "the main window";
  }
}

// Every option given applies to the mode that was chosen.
bool OptionsFitMode(const std::vector<const TOption*>& Given) {
  if (Request.Mode == smHelp || Request.Mode == smVersion) return true;
  for (const TOption* O : Given)
    if (O->Modes != 0 && !(O->Modes & ModeBit(Request.Mode)))
      return UsageError(std::string(O->Name) + " does not go with " + ModeName(Request.Mode));
  if (Request.Mode == smView && !Request.ViewFile.empty() && Request.MessageID > 0)
    return UsageError("--view and --message cannot be combined");
  if (Request.Mode != smMain && !StartupMailto.empty()) return UsageError("a mailto: link opens in the main window");
  return true;
}

// The command line read into Request and StartupMailto. False when it cannot be followed (the
// reason is on standard error). Arguments that are neither options nor a mailto: link are ignored.
bool ScanCommandLine(int argc, char** argv) {
  std::vector<const TOption*> Given;
  for (int I = 1; I < argc; ++I) {
    const std::string Arg = argv[I];
    bool QtValue = false;
    if (IsMailtoParam(Arg)) {
      StartupMailto = Arg;
    } else if (EqualsNoCase(Arg, "/restart")) {
      WaitMs = 15000;
    } else if (Arg == "-h") {
      if (!SetMode(smHelp, Arg)) return false;
    } else if (IsQtOption(Arg, QtValue)) {
      if (QtValue) ++I;
    } else if (Arg.size() > 1 && Arg[0] == '-') {
      const TOption* O = nullptr;
      for (const TOption& Each : Options)
        if (Arg == Each.Name) O = &Each;
      if (!O) return UsageError("unknown option " + Arg);
      Given.push_back(O);
      if (!O->Value) {
        if (!TakeSwitch(Arg)) return false;
      } else if (I + 1 >= argc) {
        return UsageError(Arg + " needs a value (" + O->Value + ")");
      } else if (!TakeValue(Arg, argv[++I])) {
        return false;
      }
    }
  }
  return OptionsFitMode(Given);
}

// A theme given on the command line lasts for this run: the stored choice is put back before the
// main window saves its settings on closing, unless the user picked another theme meanwhile.
struct TStoredTheme {
  std::string Name;
  TThemeColors Colors;
} StoredTheme;

class TRunThemeKeeper : public QObject {
public:
  explicit TRunThemeKeeper(QWidget* Window) : QObject(Window) { Window->installEventFilter(this); }

protected:
  bool eventFilter(QObject* Watched, QEvent* E) override {
    if (E->type() == QEvent::Close && Settings && Settings->ThemeName == Request.Theme) {
      Settings->ThemeName = StoredTheme.Name;
      Settings->Colors = StoredTheme.Colors;
    }
    return QObject::eventFilter(Watched, E);
  }
};

// --lang and --theme over what the store chose; the language before any window is built.
void ApplyRunChoices() {
  if (Request.LangIdx >= 0) CurLangIdx = Request.LangIdx;
  if (!Request.Theme.empty() && Settings) {
    Settings->ThemeName = Request.Theme;
    Settings->Colors = ThemePreset(Request.Theme);
    ThemeApplication();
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
  } else if (!Request.Db.empty() || Request.LangIdx >= 0 || !Request.Theme.empty()) {
    std::fprintf(stderr, "tovanmail: Tovan Mail is already running; --db, --lang and --theme apply when it starts\n");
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

// The store: --db's file, else the data folder's. False when it cannot be opened; the file is
// left as it is.
bool OpenStore() {
  const std::string File = Request.Db.empty() ? DefaultDBFile() : Request.Db;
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
  if (!Request.ViewFile.empty()) {
    std::string Raw;
    if (!ReadRegularFile(Request.ViewFile, Raw)) {
      std::fprintf(stderr, "tovanmail: %s cannot be read\n", Request.ViewFile.c_str());
      return false;
    }
    ParseRawMail(Raw, M);
    return true;
  }
  if (!MailDB || !MailDB->GetMessage(Request.MessageID, M, true)) {
    std::fprintf(stderr, "tovanmail: message %d is not in the store\n", Request.MessageID);
    return false;
  }
  for (const auto& A : MailDB->LoadAccounts(false))
    if (A.ID == M.Summary.AccountID) AccColor = A.Color;
  return true;
}

// A message in its own window, without the main window or the single-instance lock. A message
// file needs no store (--db only lends its settings); a stored message is read from --db's store
// or the data folder's.
int RunViewer(int argc, char** argv) {
  StartWebViewLoader();
  QApplication App(argc, argv);
  QApplication::setApplicationName(AppName());
  QApplication::setApplicationDisplayName(QStringLiteral("Tovan Mail"));
  QGuiApplication::setDesktopFileName(QStringLiteral("tovanmail"));  // launchers and notifications find the entry
  QuitOnTerminationSignals();
  GlobalWebView2Loader->CreateProfile();
  LoadFormatSettingsFromLocale();
  UseLclTranslator();
  PreInitLanguage();
  int Rc = 1;
  const std::string Db = !Request.Db.empty() || Request.MessageID == 0 ? Request.Db : DefaultDBFile();
  if (Request.Db.empty() && !Db.empty() && !FileExists(Db)) {
    std::fprintf(stderr, "tovanmail: there is no store at %s yet; name one with --db\n", Db.c_str());
    delete GlobalWebView2Loader;
    GlobalWebView2Loader = nullptr;
    return 1;
  }
  try {
    if (!Db.empty()) {
      MailDB = new TMailDB(Db);
      InitLanguage();
      LoadSettings();
    } else {
      Settings = new TAppSettings();
    }
    ApplyRunChoices();
    TMsgFull M;
    TColor AccColor;
    const bool Loaded = LoadViewMessage(M, AccColor);
    if (Loaded && !Request.PrintPdf.empty()) {
      std::string Error;
      Rc = PrintMessageToPdf(M, TPrintOptions{false, WebViewAvailable()}, Request.PrintPdf, Error) ? 0 : 1;
      if (Rc) std::fprintf(stderr, "tovanmail: %s\n", Error.c_str());
    } else if (Loaded) {
      auto* Form = new TViewerForm();
      Form->View->OnAction = [Form](QObject*, TViewAction Action, const std::string& Arg) {
        if (Action == vaPrint) return PrintMessage(Form->View);
        std::fprintf(stderr, "tovanmail: viewer action %d %s\n", int(Action), Arg.c_str());
      };
      Form->View->ShowMessage(M, AccColor);
      Form->show();
      Rc = App.exec();
    }
  } catch (const EDatabaseError& E) {
    ShowStartupError(TR("De database kan niet geopend worden:") + "\n" + Db + "\n" + E.what());
  }
  FreeSettings();
  delete MailDB;
  MailDB = nullptr;
  delete GlobalWebView2Loader;
  GlobalWebView2Loader = nullptr;
  return Rc;
}

// The main window until it closes; with --shot, its picture once it settled, then the end.
int RunMainWindow(QApplication& App) {
  TMainForm Main;
  MainForm = &Main;
  if (!Request.Theme.empty()) new TRunThemeKeeper(&Main);
  Main.show();
  if (!Request.Shot.empty())
    QTimer::singleShot(2500, &Main, [&Main] {
      if (!Main.grab().save(QString::fromStdString(Request.Shot)))
        std::fprintf(stderr, "tovanmail: could not write %s\n", Request.Shot.c_str());
      QApplication::quit();
    });
  const int Rc = App.exec();
  MainForm = nullptr;
  return Rc;
}

// The accounts dialog, the address book or the settings alone, inside the message loop, so a
// termination signal's quit also ends the dialog's own loop.
int RunStartDialog(QApplication& App) {
  QTimer::singleShot(0, [] {
    if (Request.Mode == smAccounts)
      ShowAccounts(false);
    else if (Request.Mode == smSettings)
      ShowSettings();
    else
      ShowAddressBook();
    QApplication::quit();
  });
  return App.exec();
}

}  // namespace

// Start-up runs in this order: the command line before anything else (help and version need no
// display), the single-instance check before anything that opens a window or the store, the web
// view's runtime before the application object, the interface language before a data-folder
// dialog can show, the store before the language and settings stored in it.
int main(int argc, char** argv) {
  (void)AppName();  // every per-user folder is named after "TovanMailPro"
  if (!ScanCommandLine(argc, argv)) return 2;
  switch (Request.Mode) {
    case smHelp: PrintUsage(); return 0;
    case smVersion: std::printf("tovanmail %s\n", TOVAN_VERSION); return 0;
    case smGallery: return RunGallery(argc, argv, Request.Theme, Request.LangIdx, Request.Shot);
    case smView: return RunViewer(argc, argv);
    default: break;
  }
  // Only the main window keeps to one copy; a picture of it (--shot) is a tool like the others.
  if (Request.Mode == smMain && Request.Shot.empty() && !BecomeRunningInstance()) return HandOffExitCode;
  StartWebViewLoader();

  QApplication App(argc, argv);
  QApplication::setApplicationName(AppName());
  QApplication::setApplicationDisplayName(QStringLiteral("Tovan Mail"));
  QGuiApplication::setDesktopFileName(QStringLiteral("tovanmail"));  // launchers and notifications find the entry
  QuitOnTerminationSignals();
  UseQtEventLoopForSynchronize();
  GlobalWebView2Loader->CreateProfile();
  LoadFormatSettingsFromLocale();

  UseLclTranslator();
  PreInitLanguage();  // from the registry file and the locale, until the store is open
  ThemeApplication();  // the default theme for a data-folder dialog before the settings are read
  if (Request.LangIdx >= 0) CurLangIdx = Request.LangIdx;
  // A pending move concerns the data folder's store, never one named with --db.
  if (Request.Db.empty() && !ApplyPendingDataDir()) {
    delete GlobalWebView2Loader;
    return 0;
  }
  if (!OpenStore()) {
    delete GlobalWebView2Loader;
    return 1;
  }
  InitLanguage();  // the store's choice wins from here on
  LoadSettings();
  StoredTheme = {Settings->ThemeName, Settings->Colors};
  ApplyRunChoices();

  const int Rc = Request.Mode == smMain ? RunMainWindow(App) : RunStartDialog(App);
  WaitForConnectionTests();  // a test abandoned with its dialog ends before the store closes
  // A synchronisation the window left behind may still wait for its server. It reaches the store only
  // through this thread, so the process ends without closing the store under it.
  if (!WaitForSyncWorkers(2000)) {
    std::fprintf(stderr, "tovanmail: a synchronisation was still waiting for its server at exit\n");
    RestartIfRequested();
    std::fflush(nullptr);
    std::_Exit(Rc);
  }

  FreeSettings();
  delete MailDB;
  MailDB = nullptr;
  delete GlobalWebView2Loader;
  GlobalWebView2Loader = nullptr;
  RestartIfRequested();
  return Rc;
}
