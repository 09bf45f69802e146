// uGallery.cpp — the gallery window: built from the kit alone, so it looks as the windows will.
#include "uGallery.h"

#include <strings.h>

#include <QApplication>
#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QTreeWidget>
#include <cstdio>
#include <cstring>

#include "platform/sys/Ascii.h"
#include "uLang.h"
#include "uSettings.h"
#include "uTaskbar.h"
#include "uTheme.h"

namespace {

// Builds one scrolling window that shows the theme kit's controls in their various states, to look
// at or to save as a picture. RunGallery points the global Settings at a local object and creates
// the form, whose constructor fills the page through AddButtons to AddDrawing. Changing the theme
// updates Settings and runs ThemeForm again. The paint handlers read Settings->Colors each time
// they draw, so Settings must be in place before the form is made and must outlive it. Given a
// file name, RunGallery saves the page and an opened menu, then quits.
constexpr int Margin = 24, ColW = 156, ButtonW = 144, RowH = 44, KindColW = 110;  // at the default font

// The preset's place in the chooser (the stored name without regard to case); -1 for none.
int PresetIndex(const std::string& Name) {
  for (int I = 0; I < ThemePresetCount; ++I)
    if (EqualsNoCase(ThemePresetNames[I], Name)) return I;
  return -1;
}

// ssCount is the number of states and sizes the arrays and grid columns in AddButtons. A new state
// goes before it and needs an entry in States and Swatches there.
enum TShownState { ssNormal, ssHover, ssPressed, ssDown, ssDisabled, ssCount };

// A button that shows one state for good, whatever the mouse does.
class TStillButton : public TFlatButton {
public:
  // Sets the state fields once. For ssNormal all three are false and the button is enabled.
  TStillButton(QWidget* Parent, TShownState S) : TFlatButton(Parent) {
    FHover = S == ssHover;
    FPressed = S == ssPressed;
    FDown = S == ssDown;
    setEnabled(S != ssDisabled);
  }

protected:
  // The empty overrides do not call the base class, so the mouse cannot change the fields set by
  // the constructor.
  void enterEvent(QEnterEvent*) override {}
  void leaveEvent(QEvent*) override {}
  void mousePressEvent(QMouseEvent*) override {}
  void mouseReleaseEvent(QMouseEvent*) override {}
};

class TStillSwitch : public TToggleSwitch {
public:
  TStillSwitch(QWidget* Parent, bool Hover) : TToggleSwitch(Parent) { FHover = Hover; }

protected:
  void enterEvent(QEnterEvent* E) override {
    if (!FHover) TToggleSwitch::enterEvent(E);
  }
  void leaveEvent(QEvent*) override {}
};

// A section's bold heading, its top GapPx above the content that follows (at the default font).
QLabel* Heading(QVBoxLayout* Page, const std::string& Text, int GapPx) {
  QLabel* L = NewLabel(Page, Text, crBackground);
  QFont F = L->font();
  F.setBold(true);
  // pointSize() is -1 for a font sized in pixels; 13 points are used then.
  F.setPointSize(F.pointSize() > 0 ? F.pointSize() + 3 : 13);
  L->setFont(F);
  L->adjustSize();
  // The heading's own height comes off the gap. With a gap of 40 and a heading 25 high, 15 is
  // added; a heading of 38 gets the minimum of 4, so large fonts do not touch the content.
  Page->addSpacing(std::max(4, FontScaled(GapPx) - L->sizeHint().height()));
  return L;
}

// A row of controls GapPx apart, left-aligned in the page (end it with addStretch).
QHBoxLayout* NewRow(QVBoxLayout* Page, int GapPx) {
  auto* Row = new QHBoxLayout;
  Row->setSpacing(FontScaled(GapPx));
  Page->addLayout(Row);
  return Row;
}

// Name is the constant's own name and is shown untranslated, while Caption holds text that has
// gone through TR.
struct TKindSample {
  TFlatKind Kind;
  const char* Name;
  const char* Glyph;
  std::string Caption;
};

// Built on each call, so the captions follow the language current at that moment.
std::vector<TKindSample> KindSamples() {
  return {
      {fbNormal, "fbNormal", "↩", TR("Beantwoorden")}, {fbAccent, "fbAccent", "➤", TR("Verzenden")},
      {fbGhost, "fbGhost", "⟳", TR("Ophalen")},        {fbLink, "fbLink", "", TR("Alle mappen")},
      {fbDanger, "fbDanger", "🗑", TR("Verwijderen")},  {fbTab, "fbTab", "", TR("Postvak IN")},
      {fbSwatch, "fbSwatch", "", ""},                  {fbNav, "fbNav", "📁", TR("Concepten")},
  };
}

// The label palette of the label menu: "Geen" and the six colours.
QMenu* LabelMenu(QWidget* Owner) {
  auto* M = new QMenu(Owner);
  const char* Names[] = {"Geen", "Rood", "Oranje", "Geel", "Groen", "Blauw", "Paars"};
  // The place in Names is also the label index, so the order matters: "Blauw" is 5 here, and
  // AddMenus uses the same number.
  for (int I = 0; I < 7; ++I) {
    QAction* A = NewMenuItem(M, TR(Names[I]), nullptr, I);
    SetLabelIndex(A, I);
    M->addAction(A);
  }
  return M;
}

}  // namespace

// The bar is made first, then a one pixel line, then the scroll area that takes the remaining
// space. The sections appear on the page in the order of the Add calls.
TGalleryForm::TGalleryForm(QWidget* Parent) : QWidget(Parent) {
  setObjectName("GalleryForm");
  setWindowTitle(QStr(TR("Galerij van de bedieningselementen")) + QStringLiteral(" — Tovan Mail"));
  resize(1200, 1000);
  ThemeForm(this);  // the font first: the factories below measure with it

  FBar = NewPanel(this, alTop, FontScaled(56), crToolbar);
  auto* BarRow = new QHBoxLayout(FBar);
  BarRow->setContentsMargins(Margin, 0, Margin, 0);
  BarRow->setSpacing(0);
  TLabel* ThemeLbl = NewLabel(BarRow, TR("Thema"), crSubtext);
  ThemeLbl->setMinimumWidth(FontScaled(70));  // the chooser starts at the same place in every language
  FTheme = new TFlatCombo(FBar);
  FTheme->setObjectName("ThemeChooser");
  FTheme->SetHint(TR("Thema"));
  FTheme->SetDefaultHeight(34);
  FTheme->setMinimumWidth(FontScaled(220));
  for (const char* Name : ThemePresetNames) FTheme->AddItem(TR(Name));  // shown translated, stored in Dutch
  // The handler is assigned after this first selection, so choosing the starting entry does not
  // run UseTheme on a half-built window. A theme name that is not a preset gives -1.
  FTheme->SetItemIndex(PresetIndex(Settings->ThemeName));
  // With nothing selected the index is -1, and the first preset is taken.
  FTheme->OnChange = [this](QObject*) { UseTheme(ThemePresetNames[std::max(0, FTheme->ItemIndex())]); };
  BarRow->addWidget(FTheme);
  BarRow->addSpacing(FontScaled(30));
  auto* Round = new TToggleSwitch(FBar);
  Round->SetCaption(TR("Afgeronde knoppen"));
  Round->SetChecked(Settings->RoundedButtons);
  Round->setMinimumWidth(FontScaled(260));
  Round->setFixedHeight(FontScaled(28));
  // The handler holds a pointer to its own switch, which is valid whenever the handler runs.
  Round->OnChange = [this, Round](QObject*) {
    Settings->RoundedButtons = Round->Checked();
    ThemeForm(this);
  };
  BarRow->addWidget(Round);
  BarRow->addStretch(1);
  // The bar is at least 56 high at the default font and grows when its row needs more room.
  FBar->resize(FBar->width(), std::max(FontScaled(56), BarRow->sizeHint().height()));
  // The line between bar and page; FullHeight counts it as 1.
  NewPanel(this, alTop, 1, crBorder);

  FScroll = new QScrollArea(this);
  FScroll->setFrameShape(QFrame::NoFrame);
  SetRole(FScroll, crBackground);
  SetAlign(FScroll, alClient);
  auto* Page = new TPanel();
  SetRole(Page, crBackground);
  FScroll->setWidget(Page);  // first, so the page has the window's font while it is filled
  // The page is as large as its sections: it grows with the font, and the window scrolls.
  auto* Sections = new QVBoxLayout(Page);
  Sections->setSizeConstraint(QLayout::SetFixedSize);
  Sections->setContentsMargins(Margin, 20, Margin, 32);
  Sections->setSpacing(0);
  AddButtons(Sections);
  AddVariants(Sections);
  AddChoices(Sections);
  AddInputs(Sections);
  AddMenus(Sections);
  AddRoles(Sections);
  AddDrawing(Sections);
  // Lays out the page now. Without it, Page->width() on the next line could still be the size from
  // before the sections were added.
  Sections->activate();
  resize(std::max(width(), Page->width()), height());  // the page's width in full
  FScroll->show();
  // The controls were added after the first call, so the theme is applied again now that they
  // exist.
  ThemeForm(this);
}

// The window height at which the page fits without scrolling: bar, line, page and 2 px to spare. A
// bar of 56 and a page of 1800 give 1859.
int TGalleryForm::FullHeight() const { return FBar->height() + 1 + FScroll->widget()->height() + 2; }

QPixmap TGalleryForm::PagePicture() {
  // What the screen shows, when it shows the whole window and the window the whole page.
  QScreen* S = screen();
  // Three things must hold: there is a screen, the window is tall enough for the whole page, and
  // the window lies wholly on that screen. Otherwise a grab would miss part of the page.
  const bool WholeOnScreen = S && height() >= FullHeight() && S->geometry().contains(QRect(mapToGlobal(QPoint()), size()));
  if (WholeOnScreen) {
    const QPixmap P = S->grabWindow(winId());
    // Some window systems return an empty or differently sized picture, and then the drawing below
    // takes over. The sizes are compared in logical pixels: 2400 x 2000 at ratio 2 matches a 1200
    // x 1000 window.
    if (!P.isNull() && P.deviceIndependentSize().toSize() == size()) return P;
  }
  // Else drawn: the bar above the page from the window, the page below it in full, however little
  // of it the screen (or a window limited to the screen) has room for.
  const int Top = FScroll->y();
  QWidget* Page = FScroll->widget();
  const qreal Dpr = devicePixelRatioF();
  // The picture is allocated in device pixels and then told its ratio, so the painting below can
  // use logical coordinates. Width 1200 and height 1857 at ratio 2 take 2400 x 3714 pixels.
  QPixmap P(QSize(width(), Top + Page->height()) * Dpr);
  P.setDevicePixelRatio(Dpr);
  P.fill(palette().color(QPalette::Window));
  QPainter Paint(&P);
  // The region stops at the page's top, so the visible part of the scroll area is not drawn here
  // as well.
  render(&Paint, QPoint(), QRegion(0, 0, width(), Top));
  // The page may be narrower than the window; this fills the strip beside it with the scroll
  // area's background.
  Paint.fillRect(QRect(0, Top, width(), Page->height()), FScroll->palette().color(QPalette::Window));
  // Drawn from the page widget itself, so the scroll position has no influence.
  Page->render(&Paint, QPoint(FScroll->x(), Top));
  return P;
}

// Colours and name change together, then the window is themed again. A name that is not a preset
// leaves the chooser's selection as it was.
void TGalleryForm::UseTheme(const std::string& Name) {
  Settings->ThemeName = Name;
  Settings->Colors = ThemePreset(Name);
  const int I = PresetIndex(Name);
  if (I >= 0) FTheme->SetItemIndex(I);
  ThemeForm(this);
}

void TGalleryForm::AddButtons(QVBoxLayout* Page) {
  Heading(Page, TR("Knoppen"), 36);
  // One row a kind, one column a state; the state's name above its column.
  auto* Grid = new QGridLayout;
  // The gap is the column step minus the button width, 156 - 144 = 12 at the default font.
  Grid->setHorizontalSpacing(FontScaled(ColW - ButtonW));
  // Rows RowH apart: a kind's name centred on the first 36 px of its row, the buttons at its top.
  Grid->setVerticalSpacing(FontScaled(RowH - 36));
  // The grid adds its gap after each column, so the gap is taken off here: 98 + 12 makes the
  // intended 110. The next line does the same for the height of the header row.
  Grid->setColumnMinimumWidth(0, FontScaled(KindColW) - Grid->horizontalSpacing());
  Grid->setRowMinimumHeight(0, FontScaled(26) - Grid->verticalSpacing());
  // Column 0 holds the names and 1 to 5 the states. The empty column 6 takes the spare width, so
  // the buttons stay together at the left.
  Grid->setColumnStretch(ssCount + 1, 1);
  Page->addLayout(Grid);
  const char* States[ssCount] = {"Normaal", "Muis erop", "Ingedrukt", "Actief", "Uitgeschakeld"};
  for (int S = 0; S < ssCount; ++S) Grid->addWidget(NewLabel(nullptr, TR(States[S]), crSubtext), 0, S + 1, Qt::AlignLeft | Qt::AlignTop);
  const TColor Swatches[ssCount] = {RGB(239, 83, 80), RGB(255, 152, 0), RGB(102, 187, 106), RGB(66, 165, 245),
                                    RGB(171, 71, 188)};
  int Row = 1;
  for (const TKindSample& K : KindSamples()) {
    Grid->setRowMinimumHeight(Row, FontScaled(36));
    Grid->addWidget(NewLabel(nullptr, K.Name, crSubtext), Row, 0, Qt::AlignLeft | Qt::AlignVCenter);
    for (int S = 0; S < ssCount; ++S) {
      auto* B = new TStillButton(nullptr, TShownState(S));
      B->SetCaption(K.Caption);
      B->SetGlyph(K.Glyph);
      B->SetKind(K.Kind);
      B->SetSwatchColor(Swatches[S]);
      B->SetDefaultHeight(34);
      if (K.Kind == fbSwatch) {
        // The width is copied from the height, so SetDefaultHeight has to come before it.
        B->setFixedWidth(B->height());
        B->SetHint(ColorToHex(Swatches[S]));
        Grid->addWidget(B, Row, S + 1, Qt::AlignLeft | Qt::AlignTop);
      } else {
        // A minimum and not a fixed width: a longer translated caption widens its column, and the
        // buttons without left alignment fill it.
        B->setMinimumWidth(FontScaled(ButtonW));
        Grid->addWidget(B, Row, S + 1, Qt::AlignTop);
      }
    }
    ++Row;
  }
  Page->addSpacing(FontScaled(20));
}

void TGalleryForm::AddVariants(QVBoxLayout* Page) {
  Heading(Page, TR("Varianten"), 40);
  QHBoxLayout* Row = NewRow(Page, 12);
  TFlatButton* Gear = NewButton(Row, "", "⚙", fbGhost, nullptr);
  Gear->setFixedWidth(FontScaled(34));  // a square, tighter than the glyph's own padding
  Gear->SetHint(TR("Instellingen"));
  NewButton(Row, TR("Nieuw bericht"), "✚", fbAccent, nullptr);
  TFlatButton* Drop = NewButton(Row, TR("Label"), "◆", fbGhost, nullptr);
  Drop->SetDropDown(true);
  // The button is the menu's parent, so the menu is freed with it.
  Drop->SetDropDownMenu(LabelMenu(Drop));
  // Unlike the Label button above, this one has a click handler, empty here, as well as a menu.
  TFlatButton* Split = NewButton(Row, TR("Ophalen"), "⟳", fbNormal, [](QObject*) {});
  Split->SetDropDown(true);
  auto* SyncMenu = new QMenu(Split);
  SyncMenu->addAction(NewMenuItem(SyncMenu, TR("Alle mappen"), nullptr, 0));
  Split->SetDropDownMenu(SyncMenu);
  TFlatButton* Flag = NewButton(Row, TR("Vlag"), "⚑", fbGhost, nullptr);
  Flag->SetGlyphColor(LabelColor(1));
  TFlatButton* Big = NewButton(Row, "", "✉", fbGhost, nullptr);
  Big->setFixedWidth(FontScaled(44));
  Big->SetGlyphSize(16);
  Big->SetHint(TR("Nieuw bericht"));
  Row->addStretch(1);

  Page->addSpacing(FontScaled(12));
  Row = NewRow(Page, 12);
  auto* Nav = NewButton(Row, TR("Postvak IN"), "📥", fbNav, nullptr, 34, FontScaled(240));
  Nav->SetBadge("12");
  // One entry is down and the next is not, so the two looks can be compared side by side, each
  // with a badge.
  Nav->SetDown(true);
  auto* Nav2 = NewButton(Row, TR("Verzonden"), "📤", fbNav, nullptr, 34, FontScaled(240));
  Nav2->SetBadge("3");
  auto* Left = NewButton(Row, TR("Adresboek"), "📇", fbNormal, nullptr, 34, FontScaled(240));
  Left->SetAlignLeft(true);
  NewButton(Row, TR("Markeren als gelezen"), "✓", fbNormal, nullptr);  // as wide as its caption in every language
  Row->addStretch(1);
  Page->addSpacing(FontScaled(22));
}

void TGalleryForm::AddChoices(QVBoxLayout* Page) {
  Heading(Page, TR("Keuzelijsten en schakelaars"), 40);
  QHBoxLayout* Row = NewRow(Page, 16);
  // The lambda copies the Row pointer, so its lists go into this first row even though Row is
  // pointed at another one further down.
  auto AddCombo = [Row] {
    auto* C = new TFlatCombo(nullptr);
    C->SetDefaultHeight(34);
    C->setMinimumWidth(FontScaled(220));
    Row->addWidget(C);
    return C;
  };
  TFlatCombo* Lang = AddCombo();
  for (const char* N : LangNativeNames) Lang->AddItem(N);
  // Starts on the current language. No OnChange is set, so picking another entry changes nothing
  // else.
  Lang->SetItemIndex(CurLangIdx);
  TFlatCombo* Empty = AddCombo();
  Empty->AddItem(TR("Normaal"));
  // No item is selected in this list, and it is given a hint.
  Empty->SetHint(TR("Taal"));
  TFlatCombo* Off = AddCombo();
  Off->AddItem(TR("Uitgeschakeld"));
  Off->SetItemIndex(0);
  Off->setEnabled(false);
  Row->addStretch(1);

  Page->addSpacing(FontScaled(12));
  Row = NewRow(Page, 16);
  // In order: off, on, on with the mouse over it, and off while disabled.
  struct {
    bool Checked, Hover, Enabled;
  } Switches[] = {{false, false, true}, {true, false, true}, {true, true, true}, {false, false, false}};
  for (const auto& S : Switches) {
    auto* W = new TStillSwitch(nullptr, S.Hover);
    W->SetCaption(S.Enabled ? TR("Meldingen") : TR("Uitgeschakeld"));
    W->SetChecked(S.Checked);
    W->setEnabled(S.Enabled);
    W->setMinimumWidth(FontScaled(220));
    W->setFixedHeight(FontScaled(28));
    Row->addWidget(W);
  }
  Row->addStretch(1);
  Page->addSpacing(FontScaled(20));
}

void TGalleryForm::AddInputs(QVBoxLayout* Page) {
  Heading(Page, TR("Invoervelden"), 40);
  QHBoxLayout* Row = NewRow(Page, 16);
  auto* Plain = new TInputBox(nullptr);
  Plain->SetPlaceholder(TR("Zoek op naam of adres…"));
  Row->addWidget(Plain);
  auto* Search = new TInputBox(nullptr);
  Search->SetLeftGlyph("🔍");
  Search->SetText(TR("Concepten"));
  // The button works on the box that holds it: a click empties the text of Search.
  TFlatButton* Clear = NewButton(nullptr, "", "✕", fbGhost, [Search](QObject*) { Search->SetText(""); });
  Clear->SetDefaultHeight(0);
  Clear->setFixedSize(FontScaled(26), FontScaled(26));  // the box places it
  Clear->SetHint(TR("Verwijderen"));
  Search->SetRight(Clear);
  Row->addWidget(Search);
  auto* Focused = new TInputBox(nullptr);
  Focused->SetText("jan@example.org");
  Row->addWidget(Focused);
  Row->addStretch(1);
  // The window is not shown yet. Qt remembers the wish and gives the field the focus once the
  // window becomes active, which is why RunGallery activates it before taking the picture.
  Focused->Edit()->setFocus();
  Page->addSpacing(FontScaled(20));
}

void TGalleryForm::AddMenus(QVBoxLayout* Page) {
  Heading(Page, TR("Menu's"), 40);
  // The painter's items, drawn in place so they show without opening a menu.
  auto* Menu = new QMenu(this);
  // This one menu serves twice: its actions are drawn in the paint box below, and the Opener
  // button opens it for real. A change to an item shows in both.
  QAction* Open = NewMenuItem(Menu, TR("Openen"), nullptr, 0);
  Menu->addAction(Open);
  Menu->setDefaultAction(Open);
  QAction* Reply = NewMenuItem(Menu, TR("Beantwoorden"), nullptr, 0);
  Reply->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
  Menu->addAction(Reply);
  QAction* Unread = NewMenuItem(Menu, TR("Ongelezen"), nullptr, 0);
  Unread->setCheckable(true);
  Unread->setChecked(true);
  Menu->addAction(Unread);
  QAction* Print = NewMenuItem(Menu, TR("Afdrukken"), nullptr, 0);
  Print->setEnabled(false);
  Menu->addAction(Print);
  Menu->addSeparator();
  for (auto [Name, Label] : {std::pair{"Geen", 0}, {"Rood", 1}, {"Blauw", 5}}) {
    QAction* A = NewMenuItem(Menu, TR(Name), nullptr, Label);
    // The numbers are label indexes, the same as the places in LabelMenu's list.
    SetLabelIndex(A, Label);
    Menu->addAction(A);
  }
  QMenu* Move = Menu->addMenu(QStr(TR("Verplaatsen")));
  Move->addAction(QStr(TR("Prullenbak")));
  // The item drawn as highlighted in the paint box; the real menu is not affected.
  QAction* Selected = Reply;

  QHBoxLayout* Row = NewRow(Page, 24);
  auto* Box = new TPaintBox(nullptr);
  int H = 8, W = FontScaled(300);
  // The same measuring as in the paint handler, done in advance to size the box. The 2 px added to
  // the width are the frame's left and right lines.
  for (QAction* A : Menu->actions()) {
    int AW = 0, AH = 0;
    MenuPainter().MeasureItem(A, AW, AH);
    H += AH;
    W = std::max(W, AW + 2);
  }
  Box->setFixedSize(W, H + 8);
  // The handler keeps plain pointers to the menu and an action. The form owns the menu and the
  // menu its actions, so they last as long as the box is on screen.
  Box->OnPaint = [Menu, Selected](TPaintBox* B, QPainter& CV) {
    CV.fillRect(B->rect(), ToQColor(Settings->Colors.Toolbar));
    CV.setPen(ToQColor(Settings->Colors.Border));
    // A one pixel outline drawn by drawRect reaches one pixel past the rectangle's width and
    // height, so both are reduced by one to keep it inside the box.
    CV.drawRect(B->rect().adjusted(0, 0, -1, -1));
    int T = 4;
    for (QAction* A : Menu->actions()) {
      int W = 0, AH = 0;
      MenuPainter().MeasureItem(A, W, AH);
      TOwnerDrawState S = 0;
      if (A == Selected) S |= odSelected;
      if (A == Menu->defaultAction()) S |= odDefault;
      MenuPainter().DrawItem(A, CV, QRect(1, T, B->width() - 2, AH), S);
      // Moves down by the measured height, so separators and items of different heights follow
      // each other without gaps.
      T += AH;
    }
  };
  Row->addWidget(Box, 0, Qt::AlignTop);
  // Beside it the button that opens the real menu, and under that Qt's own lists with the theme's
  // colours and scroll bars, ending with the drawn menu.
  auto* Right = new QVBoxLayout;
  Right->setSpacing(FontScaled(16));
  Row->addLayout(Right);
  Row->addStretch(1);
  auto* OpenerRow = new QHBoxLayout;
  Right->addLayout(OpenerRow);
  TFlatButton* Opener = NewButton(OpenerRow, TR("Openen"), "☰", fbNormal, nullptr);
  Opener->setObjectName("MenuOpener");
  Opener->SetDropDown(true);
  Opener->SetDropDownMenu(Menu);
  OpenerRow->addStretch(1);
  auto* Lists = new QHBoxLayout;
  Lists->setSpacing(FontScaled(16));
  Right->addLayout(Lists, 1);
  auto* List = new QListWidget(nullptr);
  // Forty rows, more than the list has height for beside the drawn menu, so its scroll bar shows.
  for (int I = 1; I <= 40; ++I) List->addItem(QStr(TR("Postvak IN"))+ QStringLiteral(" %1").arg(I));
  auto* Tree = new QTreeWidget(nullptr);
  Tree->setHeaderHidden(true);
  for (const char* F : {"Postvak IN", "Concepten", "Verzonden", "Prullenbak"}) {
    auto* Item = new QTreeWidgetItem(Tree, {QStr(TR(F))});
    for (int I = 1; I <= 6; ++I) new QTreeWidgetItem(Item, {QStringLiteral("%1 %2").arg(QStr(TR(F))).arg(I)});
  }
  // Expanded, the tree has 4 folders and 24 children, 28 rows in all.
  Tree->expandAll();
  for (QWidget* L : {static_cast<QWidget*>(List), static_cast<QWidget*>(Tree)}) {
    L->setFixedWidth(FontScaled(240));
    L->setMinimumHeight(0);
    L->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Ignored);  // as tall as the drawn menu beside them
    Lists->addWidget(L);
  }
  Lists->addStretch(1);
  Page->addSpacing(FontScaled(20));
}

void TGalleryForm::AddRoles(QVBoxLayout* Page) {
  Heading(Page, TR("Labels en panelen"), 40);
  struct {
    TColorRole Tag;
    const char* Name;
  } Labels[] = {{crBackground, "crBackground"}, {crSubtext, "crSubtext"}, {crAccent2, "crAccent2"}, {crAccent, "crAccent"}};
  QHBoxLayout* Row = NewRow(Page, 10);
  for (const auto& L : Labels) NewLabel(Row, std::string(L.Name) + " · " + TR("Ongelezen"), L.Tag)->setMinimumWidth(FontScaled(220));
  Row->addStretch(1);
  // The labels' height is part of the 32 px step to the panels; with a large font at least 4 px
  // remain.
  Page->addSpacing(std::max(4, FontScaled(32) - Row->sizeHint().height()));
  struct {
    TColorRole Tag;
    const char* Name;
  } Panels[] = {{crBackground, "crBackground"},       {crSidebar, "crSidebar"}, {crToolbar, "crToolbar"},
                {crList, "crList"},   {crInput, "crInput"},     {crBorder, "crBorder"}};
  Row = NewRow(Page, 10);
  // A panel of the role with its name over a second line, 126 × 56 at the default font.
  auto AddPanel = [Row](TColorRole Role) {
    // Returns the panel's layout and not the panel. The crKeep sample further down gets back to
    // the panel through parentWidget().
    TPanel* Panel = NewPanel(nullptr, alNone, 0, Role);
    Panel->setMinimumSize(FontScaled(126), FontScaled(56));
    auto* Lines = new QVBoxLayout(Panel);
    Lines->setContentsMargins(10, 8, 6, 4);
    Lines->setSpacing(0);
    Row->addWidget(Panel);
    return Lines;
  };
  for (const auto& P : Panels) {
    QVBoxLayout* Lines = AddPanel(P.Tag);
    TLabel* Name = NewLabel(Lines, P.Name, crBackground);
    // Fills the name's line up to 22 px at the default font, so the second lines of all these
    // panels start level. A taller name gets no filling.
    Lines->addSpacing(std::max(0, FontScaled(22) - Name->sizeHint().height()));
    NewLabel(Lines, TR("Ongelezen"), crSubtext);
    Lines->addStretch(1);
  }
  QVBoxLayout* KeepLines = AddPanel(crKeep);
  // The other panels leave their colours to the role. This one has its back and text colours set
  // by hand as a pair, near-white with dark text, so change them together.
  SetControlColor(KeepLines->parentWidget(), RGB(250, 250, 252));
  QLabel* KeepLabel = NewLabel(KeepLines, "crKeep", crKeep);
  KeepLines->addStretch(1);
  QPalette Pal = KeepLabel->palette();
  Pal.setColor(QPalette::WindowText, QColor(30, 30, 36));
  KeepLabel->setPalette(Pal);
  Row->addStretch(1);
  Page->addSpacing(FontScaled(20));
}

void TGalleryForm::AddDrawing(QVBoxLayout* Page) {
  Heading(Page, TR("Symbolen"), 40);
  auto* Glyphs = new TPaintBox(nullptr);
  const int Per = 28, Cell = 34;
  // Rounds up, so a last row that is only partly filled still gets its height: 60 symbols give (60
  // + 27) / 28 = 3 rows.
  const int Rows = int((ProgramGlyphs().size() + Per - 1) / Per);
  Glyphs->setFixedSize(Per * Cell, Rows * Cell);
  // Per and Cell can be used without a capture because they are constants known at compile time.
  // If either became a run-time value, the lambda would have to capture it.
  Glyphs->OnPaint = [](TPaintBox* B, QPainter& CV) {
    CV.setFont(GlyphFont(14));
    for (int I = 0; I < ProgramGlyphs().size(); ++I) {
      // The remainder gives the column and the quotient the row: symbol 30 stands in the second
      // row, third place. Two pixels of each cell stay free as the gap.
      const QRect R((I % Per) * Cell, (I / Per) * Cell, Cell - 2, Cell - 2);
      FillRound(CV, R, 8, Settings->Colors.ListBack, Settings->Colors.Border);
      CV.setPen(ToQColor(Settings->Colors.Text));
      DrawTextIn(CV, R, ProgramGlyphs()[I], taCenter, false, true);
    }
    (void)B;
  };
  Page->addWidget(Glyphs);
  Page->addSpacing(16);

  Heading(Page, TR("Ongelezen-badge"), 40);
  auto* Draw = new TPaintBox(nullptr);
  const QString Text = QStr(TR("Markeren als gelezen")) + QStringLiteral(" — ") + QStr(TR("Beantwoorden"));
  // The width follows the translated text, with 220 scaled pixels as the minimum, so no language
  // is cut short.
  const int TextW = std::max(FontScaled(220), QFontMetrics(UiFont()).horizontalAdvance(Text) + 8), TextH = FontScaled(44);
  Draw->setFixedSize(680 + TextW, std::max(48, TextH + 4));
  Draw->OnPaint = [Text, TextW, TextH](TPaintBox*, QPainter& CV) {
    int X = 0;
    // The numbers cover one, two and three digits. Five badges, a gap of 24 and three avatars,
    // each 48 further on, bring X to 408, so the text starts at 420, well within the box.
    for (int N : {1, 7, 42, 99, 150}) {
      CV.drawImage(QPoint(X, 4), MakeBadgeImage(N, 32));
      X += 48;
    }
    X += 24;
    // The last entry has an empty name, so Initials has only the address to work from.
    struct {
      const char* Name;
      const char* Addr;
    } People[] = {{"Jan de Vries", "jan@example.org"}, {"Élodie Martin", "elodie@example.fr"}, {"", "info@example.de"}};
    for (const auto& P : People) {
      CV.setFont(UiFont());
      DrawAvatar(CV, QRect(X, 4, 36, 36), QString::fromStdString(Initials(P.Name, P.Addr)), AvatarColor(P.Addr));
      X += 48;
    }
    CV.setPen(ToQColor(Settings->Colors.Text));
    DrawTextIn(CV, QRect(X + 12, 0, TextW, TextH), Text, taLeftJustify, true, true);
  };
  Page->addWidget(Draw);
}

// The QApplication comes first, as widgets and fonts need it. An empty ThemeName means
// "Nachtblauw", a negative LangIdx keeps the language PreInitLanguage chose, and an empty ShotFile
// leaves the window open for use.
int RunGallery(int argc, char** argv, const std::string& ThemeName, int32_t LangIdx, const std::string& ShotFile) {
  QApplication App(argc, argv);
  QApplication::setApplicationDisplayName(QStringLiteral("Tovan Mail"));
  const std::string Theme = ThemeName.empty() ? "Nachtblauw" : ThemeName;
  const QString Shot = QString::fromLocal8Bit(ShotFile.c_str());
  PreInitLanguage();
  // Must come before the form is made: its captions are translated once, while it is built.
  if (LangIdx >= 0) CurLangIdx = LangIdx;
  TAppSettings Own;
  // The global points at a local object, so the gallery's switches change nothing outside this
  // run.
  Settings = &Own;
  Own.ThemeName = Theme;
  Own.Colors = ThemePreset(Theme);
  int Rc;
  {
    // The enclosing block destroys the form before Settings is cleared, so no paint handler can
    // meet a null pointer.
    TGalleryForm Form;
    Form.show();
    if (!Shot.isEmpty()) {
      // The whole page in one picture of the real window, then quit.
      Form.resize(Form.width(), Form.FullHeight());
      Form.activateWindow();  // so the focused field shows its focus frame
      // The delay gives the window time to be resized, activated and painted. With the form as
      // context, the timer does not fire once the form is gone.
      QTimer::singleShot(1500, &Form, [&Form, Shot] {
        if (!Form.PagePicture().save(Shot)) std::fprintf(stderr, "tovanmail: could not write %s\n", qPrintable(Shot));
        // Then the real menu as it opens, beside the picture: FILE-menu.png.
        auto* Opener = Form.findChild<TFlatButton*>("MenuOpener");
        if (!Opener) return QApplication::quit();
        Opener->ShowDrop();
        // The menu gets half a second to appear before it is grabbed.
        QTimer::singleShot(500, &Form, [Opener, Shot] {
          QMenu* M = Opener->LastPopup();
          // "page.png" becomes "page-menu.png". Any other ending stays in the name: "page.jpg"
          // gives "page.jpg-menu.png".
          const QString MenuShot = QString(Shot).replace(QRegularExpression("\\.png$"), "") + "-menu.png";
          // Without a popup no second picture is written. The program quits either way, so a
          // scripted run does not hang.
          if (M && !M->grab().save(MenuShot)) std::fprintf(stderr, "tovanmail: could not write %s\n", qPrintable(MenuShot));
          QApplication::quit();
        });
      });
    }
    Rc = App.exec();
  }
  Settings = nullptr;
  return Rc;
}
