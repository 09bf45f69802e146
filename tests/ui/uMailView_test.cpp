// The reading pane: its states, actions and strip, attachments on disk, and the page in the web
// view and in the light renderer.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <QTest>
#include <QTextBrowser>
#include <QTextDocument>
#include <filesystem>

#include "MailViewSupport.h"
#include "TestSupport.h"
#include "platform/sys/Folders.h"
#include "platform/webview/WebView.h"
#include "uMailView.h"
#include "uLang.h"
#include "uMailView_Body.h"
#include "uMailView_Header.h"
#include "uTranslate.h"

namespace {

// The mask drops the file type and keeps the permission bits with setuid, setgid and sticky, so a
// result can be compared with 0600 directly. A path that cannot be read gives 0.
mode_t ModeOf(const std::string& P) {
  struct stat St;
  return stat(P.c_str(), &St) == 0 ? (St.st_mode & 07777) : 0;
}

// A viewer made while the web view is switched off uses the light renderer from its start.
struct TLightViewer {
  TWVLoader Off;
  // Remembered before the constructor replaces the global pointer, so that the destructor can give
  // later tests their loader back.
  TWVLoader* Saved = GlobalWebView2Loader;
  std::unique_ptr<TMailView> View;
  TLightViewer() {
    // The variable is set just around StartWebView2, so the loader starts with the web view off
    // and loaders started later do not inherit it. The viewer is made after the global points at
    // this loader. Since the global holds the address of a member, the object must not be moved.
    qputenv(NoWebViewEnv, "1");
    Off.StartWebView2();
    qunsetenv(NoWebViewEnv);
    GlobalWebView2Loader = &Off;
    View = std::make_unique<TMailView>();
    View->resize(900, 700);
    View->show();
    ProcessUntil([&] { return View->UsesLightRenderer(); }, 5000);
  }
  // The viewer goes first, while the loader it was made with is still the global one; the member
  // Off is destroyed after this body.
  ~TLightViewer() {
    View.reset();
    GlobalWebView2Loader = Saved;
  }
};

struct TActionLog {
  std::vector<std::pair<TViewAction, std::string>> Got;
  // The callback keeps a pointer to this log, so the log must not be moved or copied elsewhere
  // once attached. Attaching replaces a callback set earlier.
  void Attach(TMailView& V) {
    V.OnAction = [this](QObject*, TViewAction A, const std::string& Arg) { Got.emplace_back(A, Arg); };
  }
};

}  // namespace

TEST(MailView, StatesActionsAndFlags) {
  UseTheme("Nachtblauw");
  TMailView V;
  V.resize(900, 700);
  V.show();
  TActionLog Log;
  Log.Attach(V);
  EXPECT_FALSE(V.HasMessage());
  // isHidden tells whether the widget itself was hidden, whatever the state of its parents.
  EXPECT_TRUE(V.findChild<QWidget*>("MailHeader")->isHidden());

  // An empty HTML body with a text body makes this a plain text message, which the check on the
  // dark toggle further down relies on.
  TMsgFull M = HtmlMessage("");
  M.BodyText = "Hallo";
  M.Summary.IsRead = false;
  V.ShowMessage(M, RGB(1, 2, 3));
  EXPECT_TRUE(V.HasMessage());
  EXPECT_FALSE(V.findChild<QWidget*>("MailHeader")->isHidden());
  auto ByTag = [&](TViewAction T) { return V.ActionButton(T); };
  ASSERT_NE(ByTag(vaRead), nullptr);
  EXPECT_EQ(ByTag(vaRead)->Glyph(), QString::fromUtf8("●"));
  // Changes read state, flag and label of the message on display without showing it again. Both
  // the buttons and the viewer's own copy of the summary must follow.
  V.UpdateFlags(true, true, 2);
  EXPECT_EQ(ByTag(vaRead)->Glyph(), QString::fromUtf8("✉"));
  EXPECT_TRUE(ByTag(vaFlag)->Down());
  EXPECT_TRUE(V.Msg().Summary.IsFlagged);
  EXPECT_EQ(V.Msg().Summary.LabelIdx, 2);

  ByTag(vaReply)->Click();
  ByTag(vaDelete)->Click();
  ASSERT_EQ(Log.Got.size(), 2u);
  EXPECT_EQ(Log.Got[0].first, vaReply);
  EXPECT_EQ(Log.Got[1].first, vaDelete);
  EXPECT_TRUE(Log.Got[0].second.empty());

  // The draft button waits for SetDraftMode; the dark toggle needs an HTML body.
  TFlatButton* Edit = ByTag(vaEditDraft);
  ASSERT_NE(Edit, nullptr);
  EXPECT_TRUE(Edit->isHidden());
  V.SetDraftMode(true);
  EXPECT_FALSE(Edit->isHidden());
  // The dark toggle is looked up by its glyph, and both glyphs are accepted because either may be
  // showing at this point.
  const auto Ghosts = V.findChild<QWidget*>("MailActions")->findChildren<TFlatButton*>();
  TFlatButton* Dark = nullptr;
  for (auto* B : Ghosts)
    if (B->Glyph() == QString::fromUtf8("☀") || B->Glyph() == QString::fromUtf8("🌙")) Dark = B;
  ASSERT_NE(Dark, nullptr);
  EXPECT_TRUE(Dark->isHidden());
  // The same viewer now gets an HTML body, so the toggle has to appear without a new window being
  // made.
  V.ShowMessage(HtmlMessage("<p>x</p>"), 0);
  EXPECT_FALSE(Dark->isHidden());
  V.DarkClick();
  EXPECT_EQ(Dark->Glyph(), QString::fromUtf8("🌙"));

  V.Clear();
  EXPECT_FALSE(V.HasMessage());
  EXPECT_TRUE(V.findChild<QWidget*>("MailHeader")->isHidden());
  EXPECT_TRUE(V.findChild<QWidget*>("MailActions")->isHidden());
  EXPECT_TRUE(V.AttachStrip()->isHidden());
}

// On a narrow pane (a 1280-pixel window in French or German) the action row still fits: captions go
// from the right, translate first, and come back when the pane widens.
TEST(MailView, ANarrowPaneDropsActionCaptionsInsteadOfCuttingTheRow) {
  UseTheme("Licht");
  // Set before the viewer is made, so its captions come in this language and with their real
  // widths, and put back at the end of each round.
  for (int32_t L : {LANG_FR, LANG_DE}) {
    const int32_t Old = CurLangIdx;
    CurLangIdx = L;
    TMailView V;
    V.resize(900, 700);
    V.show();
    V.ShowMessage(HtmlMessage("<p>x</p>"), 0);
    auto* Row = V.findChild<QWidget*>("MailActions");
    auto Buttons = Row->findChildren<TFlatButton*>();
    auto ByTag = [&](TViewAction T) { return V.ActionButton(T); };
    TFlatButton* Reply = ByTag(vaReply);
    TFlatButton* Trans = nullptr;
    for (auto* B : Buttons)
      if (B->Glyph() == QString::fromUtf8("🌐")) Trans = B;
    ASSERT_NE(Trans, nullptr);
    EXPECT_FALSE(Trans->Caption().isEmpty()) << "900 px: every caption";
    // The widths go down, so captions have to disappear step by step. At 520 a visible button may
    // reach x = 506 at most, which keeps 14 pixels free at the right edge.
    for (int W : {700, 620, 520}) {
      V.resize(W, 700);
      QApplication::processEvents();
      for (auto* B : Buttons)
        if (!B->isHidden() && B != ByTag(vaEditDraft))
          EXPECT_LE(B->geometry().right(), W - 14) << LangCodes[L] << " at " << W << ": " << B->Hint().toStdString();
    }
    // Still at 520 pixels, the last width of the loop.
    EXPECT_TRUE(Trans->Caption().isEmpty());
    // Widening from 520 to 620 also tests the way back: the row must work out its captions again
    // from the space there is, not just remove more.
    V.resize(620, 700);
    QApplication::processEvents();
    EXPECT_FALSE(Reply->Caption().isEmpty()) << "reply keeps its caption longest";
    V.resize(900, 700);
    QApplication::processEvents();
    EXPECT_FALSE(Trans->Caption().isEmpty()) << "captions come back";
    CurLangIdx = Old;
  }
}

// The label pill's name is white on a strong colour and dark on the yellow label, where white
// cannot be read.
TEST(MailView, TheLabelPillKeepsItsNameReadable) {
  UseTheme("Nachtblauw");  // a dark page, so white pixels come from the name only
  TMailView V;
  V.resize(900, 700);
  V.show();
  // Shows a message with the given label and counts nearly white pixels where the pill is drawn:
  // rows 56 to 73 and the 100 columns that end 20 pixels before the right edge. The positions are
  // fixed, so a change in the header's layout has to be followed here.
  auto Whites = [&](int Label) {
    TMsgFull M = HtmlMessage("<p>x</p>");
    M.Summary.LabelIdx = Label;
    V.ShowMessage(M, 0);
    QWidget* Header = V.findChild<QWidget*>("MailHeader");
    const QImage Img = Header->grab().toImage();
    int N = 0;
    for (int Y = 56; Y < 74; ++Y)
      for (int X = Img.width() - 120; X < Img.width() - 20; ++X) {
        const QColor P = Img.pixelColor(X, Y);
        // Smoothed letter edges fall below 240 and are not counted, so the checks ask for just
        // more than 10 pixels instead of an exact number.
        if (P.red() > 240 && P.green() > 240 && P.blue() > 240) ++N;
      }
    return N;
  };
  // Compares two truths rather than fixing a colour: white pixels must be found exactly when
  // TextOnFill picks white for this label.
  EXPECT_EQ(Whites(1) > 10, TextOnFill(LabelColor(1)) == clWhite) << "red: the ink of higher contrast";
  EXPECT_EQ(Whites(3), 0) << "yellow: no white name";
  EXPECT_GT(Whites(6), 10) << "purple: white name";
}

// On a narrow pane the header still shows the subject, keeps the date inside the pane and the
// label off the avatar.
TEST(MailView, ANarrowHeaderKeepsSubjectDateAndBadgesApart) {
  UseTheme("Nachtblauw");
  TMailView V;
  V.show();
  TMsgFull M = HtmlMessage("<p>x</p>", "Offerte");
  M.Summary.LabelIdx = 1;
  M.Summary.IsFlagged = true;
  const QColor Back = ToQColor(Settings->Colors.Background), Label = ToQColor(LabelColor(1));
  for (int W : {140, 260, 420, 900}) {
    V.resize(W, 600);
    V.ShowMessage(M, 0);
    QApplication::processEvents();
    const QImage Img = V.findChild<QWidget*>("MailHeader")->grab().toImage();
    // Counts the pixels in a rectangle that pass a test. QRect's bottom() and right() belong to
    // the rectangle, hence the <= in both loops.
    auto Count = [&](QRect R, auto Test) {
      int N = 0;
      for (int Y = R.top(); Y <= R.bottom(); ++Y)
        for (int X = R.left(); X <= R.right(); ++X) N += Test(Img.pixelColor(X, Y));
      return N;
    };
    // The strip from x = 5 to 20 must be pure background, so text that is pushed too far left
    // shows up at once.
    EXPECT_EQ(Count(QRect(5, 10, 16, 36), [&](QColor P) { return P != Back; }), 0) << W << ": text left of the margin";
    // The theme is dark, so light pixels here come from text. The area grows with the pane: a
    // third of 140 is 46 pixels wide.
    EXPECT_GT(Count(QRect(22, 10, W / 3, 36), [&](QColor P) { return P.lightness() > 200; }), 20)
        << W << ": the subject is drawn";
    EXPECT_EQ(Count(QRect(0, 50, 120, 30), [&](QColor P) { return P == Label; }), 0) << W << ": label on the avatar";

    // The same through the labels: the date inside the pane, right of the subject and whole unless not
    // even its short form fits in half the pane; the subject keeps the rest; the badges clear of the
    // avatar and of the sender's first letters.
    TMailHeader& H = *V.Header();
    // The labels may sit inside other widgets, so positions are mapped to the header before they
    // are compared.
    auto At = [&](QWidget* C) { return QRect(C->mapTo(&H, QPoint(0, 0)), C->size()); };
    QLabel* Date = H.Date();
    // A date may be cut only when it does not fit in half the pane less 18 pixels. At 260 that is
    // 112 pixels: a shorter date must be shown whole.
    if (Date->fontMetrics().horizontalAdvance(Date->text()) <= W / 2 - 18)
      EXPECT_LE(Date->fontMetrics().horizontalAdvance(Date->text()), Date->contentsRect().width()) << W << ": date cut";
    EXPECT_LE(At(Date).right(), W - 18) << W;
    EXPECT_GE(At(Date).left(), At(H.Subject()).right()) << W << ": date over the subject";
    // QRect::right() is left + width - 1, so adding 1 gives the first free pixel. Equality means
    // that subject and date touch, with no space lost and no overlap.
    EXPECT_EQ(At(H.Subject()).right() + 1, At(Date).left()) << W << ": the subject keeps the rest";
    EXPECT_GE(H.Subject()->width(), 40) << W;
    // When the long form takes more than a third of a pane under 400 pixels, the label must hold
    // the short form. That may itself be cut, so the ellipsis is removed and the rest is compared
    // as the beginning of the short date.
    if (W < 400 && Date->fontMetrics().horizontalAdvance(QStr(FriendlyDate(M.Summary.Date, true))) > W / 3)
      EXPECT_TRUE(QStr(FriendlyDate(M.Summary.Date, false)).startsWith(Date->text().remove(QChar(0x2026))))
          << W << ": the short date";
    // Without room the badges get width 0, and then there is no position to check.
    if (H.Badges()->width() > 0) {
      EXPECT_FALSE(At(H.Badges()).intersects(At(H.Avatar()))) << W;
      EXPECT_GE(At(H.Badges()).left(), 80) << W;
      // Badges can cover the sender's name only when both are on the same row; there the distance
      // must be at least the width of the full name text.
      if (At(H.Badges()).top() == At(H.SenderName()).top())
        EXPECT_GE(At(H.Badges()).left() - At(H.SenderName()).left(), H.SenderName()->fontMetrics().horizontalAdvance(
                                                                       H.SenderName()->text()))
            << W << ": badges over the sender's name";
    }
  }
}

TEST(MailView, StripListsRealAttachmentsOnly) {
  TMailView V;
  V.resize(700, 600);
  V.show();
  // The page writes "Logo@X" and the part is called "logo@x": content ids must match regardless of
  // case, or the picture would count as a real attachment.
  TMsgFull M = HtmlMessage("<img src=\"cid:Logo@X\"><p>See rapport.pdf</p>");
  M.Attachments = {Part("logo.png", "image/png", PngBytes(4, 4), "logo@x")};
  V.ShowMessage(M, 0);
  EXPECT_TRUE(V.AttachStrip()->isHidden()) << "only an inline image";

  M.Attachments.push_back(Part("rapport.pdf", "application/pdf", "%PDF"));
  // A name of 400 letters would make a very wide button, which tests the limit on the width.
  M.Attachments.push_back(Part(std::string(400, 'n') + ".pdf", "application/pdf", "%PDF"));
  for (int I = 0; I < 6; ++I) M.Attachments.push_back(Part("bijlage" + std::to_string(I) + ".txt", "text/plain", "x"));
  V.ShowMessage(M, 0);
  EXPECT_FALSE(V.AttachStrip()->isHidden());
  const auto Buttons = V.AttachStrip()->findChildren<TFlatButton*>();
  // Nine attachments less the inline picture leave eight buttons. Buttons of the previous message
  // that still waited for deletion would be counted too.
  ASSERT_EQ(Buttons.size(), 8);
  int Bottom = 0;
  for (auto* B : Buttons) {
    EXPECT_LE(B->width(), MaxAttachButtonWidth);
    // A button as wide as the limit may stick out of a strip narrower than itself, but then it
    // must start at the left margin of 18.
    EXPECT_LE(B->geometry().right(), std::max(V.AttachStrip()->width(), 18 + MaxAttachButtonWidth));
    Bottom = std::max(Bottom, B->geometry().bottom());
  }
  EXPECT_GT(V.AttachStrip()->height(), 46) << "many attachments wrap to more rows";
  EXPECT_LE(Bottom, V.AttachStrip()->height());
  const int Wide = V.AttachStrip()->height();
  V.resize(420, 600);  // a narrower pane: the same buttons in more rows
  // The height is read without processing events in between, so the strip must wrap again during
  // the resize itself.
  EXPECT_GT(V.AttachStrip()->height(), Wide);
  EXPECT_EQ(V.AttachStrip()->findChildren<TFlatButton*>().size(), 8);
}

TEST(MailView, OpenedAttachmentsGetAPrivateFolderEachAndNoExecBit) {
  TOutsideRecorder Out;
  TMailView V;
  TMsgFull M = HtmlMessage("<p>x</p>");
  // Two parts with the same name test that opening the second leaves the file of the first alone.
  // The colon tests the cleaning of names: it comes out as "a_b.txt".
  M.Attachments = {Part("a:b.txt", "text/plain", "one"), Part("a:b.txt", "text/plain", "two"),
                   Part("run.sh", "text/plain", "#!/bin/sh\necho hi")};
  V.ShowMessage(M, 0);
  V.OpenAttachmentIndex(0);
  V.OpenAttachmentIndex(1);
  ASSERT_EQ(Out.Opened.size(), 2u);
  // Both files keep the same name, as checked below, so the paths can differ only in their folder.
  EXPECT_NE(Out.Opened[0], Out.Opened[1]);
  for (size_t I = 0; I < 2; ++I) {
    const std::string& P = Out.Opened[I];
    EXPECT_EQ(std::filesystem::path(P).filename().string(), "a_b.txt");
    EXPECT_EQ(ReadFile(P), I == 0 ? "one" : "two") << "an earlier open is never overwritten";
    EXPECT_EQ(ModeOf(P), 0600u);
    EXPECT_EQ(ModeOf(std::filesystem::path(P).parent_path().string()), 0700u);
    // rfind with position 0 can match only at the start, so this says that the path begins with
    // the attachment folder.
    EXPECT_EQ(P.rfind(TMailView::AttachmentRoot(), 0), 0u);
  }

  auto OldAsk = ConfirmLaunchable;
  int Asked = 0;
  // Refuses the first time and agrees after that: 1 > 1 is false, 2 > 1 is true. The question
  // comes although the part calls itself text/plain. The callback refers to a local counter, so
  // the old one has to be put back before the test ends.
  ConfirmLaunchable = [&](const TAttachment&, QWidget*) { return ++Asked > 1; };
  V.OpenAttachmentIndex(2);  // declined
  EXPECT_EQ(Out.Opened.size(), 2u);
  V.OpenAttachmentIndex(2);  // confirmed
  ASSERT_EQ(Out.Opened.size(), 3u);
  EXPECT_EQ(Asked, 2);
  // Even after the user has agreed, the file gets no execute permission for owner, group or
  // others.
  EXPECT_EQ(ModeOf(Out.Opened[2]) & 0111, 0u);
  ConfirmLaunchable = OldAsk;
  V.OpenAttachmentIndex(7);  // out of range: nothing
  EXPECT_EQ(Out.Opened.size(), 3u);
}

TEST(MailView, SaveAllAddsNumbersInsteadOfReplacing) {
  TTempDir D;
  WriteFile(D.File("foto.png"), "mine");
  TMailView V;
  // The first part is shown inside the page, so the strip would leave it out, yet saving all must
  // write it too.
  TMsgFull M = HtmlMessage("<img src=cid:f@x>");
  // The second name tries to leave the folder; its directory part must be dropped, after which it
  // clashes with "foto.png" like the first.
  M.Attachments = {Part("foto.png", "image/png", "inline", "f@x"), Part("../foto.png", "image/png", "second"),
                   Part("", "text/plain", "nameless")};
  V.ShowMessage(M, 0);
  V.SaveAllAttachments(D.Path());
  EXPECT_EQ(ReadFile(D.File("foto.png")), "mine");
  // The user's own file keeps its name, so numbering starts at 2 and goes on to 3 for the next
  // clash. The part without a name is saved as "bijlage".
  EXPECT_EQ(ReadFile(D.File("foto (2).png")), "inline");
  EXPECT_EQ(ReadFile(D.File("foto (3).png")), "second");
  EXPECT_EQ(ReadFile(D.File("bijlage")), "nameless");
}

TEST(MailView, BannerCountsBlockedImagesAndShowImagesLetsThemLoad) {
  TCountingServer Web;
  UseTheme("Nachtblauw");
  Settings->BlockRemoteImages = true;
  TMailView V;
  V.resize(900, 700);
  V.show();
  const std::string B = Web.Base();
  // Three ways to write an attribute, with double, single and no quotes, since blocking must
  // recognise them all for the count to reach 3.
  TMsgFull M = HtmlMessage("<p>Nieuws</p><img src=\"" + B + "/1.png\"><img src='" + B + "/2.png'><img src=" + B + "/3.png>");
  ASSERT_TRUE(ShowAndWait(V, M));
  EXPECT_TRUE(V.BannerVisible());
  EXPECT_EQ(V.RemoteCount(), 3);
  // Waits a fixed time because a request that should not come cannot be waited for.
  ProcessFor(300);
  EXPECT_EQ(Web.Hits(), 0);
  V.ShowImagesClick();
  // Checked before events are processed, so the banner must go at the click and not when the page
  // has loaded again.
  EXPECT_FALSE(V.BannerVisible());
  ASSERT_TRUE(ProcessUntil([&] { return V.BodyReady(); }));
  EXPECT_TRUE(ProcessUntil([&] { return Web.Hits() >= 3; }, 15000)) << Web.Hits();
  // The permission lasts for this message only.
  ASSERT_TRUE(ShowAndWait(V, M));
  EXPECT_TRUE(V.BannerVisible());
}

TEST(MailView, WebPageShowsInlinePartsFixesLinksAndRunsNoPageScript) {
  if (!WebViewAvailable()) GTEST_SKIP() << "no web view";
  UseTheme("Nachtblauw");
  TMailView V;
  V.resize(900, 700);
  V.show();
  // Each element tests one step of the preparation. The two scripts write different values, but
  // either one would make the attribute exist and fail the check.
  TMsgFull M = HtmlMessage("<html><head><script>document.documentElement.setAttribute('data-pwned','1')</script></head>"
                           "<body><p id=t style=\"color:#202020\">Donker op donker www.example.org</p>"
                           "<img id=logo src=\"cid:LOGO@Example\"><a id=a1 href=\"shop.example.nl\">winkel</a>"
                           "<a id=a2 href=\"factuur.pdf\">Factuur</a><a id=a3 href=\"https://evil.example/\">www.bank.example</a>"
                           "<img src=x onerror=\"document.documentElement.setAttribute('data-pwned','2')\"></body></html>");
  M.Attachments = {Part("logo.png", "image/png", PngBytes(7, 5), "logo@example")};
  ASSERT_TRUE(ShowAndWait(V, M));
  // The width of 7 proves that the attached picture is shown, as a broken image has width 0. The
  // id matches although its case differs.
  ASSERT_TRUE(ProcessUntil([&] { return PageValue(V, "document.getElementById('logo').naturalWidth").toInt() == 7; }));
  EXPECT_TRUE(PageValue(V, "document.documentElement.getAttribute('data-pwned')").isNull());
  EXPECT_EQ(PageValue(V, "document.getElementById('a1').getAttribute('href')").toString(), "http://shop.example.nl");
  // "factuur.pdf" looks like a file name and not like a site, so it loses its target, and the
  // title keeps the text for the reader.
  EXPECT_TRUE(PageValue(V, "document.getElementById('a2').hasAttribute('href')").toBool() == false);
  EXPECT_EQ(PageValue(V, "document.getElementById('a2').title").toString(), "factuur.pdf");
  // The visible text names another host than the target, so the title must show where the link
  // really goes.
  EXPECT_TRUE(PageValue(V, "document.getElementById('a3').title").toString().contains("evil.example"));
  // The address was plain text in the page and must have become a link. The && yields null if
  // there is none, so a missing link fails the comparison instead of raising a script error.
  // Reading href adds the slash at the end.
  EXPECT_EQ(PageValue(V, "document.querySelector('#t a') && document.querySelector('#t a').href").toString(),
            "http://www.example.org/");
  EXPECT_EQ(PageValue(V, "document.body.style.opacity").toString(), "1");
  // The paragraph asks for #202020, which the browser reports as rgb(32, 32, 32); on the dark
  // theme that text must get another colour.
  const QString Color = PageValue(V, "getComputedStyle(document.getElementById('t')).color").toString();
  EXPECT_NE(Color, "rgb(32, 32, 32)") << "the contrast pass recoloured unreadable text";
}

TEST(MailView, NavigationOpensOnlyClickedWebAndMailLinks) {
  TOutsideRecorder Out;
  TMailView V;
  V.show();
  TActionLog Log;
  Log.Attach(V);
  ASSERT_TRUE(ShowAndWait(V, HtmlMessage("<p>x</p>")));
  // Calls the handler directly with made-up arguments, so no page needs to load for each case, and
  // returns whether it was cancelled. Cancelling is expected in all cases, also for links that do
  // open, because they open outside and the mail stays in view.
  auto Nav = [&](const char* U, bool Click, bool Main = true) {
    TWVNavigationStartingArgs A;
    A.URI = U;
    A.UserClick = Click;
    A.MainFrame = Main;
    V.WvNavStarting(A);
    QApplication::processEvents();
    return A.Cancel;
  };
  EXPECT_TRUE(Nav("https://example.org/a", true));
  EXPECT_TRUE(Nav("https://example.org/b", false));  // a refresh or redirect
  EXPECT_TRUE(Nav("https://example.org/c", true, false));  // a frame
  EXPECT_TRUE(Nav("javascript:alert(1)", true));
  EXPECT_TRUE(Nav("data:text/html,x", true));
  EXPECT_TRUE(Nav("file:///etc/passwd", true));
  EXPECT_TRUE(Nav("tovan-view://mail/tovanmail/view/www.example.net", true));
  EXPECT_TRUE(Nav("mailto:piet@example.org?subject=Hoi", true));
  ProcessFor(50);
  // Of the eight attempts two open a link and one becomes a mail action; the other five leave no
  // trace.
  EXPECT_EQ(Out.Links, (std::vector<std::string>{"https://example.org/a", "http://www.example.net"}));
  ASSERT_EQ(Log.Got.size(), 1u);
  EXPECT_EQ(Log.Got[0].first, vaMailto);
  // The scheme is removed, but the query with the subject is kept for whoever handles the action.
  EXPECT_EQ(Log.Got[0].second, "piet@example.org?subject=Hoi");

  TWVNewWindowRequestedArgs W;
  W.URI = "https://popup.example/";
  V.WvNewWindow(W);  // not from a click
  W.URI = "https://clicked.example/";
  W.UserInitiated = true;
  V.WvNewWindow(W);
  ProcessFor(50);
  EXPECT_EQ(Out.Links.back(), "https://clicked.example/");
  // Two links from before and one clicked popup; the popup without a click adds nothing.
  EXPECT_EQ(Out.Links.size(), 3u);
}

TEST(MailView, ARealClickOnALinkOpensItOutside) {
  if (!WebViewAvailable()) GTEST_SKIP() << "no web view";
  TOutsideRecorder Out;
  TMailView V;
  V.resize(800, 600);
  V.show();
  ASSERT_TRUE(ShowAndWait(V, HtmlMessage("<a id=l href=\"https://example.org/klik\" style=\"display:block;"
                                         "width:300px;height:80px\">klik</a>")));
  // The position is asked of the page itself, because margins and styles of the viewer decide
  // where the link ends up. The array on the last statement comes back as a list.
  const QVariantList R = PageValue(V, "var r = document.getElementById('l').getBoundingClientRect(); [r.left, r.top]").toList();
  ASSERT_EQ(R.size(), 2);
  // The web view passes its input to a child widget, its focus proxy, so a click sent to the view
  // itself would not reach the page.
  QWidget* Target = V.WebBrowser()->View()->focusProxy();
  ASSERT_NE(Target, nullptr);
  // 20 pixels in from the corner lies well within the block of 300 by 80.
  QTest::mouseClick(Target, Qt::LeftButton, {}, QPoint(int(R[0].toDouble()) + 20, int(R[1].toDouble()) + 20));
  EXPECT_TRUE(ProcessUntil([&] { return !Out.Links.empty(); }, 10000));
  EXPECT_EQ(Out.Links.empty() ? "" : Out.Links[0], "https://example.org/klik");
  EXPECT_FALSE(V.WebBrowser()->Url().contains("example.org"));
}

TEST(MailView, TwoViewersKeepTheirOwnParts) {
  if (!WebViewAvailable()) GTEST_SKIP() << "no web view";
  TMailView A, B;
  A.show();
  B.show();
  // Both messages use the same content id, and the widths 11 and 13 tell the pictures apart. MB is
  // copied before the attachments are set, so just the parts differ.
  TMsgFull MA = HtmlMessage("<img id=i src=cid:same@x>"), MB = MA;
  MA.Attachments = {Part("i.png", "image/png", PngBytes(11, 3), "same@x")};
  MB.Attachments = {Part("i.png", "image/png", PngBytes(13, 3), "same@x")};
  A.ShowMessage(MA, 0);
  // The second page is started before the first is ready, so the two loads can overlap; parts kept
  // in one shared place would get mixed up here.
  B.ShowMessage(MB, 0);
  ASSERT_TRUE(ProcessUntil([&] { return A.BodyReady() && B.BodyReady(); }));
  EXPECT_TRUE(ProcessUntil([&] { return PageValue(A, "document.getElementById('i').naturalWidth").toInt() == 11; }));
  EXPECT_TRUE(ProcessUntil([&] { return PageValue(B, "document.getElementById('i').naturalWidth").toInt() == 13; }));
}

TEST(MailView, LightRendererShowsPartsAndLoadsNothingElse) {
  TCountingServer Web;
  TOutsideRecorder Out;
  UseTheme("Licht");
  Settings->BlockRemoteImages = true;
  TLightViewer L;
  TMailView& V = *L.View;
  ASSERT_TRUE(V.UsesLightRenderer());
  TTempDir D;
  // Differs from the 9 pixels of the attached picture, so the width tells which file an image came
  // from.
  const int SecretWidth = 5;
  WriteFile(D.File("secret.png"), PngBytes(SecretWidth, SecretWidth));
  const std::string Remote = Web.Base() + "/r.png";
  TMsgFull M = HtmlMessage("<p>Hallo</p><img src=\"cid:Pic@X\"><img src=\"" + Remote + "\"><img src=\"file://" +
                           D.File("secret.png") + "\"><img src=\"" + D.File("secret.png") + "\">"
                           "<link rel=stylesheet href=\"" + Web.Base() + "/s.css\"><a href=\"www.example.org\">w</a>");
  M.Attachments = {Part("pic.png", "image/png", PngBytes(9, 9), "pic@x")};
  ASSERT_TRUE(ShowAndWait(V, M));
  QTextDocument* Doc = V.LightBrowser()->document();
  // The picture is looked up by the address as the page spells it, while the part has its id in
  // lower case.
  EXPECT_EQ(qvariant_cast<QImage>(Doc->resource(QTextDocument::ImageResource, QUrl("cid:Pic@X"))).width(), 9);
  EXPECT_NE(qvariant_cast<QImage>(Doc->resource(QTextDocument::ImageResource, QUrl("file://" + QString::fromStdString(D.File("secret.png"))))).width(), SecretWidth);
  EXPECT_NE(qvariant_cast<QImage>(Doc->resource(QTextDocument::ImageResource, QUrl(QString::fromStdString(D.File("secret.png"))))).width(), SecretWidth);
  ProcessFor(300);
  EXPECT_EQ(Web.Hits(), 0);
  EXPECT_EQ(V.RemoteCount(), 2);  // the image and the style sheet

  // Links in the light renderer come in here. A bare address is completed with a scheme and
  // opened, and a script address is dropped.
  V.HotClick(QUrl("www.example.org"));
  V.HotClick(QUrl("javascript:alert(1)"));
  EXPECT_EQ(Out.Links, (std::vector<std::string>{"http://www.example.org"}));

  V.ShowImagesClick();
  EXPECT_TRUE(ProcessUntil([&] { return Web.Hits() >= 1; }, 10000));
  ProcessFor(300);
  // An exact count, taken after a further pause, so a second request that comes late still fails
  // the test.
  EXPECT_EQ(Web.Hits(), 1) << "only the image, never the style sheet";
}

TEST(MailView, TranslatesTextPartsOffTheWindowThreadAndRestoresTheOriginal) {
  TTempDir Dir;
  TBackgroundProgram Server("/usr/bin/python3", {SourceDir() + "/tests/servers/fake_translate.py", Dir.Path()}, {},
                            Dir.File("out"), Dir.File("err"));
  // The server writes its port to a file once it is up, so the file tells both that it runs and
  // where to find it. If it does not appear, the server's error output is shown.
  ASSERT_TRUE(WaitUntil([&] { return FileExists(Dir.File("port")); }, 10000)) << ReadFile(Dir.File("err"));
  TEnvGuard Gtx("TOVAN_GTX_URL", "http://127.0.0.1:" + ReadFile(Dir.File("port")) + "/gtx");
  auto OldSource = TranslateConfigSource;
  // A default configuration keeps the user's own translation settings out of the test. The source
  // is global and is put back on the last line.
  TranslateConfigSource = [] { return TTranslateConfig{}; };
  TMailView V;
  V.show();
  // The server answers in capitals, so it can be seen which pieces were sent. The title, style and
  // comment must come back untouched, and the &amp; must remain an entity.
  TMsgFull M = HtmlMessage("<html><head><title>kop</title><style>p{color:red}</style></head><body><p>goede morgen</p>"
                           "<!-- opmerking --><b>tot &amp; met</b></body></html>", "Hallo daar");
  V.ShowMessage(M, 0);
  V.TransMenuClick(2);
  // The translation arrives later through the event loop, so the test keeps processing events
  // until the subject changes.
  ASSERT_TRUE(ProcessUntil([&] { return V.Msg().Summary.Subject == "HALLO DAAR"; }, 15000)) << V.Msg().Summary.Subject;
  EXPECT_NE(V.Msg().BodyHtml.find("<p>GOEDE MORGEN</p>"), std::string::npos) << V.Msg().BodyHtml;
  EXPECT_NE(V.Msg().BodyHtml.find("<b>TOT &amp; MET</b>"), std::string::npos) << V.Msg().BodyHtml;
  EXPECT_NE(V.Msg().BodyHtml.find("<title>kop</title><style>p{color:red}</style>"), std::string::npos);
  EXPECT_NE(V.Msg().BodyHtml.find("<!-- opmerking -->"), std::string::npos);
  V.TransClick();  // translated: back to the original
  // Equal to the letter: the original has to be kept and put back, since it cannot be worked out
  // from the translation.
  EXPECT_EQ(V.Msg().BodyHtml, M.BodyHtml);
  EXPECT_EQ(V.Msg().Summary.Subject, "Hallo daar");

  // A failed translation changes nothing and says why.
  TEnvGuard Dead("TOVAN_GTX_URL", "http://127.0.0.1:1");
  QString Shown;
  // The error box is modal and would block the test until somebody closes it. The timer keeps
  // firing in the box's own event loop, reads the text and closes it. It has to run before the
  // click that leads to the box.
  QTimer Closer;
  QObject::connect(&Closer, &QTimer::timeout, [&] {
    if (auto* Box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      Shown = Box->text();
      Box->close();
    }
  });
  Closer.start(50);
  V.TransClick();
  ASSERT_TRUE(ProcessUntil([&] { return !Shown.isEmpty(); }, 15000));
  EXPECT_TRUE(Shown.startsWith(QString::fromStdString(TR("Vertalen is niet gelukt:")))) << Shown.toStdString();
  EXPECT_EQ(V.Msg().BodyHtml, M.BodyHtml);
  EXPECT_EQ(V.Msg().Summary.Subject, "Hallo daar");
  TranslateConfigSource = OldSource;
}
