// uMailView_Light.h — the light renderer: a text browser that loads nothing by itself. Images come
// from the viewer (inline parts, and remote ones only when allowed); files, style sheets and
// pages are never loaded, and a link click goes to the viewer.
#pragma once
#include <QTextBrowser>
#include <QTextDocument>

class TMailView;

// The document asks only the viewer: QTextDocument's own fallback would read local files.
class TMailTextDocument : public QTextDocument {
  Q_OBJECT
public:
  TMailTextDocument(TMailView* View, QObject* Parent) : QTextDocument(Parent), FView(View) {}
  QVariant Load(int Type, const QUrl& Name);  // images from the viewer, nothing else

protected:
  QVariant loadResource(int Type, const QUrl& Name) override;

private:
  TMailView* FView;
};

class TMailTextBrowser : public QTextBrowser {
  Q_OBJECT
public:
  TMailTextBrowser(TMailView* View, QWidget* Parent);
  QVariant loadResource(int Type, const QUrl& Name) override;

private:
  TMailView* FView;
};
