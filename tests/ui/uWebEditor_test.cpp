// The editor's host without a user at the page: string literals, the page's messages, calls made
// before the page is ready, drops, the memo without a web view, and the picker's placement.
#include <gtest/gtest.h>

#include <QDir>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QSignalSpy>

#include "WebEditorSupport.h"
#include "uEmojiPicker.h"
#include "uMime.h"
#include "uTheme_Commands.h"

namespace {

TEST(JsStr, EscapesWhatAScriptLiteralCannotHoldAsIs) {
  struct {
    std::string In, Want;
  } Cases[] = {
      {"", "\"\""},
      {"plain text 123 ~", "\"plain text 123 ~\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"back\\slash", "\"back\\\\slash\""},
      {"</script>", "\"<\\/script>\""},
      {"a\nb\rc\td\be\ff", "\"a\\nb\\rc\\td\\be\\ff\""},
      {"\x01\x1f\x7f", "\"\\u0001\\u001f\\u007f\""},
      {"caf\xc3\xa9", "\"caf\\u00e9\""},
      {"\xe2\x80\xa8\xe2\x80\xa9", "\"\\u2028\\u2029\""},  // line and paragraph separators
      {"\xf0\x9f\x98\x80", "\"\\ud83d\\ude00\""},          // non-BMP: both halves of the pair
      {"'single'", "\"'single'\""},
  };
  // The input is streamed into the failure text, as the loop would otherwise not tell which row
  // failed.
  for (const auto& C : Cases) EXPECT_EQ(JsStr(C.In), C.Want) << C.In;
}

TEST(DataUri, CarriesTypeAndBase64) {
  // Three bytes fill exactly four base64 characters, so "hi!" becomes aGkh without padding.
  EXPECT_EQ(BytesToDataUri(QByteArray("hi!"), "text/plain"), "data:text/plain;base64,aGkh");
  TTempDir D;
  const std::string F = WriteBytes(D.File("dot.png"), PngData());
  EXPECT_EQ(FileToDataUri(F), "data:image/png;base64," + PngData().toBase64().toStdString());
  // A file that can't be read gives an empty string, not a data URI with an empty body, so a
  // caller can test for failure.
  EXPECT_EQ(FileToDataUri(D.File("missing.png")), "");
}

// An editor that never shows: its page never loads, so everything it receives comes from the test.
struct TIdleEditor : ::testing::Test {
  // Members are built in this order and destroyed in reverse, so the store is there before the
  // editor and outlasts it.
  TUiStore Store;
  TWebEditor Ed;
};

// All rows go to the same editor, so the expected HTML and counts are running totals and the order
// of the rows matters. A rejected message must leave both the stored HTML and the signal counts as
// they were.
TEST_F(TIdleEditor, MessagesFromThePageAreTakenOnlyWhenWellFormed) {
  QSignalSpy Changes(&Ed, &TWebEditor::Changed);
  QSignalSpy Keys(&Ed, &TWebEditor::KeyCommand);
  QSignalSpy Files(&Ed, &TWebEditor::FileDropped);
  QSignalSpy Carets(&Ed, &TWebEditor::CaretStateChanged);
  struct {
    const char* Msg;
    const char* Html;  // the host's HTML afterwards
    // The "i" message fills in the HTML without a Changed signal, while "c" signals only if the
    // content differs from what is held. In the last row the caret signal comes because bold goes
    // from 1 to 0; keys absent from the message, such as "i" and "ul", are accepted.
    int Changes, Keys, Carets;
  } Cases[] = {
      {"", "", 0, 0, 0},
      {"not json", "", 0, 0, 0},
      {"[1,2]", "", 0, 0, 0},
      {"\"c\"", "", 0, 0, 0},
      {"{}", "", 0, 0, 0},
      {"{\"t\":5,\"h\":\"x\",\"x\":\"x\"}", "", 0, 0, 0},
      {"{\"t\":\"c\",\"h\":5,\"x\":\"x\"}", "", 0, 0, 0},
      {"{\"t\":\"c\",\"h\":\"<b>a</b>\"}", "", 0, 0, 0},              // no text
      {"{\"t\":\"c\",\"h\":\"<b>a</b>\",\"x\":\"a\"", "", 0, 0, 0},  // cut off
      {"{\"t\":\"i\",\"h\":\"<p>eerst</p>\",\"x\":\"eerst\"}", "<p>eerst</p>", 0, 0, 0},
      {"{\"t\":\"c\",\"h\":\"<b>a</b>\",\"x\":\"a\"}", "<b>a</b>", 1, 0, 0},
      {"{\"t\":\"c\",\"h\":\"<b>a</b>\",\"x\":\"a\"}", "<b>a</b>", 1, 0, 0},  // flushed, unchanged
      {"{\"t\":\"k\",\"k\":\"format-disk\"}", "<b>a</b>", 1, 0, 0},
      {"{\"t\":\"k\",\"k\":5}", "<b>a</b>", 1, 0, 0},
      {"{\"t\":\"k\",\"k\":\"send\"}", "<b>a</b>", 1, 1, 0},
      {"{\"t\":\"f\",\"n\":\"passwd\",\"d\":\"data:text/plain;base64,cm9vdA==\"}", "<b>a</b>", 1, 1, 0},
      {"{\"t\":\"n\",\"a\":[\"x\",5],\"s\":0}", "<b>a</b>", 1, 1, 0},
      {"{\"t\":\"eval\",\"h\":\"alert(1)\"}", "<b>a</b>", 1, 1, 0},
      {"{\"t\":\"s\",\"b\":1,\"i\":0,\"u\":0,\"ul\":1,\"ol\":0,\"a\":\"center\"}", "<b>a</b>", 1, 1, 1},
      {"{\"t\":\"s\",\"b\":1,\"i\":0,\"u\":0,\"ul\":1,\"ol\":0,\"a\":\"center\"}", "<b>a</b>", 1, 1, 1},  // same: no signal
      {"{\"t\":\"s\",\"b\":0,\"a\":\"<script>\"}", "<b>a</b>", 1, 1, 2},
  };
  for (const auto& C : Cases) {
    Ed.HandleMessage(C.Msg);
    EXPECT_EQ(Ed.Html(), C.Html) << C.Msg;
    EXPECT_EQ(Changes.count(), C.Changes) << C.Msg;
    EXPECT_EQ(Keys.count(), C.Keys) << C.Msg;
    EXPECT_EQ(Carets.count(), C.Carets) << C.Msg;
  }
  EXPECT_EQ(Files.count(), 0);  // only a user's drop attaches a file
  // The spy holds one argument list per signal, so this is the first argument of the only
  // KeyCommand. It shows that "format-disk" was dropped and not merely delayed.
  EXPECT_EQ(Keys.at(0).at(0).toString(), "send");
  EXPECT_EQ(Ed.Text(), "a");
  EXPECT_FALSE(Ed.CaretState().Bold);
  EXPECT_EQ(Ed.CaretState().Align, "");  // an unknown alignment is none
  // Content and caret messages do not make the page count as loaded; the "r" message does.
  EXPECT_FALSE(Ed.PageLoaded());
  Ed.HandleMessage("{\"t\":\"r\"}");
  EXPECT_TRUE(Ed.PageLoaded());
}

TEST_F(TIdleEditor, CaretStateChecksTheFormatActions) {
  QWidget Window;
  TCommandTable Table(&Window);
  // The second argument is the base id: a command sits in the table at base plus its enum value,
  // here 100 + ecBold.
  Ed.AddFormatCommands(Table, 100);
  // The table and the editor must share one action object, or a caret message would check an
  // action the table's users never see.
  ASSERT_EQ(Table[100 + ecBold], Ed.FormatAction(ecBold));
  EXPECT_EQ(Table[100 + ecBold]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_B));
  EXPECT_EQ(Table[100 + ecItalic]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_I));
  EXPECT_EQ(Table[100 + ecUnderline]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_U));
  EXPECT_TRUE(Table.Conflicts().isEmpty());
  Ed.HandleMessage("{\"t\":\"s\",\"b\":1,\"i\":0,\"u\":1,\"ul\":0,\"ol\":1,\"a\":\"right\"}");
  // Indexed by command, so the values follow the enum's order and must move with it. The message
  // turns on bold, underline, the ordered list and right alignment, which makes four true entries;
  // commands without a state stay unchecked.
  const bool Want[ecEditorCommandCount] = {true, false, true, false, false, false, true, false, false, true, false, false};
  for (int C = 0; C < ecEditorCommandCount; ++C) EXPECT_EQ(Table[100 + C]->isChecked(), Want[C]) << C;
  // A new state replaces the former one, so actions have to be unchecked as well as checked.
  Ed.HandleMessage("{\"t\":\"s\",\"b\":0,\"i\":0,\"u\":0,\"ul\":0,\"ol\":0,\"a\":\"left\"}");
  EXPECT_FALSE(Table[100 + ecBold]->isChecked());
  EXPECT_TRUE(Table[100 + ecAlignLeft]->isChecked());
}

TEST_F(TIdleEditor, CallsBeforeThePageIsReadyWaitInOrder) {
  Ed.SetContent("<p>start</p>");  // builds the page instead of waiting
  Ed.InsertText("een");
  Ed.Exec("bold");
  // Link addresses and colours are checked before a call is queued, so a refused one leaves no
  // trace in the queue, not even an empty call.
  Ed.Exec("createLink", "javascript:alert(1)");  // refused
  Ed.Exec("foreColor", "red;x");                 // refused
  Ed.Exec("formatDisk");                         // unknown
  Ed.InsertHtml("<i>twee</i>");
  // Three of the six calls after SetContent remain, in the order they were made. Arguments pass
  // through JsStr, hence the escaped slash in the closing tag, and a command without a value still
  // gets an empty second argument.
  const std::vector<std::string> Want = {"tovanInsertText(\"een\")", "tovanCmd(\"bold\",\"\")",
                                         "tovanInsertHtml(\"<i>twee<\\/i>\")"};
  EXPECT_EQ(Ed.PendingScripts(), Want);
  // Queued calls do not touch the host's copy: it still holds what SetContent gave, as the page
  // has not yet reported any result.
  EXPECT_EQ(Ed.Html(), "<p>start</p>");
  EXPECT_EQ(Ed.Text(), "start");
  // The ready message is what empties the queue.
  Ed.HandleMessage("{\"t\":\"r\"}");
  EXPECT_TRUE(Ed.PendingScripts().empty());
}

TEST(WebEditorPage, RunsQueuedCallsInOrderOnceReady) {
  TUiStore Store;
  TLiveEditor L("<p>start</p>");
  L.Ed->InsertText("een ");
  L.Ed->InsertHtml("<b>twee</b>");
  L.Ed->InsertText(" drie");
  // The calls must still be waiting at this point, otherwise the test would not exercise the queue
  // at all.
  ASSERT_EQ(L.Ed->PendingScripts().size(), 3u);
  ASSERT_TRUE(L.WaitReady());
  // A flush waits a bounded time; a loaded machine may need more than one.
  ASSERT_TRUE(ProcessUntil([&] {
    L.Ed->Flush();
    // "drie" comes from the last call, so once it is seen the earlier ones should have run too.
    return L.Ed->Text().find("drie") != std::string::npos;
  }, 20000)) << L.Ed->Text();
  const std::string T = L.Ed->Text();
  const size_t A = T.find("een"), B = T.find("twee"), C = T.find("drie");
  ASSERT_NE(A, std::string::npos) << T;
  ASSERT_NE(B, std::string::npos) << T;
  ASSERT_NE(C, std::string::npos) << T;
  EXPECT_LT(A, B);
  EXPECT_LT(B, C);
  // If the tag were missing, find would give npos, the largest size_t, and the comparison would
  // fail as it should.
  EXPECT_LT(L.Ed->Html().find("<b"), L.Ed->Html().find("twee")) << L.Ed->Html();
  EXPECT_NE(T.find("start"), std::string::npos);
}

// The host's copy is linked part by part and kept until a part changes: after any edit it is what
// linking the whole editor afresh gives.
TEST(WebEditorPage, HostCopyIsTheLinkedEditorAfterEveryKindOfEdit) {
  TUiStore Store;
  std::string Quote = "<div class=\"tovanq\"><blockquote>";
  // The edits below pick paragraphs, links and bold parts by index, so the quote needs enough of
  // each. Every paragraph mixes a bare address, an existing link and inline markup.
  for (int I = 0; I < 40; ++I)
    Quote += "<p>regel " + std::to_string(I) + " zie https://example.org/" + std::to_string(I) +
             " <a href=\"https://x.example\">al www.link.example</a> <b>vet</b> <i>a</i> <u>b</u></p>";
  Quote += "<pre>\nhttps://pre.example</pre></blockquote></div>";
  TLiveEditor L("<div><br></div>" + Quote);
  ASSERT_TRUE(L.WaitReady());
  // A deep clone is linked instead of the editor itself, so working out the expected value does
  // not alter the page under test.
  const QString Fresh = "(function(){var c=ed.cloneNode(true);tovanLinkify(c);return c.innerHTML;})()";
  // The edits pile up on one page, so later indexes count what earlier ones removed or added. The
  // first changes nothing and gives the starting point; the others alter text, an attribute, the
  // set of paragraphs, and the inside of a link and of a bold element. Each ends in 0 so that the
  // script yields a plain number.
  const char* const Edits[] = {
      "0",
      "ed.querySelectorAll('.tovanq p')[5].firstChild.nodeValue += ' mail jan@example.nl'; 0",
      "ed.querySelectorAll('.tovanq p')[7].setAttribute('style', 'color:red'); 0",
      "ed.querySelectorAll('.tovanq p')[9].remove(); 0",
      "var p = document.createElement('p'); p.textContent = 'nieuw www.nieuw.example';"
      "ed.querySelector('.tovanq blockquote').insertBefore(p, ed.querySelectorAll('.tovanq p')[3]); 0",
      "ed.querySelectorAll('.tovanq a')[2].textContent = 'ander https://in.link.example'; 0",
      "ed.querySelectorAll('.tovanq b')[4].replaceChildren('https://bold.example'); 0",
  };
  for (const char* E : Edits) {
    EditorValue(*L.Ed, E);
    L.Ed->Flush();
    EXPECT_EQ(L.Ed->Html(), EditorValue(*L.Ed, Fresh).toString().toStdString()) << E;
  }
  // The same check for an edit made through the host's own call instead of a script.
  L.Ed->InsertText("begin https://typed.example ");
  L.Ed->Flush();
  EXPECT_EQ(L.Ed->Html(), EditorValue(*L.Ed, Fresh).toString().toStdString());
  // The address came in with the second script and must still be linked after all later edits.
  // This also catches the case where both sides agree only because neither was linked.
  EXPECT_NE(L.Ed->Html().find("<a href=\"mailto:jan@example.nl\">"), std::string::npos);
}

TEST(WebEditorPage, TextNodesForTranslationLeaveTheQuoteAlone) {
  TUiStore Store;
  TLiveEditor L("<p>Goedemorgen</p><p>Tot <b>straks</b></p><div class=\"tovanq\"><p>Origineel</p></div>");
  ASSERT_TRUE(L.WaitReady());
  std::vector<std::string> Nodes;
  // Starts as true so that the check for false proves the call wrote it.
  bool Sel = true;
  ASSERT_TRUE(L.Ed->GetTextNodes(Nodes, Sel));
  EXPECT_FALSE(Sel);
  // One entry per text node, not per paragraph: the second paragraph gives two, and "Tot " keeps
  // its trailing space, without which the words would run together.
  EXPECT_EQ(Nodes, (std::vector<std::string>{"Goedemorgen", "Tot ", "straks"}));
  // Strings are put back by position, so there must be as many as were read. They go in as text:
  // the tag in the third comes out as &lt;/script&gt; and the bold element around it survives.
  L.Ed->SetTextNodes({"Good morning", "See you ", "later \"soon\" </script>"});
  L.Ed->Flush();
  EXPECT_EQ(L.Ed->Html(), "<p>Good morning</p><p>See you <b>later \"soon\" &lt;/script&gt;</b></p>"
                          "<div class=\"tovanq\"><p>Origineel</p></div>");
}

TEST(WebEditorPage, TheTextHoldsAQuoteWhollyAlsoWhereItIsOutOfSight) {
  TUiStore Store;
  std::string Quote = "<div class=\"tovanq\"><p>Kop van het citaat</p><blockquote>";
  for (int I = 0; I < 400; ++I) Quote += "<p>Regel " + std::to_string(I) + "</p>";
  Quote += "</blockquote></div>";
  // 400 paragraphs cannot fit in a view 300 high, so most of the quote lies out of sight.
  TLiveEditor L("<p>Mijn antwoord</p>" + Quote, 600, 300);
  ASSERT_TRUE(L.WaitReady());
  for (int Round = 0; Round < 2; ++Round) {  // as first reported, and flushed after an edit
    if (Round) L.Ed->InsertText("!");
    L.Ed->Flush();
    const std::string& T = L.Ed->Text();
    for (const char* Part : {"Mijn antwoord", "Kop van het citaat", "Regel 0", "Regel 200", "Regel 399"})
      EXPECT_NE(T.find(Part), std::string::npos) << Part << " in round " << Round;
  }
}

TEST(WebEditorPage, FlushGivesUpAfterTwoSecondsWhenThePageDoesNotAnswer) {
  TUiStore Store;
  TLiveEditor L("<p>x</p>");
  ASSERT_TRUE(L.WaitReady());
  // The page stays loaded but its flush function now does nothing, so Flush can only end by its
  // time limit.
  EditorValue(*L.Ed, "tovanFlush = function () {}; 0");
  QElapsedTimer T;
  T.start();
  L.Ed->Flush();
  // The lower bound allows for timer inaccuracy just under two seconds, the upper one for a slow
  // machine.
  EXPECT_GE(T.elapsed(), 1900);
  EXPECT_LT(T.elapsed(), 3000);
}

TEST(WebEditorPage, FlushReturnsAtOnceBeforeThePageLoaded) {
  TUiStore Store;
  TWebEditor Ed;  // never shown
  QElapsedTimer T;
  T.start();
  Ed.Flush();
  std::vector<std::string> L;
  bool Sel = true;
  // Without a page the call fails at once, yet it still resets the selection flag.
  EXPECT_FALSE(Ed.GetTextNodes(L, Sel));
  EXPECT_LT(T.elapsed(), 100);
  EXPECT_FALSE(Sel);
}

TEST(DropKind, PicturesInlineOtherFilesAttachedTheRestIgnored) {
  TTempDir D;
  WriteBytes(D.File("foto.png"), PngData());
  // One byte of text is no picture, yet the expected kind is inline: the name's extension decides,
  // in either case, and not the contents.
  WriteFile(D.File("FOTO2.JPEG"), "x");
  WriteFile(D.File("a.webp"), "x");
  WriteFile(D.File("factuur.pdf"), "%PDF");
  // A name that is just "png" has no extension, so it counts as an ordinary file.
  WriteFile(D.File("png"), "x");
  // A folder with a picture's name: being a folder outweighs the extension.
  QDir().mkpath(QString::fromStdString(D.File("map.png")));
  struct {
    QUrl Url;
    TDropKind Want;
  } Cases[] = {
      {QUrl::fromLocalFile(QString::fromStdString(D.File("foto.png"))), dkInlineImage},
      {QUrl::fromLocalFile(QString::fromStdString(D.File("FOTO2.JPEG"))), dkInlineImage},
      {QUrl::fromLocalFile(QString::fromStdString(D.File("a.webp"))), dkInlineImage},
      {QUrl::fromLocalFile(QString::fromStdString(D.File("factuur.pdf"))), dkAttachment},
      {QUrl::fromLocalFile(QString::fromStdString(D.File("png"))), dkAttachment},
      {QUrl::fromLocalFile(QString::fromStdString(D.File("map.png"))), dkIgnored},
      {QUrl::fromLocalFile(QString::fromStdString(D.File("weg.pdf"))), dkIgnored},
      {QUrl("https://example.org/a.png"), dkIgnored},
      {QUrl("tovan-edit://page/x.html"), dkIgnored},
  };
  for (const auto& C : Cases) EXPECT_EQ(ClassifyDrop(C.Url), C.Want) << C.Url.toString().toStdString();
}

TEST(WebEditorPage, DroppedPdfIsAttachedAndDroppedPictureShownInline) {
  TUiStore Store;
  TTempDir D;
  const std::string Pdf = WriteBytes(D.File("factuur.pdf"), "%PDF-1.4 test");
  const std::string Png = WriteBytes(D.File("foto.png"), PngData());
  TLiveEditor L("<p>tekst</p>");
  ASSERT_TRUE(L.WaitReady());
  QSignalSpy Files(L.Ed, &TWebEditor::FileDropped);
  // A real drop on the view, as the window system delivers it.
  QMimeData M;
  // Three files in one drop, the last of which does not exist. It must neither be attached nor
  // stop the other two.
  M.setUrls({QUrl::fromLocalFile(QString::fromStdString(Pdf)), QUrl::fromLocalFile(QString::fromStdString(Png)),
             QUrl::fromLocalFile(QString::fromStdString(D.File("weg.txt")))});
  QWidget* V = L.Ed->Browser()->View();
  // The events keep a pointer to the mime data, so M has to outlive them both. The enter event
  // goes first, as in a real drag, where a view that does not accept it gets no drop.
  QDragEnterEvent Enter(QPoint(50, 30), Qt::CopyAction, &M, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(V, &Enter);
  EXPECT_TRUE(Enter.isAccepted());
  QDropEvent Drop(QPointF(50, 30), Qt::CopyAction, &M, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(V, &Drop);
  // sendEvent returns after the handler has run, so the attachment can be checked straight away;
  // the picture has to travel through the page and is polled for below.
  ASSERT_EQ(Files.count(), 1);
  EXPECT_EQ(Files.at(0).at(0).toString(), "factuur.pdf");
  EXPECT_EQ(Files.at(0).at(1).toByteArray(), QByteArray("%PDF-1.4 test"));
  ASSERT_TRUE(ProcessUntil([&] {
    L.Ed->Flush();
    return L.Ed->Html().find("<img") != std::string::npos;
  }, 10000));
  EXPECT_NE(L.Ed->Html().find("src=\"data:image/png;base64," + PngData().toBase64().toStdString()), std::string::npos);
  // The last letter of "tekst" is left out because the picture may land inside the word.
  EXPECT_NE(L.Ed->Html().find("<p>teks"), std::string::npos) << L.Ed->Html().substr(0, 300);  // at the drop point
}

// Without a web view the editor is a plain memo that keeps the same interface.
TEST(WebEditorMemo, StandsInWhenTheWebViewIsMissing) {
  TUiStore Store;
  TWVLoader* Loader = GlobalWebView2Loader;
  // The editor looks at this global to decide whether a web view can be had, so clearing it forces
  // the memo. The braces below end the editor's life while it is still null.
  GlobalWebView2Loader = nullptr;
  {
    ASSERT_FALSE(TWebEditor::Available());
    TWebEditor Ed;
    ASSERT_TRUE(Ed.UsesMemo());
    QSignalSpy Changes(&Ed, &TWebEditor::Changed);
    Ed.SetContent("<p>Hallo <b>wereld</b></p><script>x()</script>");
    // The text must begin with the words, with the tags gone.
    EXPECT_EQ(Ed.Memo()->toPlainText().trimmed().toStdString().find("Hallo wereld"), 0u);
    EXPECT_EQ(Changes.count(), 0);  // content set by the program is no edit
    // Inserting happens at the cursor, so it is moved behind the existing text first.
    Ed.Memo()->moveCursor(QTextCursor::End);
    Ed.InsertText(" en meer");
    Ed.Exec("insertUnorderedList");
    Ed.InsertHtml("<i>schuin</i>");
    EXPECT_GE(Changes.count(), 1);
    Ed.Flush();  // nothing to wait for
    // The list command puts a bullet and a space at the cursor without starting a new line, and
    // the inserted HTML is reduced to its text.
    EXPECT_NE(Ed.Text().find("en meer\xe2\x80\xa2 schuin"), std::string::npos) << Ed.Text();
    // The memo has no markup of its own, so its HTML is made from the text.
    EXPECT_EQ(Ed.Html(), TextToHtml(Ed.Text()));
    std::vector<std::string> Lines;
    bool Sel = true;
    EXPECT_TRUE(Ed.GetTextNodes(Lines, Sel));
    EXPECT_FALSE(Sel);
    Ed.SetTextNodes({"Hello", "world"});
    // Each string becomes a line, replacing everything that was there.
    EXPECT_EQ(Ed.Text(), "Hello\nworld");
    QWidget Window;
    TCommandTable Table(&Window);
    Ed.AddFormatCommands(Table, 0);
    // Bold means nothing in plain text and is disabled; bullets and undo still work there.
    EXPECT_FALSE(Table[ecBold]->isEnabled());
    EXPECT_TRUE(Table[ecBulletList]->isEnabled());
    EXPECT_TRUE(Table[ecUndo]->isEnabled());
  }
  GlobalWebView2Loader = Loader;
}

TEST(EmojiPicker, OpensAboveTheButtonNearTheBottomOfTheScreen) {
  // The expected 810 at the right edge is 1280 - 470, so the edge is x plus width; QRect::right()
  // would give 1279.
  const QRect WA(0, 0, 1280, 1000);
  const QSize S(470, 420);
  struct {
    // The spot for the picker's top left corner when it opens downwards; in every row it lies 34
    // below the button's top.
    QPoint Below;
    int ButtonTop;
    QPoint Want;
  } Cases[] = {
      {{100, 200}, 166, {100, 200}},   // room below
      {{100, 900}, 866, {100, 444}},   // near the bottom: above the button
      {{1100, 200}, 166, {810, 200}},  // near the right edge: moved left
      {{-50, 300}, 266, {0, 300}},     // left of the work area
      {{100, 300}, 266, {100, 300}},
      {{100, 700}, 666, {100, 244}},
      {{100, 150}, 116, {100, 150}},
  };
  // At 900 the picker would end at 1320, past 1000, so it goes above: 866 - 420 leaves 446, less a
  // gap of 2 gives 444. The taller picker further down would land at 266 - 900 - 2 = -636 and is
  // held at 0.
  for (const auto& C : Cases)
    EXPECT_EQ(EmojiPickerPos(C.Below, C.ButtonTop, S, WA), C.Want) << C.Below.x() << "," << C.Below.y();
  // A picker taller than the room above stays on the screen.
  EXPECT_EQ(EmojiPickerPos({10, 300}, 266, {470, 900}, WA), QPoint(10, 0));
}

TEST(EmojiPicker, HasNineCategoriesOf949EmojiWithWholeSequences) {
  ASSERT_EQ(EmojiCats.size(), 9u);
  TUiStore Store;
  TEmojiForm* F = TEmojiForm::Instance();
  EXPECT_EQ(F, TEmojiForm::Instance());  // one per process
  const std::vector<std::string>& L = F->List();
  EXPECT_EQ(L.size(), 949u);
  // Compares whole entries, so a sequence cut into its code points would not be found.
  auto Has = [&](const char* E) { return std::find(L.begin(), L.end(), std::string(E)) != L.end(); };
  EXPECT_TRUE(Has("\xf0\x9f\x87\xb3\xf0\x9f\x87\xb1"));                      // flag NL
  EXPECT_TRUE(Has("\xe2\x9d\xa4\xef\xb8\x8f"));                               // heart with variation selector
  EXPECT_TRUE(Has("\xf0\x9f\x98\xae\xe2\x80\x8d\xf0\x9f\x92\xa8"));          // joined sequence
  EXPECT_TRUE(Has("#\xef\xb8\x8f\xe2\x83\xa3"));                               // keycap
  // A space in an entry would mean that two emoji were left together in one string.
  for (const std::string& E : L) EXPECT_EQ(E.find(' '), std::string::npos);
  // The form is released while the store still exists, and the list is not read after this.
  // Existing only reports the form; unlike Instance it does not create one, or it could not give
  // null here.
  TEmojiForm::Release();
  EXPECT_EQ(TEmojiForm::Existing(), nullptr);
}

}  // namespace
