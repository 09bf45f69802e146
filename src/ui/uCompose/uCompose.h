// uCompose.h — the compose window: recipients with suggestions, the body and its quote, attachments,
// sending and drafts. Sources by topic: uCompose.cpp (window, recipients, attachments, keys, the
// close question, opening), uCompose_Content.cpp (replies, forwards, drafts, signature, inserts,
// translation), uCompose_Send.cpp (sending, the sent copy, drafts saved and discarded).
#pragma once
#include <QPointer>
#include <QTextCursor>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "uTheme.h"
#include "uTypes.h"

class QListWidget;
class QMenu;
class QPlainTextEdit;
class QSplitter;
class QTextBrowser;
class QTimer;
class QVBoxLayout;
class TCommandTable;
class TSendThread;
class TWebEditor;
enum TEditorCommand : int32_t;

// ---- text of the window, without a window ----

// The text after the last "," or ";", trimmed.
std::string LastToken(const std::string& S);
// The address box's text once Pick replaces the partial name typed last: everything up to and
// including the last "," or ";" (then one space), Pick and ", ".
std::string ApplySuggestion(const std::string& Text, const std::string& Pick);

enum TRecipientCheck : int32_t { rcOK, rcInvalid, rcEmpty };
// The bare addresses of To, Cc and Bcc, each once (letter case ignored). rcInvalid names the first
// entry without a plausible address in BadEntry.
TRecipientCheck CheckRecipients(const std::string& To, const std::string& Cc, const std::string& Bcc,
                                std::vector<std::string>& List, std::string& BadEntry);

// The subject of a reply or forward: Prefix in front unless the subject already carries a reply
// (forward) prefix of one of the four languages or Prefix itself.
std::string ReplySubject(const std::string& Subject, const std::string& Prefix);
std::string ForwardSubject(const std::string& Subject, const std::string& Prefix);
// The Cc of a reply to all: To and Cc of M without the user's own address and the sender's.
std::string ReplyAllCc(const TMsgFull& M, const std::string& OwnEmail);
// "Name <addr>", or the address alone without a name.
std::string SenderText(const TMsgFull& M);

struct TQuote {
  std::string Html, Text;
};
// Header: "Op … schreef …:" for a reply; the header block for a forward.
TQuote ReplyQuote(const TMsgFull& M, const std::string& Header);
std::string ForwardHeader(const TMsgFull& M);
TQuote ForwardQuote(const TMsgFull& M, const std::string& Header);
// Leading prefixes of a subject ("Re: ", "Fw: "), each with a ":" among its first five characters
// and followed by one space; Rest is what follows them.
std::vector<std::string> SplitSubjectPrefixes(const std::string& Subject, std::string& Rest);
// The inside of an HTML body without its head and scripts.
std::string BodyInner(const std::string& Html);

// Whether the writer's own text (above a signature separator, a quote header or a quoted line)
// speaks of an attachment, in one of the four languages.
bool MentionsAttachment(const std::string& S);
// Inline data: images of Html become cid: references and attachments of Inline.
void ExtractDataImages(std::string& Html, TAttachmentArray& Inline);

// What the outgoing bodies are made of.
struct TBodyParts {
  std::string Text;       // the body as plain text
  std::string Html;       // the body as HTML (the editor's or the memo's)
  bool HtmlMode = true;   // send an HTML part
  bool FromEditor = false;  // Html came from the editor (its data: images travel inline)
  std::string QuoteText, QuoteHtml;
  bool ReplyAbove = true;
  bool WithSigImage = false;  // the plain memo's signature image goes along
  std::string SigImage, SigImageName, SigImageLink;
  std::string BrandText, BrandHtml, BrandImage;
};
struct TOutgoingBody {
  std::string Text, Html;
  TAttachmentArray Inline;
};
TOutgoingBody AssembleBody(const TBodyParts& P);

// ---- the window ----

class TComposeForm : public QWidget {
  Q_OBJECT
public:
  TComposeForm(QWidget* AOwner, TComposeMode AMode, int32_t ASourceID, int32_t AAccountID, const std::string& AToAddr);
  ~TComposeForm() override;

  void SetAccount(const TAccount& A);
  void SetStatus(const std::string& S);
  bool ValidateRecipients(std::vector<std::string>& List);
  void RebuildAttachBar();
  void AddFiles(const std::vector<std::string>& Paths);
  void RemoveAttachment(int Tag);  // below 100000 a file, else a held attachment

  void DoSend();
  bool SaveDraft();
  void AutoSaveTimer();
  void DiscardClick();
  void ShowCcBcc();
  void SuggestPick();
  void PrioClick(int Idx);
  void ReceiptClick();
  void SetHtmlMode(bool On);
  void QuoteToggle();
  void InsertPlain(const std::string& S);
  void InsertClick(int Idx);
  void SigClick(int Idx);
  void SigImgToggle();
  void TranslateTo(int LangIdx);
  bool Translating() const { return FTranslating; }  // a translation is away at the service
  void RestoreOriginal();
  void FormatCommand(const std::string& Cmd, const std::string& Arg = std::string());

  std::string GetHtml() const;
  std::string GetPlainText() const;
  TAttachmentArray CollectAttachments(std::string& Missing) const;

  // ---- for tests and the main window ----
  TComposeMode Mode() const { return FMode; }
  const TAccount& Account() const { return FAcc; }
  int32_t DraftID() const { return FDraftID; }
  bool Sending() const { return FSending; }
  bool Dirty() const { return FDirty; }
  int32_t Priority() const { return FPriority; }
  bool HtmlMode() const { return FHtmlMode; }
  TInputBox* EdTo() const { return FEdTo; }
  TInputBox* EdCc() const { return FEdCc; }
  TInputBox* EdBcc() const { return FEdBcc; }
  TInputBox* EdSubject() const { return FEdSubject; }
  QPlainTextEdit* Body() const { return FBody; }  // the plain memo, in use without the web view
  TWebEditor* Editor() const { return FWeb; }      // the HTML editor, null without the web view
  QListWidget* Suggest() const { return FSuggest; }
  TPanel* AttBar() const { return FAttBar; }
  TPanel* QuoteBar() const { return FQuoteBar; }
  QTextBrowser* QuoteView() const { return FQuoteView; }
  TFlatButton* SendButton() const { return FBtnSend; }
  TFlatButton* CcBccButton() const { return FBtnCcBcc; }
  TFlatButton* ReceiptButton() const { return FBtnReceipt; }
  QWidget* RowCc() const { return FRowCc; }
  QWidget* RowBcc() const { return FRowBcc; }
  QString StatusText() const;
  const std::vector<std::string>& Files() const { return FFiles; }
  const TAttachmentArray& MemAtts() const { return FMemAtts; }
  const std::string& QuoteHtml() const { return FQuoteHtml; }
  const std::string& QuoteText() const { return FQuoteText; }
  const std::string& InReplyTo() const { return FInReplyTo; }
  const std::string& Refs() const { return FRefs; }
  TCommandTable& Commands() const { return *FCommands; }
  QMenu* SendMenu() const { return FMenuSend; }

protected:
  void closeEvent(QCloseEvent* E) override;
  void showEvent(QShowEvent* E) override;
  void keyPressEvent(QKeyEvent* E) override;
  void dragEnterEvent(QDragEnterEvent* E) override;
  void dropEvent(QDropEvent* E) override;
  bool eventFilter(QObject* O, QEvent* E) override;
  bool focusNextPrevChild(bool Next) override;

private:
  void BuildUI();
  void BuildCommands();
  QWidget* BuildTop();
  QWidget* BuildFields();
  QWidget* BuildFormatBar();
  QWidget* BuildBody();
  QWidget* AddRow(QVBoxLayout* Fields, const char* Caption, TInputBox*& Box, bool WithBook);
  void ReorderRows();
  void FieldChange(TInputBox* Box);
  void HideSuggest();
  bool AddrKey(TInputBox* Box, QKeyEvent* K);
  void AddrBookClick();
  void AttachClick();
  void OpenAttClick(int Tag);
  void UpdateCaption();
  void UpdateSigImgButton();
  void ApplyDefaultColors();
  void FillFromMenu();

  // Content (uCompose_Content.cpp).
  void LoadSource();
  void LoadDraft();
  void InsertSignature(bool IsNew);
  void RenderQuote();
  void SetupWebContent();
  std::string SigImageHtml() const;
  void ColorClick(int Idx);  // 0: default colour, 1..6 label colours, -1: choose a colour
  void EmojiClick();
  void ImageClick();

  // Sending (uCompose_Send.cpp).
  void StartSend(std::vector<std::string> Lines, std::vector<std::string> Rcpt, const std::string& SentFolder);
  void SendDone(TSendThread* T);
  void StoreSentCopy(const std::vector<std::string>& Lines);
  void RemoveSentDraft();
  void StopSending();

  TComposeMode FMode = cmNew;
  int32_t FSourceID = 0;
  int32_t FDraftID = 0;
  TAccount FAcc;
  TAccountArray FAccounts;
  int32_t FPriority = 3;
  bool FHtmlMode = true;
  std::string FOrigHtml, FOrigText, FOrigSubject;
  bool FHasOrig = false;
  bool FTranslating = false;
  QTextCursor FTransCursor;  // the memo's selection being translated
  void SetTranslating(bool On);
  void TranslationDone(bool Ok, const std::vector<std::string>& L, const std::string& Err, const std::string& Subject,
                       const std::string& NewSubject, int LangIdx, bool Sel);
  bool FUseWeb = false;
  TWebEditor* FWeb = nullptr;
  std::string FDraftHtml;
  TAttachmentArray FSrcAtts;
  std::vector<std::string> FFiles;
  TAttachmentArray FMemAtts;
  std::string FQuoteHtml, FQuoteText;
  std::string FInReplyTo, FRefs;
  bool FDirty = false;
  bool FSending = false;
  bool FClosingOK = false;
  bool FFilling = false;  // programmatic changes of the boxes: no suggestions

  struct TServerCopy {
    int32_t AccountID = 0;
    std::string Folder, UID;
  };
  TServerCopy FServerDraft;  // the loaded draft's copy on its server, removed once this one is sent

  TCommandTable* FCommands = nullptr;
  TFlatButton* FBtnSend = nullptr;
  TFlatButton* FBtnFrom = nullptr;
  TFlatButton* FBtnReceipt = nullptr;
  TFlatButton* FBtnQuote = nullptr;
  TFlatButton* FBtnCcBcc = nullptr;
  TFlatButton* FBtnSigImg = nullptr;
  TFlatButton* FBtnEmoji = nullptr;
  TFlatButton* FBtnTranslate = nullptr;
  std::vector<QWidget*> FHtmlOnly;  // format tools shown only with the HTML editor
  QWidget* FRowTo = nullptr;
  QWidget* FRowCc = nullptr;
  QWidget* FRowBcc = nullptr;
  QWidget* FRowSubj = nullptr;
  TInputBox* FEdTo = nullptr;
  TInputBox* FEdCc = nullptr;
  TInputBox* FEdBcc = nullptr;
  TInputBox* FEdSubject = nullptr;
  TPanel* FAttBar = nullptr;
  TPanel* FQuoteBar = nullptr;
  TPanel* FBodyWrap = nullptr;
  QPlainTextEdit* FBody = nullptr;
  QTextBrowser* FQuoteView = nullptr;
  QSplitter* FQuoteSplit = nullptr;
  QListWidget* FSuggest = nullptr;
  TInputBox* FSuggestTarget = nullptr;
  TLabel* FStatusLbl = nullptr;
  QMenu* FMenuSend = nullptr;
  QMenu* FMenuFrom = nullptr;
  QMenu* FMenuPrio = nullptr;
  QMenu* FMenuSig = nullptr;
  QMenu* FMenuInsert = nullptr;
  QMenu* FMenuEmoji = nullptr;
  QMenu* FMenuMore = nullptr;
  QMenu* FMenuTranslate = nullptr;
  QTimer* FAutoSave = nullptr;
};

// The compose window's commands.
enum TComposeCommand : int32_t {
  ccSend, ccSaveDraft, ccDiscard, ccAttach, ccReceipt, ccAddressBook, ccCcBcc, ccQuote, ccHtml, ccPlain,
  ccFormatFirst = 100  // the editor's formatting commands: ccFormatFirst + TEditorCommand
};

// The formatting tools of the format bar, in their order. With the HTML editor each is the editor's
// own action for Command (checked from the caret); the plain memo shows only those with PlainIns,
// which they insert at its caret.
struct TFormatTool {
  TEditorCommand Command;
  const char* Glyph;     // the memo's button
  const char* Hint;
  const char* PlainIns;  // null: editor only
};
const std::vector<TFormatTool>& FormatTools();

// Opens a compose window (not modal). No account: says so and opens nothing; returns the window.
TComposeForm* OpenCompose(TComposeMode AMode, int32_t ASourceID, int32_t AAccountID, const std::string& AToAddr);
// A new message filled from a mailto: request.
TComposeForm* OpenComposeMailto(int32_t AAccountID, const std::string& ATo, const std::string& ACc,
                                const std::string& ABcc, const std::string& ASubject, const std::string& ABody);

// Called after every change the composer makes to the store (sent, draft saved, draft discarded).
extern std::function<void(QObject* Sender)> OnMailStoreChanged;
// Marks the source of a sent reply (answered) or forward (forwarded) in the store and on its server.
// The main window may set its own; the default marks it through the store and the source's own
// account and folder.
extern std::function<void(int32_t MsgId, bool Forwarded)> OnMarkSourceAnswered;
void MarkSourceAnsweredDefault(int32_t MsgId, bool Forwarded);
// Whether the user allowed remote images for message MsgId (the viewer's "show images"); the
// editor then loads them in the quote. Without it only a general allowance (no blocking) counts.
extern std::function<bool(int32_t MsgId)> SourceImagesAllowed;
// The parent new compose windows are centred on (the main window), when set.
extern QPointer<QWidget> ComposeOwner;
