// uMailView_Light.cpp — the light renderer's resource rule.
#include "uMailView_Light.h"

#include <QImage>
#include <QTextDocument>

#include "uMailView.h"

TMailTextBrowser::TMailTextBrowser(TMailView* View, QWidget* Parent) : QTextBrowser(Parent), FView(View) {
  setObjectName("LightRenderer");
  setOpenLinks(false);
  setOpenExternalLinks(false);
  setFrameShape(QFrame::NoFrame);
  setUndoRedoEnabled(false);
  setDocument(new TMailTextDocument(View, this));
  document()->setDocumentMargin(18);
  connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl& U) { FView->HotClick(U); });
}

QVariant TMailTextBrowser::loadResource(int Type, const QUrl& Name) {
  return static_cast<TMailTextDocument*>(document())->Load(Type, Name);
}

QVariant TMailTextDocument::loadResource(int Type, const QUrl& Name) { return Load(Type, Name); }

QVariant TMailTextDocument::Load(int Type, const QUrl& Name) {
  if (Type != QTextDocument::ImageResource) return {};
  // A picture that is blocked, missing or still on its way takes its place as empty space, not as
  // the renderer's broken-image sign.
  static const QImage Blank = [] {
    QImage I(1, 1, QImage::Format_ARGB32);
    I.fill(Qt::transparent);
    return I;
  }();
  const QByteArray Data = FView->GetImage(Name);
  QImage Img;
  if (Data.isEmpty() || !Img.loadFromData(Data)) return Blank;
  return Img;
}
