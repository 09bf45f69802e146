// The viewer's rules on plain strings: which body shows, the pages of both renderers, dark
// recolouring, inline parts, links, attachment names and the strip layout.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "TestSupport.h"
#include "uMailView_Body.h"
#include "uSettings.h"

namespace {

// Feeds small messages and HTML fragments to the viewer's functions and compares the strings,
// flags and positions they return; no window is opened. Opts and Msg build the input for the page
// builders, BuildViewHtml and BuildWebPage, while the steps such pages need, such as darkening,
// stripping, blanking and cutting, are also tested alone. Most tests walk a table of input and
// wanted output and print the input on failure. Only the test of unique file names touches the
// disk, in a temporary folder.
TViewOptions Opts() {
  TViewOptions O;
  O.Colors = ThemePreset("Nachtblauw");
  O.FontName = "Noto Sans";
  return O;
}

TMsgFull Msg(const std::string& Text, const std::string& Html) {
  TMsgFull M;
  M.BodyText = Text;
  M.BodyHtml = Html;
  return M;
}

// Counts overlapping finds too, since the search resumes one byte further: "aa" occurs twice in
// "aaa".
size_t Count(const std::string& H, const std::string& S) {
  size_t N = 0;
  for (size_t P = H.find(S); P != std::string::npos; P = H.find(S, P + 1)) ++N;
  return N;
}

}  // namespace

TEST(MailViewBody, HtmlOrPlainRule) {
  struct {
    const char* Text;
    const char* Html;
    bool PreferHtml;
    bool Plain;
  } Cases[] = {
      {"Hallo", "", true, true},
      {"", "<p>Hi</p>", true, false},
      {"Hallo", "<p>Hi</p>", true, false},
      {"Hallo", "<p>Hi</p>", false, true},           // a different text part wins without PreferHtml
      {"   \r\n", "<p>Hi</p>", false, false},         // a blank text part does not count
      {"<p>Hi</p>", "<p>Hi</p>", false, false},       // the same text is no alternative
      {"<html><body>x</body></html>", "", true, false},  // text that is really HTML
  };
  for (const auto& C : Cases) {
    TMsgFull M = Msg(C.Text, C.Html);
    // Must run before the question below: it takes a text part that is really HTML as the HTML
    // body, which is why the last row is not shown as plain.
    AdoptHtmlText(M);
    EXPECT_EQ(ShowsAsPlain(M, C.PreferHtml), C.Plain) << C.Text << " | " << C.Html;
  }
}

// The policy goes before the html tag, but after a doctype if there is one, and the head block
// opens the head. A missing head is added, a fragment gets a whole page around it, a byte order
// mark is dropped, and a header tag is not taken for a head.
TEST(MailViewBody, HeadBlockGoesFirstInEveryDocumentShape) {
  const std::string Pol = "default-src 'none'";
  struct {
    const char* In;
    const char* Want;  // with {P} the policy prefix, {B} the head block
  } Cases[] = {
      {"<html><head><title>t</title></head><body>x</body></html>", "{P}<html><head>{B}<title>t</title></head><body>x</body></html>"},
      {"<html lang=\"nl\"><body>x</body></html>", "{P}<html lang=\"nl\"><head>{B}</head><body>x</body></html>"},
      {"<p>x</p>", "<!DOCTYPE html>{P}<html><head>{B}</head><body><p>x</p></body></html>"},
      {"\xEF\xBB\xBF<html><head></head>x</html>", "{P}<html><head>{B}</head>x</html>"},
      {"<!doctype html>\n<html><HEAD data-x=1>y</html>", "<!doctype html>{P}\n<html><HEAD data-x=1>{B}y</html>"},
      {"<header>a</header><p>b</p>", "<!DOCTYPE html>{P}<html><head>{B}</head><body><header>a</header><p>b</p></body></html>"},
  };
  const std::string Prefix = "<meta charset=\"utf-8\"><meta http-equiv=\"Content-Security-Policy\" content=\"" + Pol + "\">";
  for (const auto& C : Cases) {
    std::string Want = C.Want;
    // Both markers are 3 characters long and must occur in every Want: for a missing one find
    // gives npos, and replace then throws.
    Want.replace(Want.find("{P}"), 3, Prefix);
    Want.replace(Want.find("{B}"), 3, "<style>s</style>");
    EXPECT_EQ(InsertHeadBlock(C.In, "<style>s</style>", Pol), Want) << C.In;
  }
}

TEST(MailViewBody, LightPageWrapsAndMarksTheCharsetOnce) {
  TViewOptions O = Opts();
  // Asks for the page in the sender's own colours, although the theme in O is a dark one.
  O.ShowOriginal = true;
  const std::string H = BuildViewHtml(Msg("", "<html><head><meta charset=\"iso-8859-1\"></head><p>x</p></html>"), O);
  EXPECT_EQ(H.find("iso-8859-1"), std::string::npos);
  EXPECT_EQ(H.rfind("<html><head><meta http-equiv=\"Content-Type\"", 0), 0u) << H;
  EXPECT_EQ(BuildViewHtml(Msg("", "<p>y</p>"), O).rfind("<html><head><meta http-equiv", 0), 0u);
  // The message's own charset is removed and ours stands there once, so the page cannot name two
  // encodings.
  EXPECT_EQ(Count(H, "charset=utf-8"), 1u);

  // A plain text now gets a white page with dark letters. The text is escaped, its line breaks
  // become br tags and its web address becomes a link.
  O.DarkPlainText = false;
  const std::string P = BuildViewHtml(Msg("a < b\nsee https://example.org", ""), O);
  EXPECT_NE(P.find("<body bgcolor=\"#ffffff\" text=\"#202020\" style=\"margin:18px 22px;\">"), std::string::npos) << P;
  EXPECT_NE(P.find("a &lt; b<br>"), std::string::npos);
  EXPECT_NE(P.find("<a href=\"https://example.org\">"), std::string::npos);
  EXPECT_NE(P.find("<font face=\"Noto Sans\">"), std::string::npos);
  // For plain text this switch decides: the theme's colours come back even though ShowOriginal is
  // still on.
  O.DarkPlainText = true;
  const std::string D = BuildViewHtml(Msg("x", ""), O);
  EXPECT_NE(D.find("bgcolor=\"" + ColorToHex(O.Colors.Background) + "\" text=\"" + ColorToHex(O.Colors.Text) + "\" link=\""),
            std::string::npos) << D;
}

// An address that the page would load by itself is emptied when it points to a file or a relative
// path, and its quotes stay as they were. The href of an ordinary link is kept, since it is
// followed only on a click.
TEST(MailViewBody, LightPageKeepsOnlyPartAndWebSources) {
  struct {
    const char* In;
    const char* Want;
  } Cases[] = {
      {"<img src=\"/home/u/.ssh/id.png\">", "<img src=\"\">"},
      {"<img src='file:///etc/x.png'><img src=\"cid:a\"><img src=HTTPS://x.example/p>",
       "<img src=''><img src=\"cid:a\"><img src=HTTPS://x.example/p>"},
      {"<td background=\"../x.png\">", "<td background=\"\">"},
      {"<link rel=stylesheet href=\"/tmp/a.css\"><a href=\"/tmp/b\">b</a>", "<link rel=stylesheet href=\"\"><a href=\"/tmp/b\">b</a>"},
      {"<div style=\"background:url('/x.png')\">", "<div style=\"background:none\">"},
      {"<div style=\"background:url(cid:x)\">", "<div style=\"background:url(cid:x)\">"},
  };
  for (const auto& C : Cases) EXPECT_EQ(KeepOnlyPartAndWebSources(C.In), C.Want) << C.In;
}

TEST(MailViewBody, DarkenReplacesThePagesOwnColours) {
  TThemeColors C = ThemePreset("Nachtblauw");
  const std::string BG = ColorToHex(C.Background), FG = ColorToHex(C.Text), LK = ColorToHex(C.Accent2);
  // Colours in each place they can hide: attributes with double, single or no quotes, an inline
  // style and a style block.
  const std::string H = DarkenHtml("<html><body bgcolor=\"#fff\" text=red><font color='#000'>a</font>"
                                   "<div style=\"color: black; background:#fff url(x.png)\">b</div>"
                                   "<style>p{color:#111}</style></body></html>", C);
  // One piece of each original colour; finding it in the result means that place was skipped.
  for (const char* Gone : {"#fff\"", "text=red", "'#000'", "color: black", "background:#fff", "color:#111"})
    EXPECT_EQ(H.find(Gone), std::string::npos) << Gone << " in " << H;
  // The body gets the theme's colours both as attributes and as an inline style, with the same
  // colour for all three link states.
  EXPECT_NE(H.find("<body bgcolor=\"" + BG + "\" text=\"" + FG + "\" link=\"" + LK + "\" vlink=\"" + LK + "\" alink=\"" + LK +
                   "\" style=\"color:" + FG + ";background-color:" + BG + ";\""), std::string::npos) << H;
  EXPECT_NE(H.find("<html><head><style type=\"text/css\">body, p"), std::string::npos) << H;
  // No body tag: a whole page around the text; a head tag with attributes gets the style too.
  EXPECT_EQ(DarkenHtml("x", C).rfind("<html><head><style", 0), 0u);
  EXPECT_NE(DarkenHtml("<html><head id=h><body>y", C).find("<head id=h><style"), std::string::npos);
}

TEST(MailViewBody, ActiveContentIsStripped) {
  struct {
    const char* In;
    const char* Gone;
  } Cases[] = {
      {"<p>a</p><script>evil()</script><p>b</p>", "evil"},
      {"<SCRIPT src=x></SCRIPT >", "SCRIPT"},
      {"<p>a<script>never closed <img src=x>", "never"},
      {"<img src=x onerror=\"evil()\" onload='evil()'>", "evil"},
      {"<svg onload=evil()><circle/></svg>", "evil"},
      {"<img alt=\"a>b\" onerror=evil()>", "evil"},  // a quoted ">" does not end the tag
      {"<body ONLOAD=evil()>", "evil"},
      {"<meta http-equiv=\"refresh\" content=\"0;url=http://x\">", "refresh"},
      {"<meta charset=\"koi8-r\">", "koi8"},
  };
  // In the third row the script is never closed, so everything after it goes as well. Tag and
  // attribute names match in any letter case, and a handler is found with double, single or no
  // quotes.
  for (const auto& C : Cases) EXPECT_EQ(StripActiveHtml(C.In).find(C.Gone), std::string::npos) << C.In << " -> " << StripActiveHtml(C.In);
  // Markup without active content comes back byte for byte.
  EXPECT_EQ(StripActiveHtml("<p class=\"only\">text <b>kept</b></p>"), "<p class=\"only\">text <b>kept</b></p>");
  // Only the handler and the space before it go; the rest of the tag stays as written.
  EXPECT_EQ(StripActiveHtml("<a href=x onclick=y>z</a>"), "<a href=x>z</a>");
}

// A reference is replaced by a token made from the attachment's place in the array, so the page no
// longer depends on how the sender spelled the id. Ids must match as a whole, or the second one
// here would be taken for the first.
TEST(MailViewBody, CidsNameTheirPartByIndexInAnyLetterCase) {
  TAttachmentArray A(3);
  A[0].ContentID = "img1@Example.COM";
  A[1].ContentID = "img1@example.com.big";  // a longer id that begins like the first
  A[2].ContentID = "tovan-part-0";           // an id that looks like our own token
  const std::string H = RewriteCids(
      "<img src=\"CID:IMG1@example.com\"><img src='cid:img1@example.com.big'><img src=cid:tovan-part-0><img src=cid:other>", A);
  // The third id maps to its own place, 2, although it reads like the token of part 0. An id
  // without an attachment is left alone, and so is the spelling of the cid prefix.
  EXPECT_EQ(H, "<img src=\"CID:" + CidToken(0) + "\"><img src='cid:" + CidToken(1) + "'><img src=cid:" + CidToken(2) +
                   "><img src=cid:other>");
}

TEST(MailViewBody, RemoteReferencesAreBlankedAndCounted) {
  const std::string H = "<img src=\"http://t.example/a.gif\"><img SRC='https://t.example/b'><img src=cid:x>"
                        "<div style=\"background:url( 'http://t.example/c' )\"></div><td background=\"http://t.example/d\">"
                        "<img srcset=\"https://t.example/e 2x\"><link rel=prefetch href=\"http://t.example/f\">"
                        "<style>@import 'https://t.example/g.css';</style>";
  // The letters a to g are the seven: two src, a style url, a background, a srcset, a link and an
  // import. The cid image is part of the mail and does not count.
  EXPECT_EQ(CountRemoteRefs(H), 7);
  const std::string B = BlankRemoteImages(H);
  // Only the address is replaced; the letter case of the attribute and the kind of quotes stay.
  EXPECT_NE(B.find("<img src=\"about:blank\">"), std::string::npos) << B;
  EXPECT_NE(B.find("<img SRC='about:blank'>"), std::string::npos) << B;
  EXPECT_NE(B.find("background:none\""), std::string::npos) << B;
  // A url( that is never closed is taken to run to the end of the text.
  EXPECT_EQ(BlankRemoteImages("a url(http://x.example/never closed"), "a none");
  // An address in running text loads nothing, so it is not counted.
  EXPECT_EQ(CountRemoteRefs("<img src=cid:a><p>http://text.example is no reference</p>"), 0);
}

TEST(MailViewBody, PolicyForbidsScriptsFramesFormsAndBase) {
  const std::string P = ContentPolicy(false);
  // The semicolon after data: in the last entry proves that no further image source follows.
  for (const char* Must : {"default-src 'none'", "script-src 'none'", "frame-src 'none'", "object-src 'none'",
                           "form-action 'none'", "base-uri 'none'", "img-src cid: data:;"})
    EXPECT_NE(P.find(Must), std::string::npos) << Must;
  EXPECT_EQ(P.find("http:"), std::string::npos);
  // Allowing images widens img-src only; scripts stay forbidden.
  EXPECT_NE(ContentPolicy(true).find("img-src cid: data: http: https:"), std::string::npos);
  EXPECT_EQ(ContentPolicy(true).find("script-src 'none'") != std::string::npos, true);
}

// The third argument of BuildWebPage asks for the plain text page, the fourth for the dark one.
// The dark HTML page must start with the policy, have lost its script and have its remote image
// blanked, as images are not allowed until AllowImages is set.
TEST(MailViewBody, WebPageCarriesPolicyAndStyleForEachMode) {
  TViewOptions O = Opts();
  TMsgFull M = Msg("", "<html><body><script>x()</script><img src=\"http://t.example/p.gif\">Hi</body></html>");
  const std::string Dark = BuildWebPage(M, O, false, true);
  EXPECT_EQ(Dark.find("<meta charset=\"utf-8\"><meta http-equiv=\"Content-Security-Policy\""), 0u);
  EXPECT_NE(Dark.find(":root{color-scheme:dark;}"), std::string::npos);
  EXPECT_NE(Dark.find("opacity:0"), std::string::npos);
  EXPECT_EQ(Dark.find("x()"), std::string::npos);
  EXPECT_NE(Dark.find("src=\"about:blank\""), std::string::npos);
  O.AllowImages = true;
  EXPECT_NE(BuildWebPage(M, O, false, false).find("http://t.example/p.gif"), std::string::npos);
  EXPECT_NE(BuildWebPage(M, O, false, false).find("html{background:#ffffff;}"), std::string::npos);
  const std::string Plain = BuildWebPage(Msg("hi", ""), O, true, true);
  // For plain text the theme's background is written straight into the style, where the light HTML
  // page above has white.
  EXPECT_NE(Plain.find("html,body{background:" + ColorToHex(O.Colors.Background) + " !important;}"), std::string::npos);
}

TEST(MailViewBody, HugeAndDeepBodiesAreBounded) {
  // 100000 nested elements around one word, far deeper than a renderer should have to follow.
  std::string Deep;
  for (int I = 0; I < 100000; ++I) Deep += "<div>";
  Deep += "core";
  for (int I = 0; I < 100000; ++I) Deep += "</div>";
  const std::string F = FlattenDeepHtml(Deep, 50);
  // Opening and closing tags are dropped in equal numbers, so the result stays balanced, and the
  // text inside is kept.
  EXPECT_EQ(Count(F, "<div>"), 50u);
  EXPECT_EQ(Count(F, "</div>"), 50u);
  EXPECT_NE(F.find("core"), std::string::npos);
  // The limit of 2 is reached by p and b together. br and img have no end tag and must not count,
  // or img would be the third level here and be dropped.
  EXPECT_EQ(FlattenDeepHtml("<p><b>x</b><br><img src=a></p>", 2), "<p><b>x</b><br><img src=a></p>");

  bool Cut;
  // 5 MiB without a single tag: there is no tag end to go back to, so the cut falls exactly on the
  // limit.
  const std::string Big(5 << 20, 'a');
  EXPECT_EQ(CutBody(Big, MaxWebHtmlBytes, true, Cut).size(), MaxWebHtmlBytes);
  EXPECT_TRUE(Cut);
  // The limit of 13 falls after the c, and the cut goes back to 12, the end of the second p tag.
  EXPECT_EQ(CutBody("<p>ab</p><p>cd", 13, true, Cut), "<p>ab</p><p>");  // at a tag end
  // Each é takes two bytes, so a limit of 3 falls inside the second one and only the first is
  // kept.
  EXPECT_EQ(CutBody("\xC3\xA9\xC3\xA9", 3, false, Cut), "\xC3\xA9");  // never inside a character
  EXPECT_EQ(CutBody("kort", 10, false, Cut), "kort");
  // The flag is written on every call: it was true after the cuts above and is false for a text
  // that fits.
  EXPECT_FALSE(Cut);
}

TEST(MailViewBody, OwnPageAndSalvagedLinks) {
  // Path of the page on show. IsOwnPage compares it in any letter case, ignores what follows a #
  // or ?, and accepts backslashes.
  const std::string Own = "tovanmail/view/bericht12.html";
  struct {
    const char* U;
    bool Own;
  } Pages[] = {
      {"tovan-view://mail/tovanmail/view/bericht12.html", true},
      {"tovan-view://mail/TovanMail/View/Bericht12.html#top", true},
      {"tovan-view://mail/tovanmail/view/bericht12.html?x=1", true},
      {"tovan-view://mail/tovanmail/view/bericht13.html", false},
      {"tovan-view://mail/other/bericht12.html", false},
      {"file:///C:\\Temp\\TovanMail\\view\\bericht12.html", true},
  };
  for (const auto& P : Pages) EXPECT_EQ(IsOwnPage(P.U, Own), P.Own) << P.U;
  // Without a page on show no address is our own.
  EXPECT_FALSE(IsOwnPage("tovan-view://mail/tovanmail/view/bericht12.html", ""));

  struct {
    const char* U;
    const char* Want;
  } Links[] = {
      {"tovan-view://mail/tovanmail/view/www.example.com/path?q=1", "http://www.example.com/path?q=1"},
      {"tovan-view://mail/tovanmail/view/shop.example.org", "http://shop.example.org"},
      {"tovan-view://mail/tovanmail/print/example.nl:8080/x", "http://example.nl:8080/x"},
      {"tovan-view://mail/tovanmail/view/factuur.pdf", ""},
      {"tovan-view://mail/tovanmail/view/index.html?x", ""},
      {"tovan-view://mail/tovanmail/view/plain words", ""},
      {"tovan-view://mail/elsewhere/www.example.com", ""},
  };
  for (const auto& L : Links) EXPECT_EQ(SalvageFileLink(L.U), L.Want) << L.U;
}

TEST(MailViewBody, ClickTargetsAreWebOrMailOnly) {
  struct {
    const char* Href;
    const char* Want;
  } Cases[] = {
      {"https://example.org/a", "https://example.org/a"},
      {"HTTP://example.org", "HTTP://example.org"},
      {"mailto:jan@example.org?subject=x", "mailto:jan@example.org?subject=x"},
      {"//cdn.example.org/x", "https://cdn.example.org/x"},
      {"www.example.org/page", "http://www.example.org/page"},
      {"example.nl:8080/x", "http://example.nl:8080/x"},
      {"jan@example.org", "mailto:jan@example.org"},
      {"javascript:alert(1)", ""},
      {" JaVaScRiPt:alert(1)", ""},
      {"data:text/html,<script>x</script>", ""},
      {"file:///etc/passwd", ""},
      {"tovan-view://mail/x", ""},
      {"smb://host/share", ""},
      {"factuur.pdf", ""},
      {"", ""},
  };
  // An empty result means there is nothing to open. Without a scheme, // becomes https, a host
  // name http and a mail address mailto; a full web or mail address passes unchanged. Leading
  // spaces and mixed case do not hide another scheme.
  for (const auto& C : Cases) EXPECT_EQ(ClickTarget(C.Href), C.Want) << C.Href;
}

// Separators, control characters and direction marks become an underscore, while dots and
// underscores at the start and dots and spaces at the end go. A name with nothing left becomes
// "bijlage".
TEST(MailViewBody, AttachmentNamesBecomeOneCleanComponent) {
  struct {
    std::string In;
    std::string Want;
  } Cases[] = {
      {"rapport.pdf", "rapport.pdf"},
      {"../../.bashrc", "bashrc"},
      {"/etc/passwd", "etc_passwd"},
      {"..", "bijlage"},
      {"", "bijlage"},
      {".hidden", "hidden"},
      {"a\\b:c.txt", "a_b_c.txt"},
      {"tab\there\x01.txt", "tab_here_.txt"},
      {"evil\xE2\x80\xAEgpj.exe", "evil_gpj.exe"},  // a right-to-left override cannot hide the extension
      {"name...pdf", "name.pdf"},
      {"trailing. ", "trailing"},
      {"Overzicht €.xlsx", "Overzicht €.xlsx"},
  };
  for (const auto& C : Cases) EXPECT_EQ(CleanFileName(C.In), C.Want) << C.In;
  const std::string Long = std::string(300, 'x') + ".docx";
  // The limit is 200 bytes and the extension is kept: 195 letters and the 5 bytes of ".docx".
  EXPECT_EQ(CleanFileName(Long), std::string(195, 'x') + ".docx");
  std::string Wide;
  for (int I = 0; I < 150; ++I) Wide += "\xC3\xA9";  // two bytes each
  const std::string W = CleanFileName(Wide + ".txt");
  EXPECT_LE(W.size(), 200u);
  EXPECT_EQ(W.substr(W.size() - 4), ".txt");
  // The part before ".txt" consists of two-byte characters only, so an odd length would mean that
  // one was cut in half.
  EXPECT_EQ((W.size() - 4) % 2, 0u) << "cut on a character boundary";
}

TEST(MailViewBody, UniqueNamesNeverReplaceAFile) {
  TTempDir D;
  // A free name is returned as it is; numbers start at 2, and only when the name is taken.
  EXPECT_EQ(UniqueFileIn(D.Path(), "a.txt"), D.File("a.txt"));
  WriteFile(D.File("a.txt"), "1");
  WriteFile(D.File("a (2).txt"), "2");
  // Both a.txt and "a (2).txt" exist, so the number goes up to 3. It stands before the extension,
  // or at the end when there is none.
  EXPECT_EQ(UniqueFileIn(D.Path(), "a.txt"), D.File("a (3).txt"));
  WriteFile(D.File("noext"), "1");
  EXPECT_EQ(UniqueFileIn(D.Path(), "noext"), D.File("noext (2)"));
  // The target does not exist, so a test that follows the link would call the name free, and
  // writing to it would then create the target.
  ASSERT_EQ(symlink("/nonexistent", D.File("link.txt").c_str()), 0);
  EXPECT_EQ(UniqueFileIn(D.Path(), "link.txt"), D.File("link (2).txt"));  // a dangling link counts as taken
}

TEST(MailViewBody, LaunchableByNameTypeOrContent) {
  struct {
    const char* Name;
    const char* Type;
    // The ELF row writes its first byte as a separate literal, because the E after it is a hex
    // digit and would be read as part of the escape.
    std::string Data;
    bool Want;
  } Cases[] = {
      {"foto.jpg", "image/jpeg", "\xFF\xD8\xFF", false},
      {"rapport.pdf", "application/pdf", "%PDF-1.4", false},
      {"setup.sh", "text/plain", "echo", true},
      {"start.desktop", "text/plain", "x", true},
      {"PROGRAM.EXE", "application/octet-stream", "", true},
      {"innocent.txt", "text/plain", "#!/bin/sh\nrm -rf ~", true},
      {"innocent.pdf", "application/pdf", std::string("\x7F" "ELF\x02\x01", 6), true},
      {"launcher.txt", "text/plain", "\xEF\xBB\xBF# comment\n\n[Desktop Entry]\nExec=x", true},
      {"notes.txt", "text/plain", "# notes\n[Desktop Entry] is a phrase", false},
      {"file.bin.txt", "application/x-sh", "x", true},
  };
  // One sign is enough: the extension, the declared type or the first bytes. The desktop entry
  // header counts after a byte order mark, comments and blank lines, but only when it fills its
  // line, which is why notes.txt is not launchable.
  for (const auto& C : Cases) EXPECT_EQ(IsLaunchable(C.Name, C.Type, C.Data), C.Want) << C.Name;
}

TEST(MailViewBody, StripWrapsButNeverItsFirstButton) {
  int H = 0;
  auto P = LayoutStrip({100, 100, 100}, 400, H);  // 18+100+8+100+8 = 234; 234+100 = 334 <= 388
  // Buttons start at 18 with gaps of 8, and a row ends 12 before the strip's right edge: 400 - 12
  // = 388.
  ASSERT_EQ(P.size(), 3u);
  EXPECT_EQ(P[2].Left, 234);
  EXPECT_EQ(P[2].Top, 6);
  // Rows are 40 apart, so one row gives a height of 50 and three rows give 130.
  EXPECT_EQ(H, 50);
  P = LayoutStrip({340, 340, 60}, 400, H);
  EXPECT_EQ(P[0].Left, 18);
  EXPECT_EQ(P[1].Left, 18);
  // The first button ends at 358, so the second would start at 366 and end at 706, past 388, and
  // moves down a row.
  EXPECT_EQ(P[1].Top, 46);
  EXPECT_EQ(P[2].Top, 86);  // 18+340+8 = 366; 366 + 60 > 388
  EXPECT_EQ(H, 130);
  // 18 + 340 is far past 88, but moving the first button down would only leave an empty row above
  // it.
  P = LayoutStrip({340}, 100, H);  // wider than the strip, still on the first row
  EXPECT_EQ(P[0].Left, 18);
  EXPECT_EQ(P[0].Top, 6);
  // Without buttons the height is still that of one row.
  LayoutStrip({}, 400, H);
  EXPECT_EQ(H, 50);
}

TEST(MailViewBody, InlineImagesAreFoundInAnyLetterCase) {
  TAttachment A;
  A.ContentID = "Logo@Example";
  EXPECT_TRUE(IsInlineShown(A, "<img src=\"cid:logo@example\">"));
  // The id alone is not enough; it must stand in a cid: reference.
  EXPECT_FALSE(IsInlineShown(A, "<p>Logo@Example</p>"));
  // An empty id would otherwise match the bare cid: below, and the attachment would count as shown
  // in the text.
  A.ContentID.clear();
  EXPECT_FALSE(IsInlineShown(A, "<img src=\"cid:\">"));  // no content id: always listed
}
