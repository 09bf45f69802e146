// MailViewSupport.h — driving a TMailView in tests: waiting for its page, reading the page's DOM from
// the isolated world, small pictures, and a web server on 127.0.0.1 that counts what reaches it.
#pragma once
#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QTcpServer>
#include <QTcpSocket>
#include <QVariant>
#include <functional>
#include <string>

#include "TestSupport.h"
#include "UiTestSupport.h"
#include "platform/webview/WebView.h"
#include "uMailView.h"
#include "uSettings.h"

inline void ProcessFor(int Ms) {
  QElapsedTimer T;
  T.start();
  while (T.elapsed() < Ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Runs Js in the viewer's isolated world and waits for its value.
inline QVariant PageValue(TMailView& V, const QString& Js) {
  QVariant Result;
  bool Done = false;
  V.WebBrowser()->RunScript(Js, 1, [&](const QVariant& R) {
    Result = R;
    Done = true;
  });
  ProcessUntil([&] { return Done; }, 10000);
  return Result;
}

inline std::string PngBytes(int W, int H, QColor C = Qt::red) {
  QImage Img(W, H, QImage::Format_RGB32);
  Img.fill(C);
  QByteArray B;
  QBuffer Buf(&B);
  Buf.open(QIODevice::WriteOnly);
  Img.save(&Buf, "PNG");
  return B.toStdString();
}

inline TAttachment Part(const std::string& Name, const std::string& Type, const std::string& Data,
                        const std::string& Cid = "") {
  TAttachment A;
  A.FileName = Name;
  A.MimeType = Type;
  A.Data = Data;
  A.ContentID = Cid;
  return A;
}

inline TMsgFull HtmlMessage(const std::string& Html, const std::string& Subject = "Test") {
  TMsgFull M;
  M.Summary.Subject = Subject;
  M.Summary.FromName = "Anna de Vries";
  M.Summary.FromAddr = "anna@example.org";
  M.Summary.ToList = "jan@example.org";
  M.Summary.Date = 46000.5;
  M.Summary.IsRead = true;
  M.BodyHtml = Html;
  return M;
}

// Shows M and waits until its page finished loading.
inline bool ShowAndWait(TMailView& V, const TMsgFull& M, int TimeoutMs = 30000) {
  V.ShowMessage(M, RGB(40, 120, 220));
  return ProcessUntil([&] { return V.BodyReady(); }, TimeoutMs);
}

// An HTTP server on 127.0.0.1 that answers every request with a small picture and counts them.
class TCountingServer : public QObject {
public:
  TCountingServer() {
    FServer.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&FServer, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* S = FServer.nextPendingConnection()) {
        QObject::connect(S, &QTcpSocket::readyRead, S, [this, S] {
          const QByteArray Got = S->readAll();
          FRequests += Got.count("HTTP/1.");
          if (Got.count("HTTP/1.") == 0) return;
          const std::string Png = PngBytes(3, 3);
          S->write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nConnection: close\r\nContent-Length: " +
                   QByteArray::number(int(Png.size())) + "\r\n\r\n");
          S->write(Png.data(), qint64(Png.size()));
          S->disconnectFromHost();
        });
        QObject::connect(S, &QTcpSocket::disconnected, S, &QObject::deleteLater);
        ++FConnections;
      }
    });
  }
  std::string Base() const { return "http://127.0.0.1:" + std::to_string(FServer.serverPort()); }
  int Hits() const { return std::max(FRequests, FConnections); }

private:
  QTcpServer FServer;
  int FRequests = 0, FConnections = 0;
};

// Points the viewer's outside effects at recorders for the length of a test.
struct TOutsideRecorder {
  std::vector<std::string> Links, Opened;
  std::function<void(const std::string&)> OldLink = TMailView::OpenExternal;
  std::function<void(const std::string&)> OldOpen = OpenDocument;
  TOutsideRecorder() {
    TMailView::OpenExternal = [this](const std::string& U) { Links.push_back(U); };
    OpenDocument = [this](const std::string& P) { Opened.push_back(P); };
  }
  ~TOutsideRecorder() {
    TMailView::OpenExternal = OldLink;
    OpenDocument = OldOpen;
  }
};

