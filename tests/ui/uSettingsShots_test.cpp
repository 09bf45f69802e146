// With TOVAN_SHOTS_DIR set: every page of the settings dialog saved as pictures in French and German,
// dark and light, the dialog as it opens and each page's whole content, for looking at them.
#include <gtest/gtest.h>

#include <QScrollArea>
#include <QTest>

#include "UiTestSupport.h"
#include "uLang.h"
#include "uSettingsForm.h"
#include "uTheme.h"

namespace {

TEST(SettingsShots, EveryPageInTwoLanguagesAndThemes) {
  const char* Dir = getenv("TOVAN_SHOTS_DIR");
  if (!Dir) GTEST_SKIP() << "set TOVAN_SHOTS_DIR to save the pictures";
  TUiStore S;
  const int32_t OldLang = CurLangIdx;
  struct {
    int32_t Lang;
    const char* Theme;
    int FontSize;
  } Runs[] = {{LANG_FR, "Nachtblauw", 10}, {LANG_FR, "Licht", 10}, {LANG_DE, "Nachtblauw", 10},
              {LANG_DE, "Licht", 10},      {LANG_NL, "Nachtblauw", 10}, {LANG_DE, "Licht", 14}};
  for (const auto& Run : Runs) {
    {
      const int32_t L = Run.Lang;
      const char* Theme = Run.Theme;
      CurLangIdx = L;
      UseTheme(Theme);
      Settings->FontSize = Run.FontSize;
      ThemeApplication();  // as the program does once the settings are read
      const std::string Tail = std::string("-") + LangCodes[L] + "-" + (std::string(Theme) == "Licht" ? "light" : "dark") +
                               (Run.FontSize == 10 ? "" : "-" + std::to_string(Run.FontSize) + "pt");
      TSettingsForm F;
      F.show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(&F));
      for (int P = 0; P < TSettingsForm::PageCount; ++P) {
        F.ShowPage(P);
        QTest::qWait(80);
        const std::string Base = std::string(Dir) + "/settings-page" + std::to_string(P) + Tail;
        F.grab().save(QString::fromStdString(Base + ".png"));
        auto* Area = F.findChild<QScrollArea*>(QString("FPage%1").arg(P));
        Area->widget()->grab().save(QString::fromStdString(Base + "-whole.png"));
      }
    }
  }
  CurLangIdx = OldLang;
  Settings->FontSize = 10;
  ThemeApplication();
}

}  // namespace
