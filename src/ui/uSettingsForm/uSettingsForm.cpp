// uSettingsForm.cpp — the settings dialog's window: the navigation column, the five pages and the
// bottom bar, all on layouts.
#include "uSettingsForm.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "Version.h"
#include "uDB.h"
#include "uLang.h"
#include "uMain.h"

namespace {

// The look at the default font; the layouts grow from here with the font and the translations.
constexpr int FormW = 1040, FormH = 720;
// Plain pixel sizes: widths go through FontScaled and heights of controls through ControlHeight
// where they are used, else they wouldn't grow with the font. NavW and LabelColumnW are lower
// bounds that a long translation can exceed.
constexpr int NavW = 230, LabelColumnW = 230, ComboW = 240, FontBoxW = 240, SpinW = 90, RowH = 34, SmallRowH = 28;
constexpr int PageMarginX = 30, RuleW = 640, PreviewW = 300, PreviewH = 190;

QString Q(const std::string& S) { return QString::fromStdString(S); }

// Installs the layout on W itself, so W must not have one yet.
QVBoxLayout* Column(QWidget* W, int Left, int Top, int Right, int Bottom, int Spacing) {
  auto* L = new QVBoxLayout(W);
  L->setContentsMargins(Left, Top, Right, Bottom);
  L->setSpacing(Spacing);
  return L;
}

// The row has no parent yet. It must be added to a page's layout before parentWidget() on it gives
// a widget to create controls in.
QHBoxLayout* Row(int Spacing) {
  auto* L = new QHBoxLayout();
  L->setContentsMargins(0, 0, 0, 0);
  L->setSpacing(Spacing);
  return L;
}

// Measures the caption as it is now, so call it after the text and font are set.
void MinWidthFor(TFlatButton* B, int Extra) { B->setMinimumWidth(B->ContentWidth() + Extra); }

// The system's font families, sorted as the user reads them.
const QStringList& FontFamilies() {
  // Read once per run of the program: a font installed later appears after a restart. Sorting
  // ignores case, but only exactly equal names are dropped as duplicates.
  static const QStringList Families = [] {
    QStringList L = QFontDatabase::families();
    L.sort(Qt::CaseInsensitive);
    L.removeDuplicates();
    return L;
  }();
  return Families;
}

// The names of the 15 theme colours, in field order.
const char* const ColorNames[15] = {"Achtergrond", "Zijbalk",         "Werkbalk",         "Berichtenlijst",
                                    "Zweven",      "Selectie",        "Invoervelden",     "Randen",
                                    "Tekst",       "Secundaire tekst", "Accent (knoppen)", "Accent 2 (links)",
                                    "Ongelezen",   "Verwijderen",     "Succes"};

}  // namespace

// The order matters. The font comes before BuildUI, which measures with it; values and theme come
// before AlignLabelColumn, so the labels are measured in their final look. Activating the layout
// makes minimumSizeHint current for the resize, and the move needs the final size to centre the
// dialog.
TSettingsForm::TSettingsForm(QWidget* Parent) : QDialog(Parent) {
  setObjectName("SettingsForm");
  setWindowTitle(Q(TR("Instellingen")));
  setFont(UiFont(Settings->FontName, Settings->FontSize));
  BuildUI();
  LoadValues(*Settings);
  ShowPage(0);
  ThemeForm(this);
  AlignLabelColumn();
  layout()->activate();
  resize(QSize(FormW, FormH).expandedTo(minimumSizeHint()));
  // With the main window's centre at (960, 540) and a dialog of 1040 × 720, rect().center() is
  // (519, 359) and the dialog goes to (441, 181). Without a main window the position is left to
  // Qt.
  if (MainForm) move(MainForm->geometry().center() - rect().center());
  UpdateMailtoStatus();
}

TSettingsForm::~TSettingsForm() = default;

void TSettingsForm::BuildUI() {
  auto* Main = new QHBoxLayout(this);
  Main->setContentsMargins(0, 0, 0, 0);
  Main->setSpacing(0);
  Main->addWidget(BuildNavigation());
  TPanel* Content = NewPanel(this, alNone, 0, crBackground);
  Main->addWidget(Content, 1);
  QVBoxLayout* C = Column(Content, 0, 0, 0, 0, 0);
  auto* PageHost = NewPanel(Content, alNone, 0, crBackground);
  auto* Stack = new QStackedLayout(PageHost);
  C->addWidget(PageHost, 1);
  C->addWidget(BuildBottomBar());

  // The position in this table is the page's index everywhere: in FPages, in the stack and in the
  // Captions and Glyphs of BuildNavigation. Adding or moving a page means changing these tables
  // together, along with PageCount.
  void (TSettingsForm::*const Builders[PageCount])(QBoxLayout*) = {
      &TSettingsForm::BuildAppearancePage, &TSettingsForm::BuildReadingPage, &TSettingsForm::BuildComposePage,
      &TSettingsForm::BuildSyncPage, &TSettingsForm::BuildGeneralPage};
  for (int I = 0; I < PageCount; ++I) {
    auto* Area = new QScrollArea(PageHost);
    Area->setObjectName(QString("FPage%1").arg(I));
    Area->setFrameShape(QFrame::NoFrame);
    Area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The page takes the width of its area, so texts wrap instead of running on. With the
    // horizontal bar off, anything wider would be out of reach; AlignLabelColumn prevents that
    // with a minimum width.
    Area->setWidgetResizable(true);
    SetRole(Area, crBackground);
    TPanel* Page = NewPanel(Area, alNone, 0, crBackground);  // the dialog's font while it is built
    QVBoxLayout* P = Column(Page, PageMarginX, 24, PageMarginX, 24, 10);
    (this->*Builders[I])(P);
    // Takes up the spare height, so a short page keeps its rows at the top instead of spreading
    // them.
    P->addStretch(1);
    Area->setWidget(Page);
    FPages[I] = Area;
    Stack->addWidget(Area);
  }
}

QWidget* TSettingsForm::BuildNavigation() {
  TPanel* Nav = NewPanel(this, alNone, 0, crSidebar);
  QVBoxLayout* L = Column(Nav, 12, 20, 12, 16, 6);
  auto* Head = Row(0);
  Head->setContentsMargins(10, 0, 0, 0);
  L->addLayout(Head);
  NewTitleLabel(Head, TR("Instellingen"), crSidebar, 5);
  L->addSpacing(22);
  static const char* const Captions[PageCount] = {"Uiterlijk", "Lezen", "Opstellen", "Synchronisatie", "Algemeen"};
  static const char* const Glyphs[PageCount] = {"🎨", "📖", "✏", "⟳", "⚙"};
  for (int I = 0; I < PageCount; ++I) {
    FNav[I] = NewButton(L, TR(Captions[I]), Glyphs[I], fbNav, [this](QObject* S) { NavClick(S); }, 40);
    FNav[I]->setObjectName(QString("FNav%1").arg(I));
    FNav[I]->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    MinWidthFor(FNav[I], 24);
    // NavClick reads this number back as the index of the page to show.
    SetItemId(FNav[I], I);
  }
  L->addStretch(1);
  // Measured after the buttons have their minimum widths, so the longest translated caption
  // decides when it needs more than the scaled NavW.
  Nav->setFixedWidth(std::max(FontScaled(NavW), L->minimumSize().width()));
  return Nav;
}

QWidget* TSettingsForm::BuildBottomBar() {
  TPanel* Bar = NewPanel(this, alNone, 0, crToolbar);
  auto* L = new QHBoxLayout(Bar);
  L->setContentsMargins(20, 14, 14, 14);
  L->setSpacing(10);
  TFlatButton* Reset = NewButton(L, TR("Standaard herstellen"), "↺", fbGhost, [this](QObject*) { ResetClick(); }, 36);
  Reset->setObjectName("FBtnReset");
  MinWidthFor(Reset, 16);
  L->addStretch(1);
  TFlatButton* Apply = NewButton(L, TR("Toepassen"), "", fbNormal, [this](QObject*) { ApplyClick(); }, 36, FontScaled(120));
  Apply->setObjectName("FBtnApply");
  MinWidthFor(Apply, 24);
  TFlatButton* Ok = NewButton(L, "OK", "", fbAccent, [this](QObject*) { OKClick(); }, 36, FontScaled(100));
  Ok->setObjectName("FBtnOK");
  L->addSpacing(4);
  TFlatButton* Cancel = NewButton(L, TR("Annuleren"), "", fbGhost, [this](QObject*) { CancelClick(); }, 36, FontScaled(110));
  Cancel->setObjectName("FBtnCancel");
  // Widens a button whose translated caption needs more room, and keeps a minimum that is already
  // larger than the caption plus 24 pixels.
  for (TFlatButton* B : {Apply, Ok, Cancel}) B->setMinimumWidth(std::max(B->minimumWidth(), B->ContentWidth() + 24));
  return Bar;
}

// ---- row builders ----

void TSettingsForm::Section(QBoxLayout* P, const std::string& Caption) {
  // The extra gap separates a section from what stands above it; the first one on a page gets
  // none, as the page has its own top margin.
  if (P->count() > 0) P->addSpacing(14);
  TLabel* L = NewTitleLabel(P, Caption, crBackground, 3);
  L->setObjectName("Section");
  TPanel* Rule = NewDivider(P);
  Rule->setMaximumWidth(FontScaled(RuleW));
  P->addSpacing(4);
}

// The label joins FRowLabels, from which AlignLabelColumn later gives the labels one common width.
// Callers take FRowLabels.back() as the label of the row they just made, so no other label may be
// added in between.
QHBoxLayout* TSettingsForm::LabelRow(QBoxLayout* P, const std::string& Caption) {
  QHBoxLayout* R = Row(10);
  P->addLayout(R);
  TLabel* L = NewLabel(R, Caption, crSubtext);
  L->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
  FRowLabels.push_back(L);
  return R;
}

// A switch carries its own caption and therefore stays out of the label column.
TToggleSwitch* TSettingsForm::Switch(QBoxLayout* P, const std::string& Caption, const char* Name) {
  return NewSwitch(P, Caption, Name);
}

TFlatCombo* TSettingsForm::Combo(QBoxLayout* P, const std::string& Caption, const QStringList& Items,
                                 const char* Name) {
  QHBoxLayout* R = LabelRow(P, Caption);
  TFlatCombo* C = NewCombo(R, Caption, Items, Name, ComboW, RowH);
  // The stretch takes the rest of the row, so the control stays next to its label.
  R->addStretch(1);
  return C;
}

QComboBox* TSettingsForm::FontBox(QBoxLayout* P, const std::string& Caption, const char* Name) {
  QHBoxLayout* R = LabelRow(P, Caption);
  auto* C = new QComboBox(R->parentWidget());
  C->setEditable(true);
  // The user may type a name that isn't in the list; NoInsert keeps Enter from adding it as an
  // item.
  C->setInsertPolicy(QComboBox::NoInsert);
  C->addItems(FontFamilies());
  C->setFixedSize(FontScaled(FontBoxW), ControlHeight(SmallRowH));
  C->setObjectName(Name);
  C->setAccessibleName(Q(Caption));
  // As the box's buddy, the label passes the focus on when its shortcut key is used.
  FRowLabels.back()->setBuddy(C);
  R->addWidget(C);
  R->addStretch(1);
  return C;
}

QSpinBox* TSettingsForm::SpinBox(QBoxLayout* P, const std::string& Caption, int Min, int Max, const char* Name) {
  QHBoxLayout* R = LabelRow(P, Caption);
  auto* S = new QSpinBox(R->parentWidget());
  // The range also clamps values set from code: 3 given to a box of 7 to 18 becomes 7.
  S->setRange(Min, Max);
  S->setFixedHeight(ControlHeight(SmallRowH));
  S->setMinimumWidth(FontScaled(SpinW));
  S->setObjectName(Name);
  S->setAccessibleName(Q(Caption));
  FRowLabels.back()->setBuddy(S);
  R->addWidget(S);
  // BuildSyncPage counts on this stretch being the row's last item when it puts a text behind the
  // box.
  R->addStretch(1);
  return S;
}

TInputBox* TSettingsForm::Field(QBoxLayout* P, const std::string& Caption, int WidthPx, const char* Name) {
  QHBoxLayout* R = LabelRow(P, Caption);
  auto* B = new TInputBox(R->parentWidget());
  B->setFixedSize(FontScaled(WidthPx), ControlHeight(RowH));
  B->setObjectName(Name);
  // The accessible name and the buddy go to the inner edit, because that is what takes the
  // keyboard focus.
  B->Edit()->setAccessibleName(Q(Caption));
  FRowLabels.back()->setBuddy(B->Edit());
  R->addWidget(B);
  R->addStretch(1);
  return B;
}

QLabel* TSettingsForm::Note(QBoxLayout* P, const std::string& Text, TColorRole Role) {
  TLabel* L = NewNote(P, Text, Role);
  // At the default font this is 640 + 160 = 800 pixels, so long explanations wrap there even in a
  // very wide dialog.
  L->setMaximumWidth(FontScaled(RuleW + 160));
  L->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);  // the page's spare height goes below
  return L;
}

void TSettingsForm::AlignLabelColumn() {
  // The 10 is the spacing LabelRow puts after the label, so at the default font the controls start
  // at 230: a label of 220 plus the gap. One label that needs 260 makes the whole column 260, on
  // every page, so controls don't shift between pages.
  int W = FontScaled(LabelColumnW) - 10;
  for (QLabel* L : FRowLabels) {
    // Lifts the fixed width an earlier run may have set, so the labels are measured free of it.
    L->setMinimumWidth(0);
    L->setMaximumWidth(QWIDGETSIZE_MAX);
    W = std::max(W, L->sizeHint().width());
  }
  for (QLabel* L : FRowLabels) L->setFixedWidth(W);
  // A page scrolls down, never sideways: the dialog is at least as wide as its widest page.
  for (QScrollArea* A : FPages) {
    if (!A) continue;
    // The label widths have just changed; without activating the layout the size hint below could
    // still be the old one.
    A->widget()->layout()->activate();
    // The vertical scroll bar takes its width from the page's area, so it is added even when the
    // page fits without one.
    A->setMinimumWidth(A->widget()->minimumSizeHint().width() + A->verticalScrollBar()->sizeHint().width());
  }
}

// ---- pages ----

void TSettingsForm::BuildAppearancePage(QBoxLayout* P) {
  Section(P, TR("Thema"));
  QStringList Names;
  // Items follow ThemePresetNames, so an item's index is also the preset's index there.
  for (const char* N : ThemePresetNames) Names << Q(TR(N));
  FTheme = Combo(P, TR("Kleurthema"), Names, "FTheme");
  FTheme->OnChange = [this](QObject*) { ThemeChange(); };
  P->addSpacing(6);
  // The swatches and the preview side by side, so the page keeps the dialog's width in every language.
  auto* Top = Row(24);
  P->addLayout(Top);
  auto* Left = new QVBoxLayout();
  Left->setSpacing(10);
  Top->addLayout(Left);
  NewLabel(Left, TR("Kies een thema en pas elke kleur naar wens aan:"), crSubtext);
  auto* Grid = new QGridLayout();
  Grid->setHorizontalSpacing(10);
  Grid->setVerticalSpacing(10);
  Left->addLayout(Grid);
  for (int I = 0; I < 15; ++I) {
    // Made without a layout; the grid below places it and gives it its parent.
    TFlatButton* Sw = NewButton(nullptr, "", "", fbSwatch, [this](QObject* S) { SwatchClick(S); }, SmallRowH);
    Sw->setFixedSize(FontScaled(34), ControlHeight(SmallRowH));
    Sw->setObjectName(QString("FSwatch%1").arg(I));
    Sw->SetHint(TR(ColorNames[I]));
    // Tells SwatchClick which of the 15 colours was clicked, by its place in ColorNames.
    SetItemId(Sw, I);
    FSwatches[I] = Sw;
    TLabel* Name = NewLabel(nullptr, TR(ColorNames[I]), crBackground);
    Name->setBuddy(Sw);
    // Two colours per row, each taking a swatch column and a name column. Colour 5 gets row 2,
    // columns 3 and 4; colour 4 stands left of it in columns 0 and 1. Column 2 stays empty as the
    // gap, and colour 14 is alone in row 7.
    const int R = I / 2, C = (I % 2) * 3;
    Grid->addWidget(Sw, R, C);
    Grid->addWidget(Name, R, C + 1);
  }
  Grid->setColumnMinimumWidth(2, FontScaled(16));
  FPreview = new TPaintBox(P->parentWidget());
  FPreview->setObjectName("FPreview");
  FPreview->setFixedSize(FontScaled(PreviewW), FontScaled(PreviewH));
  // The size is asked for at each paint, so the preview follows the box if its size changes.
  FPreview->OnPaint = [this](TPaintBox* B, QPainter& CV) { PreviewPaint(CV, B->size()); };
  Top->addWidget(FPreview, 0, Qt::AlignTop);
  Top->addStretch(1);

  Section(P, TR("Lettertypes"));
  FFont = FontBox(P, TR("Lettertype interface"), "FFont");
  FFontSize = SpinBox(P, TR("Tekengrootte interface"), 7, 18, "FFontSize");
  FListFontSize = SpinBox(P, TR("Tekengrootte berichtenlijst"), 7, 18, "FListFontSize");
  FIconFont = FontBox(P, TR("Lettertype iconen"), "FIconFont");

  Section(P, TR("Indeling"));
  // One list for both density choices, so the same position means the same density for the message
  // list and the folder list.
  const QStringList Density{Q(TR("Compact")), Q(TR("Normaal")), Q(TR("Ruim"))};
  FDensity = Combo(P, TR("Berichtenlijst"), Density, "FDensity");
  FPreviewPos = Combo(P, TR("Leesvenster"), {Q(TR("Rechts")), Q(TR("Onder")), Q(TR("Uit (dubbelklik opent)"))},
                      "FPreviewPos");
  FSideDensity = Combo(P, TR("Mappenlijst (links)"), Density, "FSideDensity");
  P->addSpacing(6);
  FSwAvatars = Switch(P, TR("Gekleurde avatars met initialen tonen"), "FSwAvatars");
  FSwSnippet = Switch(P, TR("Voorbeeldregel van de inhoud tonen"), "FSwSnippet");
  FSwConversations = Switch(P, TR("Gesprekken groeperen"), "FSwConversations");
  FSwUnified = Switch(P, TR("Slimme mappen tonen (Alle postvakken IN, Ongelezen, Gemarkeerd)"), "FSwUnified");
  FSwRounded = Switch(P, TR("Afgeronde knoppen"), "FSwRounded");
}

void TSettingsForm::BuildReadingPage(QBoxLayout* P) {
  Section(P, TR("Berichten lezen"));
  FSwHtml = Switch(P, TR("HTML-weergave verkiezen boven platte tekst"), "FSwHtml");
  FSwBlock = Switch(P, TR("Externe afbeeldingen blokkeren (privacy, tracking-pixels)"), "FSwBlock");
  FSwDarkPlain = Switch(P, TR("Tekstberichten tonen in het donkere thema"), "FSwDarkPlain");
  FSwDarkHtml = Switch(
      P, TR("HTML-berichten standaard in het donkere thema tonen (uit = origineel; ☀/🌙 wisselt per bericht)"),
      "FSwDarkHtml");
  P->addSpacing(6);
  // The delays are plain texts in a fixed order. Any code that goes by an item's position depends
  // on it, so a new choice in the middle shifts the ones after it.
  FMarkRead = Combo(P, TR("Als gelezen markeren"),
                    {Q(TR("Onmiddellijk")), Q(TR("Na 1 seconde")), Q(TR("Na 2 seconden")), Q(TR("Na 5 seconden")),
                     Q(TR("Nooit automatisch"))},
                    "FMarkRead");
  Section(P, TR("Verwijderen"));
  FSwConfirm = Switch(P, TR("Bevestiging vragen voor definitief verwijderen"), "FSwConfirm");
}

void TSettingsForm::BuildComposePage(QBoxLayout* P) {
  Section(P, TR("Nieuwe berichten"));
  FSwCompHtml = Switch(P, TR("Standaard opstellen in HTML (opmaak)"), "FSwCompHtml");
  FCompFont = FontBox(P, TR("Standaard lettertype"), "FCompFont");
  FCompSize = SpinBox(P, TR("Standaard tekengrootte"), 7, 36, "FCompSize");
  // Both editor colours share one row. Its first caption is in the label column; the second is
  // made with NewLabel, so it keeps its natural width instead of the column's.
  QHBoxLayout* Colors = LabelRow(P, TR("Achtergrond editor"));
  // Tag tells CompColorClick which colour is meant: 0 the background, 1 the text. The click
  // handler captures this alone, as it runs long after the locals of this method are gone.
  auto Swatch = [&](int Tag, const std::string& Hint, const char* Name) {
    TFlatButton* B = NewButton(Colors, "", "", fbSwatch, [this](QObject* S) { CompColorClick(S); }, SmallRowH);
    B->setFixedSize(FontScaled(40), ControlHeight(SmallRowH));
    B->setObjectName(Name);
    B->SetHint(Hint);
    SetItemId(B, Tag);
    return B;
  };
  FCompBack = Swatch(0, TR("Achtergrond editor"), "FCompBack");
  Colors->addSpacing(FontScaled(30));
  NewLabel(Colors, TR("Tekstkleur editor"), crSubtext);
  FCompText = Swatch(1, TR("Tekstkleur editor"), "FCompText");
  Colors->addStretch(1);
  FAutoSave = Combo(P, TR("Concept automatisch bewaren"),
                    {Q(TR("Uit")), Q(TR("Elke 30 seconden")), Q(TR("Elke minuut")), Q(TR("Elke 2 minuten")),
                     Q(TR("Elke 5 minuten"))},
                    "FAutoSave");
  FSwReceipt = Switch(P, TR("Standaard een leesbevestiging vragen"), "FSwReceipt");
  FSwCollect = Switch(P, TR("Adressen van ontvangers bewaren voor automatisch aanvullen"), "FSwCollect");

  Section(P, TR("Beantwoorden en doorsturen"));
  FReplyPrefix = Field(P, TR("Voorvoegsel antwoord"), 120, "FReplyPrefix");
  FFwdPrefix = Field(P, TR("Voorvoegsel doorsturen"), 120, "FFwdPrefix");
  FSwReplyAbove = Switch(P, TR("Mijn antwoord boven het oorspronkelijke bericht plaatsen"), "FSwReplyAbove");
  FSwSigReplies = Switch(P, TR("Handtekening ook toevoegen bij antwoorden en doorsturen"), "FSwSigReplies");

  Section(P, TR("Vertalen"));
  Note(P, TR("Met de knop 🌐 Vertalen in het opstelvenster vertaal je je mail vóór het versturen."));
  FTrProvider = Combo(P, TR("Vertaaldienst"),
                      {Q(TR("Google Vertalen (gratis, geen sleutel)")), Q(TR("DeepL (eigen API-sleutel)"))},
                      "FTrProvider");
  FSwTrSubject = Switch(P, TR("Onderwerp ook vertalen"), "FSwTrSubject");
  auto* Test = Row(16);
  P->addLayout(Test);
  FTrTestBtn = NewButton(Test, TR("Testen"), "⚡", fbNormal, [this](QObject*) { TrTestClick(); }, 30);
  FTrTestBtn->setObjectName("FTrTestBtn");
  MinWidthFor(FTrTestBtn, 16);
  // Starts empty and takes the rest of the row, which is why this row has no stretch. Its text can
  // be selected, so a message shown here can be copied.
  FTrTestLbl = NewNote(Test, "", crKeep);
  FTrTestLbl->setObjectName("FTrTestLbl");
  FTrTestLbl->setTextInteractionFlags(Qt::TextSelectableByMouse);
  FTrTestLbl->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  P->addSpacing(8);
  NewLabel(P, TR("Alleen voor DeepL:"), crSubtext);
  FTrKey = Field(P, TR("DeepL-API-sleutel"), 380, "FTrKey");
  // Shows dots instead of the key while it is typed or displayed.
  FTrKey->Edit()->setEchoMode(QLineEdit::Password);
  // The spacing of 10 equals that of LabelRow; together with the empty label below, which gets the
  // column's width, it lines the link up with the field above.
  auto* Link = Row(10);
  P->addLayout(Link);
  QLabel* Indent = NewLabel(Link, "", crBackground);  // keeps the link under the field
  FRowLabels.push_back(Indent);
  TFlatButton* Get = NewButton(Link, TR("Gratis sleutel aanvragen"), "↗", fbLink, [this](QObject*) { TrLinkClick(); }, 28);
  Get->setObjectName("FTrLink");
  MinWidthFor(Get, 8);
  Link->addStretch(1);
  FTrFormality = Combo(P, TR("Aanspreekvorm"),
                       {Q(TR("Standaard")), Q(TR("Formeel (u / vous / Sie)")), Q(TR("Informeel (je / tu / du)"))},
                       "FTrFormality");
}

void TSettingsForm::BuildSyncPage(QBoxLayout* P) {
  Section(P, TR("Ophalen"));
  FSwStartup = Switch(P, TR("Nieuwe berichten ophalen bij het opstarten"), "FSwStartup");
  // 0 is a valid value here and switches the automatic check off; 1440 minutes is one day.
  FInterval = SpinBox(P, TR("Controleren elke"), 0, 1440, "FInterval");
  // SpinBox returns the box and not its row, so the row is fetched back as the page's last item.
  // This must directly follow the SpinBox call, since anything added in between would be cast to
  // the wrong type.
  auto* IntervalRow = static_cast<QHBoxLayout*>(P->itemAt(P->count() - 1)->layout());
  // The row holds label, box and stretch, so its count is 3 and the text goes in at position 2,
  // between box and stretch.
  IntervalRow->insertWidget(IntervalRow->count() - 1,
                            NewLabel(nullptr, TR("minuten   (0 = niet automatisch controleren)"), crSubtext));
  FMaxFirst = Combo(P, TR("Eerste keer ophalen per map"),
                    {Q(TR("50 berichten")), Q(TR("100 berichten")), Q(TR("200 berichten")), Q(TR("500 berichten")),
                     Q(TR("1000 berichten")), Q(TR("Alles"))},
                    "FMaxFirst");
  FSwFlags = Switch(P, TR("Gelezen/vlag-status synchroniseren met de server"), "FSwFlags");
  FSwPush = Switch(P, TR(PushMailCaption), "FSwPush");
  // At least 5 seconds, so a time-out of zero can't be entered.
  FTimeout = SpinBox(P, TR("Time-out (seconden)"), 5, 300, "FTimeout");
  FSwAllFolders = Switch(P, TR("Bij automatisch ophalen álle mappen controleren (trager)"), "FSwAllFolders");
  // Two halves of one explanation: one note, indented under the switch's caption.
  auto* Explain = Row(0);
  Explain->setContentsMargins(FontScaled(52), 0, 0, 0);
  P->addLayout(Explain);
  // The two sentences are translated separately and joined with a space, so neither translation
  // needs one at its edge.
  Note(Explain, TR("Uit = alleen Postvak IN, Verzonden en Concepten. Andere mappen worden bijgewerkt") + " " +
                    TR("zodra je ze opent, of via Ophalen ▾ › Alle mappen."));

  Section(P, TR("Meldingen"));
  FSwNotify = Switch(P, TR("Melding tonen bij nieuwe berichten"), "FSwNotify");
  FSwTray = Switch(P, TR("Minimaliseren naar het systeemvak"), "FSwTray");
}

void TSettingsForm::BuildGeneralPage(QBoxLayout* P) {
  Section(P, TR("Taal"));
  QStringList Langs;
  // Each language is listed by its own name and not translated, so users can find theirs whatever
  // language the interface is in.
  for (const char* N : LangNativeNames) Langs << QString::fromUtf8(N);
  FLang = Combo(P, TR("Taal van Tovan Mail"), Langs, "FLang");
  Note(P, TR("Na het wijzigen van de taal start Tovan Mail opnieuw."));

  Section(P, TR("Algemeen"));
  FSwMax = Switch(P, TR("Gemaximaliseerd opstarten"), "FSwMax");
  FSwEmptyTrash = Switch(P, TR("Prullenbak legen bij afsluiten (lokaal)"), "FSwEmptyTrash");

  Section(P, TR("Standaard-mailprogramma"));
  // Left empty here. UpdateMailtoStatus runs at the end of the constructor and again each time the
  // dialog becomes active.
  FMailtoLbl = Note(P, "", crKeep);
  FMailtoLbl->setObjectName("FMailtoLbl");
  QFont Bold = FMailtoLbl->font();
  Bold.setBold(true);
  FMailtoLbl->setFont(Bold);
  auto* MailRow = Row(0);
  P->addLayout(MailRow);
  TFlatButton* Mailto = NewButton(MailRow, TR("Als standaard-mailprogramma instellen"), "✉", fbAccent,
                                  [this](QObject*) { MailtoClick(); }, 36);
  Mailto->setObjectName("FBtnMailto");
  MinWidthFor(Mailto, 24);
  MailRow->addStretch(1);
  Note(P, TR("Een klik op een e-mailadres op een website of in een document opent dan een nieuw bericht."));
  Note(P, TR("Je bureaublad opent mailto-links dan met Tovan Mail; in de instellingen van je bureaublad kun je dat later weer wijzigen."));

  Section(P, TR("Gegevens"));
  // Without an open database the path stays empty and the size below is given as 0 bytes.
  const std::string DbFile = MailDB ? MailDB->FileName() : std::string();
  auto* Facts = new QGridLayout();
  Facts->setHorizontalSpacing(16);
  Facts->setVerticalSpacing(6);
  P->addLayout(Facts);
  Facts->addWidget(NewLabel(nullptr, TR("Database:"), crSubtext), 0, 0);
  TLabel* Path = NewLabel(nullptr, DbFile, crBackground);
  Path->setObjectName("FDbPath");
  Path->setTextInteractionFlags(Qt::TextSelectableByMouse);
  Path->setWordWrap(true);
  Facts->addWidget(Path, 0, 1);
  Facts->addWidget(NewLabel(nullptr, TR("Grootte:"), crSubtext), 1, 0);
  // Measured once, while the page is built; the figure doesn't follow the file while the dialog is
  // open.
  const int64_t Size = DbFile.empty() ? 0 : QFileInfo(Q(DbFile)).size();
  TLabel* SizeLbl = NewLabel(nullptr, HumanSize(Size), crBackground);
  SizeLbl->setObjectName("FDbSize");
  Facts->addWidget(SizeLbl, 1, 1);
  // The second column takes the spare width, so a long path has room before it wraps.
  Facts->setColumnStretch(1, 1);
  auto* Dirs = Row(12);
  P->addLayout(Dirs);
  TFlatButton* Open = NewButton(Dirs, TR("Map openen"), "📂", fbNormal, [this](QObject*) { OpenDirClick(); }, 34);
  Open->setObjectName("FBtnOpenDir");
  MinWidthFor(Open, 16);
  TFlatButton* Change =
      NewButton(Dirs, TR("Gegevensmap wijzigen…"), "📁", fbNormal, [this](QObject*) { ChangeDirClick(); }, 34);
  Change->setObjectName("FBtnChangeDir");
  MinWidthFor(Change, 16);
  Dirs->addStretch(1);
  Note(P, TR("Kies zelf waar je mails, accounts en instellingen bewaard worden, bv. op een andere schijf."));

  Section(P, TR("Over"));
  const std::string Version = TOVAN_VERSION;
  // Keeps the part before the second dot: in "1.4.2" the dots are at 1 and 3, which gives "1.4".
  // With fewer than two dots the search finds nothing and the whole text stays.
  const std::string Short = Version.substr(0, Version.find('.', Version.find('.') + 1));
  // qVersion() names the Qt library the program is running with, which can be newer than the one
  // it was built with.
  Note(P, "Tovan Mail " + Short + " · Qt " + qVersion() + " · SQLite · OpenSSL · GMime · libcurl");
}

// ---- pages and activation ----

void TSettingsForm::ShowPage(int Index) {
  // An index outside the pages is ignored and the current page stays.
  if (Index < 0 || Index >= PageCount) return;
  for (int I = 0; I < PageCount; ++I) FNav[I]->SetDown(I == Index);
  // The stack isn't kept in a member: it is found as the layout of the first page's parent.
  // Putting the pages inside another widget would break this cast.
  static_cast<QStackedLayout*>(FPages[0]->parentWidget()->layout())->setCurrentIndex(Index);
  // Each visit starts at the top, also when the button of the page already shown is clicked.
  FPages[Index]->verticalScrollBar()->setValue(0);
  FCurPage = Index;
}

void TSettingsForm::NavClick(QObject* Sender) { ShowPage(ItemId(Sender)); }

void TSettingsForm::changeEvent(QEvent* E) {
  QDialog::changeEvent(E);
  // The user may have changed the default mail program in the desktop's settings meanwhile, so the
  // status is read again when the dialog becomes the active window.
  if (E->type() == QEvent::ActivationChange && isActiveWindow()) UpdateMailtoStatus();
}

// Each call builds a new dialog filled from the current Settings. exec returns when it is closed,
// and the dialog is then destroyed, so nothing of it stays behind for the next time.
void ShowSettings() {
  TSettingsForm F(MainForm);
  F.exec();
}
