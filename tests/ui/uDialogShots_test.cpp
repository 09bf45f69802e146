// With TOVAN_SHOTS_DIR set: the accounts dialog (every tab) and the address book (both modes) saved as
// pictures in French and German, dark and light, for looking at them as a user would.
#include <gtest/gtest.h>

#include <QTest>

#include "UiTestSupport.h"
#include "uAccountsForm.h"
#include "uAddressBook.h"
#include "uLang.h"
#include "uTheme.h"

namespace {

// Two languages times two themes give four rounds of seven pictures, five account tabs and two
// address book modes, so 28 files.
TEST(DialogShots, AccountsAndAddressBookInTwoLanguagesAndThemes) {
  const char* Dir = getenv("TOVAN_SHOTS_DIR");
  // Without the variable the test counts as skipped and leaves before it creates a store or
  // window.
  if (!Dir) GTEST_SKIP() << "set TOVAN_SHOTS_DIR to save the pictures";
  TUiStore S;
  TAccount A;
  A.Name = "Werk";
  A.Email = "piet.jansen@example.org";
  A.Color = RGB(80, 160, 255);
  S.DB->SaveAccount(A);
  TAccount B;
  B.Name = "Privé (Gmail)";
  B.Email = "piet@gmail.example";
  B.Color = RGB(255, 200, 0);
  S.DB->SaveAccount(B);
  for (const char* Who : {"Anna de Vries|anna@example.org", "Jean-Baptiste Lefèvre-Dumontier|jb.lefevre@exemple.fr",
                          "|noreply@shop.example", "Klaus Weber|klaus@beispiel.de"}) {
    const std::string W = Who;
    S.DB->SaveContact(0, W.substr(0, W.find('|')), W.substr(W.find('|') + 1));
  }
  const int32_t OldLang = CurLangIdx;
  auto Save = [&](QWidget& W, const std::string& Name) {
    // The wait keeps handling events, so a tab just clicked can be laid out and painted before the
    // picture is taken.
    QTest::qWait(100);
    W.grab().save(QString::fromStdString(std::string(Dir) + "/" + Name + ".png"));
  };
  for (int32_t L : {LANG_FR, LANG_DE}) {
    CurLangIdx = L;
    for (const char* Theme : {"Nachtblauw", "Licht"}) {
      // Language and theme are both set before the forms are built, and each round builds new
      // ones.
      UseTheme(Theme);
      // The tail keeps rounds from overwriting each other; "Licht" gives a name ending in -light,
      // the other theme one ending in -dark.
      const std::string Tail = std::string("-") + LangCodes[L] + "-" + (std::string(Theme) == "Licht" ? "light" : "dark");
      {
        TAccountsForm F;
        F.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&F));
        for (int Tab = 0; Tab < 5; ++Tab) {
          QTest::mouseClick(F.findChild<TFlatButton*>(QString("FTab%1").arg(Tab)), Qt::LeftButton);
          Save(F, "accounts-tab" + std::to_string(Tab) + Tail);
        }
      }
      for (bool Pick : {false, true}) {
        TAddressBookForm F(nullptr, Pick);
        F.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&F));
        Save(F, std::string(Pick ? "addressbook-pick" : "addressbook") + Tail);
      }
    }
  }
  CurLangIdx = OldLang;
}

}  // namespace
