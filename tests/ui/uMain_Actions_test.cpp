// uMain_Actions_test.cpp — what the message and folder actions decide before they change anything:
// the server operations they group, trash or delete for good, the UIDs of moved messages, the items
// of a move to another account, saved file names, the folder menu, folder names and upload paths.
#include <gtest/gtest.h>

#include <map>

#include "uLang.h"
#include "uMain_Actions.h"

namespace {

// Two IMAP accounts (1, 2) and a POP3 one (3); folders by id.
struct TWorld {
  std::map<int32_t, TAccount> Accounts;
  std::map<int32_t, TFolderInfo> Folders;
  TWorld() {
    for (auto [Id, Proto] : {std::pair{1, ipIMAP}, {2, ipIMAP}, {3, ipPOP3}}) {
      TAccount A;
      A.ID = Id;
      A.InProto = Proto;
      A.InHost = "mail.example.org";
      Accounts[Id] = A;
    }
    auto F = [&](int32_t Id, int32_t Acc, const char* Path, TFolderKind K) { Folders[Id] = {Id, Acc, Path, Path, K, "/", 0, 0}; };
    F(10, 1, "INBOX", fkInbox);
    F(11, 1, "Trash", fkTrash);
    F(12, 1, "Werk", fkNormal);
    F(13, 1, "#map/Lokaal", fkNormal);
    F(20, 2, "INBOX", fkInbox);  // account 2 has no trash
    F(30, 3, "INBOX", fkInbox);
    F(31, 3, "Trash", fkTrash);
    Accounts[4] = Accounts[1];  // IMAP, but no server set up yet
    Accounts[4].ID = 4;
    Accounts[4].InHost.clear();
    F(40, 4, "INBOX", fkInbox);
  }
  TActionLookup Lookup() {
    TActionLookup L;
    L.Account = [this](int32_t Id) -> const TAccount* { return Accounts.count(Id) ? &Accounts[Id] : nullptr; };
    L.Folder = [this](int32_t Id, TFolderInfo& F) {
      if (!Folders.count(Id)) return false;
      F = Folders[Id];
      return true;
    };
    L.FolderByKind = [this](int32_t Acc, TFolderKind K) {
      for (auto& [Id, F] : Folders)
        if (F.AccountID == Acc && F.Kind == K) return Id;
      return 0;
    };
    return L;
  }
};

TMsgSummary Msg(int32_t Id, int32_t Acc, int32_t Folder, const char* Uid) {
  TMsgSummary M;
  M.ID = Id;
  M.AccountID = Acc;
  M.FolderID = Folder;
  M.UID = Uid;
  return M;
}

std::string Groups(const std::vector<TServerOpGroup>& G) {
  std::string S;
  for (const auto& X : G) S += (S.empty() ? "" : " | ") + std::to_string(X.AccountId) + ":" + X.Folder + ">" + X.Target + ":" + X.Uids;
  return S;
}

}  // namespace

TEST(MessageActions, ServerOperationsAreGroupedPerAccountFolderAndTarget) {
  TWorld W;
  const TMsgSummaryArray Msgs = {
      Msg(1, 1, 10, "5"),  Msg(2, 1, 10, "7"),  Msg(3, 1, 12, "9"),  Msg(4, 2, 20, "3"),
      Msg(5, 1, 10, ""),   Msg(6, 1, 10, "L1"), Msg(7, 1, 13, "L2"), Msg(8, 3, 30, "abc"),
      Msg(9, 1, 13, "44"),  // a server UID in a local folder: still nothing for the server
      Msg(10, 9, 10, "1"),  // an unknown account
      Msg(11, 4, 40, "2"),  // an account without a server
  };
  struct {
    int32_t Target;
    const char* Want;
  } Cases[] = {
      {0, "1:INBOX>:5,7 | 1:Werk>:9 | 2:INBOX>:3"},
      {-fkTrash, "1:INBOX>Trash:5,7 | 1:Werk>Trash:9"},  // account 2 has no trash: left out
      {12, "1:INBOX>Werk:5,7 | 1:Werk>Werk:9 | 2:INBOX>Werk:3"},
      {13, ""},  // a local target
      {99, ""},  // an unknown target
  };
  for (const auto& C : Cases) EXPECT_EQ(Groups(GroupServerOps(Msgs, C.Target, W.Lookup())), C.Want) << C.Target;
}

TEST(MessageActions, TrashOrDeleteForGoodAndTheQuestionSaysWhich) {
  struct {
    bool Permanent, HasTrash;
    TFolderKind Kind;
    bool Want;
  } Cases[] = {
      {false, true, fkInbox, false}, {true, true, fkInbox, true},  {false, false, fkInbox, true},
      {false, true, fkTrash, true},  {false, true, fkDrafts, true}, {false, true, fkSent, false},
  };
  for (const auto& C : Cases)
    EXPECT_EQ(DeletesPermanently(C.Permanent, C.HasTrash, C.Kind), C.Want) << C.Permanent << C.HasTrash << C.Kind;

  CurLangIdx = LANG_NL;
  struct {
    int Forever, Trash;
    const char* Want;
  } Questions[] = {
      {1, 0, "1 bericht definitief verwijderen? Dit kan niet ongedaan gemaakt worden."},
      {3, 0, "3 berichten definitief verwijderen? Dit kan niet ongedaan gemaakt worden."},
      {2, 1, "2 berichten definitief verwijderen? Het andere gaat naar de prullenbak. Dit kan niet ongedaan gemaakt worden."},
      {1, 4, "1 bericht definitief verwijderen? De 4 andere gaan naar de prullenbak. Dit kan niet ongedaan gemaakt worden."},
  };
  for (const auto& Q : Questions) EXPECT_EQ(DeleteQuestion(Q.Forever, Q.Trash), Q.Want);
}

TEST(MessageActions, MovedCopiesGetTheirUidByWhereTheyComeFromAndGo) {
  struct {
    const char* Uid;
    bool SourceLocal, TargetLocal, TargetImap;
    TMoveStep Step;
    const char* NewUid;
  } Cases[] = {
      {"7", false, false, true, msServerMove, ""},        // server to server: adopted at the next sync
      {"7", false, true, true, msServerDelete, "L7.42"},  // server to a local folder: gone from the server, kept here
      {"L9", false, false, true, msAppend, ""},           // a local-only message goes up
      {"", false, false, true, msAppend, ""},
      {"7", true, false, true, msAppend, ""},             // from a local folder
      {"", true, true, true, msNone, "L42"},              // local to local gets a local UID
      {"L9", true, true, true, msNone, "L9"},
      {"abc", false, false, false, msNone, "abc"},        // POP3: only the store
  };
  for (const auto& C : Cases) {
    TMsgSummary M = Msg(42, 1, 10, C.Uid);
    const TMovePlan P = PlanMove(M, C.SourceLocal, C.TargetLocal, C.TargetImap);
    EXPECT_EQ(P.Step, C.Step) << C.Uid << C.SourceLocal << C.TargetLocal << C.TargetImap;
    EXPECT_EQ(P.NewUid, C.NewUid) << C.Uid << C.SourceLocal << C.TargetLocal << C.TargetImap;
  }
}

TEST(MessageActions, CrossAccountItemsAppendAndDeleteOnlyWhereAServerHasThem) {
  TWorld W;
  struct {
    int32_t SrcAcc, SrcFolder;
    const char* Uid;
    int32_t TgtAcc, TgtFolder;
    bool Item, Append, Delete;
    const char* NewUid;
  } Cases[] = {
      {1, 10, "5", 2, 20, true, true, true, ""},
      {1, 10, "L3", 2, 20, true, true, false, ""},    // only here: nothing to delete
      {1, 13, "5", 2, 20, true, true, false, ""},     // from a local folder
      {3, 30, "abc", 2, 20, true, true, false, ""},   // from POP3
      {1, 10, "5", 3, 31, true, false, true, "L8"},   // to POP3: kept only here
      {3, 30, "abc", 1, 13, false, false, false, "L8"},
  };
  for (const auto& C : Cases) {
    TMsgSummary M = Msg(8, C.SrcAcc, C.SrcFolder, C.Uid);
    M.IsRead = true;
    M.IsFlagged = true;
    TCrossMoveItem It;
    std::string NewUid;
    const bool Made = PlanCrossMove(M, W.Accounts[C.SrcAcc], W.Folders[C.SrcFolder], W.Accounts[C.TgtAcc],
                                    W.Folders[C.TgtFolder], It, NewUid);
    EXPECT_EQ(Made, C.Item) << C.Uid << "→" << C.TgtFolder;
    EXPECT_EQ(NewUid, C.NewUid);
    if (!Made) continue;
    EXPECT_EQ(It.DoAppend, C.Append);
    EXPECT_EQ(It.DoDelete, C.Delete);
    EXPECT_EQ(It.Flags, "\\Seen \\Flagged");
    EXPECT_EQ(It.SrcFolder, W.Folders[C.SrcFolder].Path);
    EXPECT_EQ(It.TgtFolder, W.Folders[C.TgtFolder].Path);
  }
}

TEST(MessageActions, SavedMessageNamesAreOneCleanComponent) {
  const std::string Long(100, 'a');
  struct {
    std::string Subject, Want;
  } Cases[] = {
      {"Offerte 2024/05", "Offerte 2024_05.eml"},
      {Long, std::string(60, 'a') + ".eml"},
      {"../../etc/passwd", "etc_passwd.eml"},
      {"", "bericht.eml"},
      {"Résumé ünïcode", "Résumé ünïcode.eml"},
      {std::string(59, 'x') + "éé", std::string(59, 'x') + "é.eml"},  // characters, not bytes
  };
  for (const auto& C : Cases) {
    const std::string Got = EmlFileName(C.Subject);
    EXPECT_EQ(Got, C.Want) << C.Subject;
    EXPECT_EQ(Got.find('/'), std::string::npos);
  }
}

TEST(FolderActions, TheMenuOffersWhatFitsTheNode) {
  struct {
    TNodeKind Kind;
    TFolderKind FKind;
    bool LocalOfImap;
    std::vector<int32_t> Shown;
  } Cases[] = {
      {nkSmart, fkInbox, false, {fmMarkRead, fmFetch, fmAccountSettings}},
      {nkAccount, fkInbox, false, {fmMarkRead, fmFetch, fmAccountSettings, fmNewFolder, fmNewFolderSeparator}},
      {nkMore, fkNormal, false, {fmMarkRead, fmFetch, fmAccountSettings, fmNewFolder, fmNewFolderSeparator}},
      {nkFolder, fkInbox, false,
       {fmMarkRead, fmFetch, fmEmpty, fmAccountSettings, fmNewFolder, fmNewFolderSeparator, fmNewSubfolder}},
      {nkFolder, fkNormal, false,
       {fmMarkRead, fmFetch, fmEmpty, fmAccountSettings, fmNewFolder, fmNewFolderSeparator, fmNewSubfolder, fmRename,
        fmDelete}},
      {nkFolder, fkNormal, true,
       {fmMarkRead, fmFetch, fmEmpty, fmAccountSettings, fmNewFolder, fmNewFolderSeparator, fmNewSubfolder, fmRename,
        fmDelete, fmUpload}},
      {nkFolder, fkTrash, false, {fmMarkRead, fmFetch, fmEmpty, fmAccountSettings, fmNewFolder, fmNewFolderSeparator}},
  };
  const int32_t All[] = {fmMarkRead, fmFetch, fmEmpty, fmAccountSettings, fmNewFolder, fmNewSubfolder,
                         fmRename,   fmDelete, fmUpload, fmNewFolderSeparator};
  for (const auto& C : Cases)
    for (int32_t Item : All) {
      const bool Want = std::find(C.Shown.begin(), C.Shown.end(), Item) != C.Shown.end();
      EXPECT_EQ(FolderMenuItemShown(Item, C.Kind, C.FKind, C.LocalOfImap), Want)
          << "node " << C.Kind << " kind " << C.FKind << " item " << Item;
    }
  for (TFolderKind K : {fkSent, fkDrafts, fkTrash, fkSpam, fkArchive, fkOutbox})
    EXPECT_FALSE(FolderMenuItemShown(fmNewSubfolder, nkFolder, K, false)) << K;
}

TEST(FolderActions, NamesWithTheDelimiterOrBlankAreRefused) {
  struct {
    const char* Name;
    const char* Delim;
    TNameCheck Want;
  } Cases[] = {
      {"Projecten", "/", ncOk}, {"a/b", "/", ncBadChar}, {"a.b", ".", ncBadChar}, {"a.b", "/", ncOk},
      {"a\\b", "/", ncBadChar}, {"a\"b", "/", ncBadChar}, {"", "/", ncBlank},   {"   ", "/", ncBlank},
      {"Été", ".", ncOk},
  };
  for (const auto& C : Cases) EXPECT_EQ(CheckFolderName(C.Name, C.Delim), C.Want) << C.Name << " " << C.Delim;
}

TEST(FolderActions, UploadJobsTakeTheTreeWithServerPathsInTheAccountsDelimiter) {
  TFolderArray Folders;
  auto F = [&](int32_t Id, const char* Path) { Folders.push_back({Id, 1, Path, Path, fkNormal, "/", 0, 0}); };
  F(1, "#map/Projects");
  F(2, "#map/Projects/2024");
  F(3, "#map/Projects/2024/Été");
  F(4, "#map/ProjectsOld");  // shares the beginning only
  F(5, "INBOX");
  const auto Ids = [](int32_t Id) { return std::vector<int32_t>(size_t(Id), Id); };
  for (const char* D : {"/", "."}) {
    const TUploadPlan P = PlanUpload(Folders[0], Folders, D, Ids);
    ASSERT_EQ(P.Jobs.size(), 3u);
    const std::string d = D;
    EXPECT_EQ(P.Jobs[0].ServerPath, "Projects");
    EXPECT_EQ(P.Jobs[1].ServerPath, "Projects" + d + "2024");
    EXPECT_EQ(P.Jobs[2].ServerPath, "Projects" + d + "2024" + d + "&AMk-t&AOk-");
    EXPECT_EQ(P.FolderIds, (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(P.Messages, 6);
  }
  EXPECT_EQ(UploadServerPath("#map/A/B", "#map/", "."), "A.B");
  const TUploadPlan Sub = PlanUpload(Folders[1], Folders, "/", Ids);
  ASSERT_EQ(Sub.Jobs.size(), 2u);
  EXPECT_EQ(Sub.Jobs[0].ServerPath, "2024") << "a sub-folder goes up as a top-level folder";
}

// ---- in the window ------------------------------------------------------------------------------

#include <QApplication>
#include <QFontInfo>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTcpServer>
#include <QTest>
#include <sys/stat.h>

#include "UiTestSupport.h"
#include "platform/sys/Folders.h"
#include "uMailView.h"
#include "uMain.h"
#include "uMain_List.h"

namespace {

// A POP3 account (nothing of it reaches a server) with an inbox of three and a folder "Werk" of one.
struct TLocalMail {
  TUiStore S;
  int32_t Account = 0, Inbox = 0, Trash = 0, Werk = 0;
  TLocalMail() {
    TAccount A;
    A.Name = "Thuis";
    A.InProto = ipPOP3;
    S.DB->SaveAccount(A);
    Account = A.ID;
    Inbox = S.DB->FolderByKind(Account, fkInbox);
    Trash = S.DB->FolderByKind(Account, fkTrash);
    Werk = S.DB->EnsureFolder(Account, "#map/Werk", "Werk", fkNormal, "/");
    for (const char* Subject : {"Bericht 1", "Bericht 2", "Bericht 3"}) Add(Inbox, Subject);
    Add(Werk, "Offerte tuin");
    Settings->ShowUnifiedInbox = false;
  }
  void Add(int32_t Folder, const std::string& Subject) {
    TMsgFull M;
    M.Summary.AccountID = Account;
    M.Summary.FolderID = Folder;
    M.Summary.UID = "pop-" + Subject;  // POP3's unique id: what keeps it from being downloaded again
    M.Summary.Subject = Subject;
    M.Summary.Date = NowDateTime() - (Subject.back() - '0');
    M.BodyText = "Hallo";
    S.DB->InsertMessage(M, "Subject: " + Subject + "\r\n\r\nHallo\r\n");
  }
};

struct TLocalWindow {
  TMainForm F;
  TMsgListView* List;
  TInputBox* Search;
  TLocalWindow() {
    F.resize(1300, 800);
    F.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&F));
    List = F.findChild<TMsgListView*>("FList");
    Search = F.findChild<TInputBox*>("FSearch");
  }
  TMessageList& L() { return *List->Controller; }
  void Select(int Row) {
    List->setFocus();
    List->setCurrentIndex(List->model()->index(Row, 0));
  }
  QString Title() { return F.findChild<QLabel*>("FTitle")->text(); }
};

}  // namespace

// Results name the search in the head, open at their top and never keep a message that is not among
// them in the pane; Escape brings the folder back at once; a status about something gone gives way.
TEST(MessageActionsWindow, TheSearchShowsWhatItFoundAndGivesTheFolderBack) {
  CurLangIdx = LANG_NL;
  TLocalMail Mail;
  TLocalWindow W;
  ASSERT_EQ(W.L().Model().Count(), 3);
  EXPECT_EQ(W.Title(), "Postvak IN");
  W.Select(0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return W.F.View()->HasMessage(); }, 5000));

  W.Search->Edit()->setFocus();
  QTest::keyClicks(W.Search->Edit(), "Offerte");
  ASSERT_TRUE(QTest::qWaitFor([&] { return W.L().Model().Count() == 1 && !W.L().SearchPending(); }, 5000));
  EXPECT_EQ(W.L().Model().At(0)->Subject, "Offerte tuin");
  EXPECT_EQ(W.Title(), "Zoeken: \"Offerte\"") << "the head names the search";
  EXPECT_TRUE(W.F.findChild<QLabel*>("FCountLbl")->text().contains("Alle mappen")) << "and its scope";
  EXPECT_FALSE(W.F.View()->HasMessage()) << "the inbox's message is not among the results";

  QTest::keyClick(W.Search->Edit(), Qt::Key_Return);  // deep search, with its hint
  ASSERT_TRUE(QTest::qWaitFor([&] { return !W.L().SearchPending(); }, 5000));
  ASSERT_TRUE(W.F.StatusText().startsWith("🔍 Grondig gezocht")) << W.F.StatusText().toStdString();
  QTest::keyClick(W.Search->Edit(), Qt::Key_Backspace);
  EXPECT_EQ(W.F.StatusText(), "") << "the hint went with the text it was about";

  QTest::keyClick(W.Search->Edit(), Qt::Key_Escape);
  EXPECT_EQ(W.Search->Text(), "");
  EXPECT_EQ(W.L().Model().Count(), 3) << "the folder again, at once";
  EXPECT_EQ(W.Title(), "Postvak IN");
}

// The arrow of the toolbar's move button opens the folders to move to, by pointer and by Alt+Down
// (the menu fills itself as it opens, and an empty menu once kept it shut).
TEST(MessageActionsWindow, TheMoveButtonsArrowOpensTheFolders) {
  CurLangIdx = LANG_NL;
  TLocalMail Mail;
  TLocalWindow W;
  W.Select(0);
  auto* Move = W.F.findChild<TFlatButton*>("FBtnMove");
  auto* Menu = W.F.findChild<QMenu*>("FMoveMenu");
  for (bool ByKey : {false, true}) {
    if (ByKey) {
      Move->setFocus();
      QTest::keyClick(Move, Qt::Key_Down, Qt::AltModifier);
    } else {
      QTest::mouseClick(Move, Qt::LeftButton, {}, QPoint(Move->width() - 4, Move->height() / 2));
    }
    ASSERT_TRUE(ProcessUntil([&] { return Menu->isVisible(); }, 2000)) << (ByKey ? "Alt+Down" : "the arrow");
    QStringList Names;
    for (QAction* A : Menu->actions()) Names << A->text();
    EXPECT_TRUE(Names.join("|").contains("Werk")) << Names.join("|").toStdString();
    Menu->hide();
  }
}

// Mail of a POP3 account: the trash keeps its identity, Shift+Delete asks and deletes, labels and
// flags change only the store, a move goes to the folder chosen.
TEST(MessageActionsWindow, LocalMailGoesToTheTrashWithItsIdentityAndIsDeletedAfterTheQuestion) {
  CurLangIdx = LANG_NL;
  TLocalMail Mail;
  TLocalWindow W;
  W.Select(0);
  const int32_t Id = W.L().Model().IdAt(0);
  W.F.Command(mcToggleFlag)->trigger();
  W.F.findChild<QMenu*>("FLabelMenu")->actions()[2]->trigger();
  TMsgFull M;
  ASSERT_TRUE(Mail.S.DB->GetMessage(Id, M, false));
  EXPECT_TRUE(M.Summary.IsFlagged);
  EXPECT_EQ(M.Summary.LabelIdx, 2);
  EXPECT_EQ(W.F.ServerWorkRunning(), 0) << "nothing for a server";

  W.F.Command(mcDelete)->trigger();
  ASSERT_TRUE(Mail.S.DB->GetMessage(Id, M, false));
  EXPECT_EQ(M.Summary.FolderID, Mail.Trash);
  EXPECT_EQ(M.Summary.UID, "pop-Bericht 1") << "no server move: the UID stays";
  EXPECT_EQ(W.L().Model().Count(), 2);
  EXPECT_EQ(W.F.StatusText(), "1 bericht(en) verwijderd");
  EXPECT_EQ(W.L().CurIdx(), 0) << "the selection goes on where it was";

  W.F.SelectFolder(Mail.Trash);
  W.Select(0);
  QString Q;
  {
    auto A = AnswerNextBox(QMessageBox::No, &Q);
    W.F.Command(mcDelete)->trigger();  // in the trash: for good, after the question
  }
  EXPECT_EQ(Q.toStdString(), "1 bericht definitief verwijderen? Dit kan niet ongedaan gemaakt worden.");
  EXPECT_TRUE(Mail.S.DB->GetMessage(Id, M, false)) << "No keeps it";
  {
    auto A = AnswerNextBox(QMessageBox::Yes);
    W.F.Command(mcDelete)->trigger();
  }
  EXPECT_FALSE(Mail.S.DB->GetMessage(Id, M, false));
  EXPECT_EQ(W.L().Model().Count(), 0);
}

// The source opens in a window of its own in the system's fixed-width font; a saved message opens
// into the stand-alone viewer.
TEST(MessageActionsWindow, SourceInAFixedFontAndASavedMessageInTheViewer) {
  CurLangIdx = LANG_NL;
  TLocalMail Mail;
  TLocalWindow W;
  W.Select(0);
  W.F.Command(mcSource)->trigger();
  QWidget* Src = nullptr;
  for (QWidget* T : QApplication::topLevelWidgets())
    if (T->objectName() == "SourceWindow" && T->isVisible()) Src = T;
  ASSERT_NE(Src, nullptr);
  auto* Memo = Src->findChild<QPlainTextEdit*>("SourceMemo");
  EXPECT_TRUE(Memo->toPlainText().startsWith("Subject: Bericht 1"));
  EXPECT_TRUE(QFontInfo(Memo->font()).fixedPitch());
  EXPECT_EQ(Memo->lineWrapMode(), QPlainTextEdit::NoWrap);
  EXPECT_TRUE(Src->windowTitle().startsWith("Bron: Bericht 1"));
  Src->close();

  TTempDir D;
  WriteFile(D.File("x.eml"), "From: A <a@example.org>\r\nSubject: Uit een bestand\r\n\r\nInhoud\r\n");
  TViewerForm* V = W.F.OpenEmlFile(D.File("x.eml"));
  ASSERT_NE(V, nullptr);
  EXPECT_EQ(V->windowTitle().toStdString().rfind("Uit een bestand", 0), 0u);
  EXPECT_TRUE(V->View->HasMessage());
  V->close();
  {
    auto A = AnswerNextBox(QMessageBox::Ok);
    EXPECT_EQ(W.F.OpenEmlFile(D.File("missing.eml")), nullptr) << "a file that cannot be read says so";
  }
}

// "Open in browser" writes the page into a folder of its own under the private runtime folder, a
// file only the user may read, and a new one each time.
TEST(MessageActionsWindow, TheBrowserPageIsAPrivateFileOfItsOwn) {
  CurLangIdx = LANG_NL;
  TLocalMail Mail;
  TLocalWindow W;
  W.Select(0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return W.F.View()->HasMessage(); }, 5000));
  std::vector<std::string> Opened;
  const auto Was = OpenDocument;
  OpenDocument = [&](const std::string& Path) { Opened.push_back(Path); };
  W.F.Command(mcOpenBrowser)->trigger();
  W.F.Command(mcOpenBrowser)->trigger();
  OpenDocument = Was;
  ASSERT_EQ(Opened.size(), 2u);
  EXPECT_NE(Opened[0], Opened[1]) << "each page its own file";
  for (const std::string& P : Opened) {
    struct stat St{}, Dir{};
    ASSERT_EQ(stat(P.c_str(), &St), 0) << P;
    EXPECT_EQ(St.st_mode & 0777, 0600u) << P;
    ASSERT_EQ(stat(P.substr(0, P.rfind('/')).c_str(), &Dir), 0);
    EXPECT_EQ(Dir.st_mode & 0777, 0700u);
    EXPECT_EQ(P.rfind(RuntimeDir(), 0), 0u) << "under the private runtime folder: " << P;
    std::string Page;
    ASSERT_TRUE(ReadRegularFile(P, Page));
    EXPECT_NE(Page.find("Hallo"), std::string::npos);
  }
}

// A server that takes the connection and never answers: the change waits as pending (the next run
// sends it), and closing the window waits for the worker instead of leaving it under an ended process.
TEST(MessageActionsWindow, AServerThatDoesNotAnswerLeavesTheChangePendingAndTheWindowClosesAfterIt) {
  CurLangIdx = LANG_NL;
  TUiStore S;
  Settings->ShowUnifiedInbox = false;
  Settings->TimeoutSec = 1;
  QTcpServer Silent;
  ASSERT_TRUE(Silent.listen(QHostAddress::LocalHost));
  TAccount A;
  A.Name = "Stil";
  A.InProto = ipIMAP;
  A.InHost = "127.0.0.1";
  A.InPort = Silent.serverPort();
  A.InSecurity = secNone;
  A.InUser = "u";
  A.InPass = "p";
  A.Enabled = true;
  S.DB->SaveAccount(A);
  TMsgFull M;
  M.Summary.AccountID = A.ID;
  M.Summary.FolderID = S.DB->FolderByKind(A.ID, fkInbox);
  M.Summary.UID = "7";
  M.Summary.Subject = "Wacht";
  const int32_t Id = S.DB->InsertMessage(M, "Subject: Wacht\r\n\r\nx\r\n");
  QElapsedTimer Closing;
  {
    auto W = std::make_unique<TLocalWindow>();
    W->Select(0);
    W->F.Command(mcMarkRead)->trigger();
    EXPECT_EQ(W->F.ServerWorkRunning(), 1) << "the worker is on its way";
    Closing.start();
    W.reset();
  }
  EXPECT_LT(Closing.elapsed(), 10000) << "the window waited for the worker, within its time-out";
  EXPECT_EQ(S.DB->PendingFlags(M.Summary.FolderID).size(), 1u) << "not reached: left for the next run";
  EXPECT_EQ(S.DB->Scalar("SELECT is_read FROM messages WHERE id=:p0", {Id}, -1), 1) << "the local change stays";
}
