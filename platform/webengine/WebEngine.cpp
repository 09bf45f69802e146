// platform/webengine/WebEngine.cpp — the web engine module's entry: the engine's start before the
// application object and the program's profile.
#include "platform/webengine/WebEngine.h"

#include <unistd.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestJob>

// Starts the web engine and hands out its profiles and pages through one TWVEngine object, which
// the exported C function returns. Start checks the helper program, registers both private schemes
// and adjusts Chromium's flags; it has to run before the application object is created, because Qt
// accepts schemes only until then. Profiles and pages come afterwards. ReplyFromMemory and
// ShutPageSettings are shared by the mail and editor profiles; the reply buffer is a child of its
// job and is freed with it.
void ReplyFromMemory(QWebEngineUrlRequestJob* Job, const QByteArray& Type, const QByteArray& Data) {
  auto* B = new QBuffer(Job);
  B->setData(Data);
  B->open(QIODevice::ReadOnly);
  Job->reply(Type, B);
}

void ShutPageSettings(QWebEngineSettings* S) {
  // JavaScript itself is not in this list; callers set it after this call. Remote addresses start
  // off and may be turned on later for one profile or page.
  for (const auto A : {QWebEngineSettings::JavascriptCanOpenWindows, QWebEngineSettings::JavascriptCanAccessClipboard,
                       QWebEngineSettings::LocalContentCanAccessFileUrls,
                       QWebEngineSettings::LocalContentCanAccessRemoteUrls, QWebEngineSettings::LocalStorageEnabled,
                       QWebEngineSettings::PluginsEnabled, QWebEngineSettings::PdfViewerEnabled,
                       QWebEngineSettings::AutoLoadIconsForPage, QWebEngineSettings::NavigateOnDropEnabled,
                       QWebEngineSettings::HyperlinkAuditingEnabled, QWebEngineSettings::DnsPrefetchEnabled,
                       QWebEngineSettings::WebGLEnabled, QWebEngineSettings::AllowRunningInsecureContent,
                       QWebEngineSettings::ScreenCaptureEnabled})
    S->setAttribute(A, false);
}

namespace {

QString WebEngineProcessPath() {
  // A path in the environment wins over the one Qt was installed with.
  const QByteArray Env = qgetenv("QTWEBENGINEPROCESS_PATH");
  if (!Env.isEmpty()) return QString::fromLocal8Bit(Env);
  return QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath) + "/QtWebEngineProcess";
}

void AddChromiumFlag(const char* Flag) {
  QByteArray Flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
  // Compares whole flags between spaces, so a longer flag that merely begins with the same text
  // does not count as present.
  if (Flags.split(' ').contains(Flag)) return;
  if (!Flags.isEmpty()) Flags += ' ';
  Flags += Flag;
  qputenv("QTWEBENGINE_CHROMIUM_FLAGS", Flags);
}

class TEngine : public TWVEngine {
public:
  bool Start(QString& Error) override {
    if (!QFileInfo(WebEngineProcessPath()).isExecutable()) {
      Error = "The web engine's helper program was not found: " + WebEngineProcessPath();
      return false;
    }
    RegisterMailSchemes();
    RegisterEditorScheme();
    // Chromium's sandbox cannot run as root; a normal user always keeps it.
    if (geteuid() == 0) AddChromiumFlag("--no-sandbox");
    return true;
  }

  QObject* CreateProfile(const QString& DataFolder, QObject* Owner) override {
    // A profile with a name keeps its data on disk, unlike the unnamed mail and editor profiles.
    auto* P = new QWebEngineProfile(QStringLiteral("TovanMail"), Owner);
    if (!DataFolder.isEmpty()) {
      // The folder must exist before its rights can be set. Only the owner may read, write or
      // enter it. An empty DataFolder leaves Qt's default place.
      QDir().mkpath(DataFolder);
      QFile::setPermissions(DataFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
      P->setPersistentStoragePath(DataFolder);
      P->setCachePath(DataFolder + "/Cache");
    }
    return P;
  }

  QObject* CreateEditorProfile(TWVEditorSource* Source, QObject* Owner) override {
    return NewEditorProfile(Source, Owner);
  }
  TWVMailProfile* CreateMailProfile(TWVMailSource* Source, QObject* Owner) override {
    return NewMailProfile(Source, Owner);
  }
  TWVEnginePage* CreatePage(const TWVPageOptions& Options, TWVPageEvents* Events, QObject* Owner,
                            QWidget* Parent) override {
    return NewEnginePage(Options, Events, Owner, Parent);
  }
};

}  // namespace

extern "C" Q_DECL_EXPORT TWVEngine* TovanWebEngine() {
  // Lives until the program ends; callers must not delete it.
  static TEngine Engine;
  return &Engine;
}
