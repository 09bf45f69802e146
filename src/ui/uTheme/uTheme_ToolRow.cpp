// uTheme_ToolRow.cpp — the toolbar row and the order in which it gives way on a narrow window.
#include "uTheme_ToolRow.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QMenu>
#include <algorithm>

#include "uLang.h"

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
  // A fixed-size button asks for no new layout when its action changes: the row refits itself.
  connect(A, &QAction::changed, this, [this] { QMetaObject::invokeMethod(this, &TToolRow::Relayout, Qt::QueuedConnection); });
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

void TToolRow::SetDropOrder(const std::vector<QWidget*>& Order) {
  FDropOrder = Order;
  Relayout();
}

void TToolRow::SetMargins(int Left, int Right) {
  FBox->setContentsMargins(Left, 0, Right, 0);
  Relayout();
}

TFlatButton* TToolRow::AddOverflow(const TUiText& Glyph) {
  FOverflowMenu = new QMenu(this);
  FOverflowMenu->setObjectName("OverflowMenu");
  FOverflow = NewButton(static_cast<QLayout*>(nullptr), "", Glyph, fbGhost, nullptr, FButtonPx);
  FOverflow->setObjectName("OverflowButton");
  FOverflow->SetHint(QStr(TR("Meer acties")));
  FOverflow->SetDropDownMenu(FOverflowMenu);
  FOverflow->OnClick = [this](QObject*) { FOverflow->ShowDrop(); };
  FOverflow->setParent(this);
  FOverflow->setFixedSize(FOverflow->ContentWidth(), ButtonHeight());
  FOverflow->hide();
  FBox->addWidget(FOverflow, 0, Qt::AlignVCenter);
  return FOverflow;
}

void TToolRow::SetOverflowExtras(const std::vector<QAction*>& Extras) {
  FOverflowExtras = Extras;
  Relayout();
}

void TToolRow::SetOverflowOrder(const std::vector<TFlatButton*>& Order) {
  FOverflowOrder = Order;
  Relayout();
}

std::vector<QAction*> TToolRow::Overflowed() const {
  std::vector<QAction*> L;
  for (TFlatButton* B : FOverflowed) L.push_back(B->Action());
  return L;
}

std::vector<QWidget*> TToolRow::DropOrder() const {
  std::vector<QWidget*> Order = FDropOrder;
  if (Order.empty()) Order.assign(FButtons.rbegin(), FButtons.rend());
  std::erase_if(Order, [](QWidget* W) {
    auto* B = qobject_cast<TFlatButton*>(W);
    return B && GlyphOnly(B);
  });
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

// Action buttons in the drop order first, then the other action buttons from the right.
std::vector<TFlatButton*> TToolRow::OverflowOrder() const {
  std::vector<TFlatButton*> L;
  auto Take = [&](QWidget* W) {
    auto* B = qobject_cast<TFlatButton*>(W);
    if (B && B->Action() && Present(B) && std::find(L.begin(), L.end(), B) == L.end()) L.push_back(B);
  };
  for (TFlatButton* B : FOverflowOrder) Take(B);
  for (QWidget* W : DropOrder()) Take(W);
  for (auto It = FButtons.rbegin(); It != FButtons.rend(); ++It) Take(*It);
  return L;
}

bool TToolRow::Present(const QWidget* W) const {
  if (std::find(FCollapsed.begin(), FCollapsed.end(), W) != FCollapsed.end()) return true;
  if (const auto* B = qobject_cast<const TFlatButton*>(W); B && B->Action())
    return B->Action()->isVisible();  // an action button the row moved to the overflow is still present
  return !W->isHidden();
}

// One way of giving way: the first Dropped entries of the drop order gave up their caption or hid,
// the elastic control is Least or Comfort wide, and the first Overflowed action buttons of the order
// are in the overflow menu.
struct TToolRow::TPlan {
  std::vector<QWidget*> Order;
  size_t Dropped = 0;
  std::vector<QWidget*> Back;  // dropped before a hidden widget, and shown again
  bool Least = false;
  std::vector<TFlatButton*> Overflow;
  bool Drops(QWidget* W) const {
    return std::find(Order.begin(), Order.begin() + long(Dropped), W) != Order.begin() + long(Dropped) &&
           std::find(Back.begin(), Back.end(), W) == Back.end();
  }
  bool InOverflow(QWidget* W) const { return std::find(Overflow.begin(), Overflow.end(), W) != Overflow.end(); }
};

int TToolRow::Width(const TPlan& P) const {
  const QMargins M = FBox->contentsMargins();
  int W = M.left() + M.right(), Items = 0;
  for (int I = 0; I < FBox->count(); ++I) {
    QLayoutItem* It = FBox->itemAt(I);
    if (QWidget* C = It->widget()) {
      auto* B = qobject_cast<TFlatButton*>(C);
      if (C == FOverflow) {
        if (P.Overflow.empty() && FOverflowExtras.empty()) continue;
        W += FOverflow->width();
      } else if (!Present(C) || P.InOverflow(C) || (!B && P.Drops(C))) {
        continue;
      } else if (C == FElastic) {
        W += P.Least ? FLeast : FComfort;
      } else if (B && std::find(FButtons.begin(), FButtons.end(), B) != FButtons.end()) {
        W += ButtonWidth(B, !P.Drops(B) && !GlyphOnly(B));
      } else {
        W += std::clamp(C->sizeHint().width(), C->minimumWidth(), C->maximumWidth());
      }
      ++Items;
    } else if (QSpacerItem* S = It->spacerItem()) {
      W += S->sizeHint().width();  // a spacer gets no spacing of the box's own
    }
  }
  return W + std::max(0, Items - 1) * Spacing;
}

void TToolRow::Relayout() {
  if (FInRelayout) return;
  FInRelayout = true;
  for (TFlatButton* B : FButtons)
    if (!B->Action() && B->ShowsCaption() && !B->Caption().isEmpty()) B->setProperty(CaptionProp, B->Caption());
  const int Room = width();
  TPlan P;
  P.Order = DropOrder();
  const auto Late = std::find(P.Order.begin(), P.Order.end(), FLastAfterElastic);
  const size_t Early = FElastic ? size_t(Late - P.Order.begin()) : P.Order.size();
  while (P.Dropped < Early && Width(P) > Room) ++P.Dropped;
  // A hidden widget (a brand) may free more than was missing: the captions dropped before it come
  // back as far as they fit, the one dropped last first.
  if (P.Dropped > 1 && !qobject_cast<TFlatButton*>(P.Order[P.Dropped - 1]) && Width(P) <= Room)
    for (size_t I = P.Dropped - 1; I-- > 0;) {
      P.Back.push_back(P.Order[I]);
      if (Width(P) > Room) {
        P.Back.pop_back();
        break;
      }
    }
  if (Width(P) > Room && FElastic) P.Least = true;
  while (P.Dropped < P.Order.size() && Width(P) > Room) ++P.Dropped;
  if (Width(P) > Room && FOverflow) {
    for (TFlatButton* B : OverflowOrder()) {
      P.Overflow.push_back(B);
      if (Width(P) <= Room) break;
    }
  }
  Apply(P);
  FInRelayout = false;
}

void TToolRow::Apply(const TPlan& P) {
  for (TFlatButton* B : FButtons) {
    const bool Caption = !P.Drops(B) && !GlyphOnly(B);
    const int W = ButtonWidth(B, Caption);
    B->SetShowCaption(Caption);
    B->setFixedSize(W, ButtonHeight());
    if (B->Action() && B->Action()->isVisible()) B->setVisible(!P.InOverflow(B));
  }
  std::vector<QWidget*> Collapsed;
  for (QWidget* W : P.Order) {
    if (qobject_cast<TFlatButton*>(W) || !Present(W)) continue;
    const bool Hide = P.Drops(W);
    if (Hide) Collapsed.push_back(W);
    if (W->isHidden() != Hide) W->setVisible(!Hide);
  }
  FCollapsed = Collapsed;
  FOverflowed = P.Overflow;
  if (FOverflow) {
    FOverflowMenu->clear();
    for (TFlatButton* B : FOverflowed) FOverflowMenu->addAction(B->Action());
    if (!FOverflowed.empty() && !FOverflowExtras.empty()) FOverflowMenu->addSeparator();
    for (QAction* A : FOverflowExtras) FOverflowMenu->addAction(A);
    const bool Shown = !FOverflowed.empty() || !FOverflowExtras.empty();
    if (FOverflow->isHidden() == Shown) FOverflow->setVisible(Shown);
  }
  if (FElastic && !FElastic->isHidden()) {
    const int Others = Width(P) - (P.Least ? FLeast : FComfort);
    FElastic->setFixedWidth(std::clamp(width() - Others, FLeast, FPreferred));
  }
}

// The least the row can give way to: everything dropped and every action button in the overflow.
QSize TToolRow::minimumSizeHint() const {
  TPlan P;
  P.Order = DropOrder();
  P.Dropped = P.Order.size();
  P.Least = true;
  if (FOverflow) P.Overflow = OverflowOrder();
  return QSize(Width(P), ButtonHeight());
}

QSize TToolRow::sizeHint() const {
  TPlan P;
  P.Order = DropOrder();
  return QSize(Width(P) - FComfort + FPreferred, ButtonHeight());
}

void TToolRow::resizeEvent(QResizeEvent* E) {
  QWidget::resizeEvent(E);
  Relayout();
}

void TToolRow::changeEvent(QEvent* E) {
  QWidget::changeEvent(E);
  if (E->type() == QEvent::FontChange) Relayout();
}

// A widget shown or hidden in the row asks for a new layout: fit the row again.
bool TToolRow::event(QEvent* E) {
  if (E->type() == QEvent::LayoutRequest) Relayout();
  return QWidget::event(E);
}
