// Tests of the address book in the store: adding from mail, ranking, searching and editing.
#include <gtest/gtest.h>

#include <algorithm>

#include "TestSupport.h"
#include "uDB.h"

namespace {

// Every test starts with an empty address book and one account. Dir is declared before DB because
// DB's initializer uses it, and members are destroyed in reverse order, so the store closes before
// the folder object goes.
class ContactsTest : public ::testing::Test {
protected:
  TTempDir Dir;
  TMailDB DB{Dir.File("tovanmail.db")};

  void SetUp() override { DB.Exec("INSERT INTO accounts(name, email) VALUES('me', 'Me@Example.ORG')"); }

  // "name|use_count" of the row for Email, "-" when there is none.
  std::string Row(const std::string& Email) {
    // The comparison is exact, so callers pass the address as it is stored: trimmed and in lower
    // case. A key in another form would give "-" even if the contact exists.
    auto Q = DB.Open("SELECT name, use_count FROM contacts WHERE email=:p0", {Email});
    return Q->Eof() ? "-" : Q->AsText(0) + "|" + std::to_string(Q->AsInt(1));
  }
};

}  // namespace

TEST_F(ContactsTest, AddingFoldsCaseAndKeepsOutWhatIsNotAnAddress) {
  struct {
    const char* Name;
    const char* Email;
    int Weight;
    const char* Key;   // the row to look at afterwards
    const char* Want;  // its "name|use_count"
  } Cases[] = {
      {"Bob", "  Bob@Example.COM ", 0, "bob@example.com", "Bob|0"},
      {"", "BOB@example.com", 1, "bob@example.com", "Bob|1"},
      {"\"Carol Q\"", "carol@example.com", 0, "carol@example.com", "Carol Q|0"},
      {"Dave@Example.com", "dave@example.com", 0, "dave@example.com", "|0"},
      {"\"", "quote@example.com", 0, "quote@example.com", "\"|0"},
      {"x", "@example.com", 1, "@example.com", "-"},
      {"x", "no at sign", 1, "no at sign", "-"},
      {"x", "two words@example.com", 1, "two words@example.com", "-"},
      {"x", "", 1, "", "-"},
      {"Me", "ME@example.org", 1, "me@example.org", "-"},
      {"News", "newsletter@shop.example", 0, "newsletter@shop.example", "-"},
      {"Shop", "no-reply@shop.example", 0, "no-reply@shop.example", "-"},
      {"Shop", "No-Reply@shop.example", 1, "no-reply@shop.example", "Shop|1"},
      {"Shop desk", "no-reply@shop.example", 0, "no-reply@shop.example", "Shop|1"},
  };
  for (const auto& C : Cases) {
    DB.AddContact(C.Name, C.Email, C.Weight);
    EXPECT_EQ(Row(C.Key), C.Want) << C.Name << " " << C.Email;
  }
  // The five are bob, carol, dave, quote and no-reply; the refused cases must not have left a row
  // under some other key either.
  EXPECT_EQ(DB.ContactCount(), 5);
}

// Weight 0 stands for received mail and 1 for sent mail. The weight is added to use_count, and it
// also decides whether a name that is already there may be replaced.
TEST_F(ContactsTest, ReceivedMailNeverOverwritesAGivenNameButSentMailRefreshesIt) {
  DB.AddContact("", "ann@example.com", 0);
  EXPECT_EQ(Row("ann@example.com"), "|0");
  DB.AddContact("Ann", "ann@example.com", 0);
  EXPECT_EQ(Row("ann@example.com"), "Ann|0") << "an empty name is filled";
  DB.AddContact("Annie Spam", "ann@example.com", 0);
  EXPECT_EQ(Row("ann@example.com"), "Ann|0");
  DB.AddContact("Ann Smith", "ann@example.com", 1);
  EXPECT_EQ(Row("ann@example.com"), "Ann Smith|1");
  DB.AddContact("", "ann@example.com", 1);
  EXPECT_EQ(Row("ann@example.com"), "Ann Smith|2") << "an empty name never clears one";
}

TEST(ContactsAutomated, AddressPatterns) {
  struct {
    const char* E;
    bool Want;
  } Cases[] = {
      {"noreply@x.com", true},        {"x-no-reply@x.com", true},       {"no_reply@x.com", true},
      {"donotreply@x.com", true},     {"do-not-reply@x.com", true},     {"mailer-daemon@x.com", true},
      {"bounces+42@x.com", true},     {"notifications@github.com", true}, {"newsletter@x.com", true},
      {"postmaster@x.com", true},     {"me@postmaster.org", false},     {"ann@example.com", false},
      {"reply@x.com", false},         {"news@x.com", false},
  };
  for (const auto& C : Cases) EXPECT_EQ(TMailDB::IsAutomatedAddress(C.E), C.Want) << C.E;
}

TEST_F(ContactsTest, SearchRanksByUseAndFormatsEntries) {
  for (int I = 0; I < 50; ++I) {
    const std::string E = "user" + std::to_string(I) + "@team.example";
    DB.AddContact(I % 2 ? "Team Member " + std::to_string(I) : "", E, 0);
    for (int K = 0; K < I % 13; ++K) DB.AddContact("", E, 1);
  }
  DB.AddContact("Stranger", "someone@else.example", 1);
  // The list starts with an entry of its own to show that a search replaces the contents and does
  // not append to them.
  std::vector<std::string> L{"stale"};
  DB.SearchContacts("  team ", L, 10);
  ASSERT_EQ(L.size(), 10u);
  // The highest counts are 12 (I = 12, 25, 38), then 11 (11, 24, 37), then 10 (10, 23, 36).
  std::vector<std::string> Top(L.begin(), L.begin() + 3);
  // The three leaders have the same count, so their order among themselves is not tested. Sorting
  // puts the quoted entry first, as a quote mark comes before letters.
  std::sort(Top.begin(), Top.end());
  EXPECT_EQ(Top, (std::vector<std::string>{"\"Team Member 25\" <user25@team.example>", "user12@team.example",
                                           "user38@team.example"}));
  for (const auto& E : L) EXPECT_EQ(E.find("else"), std::string::npos);

  DB.SearchContacts("STRANGER", L, 10);
  EXPECT_EQ(L, (std::vector<std::string>{"\"Stranger\" <someone@else.example>"}));
  // One character fits the underscore, so user0 to user9 match and user10 does not: ten results,
  // though the limit is 20.
  DB.SearchContacts("user_@", L, 20);  // the underscore is a wildcard here
  EXPECT_EQ(L.size(), 10u);
  // L still holds ten entries here; a limit of 0 must empty it.
  DB.SearchContacts("team", L, 0);
  EXPECT_TRUE(L.empty());
}

TEST_F(ContactsTest, ListingAndEditing) {
  DB.AddContact("beta", "b@example.com", 0);
  DB.AddContact("", "Alpha@example.com", 0);
  DB.AddContact("Gamma", "g@example.com", 1);
  // Joins the contacts in the order the store returns them, showing the address where the name is
  // empty, so one string checks both filter and order.
  auto Names = [&](const std::string& S) {
    std::string R;
    for (const auto& C : DB.GetContacts(S)) R += (C.Name.empty() ? C.Email : C.Name) + ",";
    return R;
  };
  EXPECT_EQ(Names(""), "Gamma,alpha@example.com,beta,");
  EXPECT_EQ(Names(" GAM "), "Gamma,");
  const TContact G = DB.GetContacts("gamma").at(0);
  EXPECT_EQ(G.Email, "g@example.com");
  EXPECT_EQ(G.UseCount, 1);
  EXPECT_GT(G.LastUsed, 40000);

  // A known ID edits that row in place. Name and address are trimmed, the address is put in lower
  // case, and the use count of 1 survives the change.
  DB.SaveContact(G.ID, "  Gamma Ray ", " G.Ray@Example.com ");
  EXPECT_EQ(Row("g.ray@example.com"), "Gamma Ray|1");
  // ID 0 means a new contact, which starts with one use and not with 0.
  DB.SaveContact(0, " New One ", "NEW@example.com");
  EXPECT_EQ(Row("new@example.com"), "New One|1");
  DB.SaveContact(0, "Other name", "new@example.com");
  EXPECT_EQ(Row("new@example.com"), "New One|1") << "a known address stays as it is";
  // The address belongs to beta, so the edit has to fail as a whole; the next check shows that the
  // name "x" was not stored either.
  EXPECT_THROW(DB.SaveContact(G.ID, "x", "b@example.com"), EDatabaseError);
  EXPECT_EQ(Row("g.ray@example.com"), "Gamma Ray|1");
  EXPECT_EQ(DB.ContactCount(), 4);
  DB.DeleteContact(G.ID);
  EXPECT_EQ(Row("g.ray@example.com"), "-");
  EXPECT_EQ(DB.ContactCount(), 3);
}

TEST_F(ContactsTest, ImportFromMailWeighsSentAboveReceivedAndSkipsOtherKinds) {
  DB.Exec("INSERT INTO folders(id, account_id, path, kind) VALUES(1, 1, 'INBOX', 1), (2, 1, 'Sent', 2), "
          "(3, 1, 'Drafts', 3), (4, 1, 'Trash', 4), (5, 1, 'Junk', 5), (6, 1, 'Work', 0)");
  // Writes the row directly, so the import sees just these columns and InsertMessage plays no
  // part.
  auto Msg = [&](int Folder, const std::string& FromName, const std::string& From, const std::string& To,
                 const std::string& Cc) {
    DB.Exec("INSERT INTO messages(folder_id, from_name, from_addr, to_list, cc_list) VALUES(:p0, :p1, :p2, :p3, :p4)",
            {Folder, FromName, From, To, Cc});
  };
  // The comma inside the quoted name must not split the recipient in two. Three sent messages give
  // Pat a count of 3.
  for (int I = 0; I < 3; ++I) Msg(2, "Me", "me@example.org", "\"Pat, Boss\" <Pat@Work.example>", "");
  Msg(2, "Me", "me@example.org", "a@x.example; b@x.example", "\"C\" <c@x.example>");
  for (int I = 0; I < 100; ++I) Msg(1, "Crowd", "crowd@lists.example", "me@example.org", "");
  Msg(6, "Lee, Sam", "q@x.example", "", "");
  Msg(1, "Shop", "noreply@shop.example", "", "");
  Msg(3, "", "", "draft@x.example", "");
  Msg(4, "Old", "trash@x.example", "", "");
  Msg(5, "Spam", "spam@x.example", "", "");
  Msg(99, "Gone", "nofolder@x.example", "", "");
  Msg(1, "", "", "", "");
  Msg(1, "Me", "ME@example.org", "", "");

  // The six are pat, a, b, c, crowd and q. The folder kinds for drafts, trash and junk add nobody,
  // nor does a message whose folder has no row.
  EXPECT_EQ(DB.ImportContactsFromMail(), 6);
  EXPECT_EQ(Row("pat@work.example"), "Pat, Boss|3");
  EXPECT_EQ(Row("a@x.example"), "|1");
  EXPECT_EQ(Row("c@x.example"), "C|1");
  EXPECT_EQ(Row("crowd@lists.example"), "Crowd|0");
  EXPECT_EQ(Row("q@x.example"), "Lee, Sam|0");
  for (const char* E : {"noreply@shop.example", "draft@x.example", "trash@x.example", "spam@x.example",
                        "nofolder@x.example", "me@example.org"})
    EXPECT_EQ(Row(E), "-") << E;
  std::vector<std::string> L;
  // With room for two, Pat with three sent messages comes before Crowd, whose hundred received
  // ones each add 0.
  DB.SearchContacts("example", L, 2);
  EXPECT_EQ(L.at(0), "\"Pat, Boss\" <pat@work.example>");
  // The result counts new contacts, not updates. The weights are added again on a second run, so
  // Pat goes from 3 to 6.
  EXPECT_EQ(DB.ImportContactsFromMail(), 0) << "nothing new the second time";
  EXPECT_EQ(Row("pat@work.example"), "Pat, Boss|6");
}
