// uTheme_Menu.cpp — owner-drawn menus: the painter, the style that sizes items, and the binding.
#include <QApplication>
#include <QMenuBar>
#include <QPaintEvent>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>

#include "uLang.h"
#include "uTheme.h"
#include "uTheme_Internal.h"

namespace {

// Sizes and paints menus and menu bars in the kit's font and colours. ThemeMenu puts one shared
// proxy style on a menu and its sub-menus; Qt then asks that style for sizes and drawing, and the
// style hands each popup item, matched to its action, to TMenuPainter. Measuring and drawing share
// the font and the offsets, so a change to one needs the same change in the other. Colours are
// read from the settings at each paint, except the menu bar's palette, which is copied when
// ThemeMenu runs.
constexpr int ItemHeight = 30, SeparatorHeight = 9, SeparatorWidth = 40;

QFont MenuFont(bool Bold = false) {
  QFont F = UiFont(KitSettings().FontName, KitSettings().FontSize);
  F.setBold(Bold);
  return F;
}

// The caption and the shortcut's text form of an action ("Open\tCtrl+O" carries its own).
void SplitCaption(const QAction* A, QString& Caption, QString& Shortcut) {
  Caption = A->text();
  Shortcut.clear();
  const qsizetype Tab = Caption.indexOf(QLatin1Char('\t'));
  if (Tab >= 0) {
    Shortcut = Caption.mid(Tab + 1);
    Caption = Caption.left(Tab);
  }
  // Text after a tab wins over the action's own shortcut; with no tab, or nothing after it, the
  // action's shortcut is used in the interface language.
  if (Shortcut.isEmpty() && !A->shortcut().isEmpty()) Shortcut = ShortcutText(A->shortcut());
}

}  // namespace

QString ShortcutText(const QKeySequence& K) {
  struct TKeyName {
    const char* Portable;
    const char* Local[LANG_COUNT];  // nl, fr, en, de
  };
  static const TKeyName Names[] = {
      {"Ctrl", {"Ctrl", "Ctrl", "Ctrl", "Strg"}},     {"Shift", {"Shift", "Maj", "Shift", "Umschalt"}},
      {"Del", {"Del", "Suppr", "Del", "Entf"}},       {"Ins", {"Ins", "Inser", "Ins", "Einfg"}},
      {"Esc", {"Esc", "Échap", "Esc", "Esc"}},        {"PgUp", {"PgUp", "PgPréc", "PgUp", "Bild auf"}},
      {"PgDown", {"PgDown", "PgSuiv", "PgDown", "Bild ab"}}, {"Backspace", {"Backspace", "Retour", "Backspace", "Rücktaste"}},
  };
  // The index selects a column of Local, so a value outside the table falls back to English
  // instead of reading past the array.
  const int32_t L = CurLangIdx >= 0 && CurLangIdx < LANG_COUNT ? CurLangIdx : LANG_EN;
  QStringList Parts;
  for (int I = 0; I < K.count(); ++I) {
    // Portable text has the same English key names on every system, which the table relies on. In
    // German, Ctrl+Shift+Del becomes Strg+Umschalt+Entf; keys without a row keep their name.
    QStringList Keys = QKeySequence(K[I]).toString(QKeySequence::PortableText).split(QLatin1Char('+'));
    // A "+" key itself leaves an empty piece behind.
    for (QString& Key : Keys) {
      // The loop runs on after a match, so a translated name must not equal the Portable name of a
      // later row.
      for (const auto& N : Names)
        if (Key == QLatin1String(N.Portable)) Key = QString::fromUtf8(N.Local[L]);
    }
    Parts << Keys.join(QLatin1Char('+'));
  }
  return Parts.join(QStringLiteral(", "));
}

namespace {

int MeasureWidth(const QString& Caption, const QString& Shortcut) {
  const QFontMetrics FM(MenuFont());
  // The painter starts the caption at 48 and stops 8 short of the right edge, so 70 leaves 14
  // spare. With a shortcut, which ends 14 from the edge, the extra 24 makes the gap between the
  // two texts 32.
  int W = FM.horizontalAdvance(NoAmp(Caption)) + 70;
  if (!Shortcut.isEmpty()) W += FM.horizontalAdvance(Shortcut) + 24;
  return W;
}

}  // namespace

void TMenuPainter::MeasureItem(QAction* Sender, int& AWidth, int& AHeight) const {
  // Without an action both output values stay as the caller set them.
  if (!Sender) return;
  if (Sender->isSeparator()) {
    AWidth = SeparatorWidth;
    AHeight = SeparatorHeight;
    return;
  }
  QString Caption, Shortcut;
  SplitCaption(Sender, Caption, Shortcut);
  AWidth = MeasureWidth(Caption, Shortcut);
  AHeight = ItemHeight;
}

void TMenuPainter::DrawItem(QAction* Sender, QPainter& CV, const QRect& ARect, TOwnerDrawState AState) const {
  if (!Sender) return;
  const TThemeColors& C = KitColors();
  // R and B lie one past the last pixel, while QRect built from two points includes both corners;
  // hence the -1 in the rectangles below.
  const int L = ARect.left(), T = ARect.top(), R = ARect.right() + 1, B = ARect.bottom() + 1;
  const bool Sep = Sender->isSeparator();
  CV.save();
  CV.fillRect(ARect, ToQColor((AState & odSelected) && !Sep ? C.Selection : C.Toolbar));
  if (Sep) {
    UsePen(CV, C.Border);
    const int Y = (T + B) / 2;
    CV.drawLine(L + 8, Y, R - 8, Y);
    CV.restore();
    return;
  }
  CV.setFont(MenuFont(AState & odDefault));
  const TColor TextC = (AState & odDisabled) || !Sender->isEnabled() ? C.SubText : C.Text;
  if ((AState & odChecked) || Sender->isChecked()) {
    UsePen(CV, C.Accent);
    DrawTextIn(CV, QRect(QPoint(L + 6, T), QPoint(L + 28 - 1, B - 1)), QStringLiteral("✓"), taCenter, false, true);
  }
  // A negative label draws no dot and leaves its column empty; label 0, or a label without a
  // colour, draws a hollow ring.
  const int Label = LabelIndex(Sender);
  if (Label >= 0) {
    CV.setRenderHint(QPainter::Antialiasing, true);
    // The half pixel puts the one-pixel outline on whole pixels. The dot runs from T + 9.5 to T +
    // 20.5, centred in a 30-pixel item.
    const QRectF Dot(L + 30 + 0.5, T + 9 + 0.5, 11, 11);
    const TColor LC = Label == 0 ? clNone : LabelColor(Label);
    if (LC == clNone) {
      CV.setBrush(Qt::NoBrush);
      UsePen(CV, C.SubText);
    } else {
      UseBrush(CV, LC);
      UsePen(CV, LC);
    }
    CV.drawEllipse(Dot);
    CV.setBrush(Qt::SolidPattern);
    CV.setRenderHint(QPainter::Antialiasing, false);
  }
  QString Caption, Shortcut;
  SplitCaption(Sender, Caption, Shortcut);
  UsePen(CV, TextC);
  DrawTextIn(CV, QRect(QPoint(L + 48, T), QPoint(R - 8 - 1, B - 1)), NoAmp(Caption), taLeftJustify, true, true);
  if (!Shortcut.isEmpty()) {
    UsePen(CV, C.SubText);
    // An item that opens a sub-menu keeps its shortcut clear of the "›".
    const int ShortcutRight = Sender->menu() ? R - 24 : R - 14;
    DrawTextIn(CV, QRect(QPoint(L + 48, T), QPoint(ShortcutRight - 1, B - 1)), Shortcut, taRightJustify, false, true);
  }
  if (Sender->menu()) {
    UsePen(CV, C.SubText);
    DrawTextIn(CV, QRect(QPoint(R - 20, T), QPoint(R - 4 - 1, B - 1)), QStringLiteral("›"), taCenter, false, true);
  }
  CV.restore();
}

QWidget* PopupComponent(const QMenu* M) {
  // A missing property, or an object that is not a widget, gives null.
  return M ? qobject_cast<QWidget*>(M->property("tvPopupComponent").value<QObject*>()) : nullptr;
}

TMenuPainter& MenuPainter() {
  static TMenuPainter Painter;
  return Painter;
}

namespace {

// Gives menus the painter's item sizes, a plain frame, and hands each item to the painter with
// the action it belongs to (found by its place in the menu).
class TMenuStyle : public QProxyStyle {
  static void DrawMenuItem(const QStyleOption* O, QPainter* P, const QWidget* W) {
    const auto* MI = qstyleoption_cast<const QStyleOptionMenuItem*>(O);
    const auto* M = qobject_cast<const QMenu*>(W);
    if (!MI || !M) return;
    for (QAction* A : M->actions()) {
      // The style option carries no action, so the item's rectangle identifies it. Hidden actions
      // are passed over first, and if nothing matches, nothing is drawn.
      if (!A->isVisible() || M->actionGeometry(A) != MI->rect) continue;
      TOwnerDrawState S = 0;
      // A disabled item gets no highlight, even when the menu reports it as selected.
      if ((MI->state & State_Selected) && A->isEnabled()) S |= odSelected;
      if (!A->isEnabled()) S |= odDisabled;
      if (A->isChecked()) S |= odChecked;
      if (A == M->defaultAction()) S |= odDefault;
      MenuPainter().DrawItem(A, *P, MI->rect, S);
      return;
    }
  }

public:
  TMenuStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

  int pixelMetric(PixelMetric M, const QStyleOption* O, const QWidget* W) const override {
    switch (M) {
      // One pixel leaves room for the border that drawPrimitive draws.
      case PM_MenuPanelWidth: return 1;
      case PM_MenuHMargin: return 0;
      case PM_MenuVMargin: return 4;
      case PM_SubMenuOverlap: return 0;
      case PM_MenuBarPanelWidth: return 0;
      case PM_MenuBarItemSpacing: return 0;
      case PM_MenuBarHMargin: return 0;
      case PM_MenuBarVMargin: return 0;
      default: return QProxyStyle::pixelMetric(M, O, W);
    }
  }

  QSize sizeFromContents(ContentsType T, const QStyleOption* O, const QSize& S, const QWidget* W) const override {
    if (T == CT_MenuItem) {
      if (const auto* MI = qstyleoption_cast<const QStyleOptionMenuItem*>(O)) {
        if (MI->menuItemType == QStyleOptionMenuItem::Separator) return QSize(SeparatorWidth, SeparatorHeight);
        QString Caption = MI->text, Shortcut;
        const qsizetype Tab = Caption.indexOf(QLatin1Char('\t'));
        if (Tab >= 0) {
          Shortcut = Caption.mid(Tab + 1);
          Caption = Caption.left(Tab);
        }
        // The menu adds the widest shortcut in Qt's own words itself (its tab column); the painter
        // writes it in the interface language, which may be wider.
        const QFontMetrics FM(MenuFont());
        const int ShortcutW = Shortcut.isEmpty() ? 0 : FM.horizontalAdvance(Shortcut);
        const QString Local = Shortcut.isEmpty() ? Shortcut : ShortcutText(QKeySequence::fromString(Shortcut, QKeySequence::NativeText));
        const int ArrowW = MI->menuItemType == QStyleOptionMenuItem::SubMenu && !Local.isEmpty() ? 10 : 0;
        // With a caption of 60, "Ctrl+S" of 40 and "Strg+S" of 44, the full width is 198; 158 is
        // returned and the menu adds the 40 back. ArrowW makes up for the 10 pixels by which the
        // painter moves a sub-menu's shortcut left.
        return QSize(MeasureWidth(Caption, Local) - ShortcutW + ArrowW, ItemHeight);
      }
    }
    if (T == CT_MenuBarItem) {
      if (const auto* MI = qstyleoption_cast<const QStyleOptionMenuItem*>(O))
        return QSize(QFontMetrics(MenuFont()).horizontalAdvance(NoAmp(MI->text)) + 24, ItemHeight);
    }
    return QProxyStyle::sizeFromContents(T, O, S, W);
  }

  void drawPrimitive(PrimitiveElement E, const QStyleOption* O, QPainter* P, const QWidget* W) const override {
    if (E == PE_PanelMenu || E == PE_FrameMenu) {
      const TThemeColors& C = KitColors();
      // Only the panel is filled; the frame element adds just the border, so it cannot cover items
      // already painted.
      if (E == PE_PanelMenu) P->fillRect(O->rect, ToQColor(C.Toolbar));
      UsePen(*P, C.Border);
      P->setBrush(Qt::NoBrush);
      // A one-pixel pen draws a rectangle one pixel wider and higher than its size, so it is
      // shrunk to stay inside.
      P->drawRect(O->rect.adjusted(0, 0, -1, -1));
      return;
    }
    if (E == PE_PanelMenuBar) {
      P->fillRect(O->rect, ToQColor(KitColors().Toolbar));
      return;
    }
    QProxyStyle::drawPrimitive(E, O, P, W);
  }

  void drawControl(ControlElement E, const QStyleOption* O, QPainter* P, const QWidget* W) const override {
    const TThemeColors& C = KitColors();
    if (E == CE_MenuBarEmptyArea) {
      P->fillRect(O->rect, ToQColor(C.Toolbar));
      return;
    }
    if (E == CE_MenuBarItem) {
      if (const auto* MI = qstyleoption_cast<const QStyleOptionMenuItem*>(O)) {
        const bool Sel = (MI->state & State_Selected) || (MI->state & State_Sunken);
        P->fillRect(MI->rect, ToQColor(Sel ? C.Selection : C.Toolbar));
        P->setFont(MenuFont());
        UsePen(*P, MI->state & State_Enabled ? C.Text : C.SubText);
        DrawTextIn(*P, MI->rect, NoAmp(MI->text), taCenter, false, true);
        return;
      }
    }
    if (E == CE_MenuItem || E == CE_MenuEmptyArea || E == CE_MenuScroller || E == CE_MenuTearoff) {
      if (E == CE_MenuItem) {
        DrawMenuItem(O, P, W);
        return;
      }
      P->fillRect(O->rect, ToQColor(C.Toolbar));
      return;
    }
    QProxyStyle::drawControl(E, O, P, W);
  }
};

}  // namespace

// The application takes over the style it is given; menus of our own windows point at the same one.
QStyle* KitStyle() {
  // QApplication deletes its old style when given another. The QPointer then turns null and the
  // next call builds a new style, where a plain pointer would dangle.
  static QPointer<TMenuStyle> Style;
  if (!Style) {
    Style = new TMenuStyle();
    Style->setParent(qApp);
  }
  return Style;
}

namespace {

QStyle* MenuStyle() { return KitStyle(); }

}  // namespace

void ThemeMenuItem(QAction* Item) {
  if (Item && Item->menu()) ThemeMenu(Item->menu());
}

void ThemeMenu(QMenu* M) {
  if (!M) return;
  // Setting a style makes the widget polish itself again, so a menu that already has it is left
  // alone.
  if (M->style() != MenuStyle()) M->setStyle(MenuStyle());
  // The property keeps repeated calls from connecting the handler again, which would theme the
  // sub-menus several times at each opening.
  if (!M->property("tvThemed").toBool()) {
    M->setProperty("tvThemed", true);
    // Sub-menus added after this call are themed when the menu opens.
    QObject::connect(M, &QMenu::aboutToShow, M, [M] {
      for (QAction* A : M->actions()) ThemeMenuItem(A);
    });
  }
  // Sub-menus that exist now are themed at once, and ThemeMenuItem calls back here for each deeper
  // level.
  for (QAction* A : M->actions()) ThemeMenuItem(A);
}

void ThemeMenu(QMenuBar* M) {
  if (!M) return;
  if (M->style() != MenuStyle()) M->setStyle(MenuStyle());
  // These colours are copies, so after a colour change the menu bar needs this call again.
  QPalette P = M->palette();
  P.setColor(QPalette::Window, ToQColor(KitColors().Toolbar));
  P.setColor(QPalette::WindowText, ToQColor(KitColors().Text));
  M->setPalette(P);
  for (QAction* A : M->actions()) ThemeMenuItem(A);
  M->update();
}
