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
  const QByteArray Data = FView->GetImage(Name);
  if (Data.isEmpty()) return {};
  QImage Img;
  if (!Img.loadFromData(Data)) return {};
  return Img;
}
