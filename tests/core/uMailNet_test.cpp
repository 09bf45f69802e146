// uMailNet_test.cpp — the transport's text helpers: quoting, UID sets, dates and folder kinds.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "TestSupport.h"
#include "uLang.h"
#include "uMailNet.h"

TEST(MailNetText, QuoteImapEscapesBackslashesThenQuotes) {
  struct { const char* In; const char* Want; } Cases[] = {
      {"INBOX", "\"INBOX\""}, {"Say \"hi\"", "\"Say \\\"hi\\\"\""}, {"a\\b", "\"a\\\\b\""}, {"", "\"\""}};
  // The order matters: were quotes escaped first, the backslash put before each quote would be
  // doubled in the second step and the quote would end the string early. An empty name still gives
  // a pair of quotes.
  for (const auto& C : Cases) EXPECT_EQ(QuoteImap(C.In), C.Want) << C.In;
}

TEST(MailNetText, UidsAreUnsigned32BitAndSetsAreShort) {
  struct { const char* In; bool Ok; uint32_t Want; } Cases[] = {
      {"1", true, 1}, {"4294967295", true, 4294967295u}, {"4294967296", false, 0}, {"2147483648", true, 2147483648u},
      {"0", false, 0}, {"-5", false, 0}, {"", false, 0}, {"12a", false, 0}, {"L12", false, 0}};
  for (const auto& C : Cases) {
    // Valid UIDs run from 1 to 4294967295. Zero, a sign, a letter anywhere and the first value
    // past 32 bits are refused, not cut down to fit.
    uint32_t U = 0;
    EXPECT_EQ(ParseUid(C.In, U), C.Ok) << C.In;
    // The value is compared only after success; what U holds after a refusal is left open.
    if (C.Ok) {
      EXPECT_EQ(U, C.Want) << C.In;
    }
  }
  // The input is unsorted: sorting and joining neighbours turns 3, 4 and 5 into 3:5, while 7 and 9
  // stay single. The last pair sits at the upper limit, where adding one to the highest UID would
  // wrap to 0 in 32 bits.
  EXPECT_EQ(UidSetText({9, 3, 4, 5, 7, 4294967295u, 4294967294u}), "3:5,7,9,4294967294:4294967295");
  EXPECT_EQ(UidSetText({}), "");
  std::vector<std::string> L = {"10", "9", "x", "4294967296"};
  // The arguments are positions in the list. As numbers 10 comes after 9, whereas compared as text
  // it would come before.
  EXPECT_EQ(CompareUidNum(L, 0, 1), 1);
  EXPECT_EQ(CompareUidNum(L, 1, 0), -1);
  // An entry that is no number still equals itself, so a sort gets a consistent answer.
  EXPECT_EQ(CompareUidNum(L, 2, 2), 0);
  EXPECT_EQ(CompareUidNum(L, 3, 0), 1);  // 64-bit: beyond 32 bits still orders
}

TEST(MailNetText, SequenceSetsAndUidListsAreTwoSyntaxes) {
  struct { const char* In; bool Seq, List; } Cases[] = {
      {"1", true, true},         {"3,7,9", true, true},   {"3:5,7", true, false}, {"1:*", true, false},
      {"*", true, false},        {"", false, false},      {"1,,2", false, false}, {"1 2", false, false},
      {"0", false, false},       {"2)", false, false},    {"1:", false, false},   {"4294967296", false, false},
      {"1,2 (FLAGS)", false, false}};
  for (const auto& C : Cases) {
    // A sequence set may hold ranges and the star, a UID list only numbers and commas: "3:5,7"
    // passes the first check and fails the second. Both refuse an empty text, an empty item, zero
    // and anything after the numbers.
    EXPECT_EQ(TImapClient::IsSequenceSet(C.In), C.Seq) << C.In;
    EXPECT_EQ(IsUidList(C.In), C.List) << C.In;
  }
}

TEST(MailNetText, SocketFailuresReadInTheUsersLanguage) {
  const int Codes[] = {seHostNotFound, seTlsHandshake, seTlsCertificate, seClosed,       seLineTooLong,
                       seProtocol,     seNotConnected, seNoEncryption,   seTooLarge,     seBadCredentials,
                       seNoAuthMethod, seBadArgument,  ETIMEDOUT,        ECONNREFUSED,   EHOSTUNREACH, 4242};
  // The language is a global, so it is saved here and put back after the loops. The checks in
  // between are EXPECTs, which do not leave the test early and so cannot skip that.
  const int32_t Saved = CurLangIdx;
  for (int32_t Lang = 0; Lang < 4; ++Lang) {
    CurLangIdx = Lang;
    for (int Code : Codes) {
      const std::string T = SockErrorText(Code);
      EXPECT_FALSE(T.empty()) << Code;
      if (Lang > 0) {
        // Switches to Dutch just long enough to fetch the same message for comparison, then back,
        // so the next code is read in the language under test.
        CurLangIdx = 0;
        EXPECT_NE(T, SockErrorText(Code)) << "untranslated in language " << Lang << ": " << T;
        CurLangIdx = Lang;
      }
    }
  }
  CurLangIdx = Saved;
  // For a code without a message of its own the number has to appear in the text, or the user
  // could not report it.
  EXPECT_NE(SockErrorText(4242).find("4242"), std::string::npos);
}

TEST(MailNetText, ImapDateUsesTheOffsetInForceOnThatDay) {
  TEnvGuard Tz("TZ", "Europe/Amsterdam");
  // The C library takes over a changed TZ for certain only after this call.
  tzset();
  // Early March is still winter time in Amsterdam, one hour ahead of UTC, and July is summer time,
  // two hours ahead. Using today's offset for both would get one of them wrong.
  EXPECT_EQ(ImapDate(EncodeDateTime({2024, 3, 5, 9, 7, 3, 0})), "05-Mar-2024 09:07:03 +0100");
  EXPECT_EQ(ImapDate(EncodeDateTime({2024, 7, 15, 23, 59, 59, 0})), "15-Jul-2024 23:59:59 +0200");
  TEnvGuard Ny("TZ", "America/St_Johns");
  tzset();
  // A negative offset with a half hour: the sign applies to hours and minutes together, so it
  // reads -0330 and not -0430 or -03-30.
  EXPECT_EQ(ImapDate(EncodeDateTime({2023, 12, 1, 0, 0, 0, 0})), "01-Dec-2023 00:00:00 -0330");
}

// A server's INTERNALDATE read back as local time; anything that is not one is 0.
TEST(MailNetText, ImapDatesAreReadInTheLocalZone) {
  TEnvGuard Tz("TZ", "Europe/Amsterdam");
  tzset();
  const std::pair<const char*, TDateTime> Cases[] = {
      {"05-Mar-2024 09:07:03 +0100", EncodeDateTime({2024, 3, 5, 9, 7, 3, 0})},
      {" 5-mar-2024 08:07:03 +0000", EncodeDateTime({2024, 3, 5, 9, 7, 3, 0})},
      {"15-Jul-2024 23:59:59 -0330", EncodeDateTime({2024, 7, 16, 5, 29, 59, 0})},
      {"05-Mar-2024 09:07:03", 0},
      {"05-Mrt-2024 09:07:03 +0100", 0},
      {"32-Mar-2024 09:07:03 +0100", 0},
      {"05-Mar-2024 09:07:03 +0100 trailing", 0},
      {"", 0},
  };
  // The third case traced: 23:59:59 at -0330 is 03:29:59 UTC on the next day, which is 05:29:59 in
  // Amsterdam's summer time. The small tolerance absorbs floating-point rounding.
  for (const auto& [Text, Want] : Cases) EXPECT_NEAR(ImapDateToDateTime(Text), Want, 1e-9) << Text;
  // On this night Amsterdam's clocks go back from 03:00 to 02:00, so 02:30 occurs twice. Whichever
  // offset is written, reading it must give 02:30 again.
  EXPECT_EQ(ImapDateToDateTime(ImapDate(EncodeDateTime({2024, 10, 27, 2, 30, 0, 0}))),
            EncodeDateTime({2024, 10, 27, 2, 30, 0, 0}))
      << "what ImapDate writes reads back";
}

TEST(MailNetText, FolderKinds) {
  TAccount A;
  A.SentFolder = "Archive/Out";
  struct { const char* Flags; const char* Path; TFolderKind Want; } Cases[] = {
      {"\\Trash", "archive/out", fkSent},  // the account's own choice wins over the server's flag
      {"", "INBOX", fkInbox},         {"", "inBox", fkInbox},
      {"\\HasNoChildren \\Sent", "Gesendet", fkSent},
      {"\\Junk", "Werbung", fkSpam}, {"\\Archive", "Alt", fkArchive},
      {"", "INBOX.Sent", fkSent},    {"", "INBOX/Sent", fkSent},
      {"", "Envoy&AOk-s", fkSent},   {"", "Dossiers/Brouillons", fkDrafts},
      {"", "Deleted Items", fkTrash}, {"", "Bulk Mail", fkSpam},
      {"", "Archief", fkArchive},    {"", "Sentimental", fkNormal},
      {"", "Inbox/Projects", fkNormal}};
  // The account's folder is tried first, then the server's flag, then the name. Only the last part
  // of the path counts, and as a whole: "INBOX/Sent" is sent mail, while "Inbox/Projects" and
  // "Sentimental" stay normal.
  for (const auto& C : Cases) EXPECT_EQ(DetectFolderKind(C.Flags, C.Path, A), C.Want) << C.Path;
  A.SentFolder.clear();
  A.DraftsFolder = "Mine";
  A.TrashFolder = "Bin2";
  // Folders chosen in the account match without regard to letter case, even when the name itself
  // says nothing about the kind.
  EXPECT_EQ(DetectFolderKind("", "mine", A), fkDrafts);
  EXPECT_EQ(DetectFolderKind("", "BIN2", A), fkTrash);
}

TEST(MailNetText, ListAnswersKeepDelimiterFlagsAndNameApart) {
  struct {
    std::vector<std::string> Answer;
    std::vector<std::string> Flags;
    const char* Delim;
    const char* Path;
  } Cases[] = {
      {{"* LIST (\\HasNoChildren) \"|\" \"Work|Reports\"", "T1 OK"}, {"\\HasNoChildren"}, "|", "Work|Reports"},
      {{"* LIST (\\A|B \\Sent) \".\" Sent|Items", "T1 OK"}, {"\\A|B", "\\Sent"}, ".", "Sent|Items"},
      {{"* LIST () \"\\\\\" \"a\\\\b\"", "T1 OK"}, {}, "\\", "a\\b"},
      {{"* LIST () \"\\\"\" x", "T1 OK"}, {}, "\"", "x"},
      {{"* LIST (\\Noselect) NIL Public", "T1 OK"}, {"\\Noselect"}, "", "Public"},
      {{"* LIST () \"/\" {6}", std::string("a\r\nb\0c", 6), "", "T1 OK"}, {}, "/", "a\xEF\xBF\xBD\xEF\xBF\xBD" "b\xEF\xBF\xBD" "c"},
      {{"* LIST () \"/\" {3}", " x ", "", "T1 OK"}, {}, "/", " x "},
  };
  // The cases put the bar in flags and names, so no part may be split on it. A number in braces
  // means that the name is the next element of the answer, taken with its blanks; line breaks and
  // NUL in it each become the replacement character. NIL gives an empty delimiter.
  for (const auto& C : Cases) {
    const std::vector<TListEntry> L = ParseListAnswer(C.Answer);
    // Must stop the test when it fails, as the lines below read the first entry.
    ASSERT_EQ(L.size(), 1u) << C.Answer[0];
    EXPECT_EQ(L[0].Flags, C.Flags) << C.Answer[0];
    EXPECT_EQ(L[0].Delim, C.Delim) << C.Answer[0];
    EXPECT_EQ(L[0].Path, C.Path) << C.Answer[0];
  }
  // Lines that are no LIST entry, or not a whole one, give none.
  for (const char* Bad : {"* LIST \\HasNoChildren \"/\" x", "* LIST () \"/\"", "* LIST () \"ab\" x", "* LIST () \"/\" \"open"})
    EXPECT_TRUE(ParseListAnswer({Bad, "T1 OK"}).empty()) << Bad;
  EXPECT_EQ(FolderDisp("Projecten", fkNormal), "Projecten");
  // A special folder shows the name of its kind in the current language and ignores the server's
  // name; a normal one keeps its own.
  EXPECT_EQ(FolderDisp("whatever", fkInbox), "Postvak IN");
}

TEST(MailNetText, ResynchronisationAnswersNameModSeqVanishedAndChangedFlags) {
  struct { const char* Set; bool Ok; uint64_t Count; std::vector<uint32_t> In, Out; } Sets[] = {
      {"3:7,9", true, 6, {3, 5, 7, 9}, {2, 8, 10}},
      {"9,7:3,4", true, 6, {3, 9}, {8}},  // reversed and overlapping ranges are joined
      {"1:4294967295", true, 4294967295ull, {1, 4294967295u}, {}},
      {"", false, 0, {}, {1}}, {"3:*", false, 0, {}, {3}}, {"0:2", false, 0, {}, {1}}, {"1,,2", false, 0, {}, {1}}};
  for (const auto& C : Sets) {
    TUidRanges R;
    EXPECT_EQ(ParseUidRanges(C.Set, R), C.Ok) << C.Set;
    // The count is a 64-bit sum over the joined ranges: "9,7:3,4" becomes 3:7 and 9, so 5 + 1 = 6,
    // with 4 not counted twice. A refused set leaves no ranges, hence 0.
    EXPECT_EQ(UidRangesCount(R), C.Count) << C.Set;
    for (uint32_t U : C.In) EXPECT_TRUE(InUidRanges(R, U)) << C.Set << " " << U;
    for (uint32_t U : C.Out) EXPECT_FALSE(InUidRanges(R, U)) << C.Set << " " << U;
  }
  const std::vector<std::string> Select = {
      "* 4 EXISTS", "* OK [UIDVALIDITY 77] UIDs valid", "* OK [HIGHESTMODSEQ 9000000001] Highest",
      "* VANISHED (EARLIER) 2:3,8", "* 1 FETCH (UID 1 FLAGS (\\Seen) MODSEQ (9000000001))",
      "* VANISHED 11", "T1 OK [READ-WRITE] Select completed"};
  EXPECT_EQ(ParseHighestModSeq(Select), 9000000001);
  // -1 says that the server gave no mod-sequence. The real value above lies beyond 32 bits.
  EXPECT_EQ(ParseHighestModSeq({"* OK [NOMODSEQ] No permanent mod-sequences", "T1 OK"}), -1);
  EXPECT_EQ(ParseHighestModSeq({"* OK [UIDNEXT 5] Predicted", "T1 OK"}), -1);
  TUidRanges Gone;
  ASSERT_TRUE(ParseVanishedAnswer(Select, Gone));
  EXPECT_EQ(Gone, (TUidRanges{{2, 3}, {8, 8}, {11, 11}}));
  // Gone still holds the ranges of the previous call, so this also shows that a failed parse
  // clears them.
  EXPECT_FALSE(ParseVanishedAnswer({"* VANISHED (EARLIER) 2:x", "* VANISHED 4", "T1 OK"}, Gone));
  EXPECT_TRUE(Gone.empty()) << "one unreadable line: nothing may be taken as gone";
  EXPECT_EQ(ParseFlagsAnswer(Select), (std::vector<std::string>{"1=\\Seen"})) << "only FETCH lines carry flags";
  // With QRESYNC enabled an expunge meanwhile comes as VANISHED; the folder's count follows it.
  const TSearchAnswer A = ParseSearchAnswer({"* SEARCH 1 4 5", "* VANISHED 2:3", "T2 OK"}, 5, 100);
  // Of the 5 messages known before, VANISHED 2:3 takes away 2. That leaves 3, as many as the
  // search returned, so the answer is complete.
  EXPECT_EQ(A.Count, 3);
  EXPECT_TRUE(A.Complete);
  // A conditional STORE: what the server left alone, and the mod-sequences of what it changed.
  EXPECT_EQ(ParseModifiedCode("T3 OK [MODIFIED 7,9:10] Conditional store failed"), (TUidRanges{{7, 7}, {9, 10}}));
  EXPECT_EQ(ParseModifiedCode("T3 NO [MODIFIED 2] Some messages were modified"), (TUidRanges{{2, 2}}));
  EXPECT_TRUE(ParseModifiedCode("T3 OK Store completed").empty());
  // An unreadable set gives the same empty result as an answer without the code.
  EXPECT_TRUE(ParseModifiedCode("T3 OK [MODIFIED x] odd").empty());
  // UID and MODSEQ may come in either order within a line; a line without MODSEQ adds no pair.
  EXPECT_EQ(ParseModSeqAnswer({"* 1 FETCH (UID 4 MODSEQ (12))", "* 2 FETCH (MODSEQ (9000000001) UID 5)",
                               "* 3 FETCH (UID 6 FLAGS (\\Seen))", "T3 OK"}),
            (std::vector<std::pair<uint32_t, int64_t>>{{4, 12}, {5, 9000000001}}));
}

TEST(MailNetText, SyncLogStartsAfreshPastTwoMebibytes) {
  TTempDir Home;
  UseIsolatedHome(Home.Path());
  SyncLog("first");
  const std::string File = Home.Path() + "/data/TovanMailPro/sync.log";
  std::string Text = ReadFile(File);
  // A timestamp of 19 characters, the separator of 3, the 5 letters of the message and the line
  // feed.
  ASSERT_EQ(Text.size(), 19u + 3 + 5 + 1) << Text;
  EXPECT_EQ(Text.substr(19), " | first\n");
  // 2 x 1024 x 1024 + 1 bytes, one past the limit.
  WriteFile(File, std::string(2097153, 'x'));
  SyncLog("second");
  // Whatever follows the timestamp must be this one entry, so nothing of the old content may
  // remain.
  EXPECT_EQ(ReadFile(File).substr(19), " | second\n");
}
