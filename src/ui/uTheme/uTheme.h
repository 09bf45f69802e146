// uTheme.h — the themed widget kit every window is built from: flat buttons, combos, switches,
// framed edits, owner-drawn menus, drawing helpers, factories and re-colouring.
//
// Nothing here caches a colour or a font: every paint reads Settings, so a theme change reaches an
// open window through ThemeForm (or ApplyTheme on a sub-tree) and a repaint, without rebuilding.
#pragma once
#include <QAbstractButton>
#include <QAction>
#include <QColor>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>

#include "uTypes.h"

class QMenuBar;
class QPaintEvent;

// ---- Text and colours at the toolkit's edge -------------------------------------------------

// A caption as the kit takes it: a UTF-8 literal, a std::string (TR's result) or a QString.
struct TUiText {
  QString S;
  TUiText() = default;
  TUiText(const char* U8) : S(QString::fromUtf8(U8 ? U8 : "")) {}
  TUiText(const char8_t* U8) : S(QString::fromUtf8(reinterpret_cast<const char*>(U8 ? U8 : u8""))) {}
  TUiText(const std::string& U8) : S(QString::fromStdString(U8)) {}
  TUiText(const QString& Q) : S(Q) {}
  operator const QString&() const { return S; }
};

inline QString QStr(const std::string& U8) { return QString::fromStdString(U8); }

constexpr TColor clDefault = 0x20000000;  // "inherit the parent's colour"
constexpr TColor clWhite = RGB(255, 255, 255);
constexpr TColor clBlack = RGB(0, 0, 0);

QColor ToQColor(TColor C);    // clNone and clDefault give an invalid QColor
TColor FromQColor(const QColor& C);

// Events: the sender is the control (or the menu action) that fired.
using TNotifyEvent = std::function<void(QObject* Sender)>;

// ---- Tags, colours and docking of plain widgets ------------------------------------------------

// The colour role of a panel, scroll box or label: which theme colour it fills with (panels) or
// writes in (labels); ApplyTheme and the factories read it.
enum TColorRole : int32_t {
  crBackground,  // panel Background, label Text
  crSidebar,     // panel Sidebar, label Text
  crToolbar,     // panel Toolbar, label Text
  crList,        // panel ListBack, label Text
  crInput,       // panel InputBack, label Text
  crBorder,      // panel Border, label Text
  crSubtext,     // panel Background, label Subtext
  crAccent2,     // panel Background, label Accent2
  crAccent,      // panel Background, label Accent
  crKeep,        // ApplyTheme leaves the control and everything inside it alone
};
TColorRole Role(const QWidget* W);  // crBackground when never set
void SetRole(QWidget* W, TColorRole R);

// Which entry of a choice a control or menu action stands for: a tab's index, a list entry's
// position, a language. -1 when never set.
int ItemId(const QObject* O);
void SetItemId(QObject* O, int Id);

// The colour label a menu action assigns (its dot is painted in the label's colour): 0 = "none",
// 1.. the label palette; -1 when the action is not a label entry.
int LabelIndex(const QAction* A);
void SetLabelIndex(QAction* A, int Label);

// A control's own colour (clDefault when it has none, so it shows its parent's). Setting one fills
// the widget's background with it.
TColor ControlColor(const QWidget* W);
void SetControlColor(QWidget* W, TColor C);
// The colour a control's parent shows: the nearest ancestor with a colour of its own, else
// Colors.Background.
TColor ParentBackColor(const QWidget* W);

// Docking of children as the windows describe them: top and bottom strips, left and right columns,
// the rest for the client child; in the order the children were docked within each side.
// Children left at alNone keep the geometry their owner gives them.
enum TAlign : int32_t { alNone, alTop, alBottom, alLeft, alRight, alClient };
void SetAlign(QWidget* W, TAlign A);
TAlign Align(const QWidget* W);
// Where children of P dock: P itself, or for a main window its central widget (made when missing),
// so a status bar and menu bar keep their places.
QWidget* DockHost(QWidget* P);
// Inner margins of a docking parent (VCL "padding"), in pixels.
void SetPadding(QWidget* W, int Left, int Top, int Right, int Bottom);

// A panel: a plain container with a colour role; see NewPanel.
class TPanel : public QWidget {
  Q_OBJECT
public:
  explicit TPanel(QWidget* Parent = nullptr);
};

// A paint box: a control that draws itself through OnPaint; ApplyTheme repaints it.
class TPaintBox : public QWidget {
  Q_OBJECT
public:
  explicit TPaintBox(QWidget* Parent = nullptr);
  std::function<void(TPaintBox* Sender, QPainter& Canvas)> OnPaint;

protected:
  void paintEvent(QPaintEvent* E) override;
};

// ---- Fonts ------------------------------------------------------------------------------------

// The interface font: Name when installed, else the desktop's sans serif; colour emoji come from the
// emoji font. Size in points; 0 or less = Settings.FontSize. An empty name or "default" = FontName.
QFont UiFont(const std::string& Name = std::string(), int SizePt = 0);
// The font every glyph string is drawn in: Settings.IconFontName when installed, then symbol fonts
// that hold every glyph the program draws, then colour emoji.
QFont GlyphFont(int SizePt);
// The families GlyphFont tries, in order (for tests and the gallery).
QStringList GlyphFamilies();
// True when some family of GlyphFont has every character of S (variation selectors aside).
bool GlyphsRender(const QString& S);
// Every glyph string the windows draw in the glyph font (toolbar, folders, viewer, composer, dialogs).
const QStringList& ProgramGlyphs();

// ---- Drawing helpers --------------------------------------------------------------------------

enum THAlign : int32_t { taLeftJustify, taRightJustify, taCenter };

// A filled rectangle over R with a 1-pixel border (Fill when Border is clNone); rounded corners
// of diameter Radius unless Radius <= 0 or Settings.RoundedButtons is off.
void FillRound(QPainter& CV, const QRect& R, int Radius, TColor Fill, TColor Border);
// A filled circle inscribed in R in Col, with Txt centred in white bold.
void DrawAvatar(QPainter& CV, const QRect& R, const QString& Txt, TColor Col);
// S on one line inside R in the painter's font and pen: clipped, not opaque, no "&" processing.
void DrawTextIn(QPainter& CV, const QRect& R, const QString& S, THAlign HAlign, bool Ellipsis, bool VCenter);

// ---- Theme queries ----------------------------------------------------------------------------

TColor RoleColor(TColorRole R);      // the panel colour of a role
TColor RoleTextColor(TColorRole R);  // the label font colour of a role
bool ThemeIsLight();           // perceived brightness of Colors.Background above 150
int Brightness(TColor C);      // (299 red + 587 green + 114 blue) / 1000
// WCAG 2 relative luminance (0 black … 1 white) and contrast ratio (1 … 21) of two colours.
double RelativeLuminance(TColor C);
double ContrastRatio(TColor A, TColor B);
// The text colour on a strong fill (accent, danger, badge, label, avatar): white or the theme's dark
// text colour, whichever has the higher contrast against Fill.
TColor TextOnFill(TColor Fill);
// Preferred when its contrast on Fill reaches 4.5 : 1 (the usual floor for text), else Fallback.
TColor ReadableOn(TColor Fill, TColor Preferred, TColor Fallback);
QString NoAmp(const QString& S);  // S without any "&"
int BaseSize(const QFont& F);  // F's size in points when above 0, else Settings.FontSize
void FixFont(QFont& F);        // a size below 1 becomes FontSize; an empty or "default" family FontName
// The palette of the current theme for Qt's own widgets (check boxes, spin boxes, scroll bars).
QPalette ThemePalette();

// ---- Controls ---------------------------------------------------------------------------------

enum TFlatKind : int32_t { fbNormal, fbAccent, fbGhost, fbLink, fbDanger, fbTab, fbSwatch, fbNav };

// The custom control the kit's controls share, a Qt button with its own painting: hover and pressed
// from the mouse, clicked() when the left button is released inside (or the keyboard or a screen
// reader presses it), then Click(); a repaint on focus, enabling and font changes.
class TCustomControl : public QAbstractButton {
  Q_OBJECT
public:
  explicit TCustomControl(QWidget* Parent = nullptr);
  bool Hovered() const { return FHover; }
  bool Pressed() const { return FPressed; }
  virtual void Click() = 0;

protected:
  void enterEvent(QEnterEvent* E) override;
  void leaveEvent(QEvent* E) override;
  void mousePressEvent(QMouseEvent* E) override;
  void mouseReleaseEvent(QMouseEvent* E) override;
  void focusInEvent(QFocusEvent* E) override;
  void focusOutEvent(QFocusEvent* E) override;
  void changeEvent(QEvent* E) override;
  virtual void MouseDown(const QPointF& At) { (void)At; }  // the left button went down at At

  bool FHover = false, FPressed = false;
};

// A flat custom-drawn button: kinds, latched Down, glyph, badge pill and an optional drop-down
// part. With OnClick (or an action) and DropDown it is a split button: only the rightmost 22 pixels
// open the menu. Keyboard: Tab reaches it, Space or Enter clicks it, Alt+Down or F4 opens its menu.
//
// Driven by a QAction (SetAction): caption = the action's iconText, glyph = ActionGlyph, hint = its
// toolTip, Down = checked, enabled = enabled, a click triggers it, and the action's menu is the
// drop-down; all follow the action as it changes.
class TFlatButton : public TCustomControl {
  Q_OBJECT
public:
  explicit TFlatButton(QWidget* Parent = nullptr);

  QString Caption() const { return FCaption; }
  void SetCaption(const TUiText& S);
  QString Glyph() const { return FGlyph; }
  void SetGlyph(const TUiText& S);
  TFlatKind Kind() const { return FKind; }
  void SetKind(TFlatKind K);
  bool Down() const { return FDown; }
  void SetDown(bool D);
  bool DropDown() const { return FDropDown; }
  void SetDropDown(bool D);
  QMenu* DropDownMenu() const { return FDropMenu; }
  void SetDropDownMenu(QMenu* M);  // not owned
  TColor SwatchColor() const { return FSwatch; }
  void SetSwatchColor(TColor C);
  TColor GlyphColor() const { return FGlyphColor; }
  void SetGlyphColor(TColor C);
  int GlyphSize() const { return FGlyphSize; }
  void SetGlyphSize(int Pt);
  bool AlignLeft() const { return FAlignLeft; }
  void SetAlignLeft(bool L);
  QString Badge() const { return FBadge; }
  void SetBadge(const TUiText& S);
  // The tooltip; also the accessible name of a button without a caption, and of a combo.
  QString Hint() const;
  void SetHint(const TUiText& S);

  TNotifyEvent OnClick;
  TNotifyEvent OnDropDown;  // just before the drop menu opens; may fill it

  void SetAction(QAction* A);  // not owned; nullptr unbinds
  QAction* Action() const { return FAction; }
  // A split button runs something besides its menu: OnClick, or an action without a menu of its own
  // (an action with a menu is that menu: the whole button opens it).
  bool HasClickHandler() const { return OnClick || (FAction && !FAction->menu()); }
  // Captions may be dropped on a narrow row; the action keeps its text for menus and hints.
  void SetShowCaption(bool Show);
  bool ShowsCaption() const { return FShowCaption; }
  // A fixed height given for the default font: ControlHeight(Px), again after every font change.
  void SetDefaultHeight(int Px);

  int ArrowWidth() const;   // 22 with DropDown, else 0
  int ContentWidth() const; // the width the content needs
  int GlyphColumn(const QFont& GlyphFont) const;  // the room the glyph takes before the caption
  void FitWidth(int Extra);
  // Runs what a click runs: the drop-down for a pending arrow click, else OnClick.
  void Click() override;
  virtual void ShowDrop();
  QMenu* LastPopup() const { return FLastPopup; }  // the menu the last ShowDrop opened (tests)

  // The paint of the current state into a painter of the control's size (the benchmark paints
  // offscreen through this).
  void PaintTo(QPainter& CV);

protected:
  void paintEvent(QPaintEvent* E) override;
  void keyPressEvent(QKeyEvent* E) override;
  void changeEvent(QEvent* E) override;
  void MouseDown(const QPointF& At) override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  void PopupAtBottom(QMenu* M);
  void UpdateAccessibleName();
  void SyncFromAction();

  QString FCaption;
  QString FGlyph;
  TFlatKind FKind = fbNormal;
  bool FDown = false;
  bool FDropDown = false;
  QMenu* FDropMenu = nullptr;
  bool FArrowClick = false;
  TColor FSwatch = clNone;
  TColor FGlyphColor = clNone;
  bool FAlignLeft = false;
  QString FBadge;
  int FGlyphSize = 0;
  QMenu* FLastPopup = nullptr;
  QAction* FAction = nullptr;
  QString FFullCaption;  // the caption while it is dropped
  bool FShowCaption = true;
  int FDefaultHeight = 0;  // SetDefaultHeight's pixels; 0: the owner sets the height
};

// The glyph a command shows on buttons, drawn in the glyph font.
QString ActionGlyph(const QAction* A);
void SetActionGlyph(QAction* A, const TUiText& Glyph);

// A drop-down list drawn as a flat button; the whole control opens the list.
class TFlatCombo : public TFlatButton {
  Q_OBJECT
public:
  explicit TFlatCombo(QWidget* Parent = nullptr);

  QStringList& Items() { return FItems; }
  const QStringList& Items() const { return FItems; }
  void SetItems(const QStringList& L);  // keeps ItemIndex where it still fits
  void AddItem(const TUiText& S);
  int ItemIndex() const { return FItemIndex; }
  void SetItemIndex(int V);  // beyond the end: the last entry; never fires OnChange
  TNotifyEvent OnChange;

  void Click() override;
  void ShowDrop() override;
  void ItemClick(QObject* Sender);  // a list entry was chosen (also the current one again)
  QMenu* Menu() const { return FMenu; }

protected:
  void keyPressEvent(QKeyEvent* E) override;

private:
  QStringList FItems;
  int FItemIndex = -1;
  QMenu* FMenu = nullptr;
};

// An on/off switch with its label; Space toggles it from the keyboard.
class TToggleSwitch : public TCustomControl {
  Q_OBJECT
public:
  explicit TToggleSwitch(QWidget* Parent = nullptr);
  QString Caption() const { return FCaption; }
  void SetCaption(const TUiText& S);
  bool Checked() const { return FChecked; }
  void SetChecked(bool C);  // never fires OnChange
  TNotifyEvent OnChange;
  TNotifyEvent OnClick;
  void Click() override;  // inverts Checked, then OnChange, then OnClick
  void PaintTo(QPainter& CV);

protected:
  void paintEvent(QPaintEvent* E) override;
  void keyPressEvent(QKeyEvent* E) override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

  QString FCaption;
  bool FChecked = false;
};

// A framed single-line edit: the borderless Edit inside, an optional right control and left glyph.
// The frame turns Accent2 while the edit has the focus.
class TInputBox : public QWidget {
  Q_OBJECT
public:
  explicit TInputBox(QWidget* Parent = nullptr);
  QLineEdit* Edit() const { return FEdit; }
  QWidget* RightControl() const { return FRight; }
  void SetRight(QWidget* C);  // not owned; becomes a child of the box
  QString LeftGlyph() const { return FLeftGlyph; }
  void SetLeftGlyph(const TUiText& S);  // call Relayout after changing it
  // Convenience: the edit's text, placeholder and accessible name.
  QString Text() const;
  void SetText(const TUiText& S);
  void SetPlaceholder(const TUiText& S);  // "Prompt  (hint)": the hint goes when the box is narrow
  QString Placeholder() const { return FPlaceholder; }

  void ApplyColors();
  void Relayout();
  void PaintTo(QPainter& CV);
  QSize sizeHint() const override;         // 300 wide, a control's height for the font
  QSize minimumSizeHint() const override;  // room for the glyph, a few letters and the right control

protected:
  void paintEvent(QPaintEvent* E) override;
  void resizeEvent(QResizeEvent* E) override;
  bool eventFilter(QObject* O, QEvent* E) override;

private:
  void FitPlaceholder();
  QLineEdit* FEdit = nullptr;
  QWidget* FRight = nullptr;
  QString FLeftGlyph;
  QString FPlaceholder;  // as set; the edit shows it without its hint when narrow
};

// A thin scroll bar laid over the right edge of Area's viewport, shown only while there is something
// to scroll. Area's own bar is switched off, so the viewport keeps its whole width: rows that draw to
// the viewport's right edge (pills, counts) are not pushed left or cut when the content grows.
class TOverlayScrollBar : public QWidget {
  Q_OBJECT
public:
  static constexpr int BarWidth = 7, EdgeGap = 3;  // inside the 10 px a row keeps free at its right
  explicit TOverlayScrollBar(class QAbstractScrollArea* Area);
  QRect ThumbRect() const;
  void Sync();  // place and show or hide after the area changed

protected:
  void paintEvent(QPaintEvent* E) override;
  void mousePressEvent(QMouseEvent* E) override;
  void mouseMoveEvent(QMouseEvent* E) override;
  void mouseReleaseEvent(QMouseEvent* E) override;
  void wheelEvent(QWheelEvent* E) override;
  bool eventFilter(QObject* O, QEvent* E) override;

private:
  class QScrollBar* Bar() const;
  class QAbstractScrollArea* FArea;
  int FDragOffset = -1;  // pointer's distance below the thumb's top while dragging; -1 = no drag
};

// ---- Menus ------------------------------------------------------------------------------------

// Menu item states as the painter sees them.
enum TOwnerDrawStateFlag : uint32_t { odSelected = 1, odDisabled = 2, odChecked = 4, odDefault = 8 };
using TOwnerDrawState = uint32_t;

// Measures and draws menu items: Toolbar background, Selection under the pointer, "✓" for checked
// items, label dots for label entries, shortcuts right-aligned, "›" before a sub-menu, "&" never
// shown. ThemeMenu binds a menu to the process-wide instance.
class TMenuPainter {
public:
  void MeasureItem(QAction* Sender, int& AWidth, int& AHeight) const;
  void DrawItem(QAction* Sender, QPainter& ACanvas, const QRect& ARect, TOwnerDrawState AState) const;
};
TMenuPainter& MenuPainter();  // created on first use
// A shortcut as the interface language writes it ("Strg+Umschalt+R" in German, "Ctrl+Maj+R" in French).
QString ShortcutText(const QKeySequence& K);
// The control that opened M last (a button's or combo's drop-down), for handlers shared by several.
QWidget* PopupComponent(const QMenu* M);

// Binds M and every sub-menu (also those added later, at each opening) to the painter.
void ThemeMenu(QMenu* M);
void ThemeMenu(QMenuBar* M);
void ThemeMenuItem(QAction* Item);  // the item's sub-menu, when it has one

// ---- Factories --------------------------------------------------------------------------------

// A panel owned by and docked in AParent with colour role ARole; height (top, bottom) or width
// (left, right) ASize.
TPanel* NewPanel(QWidget* AParent, TAlign AAlign, int ASize, TColorRole ARole);
// A plain-text label that keeps fitting its text when its font changes (a theme's new font size);
// after setText, call adjustSize (or use SetCaption, which does).
class TLabel : public QLabel {
  Q_OBJECT
public:
  explicit TLabel(QWidget* Parent = nullptr);
  void SetCaption(const TUiText& S);
  bool AutoSize = true;

protected:
  void changeEvent(QEvent* E) override;
};

// ---- Factories into layouts: a control sits in a layout, never at coordinates. Its parent is the
// layout's widget, its size comes from its content and the font, and the layout places it. For a
// cell of a grid or a form row, make the control with a null layout and add it yourself: until a
// layout (or a control that holds it, like TInputBox::SetRight) places it, it has no parent and stays
// hidden.

// A transparent plain-text label coloured by the label column of ARole.
TLabel* NewLabel(QLayout* L, const TUiText& Cap, TColorRole ARole);
// A window's bold title: a label in the interface font, SizeUp points above the font size.
TLabel* NewTitleLabel(QLayout* L, const TUiText& Cap, TColorRole ARole, int SizeUp);
// A wrapping label for prose (notes, explanations): takes the width the layout gives it.
TLabel* NewNote(QLayout* L, const TUiText& Cap, TColorRole ARole = crSubtext);
// A flat button ControlHeight(DefaultPx) high and as wide as its content (at least MinWidth).
TFlatButton* NewButton(QLayout* L, const TUiText& Cap, const TUiText& AGlyph, TFlatKind AKind,
                       TNotifyEvent AOnClick, int DefaultPx = 34, int MinWidth = 0);
// A flat button that shows and runs A (see TFlatButton::SetAction).
TFlatButton* NewButton(QLayout* L, QAction* A, TFlatKind AKind, int DefaultPx = 34, int MinWidth = 0);
// A 1 px line in Border: vertical in a horizontal box, horizontal otherwise.
TPanel* NewDivider(QLayout* L, int LengthPx = 24);
// A switch on a row of its own that never cuts its caption; Name is its object name.
TToggleSwitch* NewSwitch(QLayout* L, const TUiText& Cap, const char* Name);
// A drop-down with Items, as wide as its longest entry needs and at least MinWidthPx (both follow
// the font), ControlHeight(HeightPx) high; its accessible name is Cap.
TFlatCombo* NewCombo(QLayout* L, const TUiText& Cap, const QStringList& Items, const char* Name, int MinWidthPx,
                     int HeightPx = 34);

// ---- Sizes that follow the font ------------------------------------------------------------------

// A size given for the default font (10 pt): the same at the default, larger in step with the line
// height of a larger interface font, never smaller than given.
int FontScaled(int DefaultPx);
// The line height of the interface font (Settings.FontName, or its fallback) at SizePt points.
int UiLineHeight(int SizePt);
// The height of a control (button, edit, row) of DefaultPx at the default font: FontScaled, and never
// less than the font's line height with room around it.
int ControlHeight(int DefaultPx);

// A menu item owned by AOwner (insert it into a menu yourself); AId is its ItemId.
QAction* NewMenuItem(QObject* AOwner, const TUiText& Cap, TNotifyEvent AOnClick, int AId = -1);

// ---- Re-colouring -----------------------------------------------------------------------------

// Re-colours the children of Root by their kind and role, recursively; crKeep is left alone.
void ApplyTheme(QWidget* Root);
// F's colour, font and palette from the theme, then ApplyTheme, the dark frame and a repaint.
void ThemeForm(QWidget* F);
// The theme for every window nobody themes by hand (message boxes, file and print dialogs, tooltips,
// the context menus of edits): the kit's style, the theme's palette and the interface font.
void ThemeApplication();
// The application style: Fusion with the kit's menus.
class QStyle;
QStyle* KitStyle();
// On a dark theme: a dark window frame in Colors.Toolbar (where the desktop offers one).
void DarkTitleBar(QWidget* F);
// On a dark theme: C's scroll bars in the theme's dark colours; on a light one, their own colours again.
void DarkScrollBars(QWidget* C);
