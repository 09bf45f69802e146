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

// Pairs of visible siblings under Root (Root's own children and those of its plain panels) whose
// rectangles meet.
std::vector<std::string> Overlaps(QWidget* Root) {
  std::vector<std::string> Found;
  std::vector<QWidget*> Parents{Root};
  for (auto* P : Root->findChildren<TPanel*>()) Parents.push_back(P);
  auto Name = [](QWidget* W) {
    const auto* B = qobject_cast<TFlatButton*>(W);
    const auto* L = qobject_cast<QLabel*>(W);
    return std::string(W->metaObject()->className()) + " \"" +
           (B ? B->Caption() : L ? L->text() : QString()).toStdString() + "\"";
  };
  for (QWidget* P : Parents) {
    const auto Kids = P->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (int I = 0; I < Kids.size(); ++I)
      for (int J = I + 1; J < Kids.size(); ++J) {
        if (!Kids[I]->isVisible() || !Kids[J]->isVisible()) continue;
        if (Kids[I]->geometry().intersects(Kids[J]->geometry())) Found.push_back(Name(Kids[I]) + " / " + Name(Kids[J]));
      }
  }
  return Found;
}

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
    for (auto* B : Page->findChildren<TFlatButton*>())
      if (B->isVisible() && B->Kind() != fbSwatch && !B->Caption().isEmpty())
        EXPECT_GE(B->width(), B->ContentWidth()) << Pt << " pt: " << B->Caption().toStdString();
    if (Dir) Form.PagePicture().save(QString("%1/gallery_de_%2pt.png").arg(Dir).arg(Pt));
  }
  Settings->FontSize = 10;
  CurLangIdx = OldLang;
}

}  // namespace
