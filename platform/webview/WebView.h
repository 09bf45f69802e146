// platform/webview/WebView.h — the embedded web view on Qt WebEngine: one process-wide loader,
// and per host a window parent and a browser with the events the hosts use.
#pragma once
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <vector>

class QWebEngineProfile;
#include <QWebEngineView>
class QWebChannel;
class TWVPage;

// Set to "1" (or "off") to make the web view unavailable, so hosts take their light-renderer path.
constexpr const char* NoWebViewEnv = "TOVANMAIL_NO_WEBVIEW";

class TWVLoader : public QObject {
  Q_OBJECT
public:
  QString UserDataFolder;  // profile data: cookies, cache, local storage

  // Runs before the application object exists: checks the runtime and sets what Qt WebEngine reads
  // at its start (sharing of GL contexts, Chromium flags; --no-sandbox only when running as root).
  // False when the web view cannot be used; InitializationError then says so.
  bool StartWebView2();
  // Runs right after the application object exists: makes the profile; browsers may then be created.
  void CreateProfile();

  bool InitializationError() const { return FInitializationError; }
  bool Initialized() const { return FInitialized; }
  const QString& ErrorMessage() const { return FErrorMessage; }
  QWebEngineProfile* Profile() const { return FProfile; }

private:
  bool FInitializationError = false;
  bool FInitialized = false;
  QString FErrorMessage;
  QWebEngineProfile* FProfile = nullptr;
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

class TWVBrowser : public QObject {
  Q_OBJECT
public:
  explicit TWVBrowser(QObject* Owner = nullptr);
  ~TWVBrowser() override;

  // The script world of the page scripts that post messages and of ExecuteScript (Qt's world ids;
  // 0 = the page's main world). Set before CreateBrowser.
  void SetScriptWorld(quint32 WorldId) { FWorld = WorldId; }
  // The profile the page uses instead of the loader's. Set before CreateBrowser.
  void SetProfile(QWebEngineProfile* Profile) { FProfile = Profile; }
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
  QWebEngineView* View() const { return FView; }

  std::function<void()> OnAfterCreated;
  std::function<void(TWVNavigationStartingArgs&)> OnNavigationStarting;
  std::function<void(TWVNewWindowRequestedArgs&)> OnNewWindowRequested;
  std::function<void(const TWVWebMessageReceivedArgs&)> OnWebMessageReceived;
  std::function<void(bool Ok)> OnLoadFinished;
  std::function<void(const QString& URL)> OnLinkHovered;  // empty when the pointer leaves the link

private:
  friend class TWVPage;
  friend class TWVBridge;
  bool NavigationStarting(const QString& URI, bool UserClick, bool MainFrame);
  void NewWindowRequested(const QString& URI, bool UserInitiated);
  struct TReadyScript {
    QString Name, Source;
    quint32 World;
  };
  void InstallReadyScript(const TReadyScript& S);
  void WebMessageReceived(const QString& Message);

  quint32 FWorld = 0;
  QWebEngineProfile* FProfile = nullptr;
  bool FFramesAsk = false;
  bool FQuietConsole = false;
  std::vector<TReadyScript> FReadyScripts;
  QPointer<QWebEngineView> FView;
  TWVPage* FPage = nullptr;
  QWebChannel* FChannel = nullptr;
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
