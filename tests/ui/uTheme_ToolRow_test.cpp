// The tool row: buttons from actions, and the order in which a narrowing row gives way — captions
// in the stated order, then the elastic control down to its least, then buttons into the overflow.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QTest>

#include "UiTestSupport.h"
#include "uTheme.h"
#include "uTheme_ToolRow.h"

namespace {

struct TRow {
  TUiStore S;
  QWidget Host;
  TToolRow* Row;
  std::vector<QAction*> Acts;
  std::vector<TFlatButton*> B;
  QWidget* Box;
  TRow() {
    Row = new TToolRow(&Host);
    for (const char* Cap : {"Eerste", "Tweede", "Derde", "Vierde"}) {
      Acts.push_back(new QAction(Cap, &Host));
      SetActionGlyph(Acts.back(), "✉");
      B.push_back(Row->AddAction(Acts.back()));
    }
    Row->AddDivider();
    Row->AddOverflow();
    Row->AddStretch();
    Box = new QWidget(Row);
    Row->AddElastic(Box, 300, 200, 80);
    // Captions: the third first, then the second, the fourth, the first.
    Row->SetDropOrder({B[2], B[1], B[3], B[0]});
    Host.show();
  }
  void Width(int W) {
    Row->resize(W, Row->ButtonHeight());
    QApplication::processEvents();
  }
  std::string Captions() const {
    std::string S;
    for (TFlatButton* X : B) S += X->isHidden() ? '-' : X->Caption().isEmpty() ? 'g' : 'C';
    return S;
  }
};

}  // namespace

// The main command's caption outlasts the elastic control's comfort: it goes only once the
// control is at its least.
TEST(ToolRow, TheLastCaptionWaitsForTheElasticControl) {
  TRow R;
  R.Row->SetLastAfterElastic(R.B[0]);
  bool SawNarrowWithCaption = false, Dropped = false;
  int PrevBox = R.Box->width();
  for (int W = R.Row->sizeHint().width(); W >= R.Row->minimumSizeHint().width(); W -= 5) {
    R.Width(W);
    if (!R.B[0]->Caption().isEmpty() && R.Box->width() < 200) SawNarrowWithCaption = true;
    if (!Dropped && R.B[0]->Caption().isEmpty()) {
      Dropped = true;
      EXPECT_LE(PrevBox, 80 + 5) << "the caption went while the control still had room to give";
    }
    PrevBox = R.Box->width();
  }
  EXPECT_TRUE(Dropped);
  EXPECT_TRUE(SawNarrowWithCaption) << "the control narrowed below its comfort while the caption stayed";
}

TEST(ToolRow, GivesWayInTheStatedOrder) {
  TRow R;
  R.Width(R.Row->sizeHint().width());
  EXPECT_EQ(R.Captions(), "CCCC");
  EXPECT_EQ(R.Box->width(), 300) << "room enough: the elastic control at its preferred width";
  std::vector<std::string> Seen;
  for (int W = R.Row->sizeHint().width(); W >= R.Row->minimumSizeHint().width(); W -= 5) {
    R.Width(W);
    if (Seen.empty() || Seen.back() != R.Captions()) Seen.push_back(R.Captions());
    if (R.Captions() != "gggg" && R.Captions().find('-') == std::string::npos)
      EXPECT_GE(R.Box->width(), 200) << "captions drop before the elastic control goes below its comfort";
    int Right = 0;
    for (TFlatButton* X : R.B)
      if (!X->isHidden()) Right = std::max(Right, X->geometry().right());
    EXPECT_LE(R.Box->geometry().right(), W) << W;
    EXPECT_LT(Right, R.Box->geometry().left()) << W;
  }
  // The "⋯" button takes about one button's room, so the first step moves two buttons into it.
  const std::vector<std::string> Want = {"CCCC", "CCgC", "CggC", "Cggg", "gggg", "g--g", "g---", "----"};
  EXPECT_EQ(Seen, Want);
  R.Width(R.Row->minimumSizeHint().width());
  EXPECT_EQ(R.Box->width(), 80) << "the elastic control at its least";
  ASSERT_NE(R.Row->OverflowButton(), nullptr);
  EXPECT_TRUE(R.Row->OverflowButton()->isVisible());
  EXPECT_EQ(R.Row->OverflowButton()->DropDownMenu()->actions().size(), 4) << "every action still reachable";

  R.Width(R.Row->sizeHint().width());
  EXPECT_EQ(R.Captions(), "CCCC") << "widening brings everything back";
  EXPECT_FALSE(R.Row->OverflowButton()->isVisible());
}

// A command hidden or re-captioned by its action refits the row; a disabled one stays in its place.
TEST(ToolRow, FollowsItsActions) {
  TRow R;
  R.Width(R.Row->sizeHint().width());
  R.Acts[1]->setVisible(false);
  QApplication::processEvents();
  EXPECT_TRUE(R.B[1]->isHidden());
  EXPECT_LT(R.B[2]->x(), R.B[0]->geometry().right() + 60) << "no gap where the hidden one was";
  R.Acts[1]->setVisible(true);
  R.Acts[0]->setEnabled(false);
  QApplication::processEvents();
  EXPECT_FALSE(R.B[1]->isHidden());
  EXPECT_FALSE(R.B[0]->isEnabled());
  R.B[3]->click();
  R.Acts[3]->setIconText("Een veel langer bijschrift");
  QApplication::processEvents();
  EXPECT_GE(R.B[3]->width(), R.B[3]->ContentWidth()) << "the new caption is not cut";
}

// Heights follow the interface font: the default size's look at 10 pt, taller at 14 pt.
TEST(ToolRow, ButtonHeightsFollowTheFont) {
  TUiStore S;
  for (auto [Pt, Least] : {std::pair{10, 38}, std::pair{14, 39}}) {
    Settings->FontSize = Pt;
    QWidget Host;
    Host.setFont(UiFont(std::string(), Pt));
    TToolRow Row(&Host, 38);
    auto* A = new QAction("Ophalen", &Host);
    TFlatButton* B = Row.AddAction(A);
    if (Pt == 10) EXPECT_EQ(B->height(), 38);
    else EXPECT_GT(B->height(), Least);
  }
  Settings->FontSize = 10;
}

// A widget that hides frees its whole width: captions dropped before it come back where they fit.
TEST(ToolRow, AHiddenWidgetGivesBackWhatItFrees) {
  TUiStore S;
  QWidget Host;
  TToolRow Row(&Host);
  auto* Brand = new QLabel("Een heel breed merk met veel tekst");
  Row.AddWidget(Brand);
  auto* A = new QAction("Eerste", &Host);
  auto* B = new QAction("Tweede", &Host);
  TFlatButton* BA = Row.AddAction(A);
  TFlatButton* BB = Row.AddAction(B);
  Row.SetDropOrder({BB, BA, Brand});
  Host.show();
  const int Buttons = BA->width() + BB->width() + 4;
  ASSERT_GT(Brand->sizeHint().width(), Buttons);
  Row.resize(Buttons + 10, 38);
  QApplication::processEvents();
  EXPECT_TRUE(Brand->isHidden());
  EXPECT_FALSE(BA->Caption().isEmpty()) << "room again for the captions";
  EXPECT_FALSE(BB->Caption().isEmpty());
  const int Wide = Row.sizeHint().width();
  Row.resize(Wide, 38);
  QApplication::processEvents();
  EXPECT_FALSE(Brand->isHidden()) << "and the brand comes back on a wide row";
}
