// MainActions_test.cpp — the main window's message and folder actions against the fixture's Dovecot,
// driven through the window's own commands and menus: what they change is on the server afterwards
// (seen by a second IMAP session), and the store matches the server after the next synchronisation.
#include <QApplication>
#include <QEventLoop>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <set>
#include <sstream>

#include "TransportSupport.h"
#include "UiTestSupport.h"
#include "uLang.h"
#include "uMailView.h"
#include "uMain.h"
#include "uMain_List.h"
#include "uMime.h"
#include "uSettings.h"

namespace {

std::string ShotsDir() {
  const char* D = getenv("TOVAN_SHOTS_DIR");
  return D ? D : "";
}

class MainActionsTest : public TransportTest {
protected:
  TAppSettings Prefs;
  std::unique_ptr<TMainForm> F;
  TMsgListView* List = nullptr;

  void SetUp() override {
    TransportTest::SetUp();
    Settings = &Prefs;
    Settings->CheckIntervalMin = 0;
    Settings->NotifyNewMail = false;
    Settings->SyncAllFolders = true;  // every run looks at every folder
    Settings->MarkReadSeconds = 0;
    Settings->PushMail = false;  // no Inbox watcher's run between the steps
    CurLangIdx = LANG_NL;
  }
  void TearDown() override {
    F.reset();
    Settings = nullptr;
    TransportTest::TearDown();
  }

  void OpenWindow() {
    F = std::make_unique<TMainForm>();
    F->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(F.get()));
    List = F->findChild<TMsgListView*>("FList");
    ASSERT_NE(List, nullptr);
  }
  TMessageList& L() { return *List->Controller; }

  // One synchronisation run of every folder through the window's own command, to its end.
  void Sync() {
    ASSERT_TRUE(RunUntil([&] { return !F->SyncRunning(); }, 60000)) << "an earlier run ends";
    F->Command(mcSync)->trigger();
    ASSERT_TRUE(F->SyncRunning()) << "the run started";
    ASSERT_TRUE(RunUntil([&] { return !F->SyncRunning(); }, 60000)) << "the run ends";
  }
  // A second session, as another client; the store is not touched.
  std::unique_ptr<TTovanImap> Peer(const std::string& User) {
    TAccount A;
    A.InProto = ipIMAP;
    A.InHost = "localhost";
    A.InPort = std::stoi(S["TOVAN_IMAP_PORT"]);
    A.InSecurity = secSTARTTLS;
    A.InUser = User;
    A.InPass = "pw-" + User;
    return NewIMAP(A, 10);
  }
  void WaitForServerWork() { ASSERT_TRUE(RunUntil([&] { return F->ServerWorkRunning() == 0; }, 30000)); }

  void SelectRows(std::vector<int> Rows) {
    QItemSelection Sel;
    for (int R : Rows) Sel.select(List->model()->index(R, 0), List->model()->index(R, 0));
    List->selectionModel()->setCurrentIndex(List->model()->index(Rows.front(), 0), QItemSelectionModel::NoUpdate);
    List->selectionModel()->select(Sel, QItemSelectionModel::ClearAndSelect);
  }
  int RowOfSubject(const std::string& Subject) {
    for (int I = 0; I < L().Model().Count(); ++I)
      if (L().Model().At(I)->Subject == Subject) return I;
    return -1;
  }
  void SelectSubject(const std::string& Subject) {
    const int R = RowOfSubject(Subject);
    ASSERT_GE(R, 0) << Subject;
    SelectRows({R});
  }

  // "subject=flags;..." of a server folder as a second session sees it (flags sorted, no \Recent).
  std::string ServerView(const std::string& User, const std::string& Folder = "INBOX") {
    auto C = Peer(User);
    if (!C->SelectFolder(Folder)) return "(no folder)";
    std::vector<std::string> Flags;
    EXPECT_TRUE(C->UIDFetchFlags(Flags));
    std::vector<std::string> Rows;
    for (const std::string& E : Flags) {
      const size_t Eq = E.find('=');
      uint32_t Uid = 0;
      ParseUid(E.substr(0, Eq), Uid);
      std::string Raw;
      C->FetchPeek(Uid, Raw);
      TMsgFull M;
      ParseRawMail(Raw, M);
      std::vector<std::string> Fl;
      std::istringstream Words(E.substr(Eq + 1));
      for (std::string W; Words >> W;)
        if (W != "\\Recent") Fl.push_back(W);
      std::sort(Fl.begin(), Fl.end());
      std::string J;
      for (const auto& W : Fl) J += (J.empty() ? "" : " ") + W;
      Rows.push_back(M.Summary.Subject + "=" + J);
    }
    C->Logout();
    std::sort(Rows.begin(), Rows.end());
    std::string Out;
    for (const auto& R : Rows) Out += (Out.empty() ? "" : ";") + R;
    return Out;
  }
  // The same from the store: "subject=flags" of a folder's messages.
  std::string StoreView(int32_t FolderId) {
    std::vector<std::string> Rows;
    for (const TMsgSummary& M : DB->GetSummaries(DB->MessageIDsOfFolder(FolderId))) {
      std::string J;
      if (M.IsAnswered) J += "\\Answered";
      if (M.IsFlagged) J += std::string(J.empty() ? "" : " ") + "\\Flagged";
      if (M.IsRead) J += std::string(J.empty() ? "" : " ") + "\\Seen";
      Rows.push_back(M.Subject + "=" + J);
    }
    std::sort(Rows.begin(), Rows.end());
    std::string Out;
    for (const auto& R : Rows) Out += (Out.empty() ? "" : ";") + R;
    return Out;
  }
  std::set<std::string> ServerFolders(const std::string& User) {
    auto C = Peer(User);
    std::vector<TListEntry> List;
    EXPECT_TRUE(C->ListFull(List));
    C->Logout();
    std::set<std::string> Out;
    for (const auto& E : List) Out.insert(E.Path);
    return Out;
  }
  int32_t FolderOf(int32_t Account, const std::string& Path) {
    return int32_t(DB->Scalar("SELECT id FROM folders WHERE account_id=:p0 AND path=:p1", {Account, Path}, 0));
  }
  // Opens the tree's menu on the node of Id (a folder) or of the account, and triggers Item there.
  void FolderMenu(int Node, int32_t Item) {
    TFolderTree* Tree = F->Tree();
    const QPoint At = Tree->visualRect(Tree->Model()->IndexOfNode(Node)).center();
    QTest::mouseClick(Tree->viewport(), Qt::RightButton, Qt::NoModifier, At);
    auto* Menu = F->findChild<QMenu*>("FFolderMenu");
    ASSERT_TRUE(RunUntil([&] { return Menu->isVisible(); }, 3000));
    QAction* Found = nullptr;
    for (QAction* A : Menu->actions())
      if (ItemId(A) == Item) Found = A;
    ASSERT_TRUE(Found && Found->isVisible()) << "item " << Item;
    Menu->hide();
    Found->trigger();
  }
  int AccountNode(int32_t Account) {
    const auto& N = F->Tree()->Model()->Nodes();
    for (size_t I = 0; I < N.size(); ++I)
      if (N[I].Kind == nkAccount && N[I].AccountId == Account) return int(I);
    return -1;
  }
};

}  // namespace

// The list's own mark-as-read reaches the server, and two synchronisations later the message is still
// read here; a change the server never heard of (its worker could not reach it) is sent by the next run.
TEST_F(MainActionsTest, AMessageReadInTheWindowStaysReadAndIsSeenOnTheServer) {
  SeedNewInbox("act1", {TestMessage("Een", "a1@tovan.test", DaysAgo(3)), TestMessage("Twee", "a2@tovan.test", DaysAgo(2)),
                        TestMessage("Drie", "a3@tovan.test", DaysAgo(1))});
  const TAccount A = Account("act1");
  OpenWindow();
  Sync();
  ASSERT_EQ(L().Model().Count(), 3);
  ASSERT_EQ(L().Model().UnreadCount(), 3);

  // A click, as a user reads: marked read at once (delay 0), then straight into a run.
  const int Row = RowOfSubject("Twee");
  QTest::mouseClick(List->viewport(), Qt::LeftButton, Qt::NoModifier, List->visualRect(List->model()->index(Row, 0)).center());
  ASSERT_TRUE(RunUntil([&] { return !L().Model().IsUnread(RowOfSubject("Twee")); }, 3000)) << "marked read by the list";
  Sync();
  WaitForServerWork();
  Sync();
  Sync();
  EXPECT_FALSE(L().Model().IsUnread(RowOfSubject("Twee"))) << "still read after the runs";
  const int32_t Inbox = DB->FolderByKind(A.ID, fkInbox);
  EXPECT_EQ(ServerView("act1"), "Drie=;Een=;Twee=\\Seen");
  EXPECT_EQ(StoreView(Inbox), "Drie=;Een=;Twee=\\Seen");

  // The worker that should have carried "Een" as read never reached the server: it stays pending.
  const int32_t EenId = L().Model().IdAt(RowOfSubject("Een"));
  DB->SetRead(EenId, true);
  DB->SetPendingFlag(EenId, "\\Seen", true);
  Sync();
  EXPECT_EQ(ServerView("act1"), "Drie=;Een=\\Seen;Twee=\\Seen") << "the run sent it";
  EXPECT_EQ(DB->Scalar("SELECT COUNT(*) FROM pending_flags", {}, -1), 0) << "and it is settled";
  Sync();
  EXPECT_EQ(StoreView(Inbox), "Drie=;Een=\\Seen;Twee=\\Seen");
}

// A message another client flagged after the last run is read here: the read is not sent over that
// change; a folder run shows it and then sends the read. A second change of a message whose first
// went from here is decided at what the server answered then, so it goes at once.
TEST_F(MainActionsTest, AReadAfterAChangeElsewhereKeepsBothAndOneAfterOurOwnGoesAtOnce) {
  SeedNewInbox("act9", {TestMessage("Eigen", "h1@tovan.test", DaysAgo(2)), TestMessage("Gedeeld", "h2@tovan.test", DaysAgo(1))});
  const TAccount A = Account("act9");
  Settings->PushMail = false;  // runs only where this test asks for them
  OpenWindow();
  Sync();
  ASSERT_EQ(L().Model().Count(), 2);
  const int32_t Inbox = DB->FolderByKind(A.ID, fkInbox);
  {
    auto C = Peer("act9");
    ASSERT_TRUE(C->SelectFolder("INBOX"));
    std::vector<std::string> Uids;
    ASSERT_TRUE(C->UIDSearchAll(Uids));
    ASSERT_EQ(Uids.size(), 2u);
    ASSERT_TRUE(C->UIDStore(Uids[1], "+FLAGS.SILENT (\\Flagged)"));  // "Gedeeld", the newer
    C->Logout();
  }
  auto Click = [&](const std::string& Subject) {
    const int Row = RowOfSubject(Subject);
    QTest::mouseClick(List->viewport(), Qt::LeftButton, Qt::NoModifier,
                      List->visualRect(List->model()->index(Row, 0)).center());
    ASSERT_TRUE(RunUntil([&] { return !L().Model().IsUnread(RowOfSubject(Subject)); }, 3000)) << Subject;
  };
  auto Pending = [&] { return DB->Scalar("SELECT COUNT(*) FROM pending_flags", {}, -1); };
  Click("Gedeeld");
  WaitForServerWork();
  ASSERT_TRUE(RunUntil([&] { return !F->SyncRunning() && Pending() == 0; }, 30000));
  EXPECT_EQ(ServerView("act9"), "Eigen=;Gedeeld=\\Flagged \\Seen");
  // Without CONDSTORE the read went as it was and the flag shows with the next run.
  if (S["TOVAN_IMAP_EXTENSIONS"] == "off") Sync();
  EXPECT_EQ(StoreView(Inbox), "Eigen=;Gedeeld=\\Flagged \\Seen") << "the other client's flag shows";

  Click("Eigen");
  WaitForServerWork();
  SelectSubject("Eigen");
  F->Command(mcToggleFlag)->trigger();
  WaitForServerWork();
  EXPECT_EQ(Pending(), 0) << "not refused over its own read";
  EXPECT_FALSE(F->SyncRunning());
  EXPECT_EQ(ServerView("act9"), "Eigen=\\Flagged \\Seen;Gedeeld=\\Flagged \\Seen");
}

// Flag, label, move, delete to the trash and for good, through the window's commands and menus.
TEST_F(MainActionsTest, FlagLabelMoveAndDeleteAreOnTheServerAndTheStoreFollowsIt) {
  SeedNewInbox("act2", {TestMessage("Vlag", "b1@tovan.test", DaysAgo(5)), TestMessage("Label", "b2@tovan.test", DaysAgo(4)),
                        TestMessage("Verhuis", "b3@tovan.test", DaysAgo(3)), TestMessage("Prul", "b4@tovan.test", DaysAgo(2)),
                        TestMessage("Weg", "b5@tovan.test", DaysAgo(1))});
  {
    auto C = Peer("act2");
    ASSERT_TRUE(C->Command("CREATE Werk") == "OK");
    C->Logout();
  }
  const TAccount A = Account("act2");
  OpenWindow();
  Sync();
  ASSERT_EQ(L().Model().Count(), 5);
  const int32_t Inbox = DB->FolderByKind(A.ID, fkInbox), Trash = DB->FolderByKind(A.ID, fkTrash);
  const int32_t Werk = FolderOf(A.ID, "Werk");
  ASSERT_GT(Trash, 0);
  ASSERT_GT(Werk, 0);

  SelectSubject("Vlag");
  F->Command(mcToggleFlag)->trigger();
  SelectSubject("Label");
  auto* LabelMenu = F->findChild<QMenu*>("FLabelMenu");
  for (QAction* Item : LabelMenu->actions())
    if (ItemId(Item) == 3) Item->trigger();
  SelectSubject("Verhuis");
  auto* MoveMenu = F->findChild<QMenu*>("FMoveMenu");
  emit MoveMenu->aboutToShow();
  QAction* ToWerk = nullptr;
  for (QAction* Item : MoveMenu->actions())
    if (ItemId(Item) == Werk) ToWerk = Item;
  ASSERT_NE(ToWerk, nullptr) << "the move menu lists the account's folders";
  ToWerk->trigger();
  EXPECT_TRUE(F->StatusText().startsWith("✓ 1 bericht(en) verplaatst naar")) << F->StatusText().toStdString();
  SelectSubject("Prul");
  F->Command(mcDelete)->trigger();  // to the trash, no question
  SelectSubject("Weg");
  QString Question;
  {
    auto Answer = AnswerNextBox(QMessageBox::Yes, &Question);
    F->Command(mcDeleteForever)->trigger();
  }
  EXPECT_EQ(Question.toStdString(), "1 bericht definitief verwijderen? Dit kan niet ongedaan gemaakt worden.");
  WaitForServerWork();

  EXPECT_EQ(ServerView("act2"), "Label=;Vlag=\\Flagged");
  EXPECT_EQ(ServerView("act2", "Werk"), "Verhuis=");
  EXPECT_EQ(ServerView("act2", "Trash"), "Prul=");
  Sync();
  EXPECT_EQ(StoreView(Inbox), "Label=;Vlag=\\Flagged");
  EXPECT_EQ(StoreView(Werk), "Verhuis=");
  EXPECT_EQ(StoreView(Trash), "Prul=");
  EXPECT_EQ(DB->Scalar("SELECT COUNT(*) FROM messages WHERE uid=''", {}, -1), 0) << "every moved copy adopted";
  EXPECT_EQ(DB->Scalar("SELECT label FROM messages WHERE subject='Label'", {}, -1), 3) << "labels stay local";
}

// A reply of the test mail: In-Reply-To its parent.
std::string TestReply(const std::string& Subject, const std::string& MsgId, const std::string& Parent,
                      const std::string& Date, const std::string& From) {
  std::string M = TestMessage(Subject, MsgId, Date, From);
  return M.insert(M.find("Message-ID: "), "In-Reply-To: <" + Parent + ">\r\n");
}

// With conversations grouped, a row's read, flag, label, move and delete take every message of its
// conversation in the folder, through the same server operations as a single message.
TEST_F(MainActionsTest, AConversationRowActsOnAllItsMessagesInTheFolder) {
  SeedNewInbox("act8", {TestMessage("Plan", "p1@tovan.test", DaysAgo(5), "Anna <anna@tovan.test>"),
                        TestReply("Re: Plan", "p2@tovan.test", "p1@tovan.test", DaysAgo(4), "Bram <bram@tovan.test>"),
                        TestMessage("Los", "l1@tovan.test", DaysAgo(3)),
                        TestReply("Re: Plan", "p3@tovan.test", "p2@tovan.test", DaysAgo(2), "Anna <anna@tovan.test>")});
  {
    auto C = Peer("act8");
    ASSERT_TRUE(C->Command("CREATE Werk") == "OK");
    C->Logout();
  }
  const TAccount A = Account("act8");
  Settings->GroupConversations = true;
  OpenWindow();
  Sync();
  const int32_t Inbox = DB->FolderByKind(A.ID, fkInbox), Trash = DB->FolderByKind(A.ID, fkTrash);
  const int32_t Werk = FolderOf(A.ID, "Werk");
  F->SelectFolder(Inbox);
  ASSERT_EQ(L().Model().Count(), 2);
  EXPECT_EQ(F->findChild<QLabel*>("FCountLbl")->text(), "2 gesprekken  ·  2 ongelezen");
  const int Conv = RowOfSubject("Re: Plan");
  ASSERT_EQ(Conv, 0) << "the newest message's card";
  ASSERT_NE(L().Model().CardAt(Conv), nullptr);
  EXPECT_EQ(L().Model().CardAt(Conv)->Messages.size(), 3u);
  EXPECT_EQ(L().CardStateFor(Conv, *L().Model().At(Conv), false).Participants, "Anna, Bram");

  SelectRows({Conv});
  F->Command(mcMarkRead)->trigger();
  F->Command(mcToggleFlag)->trigger();
  for (QAction* Item : F->findChild<QMenu*>("FLabelMenu")->actions())
    if (ItemId(Item) == 2) Item->trigger();
  WaitForServerWork();
  EXPECT_EQ(ServerView("act8"), "Los=;Plan=\\Flagged \\Seen;Re: Plan=\\Flagged \\Seen;Re: Plan=\\Flagged \\Seen");
  EXPECT_EQ(DB->Scalar("SELECT COUNT(*) FROM messages WHERE label=2", {}, -1), 3);
  EXPECT_EQ(F->findChild<QLabel*>("FCountLbl")->text(), "2 gesprekken  ·  1 ongelezen");

  SelectRows({RowOfSubject("Re: Plan")});
  auto* MoveMenu = F->findChild<QMenu*>("FMoveMenu");
  emit MoveMenu->aboutToShow();
  for (QAction* Item : MoveMenu->actions())
    if (ItemId(Item) == Werk) Item->trigger();
  WaitForServerWork();
  EXPECT_EQ(ServerView("act8"), "Los=");
  EXPECT_EQ(ServerView("act8", "Werk"), "Plan=\\Flagged \\Seen;Re: Plan=\\Flagged \\Seen;Re: Plan=\\Flagged \\Seen");

  Sync();  // the moved copies take their server UIDs
  F->SelectFolder(Werk);
  ASSERT_EQ(L().Model().Count(), 1);
  SelectRows({0});
  F->Command(mcDelete)->trigger();
  WaitForServerWork();
  EXPECT_EQ(ServerView("act8", "Werk"), "");
  EXPECT_EQ(ServerView("act8", "Trash"), "Plan=\\Flagged \\Seen;Re: Plan=\\Flagged \\Seen;Re: Plan=\\Flagged \\Seen");
  Sync();
  EXPECT_EQ(StoreView(Trash), "Plan=\\Flagged \\Seen;Re: Plan=\\Flagged \\Seen;Re: Plan=\\Flagged \\Seen");
  EXPECT_EQ(StoreView(Inbox), "Los=");
}

// A move to another account: the message is on the other server and gone from the first; a move
// whose target refuses puts the message back, as the dialog says, and the next run fetches nothing twice.
TEST_F(MainActionsTest, CrossAccountMovesArriveOrComeBackAsTheDialogSays) {
  SeedNewInbox("act3", {TestMessage("Over", "c1@tovan.test", DaysAgo(2)), TestMessage("Blijft", "c2@tovan.test", DaysAgo(1))});
  SeedNewInbox("act4", {});
  const TAccount Src = Account("act3");
  const TAccount Tgt = Account("act4");
  OpenWindow();
  Sync();
  const int32_t SrcInbox = DB->FolderByKind(Src.ID, fkInbox), TgtInbox = DB->FolderByKind(Tgt.ID, fkInbox);
  F->SelectFolder(SrcInbox);
  ASSERT_TRUE(RunUntil([&] { return L().Model().Count() == 2; }, 5000));

  auto MoveTo = [&](const std::string& Subject, const std::string& AccountName, int32_t Folder) {
    SelectSubject(Subject);
    auto* MoveMenu = F->findChild<QMenu*>("FMoveMenu");
    emit MoveMenu->aboutToShow();
    QAction* Item = nullptr;
    for (QAction* Sub : MoveMenu->actions())
      if (Sub->menu() && Sub->text().contains(QStr(AccountName)))
        for (QAction* A : Sub->menu()->actions())
          if (ItemId(A) == Folder) Item = A;
    ASSERT_NE(Item, nullptr) << "the other account's sub-menu lists " << Folder;
    Item->trigger();
  };
  MoveTo("Over", Tgt.Name, TgtInbox);
  WaitForServerWork();
  EXPECT_EQ(ServerView("act4"), "Over=");
  EXPECT_EQ(ServerView("act3"), "Blijft=");
  Sync();
  EXPECT_EQ(StoreView(TgtInbox), "Over=");
  EXPECT_EQ(StoreView(SrcInbox), "Blijft=");

  // The target's server refuses the login: the message goes back and the dialog says so.
  TAccount Broken = Tgt;
  Broken.InPass = "wrong";
  DB->SaveAccount(Broken);
  F->RefreshAccounts();
  F->SelectFolder(SrcInbox);
  ASSERT_TRUE(RunUntil([&] { return L().Model().Count() == 1; }, 5000));
  QString Text, Title;
  {
    auto Answer = OnNextModal([&](QWidget* W) {
      auto* Box = qobject_cast<QMessageBox*>(W);
      ASSERT_NE(Box, nullptr);
      Text = Box->text();
      Title = Box->windowTitle();
      if (!ShotsDir().empty()) Box->grab().save(QStr(ShotsDir() + "/cross-account-result.png"));
      Box->accept();
    });
    MoveTo("Blijft", Tgt.Name, TgtInbox);
    WaitForServerWork();
    ASSERT_TRUE(RunUntil([&] { return !Answer.Pending(); }, 10000)) << "the dialog came";
  }
  EXPECT_EQ(Title.toStdString(), "Verplaatsen naar ander account");
  EXPECT_TRUE(Text.startsWith("1 bericht(en) konden niet verplaatst worden op de server. Ze blijven bij het oorspronkelijke "
                              "account staan.\n"))
      << Text.toStdString();
  EXPECT_EQ(StoreView(SrcInbox), "Blijft=") << "back where it was";
  TAccount Fixed = Tgt;
  DB->SaveAccount(Fixed);
  Sync();
  EXPECT_EQ(StoreView(SrcInbox), "Blijft=") << "no second copy after the next run";
  EXPECT_EQ(ServerView("act3"), "Blijft=");
  EXPECT_EQ(DB->Scalar("SELECT COUNT(*) FROM messages", {}, -1), 2);
}

// A folder made, renamed and deleted from the tree's menu exists on the server in each state; a name
// with the delimiter is refused before the server hears of it.
TEST_F(MainActionsTest, FoldersAreCreatedRenamedAndDeletedOnTheServer) {
  SeedNewInbox("act5", {TestMessage("Hallo", "d1@tovan.test", DaysAgo(1))});
  const TAccount A = Account("act5");
  OpenWindow();
  Sync();
  {
    auto Answer = AnswerPrompts({QString("Projecten")});
    FolderMenu(AccountNode(A.ID), fmNewFolder);
  }
  // The server's part runs on a worker: the menu command is back before the server has answered.
  EXPECT_EQ(F->ServerWorkRunning(), 1);
  ASSERT_TRUE(ProcessUntil([&] { return F->ServerWorkRunning() == 0; }));
  EXPECT_TRUE(ServerFolders("act5").count("Projecten"));
  const int32_t Id = FolderOf(A.ID, "Projecten");
  ASSERT_GT(Id, 0);
  EXPECT_EQ(F->CurFolder(), Id) << "the new folder is selected";

  // The server refuses a second folder of that name; its answer comes back as a dialog.
  QString Refused;
  {
    auto Answer = OnModals({[](QWidget* W) { AnswerPrompt(W, "Projecten", false); },
                            [&](QWidget* W) {
                              Refused = qobject_cast<QMessageBox*>(W)->text();
                              qobject_cast<QMessageBox*>(W)->accept();
                            }});
    FolderMenu(AccountNode(A.ID), fmNewFolder);
    ASSERT_TRUE(ProcessUntil([&] { return !Refused.isEmpty() && F->ServerWorkRunning() == 0; }));
  }
  EXPECT_TRUE(Refused.startsWith("De server weigerde de map \"Projecten\":")) << Refused.toStdString();

  QString Refusal;
  {
    auto Answer = OnModals({[](QWidget* W) { AnswerPrompt(W, "a/b", false); },
                            [&](QWidget* W) {
                              Refusal = qobject_cast<QMessageBox*>(W)->text();
                              qobject_cast<QMessageBox*>(W)->accept();
                            }});
    FolderMenu(F->FindFolderNode(Id), fmNewSubfolder);
  }
  EXPECT_EQ(Refusal.toStdString(), "Een mapnaam mag geen / \\ of \" bevatten.");
  for (const std::string& P : ServerFolders("act5")) EXPECT_EQ(P.find("a/b"), std::string::npos) << P;

  {
    auto Answer = AnswerPrompts({QString("Archief 2024")});
    FolderMenu(F->FindFolderNode(Id), fmRename);
  }
  ASSERT_TRUE(ProcessUntil([&] { return F->ServerWorkRunning() == 0; }));
  auto Now = ServerFolders("act5");
  EXPECT_TRUE(Now.count("Archief 2024") && !Now.count("Projecten"));
  TFolderInfo Fi;
  ASSERT_TRUE(DB->GetFolder(Id, Fi));
  EXPECT_EQ(Fi.Path, "Archief 2024");

  QString Confirm;
  {
    auto Answer = AnswerNextBox(QMessageBox::Yes, &Confirm);
    FolderMenu(F->FindFolderNode(Id), fmDelete);
  }
  ASSERT_TRUE(ProcessUntil([&] { return F->ServerWorkRunning() == 0; }));
  EXPECT_EQ(Confirm.toStdString(), "De map \"Archief 2024\" en alle berichten erin definitief verwijderen (ook op de server)?");
  EXPECT_FALSE(ServerFolders("act5").count("Archief 2024"));
  EXPECT_FALSE(DB->GetFolder(Id, Fi));
  EXPECT_EQ(F->CurFolder(), DB->FolderByKind(A.ID, fkInbox)) << "back to the inbox";
}

// A local tree of 50 messages goes up whole; the local copy then goes and comes back from the server.
TEST_F(MainActionsTest, AnUploadOfALocalTreeArrivesWhole) {
  SeedNewInbox("act6", {});
  const TAccount A = Account("act6");
  const int32_t Top = DB->EnsureFolder(A.ID, "#map/Projects", "Projects", fkNormal, "/");
  const int32_t Sub = DB->EnsureFolder(A.ID, "#map/Projects/2024", "2024", fkNormal, "/");
  for (int I = 0; I < 50; ++I) {
    const std::string Raw = TestMessage("Stuk " + std::to_string(I), "u" + std::to_string(I) + "@tovan.test", DaysAgo(10 + I));
    TMsgFull M;
    ParseRawMail(Raw, M);
    M.Summary.AccountID = A.ID;
    M.Summary.FolderID = I < 30 ? Top : Sub;
    M.Summary.UID = NewLocalUid(I);
    M.Summary.IsRead = I % 2 == 0;
    DB->InsertMessage(M, Raw);
  }
  OpenWindow();
  Sync();
  QString Ask;
  {
    auto Answer = OnModals({[&](QWidget* W) {
      Ask = qobject_cast<QMessageBox*>(W)->text();
      qobject_cast<QMessageBox*>(W)->button(QMessageBox::Yes)->click();
    }});
    F->SelectFolder(Top);  // opens the "more folders" group it sits in
    FolderMenu(F->FindFolderNode(Top), fmUpload);
  }
  EXPECT_TRUE(Ask.startsWith("De map \"Projects\" (2 map(pen), 50 berichten) wordt aangemaakt op de server van \"Acc act6\""))
      << Ask.toStdString();
  ASSERT_TRUE(F->UploadRunning());
  QString Done;
  {
    auto Answer = AnswerNextBox(QMessageBox::Yes, &Done);
    ASSERT_TRUE(RunUntil([&] { return !F->UploadRunning() && !Answer.Pending(); }, 60000));
  }
  EXPECT_TRUE(Done.startsWith("Alle 50 berichten staan nu op de server.")) << Done.toStdString();
  auto C = Peer("act6");
  int64_t Msgs = 0, Next = 0, Unseen = 0;
  ASSERT_TRUE(C->FolderStatus("Projects", Msgs, Next, Unseen));
  EXPECT_EQ(Msgs, 30);
  EXPECT_EQ(Unseen, 15) << "read state went along";
  ASSERT_TRUE(C->FolderStatus("Projects/2024", Msgs, Next, Unseen));
  EXPECT_EQ(Msgs, 20);
  C->Logout();
  TFolderInfo Fi;
  EXPECT_FALSE(DB->GetFolder(Top, Fi) || DB->GetFolder(Sub, Fi)) << "the local copy went";
  ASSERT_TRUE(RunUntil([&] { return F->Command(mcSync)->isEnabled(); }, 60000));  // the run the upload started
  Sync();
  EXPECT_EQ(DB->Scalar("SELECT COUNT(*) FROM messages", {}, -1), 50) << "the folders came back from the server";
}

// The context menus as the user sees them.
TEST_F(MainActionsTest, PicturesOfTheContextMenus) {
  if (ShotsDir().empty()) GTEST_SKIP() << "set TOVAN_SHOTS_DIR to take the pictures";
  SeedNewInbox("act7", {TestMessage("Offerte", "e1@tovan.test", DaysAgo(1)), TestMessage("Factuur", "e2@tovan.test", DaysAgo(2))});
  const TAccount A = Account("act7");
  const int32_t Local = DB->EnsureFolder(A.ID, "#map/Lokaal", "Lokaal", fkNormal, "/");
  OpenWindow();
  Sync();
  F->resize(1300, 800);
  F->SelectFolder(DB->FolderByKind(A.ID, fkInbox));
  const QRect R = List->visualRect(List->model()->index(0, 0));
  QTest::mouseClick(List->viewport(), Qt::RightButton, Qt::NoModifier, R.center());
  auto* ListMenu = F->findChild<QMenu*>("FListMenu");
  ASSERT_TRUE(RunUntil([&] { return ListMenu->isVisible(); }, 3000));
  QTest::qWait(200);
  ListMenu->grab().save(QStr(ShotsDir() + "/list-menu.png"));
  ListMenu->hide();
  for (auto [Node, Name] : {std::pair{AccountNode(A.ID), "folder-menu-account"},
                            {F->FindFolderNode(DB->FolderByKind(A.ID, fkInbox)), "folder-menu-inbox"},
                            {F->FindFolderNode(DB->FolderByKind(A.ID, fkTrash)), "folder-menu-trash"},
                            {F->FindFolderNode(Local), "folder-menu-local"}}) {
    if (Node == F->FindFolderNode(Local)) F->SelectFolder(Local);  // opens its group
    TFolderTree* Tree = F->Tree();
    QTest::mouseClick(Tree->viewport(), Qt::RightButton, Qt::NoModifier, Tree->visualRect(Tree->Model()->IndexOfNode(Node)).center());
    auto* Menu = F->findChild<QMenu*>("FFolderMenu");
    ASSERT_TRUE(RunUntil([&] { return Menu->isVisible(); }, 3000));
    QTest::qWait(200);
    Menu->grab().save(QStr(ShotsDir() + "/" + Name + ".png"));
    Menu->hide();
  }
  F->grab().save(QStr(ShotsDir() + "/window.png"));
}
