// platform/webview/WebView.cpp — Qt WebEngine behind the loader, window parent and browser.
#include "platform/webview/WebView.h"
#include "platform/webview/EditorPage.h"
#include "platform/webview/MailPage.h"

#include <unistd.h>

#include <algorithm>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLoggingCategory>
#include <QResizeEvent>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEngineHistory>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

TWVLoader* GlobalWebView2Loader = nullptr;

bool WebViewAvailable() { return GlobalWebView2Loader && !GlobalWebView2Loader->InitializationError(); }

QString FileUrlFromPath(const QString& Path) { return QUrl::fromLocalFile(Path).toString(QUrl::FullyEncoded); }

// ---- loader ----

static QString WebEngineProcessPath() {
  const QByteArray Env = qgetenv("QTWEBENGINEPROCESS_PATH");
  if (!Env.isEmpty()) return QString::fromLocal8Bit(Env);
  return QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath) + "/QtWebEngineProcess";
}

static void AddChromiumFlag(const char* Flag) {
  QByteArray Flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
  if (Flags.split(' ').contains(Flag)) return;
  if (!Flags.isEmpty()) Flags += ' ';
  Flags += Flag;
  qputenv("QTWEBENGINE_CHROMIUM_FLAGS", Flags);
}

// The engine reports its whole configuration at every start (category qt.webenginecontext, at
// info level). That stays off unless asked for: rules given in QT_LOGGING_RULES or a
// QT_LOGGING_CONF file are applied after these and win.
static void QuietEngineStartupLog() { QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false")); }

// Without GL the platform says so once, when the engine's start-up context is made.
static QtMessageHandler PreviousMessageHandler = nullptr;
static void DropNoGlNotice(QtMsgType Type, const QMessageLogContext& Context, const QString& Message) {
  if (Type == QtWarningMsg && Message.startsWith(QLatin1String("QXcbIntegration: Cannot create platform OpenGL context")))
    return;
  if (PreviousMessageHandler) PreviousMessageHandler(Type, Context, Message);
}

bool TWVLoader::StartWebView2() {
  QuietEngineStartupLog();
  const QByteArray Off = qgetenv(NoWebViewEnv);
  if (!Off.isEmpty() && Off != "0") {
    FInitializationError = true;
    FErrorMessage = "The web view is switched off (" + QString(NoWebViewEnv) + ").";
    // The engine's library still makes an OpenGL context when the application starts, which loads
    // the GL driver (with a software one, LLVM): on X11 without GL nothing is loaded for it. Nothing
    // else here draws with OpenGL. A value set by the user stays.
    if (qEnvironmentVariableIsEmpty("QT_XCB_GL_INTEGRATION")) {
      qputenv("QT_XCB_GL_INTEGRATION", "none");
      PreviousMessageHandler = qInstallMessageHandler(DropNoGlNotice);
    }
    return false;
  }
  if (!QFileInfo(WebEngineProcessPath()).isExecutable()) {
    FInitializationError = true;
    FErrorMessage = "The web engine's helper program was not found: " + WebEngineProcessPath();
    return false;
  }
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  RegisterMailSchemes();
  RegisterEditorScheme();
  // Chromium's sandbox cannot run as root; a normal user always keeps it.
  if (geteuid() == 0) AddChromiumFlag("--no-sandbox");
  return true;
}

void TWVLoader::CreateProfile() {
  if (FInitializationError || FProfile) return;
  FProfile = new QWebEngineProfile(QStringLiteral("TovanMail"), this);
  if (!UserDataFolder.isEmpty()) {
    QDir().mkpath(UserDataFolder);
    QFile::setPermissions(UserDataFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    FProfile->setPersistentStoragePath(UserDataFolder);
    FProfile->setCachePath(UserDataFolder + "/Cache");
  }
  FInitialized = true;
}

// ---- page and bridge ----

class TWVPage : public QWebEnginePage {
public:
  TWVPage(QWebEngineProfile* Profile, TWVBrowser* Owner) : QWebEnginePage(Profile, Owner), FOwner(Owner) {
    connect(this, &QWebEnginePage::newWindowRequested, this, [this](QWebEngineNewWindowRequest& R) {
      FOwner->NewWindowRequested(R.requestedUrl().toString(QUrl::FullyEncoded), R.isUserInitiated());
      // Not calling openIn() leaves the window unopened.
    });
  }

protected:
  bool acceptNavigationRequest(const QUrl& Url, NavigationType Type, bool IsMainFrame) override {
    if (!IsMainFrame && !FOwner->FFramesAsk) return true;
    return FOwner->NavigationStarting(Url.toString(QUrl::FullyEncoded), Type == NavigationTypeLinkClicked, IsMainFrame);
  }
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel Level, const QString& Message, int Line,
                                const QString& Source) override {
    if (!FOwner->FQuietConsole) QWebEnginePage::javaScriptConsoleMessage(Level, Message, Line, Source);
  }

private:
  TWVBrowser* FOwner;
};

// The host object the page reaches through window.chrome.webview.postMessage.
class TWVBridge : public QObject {
  Q_OBJECT
public:
  explicit TWVBridge(TWVBrowser* Owner) : QObject(Owner), FOwner(Owner) {}
  Q_INVOKABLE void post(const QString& Message) { FOwner->WebMessageReceived(Message); }

private:
  TWVBrowser* FOwner;
};

// Pages post strings as they would to WebView2; a non-string is sent as its JSON text.
static const char* const PostMessageShim = R"JS(
(function () {
  if (window.chrome && window.chrome.webview && window.chrome.webview.__tovan) return;
  var queue = [], host = null;
  window.chrome = window.chrome || {};
  window.chrome.webview = {
    __tovan: true,
    postMessage: function (m) {
      var s = (typeof m === 'string') ? m : JSON.stringify(m);
      if (host) host.post(s); else queue.push(s);
    }
  };
  new QWebChannel(qt.webChannelTransport, function (channel) {
    host = channel.objects.tovanHost;
    for (var i = 0; i < queue.length; i++) host.post(queue[i]);
    queue = [];
  });
})();
)JS";

static QString WebChannelScript() {
  QFile F(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
  if (!F.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(F.readAll());
}

// ---- browser ----

TWVBrowser::TWVBrowser(QObject* Owner) : QObject(Owner) {}

TWVBrowser::~TWVBrowser() { ReleasePage(); }

void TWVBrowser::ReleasePage() {
  // The page must go before its profile and view; the view belongs to the parent widget.
  if (FView) FView->setPage(nullptr);
  delete FPage;
  FPage = nullptr;
}

bool TWVBrowser::CreateBrowser(QWidget* Parent, bool UseDefaultEnvironment) {
  (void)UseDefaultEnvironment;
  if (FView) return true;
  if (!Parent || !GlobalWebView2Loader || !GlobalWebView2Loader->Initialized()) return false;
  FPage = new TWVPage(FProfile ? FProfile : GlobalWebView2Loader->Profile(), this);
  connect(FPage, &QWebEnginePage::loadFinished, this, [this](bool Ok) {
    if (OnLoadFinished) OnLoadFinished(Ok);
  });
  connect(FPage, &QWebEnginePage::linkHovered, this, [this](const QString& Url) {
    if (OnLinkHovered) OnLinkHovered(Url);
  });
  for (const auto& S : FReadyScripts) InstallReadyScript(S);
  FChannel = new QWebChannel(this);
  FChannel->registerObject(QStringLiteral("tovanHost"), new TWVBridge(this));
  FPage->setWebChannel(FChannel, FWorld);

  QWebEngineScript Script;
  Script.setName(QStringLiteral("tovan-postmessage"));
  Script.setSourceCode(WebChannelScript() + QString::fromUtf8(PostMessageShim));
  Script.setInjectionPoint(QWebEngineScript::DocumentCreation);
  Script.setWorldId(FWorld);
  Script.setRunsOnSubFrames(false);
  FPage->scripts().insert(Script);

  FView = new QWebEngineView(Parent);
  FView->setPage(FPage);
  FView->setContextMenuPolicy(Qt::NoContextMenu);
  if (Parent->layout()) Parent->layout()->addWidget(FView);
  FView->show();
  QTimer::singleShot(0, this, [this] {
    if (OnAfterCreated) OnAfterCreated();
  });
  return true;
}

void TWVBrowser::Navigate(const QString& URL) {
  if (FPage) FPage->load(QUrl(URL));
}

void TWVBrowser::ExecuteScript(const QString& Script, int ExecutionID) {
  (void)ExecutionID;  // answers come back as web messages
  if (FPage) FPage->runJavaScript(Script, FWorld);
}

void TWVBrowser::SetReadyScript(const QString& Name, const QString& Source, quint32 World) {
  TReadyScript S{Name, Source, World};
  auto It = std::find_if(FReadyScripts.begin(), FReadyScripts.end(), [&](const TReadyScript& R) { return R.Name == Name; });
  if (It != FReadyScripts.end()) {
    if (It->Source == Source && It->World == World) return;  // changing the collection costs every page load
    *It = S;
  } else {
    FReadyScripts.push_back(S);
  }
  if (FPage) InstallReadyScript(S);
}

void TWVBrowser::InstallReadyScript(const TReadyScript& S) {
  for (const QWebEngineScript& Old : FPage->scripts().find(S.Name)) FPage->scripts().remove(Old);
  QWebEngineScript Script;
  Script.setName(S.Name);
  Script.setSourceCode(S.Source);
  Script.setInjectionPoint(QWebEngineScript::DocumentReady);
  Script.setWorldId(S.World);
  Script.setRunsOnSubFrames(false);
  FPage->scripts().insert(Script);
}

void TWVBrowser::ClearHistory() {
  if (FPage) FPage->history()->clear();
}

void TWVBrowser::RunScript(const QString& Source, quint32 World, const std::function<void(const QVariant&)>& Done) {
  if (!FPage) return;
  if (Done) FPage->runJavaScript(Source, World, Done);
  else FPage->runJavaScript(Source, World);
}

bool TWVBrowser::NavigationStarting(const QString& URI, bool UserClick, bool MainFrame) {
  TWVNavigationStartingArgs Args{URI, false, UserClick, MainFrame};
  if (OnNavigationStarting) OnNavigationStarting(Args);
  return !Args.Cancel;
}

void TWVBrowser::NewWindowRequested(const QString& URI, bool UserInitiated) {
  TWVNewWindowRequestedArgs Args{URI, true, UserInitiated};
  if (OnNewWindowRequested) OnNewWindowRequested(Args);
}

void TWVBrowser::WebMessageReceived(const QString& Message) {
  if (OnWebMessageReceived) OnWebMessageReceived(TWVWebMessageReceivedArgs{Message});
}

// ---- window parent ----

TWVWindowParent::TWVWindowParent(QWidget* Host) : QWidget(Host) {
  auto* L = new QVBoxLayout(this);
  L->setContentsMargins(0, 0, 0, 0);
  L->setSpacing(0);
  if (Host && Host->layout()) Host->layout()->addWidget(this);
}

void TWVWindowParent::UpdateSize() {
  if (FBrowser && FBrowser->View()) FBrowser->View()->setGeometry(rect());
}

bool TWVWindowParent::HasHandle() const { return window()->testAttribute(Qt::WA_WState_Created); }

void TWVWindowParent::resizeEvent(QResizeEvent* E) {
  QWidget::resizeEvent(E);
  UpdateSize();
}

// ---- creation by polling ----

TWVBrowserCreator::TWVBrowserCreator(TWVWindowParent* Parent, TWVBrowser* Browser, int IntervalMs,
                                     bool RequireVisible)
    : QObject(Parent), FParent(Parent), FBrowser(Browser), FRequireVisible(RequireVisible) {
  FTimer.setInterval(IntervalMs);
  connect(&FTimer, &QTimer::timeout, this, &TWVBrowserCreator::Tick);
}

void TWVBrowserCreator::Tick() {
  if (!WebViewAvailable()) {
    FTimer.stop();
    if (OnUnavailable) OnUnavailable();
    return;
  }
  if (!GlobalWebView2Loader->Initialized() || !FParent->HasHandle()) return;
  if (FRequireVisible && !FParent->isVisible()) return;
  FTimer.stop();
  FParent->SetBrowser(FBrowser);
  if (!FBrowser->CreateBrowser(FParent, true)) FTimer.start();
}

#include "WebView.moc"
