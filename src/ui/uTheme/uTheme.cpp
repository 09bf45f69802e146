// uTheme.cpp — colours, tags, docking, fonts, drawing helpers and the factories of the kit.
#include "uTheme.h"

#include <cmath>

#include <QEvent>
#include <QFontDatabase>
#include <QFontInfo>
#include <QHash>
#include <QLabel>
#include <QBoxLayout>
#include <QLayout>
#include <QMainWindow>
#include <QPointer>
#include <QRawFont>
#include <QSet>
#include <QVariant>
#include <vector>

#include "uTheme_Internal.h"

namespace {

const char* const RoleProp = "tvRole";
const char* const ItemProp = "tvItem";
const char* const LabelProp = "tvLabel";
const char* const ColorProp = "tvColor";
const char* const AlignProp = "tvAlign";

}  // namespace

const TAppSettings& KitSettings() {
  if (Settings) return *Settings;
  static const TAppSettings Defaults;
  return Defaults;
}

QColor ToQColor(TColor C) {
  if (C == clNone || C == clDefault || (C & 0xFF000000u)) return QColor();
  return QColor(int(C & 0xFF), int((C >> 8) & 0xFF), int((C >> 16) & 0xFF));
}

TColor FromQColor(const QColor& C) {
  if (!C.isValid()) return clNone;
  return RGB(uint8_t(C.red()), uint8_t(C.green()), uint8_t(C.blue()));
}

void UsePen(QPainter& CV, TColor C, qreal Width) {
  const QColor Q = ToQColor(C);
  if (!Q.isValid()) {
    CV.setPen(Qt::NoPen);
    return;
  }
  QPen P(Q);
  P.setWidthF(Width);
  CV.setPen(P);
}

void UseBrush(QPainter& CV, TColor C) {
  const QColor Q = ToQColor(C);
  if (Q.isValid())
    CV.setBrush(Q);
  else
    CV.setBrush(Qt::NoBrush);
}

void TextOut(QPainter& CV, int X, int Y, const QString& S) {
  const QFontMetrics FM(CV.font());
  CV.drawText(QPoint(X, Y + FM.ascent()), S);
}

// ---- Tags and colours ---------------------------------------------------------------------------

TColorRole Role(const QWidget* W) { return W ? TColorRole(W->property(RoleProp).toInt()) : crBackground; }
void SetRole(QWidget* W, TColorRole R) {
  if (W) W->setProperty(RoleProp, int(R));
}

int ItemId(const QObject* O) {
  const QVariant V = O ? O->property(ItemProp) : QVariant();
  return V.isValid() ? V.toInt() : -1;
}
void SetItemId(QObject* O, int Id) {
  if (O) O->setProperty(ItemProp, Id);
}

int LabelIndex(const QAction* A) {
  const QVariant V = A ? A->property(LabelProp) : QVariant();
  return V.isValid() ? V.toInt() : -1;
}
void SetLabelIndex(QAction* A, int Label) {
  if (A) A->setProperty(LabelProp, Label);
}

TColor ControlColor(const QWidget* W) {
  if (!W) return clDefault;
  const QVariant V = W->property(ColorProp);
  return V.isValid() ? TColor(V.toUInt()) : clDefault;
}

void SetControlColor(QWidget* W, TColor C) {
  if (!W) return;
  W->setProperty(ColorProp, uint(C));
  const QColor Q = ToQColor(C);
  if (!Q.isValid()) {
    W->setAutoFillBackground(false);
    return;
  }
  QPalette P = W->palette();
  P.setColor(QPalette::Window, Q);
  W->setPalette(P);
  W->setAutoFillBackground(true);
}

TColor ParentBackColor(const QWidget* W) {
  for (const QWidget* A = W ? W->parentWidget() : nullptr; A; A = A->parentWidget()) {
    const TColor C = ControlColor(A);
    if (C != clDefault && C != clNone) return C;
    if (A->isWindow()) break;
  }
  return KitColors().Background;
}

TColor RoleColor(TColorRole R) {
  const TThemeColors& C = KitColors();
  switch (R) {
    case crSidebar: return C.Sidebar;
    case crToolbar: return C.Toolbar;
    case crList: return C.ListBack;
    case crInput: return C.InputBack;
    case crBorder: return C.Border;
    default: return C.Background;
  }
}

TColor RoleTextColor(TColorRole R) {
  const TThemeColors& C = KitColors();
  switch (R) {
    case crSubtext: return C.SubText;
    case crAccent2: return C.Accent2;
    case crAccent: return C.Accent;
    default: return C.Text;
  }
}

int Brightness(TColor C) {
  const int R = C & 0xFF, G = (C >> 8) & 0xFF, B = (C >> 16) & 0xFF;
  return (299 * R + 587 * G + 114 * B) / 1000;
}

bool ThemeIsLight() { return Brightness(KitColors().Background) > 150; }

double RelativeLuminance(TColor C) {
  auto Lin = [](int V) {
    const double S = V / 255.0;
    return S <= 0.03928 ? S / 12.92 : std::pow((S + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * Lin(C & 0xFF) + 0.7152 * Lin((C >> 8) & 0xFF) + 0.0722 * Lin((C >> 16) & 0xFF);
}

double ContrastRatio(TColor A, TColor B) {
  const double LA = RelativeLuminance(A), LB = RelativeLuminance(B);
  return (std::max(LA, LB) + 0.05) / (std::min(LA, LB) + 0.05);
}

TColor TextOnFill(TColor Fill) {
  const TThemeColors& C = KitColors();
  // The theme's dark text: its Text on a light theme, its Background on a dark one.
  const TColor Dark = RelativeLuminance(C.Text) < RelativeLuminance(C.Background) ? C.Text : C.Background;
  return ContrastRatio(clWhite, Fill) >= ContrastRatio(Dark, Fill) ? clWhite : Dark;
}

TColor ReadableOn(TColor Fill, TColor Preferred, TColor Fallback) {
  return ContrastRatio(Preferred, Fill) >= 4.5 ? Preferred : Fallback;
}

QString NoAmp(const QString& S) {
  QString R = S;
  R.remove(QLatin1Char('&'));
  return R;
}

int BaseSize(const QFont& F) { return F.pointSize() > 0 ? F.pointSize() : KitSettings().FontSize; }

QPalette ThemePalette() {
  const TThemeColors& C = KitColors();
  const std::pair<QPalette::ColorRole, TColor> Roles[] = {
      {QPalette::Window, C.Background},     {QPalette::WindowText, C.Text},
      {QPalette::Base, C.InputBack},        {QPalette::AlternateBase, C.ListBack},
      {QPalette::Text, C.Text},             {QPalette::Button, C.Hover},
      {QPalette::ButtonText, C.Text},       {QPalette::BrightText, clWhite},
      {QPalette::Highlight, C.Selection},   {QPalette::HighlightedText, C.Text},
      {QPalette::ToolTipBase, C.Toolbar},   {QPalette::ToolTipText, C.Text},
      {QPalette::PlaceholderText, C.SubText}, {QPalette::Link, C.Accent2},
      {QPalette::LinkVisited, C.Accent2},   {QPalette::Light, Lighter(C.Border, 20)},
      {QPalette::Midlight, Lighter(C.Border, 10)}, {QPalette::Mid, C.Border},
      {QPalette::Dark, Lighter(C.Border, -20)},    {QPalette::Shadow, Lighter(C.Border, -45)},
  };
  QPalette P;
  for (const auto& [Role, Col] : Roles) P.setColor(QPalette::All, Role, ToQColor(Col));
  for (QPalette::ColorRole R : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    P.setColor(QPalette::Disabled, R, ToQColor(C.SubText));
  return P;
}

// ---- Docking ------------------------------------------------------------------------------------

namespace {

// Lays out the children docked with SetAlign: top and bottom strips keep their height, left and right
// columns their width, the client child takes what is left. Undocked children are not touched.
class TDockLayout : public QLayout {
public:
  explicit TDockLayout(QWidget* Parent) : QLayout(Parent) { setContentsMargins(0, 0, 0, 0); setSpacing(0); }
  ~TDockLayout() override {
    while (QLayoutItem* I = takeAt(0)) delete I;
  }
  void addItem(QLayoutItem* Item) override {
    FItems.push_back(Item);
    if (QWidget* W = Item->widget()) W->installEventFilter(this);
  }
  // A docked child resized by its owner (a taller toolbar, a dragged sidebar) moves its neighbours.
  bool eventFilter(QObject* O, QEvent* E) override {
    if (E->type() == QEvent::Resize && !FPlacing) {
      auto* W = qobject_cast<QWidget*>(O);
      if (W && Holds(W) && Align(W) != alClient && Align(W) != alNone) {
        FPlacing = true;
        setGeometry(parentWidget()->contentsRect());  // the parent's size now, also before a first layout pass
        FPlacing = false;
      }
    }
    return QLayout::eventFilter(O, E);
  }
  int count() const override { return int(FItems.size()); }
  QLayoutItem* itemAt(int I) const override { return I >= 0 && I < count() ? FItems[size_t(I)] : nullptr; }
  QLayoutItem* takeAt(int I) override {
    if (I < 0 || I >= count()) return nullptr;
    QLayoutItem* It = FItems[size_t(I)];
    FItems.erase(FItems.begin() + I);
    return It;
  }
  bool Holds(QWidget* W) const {
    for (auto* I : FItems)
      if (I->widget() == W) return true;
    return false;
  }
  QSize sizeHint() const override { return Extent(false); }
  QSize minimumSize() const override { return Extent(true); }
  void setGeometry(const QRect& R) override {
    QLayout::setGeometry(R);
    const bool Was = FPlacing;
    FPlacing = true;
    QRect Free = R.marginsRemoved(contentsMargins());
    for (TAlign Side : {alTop, alBottom, alLeft, alRight, alClient})
      for (QLayoutItem* I : FItems) {
        QWidget* W = I->widget();
        if (!W || W->isHidden() || Align(W) != Side) continue;
        QRect G;
        switch (Side) {
          case alTop: G = QRect(Free.left(), Free.top(), Free.width(), W->height());
            Free.setTop(Free.top() + W->height()); break;
          case alBottom: G = QRect(Free.left(), Free.bottom() + 1 - W->height(), Free.width(), W->height());
            Free.setBottom(Free.bottom() - W->height()); break;
          case alLeft: G = QRect(Free.left(), Free.top(), W->width(), Free.height());
            Free.setLeft(Free.left() + W->width()); break;
          case alRight: G = QRect(Free.right() + 1 - W->width(), Free.top(), W->width(), Free.height());
            Free.setRight(Free.right() - W->width()); break;
          default: G = Free; break;
        }
        if (G.width() < 0) G.setWidth(0);
        if (G.height() < 0) G.setHeight(0);
        W->setGeometry(G);
      }
    FPlacing = Was;
  }

private:
  QSize Extent(bool Minimum) const {
    int W = 0, H = 0, CW = 0, CH = 0;
    for (QLayoutItem* I : FItems) {
      QWidget* C = I->widget();
      if (!C || C->isHidden()) continue;
      switch (Align(C)) {
        case alTop: case alBottom: H += C->height(); break;
        case alLeft: case alRight: W += C->width(); break;
        case alClient: {
          const QSize S = Minimum ? C->minimumSizeHint() : C->sizeHint();
          CW = std::max(CW, S.width());
          CH = std::max(CH, S.height());
          break;
        }
        default: break;
      }
    }
    const QMargins M = contentsMargins();
    return QSize(W + std::max(CW, 0) + M.left() + M.right(), H + std::max(CH, 0) + M.top() + M.bottom());
  }
  std::vector<QLayoutItem*> FItems;
  bool FPlacing = false;  // our own geometry changes are not an owner's resize
};

TDockLayout* DockOf(QWidget* Parent, bool Create) {
  if (!Parent) return nullptr;
  if (auto* D = dynamic_cast<TDockLayout*>(Parent->layout())) return D;
  if (!Create || Parent->layout()) return nullptr;  // a parent with a layout of its own stays as it is
  return new TDockLayout(Parent);
}

}  // namespace

QWidget* DockHost(QWidget* P) {
  auto* Main = qobject_cast<QMainWindow*>(P);
  if (!Main) return P;
  if (!Main->centralWidget()) {
    auto* Client = new TPanel(Main);
    Client->setObjectName("DockClient");
    Main->setCentralWidget(Client);
  }
  return Main->centralWidget();
}

void SetAlign(QWidget* W, TAlign A) {
  if (!W) return;
  if (A != alNone && qobject_cast<QMainWindow*>(W->parentWidget())) W->setParent(DockHost(W->parentWidget()));
  W->setProperty(AlignProp, int(A));
  TDockLayout* D = DockOf(W->parentWidget(), A != alNone);
  if (!D) return;
  if (A == alNone) {
    D->removeWidget(W);
  } else if (!D->Holds(W)) {
    D->addWidget(W);
  }
  D->invalidate();
  D->activate();
}

TAlign Align(const QWidget* W) { return W ? TAlign(W->property(AlignProp).toInt()) : alNone; }

void SetPadding(QWidget* W, int Left, int Top, int Right, int Bottom) {
  if (TDockLayout* D = DockOf(W, true)) D->setContentsMargins(Left, Top, Right, Bottom);
}

TPanel::TPanel(QWidget* Parent) : QWidget(Parent) {}

TPaintBox::TPaintBox(QWidget* Parent) : QWidget(Parent) {}

void TPaintBox::paintEvent(QPaintEvent*) {
  if (!OnPaint) return;
  QPainter P(this);
  OnPaint(this, P);
}

// ---- Fonts --------------------------------------------------------------------------------------

namespace {

bool FamilyInstalled(const QString& Name) {
  static QSet<QString> Families;
  if (Families.isEmpty())
    for (const QString& F : QFontDatabase::families()) Families.insert(F.toLower());
  return Families.contains(Name.toLower());
}

QString DesktopSans() {
  static QString Sans;
  if (Sans.isEmpty()) {
    Sans = QFontInfo(QFontDatabase::systemFont(QFontDatabase::GeneralFont)).family();
    if (Sans.isEmpty()) Sans = QStringLiteral("Sans Serif");
  }
  return Sans;
}

const QString EmojiFamily = QStringLiteral("Noto Color Emoji");

bool IsDefaultName(const QString& N) { return N.isEmpty() || N.compare(QLatin1String("default"), Qt::CaseInsensitive) == 0; }

}  // namespace

QFont UiFont(const std::string& Name, int SizePt) {
  QString N = QString::fromStdString(Name);
  if (IsDefaultName(N)) N = QString::fromStdString(KitSettings().FontName);
  if (!FamilyInstalled(N)) N = DesktopSans();
  QFont F(N);
  F.setFamilies({N, EmojiFamily});
  F.setPointSize(SizePt > 0 ? SizePt : std::max(1, KitSettings().FontSize));
  return F;
}

QStringList GlyphFamilies() {
  // Resolved once per icon font name: which families are installed does not change while we run.
  static std::string For;
  static QStringList Cached;
  if (!Cached.isEmpty() && For == KitSettings().IconFontName) return Cached;
  For = KitSettings().IconFontName;
  QStringList& L = Cached;
  L.clear();
  const QString Icon = QString::fromStdString(For);
  if (!Icon.isEmpty() && FamilyInstalled(Icon)) L << Icon;
  // Monochrome symbol fonts first, so glyphs take the colour they are drawn in.
  for (const char* F : {"Noto Sans Symbols2", "Noto Sans Symbols", "Symbola"})
    if (FamilyInstalled(QString::fromLatin1(F)) && !L.contains(QString::fromLatin1(F))) L << QString::fromLatin1(F);
  L << EmojiFamily << DesktopSans();
  return L;
}

QFont GlyphFont(int SizePt) {
  const QStringList L = GlyphFamilies();
  QFont F(L.first());
  F.setFamilies(L);
  F.setPointSize(SizePt > 0 ? SizePt : std::max(1, KitSettings().FontSize + 2));
  return F;
}

bool GlyphsRender(const QString& S) {
  QHash<QString, QRawFont> Raw;  // not kept: font engines must not outlive the application
  const QStringList L = GlyphFamilies();
  for (char32_t U : S.toUcs4()) {
    // Joiners, variation selectors and the keycap mark shape their neighbours; they have no glyph.
    if (U == 0x200D || U == 0xFE0E || U == 0xFE0F || U == 0x20E3 || U == ' ') continue;
    bool Found = false;
    for (const QString& Fam : L) {
      auto It = Raw.find(Fam);
      if (It == Raw.end()) It = Raw.insert(Fam, QRawFont::fromFont(QFont(Fam)));
      // fromFont falls back to another family when Fam is missing: only trust the one asked for.
      if (It->isValid() && It->familyName().compare(Fam, Qt::CaseInsensitive) == 0 && It->supportsCharacter(U)) {
        Found = true;
        break;
      }
    }
    if (!Found) return false;
  }
  return true;
}

const QStringList& ProgramGlyphs() {
  static const QStringList Glyphs = [] {
    QStringList L;
    for (const char* G : {"✚", "⟳", "↩", "↪", "🗑", "⚑", "◆", "📁", "✉", "⚙", "🔍", "👤", "📇", "📤", "📥", "⇩",
                          "⚠", "✏", "➤", "◉", "✕", "✎", "☑", "☐", "↺", "■", "▾", "▸", "›", "✓", "✗", "🌐",
                          "🛡", "☀", "🌙", "🖨", "⋯", "📎", "●", "❗", "🖊", "⚡", "🖼", "😊", "👁", "🖌", "🏷",
                          "≡", "☰", "+", "➜", "─", "•", "❤", "⭐", "→", "↗", "📂", "📖", "🎨"})
      L << QString::fromUtf8(G);
    return L;
  }();
  return Glyphs;
}

void FixFont(QFont& F) {
  if (F.pointSize() < 1 && F.pixelSize() < 1) F.setPointSize(std::max(1, KitSettings().FontSize));
  if (IsDefaultName(F.family())) {
    const QFont U = UiFont();
    F.setFamilies(U.families());
  }
}

// ---- Drawing helpers ----------------------------------------------------------------------------

void FillRound(QPainter& CV, const QRect& R, int Radius, TColor Fill, TColor Border) {
  CV.save();
  UseBrush(CV, Fill);
  UsePen(CV, Border == clNone ? Fill : Border);
  const bool Round = Radius > 0 && (!Settings || Settings->RoundedButtons);
  if (Round) {
    CV.setRenderHint(QPainter::Antialiasing, true);
    const qreal Rad = Radius / 2.0;
    CV.drawRoundedRect(QRectF(R).adjusted(0.5, 0.5, -0.5, -0.5), Rad, Rad);
  } else {
    CV.setRenderHint(QPainter::Antialiasing, false);
    CV.drawRect(R.adjusted(0, 0, -1, -1));
  }
  CV.restore();
}

void DrawAvatar(QPainter& CV, const QRect& R, const QString& Txt, TColor Col) {
  CV.save();
  CV.setRenderHint(QPainter::Antialiasing, true);
  UseBrush(CV, Col);
  UsePen(CV, Col);
  CV.drawEllipse(QRectF(R).adjusted(0.5, 0.5, -0.5, -0.5));
  CV.setBrush(Qt::NoBrush);
  QFont F = CV.font();
  F.setBold(true);
  CV.setFont(F);
  // White or the theme's dark text, whichever reads better on the account colour.
  CV.setPen(ToQColor(TextOnFill(Col)));
  const QFontMetrics FM(F);
  const int TW = FM.horizontalAdvance(Txt), TH = FM.height();
  TextOut(CV, R.left() + (R.width() - TW) / 2, R.top() + (R.height() - TH) / 2, Txt);
  CV.restore();
  QFont Normal = CV.font();
  Normal.setBold(false);
  CV.setFont(Normal);
}

void DrawTextIn(QPainter& CV, const QRect& R, const QString& S, THAlign HAlign, bool Ellipsis, bool VCenter) {
  if (R.width() <= 0 || R.height() <= 0 || S.isEmpty()) return;
  CV.save();
  CV.setBrush(Qt::NoBrush);
  CV.setClipRect(R, Qt::IntersectClip);
  const QFontMetrics FM(CV.font());
  QString T = S;
  T.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
  if (Ellipsis) T = FM.elidedText(T, Qt::ElideRight, R.width());
  int Flags = Qt::TextSingleLine;
  Flags |= HAlign == taRightJustify ? Qt::AlignRight : HAlign == taCenter ? Qt::AlignHCenter : Qt::AlignLeft;
  Flags |= VCenter ? Qt::AlignVCenter : Qt::AlignTop;
  CV.drawText(R, Flags, T);
  CV.restore();
}

void DrawFocusRing(QPainter& CV, const QRect& R, int Radius) {
  CV.save();
  CV.setRenderHint(QPainter::Antialiasing, true);
  CV.setBrush(Qt::NoBrush);
  UsePen(CV, KitColors().Accent2, 2.0);
  const QRectF F = QRectF(R).adjusted(1, 1, -1, -1);
  if (Radius > 0 && KitSettings().RoundedButtons)
    CV.drawRoundedRect(F, Radius / 2.0, Radius / 2.0);
  else
    CV.drawRect(F);
  CV.restore();
}

// ---- Factories ----------------------------------------------------------------------------------

TPanel* NewPanel(QWidget* AParent, TAlign AAlign, int ASize, TColorRole ARole) {
  auto* P = new TPanel(AAlign == alNone ? AParent : DockHost(AParent));
  SetRole(P, ARole);
  SetControlColor(P, RoleColor(ARole));
  QPalette Pal = P->palette();
  Pal.setColor(QPalette::WindowText, ToQColor(KitColors().Text));
  P->setPalette(Pal);
  if (AAlign == alTop || AAlign == alBottom)
    P->resize(P->width(), ASize);
  else if (AAlign == alLeft || AAlign == alRight)
    P->resize(ASize, P->height());
  SetAlign(P, AAlign);
  if (P->parentWidget()) P->show();  // an unplaced control must not become a window of its own
  return P;
}

TLabel::TLabel(QWidget* Parent) : QLabel(Parent) {
  setTextFormat(Qt::PlainText);  // captions carry mail data: never markup
}

void TLabel::SetCaption(const TUiText& S) {
  setText(S);
  if (AutoSize) adjustSize();
}

void TLabel::changeEvent(QEvent* E) {
  QLabel::changeEvent(E);
  if (E->type() == QEvent::FontChange && AutoSize) adjustSize();
}

QAction* NewMenuItem(QObject* AOwner, const TUiText& Cap, TNotifyEvent AOnClick, int AId) {
  auto* A = new QAction(Cap, AOwner);
  if (AId >= 0) SetItemId(A, AId);
  if (AOnClick) QObject::connect(A, &QAction::triggered, A, [A, F = std::move(AOnClick)] { F(A); });
  return A;
}

// ---- Factories into layouts ---------------------------------------------------------------------

namespace {

template <class W> W* AddTo(QLayout* L, W* Widget) {
  if (L) L->addWidget(Widget);
  return Widget;
}

QWidget* LayoutParent(QLayout* L) { return L ? L->parentWidget() : nullptr; }

// A transparent plain-text label in Parent, coloured by the label column of ARole, as large as its text.
TLabel* MakeLabel(QWidget* Parent, const TUiText& Cap, TColorRole ARole) {
  auto* L = new TLabel(Parent);
  L->setText(Cap);
  SetRole(L, ARole);
  L->setAutoFillBackground(false);
  QPalette Pal = L->palette();
  Pal.setColor(QPalette::WindowText, ToQColor(RoleTextColor(ARole)));
  L->setPalette(Pal);
  L->adjustSize();
  if (Parent) L->show();
  return L;
}

}  // namespace

TLabel* NewLabel(QLayout* L, const TUiText& Cap, TColorRole ARole) { return AddTo(L, MakeLabel(LayoutParent(L), Cap, ARole)); }

TLabel* NewTitleLabel(QLayout* L, const TUiText& Cap, TColorRole ARole, int SizeUp) {
  TLabel* Lbl = MakeLabel(LayoutParent(L), Cap, ARole);
  QFont F = UiFont(KitSettings().FontName, KitSettings().FontSize + SizeUp);
  F.setBold(true);
  Lbl->setFont(F);
  Lbl->adjustSize();
  return AddTo(L, Lbl);
}

TLabel* NewNote(QLayout* L, const TUiText& Cap, TColorRole ARole) {
  TLabel* Lbl = MakeLabel(LayoutParent(L), Cap, ARole);
  Lbl->AutoSize = false;
  Lbl->setWordWrap(true);
  Lbl->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
  return AddTo(L, Lbl);
}

TFlatButton* NewButton(QLayout* L, const TUiText& Cap, const TUiText& AGlyph, TFlatKind AKind, TNotifyEvent AOnClick,
                       int DefaultPx, int MinWidth) {
  auto* B = new TFlatButton(LayoutParent(L));
  B->SetCaption(Cap);
  B->SetGlyph(AGlyph);
  B->SetKind(AKind);
  B->OnClick = std::move(AOnClick);
  B->resize(B->width(), ControlHeight(DefaultPx));
  B->FitWidth(0);
  B->SetDefaultHeight(DefaultPx);
  B->setMinimumWidth(std::max(MinWidth, 0));
  B->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
  if (B->parentWidget()) B->show();
  return AddTo(L, B);
}

TFlatButton* NewButton(QLayout* L, QAction* A, TFlatKind AKind, int DefaultPx, int MinWidth) {
  TFlatButton* B = NewButton(L, QString(), QString(), AKind, nullptr, DefaultPx, MinWidth);
  B->SetAction(A);
  return B;
}

TPanel* NewDivider(QLayout* L, int LengthPx) {
  TPanel* D = NewPanel(LayoutParent(L), alNone, 0, crBorder);
  const auto* Box = qobject_cast<QBoxLayout*>(L);
  const bool Vertical = Box && (Box->direction() == QBoxLayout::LeftToRight || Box->direction() == QBoxLayout::RightToLeft);
  if (Vertical)
    D->setFixedSize(1, FontScaled(LengthPx));
  else
    D->setFixedHeight(1);
  if (L) L->addWidget(D);
  if (Vertical && L) L->setAlignment(D, Qt::AlignVCenter);
  return D;
}

TToggleSwitch* NewSwitch(QLayout* L, const TUiText& Cap, const char* Name) {
  auto* S = new TToggleSwitch(LayoutParent(L));
  S->SetCaption(Cap);
  S->setFixedHeight(FontScaled(28));
  S->setMinimumWidth(static_cast<QWidget*>(S)->sizeHint().width());  // the whole caption
  S->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  S->setObjectName(Name);
  if (L) L->addWidget(S);
  return S;
}

TFlatCombo* NewCombo(QLayout* L, const TUiText& Cap, const QStringList& Items, const char* Name, int MinWidthPx,
                     int HeightPx) {
  auto* C = new TFlatCombo(LayoutParent(L));
  C->SetItems(Items);
  int Widest = 0;
  for (int I = 0; I < Items.size(); ++I) {
    C->SetItemIndex(I);
    Widest = std::max(Widest, C->ContentWidth());
  }
  C->SetItemIndex(0);
  C->setFixedSize(std::max(FontScaled(MinWidthPx), Widest + 8), ControlHeight(HeightPx));
  C->setObjectName(Name);
  C->setAccessibleName(Cap.S);
  if (L) L->addWidget(C);
  return C;
}

// ---- Sizes that follow the font -----------------------------------------------------------------

// Paint code asks for this per row: measured once per font name and size.
int UiLineHeight(int SizePt) {
  static QHash<QString, int> Heights;
  const QString Key = QString::fromStdString(KitSettings().FontName) + QLatin1Char('|') + QString::number(SizePt);
  const auto It = Heights.constFind(Key);
  if (It != Heights.constEnd()) return *It;
  const int H = QFontMetrics(UiFont(KitSettings().FontName, SizePt)).height();
  Heights.insert(Key, H);
  return H;
}

int FontScaled(int DefaultPx) {
  const int Base = UiLineHeight(10), Now = UiLineHeight(std::max(1, KitSettings().FontSize));
  if (Base <= 0 || Now <= Base) return DefaultPx;
  return (DefaultPx * Now + Base / 2) / Base;
}

int ControlHeight(int DefaultPx) { return std::max(FontScaled(DefaultPx), UiLineHeight(std::max(1, KitSettings().FontSize)) + 12); }
