// The editor and the emoji picker in a real window under Xvfb, used as a user uses them: typing,
// the format keys and buttons, links, pictures, emoji; and a hostile quoted message that must
// attach nothing, read nothing, load nothing and run nothing.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QClipboard>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>

#include "MailViewSupport.h"
#include "WebEditorSupport.h"
#include "uEmojiPicker.h"
#include "uMime.h"
#include "uTheme_Commands.h"

namespace {

// No-break spaces (the page writes one after a link) as spaces.
std::string Spaced(std::string S) {
  for (size_t P; (P = S.find("&nbsp;")) != std::string::npos;) S.replace(P, 6, " ");
  for (size_t P; (P = S.find("\xc2\xa0")) != std::string::npos;) S.replace(P, 2, " ");
  return S;
}

void Shot(QWidget& W, const std::string& Name) {
  const char* Dir = getenv("TOVAN_SHOTS_DIR");
  if (!Dir) return;
  QTest::qWait(300);
  W.grab().save(QString::fromStdString(std::string(Dir) + "/" + Name + ".png"));
}

struct TLive : ::testing::Test {
  TUiStore Store;
  std::unique_ptr<TLiveEditor> L;
  std::unique_ptr<TCommandTable> Table;
  void Open(const std::string& Content = "") {
    L = std::make_unique<TLiveEditor>(Content);
    Table = std::make_unique<TCommandTable>(&L->Window);
    L->Ed->AddFormatCommands(*Table, 0);
    ASSERT_TRUE(L->WaitReady());
    ASSERT_TRUE(FocusPage());
  }
  // Keys travel to the page apart from scripts: a flush may overtake what was just typed.
  bool Arrived(const std::string& Typed) {
    return ProcessUntil([&] { return Spaced(L->Ed->Text()).find(Typed) != std::string::npos; }, 10000);
  }
  // The editor's window active, its view focused and the page's text area holding the focus: only
  // then do typed keys land. Without a window manager activation can be lost to another window
  // that was just hidden, so it is asked for again until it holds.
  bool FocusPage() {
    return ProcessUntil([&] {
      if (!L->Window.isActiveWindow()) {
        L->Window.activateWindow();
        if (!QTest::qWaitForWindowActive(&L->Window, 500)) return false;
      }
      L->Ed->FocusEditor();
      if (!ProcessUntil([&] { return L->Keys() && L->Keys()->hasFocus(); }, 500)) return false;
      // Keys reach the page once the renderer itself holds the focus.
      return ProcessUntil([&] {
        return EditorValue(*L->Ed, "document.hasFocus() && document.activeElement === ed").toBool();
      }, 500);
    }, 10000);
  }
  std::string FlushedHtml() {
    L->Ed->Flush();
    return L->Ed->Html();
  }
  void Key(Qt::Key K, Qt::KeyboardModifiers M = Qt::NoModifier) { QTest::keyClick(L->Keys(), K, M); }
};

TEST_F(TLive, TypedTextWithBoldALinkAndAPictureComesBackInPlace) {
  Open();
  TypeInto(L->Keys(), "Hallo ");
  QSignalSpy BoldRuns(Table->Get(ecBold), &QAction::triggered);
  Key(Qt::Key_B, Qt::ControlModifier);
  EXPECT_EQ(BoldRuns.count(), 0);  // the page formats it, in order with the typing
  TypeInto(L->Keys(), "vet");
  EXPECT_TRUE(ProcessUntil([&] { return L->Ed->CaretState().Bold; }, 10000));
  EXPECT_TRUE(Table->Get(ecBold)->isChecked());
  Key(Qt::Key_B, Qt::ControlModifier);
  TypeInto(L->Keys(), " gewoon ");
  EXPECT_TRUE(ProcessUntil([&] { return !L->Ed->CaretState().Bold; }, 10000));
  L->Ed->InsertHtml("<a href=\"https://example.org/a\">een link</a>&nbsp;");
  const std::string Data = BytesToDataUri(PngData(), "image/png");
  L->Ed->InsertHtml("<div><img src=\"" + Data + "\"></div>");
  TypeInto(L->Keys(), QString::fromUtf8("slot \xf0\x9f\x98\x80"));
  const std::string H = FlushedHtml();
  const size_t Hallo = H.find("Hallo"), Vet = H.find("vet"), Link = H.find("<a href=\"https://example.org/a\">een link</a>"),
               Img = H.find("<img src=\"" + Data + "\">"), Emoji = H.find("slot \xf0\x9f\x98\x80");
  ASSERT_NE(Hallo, std::string::npos) << H;
  ASSERT_NE(Link, std::string::npos) << H;
  ASSERT_NE(Img, std::string::npos) << H;
  ASSERT_NE(Emoji, std::string::npos) << H;
  ASSERT_NE(Vet, std::string::npos) << H;
  EXPECT_LT(Hallo, Vet);
  EXPECT_LT(Vet, Link);
  // "vet" alone is bold.
  const std::string Around = H.substr(H.rfind('<', Vet) == std::string::npos ? 0 : H.rfind('<', Vet), Vet - H.rfind('<', Vet));
  EXPECT_TRUE(Around.find("bold") != std::string::npos || Around.find("<b") == 0) << H;
  EXPECT_GT(H.find("gewoon"), H.find("</", Vet)) << H;  // and "gewoon" is not
  EXPECT_NE(Spaced(L->Ed->Text()).find("Hallo vet gewoon "), std::string::npos) << L->Ed->Text();
}

TEST_F(TLive, CaretStateFollowsTheCaretAndTheButtonsFormat) {
  Open("<p>begin</p>");
  // By script, on the commands' own channel: a key travels apart from them and may come after.
  PutCaret(*L->Ed, true);
  // A button's command reaches the page before the next key a user types.
  Table->Get(ecBold)->trigger();
  ASSERT_TRUE(ProcessUntil([&] { return L->Ed->CaretState().Bold; }, 10000));
  TypeInto(L->Keys(), "zwaar");
  // A click comes after what was typed has reached the page, as a user's does.
  ASSERT_TRUE(Arrived("zwaar")) << L->Ed->Text();
  Table->Get(ecBold)->trigger();
  ASSERT_TRUE(ProcessUntil([&] { return !L->Ed->CaretState().Bold; }, 10000));
  TypeInto(L->Keys(), " licht");
  EXPECT_FALSE(Table->Get(ecBold)->isChecked());
  // Back into "zwaar" once everything typed is in the page; placed by script, as arrow keys under
  // a loaded machine may reach the page before the last typed letters.
  ASSERT_TRUE(Arrived("zwaar licht")) << L->Ed->Text();
  PutCaretIn(*L->Ed, "zwaar", 2);
  ASSERT_TRUE(ProcessUntil([&] { return L->Ed->CaretState().Bold; }, 10000));
  EXPECT_TRUE(Table->Get(ecBold)->isChecked());
  Table->Get(ecBulletList)->trigger();
  ASSERT_TRUE(ProcessUntil([&] { return L->Ed->CaretState().BulletList; }, 10000));
  EXPECT_TRUE(Table->Get(ecBulletList)->isChecked());
  Table->Get(ecAlignCenter)->trigger();
  ASSERT_TRUE(ProcessUntil([&] { return L->Ed->CaretState().Align == "center"; }, 10000));
  EXPECT_TRUE(Table->Get(ecAlignCenter)->isChecked());
  EXPECT_FALSE(Table->Get(ecAlignLeft)->isChecked());
  Key(Qt::Key_I, Qt::ControlModifier);
  TypeInto(L->Keys(), "x");
  ASSERT_TRUE(ProcessUntil([&] { return L->Ed->CaretState().Italic; }, 10000));
  Key(Qt::Key_U, Qt::ControlModifier);
  TypeInto(L->Keys(), "y");
  ASSERT_TRUE(ProcessUntil([&] { return L->Ed->CaretState().Underline; }, 10000));
  const std::string H = FlushedHtml();
  EXPECT_NE(H.find("<ul"), std::string::npos) << H;
  EXPECT_NE(H.find("center"), std::string::npos) << H;
}

TEST_F(TLive, TypedAddressesBecomeLinksExceptInsideALink) {
  Open("<p><a href=\"https://example.org/\">bestaand</a></p><p>x</p>");
  Key(Qt::Key_End, Qt::ControlModifier);
  TypeInto(L->Keys(), "zie www.example.org en (https://example.org/pad). of jan@example.nl ");
  ASSERT_TRUE(Arrived("jan@example.nl"));
  std::string H = Spaced(FlushedHtml());
  EXPECT_NE(H.find("<a href=\"http://www.example.org\">www.example.org</a> en"), std::string::npos) << H;
  EXPECT_NE(H.find("(<a href=\"https://example.org/pad\">https://example.org/pad</a>). of"), std::string::npos) << H;
  EXPECT_NE(H.find("<a href=\"mailto:jan@example.nl\">jan@example.nl</a>"), std::string::npos) << H;
  // The live page keeps typing after a link outside it.
  TypeInto(L->Keys(), "klaar");
  ASSERT_TRUE(Arrived("klaar"));
  H = Spaced(FlushedHtml());
  EXPECT_NE(H.find("</a> klaar"), std::string::npos) << H;
  // Inside an existing link nothing new is made.
  L->Ed->SetContent("<p><a href=\"https://example.org/\">bestaand www.test.org</a></p>");
  ProcessUntil([&] { return L->Ed->Html().find("test.org") != std::string::npos; }, 10000);
  Key(Qt::Key_End, Qt::ControlModifier);
  TypeInto(L->Keys(), " ");
  const QVariant Links = EditorValue(*L->Ed, "document.querySelectorAll('#ed a').length");
  EXPECT_EQ(Links.toInt(), 1);
}

TEST_F(TLive, PastedPictureGoesInAsADataAddress) {
  Open("<p>plak hier</p>");
  Key(Qt::Key_End, Qt::ControlModifier);
  QImage Img(6, 4, QImage::Format_RGB32);
  Img.fill(Qt::blue);
  QGuiApplication::clipboard()->setImage(Img);
  Key(Qt::Key_V, Qt::ControlModifier);
  ASSERT_TRUE(ProcessUntil([&] { return FlushedHtml().find("<img src=\"data:image/png;base64,") != std::string::npos; },
                           5000)) << L->Ed->Html();
}

TEST_F(TLive, KeysForSendAndSaveReachTheComposer) {
  Open("<p>tekst</p>");
  QSignalSpy Keys(L->Ed, &TWebEditor::KeyCommand);
  Key(Qt::Key_Return, Qt::ControlModifier);
  Key(Qt::Key_S, Qt::ControlModifier);
  ASSERT_TRUE(ProcessUntil([&] { return Keys.count() == 2; }, 10000));
  EXPECT_EQ(Keys.at(0).at(0).toString(), "send");
  EXPECT_EQ(Keys.at(1).at(0).toString(), "save");
  EXPECT_EQ(FlushedHtml(), "<p>tekst</p>");  // neither key typed anything
}

TEST_F(TLive, ShotOfFormattedTextWithEmojiInTheClosingNote) {
  if (!getenv("TOVAN_SHOTS_DIR")) GTEST_SKIP() << "TOVAN_SHOTS_DIR not set";
  Open("<div><br></div><div class=\"tovanq\"><p style=\"color:#666666\">Op 1 januari 2027 schreef Anna de Vries:</p>"
       "<blockquote style=\"margin:0 0 0 8px;border-left:3px solid #ff9100;padding-left:12px\"><p>Hoi Jan,</p>"
       "<p>Komen jullie zaterdag ook naar de nieuwjaarsborrel?</p></blockquote></div>");
  Key(Qt::Key_Home, Qt::ControlModifier);
  TypeInto(L->Keys(), "Hoi Anna,");
  Key(Qt::Key_Return);
  Key(Qt::Key_Return);
  TypeInto(L->Keys(), "Wij komen ");
  Key(Qt::Key_B, Qt::ControlModifier);
  TypeInto(L->Keys(), "zeker");
  Key(Qt::Key_B, Qt::ControlModifier);
  TypeInto(L->Keys(), " en nemen ");
  Key(Qt::Key_I, Qt::ControlModifier);
  TypeInto(L->Keys(), "oliebollen");
  Key(Qt::Key_I, Qt::ControlModifier);
  TypeInto(L->Keys(), " mee. Zie www.example.org ");
  Key(Qt::Key_Return);
  L->Ed->Exec("insertUnorderedList");
  ASSERT_TRUE(ProcessUntil([&] { return L->Ed->CaretState().BulletList; }, 10000));
  TypeInto(L->Keys(), "twee flessen");
  Key(Qt::Key_Return);
  TypeInto(L->Keys(), "een taart");
  Key(Qt::Key_Return);
  Key(Qt::Key_Return);
  L->Ed->Exec("foreColor", "#2e7d32");
  ProcessFor(200);
  TypeInto(L->Keys(), QString::fromUtf8("Hartelijke groeten \xf0\x9f\x98\x8a\xf0\x9f\x8e\x89\xf0\x9f\x87\xb3\xf0\x9f\x87\xb1 "
                                        "\xe2\x9d\xa4\xef\xb8\x8f"));
  Key(Qt::Key_Return);
  TypeInto(L->Keys(), "Jan");
  const std::string H = FlushedHtml();
  EXPECT_NE(H.find("\xf0\x9f\x87\xb3\xf0\x9f\x87\xb1 \xe2\x9d\xa4\xef\xb8\x8f"), std::string::npos) << H;
  Shot(L->Window, "editor-formatted-emoji");
  // The same body on a dark compose background: the quote takes the editor's text colour.
  UseTheme("Nachtblauw");
  Settings->ComposeBack = RGB(0x1e, 0x24, 0x30);
  Settings->ComposeText = RGB(0xe6, 0xe9, 0xef);
  TLiveEditor Dark(H);
  ASSERT_TRUE(Dark.WaitReady());
  Shot(Dark.Window, "editor-formatted-emoji-dark");
}

// A named pipe as the secret: whoever opens it to read is seen by a writer that can open it.
struct TSecretPipe {
  TTempDir Dir;
  std::string Path = Dir.File("secret");
  TSecretPipe() { mkfifo(Path.c_str(), 0600); }
  bool Opened() const {
    const int Fd = open(Path.c_str(), O_WRONLY | O_NONBLOCK);
    if (Fd < 0) return false;
    close(Fd);
    return true;
  }
};

TEST_F(TLive, HostileQuoteAttachesNothingReadsNothingLoadsNothingRunsNothing) {
  TSecretPipe Secret;
  TCountingServer Server;
  const std::string F = Secret.Path, B = Server.Base();
  const std::string Quote =
      "<div class=\"tovanq\"><p>Oorspronkelijk bericht</p>"
      "<iframe src=\"file://" + F + "\"></iframe><iframe srcdoc=\"<script>parent.pwned=1</script>\"></iframe>"
      "<img id=i1 src=\"file://" + F + "\"><img id=i2 src=\"" + F + "\">"
      "<img id=i3 src=\"x\" onerror=\"window.pwned=1;new Image().src='" + B + "/onerror'\">"
      "<img id=i4 src=\"" + B + "/remote.png\">"
      "<svg onload=\"window.pwned=1\"><image href=\"file://" + F + "\"/></svg>"
      "<object data=\"file://" + F + "\"></object><embed src=\"file://" + F + "\">"
      "<link rel=stylesheet href=\"file://" + F + "\"><base href=\"file:///\">"
      "<meta http-equiv=\"refresh\" content=\"0;url=file://" + F + "\">"
      "<a id=js href=\"javascript:window.pwned=1\">klik</a><a id=fl href=\"file://" + F + "\">bestand</a>"
      "<form action=\"" + B + "/form\"><input name=a value=b><button id=sub>go</button></form>"
      "<div style=\"background:url('file://" + F + "')\">achtergrond</div>"
      "<script>window.pwned=1</script><p onclick=\"window.pwned=1\">einde</p></div>";
  Open("<div><br></div>" + Quote);
  QSignalSpy Files(L->Ed, &TWebEditor::FileDropped);
  const QString PageUrl = L->Ed->Browser()->View()->url().toString();
  // A click on each remaining link in the page opens nothing.
  for (const char* Id : {"js", "fl"})
    EditorValue(*L->Ed, QString("var a=document.getElementById('%1'); if (a) a.click(); 0").arg(Id));
  ProcessFor(1500);
  EXPECT_EQ(Files.count(), 0);
  EXPECT_FALSE(Secret.Opened());
  EXPECT_EQ(Server.Hits(), 0);
  EXPECT_EQ(L->Ed->Browser()->View()->url().toString(), PageUrl);
  EXPECT_FALSE(EditorValue(*L->Ed, "window.pwned === 1").toBool());
  EXPECT_EQ(EditorValue(*L->Ed, "ed.querySelectorAll('iframe,object,embed,script,svg,form,input,button,base,meta,"
                                 "link').length").toInt(), 0);
  EXPECT_EQ(EditorValue(*L->Ed, "document.querySelectorAll('script,base,iframe').length").toInt(), 1);  // the page's own
  EXPECT_EQ(EditorValue(*L->Ed, "document.querySelectorAll('[onerror],[onclick],[onload]').length").toInt(), 0);
  const std::string H = FlushedHtml();
  EXPECT_EQ(H.find("file:"), std::string::npos) << H;
  EXPECT_EQ(H.find("javascript:"), std::string::npos) << H;
  EXPECT_NE(H.find("Oorspronkelijk bericht"), std::string::npos);
  EXPECT_NE(H.find("einde"), std::string::npos);
  EXPECT_NE(H.find(B + "/remote.png"), std::string::npos);  // kept for sending, not loaded
  // Allowed for the source message, its remote pictures load; nothing else does.
  TLiveEditor Allowed;
  Allowed.Ed->SetAllowRemoteImages(true);
  Allowed.Ed->SetContent(Quote);
  ASSERT_TRUE(Allowed.WaitReady());
  ASSERT_TRUE(ProcessUntil([&] { return Server.Hits() > 0; }, 5000));
  ProcessFor(500);
  EXPECT_EQ(Server.Hits(), 1);  // remote.png alone: the handler and the form never reach it
  EXPECT_FALSE(Secret.Opened());
}

TEST_F(TLive, PickerOpensAboveAButtonNearTheBottomAndInsertsAtTheCaret) {
  Open("<p>Groeten</p>");
  Key(Qt::Key_End, Qt::ControlModifier);
  TypeInto(L->Keys(), " en tot ziens ");
  const QRect WA = L->Window.screen()->availableGeometry();
  QWidget Bar;
  Bar.setWindowFlags(Qt::FramelessWindowHint);
  auto* Button = new QPushButton(QString::fromUtf8("\xf0\x9f\x98\x8a"), &Bar);
  Button->resize(40, 32);
  Bar.setGeometry(WA.left() + 100, WA.bottom() - 60, 200, 40);
  Bar.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Bar));
  std::string Picked;
  TEmojiForm::Pick(Button, [&](const std::string& E) {
    Picked = E;
    L->Ed->InsertText(E);
  });
  TEmojiForm* P = TEmojiForm::Existing();
  ASSERT_NE(P, nullptr);
  const int ButtonTop = Button->mapToGlobal(QPoint(0, 0)).y();
  EXPECT_LE(P->geometry().bottom(), ButtonTop);
  EXPECT_GE(P->y(), WA.top());
  ASSERT_TRUE(ProcessUntil([&] { return P->PageLoaded(); }, 30000));
  // A tab scrolls inside the page and keeps the picker open.
  P->Browser()->RunScript("document.querySelector('a.tab[href=\"#c8\"]').click()", 1);
  int Scrolled = 0;
  ASSERT_TRUE(ProcessUntil([&] {
    P->Browser()->RunScript("window.scrollY", 1, [&](const QVariant& V) { Scrolled = V.toInt(); });
    ProcessFor(50);
    return Scrolled > 0;
  }, 5000));
  EXPECT_TRUE(P->isVisible());
  const auto& List = P->List();
  const auto Flag = std::find(List.begin(), List.end(), std::string("\xf0\x9f\x87\xb3\xf0\x9f\x87\xb1"));
  ASSERT_NE(Flag, List.end());
  Shot(*P, "emoji-picker");
  P->Browser()->RunScript(QString("document.querySelectorAll('a.e')[%1].click()").arg(int(Flag - List.begin())), 1);
  ASSERT_TRUE(ProcessUntil([&] { return !Picked.empty(); }, 5000));
  EXPECT_EQ(Picked, "\xf0\x9f\x87\xb3\xf0\x9f\x87\xb1");  // the whole flag
  EXPECT_FALSE(P->isVisible());
  // The picker's window going away can take the activation from the editor's window after it was
  // given back (no window manager orders this under Xvfb); a key typed then is lost. It is typed
  // again only when the page shows it lost the focus.
  const std::string After = "en tot ziens \xf0\x9f\x87\xb3\xf0\x9f\x87\xb1!";
  for (int Try = 0; Try < 3; ++Try) {
    ASSERT_TRUE(FocusPage());
    TypeInto(L->Keys(), "!");
    if (ProcessUntil([&] { return FlushedHtml().find(After) != std::string::npos; }, 10000)) break;
    ASSERT_FALSE(EditorValue(*L->Ed, "document.hasFocus() && document.activeElement === ed").toBool())
        << "the key went missing while the page held the focus";
  }
  const std::string H = FlushedHtml();
  EXPECT_NE(H.find("en tot ziens \xf0\x9f\x87\xb3\xf0\x9f\x87\xb1!"), std::string::npos) << H;
  // Opened again, the same picker; switching to another window hides it and inserts nothing.
  Picked.clear();
  TEmojiForm::Pick(Button, [&](const std::string& E) { Picked = E; });
  EXPECT_EQ(TEmojiForm::Existing(), P);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(P));
  QTest::qWait(700);
  L->Window.activateWindow();
  EXPECT_TRUE(ProcessUntil([&] { return !P->isVisible(); }, 10000));
  EXPECT_TRUE(Picked.empty());
  TEmojiForm::Release();
}

}  // namespace
