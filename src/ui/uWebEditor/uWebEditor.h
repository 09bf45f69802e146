// uWebEditor.h — the composer's rich-text body: one content-editable page in the web view, driven
// by small script calls and answering with string messages; a plain memo where the web view is
// unavailable. The host keeps the page's last HTML and text, so reading the body never waits on the
// page except through Flush.
#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <map>
#include <string>
#include <vector>

#include "uTheme.h"

class QAction;
class QEventLoop;
class QPlainTextEdit;
class QTimer;
class TCommandTable;
class TWVBrowser;
class TWVBrowserCreator;
class TWVEditorPage;
class TWVWindowParent;
struct TWVNavigationStartingArgs;
struct TWVNewWindowRequestedArgs;

// The formatting at the caret, as the page reports it after each selection change.
struct TEditorCaretState {
  bool Bold = false, Italic = false, Underline = false;
  bool BulletList = false, NumberedList = false;
  std::string Align;  // "left", "center", "right", "justify" or empty
  bool operator==(const TEditorCaretState&) const = default;
};

// The editor's formatting commands, as actions of the composer's command table (AddFormatCommands).
enum TEditorCommand : int32_t {
  ecBold, ecItalic, ecUnderline, ecRemoveFormat, ecAlignLeft, ecAlignCenter, ecAlignRight, ecAlignJustify,
  ecBulletList, ecNumberedList, ecUndo, ecRedo, ecEditorCommandCount
};

// What a file dropped on the editor becomes.
enum TDropKind : int32_t {
  dkIgnored,      // not a readable local file (a folder, a web address, gone)
  dkInlineImage,  // a picture, shown in the text
  dkAttachment,   // any other file: attached
};
TDropKind ClassifyDrop(const QUrl& Url);

class TWebEditor : public TPanel {
  Q_OBJECT
public:
  explicit TWebEditor(QWidget* AOwner = nullptr);
  ~TWebEditor() override;

  // The web view can host the editor; otherwise the panel is a plain memo.
  static bool Available();

  // Quoted and draft HTML: cleaned by the page before it shows (no scripts, handlers, frames,
  // objects, forms, javascript: addresses, <base>, meta refresh, local files).
  void SetContent(const std::string& Html);
  void InsertHtml(const std::string& Html);
  void InsertText(const std::string& Text);
  // Cmd: bold, italic, underline, removeFormat, foreColor (Arg "#rrggbb"), justifyLeft,
  // justifyCenter, justifyRight, justifyFull, insertUnorderedList, insertOrderedList, and the
  // page's further commands (createLink with an http, https or mailto address, fontSize 1..7,
  // undo, redo, insertImage with a data: image). Anything else is ignored.
  void Exec(const std::string& Cmd, const std::string& Arg = "");
  // Before the page's view exists the panel takes the focus and passes it on to the view.
  void FocusEditor();
  // Asks the page for a fresh report and waits for it, at most 2 s; returns at once when the page
  // has not loaded.
  void Flush();
  // Text nodes outside the quoted original (only those in the selection when there is one).
  bool GetTextNodes(std::vector<std::string>& List, bool& Sel);
  void SetTextNodes(const std::vector<std::string>& List);
  // Remote images of the content may load (the user allowed them for the quoted message).
  void SetAllowRemoteImages(bool Allow);
  bool AllowsRemoteImages() const;

  const std::string& Html() const { return FHtml; }
  const std::string& Text() const { return FText; }
  bool PageLoaded() const { return FPageLoaded; }
  bool UsesMemo() const;  // the plain memo stands in for the page
  const TEditorCaretState& CaretState() const { return FCaret; }

  // One action per TEditorCommand in Table, with the id FirstId + the command: texts, glyphs,
  // Ctrl+B/I/U, hints; triggered, each runs in this editor. Bold to the numbered list and the
  // alignments are checkable and follow the caret. In the memo only undo, redo and the two lists
  // (as "• " and "1. ") stay enabled.
  void AddFormatCommands(TCommandTable& Table, int FirstId);
  QAction* FormatAction(TEditorCommand C) const;

  // A message from the page (JSON). Anything unknown or malformed is ignored.
  void HandleMessage(const std::string& Message);
  // Scripts waiting for the page to be ready, in call order.
  std::vector<std::string> PendingScripts() const;
  // Handles a drop of files at Pos (editor coordinates), as a user's drop onto the page.
  void DropFiles(const QList<QUrl>& Urls, const QPoint& Pos);
  TWVBrowser* Browser() const { return FWv; }
  QPlainTextEdit* Memo() const { return FMemo; }

signals:
  void Changed();                                            // the content changed
  void FileDropped(const QString& Name, const QByteArray& Bytes);  // a file to attach
  void KeyCommand(const QString& Key);                      // "send" (Ctrl+Enter) or "save" (Ctrl+S)
  void CaretStateChanged(const TEditorCaretState& State);
  void PageReady();                                          // the page reported it is ready

protected:
  bool eventFilter(QObject* O, QEvent* E) override;

private:
  std::string BuildPage() const;
  void RunScript(const std::string& S);
  void WvAfterCreated();
  void WvNavStarting(TWVNavigationStartingArgs& A);
  void WvNewWindow(TWVNewWindowRequestedArgs& A);
  void UseMemo();
  void MemoChanged();
  bool WaitFor(const int& Counter, int TimeoutMs);
  void UpdateFormatActions();
  void RunFormatCommand(TEditorCommand C);
  void WatchDrops(QWidget* W);

  std::string FHtml, FText;
  bool FPageLoaded = false;
  TEditorCaretState FCaret;

  TWVWindowParent* FParentWv = nullptr;
  TWVBrowser* FWv = nullptr;
  TWVBrowserCreator* FTimer = nullptr;
  TWVEditorPage* FPage = nullptr;
  QPlainTextEdit* FMemo = nullptr;
  bool FCreated = false;
  bool FMemoSetting = false;
  std::string FInitialHtml;
  int FUpdates = 0;
  bool FTrSel = false;
  int FTrUpdates = 0;
  std::vector<std::string> FTrList;
  // A call waiting for the page; the memo replays the inserts and commands when it takes over.
  enum TPendingKind { pcScript, pcHtml, pcText, pcCmd };
  struct TPendingCall {
    TPendingKind Kind;
    std::string Script, Arg, Cmd;
  };
  std::vector<TPendingCall> FPendingCalls;
  QEventLoop* FWaitLoop = nullptr;
  std::map<int, QAction*> FActions;  // by TEditorCommand
};

// S as a JavaScript string literal (UTF-16 escapes for everything outside printable ASCII).
std::string JsStr(const std::string& S);
std::string BytesToDataUri(const QByteArray& Data, const std::string& MimeType);
std::string FileToDataUri(const std::string& FileName);
