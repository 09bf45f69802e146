// uMain_Conversation_test.cpp — a conversation in the main window's reading pane, from a real
// store threaded by its own engine: order, folded and open messages, clicks and keys, each message's
// commands reaching that message, hostile header text, remote images per message, and a long
// conversation that costs a few reading panes. With TOVAN_SHOTS_DIR set, pictures in two themes
// and two languages.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QListView>
#include <QMenu>
#include <QTest>
#include <QTextBrowser>

#include "MailViewSupport.h"
#include "UiTestSupport.h"
#include "uCompose.h"
#include "uConversationView.h"
#include "uLang.h"
#include "uMailView.h"
#include "uMailView_Header.h"
#include "uMain.h"
#include "LangGuard.h"

namespace {

// One account (IMAP without a server: nothing leaves the machine) with an inbox, sent and trash.
class TConvStore {
public:
  TUiStore S;
  // Folder ids, filled in by the constructor. Add reads a folder of 0 as "the inbox", so 0 can't
  // be passed to mean a folder of its own.
  int32_t Acc = 0, Inbox = 0, Sent = 0, Trash = 0, Drafts = 0;
  TConvStore() {
    TAccount A;
    A.Name = "Werk";
    A.Email = "ik@example.org";
    A.InProto = ipIMAP;
    S.DB->SaveAccount(A);
    // Read after SaveAccount, which puts the new account's id into A; the folders below hang on
    // it.
    Acc = A.ID;
    Inbox = S.DB->EnsureFolder(Acc, "INBOX", "INBOX", fkInbox, "/");
    Drafts = S.DB->EnsureFolder(Acc, "Drafts", "Drafts", fkDrafts, "/");
    Sent = S.DB->EnsureFolder(Acc, "Sent", "Sent", fkSent, "/");
    Trash = S.DB->EnsureFolder(Acc, "Trash", "Trash", fkTrash, "/");
  }
  // Both a message's own id and the replies' references come from here, so the two strings match
  // to the character, which threading by header depends on.
  static std::string MsgId(int N) { return "<m" + std::to_string(N) + "@example.org>"; }
  // Message N of the conversation: a reply to message N-1, a day later.
  int32_t Add(int N, bool Read, int32_t Folder = 0, const std::string& From = "", const std::string& Body = "",
              const std::string& Html = "") {
    TMsgFull M;
    M.Summary.AccountID = Acc;
    // A folder of 0 falls back to the inbox; the tests pass Sent or Drafts to spread one
    // conversation over several folders.
    M.Summary.FolderID = Folder ? Folder : Inbox;
    M.Summary.UID = "L" + std::to_string(N);
    M.Summary.Subject = N == 1 ? "Planning" : "Re: Planning";
    M.Summary.FromName = From.empty() ? "Afzender " + std::to_string(N) : From;
    M.Summary.FromAddr = "a" + std::to_string(N) + "@example.org";
    M.Summary.ToList = "ik@example.org";
    // The date counts in days, so the message number fixes the age: message 3 gets 46003, one day
    // after message 2. "Oldest first" is therefore the same as ascending N, whatever the insert
    // order.
    M.Summary.Date = 46000.0 + N;
    M.Summary.IsRead = Read;
    // The snippet doubles as the plain body below, so a test that passes Body knows both the
    // folded row's line and the opened text.
    M.Summary.Snippet = Body.empty() ? "Bericht nummer " + std::to_string(N) : Body;
    M.MessageID = MsgId(N);
    // Message 1 names no parent and starts the thread. Later ones name just their direct parent: 3
    // points to 2 and 2 to 1, so the store has to follow the chain to join 3 with 1.
    if (N > 1) {
      M.InReplyTo = MsgId(N - 1);
      M.References = MsgId(N - 1);
    }
    M.BodyText = M.Summary.Snippet;
    M.BodyHtml = Html;
    return S.DB->InsertMessage(M, "");
  }
  // The conversation as the store's threading gives it: its message ids, oldest first.
  std::vector<int32_t> Conversation() {
    // Takes the first conversation that has at least two messages. A store with a single message
    // gives an empty list, so a test of that case must use the id that Add returned.
    for (const auto& C : S.DB->Conversations(0))
      if (C.Messages.size() > 1) return C.Messages;
    return {};
  }
  // Asks the store again at every call, so a check sees what a command wrote and not what a row on
  // screen remembers. An id that isn't found makes at(0) throw.
  TMsgSummary Summary(int32_t Id) { return S.DB->GetSummaries({Id}).at(0); }
};

// The main window on the store, shown, with the conversation of the store in its pane.
struct TConvWindow {
  TMainForm F;
  explicit TConvWindow(const std::vector<int32_t>& Ids) {
    F.resize(1300, 860);
    F.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&F));
    // Shown after the window is exposed, so the rows are laid out in a real window before a test
    // clicks or focuses them.
    F.ShowConversation(Ids);
  }
  TConversationView& C() { return *F.Conversation(); }
  // Indexes in ascending order, whatever the order of opening, so a test can compare the whole
  // list at once and also catch a row that should have been folded.
  std::vector<int> OpenRows() {
    std::vector<int> R;
    for (int I = 0; I < C().Count(); ++I)
      if (C().IsOpen(I)) R.push_back(I);
    return R;
  }
  void ClickHead(int I) {
    TConversationRow* R = C().Row(I);
    C().ensureWidgetVisible(R->Head());
    QTest::mouseClick(R, Qt::LeftButton, {}, R->Head()->geometry().center());
  }
};

}  // namespace

TEST(Conversation, OldestFirstWithTheNewestUnreadOpen) {
  TLangGuard Lang(LANG_NL);
  struct {
    // Read state of messages 1, 2, 3 and so on; Open is the row index expected. In the first case
    // messages 2 and 3 are unread, the newer of them is message 3, and that is row 2.
    std::vector<bool> Read;
    int Open;
  } Cases[] = {
      {{true, false, false, true}, 2},  // the newest unread, not the newest
      {{true, true, true}, 2},          // all read: the newest
      {{false, true, true}, 0},
      {{true}, 0},
  };
  for (const auto& Case : Cases) {
    TConvStore St;
    std::vector<int32_t> Want;
    // Stored newest first, so the order shown comes from the ids given, not from the insert order.
    for (int N = int(Case.Read.size()); N >= 1; --N) Want.insert(Want.begin(), St.Add(N, Case.Read[size_t(N - 1)]));
    // Conversation() passes over a lone message, so the one-message case uses the id from the
    // insert.
    std::vector<int32_t> Ids = Case.Read.size() > 1 ? St.Conversation() : Want;
    ASSERT_EQ(Ids, Want) << "the store threads the replies into one conversation, oldest first";
    TConvWindow W(Ids);
    ASSERT_TRUE(W.F.ConversationShown());
    ASSERT_EQ(W.C().Count(), int(Ids.size()));
    for (int I = 0; I < W.C().Count(); ++I) {
      EXPECT_EQ(W.C().Row(I)->Summary().ID, Ids[size_t(I)]);
      // Rows count from 0 and messages from 1, so row 0 must show "Afzender 1".
      EXPECT_EQ(W.C().Row(I)->SenderLabel()->text(), QString("Afzender %1").arg(I + 1));
    }
    EXPECT_EQ(W.OpenRows(), std::vector<int>{Case.Open});
    TMailView* V = W.C().ViewAt(Case.Open);
    ASSERT_NE(V, nullptr);
    EXPECT_EQ(V->Msg().Summary.ID, Ids[size_t(Case.Open)]);
    EXPECT_EQ(V->Header()->SenderName()->text(), QString("Afzender %1").arg(Case.Open + 1));
    EXPECT_TRUE(W.C().Row(Case.Open)->SnippetLabel()->text().isEmpty()) << "an open message shows its body instead";
    // With Open above 0, row 0 is folded and has to show its snippet; with Open at 0 it is the
    // open row and there is nothing to compare.
    if (Case.Open > 0) EXPECT_FALSE(W.C().Row(0)->SnippetLabel()->text().isEmpty());
    EXPECT_FALSE(W.F.View()->HasMessage()) << "the single-message pane gave way";
    EXPECT_EQ(W.C().geometry(), W.F.View()->rect()) << "the column covers the reading pane";
  }
}

TEST(Conversation, TheListShowingAMessageTakesThePaneBack) {
  TConvStore St;
  St.Add(1, true);
  St.Add(2, true);
  TConvWindow W(St.Conversation());
  ASSERT_TRUE(W.F.ConversationShown());
  auto* List = W.F.findChild<QListView*>("FList");
  // Without a row the index below would be invalid, no message would be chosen, and the wait would
  // just run out.
  ASSERT_GT(List->model()->rowCount(), 0);
  List->setCurrentIndex(List->model()->index(0, 0));
  ASSERT_TRUE(QTest::qWaitFor([&] { return W.F.View()->HasMessage(); }, 5000));
  EXPECT_FALSE(W.F.ConversationShown());
  EXPECT_EQ(W.C().Count(), 0) << "its rows and reading panes are released";
}

TEST(Conversation, ClicksAndKeysOpenFoldAndWalkTheColumn) {
  TLangGuard Lang(LANG_NL);
  TConvStore St;
  St.Add(1, true);
  St.Add(2, false);
  St.Add(3, true);
  St.Add(4, true);
  const std::vector<int32_t> Ids = St.Conversation();
  // Keeps the settings object that is already there and makes one only when there is none, because
  // MarkReadSeconds is written through this pointer below.
  Settings = Settings ? Settings : new TAppSettings();
  TConvWindow W(Ids);
  // Set after the window has opened row 1 by itself, so the zero delay applies to the clicks that
  // follow. The check after the second click on row 1 does not wait, so the marking has to happen
  // at once.
  Settings->MarkReadSeconds = 0;
  ASSERT_EQ(W.OpenRows(), std::vector<int>{1});

  // A click on a folded line opens it; the user's opening marks it read.
  W.ClickHead(0);
  // Opening a row leaves the others open: row 1, the only unread message, was opened by the window
  // and stays.
  EXPECT_EQ(W.OpenRows(), (std::vector<int>{0, 1}));
  EXPECT_EQ(W.C().ViewAt(0)->Msg().Summary.ID, Ids[0]);
  W.ClickHead(1);
  EXPECT_EQ(W.OpenRows(), std::vector<int>{0}) << "a click on an open message's line folds it";
  // Row 1 was first opened by the window, which is not the user's doing. Folding it and clicking
  // again makes this opening the user's own.
  W.ClickHead(1);
  EXPECT_TRUE(St.Summary(Ids[1]).IsRead) << "opened by the user";
  EXPECT_FALSE(W.C().Row(1)->accessibleName().contains("niet gelezen"));

  // Up and Down walk the rows, Enter and Space open and fold the focused one.
  W.F.activateWindow();
  // A widget has the keyboard focus only in the active window, so every focus check below depends
  // on this wait.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&W.F));
  W.C().FocusRow(0);
  ASSERT_TRUE(W.C().Row(0)->hasFocus()) << W.C().Row(0)->isVisible() << W.C().isVisible() << W.C().Row(0)->isHidden() << W.C().Count() << W.F.ConversationShown() << " " << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none") << " " << (QApplication::activeWindow() == &W.F);
  QTest::keyClick(W.C().Row(0), Qt::Key_Down);
  // Sent to whatever holds the focus instead of to row 1 by name, so the two steps from row 0
  // reach row 2 only if the first one moved the focus.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
  ASSERT_EQ(QApplication::focusWidget(), W.C().Row(2));
  QTest::keyClick(W.C().Row(2), Qt::Key_Return);
  EXPECT_TRUE(W.C().IsOpen(2));
  // Row 2 is open at this point; Down must still go to the next row and not into the opened body.
  QTest::keyClick(W.C().Row(2), Qt::Key_Down);
  QTest::keyClick(W.C().Row(3), Qt::Key_Down);
  EXPECT_EQ(QApplication::focusWidget(), W.C().Row(3)) << "the last row keeps the focus";
  QTest::keyClick(W.C().Row(3), Qt::Key_Space);
  EXPECT_TRUE(W.C().IsOpen(3));
  QTest::keyClick(W.C().Row(3), Qt::Key_Up);
  QTest::keyClick(W.C().Row(2), Qt::Key_Space);
  EXPECT_FALSE(W.C().IsOpen(2));
  // Five openings came before this: row 1 by the window, then rows 0, 1, 2 and 3. The limit holds
  // for panes made, so the reopened row 1 must not cost more than it allows.
  EXPECT_LE(W.C().PanesMade(), TConversationView::MaxOpen);
}

TEST(Conversation, RowsHaveAccessibleNamesInTheUsersLanguage) {
  TConvStore St;
  St.Add(1, true);
  const int32_t Flagged = St.Add(2, false);
  // Add has no parameter for the flag, so it is set on the stored message before the window reads
  // it.
  St.S.DB->SetFlagged(Flagged, true);
  const std::vector<int32_t> Ids = St.Conversation();
  struct {
    int32_t Lang;
    const char *Unread, *Flag, *Column;
  } Cases[] = {{LANG_NL, "niet gelezen", "met vlag", "Gesprek: 2 berichten"},
               {LANG_EN, "unread", "flagged", "Conversation: 2 messages"}};
  for (const auto& C : Cases) {
    // Chosen before the window is made, as the rows build their names while the conversation is
    // being shown.
    TLangGuard Lang(C.Lang);
    TConvWindow W(Ids);
    const QString First = W.C().Row(0)->accessibleName(), Second = W.C().Row(1)->accessibleName();
    EXPECT_TRUE(First.startsWith("Afzender 1, ")) << First.toStdString();
    EXPECT_FALSE(First.contains(C.Unread)) << First.toStdString();
    // Row 1 is the newest unread message and therefore open, yet it still counts as unread: the
    // window's own opening doesn't mark it at once. The second language relies on this too, since
    // both windows share one store.
    EXPECT_TRUE(Second.contains(C.Unread)) << Second.toStdString();
    EXPECT_TRUE(Second.contains(C.Flag)) << Second.toStdString();
    EXPECT_EQ(W.C().Row(0)->accessibleDescription(), "Bericht nummer 1");
    EXPECT_EQ(W.C().accessibleName(), C.Column);
    // The name must also arrive through Qt's accessibility interface, which is what a screen
    // reader asks. Qt owns the interface, so it is not deleted here.
    QAccessibleInterface* A = QAccessible::queryAccessibleInterface(W.C().Row(0));
    ASSERT_NE(A, nullptr);
    EXPECT_EQ(A->text(QAccessible::Name), First);
  }
}

TEST(Conversation, EachMessagesCommandsReachThatMessage) {
  TLangGuard Lang(LANG_NL);
  TConvStore St;
  St.Add(1, true);
  St.Add(2, true, St.Sent, "Ik");  // my reply: in another folder, not in the list
  St.Add(3, true);
  St.Add(4, false);
  St.Add(5, true, St.Drafts, "Ik");  // my answer, not sent yet
  std::vector<int32_t> Ids = St.Conversation();
  ASSERT_EQ(Ids.size(), 5u);
  Settings = Settings ? Settings : new TAppSettings();
  // The deletions below are checked directly after the trigger, so no question may come in
  // between.
  Settings->ConfirmDelete = false;
  TConvWindow W(Ids);
  W.F.HookComposers();
  // Message 4 is the only unread one, so row 3 opens although the draft in row 4 is newer.
  ASSERT_EQ(W.OpenRows(), std::vector<int>{3});

  // The draft's pane offers to edit it; that command opens it in the composer.
  W.C().Open(4, false);
  ASSERT_TRUE(W.C().ViewAt(4)->DraftMode());
  EXPECT_FALSE(W.C().ViewAt(3)->DraftMode());
  W.C().ViewAt(4)->ActionOf(vaEditDraft)->trigger();
  TComposeForm* Draft = nullptr;
  for (QWidget* Top : QApplication::topLevelWidgets())
    if (auto* C = qobject_cast<TComposeForm*>(Top)) Draft = C;
  ASSERT_NE(Draft, nullptr);
  EXPECT_EQ(Draft->Mode(), cmDraft);
  EXPECT_EQ(Draft->DraftID(), Ids[4]);
  // The test deletes the composer itself, at once, so that the search for the reply's composer
  // further on can't find this one. Deleting on close is switched off first, so that the window
  // isn't deleted a second time.
  Draft->setAttribute(Qt::WA_DeleteOnClose, false);
  delete Draft;
  // Folding the draft frees its pane, and the opening of row 2 then has to show an ordinary
  // message without the draft state left over.
  W.C().Fold(4);
  W.C().Open(2, false);
  EXPECT_FALSE(W.C().ViewAt(2)->DraftMode()) << "the pane it leaves serves the next message as it is";
  W.C().Fold(2);
  W.C().RemoveMessage(Ids[4]);
  Ids.pop_back();

  // The open message's own buttons: flag and read act on it alone.
  TMailView* V = W.C().ViewAt(3);
  V->ActionOf(vaFlag)->trigger();
  EXPECT_TRUE(St.Summary(Ids[3]).IsFlagged);
  // This command toggles; message 4 was stored unread, so one trigger makes it read.
  V->ActionOf(vaRead)->trigger();
  EXPECT_TRUE(St.Summary(Ids[3]).IsRead);
  for (int I = 0; I < 3; ++I) EXPECT_FALSE(St.Summary(Ids[size_t(I)]).IsFlagged) << I;
  EXPECT_FALSE(W.C().Row(3)->accessibleName().contains("niet gelezen")) << "the row follows the store";

  // A folded message's menu: the same commands, for that message, also outside the list's folder.
  auto Run = [&](int Row, int Item) {
    // The menu is made without a parent, so the caller owns it and the unique_ptr frees it after
    // the trigger.
    std::unique_ptr<QMenu> M(W.C().RowMenu(Row, nullptr));
    std::vector<QAction*> Items;
    for (QAction* A : M->actions())
      if (!A->isSeparator()) Items.push_back(A);
    // Separators are left out, so Item counts commands only: 1 replies to all, 3 toggles read, 4
    // toggles the flag and 5 deletes. The size is checked before indexing; a failing ASSERT leaves
    // just this lambda, not the test.
    ASSERT_EQ(Items.size(), 6u);
    Items[size_t(Item)]->trigger();
  };
  Run(1, 4);  // flag my reply in the sent folder
  EXPECT_TRUE(St.Summary(Ids[1]).IsFlagged);
  EXPECT_FALSE(St.Summary(Ids[0]).IsFlagged);
  Run(1, 3);  // and mark it unread
  EXPECT_FALSE(St.Summary(Ids[1]).IsRead);
  EXPECT_TRUE(W.C().Row(1)->accessibleName().contains("niet gelezen"));

  // Reply to all of the first message: a composer answering that message.
  Run(0, 1);
  TComposeForm* Reply = nullptr;
  for (QWidget* Top : QApplication::topLevelWidgets())
    if (auto* C = qobject_cast<TComposeForm*>(Top)) Reply = C;
  ASSERT_NE(Reply, nullptr);
  EXPECT_EQ(Reply->Mode(), cmReplyAll);
  // The answer must name message 1, the row whose menu was used, and not the newest message of the
  // conversation.
  EXPECT_EQ(Reply->InReplyTo(), TConvStore::MsgId(1));
  Reply->setAttribute(Qt::WA_DeleteOnClose, false);
  delete Reply;

  // Delete the third: to the trash, out of the column; the others stay where they were.
  Run(2, 5);
  EXPECT_EQ(St.Summary(Ids[2]).FolderID, St.Trash);
  // Four rows were left without the draft, so three remain. Ids is not shortened this time: Ids[3]
  // is still message 4, which now stands in row 2.
  EXPECT_EQ(W.C().Count(), 3);
  EXPECT_EQ(W.C().IndexOf(Ids[2]), -1);
  EXPECT_EQ(St.Summary(Ids[0]).FolderID, St.Inbox);
  EXPECT_EQ(St.Summary(Ids[1]).FolderID, St.Sent);
  EXPECT_TRUE(W.F.ConversationShown());

  // The commands' keys on a focused row act on its message, not on the window's list.
  W.F.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&W.F));
  W.C().FocusRow(0);
  ASSERT_TRUE(W.C().Row(0)->hasFocus());
  QTest::keyClick(W.C().Row(0), Qt::Key_Insert);
  EXPECT_TRUE(St.Summary(Ids[0]).IsFlagged);
  QTest::keyClick(W.C().Row(0), Qt::Key_Q, Qt::ControlModifier);
  // The message was already read: this key sets the state and does not toggle it, unlike the
  // menu's command.
  EXPECT_TRUE(St.Summary(Ids[0]).IsRead) << "Ctrl+Q leaves a read message read";
  QTest::keyClick(W.C().Row(0), Qt::Key_U, Qt::ControlModifier);
  EXPECT_FALSE(St.Summary(Ids[0]).IsRead);
  QTest::keyClick(W.C().Row(0), Qt::Key_Delete);
  EXPECT_EQ(St.Summary(Ids[0]).FolderID, St.Trash);
  EXPECT_EQ(W.C().Count(), 2);
  EXPECT_EQ(St.Summary(Ids[3]).FolderID, St.Inbox) << "the list's messages stay";
  // Row(0) is looked up again after the removal and is now my reply, which moved up from row 1.
  EXPECT_EQ(QApplication::focusWidget(), W.C().Row(0)) << "the focus goes on to the next message";
}

TEST(Conversation, HostileHeaderTextStaysOnePlainLine) {
  TConvStore St;
  St.Add(1, true);
  // Markup, a CR LF with a header-like line after it, a Unicode line separator and a terminal
  // escape: each would show up if the text were taken as anything but plain characters or allowed
  // to break the line.
  const std::string Evil = "<img src=\"http://127.0.0.1:9/x.png\"><b>Baas</b>\r\nBcc: iedereen\u2028\x1b[31m";
  St.Add(2, true, 0, Evil, "<script>alert(1)</script>\n\nregel twee");
  St.Add(3, true);
  TConvWindow W(St.Conversation());
  TConversationRow* Plain = W.C().Row(0);
  // All three messages are read, so the newest is the open one and this row stays folded, with its
  // snippet on show.
  TConversationRow* Bad = W.C().Row(1);
  for (TLabel* L : {Bad->SenderLabel(), Bad->SnippetLabel(), Bad->DateLabel()}) {
    // Set explicitly because a Qt label left on automatic detection renders text that looks like
    // HTML as rich text.
    EXPECT_EQ(L->textFormat(), Qt::PlainText);
    EXPECT_FALSE(L->text().contains('\n') || L->text().contains('\r') || L->text().contains(QChar(0x2028)))
        << L->text().toStdString();
  }
  EXPECT_TRUE(Bad->SenderLabel()->text().startsWith("<img src=")) << "shown as the text it is";
  // The body has an empty line between its two parts; the whole run of line breaks becomes a
  // single space.
  EXPECT_TRUE(Bad->SnippetText().startsWith("<script>alert(1)</script> regel twee"));
  EXPECT_EQ(Bad->Head()->height(), Plain->Head()->height()) << "one line, like any other row";
  EXPECT_FALSE(Bad->accessibleName().contains('\n'));
}

TEST(Conversation, RemoteImagesAreAllowedPerMessageAndNotCarriedOver) {
  TLangGuard Lang(LANG_NL);
  TCountingServer Net;
  TConvStore St;
  Settings = Settings ? Settings : new TAppSettings();
  // The images point at the local counting server, so each request for one shows up in Hits().
  auto Html = [&](const char* Name) { return "<p>foto</p><img src=\"" + Net.Base() + "/" + Name + ".png\">"; };
  St.Add(1, false, 0, "", "een", Html("one"));
  St.Add(2, false, 0, "", "twee", Html("two"));
  St.Add(3, true, 0, "", "drie", Html("three"));
  const std::vector<int32_t> Ids = St.Conversation();
  TConvWindow W(Ids);
  W.F.HookComposers();
  // The window has opened row 1, the newest unread. Opening row 0 as well gives two panes side by
  // side, so that permission in one can be compared with the other.
  W.C().Open(0, false);
  TMailView* First = W.C().ViewAt(0);
  TMailView* Second = W.C().ViewAt(1);
  ASSERT_TRUE(ProcessUntil([&] { return First->BodyReady() && Second->BodyReady(); }, 30000));
  EXPECT_TRUE(First->BannerVisible());
  EXPECT_TRUE(Second->BannerVisible());
  // A ready body doesn't rule out a request that is still on its way; the extra time lets a late
  // one arrive before the count is compared with 0.
  ProcessFor(300);
  EXPECT_EQ(Net.Hits(), 0);

  Second->ShowImagesClick();
  ASSERT_TRUE(ProcessUntil([&] { return Second->BodyReady() && Net.Hits() > 0; }, 30000));
  EXPECT_TRUE(Second->ImagesAllowed());
  EXPECT_FALSE(First->ImagesAllowed()) << "allowed for one message only";
  EXPECT_TRUE(First->BannerVisible());
  EXPECT_TRUE(SourceImagesAllowed(Ids[1])) << "a reply quoting it may show them";
  EXPECT_FALSE(SourceImagesAllowed(Ids[0]));

  // The reading pane that showed them serves the next message blocked again.
  const int Before = Net.Hits();
  W.C().Fold(1);
  W.C().Open(2, true);
  TMailView* Third = W.C().ViewAt(2);
  // An ASSERT, because with a different pane the checks below would say nothing about permission
  // being carried over.
  ASSERT_EQ(Third, Second) << "the pane is reused";
  ASSERT_TRUE(ProcessUntil([&] { return Third->BodyReady(); }, 30000));
  ProcessFor(300);
  EXPECT_FALSE(Third->ImagesAllowed());
  EXPECT_TRUE(Third->BannerVisible());
  EXPECT_EQ(Net.Hits(), Before);
  // Message 2 also loses its permission once its pane has gone to another message.
  EXPECT_FALSE(SourceImagesAllowed(Ids[1]));
}

TEST(Conversation, ALongConversationMakesAFewReadingPanesOnly) {
  TConvStore St;
  // Messages 1 to 189 are read and 190 to 200 unread, so the newest unread is message 200, in row
  // 199.
  for (int N = 1; N <= 200; ++N) St.Add(N, N < 190);
  const std::vector<int32_t> Ids = St.Conversation();
  ASSERT_EQ(Ids.size(), 200u);
  // A short conversation comes first, so that the window has set LoadMessage and it can be wrapped
  // with a counter before the long one is shown.
  TConvWindow W({Ids[0], Ids[1]});
  int Loads = 0;
  // A copy of the loader, taken before it is replaced; the wrapper calls this copy, as calling
  // LoadMessage itself would recurse.
  const auto Load = W.C().LoadMessage;
  W.C().LoadMessage = [&](int32_t Id, TMsgFull& M) {
    ++Loads;
    return Load(Id, M);
  };
  W.F.ShowConversation(Ids);
  ASSERT_EQ(W.C().Count(), 200);
  EXPECT_EQ(Loads, 1) << "only the open message is read whole";
  EXPECT_EQ(W.OpenRows(), std::vector<int>{199});
  // Still one pane: the one made for the two-message conversation is used again.
  EXPECT_EQ(int(W.C().findChildren<TMailView*>().size()), 1);
  // Opening many, one after the other: never more reading panes than the limit.
  for (int I = 0; I < 12; ++I) W.C().Open(I * 15, true);
  EXPECT_EQ(int(W.OpenRows().size()), TConversationView::MaxOpen);
  EXPECT_EQ(int(W.C().findChildren<TMailView*>().size()), TConversationView::MaxOpen);
  EXPECT_EQ(W.C().PanesMade(), TConversationView::MaxOpen);
  // One load for row 199 and one for each of the rows 0, 15, 30 up to 165, none of which was open
  // before: 1 + 12 = 13.
  EXPECT_EQ(Loads, 13);
  // Once the pane shows a single message again, one reading pane waits for the next conversation.
  auto* List = W.F.findChild<QListView*>("FList");
  List->setCurrentIndex(List->model()->index(0, 0));
  ASSERT_TRUE(QTest::qWaitFor([&] { return W.C().findChildren<TMailView*>().size() == 1; }, 5000));
  EXPECT_FALSE(W.F.ConversationShown());
  W.F.ShowConversation(Ids);
  // PanesMade is a running total, not the number alive: all but one pane are gone by now, and the
  // unchanged total shows that no new one was made.
  EXPECT_EQ(W.C().PanesMade(), TConversationView::MaxOpen) << "the waiting one serves";
}

TEST(Conversation, TheCommandsKeysInAnOpenMessagesBodyActOnThatMessage) {
  TConvStore St;
  St.Add(1, true);
  St.Add(2, true);
  const std::vector<int32_t> Ids = St.Conversation();
  TConvWindow W(Ids);
  W.F.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&W.F));
  TMailView* V = W.C().ViewAt(1);
  ASSERT_TRUE(ProcessUntil([&] { return V->BodyReady(); }, 30000));
  // In the web renderer the keys go to an inner widget, the view's focus proxy, so that is the one
  // to focus. It is fetched after the body is ready and checked for null below.
  QWidget* Body = V->UsesLightRenderer() ? static_cast<QWidget*>(V->LightBrowser()) : V->WebBrowser()->View()->focusProxy();
  ASSERT_NE(Body, nullptr);
  Body->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == Body; }, 5000));
  QTest::keyClick(Body, Qt::Key_Insert);
  // Waits for the result, as a key pressed inside the web view need not reach the window's
  // commands before keyClick returns.
  EXPECT_TRUE(QTest::qWaitFor([&] { return St.Summary(Ids[1]).IsFlagged; }, 5000));
  EXPECT_FALSE(St.Summary(Ids[0]).IsFlagged);
}

// With TOVAN_SHOTS_DIR set: the window with a conversation, light and dark, in Dutch and English.
TEST(Conversation, Shots) {
  const char* Dir = getenv("TOVAN_SHOTS_DIR");
  if (!Dir) GTEST_SKIP() << "set TOVAN_SHOTS_DIR to save the pictures";
  // The theme's own name, then the word for it in the file name.
  const std::pair<const char*, const char*> Themes[] = {{"Licht", "light"}, {"Nachtblauw", "dark"}};
  for (const auto& [Theme, ThemeName] : Themes)
    for (int32_t Lang : {LANG_NL, LANG_EN}) {
      TLangGuard G(Lang);
      TConvStore St;
      UseTheme(Theme);
      St.Add(1, true, 0, "Anna de Vries", "Zullen we de planning donderdag bespreken? Ik heb een voorstel klaar.");
      St.Add(2, true, St.Sent, "Ik", "Donderdag past goed, om tien uur?");
      St.Add(3, true, 0, "Anna de Vries", "Tien uur is prima. Ik stuur de agenda nog.");
      const int32_t Flag = St.Add(4, false, 0, "Bram Jansen",
                                  "Ik schuif ook aan. Hier de cijfers van vorige week, zie de tabel.", 
                                  "<p>Ik schuif ook aan.</p><p>Hier de cijfers van vorige week:</p>"
                                  "<table border=1><tr><td>Week</td><td>Omzet</td></tr><tr><td>12</td><td>4 200</td></tr></table>"
                                  "<p>Groet,<br>Bram</p>");
      St.S.DB->SetFlagged(Flag, true);
      St.Add(5, false, 0, "Anna de Vries", "Top, dan zie ik jullie donderdag.");
      TConvWindow W(St.Conversation());
      W.F.ApplyAllTheme(nullptr);
      // The window opens row 4, the newest unread. Row 3 is opened too, so that the picture shows
      // the message with the table.
      W.C().Open(3, false);
      ASSERT_TRUE(ProcessUntil([&] {
        for (int I : W.OpenRows())
          if (!W.C().ViewAt(I)->BodyReady()) return false;
        return true;
      }, 30000));
      ProcessFor(600);
      W.F.activateWindow();
      EXPECT_TRUE(QTest::qWaitForWindowActive(&W.F));
      W.C().FocusRow(1);  // the focus ring on a folded message
      ProcessFor(100);
      // Gives four files, from conversation-light-nl.png to conversation-dark-en.png. The folder
      // has to exist already, as saving does not create it.
      const QString Name = QString("%1/conversation-%2-%3.png").arg(Dir, ThemeName, Lang == LANG_NL ? "nl" : "en");
      EXPECT_TRUE(W.F.grab().save(Name)) << Name.toStdString();
    }
}
