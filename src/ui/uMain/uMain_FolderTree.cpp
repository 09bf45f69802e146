// uMain_FolderTree.cpp — the folder tree's nodes, its model, its painting, its mouse and drop
// handling, and the window's commands on it. The node builder reads nothing itself: ReadTreeInput gathers what it shows.
#include "uMain_FolderTree.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <cmath>
#include <sstream>

#include "uDB.h"
#include "uLang.h"
#include "uMailView.h"
#include "uMain.h"
#include "uMain_List.h"
#include "uMain_Sync.h"
#include "uMime.h"
#include "uTaskbar.h"
#include "uTheme.h"

// ---- Nodes --------------------------------------------------------------------------------------

std::string FolderCaption(const TFolderInfo& F) {
  // Special folders show the translated name of their kind, even when the store has a name for
  // them. The range test keeps an unknown kind from indexing past FolderKindNames.
  if (F.Kind != fkNormal && F.Kind >= 0 && F.Kind < FolderKindCount) return TR(FolderKindNames[F.Kind]);
  if (!F.Name.empty()) return F.Name;
  // A folder stored without its decoded name shows the last segment of its path.
  std::string Seg = F.Path;
  // The path is cut before it is decoded, at the first character of Delim: "Work/2024" with "/"
  // gives "2024". Without a delimiter the whole path is decoded.
  if (!F.Delim.empty()) {
    const size_t P = Seg.rfind(F.Delim[0]);
    if (P != std::string::npos) Seg = Seg.substr(P + 1);
  }
  return ImapUTF7Decode(Seg);
}

// The number on a folder's pill; paint draws no pill for 0. Sent, trash and spam therefore show
// none, and drafts count all their messages, read or not.
int32_t FolderPill(const TFolderInfo& F) {
  switch (F.Kind) {
    case fkSent: case fkTrash: case fkSpam: return 0;
    case fkDrafts: return F.TotalCount;
    default: return F.UnreadCount;
  }
}

static TColor FolderColor(TFolderKind K, const TThemeColors& C) {
  switch (K) {
    case fkInbox: return C.Accent2;
    case fkSent: return C.Success;
    case fkDrafts: return C.Accent;
    case fkTrash: case fkSpam: return C.Danger;
    case fkArchive: return LabelColor(6);
    default: return C.SubText;
  }
}

// The commas put around both strings make the key match a whole entry: "A1" is not found in
// "A12,M3", because ",A1," does not occur in ",A12,M3,".
bool TreeStateHas(const std::string& State, const std::string& Key) {
  return ("," + State + ",").find("," + Key + ",") != std::string::npos;
}

// Rebuilds the comma-separated list with Key added or taken out. Empty entries are dropped on the
// way, and a key already present is not added twice: "A1,,M2" with "A1" off becomes "M2".
std::string SetTreeState(const std::string& State, const std::string& Key, bool On) {
  std::vector<std::string> Keys;
  std::stringstream SS(State);
  for (std::string K; std::getline(SS, K, ',');)
    if (!K.empty()) Keys.push_back(K);
  auto It = std::find(Keys.begin(), Keys.end(), Key);
  if (On && It == Keys.end()) Keys.push_back(Key);
  if (!On && It != Keys.end()) Keys.erase(It);
  std::string R;
  for (const auto& K : Keys) R += (R.empty() ? "" : ",") + K;
  return R;
}

// Builds a flat array in which Parent is an index into the same array, or negative for a top row.
// A parent is added before its children, so its index is the lower one, and siblings appear in the
// order they were added.
TNodeArray BuildTreeNodes(const TTreeInput& In) {
  TNodeArray N;
  // Callers keep the returned index and not a reference, because a later push_back may move the
  // whole array.
  auto Add = [&N](TNodeInfo I) {
    N.push_back(std::move(I));
    return int(N.size()) - 1;
  };
  auto Smart = [&](int32_t Id) {
    const auto It = In.SmartCounts.find(Id);
    return It == In.SmartCounts.end() ? 0 : int32_t(It->second);
  };
  if (In.ShowUnifiedInbox && !In.Accounts.empty()) {
    Add({nkSmart, SMART_ALL_INBOX, 0, TR("Alle postvakken IN"), "\U0001F4E5", Smart(SMART_ALL_INBOX), In.Colors.Accent2});
    Add({nkSmart, SMART_UNREAD, 0, TR("Ongelezen"), "\u25CF", Smart(SMART_UNREAD), In.Colors.Unread});
    Add({nkSmart, SMART_FLAGGED, 0, TR("Gemarkeerd"), "\u2691", Smart(SMART_FLAGGED), In.Colors.Danger});
  }
  for (const auto& A : In.Accounts) {
    const int Acc = Add({nkAccount, A.ID, A.ID, A.Name, "", 0, A.Color});
    // The remembered state holds the exceptions: "A" plus the id marks a closed account, "M" plus
    // the id an opened group of other folders. An empty state thus shows accounts open and those
    // groups closed.
    N[Acc].Expanded = !TreeStateHas(In.TreeState, "A" + std::to_string(A.ID));
    int More = -1;
    std::map<std::string, int> ByPath;
    const auto FIt = In.Folders.find(A.ID);
    // An account without an entry in Folders keeps its bare row.
    if (FIt == In.Folders.end()) continue;
    for (const auto& F : FIt->second) {
      // A kind out of range is treated as a normal folder, which keeps the glyph lookup below
      // within its table.
      const TFolderKind K = F.Kind >= 0 && F.Kind < FolderKindCount ? F.Kind : fkNormal;
      TNodeInfo I{nkFolder, F.ID, A.ID, FolderCaption(F), FolderKindGlyph[K], FolderPill(F), FolderColor(K, In.Colors), K};
      I.Parent = Acc;
      if (K == fkNormal) {
        // The group is made at the account's first normal folder, so an account without normal
        // folders gets no group row.
        if (More < 0) {
          More = Add({nkMore, MoreNodeId(A.ID), A.ID, TR("Meer mappen"), "\u22EF", 0, In.Colors.SubText, fkNormal, Acc});
          N[More].Expanded = TreeStateHas(In.TreeState, "M" + std::to_string(A.ID));
        }
        I.Parent = More;
        // The group adds up its normal folders at every depth, so a closed group still tells of
        // unread mail in a nested folder.
        N[More].Unread += I.Unread;
        // Nesting goes by path: "Work/2024/Q1" looks for "Work/2024". The parent must have come
        // earlier in the list; when it did not, the folder stays directly under the group. A
        // delimiter at position 0 leaves no parent name and is passed over.
        if (!F.Delim.empty()) {
          const size_t P = F.Path.rfind(F.Delim[0]);
          if (P != std::string::npos && P >= 1) {
            const auto Up = ByPath.find(F.Path.substr(0, P));
            if (Up != ByPath.end()) I.Parent = Up->second;
          }
        }
      }
      const int Node = Add(std::move(I));
      // Special folders are not entered here, so a normal folder "INBOX.Work" lands under the
      // group and not under the inbox.
      if (K == fkNormal) ByPath[F.Path] = Node;
      // Sent, drafts, trash and spam stay out of the account's total; the sum for the unread view
      // in ReadTreeInput leaves out the same kinds.
      if (K == fkNormal || K == fkInbox || K == fkArchive) N[Acc].Unread += N[Node].Unread;
    }
  }
  // Folders with subfolders start open; groups follow the remembered state set above.
  for (auto& I : N)
    if (I.Parent >= 0 && N[I.Parent].Kind == nkFolder) N[I.Parent].Expanded = true;
  return N;
}

// Gathers everything BuildTreeNodes needs. Without settings the defaults of TTreeInput stand, and
// without a store there are no accounts and so no nodes. Database exceptions pass through to
// RefreshTree and UpdateCounts, which report them.
TTreeInput ReadTreeInput() {
  TTreeInput In;
  if (Settings) {
    In.ShowUnifiedInbox = Settings->ShowUnifiedInbox;
    In.TreeState = Settings->TreeState;
    In.Colors = Settings->Colors;
  }
  if (!MailDB) return In;
  In.Accounts = MailDB->LoadAccounts(false);
  // The unread views add up the folders' own counts, which the folder query has read already.
  int64_t Inboxes = 0, Unread = 0;
  for (const auto& A : In.Accounts) {
    In.Folders[A.ID] = MailDB->GetFolders(A.ID);
    for (const auto& F : In.Folders[A.ID]) {
      // With 3 unread in the inbox, 2 in a normal folder and 5 in spam, Inboxes becomes 3 and
      // Unread 5.
      if (F.Kind == fkInbox) Inboxes += F.UnreadCount;
      if (F.Kind != fkSent && F.Kind != fkDrafts && F.Kind != fkTrash && F.Kind != fkSpam) Unread += F.UnreadCount;
    }
  }
  In.SmartCounts[SMART_ALL_INBOX] = Inboxes;
  In.SmartCounts[SMART_UNREAD] = Unread;
  // Flagged messages need a query of their own, which is skipped when the view that shows the
  // number is not there.
  In.SmartCounts[SMART_FLAGGED] = In.ShowUnifiedInbox && !In.Accounts.empty() ? MailDB->SmartCount(SMART_FLAGGED) : 0;
  return In;
}

// Points become pixels at 72 points to the inch, then a factor and a margin follow the density.
// For 10 points at 96 dpi P is 13.33: compact gives 19 + 5 = 24, normal 21 + 8 = 29, the widest 25
// + 10 = 35.
int TreeRowHeight(int FontSizePt, double Dpi, TListDensity Density) {
  const double P = FontSizePt * Dpi / 72.0;
  // nearbyint rounds halves to even under the default rounding mode.
  switch (Density) {
    case ldCompact: return int(std::nearbyint(P * 1.4)) + 5;
    case ldNormal: return int(std::nearbyint(P * 1.6)) + 8;
    default: return int(std::nearbyint(P * 1.9)) + 10;
  }
}

// Messages can land on real folders but not on views, accounts or groups, nor on the folder they
// came from. A null target, meaning no row under the pointer, is refused too.
bool CanDropOn(const TNodeInfo* Target, int32_t SourceFolder) {
  return Target && Target->Kind == nkFolder && Target->Id != SourceFolder;
}

// ---- Model --------------------------------------------------------------------------------------

void TFolderTreeModel::SetNodes(TNodeArray Nodes) {
  // The reset makes attached views drop their indexes, selection and expanded rows, which is why
  // RefreshTree expands and selects again afterwards.
  beginResetModel();
  FNodes = std::move(Nodes);
  // The extra last list holds the top rows. Parents -1, 0, 0, -1 give FChildren[4] = {0, 3} and
  // FChildren[0] = {1, 2}, with rows 0, 0, 1, 1 in FRow.
  FChildren.assign(FNodes.size() + 1, {});
  FRow.assign(FNodes.size(), 0);
  for (size_t I = 0; I < FNodes.size(); ++I) {
    auto& Siblings = FChildren[FNodes[I].Parent < 0 ? FNodes.size() : size_t(FNodes[I].Parent)];
    FRow[I] = int(Siblings.size());
    Siblings.push_back(int(I));
  }
  endResetModel();
}

// A change is told node by node: one range of dataChanged must lie under one parent.
void TFolderTreeModel::UpdateUnread(const TNodeArray& Fresh) {
  // Nodes are matched by position, so Fresh must hold the same nodes in the same order;
  // UpdateCounts checks that first. Nothing but the count is taken over.
  for (size_t I = 0; I < FNodes.size() && I < Fresh.size(); ++I) {
    if (FNodes[I].Unread == Fresh[I].Unread) continue;
    FNodes[I].Unread = Fresh[I].Unread;
    const QModelIndex At = IndexOfNode(int(I));
    emit dataChanged(At, At, {Qt::DisplayRole, Qt::AccessibleTextRole});
  }
}

// The pointer leads into FNodes and is good until the next SetNodes. An index outside the array
// gives nullptr, which callers use as their test for "no row here".
const TNodeInfo* TFolderTreeModel::NodeAt(const QModelIndex& I) const {
  const int N = NodeIndex(I);
  return N >= 0 && N < int(FNodes.size()) ? &FNodes[size_t(N)] : nullptr;
}

// The node's position in FNodes travels as the index's internal id, so index and parent need no
// search.
QModelIndex TFolderTreeModel::IndexOfNode(int N) const {
  if (N < 0 || N >= int(FNodes.size())) return {};
  return createIndex(FRow[size_t(N)], 0, quintptr(N));
}

int TFolderTreeModel::ChildCount(int N) const {
  return N >= 0 && N < int(FNodes.size()) ? int(FChildren[size_t(N)].size()) : 0;
}

// An invalid parent stands for the root and selects the extra last list. FChildren is empty until
// the first SetNodes, hence the early return.
QModelIndex TFolderTreeModel::index(int Row, int Column, const QModelIndex& Parent) const {
  if (Column != 0 || FChildren.empty()) return {};
  const size_t P = Parent.isValid() ? size_t(Parent.internalId()) : FNodes.size();
  if (Row < 0 || Row >= int(FChildren[P].size())) return {};
  return createIndex(Row, 0, quintptr(FChildren[P][size_t(Row)]));
}

// A top row has a negative Parent, for which IndexOfNode returns the invalid index Qt expects at
// the root.
QModelIndex TFolderTreeModel::parent(const QModelIndex& Child) const {
  const TNodeInfo* I = NodeAt(Child);
  return I ? IndexOfNode(I->Parent) : QModelIndex();
}

int TFolderTreeModel::rowCount(const QModelIndex& Parent) const {
  if (FChildren.empty()) return 0;
  if (!Parent.isValid()) return int(FChildren.back().size());
  return Parent.column() == 0 ? ChildCount(NodeIndex(Parent)) : 0;
}

int TFolderTreeModel::columnCount(const QModelIndex&) const { return 1; }

// The text with its count, such as "Work (3)", is what Qt and accessibility tools read. The
// delegate paints from the node itself and draws the count as a pill.
QVariant TFolderTreeModel::data(const QModelIndex& I, int Role) const {
  const TNodeInfo* N = NodeAt(I);
  if (!N) return {};
  if (Role == Qt::DisplayRole || Role == Qt::AccessibleTextRole) {
    QString S = QString::fromStdString(N->Caption);
    if (N->Unread > 0) S += QString(" (%1)").arg(N->Unread);
    return S;
  }
  return {};
}

// Group rows are selectable too; TreeChange puts the selection back when one becomes current.
Qt::ItemFlags TFolderTreeModel::flags(const QModelIndex& I) const {
  const TNodeInfo* N = NodeAt(I);
  if (!N) return Qt::NoItemFlags;
  Qt::ItemFlags F = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (N->Kind == nkFolder) F |= Qt::ItemIsDropEnabled;
  return F;
}

// ---- Painting -----------------------------------------------------------------------------------

QSize TFolderTreeDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
  return QSize(100, RowHeight);
}

// Counts the ancestors: an account is at 0, its special folders at 1, a normal folder directly
// under the group at 2. The walk ends because each parent has a lower index than its child.
static int NodeLevel(const TNodeArray& Nodes, int N) {
  int L = 0;
  for (int P = Nodes[size_t(N)].Parent; P >= 0; P = Nodes[size_t(P)].Parent) ++L;
  return L;
}

void TFolderTreeDelegate::paint(QPainter* P, const QStyleOptionViewItem& Opt, const QModelIndex& I) const {
  const auto* M = qobject_cast<const TFolderTreeModel*>(I.model());
  const TNodeInfo* NI = M ? M->NodeAt(I) : nullptr;
  const auto* View = qobject_cast<const QTreeView*>(Opt.widget);
  if (!NI || !View || !Settings) return;
  const TThemeColors& C = Settings->Colors;
  const int NodeIdx = M->NodeIndex(I);
  const int W = View->viewport()->width();
  // The row spans the whole width whatever the indentation.
  QRect R(0, Opt.rect.top(), W, Opt.rect.height());
  P->save();
  P->fillRect(R, ToQColor(C.Sidebar));
  const QRect RR(R.left() + 6, R.top() + 1, W - 12, R.height() - 2);
  const bool Selected = Opt.state & QStyle::State_Selected;
  TColor RowFill = C.Sidebar;  // what the caption is drawn on
  // The drop highlight wins over the selection, so the target stays clear even on the selected
  // row. Account and group rows get no selection look.
  if (DropNode && DropNode() == NodeIdx) {
    RowFill = Blend(C.Sidebar, C.Accent, 35);
    FillRound(*P, RR, 10, RowFill, C.Accent);
  } else if (Selected && NI->Kind != nkAccount && NI->Kind != nkMore) {
    RowFill = C.Hover;
    FillRound(*P, RR, 10, C.Hover, clNone);
    P->fillRect(QRect(RR.left(), RR.top() + 4, 3, RR.height() - 8), ToQColor(C.Accent));
  }
  const int H = std::min(R.height() - 6, FontScaled(18));
  const int PillTop = (R.top() + R.bottom() - H) / 2;
  // Sixteen pixels per level after a margin of sixteen: a folder at level 2 starts at 48.
  const int X = R.left() + 16 + NodeLevel(M->Nodes(), NodeIdx) * 16;
  const int FS = Settings->FontSize;
  // Draws the count with its right edge at Right and returns the width, which the caption must
  // leave free. It changes the painter's font and pen, so callers set theirs again before they
  // draw text.
  auto Pill = [&](int Right, TColor Fill) {
    QFont F = UiFont("", FS - 1);
    F.setBold(true);
    P->setFont(F);
    const QString Num = QString::number(NI->Unread);
    const int PW = P->fontMetrics().horizontalAdvance(Num) + 16;
    FillRound(*P, QRect(Right - PW, PillTop, PW, H), 16, Fill, clNone);
    P->setPen(ToQColor(TextOnFill(Fill)));
    DrawTextIn(*P, QRect(Right - PW, R.top(), PW, R.height()), Num, taCenter, false, true);
    return PW;
  };
  if (NI->Kind == nkAccount) {
    // A line parts an account from what stands above it; the very first row has nothing above and
    // gets none.
    if (NodeIdx != 0 && NI->Parent < 0) {
      P->setPen(ToQColor(C.Border));
      P->drawLine(R.left() + 14, R.top() + 1, W - 14, R.top() + 1);
    }
    const int Cy = (R.top() + R.bottom()) / 2;
    P->setRenderHint(QPainter::Antialiasing);
    P->setPen(Qt::NoPen);
    P->setBrush(ToQColor(NI->Color));
    P->drawEllipse(QRect(X, Cy - 5, 10, 10));
    int PW = 0;
    TColor TextCol = C.SubText;
    if (NI->Unread > 0) {
      // The pill ends at W - 34 to leave the arrow at W - 30 its place; the 6 added to the width
      // is the gap to the caption.
      PW = Pill(W - 34, RGB(255, 145, 0)) + 6;
      TextCol = C.Text;
    }
    QFont F = UiFont("", FS - 1);
    F.setBold(true);
    P->setFont(F);
    P->setPen(ToQColor(TextCol));
    DrawTextIn(*P, QRect(X + 18, R.top(), W - 34 - PW - X - 18, R.height()),
               QString::fromStdString(NI->Caption).toUpper(), taLeftJustify, true, true);
    P->setFont(UiFont("", FS - 1));
    P->setPen(ToQColor(C.SubText));
    DrawTextIn(*P, QRect(W - 30, R.top(), 20, R.height()), View->isExpanded(I) ? "\u25BE" : "\u25B8", taCenter,
               false, true);
    P->restore();
    return;
  }
  P->setFont(GlyphFont(FS + 1));
  P->setPen(ToQColor(NI->Color));
  const int GlyphW = FontScaled(24), TextX = X + FontScaled(30);
  DrawTextIn(*P, QRect(X, R.top(), GlyphW, R.height()), QString::fromStdString(NI->Glyph), taCenter, false, true);
  int PW = 0;
  // The drafts number is a total and not unread mail, so its pill has a quieter colour than the
  // others.
  if (NI->Unread > 0) PW = Pill(W - 14, NI->FKind == fkDrafts && NI->Kind == nkFolder ? C.Hover : C.Accent2);
  QFont F = UiFont("", FS);
  QString Text = QString::fromStdString(NI->Caption);
  TColor TextCol = C.Text;
  if (NI->Kind == nkMore) {
    // The number in brackets counts the group's direct children; folders nested below them are not
    // included.
    Text = QString(View->isExpanded(I) ? "\u25BE" : "\u25B8") + "  " + Text + "  (" +
           QString::number(M->ChildCount(NodeIdx)) + ")";
    TextCol = C.SubText;
  } else {
    F.setBold(NI->Unread >= 1 || Selected);
  }
  P->setFont(F);
  // The caption colour was chosen for the sidebar, so it is fitted to the fill when the row has
  // one of its own.
  if (RowFill != C.Sidebar) TextCol = ReadableOn(RowFill, TextCol, TextOnFill(RowFill));
  P->setPen(ToQColor(TextCol));
  DrawTextIn(*P, QRect(TextX, R.top(), W - PW - 20 - TextX, R.height()), Text, taLeftJustify, true, true);
  P->restore();
}

// ---- View ---------------------------------------------------------------------------------------

TFolderTree::TFolderTree(QWidget* Parent) : QTreeView(Parent) {
  setObjectName("FTree");
  // The tree is the Qt parent of model and delegate and deletes them with itself.
  FModel = new TFolderTreeModel(this);
  FDelegate = new TFolderTreeDelegate(this);
  // The delegate asks for the drop row at each paint, so SetDropNode has just to store the number
  // and repaint.
  FDelegate->DropNode = [this] { return FDropNode; };
  setModel(FModel);
  setItemDelegate(FDelegate);
  setHeaderHidden(true);
  setFrameShape(QFrame::NoFrame);
  setRootIsDecorated(false);
  // Mouse and keys cannot fold rows through the base class; that goes through OnGroupClick, where
  // the open state can be remembered. Calls to expand and setExpanded still work.
  setItemsExpandable(false);
  setExpandsOnDoubleClick(false);
  setIndentation(0);  // the delegate indents by level itself, over the whole row
  setUniformRowHeights(true);
  setEditTriggers(NoEditTriggers);
  setSelectionMode(SingleSelection);
  setSelectionBehavior(SelectRows);
  setAcceptDrops(true);
  setDropIndicatorShown(false);
  setDragDropMode(DropOnly);
  setMouseTracking(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  new TOverlayScrollBar(this);  // a scroll bar would take its width from the captions and pills
  setAccessibleName(QString::fromStdString(TR("Mappen")));
}

// A left click on an account or group row folds it and a right click on a row asks for its menu;
// neither release reaches the base class. Handlers get the node's position in the array, not a
// folder id.
void TFolderTree::mouseReleaseEvent(QMouseEvent* E) {
  const QModelIndex I = indexAt(E->position().toPoint());
  const TNodeInfo* NI = FModel->NodeAt(I);
  const int N = FModel->NodeIndex(I);
  if (NI && E->button() == Qt::LeftButton && (NI->Kind == nkAccount || NI->Kind == nkMore)) {
    if (OnGroupClick) OnGroupClick(N);
    E->accept();
    return;
  }
  if (NI && E->button() == Qt::RightButton) {
    if (OnContext) OnContext(N, E->globalPosition().toPoint());
    E->accept();
    return;
  }
  QTreeView::mouseReleaseEvent(E);
}

// Swallowed here, but the second release still arrives at mouseReleaseEvent, so a double click on
// a group folds it twice and leaves it as it was.
void TFolderTree::mouseDoubleClickEvent(QMouseEvent* E) { E->accept(); }

// Up and Down go from folder to folder: group rows are passed over, and a closed group met on the
// way down opens, so the keyboard reaches every folder.
void TFolderTree::keyPressEvent(QKeyEvent* E) {
  if ((E->key() != Qt::Key_Down && E->key() != Qt::Key_Up) || E->modifiers() != Qt::NoModifier) {
    QTreeView::keyPressEvent(E);
    return;
  }
  const bool Down = E->key() == Qt::Key_Down;
  QModelIndex I = currentIndex();
  for (;;) {
    // Without a current row Down starts at the first row and Up ends at once. Running off either
    // end gives an invalid index, and the selection stays where it was.
    I = !I.isValid() ? (Down ? FModel->index(0, 0) : QModelIndex()) : (Down ? indexBelow(I) : indexAbove(I));
    const TNodeInfo* N = FModel->NodeAt(I);
    if (!N) break;
    if (N->Kind == nkSmart || N->Kind == nkFolder) {
      setCurrentIndex(I);
      break;
    }
    if (Down && !isExpanded(I) && OnGroupClick) OnGroupClick(FModel->NodeIndex(I));
  }
  E->accept();
}

// Reads "folder:id,id": "12:5,8" gives source 12 and the ids 5 and 8. One bad or non-positive id
// refuses the whole drag, and so does "12:", whose empty part is no number. After false the output
// may be partly filled and must not be used.
bool TFolderTree::ParseDrag(const QByteArray& Data, int32_t& SourceFolder, std::vector<int32_t>& Ids) {
  const int Colon = Data.indexOf(':');
  if (Colon < 1) return false;
  bool Ok = false;
  SourceFolder = Data.left(Colon).toInt(&Ok);
  if (!Ok) return false;
  Ids.clear();
  for (const QByteArray& Part : Data.mid(Colon + 1).split(',')) {
    const int32_t Id = Part.toInt(&Ok);
    if (!Ok || Id <= 0) return false;
    Ids.push_back(Id);
  }
  return !Ids.empty();
}

void TFolderTree::SetDropNode(int N) {
  if (N == FDropNode) return;
  FDropNode = N;
  viewport()->update();
}

void TFolderTree::dragEnterEvent(QDragEnterEvent* E) {
  // Only the format is judged here, as the row under the pointer still changes; dragMoveEvent
  // decides for each position. Ignoring the event here would end the drag's moves over the tree.
  if (E->mimeData()->hasFormat(MessageDragMime))
    E->acceptProposedAction();
  else
    E->ignore();
}

void TFolderTree::dragMoveEvent(QDragMoveEvent* E) {
  int32_t Source = 0;
  std::vector<int32_t> Ids;
  const QModelIndex I = indexAt(E->position().toPoint());
  const TNodeInfo* NI = FModel->NodeAt(I);
  const int N = FModel->NodeIndex(I);
  // A closed account or group under the pointer is reported so that it can be opened and its
  // folders reached; the row itself is refused as a target by CanDropOn.
  if (NI && (NI->Kind == nkAccount || NI->Kind == nkMore) && !isExpanded(I) && OnHoverGroup) OnHoverGroup(N);
  const bool Ok = ParseDrag(E->mimeData()->data(MessageDragMime), Source, Ids) && CanDropOn(NI, Source);
  SetDropNode(Ok ? N : -1);
  if (Ok)
    E->acceptProposedAction();
  else
    E->ignore();
}

void TFolderTree::dragLeaveEvent(QDragLeaveEvent* E) {
  SetDropNode(-1);
  QTreeView::dragLeaveEvent(E);
}

void TFolderTree::dropEvent(QDropEvent* E) {
  SetDropNode(-1);
  int32_t Source = 0;
  std::vector<int32_t> Ids;
  const QModelIndex I = indexAt(E->position().toPoint());
  const TNodeInfo* NI = FModel->NodeAt(I);
  // Source, ids and target are worked out anew at the drop position, because dragMoveEvent keeps
  // nothing but the highlighted row.
  if (!ParseDrag(E->mimeData()->data(MessageDragMime), Source, Ids) || !CanDropOn(NI, Source)) {
    E->ignore();
    return;
  }
  E->acceptProposedAction();
  if (OnDropMessages) OnDropMessages(FModel->NodeIndex(I), Source, Ids);
}

// ---- The window's side of the tree --------------------------------------------------------------


void TMainForm::RefreshAccounts() { FAccounts = MailDB ? MailDB->LoadAccounts(false) : TAccountArray(); }

// Searches the list that RefreshAccounts read last, not the store. For an unknown id A is reset to
// a default account, so nothing of an earlier one remains in it.
bool TMainForm::AccountById(int32_t Id, TAccount& A) const {
  for (const auto& X : FAccounts)
    if (X.ID == Id) {
      A = X;
      return true;
    }
  A = TAccount();
  return false;
}

int TMainForm::TreeRowHeight() const {
  const int Pt = Settings ? Settings->FontSize : 10;
  // The leading :: picks the free function; without it the name would mean this method.
  const int BySize = ::TreeRowHeight(Pt, logicalDpiY(), Settings ? Settings->SideDensity : ldNormal);
  // A family taller than its point size suggests still gets its line and the selection's margin.
  const int Line = QFontMetrics(UiFont(Settings ? Settings->FontName : std::string(), std::max(1, Pt))).height();
  return std::max(BySize, Line + 4);
}

int TMainForm::FolderNodeCount() const {
  const auto& N = FTree->Model()->Nodes();
  return int(std::count_if(N.begin(), N.end(), [](const TNodeInfo& I) { return I.Kind == nkFolder; }));
}

// Returns -1 for 0, which stands for no current folder, and for an unknown id. The kind must be
// tested as well, since an account row carries the account's id and that may equal a folder's.
int TMainForm::FindFolderNode(int32_t Id) const {
  if (Id == 0) return -1;
  const auto& N = FTree->Model()->Nodes();
  for (size_t I = 0; I < N.size(); ++I)
    if ((N[I].Kind == nkSmart || N[I].Kind == nkFolder) && N[I].Id == Id) return int(I);
  return -1;
}

namespace {
// Marks the tree's selection as the program's own while it lives, so TreeChange leaves it alone.
struct TTreeUpdate {
  // The destructor sets false and does not bring back an earlier value, so guards must not be
  // nested: the inner one would end the protection of the outer. RefreshTree closes its block
  // before RestoreTreeSel sets a guard of its own.
  bool& Flag;
  explicit TTreeUpdate(bool& F) : Flag(F) { Flag = true; }
  ~TTreeUpdate() { Flag = false; }
};
}  // namespace

// Expands every group as the nodes say, selects the current folder again and repaints.
void TMainForm::RefreshTree() {
  FListCtl->ClearFolderNames();  // search results name their folders anew
  const int Scrolled = FTree->verticalScrollBar()->value();  // a rebuild keeps the user's place
  {
    const TTreeUpdate Guard(FTreeUpdating);
    TNodeArray Nodes;
    try {
      // When reading throws, Nodes stays empty and the tree is shown without rows, with the reason
      // in the status line.
      FTreeInput = ReadTreeInput();
      Nodes = BuildTreeNodes(FTreeInput);
    } catch (const std::exception& E) {
      SetStatus(TR("Mappen lezen: ") + E.what());
    }
    FTree->Model()->SetNodes(std::move(Nodes));
    const auto& N = FTree->Model()->Nodes();
    for (size_t I = 0; I < N.size(); ++I)
      if (N[I].Expanded) FTree->expand(FTree->Model()->IndexOfNode(int(I)));
  }
  // This follows the expanding, as a scroll bar limits its value to the range of the rows then
  // open.
  FTree->verticalScrollBar()->setValue(Scrolled);
  RestoreTreeSel();
  ShowUnreadTotal();
}

// Refreshes the numbers without a reset, which keeps selection, folding and scroll position. Kind
// and id are compared place by place; any difference leads to a full RefreshTree.
void TMainForm::UpdateCounts() {
  try {
    FTreeInput = ReadTreeInput();
    const TNodeArray Fresh = BuildTreeNodes(FTreeInput);
    const auto& Old = FTree->Model()->Nodes();
    bool Same = Fresh.size() == Old.size();
    for (size_t I = 0; Same && I < Fresh.size(); ++I) Same = Fresh[I].Kind == Old[I].Kind && Fresh[I].Id == Old[I].Id;
    if (!Same) {
      RefreshTree();  // folders came or went meanwhile
      return;
    }
    FTree->Model()->UpdateUnread(Fresh);
  } catch (const std::exception& E) {
    SetStatus(TR("Mappen lezen: ") + E.what());
  }
  FTree->viewport()->update();
  ShowUnreadTotal();
}

// The unread mail of all inboxes in the window caption, the task bar text and the launcher badge.
void TMainForm::ShowUnreadTotal() {
  // Uses the counts of the last ReadTreeInput, so FTreeInput must be filled before this is called.
  const auto It = FTreeInput.SmartCounts.find(SMART_ALL_INBOX);
  const int32_t Total = It == FTreeInput.SmartCounts.end() ? 0 : int32_t(It->second);
  const QString Caption = Total < 1 ? QStr(TR("Tovan Mail")) : QStr(Format(TR("(%d) Tovan Mail"), {Total}));
  ShowCaption(Caption);
  // The task bar is told of changes alone, while the caption is set on each call.
  if (Total != FBadgeCount) {
    FBadgeCount = Total;
    SetTaskbarUnread(FBadgeCount);
  }
}

// Selects the current folder's row again if all its ancestors are open. Inside a closed group it
// is left unselected while FCurFolder keeps its id, so the call at the end of ToggleGroup finds it
// once the group opens.
void TMainForm::RestoreTreeSel() {
  const int N = FindFolderNode(FCurFolder);
  if (N >= 0) {
    const QModelIndex I = FTree->Model()->IndexOfNode(N);
    bool Visible = true;
    for (QModelIndex P = I.parent(); P.isValid() && Visible; P = P.parent()) Visible = FTree->isExpanded(P);
    if (Visible && FTree->currentIndex() != I) {
      const TTreeUpdate Guard(FTreeUpdating);
      FTree->setCurrentIndex(I);
    }
  }
  FTree->viewport()->update();
}

void TMainForm::ToggleGroup(int Node) {
  const TNodeInfo* NI = FTree->Model()->NodeAt(FTree->Model()->IndexOfNode(Node));
  if (!NI) return;
  const QModelIndex I = FTree->Model()->IndexOfNode(Node);
  {
    const TTreeUpdate Guard(FTreeUpdating);
    FTree->setExpanded(I, !FTree->isExpanded(I));
  }
  const bool Open = FTree->isExpanded(I);
  // Accounts store that they are closed and groups that they are open, matching what
  // BuildTreeNodes reads. The nodes' own Expanded is not updated; the next build takes it from
  // TreeState.
  if (Settings) {
    if (NI->Kind == nkAccount)
      Settings->TreeState = SetTreeState(Settings->TreeState, "A" + std::to_string(NI->AccountId), !Open);
    else if (NI->Kind == nkMore)
      Settings->TreeState = SetTreeState(Settings->TreeState, "M" + std::to_string(NI->AccountId), Open);
  }
  RestoreTreeSel();
}

void TMainForm::SelectFolder(int32_t Id) {
  const auto& N = FTree->Model()->Nodes();
  int Found = -1;
  for (size_t I = 0; I < N.size() && Found < 0; ++I)
    if (N[I].Kind != nkAccount && N[I].Id == Id) Found = int(I);
  if (Found < 0) return;
  const QModelIndex I = FTree->Model()->IndexOfNode(Found);
  // These ancestors are opened in the view alone; TreeState is not changed by it.
  for (QModelIndex P = I.parent(); P.isValid(); P = P.parent()) FTree->expand(P);
  {
    const TTreeUpdate Guard(FTreeUpdating);
    FTree->setCurrentIndex(I);
  }
  // The guard must be gone by now, because TreeChange returns at once while the flag is set.
  // Selecting under the guard and calling it here makes the folder load once.
  TreeChange(Found);
}

void TMainForm::TreeChange(int Node) {
  const TNodeInfo* NI = FTree->Model()->NodeAt(FTree->Model()->IndexOfNode(Node));
  if (FTreeUpdating || !NI) return;
  // Choosing the current folder again just repaints; list, reading pane and sync are left alone.
  if ((NI->Kind == nkSmart || NI->Kind == nkFolder) && FCurFolder != 0 && NI->Id == FCurFolder) {
    FTree->viewport()->update();
    return;
  }
  // An account or group cannot be the current folder, so the selection goes back to the one that
  // is.
  if (NI->Kind == nkAccount || NI->Kind == nkMore) {
    RestoreTreeSel();
    return;
  }
  FCurFolder = NI->Id;
  // A combined view has no folder kind of its own and is handled as an inbox.
  FCurFolderKind = NI->Kind == nkSmart ? fkInbox : NI->FKind;
  FTitle->SetCaption(QStr(NI->Caption));
  if (Settings) Settings->LastFolderID = FCurFolder;
  FSyncCtl->FolderViewed();
  // Viewing a normal, archive, trash or spam folder starts its own sync. Combined views are left
  // out, as they stand for no single folder.
  if (NI->Kind == nkFolder && NI->FKind != fkInbox && NI->FKind != fkSent && NI->FKind != fkDrafts)
    StartFolderSync(FCurFolder, false);
  // The shown message belongs to the folder just left, so it is forgotten and the pane emptied
  // before the list is filled anew.
  FListCtl->FShownId = 0;
  FView->Clear();
  RefreshList(false);
  FTree->viewport()->update();
}

void TMainForm::TreeContext(int Node, const QPoint& Global) {
  const TNodeInfo* NI = FTree->Model()->NodeAt(FTree->Model()->IndexOfNode(Node));
  if (!NI) return;
  ShowFolderMenu(*NI, Global);
}

// The source folder is not needed here, as DoMove works from the message ids. The row is looked up
// again from its number, and anything but a folder is ignored.
void TMainForm::TreeDropMessages(int Node, int32_t, const std::vector<int32_t>& Ids) {
  const TNodeInfo* NI = FTree->Model()->NodeAt(FTree->Model()->IndexOfNode(Node));
  if (NI && NI->Kind == nkFolder) DoMove(Ids, NI->Id);
}
