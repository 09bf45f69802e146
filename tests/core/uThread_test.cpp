// Tests of conversations: the threading rules on a table of cases, in memory and in the store.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "TestSupport.h"
#include "uDB.h"
#include "uThread.h"

namespace {

// Checks which messages end up in one conversation by running one table of cases twice: through
// ThreadAll on plain records, and through a mail store that threads messages as they are inserted.
// Both paths yield a conversation id per message, and Groups turns those ids into sets of names,
// so the value of an id doesn't decide a result. The store tests share a fixture that gives each
// test its own database with two accounts. They add conversations across folders and accounts, an
// older store threaded in steps, and the grouped list with its cards.
struct TCaseMsg {
  std::string Name, MessageID, InReplyTo, References, Subject;
};
struct TCase {
  std::string What;
  std::vector<TCaseMsg> Messages;  // in arrival order
  std::vector<std::set<std::string>> Conversations;  // by message name
};

std::string Id(const std::string& N) { return "<" + N + "@example.org>"; }
std::string Refs(std::initializer_list<const char*> Names) {
  std::string S;
  for (const char* N : Names) S += (S.empty() ? "" : " ") + Id(N);
  return S;
}

// Each message answers the one before it and refers to all earlier ones: in Chain(3), c2 has
// In-Reply-To c1 and References c0 c1. The first message has neither.
std::vector<TCaseMsg> Chain(int Depth) {
  std::vector<TCaseMsg> L;
  std::string References;
  for (int I = 0; I < Depth; ++I) {
    const std::string N = "c" + std::to_string(I);
    L.push_back({N, Id(N), I ? Id("c" + std::to_string(I - 1)) : "", References, "Re: deep"});
    // Extended only after the message is stored, so no message refers to itself. At depth 1000 the
    // last header has grown to about 19 KB.
    References += (References.empty() ? "" : " ") + Id(N);
  }
  return L;
}

std::vector<TCase> Cases() {
  std::vector<TCase> C = {
      {"a reply before its parent",
       {{"b", Id("b"), Id("a"), Refs({"a"}), "Re: offerte"}, {"a", Id("a"), "", "", "offerte"}},
       {{"a", "b"}}},
      {"missing middle messages",
       {{"a", Id("a"), "", "", "plan"}, {"d", Id("d"), Id("c"), Refs({"a", "b", "c"}), "Re: plan"}},
       {{"a", "d"}}},
      {"siblings under a missing parent",
       {{"x", Id("x"), Id("p"), Refs({"p"}), "Re: p"}, {"y", Id("y"), Id("p"), Refs({"p"}), "Re: p"}},
       {{"x", "y"}}},
      {"References with a cycle",
       {{"a", Id("a"), "", Refs({"b"}), "loop"},
        {"b", Id("b"), "", Refs({"a"}), "loop"},
        {"c", Id("c"), "", Refs({"c", "a", "b", "a"}), "loop"}},
       {{"a", "b", "c"}}},
      {"two messages with the same Message-ID",
       {{"a", Id("a"), "", "", "same"}, {"a2", Id("a"), "", "", "same"}, {"r", Id("r"), Id("a"), "", "Re: same"}},
       {{"a", "a2", "r"}}},
      {"a reply with only In-Reply-To",
       {{"a", Id("a"), "", "", "vraag"}, {"r", Id("r"), Id("a") + " (sent by you)", "", "antwoord"}},
       {{"a", "r"}}},
      {"a subject changed in the middle stays",
       {{"a", Id("a"), "", "", "lunch"},
        {"b", Id("b"), Id("a"), Refs({"a"}), "Re: lunch"},
        {"c", Id("c"), Id("b"), Refs({"a", "b"}), "Nieuw onderwerp (was: lunch)"},
        {"d", Id("d"), Id("c"), Refs({"a", "b", "c"}), "Re: Nieuw onderwerp"}},
       {{"a", "b", "c", "d"}}},
      {"unrelated messages with the same subject stay apart",
       {{"a", Id("a"), "", "", "Re: offerte"}, {"b", Id("b"), "", "", "Re: offerte"}, {"c", "", "", "", "Re: offerte"}},
       {{"a"}, {"b"}, {"c"}}},
      {"a late parent joins two conversations of its children",
       {{"c1", Id("c1"), Id("p"), "", "Re: x"},
        {"c2", Id("c2"), Id("q"), "", "Re: x"},
        {"q", Id("q"), Id("p"), Refs({"p"}), "Re: x"}},
       {{"c1", "c2", "q"}}},
  };
  // The expectation starts as one empty set, which the next line fills through index 0; without
  // that set there would be nothing to insert into.
  TCase Deep{"a 1000-deep chain", Chain(1000), {{}}};
  for (const TCaseMsg& M : Deep.Messages) Deep.Conversations[0].insert(M.Name);
  C.push_back(Deep);
  // Copied after the names are filled in. Only the messages are reversed, so every reply arrives
  // before its parent, while the expected set of names stays the same.
  TCase Backwards = Deep;
  Backwards.What = "a 1000-deep chain arriving newest first";
  std::reverse(Backwards.Messages.begin(), Backwards.Messages.end());
  C.push_back(Backwards);
  return C;
}

// The conversations as sets of names, from each message's conversation id.
std::set<std::set<std::string>> Groups(const std::vector<TCaseMsg>& Messages, const std::vector<int64_t>& Threads) {
  // Threads runs parallel to Messages: Threads[I] is the conversation of Messages[I]. Both must
  // have the same order and at least as many ids as messages.
  std::map<int64_t, std::set<std::string>> ByThread;
  for (size_t I = 0; I < Messages.size(); ++I) ByThread[Threads[I]].insert(Messages[I].Name);
  std::set<std::set<std::string>> G;
  for (auto& [T, Names] : ByThread) {
    EXPECT_GT(T, 0) << "a conversation of messages has a message's id";
    // Only the names are kept, so two ways of numbering the same grouping compare equal. This
    // relies on names being unique within a case: "a" and "a2" share a Message-ID but not a name.
    G.insert(Names);
  }
  return G;
}

// A set of sets makes the order in which a case lists its conversations irrelevant.
std::set<std::set<std::string>> Expected(const TCase& C) {
  return {C.Conversations.begin(), C.Conversations.end()};
}

TEST(ThreadRules, GroupMessagesInMemory) {
  for (const TCase& C : Cases()) {
    std::vector<TThreadInput> In;
    // The ids count from 1, so they are all above 0, as the check in Groups demands of a
    // conversation id.
    for (size_t I = 0; I < C.Messages.size(); ++I)
      In.push_back({(int64_t)I + 1, C.Messages[I].MessageID, C.Messages[I].InReplyTo, C.Messages[I].References});
    EXPECT_EQ(Groups(C.Messages, ThreadAll(In)), Expected(C)) << C.What;
  }
}

// The members are built in the order declared and destroyed in reverse: File needs Dir and DB
// needs File, and the database is closed before the folder object goes. Reordering them breaks
// both.
class StoreThreadsTest : public ::testing::Test {
protected:
  TTempDir Dir;
  std::string File = Dir.File("tovanmail.db");
  std::unique_ptr<TMailDB> DB = std::make_unique<TMailDB>(File);
  int32_t Acc = 0, Inbox = 0, Sent = 0, Acc2 = 0, Inbox2 = 0;
  // Rises by one with each stored message, so the order of the Store calls is also the order of
  // the dates. The list tests depend on that for "newest".
  double NextDate = 45000;

  void SetUp() override {
    Acc = Account("me@example.org");
    Inbox = Folder(Acc, "INBOX", fkInbox);
    Sent = Folder(Acc, "Sent", fkSent);
    Acc2 = Account("other@example.net");
    Inbox2 = Folder(Acc2, "INBOX", fkInbox);
  }
  // Name and email get the same text, as :p0 is used twice. The id has to be read straight after
  // the insert, before another insert replaces it.
  int32_t Account(const std::string& Email) {
    DB->Exec("INSERT INTO accounts(name, email, enabled) VALUES(:p0, :p0, 1)", {Email});
    return (int32_t)DB->LastID();
  }
  int32_t Folder(int32_t A, const std::string& Path, TFolderKind Kind) {
    DB->Exec("INSERT INTO folders(account_id, path, name, kind, delim) VALUES(:p0, :p1, :p1, :p2, '/')",
             {A, Path, (int32_t)Kind});
    return (int32_t)DB->LastID();
  }
  // The account is looked up from the folder, so a caller can't store a message under an account
  // that doesn't own the folder. The returned id is what the tests pass to ThreadOf.
  int32_t Store(const TCaseMsg& C, int32_t FolderID) {
    TMsgFull M;
    M.Summary.AccountID = (int32_t)DB->Scalar("SELECT account_id FROM folders WHERE id=:p0", {FolderID}, 0);
    M.Summary.FolderID = FolderID;
    // Taken before the date line raises NextDate, so the UID and date of a message show the same
    // number and UIDs don't repeat within a test.
    M.Summary.UID = std::to_string((int)NextDate);
    M.Summary.Date = NextDate++;
    M.Summary.Subject = C.Subject;
    M.MessageID = C.MessageID;
    M.InReplyTo = C.InReplyTo;
    M.References = C.References;
    return DB->InsertMessage(M, "");
  }
  std::vector<int64_t> ThreadsOf(const std::vector<int32_t>& IDs) {
    std::vector<int64_t> T;
    for (int32_t ID : IDs) T.push_back(DB->ThreadOf(ID));
    return T;
  }
};

TEST_F(StoreThreadsTest, InsertThreadsAtOnce) {
  for (const TCase& C : Cases()) {
    DB->Exec("DELETE FROM messages");
    DB->Exec("DELETE FROM thread_nodes");
    std::vector<int32_t> IDs;
    for (const TCaseMsg& M : C.Messages) IDs.push_back(Store(M, Inbox));
    // The ids are read only after the whole case is stored, because a later message can join
    // conversations that were separate until then, as in the late parent case.
    EXPECT_EQ(Groups(C.Messages, ThreadsOf(IDs)), Expected(C)) << C.What;
  }
}

TEST_F(StoreThreadsTest, ConversationSpansFoldersOfOneAccountOnly) {
  const int32_t Question = Store({"q", Id("q"), "", "", "vraag"}, Inbox);
  const int32_t Answer = Store({"a", Id("a"), Id("q"), Refs({"q"}), "Re: vraag"}, Sent);
  // Names the same parent as the answer in Sent, but lies in the other account, so the reference
  // must not link it to the question.
  const int32_t Elsewhere = Store({"o", Id("o"), Id("q"), Refs({"q"}), "Re: vraag"}, Inbox2);
  EXPECT_EQ(DB->ThreadOf(Question), DB->ThreadOf(Answer));
  EXPECT_NE(DB->ThreadOf(Question), DB->ThreadOf(Elsewhere));
  // Moved to the other account, the reply joins that account's conversation.
  DB->MoveMessageToAccount(Answer, Acc2, Inbox2, "");
  EXPECT_EQ(DB->ThreadOf(Answer), DB->ThreadOf(Elsewhere));
  const auto Conv = DB->Conversations(Inbox2);
  ASSERT_EQ(Conv.size(), 1u);
  // The question that both messages refer to isn't listed: it stayed behind in the first account.
  EXPECT_EQ(Conv[0].MessageIDs, (std::vector<std::string>{Id("a"), Id("o")}));
}

TEST_F(StoreThreadsTest, StoreFromBeforeIsThreadedInTheBackground) {
  // Fifty messages in one chain plus one without relatives, so the backlog is 51 and must end as
  // two conversations.
  std::vector<TCaseMsg> Msgs = Chain(50);
  Msgs.push_back({"lone", Id("lone"), "", "", "los"});
  std::vector<int32_t> IDs;
  for (const TCaseMsg& M : Msgs) IDs.push_back(Store(M, Inbox));
  // A store of the previous layout: no thread column, no containers.
  DB->Exec("DROP TABLE thread_nodes");
  // The indexes go first, as SQLite refuses to drop a column that an index still uses.
  DB->Exec("DROP INDEX ix_msg_thread");
  DB->Exec("DROP INDEX ix_msg_folder_thread");
  DB->Exec("ALTER TABLE messages DROP COLUMN thread_id");
  // Marks the file as the older layout, so that opening it again has to bring it up to date.
  DB->Exec("PRAGMA user_version=4");
  DB->Commit();
  // Closes the first connection before the second opens the same file; the assignment alone would
  // open the new one while the old was still alive.
  DB.reset();
  DB = std::make_unique<TMailDB>(File);
  EXPECT_EQ(DB->ThreadBacklogCount(), (int64_t)Msgs.size());
  // A new reply arrives before the backlog is done; the old messages join it later.
  const TCaseMsg LateReply{"late", Id("late"), Id("c49"), "", "Re: deep"};
  const int32_t Late = Store(LateReply, Inbox);
  int Steps = 0;
  while (DB->BuildThreads(8) > 0) ++Steps;
  // With 51 old messages and a limit of 8, one pass can't be enough. The exact number of passes is
  // left open.
  EXPECT_GT(Steps, 1) << "threaded in bounded steps";
  EXPECT_EQ(DB->ThreadBacklogCount(), 0);
  // Appended to both lists at the same position, since Groups pairs ids and messages by index.
  IDs.push_back(Late);
  Msgs.push_back(LateReply);
  std::set<std::string> Chained;
  for (const TCaseMsg& M : Msgs)
    if (M.Name != "lone") Chained.insert(M.Name);
  EXPECT_EQ(Groups(Msgs, ThreadsOf(IDs)), (std::set<std::set<std::string>>{Chained, {"lone"}}));
}


// The grouped list: one row per conversation of the view, its newest message, shown when any of its
// messages matches; the card and the actions take the conversation's messages in the same view.
TEST_F(StoreThreadsTest, GroupedListHasOneRowPerConversationOfTheView) {
  const int32_t Trash = Folder(Acc, "Trash", fkTrash);
  // Dates rise in this order. Q, Sent1, R and Binned form one conversation over three folders, of
  // which only Q and R lie in the inbox; Lone and Old stand alone.
  const int32_t Q = Store({"q", Id("q"), "", "", "offerte dakgoot"}, Inbox);
  const int32_t Lone = Store({"l", Id("l"), "", "", "lunch"}, Inbox);
  const int32_t Sent1 = Store({"s", Id("s"), Id("q"), Refs({"q"}), "Re: offerte dakgoot"}, Sent);
  const int32_t R = Store({"r", Id("r"), Id("s"), Refs({"q", "s"}), "Re: offerte dakgoot"}, Inbox);
  const int32_t Binned = Store({"t", Id("t"), Id("r"), Refs({"q", "s", "r"}), "Re: offerte dakgoot"}, Trash);
  const int32_t Old = Store({"o", Id("o"), "", "", "oud"}, Inbox);
  DB->Exec("UPDATE messages SET thread_id=0 WHERE id=:p0", {Old});  // a store from before, not threaded yet
  // Leaves Q and Old unread in the inbox. R, the row shown for its conversation, is read itself,
  // so an unread mark on that row can only come from Q.
  DB->Exec("UPDATE messages SET is_read=1 WHERE id IN (:p0, :p1)", {R, Lone});
  DB->SetFlagged(Q, true);
  DB->Commit();

  struct TView {
    std::string What, Search;
    TListFilter Filter;
    std::vector<int32_t> Rows;
    int32_t Unread;
  };
  for (const TView& V : std::vector<TView>{
           {"every conversation, the newest first", "", lfAll, {Old, R, Lone}, 2},
           {"an older message is unread", "", lfUnread, {Old, R}, 2},
           {"an older message is flagged", "", lfFlagged, {R}, 1},
           {"only the oldest message has the word", "dakgoot", lfAll, {R}, 1},
           {"a word no message has", "nergens", lfAll, {}, 0}}) {
    std::vector<int32_t> Rows;
    // Starts at a value no case expects, so a call that leaves the count untouched fails.
    int32_t Unread = -1;
    DB->GetConversationIDs(Inbox, V.Search, V.Filter, ssFolder, Acc, false, Rows, Unread);
    EXPECT_EQ(Rows, V.Rows) << V.What;
    EXPECT_EQ(Unread, V.Unread) << V.What;
  }

  // All inboxes: each account's inbox grouped on its own.
  const int32_t Other = Store({"x", Id("x"), "", "", "elders"}, Inbox2);
  std::vector<int32_t> All;
  int32_t AllUnread = -1;
  DB->GetConversationIDs(SMART_ALL_INBOX, "", lfAll, ssFolder, Acc, false, All, AllUnread);
  EXPECT_EQ(All, (std::vector<int32_t>{Other, Old, R, Lone}));
  EXPECT_EQ(AllUnread, 3);

  const auto Cards = DB->ConversationCards(Inbox, "", ssFolder, Acc, {Old, R, Lone});
  ASSERT_EQ(Cards.size(), 3u);
  // Old has thread id 0, so its card has no messages, although the list does give it a row.
  EXPECT_TRUE(Cards[0].Messages.empty());
  EXPECT_EQ(Cards[1].Messages, (std::vector<int32_t>{Q, R})) << "the reply in Sent is in another view";
  // Unread and flagged both come from Q, the older message; R is read and has no flag.
  EXPECT_TRUE(Cards[1].Unread);
  EXPECT_TRUE(Cards[1].Flagged);
  EXPECT_EQ(Cards[2].Messages, (std::vector<int32_t>{Lone}));
  EXPECT_FALSE(Cards[2].Unread);
  // The reading pane takes the whole conversation of the account but what lies in the trash.
  EXPECT_EQ(DB->ConversationMessages(R), (std::vector<int32_t>{Q, Sent1, R}));
  // Asked from the message in the trash, the conversation does include it, next to the three found
  // from R.
  EXPECT_EQ(DB->ConversationMessages(Binned), (std::vector<int32_t>{Q, Sent1, R, Binned}));
  EXPECT_EQ(DB->ConversationMessages(Old), (std::vector<int32_t>{Old}));
}

}  // namespace
