// uMailView_Light.h — the light renderer: a text browser that loads nothing by itself. Images come
// from the viewer (inline parts, and remote ones only when allowed); files, style sheets and
// pages are never loaded, and a link click goes to the viewer.
#pragma once
#include <QTextBrowser>

class TMailView;

class TMailTextBrowser : public QTextBrowser {
  Q_OBJECT
public:
  TMailTextBrowser(TMailView* View, QWidget* Parent);
  QVariant loadResource(int Type, const QUrl& Name) override;

private:
  TMailView* FView;
};
