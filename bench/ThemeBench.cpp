// ThemeBench.cpp — time per paint of the kit's flat buttons and menu items, offscreen, beside Qt's
// own push button and menu item (Fusion style) painting the same captions into the same image.
#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QElapsedTimer>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStyleFactory>
#include <QStyleOptionButton>
#include <QStyleOptionMenuItem>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "uSettings.h"
#include "uTheme.h"

namespace {

// Four timed loops go through one helper, and their medians are printed as times and as the ratio
// of the kit's time to Qt's. Buttons and menu actions are built before any clock starts, so
// creating them costs nothing in the results. The two sides of each comparison paint at the same
// size through one painter that stays open. The global Settings points at a local object from
// before the first widget until just before main returns.
constexpr int Count = 1000, Rounds = 7;

// The median of Rounds runs of Paint over all Count items, in microseconds per item.
double MicrosPerPaint(const std::function<void(int)>& Paint) {
  std::vector<double> Runs;
  for (int R = 0; R < Rounds; ++R) {
    QElapsedTimer T;
    T.start();
    for (int I = 0; I < Count; ++I) Paint(I);
    // A round of 50,000,000 ns is 50,000 us, which over 1000 items gives 50 us per paint.
    Runs.push_back(double(T.nsecsElapsed()) / 1000.0 / Count);
  }
  std::sort(Runs.begin(), Runs.end());
  // With seven sorted runs this is index 3, the middle one, so a single disturbed round does not
  // move the result.
  return Runs[Runs.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  // Qt picks its platform plugin while QApplication is constructed, so the variable has to be set
  // before that.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication App(argc, argv);
  TAppSettings Own;
  Settings = &Own;
  const char* Captions[] = {"Beantwoorden", "Allen beantwoorden", "Doorsturen", "Verwijderen", "Ophalen", "Postvak IN"};
  const char* Glyphs[] = {"↩", "↩", "↪", "🗑", "⟳", ""};

  QWidget Form;
  ThemeForm(&Form);
  auto* Column = new QVBoxLayout(&Form);
  std::vector<TFlatButton*> Buttons;
  for (int I = 0; I < Count; ++I) {
    auto* B = NewButton(Column, Captions[I % 6], Glyphs[I % 6], TFlatKind(I % 8), nullptr, 34);
    B->setFixedWidth(140);  // the picture each paint fills
    // The differing divisors mix the states: button 0 has all three, button 15 a drop-down and the
    // down state, button 7 only the badge.
    if (I % 5 == 0) B->SetDropDown(true);
    if (I % 7 == 0) B->SetBadge("12");
    if (I % 3 == 0) B->SetDown(true);
    Buttons.push_back(B);
  }
  QImage Img(140, 34, QImage::Format_ARGB32_Premultiplied);
  QPainter P(&Img);
  // One paint outside the timing loads the fonts and glyph caches for both sides.
  Buttons[0]->PaintTo(P);
  const double Flat = MicrosPerPaint([&](int I) { Buttons[size_t(I)]->PaintTo(P); });

  QStyle* Fusion = QStyleFactory::create("Fusion");
  QPushButton Push;
  Push.resize(140, 34);
  // The style option and its caption are built anew for each paint, so that work counts in Qt's
  // time.
  const double Qt = MicrosPerPaint([&](int I) {
    QStyleOptionButton O;
    O.initFrom(&Push);
    O.rect = QRect(0, 0, 140, 34);
    O.text = QString::fromUtf8(Captions[I % 6]);
    Fusion->drawControl(QStyle::CE_PushButton, &O, &P, &Push);
  });

  QMenu Menu;
  std::vector<QAction*> Items;
  for (int I = 0; I < Count; ++I) {
    QAction* A = NewMenuItem(&Menu, Captions[I % 6], nullptr, I % 9 == 0 ? 1001 : 0);
    // The local variable Qt does not hide the namespace here, because lookup before :: ignores
    // variables.
    if (I % 4 == 0) A->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    A->setCheckable(I % 6 == 0);
    A->setChecked(I % 6 == 0);
    Items.push_back(A);
  }
  QImage MImg(260, 30, QImage::Format_ARGB32_Premultiplied);
  QPainter MP(&MImg);
  MenuPainter().DrawItem(Items[0], MP, QRect(0, 0, 260, 30), 0);
  const double Ours = MicrosPerPaint([&](int I) {
    MenuPainter().DrawItem(Items[size_t(I)], MP, QRect(0, 0, 260, 30), I % 10 == 0 ? TOwnerDrawState(odSelected) : 0);
  });
  const double QtMenu = MicrosPerPaint([&](int I) {
    QStyleOptionMenuItem O;
    O.initFrom(&Menu);
    O.rect = QRect(0, 0, 260, 30);
    // Text after the tab is drawn as the shortcut; every fourth item has one, as in the kit's
    // menu.
    O.text = QString::fromUtf8(Captions[I % 6]) + (I % 4 == 0 ? QStringLiteral("\tCtrl+R") : QString());
    O.menuItemType = QStyleOptionMenuItem::Normal;
    O.checkType = I % 6 == 0 ? QStyleOptionMenuItem::NonExclusive : QStyleOptionMenuItem::NotCheckable;
    O.checked = I % 6 == 0;
    O.maxIconWidth = 0;
    O.reservedShortcutWidth = 60;
    Fusion->drawControl(QStyle::CE_MenuItem, &O, &MP, &Menu);
  });

  std::printf("%d paints each, median of %d rounds, offscreen\n", Count, Rounds);
  std::printf("flat button      %7.1f us/paint   Qt Fusion push button %7.1f us   ratio %.2f\n", Flat, Qt, Flat / Qt);
  std::printf("menu item        %7.1f us/paint   Qt Fusion menu item   %7.1f us   ratio %.2f\n", Ours, QtMenu,
              Ours / QtMenu);
  std::printf("target: flat button under 50 us: %s\n", Flat < 50 ? "met" : "NOT met");
  // Own dies when main returns, so the global must not keep its address.
  Settings = nullptr;
  delete Fusion;
  return 0;
}
