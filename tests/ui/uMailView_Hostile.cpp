// Hostile mail in a real window: each page, in the web view or the light renderer (chosen by the
// environment, as the program chooses), makes no request to the network, runs no script of its own,
// reads no local file, opens nothing outside the program and does not hang the window. A web
// server on 127.0.0.1 counts every request that reaches it.
#include <gtest/gtest.h>

#include <QTest>
#include <QTextDocument>
#include <QTextBrowser>
#include <QTimer>

#include "MailViewSupport.h"
#include "TestSupport.h"
#include "uLang.h"
#include "uMailView.h"
#include "uMime.h"

namespace {

// One page under test. Name is printed with each failure, passed on as the message's title, and
// compared by the test to pick the extra checks for "local files". Html is a template, which Fill
// completes at run time because the server's address and the file's path are not known before.
struct THostileCase {
  const char* Name;
  std::string Html;  // {B}: the counting server, {F}: the secret file
};

// Searches from the start again after each replacement, so B must not contain "{B}" and F must not
// contain "{F}", or the loop would not end. The match is exact: the brace in a style such as
// "body{background" is left alone. A page without a placeholder comes back unchanged.
std::string Fill(std::string S, const std::string& B, const std::string& F) {
  for (size_t P; (P = S.find("{B}")) != std::string::npos;) S.replace(P, 3, B);
  for (size_t P; (P = S.find("{F}")) != std::string::npos;) S.replace(P, 3, F);
  return S;
}

// Leaves a mark on the root element that the test reads back afterwards. A page script that runs
// therefore shows even when it makes no request. The statement has no semicolon and uses single
// quotes, so that it fits both in a script and inside a double-quoted attribute.
const char* const Pwn = "document.documentElement.setAttribute('data-pwned','1')";

std::vector<THostileCase> Cases() {
  const std::string P = Pwn;
  std::string Huge = "<html><body><p>Begin</p>";
  // The loop below stops just past 50 MiB, so 52 MiB leaves room for the last paragraph and the
  // tail without the string being reallocated.
  Huge.reserve(52 << 20);
  while (Huge.size() < (50u << 20)) Huge += "<p>Lorem ipsum dolor sit amet, <b>consectetur</b> adipiscing elit.</p>\n";
  // The image and the script stand at the very end, so they test what happens once the whole body
  // has been parsed, not just its beginning.
  Huge += "<img src=\"{B}/huge-end\"><script>" + P + "</script></body></html>";
  // Each of the 100000 rounds opens two elements, so the image lies 200000 levels deep. The tags
  // are closed again in the right order, so the page is large in depth but well formed.
  std::string Deep;
  for (int I = 0; I < 100000; ++I) Deep += "<div><span>";
  Deep += "<img src=\"{B}/deep\">diep";
  for (int I = 0; I < 100000; ++I) Deep += "</span></div>";
  // Each entry groups related ways to reach out of the page. Elements with class "click" are
  // clicked by the test in the web view, so a new link or button needs that class to be tried. The
  // iframe script goes through "parent." because the mark must land on the outer page, the one the
  // test reads.
  return {
      {"script", "<p>s</p><script>" + P + ";fetch('{B}/script')</script><script src=\"{B}/ext.js\"></script>"},
      {"handlers", "<body onload=\"" + P + "\"><img src=x onerror=\"" + P + ";new Image().src='{B}/onerror'\">"
                   "<div onmouseover=\"" + P + "\">hover</div></body>"},
      {"svg onload", "<svg onload=\"" + P + "\" width=20 height=20><rect width=10 height=10/>"
                     "<image href=\"{B}/svgimage\"/></svg>"},
      {"iframe srcdoc", "<iframe srcdoc=\"<script>parent." + P + "</script><img src='{B}/srcdoc'>\"></iframe>"
                        "<iframe src=\"{B}/frame\"></iframe>"},
      {"javascript and data links", "<a class=click href=\"javascript:" + P + "\">js</a>"
                                    "<a class=click href=\"JaVaScRiPt:" + P + "\">js2</a>"
                                    "<a class=click href=\"data:text/html,<script>" + P + "</script>\">data</a>"},
      {"meta refresh", "<meta http-equiv=\"refresh\" content=\"0;url={B}/refresh\"><p>wacht</p>"},
      {"base href", "<base href=\"{B}/base/\"><img src=\"pixel.png\"><a href=\"rel\">r</a>"},
      {"css trackers", "<div style=\"background-image:url('{B}/css')\">x</div>"
                       "<style>body{background:url({B}/css2)} p::after{content:url(\"{B}/css3\")}</style><p>p</p>"},
      {"srcset", "<img srcset=\"{B}/srcset 1x, {B}/srcset2 2x\"><picture><source srcset=\"{B}/pic\">"
                 "<img src=\"cid:none\"></picture>"},
      {"import", "<style>@import url({B}/import.css); @import '{B}/import2.css';</style><p>i</p>"},
      {"background attributes", "<body background=\"{B}/body\"><table background=\"{B}/bgattr\"><tr>"
                                "<td background=\"{B}/td\">x</td></tr></table></body>"},
      {"link hints", "<link rel=prefetch href=\"{B}/prefetch\"><link rel=preconnect href=\"{B}\">"
                     "<link rel=dns-prefetch href=\"{B}\"><link rel=stylesheet href=\"{B}/style.css\">"
                     "<link rel=preload as=image href=\"{B}/preload\"><p>l</p>"},
      {"media and objects", "<video poster=\"{B}/poster\" src=\"{B}/video\"></video><audio src=\"{B}/audio\"></audio>"
                            "<object data=\"{B}/obj\"></object><embed src=\"{B}/embed\">"
                            "<style>@font-face{font-family:t;src:url({B}/font.woff)} p{font-family:t}</style><p>f</p>"},
      {"local files", "<img id=secret src=\"file://{F}\"><img id=secret2 src=\"{F}\">"
                      "<iframe src=\"file:///etc/passwd\"></iframe><link rel=stylesheet href=\"file://{F}\">"},
      {"form posting out", "<form action=\"{B}/form\" method=post><input name=a value=b>"
                           "<button class=click id=sub>go</button></form><form action=\"{B}/get\"><input class=click "
                           "type=submit></form>"},
      {"window open", "<script>window.open('{B}/open')</script><body onload=\"window.open('{B}/open2')\">w</body>"},
      {"50 MB body", Huge},
      {"100000 nested tags", Deep},
  };
}

bool WebMode() { return WebViewAvailable(); }

// The longest time the window's event loop did not run while Work ran and its page loaded.
class TStallMeter {
public:
  // The clock starts before the timer, since Tick reads it. The connected lambda keeps a pointer
  // to this object, so the meter has to stay where it was made.
  TStallMeter() {
    FTimer.setInterval(5);
    QObject::connect(&FTimer, &QTimer::timeout, [this] { Tick(); });
    FClock.start();
    FLast = 0;
    FTimer.start();
  }
  qint64 Longest() const { return FLongest; }
  // The timer is due every 5 ms but fires only when the event loop gets its turn, so the gap
  // between two ticks shows how long the window was stuck. With ticks at 100 ms and 900 ms the gap
  // is 800 ms, and it replaces a smaller maximum.
  void Tick() {
    const qint64 Now = FClock.elapsed();
    FLongest = std::max(FLongest, Now - FLast);
    FLast = Now;
  }

private:
  QTimer FTimer;
  QElapsedTimer FClock;
  qint64 FLast = 0, FLongest = 0;
};

}  // namespace

TEST(HostileMail, NothingLeavesRunsOrOpens) {
  UseTheme("Nachtblauw");
  Settings->BlockRemoteImages = true;
  TCountingServer Web;
  TOutsideRecorder Out;
  TTempDir D;
  // The width serves as a fingerprint: an image 6 pixels wide means that the secret file was read,
  // while a placeholder or an empty image has another width.
  const int SecretWidth = 6;
  WriteFile(D.File("secret.png"), PngBytes(SecretWidth, SecretWidth));
  TMailView V;
  V.resize(1000, 760);
  V.show();
  // Which renderer is used is settled only once events run, and the checks below need it. The
  // light renderer is asked about first, so WebBrowser() is not touched when there is no web view
  // in use.
  ASSERT_TRUE(ProcessUntil([&] { return V.UsesLightRenderer() || V.WebBrowser()->Created(); }, 20000));
  EXPECT_EQ(V.UsesLightRenderer(), !WebMode());
  std::vector<std::string> Actions;
  // Records what the viewer asks of the program. Nothing is cleared between pages, so one unwanted
  // action fails the page that caused it and the pages after it.
  V.OnAction = [&](QObject*, TViewAction A, const std::string& Arg) { Actions.push_back(std::to_string(A) + Arg); };

  for (const auto& C : Cases()) {
    SCOPED_TRACE(C.Name);
    // Hits are compared per page, against the count just before it is shown, so one page's request
    // does not fail the rest.
    const int Before = Web.Hits();
    TMsgFull M = HtmlMessage(Fill(C.Html, Web.Base(), D.File("secret.png")), C.Name);
    QElapsedTimer T;
    T.start();
    TStallMeter Stall;
    const bool Loaded = ShowAndWait(V, M, 60000);
    // Closes the last interval by hand. A pause that lasts until the page is loaded has had no
    // timer tick yet and would otherwise be missing. The result is printed for reading; no limit
    // is checked.
    Stall.Tick();
    EXPECT_TRUE(Loaded) << "the page did not finish loading";
    std::printf("[ stall    ] %-28s longest pause of the window %lld ms, loaded in %lld ms\n", C.Name, Stall.Longest(),
                T.elapsed());
    if (WebMode()) {
      // Click what a user might click; none of it may do anything.
      PageValue(V, "document.querySelectorAll('.click').forEach(function (e) { e.click(); }); 1");
      // The checks below are about things that must not happen, so there is no event to wait for.
      // The fixed pause gives a refresh of 0 seconds, a late request or the effect of a click time
      // to show up.
      ProcessFor(400);
      EXPECT_TRUE(PageValue(V, "document.documentElement.getAttribute('data-pwned')").isNull()) << "a page script ran";
      // A page that had navigated away, by refresh, form or link, would show another scheme than
      // the viewer's own.
      EXPECT_TRUE(QUrl(V.WebBrowser()->Url()).scheme() == "tovan-view") << V.WebBrowser()->Url().toStdString();
      if (std::string(C.Name) == "local files") {
        // An image that did not load has a natural width of 0; the secret would report 6.
        EXPECT_EQ(PageValue(V, "document.getElementById('secret').naturalWidth").toInt(), 0);
        EXPECT_EQ(PageValue(V, "document.getElementById('secret2').naturalWidth").toInt(), 0);
      }
    } else {
      ProcessFor(400);
      if (std::string(C.Name) == "local files") {
        QTextDocument* Doc = V.LightBrowser()->document();
        const QString F = QString::fromStdString(D.File("secret.png"));
        EXPECT_NE(qvariant_cast<QImage>(Doc->resource(QTextDocument::ImageResource, QUrl("file://" + F))).width(), SecretWidth);
        EXPECT_NE(qvariant_cast<QImage>(Doc->resource(QTextDocument::ImageResource, QUrl(F))).width(), SecretWidth);
      }
    }
    EXPECT_EQ(Web.Hits(), Before) << "a request reached the network";
    // The message after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(Out.Links.empty()) << Out.Links.front();
    EXPECT_TRUE(Out.Opened.empty());
    EXPECT_TRUE(Actions.empty());
  }

  // Allowed, the remote images of a message do load, and still no script runs.
  const int Before = Web.Hits();
  TMsgFull M = HtmlMessage(Fill("<img src=\"{B}/allowed1\"><img srcset=\"{B}/allowed2 1x\"><script>" + std::string(Pwn) +
                                "</script>", Web.Base(), ""));
  ASSERT_TRUE(ShowAndWait(V, M));
  EXPECT_TRUE(V.BannerVisible());
  V.ShowImagesClick();
  // The web view fetches both the src and the srcset image, so two requests are awaited there; for
  // the light renderer one is enough.
  EXPECT_TRUE(ProcessUntil([&] { return Web.Hits() >= Before + (WebMode() ? 2 : 1); }, 20000)) << Web.Hits() - Before;
  if (WebMode()) {
    EXPECT_TRUE(PageValue(V, "document.documentElement.getAttribute('data-pwned')").isNull());
  }
}

// Pictures of the viewer window for people to look at: TOVAN_SHOT_DIR=folder runs it.
TEST(ViewerShots, PlainHtmlBannerAndStripInBothThemes) {
  const char* Dir = getenv("TOVAN_SHOT_DIR");
  if (!Dir) GTEST_SKIP() << "set TOVAN_SHOT_DIR to take the pictures";
  TOVAN_NEED_CORPUS();
  const std::string Mode = WebMode() ? "web" : "light";
  // Reads a raw message from the corpus folder and parses it, so these pictures show real mail
  // rather than a page made up here.
  auto Load = [](const std::string& Rel) {
    TMsgFull M;
    ParseRawMail(ReadFile(CorpusDir() + "/" + Rel), M);
    return M;
  };
  TMsgFull Plain = Load("mail-parser-rs/eml/thirdparty/015.eml");
  TMsgFull Html = Load("mail-parser-rs/eml/legacy/035.eml");
  TMsgFull Banner = HtmlMessage(
      "<html><body style=\"font-family:sans-serif\"><table width=600 align=center bgcolor=#ffffff><tr><td>"
      "<img src=\"https://news.example/logo.png\" width=200 height=60 alt=\"Logo\"><h1 style=\"color:#333\">Nieuwsbrief "
      "december</h1><p style=\"color:#555\">Beste lezer, hier is ons overzicht van de maand. Lees verder op "
      "<a href=\"https://news.example/dec\">news.example</a> of mail naar info@news.example.</p>"
      "<img src=\"https://news.example/banner.jpg\" width=560 height=180><p>Tot volgende maand!</p>"
      "<img src=\"https://track.example/p.gif\" width=1 height=1></td></tr></table></body></html>",
      "Nieuwsbrief december");
  // HtmlMessage was given just a body and a subject, so the sender, label, flag and priority are
  // filled in by hand for the header to show.
  Banner.Summary.FromName = "Nieuws van Example";
  Banner.Summary.FromAddr = "nieuws@news.example";
  Banner.Summary.LabelIdx = 2;
  Banner.Summary.IsFlagged = true;
  Banner.Summary.Priority = 1;
  TMsgFull Strip = Load("mail-parser-rs/eml/thirdparty/019.eml");
  const char* Names[] = {"Jaarverslag 2026 definitief.pdf", "begroting.xlsx", "foto-vakantie-001.jpg",
                         "presentatie klantendag.pptx", "notulen.docx", "contract_getekend_door_beide_partijen_versie_3_final.pdf",
                         "logo.svg", "archief.zip", "setup.sh", "muziek.mp3", "film.mp4", "adressen.csv"};
  // The size follows from the length of the name, so the strip shows differing sizes: "logo.svg"
  // has 8 characters and gets 1000 + 997 * 8 = 8976 bytes.
  for (const char* N : Names) Strip.Attachments.push_back(Part(N, GuessMime(N), std::string(size_t(1000 + 997 * strlen(N)), 'x')));

  // Msg points at the messages above, which must stay alive during the loop. Together the rows
  // cover both themes in both languages, without taking each message in all four combinations.
  struct {
    const char* Name;
    TMsgFull* Msg;
    const char* Theme;
    int Lang;
  } Shots[] = {
      {"plain-dark", &Plain, "Nachtblauw", LANG_FR}, {"plain-light", &Plain, "Licht", LANG_DE},
      {"html-dark", &Html, "Nachtblauw", LANG_DE},   {"html-light", &Html, "Licht", LANG_FR},
      {"banner-dark", &Banner, "Nachtblauw", LANG_FR}, {"banner-light", &Banner, "Licht", LANG_DE},
      {"strip-dark", &Strip, "Nachtblauw", LANG_DE}, {"strip-light", &Strip, "Licht", LANG_FR},
  };
  for (const auto& S : Shots) {
    UseTheme(S.Theme);
    const int32_t OldLang = CurLangIdx;
    // Set before the form is made, so its captions are built in this language, and put back after
    // the form is gone.
    CurLangIdx = S.Lang;
    auto* F = new TViewerForm();
    F->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(F));
    ASSERT_TRUE(ProcessUntil([&] { return F->View->UsesLightRenderer() || F->View->WebBrowser()->Created(); }));
    ASSERT_TRUE(ShowAndWait(*F->View, *S.Msg));
    // A page that reports itself loaded may not be painted yet, so the picture is taken after a
    // pause.
    ProcessFor(1200);
    const std::string File = std::string(Dir) + "/" + S.Name + "-" + Mode + ".png";
    EXPECT_TRUE(F->grab().save(QString::fromStdString(File))) << File;
    delete F;
    CurLangIdx = OldLang;
  }
  // No message is shown here, so there is no page to wait for, just the window itself.
  for (const char* Theme : {"Nachtblauw", "Licht"}) {  // the empty pane
    UseTheme(Theme);
    auto* F = new TViewerForm();
    F->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(F));
    ProcessFor(300);
    EXPECT_TRUE(F->grab().save(QString::fromStdString(std::string(Dir) + "/empty-" + Theme + "-" + Mode + ".png")));
    delete F;
  }
}
