// WebEditorSupport.h — driving a TWebEditor in tests: showing it until its page is ready, reading
// the page, typing into it as a user does, and small files to drop.
#pragma once
#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QTest>
#include <QVBoxLayout>
#include <QVariant>
#include <QWebEngineView>
#include <memory>
#include <string>

#include "TestSupport.h"
#include "UiTestSupport.h"
#include "platform/webview/WebView.h"
#include "uWebEditor.h"

// A shown editor whose page reported ready.
struct TLiveEditor {
  QWidget Window;
  TWebEditor* Ed;
  explicit TLiveEditor(const std::string& Content = "", int W = 700, int H = 480) {
    Window.resize(W, H);
    auto* L = new QVBoxLayout(&Window);
    L->setContentsMargins(0, 0, 0, 0);
    Ed = new TWebEditor(&Window);
    L->addWidget(Ed);
    if (!Content.empty()) Ed->SetContent(Content);
    Window.show();
  }
  bool WaitReady(int TimeoutMs = 30000) { return ProcessUntil([&] { return Ed->PageLoaded(); }, TimeoutMs); }
  QWidget* Keys() const { return Ed->Browser()->View()->focusProxy(); }
};

// Runs Js in the editor page's world and waits for its value.
inline QVariant EditorValue(TWebEditor& E, const QString& Js) {
  QVariant Result;
  bool Done = false;
  E.Browser()->RunScript(Js, 0, [&](const QVariant& R) {
    Result = R;
    Done = true;
  });
  ProcessUntil([&] { return Done; }, 10000);
  return Result;
}

// Puts the page's caret at the start or the end of the editor's content.
inline void PutCaret(TWebEditor& E, bool AtEnd) {
  EditorValue(E, QString("(function () { var r = document.createRange(); r.selectNodeContents(ed); r.collapse(%1);"
                         " getSelection().removeAllRanges(); getSelection().addRange(r); })()")
                     .arg(AtEnd ? "false" : "true"));
}

// Puts the page's caret Offset characters into the first text of the editor that holds Word.
inline void PutCaretIn(TWebEditor& E, const QString& Word, int Offset) {
  EditorValue(E, QString("(function () { var w = document.createTreeWalker(ed, NodeFilter.SHOW_TEXT, null), n;"
                         " while ((n = w.nextNode()) && n.data.indexOf('%1') < 0) {} if (!n) return;"
                         " var r = document.createRange(); r.setStart(n, n.data.indexOf('%1') + %2); r.collapse(true);"
                         " getSelection().removeAllRanges(); getSelection().addRange(r); })()")
                     .arg(Word)
                     .arg(Offset));
}

// Types S into the page; characters outside ASCII go as key events carrying their text.
inline void TypeInto(QWidget* W, const QString& S) {
  for (const QChar C : S) {
    if (C.unicode() < 128) {
      QTest::keyClicks(W, QString(C));
    } else {
      QKeyEvent P(QEvent::KeyPress, 0, Qt::NoModifier, QString(C));
      QKeyEvent R(QEvent::KeyRelease, 0, Qt::NoModifier, QString(C));
      QApplication::sendEvent(W, &P);
      QApplication::sendEvent(W, &R);
    }
  }
}

inline QByteArray PngData(int W = 8, int H = 8, QColor C = Qt::red) {
  QImage Img(W, H, QImage::Format_RGB32);
  Img.fill(C);
  QByteArray B;
  QBuffer Buf(&B);
  Buf.open(QIODevice::WriteOnly);
  Img.save(&Buf, "PNG");
  return B;
}

inline std::string WriteBytes(const std::string& Path, const QByteArray& Data) {
  QFile F(QString::fromStdString(Path));
  F.open(QIODevice::WriteOnly);
  F.write(Data);
  return Path;
}
