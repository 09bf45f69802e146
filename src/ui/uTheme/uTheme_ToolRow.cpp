// uTheme_ToolRow.cpp — the toolbar row and the order in which it gives way on a narrow window.
#include "uTheme_ToolRow.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <algorithm>

namespace {

constexpr int Spacing = 4;
constexpr const char* CaptionProp = "tvRowCaption";  // a button's own caption while it is dropped
constexpr const char* ExtraProp = "tvRowExtra";
constexpr const char* GlyphOnlyProp = "tvRowGlyphOnly";
bool GlyphOnly(const TFlatButton* B) { return B->property(GlyphOnlyProp).toBool(); }

}  // namespace

TToolRow::TToolRow(QWidget* Parent, int ButtonPx) : QWidget(Parent), FBox(new QHBoxLayout(this)), FButtonPx(ButtonPx) {
  FBox->setContentsMargins(0, 0, 0, 0);
  FBox->setSpacing(Spacing);
  FBox->setSizeConstraint(QLayout::SetNoConstraint);
}

int TToolRow::ButtonHeight() const { return ControlHeight(FButtonPx); }

TFlatButton* TToolRow::AddAction(QAction* A, TFlatKind Kind, int ExtraPx, bool GlyphOnly) {
  auto* B = new TFlatButton(this);
  B->SetKind(Kind);
  B->SetAction(A);
  return AddButton(B, ExtraPx, GlyphOnly);
}

TFlatButton* TToolRow::AddButton(TFlatButton* B, int ExtraPx, bool GlyphOnly) {
  B->setParent(this);
  B->setProperty(ExtraProp, ExtraPx);
  B->setProperty(GlyphOnlyProp, GlyphOnly);
  if (GlyphOnly) B->SetShowCaption(false);
  B->setProperty(CaptionProp, B->Caption());
  B->setFixedHeight(ButtonHeight());
  B->setFixedWidth(B->ContentWidth() + ExtraPx);
  FBox->addWidget(B, 0, Qt::AlignVCenter);
  FButtons.push_back(B);
  return B;
}

void TToolRow::AddWidget(QWidget* W) { FBox->addWidget(W, 0, Qt::AlignVCenter); }

void TToolRow::AddDivider() {
  FBox->addSpacing(2);
  NewDivider(FBox, 24);
  FBox->addSpacing(2);
}

void TToolRow::AddStretch() { FBox->addStretch(1); }
void TToolRow::AddSpacing(int Px) { FBox->addSpacing(Px); }

void TToolRow::AddElastic(QWidget* W, int PreferredPx, int ComfortPx, int LeastPx) {
  FElastic = W;
  SetElasticWidths(PreferredPx, ComfortPx, LeastPx);
  FBox->addWidget(W, 0, Qt::AlignVCenter);
}

void TToolRow::SetElasticWidths(int PreferredPx, int ComfortPx, int LeastPx) {
  FLeast = LeastPx;
  FComfort = std::max(ComfortPx, LeastPx);
  FPreferred = std::max(PreferredPx, FComfort);
  Relayout();
}

void TToolRow::SetDropOrder(const std::vector<TFlatButton*>& Order) {
  FDropOrder = Order;
  Relayout();
}

void TToolRow::SetMargins(int Left, int Right) {
  FBox->setContentsMargins(Left, 0, Right, 0);
  Relayout();
}

std::vector<TFlatButton*> TToolRow::DropOrder() const {
  std::vector<TFlatButton*> Order = FDropOrder;
  if (Order.empty()) Order.assign(FButtons.rbegin(), FButtons.rend());
  std::erase_if(Order, [](const TFlatButton* B) { return GlyphOnly(B); });
  return Order;
}

// The width B takes with or without its caption, measured the way the button measures itself.
int TToolRow::ButtonWidth(TFlatButton* B, bool Caption) const {
  const int Extra = B->property(ExtraProp).toInt();
  QString Full = B->Action() ? NoAmp(B->Action()->iconText()) : B->property(CaptionProp).toString();
  if (!B->Action() && B->ShowsCaption()) Full = B->Caption();
  const int Shown = B->ContentWidth() + Extra;  // in the button's present state
  if (Full.isEmpty()) return Shown;
  QFont F = B->font();
  FixFont(F);
  F.setBold(B->Kind() == fbAccent);
  const int CaptionPart = QFontMetrics(F).horizontalAdvance(Full) + (B->Glyph().isEmpty() ? 0 : 8);
  const bool HasIt = B->ShowsCaption() && !B->Caption().isEmpty();
  if (Caption == HasIt) return Shown;
  return Caption ? Shown + CaptionPart : Shown - CaptionPart;
}

int TToolRow::FixedWidth() const {
  const QMargins M = FBox->contentsMargins();
  int W = M.left() + M.right(), Items = 0;
  for (int I = 0; I < FBox->count(); ++I) {
    QLayoutItem* It = FBox->itemAt(I);
    if (QWidget* C = It->widget()) {
      if (C->isHidden()) continue;
      ++Items;
      auto* B = qobject_cast<TFlatButton*>(C);
      if (C == FElastic || (B && std::find(FButtons.begin(), FButtons.end(), B) != FButtons.end())) continue;
      W += C->sizeHint().width();
    } else if (QSpacerItem* S = It->spacerItem()) {
      ++Items;
      W += S->sizeHint().width();
    }
  }
  return W + std::max(0, Items - 1) * Spacing;
}

void TToolRow::Relayout() {
  if (FInRelayout) return;
  FInRelayout = true;
  for (TFlatButton* B : FButtons)
    if (!B->Action() && B->ShowsCaption() && !B->Caption().isEmpty()) B->setProperty(CaptionProp, B->Caption());
  const std::vector<TFlatButton*> Order = DropOrder();
  const bool ElasticShown = FElastic && !FElastic->isHidden();
  const int Room = width();
  auto Total = [&](size_t Dropped) {
    int W = FixedWidth() + (ElasticShown ? FComfort : 0);
    for (TFlatButton* B : FButtons) {
      if (B->isHidden()) continue;
      const bool Drops = std::find(Order.begin(), Order.begin() + long(Dropped), B) != Order.begin() + long(Dropped);
      W += ButtonWidth(B, !Drops && !GlyphOnly(B));
    }
    return W;
  };
  size_t Dropped = 0;
  while (Dropped < Order.size() && Total(Dropped) > Room) ++Dropped;
  const int Used = Total(Dropped);
  for (TFlatButton* B : FButtons) {
    const bool Drops = std::find(Order.begin(), Order.begin() + long(Dropped), B) != Order.begin() + long(Dropped);
    const bool Caption = !Drops && !GlyphOnly(B);
    const int W = ButtonWidth(B, Caption);
    B->SetShowCaption(Caption);
    B->setFixedSize(W, ButtonHeight());
  }
  if (ElasticShown) FElastic->setFixedWidth(std::clamp(Room - (Used - FComfort), FLeast, FPreferred));
  FInRelayout = false;
}

QSize TToolRow::minimumSizeHint() const {
  int W = FixedWidth() + (FElastic && !FElastic->isHidden() ? FLeast : 0);
  for (TFlatButton* B : FButtons)
    if (!B->isHidden()) W += ButtonWidth(B, false);
  return QSize(W, ButtonHeight());
}

QSize TToolRow::sizeHint() const {
  int W = FixedWidth() + (FElastic && !FElastic->isHidden() ? FPreferred : 0);
  for (TFlatButton* B : FButtons)
    if (!B->isHidden()) W += ButtonWidth(B, !GlyphOnly(B));
  return QSize(W, ButtonHeight());
}

void TToolRow::resizeEvent(QResizeEvent* E) {
  QWidget::resizeEvent(E);
  Relayout();
}

void TToolRow::changeEvent(QEvent* E) {
  QWidget::changeEvent(E);
  if (E->type() == QEvent::FontChange) Relayout();
}

// A button shown, hidden or re-captioned by its action asks for a new layout: fit the row again.
bool TToolRow::event(QEvent* E) {
  if (E->type() == QEvent::LayoutRequest) Relayout();
  return QWidget::event(E);
}
