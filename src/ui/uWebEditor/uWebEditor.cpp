// uWebEditor.cpp — the editor's host: creating the browser, the calls into the page, the page's
// messages, drops, the formatting commands, and the memo that stands in without a web view.
#include "uWebEditor.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QKeyEvent>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "platform/webview/EditorPage.h"
#include "platform/webview/WebView.h"
#include "uLang.h"
#include "uMime.h"
#include "uSettings.h"
#include "uTheme_Commands.h"

namespace {

// Hosts a rich-text editor in a browser view and falls back to a plain memo when the view cannot
// be made or its page fails to load. Calls into the page travel as script text through RunScript,
// which queues them until the page reports ready. The page answers with JSON messages, and
// HandleMessage stores the content, text nodes and caret state they carry. Once FMemo is set,
// content calls work on the memo and page messages are dropped. Flush and GetTextNodes block on an
// answer by running a nested event loop until a counter moves.
constexpr int CreatePollMs = 100;
constexpr int FlushWaitMs = 2000;
constexpr int TextNodesWaitMs = 3000;

// The address goes between head and tail. The empty lines around the picture leave room to type
// before and after it.
const char* const ImageMarkupHead = "<div><br></div><div><br></div><div><img src=\"";
const char* const ImageMarkupTail = "\"></div><div><br></div>";

bool StartsWithNoCase(const std::string& S, const char* P) {
  const QString Q = QString::fromStdString(S).trimmed();
  return Q.startsWith(QLatin1String(P), Qt::CaseInsensitive);
}

// An argument a command of the page accepts; anything else is not sent.
bool ArgAllowed(const std::string& Cmd, const std::string& Arg) {
  if (Cmd == "createLink")
    return StartsWithNoCase(Arg, "http://") || StartsWithNoCase(Arg, "https://") || StartsWithNoCase(Arg, "mailto:");
  if (Cmd == "insertImage") return StartsWithNoCase(Arg, "data:image/");
  if (Cmd == "foreColor") {
    // Seven characters exactly, so "#ff9100" passes and the short form "#f90" does not.
    if (Arg.size() != 7 || Arg[0] != '#') return false;
    for (size_t I = 1; I < 7; ++I)
      if (!isxdigit(static_cast<unsigned char>(Arg[I]))) return false;
    return true;
  }
  if (Cmd == "fontSize") return Arg.size() == 1 && Arg[0] >= '1' && Arg[0] <= '7';
  // The remaining commands take no argument, so a non-empty one makes Exec drop the whole call.
  return Arg.empty();
}

// The match is exact and case-sensitive: "Bold" is refused. A new page command must be listed here
// or Exec ignores it.
bool KnownCommand(const std::string& Cmd) {
  static const char* const Cmds[] = {"bold", "italic", "underline", "strikeThrough", "removeFormat", "foreColor",
                                     "justifyLeft", "justifyCenter", "justifyRight", "justifyFull",
                                     "insertUnorderedList", "insertOrderedList", "createLink", "unlink",
                                     "fontSize", "undo", "redo", "insertImage", "indent", "outdent"};
  for (const char* C : Cmds)
    if (Cmd == C) return true;
  return false;
}

// One row ties an action's texts and shortcut to the page command it runs. Rows are found by Id,
// so their order matters only for the order in which actions are added.
struct TFormatCommand {
  TEditorCommand Id;
  const char* Text;
  const char* Glyph;
  const char* Hint;
  QKeySequence Key;
  const char* Cmd;  // the page's command
  // True where the caret can be inside the format, so the action can show a state; undo, redo and
  // clearing the format have none.
  bool Checkable;
};

const TFormatCommand FormatCommands[] = {
    {ecBold, "Vet", "B", "Vet (Ctrl+B)", QKeySequence(Qt::CTRL | Qt::Key_B), "bold", true},
    {ecItalic, "Cursief", "I", "Cursief (Ctrl+I)", QKeySequence(Qt::CTRL | Qt::Key_I), "italic", true},
    {ecUnderline, "Onderstrepen", "U", "Onderstrepen (Ctrl+U)", QKeySequence(Qt::CTRL | Qt::Key_U), "underline", true},
    {ecRemoveFormat, "Opmaak wissen", "🖌", "", {}, "removeFormat", false},
    {ecAlignLeft, "Links uitlijnen", "⇤", "", {}, "justifyLeft", true},
    {ecAlignCenter, "Centreren", "↔", "", {}, "justifyCenter", true},
    {ecAlignRight, "Rechts uitlijnen", "⇥", "", {}, "justifyRight", true},
    {ecAlignJustify, "Uitvullen", "≡", "", {}, "justifyFull", true},
    {ecBulletList, "Opsomming", "☰", "", {}, "insertUnorderedList", true},
    {ecNumberedList, "Genummerde lijst", "1.", "", {}, "insertOrderedList", true},
    {ecUndo, "Ongedaan maken", "↶", "", {}, "undo", false},
    {ecRedo, "Opnieuw", "↷", "", {}, "redo", false},
};

const TFormatCommand& FormatCommand(TEditorCommand C) {
  for (const TFormatCommand& F : FormatCommands)
    if (F.Id == C) return F;
  // Reached for a value without a row, such as ecEditorCommandCount.
  return FormatCommands[0];
}

}  // namespace

bool TWebEditor::Available() { return WebViewAvailable(); }

TWebEditor::TWebEditor(QWidget* AOwner) : TPanel(AOwner) {
  SetRole(this, crKeep);
  SetControlColor(this, Settings ? Settings->ComposeBack : clWhite);
  auto* L = new QVBoxLayout(this);
  L->setContentsMargins(0, 0, 0, 0);
  L->setSpacing(0);
  FParentWv = new TWVWindowParent(this);
  // On this path FWv, FPage and FTimer stay null for the object's life, which is why other methods
  // test FMemo or these pointers first.
  if (!Available()) {
    UseMemo();
    return;
  }
  // Focused before its view exists, the panel holds the focus and hands it to the view once made.
  setFocusPolicy(Qt::StrongFocus);
  FWv = new TWVBrowser(this);
  FPage = new TWVEditorPage(FWv, this);
  FWv->SetQuietConsole(true);  // refused quote content would print a line each
  FWv->OnAfterCreated = [this] { WvAfterCreated(); };
  FWv->OnNavigationStarting = [this](TWVNavigationStartingArgs& A) { WvNavStarting(A); };
  FWv->OnNewWindowRequested = [this](TWVNewWindowRequestedArgs& A) { WvNewWindow(A); };
  FWv->OnWebMessageReceived = [this](const TWVWebMessageReceivedArgs& A) { HandleMessage(A.WebMessageAsString.toStdString()); };
  FWv->OnLoadFinished = [this](bool Ok) {
    // A page that cannot be shown leaves the memo in its place, holding what the host has.
    if (!Ok && !FPageLoaded) UseMemo();
  };
  FTimer = new TWVBrowserCreator(FParentWv, FWv, CreatePollMs, true);
  FTimer->OnUnavailable = [this] { UseMemo(); };
  // Started last, once the callbacks are in place, so no event of the new browser finds its
  // handler unset.
  FTimer->Start();
}

TWebEditor::~TWebEditor() {
  if (FWaitLoop) FWaitLoop->quit();
  delete FWv;  // the page goes before its view
  FWv = nullptr;
}

bool TWebEditor::UsesMemo() const { return FMemo != nullptr; }

// ---- creation ----

void TWebEditor::WvAfterCreated() {
  // The memo may have taken over while the browser was still being made; a view arriving late must
  // not take its focus.
  if (UsesMemo()) return;
  FCreated = true;
  FParentWv->UpdateSize();
  if (QWebEngineView* V = FWv->View()) {
    V->setAcceptDrops(true);
    WatchDrops(V);
    // Read before the proxy is set: with a proxy in place, hasFocus answers for the proxy and no
    // longer for the panel.
    const bool Focused = hasFocus();
    setFocusProxy(V);
    if (Focused) V->setFocus();
  }
  FPage->Show(QByteArray::fromStdString(BuildPage()));
}

void TWebEditor::WvNavStarting(TWVNavigationStartingArgs& A) {
  // The page itself loads; nothing else opens from the editor, and no address is ever read as a
  // dropped file.
  A.Cancel = !FPage->IsOwnPage(A.URI);
}

// Marking the request as handled without opening anything keeps a link in the content from
// producing a window.
void TWebEditor::WvNewWindow(TWVNewWindowRequestedArgs& A) { A.Handled = true; }

// ---- the memo ----

void TWebEditor::UseMemo() {
  // Several failure paths lead here, the creator's and the failed load's among them; the first one
  // wins.
  if (FMemo) return;
  // Deleted later because this may run inside the creator's own OnUnavailable callback, where
  // deleting at once would destroy the object still executing.
  if (FTimer) FTimer->deleteLater();
  FTimer = nullptr;
  FParentWv->hide();
  // Taken out before the memo exists, then replayed below once it does. The clear that follows is
  // needed because a moved-from vector has no guaranteed content.
  const std::vector<TPendingCall> Pending = std::move(FPendingCalls);
  FPendingCalls.clear();
  FPageLoaded = false;
  FMemo = new QPlainTextEdit(this);
  FMemo->setObjectName("EditorMemo");
  FMemo->setFrameShape(QFrame::NoFrame);
  FMemo->setTabChangesFocus(false);
  FMemo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  if (Settings) {
    QPalette P = FMemo->palette();
    P.setColor(QPalette::Base, ToQColor(Settings->ComposeBack));
    P.setColor(QPalette::Text, ToQColor(Settings->ComposeText));
    FMemo->setPalette(P);
    FMemo->setFont(UiFont(Settings->ComposeFont, Settings->ComposeFontSize));
  }
  layout()->addWidget(FMemo);
  setFocusProxy(FMemo);
  FMemoSetting = true;
  FMemo->setPlainText(QString::fromStdString(FHtml.empty() ? FText : HtmlToText(FHtml)));
  FMemoSetting = false;
  connect(FMemo, &QPlainTextEdit::textChanged, this, &TWebEditor::MemoChanged);
  // The text was set before the signal was connected, so the copies are brought in line by hand.
  // This also emits Changed once.
  MemoChanged();
  // What waited for the page goes into the memo instead.
  for (const TPendingCall& C : Pending) {
    // With FMemo set, these calls take their memo branches and insert at its caret. Entries of
    // kind pcScript, such as a queued focus call, mean nothing to a memo and are dropped.
    if (C.Kind == pcHtml) InsertHtml(C.Arg);
    else if (C.Kind == pcText) InsertText(C.Arg);
    else if (C.Kind == pcCmd) Exec(C.Cmd, C.Arg);
  }
  UpdateFormatActions();
}

void TWebEditor::MemoChanged() {
  FText = FMemo->toPlainText().toStdString();
  // The HTML is rebuilt from the plain text, so formatting the content had before the memo took
  // over is not kept.
  FHtml = TextToHtml(FText);
  ++FUpdates;
  // Content set by the host through SetContent stays silent; typing and the insert calls are
  // reported.
  if (!FMemoSetting) emit Changed();
}

// ---- calls into the page ----

std::vector<std::string> TWebEditor::PendingScripts() const {
  std::vector<std::string> L;
  for (const TPendingCall& C : FPendingCalls) L.push_back(C.Script);
  return L;
}

void TWebEditor::RunScript(const std::string& S) {
  if (FPageLoaded) {
    if (FWv) FWv->ExecuteScript(QString::fromStdString(S));
  } else {
    // Stored as a bare script first; InsertHtml, InsertText and Exec then replace the entry with
    // one the memo can replay.
    FPendingCalls.push_back({pcScript, S, {}, {}});
  }
}

void TWebEditor::SetContent(const std::string& Html) {
  if (FMemo) {
    FMemoSetting = true;
    FMemo->setPlainText(QString::fromStdString(HtmlToText(Html)));  // textChanged updates the copy
    FMemoSetting = false;
    return;
  }
  FInitialHtml = Html;
  FHtml = Html;
  FText = HtmlToText(Html);
  // Before the page is ready it is built with this content.
  if (FPageLoaded) RunScript("tovanSet(" + JsStr(Html) + ")");
}

void TWebEditor::InsertHtml(const std::string& Html) {
  if (FMemo) {
    FMemo->insertPlainText(QString::fromStdString(HtmlToText(Html)));
    return;
  }
  RunScript("tovanInsertHtml(" + JsStr(Html) + ")");
  // RunScript has just queued this call, so the last entry is ours. It keeps the script for the
  // page and gains the raw HTML for the memo.
  if (!FPageLoaded) FPendingCalls.back() = {pcHtml, FPendingCalls.back().Script, Html, {}};
}

void TWebEditor::InsertText(const std::string& Text) {
  if (FMemo) {
    FMemo->insertPlainText(QString::fromStdString(Text));
    return;
  }
  RunScript("tovanInsertText(" + JsStr(Text) + ")");
  if (!FPageLoaded) FPendingCalls.back() = {pcText, FPendingCalls.back().Script, Text, {}};
}

void TWebEditor::Exec(const std::string& Cmd, const std::string& Arg) {
  // Checked before anything is queued, so a command waiting in FPendingCalls has already passed
  // both tests.
  if (!KnownCommand(Cmd) || !ArgAllowed(Cmd, Arg)) return;
  if (FMemo) {
    // Plain text has no formatting, so the commands without a branch here do nothing in the memo.
    if (Cmd == "undo") FMemo->undo();
    else if (Cmd == "redo") FMemo->redo();
    else if (Cmd == "insertUnorderedList") FMemo->insertPlainText(QString::fromUtf8("• "));
    else if (Cmd == "insertOrderedList") FMemo->insertPlainText(QStringLiteral("1. "));
    return;
  }
  RunScript("tovanCmd(" + JsStr(Cmd) + "," + JsStr(Arg) + ")");
  // The order follows TPendingCall: kind, script, argument, then command name.
  if (!FPageLoaded) FPendingCalls.back() = {pcCmd, FPendingCalls.back().Script, Arg, Cmd};
}

void TWebEditor::FocusEditor() {
  if (FMemo) {
    FMemo->setFocus();
    return;
  }
  // Without a usable view the panel itself takes the focus, and WvAfterCreated passes it on.
  if (FWv && FWv->View() && FWv->View()->focusPolicy() != Qt::NoFocus && focusProxy()) FWv->View()->setFocus();
  else setFocus();
  RunScript("tovanFocus()");
}

void TWebEditor::SetAllowRemoteImages(bool Allow) {
  if (FPage) FPage->SetAllowRemoteImages(Allow);
}

bool TWebEditor::AllowsRemoteImages() const { return FPage && FPage->AllowRemoteImages(); }

bool TWebEditor::WaitFor(const int& Counter, int TimeoutMs) {
  // Counter refers to a member that HandleMessage raises while the loop below runs. If it starts
  // at 4, the wait ends at 5 or at the deadline. A quit caused by some other answer ends one exec,
  // and the while condition resumes waiting.
  const int Start = Counter;
  QEventLoop Loop;
  QTimer Deadline;
  Deadline.setSingleShot(true);
  connect(&Deadline, &QTimer::timeout, &Loop, &QEventLoop::quit);
  Deadline.start(TimeoutMs);
  // Waits can nest when a handler run by the loop starts another. FWaitLoop points at the
  // innermost loop, and the outer one is put back afterwards.
  QEventLoop* Outer = FWaitLoop;
  FWaitLoop = &Loop;
  // The page's answer is not user input: clicks and keys wait until the answer is in.
  while (Counter == Start && Deadline.isActive()) Loop.exec(QEventLoop::ExcludeUserInputEvents);
  FWaitLoop = Outer;
  return Counter != Start;
}

void TWebEditor::Flush() {
  if (FMemo || !FPageLoaded || !FWv) return;
  // The answer arrives as a content message that raises FUpdates. On a timeout FHtml and FText
  // keep the last reported content.
  RunScript("tovanFlush()");
  WaitFor(FUpdates, FlushWaitMs);
}

bool TWebEditor::GetTextNodes(std::vector<std::string>& List, bool& Sel) {
  List.clear();
  Sel = false;
  if (FMemo) {
    QTextCursor C = FMemo->textCursor();
    Sel = C.hasSelection();
    // The fragment's plain text separates paragraphs with "\n", which the split below relies on;
    // QTextCursor::selectedText would give U+2029 instead.
    const QString T = Sel ? C.selection().toPlainText() : FMemo->toPlainText();
    for (const QString& Line : T.split('\n')) List.push_back(Line.toStdString());
    return true;
  }
  if (!FPageLoaded || !FWv) return false;
  RunScript("tovanGetTrNodes()");
  // On a timeout the caller gets false with an empty List and Sel false, never the nodes of an
  // earlier answer.
  if (!WaitFor(FTrUpdates, TextNodesWaitMs)) return false;
  List = FTrList;
  Sel = FTrSel;
  return true;
}

void TWebEditor::SetTextNodes(const std::vector<std::string>& List) {
  if (FMemo) {
    QStringList L;
    for (const std::string& S : List) L << QString::fromStdString(S);
    // The selection is read afresh, not remembered from GetTextNodes, so it must still be the same
    // for the lines to go back where they came from.
    QTextCursor C = FMemo->textCursor();
    if (C.hasSelection()) C.insertText(L.join('\n'));
    else FMemo->setPlainText(L.join('\n'));
    return;
  }
  std::string A = "[";
  // Builds a JavaScript array: the strings a and b become ["a","b"], and an empty list becomes [].
  for (size_t I = 0; I < List.size(); ++I) A += (I ? "," : "") + JsStr(List[I]);
  RunScript("tovanSetTrNodes(" + A + "])");
}

// ---- messages from the page ----

void TWebEditor::HandleMessage(const std::string& Message) {
  QJsonParseError Err;
  const QJsonDocument D = QJsonDocument::fromJson(QByteArray::fromStdString(Message), &Err);
  if (Err.error != QJsonParseError::NoError || !D.isObject()) return;
  const QJsonObject O = D.object();
  const QJsonValue T = O.value("t");
  // A page still running behind the memo must not overwrite the memo's text.
  if (!T.isString() || FMemo) return;
  const QString Kind = T.toString();
  auto Quit = [this] {
    if (FWaitLoop) FWaitLoop->quit();
  };
  if (Kind == "r") {
    // A repeated ready message changes nothing, so the queue is replayed once.
    if (FPageLoaded) return;
    // Set before the replay; otherwise RunScript would put the scripts straight back into the
    // queue.
    FPageLoaded = true;
    const std::vector<TPendingCall> Pending = std::move(FPendingCalls);
    FPendingCalls.clear();
    for (const TPendingCall& C : Pending) RunScript(C.Script);
    emit PageReady();
  } else if (Kind == "i" || Kind == "c") {
    const QJsonValue H = O.value("h"), X = O.value("x");
    if (!H.isString() || !X.isString()) return;
    std::string Html = H.toString().toStdString(), Text = X.toString().toStdString();
    // A flush reports the content as it is: only a real difference is a change.
    const bool Differs = Html != FHtml || Text != FText;
    FHtml = std::move(Html);
    FText = std::move(Text);
    // Raised even when nothing differs, because Flush waits for an answer and not for a change.
    ++FUpdates;
    Quit();
    if (Kind == "c" && Differs) emit Changed();
  } else if (Kind == "n") {
    const QJsonValue A = O.value("a");
    if (!A.isArray()) return;
    std::vector<std::string> L;
    for (const QJsonValue V : A.toArray()) {
      // One entry that is not a string rejects the whole answer: FTrList stays as it was and a
      // waiting GetTextNodes goes on waiting.
      if (!V.isString()) return;
      L.push_back(V.toString().toStdString());
    }
    FTrList = std::move(L);
    FTrSel = O.value("s").toInt() == 1;
    ++FTrUpdates;
    Quit();
  } else if (Kind == "k") {
    const QString K = O.value("k").toString();
    if (K == "send" || K == "save") emit KeyCommand(K);
  } else if (Kind == "s") {
    // A missing or non-numeric flag reads as 0, so the format counts as off.
    auto Flag = [&O](const char* N) { return O.value(N).toInt() == 1; };
    TEditorCaretState S;
    S.Bold = Flag("b");
    S.Italic = Flag("i");
    S.Underline = Flag("u");
    S.BulletList = Flag("ul");
    S.NumberedList = Flag("ol");
    const QString A = O.value("a").toString();
    // An unknown alignment leaves Align empty, and no alignment action is then checked.
    if (A == "left" || A == "center" || A == "right" || A == "justify") S.Align = A.toStdString();
    if (S == FCaret) return;
    FCaret = S;
    UpdateFormatActions();
    emit CaretStateChanged(FCaret);
  }
  // Any other kind, files named by the page among them, is not the page's to ask for.
}

// ---- drops ----

void TWebEditor::WatchDrops(QWidget* W) {
  // Qt sends drag and key events to the inner widget concerned, so the view's descendants are
  // watched too. Those added later are picked up through ChildAdded.
  W->installEventFilter(this);
  for (QWidget* C : W->findChildren<QWidget*>()) C->installEventFilter(this);
}

static bool CarriesFiles(const QMimeData* M) {
  // One local file among the addresses is enough; DropFiles skips the rest.
  if (!M || !M->hasUrls()) return false;
  for (const QUrl& U : M->urls())
    if (U.isLocalFile()) return true;
  return false;
}

bool TWebEditor::eventFilter(QObject* O, QEvent* E) {
  switch (E->type()) {
    case QEvent::ChildAdded:
      if (auto* W = qobject_cast<QWidget*>(static_cast<QChildEvent*>(E)->child())) W->installEventFilter(this);
      break;
    case QEvent::ShortcutOverride: {
      // The page formats Ctrl+B, Ctrl+I and Ctrl+U itself, in order with the keys typed around
      // them; the window's actions for them run from buttons and menus.
      auto* K = static_cast<QKeyEvent*>(E);
      const Qt::KeyboardModifiers M = K->modifiers() & ~Qt::KeypadModifier;
      // Accepting ShortcutOverride makes Qt deliver the key as an ordinary key press instead of
      // triggering the matching shortcut.
      if (M == Qt::ControlModifier && (K->key() == Qt::Key_B || K->key() == Qt::Key_I || K->key() == Qt::Key_U)) K->accept();
      break;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both cases.
      auto* D = static_cast<QDragMoveEvent*>(E);
      // Drags without files, such as selected text, go on to the view's own handling.
      if (!CarriesFiles(D->mimeData())) break;
      D->setDropAction(Qt::CopyAction);
      D->accept();
      return true;
    }
    case QEvent::Drop: {
      auto* D = static_cast<QDropEvent*>(E);
      if (!CarriesFiles(D->mimeData())) break;
      auto* W = qobject_cast<QWidget*>(O);
      // The position is relative to the widget that got the event, while DropFiles expects editor
      // coordinates.
      const QPoint P = W ? W->mapTo(this, D->position().toPoint()) : D->position().toPoint();
      DropFiles(D->mimeData()->urls(), P);
      D->setDropAction(Qt::CopyAction);
      D->accept();
      return true;
    }
    default:
      break;
  }
  return TPanel::eventFilter(O, E);
}

void TWebEditor::DropFiles(const QList<QUrl>& Urls, const QPoint& Pos) {
  std::string Images;
  for (const QUrl& U : Urls) {
    const TDropKind K = ClassifyDrop(U);
    if (K == dkIgnored) continue;
    const QString Path = U.toLocalFile();
    // The memo cannot show a picture, so there it is handed out as an attachment like any other
    // file.
    if (K == dkInlineImage && !FMemo) {
      const std::string Uri = FileToDataUri(Path.toStdString());
      if (!Uri.empty()) {
        // Pictures are gathered into one insertion, which keeps them together in the order they
        // were dropped.
        Images += ImageMarkupHead + Uri + ImageMarkupTail;
        continue;
      }
    }
    QFile F(Path);
    if (!F.open(QIODevice::ReadOnly)) continue;
    emit FileDropped(QFileInfo(Path).fileName(), F.readAll());
  }
  if (Images.empty()) return;
  QPoint P = Pos;
  double Zoom = 1;
  if (FWv && FWv->View()) {
    P = FWv->View()->mapFrom(this, Pos);
    // The page counts in unzoomed pixels: a drop at x 300 with a zoom of 1.5 is sent as 200.
    Zoom = FWv->View()->zoomFactor();
  }
  RunScript("tovanInsertAt(" + std::to_string(int(P.x() / Zoom)) + "," + std::to_string(int(P.y() / Zoom)) + "," +
            JsStr(Images) + ")");
}

// ---- formatting commands ----

void TWebEditor::AddFormatCommands(TCommandTable& Table, int FirstId) {
  for (const TFormatCommand& F : FormatCommands) {
    std::initializer_list<QKeySequence> NoKeys = {};
    QAction* A = F.Key.isEmpty() ? Table.Add(FirstId + int(F.Id), TR(F.Text), TUiText(F.Glyph), NoKeys, TR(F.Hint))
                                 : Table.Add(FirstId + int(F.Id), TR(F.Text), TUiText(F.Glyph), {F.Key}, TR(F.Hint));
    A->setCheckable(F.Checkable);
    const TEditorCommand C = F.Id;
    // Passing this as the context ends the connection when the editor is destroyed, even if the
    // action lives on.
    connect(A, &QAction::triggered, this, [this, C] { RunFormatCommand(C); });
    FActions[int(F.Id)] = A;
  }
  UpdateFormatActions();
}

QAction* TWebEditor::FormatAction(TEditorCommand C) const {
  auto It = FActions.find(int(C));
  return It == FActions.end() ? nullptr : It->second;
}

void TWebEditor::RunFormatCommand(TEditorCommand C) {
  Exec(FormatCommand(C).Cmd);
  // Triggering a checkable action flips its check mark by itself; this puts back the last known
  // caret state until the page reports anew.
  UpdateFormatActions();  // the page's answer sets the real state
}

void TWebEditor::UpdateFormatActions() {
  const bool InMemo = UsesMemo();
  for (const auto& [Id, A] : FActions) {
    const auto C = TEditorCommand(Id);
    A->setEnabled(!InMemo || C == ecUndo || C == ecRedo || C == ecBulletList || C == ecNumberedList);
    bool On = false;
    switch (C) {
      case ecBold: On = FCaret.Bold; break;
      case ecItalic: On = FCaret.Italic; break;
      case ecUnderline: On = FCaret.Underline; break;
      case ecBulletList: On = FCaret.BulletList; break;
      case ecNumberedList: On = FCaret.NumberedList; break;
      case ecAlignLeft: On = FCaret.Align == "left"; break;
      case ecAlignCenter: On = FCaret.Align == "center"; break;
      case ecAlignRight: On = FCaret.Align == "right"; break;
      case ecAlignJustify: On = FCaret.Align == "justify"; break;
      default: break;
    }
    // FCaret may still hold what the page last reported, so in the memo it is overruled.
    // setChecked does not emit triggered, so no command runs from here.
    if (A->isCheckable()) A->setChecked(On && !InMemo);
  }
}
