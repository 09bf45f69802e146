// The Outlook import window: a scan of the corpus data files, their import into a real store and a
// second import, Stop during a slow import with the window answering, and the texts when nothing is found.
#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QTest>
#include <atomic>
#include <thread>

#include "UiTestSupport.h"
#include "uImportOutlookForm.h"
#include "uLang.h"
#include "uTheme.h"

namespace {

// A store whose items come slowly, so a test sees the window while it imports.
class TSlowStore : public IOutlookStore {
public:
  // Atomic, so a test can read it while ReadItems may be running on another thread. It goes up
  // before Take sees the item, so an item that Take refuses is counted too.
  std::atomic<int> Served{0};
  std::string DisplayName() const override { return "Traag"; }
  std::string FilePath() const override { return "/data/traag.pst"; }
  bool RootFolder(TOutlookFolder& R, std::string&) override {
    // One mail folder that announces 500 items, the same number ReadItems can deliver.
    R = {"1", "Traag", oitMail, 500, {}};
    return true;
  }
  bool ReadItems(const std::string&, const TItemSink& Take, std::string&) override {
    for (int I = 0; I < 500; ++I) {
      // 500 items of 20 ms each make at least 10 seconds, long enough for a test to stop the
      // import halfway.
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      TOutlookItem Item;
      Item.MessageClass = "IPM.Note";
      Item.EntryID = "slow-" + std::to_string(I);
      Item.Subject = "Bericht " + std::to_string(I);
      ++Served;
      // Take answers false to end the reading. The result is still true, because being stopped is
      // no read error.
      if (!Take(Item, true)) return true;
    }
    return true;
  }
};

class OutlookImportForm : public ::testing::Test {
protected:
  TUiStore Store;
  int32_t Acc = 0;
  // The language is fixed to Dutch because the tests compare literal Dutch status texts. The id is
  // taken after SaveAccount, when the account has one; the import must later report it as its
  // target.
  void SetUp() override {
    CurLangIdx = LANG_NL;
    TAccount A;
    A.Name = "Werk";
    A.Email = "piet@example.org";
    Store.DB->SaveAccount(A);
    Acc = A.ID;
  }
  std::string StatusText(TOutlookImportForm& F) { return F.Status()->text().toStdString(); }
  // Clicks and then runs the event loop until the form is no longer busy, for 20 seconds at most.
  // A failed ASSERT leaves only this helper, so the calling test goes on to its own checks.
  void Scan(TOutlookImportForm& F) {
    QTest::mouseClick(F.BtnScan(), Qt::LeftButton);
    ASSERT_TRUE(ProcessUntil([&] { return !F.Busy(); }, 20000));
  }
  void Import(TOutlookImportForm& F) {
    QTest::mouseClick(F.BtnImport(), Qt::LeftButton);
    ASSERT_TRUE(ProcessUntil([&] { return !F.Busy(); }, 20000));
  }
};

TEST_F(OutlookImportForm, ScansAFolderOfDataFilesImportsThemAndASecondTimeNothing) {
  TOVAN_NEED_CORPUS();
  TOutlookImportForm F(nullptr);
  F.FScanFolder = CorpusDir() + "/pst";
  F.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&F));
  EXPECT_EQ(StatusText(F), "Klik op \"Mappen zoeken\" om te beginnen.");
  // Before a scan there is nothing to import and nothing to stop.
  EXPECT_FALSE(F.BtnImport()->isEnabled());
  EXPECT_FALSE(F.BtnStop()->isEnabled());
  Scan(F);
  ASSERT_GT(F.List()->count(), 0);
  EXPECT_TRUE(F.BtnImport()->isEnabled());
  EXPECT_NE(StatusText(F).find("mappen gevonden"), std::string::npos) << StatusText(F);
  if (const char* Dir = getenv("TOVAN_SHOTS_DIR")) F.grab().save(QString(Dir) + "/import-outlook-scanned.png");
  // The folders that a scan ticks by itself. Their counts in brackets, 1 + 1 + 1, are the 3
  // messages the import reports below.
  QStringList Checked;
  for (int I = 0; I < F.List()->count(); ++I)
    if (F.List()->item(I)->checkState() == Qt::Checked) Checked << F.List()->item(I)->text().trimmed();
  EXPECT_EQ(Checked, QStringList({"📁 200 recipients.msg   (1)", "📁 attachAndInline   (1)", "📁 msgInMsg   (1)"}));

  Import(F);
  EXPECT_EQ(StatusText(F), "✓ Klaar: 3 berichten geïmporteerd, 0 waren er al.");
  EXPECT_EQ(F.Progress()->value(), 100);
  EXPECT_TRUE(F.ImportChanged());
  EXPECT_EQ(F.TargetAccountId(), Acc);
  // Counts only this account's messages in folders under #outlook/, so it also proves where the
  // import put them.
  EXPECT_EQ(Store.DB->Scalar("SELECT COUNT(*) FROM messages m JOIN folders f ON f.id=m.folder_id "
                             "WHERE f.path LIKE '#outlook/%' AND m.account_id=:p0", {Acc}, 0), 3);

  // The same files again: each message is recognised as already there, so the status says 0 new
  // and 3 known, and the table still holds 3 rows.
  Scan(F);
  Import(F);
  EXPECT_EQ(StatusText(F), "✓ Klaar: 0 berichten geïmporteerd, 3 waren er al.");
  EXPECT_EQ(Store.Count("messages"), 3);
}

TEST_F(OutlookImportForm, StopDuringASlowImportEndsItWhileTheWindowAnswers) {
  // The unique_ptr that OpenStore returns owns the store; this pointer is kept only to read
  // Served. OpenStore may therefore run just once here, and the store must live until the last
  // check.
  auto* Slow = new TSlowStore;
  TOutlookImportForm F(nullptr);
  F.FindFiles = [](const std::string&) { return std::vector<std::string>{"/data/traag.pst"}; };
  F.OpenStore = [Slow](const std::string&, std::string&) {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // a large file's folder tree
    return std::unique_ptr<IOutlookStore>(Slow);
  };
  F.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&F));
  QTest::mouseClick(F.BtnScan(), Qt::LeftButton);
  // The 300 ms wait in OpenStore keeps this text up long enough to be seen. It shows the file name
  // without its folder.
  ASSERT_TRUE(ProcessUntil([&] { return StatusText(F) == "Mappen lezen: traag.pst…"; }, 5000)) << StatusText(F);
  EXPECT_FALSE(F.BtnScan()->isEnabled());
  if (const char* Dir = getenv("TOVAN_SHOTS_DIR")) F.grab().save(QString(Dir) + "/import-outlook-scanning.png");
  ASSERT_TRUE(ProcessUntil([&] { return !F.Busy(); }, 5000));
  QTest::mouseClick(F.BtnImport(), Qt::LeftButton);
  EXPECT_TRUE(F.BtnStop()->isEnabled());
  EXPECT_FALSE(F.BtnScan()->isEnabled());
  // Ten items take about 200 ms, so the close below comes well inside the import.
  ASSERT_TRUE(ProcessUntil([&] { return Slow->Served >= 10; }, 10000));
  if (const char* Dir = getenv("TOVAN_SHOTS_DIR")) F.grab().save(QString(Dir) + "/import-outlook-busy.png");
  // Closing while busy only asks to stop; the window stays until the import has ended.
  F.close();
  EXPECT_TRUE(F.isVisible());
  ASSERT_TRUE(ProcessUntil([&] { return !F.Busy(); }, 5000));
  // Far below the 500 on offer: the request to stop took effect within a few items instead of at
  // the end of the folder.
  EXPECT_LT(Slow->Served.load(), 100);
  EXPECT_EQ(StatusText(F).rfind("Gestopt. ", 0), 0u) << StatusText(F);
  EXPECT_FALSE(F.BtnStop()->isEnabled());
  // Served is raised before Take refuses the last item, so with 12 served there are 11 stored.
  EXPECT_EQ(Store.Count("messages"), Slow->Served.load() - 1) << "the item read when Stop came is not stored";
}

TEST_F(OutlookImportForm, NoDataFileFoundSaysWhereItLookedAndNothingIsChecked) {
  TTempDir Empty;
  TOutlookImportForm F(nullptr);
  F.FScanFolder = Empty.Path();
  F.show();
  Scan(F);
  EXPECT_EQ(F.List()->count(), 0);
  EXPECT_FALSE(F.BtnImport()->isEnabled());
  EXPECT_EQ(StatusText(F), "Geen Outlook-gegevensbestanden (.pst, .ost) gevonden in " + Empty.Path() +
                               ".\nImporteren uit Outlook kan alleen op Windows.");
}

TEST_F(OutlookImportForm, DamagedDataFileIsNamedInTheStatus) {
  TOVAN_NEED_CORPUS();
  TTempDir D;
  // The first 4000 bytes keep the start of a real data file and lose the rest, so the scan finds
  // it by name but cannot read its folders.
  WriteFile(D.File("kapot.pst"), ReadFile(CorpusDir() + "/pst/msgInMsg.pst").substr(0, 4000));
  TOutlookImportForm F(nullptr);
  F.FScanFolder = D.Path();
  F.show();
  Scan(F);
  EXPECT_EQ(F.List()->count(), 0);
  EXPECT_NE(StatusText(F).find("Niet te lezen: " + D.File("kapot.pst") + " is damaged"), std::string::npos)
      << StatusText(F);
}

// Stands outside the fixture, whose SetUp would add an account.
TEST(OutlookImportFormAlone, WithoutAnAccountImportSaysToAddOneFirst) {
  TUiStore Store;
  CurLangIdx = LANG_NL;
  TOutlookImportForm F(nullptr);
  F.FindFiles = [](const std::string&) { return std::vector<std::string>{"/data/x.pst"}; };
  F.OpenStore = [](const std::string&, std::string&) {
    auto S = std::make_unique<TSlowStore>();
    return std::unique_ptr<IOutlookStore>(std::move(S));
  };
  F.show();
  QTest::mouseClick(F.BtnScan(), Qt::LeftButton);
  ASSERT_TRUE(ProcessUntil([&] { return !F.Busy(); }, 5000));
  QString Text;
  // Set up before the click, because the box opens during it and Text must be filled by the time
  // the click returns.
  auto Answer = AnswerNextBox(QMessageBox::Ok, &Text);
  QTest::mouseClick(F.BtnImport(), Qt::LeftButton);
  EXPECT_EQ(Text, "Voeg eerst een e-mailaccount toe via Accounts.");
  EXPECT_FALSE(F.Busy());
}

}  // namespace
