// platform/webview/WebView.cpp — the loader of the web engine module, the window parent and the browser.
#include "platform/webview/WebView.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibrary>
#include <QLoggingCategory>
#include <QResizeEvent>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/sys/Process.h"

TWVLoader* GlobalWebView2Loader = nullptr;

bool WebViewAvailable() { return GlobalWebView2Loader && !GlobalWebView2Loader->InitializationError(); }

QString FileUrlFromPath(const QString& Path) { return QUrl::fromLocalFile(Path).toString(QUrl::FullyEncoded); }

// ---- loader ----

namespace {

// The engine reports its whole configuration at every start (category qt.webenginecontext, at
// info level). That stays off unless asked for: rules given in QT_LOGGING_RULES or a
// QT_LOGGING_CONF file are applied after these and win.
void QuietEngineStartupLog() { QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false")); }

// Without GL the platform says so once, when a start-up context is made.
QtMessageHandler PreviousMessageHandler = nullptr;
void DropNoGlNotice(QtMsgType Type, const QMessageLogContext& Context, const QString& Message) {
  if (Type == QtWarningMsg && Message.startsWith(QLatin1String("QXcbIntegration: Cannot create platform OpenGL context")))
    return;
  if (PreviousMessageHandler) PreviousMessageHandler(Type, Context, Message);
}

// Where the module is looked for: beside the program (the build tree), in the program's library
// folder once installed, and last by its name alone (the loader's own search, which also finds it
// when it is loaded already).
QStringList ModuleCandidates() {
  const QString Dir = QFileInfo(QString::fromStdString(SelfExePath())).absolutePath();
  return {Dir + "/" + WebEngineModuleFile, Dir + "/" TOVAN_WEBENGINE_MODULE_REL "/" + WebEngineModuleFile,
          QString(WebEngineModuleFile)};
}

// The module's engine; null with Error when no candidate loads. The library stays loaded for good:
// the engine's threads outlive any object of it.
TWVEngine* LoadEngine(const QStringList& Candidates, QString& Error) {
  for (const QString& File : Candidates) {
    if (File.contains('/') && !QFileInfo::exists(File)) continue;
    auto* Lib = new QLibrary(File);
    Lib->setLoadHints(QLibrary::PreventUnloadHint);
    if (!Lib->load()) {
      Error = "The web engine module could not be loaded: " + Lib->errorString();
      delete Lib;
      continue;
    }
    auto Entry = reinterpret_cast<TWVEngineEntry>(Lib->resolve(WebEngineEntry));
    if (TWVEngine* E = Entry ? Entry() : nullptr) return E;
    Error = "The web engine module has no entry point: " + File;
  }
  if (Error.isEmpty()) Error = "The web engine module was not found: " + Candidates.join(", ");
  return nullptr;
}

}  // namespace

bool TWVLoader::Fail(const QString& Message) {
  FInitializationError = true;
  FErrorMessage = Message;
  return false;
}

bool TWVLoader::StartWebView2() {
  QuietEngineStartupLog();
  const QByteArray Off = qgetenv(NoWebViewEnv);
  if (!Off.isEmpty() && Off != "0") {
    // Nothing here draws with OpenGL: on X11 no GL driver (with a software one, LLVM) is loaded for
    // a start-up context. A value set by the user stays.
    if (qEnvironmentVariableIsEmpty("QT_XCB_GL_INTEGRATION")) {
      qputenv("QT_XCB_GL_INTEGRATION", "none");
      PreviousMessageHandler = qInstallMessageHandler(DropNoGlNotice);
    }
    return Fail("The web view is switched off (" + QString(NoWebViewEnv) + ").");
  }
  QString Error;
  FEngine = LoadEngine(ModuleFile.isEmpty() ? ModuleCandidates() : QStringList{ModuleFile}, Error);
  if (!FEngine || !FEngine->Start(Error)) {
    FEngine = nullptr;
    return Fail(Error);
  }
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  return true;
}

void TWVLoader::CreateProfile() {
  if (FInitializationError || FProfile || !FEngine) return;
  FProfile = FEngine->CreateProfile(UserDataFolder, this);
  FInitialized = true;
}

// ---- browser ----

TWVBrowser::TWVBrowser(QObject* Owner) : QObject(Owner) {}

TWVBrowser::~TWVBrowser() { ReleasePage(); }

void TWVBrowser::ReleasePage() {
  // The page must go before its profile; the view belongs to the parent widget.
  delete FPage;
  FPage = nullptr;
}

bool TWVBrowser::CreateBrowser(QWidget* Parent, bool UseDefaultEnvironment) {
  (void)UseDefaultEnvironment;
  if (FView) return true;
  if (!Parent || !GlobalWebView2Loader || !GlobalWebView2Loader->Initialized()) return false;
  const TWVPageOptions O{FProfile ? FProfile : GlobalWebView2Loader->Profile(), FWorld, FFramesAsk, FQuietConsole};
  FPage = GlobalWebView2Loader->Engine()->CreatePage(O, this, this, Parent);
  for (const auto& S : FReadyScripts) FPage->SetReadyScript(S.Name, S.Source, S.World);
  FView = FPage->View();
  QTimer::singleShot(0, this, [this] {
    if (OnAfterCreated) OnAfterCreated();
  });
  return true;
}

void TWVBrowser::Navigate(const QString& URL) {
  if (FPage) FPage->Navigate(URL);
}

void TWVBrowser::ExecuteScript(const QString& Script, int ExecutionID) {
  (void)ExecutionID;  // answers come back as web messages
  if (FPage) FPage->RunScript(Script, FWorld, {});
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
  if (FPage) FPage->SetReadyScript(Name, Source, World);
}

void TWVBrowser::ClearHistory() {
  if (FPage) FPage->ClearHistory();
}

void TWVBrowser::RunScript(const QString& Source, quint32 World, const std::function<void(const QVariant&)>& Done) {
  if (FPage) FPage->RunScript(Source, World, Done);
}

QString TWVBrowser::Url() const { return FPage ? FPage->Url() : QString(); }

double TWVBrowser::ZoomFactor() const { return FPage ? FPage->ZoomFactor() : 1.0; }

void TWVBrowser::SetPageScripts(bool On) {
  if (FPage) FPage->SetScriptsEnabled(On);
}

void TWVBrowser::SetPageRemoteUrls(bool On) {
  if (FPage) FPage->SetRemoteUrlsAllowed(On);
}

void TWVBrowser::PrintToPdf(const QString& File, const QPageLayout& Layout, std::function<void(bool)> Done) {
  if (!FPage) return Done(false);
  FPage->PrintToPdf(File, Layout, std::move(Done));
}

void TWVBrowser::Print(QPrinter* Printer, std::function<void(bool)> Done) {
  if (!FPage) return Done(false);
  FPage->Print(Printer, std::move(Done));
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

void TWVBrowser::LoadFinished(bool Ok) {
  if (OnLoadFinished) OnLoadFinished(Ok);
}

void TWVBrowser::LinkHovered(const QString& Url) {
  if (OnLinkHovered) OnLinkHovered(Url);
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
