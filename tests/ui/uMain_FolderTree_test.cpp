// The folder tree's rows at the interface font: the default size keeps the rows the density gives, a
// larger font gets rows its captions and pills fit in.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QTest>

#include "UiTestSupport.h"
#include "uMain.h"
#include "uMain_FolderTree.h"
#include "uTheme.h"

namespace {

TEST(FolderTreeRows, FollowTheInterfaceFont) {
  TUiStore Store;
  TAccount A;
  A.Name = "Werk";
  A.Email = "piet@example.org";
  A.InProto = ipPOP3;
  Store.DB->SaveAccount(A);
  Store.DB->Commit();
  for (TListDensity D : {ldCompact, ldNormal, ldComfortable}) {
    Settings->SideDensity = D;
    int Last = 0;
    for (int Pt : {10, 14, 20}) {
      Settings->FontSize = Pt;
      TMainForm F;
      F.show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(&F));
      const int H = F.TreeRowHeight();
      const int Line = QFontMetrics(UiFont(Settings->FontName, Pt)).height();
      if (Pt == 10) EXPECT_EQ(H, TreeRowHeight(10, F.logicalDpiY(), D)) << D << ": the default rows";
      EXPECT_GE(H, Line + 4) << D << " at " << Pt << " pt";
      EXPECT_GT(H, Last) << D << " at " << Pt << " pt";
      EXPECT_EQ(F.Tree()->visualRect(F.Tree()->Model()->index(0, 0)).height(), H) << D << " at " << Pt << " pt";
      Last = H;
    }
  }
  Settings->FontSize = 10;
}

}  // namespace
