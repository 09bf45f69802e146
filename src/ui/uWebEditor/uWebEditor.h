// uWebEditor.h — the composer's rich-text body: one content-editable page in the web view, driven
// by small script calls and answering with string messages; a plain memo where the web view is
// unavailable. The host keeps the page's last HTML and text, so reading the body never waits on the
// page except through Flush.
#pragma once
#include <QByteArray>
#include <QString>
#include <string>
#include <vector>

#include "uTheme.h"

// The formatting at the caret, as the page reports it after each selection change.
struct TEditorCaretState {
  bool Bold = false, Italic = false, Underline = false;
  bool BulletList = false, NumberedList = false;
  std::string Align;  // "left", "center", "right", "justify" or empty
  bool operator==(const TEditorCaretState&) const = default;
};

class TWebEditor : public TPanel {
  Q_OBJECT
public:
  explicit TWebEditor(QWidget* AOwner = nullptr);
  ~TWebEditor() override;

  // The web view can host the editor; otherwise the panel is a plain memo.
  static bool Available();

  void SetContent(const std::string& Html);
  void InsertHtml(const std::string& Html);
  void InsertText(const std::string& Text);
  // Cmd: bold, italic, underline, removeFormat, foreColor (Arg "#rrggbb"), justifyLeft,
  // justifyCenter, justifyRight, justifyFull, insertUnorderedList, insertOrderedList, and the
  // page's further commands (createLink, fontSize, undo, redo, insertImage).
  void Exec(const std::string& Cmd, const std::string& Arg = "");
  void FocusEditor();
  // Asks the page for a fresh report and waits for it, bounded in time.
  void Flush();
  // Text nodes outside the quoted original (only those in the selection when there is one).
  bool GetTextNodes(std::vector<std::string>& List, bool& Sel);
  void SetTextNodes(const std::vector<std::string>& List);

  const std::string& Html() const { return FHtml; }
  const std::string& Text() const { return FText; }
  bool PageLoaded() const { return FPageLoaded; }
  bool UsesMemo() const;  // the plain memo stands in for the page
  const TEditorCaretState& CaretState() const { return FCaret; }

signals:
  void Changed();                                            // the content changed
  void FileDropped(const QString& Name, const QByteArray& Bytes);  // a file to attach
  void KeyCommand(const QString& Key);                      // "send" (Ctrl+Enter) or "save" (Ctrl+S)
  void CaretStateChanged(const TEditorCaretState& State);

protected:
  std::string FHtml, FText;
  bool FPageLoaded = false;
  TEditorCaretState FCaret;
};

// S as a JavaScript string literal (UTF-16 escapes for everything outside printable ASCII).
std::string JsStr(const std::string& S);
std::string BytesToDataUri(const QByteArray& Data, const std::string& MimeType);
std::string FileToDataUri(const std::string& FileName);
