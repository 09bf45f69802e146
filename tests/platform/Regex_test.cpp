// Tests of the regular-expression adapter: syntax the program uses, groups, limits.
#include <gtest/gtest.h>

#include <chrono>

#include "platform/regex/Regex.h"

TEST(Regex, SyntaxTheProgramUses) {
  struct {
    const char* Pattern;
    const char* Subject;
    const char* Replacement;
    const char* Want;
  } Cases[] = {
      {"(?i)<BR>", "a<br>b<Br>c", "|", "a|b|c"},
      {"(?s)<.*?>", "<a\nb>x<c>", "", "x"},
      {"<.*?>", "<a\nb>x<c>", "", "<a\nb>x"},                 // without (?s) "." stops at a line break
      {"(a)(b)?", "ab a", "[$1$2]", "[ab] [a]"},              // an unset group is empty
      {"(?i)<(b|i)>.*?</\\1>", "<b>x</B><i>y</b>", "", "<i>y</b>"},  // back-reference, caseless
      {"\\d+", "no digits", "#", "no digits"},
      {"x*", "ab", "-", "-a-b-"},                            // empty matches advance
      {"\xC3\xA9", "caf\xC3\xA9 \xE9", "e", "cafe \xE9"},     // bytes; invalid UTF-8 is no error
      {".", "\xFF", "?", "?"},
      {"\\$", "a$b", "[$]", "a[$]b"},  // a "$" not before a digit is itself
  };
  for (const auto& C : Cases) EXPECT_EQ(TRegex(C.Pattern).Replace(C.Subject, C.Replacement), C.Want) << C.Pattern;
}

TEST(Regex, MatchesWithGroups) {
  TRegex R("(\\w+)@(\\w+)");
  std::string S = "mail ann@x and bob@y";
  std::vector<std::string> Found;
  R.ForEach(S, [&](const TRegexMatch& M) {
    Found.push_back(M.Group(S, 1) + "/" + M.Group(S, 2));
    return true;
  });
  EXPECT_EQ(Found, (std::vector<std::string>{"ann/x", "bob/y"}));
  EXPECT_EQ(R.Count(S), 2u);
  TRegexMatch M;
  ASSERT_TRUE(R.Find(S, 10, M));
  EXPECT_EQ(M.Pos, 15u);
  EXPECT_FALSE(R.Find(S, S.size() + 1, M));
  EXPECT_EQ(R.ReplaceWith(S, [&](const TRegexMatch& X) { return "<" + X.Group(S, 0) + ">"; }),
            "mail <ann@x> and <bob@y>");
}

TEST(Regex, BadPatternThrows) { EXPECT_THROW(TRegex("(unclosed"), ERegexError); }

TEST(Regex, CatastrophicBacktrackingIsNoMatch) {
  // Exponential in the subject's length without a limit; with it, a prompt "no match".
  TRegex R("^(a+)+$");
  std::string S = std::string(40, 'a') + "b";
  auto Start = std::chrono::steady_clock::now();
  EXPECT_FALSE(R.Matches(S));
  EXPECT_EQ(R.Replace(S, "x"), S);
  EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::seconds(5));
}

TEST(Regex, DeepRecursionIsNoMatch) {
  // Nested groups deep enough to exhaust a stack; the depth limit ends the attempt instead.
  TRegex R("^(\\((?1)*\\))$");
  std::string S = std::string(200000, '(') + std::string(200000, ')');
  EXPECT_FALSE(R.Matches(S));
  EXPECT_TRUE(R.Matches("(()(()))"));
}
