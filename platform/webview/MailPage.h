// platform/webview/MailPage.h — a browser that shows untrusted mail pages: its own profile with
// nothing on disk, page scripts and file access off, pages and inline parts served from memory
// through schemes of the program, and every request for remote content filtered.
#pragma once
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>

#include "platform/webview/WebEngineModule.h"

class TWVBrowser;

// "tovan-view://mail/…" for pages, "cid:…" for the parts they show. Registered by the web engine
// module before the application object exists.
constexpr const char* MailPageScheme = "tovan-view";
constexpr const char* MailPartScheme = "cid";

struct TWVPart {
  QByteArray MimeType;
  QByteArray Data;
};

class TWVMailPage : public QObject, private TWVMailSource {
  Q_OBJECT
public:
  // Gives Browser this page's profile; call before Browser->CreateBrowser.
  explicit TWVMailPage(TWVBrowser* Browser, QObject* Owner = nullptr);
  ~TWVMailPage() override;

  // Serves Html as a new page and navigates there. With AllowRemote false no http(s), ws(s) or ftp
  // request leaves the page; with it true images, styles, fonts and media may load.
  void Show(const QByteArray& Html, bool AllowRemote);
  // The fonts of text the page gives no font of its own.
  void SetDefaultFonts(const QString& Sans, const QString& Fixed, int SizePx);
  QString PageUrl() const;   // of the latest page; the only one served
  QString PagePath() const;  // its path, "tovanmail/view/berichtN.html"
  int BlockedRequests() const { return FBlocked.load(); }

  // Answers the page's "cid:" requests; Id is the part of the URL after "cid:", decoded.
  std::function<bool(const QString& Id, TWVPart& Part)> FindPart;
  // A remote request was refused; Total counts them since the last Show.
  std::function<void(int Total)> OnBlocked;

private:
  bool FindPage(const QString& Path, QByteArray& Html) override;
  bool ServePart(const QString& Id, QByteArray& MimeType, QByteArray& Data) override;
  bool RemoteAllowed() const override { return FAllowRemote.load(); }
  void Blocked() override;

  QPointer<TWVBrowser> FBrowser;
  std::unique_ptr<TWVMailProfile> FProfile;  // null without the web view
  QByteArray FHtml;
  QString FPath;
  QString FFonts;
  int FSerial = 0;
  std::atomic<bool> FAllowRemote{false};
  std::atomic<int> FBlocked{0};
};
