// The gallery shows every control apart from the others at the default font and at a larger one.
#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollArea>
#include <QTest>

#include "UiTestSupport.h"
#include "uGallery.h"
#include "uLang.h"
#include "uTheme.h"

namespace {

// Both tests open a real TGalleryForm under the Licht theme, with a fixed language in the global
// CurLangIdx, and read the widgets back. The first repeats this per font size and measures
// overlaps and button widths only after the window is exposed and pending events have run, when
// the layout is settled. The second picks a theme through the chooser and checks that it reached
// Settings. The old language is put back last, because CurLangIdx outlives the test.
TEST(Gallery, EveryControlKeepsItsOwnPlaceAtTheDefaultAndALargerFont) {
  TUiStore Store;
  UseTheme("Licht");
  const int32_t OldLang = CurLangIdx;
  CurLangIdx = LANG_DE;
  const char* Dir = getenv("TOVAN_SHOTS_DIR");
  for (int Pt : {10, 14}) {
    Settings->FontSize = Pt;
    TGalleryForm Form;
    Form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Form));
    QApplication::processEvents();
    QWidget* Page = Form.findChild<QScrollArea*>()->widget();
    const auto Found = Overlaps(Page);
    EXPECT_TRUE(Found.empty()) << Pt << " pt: " << (Found.empty() ? "" : Found.front()) << " and "
                               << Found.size() << " more";
    // A visible button with a caption must be at least as wide as its content, or the text would
    // be cut; swatches are exempt.
    for (auto* B : Page->findChildren<TFlatButton*>())
      if (B->isVisible() && B->Kind() != fbSwatch && !B->Caption().isEmpty())
        EXPECT_GE(B->width(), B->ContentWidth()) << Pt << " pt: " << B->Caption().toStdString();
    if (Dir) Form.PagePicture().save(QString("%1/gallery_de_%2pt.png").arg(Dir).arg(Pt));
  }
  Settings->FontSize = 10;
  CurLangIdx = OldLang;
}

TEST(Gallery, TheThemeChooserShowsTranslatedNamesAndAppliesThePreset) {
  TUiStore Store;
  UseTheme("Licht");
  const int32_t OldLang = CurLangIdx;
  CurLangIdx = LANG_FR;
  TGalleryForm Form;
  auto* Chooser = Form.findChild<TFlatCombo*>("ThemeChooser");
  ASSERT_NE(Chooser, nullptr);
  EXPECT_EQ(Chooser->Items().value(0).toStdString(), TRIn(LANG_FR, "Nachtblauw"));
  EXPECT_NE(Chooser->Items().value(0).toStdString(), "Nachtblauw");
  EXPECT_EQ(Chooser->ItemIndex(), ThemePresetCount - 1) << "Licht";
  // The bare QObject carries id 0 as the sender, so ItemClick acts as if the first entry was
  // chosen.
  QObject Entry;
  SetItemId(&Entry, 0);
  Chooser->ItemClick(&Entry);
  EXPECT_EQ(Settings->ThemeName, "Nachtblauw");
  EXPECT_EQ(Settings->Colors.Background, ThemePreset("Nachtblauw").Background);
  CurLangIdx = OldLang;
}

}  // namespace
