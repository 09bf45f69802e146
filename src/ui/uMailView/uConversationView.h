// uConversationView.h — a conversation in the reading pane: its messages in a column, oldest first.
// A folded message is one line of labels (sender, snippet, date); an open one shows in a reading
// pane of its own (TMailView: header, actions, remote-image banner, body), made when it opens and
// reused afterwards, so a long conversation costs a few reading panes, not one per message.
// Like TMailView, the column never changes the store: every command goes to the owner.
#pragma once
#include <QFrame>
#include <QScrollArea>
#include <functional>
#include <string>
#include <vector>

#include "uMailView.h"
#include "uTypes.h"

class QMenu;
class QVBoxLayout;
class TLabel;
class TConversationView;

// One message of the column: its head line, and its reading pane while it is open.
class TConversationRow : public QFrame {
  Q_OBJECT
public:
  TConversationRow(TConversationView& Owner, const TMsgSummary& M);
  const TMsgSummary& Summary() const { return FMsg; }
  void SetFlags(bool IsRead, bool IsFlagged, int32_t LabelIdx);
  void SetView(TMailView* V);  // nullptr: folded
  TMailView* View() const { return FView; }
  bool IsOpen() const { return FView != nullptr; }
  QWidget* Head() const { return FHead; }
  TLabel* SenderLabel() const { return FSender; }
  TLabel* SnippetLabel() const { return FSnippet; }
  TLabel* DateLabel() const { return FDate; }
  QString SnippetText() const { return FSnippetText; }  // the whole line the label may show cut
  void ApplyColors();

protected:
  bool event(QEvent* E) override;  // the message commands' keys, here or in its open message, act on it
  void paintEvent(QPaintEvent* E) override;
  void mousePressEvent(QMouseEvent* E) override;
  void keyPressEvent(QKeyEvent* E) override;
  void contextMenuEvent(QContextMenuEvent* E) override;
  void focusInEvent(QFocusEvent* E) override;
  void focusOutEvent(QFocusEvent* E) override;

private:
  void ShowTexts();

  TConversationView& FOwner;
  TMsgSummary FMsg;
  QVBoxLayout* FBox = nullptr;
  QWidget* FHead = nullptr;
  TLabel* FDot = nullptr;
  TLabel* FSender = nullptr;
  TLabel* FSnippet = nullptr;
  TLabel* FFlag = nullptr;
  TLabel* FDate = nullptr;
  QString FSnippetText;
  TMailView* FView = nullptr;
};

class TConversationView : public QScrollArea {
  Q_OBJECT
public:
  // Reading panes alive at most; opening one more folds the message opened longest ago.
  static constexpr int MaxOpen = 3;

  explicit TConversationView(QWidget* Parent);

  // Shows Msgs, oldest first: the newest unread one open, or the newest when all are read.
  void ShowConversation(const TMsgSummaryArray& Msgs);
  void Clear();

  // ---- what the owner provides ----
  std::function<bool(int32_t Id, TMsgFull& M)> LoadMessage;  // the whole message, when it opens
  std::function<TColor(int32_t AccountId)> AccountColor;
  std::function<bool(const TMsgSummary& M)> IsDraft;  // its pane offers "edit the draft"
  // A command on message Id; View is its reading pane, nullptr for a folded message.
  std::function<void(int32_t Id, TViewAction Action, const std::string& Arg, TMailView* View)> OnAction;
  std::function<void(int32_t Id)> OnUserOpened;  // the user opened message Id

  // ---- the rows ----
  int Count() const { return int(FRows.size()); }
  int IndexOf(int32_t Id) const;  // -1 when not shown
  TConversationRow* Row(int I) const;
  TMailView* ViewAt(int I) const;  // nullptr when folded
  bool IsOpen(int I) const;
  void Open(int I, bool ByUser);
  void Fold(int I);
  void Toggle(int I);
  void FocusRow(int I);
  void RunCommand(int I, TViewAction A);  // through OnAction
  // The commands of message I (reply, reply to all, forward, read, flag, delete); the caller owns it.
  QMenu* RowMenu(int I, QWidget* Parent);
  void ShowRowMenu(int I, const QPoint& Global);
  // The store changed a message's flags; a removed message leaves the column.
  void UpdateFlags(int32_t Id, bool IsRead, bool IsFlagged, int32_t LabelIdx);
  void RemoveMessage(int32_t Id);
  void ApplyColors();
  int PanesMade() const { return FPanesMade; }  // reading panes made since the start
  QWidget* Column() const { return FColumn; }

protected:
  bool eventFilter(QObject* O, QEvent* E) override;  // follows the reading pane it covers
  void resizeEvent(QResizeEvent* E) override;

private:
  TMailView* TakeView(int ForRow);
  void Drop(TConversationRow* R);
  void FitOpenHeight(TConversationRow* R);
  int OpenHeightLimit() const;
  void UpdateColumnName();

  QWidget* FColumn = nullptr;
  QVBoxLayout* FBox = nullptr;
  std::vector<TConversationRow*> FRows;
  std::vector<TMailView*> FSpare;      // reading panes not showing a message
  std::vector<TConversationRow*> FOpenOrder;  // open rows, the one opened longest ago first
  int FPanesMade = 0;
  int FLive = 0;  // reading panes alive: open and spare
};
