// The message list: rows read a page at a time, the automatic mark-as-read and what counts as a user
// pick, search with its pause and deep search, keeping the selection across a refresh, the empty and
// count texts, dragging, and the card's pixels.
#include <gtest/gtest.h>

#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QVBoxLayout>
#include <cmath>

#include "UiTestSupport.h"
#include "uMain_FolderTree.h"
#include "uMain_List.h"
#include "uTheme.h"

namespace {

// Runs a TMessageList without the main window: SetUp builds the widgets it drives, and the
// callbacks in TListHost record what it asks of its host. The clock and the drag are replaced as
// well, so a test moves time by raising Tick and counts drags without a real one taking place.
class ListTest : public ::testing::Test {
protected:
  TUiStore Store;
  TMailDB& DB = *Store.DB;
  int32_t Acc = 0, Inbox = 0, Sent = 0, Other = 0;
  // The callback reads this member when it is called, so a test can change the folder without
  // building the list again.
  int32_t CurFolder = 0;
  TFolderKind CurKind = fkInbox;
  // The list's clock in milliseconds. It moves only when a test adds to it, which makes the age of
  // a pick exact.
  uint64_t Tick = 100000;
  std::vector<int32_t> Shown;
  int Cleared = 0, Drags = 0, ReadCalls = 0;

  // Owns the widgets in W, which holds plain pointers to them. L works on those same widgets and
  // therefore has to go first; TearDown sees to that.
  std::unique_ptr<QWidget> Host = std::make_unique<QWidget>();
  TListWidgets W;
  std::unique_ptr<TMessageList> L;

  // A search runs on the list's worker thread; its rows arrive as an event.
  void WaitForSearch() { QTRY_VERIFY_WITH_TIMEOUT(!L->SearchPending(), 5000); }

  // The settings and folders come first, then the widgets, then the list that is given both.
  // TickMs and StartDrag are members of the list, so they can be replaced only once it exists.
  void SetUp() override {
    // At 0 a user's pick is marked read at once, so tests can check the database directly after a
    // selection. Tests of the countdown set 5 themselves.
    Settings->MarkReadSeconds = 0;
    Settings->ShowSnippet = true;
    Settings->Density = ldNormal;
    DB.Exec("INSERT INTO accounts(name, email, enabled, in_proto) VALUES('Werk', 'me@example.org', 1, 0)");
    // LastID belongs to the most recent insert, so it is read before the folders are added.
    Acc = (int32_t)DB.LastID();
    Inbox = Folder("INBOX", fkInbox);
    Sent = Folder("Sent", fkSent);
    Other = Folder("Projects", fkNormal);
    CurFolder = Inbox;
    DB.Commit();

    auto* Lay = new QVBoxLayout(Host.get());
    W.List = new TMsgListView(Host.get());
    W.EmptyLbl = new QLabel(Host.get());
    W.CountLbl = new QLabel(Host.get());
    auto* Tabs = new QHBoxLayout;
    // Joined to the host's layout before the buttons are made, so that Tabs already has a parent
    // widget when they are put in it.
    Lay->addLayout(Tabs);
    for (int I = 0; I < 4; ++I) W.FilterBtns[I] = NewButton(Tabs, "tab", "", fbTab, nullptr, 30);
    // The buttons carry their index as id, so the position in FilterBtns and the id stand for the
    // same filter: index 1 is the unread tab.
    for (int I = 0; I < 4; ++I) SetItemId(W.FilterBtns[I], I);
    W.Search = new TInputBox(Host.get());
    W.ScopeBtn = new TFlatButton(Host.get());
    W.ScopeMenu = new QMenu(Host.get());
    W.StatusLbl = new QLabel(Host.get());
    W.Progress = new TPaintBox(Host.get());
    Lay->addWidget(W.Search);
    Lay->addWidget(W.CountLbl);
    Lay->addWidget(W.List, 1);
    Lay->addWidget(W.EmptyLbl);
    Lay->addWidget(W.StatusLbl);
    Host->resize(500, 700);

    TListHost H;
    H.CurFolder = [this] { return CurFolder; };
    H.CurFolderKind = [this] { return CurKind; };
    H.ShowMessage = [this](const TMsgFull& M) { Shown.push_back(M.Summary.ID); };
    H.ClearPane = [this] { ++Cleared; };
    H.AfterSetRead = [this](const std::vector<int>&, bool) { ++ReadCalls; };
    L = std::make_unique<TMessageList>(W, H);
    L->TickMs = [this] { return Tick; };
    // Only counts. A real drag would start a loop of its own and wait for a drop that no test
    // makes.
    L->StartDrag = [this] { ++Drags; };
    Host->show();
    // Row rectangles and the loading of pages depend on a window that is laid out and painted, so
    // no test starts before it is on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Host.get()));
  }

  // The list is destroyed before the widgets it points to. Store and DB are members and outlive
  // both.
  void TearDown() override {
    L.reset();
    Host.reset();
  }

  // The path also serves as the folder's name, which is why a search result can be expected to
  // show "Projects".
  int32_t Folder(const std::string& Path, TFolderKind Kind) {
    DB.Exec("INSERT INTO folders(account_id, path, name, kind, delim) VALUES(:p0, :p1, :p1, :p2, '/')",
            {Acc, Path, (int32_t)Kind});
    return (int32_t)DB.LastID();
  }

  // A message of the folder dated Day (days since 1899), unread unless Read.
  int32_t Msg(int32_t F, const std::string& Subject, double Day, bool Read = false, const std::string& Raw = "") {
    // Sender, recipient, uid and snippet are the same for each message, so tests tell rows apart
    // by subject, date and read state. Raw goes in as a blob and is where a deep search finds
    // words that the other columns lack.
    DB.Exec("INSERT INTO messages(account_id, folder_id, uid, subject, from_name, from_addr, to_list, date, is_read,"
            " snippet, raw) VALUES(:p0, :p1, '1', :p2, 'Anna Bos', 'anna@example.org', 'Piet <piet@example.org>',"
            " :p3, :p4, 'a snippet', :p5)",
            {Acc, F, Subject, Day, Read, TBlob{Raw}});
    return (int32_t)DB.LastID();
  }

  // Asks the database and not the model, so it proves that the mark was stored. An id that does
  // not exist gives -1 and counts as unread.
  bool IsRead(int32_t Id) { return DB.Scalar("SELECT is_read FROM messages WHERE id=:p0", {Id}, -1) == 1; }

  // Sends a real mouse event to the middle of the row, so selection and pick handling run as for a
  // user. The row must be in view, since its rectangle is relative to the viewport.
  void Click(int Row, Qt::KeyboardModifiers Mods = Qt::NoModifier) {
    const QRect R = W.List->visualRect(L->Model().index(Row));
    QTest::mouseClick(W.List->viewport(), Qt::LeftButton, Mods, R.center());
  }
};

// The model knows the number of rows and of unread ones without loading the rows themselves.
// Painting is what asks for pages, so the test counts page loads after the first paint and checks
// the cache limit after a jump to the end.
TEST_F(ListTest, RowsAreReadAPageAtATimeAndOnlyForWhatIsDrawn) {
  {
    TWriteScope S(DB);
    // Each third message from 0 on is read: 1000 read and 2000 unread. The dates rise with I, so
    // in a list sorted newest first "Bericht 2999" is row 0 and "Bericht 0" is row 2999.
    for (int I = 0; I < 3000; ++I) Msg(Inbox, "Bericht " + std::to_string(I), 45000 + I, I % 3 == 0);
    S.Release();
  }
  DB.Commit();
  L->RefreshList(false);
  EXPECT_EQ(L->Model().Count(), 3000);
  EXPECT_EQ(L->Model().UnreadCount(), 2000);
  QTest::qWait(50);
  EXPECT_GE(L->Model().PageLoads(), 1);
  EXPECT_LE(L->Model().PageLoads(), 2) << "only the rows on screen are read";
  EXPECT_EQ(L->Model().At(0)->Subject, "Bericht 2999") << "newest first";
  EXPECT_EQ(W.CountLbl->text(), "3000 berichten  ·  2000 ongelezen");

  W.List->scrollToBottom();
  QTest::qWait(50);
  EXPECT_EQ(L->Model().At(2999)->Subject, "Bericht 0");
  EXPECT_LE(L->Model().CachedPageCount(), TMsgListModel::CachedPages);
  // The limit allows 40 bytes for each of the 3000 rows, 120,000 in all, plus four pages of loaded
  // rows at 400 bytes a row. Keeping the full content of all the rows would break it.
  EXPECT_LT(L->Model().MemoryBytes(), 3000u * 40 + 4u * TMsgListModel::PageRows * 400);
}

// A negative delay never marks, 0 marks at once and a positive one starts a countdown in seconds.
// ReadTimer is called directly in place of waiting for the timer to run out.
TEST_F(ListTest, MarkReadFollowsTheDelaySetting) {
  const int32_t A = Msg(Inbox, "eerste", 45001), B = Msg(Inbox, "tweede", 45000);
  L->RefreshList(false);
  struct {
    int Seconds;
    bool ReadAtOnce;
    bool TimerRuns;
  } Cases[] = {{-1, false, false}, {0, true, false}, {5, false, true}};
  for (const auto& C : Cases) {
    // Each case clicks the same row, so the read flag and the shown id are reset first. Otherwise
    // the click would land on a message that is already shown, which is a different path.
    DB.Exec("UPDATE messages SET is_read=0");
    L->FShownId = 0;
    L->RefreshList(false);
    Settings->MarkReadSeconds = C.Seconds;
    Click(0);
    EXPECT_EQ(L->FShownId, A) << C.Seconds;
    EXPECT_EQ(IsRead(A), C.ReadAtOnce) << C.Seconds;
    EXPECT_EQ(L->FReadTimer->isActive(), C.TimerRuns) << C.Seconds;
    if (C.TimerRuns) {
      EXPECT_EQ(L->FReadTimer->interval(), 5000);
      L->ReadTimer();
      EXPECT_TRUE(IsRead(A)) << "still shown when the time is up";
    }
  }

  // Another message shown before the time is up: the first stays unread.
  DB.Exec("UPDATE messages SET is_read=0");
  L->FShownId = 0;
  L->RefreshList(false);
  Click(0);
  // Two of the five seconds have passed, so the countdown of A is still running when the click
  // shows B.
  Tick += 2000;
  Click(1);
  EXPECT_EQ(L->FShownId, B);
  // Showing B has moved the countdown on, so the id is set back by hand to imitate a late timer.
  // ReadTimer has to compare it with FShownId, which is B, and leave A unread.
  L->FMarkId = A;  // the countdown of the first would fire now
  L->ReadTimer();
  EXPECT_FALSE(IsRead(A));
}

// SelectRow stands for a selection made by the program. It marks a message only if a user's pick
// came less than 1.5 s earlier, which the test approaches from both sides: 1400 ms still counts
// and 1600 ms does not.
TEST_F(ListTest, OnlyARecentUserPickMarksRead) {
  Msg(Inbox, "eerste", 45002);
  const int32_t B = Msg(Inbox, "tweede", 45001), C = Msg(Inbox, "derde", 45000);
  L->RefreshList(false);

  L->SelectRow(1);  // a program action
  EXPECT_EQ(L->FShownId, B);
  EXPECT_FALSE(IsRead(B)) << "shown, not marked";

  L->ListKeyDown(Qt::Key_Down);  // navigation counts as a pick for 1.5 s
  Tick += 1400;
  L->SelectRow(2);
  EXPECT_TRUE(IsRead(C));

  DB.Exec("UPDATE messages SET is_read=0");
  L->FShownId = 0;
  L->RefreshList(false);
  L->ListKeyDown(Qt::Key_Down);
  Tick += 1600;
  L->SelectRow(1);
  EXPECT_EQ(L->FShownId, B);
  EXPECT_FALSE(IsRead(B)) << "the pick is too old";

  // Only 10 ms pass this time, so age cannot be the reason that C stays unread. The previous Down
  // key lies more than 1600 ms back and no longer helps either.
  L->ListKeyDown(Qt::Key_Left);  // sideways keys are no pick
  Tick += 10;
  L->SelectRow(2);
  EXPECT_FALSE(IsRead(C));
}

// A click on the row that is already selected changes no selection, so the countdown has to be
// started from the mouse press itself. With Ctrl the press serves the selection and leaves the
// timer alone.
TEST_F(ListTest, ClickingTheShownMessageAgainRestartsTheCountdownUnlessCtrlIsHeld) {
  const int32_t A = Msg(Inbox, "eerste", 45001);
  Msg(Inbox, "tweede", 45000);
  Settings->MarkReadSeconds = 5;
  L->RefreshList(false);
  L->SelectRow(0);  // shown without countdown
  EXPECT_EQ(L->FShownId, A);
  EXPECT_FALSE(L->FReadTimer->isActive());
  // The handler is called directly, without a mouse event, so the selection stays the same and
  // only the effect of the press is seen.
  L->ListMouseDown(Qt::LeftButton, Qt::ControlModifier, W.List->visualRect(L->Model().index(0)).center());
  EXPECT_FALSE(L->FReadTimer->isActive());
  L->ListMouseDown(Qt::LeftButton, Qt::NoModifier, W.List->visualRect(L->Model().index(0)).center());
  EXPECT_TRUE(L->FReadTimer->isActive());
  EXPECT_EQ(L->FMarkId, A);
}

// Typing restarts a pause timer and the query runs when it ends; Enter skips the pause and
// searches the message source too. QueryCount is compared before and after each step, so a query
// too many is noticed as well as a missing one.
TEST_F(ListTest, TypingRunsOneQueryAfterThePauseAndEnterSearchesDeep) {
  Msg(Inbox, "Offerte tuin", 45001);
  Msg(Inbox, "Iets anders", 45000, false, "Subject: x\r\n\r\nverstopt woord in de bron");
  L->RefreshList(false);
  const int Before = L->QueryCount;
  QTest::keyClicks(W.Search->Edit(), "tuinx");
  EXPECT_EQ(L->QueryCount, Before) << "no query while typing";
  EXPECT_TRUE(L->FSearchTimer->isActive());
  QTRY_COMPARE_WITH_TIMEOUT(L->QueryCount, Before + 1, 2000);
  // Waits past another typing pause, so that a second query from an earlier keystroke would have
  // had time to run.
  QTest::qWait(400);
  EXPECT_EQ(L->QueryCount, Before + 1) << "five keystrokes, one query";

  W.Search->Edit()->setText("verstopt");
  // Lets the plain search for "verstopt" start by itself first. Its query is then included in
  // Plain, and the one that Enter adds can be told apart.
  QTest::qWait(400);
  const int Plain = L->QueryCount;
  QTest::keyClick(W.Search->Edit(), Qt::Key_Return);
  EXPECT_TRUE(L->FDeep);
  EXPECT_EQ(L->QueryCount, Plain + 1);
  EXPECT_FALSE(L->FSearchTimer->isActive());
  WaitForSearch();
  EXPECT_EQ(W.StatusLbl->text(), "🔍 Grondig gezocht: ook in bijlagen en de volledige berichtbron.");
  // The word occurs only in the raw source of the second message, so one hit proves that the deep
  // search looked there.
  EXPECT_EQ(L->Model().Count(), 1);
  EXPECT_TRUE(W.CountLbl->text().endsWith("  ·  grondig")) << W.CountLbl->text().toStdString();

  QTest::keyClick(W.Search->Edit(), Qt::Key_Backspace);
  EXPECT_FALSE(L->FDeep) << "a change of text ends the deep search";
}

// The empty label takes the list's place when there are no rows, and its text depends on the
// reason: an empty folder, or a search with hints on how to widen it. SearchTimer is called
// directly to skip the typing pause, after which WaitForSearch lets the worker's rows arrive.
TEST_F(ListTest, EmptyAndCountTexts) {
  L->RefreshList(false);
  EXPECT_TRUE(W.EmptyLbl->isVisible());
  EXPECT_FALSE(W.List->isVisible());
  EXPECT_EQ(W.EmptyLbl->text(), "Geen berichten in deze weergave");

  Msg(Inbox, "Offerte", 45000, true);
  // With the scope limited to the folder, the text also advises to choose all folders. That advice
  // is the last paragraph of the expected text.
  L->FScope = ssFolder;
  W.Search->Edit()->setText("nergens");
  L->SearchTimer();
  WaitForSearch();
  EXPECT_EQ(W.EmptyLbl->text(),
            "Geen resultaten voor \"nergens\"\n\nDruk op Enter om ook in bijlagen en de volledige berichtbron te "
            "zoeken.\n\nJe zoekt nu alleen in deze map. Kies rechts in het zoekveld \"Alle mappen\".");
  EXPECT_EQ(W.CountLbl->text(), "0 resultaten  ·  Deze map");

  W.Search->Edit()->setText("offerte");
  L->SearchTimer();
  WaitForSearch();
  EXPECT_FALSE(W.EmptyLbl->isVisible());
  EXPECT_TRUE(W.List->isVisible());
  EXPECT_EQ(W.CountLbl->text(), "1 resultaten  ·  Deze map");

  W.Search->Edit()->clear();
  L->SearchTimer();
  WaitForSearch();
  // The message was stored as read, so the part with the number of unread messages is left out.
  EXPECT_EQ(W.CountLbl->text(), "1 berichten");
}

// The only match lies outside the current folder, so it is found only because the scope was
// widened, and its card has to name the folder it comes from.
TEST_F(ListTest, ScopeIsStoredAndTheFolderIsShownInResultsBeyondIt) {
  Msg(Other, "Offerte", 45000);
  CurFolder = Inbox;
  QAction* All = nullptr;
  for (QAction* A : W.ScopeMenu->actions())
    if (ItemId(A) == ssAll) All = A;
  ASSERT_NE(All, nullptr);
  // Triggering the action takes the same route as choosing it in the menu: the scope is stored as
  // its number, the action is checked and the button takes the caption.
  All->trigger();
  EXPECT_EQ(DB.GetSetting("search.scope", ""), "2");
  EXPECT_TRUE(All->isChecked());
  EXPECT_EQ(W.ScopeBtn->Caption(), "Alle mappen");
  W.Search->Edit()->setText("offerte");
  L->SearchTimer();
  WaitForSearch();
  ASSERT_EQ(L->Model().Count(), 1);
  EXPECT_EQ(L->CardStateFor(0, *L->Model().At(0), false).FolderName, "Projects");
}

TEST_F(ListTest, RefreshKeepsSelectionAndShownMessageWhenRowsArriveAbove) {
  std::vector<int32_t> Ids;
  // Dates rise with the index, so row r holds Ids[9 - r]: row 2 is Ids[7] and row 3 is Ids[6].
  for (int I = 0; I < 10; ++I) Ids.push_back(Msg(Inbox, "m" + std::to_string(I), 45000 + I));
  L->RefreshList(false);
  // Rows 3 and 2 (the ids 6 and 7 from the newest); the last one clicked is shown.
  Click(3);
  Click(2, Qt::ControlModifier);
  const int32_t ShownBefore = L->FShownId;
  EXPECT_EQ(ShownBefore, Ids[7]);
  // Three newer messages push the selected rows down by three, from 2 and 3 to 5 and 6. A refresh
  // that kept row numbers and not ids would now select other messages.
  for (int I = 0; I < 3; ++I) Msg(Inbox, "nieuw" + std::to_string(I), 46000 + I);
  L->RefreshList(true);
  std::vector<int32_t> Sel;
  for (int R : L->SelectedIdx()) Sel.push_back(L->Model().IdAt(R));
  EXPECT_EQ(Sel, (std::vector<int32_t>{Ids[7], Ids[6]}));
  EXPECT_EQ(L->SelectedIdx(), (std::vector<int>{5, 6}));
  EXPECT_EQ(L->FShownId, ShownBefore);
  // The message is still there, so the refresh must not empty the pane even for a moment; the
  // counter would show it.
  EXPECT_EQ(Cleared, 0);

  // A message deleted elsewhere leaves the pane.
  DB.DeleteMessage(ShownBefore);
  L->RefreshList(true);
  EXPECT_EQ(L->FShownId, 0);
  EXPECT_EQ(Cleared, 1);
}

// The tabs exclude one another, and the unread tab leaves one of the two messages. On that row the
// drag is tried just below and just above its threshold.
TEST_F(ListTest, FilterTabsAndDragThreshold) {
  Msg(Inbox, "gelezen", 45001, true);
  Msg(Inbox, "ongelezen", 45000);
  L->RefreshList(false);
  W.FilterBtns[1]->Click();
  EXPECT_EQ(L->FFilter, lfUnread);
  EXPECT_TRUE(W.FilterBtns[1]->Down());
  EXPECT_FALSE(W.FilterBtns[0]->Down());
  ASSERT_EQ(L->Model().Count(), 1);
  EXPECT_EQ(L->Model().At(0)->Subject, "ongelezen");

  const QPoint P = W.List->visualRect(L->Model().index(0)).center();
  L->ListMouseDown(Qt::LeftButton, Qt::NoModifier, P);
  // The distance is the sum of both directions: 4 + 4 = 8 is not enough, 5 + 4 = 9 starts the
  // drag.
  EXPECT_FALSE(L->ListMouseMove(Qt::LeftButton, P + QPoint(4, 4)));
  EXPECT_EQ(Drags, 0) << "8 px is not yet a drag";
  EXPECT_TRUE(L->ListMouseMove(Qt::LeftButton, P + QPoint(5, 4)));
  EXPECT_EQ(Drags, 1);
  EXPECT_FALSE(L->ListMouseMove(Qt::LeftButton, P + QPoint(30, 4))) << "one drag per press";
}

// The list writes the drag data and the tree parses it, so the two must agree on one format.
// Feeding the output of one to the other guards that, including a negative source id and the order
// of the message ids.
TEST(DragData, TheTreeReadsWhatTheListDrags) {
  int32_t Source = 0;
  std::vector<int32_t> Ids;
  ASSERT_TRUE(TFolderTree::ParseDrag(MessageDragData(-1, {5, 7, 12}), Source, Ids));
  EXPECT_EQ(Source, -1);
  EXPECT_EQ(Ids, (std::vector<int32_t>{5, 7, 12}));
  ASSERT_TRUE(TFolderTree::ParseDrag(MessageDragData(42, {3}), Source, Ids));
  EXPECT_EQ(Source, 42);
}

// ---- The card's pixels ----

int CountColor(const QImage& Img, const QRect& R, TColor C, int Tolerance = 0) {
  const QColor Want = ToQColor(C);
  int N = 0;
  // QRect's right and bottom are the last pixels inside it, hence the <= in both loops.
  for (int Y = R.top(); Y <= R.bottom(); ++Y)
    for (int X = R.left(); X <= R.right(); ++X) {
      const QColor P = Img.pixelColor(X, Y);
      if (std::abs(P.red() - Want.red()) <= Tolerance && std::abs(P.green() - Want.green()) <= Tolerance &&
          std::abs(P.blue() - Want.blue()) <= Tolerance)
        ++N;
    }
  return N;
}

// Paints one card at the row height that belongs to the current settings, so set Density,
// ShowSnippet and Colors before calling it. Now is fixed at 45010, which makes a message dated
// 45009.9 a tenth of a day old whatever the real date.
QImage Paint(const TMsgSummary& M, TFolderKind Kind = fkInbox, bool Selected = false) {
  const int H = ListRowHeight(Settings->Density, Settings->ShowSnippet);
  QImage Img(420, H, QImage::Format_RGB32);
  QPainter P(&Img);
  TCardState S;
  S.FolderKind = Kind;
  S.Selected = Selected;
  S.Now = 45010;
  DrawCard(P, QRect(0, 0, 420, H), M, S);
  // Ends the painter before the image is returned, since an image should not be copied or read
  // while a painter is still active on it.
  P.end();
  return Img;
}

TEST(Card, StripeBadgeAndBoldInBothDensities) {
  TUiStore Store;
  Settings->ShowSnippet = true;
  Settings->ShowAvatars = true;
  TMsgSummary Unread;
  Unread.ID = 1;
  Unread.FromName = "Anna Bos";
  Unread.FromAddr = "anna@example.org";
  Unread.Subject = "Offerte voor de tuin";
  Unread.Snippet = "Beste Piet, hierbij";
  Unread.Date = 45009.9;  // less than a day ago: "NIEUW"
  // The cards are copies that differ in a single field, so a difference in pixels comes from the
  // read state or from the label and from nothing else.
  TMsgSummary Read = Unread;
  Read.IsRead = true;
  TMsgSummary Labelled = Read;
  Labelled.LabelIdx = 4;

  for (TListDensity D : {ldCompact, ldComfortable}) {
    Settings->Density = D;
    const QImage U = Paint(Unread), R = Paint(Read), Lb = Paint(Labelled);
    // The unread stripe is 4 px wide and must fill the whole height without a gap; the label's
    // stripe is checked over 5 px.
    const QRect Stripe(0, 0, 4, U.height());
    EXPECT_EQ(CountColor(U, Stripe, Settings->Colors.Unread), Stripe.width() * Stripe.height()) << D;
    EXPECT_EQ(CountColor(R, Stripe, Settings->Colors.Unread), 0) << D;
    EXPECT_EQ(CountColor(Lb, QRect(0, 0, 5, Lb.height()), LabelColor(4)), 5 * Lb.height()) << D;

    const QRect Badge(200, 0, 220, 30);  // left of the date
    EXPECT_GT(CountColor(U, Badge, Settings->Colors.Accent), 40) << "the NIEUW pill: " << D;
    EXPECT_EQ(CountColor(R, Badge, Settings->Colors.Accent), 0) << "never on a read message: " << D;

    // The unread sender line is bold: more ink than the same line read.
    const int X = D == ldCompact ? 14 : 64;
    // The sender starts further right where an avatar is drawn, which compact rows leave out. The
    // tolerance of 60 in the count below includes the softened edges of letters, and bold has to
    // give over a tenth more ink.
    const QRect Sender(X, 8, 120, 16);
    const TColor Ink = Settings->Colors.Text;
    EXPECT_GT(CountColor(U, Sender, Ink, 60), CountColor(R, Sender, Ink, 60) * 11 / 10) << D;

    // Without an avatar the sender starts clear of the unread dot: a column of background between.
    if (D == ldCompact) {
      // The background of an unread row is tinted, so the gap is compared with the blended colour
      // and not with ListBack. Columns 15 to 17 must be empty over 16 px, 48 pixels together.
      const TColor Back = Blend(Settings->Colors.ListBack, Settings->Colors.Unread, 12);
      EXPECT_EQ(CountColor(U, QRect(15, 8, 3, 16), Back, 2), 3 * 16) << "gap after the dot";
    }

    // The avatar only outside compact rows.
    const int Avatar = CountColor(U, QRect(14, 10, 38, 38), AvatarColor("anna@example.org"), 8);
    if (D == ldCompact)
      EXPECT_EQ(Avatar, 0);
    else
      EXPECT_GT(Avatar, 300);
  }
}

// In the light theme the selection fill is nearly the unread tint: only the frame tells a selected read
// row from an unread one, so every selected row has it and no other row does.
TEST(Card, ASelectedRowIsFramedSoItNeverPassesForAnUnreadOne) {
  TUiStore Store;
  Settings->Density = ldNormal;
  TMsgSummary Unread;
  Unread.ID = 1;
  Unread.FromName = "Anna Bos";
  Unread.Subject = "Offerte";
  TMsgSummary Read = Unread;
  Read.IsRead = true;
  for (const char* Theme : {"Licht", "Nachtblauw"}) {
    Settings->Colors = ThemePreset(Theme);
    const TColor Frame = Settings->Colors.Accent2;
    // An unread row, a selected read row and a selected unread row: the last two need the frame
    // and the first must not have it.
    const QImage U = Paint(Unread), S = Paint(Read, fkInbox, true), SU = Paint(Unread, fkInbox, true);
    const int W = U.width(), H = U.height();
    for (const QImage* Img : {&S, &SU}) {
      EXPECT_EQ(CountColor(*Img, QRect(0, 0, W, 1), Frame), W) << Theme << ": top edge";
      EXPECT_EQ(CountColor(*Img, QRect(0, H - 1, W, 1), Frame), W) << Theme << ": bottom edge";
      EXPECT_EQ(CountColor(*Img, QRect(W - 1, 0, 1, H), Frame), H) << Theme << ": right edge";
    }
    // Starts 8 px in, so that the stripe at the left cannot be counted as part of a frame.
    EXPECT_EQ(CountColor(U, QRect(8, 0, W - 8, 1), Frame), 0) << Theme << ": right of the unread stripe";
    EXPECT_EQ(CountColor(U, QRect(W - 1, 0, 1, H), Frame), 0) << Theme;
  }
  Settings->Colors = ThemePreset("Nachtblauw");
}

// "NIEUW" takes the ink of higher contrast: dark on Nachtblauw's orange and Kobalt's yellow.
TEST(Card, TheNewBadgeStaysReadableOnALightAccent) {
  TUiStore Store;
  Settings->Density = ldNormal;
  TMsgSummary M;
  M.ID = 1;
  M.FromName = "Anna Bos";
  M.Date = 45009.9;
  for (const auto& [Theme, White] : {std::pair{"Nachtblauw", false}, std::pair{"Kobalt", false}}) {
    Settings->Colors = ThemePreset(Theme);
    const QImage Img = Paint(M);
    EXPECT_GT(CountColor(Img, QRect(200, 0, 220, 30), Settings->Colors.Accent), 40) << Theme;
    // White says whether nearly white pixels are expected. It is false for both themes, so a
    // single one in this area fails the test.
    EXPECT_EQ(CountColor(Img, QRect(200, 0, 220, 30), clWhite, 30) > 0, White) << Theme;
  }
  Settings->Colors = ThemePreset("Nachtblauw");
}

// In sent and outbox folders the card names the recipient, by name if there is one and otherwise
// by address. Elsewhere it names the sender with the same fallback.
TEST(Card, SentFoldersShowTheRecipientAndRowHeightsFollowTheDensity) {
  TMsgSummary M;
  M.FromName = "Anna Bos";
  M.ToList = "\"Piet Jansen\" <piet@example.org>";
  EXPECT_EQ(CardWho(M, fkSent), "Aan: Piet Jansen");
  EXPECT_EQ(CardWho(M, fkInbox), "Anna Bos");
  M.ToList = "piet@example.org";
  EXPECT_EQ(CardWho(M, fkOutbox), "Aan: piet@example.org");
  M.FromName.clear();
  M.FromAddr = "anna@example.org";
  EXPECT_EQ(CardWho(M, fkNormal), "anna@example.org");

  // Compact rows have no snippet line, so the setting does not change their 50 px. The snippet
  // adds 18 px to normal rows (58 to 76) and 22 px to comfortable ones (68 to 90).
  struct {
    TListDensity D;
    bool Snippet;
    int H;
  } Cases[] = {{ldCompact, true, 50}, {ldCompact, false, 50}, {ldNormal, false, 58},
               {ldNormal, true, 76},  {ldComfortable, false, 68}, {ldComfortable, true, 90}};
  for (const auto& C : Cases) EXPECT_EQ(ListRowHeight(C.D, C.Snippet), C.H);

  TMsgSummary N;
  N.IsNew = true;
  // 5000 days before the moment asked about, so age cannot earn the badge and only IsNew can.
  // Reading the message then takes it away in spite of that flag.
  N.Date = 40000;
  EXPECT_TRUE(ShowsNewBadge(N, 45000)) << "flagged new by the synchronisation";
  N.IsRead = true;
  EXPECT_FALSE(ShowsNewBadge(N, 45000));
}

}  // namespace

namespace {

TEST_F(ListTest, RowHeightFollowsADensityChange) {
  for (int I = 0; I < 5; ++I) Msg(Inbox, "m" + std::to_string(I), 45000 + I);
  L->RefreshList(false);
  QTest::qWait(20);
  EXPECT_EQ(W.List->visualRect(L->Model().index(1)).height(), 76);
  Settings->Density = ldCompact;
  L->ApplyDensity();
  QTest::qWait(20);
  EXPECT_EQ(W.List->visualRect(L->Model().index(1)).height(), 50);
  // The top of row 1 equals the height of row 0, so this shows that the rows above moved along too
  // and not just that one row shrank.
  EXPECT_EQ(W.List->visualRect(L->Model().index(1)).top(), 50);
}

}  // namespace

namespace {

// A card painted into a row of its own height on a taller image: ink below the row means a line that
// does not fit.
int InkBelowRow(const TMsgSummary& M, int RowH, bool Selected = false) {
  // A colour the card is not expected to use. The 40 px strip below the row holds 420 × 40 =
  // 16,800 pixels, and those that have lost this colour are the ones DrawCard painted outside its
  // row.
  const TColor Marker = RGB(1, 254, 3);
  QImage Img(420, RowH + 40, QImage::Format_RGB32);
  Img.fill(ToQColor(Marker));
  QPainter P(&Img);
  TCardState S;
  S.Selected = Selected;
  S.Now = 45010;
  S.FolderName = "Projects";
  DrawCard(P, QRect(0, 0, 420, RowH), M, S);
  P.end();
  return Img.width() * 40 - CountColor(Img, QRect(0, RowH, 420, 40), Marker);
}

TEST(Card, RowsGrowWithTheListFontSoEveryLineFits) {
  TUiStore Store;
  Settings->ShowAvatars = true;
  TMsgSummary M;
  M.ID = 1;
  M.FromName = "Anna Bos";
  M.FromAddr = "anna@example.org";
  M.Subject = "Offerte voor de tuin";
  M.Snippet = "Beste Piet, hierbij jg";
  M.Date = 45009.9;
  // The flag and attachment marks are switched on so that they take part in the check of what fits
  // in the row.
  M.IsFlagged = M.HasAttach = true;
  struct {
    TListDensity D;
    bool Snippet;
    int AtDefault;
  } Rows[] = {{ldCompact, true, 50}, {ldNormal, false, 58}, {ldNormal, true, 76}, {ldComfortable, false, 68},
              {ldComfortable, true, 90}};
  for (const auto& R : Rows) {
    Settings->Density = R.D;
    Settings->ShowSnippet = R.Snippet;
    int Last = 0;
    // The sizes have to rise, since Last holds the height at the previous one. At 8 and 10 pt the
    // default height applies, so a small font does not shrink the row; 14 and 20 pt must each give
    // a taller row than the size before.
    for (int Pt : {8, 10, 14, 20}) {
      Settings->ListFontSize = Pt;
      const int H = ListRowHeight(R.D, R.Snippet);
      if (Pt <= 10) EXPECT_EQ(H, R.AtDefault) << R.D << R.Snippet << " at " << Pt << " pt: the default rows";
      if (Pt > 10) EXPECT_GT(H, Last) << R.D << R.Snippet << " at " << Pt << " pt";
      EXPECT_EQ(InkBelowRow(M, H), 0) << R.D << R.Snippet << " at " << Pt << " pt";
      Last = H;
    }
  }
  Settings->ListFontSize = 10;
}

TEST_F(ListTest, TheListLaysOutItsRowsAtTheFontsHeight) {
  for (int I = 0; I < 5; ++I) Msg(Inbox, "m" + std::to_string(I), 45000 + I);
  // Set before ApplyDensity, which makes the list take over the new row height. The expected
  // height comes from ListRowHeight, so layout and painting are held to the same number.
  Settings->ListFontSize = 14;
  L->ApplyDensity();
  L->RefreshList(false);
  QTest::qWait(20);
  const int H = ListRowHeight(ldNormal, true);
  EXPECT_GT(H, 76);
  EXPECT_EQ(W.List->visualRect(L->Model().index(1)).height(), H);
  EXPECT_EQ(W.List->visualRect(L->Model().index(1)).top(), H);
  Settings->ListFontSize = 10;
}

// A stored "search.scope" is a decimal number clamped to the three scopes; anything else searches
// everywhere.
TEST(SearchScope, StoredTextToScope) {
  // "7" is clamped down to 2 and "-3" up to 0, and spaces around a number are ignored. The two
  // long numbers differ: the positive one does not fit in 64 bits and falls back to all folders,
  // while the negative one does fit and is clamped to the folder.
  const std::pair<const char*, TSearchScope> Cases[] = {
      {"0", ssFolder}, {"1", ssAccount}, {"2", ssAll},      {"7", ssAll},  {"-3", ssFolder},
      {"x", ssAll},    {"1x", ssAll},    {"", ssAll},       {" 1 ", ssAccount}, {"1.0", ssAll},
      {"99999999999999999999", ssAll},   {"-99999999999", ssFolder}};
  for (const auto& [Stored, Want] : Cases) EXPECT_EQ(ParseSearchScope(Stored), Want) << '"' << Stored << '"';
}

TEST_F(ListTest, TheStoredScopeIsReadOnceForTheButtonAndTheSearch) {
  for (const auto& [Stored, Want, Caption] :
       {std::tuple{"1x", ssAll, "Alle mappen"}, std::tuple{"-3", ssFolder, "Deze map"}, std::tuple{"1", ssAccount, "Dit account"}}) {
    DB.SetSetting("search.scope", Stored);
    auto* Menu = new QMenu(Host.get());
    // The copy shares the scope button with the fixture's list, so the caption is read from W
    // after the second list is built. It gets a menu of its own, which keeps actions of an earlier
    // round out of the check.
    TListWidgets W2 = W;
    W2.ScopeMenu = Menu;
    W2.Search = nullptr;  // the caption is never dropped for room
    // Hides the fixture's folder id of the same name. It gets a host without callbacks, since only
    // the state right after construction is examined.
    TMessageList Other(W2, TListHost{});
    EXPECT_EQ(Other.FScope, Want) << Stored;
    EXPECT_EQ(W.ScopeBtn->Caption(), Caption) << Stored;
    for (QAction* A : Menu->actions()) EXPECT_EQ(A->isChecked(), ItemId(A) == Want) << Stored;
  }
}

// Text on a selected row reads at 4.5:1: a colour that does not (the snippet's Subtext on the dark
// selection, 2.9:1) becomes Text.
TEST(Card, TextOnASelectedRowReadsOnTheSelection) {
  TUiStore Store;
  const TThemeColors Dark = ThemePreset("Nachtblauw"), Light = ThemePreset("Licht");
  // ReadableOn takes the background, the wanted colour and a fallback, and gives the fallback only
  // when the wanted colour lacks contrast. The lines below show both outcomes.
  EXPECT_EQ(ReadableOn(Dark.Selection, Dark.SubText, Dark.Text), Dark.Text);
  EXPECT_EQ(ReadableOn(Dark.ListBack, Dark.SubText, Dark.Text), Dark.SubText);  // 4.7:1
  EXPECT_EQ(ReadableOn(Light.ListBack, Light.SubText, Light.Text), Light.SubText);
  EXPECT_EQ(ReadableOn(clWhite, clBlack, clWhite), TColor(clBlack));

  Settings->Density = ldNormal;
  Settings->ShowSnippet = true;
  TMsgSummary M;
  M.ID = 1;
  M.IsRead = true;
  M.FromName = "Anna Bos";
  M.Subject = "Offerte";
  M.Snippet = "Beste Piet, hierbij de offerte zoals besproken";
  for (const char* Theme : {"Nachtblauw", "Licht"}) {
    Settings->Colors = ThemePreset(Theme);
    const TThemeColors& C = Settings->Colors;
    const int Lh = CardLineHeight();
    // The snippet is the third line of the card: below 8 px of padding and two text lines, plus 1
    // px, and right of the avatar. It uses CardLineHeight, so it moves along with the font.
    const QRect Snippet(64, 8 + 2 * Lh + 1, 300, Lh);
    const QImage Plain = Paint(M), Sel = Paint(M, fkInbox, true);
    // Antialiased Text passes through Subtext's shade, so the test counts full Text ink.
    EXPECT_GT(CountColor(Plain, Snippet, C.SubText, 10), 20) << Theme << ": Subtext on the list";
    EXPECT_EQ(CountColor(Plain, Snippet, C.Text, 10), 0) << Theme;
    // Checks the premise of this test. If a theme changed so that its Subtext did read on the
    // selection, the snippet would keep that colour and the count of Text ink below would mean
    // nothing.
    const bool SubReads = ReadableOn(C.Selection, C.SubText, C.Text) == C.SubText;
    EXPECT_FALSE(SubReads) << Theme << ": neither theme's Subtext reads on its selection";
    EXPECT_GT(CountColor(Sel, Snippet, C.Text, 10), 20) << Theme << ": the snippet in Text";
  }
  Settings->Colors = ThemePreset("Nachtblauw");
}


// In every theme the colours a selected row's texts end up in read at 4.5:1 on the selection.
TEST(Card, EveryThemesSelectedRowReads) {
  // Text is also the fallback, so a theme passes only if Text itself reaches 4.5:1 wherever one of
  // the other colours falls short. A new preset in ThemePresetNames is covered without a change
  // here.
  for (const char* Name : ThemePresetNames) {
    const TThemeColors C = ThemePreset(Name);
    for (TColor Want : {C.Text, C.SubText, C.Accent2, Blend(C.Text, C.SubText, 30)})
      EXPECT_GE(ContrastRatio(ReadableOn(C.Selection, Want, C.Text), C.Selection), 4.5) << Name;
  }
}

}  // namespace
