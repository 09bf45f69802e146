// platform/webview/WebView.h — the embedded web view: one process-wide loader that loads the web
// engine module only when the web view is wanted, and per host a window parent and a browser with
// the events the hosts use.
#pragma once
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "platform/webview/WebEngineModule.h"

// Set to "1" (or "off") to make the web view unavailable, so hosts take their light-renderer path.
constexpr const char* NoWebViewEnv = "TOVANMAIL_NO_WEBVIEW";

class TWVLoader : public QObject {
  Q_OBJECT
public:
  QString UserDataFolder;  // profile data: cookies, cache, local storage
  QString ModuleFile;      // the web engine module to load; empty: found beside the program

  // Runs before the application object exists: loads the web engine module and lets it set what
  // the engine reads at its start (sharing of GL contexts, Chromium flags; --no-sandbox only when
  // running as root). False when the web view cannot be used; InitializationError then says so.
  bool StartWebView2();
  // Runs right after the application object exists: makes the profile; browsers may then be created.
  void CreateProfile();

  bool InitializationError() const { return FInitializationError; }
  bool Initialized() const { return FInitialized; }
  const QString& ErrorMessage() const { return FErrorMessage; }
  QObject* Profile() const { return FProfile; }
  TWVEngine* Engine() const { return FEngine; }

private:
  bool Fail(const QString& Message);

  bool FInitializationError = false;
  bool FInitialized = false;
  QString FErrorMessage;
  TWVEngine* FEngine = nullptr;
  QObject* FProfile = nullptr;
};

extern TWVLoader* GlobalWebView2Loader;

// The loader exists and its runtime started.
bool WebViewAvailable();

// The file:// URL of a local path.
QString FileUrlFromPath(const QString& Path);

struct TWVNavigationStartingArgs {
  QString URI;
  bool Cancel = false;
  bool UserClick = false;  // the user clicked a link
  bool MainFrame = true;   // false only for hosts that asked for frames (SetFramesAsk)
};
struct TWVNewWindowRequestedArgs {
  QString URI;
  bool Handled = true;  // the component never opens a window of its own
  bool UserInitiated = false;
};
struct TWVWebMessageReceivedArgs {
  QString WebMessageAsString;
};

class TWVBrowser : public QObject, private TWVPageEvents {
  Q_OBJECT
public:
  explicit TWVBrowser(QObject* Owner = nullptr);
  ~TWVBrowser() override;

  // The script world of the page scripts that post messages and of ExecuteScript (Qt's world ids;
  // 0 = the page's main world). Set before CreateBrowser.
  void SetScriptWorld(quint32 WorldId) { FWorld = WorldId; }
  // The profile the page uses instead of the loader's. Set before CreateBrowser.
  void SetProfile(QObject* Profile) { FProfile = Profile; }
  // Frame navigations also reach OnNavigationStarting (MainFrame false) instead of going ahead.
  void SetFramesAsk(bool Ask) { FFramesAsk = Ask; }
  // The page's console messages (a blocked request is one) are dropped instead of printed.
  void SetQuietConsole(bool Quiet) { FQuietConsole = Quiet; }
  // A script run in World when each page's document is ready; a script of the same name is replaced.
  void SetReadyScript(const QString& Name, const QString& Source, quint32 World);
  // Runs Source in World; Done (may be empty) gets the result.
  void RunScript(const QString& Source, quint32 World, const std::function<void(const QVariant&)>& Done = {});
  // Forgets the pages visited before the current one.
  void ClearHistory();
  // The page goes before its profile: a host that owns the profile calls this first.
  void ReleasePage();

  // Creates the browser inside Parent. False when the runtime is not ready; OnAfterCreated follows
  // asynchronously after a true result.
  bool CreateBrowser(QWidget* Parent, bool UseDefaultEnvironment = true);
  bool Created() const { return FView != nullptr; }
  void Navigate(const QString& URL);
  void ExecuteScript(const QString& Script, int ExecutionID = 0);
  QWidget* View() const { return FView; }
  QString Url() const;        // of the page shown
  double ZoomFactor() const;  // 1 without a page
  // The page's own scripts, and its access to remote addresses.
  void SetPageScripts(bool On);
  void SetPageRemoteUrls(bool On);
  // The page printed; Done gets the result once the engine has finished (false without a page).
  void PrintToPdf(const QString& File, const QPageLayout& Layout, std::function<void(bool Ok)> Done);
  void Print(QPrinter* Printer, std::function<void(bool Ok)> Done);

  std::function<void()> OnAfterCreated;
  std::function<void(TWVNavigationStartingArgs&)> OnNavigationStarting;
  std::function<void(TWVNewWindowRequestedArgs&)> OnNewWindowRequested;
  std::function<void(const TWVWebMessageReceivedArgs&)> OnWebMessageReceived;
  std::function<void(bool Ok)> OnLoadFinished;
  std::function<void(const QString& URL)> OnLinkHovered;  // empty when the pointer leaves the link

private:
  bool NavigationStarting(const QString& URI, bool UserClick, bool MainFrame) override;
  void NewWindowRequested(const QString& URI, bool UserInitiated) override;
  void WebMessageReceived(const QString& Message) override;
  void LoadFinished(bool Ok) override;
  void LinkHovered(const QString& Url) override;
  struct TReadyScript {
    QString Name, Source;
    quint32 World;
  };

  quint32 FWorld = 0;
  QObject* FProfile = nullptr;
  bool FFramesAsk = false;
  bool FQuietConsole = false;
  std::vector<TReadyScript> FReadyScripts;
  QPointer<QWidget> FView;
  TWVEnginePage* FPage = nullptr;
};

// The child control that fills its host and holds the browser's view.
class TWVWindowParent : public QWidget {
  Q_OBJECT
public:
  explicit TWVWindowParent(QWidget* Host);
  void SetBrowser(TWVBrowser* Browser) { FBrowser = Browser; }
  TWVBrowser* Browser() const { return FBrowser; }
  void UpdateSize();
  bool HasHandle() const;  // the top-level window exists on screen

protected:
  void resizeEvent(QResizeEvent* E) override;

private:
  TWVBrowser* FBrowser = nullptr;
};

// Creates a host's browser by polling: stops and reports OnUnavailable when the loader is missing or
// failed; creates the browser once the loader is initialised and the parent has a window (and, when
// RequireVisible, is visible); polls again when creation fails.
class TWVBrowserCreator : public QObject {
  Q_OBJECT
public:
  TWVBrowserCreator(TWVWindowParent* Parent, TWVBrowser* Browser, int IntervalMs, bool RequireVisible);
  void Start() { FTimer.start(); }
  bool Active() const { return FTimer.isActive(); }

  std::function<void()> OnUnavailable;

private:
  void Tick();

  TWVWindowParent* FParent;
  TWVBrowser* FBrowser;
  bool FRequireVisible;
  QTimer FTimer;
};
