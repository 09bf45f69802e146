// platform/webview/EditorPage.h — pages the program writes itself (the composer's editor, the emoji
// picker), served from memory under a random name through a scheme of the program, in a profile
// with scripts on, nothing on disk, no file access, and no request leaving the page except remote
// images a page was allowed.
#pragma once
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

class TWVBrowser;

// "tovan-edit://page/<32 hex digits>.html". Registered by the web engine module before the
// application object exists.
constexpr const char* EditorPageScheme = "tovan-edit";
// 128 bits from the system's random source as 32 hexadecimal digits: names and nonces no one guesses.
QString RandomHex128();

class TWVEditorPage : public QObject {
  Q_OBJECT
public:
  // Gives Browser the shared profile of the program's own pages; call before Browser->CreateBrowser.
  explicit TWVEditorPage(TWVBrowser* Browser, QObject* Owner = nullptr);
  ~TWVEditorPage() override;

  // Serves Html under a new random name (the old one is forgotten) and navigates there. Scripts
  // run only when Scripts is true.
  void Show(const QByteArray& Html, bool Scripts = true);
  // Remote images (http, https) may load into this page; everything else remote never does.
  void SetAllowRemoteImages(bool Allow);
  bool AllowRemoteImages() const;
  QString PageUrl() const;              // empty before the first Show
  bool IsOwnPage(const QString& Url) const;  // Url is this page (with or without a fragment)
  int BlockedRequests() const;         // requests refused since the last Show

private:
  void Forget();

  QPointer<TWVBrowser> FBrowser;
  QString FPath;
};
