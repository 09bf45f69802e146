// platform/webengine/EnginePage.cpp — a page of Qt WebEngine in its view: navigation and new-window
// requests, the bridge pages post messages through, scripts, printing.
#include "platform/webengine/WebEngine.h"

#include <algorithm>
#include <vector>

#include <QFile>
#include <QLayout>
#include <QPageLayout>
#include <QPointer>
#include <QPrinter>
#include <QTimer>
#include <QUrl>
#include <QWebChannel>
#include <QWebEngineHistory>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace {

// Runs one web page in a Qt widget and reports what happens in it to a TWVPageEvents object. TPage
// turns navigation and new-window requests into events, and the answer to NavigationStarting
// decides whether a navigation goes on. Messages from page scripts travel from the injected
// postMessage through QWebChannel to TBridge and on to WebMessageReceived. TEnginePage builds
// these parts, connects them and carries out commands such as loading, scripts and printing. All
// of them hold the same bare events pointer, which they do not own, so that object must outlive
// the page.
class TPage : public QWebEnginePage {
public:
  TPage(QWebEngineProfile* Profile, const TWVPageOptions& O, TWVPageEvents* Events, QObject* Owner)
      : QWebEnginePage(Profile, Owner), FOptions(O), FEvents(Events) {
    connect(this, &QWebEnginePage::newWindowRequested, this, [this](QWebEngineNewWindowRequest& R) {
      FEvents->NewWindowRequested(R.requestedUrl().toString(QUrl::FullyEncoded), R.isUserInitiated());
      // Not calling openIn() leaves the window unopened.
    });
  }

protected:
  bool acceptNavigationRequest(const QUrl& Url, NavigationType Type, bool IsMainFrame) override {
    // Without FramesAsk a subframe navigates unasked; the main frame is put to the events object
    // either way.
    if (!IsMainFrame && !FOptions.FramesAsk) return true;
    return FEvents->NavigationStarting(Url.toString(QUrl::FullyEncoded), Type == NavigationTypeLinkClicked, IsMainFrame);
  }
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel Level, const QString& Message, int Line,
                                const QString& Source) override {
    if (!FOptions.QuietConsole) QWebEnginePage::javaScriptConsoleMessage(Level, Message, Line, Source);
  }

private:
  TWVPageOptions FOptions;
  TWVPageEvents* FEvents;
};

// The host object the page reaches through window.chrome.webview.postMessage.
class TBridge : public QObject {
  Q_OBJECT
public:
  TBridge(TWVPageEvents* Events, QObject* Owner) : QObject(Owner), FEvents(Events) {}
  // Q_INVOKABLE puts the method in the meta-object, which is how QWebChannel finds it for the
  // script's host.post call.
  Q_INVOKABLE void post(const QString& Message) { FEvents->WebMessageReceived(Message); }

private:
  TWVPageEvents* FEvents;
};

// Pages post strings as they would to WebView2; a non-string is sent as its JSON text.
const char* const PostMessageShim = R"JS(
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

QString WebChannelScript() {
  QFile F(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
  // A resource that cannot be opened gives an empty string, not an error.
  if (!F.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(F.readAll());
}

QWebEngineScript MakeScript(const QString& Name, const QString& Source, QWebEngineScript::InjectionPoint At,
                            quint32 World) {
  QWebEngineScript S;
  S.setName(Name);
  S.setSourceCode(Source);
  S.setInjectionPoint(At);
  S.setWorldId(World);
  // Main frame only, so frames inside the page get neither the message bridge nor the ready
  // scripts.
  S.setRunsOnSubFrames(false);
  return S;
}

class TEnginePage : public QObject, public TWVEnginePage {
public:
  TEnginePage(const TWVPageOptions& O, TWVPageEvents* Events, QObject* Owner, QWidget* Parent)
      : QObject(Owner), FEvents(Events) {
    // The profile arrives as a plain QObject, and the cast gives null when it is of another class.
    FPage = new TPage(qobject_cast<QWebEngineProfile*>(O.Profile), O, Events, this);
    connect(FPage, &QWebEnginePage::loadFinished, this, [this](bool Ok) { FEvents->LoadFinished(Ok); });
    connect(FPage, &QWebEnginePage::linkHovered, this, [this](const QString& Url) { FEvents->LinkHovered(Url); });
    auto* Channel = new QWebChannel(this);
    Channel->registerObject(QStringLiteral("tovanHost"), new TBridge(Events, this));
    // The channel's transport object exists only in the script world named here, so the shim below
    // must be injected into the same world.
    FPage->setWebChannel(Channel, O.World);
    // The library text comes before the shim because the shim creates a QWebChannel at once.
    // Injection at document creation puts postMessage in place before the page's own scripts run;
    // messages sent before the channel is up wait in the shim's queue and are posted in order.
    FPage->scripts().insert(MakeScript(QStringLiteral("tovan-postmessage"),
                                       WebChannelScript() + QString::fromUtf8(PostMessageShim),
                                       QWebEngineScript::DocumentCreation, O.World));
    FView = new QWebEngineView(Parent);
    FView->setPage(FPage);
    FView->setContextMenuPolicy(Qt::NoContextMenu);
    // Without a layout the view is just a child of Parent, and nothing here gives it a size or
    // position.
    if (Parent->layout()) Parent->layout()->addWidget(FView);
    FView->show();
  }
  ~TEnginePage() override {
    // The page goes before its profile and its view; the view belongs to the parent widget.
    if (FView) FView->setPage(nullptr);
    // The page is also a QObject child of this object. Deleting it here takes it off the child
    // list, so the base destructor does not delete it again.
    delete FPage;
  }

  QWidget* View() const override { return FView; }
  QString Url() const override { return FPage->url().toString(); }
  double ZoomFactor() const override { return FPage->zoomFactor(); }
  void Navigate(const QString& URL) override { FPage->load(QUrl(URL)); }
  void RunScript(const QString& Source, quint32 World, const std::function<void(const QVariant&)>& Done) override {
    if (Done) FPage->runJavaScript(Source, World, Done);
    else FPage->runJavaScript(Source, World);
  }
  // Replaces the scripts of the same name, so repeated calls do not pile up. The loop walks the
  // list that find returned, not the collection it removes from. The new script runs when a later
  // document is ready; the one already loaded is not touched.
  void SetReadyScript(const QString& Name, const QString& Source, quint32 World) override {
    for (const QWebEngineScript& Old : FPage->scripts().find(Name)) FPage->scripts().remove(Old);
    FPage->scripts().insert(MakeScript(Name, Source, QWebEngineScript::DocumentReady, World));
  }
  void ClearHistory() override { FPage->history()->clear(); }
  void SetScriptsEnabled(bool On) override { FPage->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, On); }
  void SetRemoteUrlsAllowed(bool On) override {
    FPage->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, On);
  }
  void PrintToPdf(const QString& File, const QPageLayout& Layout, std::function<void(bool)> Done) override {
    // The handler must disconnect itself after one result, but its connection is known only once
    // connect has returned. The shared pointer is captured first and filled by the assignment, so
    // the handler finds the connection when the signal comes.
    auto C = std::make_shared<QMetaObject::Connection>();
    *C = connect(FPage, &QWebEnginePage::pdfPrintingFinished, this, [C, Done](const QString&, bool Ok) {
      disconnect(*C);
      Done(Ok);
    });
    FPage->printToPdf(File, Layout);
  }
  void Print(QPrinter* Printer, std::function<void(bool)> Done) override {
    auto C = std::make_shared<QMetaObject::Connection>();
    *C = connect(FView, &QWebEngineView::printFinished, this, [C, Done](bool Ok) {
      disconnect(*C);
      Done(Ok);
    });
    // Printing goes on after this call returns, so Printer must stay alive until Done has been
    // called.
    FView->print(Printer);
  }

private:
  TWVPageEvents* FEvents;
  TPage* FPage;
  // The view belongs to the parent widget, which may delete it first. The pointer then turns null
  // and the destructor skips it.
  QPointer<QWebEngineView> FView;
};

}  // namespace

TWVEnginePage* NewEnginePage(const TWVPageOptions& Options, TWVPageEvents* Events, QObject* Owner, QWidget* Parent) {
  return new TEnginePage(Options, Events, Owner, Parent);
}

#include "EnginePage.moc"
