// uTheme_Controls.cpp — the flat button, the combo, the switch and the framed edit.
#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QEnterEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QResizeEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include "uTheme.h"
#include "uTheme_Internal.h"

namespace {

// Paints and drives the kit's own widgets: buttons, combo, switch, framed edit and overlay scroll
// bar. On the clickable ones mouse and keyboard both end in QAbstractButton::click(), whose
// clicked signal runs Click(), and that calls the handlers. A flat button notes beforehand in
// FArrowClick whether the press meant its menu, and Click() uses that up. Colours are read from
// KitColors() at paint time, so a theme change needs only a repaint, except for the line edit
// inside TInputBox, whose palette ApplyColors() has to set.
bool IsActivationKey(const QKeyEvent* E) {
  return E->modifiers() == Qt::NoModifier || E->modifiers() == Qt::KeypadModifier
             ? (E->key() == Qt::Key_Space || E->key() == Qt::Key_Return || E->key() == Qt::Key_Enter)
             : false;
}

// Down opens only together with Alt, which leaves the plain arrow free for TFlatCombo to step
// through its items.
bool IsOpenKey(const QKeyEvent* E) {
  return E->key() == Qt::Key_F4 || (E->key() == Qt::Key_Down && (E->modifiers() & Qt::AltModifier));
}

int TextWidth(const QFont& F, const QString& S) { return QFontMetrics(F).horizontalAdvance(S); }

// What one paint of a flat button uses, by kind and state.
struct TButtonLook {
  TColor Bg, Fill, Border = clNone, Text;
  // Fill must hold a sensible colour even when this is false, because PaintTo blends the divider
  // before the arrow from it.
  bool FillDrawn = true;
};

}  // namespace

// ---- TCustomControl -----------------------------------------------------------------------------

TCustomControl::TCustomControl(QWidget* Parent) : QAbstractButton(Parent) {
  InstallKitAccessibility();
  // The lambda calls Click() at the time of the signal, so a derived class's Click() runs, whether
  // click() came from the mouse, a key or other code.
  connect(this, &QAbstractButton::clicked, this, [this] { Click(); });
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);  // reachable by keyboard; a click leaves the focus where it was
  // Promises Qt that a paint covers the whole rectangle, so nothing is erased first. PaintTo
  // therefore has to start with a full fillRect, or old pixels would show around the rounded
  // corners.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void TCustomControl::enterEvent(QEnterEvent* E) {
  FHover = true;
  update();
  QWidget::enterEvent(E);
}

void TCustomControl::leaveEvent(QEvent* E) {
  FHover = false;
  // A press is dropped when the pointer leaves, so a release after that does not click.
  FPressed = false;
  update();
  QWidget::leaveEvent(E);
}

void TCustomControl::mousePressEvent(QMouseEvent* E) {
  if (E->button() == Qt::LeftButton) {
    FPressed = true;
    MouseDown(E->position());
    update();
  }
  // Goes to QWidget and not to QAbstractButton, whose own press and release handling would emit
  // clicked a second time beside the click() in mouseReleaseEvent.
  QWidget::mousePressEvent(E);
}

void TCustomControl::mouseReleaseEvent(QMouseEvent* E) {
  // Copied and then cleared before click(), so the button no longer counts as pressed while a
  // handler runs or a menu opens.
  const bool WasPressed = FPressed;
  FPressed = false;
  update();
  QWidget::mouseReleaseEvent(E);
  if (E->button() == Qt::LeftButton && WasPressed && rect().contains(E->position().toPoint())) click();
}

void TCustomControl::focusInEvent(QFocusEvent* E) {
  update();
  QAbstractButton::focusInEvent(E);
}

void TCustomControl::focusOutEvent(QFocusEvent* E) {
  update();
  QAbstractButton::focusOutEvent(E);
}

void TCustomControl::changeEvent(QEvent* E) {
  if (E->type() == QEvent::EnabledChange || E->type() == QEvent::FontChange) update();
  QAbstractButton::changeEvent(E);
}

// ---- TFlatButton --------------------------------------------------------------------------------

TFlatButton::TFlatButton(QWidget* Parent) : TCustomControl(Parent) { resize(90, 34); }

// A button is named by its caption, else its hint, else its glyph; a combo by its hint (what it
// chooses), its caption being the value.
void TFlatButton::UpdateAccessibleName() {
  const bool IsCombo = qobject_cast<TFlatCombo*>(this) != nullptr;
  QString Name = IsCombo ? toolTip() : NoAmp(FCaption);
  if (Name.isEmpty()) Name = IsCombo ? NoAmp(FCaption) : toolTip();
  if (Name.isEmpty()) Name = FGlyph;
  // Runs on each change of caption, hint or glyph, so an accessible name set from outside lasts
  // only until the next such change.
  setAccessibleName(Name);
}

void TFlatButton::SetCaption(const TUiText& S) {
  // Kept even while captions are hidden, so SetShowCaption(true) can bring back a text that was
  // set in the meantime.
  FFullCaption = S;
  FCaption = FShowCaption ? S.S : QString();
  UpdateAccessibleName();
  updateGeometry();
  update();
}

void TFlatButton::SetDefaultHeight(int Px) {
  // The unscaled height is stored so that a font change scales it afresh; scaling the current
  // height again would add up with each change.
  FDefaultHeight = Px;
  if (Px > 0) setFixedHeight(ControlHeight(Px));
}

void TFlatButton::changeEvent(QEvent* E) {
  TCustomControl::changeEvent(E);
  if (E->type() == QEvent::FontChange) {
    if (FDefaultHeight > 0) setFixedHeight(ControlHeight(FDefaultHeight));
    updateGeometry();
  }
}

void TFlatButton::SetShowCaption(bool Show) {
  if (FShowCaption == Show) return;
  FShowCaption = Show;
  FCaption = Show ? FFullCaption : QString();
  UpdateAccessibleName();
  updateGeometry();
  update();
}

QString ActionGlyph(const QAction* A) { return A ? A->property("tvGlyph").toString() : QString(); }
void SetActionGlyph(QAction* A, const TUiText& Glyph) {
  if (!A) return;
  // A dynamic property does not make the action emit changed(), so it is emitted below; otherwise
  // a button would keep the old glyph until something else about the action changed.
  A->setProperty("tvGlyph", Glyph.S);
  // changed() tells the buttons that show A
  A->setIconText(A->iconText());
  emit A->changed();
}

void TFlatButton::SetAction(QAction* A) {
  // Without this the old action could still call SyncFromAction, and its destruction would clear
  // FAction although that already points to the new one. It also keeps a repeated call with the
  // same action from connecting twice.
  if (FAction) disconnect(FAction, nullptr, this, nullptr);
  FAction = A;
  // Null only detaches: the button keeps the caption, glyph and states it last took.
  if (!A) return;
  connect(A, &QAction::changed, this, &TFlatButton::SyncFromAction);
  connect(A, &QObject::destroyed, this, [this] { FAction = nullptr; });
  SyncFromAction();
}

// The action wins: a caption, hint, down, enabled or visible state set directly on the button is
// replaced at the action's next change.
void TFlatButton::SyncFromAction() {
  if (!FAction) return;
  SetCaption(NoAmp(FAction->iconText()));
  SetGlyph(ActionGlyph(FAction));
  SetHint(FAction->toolTip());
  SetDown(FAction->isCheckable() && FAction->isChecked());
  setEnabled(FAction->isEnabled());
  setVisible(FAction->isVisible());
  // A menu is only ever taken over here; an action without one leaves the button's own drop-down
  // settings alone.
  if (FAction->menu()) {
    SetDropDownMenu(FAction->menu());
    SetDropDown(true);
  }
}

void TFlatButton::SetGlyph(const TUiText& S) {
  if (FGlyph == S.S) return;
  FGlyph = S;
  UpdateAccessibleName();
  update();
}

void TFlatButton::SetKind(TFlatKind K) {
  if (FKind == K) return;
  FKind = K;
  update();
}

void TFlatButton::SetDown(bool D) {
  if (FDown == D) return;
  FDown = D;
  update();
}

void TFlatButton::SetDropDown(bool D) {
  FDropDown = D;
  update();
}
void TFlatButton::SetDropDownMenu(QMenu* M) { FDropMenu = M; }
void TFlatButton::SetSwatchColor(TColor C) {
  FSwatch = C;
  update();
}
void TFlatButton::SetGlyphColor(TColor C) {
  FGlyphColor = C;
  update();
}
void TFlatButton::SetGlyphSize(int Pt) {
  FGlyphSize = Pt;
  update();
}
void TFlatButton::SetAlignLeft(bool L) {
  FAlignLeft = L;
  update();
}
void TFlatButton::SetBadge(const TUiText& S) {
  FBadge = S;
  update();
}

QString TFlatButton::Hint() const { return toolTip(); }

void TFlatButton::SetHint(const TUiText& S) {
  if (toolTip() == S.S) return;
  setToolTip(S);
  UpdateAccessibleName();
}

// Measuring, layout and the hit test in MouseDown share this width. PaintTo draws the arrow with a
// 22 of its own, so the two have to change together.
int TFlatButton::ArrowWidth() const { return FDropDown ? 22 : 0; }

namespace {

QFont ButtonGlyphFont(const TFlatButton* B) {
  // A glyph size of zero or less means two points above the button's own font.
  return GlyphFont(B->GlyphSize() > 0 ? B->GlyphSize() : BaseSize(B->font()) + 2);
}

QFont CaptionFont(const TFlatButton* B, bool Bold, bool Underline) {
  QFont F = B->font();
  FixFont(F);
  F.setBold(Bold);
  F.setUnderline(Underline);
  return F;
}

TButtonLook LookOf(const TFlatButton* B) {
  const TThemeColors& C = KitColors();
  TButtonLook L;
  L.Bg = ParentBackColor(B);
  L.Text = C.Text;
  const bool H = B->Hovered(), P = B->Pressed(), D = B->Down();
  switch (B->Kind()) {
    case fbNormal:
      L.Fill = P || D ? C.Selection : H ? Lighter(C.Hover, 8) : C.Hover;
      L.Border = C.Border;
      break;
    case fbAccent:
      L.Fill = P ? Lighter(C.Accent, -12) : H ? Lighter(C.Accent, 12) : C.Accent;
      L.Text = TextOnFill(C.Accent);
      break;
    case fbGhost:
    case fbNav:
      L.Fill = L.Bg;
      // Later tests override earlier ones: pressed beats down and down beats hover, so a down
      // entry under the pointer shows Selection and not Hover.
      if (H) L.Fill = C.Hover;
      if (D) L.Fill = C.Selection;
      if (P) L.Fill = Lighter(C.Selection, -10);
      L.FillDrawn = H || P || D;
      break;
    case fbLink:
      L.Fill = L.Bg;
      L.FillDrawn = false;
      L.Text = H ? Lighter(C.Accent2, 25) : C.Accent2;
      break;
    case fbDanger:
      L.Fill = H ? Lighter(C.Danger, 12) : C.Danger;
      L.Text = TextOnFill(C.Danger);
      break;
    case fbTab:
      L.Fill = H ? C.Hover : L.Bg;
      L.FillDrawn = H;
      L.Text = D ? C.Accent : H ? C.Text : C.SubText;
      break;
    case fbSwatch:
      L.Fill = B->SwatchColor() == clNone ? L.Bg : B->SwatchColor();
      L.Border = H ? C.Text : C.Border;
      break;
  }
  // Comes after the kind's colours so that it overrides them. Accent and danger buttons also have
  // their fill mixed with the back behind them, since the text colour alone would leave them
  // standing out.
  if (!B->isEnabled()) {
    L.Text = C.SubText;
    if (B->Kind() == fbAccent || B->Kind() == fbDanger) L.Fill = Blend(L.Fill, L.Bg, 55);
  }
  return L;
}

}  // namespace

// A navigation entry's glyph sits in a column as wide as the glyph font's line, so the captions of
// a column of entries start at one place whatever their glyphs' widths.
int TFlatButton::GlyphColumn(const QFont& GF) const {
  const int GW = FGlyph.isEmpty() ? 0 : TextWidth(GF, FGlyph);
  // With a glyph 16 wide and a font line of 20 the column is 20, and PaintTo draws the glyph 2
  // further right to centre it. A glyph 24 wide gets 24.
  return FKind == fbNav && GW > 0 ? std::max(GW, QFontMetrics(GF).height()) : GW;
}

int TFlatButton::ContentWidth() const {
  QFont F = font();
  FixFont(F);
  int W = 0;
  if (!FGlyph.isEmpty()) W += GlyphColumn(ButtonGlyphFont(this));
  if (!FCaption.isEmpty()) {
    if (!FGlyph.isEmpty()) W += 8;
    // An accent button paints its caption in bold, so it has to be measured in bold.
    F.setBold(FKind == fbAccent);
    W += TextWidth(F, FCaption);
  }
  // The 24 is the margin for both sides. A glyph of 16 and a caption of 50 give 16 + 8 + 50 + 24 =
  // 98, or 120 with the arrow's 22.
  W += ArrowWidth() + 24;
  if (!FBadge.isEmpty()) W += TextWidth(F, FBadge) + 16;
  return W;
}

void TFlatButton::FitWidth(int Extra) { resize(ContentWidth() + Extra, height()); }

QSize TFlatButton::sizeHint() const { return QSize(ContentWidth(), height() > 0 ? height() : 34); }
// Keeps a layout from squeezing the content, while a height of 0 puts no lower limit on that side.
// A direct resize can still go narrower, and PaintTo then shortens the caption.
QSize TFlatButton::minimumSizeHint() const { return QSize(ContentWidth(), 0); }

void TFlatButton::PaintTo(QPainter& CV) {
  const QRect CR(0, 0, width(), height());
  const TButtonLook L = LookOf(this);
  const TThemeColors& C = KitColors();
  CV.fillRect(CR, ToQColor(L.Bg));
  if (L.FillDrawn) FillRound(CV, CR, 8, L.Fill, L.Border);
  if (FKind == fbTab && FDown) CV.fillRect(QRect(QPoint(6, CR.bottom() - 2), QPoint(CR.right() - 6, CR.bottom())), ToQColor(C.Accent));
  if (hasFocus()) DrawFocusRing(CV, CR, 8);
  if (FKind == fbSwatch) return;

  CV.setBrush(Qt::NoBrush);
  const QFont GF = ButtonGlyphFont(this);
  const int GW = GlyphColumn(GF);
  const bool LinkHover = FKind == fbLink && FHover;
  const bool BoldNav = FKind == fbNav && FDown;
  const QFont CF = CaptionFont(this, FKind == fbAccent || BoldNav, LinkHover);
  // The width is measured without the down navigation entry's bold, so a latched entry keeps its place.
  const int CW = FCaption.isEmpty() ? 0 : TextWidth(BoldNav ? CaptionFont(this, false, LinkHover) : CF, FCaption);
  const int Total = GW + CW + (GW > 0 && CW > 0 ? 8 : 0);
  const int Right = CR.right() + 1 - ArrowWidth();
  // In a button 120 wide without an arrow, a glyph of 16 and a caption of 50 make Total 74, so X
  // is (120 - 74) / 2 = 23. With a Total of 130 it would be -5, which the next line lifts to 4.
  int X = FAlignLeft || FKind == fbNav ? 12 : (Right - Total) / 2;
  if (X < 4) X = 4;  // content wider than the button starts inside it and ends in an ellipsis

  if (!FGlyph.isEmpty()) {
    CV.setFont(GF);
    UsePen(CV, FGlyphColor != clNone ? FGlyphColor : L.Text);
    TextOut(CV, X + (GW - TextWidth(GF, FGlyph)) / 2, (height() - QFontMetrics(GF).height()) / 2, FGlyph);
    X += GW + 8;
  }
  if (!FCaption.isEmpty()) {
    CV.setFont(CF);
    UsePen(CV, L.Text);
    // Measured already: a caption that fits needs no second measuring for the ellipsis.
    const bool Fits = !BoldNav && X + CW <= Right - 6;
    // For a down navigation entry CW was measured without the bold it is drawn in, so it cannot
    // prove that the text fits and the ellipsis stays on. The extra -1 is there because a QRect
    // made from two points includes its last column.
    DrawTextIn(CV, QRect(QPoint(X, 0), QPoint(Right - 6 - 1, CR.bottom())), FCaption, taLeftJustify, !Fits, true);
  }
  if (!FBadge.isEmpty()) {
    QFont BF = font();
    FixFont(BF);
    BF.setPointSize(std::max(1, BaseSize(font()) - 1));
    BF.setBold(true);
    const int W = TextWidth(BF, FBadge) + 14;
    // CR.bottom() + 1 is the height, so in a button 34 high the badge of 20 starts at 7.
    const int Top = (CR.bottom() + 1 - 20) / 2;
    FillRound(CV, QRect(Right - W - 8, Top, W, 20), 18, C.Accent2, clNone);
    CV.setFont(BF);
    UsePen(CV, TextOnFill(C.Accent2));
    DrawTextIn(CV, QRect(Right - W - 8, 0, W, height()), FBadge, taCenter, false, true);
  }
  if (FDropDown) {
    const int AX = CR.right() + 1 - 22;
    // The divider appears only where the two sides act differently, by the same rule as in
    // MouseDown.
    if (HasClickHandler()) {
      UsePen(CV, Blend(L.Fill, L.Text, 35));
      CV.drawLine(AX, 7, AX, CR.bottom() + 1 - 7);
    }
    QFont AF = font();
    FixFont(AF);
    AF.setPointSize(std::max(1, BaseSize(font()) - 1));
    CV.setFont(AF);
    UsePen(CV, L.Text);
    DrawTextIn(CV, QRect(AX, 0, 22, height()), QStringLiteral("▾"), taCenter, false, true);
  }
}

void TFlatButton::paintEvent(QPaintEvent*) {
  QPainter CV(this);
  PaintTo(CV);
}

// With a click handler and a width of 120, a press at x below 98 means the command and from 98 on
// the menu. Without a handler the whole surface opens the menu. It runs at the press, so the place
// of the press decides and not that of the release.
void TFlatButton::MouseDown(const QPointF& At) {
  FArrowClick = FDropDown && !(At.x() < width() - ArrowWidth() && HasClickHandler());
}

void TFlatButton::keyPressEvent(QKeyEvent* E) {
  if (IsActivationKey(E)) {
    // A key has no position, so it goes to the command if there is one and to the menu otherwise.
    // The open keys below reach the menu in either case.
    FArrowClick = FDropDown && !HasClickHandler();
    click();
  } else if (FDropDown && IsOpenKey(E)) {
    FArrowClick = true;
    click();
  } else {
    // QAbstractButton is passed over, as it would use the arrow keys to move the focus.
    QWidget::keyPressEvent(E);
  }
}

void TFlatButton::Click() {
  if (FArrowClick) {
    // Used up before the menu opens, so a later click() from code is not taken for a press on the
    // arrow.
    FArrowClick = false;
    ShowDrop();
    return;
  }
  // A handler takes the place of the action: with both set, only OnClick runs.
  if (OnClick)
    OnClick(this);
  else if (FAction && FAction->isEnabled())
    FAction->trigger();
}

void TFlatButton::PopupAtBottom(QMenu* M) {
  // Records on the menu which button opened it, anew each time, since several buttons can share
  // one menu. popup() returns at once, so the caller goes on while the menu is still open.
  M->setProperty("tvPopupComponent", QVariant::fromValue<QObject*>(this));
  FLastPopup = M;
  M->popup(mapToGlobal(QPoint(0, height() + 2)));
}

void TFlatButton::ShowDrop() {
  // Called first so that a handler can fill or replace the menu just before it is shown. If there
  // is none afterwards, or an empty one, nothing opens.
  if (OnDropDown) OnDropDown(this);
  if (!FDropMenu || FDropMenu->actions().isEmpty()) return;
  ThemeMenu(FDropMenu);
  PopupAtBottom(FDropMenu);
}

// ---- TFlatCombo ---------------------------------------------------------------------------------

TFlatCombo::TFlatCombo(QWidget* Parent) : TFlatButton(Parent) {
  FKind = fbNormal;
  FDropDown = true;
  FAlignLeft = true;
  resize(220, height());
  FMenu = new QMenu(this);
}

void TFlatCombo::SetItems(const QStringList& L) {
  FItems = L;
  // Puts the old index through the limits again: with index 4 and three new items it becomes 2,
  // and with an empty list -1 and no caption. OnChange is not called for this.
  SetItemIndex(FItemIndex);
}

void TFlatCombo::AddItem(const TUiText& S) { FItems << S.S; }

void TFlatCombo::SetItemIndex(int V) {
  if (V >= FItems.size()) V = int(FItems.size()) - 1;
  if (V < -1) V = -1;
  FItemIndex = V;
  SetCaption(V >= 0 ? FItems[V] : QString());
}

void TFlatCombo::Click() {
  // A combo has no separate command side, so the mark is just reset; neither OnClick nor an action
  // runs.
  FArrowClick = false;
  ShowDrop();
}

void TFlatCombo::ShowDrop() {
  // Rebuilt at each opening, so items and check mark follow FItems and FItemIndex without being
  // kept in step in between.
  FMenu->clear();
  for (int I = 0; I < FItems.size(); ++I) {
    // The index goes along as the item's id, from which ItemClick gets it back.
    QAction* A = NewMenuItem(FMenu, FItems[I], [this](QObject* Sender) { ItemClick(Sender); }, I);
    A->setCheckable(true);
    A->setChecked(I == FItemIndex);
    FMenu->addAction(A);
  }
  ThemeMenu(FMenu);
  // Highlights the current item, so the arrow keys start from there.
  if (FItemIndex >= 0 && FItemIndex < FMenu->actions().size()) FMenu->setActiveAction(FMenu->actions()[FItemIndex]);
  PopupAtBottom(FMenu);
}

void TFlatCombo::ItemClick(QObject* Sender) {
  // There is no test for a change: choosing the current item again calls OnChange too.
  SetItemIndex(ItemId(Sender));
  if (OnChange) OnChange(this);
}

void TFlatCombo::keyPressEvent(QKeyEvent* E) {
  const bool Up = E->key() == Qt::Key_Up, DownKey = E->key() == Qt::Key_Down;
  if ((Up || DownKey) && !(E->modifiers() & Qt::AltModifier)) {
    // Steps without wrapping round. From -1, nothing chosen, Down gives the first item and Up does
    // nothing.
    const int Next = FItemIndex + (Up ? -1 : 1);
    if (Next >= 0 && Next < FItems.size()) {
      SetItemIndex(Next);
      if (OnChange) OnChange(this);
    }
    // The arrow is used up at either end of the list as well, so it does not go on to the parent.
    return;
  }
  if (IsActivationKey(E) || IsOpenKey(E)) {
    click();
    return;
  }
  QWidget::keyPressEvent(E);
}

// ---- TToggleSwitch ------------------------------------------------------------------------------

TToggleSwitch::TToggleSwitch(QWidget* Parent) : TCustomControl(Parent) { resize(320, 28); }

void TToggleSwitch::SetCaption(const TUiText& S) {
  FCaption = S;
  setAccessibleName(NoAmp(FCaption));
  update();
}

// Setting the state from code is silent; OnChange and OnClick are called from Click() alone.
void TToggleSwitch::SetChecked(bool C) {
  if (FChecked == C) return;
  FChecked = C;
  update();
}

void TToggleSwitch::Click() {
  // Flipped before the handlers run, so they find the new state.
  FChecked = !FChecked;
  update();
  if (OnChange) OnChange(this);
  if (OnClick) OnClick(this);
}

QSize TToggleSwitch::sizeHint() const {
  QFont F = font();
  FixFont(F);
  // 52 is where PaintTo starts the caption: 40 for the track and a gap of 12.
  return QSize(52 + TextWidth(F, FCaption) + 4, ControlHeight(28));
}

QSize TToggleSwitch::minimumSizeHint() const { return sizeHint(); }

void TToggleSwitch::PaintTo(QPainter& CV) {
  const TThemeColors& C = KitColors();
  const QRect CR(0, 0, width(), height());
  CV.fillRect(CR, ToQColor(ParentBackColor(this)));
  const int CY = height() / 2;
  TColor Track = FChecked ? C.Accent : C.Border;
  if (FHover) Track = Lighter(Track, 10);
  CV.save();
  CV.setRenderHint(QPainter::Antialiasing, true);
  UseBrush(CV, Track);
  UsePen(CV, Track);
  // The half pixels put the pen on pixel centres, so antialiasing does not smear the straight
  // edges.
  CV.drawRoundedRect(QRectF(0.5, CY - 10 + 0.5, 39, 19), 9.5, 9.5);  // always round
  CV.setBrush(Qt::white);
  CV.setPen(Qt::white);
  // The knob is 16 across with its outline, so it covers 2 to 18 when off and 22 to 38 when on,
  // leaving 2 at the near end of the 40 wide track.
  const int X = FChecked ? 22 : 2;
  CV.drawEllipse(QRectF(X + 0.5, CY - 8 + 0.5, 15, 15));
  CV.restore();
  if (hasFocus()) DrawFocusRing(CV, CR, 8);
  QFont F = font();
  FixFont(F);
  CV.setFont(F);
  UsePen(CV, isEnabled() ? C.Text : C.SubText);
  DrawTextIn(CV, QRect(QPoint(52, 0), QPoint(CR.right(), CR.bottom())), FCaption, taLeftJustify, true, true);
}

void TToggleSwitch::paintEvent(QPaintEvent*) {
  QPainter CV(this);
  PaintTo(CV);
}

void TToggleSwitch::keyPressEvent(QKeyEvent* E) {
  if (IsActivationKey(E))
    click();
  else
    QWidget::keyPressEvent(E);
}

// ---- TInputBox ----------------------------------------------------------------------------------

TInputBox::TInputBox(QWidget* Parent) : QWidget(Parent) {
  InstallKitAccessibility();
  resize(300, 34);
  FEdit = new QLineEdit(this);
  FEdit->setFrame(false);
  FEdit->setAutoFillBackground(true);
  FEdit->installEventFilter(this);
  setFocusProxy(FEdit);
  ApplyColors();
  Relayout();
}

QString TInputBox::Text() const { return FEdit->text(); }
void TInputBox::SetText(const TUiText& S) { FEdit->setText(S); }

void TInputBox::SetPlaceholder(const TUiText& S) {
  FPlaceholder = S;
  FitPlaceholder();
  // The prompt doubles as the name until the edit is given one of its own. Equal names on box and
  // edit mean the last one was set here, so it can be replaced.
  if (FEdit->accessibleName().isEmpty() || FEdit->accessibleName() == accessibleName()) {
    FEdit->setAccessibleName(S);
    setAccessibleName(S);
  }
}

void TInputBox::SetLeftGlyph(const TUiText& S) {
  FLeftGlyph = S;
  update();
}

void TInputBox::ApplyColors() {
  if (!FEdit) return;
  const TThemeColors& C = KitColors();
  setProperty("tvColor", uint(C.InputBack));  // what the children (a right button) stand on
  QPalette P = FEdit->palette();
  P.setColor(QPalette::Base, ToQColor(C.InputBack));
  P.setColor(QPalette::Window, ToQColor(C.InputBack));
  P.setColor(QPalette::Text, ToQColor(C.Text));
  P.setColor(QPalette::PlaceholderText, ToQColor(C.SubText));
  P.setColor(QPalette::Highlight, ToQColor(C.Selection));
  P.setColor(QPalette::HighlightedText, ToQColor(C.Text));
  FEdit->setPalette(P);
  update();
}

void TInputBox::SetRight(QWidget* C) {
  FRight = C;
  if (C) {
    // setParent() hides a widget, hence the show() after it; Relayout gives no room to a hidden
    // one.
    C->setParent(this);
    C->show();
  }
  Relayout();
}

void TInputBox::Relayout() {
  if (!FEdit) return;
  int RightW = 0;
  // isHidden() and not isVisible(): before the window is shown nothing is visible, yet the right
  // widget already needs its room.
  if (FRight && !FRight->isHidden()) {
    FRight->move(width() - FRight->width() - 4, (height() - FRight->height()) / 2);
    RightW = FRight->width() + 6;
  }
  const int Left = FLeftGlyph.isEmpty() ? 10 : 32;
  const int EH = FEdit->sizeHint().height();
  // A box 300 wide without glyph or right widget gives the edit 300 - 10 - 8 = 282. With a glyph
  // and a right widget of 26 it is 300 - 32 - 8 - 32 = 228.
  FEdit->setGeometry(Left, (height() - EH) / 2, std::max(0, width() - Left - 8 - RightW), EH);
  // Has to follow setGeometry(), as it measures against the edit's new width.
  FitPlaceholder();
}

// A prompt whose tail after two blanks is a hint ("Search…  (Ctrl+E)") drops the hint when the box is
// too narrow for both, rather than cutting the hint in half.
void TInputBox::FitPlaceholder() {
  QString Shown = FPlaceholder;
  const int Room = FEdit->width() - 8;  // the line edit's own text margins
  const int Cut = FPlaceholder.indexOf(QStringLiteral("  "));
  // "Search…  (Ctrl+E)" has its blanks at 7, so "Search…" is left. The test starts from the full
  // prompt each time, so the hint comes back when the box widens. A prompt that begins with the
  // blanks is never cut.
  if (Cut > 0 && FEdit->fontMetrics().horizontalAdvance(FPlaceholder) > Room) Shown = FPlaceholder.left(Cut);
  if (FEdit->placeholderText() != Shown) FEdit->setPlaceholderText(Shown);
}

QSize TInputBox::sizeHint() const { return QSize(FontScaled(300), ControlHeight(34)); }

QSize TInputBox::minimumSizeHint() const {
  // The same sums as in Relayout, and they must stay equal, or the six letters' worth of typing
  // room would not come out.
  const int RightW = FRight && !FRight->isHidden() ? FRight->width() + 6 : 0;
  const int Left = FLeftGlyph.isEmpty() ? 10 : 32;
  return QSize(Left + FEdit->fontMetrics().horizontalAdvance(QStringLiteral("mmmmmm")) + 8 + RightW, ControlHeight(34));
}

void TInputBox::resizeEvent(QResizeEvent* E) {
  QWidget::resizeEvent(E);
  Relayout();
}

bool TInputBox::eventFilter(QObject* O, QEvent* E) {
  // The box draws the frame but the edit has the focus, so without this the border would keep its
  // old colour.
  if (O == FEdit && (E->type() == QEvent::FocusIn || E->type() == QEvent::FocusOut)) update();
  return QWidget::eventFilter(O, E);
}

void TInputBox::PaintTo(QPainter& CV) {
  const TThemeColors& C = KitColors();
  const QRect CR(0, 0, width(), height());
  CV.fillRect(CR, ToQColor(ParentBackColor(this)));
  FillRound(CV, CR, 8, C.InputBack, FEdit && FEdit->hasFocus() ? C.Accent2 : C.Border);
  if (!FLeftGlyph.isEmpty()) {
    CV.setFont(GlyphFont(BaseSize(font())));
    UsePen(CV, C.SubText);
    DrawTextIn(CV, QRect(8, 0, 22, height()), FLeftGlyph, taCenter, false, true);
  }
}

void TInputBox::paintEvent(QPaintEvent*) {
  QPainter CV(this);
  PaintTo(CV);
}

// ---- TOverlayScrollBar --------------------------------------------------------------------------

TOverlayScrollBar::TOverlayScrollBar(QAbstractScrollArea* Area) : QWidget(Area), FArea(Area) {
  // The area's own bar is only hidden: it still holds range, page and value, and this widget shows
  // and moves it.
  Area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Area->installEventFilter(this);
  setAttribute(Qt::WA_Hover);  // the thumb darkens under the pointer
  connect(Bar(), &QScrollBar::rangeChanged, this, &TOverlayScrollBar::Sync);
  // A new value only moves the thumb, so a repaint will do; a new range can also show or hide the
  // bar and goes through Sync.
  connect(Bar(), &QScrollBar::valueChanged, this, qOverload<>(&QWidget::update));
  Sync();
}

QScrollBar* TOverlayScrollBar::Bar() const { return FArea->verticalScrollBar(); }

void TOverlayScrollBar::Sync() {
  const QRect VP = FArea->viewport()->geometry();
  // QRect::right() is the last column inside, so + 1 gives the viewport's edge, and the bar ends
  // EdgeGap before it.
  setGeometry(VP.right() + 1 - BarWidth - EdgeGap, VP.top(), BarWidth, VP.height());
  setVisible(Bar()->maximum() > Bar()->minimum());
  // The viewport is a sibling and would cover the bar if it lay on top.
  raise();
  update();
}

QRect TOverlayScrollBar::ThumbRect() const {
  const QScrollBar* B = Bar();
  const int Span = B->maximum() - B->minimum();
  // With nothing to scroll, the division by Span below would be by zero.
  if (Span <= 0 || height() <= 0) return QRect();
  const int Page = std::max(1, B->pageStep());
  // At height 400, range 0 to 600 and page 200 the thumb is 400 * 200 / 800 = 100 high, and value
  // 300 puts it at 300 * 300 / 600 = 150. The 64-bit product keeps long contents from overflowing,
  // and 24 keeps the thumb large enough to grab.
  const int H = std::max(24, int(int64_t(height()) * Page / (Span + Page)));
  const int Y = int(int64_t(height() - H) * (B->value() - B->minimum()) / Span);
  return QRect(0, Y, width(), std::min(H, height()));
}

void TOverlayScrollBar::paintEvent(QPaintEvent*) {
  QPainter CV(this);
  const TThemeColors& C = KitColors();
  const TColor Back = ParentBackColor(FArea->viewport());
  const bool Active = FDragOffset >= 0 || underMouse();
  FillRound(CV, ThumbRect(), BarWidth, Blend(Back, C.SubText, Active ? 70 : 45), clNone);
}

void TOverlayScrollBar::mousePressEvent(QMouseEvent* E) {
  if (E->button() != Qt::LeftButton) return;
  const QRect T = ThumbRect();
  const int Y = E->position().toPoint().y();
  if (T.contains(0, Y)) {
    // The distance from the thumb's top to the pointer, so the thumb does not jump when grabbed.
    // Zero is a valid distance, which is why -1 stands for no drag.
    FDragOffset = Y - T.top();
  } else {
    Bar()->triggerAction(Y < T.top() ? QAbstractSlider::SliderPageStepSub : QAbstractSlider::SliderPageStepAdd);
  }
  update();
}

void TOverlayScrollBar::mouseMoveEvent(QMouseEvent* E) {
  if (FDragOffset < 0) return;
  const QRect T = ThumbRect();
  const int Free = height() - T.height();
  if (Free <= 0) return;
  QScrollBar* B = Bar();
  // Turns ThumbRect's sum round. In its example Free is 300: a thumb at 150 grabbed at 170 has
  // offset 20, and moving to 200 gives Top 180 and value 180 * 600 / 300 = 360.
  const int Top = std::clamp(E->position().toPoint().y() - FDragOffset, 0, Free);
  B->setValue(B->minimum() + int(int64_t(Top) * (B->maximum() - B->minimum()) / Free));
}

void TOverlayScrollBar::mouseReleaseEvent(QMouseEvent*) {
  FDragOffset = -1;
  update();
}

// Passed to the hidden bar, so the wheel scrolls the area over the thumb as well.
void TOverlayScrollBar::wheelEvent(QWheelEvent* E) { QCoreApplication::sendEvent(Bar(), E); }

bool TOverlayScrollBar::eventFilter(QObject* O, QEvent* E) {
  // Range changes arrive by signal, but resizing or showing the area need not change the range, so
  // these are watched here.
  if (O == FArea && (E->type() == QEvent::Resize || E->type() == QEvent::Show)) Sync();
  return QWidget::eventFilter(O, E);
}
