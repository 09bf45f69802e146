// The themed kit paints the theme's colours in every state, re-reads them after a theme change,
// routes clicks between a split button's two parts and keeps menus free of accelerator marks.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QDialog>
#include <QApplication>
#include <QEnterEvent>
#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QToolTip>
#include <QStatusBar>
#include <QTest>
#include <QTreeWidget>

#include "uLang.h"
#include "uSettings.h"
#include "uTheme.h"
#include "uTheme_Commands.h"

namespace {

// A private Settings for one test, in the named preset.
struct TThemeGuard {
  // Initialised before the constructor's body runs, so it still holds the pointer from before the
  // swap.
  TAppSettings* Old = Settings;
  // Settings points into this object while the guard lives. Declare the guard before the widgets:
  // locals are destroyed in reverse order, so the widgets go while their settings still exist.
  TAppSettings Mine;
  explicit TThemeGuard(const char* Preset) {
    Mine.ThemeName = Preset;
    Mine.Colors = ThemePreset(Preset);
    Settings = &Mine;
  }
  // Changes the settings in place and keeps the other fields, such as RoundedButtons. It repaints
  // nothing: palettes follow only after ThemeForm or ThemeApplication.
  void Use(const char* Preset) {
    Mine.ThemeName = Preset;
    Mine.Colors = ThemePreset(Preset);
  }
  // Puts back the pointer found at the start, so guards may follow each other in a loop or nest.
  ~TThemeGuard() { Settings = Old; }
};

QColor Q(TColor C) { return ToQColor(C); }

// Draws a control into an image by its own PaintTo, without showing a window. The black ground
// makes a place the control leaves unpainted stand out, and RGB32 has no alpha, so colours compare
// exactly.
template <class TControl>
QImage Paint(TControl& C) {
  QImage Img(C.size(), QImage::Format_RGB32);
  Img.fill(Qt::black);
  QPainter P(&Img);
  C.PaintTo(P);
  return Img;
}

// Sends the enter or leave event straight to the widget; the real mouse pointer plays no part and
// the widget need not be visible.
void Hover(QWidget* W, bool On) {
  if (On) {
    QEnterEvent E(QPointF(5, 5), QPointF(5, 5), W->mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(W, &E);
  } else {
    QEvent E(QEvent::Leave);
    QApplication::sendEvent(W, &E);
  }
}

// The buttons argument is the state after the event: left held on a press, none on a release.
// Without a matching release the widget stays pressed, which the state table below relies on.
void Press(QWidget* W, bool Down, QPoint At = QPoint(5, 5)) {
  QMouseEvent E(Down ? QEvent::MouseButtonPress : QEvent::MouseButtonRelease, QPointF(At), W->mapToGlobal(QPointF(At)),
                Qt::LeftButton, Down ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(W, &E);
}

// Both events are handled before this returns, so a test can check its counters on the next line.
void Click(QWidget* W, QPoint At) {
  Press(W, true, At);
  Press(W, false, At);
}

// Each channel may differ by Tolerance on its own. Zero asks for the exact colour, as for fills;
// text needs some slack, since antialiasing blends its strokes with the ground.
bool HasColor(const QImage& Img, const QColor& C, int Tolerance = 0) {
  for (int Y = 0; Y < Img.height(); ++Y)
    for (int X = 0; X < Img.width(); ++X) {
      const QColor P = Img.pixelColor(X, Y);
      if (std::abs(P.red() - C.red()) <= Tolerance && std::abs(P.green() - C.green()) <= Tolerance &&
          std::abs(P.blue() - C.blue()) <= Tolerance)
        return true;
    }
  return false;
}

// stPressed is a mouse button held on the control, stDown the lasting state set by SetDown. They
// are separate because a ghost button paints them differently.
enum TState { stNormal, stHover, stPressed, stDown, stDisabled };

}  // namespace

// Fill at the left edge (no text there), border at the very edge, for every kind and state.
TEST(FlatButton, PaintsTheThemesColoursInEveryState) {
  for (const char* Preset : {"Nachtblauw", "Licht"}) {
    TThemeGuard G(Preset);
    const TThemeColors& C = Settings->Colors;
    // The parent's colour. Ghost, tab and link buttons at rest let it show, and disabled strong
    // fills are blended with it.
    const TColor Bg = C.Sidebar;
    struct {
      TFlatKind Kind;
      TState State;
      TColor Fill, Border;  // Border clNone: the fill reaches the edge
    } Cases[] = {
        {fbNormal, stNormal, C.Hover, C.Border},
        {fbNormal, stHover, Lighter(C.Hover, 8), C.Border},
        {fbNormal, stPressed, C.Selection, C.Border},
        {fbNormal, stDown, C.Selection, C.Border},
        {fbNormal, stDisabled, C.Hover, C.Border},
        {fbAccent, stNormal, C.Accent, clNone},
        {fbAccent, stHover, Lighter(C.Accent, 12), clNone},
        {fbAccent, stPressed, Lighter(C.Accent, -12), clNone},
        {fbAccent, stDisabled, Blend(C.Accent, Bg, 55), clNone},
        {fbGhost, stNormal, Bg, clNone},
        {fbGhost, stHover, C.Hover, clNone},
        {fbGhost, stDown, C.Selection, clNone},
        {fbGhost, stPressed, Lighter(C.Selection, -10), clNone},
        {fbNav, stDown, C.Selection, clNone},
        {fbLink, stHover, Bg, clNone},
        {fbDanger, stNormal, C.Danger, clNone},
        {fbDanger, stHover, Lighter(C.Danger, 12), clNone},
        {fbDanger, stDisabled, Blend(C.Danger, Bg, 55), clNone},
        {fbTab, stNormal, Bg, clNone},
        {fbTab, stHover, C.Hover, clNone},
        {fbSwatch, stNormal, RGB(10, 200, 30), C.Border},
        {fbSwatch, stHover, RGB(10, 200, 30), C.Text},
    };
    for (const auto& K : Cases) {
      // A fresh parent and button for each row, so no hover or press carries over. The parent is
      // declared first: the button is destroyed before it and takes itself off its list of
      // children, so it is not deleted twice.
      TPanel Parent;
      SetControlColor(&Parent, Bg);
      TFlatButton B(&Parent);
      B.SetCaption("Open");
      B.SetKind(K.Kind);
      B.SetSwatchColor(RGB(10, 200, 30));
      if (K.State == stHover) Hover(&B, true);
      if (K.State == stPressed) Press(&B, true);
      if (K.State == stDown) B.SetDown(true);
      if (K.State == stDisabled) B.setEnabled(false);
      const QImage Img = Paint(B);
      // Half the height keeps both samples away from the rounded corners. Column 0 is the border;
      // column 4 lies inside it and left of the caption.
      const int Mid = B.height() / 2;
      const std::string What = std::string(Preset) + " kind " + std::to_string(K.Kind) + " state " + std::to_string(K.State);
      EXPECT_EQ(Img.pixelColor(4, Mid), Q(K.Fill)) << What;
      EXPECT_EQ(Img.pixelColor(0, Mid), Q(K.Border == clNone ? K.Fill : K.Border)) << What;
    }
  }
}

TEST(FlatButton, CaptionAndTabUnderlineTakeTheKindsTextColour) {
  TThemeGuard G("Nachtblauw");
  const TThemeColors& C = Settings->Colors;
  TPanel Parent;
  SetControlColor(&Parent, C.Background);
  TFlatButton Tab(&Parent);
  // A height of 34 makes row 33 the last one, where the underline is sampled below.
  Tab.resize(120, 34);
  Tab.SetCaption("Postvak IN");
  Tab.SetKind(fbTab);
  EXPECT_TRUE(HasColor(Paint(Tab), Q(C.SubText), 8)) << "an idle tab's caption is Subtext";
  Tab.SetDown(true);
  const QImage Down = Paint(Tab);
  EXPECT_EQ(Down.pixelColor(10, 33), Q(C.Accent)) << "underline";
  EXPECT_EQ(Down.pixelColor(3, 33), Q(C.Background)) << "the underline starts 6 pixels in";
  TFlatButton Link(&Parent);
  Link.SetCaption("Meer");
  Link.SetKind(fbLink);
  EXPECT_TRUE(HasColor(Paint(Link), Q(C.Accent2), 8));
  Link.setEnabled(false);
  // The same colour and tolerance that found the caption a moment ago must now find nothing.
  EXPECT_FALSE(HasColor(Paint(Link), Q(C.Accent2), 8)) << "disabled text is Subtext";
}

// White stays on the usual accents; a light accent (Kobalt's yellow) gets the theme's dark colour.
TEST(FlatButton, TextOnStrongFillsTakesTheColourOfHigherContrast) {
  // Measured: white on Nachtblauw's #FF9100 accent is 2.26 : 1, its dark background on it 7.4 : 1.
  EXPECT_NEAR(ContrastRatio(clWhite, RGB(255, 145, 0)), 2.26, 0.01);
  // The largest ratio there is: (1 + 0.05) / (0 + 0.05) = 21.
  EXPECT_NEAR(ContrastRatio(clWhite, clBlack), 21.0, 0.01);
  for (const char* Preset : {"Nachtblauw", "Licht", "Kobalt", "Espresso"}) {
    TThemeGuard G(Preset);
    const TThemeColors& C = Settings->Colors;
    // The darker of the theme's two basic colours: the background in a dark theme, the text in a
    // light one.
    const TColor Dark = RelativeLuminance(C.Text) < RelativeLuminance(C.Background) ? C.Text : C.Background;
    std::vector<TColor> Fills = {C.Accent, C.Accent2, C.Danger};
    // Starts at 1, because index 0 stands for no label and is drawn as an empty circle.
    for (int I = 1; I < LabelCount; ++I) Fills.push_back(LabelColor(I));
    for (TColor Fill : Fills) {
      const TColor T = TextOnFill(Fill);
      ASSERT_TRUE(T == clWhite || T == Dark) << Preset;
      // Compares the choice with the candidate that was not taken. On a tie either one passes.
      EXPECT_GE(ContrastRatio(T, Fill), ContrastRatio(T == clWhite ? Dark : clWhite, Fill)) << Preset << " " << Fill;
    }
    QWidget Form;
    TFlatButton* B = NewButton(new QHBoxLayout(&Form), "Nieuw bericht", "", fbAccent, nullptr, 34, 140);
    // Checks that the button really uses TextOnFill for its caption; the wide tolerance allows for
    // antialiased strokes.
    EXPECT_TRUE(HasColor(Paint(*B), ToQColor(TextOnFill(C.Accent)), 40)) << Preset << ": the caption in that colour";
  }
  TThemeGuard G("Nachtblauw");
  EXPECT_EQ(TextOnFill(RGB(255, 145, 0)), Settings->Colors.Background) << "dark text on the orange accent";
}

TEST(FlatButton, AThemeSwitchRepaintsWithTheNewColoursWithoutRebuilding) {
  TThemeGuard G("Nachtblauw");
  QWidget Form;
  auto* Row = new QHBoxLayout(&Form);
  TFlatButton* B = NewButton(Row, "Verzenden", "➤", fbAccent, nullptr, 34, 120);
  TToggleSwitch Switch(&Form);
  Switch.SetChecked(true);
  ThemeForm(&Form);
  EXPECT_EQ(Paint(*B).pixelColor(4, 17), Q(ThemePreset("Nachtblauw").Accent));
  // With the switch on, the knob sits at the right, so column 8 shows the track's fill. Row 14 is
  // half of the switch's height of 28.
  EXPECT_EQ(Paint(Switch).pixelColor(8, 14), Q(ThemePreset("Nachtblauw").Accent));
  // Only the settings change here; the same button and switch objects are painted again below,
  // which is what shows that nothing had to be rebuilt.
  G.Use("Licht");
  ThemeForm(&Form);
  EXPECT_EQ(Paint(*B).pixelColor(4, 17), Q(ThemePreset("Licht").Accent));
  EXPECT_EQ(Paint(*B).pixelColor(0, 0), Q(ThemePreset("Licht").Background)) << "the corner shows the form";
  EXPECT_EQ(Paint(Switch).pixelColor(8, 14), Q(ThemePreset("Licht").Accent));
  EXPECT_EQ(Form.palette().color(QPalette::Window), Q(ThemePreset("Licht").Background));
}

TEST(FlatButton, SplitButtonRoutesClicksByPart) {
  TThemeGuard G("Nachtblauw");
  // The arrow part is 22 pixels wide. On a button of 100 it starts at x = 100 - 22 = 78, so a
  // click at 78 opens the menu and one at 77 is the button's own.
  struct {
    bool HasOnClick;
    int X;
    int Clicks, Drops;
  } Cases[] = {
      {true, 100 - 5, 0, 1},   // the arrow part opens the menu
      {true, 100 - 22, 0, 1},  // its first pixel too
      {true, 100 - 23, 1, 0},  // left of it: the button's own click
      {true, 10, 1, 0},
      {false, 10, 0, 1},  // without OnClick the whole button opens the menu
      {false, 95, 0, 1},
  };
  for (const auto& K : Cases) {
    QWidget Form;
    TFlatButton B(&Form);
    B.resize(100, 34);
    B.SetDropDown(true);
    int Clicks = 0, Drops = 0;
    // Whether OnClick is set decides between a split button and a plain drop-down, so it is left
    // empty for the last two rows.
    if (K.HasOnClick) B.OnClick = [&](QObject*) { ++Clicks; };
    B.OnDropDown = [&](QObject* S) {
      EXPECT_EQ(S, &B);
      ++Drops;
    };
    Click(&B, QPoint(K.X, 17));
    EXPECT_EQ(Clicks, K.Clicks) << K.HasOnClick << " at " << K.X;
    EXPECT_EQ(Drops, K.Drops) << K.HasOnClick << " at " << K.X;
    EXPECT_EQ(B.LastPopup(), nullptr) << "no menu, nothing opens";
  }
}

TEST(FlatButton, EmptyDropMenuStillAsksOnDropDownAndAFilledOneOpens) {
  TThemeGuard G("Nachtblauw");
  QWidget Form;
  TFlatButton B(&Form);
  B.SetDropDown(true);
  QMenu Menu;
  // The menu is still empty here. OnDropDown is asked first and the menu is looked at after it, so
  // the handler can fill it just in time: the first click opens nothing, the second opens what the
  // handler has added.
  B.SetDropDownMenu(&Menu);
  int Drops = 0;
  B.OnDropDown = [&](QObject*) { ++Drops; };
  Click(&B, QPoint(10, 10));
  EXPECT_EQ(Drops, 1);
  EXPECT_EQ(B.LastPopup(), nullptr);
  B.OnDropDown = [&](QObject*) {
    ++Drops;
    if (Menu.actions().isEmpty()) Menu.addAction("Alle mappen");  // filled on demand
  };
  Click(&B, QPoint(10, 10));
  EXPECT_EQ(Drops, 2);
  EXPECT_EQ(B.LastPopup(), &Menu);
  // From the open menu back to the button that opened it, for handlers that are given only the
  // menu.
  EXPECT_EQ(PopupComponent(&Menu), &B);
  // The click has returned while the menu is still open, so opening it does not block.
  EXPECT_TRUE(Menu.isVisible());
  Menu.close();
}

TEST(FlatButton, SeparatorLineOnlyOnASplitButton) {
  TThemeGuard G("Licht");
  TPanel Parent;
  SetControlColor(&Parent, Settings->Colors.Background);
  TFlatButton B(&Parent);
  B.resize(100, 34);
  B.SetDropDown(true);
  // The first column of the arrow part, 78, the same boundary at which clicks are divided.
  const int LineX = 100 - 22;
  EXPECT_EQ(Paint(B).pixelColor(LineX, 17), Q(Settings->Colors.Hover)) << "plain drop-down: no line";
  // Even an empty handler makes it a split button, and only then is there a boundary to draw.
  B.OnClick = [](QObject*) {};
  EXPECT_EQ(Paint(B).pixelColor(LineX, 17), Q(Blend(Settings->Colors.Hover, Settings->Colors.Text, 35)));
}

TEST(FlatButton, KeyboardReachesAndActivatesIt) {
  TThemeGuard G("Nachtblauw");
  QWidget Form;
  TFlatButton* B = NewButton(new QHBoxLayout(&Form), "Ophalen", "⟳", fbGhost, nullptr, 34);
  int Clicks = 0;
  B->OnClick = [&](QObject*) { ++Clicks; };
  // Reached by Tab but not focused by a click, so clicking a button leaves the focus where it was,
  // for example in an edit.
  EXPECT_EQ(B->focusPolicy(), Qt::TabFocus);
  // keyClick hands the key to the widget it is given, so the form needs neither to be shown nor to
  // have the focus.
  QTest::keyClick(B, Qt::Key_Space);
  QTest::keyClick(B, Qt::Key_Return);
  EXPECT_EQ(Clicks, 2);
  B->SetDropDown(true);
  int Drops = 0;
  B->OnDropDown = [&](QObject*) { ++Drops; };
  // With OnClick set this is a split button, and Alt+Down is the keyboard's way to its menu part.
  // It must not count as a click too, hence the check that Clicks is still 2.
  QTest::keyClick(B, Qt::Key_Down, Qt::AltModifier);
  EXPECT_EQ(Drops, 1);
  EXPECT_EQ(Clicks, 2);
}

TEST(FlatButton, FitWidthAddsPaddingArrowAndBadge) {
  TThemeGuard G("Nachtblauw");
  QWidget Form;
  // Set on the form before the button is made; the expected widths use B.font(), the font the
  // button really ends up with.
  Form.setFont(UiFont());
  TFlatButton B(&Form);
  B.SetCaption("Postvak IN");
  const int Plain = B.ContentWidth();
  // 24 pixels of padding around the caption. With a caption of 60 and a badge text of 14 the sums
  // run: 60 + 24 = 84, with the arrow part 84 + 22 = 106, with the badge 106 + 14 + 16 = 136, and
  // FitWidth(10) makes the button 146 wide.
  EXPECT_EQ(Plain, QFontMetrics(B.font()).horizontalAdvance("Postvak IN") + 24);
  B.SetDropDown(true);
  EXPECT_EQ(B.ContentWidth(), Plain + 22);
  B.SetBadge("12");
  EXPECT_EQ(B.ContentWidth(), Plain + 22 + QFontMetrics(B.font()).horizontalAdvance("12") + 16);
  B.FitWidth(10);
  EXPECT_EQ(B.width(), B.ContentWidth() + 10);
}

TEST(FlatButton, BadgePillIsAccent2WithWhiteText) {
  TThemeGuard G("Nachtblauw");
  QWidget Form;
  TFlatButton B(&Form);
  B.resize(200, 34);
  B.SetCaption("Postvak IN");
  B.SetBadge("12");
  const QImage Img = Paint(B);
  EXPECT_TRUE(HasColor(Img, Q(Settings->Colors.Accent2)));
  EXPECT_TRUE(HasColor(Img, Qt::white, 30));
  // The pill ends at 200 - 8 = 192; three pixels further in, at 189, lies its fill, to the right
  // of the digits.
  EXPECT_EQ(Img.pixelColor(200 - 8 - 3, 17), Q(Settings->Colors.Accent2)) << "the pill ends 8 pixels from the right";
}

TEST(FlatCombo, SetItemIndexClampsAndNeverFiresOnChange) {
  TThemeGuard G("Nachtblauw");
  QWidget Form;
  TFlatCombo C(&Form);
  int Changes = 0;
  // Counts the calls in order to show at the end that setting the index from code makes none. Only
  // a choice by the user does, as the next test shows.
  C.OnChange = [&](QObject*) { ++Changes; };
  EXPECT_EQ(C.ItemIndex(), -1);
  EXPECT_EQ(C.width(), 220);
  EXPECT_TRUE(C.DropDown());
  C.SetItemIndex(0);
  EXPECT_EQ(C.ItemIndex(), -1) << "empty list";
  EXPECT_EQ(C.Caption(), "");
  C.Items() << "Nederlands" << "Français" << "English";
  // Three entries, so 7 is brought back to the last index, 2. The caption follows the index, and
  // -1 clears it.
  C.SetItemIndex(7);
  EXPECT_EQ(C.ItemIndex(), 2);
  EXPECT_EQ(C.Caption(), "English");
  C.SetItemIndex(-1);
  EXPECT_EQ(C.Caption(), "");
  EXPECT_EQ(Changes, 0);
}

TEST(FlatCombo, OpensItsListAnywhereAndAChoiceFiresOnChange) {
  TThemeGuard G("Nachtblauw");
  QWidget Form;
  TFlatCombo C(&Form);
  C.Items() << "Compact" << "Normaal" << "Ruim";
  C.SetItemIndex(1);
  int Changes = 0, Drops = 0;
  C.OnChange = [&](QObject*) { ++Changes; };
  C.OnDropDown = [&](QObject*) { ++Drops; };
  // Far left of the arrow: a combo has no part of its own for clicks, so the whole of it opens the
  // list.
  Click(&C, QPoint(10, 10));
  ASSERT_EQ(C.LastPopup(), C.Menu());
  const QList<QAction*> Items = C.Menu()->actions();
  ASSERT_EQ(Items.size(), 3);
  EXPECT_TRUE(Items[1]->isChecked());
  EXPECT_FALSE(Items[0]->isChecked());
  // The menu item's id is the entry's index in Items.
  EXPECT_EQ(ItemId(Items[2]), 2);
  EXPECT_EQ(Drops, 0) << "a combo does not ask OnDropDown";
  // Choosing the entry that is already current fires OnChange as well, so a handler cannot take
  // the call as proof of a new value. Together with the next choice that makes 2.
  Items[1]->trigger();  // the current entry again
  Items[2]->trigger();
  EXPECT_EQ(Changes, 2);
  EXPECT_EQ(C.ItemIndex(), 2);
  EXPECT_EQ(C.Caption(), "Ruim");
  C.Menu()->close();
  // Up moves from entry 2 to 1 without the list, and counts as a choice by the user: OnChange
  // fires a third time.
  QTest::keyClick(&C, Qt::Key_Up);
  EXPECT_EQ(C.ItemIndex(), 1);
  EXPECT_EQ(Changes, 3);
}

TEST(FillRound, SquareWithRadiusZeroOrRoundingOffWhileTheSwitchStaysRound) {
  TThemeGuard G("Nachtblauw");
  const TColor Fill = RGB(200, 0, 0), Border = RGB(0, 0, 200);
  // Returns the one pixel that tells the shapes apart: a rounded shape leaves the corner white, a
  // square one covers it with the border.
  auto Corner = [&](int Radius) {
    QImage Img(40, 30, QImage::Format_RGB32);
    Img.fill(Qt::white);
    QPainter P(&Img);
    FillRound(P, QRect(0, 0, 40, 30), Radius, Fill, Border);
    return Img.pixelColor(0, 0);
  };
  EXPECT_EQ(Corner(8), Qt::white) << "rounded";
  EXPECT_EQ(Corner(0), Q(Border));
  // The setting overrules the radius asked for, so 8 now gives the same square corner as 0.
  G.Mine.RoundedButtons = false;
  EXPECT_EQ(Corner(8), Q(Border));
  {
    QImage Img(40, 30, QImage::Format_RGB32);
    Img.fill(Qt::white);
    QPainter P(&Img);
    FillRound(P, QRect(0, 0, 40, 30), 8, Fill, clNone);
    EXPECT_EQ(Img.pixelColor(0, 0), Q(Fill)) << "no border: the fill's colour";
  }
  TPanel Parent;
  SetControlColor(&Parent, Settings->Colors.Background);
  // Made while rounding is still off, to show that the switch does not follow that setting.
  TToggleSwitch S(&Parent);
  const QImage Img = Paint(S);
  const int CY = S.height() / 2;
  EXPECT_EQ(Img.pixelColor(0, CY - 10), Q(Settings->Colors.Background)) << "the track's corner stays round";
  // One row below the corner sample and well to the right, on the straight part of the track,
  // beyond the knob at the left.
  EXPECT_EQ(Img.pixelColor(20, CY - 9), Q(Settings->Colors.Border)) << "unchecked track";
  EXPECT_EQ(Img.pixelColor(10, CY), Qt::white) << "the knob sits left";
}

TEST(ToggleSwitch, ClickTogglesAndReportsSetCheckedDoesNot) {
  TThemeGuard G("Nachtblauw");
  QWidget Form;
  TToggleSwitch S(&Form);
  S.SetCaption("Afbeeldingen blokkeren");
  EXPECT_EQ(S.size(), QSize(320, 28));
  int Changes = 0, Clicks = 0;
  // Records the order of the calls: OnChange comes before OnClick. Both come from one click, so
  // the same work should not hang on both.
  std::string Order;
  S.OnChange = [&](QObject*) {
    ++Changes;
    Order += "change ";
  };
  S.OnClick = [&](QObject*) {
    ++Clicks;
    Order += "click ";
  };
  // Set from code, so neither handler is called. It also means that the click below switches it
  // off and the space bar on again.
  S.SetChecked(true);
  EXPECT_EQ(Changes, 0);
  Click(&S, QPoint(10, 14));
  EXPECT_FALSE(S.Checked());
  EXPECT_EQ(Changes, 1);
  EXPECT_EQ(Clicks, 1);
  EXPECT_EQ(Order, "change click ");
  QTest::keyClick(&S, Qt::Key_Space);
  EXPECT_TRUE(S.Checked());
  EXPECT_EQ(Paint(S).pixelColor(30, 14), Qt::white) << "the knob moved right";
}

TEST(InputBox, FrameTurnsAccent2WithFocusAndLaysOutTheEdit) {
  TThemeGuard G("Nachtblauw");
  QWidget Form;
  Form.resize(400, 100);
  TInputBox* Box = new TInputBox(&Form);
  EXPECT_EQ(Box->size(), QSize(300, 34));
  EXPECT_EQ(Box->Edit()->x(), 10);
  // The edit gets what the margins leave: 300 - 10 at the left - 8 at the right = 282.
  EXPECT_EQ(Box->Edit()->width(), 300 - 10 - 8);
  Box->SetLeftGlyph("🔍");
  auto* Clear = new TFlatButton();
  Clear->resize(26, 26);
  // Takes in a button that was made without a parent; from here on the box is its parent and
  // deletes it.
  Box->SetRight(Clear);
  EXPECT_EQ(Clear->parentWidget(), Box);
  // Four pixels from the right edge, 300 - 26 - 4 = 270, and centred in the height: (34 - 26) / 2
  // = 4.
  EXPECT_EQ(Clear->pos(), QPoint(300 - 26 - 4, 4));
  EXPECT_EQ(Box->Edit()->x(), 32);
  // The glyph moves the edit's start from 10 to 32 and the 26-pixel button costs 32 at the right:
  // 300 - 32 - 8 - 32 = 228.
  EXPECT_EQ(Box->Edit()->width(), 300 - 32 - 8 - 32);
  Clear->hide();
  // A hidden button at the right takes no room once the box is laid out again, so the edit grows
  // by the 32 pixels.
  Box->Relayout();
  EXPECT_EQ(Box->Edit()->width(), 300 - 32 - 8);

  // Reads column 0 at half of the height of 34, which is the frame, clear of its rounded corners.
  auto Border = [&] {
    QImage Img(Box->size(), QImage::Format_RGB32);
    QPainter P(&Img);
    Box->PaintTo(P);
    return Img.pixelColor(0, 17);
  };
  EXPECT_EQ(Border(), Q(Settings->Colors.Border));
  // An edit can only get the keyboard focus in a shown, active window. Activation comes from the
  // window system some time later, so the check below waits for the focus.
  Form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Form));
  Form.activateWindow();
  Box->Edit()->setFocus();
  QTRY_VERIFY(Box->Edit()->hasFocus());
  EXPECT_EQ(Border(), Q(Settings->Colors.Accent2));
  EXPECT_EQ(Box->Edit()->palette().color(QPalette::Base), Q(Settings->Colors.InputBack));
}

TEST(ApplyTheme, ColoursChildrenByKindAndTagAndLeavesTag99Alone) {
  TThemeGuard G("Nachtblauw");
  QWidget Form;
  TPanel* Side = NewPanel(&Form, alLeft, 200, crSidebar);
  QLabel* Sub = NewLabel(new QVBoxLayout(Side), "3 ongelezen", crSubtext);
  // crKeep exempts the panel and what stands in it from theming.
  TPanel* Keep = NewPanel(&Form, alClient, 0, crKeep);
  SetControlColor(Keep, RGB(1, 2, 3));
  // The label has an ordinary role of its own, so if its colour survives, that is because of the
  // panel around it.
  QLabel* Own = NewLabel(new QVBoxLayout(Keep), "eigen", crBackground);
  QPalette P = Own->palette();
  P.setColor(QPalette::WindowText, QColor(9, 8, 7));
  Own->setPalette(P);
  // Same parent, different results: the list gets the input background, the tree the sidebar's
  // colour.
  auto* List = new QListWidget(Side);
  auto* Tree = new QTreeWidget(Side);

  // The colours set by hand come before the switch; ThemeForm would overwrite them if it went into
  // the exempt panel.
  G.Use("Licht");
  ThemeForm(&Form);
  const TThemeColors& C = Settings->Colors;
  EXPECT_EQ(ControlColor(Side), C.Sidebar);
  EXPECT_EQ(Side->palette().color(QPalette::Window), Q(C.Sidebar));
  EXPECT_EQ(Sub->palette().color(QPalette::WindowText), Q(C.SubText));
  EXPECT_EQ(List->palette().color(QPalette::Base), Q(C.InputBack));
  EXPECT_EQ(Tree->palette().color(QPalette::Base), Q(C.Sidebar));
  EXPECT_EQ(ControlColor(Keep), RGB(1, 2, 3));
  EXPECT_EQ(Own->palette().color(QPalette::WindowText), QColor(9, 8, 7));
}

TEST(Docking, PanelsTakeTheirSidesInOrderAndTheClientTheRest) {
  TThemeGuard G("Nachtblauw");
  QWidget Form;
  Form.resize(800, 600);
  TPanel* Top = NewPanel(&Form, alTop, 40, crToolbar);
  TPanel* Bottom = NewPanel(&Form, alBottom, 24, crBackground);
  TPanel* Left = NewPanel(&Form, alLeft, 250, crSidebar);
  TPanel* Top2 = NewPanel(&Form, alTop, 30, crBackground);
  TPanel* Client = NewPanel(&Form, alClient, 0, crList);
  Form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Form));
  EXPECT_EQ(Top->geometry(), QRect(0, 0, 800, 40));
  EXPECT_EQ(Top2->geometry(), QRect(0, 40, 800, 30));
  EXPECT_EQ(Bottom->geometry(), QRect(0, 576, 800, 24));
  // Top and bottom panels are placed before left ones whatever the order of creation: Top2 was
  // made after Left, yet lies above it across the full width. So Left starts at 40 + 30 = 70 and
  // is 600 - 70 - 24 = 506 high.
  EXPECT_EQ(Left->geometry(), QRect(0, 70, 250, 506));
  // The client gets what remains after all the others: 800 - 250 = 550 wide.
  EXPECT_EQ(Client->geometry(), QRect(250, 70, 550, 506));
  EXPECT_EQ(Role(Left), crSidebar);
  EXPECT_EQ(ControlColor(Top), Settings->Colors.Toolbar);
  Top2->hide();
  // The 30 pixels of the hidden panel go to its neighbours: top 70 - 30 = 40, height 506 + 30 =
  // 536. The check retries because the new layout may arrive with a later event.
  QTRY_COMPARE(Left->geometry(), QRect(0, 40, 250, 536));
  Left->resize(300, Left->height());  // a dragged sidebar
  // Here the layout follows at once, with no event loop in between, so the panes keep up during a
  // drag: 800 - 300 = 500.
  EXPECT_EQ(Client->geometry(), QRect(300, 40, 500, 536));
  Top->setFixedHeight(50);
  // Ten pixels more at the top: the height becomes 600 - 50 - 24 = 526, and the dragged width of
  // 300 is kept.
  EXPECT_EQ(Left->geometry(), QRect(0, 50, 300, 526));

  QMainWindow Main;  // a main window docks into its central widget, beside its status bar
  Main.resize(600, 400);
  Main.statusBar()->showMessage("klaar");
  TPanel* Bar = NewPanel(&Main, alTop, 40, crToolbar);
  TPanel* Rest = NewPanel(&Main, alClient, 0, crList);
  Main.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Main));
  // The panel was made with the main window as its parent, but ends up in the central widget.
  EXPECT_EQ(Bar->parentWidget(), Main.centralWidget());
  EXPECT_EQ(Bar->geometry(), QRect(0, 0, 600, 40));
  // QRect's bottom() is the last row inside the rectangle, so the height is one more.
  EXPECT_EQ(Rest->geometry().bottom() + 1, Main.centralWidget()->height());
  EXPECT_LT(Main.centralWidget()->height(), 400) << "the status bar keeps its room";
}

TEST(MenuPainter, AmpersandsAreNeitherMeasuredNorDrawn) {
  TThemeGuard G("Nachtblauw");
  QMenu Menu;
  QAction* Amp = Menu.addAction("&Open");
  QAction* Plain = Menu.addAction("Open");
  QAction* Sep = Menu.addSeparator();
  QAction* Short = Menu.addAction("Opslaan");
  Short->setShortcut(QKeySequence("Ctrl+S"));
  int W1 = 0, H1 = 0, W2 = 0, H2 = 0;
  MenuPainter().MeasureItem(Amp, W1, H1);
  MenuPainter().MeasureItem(Plain, W2, H2);
  const QFontMetrics FM(UiFont(Settings->FontName, Settings->FontSize));
  // The 70 pixels are fixed room beside the text, needed by every item whether or not it shows a
  // mark or an arrow.
  EXPECT_EQ(W1, FM.horizontalAdvance("Open") + 70);
  EXPECT_EQ(W1, W2);
  EXPECT_EQ(H1, 30);
  MenuPainter().MeasureItem(Sep, W1, H1);
  EXPECT_EQ(QSize(W1, H1), QSize(40, 9));
  MenuPainter().MeasureItem(Short, W1, H1);
  // A shortcut adds its own width and a gap of 24. It is measured as ShortcutText gives it, so the
  // width changes with the interface language.
  EXPECT_EQ(W1, FM.horizontalAdvance("Opslaan") + 70 + FM.horizontalAdvance(ShortcutText(Short->shortcut())) + 24);

  // The image is not filled beforehand, so comparing two whole pictures also depends on DrawItem
  // painting all of its rectangle.
  auto Draw = [](QAction* A, TOwnerDrawState S) {
    QImage Img(200, 30, QImage::Format_RGB32);
    QPainter P(&Img);
    MenuPainter().DrawItem(A, P, QRect(0, 0, 200, 30), S);
    return Img;
  };
  EXPECT_EQ(Draw(Amp, 0), Draw(Plain, 0));
  // Pixel (2, 2) lies in the corner of the item, clear of the text, and shows its background.
  EXPECT_EQ(Draw(Amp, 0).pixelColor(2, 2), Q(Settings->Colors.Toolbar));
  EXPECT_EQ(Draw(Amp, odSelected).pixelColor(2, 2), Q(Settings->Colors.Selection));
  EXPECT_EQ(Draw(Sep, odSelected).pixelColor(2, 2), Q(Settings->Colors.Toolbar)) << "a separator never highlights";
  EXPECT_EQ(Draw(Sep, 0).pixelColor(20, 15), Q(Settings->Colors.Border));
  EXPECT_NE(Draw(Amp, odDefault), Draw(Amp, 0)) << "the default item is bold";
}

TEST(MenuPainter, ShortcutsInTheInterfaceLanguage) {
  // The language is a global that ShortcutText reads on each call. It is put back at the end, as
  // the tests share one process.
  const int32_t Old = CurLangIdx;
  struct {
    int32_t Lang;
    const char* Want;
  } Cases[] = {{LANG_NL, "Ctrl+Shift+R"}, {LANG_FR, "Ctrl+Maj+R"}, {LANG_EN, "Ctrl+Shift+R"}, {LANG_DE, "Strg+Umschalt+R"}};
  for (const auto& C : Cases) {
    CurLangIdx = C.Lang;
    EXPECT_EQ(ShortcutText(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R)), C.Want);
  }
  CurLangIdx = LANG_DE;
  EXPECT_EQ(ShortcutText(QKeySequence(Qt::Key_Delete)), "Entf");
  // The first plus joins the parts and the second is the key itself.
  EXPECT_EQ(ShortcutText(QKeySequence(Qt::CTRL | Qt::Key_Plus)), "Strg++");
  CurLangIdx = Old;
}

TEST(MenuPainter, CheckMarkLabelDotAndSubMenuArrow) {
  TThemeGuard G("Licht");
  const TThemeColors& C = Settings->Colors;
  QMenu Menu;
  QAction* A = NewMenuItem(&Menu, "Rood", nullptr);
  SetLabelIndex(A, 1);
  QAction* None = NewMenuItem(&Menu, "Geen label", nullptr);
  // Index 0 is not the same as having no index: the item still gets a circle, only unfilled.
  SetLabelIndex(None, 0);
  QMenu Sub("Verplaatsen");
  QAction* Parent = Menu.addMenu(&Sub);
  auto Draw = [](QAction* X, TOwnerDrawState S) {
    QImage Img(200, 30, QImage::Format_RGB32);
    QPainter P(&Img);
    MenuPainter().DrawItem(X, P, QRect(0, 0, 200, 30), S);
    return Img;
  };
  // The check mark is looked for in columns 6 to 27 only, so that other parts of the item in a
  // similar colour cannot pass for it.
  const QImage Checked = Draw(A, odChecked);
  EXPECT_TRUE(HasColor(Checked.copy(6, 0, 22, 30), Q(C.Accent), 40)) << "✓ in Accent";
  EXPECT_EQ(Checked.pixelColor(36, 15), Q(LabelColor(1))) << "filled label dot";
  // The middle of the circle shows the menu's own background, while the square of 12 by 12 around
  // it must contain the outline.
  EXPECT_EQ(Draw(None, 0).pixelColor(36, 15), Q(C.Toolbar)) << "label 0: an empty circle";
  EXPECT_TRUE(HasColor(Draw(None, 0).copy(30, 9, 12, 12), Q(C.SubText), 40));
  // The last 20 pixels of the item hold the arrow, far to the right of the short caption.
  EXPECT_TRUE(HasColor(Draw(Parent, 0).copy(180, 0, 16, 30), Q(C.SubText), 40)) << "›";
  QAction* Off = NewMenuItem(&Menu, "Uit", nullptr, 0);
  Off->setEnabled(false);
  EXPECT_FALSE(HasColor(Draw(Off, 0), Q(C.Text), 10)) << "disabled items in Subtext";
}

TEST(MenuPainter, ThemedMenuShowsThePaintersItems) {
  TThemeGuard G("Nachtblauw");
  QMenu Menu;
  Menu.addAction("&Beantwoorden");
  Menu.addSeparator();
  QMenu* Sub = Menu.addMenu("Label");
  Sub->addAction("Rood");
  // One call on the top menu is enough; it also reaches the menus below it.
  ThemeMenu(&Menu);
  EXPECT_EQ(Menu.style(), Sub->style()) << "sub-menus too";
  Menu.popup(QPoint(100, 100));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Menu));
  const QImage Img = Menu.grab().toImage();
  // Qt's own layout must use the sizes from MeasureItem, 30 for an item and 9 for a separator.
  // Otherwise drawing and clicking would not agree.
  EXPECT_EQ(Menu.actionGeometry(Menu.actions()[0]).height(), 30);
  EXPECT_EQ(Menu.actionGeometry(Menu.actions()[1]).height(), 9);
  // Two rows below the item's top there is only background, as the text sits lower.
  EXPECT_EQ(Img.pixelColor(Img.width() / 2, Menu.actionGeometry(Menu.actions()[0]).top() + 2), Q(Settings->Colors.Toolbar));
  EXPECT_EQ(Img.pixelColor(0, Img.height() / 2), Q(Settings->Colors.Border)) << "frame";
  Menu.close();

  QMenuBar Bar;  // a main menu bar: its menus and its own strip
  QMenu* File = Bar.addMenu("&Bestand");
  File->addAction("Afsluiten");
  Bar.resize(300, 30);
  ThemeMenu(&Bar);
  EXPECT_EQ(File->style(), Menu.style());
  const QImage Strip = Bar.grab().toImage();
  // Five pixels from the right end, far beyond the only entry, so this is the bar's bare strip.
  EXPECT_EQ(Strip.pixelColor(Strip.width() - 5, Strip.height() / 2), Q(Settings->Colors.Toolbar));
}

// A window made of a plain widget (the composer) is announced as a window, its panes as panes;
// dialogs keep their own role.
TEST(Accessibility, APlainWidgetWindowIsAWindow) {
  QWidget Window;
  auto* Row = new QHBoxLayout(&Window);
  auto* Pane = new QWidget(&Window);
  Row->addWidget(Pane);
  NewButton(Row, "Verzenden", "➤", fbAccent, nullptr);
  QDialog Dialog;
  EXPECT_EQ(QAccessible::queryAccessibleInterface(&Window)->role(), QAccessible::Window);
  // The pane is a plain QWidget just like the window. Only being top-level makes the difference,
  // so the panes are not announced as windows within a window.
  EXPECT_EQ(QAccessible::queryAccessibleInterface(Pane)->role(), QAccessible::Client);
  EXPECT_EQ(QAccessible::queryAccessibleInterface(&Dialog)->role(), QAccessible::Dialog);
}

TEST(Accessibility, ControlsNameTheirCaptionOrHintAndTheirRole) {
  TThemeGuard G("Nachtblauw");
  QWidget Form;
  auto* Row = new QHBoxLayout(&Form);
  TFlatButton* Send = NewButton(Row, "Verzenden", "➤", fbAccent, nullptr);
  TFlatButton* Gear = NewButton(Row, "", "⚙", fbGhost, nullptr);
  // A button with only a glyph has no caption to read out, so its hint becomes its name.
  Gear->SetHint("Instellingen");
  TFlatCombo Combo(&Form);
  Combo.SetHint("Taal");
  Combo.Items() << "Nederlands";
  // The caption of a combo is its current choice. That is reported as the value, which leaves the
  // name to the hint.
  Combo.SetItemIndex(0);
  TToggleSwitch Switch(&Form);
  Switch.SetCaption("Meldingen");
  Switch.SetChecked(true);
  int Clicks = 0;
  Send->OnClick = [&](QObject*) { ++Clicks; };

  QAccessibleInterface* A = QAccessible::queryAccessibleInterface(Send);
  ASSERT_TRUE(A);
  EXPECT_EQ(A->role(), QAccessible::Button);
  EXPECT_EQ(A->text(QAccessible::Name), "Verzenden");
  // A screen reader's press takes the same way as a mouse click and ends in OnClick.
  A->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(Clicks, 1);
  EXPECT_EQ(QAccessible::queryAccessibleInterface(Gear)->text(QAccessible::Name), "Instellingen");
  EXPECT_EQ(QAccessible::queryAccessibleInterface(&Combo)->role(), QAccessible::ComboBox);
  EXPECT_EQ(QAccessible::queryAccessibleInterface(&Combo)->text(QAccessible::Name), "Taal") << "a combo is named by what it chooses";
  EXPECT_EQ(QAccessible::queryAccessibleInterface(&Combo)->text(QAccessible::Value), "Nederlands");
  QAccessibleInterface* S = QAccessible::queryAccessibleInterface(&Switch);
  EXPECT_EQ(S->role(), QAccessible::CheckBox);
  EXPECT_EQ(S->text(QAccessible::Name), "Meldingen");
  EXPECT_TRUE(S->state().checked);
  // The switch was on, so one toggle must leave it off.
  S->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
  EXPECT_FALSE(Switch.Checked());
}

TEST(Theme, RoleColoursAndLightnessFollowThePreset) {
  TThemeGuard G("Nachtblauw");
  EXPECT_FALSE(ThemeIsLight());
  // RoleColor gives the ground of a panel and RoleTextColor the colour of text. Each has an answer
  // for roles meant for the other: Background here, Text there.
  EXPECT_EQ(RoleColor(crToolbar), Settings->Colors.Toolbar);
  EXPECT_EQ(RoleColor(crSubtext), Settings->Colors.Background) << "text roles give a panel Background";
  EXPECT_EQ(RoleTextColor(crAccent), Settings->Colors.Accent);
  EXPECT_EQ(RoleTextColor(crSidebar), Settings->Colors.Text);
  G.Use("Licht");
  EXPECT_TRUE(ThemeIsLight());
  QWidget W;
  // Gives the widget a window of its own in the window system without showing it.
  W.setAttribute(Qt::WA_NativeWindow);
  DarkTitleBar(&W);
  EXPECT_FALSE(W.property("tvCaptionRGB").isValid()) << "a light theme asks for no dark frame";
}

// Every glyph string the windows draw has a glyph in the glyph font's families: none is a box.
TEST(Fonts, EveryGlyphTheProgramDrawsRenders) {
  TThemeGuard G("Nachtblauw");
  // Without a lower limit, an empty list would pass the loop below with nothing checked.
  EXPECT_GE(ProgramGlyphs().size(), 50);
  for (const QString& S : ProgramGlyphs()) EXPECT_TRUE(GlyphsRender(S)) << S.toStdString();
  EXPECT_FALSE(GlyphsRender(QString(QChar(0xE000)))) << "a private-use character has no glyph: the check can fail";
  const QStringList F = GlyphFont(12).families();
  EXPECT_TRUE(F.contains("Noto Color Emoji"));
  EXPECT_EQ(UiFont("Segoe UI", 10).families().last(), "Noto Color Emoji") << "colour emoji in the text font";
  EXPECT_NE(UiFont("Segoe UI", 10).family(), "Segoe UI") << "a missing font falls back to the desktop's sans";
  EXPECT_EQ(UiFont("DejaVu Serif", 10).family(), "DejaVu Serif") << "an installed font is used";
  QFont Default("Default", 9);
  // Changes the font in place: the family is replaced and the size stays 9.
  FixFont(Default);
  EXPECT_EQ(Default.family(), UiFont().family()) << "\"default\" becomes FontName (or its fallback)";
  EXPECT_EQ(Default.pointSize(), 9);
}

TEST(Helpers, AvatarAndTextIn) {
  TThemeGuard G("Nachtblauw");
  QImage Img(40, 40, QImage::Format_RGB32);
  Img.fill(Qt::black);
  QPainter P(&Img);
  P.setFont(UiFont());
  DrawAvatar(P, QRect(0, 0, 40, 40), "JD", RGB(66, 165, 245));
  // Left of the middle, inside the disc but outside the centred initials.
  EXPECT_EQ(Img.pixelColor(4, 20), QColor(66, 165, 245));
  EXPECT_EQ(Img.pixelColor(0, 0), Qt::black) << "a circle";
  EXPECT_TRUE(HasColor(Img, ToQColor(TextOnFill(RGB(66, 165, 245))), 20));
  EXPECT_FALSE(P.font().bold()) << "the font is normal again";
  // The initials take whichever of white and the theme's dark ink reads better on the colour.
  for (TColor C : {RGB(156, 204, 101), RGB(255, 167, 38), RGB(38, 198, 218), RGB(94, 53, 177)}) {
    // Wipes the previous avatar; otherwise its initials could satisfy the check for this one.
    Img.fill(Qt::black);
    DrawAvatar(P, QRect(0, 0, 40, 40), "JD", C);
    EXPECT_TRUE(HasColor(Img, ToQColor(TextOnFill(C)), 20)) << C;
  }
  EXPECT_EQ(TextOnFill(RGB(94, 53, 177)), clWhite) << "white on deep purple";
  Img.fill(Qt::black);
  DrawAvatar(P, QRect(0, 0, 40, 40), "P", RGB(255, 200, 0));
  EXPECT_FALSE(HasColor(Img, Qt::white, 60)) << "white on yellow";
  EXPECT_TRUE(HasColor(Img, ToQColor(Settings->Colors.Background), 40)) << "initials in the dark theme's ink";
  QImage T(60, 20, QImage::Format_RGB32);
  T.fill(Qt::black);
  QPainter PT(&T);
  PT.setPen(Qt::white);
  PT.setFont(UiFont());
  // The image is twice as wide as the rectangle, so text running past column 29 would have
  // somewhere to show.
  DrawTextIn(PT, QRect(0, 0, 30, 20), "Een lange onderwerpregel", taLeftJustify, true, true);
  for (int Y = 0; Y < 20; ++Y)
    for (int X = 30; X < 60; ++X) ASSERT_EQ(T.pixelColor(X, Y), Qt::black) << "clipped to the rectangle";
  // Every ampersand goes, doubled ones too, which Qt would show as a single one. That leaves two
  // spaces here.
  EXPECT_EQ(NoAmp("&Bestand && map"), "Bestand  map");
}

TEST(FlatButton, ShowsAndRunsItsActionAndFollowsItsChanges) {
  TThemeGuard G("Nachtblauw");
  QWidget Form;
  TCommandTable Commands(&Form);
  int Runs = 0;
  // The last argument is the short caption for buttons; the longer text before it stays with the
  // action for menus.
  QAction* Flag = Commands.Add(7, "Vlag aan/uit", u8"⚑", {QKeySequence(Qt::Key_Insert)}, "Markeren met vlag (Ins)", "Vlag");
  QObject::connect(Flag, &QAction::triggered, [&] { ++Runs; });
  auto* Row = new QHBoxLayout(&Form);
  TFlatButton* B = NewButton(Row, Flag, fbGhost, 38);
  EXPECT_EQ(B->Caption(), "Vlag");
  EXPECT_EQ(B->Glyph(), QString::fromUtf8("⚑"));
  EXPECT_EQ(B->Hint(), "Markeren met vlag (Ins)");
  EXPECT_EQ(B->height(), 38);
  EXPECT_EQ(CommandId(Flag), 7);
  // The click triggers the action, so the command runs by the same route as from a menu or a
  // shortcut.
  B->Click();
  EXPECT_EQ(Runs, 1);
  Flag->setCheckable(true);
  // The button is not touched itself: it listens to the action and takes over its checked and
  // enabled state.
  Flag->setChecked(true);
  EXPECT_TRUE(B->Down()) << "checked is Down";
  Flag->setEnabled(false);
  EXPECT_FALSE(B->isEnabled());
  B->Click();
  EXPECT_EQ(Runs, 1) << "a disabled command does not run";
  // An action with a menu of its own is that menu: the whole button opens it.
  QMenu Labels;
  Labels.addAction("Rood");
  QAction* Label = Commands.Add(8, "Kleurlabel", u8"◆");
  // Set before the button is made, since NewButton finds the menu on the action.
  Label->setMenu(&Labels);
  TFlatButton* L = NewButton(Row, Label, fbGhost);
  EXPECT_TRUE(L->DropDown());
  // Having no click handler is what makes the whole button open the menu; with one it would be a
  // split button.
  EXPECT_FALSE(L->HasClickHandler());
}

TEST(CommandTable, ShortcutsWorkWindowWideAndEditsKeepTheirKeys) {
  TThemeGuard G("Nachtblauw");
  QWidget Form;
  auto* Box = new QVBoxLayout(&Form);
  auto* Edit = new QLineEdit(&Form);
  auto* Other = new QListWidget(&Form);
  Box->addWidget(Edit);
  Box->addWidget(Other);
  TCommandTable Commands(&Form);
  int Replies = 0, Deletes = 0;
  QObject::connect(Commands.Add(1, "Beantwoorden", "", {QKeySequence("Ctrl+R")}), &QAction::triggered, [&] { ++Replies; });
  // Ins: a key the line edit would not claim on its own.
  QObject::connect(Commands.Add(2, "Verwijderen", "", {QKeySequence(Qt::Key_Delete), QKeySequence(Qt::Key_Insert)}),
                   &QAction::triggered, [&] { ++Deletes; });
  // While an edit has the focus, both keys of command 2 go to the edit. Command 1 gets no such
  // rule and keeps working there.
  Commands.SetEditKeys(2, ekEditKeeps);
  Form.show();
  Form.activateWindow();
  // Window-wide shortcuts work only in the active window, so the keys must wait for it.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&Form));
  // A list is not an edit, so Delete reaches the command here.
  Other->setFocus();
  QTest::keyClick(Other, Qt::Key_R, Qt::ControlModifier);
  QTest::keyClick(Other, Qt::Key_Delete);
  EXPECT_EQ(Replies, 1);
  EXPECT_EQ(Deletes, 1);
  Edit->setFocus();
  Edit->setText("abc");
  // At the start of the text, where Delete takes the "a" and leaves "bc"; at the end it would have
  // nothing to remove.
  Edit->setCursorPosition(0);
  QTest::keyClick(Edit, Qt::Key_Delete);
  EXPECT_EQ(Deletes, 1) << "Del in the edit deletes a character";
  EXPECT_EQ(Edit->text(), "bc");
  QTest::keyClick(Edit, Qt::Key_Insert);
  EXPECT_EQ(Deletes, 1) << "the edit keeps Ins as well";
  QTest::keyClick(Edit, Qt::Key_R, Qt::ControlModifier);
  EXPECT_EQ(Replies, 2) << "Ctrl+R replies from the edit too";
  EXPECT_TRUE(Commands.Conflicts().isEmpty());
  // Added only after the key presses, as two commands on Ctrl+R would get in each other's way
  // there. Conflicts names the key and then the commands that share it, in the order in which they
  // were added.
  Commands.Add(3, "Vernieuwen", "", {QKeySequence("Ctrl+R")});
  EXPECT_EQ(Commands.Conflicts(), QStringList{"Ctrl+R: Beantwoorden, Vernieuwen"});
}

// Windows nobody themes by hand (message boxes, tooltips, an edit's own menu) take the theme from
// the application, and a theme switch reaches the next one.
TEST(Theme, StockWindowsFollowTheApplicationTheme) {
  TThemeGuard G("Nachtblauw");
  ThemeApplication();
  EXPECT_EQ(QApplication::style(), KitStyle());
  for (const char* Preset : {"Nachtblauw", "Licht"}) {
    G.Use(Preset);
    ThemeApplication();
    // Made after ThemeApplication in each round and never themed itself, so its colours can only
    // come from the application's palette.
    QMessageBox Box(QMessageBox::Warning, "Verbindingstest", "De verbindingstest kon niet starten.");
    EXPECT_EQ(Box.palette().color(QPalette::Window), ToQColor(Settings->Colors.Background)) << Preset;
    EXPECT_EQ(Box.palette().color(QPalette::ButtonText), ToQColor(Settings->Colors.Text)) << Preset;
    EXPECT_EQ(QToolTip::palette().color(QPalette::ToolTipBase), ToQColor(Settings->Colors.Toolbar)) << Preset;
    QLineEdit Edit;
    // The caller owns the menu that Qt creates here. It is declared after the edit and so deleted
    // before it.
    std::unique_ptr<QMenu> Menu(Edit.createStandardContextMenu());
    EXPECT_EQ(Menu->style(), KitStyle()) << "an edit's own menu is drawn by the kit";
  }
}
