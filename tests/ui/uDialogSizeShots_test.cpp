// With TOVAN_SHOTS_DIR set: the accounts dialog (every tab), the address book (both modes) and the
// data-folder progress window at their smallest size, in the four languages at 9 and 14 pt.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTest>

#include "UiTestSupport.h"
#include "uAccountsForm.h"
#include "uAddressBook.h"
#include "uDB_DataDirForm.h"
#include "uLang.h"
#include "uTheme.h"

namespace {

void FillStore(TMailDB& DB) {
  TAccount A;
  A.Name = "Werk";
  A.Email = "piet.jansen@example.org";
  A.Color = RGB(80, 160, 255);
  DB.SaveAccount(A);
  for (const char* Who : {"Anna de Vries|anna@example.org", "Jean-Baptiste Lefèvre-Dumontier|jb.lefevre@exemple.fr",
                          "|noreply@shop.example", "Klaus Weber|klaus@beispiel.de"}) {
    const std::string W = Who;
    // The part before the bar is the name and may be empty, as in the third entry, which is stored
    // with an address only.
    DB.SaveContact(0, W.substr(0, W.find('|')), W.substr(W.find('|') + 1));
  }
}

void Save(QWidget& W, const std::string& Dir, const std::string& Name) {
  // Events are handled during the wait, so a resize or tab change is painted before the picture is
  // taken.
  QTest::qWait(60);
  W.grab().save(QString::fromStdString(Dir + "/" + Name + ".png"));
}

void Smallest(QWidget& W) {
  W.show();
  // A widget without a minimum reports 0 x 0; expandedTo raises that to at least 1 x 1, and leaves
  // a larger minimum as it is.
  W.resize(W.minimumSize().expandedTo(QSize(1, 1)));
  QTest::qWait(20);
}

// Returns the visible dialog that contains the FMoveLine label, or null when no such window is
// showing.
QDialog* ShownProgress() {
  for (QWidget* W : QApplication::topLevelWidgets())
    if (auto* D = qobject_cast<QDialog*>(W); D && D->isVisible() && D->findChild<QLabel*>("FMoveLine")) return D;
  return nullptr;
}

// Four languages times two sizes give eight rounds of seven pictures, so 56 files, plus the
// progress window.
TEST(DialogSizeShots, SmallestSizeInFourLanguagesAtNineAndFourteenPoints) {
  const char* Dir = getenv("TOVAN_SHOTS_DIR");
  if (!Dir) GTEST_SKIP() << "set TOVAN_SHOTS_DIR to save the pictures";
  TUiStore S;
  FillStore(*S.DB);
  const int32_t OldLang = CurLangIdx;
  for (int32_t L : {LANG_NL, LANG_FR, LANG_EN, LANG_DE}) {
    CurLangIdx = L;
    for (int Pt : {9, 14}) {
      // Set before the forms of this round are built; the progress window gets its size through
      // the application font instead.
      Settings->FontSize = Pt;
      const std::string Tail = std::string("-") + LangCodes[L] + "-" + std::to_string(Pt) + "pt";
      {
        TAccountsForm F;
        Smallest(F);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&F));
        for (int Tab = 0; Tab < 5; ++Tab) {
          QTest::mouseClick(F.findChild<TFlatButton*>(QString("FTab%1").arg(Tab)), Qt::LeftButton);
          Save(F, Dir, "accounts-tab" + std::to_string(Tab) + Tail);
        }
      }
      for (bool Pick : {false, true}) {
        TAddressBookForm F(nullptr, Pick);
        Smallest(F);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&F));
        Save(F, Dir, std::string(Pick ? "addressbook-pick" : "addressbook") + Tail);
      }
      {  // shown in Dutch only, in the desktop's font
        const QFont OldFont = QApplication::font();
        QFont Big = OldFont;
        Big.setPointSize(Pt);
        // Set before ShowProgress, so that the window is measured and laid out in the larger font.
        QApplication::setFont(Big);
        TQtDataDirDialogs UI(false);
        UI.ShowProgress("Tovan Mail", "Je gegevens worden verplaatst naar /media/backup/archief/2026/Tovan Mail gegevens",
                        "Even geduld…");
        QDialog* D = ShownProgress();
        ASSERT_NE(D, nullptr);
        Smallest(*D);
        // The name holds no language, so the four language rounds write the same two files, one
        // for each size.
        Save(*D, Dir, "datafolder-progress-" + std::to_string(Pt) + "pt");
        UI.CloseProgress();
        QApplication::setFont(OldFont);
      }
    }
  }
  // After the loops 14 pt and LANG_DE are still in force, so both are replaced before the test
  // ends.
  Settings->FontSize = 10;
  CurLangIdx = OldLang;
}

}  // namespace
