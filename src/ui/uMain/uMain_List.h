// uMain_List.h — the main window's message list: a windowed model over the store (ids in memory, rows
// read a page at a time), the card each row is drawn as, and the controller behind the list, the filter
// tabs, the search box, the reading pane's selection and the automatic mark-as-read.
#pragma once
#include <QAbstractListModel>
#include <QListView>
#include <QPoint>
#include <QStyledItemDelegate>
#include <array>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "uDB.h"
#include "uMain_SearchWorker.h"
#include "uSettings.h"
#include "uTheme.h"
#include "uTypes.h"

class QTimer;


// The rows of one view: every id in memory, the summaries in cached pages.
class TMsgListModel : public QAbstractListModel {
  Q_OBJECT
public:
  static constexpr int PageRows = 64;
  static constexpr size_t CachedPages = 32;
  static constexpr int IdRole = Qt::UserRole + 1;

  explicit TMsgListModel(QObject* Parent = nullptr);
  // Runs the id query; rows are read when first drawn. Throws EDatabaseError.
  void Reload(const TListQuery& Q);
  // Shows rows found elsewhere (a search on the worker's thread) for query Q.
  void SetRows(std::vector<int32_t> Ids, int32_t UnreadCount, const TListQuery& Q);
  void Clear();

  int rowCount(const QModelIndex& Parent = QModelIndex()) const override;
  // DisplayRole: the subject (for the accessibility tree); IdRole: the message id.
  QVariant data(const QModelIndex& Index, int Role) const override;
  Qt::ItemFlags flags(const QModelIndex& Index) const override;

  int Count() const { return (int)FIds.size(); }
  int32_t IdAt(int Row) const { return Row >= 0 && Row < Count() ? FIds[Row] : 0; }
  int RowOf(int32_t Id) const;  // -1 when not listed
  bool IsUnread(int Row) const;  // reads the row's page
  int UnreadCount() const { return FUnreadCount; }
  // The row's summary, its page read from the store when not cached; nullptr outside the rows. A message
  // deleted since Reload reads as a summary with ID 0.
  const TMsgSummary* At(int Row) const;
  // Changes the cached row after the store was changed the same way (read, flag, label) and repaints it.
  void ChangeRow(int Row, const std::function<void(TMsgSummary&)>& Change);
  void SetRowRead(int Row, bool Read);
  // Rows of conversations (Reload with Grouped): the card of a row, read with its page; nullptr for a
  // row of one message, or in a list of messages.
  bool Grouped() const { return FQuery.Grouped; }
  const TMailDB::TConversationCard* CardAt(int Row) const;
  // The messages a row stands for: its conversation's in the view, else its own.
  std::vector<int32_t> MessagesAt(int Row) const;

  int PageLoads() const { return FPageLoads; }
  size_t CachedPageCount() const { return FPages.size(); }
  // Bytes held for the rows now: the ids and the cached summaries with their texts.
  size_t MemoryBytes() const;

private:
  struct TPage {
    TMsgSummaryArray Rows;
    std::vector<TMailDB::TConversationCard> Cards;  // grouped: one a row
  };
  TPage& Page(int PageNo) const;
  void Reset(std::vector<int32_t> Ids, int32_t UnreadCount, const TListQuery& Q);

  TListQuery FQuery;
  std::vector<int32_t> FIds;
  int32_t FUnreadCount = 0;
  mutable std::unordered_map<int, TPage> FPages;
  mutable std::list<int> FLru;  // most recently used first
  mutable int FPageLoads = 0;
};

// The height of one text line of a card: the list font's line height + 3.
int CardLineHeight();
// Row height for a density at the list font: at 10 pt compact 50; normal 58, or 76 with snippets;
// comfortable 68, or 90 with snippets. A larger list font adds what each text line of the card grows.
int ListRowHeight(TListDensity Density, bool ShowSnippet);

// The search scope a stored "search.scope" names: a decimal number clamped to 0…2; any other text
// (empty, "x", "1x") searches everywhere.
TSearchScope ParseSearchScope(const std::string& Stored);

// What a card needs beyond its message.
struct TCardState {
  bool Selected = false;
  bool Hover = false;
  TFolderKind FolderKind = fkNormal;  // of the view: sent, drafts and outbox show the recipient
  QString FolderName;                 // non-empty: shown before the snippet (search beyond one folder)
  int Messages = 1;                   // above 1: a conversation's row, with its count
  QString Participants;               // a conversation's: who wrote (or, sent, to whom)
  TDateTime Now = 0;
};
// Draws one row as its card into R.
void DrawCard(QPainter& CV, const QRect& R, const TMsgSummary& M, const TCardState& S);
// The name a row shows as "who": "Aan: " and the recipient in sent folders, else the sender.
QString CardWho(const TMsgSummary& M, TFolderKind Kind);
// The people of a conversation's card, as CardWho names them for its messages.
QString ConversationWho(const TMailDB::TConversationCard& C, TFolderKind Kind);
// "NIEUW" for an unread message the synchronisation flagged new or less than a day old.
bool ShowsNewBadge(const TMsgSummary& M, TDateTime Now);

// The scope button inside the search box: Caption, or its arrow alone when the caption would leave
// the box too narrow for its prompt.
void FitSearchScope(TInputBox& Box, TFlatButton& Btn, const QString& Caption);

class TMessageList;

class TMsgCardDelegate : public QStyledItemDelegate {
  Q_OBJECT
public:
  explicit TMsgCardDelegate(TMessageList& Owner);
  void paint(QPainter* P, const QStyleOptionViewItem& Opt, const QModelIndex& Index) const override;
  // The row height alone: never reads the model, so a layout of many rows reads no page.
  QSize sizeHint(const QStyleOptionViewItem& Opt, const QModelIndex& Index) const override;

private:
  TMessageList& FOwner;
};

// The list view: passes mouse and key events to the controller and drags the selected rows.
class TMsgListView : public QListView {
  Q_OBJECT
public:
  explicit TMsgListView(QWidget* Parent = nullptr);
  TMessageList* Controller = nullptr;
  void StartRowDrag();

protected:
  void mousePressEvent(QMouseEvent* E) override;
  void mouseMoveEvent(QMouseEvent* E) override;
  void mouseReleaseEvent(QMouseEvent* E) override;
  void mouseDoubleClickEvent(QMouseEvent* E) override;
  void leaveEvent(QEvent* E) override;
  void keyPressEvent(QKeyEvent* E) override;
};

// The drag data of rows taken from folder SourceFolder, in the folder tree's format (MessageDragMime).
QByteArray MessageDragData(int32_t SourceFolder, const std::vector<int32_t>& Ids);

// What the window provides to the list. Every entry may be empty.
struct TListHost {
  std::function<int32_t()> CurFolder;           // 0 none, negative a unified view
  std::function<TFolderKind()> CurFolderKind;
  std::function<void(const TMsgFull& M)> ShowMessage;  // the reading pane, in the account's colour
  // The reading pane for a conversation, its messages oldest first; empty: the newest is shown alone.
  std::function<void(const std::vector<int32_t>& MessageIds)> ShowConversation;
  std::function<void()> ClearPane;
  std::function<void(bool On)> SetDraftMode;
  // Marks rows read or unread; the list has already updated the store and its rows.
  std::function<void(const std::vector<int>& Rows, bool Value)> AfterSetRead;
  std::function<void(int Row)> OpenRow;                // double click on a row
  std::function<void(const QPoint& GlobalPos)> PopupListMenu;
  std::function<void()> EndDrag;                       // a drag of rows ended (clear the tree's target)
  std::function<bool()> Closing;
};

// The widgets the list drives; made by the window. Any may be nullptr except List.
struct TListWidgets {
  TMsgListView* List = nullptr;
  QLabel* EmptyLbl = nullptr;
  QLabel* CountLbl = nullptr;
  std::array<TFlatButton*, 4> FilterBtns{};
  TInputBox* Search = nullptr;
  TFlatButton* ScopeBtn = nullptr;
  QMenu* ScopeMenu = nullptr;  // three radio items, Tags 0…2; filled here when empty
  QLabel* StatusLbl = nullptr;
  TPaintBox* Progress = nullptr;
};

class TMessageList : public QObject {
  Q_OBJECT
public:
  TMessageList(const TListWidgets& W, const TListHost& Host, QObject* Parent = nullptr);
  ~TMessageList() override;  // stops a search under way

  // Clocks: milliseconds of a monotonic tick, and the wall-clock date for the "new" badge.
  std::function<uint64_t()> TickMs;
  std::function<TDateTime()> NowDate;
  // Starts a drag of the selected rows; empty: a real drag (tests count instead).
  std::function<void()> StartDrag;

  TMsgListModel& Model() { return *FModel; }
  TMsgListView* List() const { return FW.List; }

  // Reads the view's rows again; a search runs on the worker's thread and its rows replace the
  // list when they are ready (a newer refresh drops an older one's).
  void RefreshList(bool KeepSel);
  bool SearchPending() const;  // the rows of a search on the worker's thread are still to come
  std::vector<int> SelectedIdx() const;
  // The messages of these rows: a conversation's row stands for all of its messages in the view.
  std::vector<int32_t> MessagesOf(const std::vector<int>& Rows) const;
  bool ApplyGrouping();  // lists again when the grouping setting changed; true when it did
  int CurIdx() const;
  void ShowCurrent(bool UserAction);
  bool UserPicked(int32_t Id) const;
  void StartMarkRead(int32_t Id);
  int32_t CurrentAccountId() const;
  bool Searching() const;
  QString FolderNameOf(int32_t FolderId);
  void ClearFolderNames() { FFolderNames.clear(); }  // the tree was rebuilt
  void SetStatus(const std::string& Text, int Progress);
  void UpdateScopeCaption();
  // Marks rows read or unread in the store and in the list, then tells the host.
  void DoSetRead(const std::vector<int>& Rows, bool Value);
  // Selects one row as a program would (not a user pick) and shows it.
  void SelectRow(int Row);
  // The background search indexer and threading; the window starts it when first shown.
  void StartIndexing();
  // Closing: the indexer, the search timer and the search worker stop (the worker's thread is joined);
  // later searches run on this thread.
  void StopWork();
  void ApplyDensity();   // row height from the settings; repaints

  // Event handlers (public so the window and tests drive them).
  void ListSelect();
  void ListMouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, const QPoint& At);
  bool ListMouseMove(Qt::MouseButtons Buttons, const QPoint& At);  // true: a drag started
  void ListMouseLeave();
  void ListMouseUp(Qt::MouseButton Button, const QPoint& At, const QPoint& GlobalAt);
  void ListKeyDown(int Key);
  void ListDblClick();
  void ListEndDrag();
  void FilterClick(QObject* Sender);
  void SearchChange();
  void SearchTimer();
  bool SearchKeyDown(int Key);  // true: the key was taken
  void ScopeClick(QObject* Sender);
  void ReadTimer();
  void IndexTimer();

  // State the Parts name (read by the window and tests).
  int32_t FShownId = 0, FMarkId = 0, FPickId = 0;
  uint64_t FPickTick = 0;
  int FHoverIdx = -1;
  bool FDragArmed = false;
  QPoint FDragStart;
  TListFilter FFilter = lfAll;
  TSearchScope FScope = ssAll;
  bool FDeep = false;
  int FProgressVal = 0;
  QTimer* FSearchTimer = nullptr;
  QTimer* FReadTimer = nullptr;
  QTimer* FIndexTimer = nullptr;
  int QueryCount = 0;  // list queries run (tests)
  bool UseSearchWorker = true;  // false: searches run on this thread (the benchmark's comparison)

  TCardState CardStateFor(int Row, const TMsgSummary& M, bool Selected);
  int32_t CurFolder() const;
  TFolderKind CurFolderKind() const;

protected:
  bool eventFilter(QObject* O, QEvent* E) override;  // Enter in the search box

private:
  int RowAt(const QPoint& At) const;
  QString SearchText() const;
  QString ScopeCaption(TSearchScope S) const;
  void UpdateTexts();
  void PaintProgress(QPainter& CV);
  void BuildScopeMenu();
  void SelectRows(const std::vector<int>& Rows, int Current);
  void ShowInPane(int Row, const TMsgFull& M);
  void ShowThreadingProgress();
  // Fill puts the new rows into the model; the selection (KeepSel), the scroll position and the
  // texts follow. A database error from Fill is shown in the status line.
  void ShowRows(bool KeepSel, const std::function<void()>& Fill);
  TSearchWorker* SearchWorker();  // made at the first search; nullptr when the store cannot have one
  void SearchDone(TSearchResult& R);

  TListWidgets FW;
  TListHost FHost;
  TMsgListModel* FModel;
  TMsgCardDelegate* FDelegate;
  std::unordered_map<int32_t, QString> FFolderNames;
  bool FSelectAttached = true;
  std::unique_ptr<TSearchWorker> FSearchWorker;
  bool FNoSearchWorker = false;
  uint64_t FSearchTicket = 0;   // of the newest refresh
  uint64_t FAwaitedTicket = 0;  // the search whose rows are still to come, 0 none
  bool FSearchKeepSel = false;
  bool FDeepPending = false;  // a deep search runs: the busy cursor is up
  int64_t FThreadBacklog = 0;  // messages of an older store to thread when the indexer started; 0 none left
};
