// uMain.h — the main window: toolbar, folder sidebar, message list, reading pane and status bar.
// Sources by topic: uMain.cpp (creation, hand-off, geometry, keys the list and search box keep),
// uMain_Layout.cpp (building, layout, theme), uMain_FolderTree.cpp (the tree), uMain_Actions (the
// command table and the message commands), uMain_List, uMain_Sync, uMain_Folders and uMain_Lifecycle
// (their commands; those whose work is still to come say so in the status bar), uMain_Conversation
// (a conversation in the reading pane).
#pragma once
#include <QMainWindow>
#include <QRect>
#include <array>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "uDB.h"
#include "uMain_Actions.h"
#include "uMain_FolderTree.h"
#include "uTheme.h"
#include "uTypes.h"

class QKeyEvent;
class QSplitter;
class QSystemTrayIcon;
class QTimer;
class TConversationView;
class TMailView;
class TMessageList;
class TMsgListView;
class TSyncControl;
class TCommandTable;
class TToolRow;
class TViewerForm;
enum TViewAction : int32_t;

// The main window's commands: one action each in its command table, shown by the toolbar, the
// menus and the reading pane alike.
enum TMainCommand : int32_t {
  mcNew, mcSync, mcReply, mcReplyAll, mcForward, mcDelete, mcDeleteForever, mcMarkRead, mcMarkUnread,
  mcToggleRead, mcToggleFlag, mcLabel, mcMove, mcPrint, mcHelp, mcSettings, mcAddressBook, mcAccounts,
  mcFocusSearch, mcSelectAll, mcOpenWindow, mcSource, mcSaveEml, mcOpenBrowser, mcEditDraft, mcNewFolder,
  mcAddAccount, mcImportOutlook, mcOpenEml
};

// Where a window of Saved geometry goes among the screens available now (their usable areas): kept
// when its title bar lies on one of them, else moved onto the first, shrunk to fit. Empty Saved
// (no stored geometry) gives an empty rectangle.
QRect FitOntoScreens(const QRect& Saved, const std::vector<QRect>& Screens);

// The widths of sidebar, list and reading pane in Total pixels: the wanted sidebar and list widths
// while the pane keeps at least ViewMin; else the sidebar and the list give up what they have above
// their least widths, each in proportion to it; below the sum of the least widths, in proportion to those.
struct TPaneWidths { int Side, List, View; };
TPaneWidths SharePaneWidths(int Total, int Side, int List, int SideMin, int ListMin, int ViewMin);

// Where the keyboard is when a key comes to the window: the message list, the folder tree, the
// search box, another text edit, or the reading pane and anything else.
// kfConversation: a row of a conversation shown in the reading pane, or the message open in it.
enum TKeyFocus { kfList, kfTree, kfSearch, kfEdit, kfViewer, kfConversation };
enum TKeyAction {
  kaPass, kaHelp, kaPrint, kaNew, kaSync, kaReplyAll, kaReply, kaForward, kaFocusSearch, kaMarkRead,
  kaMarkUnread, kaSelectAll, kaToggleFlag, kaDelete, kaDeleteForever, kaOpenWindow, kaClearSearch
};
// The window's keys: Ctrl counts when held with other modifiers too (Shift picks the variant); in a
// text edit Ctrl+P, Ctrl+U, Ctrl+A, Insert and Delete stay the edit's own; Enter opens only from the
// list, Escape clears only the search box.
TKeyAction FormKey(int Key, Qt::KeyboardModifiers Mods, TKeyFocus Focus);
// Where the manual is looked for, the first existing file winning: the interface language's manual,
// then the plain one, each next to the program, in its docs folder and in /usr/share/doc/tovanmail,
// last the plain one in the per-user folder.
std::vector<std::string> HelpCandidates(const std::string& ProgramDir, const std::string& LangUpper,
                                        const std::string& ConfigDir);

class TMainForm : public QMainWindow {
  Q_OBJECT
public:
  explicit TMainForm(QWidget* Parent = nullptr);
  ~TMainForm() override;

  void ApplyLayout();
  // Another window changed the store (a message sent, a draft saved): numbers, tree and list follow.
  void StoreChanged();
  void ApplyAllTheme(QObject* Sender = nullptr);
  void ApplyAllTheme(QObject* Sender, bool RebuildTree);

  // ---- folder tree ----
  void RefreshAccounts();
  bool AccountById(int32_t Id, TAccount& A) const;
  void RefreshTree();
  void UpdateCounts();
  void ShowUnreadTotal();
  int FindFolderNode(int32_t Id) const;  // the smart or folder node showing Id; -1 when none
  void RestoreTreeSel();
  void ToggleGroup(int Node);
  void SelectFolder(int32_t Id);
  int TreeRowHeight() const;
  int FolderNodeCount() const;

  // ---- a conversation in the reading pane (uMain_Conversation.cpp) ----
  // Shows the messages MessageIds (oldest first) as one conversation in the reading pane; the pane
  // shows a single message again as soon as the list shows one or clears it.
  void ShowConversation(const std::vector<int32_t>& MessageIds);
  TConversationView* Conversation() const { return FConv; }  // nullptr until first shown
  bool ConversationShown() const;

  // ---- window geometry ----
  void SaveWindowState();
  void RestoreWindowState();

  // ---- for tests and the benchmark ----
  TFolderTree* Tree() const { return FTree; }
  // Points the composers' hooks (store changes, answered mark, allowed images) at this window.
  void HookComposers();
  TMailView* View() const { return FView; }
  QSplitter* ListSplitter() const { return FSplit2; }
  QWidget* ListPanel() const { return FListPanel; }
  QString StatusText() const;
  int32_t CurFolder() const { return FCurFolder; }
  int32_t CtxFolderId() const { return FCtxFolderId; }
  int32_t CtxAccountId() const { return FCtxAccountId; }
  TNodeKind CtxKind() const { return FCtxKind; }
  TCommandTable& Commands() const { return *FCommands; }
  QAction* Command(TMainCommand Id) const;
  TToolRow* ToolRow() const { return FToolRow; }
  // The window's caption: the application's display name first, so the desktop shows it once.
  void ShowCaption(const QString& Caption);
  int ListRowHeight() const { return FListRowHeight; }
  std::vector<QMenu*> Menus() const;
  void OpenMailtoLink(const std::string& URL);

  // ---- the composer (uMain_Actions.cpp) ----
  // Opens the composer: a new message, a reply, reply to all or forward of message SourceId, or
  // its draft; ToAddr, when given, is the first recipient.
  void OpenComposer(TComposeMode Mode, int32_t SourceId, int32_t AccountId, const std::string& ToAddr);
  void OpenComposerMailto(int32_t AccountId, const std::string& To, const std::string& Cc, const std::string& Bcc,
                          const std::string& Subject, const std::string& Body);
  // After a reply or forward went out: the source message is marked answered (\Answered) or
  // forwarded ($Forwarded), here and on its own account's server, in its own folder.
  void MarkSourceAnswered(int32_t MsgId, bool Forwarded);
  // A saved message in a stand-alone viewer; nullptr when the file cannot be read.
  TViewerForm* OpenEmlFile(const std::string& Path);
  // Server operations, cross-account moves and uploads under way (tests wait for 0).
  int ServerWorkRunning() const { return FServerWork; }
  bool UploadRunning() const { return FUpload != nullptr; }
  bool SyncRunning() const;  // a synchronisation worker is under way
  TSyncControl* SyncControl() const { return FSyncCtl; }
  // How long closing waits for a running synchronisation before it leaves it behind, detached.
  static constexpr int SyncStopWaitMs = 6000;
  // The first show's own work: the welcome on an empty store, the contact import and the check on
  // start-up. Tests of the window's other parts turn it off.
  static inline bool FirstRunWork = true;

protected:
  void closeEvent(QCloseEvent* E) override;
  void changeEvent(QEvent* E) override;
  void showEvent(QShowEvent* E) override;
  bool eventFilter(QObject* O, QEvent* E) override;

private:
  void BuildCommands();   // uMain_Actions.cpp
  void UpdateCommands();  // enabled and checked states from the list's selection
  std::vector<int> SelectedRows() const;
  void FocusSearch();
  void ClearSearch();
  void ShowMoveMenuAtCursor();
  void SelectAllRows();
  void OpenCurrentInWindow();
  void FitSearchWidths();
  void LayoutListHead();
  void FitPanes();
  void PanesMoved();
  void ShowFolderMenu(const TNodeInfo& NI, const QPoint& Global);  // uMain_Folders.cpp
  void UpdateFolderMenu(const TNodeInfo& NI);
  void BuildUI();
  void BuildToolbar();
  void BuildSidebar();
  void BuildList();
  void BuildMenus();
  QMenu* NewMenu(const char* Name);
  void AddItems(QMenu* M, const std::vector<std::pair<int, const char*>>& Items, TNotifyEvent Handler);
  void SetStatus(const std::string& Text);
  void BuildListControl();  // uMain_List.cpp
  void BuildSyncControl();  // uMain_Sync.cpp
  void ExpandAccount(int32_t AccountId);  // a collapsed account node opens, not remembered
  void UpdateScopeCaption();
  void FollowSearch();
  void DropStaleStatus();
  void FitScopeButton();

  void TreeChange(int Node);
  void TreeContext(int Node, const QPoint& Global);
  void TreeDropMessages(int Node, int32_t SourceFolder, const std::vector<int32_t>& Ids);

  void MailtoTimer();  // polls the hand-off queue of later starts
  // Life of the window (uMain_Lifecycle.cpp).
  void FirstRun();
  void StartupMailtoEv();
  void ReapplyBadge();
  int32_t NewMailAccountId() const;
  TKeyFocus KeyFocus(const QWidget* W) const;
  bool PreviewKey(QObject* O, QKeyEvent* K);  // true when the window took the key
  bool CloseComposers();
  void ShutDown();
  void EmptyTrashOnExit();
  void BringMainForward();

  // Commands of the dialogs this window opens.
  void ActAccounts();
  void ActAddAccount();
  void ActAddressBook();

  void ActNew();
  void ActSync();
  void SyncMenuClick(QObject* Sender);
  void ActReply();
  void ActReplyAll();
  void ActForward();
  void ActDelete();
  void ActToggleRead();
  void ActToggleFlag();
  void ActLabelClick(QObject* Sender);
  void FillMoveMenu();
  void ActFolderMenu(QObject* Sender);
  void ActNewFolderBtn();
  void ActImportOutlook();
  void ActSettings();
  void ActHelp();
  void FilterClick(QObject* Sender);
  void ScopeClick(QObject* Sender);
  void RefreshList(bool KeepSelection);
  void StartFolderSync(int32_t FolderId, bool Manual);
  void DoMove(const std::vector<int32_t>& Ids, int32_t FolderId);
  void ViewAction(TViewAction Action, const std::string& Arg = std::string());

  // Message actions (uMain_Actions.cpp).
  TActionLookup Lookup();
  std::vector<int32_t> SelectedIds() const;
  TMsgSummaryArray RowMessages(const std::vector<int>& Rows);
  TMsgSummaryArray MessagesOf(const std::vector<int32_t>& Ids);
  std::vector<std::string> MessageLines(int32_t Id);
  using TOpDone = std::function<void(const TServerOpGroup& G, TOpOutcome O, const std::string& Error)>;
  // The server side of Op for Msgs, one worker per account, folder and target; Done per group.
  void ServerOps(const TMsgSummaryArray& Msgs, TImapOp Op, int32_t Target, TOpDone Done = nullptr);
  void ServerMove(const TMsgSummaryArray& Msgs, int32_t Target);
  void StartImapOp(const TAccount& A, const std::string& Folder, const std::string& Uids, TImapOp Op,
                   const std::string& Target, const std::vector<std::string>* Data,
                   std::function<void(TOpOutcome, const std::string&, const TImapOpThread* Ran)> Done,
                   const std::map<uint32_t, int64_t>& UnchangedSince = {});
  // Step on a worker (a folder made, renamed or deleted on the server); Done(ok, message) here after
  // it, unless the window is closing by then.
  void StartServerStep(std::function<bool(std::string&)> Step, std::function<void(bool, const std::string&)> Done);
  void PutBack(const std::vector<TPlaceOf>& Places);
  void FinishServerWork();
  void AfterSetRead(const std::vector<int>& Rows, bool Value);
  void DoSetFlag(const std::vector<int>& Rows, bool Value);
  void DoSetLabel(const std::vector<int>& Rows, int32_t Label);
  void DoDelete(bool Permanent);
  void DoReply(TComposeMode Mode);
  int32_t MoveToOtherAccount(const TMsgSummaryArray& Msgs, const TFolderInfo& TgtF, const TAccount& TgtA);
  void CrossMoveDone(TCrossMoveThread& T, const std::vector<TPlaceOf>& Places);
  // Moves Msgs to the trash or deletes them for good, after asking where the settings say so;
  // false when the user said no.
  bool DeleteMessages(const TMsgSummaryArray& Msgs, bool Permanent);
  // Message Id (0: the current row) and its raw message; false, with the reason shown, when there
  // is no such message or its bytes cannot be read.
  bool CurrentRaw(TMsgSummary& M, std::string& Raw, int32_t Id = 0);
  void DoViewSource(int32_t Id = 0);
  void DoSaveEml(int32_t Id = 0);
  void DoOpenBrowser(TMailView* V = nullptr);  // nullptr: the reading pane
  void ActOpenEml();

  // The conversation's side (uMain_Conversation.cpp).
  void BuildConversation();
  void HideConversation();
  void ConversationAction(int32_t Id, TViewAction Action, const std::string& Arg, TMailView* View);
  void SetMessageRead(int32_t Id, bool Value);
  void SetMessageFlag(int32_t Id, bool Value);
  void SetUnlistedMark(int32_t Id, bool Flag, bool Value);
  void DeleteConversationMessage(int32_t Id, bool Permanent);
  void ShowFlagsOf(const TMsgSummary& M);  // the conversation follows a changed message

  // Folder management (uMain_Folders.cpp).
  void DoNewFolder(int32_t AccountId, int32_t ParentId);
  void DoRenameFolder(int32_t FolderId);
  void DoDeleteFolder(int32_t FolderId);
  // The store's side once the server (if any) has the change.
  void FolderMade(int32_t AccountId, const std::string& Path, const std::string& Name, const std::string& Delim);
  void FolderRenamed(int32_t FolderId, const std::string& NewPath, const std::string& Name);
  void FolderDeleted(int32_t FolderId, int32_t AccountId, const std::string& Name);
  void DoUploadFolder(int32_t FolderId);
  void DoEmptyFolder(int32_t FolderId);
  void UploadDone(TUploadThread& T);
  bool FolderNameRefused(const std::string& Name, int32_t AccountId);
  void TrayClick();

  // Panels and controls.
  TPanel* FToolbar = nullptr;
  TPanel* FSidebar = nullptr;
  TPanel* FSideBottom = nullptr;
  TPanel* FListPanel = nullptr;
  TPanel* FListHead = nullptr;
  TPanel* FStatus = nullptr;
  QSplitter* FSplit1 = nullptr;  // sidebar | list and reading pane
  QSplitter* FSplit2 = nullptr;  // list | reading pane, across or down
  TFolderTree* FTree = nullptr;
  TMsgListView* FList = nullptr;
  TMessageList* FListCtl = nullptr;  // the list's model, card, selection and search
  TSyncControl* FSyncCtl = nullptr;  // synchronisation runs and their results
  TLabel* FEmptyLbl = nullptr;
  TMailView* FView = nullptr;
  TConversationView* FConv = nullptr;  // over FView while a conversation shows
  bool FConvShowing = false;           // FView is cleared for a conversation, not by the list
  TInputBox* FSearch = nullptr;
  TLabel* FBrand = nullptr;
  TLabel* FTitle = nullptr;
  TLabel* FCountLbl = nullptr;
  TLabel* FStatusLbl = nullptr;
  TLabel* FStatusRight = nullptr;
  TPaintBox* FProgress = nullptr;
  int FProgressVal = 0;
  std::array<TFlatButton*, 4> FFilterBtns{};
  TFlatButton* FBtnNew = nullptr;
  TFlatButton* FBtnSync = nullptr;
  TFlatButton* FBtnRead = nullptr;
  TFlatButton* FBtnFlag = nullptr;
  TFlatButton* FBtnLabel = nullptr;
  TFlatButton* FBtnMove = nullptr;
  int32_t FBadgeCount = -1;
  TFlatButton* FScopeBtn = nullptr;
  QMenu* FScopeMenu = nullptr;
  TSearchScope FScope = ssAll;
  QTimer* FMailtoTimer = nullptr;
  QTimer* FCheckTimer = nullptr;
  QMenu* FLabelMenu = nullptr;
  QMenu* FMoveMenu = nullptr;
  QMenu* FFolderMenu = nullptr;
  QMenu* FListMenu = nullptr;
  QMenu* FSyncMenu = nullptr;
  TAccountArray FAccounts;
  TTreeInput FTreeInput;  // what the tree shows now, as last read from the store
  void SelectStartFolder();
  int32_t FCurFolder = 0;
  TFolderKind FCurFolderKind = fkInbox;
  TListFilter FFilter = lfAll;
  bool FTreeUpdating = false;
  int32_t FCtxFolderId = 0;
  int32_t FCtxAccountId = 0;
  TNodeKind FCtxKind = nkFolder;
  QSystemTrayIcon* FTray = nullptr;
  int FListRowHeight = 58;
  bool FShownOnce = false;
  bool FProbePending = false;
  TCommandTable* FCommands = nullptr;
  TToolRow* FToolRow = nullptr;
  bool FFittingPanes = false;
  int FServerWork = 0;          // server workers under way
  // "folder id:uid" -> the mod-sequence the server gave a message for a flag change sent from here:
  // a later change of that message is decided at it, not at the folder's older one.
  std::map<std::string, int64_t> FSentModSeq;
  // Flag operations of a folder go one after the other, so each is decided at what the one before
  // it got back; by folder id, those waiting their turn.
  std::map<int32_t, std::deque<std::function<void()>>> FFlagQueue;
  std::set<int32_t> FFlagBusy;  // folders with a flag operation under way
  void StartFlagOp(int32_t FolderId, std::function<void()> Start);
  void NextFlagOp(int32_t FolderId);
  int32_t FCrossTarget = 0;     // target folder of the last cross-account move
  TUploadThread* FUpload = nullptr;
  std::vector<int32_t> FUploadFolders;
  TUploadJobs FUploadJobs;  // what the running upload took
  QString FShownSearch;     // the search whose results the list shows
  bool FClosingDown = false;  // the window is going: workers' results show no dialog
  bool FShutDown = false;     // ShutDown ran
};

extern TMainForm* MainForm;
