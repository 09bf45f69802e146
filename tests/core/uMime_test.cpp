// Tests of the mail text helpers: addresses, HTML and entities, previews, folder names, file types.
#include <gtest/gtest.h>

#include <random>

#include "platform/mime/Mime.h"
#include "platform/regex/Regex.h"
#include "uMime.h"

using Strings = std::vector<std::string>;

// Commas and semicolons both end an item, except inside double quotes or angle brackets. Items
// lose their outer blanks but keep their own quotes, and empty pieces are dropped, so " , ;; a@x
// ," gives the single entry "a@x".
TEST(SplitAddresses, QuotesAndBracketsKeepSeparators) {
  struct {
    const char* In;
    Strings Want;
  } Cases[] = {
      {"\"Doe, John\" <john@x.org>; mary@y.org", {"\"Doe, John\" <john@x.org>", "mary@y.org"}},
      {"a@x, b@y,c@z", {"a@x", "b@y", "c@z"}},
      {" , ;; a@x ,", {"a@x"}},
      {"", {}},
      {"<odd,one@x>, b@y", {"<odd,one@x>", "b@y"}},
      {"Ann <a@x>;Bob <b@y>", {"Ann <a@x>", "Bob <b@y>"}},
  };
  for (const auto& C : Cases) {
    // The list starts with an entry so that a call which appends without clearing first fails,
    // even for the empty input.
    Strings L = {"left over"};
    SplitAddresses(C.In, L);
    EXPECT_EQ(L, C.Want) << C.In;
  }
}

TEST(AddrOnlyNameOnly, ItemForms) {
  struct {
    const char* In;
    const char* Addr;
    const char* Name;
  } Cases[] = {
      {"John Doe <john@x.org>", "john@x.org", "John Doe"},
      {"\"Doe, John\" <john@x.org>", "john@x.org", "Doe, John"},
      {"  john@x.org  ", "john@x.org", ""},
      {"<john@x.org>", "john@x.org", ""},
      {"\"john@x.org\" <JOHN@x.org>", "JOHN@x.org", ""},  // the name is only the address
      {"john@x.org (John Doe)", "john@x.org (John Doe)", "John Doe"},
      // Brackets inside a quoted name are part of the name, never the address.
      {"\"Boss <boss@corp>\" <evil@x>", "evil@x", "Boss <boss@corp>"},
      {"\"Say \\\"hi\\\"\" <a@x>", "a@x", "Say \"hi\""},
      {"=?UTF-8?Q?J=C3=BCrgen?= <j@x>", "j@x", "=?UTF-8?Q?J=C3=BCrgen?="},
      {"Unclosed <a@x", "a@x", "Unclosed"},
  };
  for (const auto& C : Cases) {
    EXPECT_EQ(AddrOnly(C.In), C.Addr) << C.In;
    EXPECT_EQ(NameOnly(C.In), C.Name) << C.In;
  }
}

// A double quote inside the name would end the quoted part early, hence the apostrophes. A name of
// only blanks counts as none and gives the bare address, but a real name keeps its outer blanks.
TEST(FormatAddr, QuotesTheNameAndTurnsInnerQuotesIntoApostrophes) {
  struct {
    const char* Name;
    const char* Addr;
    const char* Want;
  } Cases[] = {
      {"", "a@x", "a@x"},
      {"   ", "a@x", "a@x"},
      {"Ann", "a@x", "\"Ann\" <a@x>"},
      {"Ann \"The Boss\" Lee", "a@x", "\"Ann 'The Boss' Lee\" <a@x>"},
      {" Ann ", "a@x", "\" Ann \" <a@x>"},
  };
  for (const auto& C : Cases) EXPECT_EQ(FormatAddr(C.Name, C.Addr), C.Want) << C.Name;
}

// If "&" were replaced after "<", the "&lt;" just written would be escaped again into "&amp;lt;".
TEST(HtmlEscape, AmpersandFirstApostropheStays) {
  EXPECT_EQ(HtmlEscape("a&b<c>d\"e'f"), "a&amp;b&lt;c&gt;d&quot;e'f");
  EXPECT_EQ(HtmlEscape("&lt;"), "&amp;lt;");
  EXPECT_EQ(HtmlEscape(""), "");
}

// Text produced by decoding must not be decoded a second time: the "&" that comes from "&#38;"
// does not join the following "lt;" into "<". Numbers that are no code point give U+FFFD, among
// them 1114112 (0x110000, one past the last), surrogates, zero and values too large for an
// integer.
TEST(DecodeEntities, NamedNumericAndAmpLast) {
  struct {
    const char* In;
    const char* Want;
  } Cases[] = {
      {"&#233; &#xE9; &#xe9;", "\xC3\xA9 \xC3\xA9 \xC3\xA9"},
      {"&Eacute;", "&Eacute;"},                       // only the listed names, exact case
      {"&eacute;&EACUTE;", "\xC3\xA9&EACUTE;"},
      {"&amp;quot;", "&quot;"},                       // an escaped entity stays an entity
      {"&amp;lt;b&amp;gt;", "&lt;b&gt;"},
      {"&NBSP;&Lt;&GT;&QuOt;&apos;", " <>\"'"},       // these ignore case
      {"&euro;&COPY;", "\xE2\x82\xAC\xC2\xA9"},
      {"&ccedil;&iuml;&ouml;&uuml;&agrave;&egrave;&euml;", "\xC3\xA7\xC3\xAF\xC3\xB6\xC3\xBC\xC3\xA0\xC3\xA8\xC3\xAB"},
      {"&#128512;", "\xF0\x9F\x98\x80"},
      {"&#abc;", " "},                                // digits that are no decimal number
      {"&#x;&#;&#12", "&#x;&#;&#12"},                 // no reference at all
      {"&#X41;", "&#X41;"},                           // only a lower-case x starts a hex reference
      {"&#1114112;&#xD800;&#99999999999999999999;&#0;", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"&#xFFFFFFFFFFFFFF;", "\xEF\xBF\xBD"},
      {"&#38;lt;", "&lt;"},
      {"no entities", "no entities"},
      {"&unknown; & &amp", "&unknown; & &amp"},
  };
  for (const auto& C : Cases) {
    std::string Got = DecodeEntities(C.In);
    EXPECT_EQ(Got, C.Want) << C.In;
    // A surrogate such as U+D800 written out as three plain bytes would be invalid UTF-8, which
    // this catches for each input.
    EXPECT_TRUE(IsValidUtf8(Got)) << C.In;
  }
}

// Closing block tags become line breaks and runs of breaks shrink to two: the "</div>" plus four
// line ends before "y" make five, and one empty line is left. The blank before the first bullet
// goes with the final trim, while the second bullet keeps its own.
TEST(HtmlToText, ElementsDroppedLinesKept) {
  struct {
    const char* In;
    const char* Want;
  } Cases[] = {
      {"<style>p { color: red }</style>", ""},
      {"<html><head><title>T</title></head><body>Hi</body></html>", "Hi"},
      {"<ul><li>one</li><li class=x>two</li></ul>", "\xE2\x80\xA2 one\n \xE2\x80\xA2 two"},
      {"a<br>b<BR/>c<br />d", "a\nb\nc\nd"},
      {"<p>one</p><p>two</p>", "one\ntwo"},
      {"<div>x</div>\r\n\r\n\r\n\r\n<div>y</div>", "x\n\ny"},
      {"x   \t\ny", "x\ny"},
      {"<script type=\"text/javascript\">alert('<b>')</script>kept", "kept"},
      {"<SCRIPT>a</SCRIPT>b<style>c</style>d", "bd"},
      {"A &amp; B &lt;tag&gt;", "A & B <tag>"},
      {"<a href=\"x\">link</a> text", "link text"},
      {"  <b>bold</b>  ", "bold"},
      {"<h2>Title</h2>Body", "Title\nBody"},
  };
  for (const auto& C : Cases) EXPECT_EQ(HtmlToText(C.In), C.Want) << C.In;
}

TEST(HtmlToText, HostileTagSoupEndsQuickly) {
  // Unclosed elements repeated over a megabyte: each would cost a full rescan per start in a
  // backtracking matcher. This must finish at once and still return the text.
  auto Repeat = [](const std::string& Piece) {
    // Pieces are added until the text reaches 1 MiB, so it can run over by less than one piece.
    std::string S;
    while (S.size() < (1u << 20)) S += Piece;
    return S;
  };
  for (const char* Piece : {"<script>x", "<", "<li", "<img src=", "<style x", " \t", "<head>\n"}) {
    std::string H = Repeat(Piece);
    std::string T = HtmlToText(H);
    // This bound suits these pieces but is no general rule: a complete "<li>" is four bytes and
    // its bullet with two blanks is five.
    EXPECT_LE(T.size(), H.size()) << Piece;
    EXPECT_EQ(CountRemoteImages(H), 0) << Piece;
  }
}

// The address is escaped both in the href and in the visible text, so "&" shows as "&amp;" twice.
// Only http and https addresses become links, and a carriage return before a line feed is dropped.
TEST(TextToHtml, EscapesLinksAndBreaks) {
  struct {
    const char* In;
    const char* Want;
  } Cases[] = {
      {"a < b & c", "a &lt; b &amp; c"},
      {"one\r\ntwo\nthree", "one<br>\ntwo<br>\nthree"},
      {"see https://x.org/a?b=1&c=2 now",
       "see <a href=\"https://x.org/a?b=1&amp;c=2\">https://x.org/a?b=1&amp;c=2</a> now"},
      // The bracket or quote around a link belongs to the text, not to the address.
      {"<http://x.org/p>", "&lt;<a href=\"http://x.org/p\">http://x.org/p</a>&gt;"},
      {"\"http://x.org\"", "&quot;<a href=\"http://x.org\">http://x.org</a>&quot;"},
      {"ftp://x.org", "ftp://x.org"},
  };
  for (const auto& C : Cases) EXPECT_EQ(TextToHtml(C.In), C.Want) << C.In;
}

// A doctype, "<html>" or "<body>" is enough by itself, but "<div>" counts only together with its
// closing tag.
TEST(LooksLikeHtml, MarkersAndPairs) {
  struct {
    const char* In;
    bool Want;
  } Cases[] = {
      {"  \r\n<HTML><body>x", true},
      {"<!DOCTYPE html>", true},
      {"text <body> text", true},
      {"<div>a</div>", true},
      {"<div>a", false},
      {"<table><tr><td>x</td></tr></table>", true},
      {"<p>para</p>", true},
      {"<br>line", true},
      {"Hello<br>world", false},  // mentions <br> but begins with a letter
      {"plain text", false},
      {"", false},
  };
  for (const auto& C : Cases) EXPECT_EQ(LooksLikeHtml(C.In), C.Want) << C.In;
  // Only the first 4000 bytes after leading white space count.
  EXPECT_FALSE(LooksLikeHtml(std::string(4000, 'x') + "<html>"));
  // The tag starts at byte 4090 of the whole text but at 3990 once the 100 blanks are skipped, so
  // its six bytes end within the limit.
  EXPECT_TRUE(LooksLikeHtml(std::string(100, ' ') + std::string(3990, 'x') + "<html>"));
}

// The limit is 180 code points, not bytes, and each run of white space, line ends included, counts
// as one blank.
TEST(MakeSnippet, CollapsesAndCutsAtCodePoints) {
  EXPECT_EQ(MakeSnippet(std::string(500, 'a')).size(), 180u);
  EXPECT_EQ(MakeSnippet(" \r\n\t  \n"), "");
  EXPECT_EQ(MakeSnippet("  one\r\n\r\ntwo\t\tthree  "), "one two three");
  std::string Accents;
  for (int I = 0; I < 200; ++I) Accents += "\xC3\xA9";  // é, two bytes each
  std::string S = MakeSnippet(Accents);
  // 200 accents are 400 bytes; the first 180 code points take 360. A cut at 180 bytes would keep
  // only 90 of them.
  EXPECT_EQ(S.size(), 360u);
  EXPECT_TRUE(IsValidUtf8(S));
  // The cut comes after trimming and collapsing, so a kept blank at the end stays.
  std::string Edge = std::string(179, 'a') + "   b";
  // Collapsing leaves 179 letters, one blank and "b", 181 in all, so the cut removes just the "b".
  EXPECT_EQ(MakeSnippet(Edge), std::string(179, 'a') + " ");
}

// Pictures inside the message (cid:) or inside the tag (data:) need no download and are not
// counted. Tag and attribute names ignore case, blanks may surround "=", and the value may have
// either quote or none.
TEST(CountRemoteImages, OnlyHttpSources) {
  struct {
    const char* In;
    int Want;
  } Cases[] = {
      {"<img src=\"cid:logo1\">", 0},
      {"<img src=\"https://x.org/a.png\">", 1},
      {"<IMG alt=x SRC = 'http://x/a'><img src=http://y/b>", 2},
      {"<img src=\"data:image/png;base64,AAAA\">", 0},
      {"no images", 0},
  };
  for (const auto& C : Cases) EXPECT_EQ(CountRemoteImages(C.In), C.Want) << C.In;
}

// The headers are compared as exact text, parameter names included, so renaming a parameter in the
// script fails here too. The script itself is not run.
TEST(LinkifyJS, DefinesTheThreeFunctions) {
  std::string JS = LinkifyJS();
  for (const char* Name : {"function tovanLinkify(root)", "function tovanTrimUrl(u)", "function tovanHref(u)"})
    EXPECT_NE(JS.find(Name), std::string::npos) << Name;
}

// Runs between "&" and "-" hold UTF-16 in a base64 that uses "," for "/". "APw" gives the bits of
// 0x00FC, the u with two dots, and a literal "&" is written "&-".
TEST(ImapUTF7, RfcExamplesAndEdges) {
  struct {
    const char* Utf7;
    const char* Utf8;
  } Both[] = {
      {"&-", "&"},
      {"Entw&APw-rfe", "Entw\xC3\xBC" "rfe"},
      {"~peter/mail/&U,BTFw-/&ZeVnLIqe-", "~peter/mail/\xE5\x8F\xB0\xE5\x8C\x97/\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"},
      {"INBOX.Sent Items", "INBOX.Sent Items"},
      {"&2D3eAA-", "\xF0\x9F\x98\x80"},  // U+1F600: both surrogates in one run
      {"A&-B&AOkA6Q-", "A&B\xC3\xA9\xC3\xA9"},
      {"", ""},
  };
  // Each pair is checked in both directions, so the Utf7 column must hold exactly the form the
  // encoder writes.
  for (const auto& C : Both) {
    EXPECT_EQ(ImapUTF7Decode(C.Utf7), C.Utf8) << C.Utf7;
    EXPECT_EQ(ImapUTF7Encode(C.Utf8), C.Utf7) << C.Utf7;
  }
  // Decoding accepts more than encoding writes.
  EXPECT_EQ(ImapUTF7Decode("&U,BTFw-&ZeVnLIqe-"), "\xE5\x8F\xB0\xE5\x8C\x97\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E");
  EXPECT_EQ(ImapUTF7Decode("&APw"), "\xC3\xBC");       // no closing "-"
  // "2D0" decodes to the unit 0xD83D, the first half of a pair. With no second half it becomes
  // U+FFFD.
  EXPECT_EQ(ImapUTF7Decode("&2D0-"), "\xEF\xBF\xBD");  // a lone surrogate
  // A tab is outside printable ASCII, so it needs a run of its own: 0x0009 is "AAk".
  EXPECT_EQ(ImapUTF7Encode("tab\there"), "tab&AAk-here");
}

// Only the last extension counts, in either case: "a.tar.gz" is looked up as "gz", which has no
// entry and gets the general type, as do names without an extension.
TEST(GuessMime, ByExtension) {
  struct {
    const char* Name;
    const char* Want;
  } Cases[] = {
      {"REPORT.PDF", "application/pdf"}, {"a.jpg", "image/jpeg"}, {"a.JPEG", "image/jpeg"},
      {"a.png", "image/png"},            {"a.gif", "image/gif"},  {"notes.txt", "text/plain"},
      {"p.htm", "text/html"},            {"p.html", "text/html"}, {"x.zip", "application/zip"},
      {"d.docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
      {"s.xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
      {"README", "application/octet-stream"}, {"a.tar.gz", "application/octet-stream"},
      {"", "application/octet-stream"},
  };
  for (const auto& C : Cases) EXPECT_EQ(GuessMime(C.Name), C.Want) << C.Name;
}

// Unknown and missing extensions share the plain page glyph.
TEST(FileGlyph, ByExtension) {
  struct {
    const char* Name;
    const char* Want;
  } Cases[] = {
      {"a.PDF", "\U0001F4D5"},  {"a.bmp", "\U0001F5BC"}, {"a.7z", "\U0001F5DC"}, {"a.odt", "\U0001F4D8"},
      {"a.csv", "\U0001F4D7"},  {"a.wav", "\U0001F3B5"}, {"a.mov", "\U0001F3AC"}, {"a.exe", "\U0001F4C4"},
      {"noext", "\U0001F4C4"},
  };
  for (const auto& C : Cases) EXPECT_EQ(FileGlyph(C.Name), C.Want) << C.Name;
}

// The tag patterns are matched by hand for linear time; on random tag soup they must give what
// the patterns themselves give.
namespace {

// The order of the steps is part of the result. Elements with hidden content go first, while their
// tags can still be found, and the general tag removal comes after breaks and bullets have been
// put in.
std::string HtmlToTextByPatterns(const std::string& H) {
  // "[^>]*" directly after the name lets "<header>" open a "head" element too, and \1 ignores
  // case, so "<style>" is closed by "</STYLE>".
  std::string S = TRegex("(?is)<(head|style|script)[^>]*>.*?</\\1>").Replace(H, "");
  S = TRegex("(?i)<br\\s*/?>").Replace(S, "\n");
  S = TRegex("(?i)</(p|div|tr|h[1-6]|li|blockquote|table)>").Replace(S, "\n");
  S = TRegex("(?i)<li[^>]*>").Replace(S, " \xE2\x80\xA2 ");
  S = TRegex("(?s)<[^>]*>").Replace(S, "");
  // Decoding waits until the tags are gone; otherwise "&lt;b&gt;" would turn into a tag and be
  // removed.
  S = DecodeEntities(S);
  std::string NoCr;
  for (char C : S)
    if (C != '\r') NoCr += C;
  // Carriage returns had to go first, as one between a blank and the line feed would hide the
  // blank from this pattern. Clearing such lines in turn lets "\n \n \n" count as three breaks in
  // the next step.
  S = TRegex("[ \\t]+\\n").Replace(NoCr, "\n");
  S = TRegex("\\n{3,}").Replace(S, "\n\n");
  // The casts in the trimming matter where char is signed: the bytes of "é" would be negative,
  // compare below a blank and be cut off.
  size_t B = 0, E = S.size();
  while (B < E && static_cast<unsigned char>(S[B]) <= ' ') ++B;
  while (E > B && static_cast<unsigned char>(S[E - 1]) <= ' ') --E;
  return S.substr(B, E - B);
}

// Gives 0 to 39 pieces, many of them unfinished tags, so that elements open, nest and close in odd
// ways.
std::string TagSoup(std::mt19937& Rng) {
  static const char* const Pieces[] = {
      "<",     ">",      "<li",      "<LI x>", "</li>", "<style>", "</STYLE>", "<script a>", "</script>",
      "<head", "</head>", "<header>", "<br>",   "<Br />", "</p>",  "x",        " ",          "\t",
      "\n",    "\r\n",   "&amp;",    "&lt;",   "<img ", "src=",   "SRC = '",  "http:",      "https:",
      "\"",    "</div>", "<p>",      "é",      "&#233;"};
  std::string S;
  int N = int(Rng() % 40);
  for (int I = 0; I < N; ++I) S += Pieces[Rng() % std::size(Pieces)];
  return S;
}

}  // namespace

TEST(HtmlToText, GivesWhatItsPatternsGive) {
  // The fixed seed and the plain remainders in TagSoup give the same texts on every run and
  // platform, so a failure can be repeated.
  std::mt19937 Rng(20260101);
  // "[^>]+" is greedy and stops only at ">", so one match can run over a second "<img" when no ">"
  // lies between them. The count follows that.
  const TRegex RemoteImage("(?i)<img[^>]+src\\s*=\\s*[\"']?https?:");
  for (int I = 0; I < 20000; ++I) {
    std::string H = TagSoup(Rng);
    // ASSERT ends the test at the first difference and prints its input, instead of going on
    // through the remaining rounds.
    ASSERT_EQ(HtmlToText(H), HtmlToTextByPatterns(H)) << H;
    ASSERT_EQ(CountRemoteImages(H), int(RemoteImage.Count(H))) << H;
  }
}
