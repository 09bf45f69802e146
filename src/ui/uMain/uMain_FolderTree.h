// uMain_FolderTree.h — the sidebar's folder tree: nodes built from accounts, folders and settings,
// the remembered expansion, the row height, the drop rule, and the model, delegate and view.
#pragma once
#include <QAbstractItemModel>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "uSettings.h"
#include "uTypes.h"

enum TNodeKind : int32_t { nkSmart, nkAccount, nkFolder, nkMore };

struct TNodeInfo {
  TNodeKind Kind = nkFolder;
  int32_t Id = 0;         // smart: -1..-3; account: its id; folder: its id; more: -5000 - account id
  int32_t AccountId = 0;  // 0 for smart views
  std::string Caption;
  std::string Glyph;
  int32_t Unread = 0;  // the number in the pill (0 = none)
  TColor Color = 0;    // the glyph's colour, or the account's dot
  TFolderKind FKind = fkNormal;
  int32_t Parent = -1;      // index of the parent node, -1 at the top
  bool Expanded = false;    // for nodes with children
};
using TNodeArray = std::vector<TNodeInfo>;

constexpr int32_t MoreNodeBase = -5000;
inline int32_t MoreNodeId(int32_t AccountId) { return MoreNodeBase - AccountId; }

// Everything the tree shows, read from the store and the settings beforehand.
struct TTreeInput {
  TAccountArray Accounts;
  std::map<int32_t, TFolderArray> Folders;  // by account id, in the store's order
  std::map<int32_t, int64_t> SmartCounts;   // by smart id
  bool ShowUnifiedInbox = true;
  std::string TreeState;
  TThemeColors Colors{};
};

// The nodes in display order (a parent before its children), with the numbers of every pill:
// account sums included.
TNodeArray BuildTreeNodes(const TTreeInput& In);
// The input for the current store and settings; counts come from the store's indexed queries.
TTreeInput ReadTreeInput();

// The name a folder shows: its own for an ordinary folder, else its kind's translated name.
std::string FolderCaption(const TFolderInfo& F);
// The pill of a folder: nothing for sent, trash and spam, the total for drafts, else the unread.
int32_t FolderPill(const TFolderInfo& F);

// The remembered expansion: "A<id>" = a collapsed account, "M<id>" = an opened "more folders".
bool TreeStateHas(const std::string& State, const std::string& Key);
std::string SetTreeState(const std::string& State, const std::string& Key, bool On);

// Row height of the tree for a font size, screen resolution and density.
int TreeRowHeight(int FontSizePt, double Dpi, TListDensity Density);

// Whether messages of folder SourceFolder may be dropped on Target (nullptr: no node).
bool CanDropOn(const TNodeInfo* Target, int32_t SourceFolder);

// The drag format of messages taken from the list: "folderid:id,id,…".
constexpr const char* MessageDragMime = "application/x-tovanmail-messages";

class TFolderTreeModel : public QAbstractItemModel {
  Q_OBJECT
public:
  using QAbstractItemModel::QAbstractItemModel;
  void SetNodes(TNodeArray Nodes);  // a new tree
  void UpdateUnread(const TNodeArray& Fresh);  // same structure, new numbers
  const TNodeArray& Nodes() const { return FNodes; }
  const TNodeInfo* NodeAt(const QModelIndex& I) const;
  int NodeIndex(const QModelIndex& I) const { return I.isValid() ? int(I.internalId()) : -1; }
  QModelIndex IndexOfNode(int N) const;
  int ChildCount(int N) const;

  QModelIndex index(int Row, int Column, const QModelIndex& Parent = QModelIndex()) const override;
  QModelIndex parent(const QModelIndex& Child) const override;
  int rowCount(const QModelIndex& Parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& Parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& I, int Role) const override;
  Qt::ItemFlags flags(const QModelIndex& I) const override;

private:
  TNodeArray FNodes;
  std::vector<std::vector<int>> FChildren;  // by node; the last entry holds the top level
  std::vector<int> FRow;                    // each node's row under its parent
};

// Paints one node: glyph, caption, pill, selection bar, account header with its chevron.
class TFolderTreeDelegate : public QStyledItemDelegate {
  Q_OBJECT
public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* P, const QStyleOptionViewItem& Opt, const QModelIndex& I) const override;
  QSize sizeHint(const QStyleOptionViewItem& Opt, const QModelIndex& I) const override;
  int RowHeight = 30;
  std::function<int()> DropNode;  // the node under a drag that would be accepted, -1 for none
};

// The tree view: clicks on groups, the context menu request and drops of messages.
class TFolderTree : public QTreeView {
  Q_OBJECT
public:
  explicit TFolderTree(QWidget* Parent = nullptr);
  TFolderTreeModel* Model() const { return FModel; }
  TFolderTreeDelegate* Delegate() const { return FDelegate; }
  int DropNode() const { return FDropNode; }

  std::function<void(int Node)> OnGroupClick;                    // account or more group clicked
  std::function<void(int Node, const QPoint& Global)> OnContext;  // right button on a node
  std::function<void(int Node, int32_t SourceFolder, const std::vector<int32_t>& Ids)> OnDropMessages;
  std::function<void(int Node)> OnHoverGroup;  // a drag rests over a collapsed group

  // The payload of a message drag (false when Data is not one).
  static bool ParseDrag(const QByteArray& Data, int32_t& SourceFolder, std::vector<int32_t>& Ids);
  void SetDropNode(int N);

protected:
  void mouseReleaseEvent(QMouseEvent* E) override;
  void mouseDoubleClickEvent(QMouseEvent* E) override;
  void keyPressEvent(QKeyEvent* E) override;
  void dragEnterEvent(QDragEnterEvent* E) override;
  void dragMoveEvent(QDragMoveEvent* E) override;
  void dragLeaveEvent(QDragLeaveEvent* E) override;
  void dropEvent(QDropEvent* E) override;

private:
  TFolderTreeModel* FModel = nullptr;
  TFolderTreeDelegate* FDelegate = nullptr;
  int FDropNode = -1;
};
