// uGallery.cpp — the gallery window: built from the kit alone, so it looks as the windows will.
#include "uGallery.h"

#include <strings.h>

#include <QApplication>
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

#include "uLang.h"
#include "uSettings.h"
#include "uTaskbar.h"
#include "uTheme.h"

namespace {

constexpr int Margin = 24, ColW = 156, RowH = 44, KindColW = 110;

enum TShownState { ssNormal, ssHover, ssPressed, ssDown, ssDisabled, ssCount };

// A button that shows one state for good, whatever the mouse does.
class TStillButton : public TFlatButton {
public:
  TStillButton(QWidget* Parent, TShownState S) : TFlatButton(Parent) {
    FHover = S == ssHover;
    FPressed = S == ssPressed;
    FDown = S == ssDown;
    setEnabled(S != ssDisabled);
  }

protected:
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

QLabel* Heading(QWidget* Page, const std::string& Text, int Y) {
  QLabel* L = NewLabel(Page, Text, Margin, Y, crBackground);
  QFont F = L->font();
  F.setBold(true);
  F.setPointSize(F.pointSize() > 0 ? F.pointSize() + 3 : 13);
  L->setFont(F);
  L->adjustSize();
  return L;
}

struct TKindSample {
  TFlatKind Kind;
  const char* Name;
  const char* Glyph;
  std::string Caption;
};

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
  for (int I = 0; I < 7; ++I) {
    QAction* A = NewMenuItem(M, TR(Names[I]), nullptr, I);
    SetLabelIndex(A, I);
    M->addAction(A);
  }
  return M;
}

}  // namespace

TGalleryForm::TGalleryForm(QWidget* Parent) : QWidget(Parent) {
  setObjectName("GalleryForm");
  setWindowTitle(QStr(TR("Galerij van de bedieningselementen")) + QStringLiteral(" — Tovan Mail"));
  resize(1200, 1000);
  ThemeForm(this);  // the font first: the factories below measure with it

  TPanel* Bar = NewPanel(this, alTop, 56, crToolbar);
  NewLabel(Bar, TR("Thema"), Margin, 19, crSubtext);
  FTheme = new TFlatCombo(Bar);
  FTheme->setObjectName("ThemeChooser");
  FTheme->SetHint(TR("Thema"));
  FTheme->move(Margin + 70, 11);
  for (const char* Name : ThemePresetNames) FTheme->AddItem(Name);
  FTheme->SetItemIndex(int(FTheme->Items().indexOf(QStr(Settings->ThemeName))));
  FTheme->OnChange = [this](QObject*) { UseTheme(FTheme->Caption().toStdString()); };
  FTheme->show();
  auto* Round = new TToggleSwitch(Bar);
  Round->SetCaption(TR("Afgeronde knoppen"));
  Round->SetChecked(Settings->RoundedButtons);
  Round->move(Margin + 320, 14);
  Round->resize(260, 28);
  Round->OnChange = [this, Round](QObject*) {
    Settings->RoundedButtons = Round->Checked();
    ThemeForm(this);
  };
  Round->show();
  NewPanel(this, alTop, 1, crBorder);

  FScroll = new QScrollArea(this);
  FScroll->setFrameShape(QFrame::NoFrame);
  SetRole(FScroll, crBackground);
  SetAlign(FScroll, alClient);
  auto* Page = new TPanel();
  SetRole(Page, crBackground);
  FScroll->setWidget(Page);  // first, so the page has the window's font while it is filled
  int Y = 20;
  Y = AddButtons(Page, Y);
  Y = AddVariants(Page, Y);
  Y = AddChoices(Page, Y);
  Y = AddInputs(Page, Y);
  Y = AddMenus(Page, Y);
  Y = AddRoles(Page, Y);
  Y = AddDrawing(Page, Y);
  Page->resize(Page->childrenRect().right() + Margin, Y + 20);
  FScroll->show();
  ThemeForm(this);
}

int TGalleryForm::FullHeight() const { return 57 + FScroll->widget()->height() + 2; }

QPixmap TGalleryForm::PagePicture() {
  // What the screen shows, when it shows the whole window and the window the whole page.
  QScreen* S = screen();
  const bool WholeOnScreen = S && height() >= FullHeight() && S->geometry().contains(QRect(mapToGlobal(QPoint()), size()));
  if (WholeOnScreen) {
    const QPixmap P = S->grabWindow(winId());
    if (!P.isNull() && P.deviceIndependentSize().toSize() == size()) return P;
  }
  // Else drawn: the bar above the page from the window, the page below it in full, however little
  // of it the screen (or a window limited to the screen) has room for.
  const int Top = FScroll->y();
  QWidget* Page = FScroll->widget();
  const qreal Dpr = devicePixelRatioF();
  QPixmap P(QSize(width(), Top + Page->height()) * Dpr);
  P.setDevicePixelRatio(Dpr);
  P.fill(palette().color(QPalette::Window));
  QPainter Paint(&P);
  render(&Paint, QPoint(), QRegion(0, 0, width(), Top));
  Paint.fillRect(QRect(0, Top, width(), Page->height()), FScroll->palette().color(QPalette::Window));
  Page->render(&Paint, QPoint(FScroll->x(), Top));
  return P;
}

void TGalleryForm::UseTheme(const std::string& Name) {
  Settings->ThemeName = Name;
  Settings->Colors = ThemePreset(Name);
  const int I = int(FTheme->Items().indexOf(QStr(Name)));
  if (I >= 0) FTheme->SetItemIndex(I);
  ThemeForm(this);
}

int TGalleryForm::AddButtons(QWidget* Page, int Y) {
  Heading(Page, TR("Knoppen"), Y);
  Y += 36;
  const char* States[ssCount] = {"Normaal", "Muis erop", "Ingedrukt", "Actief", "Uitgeschakeld"};
  for (int S = 0; S < ssCount; ++S) NewLabel(Page, TR(States[S]), Margin + KindColW + S * ColW, Y, crSubtext);
  Y += 26;
  const TColor Swatches[ssCount] = {RGB(239, 83, 80), RGB(255, 152, 0), RGB(102, 187, 106), RGB(66, 165, 245),
                                    RGB(171, 71, 188)};
  for (const TKindSample& K : KindSamples()) {
    NewLabel(Page, K.Name, Margin, Y + 9, crSubtext);
    for (int S = 0; S < ssCount; ++S) {
      auto* B = new TStillButton(Page, TShownState(S));
      B->SetCaption(K.Caption);
      B->SetGlyph(K.Glyph);
      B->SetKind(K.Kind);
      B->SetSwatchColor(Swatches[S]);
      B->setGeometry(Margin + KindColW + S * ColW, Y, K.Kind == fbSwatch ? 34 : ColW - 12, 34);
      if (K.Kind == fbSwatch) B->SetHint(ColorToHex(Swatches[S]));
      B->show();
    }
    Y += RowH;
  }
  return Y + 12;
}

int TGalleryForm::AddVariants(QWidget* Page, int Y) {
  Heading(Page, TR("Varianten"), Y);
  Y += 40;
  int X = Margin;
  auto Place = [&](TFlatButton* B, int W) {
    B->move(X, Y);
    if (W > 0) B->resize(W, 34);
    X += B->width() + 12;
  };
  TFlatButton* Gear = NewButton(Page, "", "⚙", fbGhost, nullptr, 0, 0, 34, 34);
  Gear->SetHint(TR("Instellingen"));
  Place(Gear, 0);
  TFlatButton* New = NewButton(Page, TR("Nieuw bericht"), "✚", fbAccent, nullptr, 0, 0, 0, 34);
  Place(New, 0);
  TFlatButton* Drop = NewButton(Page, TR("Label"), "◆", fbGhost, nullptr, 0, 0, 0, 34);
  Drop->SetDropDown(true);
  Drop->SetDropDownMenu(LabelMenu(Drop));
  Drop->FitWidth(0);
  Place(Drop, 0);
  TFlatButton* Split = NewButton(Page, TR("Ophalen"), "⟳", fbNormal, [](QObject*) {}, 0, 0, 0, 34);
  Split->SetDropDown(true);
  auto* SyncMenu = new QMenu(Split);
  SyncMenu->addAction(NewMenuItem(SyncMenu, TR("Alle mappen"), nullptr, 0));
  Split->SetDropDownMenu(SyncMenu);
  Split->FitWidth(0);
  Place(Split, 0);
  TFlatButton* Flag = NewButton(Page, TR("Vlag"), "⚑", fbGhost, nullptr, 0, 0, 0, 34);
  Flag->SetGlyphColor(LabelColor(1));
  Place(Flag, 0);
  TFlatButton* Big = NewButton(Page, "", "✉", fbGhost, nullptr, 0, 0, 44, 34);
  Big->SetGlyphSize(16);
  Big->SetHint(TR("Nieuw bericht"));
  Place(Big, 0);

  Y += 46;
  X = Margin;
  auto* Nav = NewButton(Page, TR("Postvak IN"), "📥", fbNav, nullptr, 0, 0, 240, 34);
  Nav->SetBadge("12");
  Nav->SetDown(true);
  Place(Nav, 240);
  auto* Nav2 = NewButton(Page, TR("Verzonden"), "📤", fbNav, nullptr, 0, 0, 240, 34);
  Nav2->SetBadge("3");
  Place(Nav2, 240);
  auto* Left = NewButton(Page, TR("Adresboek"), "📇", fbNormal, nullptr, 0, 0, 240, 34);
  Left->SetAlignLeft(true);
  Place(Left, 240);
  auto* Long = NewButton(Page, TR("Markeren als gelezen"), "✓", fbNormal, nullptr, 0, 0, 0, 34);
  Place(Long, 0);  // as wide as its caption in every language
  return Y + 56;
}

int TGalleryForm::AddChoices(QWidget* Page, int Y) {
  Heading(Page, TR("Keuzelijsten en schakelaars"), Y);
  Y += 40;
  auto* Lang = new TFlatCombo(Page);
  for (const char* N : LangNativeNames) Lang->AddItem(N);
  Lang->SetItemIndex(CurLangIdx);
  Lang->move(Margin, Y);
  Lang->show();
  auto* Empty = new TFlatCombo(Page);
  Empty->AddItem(TR("Normaal"));
  Empty->SetHint(TR("Taal"));
  Empty->move(Margin + 236, Y);
  Empty->show();
  auto* Off = new TFlatCombo(Page);
  Off->AddItem(TR("Uitgeschakeld"));
  Off->SetItemIndex(0);
  Off->setEnabled(false);
  Off->move(Margin + 472, Y);
  Off->show();
  Y += 46;
  struct {
    bool Checked, Hover, Enabled;
  } Switches[] = {{false, false, true}, {true, false, true}, {true, true, true}, {false, false, false}};
  int X = Margin;
  for (const auto& S : Switches) {
    auto* W = new TStillSwitch(Page, S.Hover);
    W->SetCaption(S.Enabled ? TR("Meldingen") : TR("Uitgeschakeld"));
    W->SetChecked(S.Checked);
    W->setEnabled(S.Enabled);
    W->setGeometry(X, Y, 220, 28);
    W->show();
    X += 236;
  }
  return Y + 48;
}

int TGalleryForm::AddInputs(QWidget* Page, int Y) {
  Heading(Page, TR("Invoervelden"), Y);
  Y += 40;
  auto* Plain = new TInputBox(Page);
  Plain->SetPlaceholder(TR("Zoek op naam of adres…"));
  Plain->move(Margin, Y);
  Plain->show();
  auto* Search = new TInputBox(Page);
  Search->SetLeftGlyph("🔍");
  Search->SetText(TR("Concepten"));
  TFlatButton* Clear = NewButton(nullptr, "", "✕", fbGhost, [Search](QObject*) { Search->SetText(""); }, 0, 0, 26, 26);
  Clear->SetHint(TR("Verwijderen"));
  Search->SetRight(Clear);
  Search->Relayout();
  Search->move(Margin + 316, Y);
  Search->show();
  auto* Focused = new TInputBox(Page);
  Focused->SetText("jan@example.org");
  Focused->move(Margin + 632, Y);
  Focused->show();
  Focused->Edit()->setFocus();
  return Y + 54;
}

int TGalleryForm::AddMenus(QWidget* Page, int Y) {
  Heading(Page, TR("Menu's"), Y);
  Y += 40;
  // The painter's items, drawn in place so they show without opening a menu.
  auto* Menu = new QMenu(this);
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
    SetLabelIndex(A, Label);
    Menu->addAction(A);
  }
  QMenu* Move = Menu->addMenu(QStr(TR("Verplaatsen")));
  Move->addAction(QStr(TR("Prullenbak")));
  QAction* Selected = Reply;

  auto* Box = new TPaintBox(Page);
  int H = 8;
  for (QAction* A : Menu->actions()) {
    int W = 0, AH = 0;
    MenuPainter().MeasureItem(A, W, AH);
    H += AH;
  }
  Box->setGeometry(Margin, Y, 300, H + 8);
  Box->OnPaint = [Menu, Selected](TPaintBox* B, QPainter& CV) {
    CV.fillRect(B->rect(), ToQColor(Settings->Colors.Toolbar));
    CV.setPen(ToQColor(Settings->Colors.Border));
    CV.drawRect(B->rect().adjusted(0, 0, -1, -1));
    int T = 4;
    for (QAction* A : Menu->actions()) {
      int W = 0, AH = 0;
      MenuPainter().MeasureItem(A, W, AH);
      TOwnerDrawState S = 0;
      if (A == Selected) S |= odSelected;
      if (A == Menu->defaultAction()) S |= odDefault;
      MenuPainter().DrawItem(A, CV, QRect(1, T, B->width() - 2, AH), S);
      T += AH;
    }
  };
  Box->show();
  TFlatButton* Opener = NewButton(Page, TR("Openen"), "☰", fbNormal, nullptr, Margin + 324, Y, 0, 34);
  Opener->setObjectName("MenuOpener");
  Opener->SetDropDown(true);
  Opener->SetDropDownMenu(Menu);
  Opener->FitWidth(0);

  // Qt's own lists with the theme's colours and scroll bars.
  auto* List = new QListWidget(Page);
  for (int I = 1; I <= 40; ++I) List->addItem(QStr(TR("Postvak IN"))+ QStringLiteral(" %1").arg(I));
  List->setGeometry(Margin + 324, Y + 50, 240, H - 42);
  auto* Tree = new QTreeWidget(Page);
  Tree->setHeaderHidden(true);
  for (const char* F : {"Postvak IN", "Concepten", "Verzonden", "Prullenbak"}) {
    auto* Item = new QTreeWidgetItem(Tree, {QStr(TR(F))});
    for (int I = 1; I <= 6; ++I) new QTreeWidgetItem(Item, {QStringLiteral("%1 %2").arg(QStr(TR(F))).arg(I)});
  }
  Tree->expandAll();
  Tree->setGeometry(Margin + 580, Y + 50, 240, H - 42);
  return Y + H + 28;
}

int TGalleryForm::AddRoles(QWidget* Page, int Y) {
  Heading(Page, TR("Labels en panelen"), Y);
  Y += 40;
  struct {
    TColorRole Tag;
    const char* Name;
  } Labels[] = {{crBackground, "crBackground"}, {crSubtext, "crSubtext"}, {crAccent2, "crAccent2"}, {crAccent, "crAccent"}};
  int X = Margin;
  for (const auto& L : Labels) {
    NewLabel(Page, std::string(L.Name) + " · " + TR("Ongelezen"), X, Y, L.Tag);
    X += 230;
  }
  Y += 32;
  struct {
    TColorRole Tag;
    const char* Name;
  } Panels[] = {{crBackground, "crBackground"},       {crSidebar, "crSidebar"}, {crToolbar, "crToolbar"},
                {crList, "crList"},   {crInput, "crInput"},     {crBorder, "crBorder"}};
  X = Margin;
  for (const auto& P : Panels) {
    TPanel* Panel = NewPanel(Page, alNone, 0, P.Tag);
    Panel->setGeometry(X, Y, 126, 56);
    NewLabel(Panel, P.Name, 10, 8, crBackground);
    NewLabel(Panel, TR("Ongelezen"), 10, 30, crSubtext);
    X += 136;
  }
  TPanel* Keep = NewPanel(Page, alNone, 0, crKeep);
  SetControlColor(Keep, RGB(250, 250, 252));
  Keep->setGeometry(X, Y, 126, 56);
  QLabel* KeepLabel = NewLabel(Keep, "crKeep", 10, 8, crKeep);
  QPalette Pal = KeepLabel->palette();
  Pal.setColor(QPalette::WindowText, QColor(30, 30, 36));
  KeepLabel->setPalette(Pal);
  return Y + 76;
}

int TGalleryForm::AddDrawing(QWidget* Page, int Y) {
  Heading(Page, TR("Symbolen"), Y);
  Y += 40;
  auto* Glyphs = new TPaintBox(Page);
  const int Per = 28, Cell = 34;
  const int Rows = int((ProgramGlyphs().size() + Per - 1) / Per);
  Glyphs->setGeometry(Margin, Y, Per * Cell, Rows * Cell);
  Glyphs->OnPaint = [](TPaintBox* B, QPainter& CV) {
    CV.setFont(GlyphFont(14));
    for (int I = 0; I < ProgramGlyphs().size(); ++I) {
      const QRect R((I % Per) * Cell, (I / Per) * Cell, Cell - 2, Cell - 2);
      FillRound(CV, R, 8, Settings->Colors.ListBack, Settings->Colors.Border);
      CV.setPen(ToQColor(Settings->Colors.Text));
      DrawTextIn(CV, R, ProgramGlyphs()[I], taCenter, false, true);
    }
    (void)B;
  };
  Glyphs->show();
  Y += Rows * Cell + 16;

  Heading(Page, TR("Ongelezen-badge"), Y);
  Y += 40;
  auto* Draw = new TPaintBox(Page);
  Draw->setGeometry(Margin, Y, 900, 48);
  Draw->OnPaint = [](TPaintBox*, QPainter& CV) {
    int X = 0;
    for (int N : {1, 7, 42, 99, 150}) {
      CV.drawImage(QPoint(X, 4), MakeBadgeImage(N, 32));
      X += 48;
    }
    X += 24;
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
    DrawTextIn(CV, QRect(X + 12, 0, 220, 44), QStr(TR("Markeren als gelezen")) + QStringLiteral(" — ") + QStr(TR("Beantwoorden")),
               taLeftJustify, true, true);
  };
  Draw->show();
  return Y + 60;
}

int RunGallery(int argc, char** argv, const std::string& ThemeName, int32_t LangIdx, const std::string& ShotFile) {
  QApplication App(argc, argv);
  QApplication::setApplicationDisplayName(QStringLiteral("Tovan Mail"));
  const std::string Theme = ThemeName.empty() ? "Nachtblauw" : ThemeName;
  const QString Shot = QString::fromLocal8Bit(ShotFile.c_str());
  PreInitLanguage();
  if (LangIdx >= 0) CurLangIdx = LangIdx;
  TAppSettings Own;
  Settings = &Own;
  Own.ThemeName = Theme;
  Own.Colors = ThemePreset(Theme);
  int Rc;
  {
    TGalleryForm Form;
    Form.show();
    if (!Shot.isEmpty()) {
      // The whole page in one picture of the real window, then quit.
      Form.resize(Form.width(), Form.FullHeight());
      Form.activateWindow();  // so the focused field shows its focus frame
      QTimer::singleShot(1500, &Form, [&Form, Shot] {
        if (!Form.PagePicture().save(Shot)) std::fprintf(stderr, "tovanmail: could not write %s\n", qPrintable(Shot));
        // Then the real menu as it opens, beside the picture: FILE-menu.png.
        auto* Opener = Form.findChild<TFlatButton*>("MenuOpener");
        if (!Opener) return QApplication::quit();
        Opener->ShowDrop();
        QTimer::singleShot(500, &Form, [Opener, Shot] {
          QMenu* M = Opener->LastPopup();
          const QString MenuShot = QString(Shot).replace(QRegularExpression("\\.png$"), "") + "-menu.png";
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
