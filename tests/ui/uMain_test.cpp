// The main window: the folder tree's nodes from a real store, its remembered state, row heights and
// drop rule; the panes per preview position; every caption in every language; the window's place.
#include <gtest/gtest.h>

#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QWheelEvent>
#include <QSplitter>
#include <QTest>
#include <QTimer>
#include <set>

#include "UiTestSupport.h"
#include "uLang.h"
#include "uMailView.h"
#include "uCompose.h"
#include "uMain.h"
#include "uTheme.h"
#include "LangGuard.h"

namespace {

// A store with accounts and folders, read back the way the window reads it.
class TreeStore {
public:
  // Public, so a test can reach the database directly through S.DB where no helper exists. Tests
  // declare the store before the window, and locals are destroyed in reverse order, so the window
  // goes while its store still exists.
  TUiStore S;
  // The id is read back from A after SaveAccount, which fills it in. Tests then ask for the
  // account's inbox without making one, so they count on a saved account having that folder
  // already.
  int32_t AddAccount(const std::string& Name) {
    TAccount A;
    A.Name = Name;
    S.DB->SaveAccount(A);
    return A.ID;
  }
  // D is the delimiter that splits Path into levels. Nesting is tested by varying Path and D,
  // while Name is only what the row shows.
  int32_t Folder(int32_t Acc, const std::string& Path, const std::string& Name, TFolderKind K, const std::string& D) {
    return S.DB->EnsureFolder(Acc, Path, Name, K, D);
  }
  // Adds Count messages that differ only in their UID; Read decides whether they count as unread.
  void AddMessages(int32_t Acc, int32_t FolderID, int Count, bool Read) {
    for (int I = 0; I < Count; ++I) {
      TMsgFull M;
      M.Summary.AccountID = Acc;
      M.Summary.FolderID = FolderID;
      // The number runs on across calls, so two folders of one store never get the same UID: three
      // messages and then two give L1 to L3 and L4 to L5.
      M.Summary.UID = "L" + std::to_string(++FNext);
      M.Summary.Subject = "m";
      M.Summary.IsRead = Read;
      S.DB->InsertMessage(M, "Subject: m\r\n\r\nx\r\n");
    }
  }
  // Builds the nodes anew from the store and the settings on each call. A test that changes either
  // must call it again, and must keep the returned array alive while it uses pointers from Find.
  TNodeArray Nodes() { return BuildTreeNodes(ReadTreeInput()); }

private:
  int FNext = 0;
};

// Gives the first node that matches in both kind and caption, or null. A caption that returns
// under several accounts, such as the more group's, yields the first one only. The pointer leads
// into N and is valid as long as N is.
const TNodeInfo* Find(const TNodeArray& N, TNodeKind K, const std::string& Caption) {
  for (const auto& I : N)
    if (I.Kind == K && I.Caption == Caption) return &I;
  return nullptr;
}

// Parent is an index into the same array, negative for a top row. A null node also gives "(top)",
// so callers assert that the node was found before they trust the answer.
std::string ParentCaption(const TNodeArray& N, const TNodeInfo* I) {
  return I && I->Parent >= 0 ? N[size_t(I->Parent)].Caption : std::string("(top)");
}

}  // namespace

TEST(FolderTreeNodes, NestingByPathAndDelimiter) {
  // Captions come out in the current language, so the Dutch texts expected below need it set
  // before the nodes are built.
  CurLangIdx = LANG_NL;
  TreeStore T;
  const int32_t Slash = T.AddAccount("Werk");
  T.Folder(Slash, "Work", "Work", fkNormal, "/");
  T.Folder(Slash, "Work/2024", "2024", fkNormal, "/");
  T.Folder(Slash, "Other/2023", "2023", fkNormal, "/");  // no folder "Other": under the group
  const int32_t Dot = T.AddAccount("Privé");
  T.Folder(Dot, "INBOX.Reizen", "Reizen", fkNormal, ".");
  // In modified UTF-7, "&AOs-" holds the two bytes 00 EB, which is "ë". The last part of the path
  // therefore reads "Italië", and the parent is found from the part before it, "INBOX.Reizen".
  T.Folder(Dot, "INBOX.Reizen.Itali&AOs-", "", fkNormal, ".");  // name only in its path, modified UTF-7
  const int32_t Empty = T.AddAccount("Leeg");
  // Takes away the folders that came with the new account, so that its node really has nothing to
  // nest.
  T.S.DB->Exec("DELETE FROM folders WHERE account_id=:p0", {Empty});
  const TNodeArray N = T.Nodes();
  struct {
    TNodeKind Kind;
    const char* Caption;
    const char* Parent;
  } Cases[] = {
      {nkFolder, "Work", "Meer mappen"},   {nkFolder, "2024", "Work"},      {nkFolder, "2023", "Meer mappen"},
      {nkFolder, "Reizen", "Meer mappen"}, {nkFolder, "Italië", "Reizen"},  {nkFolder, "Postvak IN", "Werk"},
      {nkAccount, "Leeg", "(top)"},        {nkSmart, "Alle postvakken IN", "(top)"},
  };
  for (const auto& C : Cases) {
    const TNodeInfo* I = Find(N, C.Kind, C.Caption);
    // A fatal check, because the lines after it are only meaningful for a node that exists.
    ASSERT_NE(I, nullptr) << C.Caption;
    EXPECT_EQ(ParentCaption(N, I), C.Parent) << C.Caption;
  }
  // An account without folders is a group of its own with nothing under it.
  const auto Leeg = std::find_if(N.begin(), N.end(), [](const TNodeInfo& I) { return I.Caption == "Leeg"; });
  // Leeg - N.begin() turns the iterator into an index, the form in which Parent is kept. The table
  // above has already proved that the node exists.
  EXPECT_TRUE(std::none_of(N.begin(), N.end(), [&](const TNodeInfo& I) { return I.Parent == Leeg - N.begin(); }));
  // Folders with children start open; the more group starts closed, the account open.
  EXPECT_TRUE(Find(N, nkFolder, "Work")->Expanded);
  // Goes up from "Work" through its Parent index, which lands on the more group of that same
  // account whatever other groups the tree holds.
  EXPECT_FALSE(N[size_t(Find(N, nkFolder, "Work")->Parent)].Expanded);
  EXPECT_TRUE(Find(N, nkAccount, "Werk")->Expanded);
}

TEST(FolderTreeNodes, PillsAndSums) {
  CurLangIdx = LANG_NL;
  TreeStore T;
  const int32_t A = T.AddAccount("Werk");
  const int32_t Inbox = T.S.DB->FolderByKind(A, fkInbox);
  const int32_t Drafts = T.Folder(A, "Drafts", "Concepten", fkDrafts, "/");
  const int32_t Sent = T.Folder(A, "Sent", "Verzonden", fkSent, "/");
  const int32_t Spam = T.Folder(A, "Junk", "Ongewenst", fkSpam, "/");
  const int32_t Trash = T.Folder(A, "Trash", "Prullenbak", fkTrash, "/");
  const int32_t Arch = T.Folder(A, "Archive", "Archief", fkArchive, "/");
  const int32_t Work = T.Folder(A, "Work", "Work", fkNormal, "/");
  T.AddMessages(A, Inbox, 3, false);
  T.AddMessages(A, Inbox, 2, true);
  // Stored as read on purpose: the drafts row is still expected to show 4, so its pill counts
  // messages and not unread ones.
  T.AddMessages(A, Drafts, 4, true);
  // Unread mail in these three folders must show no pill and must stay out of the account's sum.
  for (int32_t F : {Sent, Spam, Trash}) T.AddMessages(A, F, 2, false);
  T.AddMessages(A, Arch, 1, false);
  T.AddMessages(A, Work, 5, false);
  // The account's 9 is 3 unread in the inbox, 1 in the archive and 5 in "Work". The 4 drafts are
  // left out, as are the 6 unread messages in sent, spam and trash. The more group sums only what
  // lies under it, here the 5 of "Work".
  const TNodeArray N = T.Nodes();
  struct {
    TNodeKind Kind;
    const char* Caption;
    int32_t Unread;
  } Cases[] = {
      {nkFolder, "Postvak IN", 3}, {nkFolder, "Concepten", 4}, {nkFolder, "Verzonden", 0},
      {nkFolder, "Ongewenst", 0},  {nkFolder, "Prullenbak", 0}, {nkFolder, "Archief", 1},
      {nkFolder, "Work", 5},       {nkMore, "Meer mappen", 5},  {nkAccount, "Werk", 9},  // inbox + archive + ordinary
      {nkSmart, "Alle postvakken IN", 3},
  };
  for (const auto& C : Cases) {
    const TNodeInfo* I = Find(N, C.Kind, C.Caption);
    ASSERT_NE(I, nullptr) << C.Caption;
    EXPECT_EQ(I->Unread, C.Unread) << C.Caption;
  }
  // The group has no folder row of its own, so its id is derived from the account's id.
  EXPECT_EQ(Find(N, nkMore, "Meer mappen")->Id, MoreNodeId(A));
  // The smart views' numbers, added up from the folders, are the store's own counts.
  T.S.DB->SetFlagged(1, true);
  // Read after the flag is set; with no flagged message the SMART_FLAGGED case would only compare
  // zero with zero.
  const TTreeInput In = ReadTreeInput();
  for (int32_t Smart : {SMART_ALL_INBOX, SMART_UNREAD, SMART_FLAGGED})
    EXPECT_EQ(In.SmartCounts.at(Smart), T.S.DB->SmartCount(Smart)) << Smart;
}

TEST(FolderTreeNodes, SmartViewsFollowTheSettingAndNeedAnAccount) {
  CurLangIdx = LANG_NL;
  TreeStore T;
  EXPECT_TRUE(T.Nodes().empty()) << "no account: no smart views";
  T.AddAccount("Werk");
  Settings->ShowUnifiedInbox = true;
  TNodeArray N = T.Nodes();
  // Guards the three index reads on the next line.
  ASSERT_GE(N.size(), 3u);
  // The smart views lead the array, in this fixed order and with these negative ids.
  EXPECT_EQ((std::vector<int32_t>{N[0].Id, N[1].Id, N[2].Id}), (std::vector<int32_t>{-1, -2, -3}));
  Settings->ShowUnifiedInbox = false;
  // The setting is looked at while the nodes are built, so a second build picks it up with no
  // change in the store.
  N = T.Nodes();
  EXPECT_TRUE(std::none_of(N.begin(), N.end(), [](const TNodeInfo& I) { return I.Kind == nkSmart; }));
}

TEST(FolderTreeState, RoundTrip) {
  std::string S;
  // The state is a comma-separated list of keys, "A" or "M" followed by an account id. A key marks
  // a departure from the default: "A3" means account 3 is closed, "M3" means its more group is
  // open. SetTreeState returns the new text and the caller has to keep it.
  S = SetTreeState(S, "A3", true);
  S = SetTreeState(S, "M3", true);
  S = SetTreeState(S, "A3", true);  // already there: once only
  EXPECT_EQ(S, "A3,M3");
  EXPECT_TRUE(TreeStateHas(S, "A3"));
  // Neither a prefix of a key nor a longer key may match; otherwise account 3 would take over the
  // state of account 31.
  EXPECT_FALSE(TreeStateHas(S, "A"));
  EXPECT_FALSE(TreeStateHas("A31", "A3")) << "whole keys only";
  S = SetTreeState(S, "A3", false);
  EXPECT_EQ(S, "M3");
  EXPECT_EQ(SetTreeState("M3", "M3", false), "");
}

TEST(FolderTreeState, CollapsedAccountAndOpenedMoreGroupSurviveARestart) {
  CurLangIdx = LANG_NL;
  TreeStore T;
  const int32_t A = T.AddAccount("Werk");
  T.Folder(A, "Work", "Work", fkNormal, "/");
  {
    // The first window lives in a block of its own, so it is gone before the second one is built
    // from what was stored.
    TMainForm F;
    const auto& N = F.Tree()->Model()->Nodes();
    // Accounts start open and more groups closed, so one toggle each turns both kinds away from
    // their default. A state that was lost would show up as the default in the second window.
    for (size_t I = 0; I < N.size(); ++I)
      if (N[I].Kind == nkMore || N[I].Kind == nkAccount) F.ToggleGroup(int(I));
    F.SaveWindowState();
  }
  // Emptied in memory before loading, so that what the second window shows can only have come from
  // the database.
  Settings->TreeState.clear();
  Settings->Load(*T.S.DB);
  TMainForm F;
  const auto& N = F.Tree()->Model()->Nodes();
  for (size_t I = 0; I < N.size(); ++I) {
    // The view works with model indexes and the node array with positions, so each position is
    // translated before asking the view.
    const QModelIndex X = F.Tree()->Model()->IndexOfNode(int(I));
    if (N[I].Kind == nkAccount) EXPECT_FALSE(F.Tree()->isExpanded(X));
    if (N[I].Kind == nkMore) EXPECT_TRUE(F.Tree()->isExpanded(X));
  }
}

TEST(FolderTree, RowHeightPerDensity) {
  // The font's pixel size is points * dpi / 72. It is multiplied by 1.4, 1.6 or 1.9 for the three
  // densities and rounded, after which 5, 8 or 10 is added. For 10 points at 96 dpi, 13.33 * 1.9 =
  // 25.33 gives 25, and + 10 makes 35. The cases ending in exactly .5 pin the rounding to the even
  // neighbour.
  struct {
    int Size;
    double Dpi;
    TListDensity D;
    int Want;
  } Cases[] = {
      {10, 96, ldCompact, 24},      // 13.33 * 1.4 = 18.67 -> 19, + 5
      {10, 96, ldNormal, 29},       // 21.33 -> 21, + 8
      {10, 96, ldComfortable, 35},  // 25.33 -> 25, + 10
      {9, 80, ldNormal, 24},        // 10 * 1.6 = 16, + 8
      {5, 72, ldNormal, 16},        // 8, + 8
      {15, 72, ldCompact, 26},      // 21, + 5
      {5, 72, ldCompact, 12},       // 7, + 5
      {25, 72, ldComfortable, 58},  // 47.5 -> 48 (half to even), + 10
      {15, 72, ldComfortable, 38},  // 28.5 -> 28 (half to even), + 10
  };
  for (const auto& C : Cases) EXPECT_EQ(TreeRowHeight(C.Size, C.Dpi, C.D), C.Want) << C.Size << " " << C.Dpi;
}

TEST(FolderTree, DropPredicate) {
  // The second value is the node's id. Own has 7, the source folder handed to CanDropOn below, so
  // it is refused for its id, while the account, smart and more nodes are refused for their kind.
  const TNodeInfo Own{nkFolder, 7, 1}, Other{nkFolder, 8, 1}, ElseAcc{nkFolder, 20, 2}, Acc{nkAccount, 1, 1},
      Smart{nkSmart, SMART_UNREAD, 0}, More{nkMore, MoreNodeId(1), 1};
  struct {
    const TNodeInfo* Target;
    bool Want;
    const char* What;
  } Cases[] = {
      {&Own, false, "the folder the messages are in"}, {&Other, true, "another folder of the account"},
      {&ElseAcc, true, "another account's folder"},    {&Acc, false, "an account node"},
      {&Smart, false, "a smart view"},                 {&More, false, "the more group"},
      {nullptr, false, "no node"},
  };
  for (const auto& C : Cases) EXPECT_EQ(CanDropOn(C.Target, 7), C.Want) << C.What;
  int32_t Src = 0;
  std::vector<int32_t> Ids;
  // The drag text is the source folder's id, a colon, and the message ids with commas between
  // them.
  EXPECT_TRUE(TFolderTree::ParseDrag("7:1,2,3", Src, Ids));
  EXPECT_EQ(Src, 7);
  EXPECT_EQ(Ids, (std::vector<int32_t>{1, 2, 3}));
  // In turn: empty text, no colon, no ids, a source that is no number, an empty id between commas,
  // and a negative id. One bad part rejects the whole text.
  for (const char* Bad : {"", "7", "7:", "x:1", "7:1,,2", "7:-1"}) EXPECT_FALSE(TFolderTree::ParseDrag(Bad, Src, Ids)) << Bad;
}

TEST(MainWindow, LayoutPerPreviewPosition) {
  TUiStore S;
  Settings->ListWidth = 200;  // below the least: shown as 320
  TMainForm F;
  F.resize(1480, 900);
  F.show();
  // Visibility and widths mean something only once the window is really on the screen.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&F));
  struct {
    TPreviewPos Pos;
    bool ViewShown;
    Qt::Orientation Split;
  } Cases[] = {{ppRight, true, Qt::Horizontal}, {ppBottom, true, Qt::Vertical}, {ppOff, false, Qt::Horizontal},
               {ppRight, true, Qt::Horizontal}};
  // Kept to compare after each change of layout; a rebuilt reading pane would have another address
  // and would have lost its message.
  QWidget* View = F.View();
  for (const auto& C : Cases) {
    Settings->PreviewPos = C.Pos;
    F.ApplyLayout();
    // Resizing is partly done through posted events, so these have to run before any width is
    // read.
    QApplication::processEvents();
    EXPECT_EQ(F.View()->isVisible(), C.ViewShown) << C.Pos;
    EXPECT_EQ(F.ListSplitter()->orientation(), C.Split) << C.Pos;
    EXPECT_EQ(F.View(), View) << "the panes are re-docked, not rebuilt";
    EXPECT_TRUE(F.ListPanel()->isVisible());
    // Checked on the first and the last case, so the least width must also hold after the pane has
    // been at the bottom and switched off.
    if (C.Pos == ppRight) EXPECT_EQ(F.ListPanel()->width(), 320);
  }
  // The snippet adds height at two densities only: 58 becomes 76 and 68 becomes 90, while the
  // compact row stays 50 either way.
  struct {
    TListDensity D;
    bool Snippet;
    int Row;
  } Rows[] = {{ldCompact, true, 50}, {ldCompact, false, 50}, {ldNormal, false, 58},
              {ldNormal, true, 76},  {ldComfortable, false, 68}, {ldComfortable, true, 90}};
  for (const auto& R : Rows) {
    Settings->Density = R.D;
    Settings->ShowSnippet = R.Snippet;
    F.ApplyLayout();
    EXPECT_EQ(F.ListRowHeight(), R.Row) << R.D << R.Snippet;
  }
}

TEST(MainWindow, EveryCaptionInEveryLanguage) {
  TUiStore S;
  std::set<std::string> DutchKeys;
  // Each row of the table holds one text in all languages; its Dutch column serves as the key.
  for (const auto& Row : TrText()) DutchKeys.insert(Row[LANG_NL]);
  for (int32_t L : {LANG_NL, LANG_FR, LANG_EN, LANG_DE}) {
    // Placed before the window, because the captions are to be made in language L.
    const TLangGuard G(L);
    TMainForm F;
    std::vector<std::string> Texts;
    for (auto* B : F.findChildren<TFlatButton*>()) {
      if (F.View()->isAncestorOf(B)) continue;  // the reading pane's own texts are its tests' concern
      if (!B->Caption().isEmpty()) Texts.push_back(B->Caption().toStdString());
      if (!B->Hint().isEmpty()) Texts.push_back(B->Hint().toStdString());
    }
    // Menu texts are compared without their ampersands, and separators carry no text to check.
    for (QMenu* M : F.Menus())
      for (QAction* A : M->actions())
        if (!A->isSeparator()) Texts.push_back(NoAmp(A->text()).toStdString());
    for (auto* Lbl : F.findChildren<TLabel*>())
      if (!Lbl->text().isEmpty() && !F.View()->isAncestorOf(Lbl)) Texts.push_back(Lbl->text().toStdString());
    // Without this floor, a search that found no widgets would let the loops below pass on an
    // empty list.
    ASSERT_GT(Texts.size(), 60u);
    // For a text that is also a Dutch key, TRIn gives its translation. If that differs from the
    // text itself, the window shows Dutch where language L has a word of its own. Words spelled
    // alike in both languages pass.
    for (const auto& T : Texts) {
      // A text in the window is either a translation or a Dutch key whose translation is itself.
      if (DutchKeys.count(T)) EXPECT_EQ(TRIn(L, T), T) << LangCodes[L] << ": Dutch left: " << T;
    }
    // The check above can't see a Dutch text that has no row at all, so the Dutch round looks for
    // those. Single words of up to three bytes are let through.
    if (L == LANG_NL) {
      // Every Dutch text shown has its row, so the other languages get one.
      for (const auto& T : Texts)
        if (T.find(' ') != std::string::npos || T.size() > 3)
          EXPECT_TRUE(DutchKeys.count(T) || T.find("Tovan") != std::string::npos) << "no row: " << T;
    }
  }
}

TEST(MainWindow, PrintAndOutlookImportOpenTheirDialogs) {
  CurLangIdx = LANG_NL;
  TreeStore T;
  const int32_t A = T.AddAccount("Werk");
  // One message in the inbox gives the list a row 0 to select and the print command something to
  // work on.
  T.AddMessages(A, T.S.DB->FolderByKind(A, fkInbox), 1, true);
  TMainForm F;
  F.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&F));
  // Widgets are looked up by object name here and in the tests below; renaming one in the window
  // makes findChild return null.
  auto* List = F.findChild<QListView*>("FList");
  List->setCurrentIndex(List->model()->index(0, 0));
  for (TMainCommand Id : {mcPrint, mcImportOutlook}) {
    QString Shown;
    // Has to be set up before the command is triggered: a modal dialog holds up trigger() until it
    // is closed, and this callback is what closes it.
    auto Answer = OnNextModal([&](QWidget* W) {
      Shown = W->metaObject()->className();
      W->close();
    });
    F.Command(Id)->trigger();
    // Nothing pending means the callback ran, so a dialog did open. The class name then tells
    // which one.
    EXPECT_FALSE(Answer.Pending());
    EXPECT_EQ(Shown, Id == mcPrint ? "QPrintDialog" : "TOutlookImportForm");
  }
}

TEST(MainWindow, AQuoteMayShowRemoteImagesOnlyWhereTheUserAllowedThemForItsMessage) {
  CurLangIdx = LANG_NL;
  TreeStore T;
  const int32_t A = T.AddAccount("Werk");
  T.AddMessages(A, T.S.DB->FolderByKind(A, fkInbox), 2, true);
  TMainForm F;
  F.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&F));
  auto* List = F.findChild<QListView*>("FList");
  List->setCurrentIndex(List->model()->index(0, 0));
  // The message is shown some time after the row is selected, so its id can't be read straight
  // away.
  ASSERT_TRUE(QTest::qWaitFor([&] { return F.View()->HasMessage(); }, 5000));
  const int32_t Shown = F.View()->Msg().Summary.ID;
  F.HookComposers();
  // Checked before the first call, since the hook is only there to be called once HookComposers
  // has set it.
  ASSERT_TRUE(SourceImagesAllowed);
  // Asked before and after the click, so the permission is shown to come from the click and not
  // from a default.
  EXPECT_FALSE(SourceImagesAllowed(Shown));
  F.View()->ShowImagesClick();
  EXPECT_TRUE(SourceImagesAllowed(Shown));
  EXPECT_FALSE(SourceImagesAllowed(Shown + 1)) << "another message was not allowed";
}

TEST(MainWindow, StartsOnTheUnifiedInboxOrTheFirstInbox) {
  CurLangIdx = LANG_NL;
  {
    TUiStore S;
    Settings->ShowUnifiedInbox = false;
    // The window is never shown in this test: the starting folder is already chosen when the
    // constructor returns, so settings must be in place before it.
    TMainForm F;
    EXPECT_EQ(F.CurFolder(), 0) << "no accounts, no smart views: nothing selected";
  }
  TreeStore T;
  const int32_t A = T.AddAccount("Werk");
  {
    TMainForm F;
    EXPECT_EQ(F.CurFolder(), SMART_ALL_INBOX);
  }
  Settings->ShowUnifiedInbox = false;
  TMainForm F;
  EXPECT_EQ(F.CurFolder(), T.S.DB->FolderByKind(A, fkInbox));
}

TEST(WindowGeometry, ComesBackOntoAScreenThatExists) {
  const std::vector<QRect> Two = {QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};
  const std::vector<QRect> One = {QRect(0, 0, 1920, 1080)};
  struct {
    // A window that can't be reached is centred on the first screen: for 1000 x 700 on 1920 x
    // 1080, x = (1920 - 1000) / 2 = 460 and y = (1080 - 700) / 2 = 190. One larger than the screen
    // is first cut to its size, which puts it at 0,0. Overlap alone isn't enough to be kept: at y
    // = 1070 ten pixels still show, and the window is moved all the same.
    QRect Saved;
    const std::vector<QRect>* Screens;
    QRect Want;
    const char* What;
  } Cases[] = {
      {QRect(100, 100, 1200, 800), &One, QRect(100, 100, 1200, 800), "on the screen: kept"},
      {QRect(2000, 50, 1000, 700), &Two, QRect(2000, 50, 1000, 700), "on the second screen: kept"},
      {QRect(2000, 50, 1000, 700), &One, QRect(460, 190, 1000, 700), "second screen gone: centred on the first"},
      {QRect(-3000, -2000, 2500, 1400), &One, QRect(0, 0, 1920, 1080), "far off and too big: fitted"},
      {QRect(100, 1070, 800, 600), &One, QRect(560, 240, 800, 600), "title bar below the bottom edge"},
      {QRect(), &One, QRect(), "nothing stored"},
  };
  for (const auto& C : Cases) EXPECT_EQ(FitOntoScreens(C.Saved, *C.Screens), C.Want) << C.What;
}

TEST(WindowGeometry, RememberedAcrossRuns) {
  TUiStore S;
  // A maximized window would not show the plain size that is compared below.
  Settings->StartMaximized = false;
  int Dragged = 0;
  {
    TMainForm F;
    F.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&F));
    F.setGeometry(40, 30, 1000, 700);
    QApplication::processEvents();
    // The user drags the sidebar's edge to 310 pixels.
    auto* Split = F.findChild<QSplitter*>("FSplit1");
    // Handle 0 of a QSplitter is hidden; handle 1 is the one between the first and the second
    // pane.
    QSplitterHandle* Handle = Split->handle(1);
    const QPoint At = Handle->rect().center();
    // Mouse positions are relative to the handle, so the drag is given as a distance: from a width
    // of 250 to 310 it would be 60.
    const int Dx = 310 - Split->sizes()[0];
    QTest::mousePress(Handle, Qt::LeftButton, {}, At);
    QTest::mouseMove(Handle, At + QPoint(Dx, 0));
    QTest::mouseRelease(Handle, Qt::LeftButton, {}, At + QPoint(Dx, 0));
    // The width really reached is remembered, as it may be a pixel or two off 310. The second
    // window must match this one exactly.
    Dragged = Split->sizes()[0];
    ASSERT_NEAR(Dragged, 310, 2);
    // Closing is part of the run that is tested: the second window has only the stored values to
    // go by.
    F.close();
  }
  TMainForm F;
  F.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&F));
  EXPECT_EQ(F.geometry().size(), QSize(1000, 700));
  EXPECT_EQ(F.Tree()->parentWidget()->width(), Dragged) << "the sidebar keeps its width";
  // The position is checked in the stored text, whose first six characters are "40,30,"; the new
  // window itself is compared by size alone.
  EXPECT_EQ(S.DB->GetSetting("main.geometry", "").substr(0, 6), "40,30,");
}

TEST(MainWindow, AccountsAndAddressBookOpenFromTheToolbar) {
  TreeStore T;
  T.AddAccount("Werk");
  TMainForm F;
  F.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&F));
  for (auto [Button, Dialog] : {std::pair{"FBtnAccounts", "TAccountsForm"}, std::pair{"FBtnAddressBook", "TAddressBookForm"}}) {
    QString Seen;
    const auto Answer = OnNextModal([&Seen](QWidget* W) {
      Seen = W->metaObject()->className();
      W->close();
    });
    auto* B = F.findChild<TFlatButton*>(Button);
    ASSERT_NE(B, nullptr) << Button;
    // Returns only after the dialog has been closed by the callback above, so Seen is filled in by
    // the next line.
    B->click();
    EXPECT_EQ(Seen.toStdString(), Dialog) << Button;
  }
  EXPECT_EQ(F.Tree()->Model()->Nodes().size(), T.Nodes().size()) << "the tree still shows the store";
}

TEST(MainWindow, MessagesDraggedOntoTheTree) {
  CurLangIdx = LANG_NL;
  TreeStore T;
  const int32_t A = T.AddAccount("Werk");
  const int32_t Inbox = T.S.DB->FolderByKind(A, fkInbox);
  const int32_t Work = T.Folder(A, "Work", "Work", fkNormal, "/");
  TMainForm F;
  F.resize(1480, 900);
  F.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&F));
  TFolderTree* Tree = F.Tree();
  // Finds a node's position by kind and id together, because ids of different kinds may coincide.
  // It gives -1 if there is none.
  auto NodeOf = [&](TNodeKind K, int32_t Id) {
    const auto& N = Tree->Model()->Nodes();
    for (size_t I = 0; I < N.size(); ++I)
      if (N[I].Kind == K && N[I].Id == Id) return int(I);
    return -1;
  };
  QMimeData Data;
  // The same text form that ParseDrag reads. The inbox is the source, which makes its own node the
  // forbidden target.
  Data.setData(MessageDragMime, QByteArray::number(Inbox) + ":5,6");
  // Sends what Qt would send, first an enter and then a move, to the viewport, where item views
  // receive their drag events. The row's place is worked out on every call, because a group that
  // opens shifts the rows below it.
  auto DragOver = [&](int Node) {
    const QPoint At = Tree->visualRect(Tree->Model()->IndexOfNode(Node)).center();
    QDragEnterEvent Enter(At, Qt::MoveAction, &Data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Tree->viewport(), &Enter);
    QDragMoveEvent E(At, Qt::MoveAction, &Data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Tree->viewport(), &E);
    return E.isAccepted();
  };
  const int More = NodeOf(nkMore, MoreNodeId(A));
  ASSERT_FALSE(Tree->isExpanded(Tree->Model()->IndexOfNode(More)));
  DragOver(More);
  EXPECT_TRUE(Tree->isExpanded(Tree->Model()->IndexOfNode(More))) << "a closed group opens under a drag";
  EXPECT_FALSE(DragOver(NodeOf(nkFolder, Inbox))) << "the messages' own folder";
  // After a refused move no row may stay marked as the target.
  EXPECT_EQ(Tree->DropNode(), -1);
  // "Work" lies inside the more group, so it has a place on the screen only because the drag above
  // opened that group. This part can't be moved up.
  const int Target = NodeOf(nkFolder, Work);
  EXPECT_TRUE(DragOver(Target));
  EXPECT_EQ(Tree->DropNode(), Target);
  const QPoint At = Tree->visualRect(Tree->Model()->IndexOfNode(Target)).center();
  QDropEvent Drop(At, Qt::MoveAction, &Data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(Tree->viewport(), &Drop);
  // The mark must go with the drop, or the row would stay highlighted afterwards.
  EXPECT_EQ(Tree->DropNode(), -1);
  EXPECT_TRUE(F.StatusText().contains("verplaatst naar")) << F.StatusText().toStdString();
}

TEST(MainWindow, TheKeyboardWalksFromFolderToFolder) {
  CurLangIdx = LANG_NL;
  TreeStore T;
  const int32_t A = T.AddAccount("Werk");
  T.Folder(A, "Work", "Work", fkNormal, "/");
  // Made directly after "Work", since the expected list below takes that folder's id to be Sub -
  // 1.
  const int32_t Sub = T.Folder(A, "Work/2024", "2024", fkNormal, "/");
  const int32_t B = T.AddAccount("Privé");
  Settings->TreeState = "A" + std::to_string(B);  // the second account starts closed
  TMainForm F;
  F.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&F));
  std::vector<int32_t> Seen = {F.CurFolder()};
  // Six presses' worth of changes are expected, and account and group rows lie between them. The
  // spare presses also show that the walk stays put at the last folder.
  for (int I = 0; I < 10; ++I) {
    QTest::keyClick(F.Tree(), Qt::Key_Down);
    // Only changes are noted, so a press that leaves the current folder as it was adds nothing to
    // the list.
    if (F.CurFolder() != Seen.back()) Seen.push_back(F.CurFolder());
  }
  // Smart views, then the first inbox, "Work", "2024" (its group opened on the way), the second inbox.
  const std::vector<int32_t> Want = {SMART_ALL_INBOX, SMART_UNREAD, SMART_FLAGGED, T.S.DB->FolderByKind(A, fkInbox),
                                     Sub - 1, Sub, T.S.DB->FolderByKind(B, fkInbox)};
  EXPECT_EQ(Seen, Want);
  QTest::keyClick(F.Tree(), Qt::Key_Up);
  EXPECT_EQ(F.CurFolder(), Sub) << "up passes over the account row";
}

TEST(MainWindow, ApplyAllThemeFollowsANewThemeAndDensityInPlace) {
  TreeStore T;
  T.AddAccount("Werk");
  TMainForm F;
  F.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&F));
  TMailView* View = F.View();
  for (const char* Theme : {"Licht", "Nachtblauw"}) {
    for (TListDensity D : {ldCompact, ldComfortable}) {
      UseTheme(Theme);
      Settings->SideDensity = D;
      F.ApplyAllTheme();
      EXPECT_EQ(F.Tree()->Delegate()->RowHeight, TreeRowHeight(Settings->FontSize, F.logicalDpiY(), D));
      // The view asks the delegate for its hint; if the two disagreed, rows would be laid out at
      // another height than the one calculated.
      EXPECT_EQ(F.Tree()->sizeHintForRow(0), F.Tree()->Delegate()->RowHeight);
      EXPECT_EQ(F.Tree()->palette().color(QPalette::Base), ToQColor(Settings->Colors.Sidebar)) << Theme;
      EXPECT_EQ(F.View(), View);
    }
  }
  auto* Timer = F.findChild<QTimer*>("FCheckTimer");
  ASSERT_NE(Timer, nullptr);
  Settings->CheckIntervalMin = 5;
  F.ApplyAllTheme();
  EXPECT_TRUE(Timer->isActive());
  // The setting is in minutes and the timer in milliseconds: 5 * 60000 = 300000.
  EXPECT_EQ(Timer->interval(), 5 * 60000);
  Settings->CheckIntervalMin = 0;
  F.ApplyAllTheme();
  EXPECT_FALSE(Timer->isActive()) << "0 minutes: no automatic check";
  EXPECT_FALSE(F.Tree()->Model()->Nodes().empty()) << "the tree is rebuilt, not lost";
}

TEST(MainWindow, ClicksOnGroupsAndTheFolderMenu) {
  CurLangIdx = LANG_NL;
  TreeStore T;
  const int32_t A = T.AddAccount("Werk");
  const int32_t Work = T.Folder(A, "Work", "Work", fkNormal, "/");
  // Without smart views the window starts on the first inbox, and the account's row is node 0;
  // both are used below.
  Settings->ShowUnifiedInbox = false;
  TMainForm F;
  F.resize(1480, 900);
  F.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&F));
  const int32_t Inbox = T.S.DB->FolderByKind(A, fkInbox);
  ASSERT_EQ(F.CurFolder(), Inbox);
  TFolderTree* Tree = F.Tree();
  // Computed at each use, as opening and closing groups moves the rows.
  auto Center = [&](int Node) { return Tree->visualRect(Tree->Model()->IndexOfNode(Node)).center(); };
  const int Acc = 0;  // the account's row comes first without smart views
  ASSERT_EQ(Tree->Model()->Nodes()[Acc].Kind, nkAccount);
  QTest::mouseClick(Tree->viewport(), Qt::LeftButton, Qt::NoModifier, Center(Acc));
  EXPECT_FALSE(Tree->isExpanded(Tree->Model()->IndexOfNode(Acc))) << "one click closes the account";
  EXPECT_EQ(F.CurFolder(), Inbox) << "the folder and the list stay";
  // The key is written to the settings by the click itself, without a separate save; the second
  // click takes it out again.
  EXPECT_TRUE(TreeStateHas(Settings->TreeState, "A" + std::to_string(A)));
  QTest::mouseClick(Tree->viewport(), Qt::LeftButton, Qt::NoModifier, Center(Acc));
  EXPECT_TRUE(Tree->isExpanded(Tree->Model()->IndexOfNode(Acc)));
  EXPECT_EQ(Settings->TreeState, "");

  auto* Menu = F.findChild<QMenu*>("FFolderMenu");
  ASSERT_NE(Menu, nullptr);
  QTest::mouseClick(Tree->viewport(), Qt::RightButton, Qt::NoModifier, Center(Acc));
  EXPECT_TRUE(Menu->isVisible());
  EXPECT_EQ(F.CtxKind(), nkAccount) << "an account's menu";
  EXPECT_EQ(F.CtxAccountId(), A);
  // For account 1 this is -1001, well away from the smart views' -1 to -3 and from folder ids.
  EXPECT_EQ(F.CtxFolderId(), -A - 1000) << "an account node's context id";
  Menu->hide();
  F.SelectFolder(Work);  // inside the closed "more folders" group
  EXPECT_EQ(F.CurFolder(), Work) << "selecting opens the groups above";
  // Looked up after SelectFolder has opened the group, so that the row has a rectangle to click
  // in.
  const int WorkNode = F.FindFolderNode(Work);
  QTest::mouseClick(Tree->viewport(), Qt::RightButton, Qt::NoModifier, Center(WorkNode));
  EXPECT_EQ(F.CtxFolderId(), Work);
  Menu->hide();
}

// A tree taller than the sidebar scrolls by a bar laid over its right margin: the rows keep the whole
// width, so a caption beside its pill is not cut by a bar that appears only with more folders.
TEST(MainWindow, AScrollingTreeKeepsItsWholeWidthForCaptionsAndPills) {
  TreeStore T;
  const int32_t A = T.AddAccount("Werk");
  for (int I = 0; I < 30; ++I) T.Folder(A, "F" + std::to_string(I), "Map " + std::to_string(I), fkNormal, "/");
  // The more group starts closed; this key opens it, and its 30 rows are what make the tree taller
  // than the window.
  Settings->TreeState = "M" + std::to_string(A);
  Settings->SidebarWidth = 250;
  TMainForm F;
  F.resize(1280, 600);
  F.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&F));
  TFolderTree* Tree = F.Tree();
  // The tree's own bar keeps the range and the value even though it takes no width. The overlay is
  // what the user sees and drags, so its effect is read from here.
  QScrollBar* Bar = Tree->verticalScrollBar();
  ASSERT_GT(Bar->maximum(), 0) << "the tree must be taller than the sidebar";
  EXPECT_EQ(Tree->viewport()->width(), Tree->width()) << "no width given up to a scroll bar";
  auto* Overlay = Tree->findChild<TOverlayScrollBar*>();
  ASSERT_NE(Overlay, nullptr);
  EXPECT_TRUE(Overlay->isVisible());
  const int W = Tree->viewport()->width();
  EXPECT_GE(Overlay->geometry().left(), W - 10) << "right of the pills, which end 14 px from the edge";
  EXPECT_LE(Overlay->geometry().right(), W - 1);

  // Taken before the drag, since the thumb moves along with it; all three mouse steps use this one
  // starting point.
  const QRect Thumb = Overlay->ThumbRect();
  QTest::mousePress(Overlay, Qt::LeftButton, {}, Thumb.center());
  // Ends 50 pixels past the bar, so the value has to stop at its maximum and not run over.
  QTest::mouseMove(Overlay, QPoint(Thumb.center().x(), Overlay->height() + 50));
  QTest::mouseRelease(Overlay, Qt::LeftButton, {}, QPoint(Thumb.center().x(), Overlay->height() + 50));
  EXPECT_EQ(Bar->value(), Bar->maximum()) << "dragging the thumb to the end scrolls to the end";
  // With the thumb at the bottom after the drag, a point 2 pixels from the top is sure to lie
  // above it.
  QTest::mouseClick(Overlay, Qt::LeftButton, {}, QPoint(3, 2));
  EXPECT_LT(Bar->value(), Bar->maximum()) << "a click above the thumb pages up";
  Bar->setValue(0);
  const QPoint In = Tree->viewport()->rect().center();
  // An angle of -120 is one notch of a common mouse wheel towards the user, which scrolls down
  // from the 0 set above.
  QWheelEvent Wheel(In, Tree->viewport()->mapToGlobal(In), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(Tree->viewport(), &Wheel);
  EXPECT_GT(Bar->value(), 0) << "the wheel still scrolls the tree";

  // Taking the key away closes the more group on the next refresh, and the few rows left fit
  // without scrolling.
  Settings->TreeState.clear();
  F.RefreshTree();
  QApplication::processEvents();
  EXPECT_EQ(Bar->maximum(), 0);
  EXPECT_FALSE(Overlay->isVisible()) << "nothing to scroll: no bar";
}

// However narrow the window, the search box never lies over the buttons on the left, and its prompt
// shows whole or without its shortcut hint rather than cut in the hint.
TEST(MainWindow, NarrowWindowsKeepTheSearchBoxOffTheButtons) {
  TUiStore S;
  for (int32_t L : {LANG_NL, LANG_FR, LANG_EN, LANG_DE}) {
    const TLangGuard G(L);
    TMainForm F;
    F.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&F));
    auto* Search = F.findChild<TInputBox*>("FSearch");
    auto* Move = F.findChild<TFlatButton*>("FBtnMove");
    auto* Toolbar = F.findChild<QWidget*>("FToolbar");
    for (int W : {1600, 1480, 1366, 1280, 1180, 1060}) {
      F.resize(W, 800);
      QApplication::processEvents();
      // Mapped into the toolbar's coordinates, so that it can be compared with the button's right
      // edge however deep the search box is nested.
      const int SearchLeft = Search->mapTo(Toolbar, QPoint(0, 0)).x();
      EXPECT_GT(SearchLeft, Move->geometry().right()) << LangCodes[L] << " at " << W;
      const QString Shown = Search->Edit()->placeholderText();
      const QString Full = Search->Placeholder();
      // Two spaces part the prompt from its shortcut hint, and section() returns what comes before
      // them. These are the only two forms allowed.
      EXPECT_TRUE(Shown == Full || Shown == Full.section("  ", 0, 0)) << LangCodes[L] << " at " << W;
      // Dropping the hint is accepted only where the full text would not fit in the edit's width
      // less 8 pixels; with room to spare the hint has to be there.
      if (Shown != Full)
        EXPECT_GT(Search->Edit()->fontMetrics().horizontalAdvance(Full), Search->Edit()->width() - 8) << W;
    }
  }
}

// A dark window switched to the light theme while open is light everywhere: the list's head, the
// sidebar's band and the empty part of the tree (a splitter's new style sheet once put old colours back).
TEST(MainWindow, ASwitchFromDarkToLightRecoloursEveryPane) {
  TreeStore T;
  T.AddAccount("Werk");
  UseTheme("Nachtblauw");
  TMainForm F;
  F.resize(1280, 800);
  F.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&F));
  // Goes light, dark and light again, so a colour that sticks after the first change is caught as
  // well.
  for (const char* Theme : {"Licht", "Nachtblauw", "Licht"}) {
    // The order matters: UseTheme puts the new colours into the settings, and ApplyAllTheme
    // carries them over to the widgets.
    UseTheme(Theme);
    F.ApplyAllTheme();
    QApplication::processEvents();
    // Real pixels are read from a picture of the window, because a palette may hold the right
    // colour while a style sheet paints another.
    const QImage Img = F.grab().toImage();
    auto At = [&](QWidget* W, QPoint P) { return Img.pixelColor(W->mapTo(&F, P)); };
    // The list's head is found as the parent of the count label.
    QWidget* Head = F.ListPanel()->findChildren<QWidget*>().isEmpty() ? nullptr : F.findChild<QWidget*>("FCountLbl")->parentWidget();
    ASSERT_NE(Head, nullptr);
    // Sampled close to the right edge and the top, where bare background is expected and no text.
    EXPECT_EQ(At(Head, QPoint(Head->width() - 4, 4)), ToQColor(Settings->Colors.ListBack)) << Theme << ": list head";
    QWidget* Tree = F.Tree()->viewport();
    // One account gives only a few rows, so 4 pixels above the bottom lies below the last of them.
    EXPECT_EQ(At(Tree, QPoint(Tree->width() / 2, Tree->height() - 4)), ToQColor(Settings->Colors.Sidebar))
        << Theme << ": below the last folder";
    QWidget* Band = F.findChild<QWidget*>("FSideBottom");
    ASSERT_NE(Band, nullptr);
    EXPECT_EQ(At(Band, QPoint(Band->width() - 4, Band->height() / 2)), ToQColor(Settings->Colors.Sidebar))
        << Theme << ": the sidebar's band";
    // Read from the palette and not from the picture, as a list without messages has no reason to
    // show its bar.
    const QColor Groove = F.findChild<QListView*>("FList")->verticalScrollBar()->palette().color(QPalette::Window);
    if (std::string(Theme) == "Licht")
      EXPECT_NE(Groove, ToQColor(ThemePreset("Nachtblauw").Background)) << "the list's scroll bar left dark";
  }
}
