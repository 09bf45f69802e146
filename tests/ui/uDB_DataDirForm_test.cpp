// The small window that shows while the data folder moves.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>

#include "uDB_DataDirForm.h"

namespace {

QLabel* MoveLine() {
  for (QWidget* W : QApplication::topLevelWidgets())
    if (auto* D = qobject_cast<QDialog*>(W); D && D->isVisible())
      if (auto* L = D->findChild<QLabel*>("FMoveLine")) return L;
  return nullptr;
}

// A deep target folder keeps its start and its last folder on the line; the rest is elided in the
// middle instead of running past the window's edge.
TEST(DataDirProgress, ADeepFolderIsElidedInTheMiddleAndKeepsItsLastFolder) {
  TQtDataDirDialogs UI(false);
  const std::string Dest = "/media/backup/" + std::string(200, 'x') + "/Tovan Mail gegevens";
  UI.ShowProgress("Tovan Mail", "Je gegevens worden verplaatst naar " + Dest, "Even geduld…");
  QLabel* L = MoveLine();
  ASSERT_NE(L, nullptr);
  EXPECT_LE(L->fontMetrics().horizontalAdvance(L->text()), L->width());
  EXPECT_TRUE(L->text().startsWith("Je gegevens worden verplaatst naar"));
  EXPECT_TRUE(L->text().endsWith("Tovan Mail gegevens"));
  EXPECT_EQ(L->toolTip().toStdString(), "Je gegevens worden verplaatst naar " + Dest);
  UI.SetProgressText("3 van 10 MB gekopieerd…");
  UI.CloseProgress();
  EXPECT_EQ(MoveLine(), nullptr);
}

}  // namespace
