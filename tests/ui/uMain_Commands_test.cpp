// The main window's commands: one table whose actions the toolbar, the menus and the reading pane
// share; every key the window promises runs its command from the list, the tree, the search box and
// the reading pane, or stays with the search box as typing; the title, the folder menu and the panes
// of a narrow window.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QRegularExpression>
#include <QSplitter>
#include <QTest>
#include <QTextBrowser>
#include <set>

#include "UiTestSupport.h"
#include "platform/webview/WebView.h"
#include "uLang.h"
#include "uMailView.h"
#include "uMain.h"
#include "uMain_List.h"
#include "uTheme.h"
#include "uTheme_Commands.h"
#include "uTheme_ToolRow.h"

namespace {

// A store with one account and a few unread messages in its inbox.
struct TMailStore {
  TUiStore S;
  int32_t Account = 0, Inbox = 0;
  int Next = 0;
  TMailStore() {
    TAccount A;
    A.Name = "Werk";
    S.DB->SaveAccount(A);
    Account = A.ID;
    Inbox = S.DB->FolderByKind(Account, fkInbox);
    Add(Inbox, 3);
  }
  void Add(int32_t Folder, int Count) {
    for (int I = 0; I < Count; ++I) {
      TMsgFull M;
      M.Summary.AccountID = Account;
      M.Summary.FolderID = Folder;
      M.Summary.UID = "L" + std::to_string(++Next);
      M.Summary.Subject = "Bericht " + std::to_string(Next);
      M.BodyText = "Hallo";
      S.DB->InsertMessage(M, "Subject: m\r\n\r\nHallo\r\n");
    }
  }
};

// The real window, active, with the first row selected and shown.
struct TWindow {
  TMainForm F;
  TMsgListView* List = nullptr;
  TInputBox* Search = nullptr;
  explicit TWindow(int W = 1480, int H = 900) {
    Settings->ShowUnifiedInbox = false;
    F.resize(W, H);
    F.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&F));
    F.resize(W, H);  // a first show fits the window onto the (small) offscreen screen
    F.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&F));
    List = F.findChild<TMsgListView*>("FList");
    Search = F.findChild<TInputBox*>("FSearch");
    List->setCurrentIndex(List->model()->index(0, 0));
    EXPECT_TRUE(QTest::qWaitFor([&] { return F.View()->HasMessage(); }, 3000));
  }
  // Where the keyboard is inside the reading pane: its body.
  QWidget* PaneBody() {
    if (F.View()->UsesLightRenderer()) return F.View()->LightBrowser();
    QWidget* Proxy = nullptr;
    QTest::qWaitFor([&] { return F.View()->BodyReady() && (Proxy = F.View()->WebBrowser()->View()->focusProxy()); },
                    10000);
    return Proxy ? Proxy : F.View()->WebBrowser()->View();
  }
};

void CloseViewers() {
  for (QWidget* W : QApplication::topLevelWidgets())
    if (qobject_cast<TViewerForm*>(W)) W->close();
  QApplication::processEvents();
}

QKeySequence Keys(const char* Portable) { return QKeySequence(QString::fromLatin1(Portable), QKeySequence::PortableText); }

}  // namespace

// Every shortcut of the table is claimed by one command only, and every key a hint, the search
// prompt or the empty reading pane names is the shortcut of a command.
TEST(MainCommands, EveryPromisedKeyIsACommandsShortcutAndNoneIsClaimedTwice) {
  CurLangIdx = LANG_NL;
  TMailStore Store;
  TMainForm F;
  EXPECT_TRUE(F.Commands().Conflicts().isEmpty()) << F.Commands().Conflicts().join("\n").toStdString();
  std::set<QString> Claimed;
  for (QAction* A : F.Commands().All()) {
    EXPECT_EQ(A->shortcutContext(), Qt::WindowShortcut) << A->text().toStdString();
    for (const QKeySequence& K : A->shortcuts()) Claimed.insert(K.toString(QKeySequence::PortableText));
  }
  QStringList Promises;
  for (auto* B : F.findChildren<TFlatButton*>()) Promises << B->Hint();
  Promises << F.findChild<TInputBox*>("FSearch")->Placeholder();
  Promises << QStr(TR("Ctrl+N nieuw bericht  •  F5 ophalen  •  Ctrl+E zoeken"));
  const QRegularExpression KeyName(R"(\b((?:Ctrl\+|Shift\+)*(?:F\d+|Del|Ins|[A-Z])\b))");
  std::set<QString> Named;
  for (const QString& P : Promises)
    for (auto It = KeyName.globalMatch(P); It.hasNext();) {
      const QString K = It.next().captured(1);
      if (K.contains('+') || K.startsWith('F') || K == "Del" || K == "Ins") Named.insert(K);
    }
  for (const char* Expected : {"Ctrl+N", "F5", "Ctrl+R", "Ctrl+Shift+R", "Ctrl+F", "Del", "Shift+Del", "Ctrl+Q", "Ctrl+U",
                               "Ins", "Ctrl+P", "F1", "Ctrl+E"})
    EXPECT_TRUE(Named.count(Expected)) << "the promises name " << Expected;
  for (const QString& K : Named)
    EXPECT_TRUE(Claimed.count(Keys(K.toLatin1().constData()).toString(QKeySequence::PortableText)))
        << "promised but no command's key: " << K.toStdString();
}

// The toolbar, the list's menu, the reading pane's buttons and its "more" menu show the very same
// actions; nothing is defined twice.
TEST(MainCommands, ToolbarMenusAndReadingPaneShowTheSameActions) {
  CurLangIdx = LANG_NL;
  TMailStore Store;
  TMainForm F;
  F.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&F));
  EXPECT_EQ(F.findChild<QWidget*>("FToolbar")->height(), 60) << "at 10 pt the look of the default font";
  EXPECT_EQ(F.findChild<TFlatButton*>("FBtnNew")->height(), 38);
  const std::pair<const char*, TMainCommand> Toolbar[] = {
      {"FBtnNew", mcNew},         {"FBtnSync", mcSync},         {"FBtnReply", mcReply},   {"FBtnReplyAll", mcReplyAll},
      {"FBtnForward", mcForward}, {"FBtnDelete", mcDelete},     {"FBtnRead", mcToggleRead}, {"FBtnFlag", mcToggleFlag},
      {"FBtnLabel", mcLabel},     {"FBtnMove", mcMove},         {"FBtnHelp", mcHelp},     {"FBtnSettings", mcSettings},
      {"FBtnAddressBook", mcAddressBook}, {"FBtnAccounts", mcAccounts}};
  for (const auto& [Name, Id] : Toolbar) {
    auto* B = F.findChild<TFlatButton*>(Name);
    ASSERT_NE(B, nullptr) << Name;
    EXPECT_EQ(B->Action(), F.Command(Id)) << Name;
  }
  const std::pair<TViewAction, TMainCommand> Pane[] = {
      {vaReply, mcReply}, {vaReplyAll, mcReplyAll}, {vaForward, mcForward}, {vaRead, mcToggleRead},
      {vaFlag, mcToggleFlag}, {vaPrint, mcPrint}, {vaDelete, mcDelete}, {vaEditDraft, mcEditDraft}};
  for (const auto& [VA, Id] : Pane) EXPECT_EQ(F.View()->ActionButton(VA)->Action(), F.Command(Id)) << VA;
  const QList<QAction*> More = F.View()->MoreMenu()->actions();
  for (TMainCommand Id : {mcSource, mcSaveEml, mcPrint, mcOpenBrowser}) EXPECT_TRUE(More.contains(F.Command(Id))) << Id;
  const QList<QAction*> ListMenu = F.findChild<QMenu*>("FListMenu")->actions();
  for (TMainCommand Id : {mcReply, mcReplyAll, mcForward, mcMarkRead, mcMarkUnread, mcToggleFlag, mcOpenWindow, mcSource,
                          mcSaveEml, mcPrint, mcDelete, mcDeleteForever, mcMove})
    EXPECT_TRUE(ListMenu.contains(F.Command(Id))) << Id;
  for (QAction* A : ListMenu) EXPECT_TRUE(A->isSeparator() || CommandId(A) >= 0) << "a copy: " << A->text().toStdString();
}

// The key table: with the focus in each place, each key runs its command, or it stays with the
// search box as editing. The commands' own work is cut off here; their effects are tested below.
TEST(MainCommands, EveryKeyRunsItsCommandFromEveryPlaceOrStaysWithTheSearchBox) {
  CurLangIdx = LANG_NL;
  TMailStore Store;
  TWindow W;
  TMainForm& F = W.F;
  std::vector<int> Ran;
  for (QAction* A : F.Commands().All()) {
    QObject::disconnect(A, &QAction::triggered, &F, nullptr);
    const int Id = CommandId(A);
    QObject::connect(A, &QAction::triggered, [&Ran, Id] { Ran.push_back(Id); });
  }
  enum TPlace { pList, pTree, pSearch, pPane };
  const char* PlaceNames[] = {"list", "tree", "search box", "reading pane"};
  QWidget* Places[] = {W.List, F.Tree(), W.Search->Edit(), W.PaneBody()};
  constexpr int Edit = -1, None = -2;
  struct TRow {
    const char* Key;
    int InList, InTree, InSearch, InPane;
  } Rows[] = {
      {"F1", mcHelp, mcHelp, mcHelp, mcHelp},
      {"Ctrl+N", mcNew, mcNew, mcNew, mcNew},
      {"F5", mcSync, mcSync, mcSync, mcSync},
      {"Ctrl+R", mcReply, mcReply, mcReply, mcReply},
      {"Ctrl+Shift+R", mcReplyAll, mcReplyAll, mcReplyAll, mcReplyAll},
      {"Ctrl+F", mcForward, mcForward, mcForward, mcForward},
      {"Ctrl+E", mcFocusSearch, mcFocusSearch, mcFocusSearch, mcFocusSearch},
      {"Ctrl+Q", mcMarkRead, mcMarkRead, mcMarkRead, mcMarkRead},
      {"Ctrl+Alt+Q", mcMarkRead, mcMarkRead, mcMarkRead, mcMarkRead},  // Ctrl counts with another modifier
      {"Ctrl+U", mcMarkUnread, mcMarkUnread, Edit, mcMarkUnread},
      {"Ctrl+Alt+U", mcMarkUnread, mcMarkUnread, Edit, mcMarkUnread},
      {"Ctrl+Shift+N", mcNew, mcNew, mcNew, mcNew},
      {"Ctrl+A", mcSelectAll, mcSelectAll, Edit, mcSelectAll},
      {"Ins", mcToggleFlag, mcToggleFlag, Edit, mcToggleFlag},
      {"Del", mcDelete, mcDelete, Edit, mcDelete},
      {"Shift+Del", mcDeleteForever, mcDeleteForever, Edit, mcDeleteForever},
      {"Ctrl+P", mcPrint, mcPrint, Edit, mcPrint},
      {"Ctrl+Shift+V", mcMove, mcMove, mcMove, mcMove},
      {"Return", mcOpenWindow, None, None, None},
  };
  for (const TRow& R : Rows) {
    const int Want[] = {R.InList, R.InTree, R.InSearch, R.InPane};
    for (int P = pList; P <= pPane; ++P) {
      QWidget* Target = Places[P];
      W.Search->Edit()->setText("abc");
      W.Search->Edit()->setCursorPosition(1);
      Target->setFocus(Qt::OtherFocusReason);
      ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == Target; }, 2000)) << PlaceNames[P];
      Ran.clear();
      const QKeyCombination K = Keys(R.Key)[0];
      QTest::keyClick(Target, K.key(), K.keyboardModifiers());
      QApplication::processEvents();
      const std::string Where = std::string(R.Key) + " in the " + PlaceNames[P];
      if (Want[P] >= 0) {
        EXPECT_EQ(Ran, std::vector<int>{Want[P]}) << Where;
      } else {
        EXPECT_TRUE(Ran.empty()) << Where << " ran command " << (Ran.empty() ? -1 : Ran[0]);
      }
      if (Want[P] == Edit) EXPECT_NE(W.Search->Edit()->text() + W.Search->Edit()->selectedText(), "") << Where;
    }
  }
  // A letter typed in the search box is text.
  W.Search->Edit()->clear();
  W.Search->Edit()->setFocus();
  Ran.clear();
  QTest::keyClicks(W.Search->Edit(), "rq");
  EXPECT_TRUE(Ran.empty());
  EXPECT_EQ(W.Search->Edit()->text(), "rq");
  W.Search->Edit()->clear();
}

// What the keys do: Ctrl+E goes to the search box, Escape there clears it and returns to the list,
// Ctrl+Q marks read also from the search box while Ctrl+U there does not mark unread, Ctrl+A selects
// every row, Enter in the list opens the message in its own window.
TEST(MainCommands, KeysDoWhatTheKeyTableSays) {
  CurLangIdx = LANG_NL;
  TMailStore Store;
  TWindow W;
  TMainForm& F = W.F;
  QLineEdit* Edit = W.Search->Edit();
  auto Press = [](QWidget* T, const char* Key) {
    T->setFocus(Qt::OtherFocusReason);
    QTest::qWaitFor([&] { return QApplication::focusWidget() == T; }, 2000);
    const QKeyCombination K = Keys(Key)[0];
    QTest::keyClick(T, K.key(), K.keyboardModifiers());
    QApplication::processEvents();
  };
  auto ReadInStore = [&] {
    TMsgFull M;
    Store.S.DB->GetMessage(W.List->Controller->Model().IdAt(W.List->currentIndex().row()), M, false);
    return M.Summary.IsRead;
  };

  Press(W.List, "Ctrl+E");
  EXPECT_EQ(QApplication::focusWidget(), Edit) << "Ctrl+E focuses the search box";
  QTest::keyClicks(Edit, "Bericht");
  EXPECT_EQ(Edit->text(), "Bericht");
  QTest::keyClick(Edit, Qt::Key_Escape);
  EXPECT_EQ(Edit->text(), "") << "Escape clears the search";
  EXPECT_EQ(QApplication::focusWidget(), W.List) << "and gives the keyboard to the list";

  Press(Edit, "Ctrl+Q");
  EXPECT_TRUE(ReadInStore()) << "Ctrl+Q in the search box marks read";
  Press(Edit, "Ctrl+U");
  EXPECT_TRUE(ReadInStore()) << "Ctrl+U in the search box edits, it does not mark unread";
  Press(W.List, "Ctrl+U");
  EXPECT_FALSE(ReadInStore()) << "Ctrl+U in the list marks unread";

  Press(F.Tree(), "Ctrl+A");
  EXPECT_EQ(W.List->selectionModel()->selectedRows().size(), 3) << "Ctrl+A selects every row";
  W.List->setCurrentIndex(W.List->model()->index(0, 0));

  {
    QString Text, Title;
    auto Ok = AnswerNextBox(QMessageBox::Ok, &Text, &Title);
    Press(W.List, "F1");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Title.isEmpty(); }, 3000)) << "F1 looks for the manual";
    EXPECT_EQ(Title.toStdString(), TR("Handleiding"));
    EXPECT_TRUE(Text.contains("TovanMail_Handleiding.pdf")) << "none installed here: " << Text.toStdString();
  }
  F.activateWindow();  // the offscreen screen does not give it back after the box
  ASSERT_TRUE(QTest::qWaitForWindowActive(&F));

  Press(W.List, "Return");
  EXPECT_TRUE(QTest::qWaitFor([] {
    for (QWidget* V : QApplication::topLevelWidgets())
      if (qobject_cast<TViewerForm*>(V) && V->isVisible()) return true;
    return false;
  }, 3000)) << "Enter in the list opens the message in a window of its own";
  CloseViewers();
}

// Without a message the message commands wait; the flag and read commands show the row's state.
TEST(MainCommands, StatesFollowTheSelection) {
  CurLangIdx = LANG_NL;
  TMailStore Store;
  Store.S.DB->SetFlagged(Store.S.DB->MessageIDsOfFolder(Store.Inbox).front(), true);
  TWindow W;
  TMainForm& F = W.F;
  W.List->Controller->RefreshList(false);
  W.List->clearSelection();
  W.List->setCurrentIndex(QModelIndex());
  QApplication::processEvents();
  for (TMainCommand Id : {mcReply, mcDelete, mcToggleFlag, mcMarkRead}) EXPECT_FALSE(F.Command(Id)->isEnabled()) << Id;
  EXPECT_TRUE(F.Command(mcNew)->isEnabled());
  EXPECT_TRUE(F.Command(mcSync)->isEnabled());
  for (int Row = 0; Row < 3; ++Row) {
    W.List->setCurrentIndex(W.List->model()->index(Row, 0));
    QApplication::processEvents();
    const TMsgSummary* M = W.List->Controller->Model().At(Row);
    EXPECT_TRUE(F.Command(mcReply)->isEnabled());
    EXPECT_EQ(F.Command(mcToggleFlag)->isChecked(), M->IsFlagged) << Row;
    EXPECT_EQ(F.findChild<TFlatButton*>("FBtnFlag")->Down(), M->IsFlagged) << Row;
  }
}

// The stand-alone viewer has its own table: the keys its buttons name work there and reach its owner.
TEST(MainCommands, TheViewerWindowsKeysReachItsOwner) {
  CurLangIdx = LANG_NL;
  TUiStore S;
  TViewerForm V;
  std::vector<TViewAction> Got;
  V.View->OnAction = [&](QObject*, TViewAction A, const std::string&) { Got.push_back(A); };
  TMsgFull M;
  M.Summary.Subject = "x";
  M.BodyText = "Hallo";
  V.View->ShowMessage(M, 0);
  V.show();
  V.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&V));
  EXPECT_TRUE(V.Commands().Conflicts().isEmpty());
  for (const auto& [Key, Want] : {std::pair{"Ctrl+R", vaReply}, std::pair{"Ctrl+Shift+R", vaReplyAll},
                                  std::pair{"Ctrl+F", vaForward}, std::pair{"Del", vaDelete}, std::pair{"Ins", vaFlag}}) {
    Got.clear();
    const QKeyCombination K = Keys(Key)[0];
    QTest::keyClick(&V, K.key(), K.keyboardModifiers());
    EXPECT_EQ(Got, std::vector<TViewAction>{Want}) << Key;
  }
  Got.clear();
  V.View->ActionButton(vaReply)->click();
  EXPECT_EQ(Got, std::vector<TViewAction>{vaReply}) << "the button shows the same action";
}

// The caption shows each unread count once: the display name is already the new one when the title
// changes, so the desktop adds nothing to it ("(108) Tovan Mail — (107) Tovan Mail").
TEST(MainCommands, TheTitleShowsTheUnreadCountOnce) {
  CurLangIdx = LANG_NL;
  TMailStore Store;
  Settings->ShowUnifiedInbox = true;
  TMainForm F;
  struct TTitleWatch : QObject {
    QStringList Bad;
    bool eventFilter(QObject* O, QEvent* E) override {
      if (E->type() == QEvent::WindowTitleChange) {
        const QString T = static_cast<QWidget*>(O)->windowTitle();
        if (!T.endsWith(QGuiApplication::applicationDisplayName())) Bad << T + " | " + QGuiApplication::applicationDisplayName();
      }
      return false;
    }
  } Watch;
  F.installEventFilter(&Watch);
  F.UpdateCounts();
  EXPECT_EQ(F.windowTitle(), "(3) Tovan Mail");
  Store.Add(Store.Inbox, 1);
  F.UpdateCounts();
  EXPECT_EQ(F.windowTitle(), "(4) Tovan Mail");
  EXPECT_TRUE(Watch.Bad.isEmpty()) << Watch.Bad.join("\n").toStdString();
  F.removeEventFilter(&Watch);
}

// The folder menu offers only what applies to the node it opened on.
TEST(MainCommands, TheFolderMenuOffersWhatAppliesToTheNode) {
  CurLangIdx = LANG_NL;
  TMailStore Store;
  const int32_t Work = Store.S.DB->EnsureFolder(Store.Account, "Work", "Work", fkNormal, "/");
  const int32_t Sent = Store.S.DB->EnsureFolder(Store.Account, "Sent", "Verzonden", fkSent, "/");
  const int32_t Local = Store.S.DB->EnsureFolder(Store.Account, "#map/Oud", "Oud", fkNormal, "/");
  Settings->ShowUnifiedInbox = true;
  Settings->TreeState = "M" + std::to_string(Store.Account);  // the "more folders" group open
  TMainForm F;
  F.resize(1480, 900);
  F.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&F));
  F.RefreshTree();
  TFolderTree* Tree = F.Tree();
  auto* Menu = F.findChild<QMenu*>("FFolderMenu");
  auto NodeOf = [&](TNodeKind Kind, int32_t Id) {
    const auto& N = Tree->Model()->Nodes();
    for (size_t I = 0; I < N.size(); ++I)
      if (N[I].Kind == Kind && (Kind == nkAccount ? N[I].AccountId == Id : N[I].Id == Id)) return int(I);
    return -1;
  };
  auto Shown = [&] {
    std::set<int> S;
    for (QAction* A : Menu->actions())
      if (!A->isSeparator() && A->isVisible()) S.insert(ItemId(A));
    return S;
  };
  struct {
    const char* Name;
    TNodeKind Kind;
    int32_t Id;
    std::set<int> Items;
  } Cases[] = {
      {"unified inbox", nkSmart, SMART_ALL_INBOX, {1, 2, 4}},
      {"account", nkAccount, Store.Account, {1, 2, 4, 5}},
      {"inbox", nkFolder, Store.Inbox, {1, 2, 3, 4, 5, 6}},
      {"ordinary folder", nkFolder, Work, {1, 2, 3, 4, 5, 6, 7, 8}},
      {"sent folder", nkFolder, Sent, {1, 2, 3, 4, 5}},
      {"local folder of an IMAP account", nkFolder, Local, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
  };
  for (const auto& C : Cases) {
    const int Node = NodeOf(C.Kind, C.Id);
    ASSERT_GE(Node, 0) << C.Name;
    const QModelIndex I = Tree->Model()->IndexOfNode(Node);
    Tree->scrollTo(I);
    QTest::mouseClick(Tree->viewport(), Qt::RightButton, Qt::NoModifier, Tree->visualRect(I).center());
    ASSERT_TRUE(Menu->isVisible()) << C.Name;
    EXPECT_EQ(Shown(), C.Items) << C.Name;
    EXPECT_EQ(F.CtxKind(), C.Kind) << C.Name;
    EXPECT_EQ(F.CtxAccountId(), C.Kind == nkSmart ? 0 : Store.Account) << C.Name;
    Menu->hide();
  }
}

TEST(PaneWidths, SharedOnANarrowWindow) {
  struct {
    int Total, Side, List;
    TPaneWidths Want;
  } Cases[] = {
      {1474, 250, 420, {250, 420, 804}},  // room enough: the user's positions
      {794, 250, 420, {190, 344, 260}},   // 800 px: both give way in proportion to their spare width
      {760, 250, 320, {180, 320, 260}},   // the list at its least: the sidebar alone gives way
      {700, 250, 420, {158, 298, 244}},   // below the least widths: in proportion to those
      {1474, 100, 200, {170, 320, 984}},  // stored widths below the least are shown at the least
  };
  for (const auto& C : Cases) {
    const TPaneWidths P = SharePaneWidths(C.Total, C.Side, C.List, 170, 320, 260);
    EXPECT_EQ(P.Side + P.List + P.View, C.Total) << C.Total;
    EXPECT_EQ(P.Side, C.Want.Side) << C.Total;
    EXPECT_EQ(P.List, C.Want.List) << C.Total;
    EXPECT_EQ(P.View, C.Want.View) << C.Total;
  }
}

// At 800 × 600 every pane keeps a usable width; widening the window gives back the user's positions.
TEST(PaneWidths, ANarrowWindowKeepsEveryPaneUsableAndTheUsersPositions) {
  CurLangIdx = LANG_DE;
  TMailStore Store;
  for (int Pt : {10, 14}) {
    Settings->FontSize = Pt;
    Settings->SidebarWidth = 250;
    Settings->ListWidth = 420;
    TWindow W(800, 600);
    TMainForm& F = W.F;
    QApplication::processEvents();
    EXPECT_EQ(F.width(), 800) << Pt << " pt: nothing forces the window wider";
    const QWidget* Side = F.Tree()->parentWidget();
    EXPECT_GE(Side->width(), 170) << Pt;
    EXPECT_GE(F.ListPanel()->width(), 320) << Pt;
    EXPECT_GE(F.View()->width(), 260) << Pt;
    EXPECT_LE(F.View()->geometry().right(), F.View()->parentWidget()->width()) << Pt;
    auto* Toolbar = F.findChild<QWidget*>("FToolbar");
    for (auto* B : Toolbar->findChildren<TFlatButton*>())
      if (B->isVisible()) EXPECT_LE(B->mapTo(Toolbar, QPoint(B->width(), 0)).x(), Toolbar->width()) << B->objectName().toStdString();
    F.resize(1480, 900);
    QApplication::processEvents();
    EXPECT_EQ(Side->width(), 250) << Pt << " pt: the sidebar's own width comes back";
    EXPECT_EQ(F.ListPanel()->width(), 420) << Pt;
    EXPECT_EQ(Settings->SidebarWidth, 250) << "the squeezed widths are not stored";
    CloseViewers();
  }
  Settings->FontSize = 10;
  CurLangIdx = LANG_NL;
}

// In French and German a 1400-pixel window keeps the search prompt whole and the scope's caption.
TEST(MainCommands, TheSearchPromptAndScopeStayReadableInFrenchAndGerman) {
  TMailStore Store;
  for (int32_t L : {LANG_FR, LANG_DE}) {
    CurLangIdx = L;
    TWindow W(1400, 900);
    QApplication::processEvents();
    ASSERT_EQ(W.F.width(), 1400);
    auto* Scope = W.F.findChild<TFlatButton*>("FScopeBtn");
    QLineEdit* Edit = W.Search->Edit();
    const QString Prompt = W.Search->Placeholder().section("  ", 0, 0);
    EXPECT_FALSE(Scope->Caption().isEmpty()) << LangCodes[L] << ": the scope keeps its caption";
    EXPECT_TRUE(Edit->placeholderText().startsWith(Prompt)) << LangCodes[L];
    EXPECT_GE(Edit->width() - 8, Edit->fontMetrics().horizontalAdvance(Prompt)) << LangCodes[L] << ": the prompt fits";
  }
  CurLangIdx = LANG_NL;
}

// With TOVAN_SHOTS_DIR: the window with a message in the reading pane, narrow and wide, in French
// and German, at 10 and 14 pt, for looking at the toolbar and the pane's action bar.
TEST(MainCommands, PicturesOfTheToolbarAndTheActionBar) {
  const char* Dir = getenv("TOVAN_SHOTS_DIR");
  if (!Dir) GTEST_SKIP() << "set TOVAN_SHOTS_DIR to save the pictures";
  TMailStore Store;
  for (int32_t L : {LANG_FR, LANG_DE})
    for (int Pt : {10, 14})
      for (auto [W, H] : {std::pair{1400, 900}, std::pair{800, 600}}) {
        CurLangIdx = L;
        Settings->FontSize = Pt;
        UseTheme(Pt == 10 ? "Licht" : "Nachtblauw");
        TWindow Win(W, H);
        QTest::qWait(300);
        const QString File = QString("%1/pane_%2_%3pt_%4x%5.png").arg(Dir, LangCodes[L]).arg(Pt).arg(W).arg(H);
        EXPECT_TRUE(Win.F.grab().save(File)) << File.toStdString();
      }
  Settings->FontSize = 10;
  CurLangIdx = LANG_NL;
}
