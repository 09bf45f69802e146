// The message list with "Gesprekken groeperen" on: one card per conversation of the folder, its
// newest message with a count, unread and flagged while any message is, the tabs and the search
// finding a conversation through any of its messages. With TOVAN_SHOTS_DIR set, the window is saved
// as pictures (light and dark, Dutch and English).
#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include "UiTestSupport.h"
#include "uConversationView.h"
#include "uLang.h"
#include "uMain.h"
#include "uMain_List.h"
#include "uSettings.h"
#include "uTheme.h"
#include "LangGuard.h"

namespace {

class ConversationListTest : public ::testing::Test {
protected:
  TUiStore Store;
  TMailDB& DB = *Store.DB;
  int32_t Acc = 0, Inbox = 0, Sent = 0;
  std::map<std::string, int32_t> Ids;  // by Message-ID's local part

  void SetUp() override {
    TAccount A;
    A.Name = "Werk";
    A.Email = "piet@example.org";
    A.Enabled = true;
    DB.SaveAccount(A);
    Acc = A.ID;
    Inbox = DB.FolderByKind(Acc, fkInbox);
    Sent = DB.EnsureFolder(Acc, "Sent", "Sent", fkSent, "/");
    // The tuin conversation: read, its first message flagged, a reply in Sent, its subject changed by
    // the last reply. The vergadering conversation: its first message unread. Klaus alone.
    Add("t1", "", Inbox, "Anna de Vries", "Offerte voor de tuin", 5, true, true);
    Add("t2", "t1", Sent, "Piet", "Re: Offerte voor de tuin", 4, true, false);
    Add("v1", "", Inbox, "Jan Bakker", "Vergadering donderdag", 3, false, false);
    Add("k1", "", Inbox, "Klaus Weber", "Rechnung März", 2, true, false);
    Add("t3", "t2", Inbox, "Bram Smit", "Prijs klopt niet", 1, true, false);
    Add("v2", "v1", Inbox, "Sophie Martin", "Re: Vergadering donderdag", 0.5, true, false);
    for (int I = 0; I < 6; ++I)  // single messages below, for a full window
      Add("s" + std::to_string(I), "", Inbox, "Team Tovan", "Nieuwsbrief " + std::to_string(I + 1), 6 + I, true, false);
    DB.Commit();
  }
  void Add(const std::string& Name, const std::string& Parent, int32_t Folder, const std::string& From,
           const std::string& Subject, double DaysAgo, bool Read, bool Flagged) {
    TMsgFull M;
    M.Summary.AccountID = Acc;
    M.Summary.FolderID = Folder;
    M.Summary.UID = "L" + Name;
    M.Summary.Subject = Subject;
    M.Summary.FromName = From;
    M.Summary.FromAddr = Name + "@example.org";
    M.Summary.ToList = "Piet <piet@example.org>";
    M.Summary.Snippet = "Over " + Subject;
    M.Summary.Date = NowDateTime() - DaysAgo;
    M.Summary.IsRead = Read;
    M.Summary.IsFlagged = Flagged;
    M.MessageID = "<" + Name + "@example.org>";
    if (!Parent.empty()) M.InReplyTo = "<" + Parent + "@example.org>";
    Ids[Name] = DB.InsertMessage(M, "");
  }
  // Shows F on the inbox; the list's controller.
  TMessageList& Open(TMainForm& F) {
    F.resize(1280, 800);
    F.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&F));
    F.SelectFolder(Inbox);
    return *F.findChild<TMsgListView*>("FList")->Controller;
  }
  static void Shot(QWidget& W, const std::string& Name) {
    const char* Dir = getenv("TOVAN_SHOTS_DIR");
    if (!Dir) return;
    QTest::qWait(50);
    W.grab().save(QString::fromStdString(std::string(Dir) + "/" + Name + ".png"));
  }
};

TEST_F(ConversationListTest, OneCardPerConversationThatTabsAndSearchFindThroughAnyMessage) {
  TLangGuard L(LANG_NL);
  EXPECT_FALSE(Settings->GroupConversations) << "off by default";
  Settings->GroupConversations = true;
  TMainForm F;
  TMessageList& C = Open(F);
  TMsgListModel& M = C.Model();
  auto* Count = F.findChild<QLabel*>("FCountLbl");
  ASSERT_EQ(M.Count(), 9);
  EXPECT_EQ(Count->text(), "9 gesprekken  ·  1 ongelezen");

  // The newest message's card, unread while any message is, flagged while any is; the Sent reply is
  // not in this folder's card.
  EXPECT_EQ(M.IdAt(0), Ids["v2"]);
  EXPECT_TRUE(M.IsUnread(0));
  TCardState S = C.CardStateFor(0, *M.At(0), false);
  EXPECT_EQ(S.Messages, 2);
  EXPECT_EQ(S.Participants, "Jan, Sophie");
  EXPECT_EQ(M.IdAt(1), Ids["t3"]);
  EXPECT_TRUE(M.At(1)->IsFlagged);
  EXPECT_EQ(M.MessagesAt(1), (std::vector<int32_t>{Ids["t1"], Ids["t3"]}));
  EXPECT_EQ(C.CardStateFor(2, *M.At(2), false).Messages, 1) << "Klaus alone";
  Shot(F, "conversations-nl");

  struct TTab {
    int Tab;
    std::vector<std::string> Rows;
  };
  for (const TTab& T : std::vector<TTab>{{lfUnread, {"v2"}}, {lfFlagged, {"t3"}}, {lfAll, {}}}) {
    auto* B = new TFlatButton(&F);
    SetItemId(B, T.Tab);
    C.FilterClick(B);
    if (T.Tab == lfAll) {
      EXPECT_EQ(M.Count(), 9);
      continue;
    }
    ASSERT_EQ(M.Count(), (int)T.Rows.size()) << "tab " << T.Tab;
    EXPECT_EQ(M.IdAt(0), Ids[T.Rows[0]]) << "tab " << T.Tab;
  }

  // Only the first message has the word; its conversation shows by its newest message of all folders.
  auto* Search = F.findChild<TInputBox*>("FSearch");
  Search->Edit()->setText("tuin");
  QTRY_COMPARE(M.Count(), 1);
  EXPECT_EQ(M.IdAt(0), Ids["t3"]);
  EXPECT_EQ(C.CardStateFor(0, *M.At(0), false).Messages, 3) << "the search reaches the Sent reply too";
  Search->Edit()->clear();
  QTRY_COMPARE(M.Count(), 9);

  // A conversation's row shows the conversation in the pane, oldest first; a row of one message that
  // message alone. Read marks every message of the row.
  C.SelectRow(2);
  EXPECT_FALSE(F.ConversationShown());
  C.SelectRow(1);
  ASSERT_TRUE(F.ConversationShown());
  EXPECT_EQ(F.Conversation()->IndexOf(Ids["t1"]), 0);
  EXPECT_EQ(F.Conversation()->IndexOf(Ids["t2"]), 1) << "the reply in Sent belongs to it";
  EXPECT_EQ(F.Conversation()->IndexOf(Ids["t3"]), 2);
  C.SelectRow(0);
  EXPECT_EQ(C.FShownId, Ids["v2"]);
  C.DoSetRead({0}, true);
  EXPECT_EQ(DB.Scalar("SELECT COUNT(*) FROM messages WHERE is_read=0", {}, -1), 0);
  EXPECT_EQ(Count->text(), "9 gesprekken");

  // Off again: every message of the folder on its own.
  Settings->GroupConversations = false;
  EXPECT_TRUE(C.ApplyGrouping());
  EXPECT_EQ(M.Count(), 11);
  EXPECT_EQ(Count->text(), "11 berichten");
  EXPECT_FALSE(C.ApplyGrouping()) << "nothing changed";
}

TEST_F(ConversationListTest, PicturesInTwoThemesAndLanguages) {
  if (!getenv("TOVAN_SHOTS_DIR")) GTEST_SKIP() << "set TOVAN_SHOTS_DIR to save the pictures";
  Settings->GroupConversations = true;
  for (int32_t Lang : {LANG_NL, LANG_EN}) {
    TLangGuard L(Lang);
    for (const char* Theme : {"Licht", "Nachtblauw"}) {
      UseTheme(Theme);
      for (TListDensity D : {ldNormal, ldCompact}) {
        Settings->Density = D;
        TMainForm F;
        TMessageList& C = Open(F);
        C.ApplyDensity();
        C.SelectRow(1);
        Shot(F, std::string("conversations-") + (D == ldCompact ? "compact-" : "") + LangCodes[Lang] + "-" +
                    (std::string(Theme) == "Licht" ? "light" : "dark"));
      }
    }
  }
  Settings->Density = ldNormal;
}


// A store from before: the list opens at once with every message alone, the status line counts the
// threading in the background, and the grouped list comes back by conversation when it is done.
TEST_F(ConversationListTest, AnOlderStoreIsThreadedInTheBackgroundWithItsProgress) {
  TLangGuard L(LANG_NL);
  for (int I = 0; I < 30; ++I)
    Add("o" + std::to_string(I), "", Inbox, "Archief", "Oud " + std::to_string(I), 30 + I, true, false);
  DB.Exec("UPDATE messages SET thread_id=0");
  DB.Exec("DELETE FROM thread_nodes");
  DB.Commit();
  Settings->GroupConversations = true;
  TMainForm F;
  TMessageList& C = Open(F);
  C.FIndexTimer->stop();  // driven here, a step at a time
  C.StartIndexing();
  C.FIndexTimer->stop();
  EXPECT_EQ(C.Model().Count(), 41) << "every message alone until threaded";
  C.IndexTimer();
  EXPECT_EQ(F.findChild<QLabel*>("FStatusLbl")->text(), "Gesprekken samenstellen: 25 van 42");
  EXPECT_EQ(C.Model().Count(), 41);
  C.IndexTimer();
  EXPECT_EQ(F.findChild<QLabel*>("FStatusLbl")->text(), "Klaar");
  EXPECT_EQ(C.Model().Count(), 39);
}

}  // namespace
