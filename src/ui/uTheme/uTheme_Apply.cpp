// uTheme_Apply.cpp — re-colouring a window and its children after a theme change.
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextEdit>
#include <QToolTip>
#include <QTreeView>

#include "uTheme.h"
#include "uTheme_Internal.h"
#include "uWinDark.h"

namespace {

// Recolours widgets that already exist. ThemeForm does one window: it brings the application's
// style, palette and fonts up to date, colours the window itself, walks its children with
// ApplyTheme and ends with the title bar. ApplyTheme picks colours for each child by class and
// role, then goes into that child's own children. The back colour SetColors gives a widget is also
// kept in its tvColor property, as TInputBox does for what stands on it.
void SetColors(QWidget* W, TColor Back, TColor Fore) {
  QPalette P = W->palette();
  const QColor B = ToQColor(Back), F = ToQColor(Fore);
  for (QPalette::ColorRole R : {QPalette::Base, QPalette::Window}) P.setColor(R, B);
  for (QPalette::ColorRole R : {QPalette::Text, QPalette::WindowText}) P.setColor(R, F);
  P.setColor(QPalette::PlaceholderText, ToQColor(KitColors().SubText));
  P.setColor(QPalette::Highlight, ToQColor(KitColors().Selection));
  P.setColor(QPalette::HighlightedText, ToQColor(KitColors().Text));
  W->setPalette(P);
  W->setProperty("tvColor", uint(Back));
}

// Changes WindowText alone, on a copy of the current palette, so the other colours stay.
void SetTextColor(QWidget* W, TColor Fore) {
  QPalette P = W->palette();
  P.setColor(QPalette::WindowText, ToQColor(Fore));
  W->setPalette(P);
}

bool IsEditLike(QWidget* C) {
  return qobject_cast<QLineEdit*>(C) || qobject_cast<QTextEdit*>(C) || qobject_cast<QPlainTextEdit*>(C) ||
         qobject_cast<QComboBox*>(C) || qobject_cast<QAbstractItemView*>(C);
}

// One child by the first rule that matches its kind.
void ThemeOne(QWidget* C) {
  const TThemeColors& K = KitColors();
  if (auto* Box = qobject_cast<TInputBox*>(C)) {
    Box->ApplyColors();
  } else if (qobject_cast<TFlatButton*>(C) || qobject_cast<TToggleSwitch*>(C)) {
    // Both read KitColors() while painting, so a repaint is enough.
    C->update();
  } else if (qobject_cast<TPanel*>(C)) {
    SetControlColor(C, RoleColor(Role(C)));
    SetTextColor(C, K.Text);
  } else if (auto* SB = qobject_cast<QScrollArea*>(C)) {
    SetControlColor(SB, RoleColor(Role(C)));
    // The viewport is a widget of its own that covers the area, so it needs the colour as well.
    SetControlColor(SB->viewport(), RoleColor(Role(C)));
  } else if (qobject_cast<QLabel*>(C)) {
    SetTextColor(C, RoleTextColor(Role(C)));
  } else if (qobject_cast<QTreeView*>(C)) {
    // A tree is also a QAbstractItemView, so this branch must stay above IsEditLike, which would
    // give it InputBack instead of Sidebar.
    SetColors(C, K.Sidebar, K.Text);
    DarkScrollBars(C);
  } else if (IsEditLike(C)) {
    SetColors(C, K.InputBack, K.Text);
    if (qobject_cast<QAbstractItemView*>(C) || qobject_cast<QTextEdit*>(C) || qobject_cast<QPlainTextEdit*>(C))
      DarkScrollBars(C);
  } else if (qobject_cast<TPaintBox*>(C)) {
    C->update();
  } else if (auto* Bar = qobject_cast<QMenuBar*>(C)) {
    ThemeMenu(Bar);
  }
}

}  // namespace

void ApplyTheme(QWidget* Root) {
  if (!Root) return;
  for (QObject* O : Root->children()) {
    auto* C = qobject_cast<QWidget*>(O);
    if (!C || C->isWindow()) continue;  // dialogs and menus are themed as their own windows
    // Skips the whole subtree, since the recursion below is passed over too.
    if (Role(C) == crKeep) continue;
    ThemeOne(C);
    ApplyTheme(C);
  }
}

void ThemeApplication() {
  if (!qApp) return;
  if (QApplication::style() != KitStyle()) QApplication::setStyle(KitStyle());
  const QPalette Pal = ThemePalette();
  const QFont Font = UiFont(KitSettings().FontName, KitSettings().FontSize);
  // Set only on a difference: an application-wide palette or font makes Qt notify the existing
  // widgets, and ThemeForm comes through here for each window.
  if (QApplication::palette() != Pal) QApplication::setPalette(Pal);
  if (QApplication::font() != Font) QApplication::setFont(Font);
  // Tooltips keep the palette they first took unless told.
  if (QToolTip::palette() != Pal) QToolTip::setPalette(Pal);
  if (QToolTip::font() != Font) QToolTip::setFont(Font);
}

void ThemeForm(QWidget* F) {
  if (!F) return;
  ThemeApplication();
  const QPalette Pal = ThemePalette();
  const QFont Font = UiFont(KitSettings().FontName, KitSettings().FontSize);
  F->setPalette(Pal);
  SetControlColor(F, KitColors().Background);
  F->setFont(Font);
  ApplyTheme(F);
  DarkTitleBar(F);
  F->update();
}

void DarkTitleBar(QWidget* F) {
  if (!F || ThemeIsLight()) return;
  WinDarkTitleBar(F->window(), KitColors().Toolbar);
}

// In a light theme a bar with WA_SetPalette holds a palette of its own; a default QPalette sets no
// role and so clears that flag.
void DarkScrollBars(QWidget* C) {
  if (!C) return;
  if (!ThemeIsLight()) return WinDarkScrollBars(C);
  // Back from a dark theme: the bars follow their parent's palette again.
  for (QScrollBar* B : C->findChildren<QScrollBar*>())
    if (B->testAttribute(Qt::WA_SetPalette)) B->setPalette(QPalette());
}
