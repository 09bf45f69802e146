// The message list inside the main window: rows of the selected folder, a click shows the message in
// the reading pane, search and its texts, the status line of a run. With TOVAN_SHOTS_DIR set, the
// window is also saved as pictures (each density, a search, the empty texts, a run, two languages
// and two themes).
#include <gtest/gtest.h>

#include <QLabel>
#include <QMenu>
#include <QTest>

#include "UiTestSupport.h"
#include "uLang.h"
#include "uMailView.h"
#include "uMain.h"
#include "uMain_List.h"
#include "uSettings.h"
#include "uTheme.h"
#include "LangGuard.h"

namespace {

// Gives a test one account with 28 inbox messages and a Sent folder that stays empty. The tests
// create their own TMainForm after SetUp, so the stored rows and the settings they changed
// beforehand are in place when the window is built.
class ListWindowTest : public ::testing::Test {
protected:
  TUiStore Store;
  // Bound to what Store.DB points at, so Store has to stay declared above it: members are
  // initialised in the order of declaration.
  TMailDB& DB = *Store.DB;
  int32_t Acc = 0, Inbox = 0, Sent = 0;

  void SetUp() override {
    TAccount A;
    A.Name = "Werk";
    A.Email = "piet@example.org";
    A.Color = RGB(80, 160, 255);
    A.Enabled = true;
    DB.SaveAccount(A);
    // The id is read after the save, because the folders and the messages below are stored under
    // it.
    Acc = A.ID;
    Inbox = DB.FolderByKind(Acc, fkInbox);
    Sent = DB.EnsureFolder(Acc, "Sent", "Sent", fkSent, "/");
    // Taken once, so the rows are dated from the same moment and their order depends on DaysAgo
    // and Round alone.
    const TDateTime Now = NowDateTime();
    struct {
      const char* Name;
      const char* Addr;
      const char* Subject;
      const char* Snippet;
      double DaysAgo;
      bool Read, Flagged, Attach;
      int Label;
    } Rows[] = {
        {"Anna de Vries", "anna@example.org", "Offerte voor de tuin en het terras", "Beste Piet, hierbij de offerte zoals besproken", 0.05, false, false, true, 0},
        {"Jan Bakker", "jan@bakker.nl", "Vergadering donderdag 10:00", "Zullen we de agenda vooraf doornemen?", 0.3, false, true, false, 0},
        {"Sophie Martin", "sophie@exemple.fr", "Réunion de lundi – ordre du jour", "Voici l'ordre du jour, avec les points ouverts", 1.2, true, false, false, 2},
        {"Klaus Weber", "klaus@beispiel.de", "Rechnung März", "Anbei die Rechnung für den vergangenen Monat", 2.5, true, false, true, 0},
        {"", "noreply@shop.example", "Uw bestelling is onderweg", "Track & trace: 3S-ABC-123", 3.1, true, false, false, 5},
        {"Ellen Janssen", "ellen@example.org", "", "Een bericht zonder onderwerp", 4.0, false, false, false, 0},
        {"Team Tovan", "team@example.org", "Welkom bij Tovan Mail", "Alles wat je nodig hebt om te beginnen", 9.0, true, false, false, 0},
    };
    // Four rounds of seven rows make the 28 messages the tests count on, with each round dated a
    // week earlier. Only round 0 keeps its unread rows (Anna, Jan and Ellen), which gives "3
    // ongelezen". Newest first, rows 0, 1 and 2 are Anna, Jan and Sophie of round 0, at 0.05, 0.3
    // and 1.2 days. Changing this table shifts those numbers.
    for (int Round = 0; Round < 4; ++Round)
      for (const auto& R : Rows)
        DB.Exec("INSERT INTO messages(account_id, folder_id, uid, subject, from_name, from_addr, to_list, date, "
                "is_read, is_flagged, has_attach, label, snippet, body_text) VALUES(:p0, :p1, '1', :p2, :p3, :p4, "
                "'Piet <piet@example.org>', :p5, :p6, :p7, :p8, :p9, :p10, :p10)",
                {Acc, Inbox, std::string(R.Subject), std::string(R.Name), std::string(R.Addr),
                 Now - R.DaysAgo - Round * 7, Round > 0 || R.Read, R.Flagged, R.Attach, R.Label,
                 std::string(R.Snippet)});
    DB.Commit();
  }

  // Does nothing unless TOVAN_SHOTS_DIR is set, so tests can call it at any step. The 50 ms wait
  // runs the event loop, letting pending layout and painting finish before the window is grabbed.
  static void Shot(QWidget& W, const std::string& Name) {
    const char* Dir = getenv("TOVAN_SHOTS_DIR");
    if (!Dir) return;
    QTest::qWait(50);
    W.grab().save(QString::fromStdString(std::string(Dir) + "/" + Name + ".png"));
  }
};

// Walks one window through click, search, empty search, double click and folder change. The steps
// build on each other: the double click, for instance, needs the full list back and row 0 still
// unread.
TEST_F(ListWindowTest, RowsOfTheFolderAndAClickShowsTheMessage) {
  TLangGuard L(LANG_NL);
  TMainForm F;
  F.resize(1480, 900);
  F.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&F));
  // A new window opens on the combined inbox rather than on a stored folder, so the id is a
  // constant and not Inbox.
  ASSERT_EQ(F.CurFolder(), SMART_ALL_INBOX);
  auto* List = F.findChild<TMsgListView*>("FList");
  ASSERT_NE(List, nullptr);
  TMessageList& C = *List->Controller;
  EXPECT_EQ(C.Model().Count(), 28);
  auto* Count = F.findChild<QLabel*>("FCountLbl");
  EXPECT_EQ(Count->text(), "28 berichten  ·  3 ongelezen");

  // visualRect gives viewport coordinates, so the click must go to the viewport and not to the
  // list widget itself.
  QTest::mouseClick(List->viewport(), Qt::LeftButton, {}, List->visualRect(C.Model().index(1)).center());
  EXPECT_EQ(C.FShownId, C.Model().IdAt(1));
  Shot(F, "list-normal-nl");

  // A program selection: shown, not marked.
  Settings->MarkReadSeconds = 0;
  // With MarkReadSeconds at 0 a user's pick would mark the row at once. Row 0 staying unread
  // therefore shows that SelectRow does not count as one.
  C.SelectRow(0);
  EXPECT_TRUE(C.Model().IsUnread(0));

  auto* Search = F.findChild<TInputBox*>("FSearch");
  Search->Edit()->setText("offerte");
  // The query starts after a typing pause and its rows arrive later, so the count is polled. Only
  // Anna's row contains "offerte", once in each of the four rounds.
  QTRY_COMPARE(C.Model().Count(), 4);
  EXPECT_EQ(Count->text(), "4 resultaten  ·  Alle mappen");
  Shot(F, "search-result-nl");

  Search->Edit()->setText("bestaatniet");
  QTRY_COMPARE(C.Model().Count(), 0);
  auto* Empty = F.findChild<QLabel*>("FEmptyLbl");
  EXPECT_TRUE(Empty->isVisible());
  // In the list's place: 160 px below the panel's top, 24 px in from either side.
  const QRect Hint = Empty->contentsRect();
  // The contents rectangle is compared, not the label's own position, so margins inside the label
  // may change as long as the text area stays in place.
  EXPECT_EQ(Empty->mapTo(F.ListPanel(), Hint.topLeft()), QPoint(24, 160));
  EXPECT_EQ(Hint.width(), F.ListPanel()->width() - 48);
  EXPECT_TRUE(Empty->text().startsWith("Geen resultaten voor \"bestaatniet\""));
  Shot(F, "empty-search-nl");
  Search->Edit()->clear();
  // The double click below aims at row 0 of the full list, so the test first waits until the
  // cleared search has brought back the 28 rows.
  QTRY_COMPARE(C.Model().Count(), 28);

  // A double click opens the message in a window of its own and marks it read.
  QTest::mouseDClick(List->viewport(), Qt::LeftButton, {}, List->visualRect(C.Model().index(0)).center());
  // The main window hands out no pointer to the viewer it opened, so it is looked up among the
  // application's top-level widgets. Hidden viewers are passed over.
  TViewerForm* Viewer = nullptr;
  for (QWidget* W : QApplication::topLevelWidgets())
    if (auto* V = qobject_cast<TViewerForm*>(W); V && V->isVisible()) Viewer = V;
  ASSERT_NE(Viewer, nullptr);
  EXPECT_EQ(Viewer->windowTitle(), "Offerte voor de tuin en het terras");
  EXPECT_FALSE(C.Model().IsUnread(0));
  Viewer->close();

  // SetUp puts no message in Sent, so this reaches the text for an empty folder, which differs
  // from the one for a search without results.
  F.SelectFolder(Sent);
  EXPECT_EQ(Empty->text(), "Geen berichten in deze weergave");
  EXPECT_EQ(F.CurFolder(), Sent);
  EXPECT_EQ(C.FShownId, 0) << "a folder change empties the pane";
  Shot(F, "empty-folder-nl");
}

// Saves 24 pictures: four languages, two themes and three densities. Theme and density are set
// before the form is constructed, and a fresh form is built for each combination, so no state of a
// previous window shows up in a picture.
TEST_F(ListWindowTest, PicturesInEachDensityThemeAndLanguage) {
  if (!getenv("TOVAN_SHOTS_DIR")) GTEST_SKIP() << "set TOVAN_SHOTS_DIR to save the pictures";
  for (int32_t Lang : {LANG_NL, LANG_EN, LANG_DE, LANG_FR}) {
    TLangGuard L(Lang);
    for (const char* Theme : {"Nachtblauw", "Licht"}) {
      UseTheme(Theme);
      for (TListDensity D : {ldCompact, ldNormal, ldComfortable}) {
        Settings->Density = D;
        TMainForm F;
        F.resize(D == ldNormal ? QSize(1280, 800) : QSize(1480, 900));  // the normal rows at the smaller size
        F.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&F));
        auto* List = F.findChild<TMsgListView*>("FList");
        // Comes before the click because visualRect depends on the row height: with the heights of
        // another density the pointer could land on a different row.
        List->Controller->ApplyDensity();
        // Row 2 is Sophie's message, which is stored as read. Clicking it again for each picture
        // leaves the unread rows as they were, although the windows share one database.
        QTest::mouseClick(List->viewport(), Qt::LeftButton, {},
                          List->visualRect(List->Controller->Model().index(2)).center());
        if (D == ldNormal) List->Controller->SetStatus("Werk: " + TR("Postvak IN") + TR(" controleren…"), 40);
        // Indexed by the density itself, so the order must match the values of ldCompact, ldNormal
        // and ldComfortable.
        static const char* const Names[] = {"compact", "normal", "comfortable"};
        // Theme is a char pointer, so it is wrapped in a std::string to compare the text and not
        // the address. Compact rows in "Nachtblauw" give a name that starts with "list-compact-"
        // and ends in "-dark".
        Shot(F, std::string("list-") + Names[D] + "-" + LangCodes[Lang] + "-" +
                    (std::string(Theme) == "Licht" ? "light" : "dark"));
      }
    }
  }
}

}  // namespace

namespace {

// With TOVAN_SHOTS_DIR: a window switched from dark to light while open, the search texts and the
// menus, in French and German.
TEST_F(ListWindowTest, PicturesAfterAThemeSwitchOfTheSearchTextsAndTheMenus) {
  const char* Dir = getenv("TOVAN_SHOTS_DIR");
  if (!Dir) GTEST_SKIP() << "set TOVAN_SHOTS_DIR to save the pictures";
  for (int32_t Lang : {LANG_FR, LANG_DE}) {
    TLangGuard L(Lang);
    const std::string Code = LangCodes[Lang];
    // The window is deliberately built in the dark theme and switched further down while open.
    // Building it in "Licht" would leave nothing for ApplyAllTheme to change.
    UseTheme("Nachtblauw");
    TMainForm F;
    F.resize(1280, 800);
    F.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&F));
    auto* List = F.findChild<TMsgListView*>("FList");
    QTest::mouseClick(List->viewport(), Qt::LeftButton, {}, List->visualRect(List->Controller->Model().index(1)).center());
    UseTheme("Licht");
    F.ApplyAllTheme();
    Shot(F, "switched-to-light-" + Code);
    auto* Search = F.findChild<TInputBox*>("FSearch");
    Search->Edit()->setText("bestaatniet");
    // Waits for the search to end, so that the picture shows the empty text and not the rows from
    // before it.
    QTRY_COMPARE(List->Controller->Model().Count(), 0);
    Shot(F, "empty-search-" + Code);
    Search->Edit()->clear();
    QTRY_COMPARE(List->Controller->Model().Count(), 28);
    for (QMenu* M : F.Menus()) {
      if (M->actions().isEmpty()) continue;
      ThemeMenu(M);
      // popup returns at once, whereas exec would block until the menu closes and the grab below
      // would never be reached in time.
      M->popup(F.mapToGlobal(QPoint(300, 200)));
      QTest::qWait(100);
      M->grab().save(QString::fromStdString(std::string(Dir) + "/menu-" + M->objectName().toStdString() + "-" + Code + ".png"));
      // Hidden before the next round, so that no two menus are open together.
      M->hide();
    }
  }
}

}  // namespace

namespace {

// With TOVAN_SHOTS_DIR: the list and the tree at the default and a large font, in a light and a dark
// theme, in Dutch and German; a selected row, a search beyond the folder and the unread rows.
TEST_F(ListWindowTest, PicturesAtTheDefaultAndALargeFont) {
  // Saves two pictures, a selected row and a search, for each of the eight combinations of
  // language, theme and font size. Two more follow for the other densities, 18 in all. The skip
  // returns before any setting is touched.
  if (!getenv("TOVAN_SHOTS_DIR")) GTEST_SKIP() << "set TOVAN_SHOTS_DIR to save the pictures";
  for (int32_t Lang : {LANG_NL, LANG_DE}) {
    TLangGuard L(Lang);
    for (const char* Theme : {"Licht", "Nachtblauw"})
      for (int Pt : {10, 14}) {
        UseTheme(Theme);
        Settings->FontSize = Pt;
        Settings->ListFontSize = Pt;
        Settings->Density = ldNormal;
        Settings->ShowSnippet = true;
        TMainForm F;
        F.resize(1480, 900);
        F.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&F));
        auto* List = F.findChild<TMsgListView*>("FList");
        QTest::mouseClick(List->viewport(), Qt::LeftButton, {},
                          List->visualRect(List->Controller->Model().index(2)).center());
        const std::string Name = std::string(LangCodes[Lang]) + "-" +
                                 (std::string(Theme) == "Licht" ? "light" : "dark") + "-" + std::to_string(Pt) + "pt";
        Shot(F, "font-" + Name);
        auto* Search = F.findChild<TInputBox*>("FSearch");
        Search->Edit()->setText("offerte");
        QTRY_COMPARE(List->Controller->Model().Count(), 4);
        // Row 1 of the results is the offer from the second round, which is read, while row 0 is
        // the unread one. The picture thus shows a selected read row right below an unread row.
        List->Controller->SelectRow(1);
        Shot(F, "font-search-" + Name);
      }
  }
  // The other densities at the large font.
  TLangGuard L(LANG_NL);
  UseTheme("Nachtblauw");
  Settings->FontSize = Settings->ListFontSize = 14;
  // ldNormal is left out because the loop above already covers it at 14 pt. The file name below
  // relies on there being just these two densities.
  for (TListDensity D : {ldCompact, ldComfortable}) {
    Settings->Density = D;
    Settings->SideDensity = D;
    TMainForm F;
    F.resize(1480, 900);
    F.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&F));
    auto* List = F.findChild<TMsgListView*>("FList");
    QTest::mouseClick(List->viewport(), Qt::LeftButton, {}, List->visualRect(List->Controller->Model().index(2)).center());
    Shot(F, std::string("font-") + (D == ldCompact ? "compact" : "comfortable") + "-nl-dark-14pt");
  }
  // Settings is shared beyond this window, so the values changed above are put back to the normal
  // density and 10 pt.
  Settings->Density = Settings->SideDensity = ldNormal;
  Settings->FontSize = 10;
  Settings->ListFontSize = 10;
}

}  // namespace

namespace {

// The window's scope button and the list's search follow one reading of the stored scope.
TEST_F(ListWindowTest, TheScopeButtonAndTheSearchAgreeOnAStoredScope) {
  TLangGuard L(LANG_NL);
  // "1x" is not a number and falls back to all folders; "-3" is one and is clamped to the lowest
  // scope, this folder. A reader that took the leading 1 of "1x" would show a different caption
  // here.
  for (const auto& [Stored, Caption] : {std::pair{"1x", "Alle mappen"}, std::pair{"-3", "Deze map"}}) {
    // Stored before the form is constructed, since the button and the list are expected to have
    // the scope from the start.
    DB.SetSetting("search.scope", Stored);
    TMainForm F;
    F.resize(1480, 900);
    F.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&F));
    auto* Btn = F.findChild<TFlatButton*>("FScopeBtn");
    auto* Menu = F.findChild<QMenu*>("FScopeMenu");
    F.resize(2400, 900);  // room for the caption in the search box
    QApplication::processEvents();
    EXPECT_EQ(Btn->Caption(), Caption) << Stored << " at " << F.width();
    for (QAction* A : Menu->actions())
      if (A->isChecked()) EXPECT_EQ(NoAmp(A->text()), Caption) << Stored;
    auto* Search = F.findChild<TInputBox*>("FSearch");
    Search->Edit()->setText("offerte");
    auto* Count = F.findChild<QLabel*>("FCountLbl");
    // The count line of a plain folder says "berichten", so the word "resultaten" tells that the
    // search has delivered. Only then does the end of the text name the scope that was searched.
    QTRY_VERIFY(Count->text().contains("resultaten"));
    EXPECT_TRUE(Count->text().endsWith(Caption)) << Stored << ": " << Count->text().toStdString();
  }
}

}  // namespace
