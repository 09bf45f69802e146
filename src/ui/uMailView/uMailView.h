// uMailView.h — the reading pane and the stand-alone viewer window: header, actions,
// remote-content banner, attachment strip and the body in the web view or the light renderer.
// The pane never changes the store: every command goes to the owner through OnAction.
#pragma once
#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>
#include <string>

#include "uTheme.h"
#include "uTypes.h"

class QLabel;
class QMenu;
class QTextBrowser;
class QNetworkAccessManager;
class TMailHeader;
class TMailTextBrowser;
class TWVBrowser;
class TWVBrowserCreator;
class TWVMailPage;
class TWVWindowParent;
class TToolRow;
class TCommandTable;
struct TWVNavigationStartingArgs;
struct TWVNewWindowRequestedArgs;
struct TWVWebMessageReceivedArgs;

// The pane's commands as it reports them to its owner.
enum TViewAction : int32_t {
  vaReply, vaReplyAll, vaForward, vaDelete, vaFlag, vaRead, vaLabel, vaSource, vaSaveEml, vaPrintHtml, vaMailto,
  vaEditDraft, vaPrint
};
// Arg is empty except for vaMailto: everything after "mailto:".
using TViewActionEvent = std::function<void(QObject* Sender, TViewAction Action, const std::string& Arg)>;

class TMailView : public TPanel {
  Q_OBJECT
public:
  explicit TMailView(QWidget* AOwner = nullptr);
  ~TMailView() override;

  void ShowMessage(const TMsgFull& M, TColor AccColor);
  void Clear();
  void UpdateFlags(bool IsRead, bool IsFlagged, int32_t LabelIdx);
  void SetDraftMode(bool B);
  void ApplyColors();

  bool HasMessage() const { return FHasMsg; }
  bool DraftMode() const { return FDraftMode; }
  const TMsgFull& Msg() const { return FMsg; }
  TViewActionEvent OnAction;
  std::function<void()> OnShown;  // after ShowMessage and Clear: the owner's commands may follow

  // The commands the action bar and the "more" menu show. The pane starts with actions of its own
  // that report through OnAction; an owner with a command table hands over its actions instead, so
  // the toolbar, its menus and the pane show the same ones. Missing entries keep the pane's own.
  using TViewActions = std::map<TViewAction, QAction*>;
  void UseActions(const TViewActions& Actions);
  QAction* ActionOf(TViewAction A) const;
  TFlatButton* ActionButton(TViewAction A) const;  // nullptr for a command only in the more menu
  TToolRow* ActionRow() const { return FActionRow; }
  QMenu* MoreMenu() const { return FMoreMenu; }

  // The page for the light renderer, also the plain-text page of the web view.
  std::string BuildViewHtml() const;
  void RenderBody();

  // ---- for the owner, tests and the benchmark ----
  bool UsesLightRenderer() const { return FUseIPro; }
  bool ImagesAllowed() const { return FAllowImages; }  // "Afbeeldingen tonen" was used for this message
  bool BodyReady() const { return FBodyReady; }       // the latest render has finished loading
  int RemoteCount() const { return FRemoteCount; }    // the number the banner shows (0: hidden)
  bool BannerVisible() const;
  QWidget* BodyControl() const;                        // the live renderer's widget
  TWVBrowser* WebBrowser() const { return FWv; }
  QTextBrowser* LightBrowser() const;
  TMailHeader* Header() const { return FHeader; }
  QWidget* AttachStrip() const { return FAttach; }
  QWidget* BannerButton() const { return FBannerBtn; }
  QString HoverText() const;                           // the link status line
  std::function<void()> OnBodyLoaded;                  // each render, once its page finished
  // Where opened attachments go; each open gets a fresh private folder inside it.
  static std::string AttachmentRoot();
  // Opens links outside the program; tests replace it.
  static std::function<void(const std::string& URL)> OpenExternal;

  // ---- events of both renderers (also driven by tests) ----
  void WvNavStarting(TWVNavigationStartingArgs& A);
  void WvNewWindow(TWVNewWindowRequestedArgs& A);
  void HotClick(const QUrl& U);
  void ShowImagesClick();
  void DarkClick();
  void TransClick();
  void TransMenuClick(int LangTag);
  void OpenAttachmentIndex(int I);
  void SaveAttachmentIndex(int I);
  void SaveAllAttachments(const std::string& Folder);  // empty: ask for the folder

  // The image source of the light renderer: inline parts by content id, remote ones when allowed.
  QByteArray GetImage(const QUrl& U);

protected:
  void resizeEvent(QResizeEvent* E) override;

private:
  friend class TMailTextBrowser;
  void BuildActions();
  void BuildBanner();
  void PaintEmpty(QPainter& CV);
  void ActClick(TViewAction A);
  void BuildMoreMenu();
  void ShowLinkTip(const QString& U);
  void LayoutActions();
  void UpdateDarkButton();
  void Restack();

  // Body
  void ShowBodyControl(bool Show);
  void RenderWebView(bool Dark);
  void RenderLight(bool Dark);
  void UpdateBanner(int Count);
  void WvAfterCreated();
  void WvUnavailable();
  void WvLoadFinished(bool Ok);
  void BodyLoaded();
  void OpenLinkAsync();
  void QueueLink(const std::string& URL);
  void FetchAllowedImage(const QUrl& U);
  QString PageScript(bool Dark) const;
  bool FindPart(const QString& Id, QByteArray& Mime, QByteArray& Data) const;

  // Attachments
  void BuildAttachments();
  void LayoutAttachments();
  void AttachMenu(int I, QWidget* Button);
  void AttachMenuClick(int Tag);

  // Translation
  void BuildTransMenu();
  void TransMenuPopup();
  void UpdateTransButton();
  void TranslateMsg(int LangIdx);
  void RestoreOriginal();

  TMsgFull FMsg;
  bool FHasMsg = false;
  TColor FAccColor = 0;
  TMailHeader* FHeader = nullptr;
  TPanel* FActions = nullptr;
  TPanel* FBanner = nullptr;
  QLabel* FBannerLbl = nullptr;
  TFlatButton* FBannerBtn = nullptr;
  TPanel* FAttach = nullptr;
  TPanel* FBody = nullptr;  // holds the live renderer
  TMailTextBrowser* FHtmlPanel = nullptr;
  bool FUseIPro = false;
  TWVWindowParent* FWvParent = nullptr;
  TWVBrowser* FWv = nullptr;
  TWVMailPage* FMailPage = nullptr;
  bool FWvReady = false;
  TWVBrowserCreator* FWvTimer = nullptr;
  QByteArray FPendingPage;  // page waiting for the web view
  bool FPendingRemote = false;
  std::string FPendingLink;
  std::string FOwnPage;  // path of the page shown
  bool FPrinting = false;
  TPaintBox* FEmpty = nullptr;
  bool FAllowImages = false;
  bool FShowOriginal = false;
  TFlatButton* FBtnDark = nullptr;
  TFlatButton* FBtnTrans = nullptr;
  TFlatButton* FBtnEdit = nullptr;
  bool FDraftMode = false;
  QMenu* FMenuTrans = nullptr;
  bool FTranslated = false;
  std::string FOrigHtml, FOrigText, FOrigSubj;
  TFlatButton* FBtnFlag = nullptr;
  TFlatButton* FBtnRead = nullptr;
  QMenu* FMoreMenu = nullptr;
  TToolRow* FActionRow = nullptr;
  TViewActions FActs;  // what the buttons and the more menu show now
  std::map<TViewAction, TFlatButton*> FActBtns;
  QMenu* FAttachMenu = nullptr;
  QLabel* FLinkTip = nullptr;
  QNetworkAccessManager* FNet = nullptr;
  int FRemoteCount = 0;
  int FStaticRemote = 0;
  bool FBodyReady = false;
  int FRenderSerial = 0;
  int FMsgSerial = 0;
  QHash<QString, QByteArray> FImages;  // remote images the light renderer fetched for this message
  bool FRelayoutQueued = false;
  bool FTranslating = false;
};

// The stand-alone viewer window: one more TMailView, with a command table of its own so the keys
// its buttons name work in this window too.
class TViewerForm : public QWidget {
  Q_OBJECT
public:
  explicit TViewerForm(QWidget* AOwner = nullptr);
  TMailView* View = nullptr;
  TCommandTable& Commands() const { return *FCommands; }

private:
  TCommandTable* FCommands = nullptr;
};

// Unit-level attachment handling.
void SaveAttachmentAs(const TAttachment& A, QWidget* Parent = nullptr);
void OpenAttachment(const TAttachment& A, QWidget* Parent = nullptr);
// Writes Data to Path only when no file is there (O_EXCL, mode 0600). False with Err on failure.
bool WriteNewFile(const std::string& Path, const std::string& Data, std::string& Err);
// A fresh private folder (0700) under Root for one opened attachment.
std::string NewPrivateFolder(const std::string& Root, std::string& Err);
// The ask before an attachment that the desktop would run is opened; tests replace it.
extern std::function<bool(const TAttachment& A, QWidget* Parent)> ConfirmLaunchable;
// Opens a written attachment with the desktop's handler; tests replace it.
extern std::function<void(const std::string& Path)> OpenDocument;
// The language index the reading pane translates into (ReadTransLang when valid, else 6).
int ReadLangIdx();
// The HTML body translated into TransLangs[LangIdx], text parts only; H unchanged on failure.
std::string TranslateHtmlBody(const std::string& H, int LangIdx, std::string& Err);
