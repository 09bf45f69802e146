// The accounts dialog, the address book and the data-folder window at their smallest size, in long
// translations and large fonts: nothing visible lies outside the window or its parent, and no caption
// is wider or taller than the room its control gives it. Widening them moves the button rows along
// and stretches the lists and fields.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QListView>
#include <QTest>

#include "UiTestSupport.h"
#include "uAccountsForm.h"
#include "uAddressBook.h"
#include "uDB_DataDirForm.h"
#include "uLang.h"
#include "uTheme.h"

namespace {

// One run of the suite: Lang goes into CurLangIdx and also indexes LangCodes, Pt is the font size
// in points.
struct TFitCase {
  int32_t Lang;
  int Pt;
};
// Each TEST_P below runs once per row, so three tests over three rows give nine runs. A new row
// needs no other change.
const TFitCase FitCases[] = {{LANG_FR, 14}, {LANG_DE, 14}, {LANG_NL, 9}};

std::string Where(const TFitCase& C) { return std::string(LangCodes[C.Lang]) + " " + std::to_string(C.Pt) + " pt"; }

std::string Name(const QWidget* W) {
  const QString N = W->objectName();
  return std::string(W->metaObject()->className()) + (N.isEmpty() ? "" : " " + N.toStdString());
}

// Why W's caption does not fit the room it has, or empty when it does.
std::string CaptionFault(QWidget* W) {
  // Measured with the control's own font, so a control with a larger or bolder font than the
  // window is judged by what it really draws.
  const QFontMetrics FM(W->font());
  if (auto* S = qobject_cast<TToggleSwitch*>(W)) {
    // A switch needs 52 px besides its caption: a caption 100 px wide needs 152 px, so a switch of
    // 150 px is reported.
    const int Need = 52 + FM.horizontalAdvance(S->Caption());
    if (!S->Caption().isEmpty() && Need > S->width())
      return "caption needs " + std::to_string(Need) + " px of " + std::to_string(S->width());
    if (FM.height() > S->height()) return "caption is taller than the switch";
    return {};
  }
  if (auto* B = qobject_cast<TFlatButton*>(W)) {
    // The button reports the width of its own content, so this also covers whatever it counts
    // besides the caption.
    if (B->ContentWidth() > B->width())
      return "content needs " + std::to_string(B->ContentWidth()) + " px of " + std::to_string(B->width());
    if (!B->Caption().isEmpty() && FM.height() > B->height()) return "caption is taller than the button";
    return {};
  }
  auto* L = qobject_cast<QLabel*>(W);
  // Controls that are neither switch, button nor label end here without a fault. Rich text is
  // skipped because plain font metrics would count its markup as visible characters.
  if (!L || L->text().isEmpty() || L->textFormat() == Qt::RichText) return {};
  const QRect Room = L->contentsRect();
  if (L->wordWrap()) {
    // A wrapped label takes the width it is given and grows downward, so only height can run
    // short. heightForWidth includes the label's margins, hence the comparison with the full
    // height and not with Room.
    const int Need = L->heightForWidth(L->width());
    if (Need > L->height())
      return "wrapped text needs " + std::to_string(Need) + " px high of " + std::to_string(L->height());
    return {};
  }
  // The huge rectangle keeps the measurement from being limited by the available room. Line breaks
  // in the text still count, so Need covers the widest line and the height of all lines together.
  const QRect Need = FM.boundingRect(QRect(0, 0, 100000, 100000), Qt::AlignLeft | Qt::AlignTop, L->text());
  if (Need.width() > Room.width())
    return "text needs " + std::to_string(Need.width()) + " px of " + std::to_string(Room.width());
  if (Need.height() > Room.height())
    return "text needs " + std::to_string(Need.height()) + " px high of " + std::to_string(Room.height());
  return {};
}

// Every visible control of Win lies inside the window and its parent, and its caption fits.
void ExpectEverythingFits(QWidget& Win, const std::string& What) {
  const QRect WinRect = Win.rect();
  // The search goes through all levels of nesting. The checks inside are EXPECTs, so one run
  // reports every control that does not fit instead of stopping at the first.
  for (QWidget* W : Win.findChildren<QWidget*>()) {
    // Controls on a page that is not showing are left out, which is why callers must open each tab
    // and check again. Child windows have a place of their own on the screen and are left out too.
    if (!W->isVisibleTo(&Win) || W->isWindow()) continue;
    // Positions are relative to the parent, so they are translated first: a control at 10,20 in a
    // panel at 100,50 lies at 110,70 in the window.
    const QRect InWin(W->mapTo(&Win, QPoint(0, 0)), W->size());
    EXPECT_TRUE(WinRect.contains(InWin))
        << What << ": " << Name(W) << " at " << InWin.x() << "," << InWin.y() << " " << InWin.width() << "x"
        << InWin.height() << " lies outside the window " << WinRect.width() << "x" << WinRect.height();
    // A control can lie inside the window and still be cut off by its panel. Direct children of
    // Win are skipped here, since the check above already covers them.
    if (QWidget* P = W->parentWidget(); P && P != &Win)
      EXPECT_TRUE(P->rect().contains(W->geometry())) << What << ": " << Name(W) << " sticks out of " << Name(P);
    const std::string Fault = CaptionFault(W);
    EXPECT_TRUE(Fault.empty()) << What << ": " << Name(W) << " \"" << W->property("text").toString().toStdString()
                               << "\": " << Fault;
  }
}

// An ASSERT needs a function returning void and leaves only this helper, not the calling test. The
// events are processed after the resize so that pending layout work is done before anything is
// measured.
void ShowSmallest(QWidget& W) {
  W.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&W));
  W.resize(W.minimumSize());
  QApplication::processEvents();
}

class DialogFitTest : public ::testing::TestWithParam<TFitCase> {
protected:
  TUiStore Store;
  // Read while the fixture is built, thus before SetUp switches the language; TearDown puts it
  // back for later tests.
  int32_t OldLang = CurLangIdx;

  void SetUp() override {
    // Language and font size are set here, before the test body creates its dialog.
    CurLangIdx = GetParam().Lang;
    Settings->FontSize = GetParam().Pt;
    TAccount A;
    A.Name = "Werk";
    A.Email = "piet.jansen@example.org";
    Store.DB->SaveAccount(A);
    Store.DB->SaveContact(0, "Jean-Baptiste Lefèvre-Dumontier", "jb.lefevre@exemple.fr");
    // A contact without a name, so the address book also has a row with only an address to show.
    Store.DB->SaveContact(0, "", "noreply@shop.example");
  }
  void TearDown() override { CurLangIdx = OldLang; }
};

TEST_P(DialogFitTest, AccountsDialogFitsEveryPageAtItsSmallestSize) {
  TAccountsForm F;
  ShowSmallest(F);
  // Equal minimum and maximum widths would mean a fixed window.
  EXPECT_LT(F.minimumWidth(), F.maximumWidth()) << "the dialog can be resized";
  for (int Tab = 0; Tab < 5; ++Tab) {
    QTest::mouseClick(F.findChild<TFlatButton*>(QString("FTab%1").arg(Tab)), Qt::LeftButton);
    QApplication::processEvents();
    ExpectEverythingFits(F, "accounts tab " + std::to_string(Tab) + ", " + Where(GetParam()));
  }
  F.SaveClick();  // the result line beside the test button
  // CaptionFault passes an empty label, so without this check the next line could succeed without
  // measuring any result text.
  ASSERT_FALSE(F.findChild<QLabel*>("FTestLbl")->text().isEmpty());
  ExpectEverythingFits(F, "accounts saved, " + Where(GetParam()));
}

TEST_P(DialogFitTest, AddressBookFitsBothModesAtItsSmallestSize) {
  for (bool Pick : {false, true}) {
    TAddressBookForm F(nullptr, Pick);
    ShowSmallest(F);
    ExpectEverythingFits(F, std::string(Pick ? "picking" : "address book") + ", " + Where(GetParam()));
  }
}

// It shows before the settings are read, in the desktop's font: that font is the one made larger.
TEST_P(DialogFitTest, DataFolderProgressFits) {
  const QFont OldFont = QApplication::font();
  QFont Big = OldFont;
  // Only the size changes; the family and style stay those of the desktop font.
  Big.setPointSize(GetParam().Pt);
  QApplication::setFont(Big);
  TQtDataDirDialogs UI(false);
  // The 120-character folder name makes the line far too long for the window, so it fits only if
  // the text is shortened.
  UI.ShowProgress("Tovan Mail", "Je gegevens worden verplaatst naar /media/backup/" + std::string(120, 'x') + "/Tovan",
                  "Even geduld…");
  QDialog* D = nullptr;
  for (QWidget* W : QApplication::topLevelWidgets())
    if (auto* Dlg = qobject_cast<QDialog*>(W); Dlg && Dlg->isVisible() && Dlg->findChild<QLabel*>("FMoveLine")) D = Dlg;
  // The window belongs to UI and is not handed out, so it is looked up among the top-level windows
  // by its FMoveLine label.
  ASSERT_NE(D, nullptr);
  QApplication::processEvents();
  ExpectEverythingFits(*D, "data folder, " + Where(GetParam()));
  UI.SetProgressText("1234 van 5678 MB gekopieerd…");
  QApplication::processEvents();
  ExpectEverythingFits(*D, "data folder with progress, " + Where(GetParam()));
  UI.CloseProgress();
  // The application font is shared by the whole process and would otherwise carry over into later
  // tests.
  QApplication::setFont(OldFont);
}

INSTANTIATE_TEST_SUITE_P(LanguagesAndSizes, DialogFitTest, ::testing::ValuesIn(FitCases),
                         [](const auto& I) {
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names, and they must be unique; language code plus size, ending in
                           // for example 14pt, meets both.
                           return std::string(LangCodes[I.param.Lang]) + std::to_string(I.param.Pt) + "pt";
                         });

// Where a control sits relative to its window's bottom-right corner.
QPoint FromBottomRight(QWidget& Win, const char* Name) {
  auto* W = Win.findChild<QWidget*>(Name);
  // An EXPECT, because an ASSERT cannot be used in a function that returns a value.
  EXPECT_NE(W, nullptr) << Name;
  if (!W) return {};
  const QRect R(W->mapTo(&Win, QPoint(0, 0)), W->size());
  // QRect::right() is x + width - 1, so a control flush with the edge gives 1: in a window 800
  // wide, x 700 and width 100 give 800 - 799. Both measurements carry the same offset, so
  // comparing them is sound.
  return QPoint(Win.width() - R.right(), Win.height() - R.bottom());
}

// Returns -1 when there is no such control, a width no widget can have.
int WidthOf(QWidget& Win, const char* Name) {
  auto* W = Win.findChild<QWidget*>(Name);
  return W ? W->width() : -1;
}

TEST(DialogResize, ButtonRowsKeepToTheBottomRightAndListsAndFieldsStretch) {
  TUiStore Store;
  CurLangIdx = LANG_NL;
  {
    TAddressBookForm F(nullptr, false);
    ShowSmallest(F);
    // Distances are taken at the smallest size and compared after widening: an unchanged distance
    // means the button moved along with the corner.
    const QPoint Close = FromBottomRight(F, "FBtnClose"), Import = FromBottomRight(F, "FBtnImport");
    const int ListW = F.List()->width(), SearchW = WidthOf(F, "FSearch");
    F.resize(1200, 800);
    QApplication::processEvents();
    EXPECT_EQ(FromBottomRight(F, "FBtnClose"), Close);
    // Only the horizontal distance is compared for this button.
    EXPECT_EQ(FromBottomRight(F, "FBtnImport").x(), Import.x());
    EXPECT_GT(F.List()->width(), ListW);
    EXPECT_GE(WidthOf(F, "FSearch"), SearchW);
    // A fixed bound of 196 px, not a comparison with the list's earlier height.
    EXPECT_GT(F.List()->height(), 420 - 2 * 112);
    ExpectEverythingFits(F, "address book at 1200 x 800");
  }
  {
    TAddressBookForm F(nullptr, true);
    ShowSmallest(F);
    const QPoint Ok = FromBottomRight(F, "FBtnOK"), Cancel = FromBottomRight(F, "FBtnCancel");
    F.resize(1200, 800);
    QApplication::processEvents();
    EXPECT_EQ(FromBottomRight(F, "FBtnOK"), Ok);
    EXPECT_EQ(FromBottomRight(F, "FBtnCancel"), Cancel);
  }
  {
    TAccountsForm F;
    ShowSmallest(F);
    const QPoint Save = FromBottomRight(F, "FBtnSave"), Close = FromBottomRight(F, "FBtnClose");
    const int NameW = WidthOf(F, "FEdName"), ListH = F.findChild<QWidget*>("FList")->height();
    F.resize(F.width() + 300, F.height() + 200);
    QApplication::processEvents();
    EXPECT_EQ(FromBottomRight(F, "FBtnSave"), Save);
    EXPECT_EQ(FromBottomRight(F, "FBtnClose"), Close);
    // Exact, unlike the address book checks: the field must take all of the 300 px, so one of 250
    // px becomes 550. The list must likewise take all of the 200 px in height.
    EXPECT_EQ(WidthOf(F, "FEdName"), NameW + 300);
    EXPECT_EQ(F.findChild<QWidget*>("FList")->height(), ListH + 200);
    ExpectEverythingFits(F, "accounts widened");
  }
}

}  // namespace
