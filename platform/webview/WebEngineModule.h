// platform/webview/WebEngineModule.h — what the web engine module (libtovanmail-webengine.so, loaded
// only when the web view is wanted) offers the program: plain interfaces without a web-engine type,
// so the program itself links none of the engine's libraries.
#pragma once
#include <QByteArray>
#include <QString>
#include <QVariant>
#include <functional>

class QObject;
class QPageLayout;
class QPrinter;
class QWidget;

// The module's file name, and the one function it exports: extern "C" TWVEngine* <WebEngineEntry>().
constexpr const char* WebEngineModuleFile = "libtovanmail-webengine.so";
constexpr const char* WebEngineEntry = "TovanWebEngine";

// What a page reports to the browser that shows it.
class TWVPageEvents {
public:
  virtual bool NavigationStarting(const QString& URI, bool UserClick, bool MainFrame) = 0;  // false: cancel
  virtual void NewWindowRequested(const QString& URI, bool UserInitiated) = 0;
  virtual void WebMessageReceived(const QString& Message) = 0;
  virtual void LoadFinished(bool Ok) = 0;
  virtual void LinkHovered(const QString& Url) = 0;

protected:
  ~TWVPageEvents() = default;
};

struct TWVPageOptions {
  QObject* Profile = nullptr;  // made by the engine
  quint32 World = 0;           // of the page scripts that post messages
  bool FramesAsk = false;      // frame navigations reach NavigationStarting too
  bool QuietConsole = false;   // the page's console messages are dropped
};

// One page in its view; the view is a child of the parent it was made in and goes with it.
class TWVEnginePage {
public:
  virtual ~TWVEnginePage() = default;
  virtual QWidget* View() const = 0;
  virtual QString Url() const = 0;
  virtual double ZoomFactor() const = 0;
  virtual void Navigate(const QString& URL) = 0;
  virtual void RunScript(const QString& Source, quint32 World, const std::function<void(const QVariant&)>& Done) = 0;
  // A script run in World when each document is ready; one of the same name is replaced.
  virtual void SetReadyScript(const QString& Name, const QString& Source, quint32 World) = 0;
  virtual void ClearHistory() = 0;
  virtual void SetScriptsEnabled(bool On) = 0;
  virtual void SetRemoteUrlsAllowed(bool On) = 0;
  virtual void PrintToPdf(const QString& File, const QPageLayout& Layout, std::function<void(bool Ok)> Done) = 0;
  virtual void Print(QPrinter* Printer, std::function<void(bool Ok)> Done) = 0;
};

// What the mail pages' profile asks of the page it serves.
class TWVMailSource {
public:
  virtual bool FindPage(const QString& Path, QByteArray& Html) = 0;  // Path as "/tovanmail/view/…"
  virtual bool ServePart(const QString& Id, QByteArray& MimeType, QByteArray& Data) = 0;
  virtual bool RemoteAllowed() const = 0;  // read on the engine's threads
  virtual void Blocked() = 0;              // a remote request was refused (any thread)

protected:
  ~TWVMailSource() = default;
};

class TWVMailProfile {
public:
  virtual ~TWVMailProfile() = default;
  virtual QObject* Profile() const = 0;
  virtual void SetRemoteUrlsAllowed(bool On) = 0;
  virtual void SetDefaultFonts(const QString& Sans, const QString& Fixed, int SizePx) = 0;
};

// What the profile of the program's own pages asks of the pages served now, by path ("/<name>.html").
class TWVEditorSource {
public:
  virtual bool FindPage(const QString& Path, QByteArray& Html) = 0;
  virtual bool RemoteImagesAllowed(const QString& Path) = 0;
  virtual void Blocked(const QString& Path) = 0;

protected:
  ~TWVEditorSource() = default;
};

class TWVEngine {
public:
  virtual ~TWVEngine() = default;
  // Before the application object: sets what the engine reads at its start. False with Error when
  // the engine cannot run here.
  virtual bool Start(QString& Error) = 0;
  // The program's profile, with its data in DataFolder (none when empty).
  virtual QObject* CreateProfile(const QString& DataFolder, QObject* Owner) = 0;
  // The shared profile of the program's own pages; nothing of it reaches the disk.
  virtual QObject* CreateEditorProfile(TWVEditorSource* Source, QObject* Owner) = 0;
  // A mail pages' profile of its own, served from Source, with nothing on disk.
  virtual TWVMailProfile* CreateMailProfile(TWVMailSource* Source, QObject* Owner) = 0;
  // A page with its view inside Parent (added to Parent's layout).
  virtual TWVEnginePage* CreatePage(const TWVPageOptions& Options, TWVPageEvents* Events, QObject* Owner,
                                    QWidget* Parent) = 0;
};

using TWVEngineEntry = TWVEngine* (*)();
