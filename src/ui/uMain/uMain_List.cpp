// uMain_List.cpp — the message list: windowed model, card drawing, selection, mark-as-read, filter
// tabs, search and the status line.
#include "uMain_List.h"
#include "platform/sys/Ascii.h"

#include <QActionGroup>
#include <QApplication>
#include <QDrag>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <unordered_set>

#include "uLang.h"
#include "uMailView.h"
#include "uMain.h"
#include "uMain_FolderTree.h"
#include "uPrint.h"
#include "uMime.h"

namespace {

QString TRQ(const char* S) { return QStr(TR(S)); }

// A rectangle by its edges, right and bottom exclusive, as the card's layout is written.
QRect Edges(int L, int T, int R, int B) { return QRect(L, T, std::max(0, R - L), std::max(0, B - T)); }

// Delta is added to the configured list size, so with a size of 10 the NIEUW pill (-3) is drawn at
// 7 and the date (-1) at 9; the card's parts grow and shrink together with the one setting.
QFont ListFont(int Delta, bool Bold) {
  QFont F = UiFont(Settings->FontName, Settings->ListFontSize + Delta);
  F.setBold(Bold);
  return F;
}

// The card's line height for the list font at Pt.
int CardLineHeightAt(int Pt) { return UiLineHeight(std::max(1, Pt)) + 3; }

constexpr int DefaultListPt = 10;  // the size the row heights are given for

// Milliseconds since the first call, which starts the clock through the static's initialiser. Only
// differences between two readings mean something. An elapsed timer is used and not the time of
// day, so that setting the system clock does not stretch or cut the pick window in ListSelect and
// UserPicked.
uint64_t MonotonicMs() {
  static QElapsedTimer Clock = [] {
    QElapsedTimer T;
    T.start();
    return T;
  }();
  return (uint64_t)Clock.elapsed() + 1;  // never 0: 0 means "no pick"
}

}  // namespace

// The drag payload as text: the source folder, a colon, then the ids with commas between them.
// Folder 12 with messages 5, 7 and 9 gives "12:5,7,9"; an empty list leaves just "12:". Whatever
// reads a drop has to follow this same form.
QByteArray MessageDragData(int32_t SourceFolder, const std::vector<int32_t>& Ids) {
  QByteArray D = QByteArray::number(SourceFolder) + ':';
  for (size_t I = 0; I < Ids.size(); ++I) D += (I ? "," : "") + QByteArray::number(Ids[I]);
  return D;
}

// ---- The model -------------------------------------------------------------------------------

TMsgListModel::TMsgListModel(QObject* Parent) : QAbstractListModel(Parent) {}

// The ids are read into a local list before the model is touched. On a failure the old rows are
// dropped and the exception goes on to the caller, so ShowRows can report it over an empty list
// and not over rows of an earlier query.
void TMsgListModel::Reload(const TListQuery& Q) {
  std::vector<int32_t> Ids;
  int32_t Unread = 0;
  try {
    ListIDs(*MailDB, Q, Ids, Unread);
  } catch (...) {
    Clear();
    throw;
  }
  Reset(std::move(Ids), Unread, Q);
}

// Takes rows that were already queried elsewhere, as SearchDone does with the worker's result. Q
// must be the query that produced them: Page later reads its folder, scope and grouping to load
// the matching cards.
void TMsgListModel::SetRows(std::vector<int32_t> Ids, int32_t UnreadCount, const TListQuery& Q) {
  Reset(std::move(Ids), UnreadCount, Q);
}

// Cached pages are keyed by position, not by message, so they must go whenever the ids change;
// otherwise row 0 would show the summary of an earlier list. The reset also makes the view forget
// its selection and current row, which is why ShowRows collects those before it fills the model.
void TMsgListModel::Reset(std::vector<int32_t> Ids, int32_t UnreadCount, const TListQuery& Q) {
  beginResetModel();
  FPages.clear();
  FLru.clear();
  FIds = std::move(Ids);
  FUnreadCount = UnreadCount;
  FQuery = Q;
  endResetModel();
}

void TMsgListModel::Clear() { Reset({}, 0, TListQuery()); }

// The list is flat: a valid parent is itself a row and has no children.
int TMsgListModel::rowCount(const QModelIndex& Parent) const { return Parent.isValid() ? 0 : Count(); }

// IdRole is answered from the id list alone, while the text roles go through At and may load a
// page from the store. The card is not drawn from these roles; the delegate takes the whole
// summary from the model.
QVariant TMsgListModel::data(const QModelIndex& Index, int Role) const {
  if (!Index.isValid()) return {};
  if (Role == IdRole) return IdAt(Index.row());
  if (Role == Qt::DisplayRole || Role == Qt::AccessibleTextRole) {
    const TMsgSummary* M = At(Index.row());
    return M ? QStr(M->Subject) : QString();
  }
  return {};
}

// No drag flag is given, as the view starts its drags itself in StartRowDrag.
Qt::ItemFlags TMsgListModel::flags(const QModelIndex& Index) const {
  return Index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

// A linear search through all ids, so keep it out of loops over the rows. Id 0 stands for "no
// message" and gives -1, as does an id that is not in the list.
int TMsgListModel::RowOf(int32_t Id) const {
  if (Id == 0) return -1;
  const auto It = std::find(FIds.begin(), FIds.end(), Id);
  return It == FIds.end() ? -1 : int(It - FIds.begin());
}

// A row whose summary could not be read has ID 0 and counts as not unread, so nothing tries to
// mark it as read.
bool TMsgListModel::IsUnread(int Row) const {
  const TMsgSummary* M = At(Row);
  return M && M->ID != 0 && !M->IsRead;
}

// Returns a page of summaries from the cache or loads it. PageNo must come from a row that exists;
// At and CardAt check that first. The reference, and each pointer taken from it, holds only until
// the page is evicted or the model is reset, so don't keep one across the loading of other pages.
// After a read error the reference is to one shared blank page that the next error overwrites.
TMsgListModel::TPage& TMsgListModel::Page(int PageNo) const {
  if (auto It = FPages.find(PageNo); It != FPages.end()) {
    // A hit moves the page to the front of the list, so the pages on screen are the last to be
    // evicted.
    FLru.remove(PageNo);
    FLru.push_front(PageNo);
    return It->second;
  }
  // The last page may be short: with PageRows at 100 and 230 rows, page 2 would cover rows 200 up
  // to but not including 230.
  const int First = PageNo * PageRows, Last = std::min(Count(), First + PageRows);
  const std::vector<int32_t> Ids(FIds.begin() + First, FIds.begin() + Last);
  TPage P;
  P.Rows.resize(Ids.size());
  try {
    TMsgSummaryArray Found = MailDB->GetSummaries(Ids);
    // Found is matched to Ids in one pass, which relies on both having the same order. A message
    // that is no longer in the store leaves its row blank and the rest stay in place: for ids 5,
    // 8, 9 with 5 and 9 found, row 1 keeps ID 0 and 9 still lands in row 2.
    size_t F = 0;
    for (size_t I = 0; I < Ids.size() && F < Found.size(); ++I)
      if (Found[F].ID == Ids[I]) P.Rows[I] = std::move(Found[F++]);
    if (FQuery.Grouped) {
      P.Cards = MailDB->ConversationCards(FQuery.FolderID, FQuery.Search, FQuery.Scope, FQuery.AccountID, Ids);
      // The row is unread while any message is, flagged while any is.
      for (size_t I = 0; I < P.Rows.size() && I < P.Cards.size(); ++I)
        if (!P.Cards[I].Messages.empty() && P.Rows[I].ID != 0) {
          P.Rows[I].IsRead = !P.Cards[I].Unread;
          P.Rows[I].IsFlagged = P.Cards[I].Flagged;
        }
    }
  } catch (const EDatabaseError&) {
    // Drawn empty this time and read again on the next paint.
    static TPage Blank;
    Blank.Rows.assign(Ids.size(), TMsgSummary());
    Blank.Cards.clear();
    return Blank;
  }
  ++FPageLoads;
  FLru.push_front(PageNo);
  // The new page's number is already at the front, so eviction from the back takes the pages used
  // longest ago before the new one is stored.
  while (FLru.size() > CachedPages) {
    FPages.erase(FLru.back());
    FLru.pop_back();
  }
  return FPages[PageNo] = std::move(P);
}

// Null for a row outside the list. A pointer that is not null can still lead to a blank summary
// with ID 0, so callers that act on the message test the ID as well.
const TMsgSummary* TMsgListModel::At(int Row) const {
  if (Row < 0 || Row >= Count()) return nullptr;
  TPage& P = Page(Row / PageRows);
  const size_t I = size_t(Row % PageRows);
  return I < P.Rows.size() ? &P.Rows[I] : nullptr;
}

// Null in an ungrouped list and for a row whose card is missing or has no messages. Callers use
// that as the sign to treat the row as a single message.
const TMailDB::TConversationCard* TMsgListModel::CardAt(int Row) const {
  if (!FQuery.Grouped || Row < 0 || Row >= Count()) return nullptr;
  TPage& P = Page(Row / PageRows);
  const size_t I = size_t(Row % PageRows);
  return I < P.Cards.size() && !P.Cards[I].Messages.empty() ? &P.Cards[I] : nullptr;
}

// What an action on this row applies to: all messages of its conversation, or the one message of a
// plain row. A row without an id gives an empty list, so nothing is done for it.
std::vector<int32_t> TMsgListModel::MessagesAt(int Row) const {
  if (const TMailDB::TConversationCard* C = CardAt(Row)) return C->Messages;
  const int32_t Id = IdAt(Row);
  return Id ? std::vector<int32_t>{Id} : std::vector<int32_t>();
}

// Changes the cached copy only, and only if the row's page is loaded; a page that is not loaded
// gets its values from the store when it is next read. The change must therefore be written to the
// store as well, which DoSetRead does. The view is told to repaint in both cases.
void TMsgListModel::ChangeRow(int Row, const std::function<void(TMsgSummary&)>& Change) {
  if (Row < 0 || Row >= Count()) return;
  if (auto It = FPages.find(Row / PageRows); It != FPages.end() && size_t(Row % PageRows) < It->second.Rows.size())
    Change(It->second.Rows[size_t(Row % PageRows)]);
  const QModelIndex I = index(Row);
  emit dataChanged(I, I);
}

void TMsgListModel::SetRowRead(int Row, bool Read) {
  if (Row < 0 || Row >= Count()) return;
  // The count moves only when the state really changes, so this test must come before ChangeRow.
  // An unread row set to read gives -1, a read row set to unread gives +1, and setting a row to
  // the state it already has leaves the count alone. A conversation counts as one row, however
  // many of its messages are unread.
  if (IsUnread(Row) == Read) FUnreadCount += Read ? -1 : 1;
  ChangeRow(Row, [Read](TMsgSummary& M) {
    M.IsRead = Read;
    M.IsNew = false;
  });
  // The conversation's card holds an unread mark of its own, which has to follow the row's so that
  // the two keep agreeing.
  if (auto It = FPages.find(Row / PageRows); It != FPages.end() && size_t(Row % PageRows) < It->second.Cards.size())
    It->second.Cards[size_t(Row % PageRows)].Unread = !Read;
}

// An estimate of the rows' memory, with the containers' own overhead largely left out. A string
// with a capacity of up to 15 is taken to keep its text inside the object, which sizeof already
// counts; a longer one adds its capacity and the terminator.
size_t TMsgListModel::MemoryBytes() const {
  auto Heap = [](const std::string& S) { return S.capacity() > 15 ? S.capacity() + 1 : 0; };
  size_t N = FIds.capacity() * sizeof(int32_t);
  for (const auto& [No, P] : FPages) {
    N += P.Rows.capacity() * sizeof(TMsgSummary) + sizeof(No);
    for (const TMsgSummary& M : P.Rows)
      N += Heap(M.UID) + Heap(M.Subject) + Heap(M.FromName) + Heap(M.FromAddr) + Heap(M.ToList) + Heap(M.Snippet);
    N += P.Cards.capacity() * sizeof(TMailDB::TConversationCard);
    for (const TMailDB::TConversationCard& C : P.Cards) {
      N += C.Messages.capacity() * sizeof(int32_t);
      for (const auto* L : {&C.Senders, &C.Recipients})
        for (const std::string& W : *L) N += sizeof(std::string) + Heap(W);
    }
  }
  return N;
}

// ---- The card ---------------------------------------------------------------------------------

int CardLineHeight() { return CardLineHeightAt(Settings ? Settings->ListFontSize : DefaultListPt); }

// The base height is meant for the default font size, and each text line adds what the current
// font needs beyond that. If a line is 4 pixels higher than at the default, a comfortable row with
// snippet becomes 90 + 3 * 4 = 102 and a compact one 50 + 2 * 4 = 58. Compact rows have no snippet
// line whatever the setting says, as in DrawCard; the two must stay in step.
int ListRowHeight(TListDensity Density, bool ShowSnippet) {
  int Base = 0, Lines = 2;
  switch (Density) {
    case ldCompact: Base = 50; break;
    case ldComfortable: Base = ShowSnippet ? 90 : 68; break;
    default: Base = ShowSnippet ? 76 : 58; break;
  }
  if (Density != ldCompact && ShowSnippet) Lines = 3;
  // A smaller font keeps the default rows: the avatar and the padding need them.
  return Base + Lines * std::max(0, CardLineHeight() - CardLineHeightAt(DefaultListPt));
}

// Reads the stored setting leniently: text that is not a number gives ssAll, and a number outside
// the range goes to the nearest end, so "-3" becomes ssFolder.
TSearchScope ParseSearchScope(const std::string& Stored) {
  bool Ok = false;
  const qlonglong N = QStr(Stored).trimmed().toLongLong(&Ok);
  return Ok ? TSearchScope(std::clamp<qlonglong>(N, ssFolder, ssAll)) : ssAll;
}

// In the sent, drafts and outbox folders the sender would be the user on each card, so the
// recipient is shown: the name if there is one, else the address, else the recipient text as
// stored. Elsewhere the sender's name falls back to the address.
QString CardWho(const TMsgSummary& M, TFolderKind Kind) {
  if (Kind == fkSent || Kind == fkDrafts || Kind == fkOutbox) {
    std::string To = NameOnly(M.ToList);
    if (To.empty()) To = AddrOnly(M.ToList);
    if (To.empty()) To = M.ToList;
    return TRQ("Aan: ") + QStr(To);
  }
  return QStr(M.FromName.empty() ? M.FromAddr : M.FromName);
}

// Each person falls back from name to address to raw text, and duplicates are dropped while the
// first order is kept. "Anna Smit", "Bob de Vries" and again "Anna Smit" give "Anna, Bob"; one
// person alone keeps the full name. Duplicates are compared on the full name, before the cut, so
// two different people called Anna both appear.
QString ConversationWho(const TMailDB::TConversationCard& C, TFolderKind Kind) {
  const bool ToWhom = Kind == fkSent || Kind == fkDrafts || Kind == fkOutbox;
  std::vector<std::string> Names;
  for (const std::string& W : ToWhom ? C.Recipients : C.Senders) {
    std::string N = ToWhom ? NameOnly(W) : W;
    if (N.empty()) N = AddrOnly(W);
    if (N.empty()) N = W;
    if (std::find(Names.begin(), Names.end(), N) == Names.end()) Names.push_back(N);
  }
  // Several people by their first names, as a card has room for a few.
  QStringList Parts;
  for (const std::string& N : Names) {
    const QString Q = QStr(N).trimmed();
    Parts << (Names.size() > 1 ? Q.section(QLatin1Char(' '), 0, 0) : Q);
  }
  return (ToWhom ? TRQ("Aan: ") : QString()) + Parts.join(QStringLiteral(", "));
}

// A TDateTime difference is in days, so 1.0 is 24 hours: an unread message of 30 hours ago gives
// 1.25 and shows the badge only while IsNew is set. Reading the message removes the badge in
// either case.
bool ShowsNewBadge(const TMsgSummary& M, TDateTime Now) { return !M.IsRead && (M.IsNew || Now - M.Date < 1.0); }

// Draws one row in the rectangle it gets. The first line is laid out from the right: date, new
// badge and message count each take their width, and the sender gets what remains. The positions
// are tied to the heights ListRowHeight gives, so a change to the lines here needs one there.
void DrawCard(QPainter& CV, const QRect& Rc, const TMsgSummary& M, const TCardState& S) {
  const TThemeColors& C = Settings->Colors;
  const int L = Rc.left(), T = Rc.top(), R = Rc.left() + Rc.width(), B = Rc.top() + Rc.height();
  const bool Unread = !M.IsRead;
  const bool Full = Settings->Density != ldCompact;

  // The order matters: the unread tint is the base, hover is mixed over it so the tint stays
  // visible, and the selection replaces both. Ink below judges readability against the final
  // colour.
  TColor Back = Unread ? Blend(C.ListBack, C.Unread, 12) : C.ListBack;
  if (S.Hover) Back = Blend(Back, C.Hover, 60);
  if (S.Selected) Back = C.Selection;
  CV.fillRect(Rc, ToQColor(Back));
  // The selection is a fill of its own: a colour that does not read on it gives way to Text.
  auto Ink = [&](TColor Preferred) { return ToQColor(S.Selected ? ReadableOn(Back, Preferred, C.Text) : Preferred); };

  // A label's strip takes the place of the unread strip, as both use the left edge; an unread
  // message with a label is still marked by the dot.
  if (M.LabelIdx >= 1)
    CV.fillRect(Edges(L, T, L + 5, B), ToQColor(LabelColor(M.LabelIdx)));
  else if (Unread)
    CV.fillRect(Edges(L, T, L + 4, B), ToQColor(C.Unread));
  const int Lh = CardLineHeight();
  if (Unread) {
    // Beside the sender line, whatever its height.
    const int DotTop = T + 14 + (Lh - CardLineHeightAt(DefaultListPt)) / 2;
    // Antialiasing, pen and brush are set for the dot alone; the restore keeps them from changing
    // how the rest of the card is drawn.
    CV.save();
    CV.setRenderHint(QPainter::Antialiasing);
    CV.setPen(Qt::NoPen);
    CV.setBrush(ToQColor(C.Unread));
    CV.drawEllipse(Edges(L + 6, DotTop, L + 14, DotTop + 8));
    CV.restore();
  }
  // Without an avatar the text would start right against the unread dot: it keeps a small gap.
  const bool Avatar = Settings->ShowAvatars && Full;
  int X = L + (Avatar ? 14 : 20);
  const int Y = T + 8;

  if (Avatar) {
    // The avatar is 38 wide and the text moves 50, which leaves a gap of 12. The address is
    // lowercased for the colour, so one sender keeps one colour however the address is written.
    DrawAvatar(CV, Edges(X, Y + 2, X + 38, Y + 40), QStr(Initials(M.FromName, M.FromAddr)),
               AvatarColor(LowerAscii(M.FromAddr)));
    X += 50;
  }

  // The date is worded relative to S.Now, the same moment the new badge is judged by. Its left
  // edge Dx then limits everything else on the first line: with R at 400 and a text 60 wide, Dx is
  // 328.
  const QString Date = QStr(FriendlyDateAt(M.Date, false, S.Now));
  CV.setFont(ListFont(-1, Unread));
  CV.setPen(Ink(Unread ? C.Accent2 : C.SubText));
  const int Dx = R - 12 - CV.fontMetrics().horizontalAdvance(Date);
  DrawTextIn(CV, Edges(Dx, Y, R - 10, Y + Lh), Date, taRightJustify, false, false);

  // Nw is the width taken to the left of the date so far. A badge text 30 wide makes a pill of 42,
  // from Dx - 50 to Dx - 8; Nw then becomes 50, so the count pill ends at Dx - 58, again 8 clear
  // of its neighbour.
  int Nw = 0;
  if (ShowsNewBadge(M, S.Now)) {
    const QString New = TRQ("NIEUW");
    CV.setFont(ListFont(-3, true));
    Nw = CV.fontMetrics().horizontalAdvance(New) + 12;
    FillRound(CV, Edges(Dx - Nw - 8, Y + 1, Dx - 8, Y + Lh - 1), 10, C.Accent, clNone);
    CV.setPen(ToQColor(TextOnFill(C.Accent)));  // white, but dark on a light accent (Kobalt's yellow)
    DrawTextIn(CV, Edges(Dx - Nw - 8, Y, Dx - 8, Y + Lh), New, taCenter, false, true);
    Nw += 8;
  }
  if (S.Messages > 1) {  // the conversation's count, a pill in the row's own colours
    const QString Count = QString::number(S.Messages);
    CV.setFont(ListFont(-2, true));
    // The pill is at least as wide as it is high (Lh - 2), so a single digit does not get a narrow
    // upright shape.
    const int Pw = std::max(CV.fontMetrics().horizontalAdvance(Count) + 12, Lh - 2);
    const int Pr = Dx - Nw - 8;
    FillRound(CV, Edges(Pr - Pw, Y + 1, Pr, Y + Lh - 1), 10, Blend(Back, C.SubText, 22), clNone);
    CV.setPen(Ink(C.Text));
    DrawTextIn(CV, Edges(Pr - Pw, Y, Pr, Y + Lh), Count, taCenter, false, true);
    Nw += Pw + 8;
  }

  CV.setFont(ListFont(0, Unread));
  CV.setPen(Ink(C.Text));
  const QString Who = S.Messages > 1 && !S.Participants.isEmpty() ? S.Participants : CardWho(M, S.FolderKind);
  DrawTextIn(CV, Edges(X, Y, Dx - Nw - 12, Y + Lh), Who, taLeftJustify, true, false);

  // Flag, icons and subject share the second line in fixed columns: the flag from R - 30, the
  // icons from R - 100 to R - 32, the subject up to R - 104. Widening one means moving the others,
  // or they overlap.
  CV.setFont(GlyphFont(Settings->ListFontSize));
  if (M.IsFlagged) {
    CV.setPen(ToQColor(C.Danger));
    DrawTextIn(CV, Edges(R - 30, Y + Lh, R - 10, Y + 2 * Lh), QStringLiteral("⚑"), taRightJustify, false, false);
  }
  QString Icons;
  if (M.HasAttach) Icons += QStringLiteral("📎");
  if (M.IsAnswered) Icons += QStringLiteral("↩");
  if (M.IsForwarded) Icons += QStringLiteral("↪");
  if (M.Priority == 1) Icons += QStringLiteral("❗");
  if (!Icons.isEmpty()) {
    CV.setPen(Ink(C.SubText));
    DrawTextIn(CV, Edges(R - 100, Y + Lh, R - 32, Y + 2 * Lh), Icons, taRightJustify, false, false);
  }

  CV.setFont(ListFont(0, Unread));
  CV.setPen(Ink(Unread ? C.Accent2 : Blend(C.Text, C.SubText, 30)));
  const QString Subject = M.Subject.empty() ? TRQ("(geen onderwerp)") : QStr(M.Subject);
  DrawTextIn(CV, Edges(X, Y + Lh, R - 104, Y + 2 * Lh), Subject, taLeftJustify, true, false);

  // The folder name of a search result is drawn on this line only, so compact rows and rows
  // without snippets don't show it.
  if (Settings->ShowSnippet && Full) {
    CV.setFont(ListFont(-1, false));
    int Sx = X;
    if (!S.FolderName.isEmpty()) {
      const QString Where = QStringLiteral("📁 ") + S.FolderName;
      CV.setPen(Ink(C.Accent2));
      DrawTextIn(CV, Edges(Sx, Y + 2 * Lh + 1, R - 14, Y + 3 * Lh + 1), Where, taLeftJustify, true, false);
      // The snippet starts after the folder name. If that name fills the line, Sx passes the right
      // edge and Edges gives a rectangle of width 0.
      Sx += CV.fontMetrics().horizontalAdvance(Where) + 14;
    }
    CV.setPen(Ink(C.SubText));
    DrawTextIn(CV, Edges(Sx, Y + 2 * Lh + 1, R - 14, Y + 3 * Lh + 1), QStr(M.Snippet), taLeftJustify, true, false);
  }

  CV.setPen(ToQColor(Blend(C.ListBack, C.Border, 60)));
  CV.drawLine(L + 12, B - 1, R - 12, B - 1);

  // A light theme's selection is about as pale as an unread row's tint: the frame tells them apart.
  if (S.Selected) {
    CV.setPen(ToQColor(C.Accent2));
    CV.setBrush(Qt::NoBrush);
    CV.drawRect(Edges(L, T, R - 1, B - 1));
  }
}

TMsgCardDelegate::TMsgCardDelegate(TMessageList& Owner) : QStyledItemDelegate(&Owner), FOwner(Owner) {}

// A row without a readable message is filled with the plain list colour. M stays valid while
// CardStateFor runs, because that looks up the same row, whose page is by then in the cache.
void TMsgCardDelegate::paint(QPainter* P, const QStyleOptionViewItem& Opt, const QModelIndex& Index) const {
  const TMsgSummary* M = FOwner.Model().At(Index.row());
  if (!M || M->ID == 0) {
    P->fillRect(Opt.rect, ToQColor(Settings->Colors.ListBack));
    return;
  }
  P->save();
  DrawCard(*P, Opt.rect, *M, FOwner.CardStateFor(Index.row(), *M, Opt.state & QStyle::State_Selected));
  P->restore();
}

// The same height for each row, as the view's uniform item sizes require. After a change of
// density, snippet or font size the view must be laid out anew through ApplyDensity.
QSize TMsgCardDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
  return QSize(200, ListRowHeight(Settings->Density, Settings->ShowSnippet));
}

// ---- The view ---------------------------------------------------------------------------------

TMsgListView::TMsgListView(QWidget* Parent) : QListView(Parent) {
  setUniformItemSizes(true);  // else the first layout asks every row for its size
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setFrameShape(QFrame::NoFrame);
  setMouseTracking(true);
  setDragEnabled(false);  // rows are dragged by StartRowDrag
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setLayoutMode(QListView::SinglePass);
  SetRole(this, crKeep);
}

// Drags the messages of all selected rows, so a conversation goes as a whole. Without any message
// no drag starts.
void TMsgListView::StartRowDrag() {
  if (!Controller) return;
  const std::vector<int32_t> Ids = Controller->MessagesOf(Controller->SelectedIdx());
  if (Ids.empty()) return;
  auto* D = new QDrag(this);
  auto* Data = new QMimeData();
  // The tree refuses a drop on the folder the current row comes from.
  const TMsgSummary* Cur = Controller->Model().At(Controller->CurIdx());
  Data->setData(MessageDragMime, MessageDragData(Cur ? Cur->FolderID : Controller->CurFolder(), Ids));
  D->setMimeData(Data);
  // This call returns when the drag has ended, by a drop or a cancel, so the drop mark in the tree
  // is cleared in both cases.
  D->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
  Controller->ListEndDrag();
}

// The controller is told first: the base class changes the selection during this call, and the
// ListSelect that follows must already find the pick to know that the user chose the row.
void TMsgListView::mousePressEvent(QMouseEvent* E) {
  if (Controller) Controller->ListMouseDown(E->button(), E->modifiers(), E->position().toPoint());
  QListView::mousePressEvent(E);
}

// Once a drag has started, the base class does not get the move, so it does not stretch the
// selection while rows are dragged.
void TMsgListView::mouseMoveEvent(QMouseEvent* E) {
  if (Controller && Controller->ListMouseMove(E->buttons(), E->position().toPoint())) return;
  QListView::mouseMoveEvent(E);
}

void TMsgListView::mouseReleaseEvent(QMouseEvent* E) {
  // The base class finishes its own handling first, so the context menu opens on a settled
  // selection.
  QListView::mouseReleaseEvent(E);
  if (Controller) Controller->ListMouseUp(E->button(), E->position().toPoint(), E->globalPosition().toPoint());
}

void TMsgListView::mouseDoubleClickEvent(QMouseEvent* E) {
  QListView::mouseDoubleClickEvent(E);
  if (Controller && E->button() == Qt::LeftButton) Controller->ListDblClick();
}

void TMsgListView::leaveEvent(QEvent* E) {
  QListView::leaveEvent(E);
  if (Controller) Controller->ListMouseLeave();
}

// The pick is recorded before the base class moves the current row, for the same reason as with a
// mouse press.
void TMsgListView::keyPressEvent(QKeyEvent* E) {
  if (Controller) Controller->ListKeyDown(E->key());
  QListView::keyPressEvent(E);
}

// ---- The controller ---------------------------------------------------------------------------

TMessageList::TMessageList(const TListWidgets& W, const TListHost& Host, QObject* Parent)
    : QObject(Parent), TickMs(MonotonicMs), NowDate(NowDateTime), FW(W), FHost(Host) {
  FModel = new TMsgListModel(this);
  FDelegate = new TMsgCardDelegate(*this);
  FW.List->Controller = this;
  FW.List->setModel(FModel);
  FW.List->setItemDelegate(FDelegate);
  // This must come after setModel, which gives the view the selection model connected here.
  // FSelectAttached is off while ShowRows refills the list, so the selection changes of a refresh
  // do not count as the user's.
  connect(FW.List->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
    if (FSelectAttached) ListSelect();
  });

  // Single shot and started again at each change of the text, so the search runs once typing has
  // paused for 300 ms and not for every letter.
  FSearchTimer = new QTimer(this);
  FSearchTimer->setSingleShot(true);
  FSearchTimer->setInterval(300);
  connect(FSearchTimer, &QTimer::timeout, this, &TMessageList::SearchTimer);
  FReadTimer = new QTimer(this);
  FReadTimer->setSingleShot(true);
  connect(FReadTimer, &QTimer::timeout, this, &TMessageList::ReadTimer);
  // Unlike the other two this timer repeats. It stays idle until StartIndexing starts it and stops
  // itself when no work is left.
  FIndexTimer = new QTimer(this);
  FIndexTimer->setInterval(250);
  connect(FIndexTimer, &QTimer::timeout, this, &TMessageList::IndexTimer);

  // Without a stored choice, or without a store, the search covers all folders.
  FScope = ParseSearchScope(MailDB ? MailDB->GetSetting("search.scope", "2") : "2");

  for (TFlatButton* B : FW.FilterBtns)
    if (B) B->OnClick = [this](QObject* S) { FilterClick(S); };
  if (FW.FilterBtns[0]) FW.FilterBtns[0]->SetDown(true);
  if (FW.Search) {
    connect(FW.Search->Edit(), &QLineEdit::textChanged, this, &TMessageList::SearchChange);
    // The filter lets Enter in the search box start the deep search in SearchKeyDown.
    FW.Search->Edit()->installEventFilter(this);
  }
  BuildScopeMenu();
  if (FW.Progress) FW.Progress->OnPaint = [this](TPaintBox*, QPainter& CV) { PaintProgress(CV); };
  ApplyDensity();
  UpdateScopeCaption();
}

// Returning true consumes the key. SearchKeyDown does so only for Enter during a search; other
// keys go on to the edit as usual.
bool TMessageList::eventFilter(QObject* O, QEvent* E) {
  if (FW.Search && O == FW.Search->Edit() && E->type() == QEvent::KeyPress)
    return SearchKeyDown(static_cast<QKeyEvent*>(E)->key());
  return QObject::eventFilter(O, E);
}

void TMessageList::BuildScopeMenu() {
  if (!FW.ScopeMenu) return;
  // A menu that already has entries keeps them; an empty one gets the three scopes. Each entry
  // carries its scope's number, which ScopeClick and UpdateScopeCaption read back, so entries made
  // elsewhere must carry the same numbers.
  if (FW.ScopeMenu->actions().isEmpty()) {
    for (int I = 0; I < 3; ++I)
      FW.ScopeMenu->addAction(
          NewMenuItem(FW.ScopeMenu, ScopeCaption(TSearchScope(I)), [this](QObject* S) { ScopeClick(S); }, I));
  }
  auto* Group = new QActionGroup(FW.ScopeMenu);
  Group->setExclusive(true);
  for (QAction* A : FW.ScopeMenu->actions()) {
    A->setCheckable(true);
    Group->addAction(A);
  }
  ThemeMenu(FW.ScopeMenu);
  if (FW.ScopeBtn) {
    FW.ScopeBtn->SetDropDown(true);
    FW.ScopeBtn->SetDropDownMenu(FW.ScopeMenu);
  }
}

// The table holds the untranslated keys and the translation happens at each call, so a caption
// asked for after a change of language comes out in the new one.
QString TMessageList::ScopeCaption(TSearchScope S) const {
  static const char* const Names[] = {"Deze map", "Dit account", "Alle mappen"};
  return TRQ(Names[std::clamp(int(S), 0, 2)]);
}

void TMessageList::UpdateScopeCaption() {
  if (FW.ScopeMenu)
    for (QAction* A : FW.ScopeMenu->actions()) A->setChecked(ItemId(A) == int(FScope));
  if (FW.ScopeBtn && FW.Search)
    FitSearchScope(*FW.Search, *FW.ScopeBtn, ScopeCaption(FScope));
  else if (FW.ScopeBtn) {
    FW.ScopeBtn->SetCaption(ScopeCaption(FScope));
    FW.ScopeBtn->FitWidth(8);
  }
}

// The prompt goes before the scope's caption: on a narrow search box the scope button shows its arrow
// only (the menu checks the scope, and the count line names it during a search).
void FitSearchScope(TInputBox& Box, TFlatButton& Btn, const QString& Caption) {
  Btn.SetCaption(Caption);
  Btn.FitWidth(8);
  Box.Relayout();
  // The button is first tried with its full caption. The box is laid out again before measuring,
  // as the button's width decides what is left for the edit. Only the prompt up to its first
  // double space has to fit, with 8 to spare: a prompt of 120 in an edit of 110 fails (102 < 120)
  // and the caption goes.
  const QString Prompt = Box.Placeholder().section(QStringLiteral("  "), 0, 0);
  if (Box.Edit()->width() - 8 < Box.Edit()->fontMetrics().horizontalAdvance(Prompt)) {
    Btn.SetCaption(QString());
    Btn.FitWidth(8);
    Box.Relayout();
  }
}

void TMessageList::ApplyDensity() {
  // A style sheet on the list would win over the palette, so it is cleared before the theme's
  // colours are set.
  FW.List->setStyleSheet(QString());
  QPalette P = FW.List->palette();
  P.setColor(QPalette::Base, ToQColor(Settings->Colors.ListBack));
  P.setColor(QPalette::Window, ToQColor(Settings->Colors.ListBack));
  FW.List->setPalette(P);
  FW.List->viewport()->setAutoFillBackground(true);
  // A uniform-size view keeps the first row's height until its items are laid out anew.
  FW.List->setUniformItemSizes(false);
  FW.List->setUniformItemSizes(true);
  FW.List->doItemsLayout();
  FW.List->viewport()->update();
}

int32_t TMessageList::CurFolder() const { return FHost.CurFolder ? FHost.CurFolder() : 0; }

TFolderKind TMessageList::CurFolderKind() const { return FHost.CurFolderKind ? FHost.CurFolderKind() : fkNormal; }

QString TMessageList::SearchText() const { return FW.Search ? FW.Search->Text() : QString(); }

// A search text of spaces alone does not count as a search: the folder's own list stays.
bool TMessageList::Searching() const { return !SearchText().trimmed().isEmpty(); }

// The account a search in "this account" is limited to: that of the open folder, else the first in
// the user's order, else 0 when there are no accounts.
int32_t TMessageList::CurrentAccountId() const {
  const int32_t Cur = CurFolder();
  TFolderInfo F;
  if (Cur > 0 && MailDB->GetFolder(Cur, F)) return F.AccountID;
  return (int32_t)MailDB->Scalar("SELECT id FROM accounts ORDER BY sort_order, id LIMIT 1", {}, 0);
}

// Each visible search result asks for this at each paint, hence the cache. The account's name goes
// in front only when there are several accounts, as in "Werk › Inbox". An unknown folder gives
// "?", which is not cached, so the next paint looks again.
QString TMessageList::FolderNameOf(int32_t FolderId) {
  if (auto It = FFolderNames.find(FolderId); It != FFolderNames.end()) return It->second;
  TFolderInfo F;
  if (!MailDB->GetFolder(FolderId, F)) return QStringLiteral("?");
  QString Name = QStr(FolderCaption(F));
  if (MailDB->Scalar("SELECT COUNT(*) FROM accounts", {}, 0) > 1) {
    auto Q = MailDB->Open("SELECT name FROM accounts WHERE id=:p0", {F.AccountID});
    if (!Q->Eof()) Name = QStr(Q->AsText(0)) + QStringLiteral(" › ") + Name;
  }
  FFolderNames[FolderId] = Name;
  return Name;
}

// Collects what the card needs beyond the message itself. The folder is named only in a search
// that reaches beyond the open folder, where rows can come from different places. Count and
// participants are filled only for a conversation of two or more messages, so a single message is
// drawn as an ordinary card.
TCardState TMessageList::CardStateFor(int Row, const TMsgSummary& M, bool Selected) {
  TCardState S;
  S.Selected = Selected;
  S.Hover = Row == FHoverIdx;
  S.FolderKind = CurFolderKind();
  if (FScope != ssFolder && Searching()) S.FolderName = FolderNameOf(M.FolderID);
  S.Now = NowDate();
  if (const TMailDB::TConversationCard* C = FModel->CardAt(Row); C && C->Messages.size() > 1) {
    S.Messages = (int)C->Messages.size();
    S.Participants = ConversationWho(*C, S.FolderKind);
  }
  return S;
}

// The selection model gives the rows in no useful order, so they are sorted: CurIdx takes the
// first as the topmost row, and SelectRows joins neighbours only in an ascending list.
std::vector<int> TMessageList::SelectedIdx() const {
  std::vector<int> R;
  for (const QModelIndex& I : FW.List->selectionModel()->selectedRows())
    if (I.row() < FModel->Count()) R.push_back(I.row());
  std::sort(R.begin(), R.end());
  return R;
}

std::vector<int32_t> TMessageList::MessagesOf(const std::vector<int>& Rows) const {
  std::vector<int32_t> Ids;
  for (int Row : Rows)
    for (int32_t Id : FModel->MessagesAt(Row)) Ids.push_back(Id);
  return Ids;
}

// Reads the list again only when the setting differs from how the present rows were queried, and
// returns whether it did, so the caller knows if a refresh is still needed.
bool TMessageList::ApplyGrouping() {
  if (FModel->Grouped() == Settings->GroupConversations) return false;
  RefreshList(true);
  return true;
}

// The current row counts only while it is selected. After a Ctrl+click that deselects row 4 while
// 2 and 7 stay selected, the view's current row is still 4, but the answer is 2. Without a
// selection it is -1.
int TMessageList::CurIdx() const {
  const QModelIndex Cur = FW.List->currentIndex();
  if (Cur.isValid() && Cur.row() < FModel->Count() && FW.List->selectionModel()->isSelected(Cur)) return Cur.row();
  const std::vector<int> Sel = SelectedIdx();
  return Sel.empty() ? -1 : Sel.front();
}

int TMessageList::RowAt(const QPoint& At) const {
  const QModelIndex I = FW.List->indexAt(At);
  return I.isValid() ? I.row() : -1;
}

// Neighbouring rows are joined into ranges, so 2, 3, 4, 9 becomes 2-4 and 9; Rows must be
// ascending for that. Everything is selected in one call, which keeps a large selection cheap and
// replaces the old one at once.
void TMessageList::SelectRows(const std::vector<int>& Rows, int Current) {
  QItemSelection Sel;
  for (size_t I = 0; I < Rows.size();) {
    size_t J = I;
    while (J + 1 < Rows.size() && Rows[J + 1] == Rows[J] + 1) ++J;
    Sel.select(FModel->index(Rows[I]), FModel->index(Rows[J]));
    I = J + 1;
  }
  QItemSelectionModel* SM = FW.List->selectionModel();
  SM->select(Sel, QItemSelectionModel::ClearAndSelect);
  // NoUpdate moves the current row without touching the selection just made.
  if (Current >= 0) SM->setCurrentIndex(FModel->index(Current), QItemSelectionModel::NoUpdate);
}

// Reads the list for the present folder, filter and search. A search goes to the worker if there
// is one, and the rows follow later through SearchDone; otherwise the query runs here and the rows
// are in place on return. Callers that need the new rows at once must check SearchPending.
void TMessageList::RefreshList(bool KeepSel) {
  const int32_t Cur = CurFolder();
  TListQuery Q;
  Q.FolderID = Cur;
  Q.Search = SearchText().toStdString();
  Q.Filter = FFilter;
  Q.Scope = FScope;
  Q.AccountID = CurrentAccountId();
  Q.Deep = FDeep;
  Q.Grouped = Settings->GroupConversations;
  // Each refresh takes a new number, also one that runs here, so a worker's result for an earlier
  // request no longer matches in SearchDone and is dropped.
  const uint64_t Ticket = ++FSearchTicket;
  if (Searching() && SearchWorker()) {
    // The query runs on the worker's connection: what this one wrote is committed first, so it is found.
    ++QueryCount;
    std::string Failure;
    try {
      if (MailDB->HasUncommittedWrites()) MailDB->Commit();
    } catch (const EDatabaseError& E) {
      Failure = E.what();
    }
    if (Failure.empty()) {
      // A request that replaces one still under way keeps the selection if either of them asked
      // for it; the earlier wish would otherwise be lost with its result.
      FSearchKeepSel = FSearchKeepSel || KeepSel;
      FAwaitedTicket = Ticket;
      FSearchWorker->Start(Ticket, Q);
      return;
    }
  }
  // This path is also taken when the commit above failed. The worker's search is cancelled and its
  // marks cleared, since the rows shown below are now the latest.
  if (FSearchWorker) FSearchWorker->Cancel();
  FSearchKeepSel = false;
  FAwaitedTicket = 0;
  ShowRows(KeepSel, [&] {
    if (Cur != 0 || Searching()) {
      ++QueryCount;
      FModel->Reload(Q);
    } else {
      FModel->Clear();
    }
  });
}

TMessageList::~TMessageList() {
  // The worker goes first, as its Done calls back into this object. The override cursor belongs to
  // the whole application and would stay busy after the list is gone.
  FSearchWorker.reset();
  if (FDeepPending) QApplication::restoreOverrideCursor();
}

// Made at the first search and kept. Null tells RefreshList to run the query itself; after one
// failed attempt, or after StopWork, no new attempt is made.
TSearchWorker* TMessageList::SearchWorker() {
  if (!UseSearchWorker) return nullptr;
  if (!FSearchWorker && !FNoSearchWorker && MailDB) {
    try {
      FSearchWorker = std::make_unique<TSearchWorker>(MailDB->FileName());
      FSearchWorker->Done = [this](TSearchResult& R) { SearchDone(R); };
    } catch (const EDatabaseError&) {
      FNoSearchWorker = true;  // a store the worker cannot open (in memory): searches run here
    }
  }
  return FSearchWorker.get();
}

bool TMessageList::SearchPending() const { return FAwaitedTicket != 0; }

// Takes in a worker's result, unless a later refresh has overtaken it. The keep-selection wish is
// read and cleared before the rows are shown, so it does not carry over to the next search.
void TMessageList::SearchDone(TSearchResult& R) {
  if (R.Ticket != FSearchTicket) return;
  FAwaitedTicket = 0;
  const bool KeepSel = FSearchKeepSel;
  FSearchKeepSel = false;
  ShowRows(KeepSel, [&] {
    // Thrown inside the fill, a worker's error is handled by ShowRows just like one from a query
    // that ran here.
    if (!R.Error.empty()) throw EDatabaseError(R.Error);
    FModel->SetRows(std::move(R.Ids), R.UnreadCount, R.Query);
  });
  // The busy cursor goes after a failure too, but the message of success is left out then, so the
  // error that ShowRows reported stays readable.
  if (FDeepPending) {
    FDeepPending = false;
    QApplication::restoreOverrideCursor();
    if (R.Error.empty()) SetStatus(TR("🔍 Grondig gezocht: ook in bijlagen en de volledige berichtbron."), -1);
  }
}

// The common frame of each refresh: remember the selection, let Fill replace the rows, restore
// what is still there, then update the texts. Fill may throw EDatabaseError; the list is then
// emptied and the error shown in the status line.
void TMessageList::ShowRows(bool KeepSel, const std::function<void()>& Fill) {
  const QModelIndex TopIdx = FW.List->indexAt(QPoint(1, 1));
  const int Top = TopIdx.isValid() ? TopIdx.row() : -1;
  std::unordered_set<int32_t> Keep;
  int32_t CurId = 0;
  if (KeepSel) {
    // Remembered by id, since the same message may be on another row afterwards. The message in
    // the reading pane is kept as well, even if its row was not selected.
    for (int Row : SelectedIdx()) Keep.insert(FModel->IdAt(Row));
    CurId = FModel->IdAt(CurIdx());
    if (FShownId != 0) Keep.insert(FShownId);
  }

  // The reset and the restored selection would otherwise reach ListSelect and change the reading
  // pane. Painting is held back for the same stretch, so the half-filled list does not show.
  FSelectAttached = false;
  FW.List->setUpdatesEnabled(false);
  std::string Failure;
  try {
    Fill();
    if (!Keep.empty()) {
      std::vector<int> Rows;
      int CurRow = -1;
      for (int I = 0; I < FModel->Count(); ++I)
        if (Keep.count(FModel->IdAt(I))) {
          Rows.push_back(I);
          // The former current message wins wherever it stands; the shown message serves only if
          // nothing was found before it, and is overwritten when the former current one turns up
          // later.
          if (FModel->IdAt(I) == CurId || (CurRow < 0 && FModel->IdAt(I) == FShownId)) CurRow = I;
        }
      SelectRows(Rows, CurRow);
    }
    // The scroll position is restored by row number, not by message: after new mail above it, the
    // same stretch of the list stays in view with its rows moved down.
    if (KeepSel && Top >= 0 && Top < FModel->Count())
      FW.List->scrollTo(FModel->index(Top), QAbstractItemView::PositionAtTop);
  } catch (const EDatabaseError& E) {
    Failure = E.what();
    FModel->Clear();
  }
  FW.List->setUpdatesEnabled(true);
  FSelectAttached = true;

  UpdateTexts();
  if (!Failure.empty())
    SetStatus("⚠ " + TR("De berichtenlijst kon niet worden gelezen: ") + Failure, -1);

  // The pane is cleared only if the message is gone from the store. One that merely fell outside
  // the filter or the folder stays open for reading.
  if (FShownId != 0 && FModel->RowOf(FShownId) < 0 &&
      MailDB->Scalar("SELECT COUNT(*) FROM messages WHERE id=:p0", {FShownId}, 0) == 0) {
    FShownId = 0;
    if (FHost.ClearPane) FHost.ClearPane();
  }
}

void TMessageList::UpdateTexts() {
  const bool Empty = FModel->Count() == 0;
  const int N = FModel->Count();
  if (FW.EmptyLbl) {
    QString Text;
    if (Searching()) {
      Text = TRQ("Geen resultaten voor") + QStringLiteral(" \"") + SearchText().trimmed() + QStringLiteral("\"");
      if (!FDeep) Text += QStringLiteral("\n\n") + TRQ("Druk op Enter om ook in bijlagen en de volledige berichtbron te zoeken.");
      if (FScope == ssFolder)
        Text += QStringLiteral("\n\n") + TRQ("Je zoekt nu alleen in deze map. Kies rechts in het zoekveld") +
                QStringLiteral(" \"") + TRQ("Alle mappen") + QStringLiteral("\".");
    } else {
      Text = TRQ("Geen berichten in deze weergave");
    }
    FW.EmptyLbl->setText(Text);
    FW.EmptyLbl->setVisible(Empty);
    if (Empty) FW.EmptyLbl->raise();
  }
  // The empty list is hidden so that the label can take its place.
  FW.List->setVisible(!Empty);
  if (FW.CountLbl) {
    std::string Count;
    if (Searching()) {
      Count = Format(TR("%d resultaten"), {N}) + "  ·  " + ScopeCaption(FScope).toStdString();
      if (FDeep) Count += "  ·  " + TR("grondig");
    } else {
      const int Unread = FModel->UnreadCount();
      if (FModel->Grouped())
        Count = Unread == 0 ? Format(TR("%d gesprekken"), {N}) : Format(TR("%d gesprekken  ·  %d ongelezen"), {N, Unread});
      else
        Count = Unread == 0 ? Format(TR("%d berichten"), {N}) : Format(TR("%d berichten  ·  %d ongelezen"), {N, Unread});
    }
    FW.CountLbl->setText(QStr(Count));
    FW.CountLbl->adjustSize();
  }
}

// ---- Selection and the reading pane -----------------------------------------------------------

void TMessageList::ListSelect() {
  // With nothing selected, the change counts only within 1.5 seconds of a click or a navigation
  // key: then the user took the selection away and the pane is cleared. A selection lost in
  // another way leaves the message open.
  if (CurIdx() < 0 && !(FPickTick != 0 && TickMs() - FPickTick < 1500)) return;
  ShowCurrent(true);
}

// True when the row was chosen by the user just now. A click counts for its own message only,
// while a navigation key (-1) counts for whichever row it leads to. A pick at 5000 ms holds at
// 6400 but not at 6600.
bool TMessageList::UserPicked(int32_t Id) const {
  return FPickTick != 0 && TickMs() - FPickTick < 1500 && (FPickId == Id || FPickId == -1);
}

void TMessageList::ShowCurrent(bool UserAction) {
  const int Idx = CurIdx();
  if (Idx < 0) {
    FShownId = 0;
    if (FHost.ClearPane) FHost.ClearPane();
    return;
  }
  const int32_t Id = FModel->IdAt(Idx);
  // The message is already in the pane; showing it again would lose the reader's place. A click on
  // it is therefore handled in ListMouseDown.
  if (Id == FShownId) return;
  TMsgFull M;
  try {
    if (!MailDB->GetMessage(Id, M, true)) return;
  } catch (const EDatabaseError& E) {
    SetStatus("⚠ " + TR("Het bericht kon niet worden gelezen: ") + E.what(), -1);
    return;
  }
  // Set only after the message was read, so a failed read leaves pane and id as they were. It is
  // also set when the pane is off, as it still tells which message is current.
  FShownId = Id;
  if (Settings->PreviewPos != ppOff) {
    ShowInPane(Idx, M);
  }
  // A wait that was running for the previous message ends here, so leaving a message early does
  // not mark it as read.
  FReadTimer->stop();
  FMarkId = 0;
  if (UserAction && UserPicked(Id) && FModel->IsUnread(Idx)) {
    // The pick is used up, so a later selection change that is not the user's does not mark
    // another message as read.
    FPickTick = 0;
    StartMarkRead(Id);
  }
}

// The one place the pane learns what a row shows: a conversation's row its whole conversation (replies
// in other folders too) when it has more than one message, else the row's message (M) alone.
void TMessageList::ShowInPane(int Row, const TMsgFull& M) {
  if (FHost.ShowConversation && FModel->CardAt(Row)) {
    std::vector<int32_t> Ids;
    try {
      Ids = MailDB->ConversationMessages(M.Summary.ID);
    } catch (const EDatabaseError& E) {
      SetStatus("⚠ " + TR("Het bericht kon niet worden gelezen: ") + E.what(), -1);
    }
    if (Ids.size() > 1) return FHost.ShowConversation(Ids);  // its drafts offer their own editing
  }
  if (FHost.ShowMessage) FHost.ShowMessage(M);
  TFolderInfo F;
  // Both are tested because a search can show a draft while some other folder is open.
  const bool Draft = CurFolderKind() == fkDrafts || (MailDB->GetFolder(M.Summary.FolderID, F) && F.Kind == fkDrafts);
  if (FHost.SetDraftMode) FHost.SetDraftMode(Draft);
}

void TMessageList::StartMarkRead(int32_t Id) {
  FReadTimer->stop();
  FMarkId = 0;
  // Negative means not marking by reading, 0 marks at once, and a positive number waits: 3 starts
  // the timer for 3000 ms.
  const int Seconds = Settings->MarkReadSeconds;
  if (Seconds < 0) return;
  if (Seconds > 0) {
    FMarkId = Id;
    FReadTimer->start(Seconds * 1000);
    return;
  }
  const int Row = FModel->RowOf(Id);
  if (Row >= 0 && FModel->IsUnread(Row)) DoSetRead({Row}, true);
}

void TMessageList::ReadTimer() {
  FReadTimer->stop();
  // The message must still be the one in the pane. Its row is looked up by id, as the list may
  // have been refreshed during the wait.
  if (FMarkId == 0 || FMarkId != FShownId) return;
  const int Row = FModel->RowOf(FMarkId);
  if (Row >= 0 && FModel->IsUnread(Row)) DoSetRead({Row}, true);
  FMarkId = 0;
}

void TMessageList::DoSetRead(const std::vector<int>& Rows, bool Value) {
  try {
    for (int Row : Rows) {
      // The store is written before the row, so a page read from the store meanwhile already has
      // the new state. A conversation's row changes all its messages.
      for (int32_t Id : FModel->MessagesAt(Row)) MailDB->SetRead(Id, Value);
      FModel->SetRowRead(Row, Value);
    }
  } catch (const EDatabaseError& E) {
    SetStatus("⚠ " + TR("De leesstatus kon niet worden opgeslagen: ") + E.what(), -1);
    return;
  }
  if (FHost.AfterSetRead) FHost.AfterSetRead(Rows, Value);
  FW.List->viewport()->update();
  UpdateTexts();
}

// Selects this row alone and scrolls to it; a row outside the list is ignored. The selection
// change shows the message through ListSelect, but it is marked as read only if a recent pick by
// the user matches.
void TMessageList::SelectRow(int Row) {
  if (Row < 0 || Row >= FModel->Count()) return;
  FW.List->selectionModel()->setCurrentIndex(FModel->index(Row), QItemSelectionModel::ClearAndSelect);
  FW.List->scrollTo(FModel->index(Row));
}

// ---- Mouse and keys ---------------------------------------------------------------------------

void TMessageList::ListMouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, const QPoint& At) {
  const int Row = RowAt(At);
  // Only a left press on a row can become a drag; a press on empty space or with another button
  // disarms it.
  FDragArmed = Button == Qt::LeftButton && Row >= 0;
  FDragStart = At;
  if (Button != Qt::LeftButton || Row < 0) return;
  const int32_t Id = FModel->IdAt(Row);
  FPickId = Id;
  FPickTick = TickMs();
  // A click on the message already shown makes ShowCurrent return early, so the marking has to
  // start here. With Shift or Ctrl the click is about the selection and not about reading.
  if (Id == FShownId && FModel->IsUnread(Row) && !(Shift & (Qt::ShiftModifier | Qt::ControlModifier)))
    StartMarkRead(Id);
}

bool TMessageList::ListMouseMove(Qt::MouseButtons Buttons, const QPoint& At) {
  // A drag starts past 8 pixels, counted as horizontal plus vertical distance: 5 right and 4 down
  // is enough. It is disarmed first, as events that arrive during the drag would otherwise start a
  // second one.
  if (FDragArmed && (Buttons & Qt::LeftButton) && (At - FDragStart).manhattanLength() > 8) {
    FDragArmed = false;
    if (StartDrag)
      StartDrag();
    else
      FW.List->StartRowDrag();
    return true;
  }
  const int Row = RowAt(At);
  // Repainting only when the pointer reaches another row keeps plain mouse movement cheap.
  if (Row != FHoverIdx) {
    FHoverIdx = Row;
    FW.List->viewport()->update();
  }
  return false;
}

void TMessageList::ListMouseLeave() {
  FHoverIdx = -1;
  FW.List->viewport()->update();
}

void TMessageList::ListEndDrag() {
  FDragArmed = false;
  if (FHost.EndDrag) FHost.EndDrag();
}

void TMessageList::ListMouseUp(Qt::MouseButton Button, const QPoint& At, const QPoint& GlobalAt) {
  FDragArmed = false;
  if (Button != Qt::RightButton) return;
  const int Row = RowAt(At);
  if (Row < 0) return;
  // A right click inside the selection keeps it, so the menu applies to all selected rows; a click
  // outside selects that row first.
  if (!FW.List->selectionModel()->isSelected(FModel->index(Row))) SelectRow(Row);
  if (FHost.PopupListMenu) FHost.PopupListMenu(GlobalAt);
}

void TMessageList::ListKeyDown(int Key) {
  switch (Key) {
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_End:
    case Qt::Key_Home:
    case Qt::Key_Up:
    case Qt::Key_Down:
      // The row the key leads to is not known yet, so -1 lets the pick count for any message.
      FPickId = -1;
      FPickTick = TickMs();
      break;
    default: break;
  }
}

void TMessageList::ListDblClick() {
  const int Idx = CurIdx();
  if (Idx < 0) return;
  if (FHost.OpenRow) FHost.OpenRow(Idx);
  // Opening marks at once, without the configured delay. Drafts are left out, as they open for
  // editing.
  if (CurFolderKind() != fkDrafts && FModel->IsUnread(Idx)) DoSetRead({Idx}, true);
}

// ---- Filter tabs and search -------------------------------------------------------------------

void TMessageList::FilterClick(QObject* Sender) {
  for (TFlatButton* B : FW.FilterBtns)
    if (B) B->SetDown(B == Sender);
  // The button's number is the filter. The selection is not kept, as the rows of another filter
  // are a new view.
  FFilter = TListFilter(std::clamp(ItemId(Sender), 0, 3));
  RefreshList(false);
}

void TMessageList::SearchChange() {
  // An edited text starts as an ordinary search again; the thorough one has to be asked for with
  // Enter each time.
  FDeep = false;
  if (FDeepPending) {  // the deep search gives way to the new text
    FDeepPending = false;
    QApplication::restoreOverrideCursor();
  }
  FSearchTimer->start();
}

void TMessageList::SearchTimer() {
  FSearchTimer->stop();
  RefreshList(false);
}

bool TMessageList::SearchKeyDown(int Key) {
  if ((Key != Qt::Key_Return && Key != Qt::Key_Enter) || !Searching()) return false;
  // The waiting ordinary search is dropped, as it would run after this one and replace its
  // request.
  FSearchTimer->stop();
  FDeep = true;
  // Override cursors stack, so a second Enter while the search is pending must not add another:
  // only one is restored.
  if (!FDeepPending) QApplication::setOverrideCursor(Qt::BusyCursor);  // the window still takes input
  FDeepPending = true;
  SetStatus(TR("Grondig zoeken…"), -1);
  RefreshList(false);
  // Without a worker the rows are already in place here; otherwise SearchDone takes back the
  // cursor when the result comes.
  if (FDeepPending && !SearchPending()) {  // it ran here
    FDeepPending = false;
    QApplication::restoreOverrideCursor();
    SetStatus(TR("🔍 Grondig gezocht: ook in bijlagen en de volledige berichtbron."), -1);
  }
  return true;
}

void TMessageList::ScopeClick(QObject* Sender) {
  FScope = TSearchScope(std::clamp(ItemId(Sender), 0, 2));
  MailDB->SetSetting("search.scope", std::to_string(int(FScope)));
  UpdateScopeCaption();
  // The choice is stored for the next start in either case, but without a search the folder's list
  // does not depend on it and is not read again.
  if (Searching()) RefreshList(false);
}

// ---- Background indexing and the status line --------------------------------------------------

void TMessageList::StartIndexing() {
  try {
    // The number of messages still to be threaded at the start is the total the progress is
    // measured against. If it can't be read, indexing still runs, only without this progress.
    FThreadBacklog = MailDB->ThreadBacklogCount();
  } catch (const EDatabaseError&) {
    FThreadBacklog = 0;
  }
  FIndexTimer->start();
}

// An older store's conversations are put together in the background: the status line counts them,
// and a grouped list is read again once they are.
void TMessageList::ShowThreadingProgress() {
  if (FThreadBacklog <= 0) return;
  const int64_t Left = MailDB->ThreadBacklogCount();
  if (Left > 0) {
    // With 200 at the start and 150 left, 50 are done and the bar shows 25. The lower bound of 0
    // covers a backlog that has grown since the count.
    const int64_t Done = std::max<int64_t>(0, FThreadBacklog - Left);
    SetStatus(Format(TR("Gesprekken samenstellen: %d van %d"), {(int)Done, (int)FThreadBacklog}),
              int(Done * 100 / FThreadBacklog));
    return;
  }
  // Zero makes later ticks return at once, so the end is reported and the list read again only
  // once.
  FThreadBacklog = 0;
  SetStatus(TR("Klaar"), -1);
  if (FModel->Grouped()) RefreshList(true);
}

void TMessageList::StopWork() {
  FIndexTimer->stop();
  FSearchTimer->stop();
  FSearchWorker.reset();
  // Keeps a late refresh from making a new worker while the window shuts down.
  FNoSearchWorker = true;
  FAwaitedTicket = 0;
}

void TMessageList::IndexTimer() {
  if (FHost.Closing && FHost.Closing()) {
    FIndexTimer->stop();
    return;
  }
  try {
    // The work is done in small portions on the window's own thread, so input is handled between
    // the ticks. A portion that did nothing means it is finished, and the timer stops; after an
    // error it stops as well, so the message is not repeated every 250 ms.
    const int32_t Done = MailDB->IdleWork(25);
    ShowThreadingProgress();
    if (Done == 0) FIndexTimer->stop();
  } catch (const EDatabaseError& E) {
    FIndexTimer->stop();
    SetStatus("⚠ " + TR("De zoekindex kon niet worden bijgewerkt: ") + E.what(), -1);
  }
}

// A negative Progress hides the bar, any other value is shown as a percentage. Both labels are
// optional, and the text is set whether or not there is a bar.
void TMessageList::SetStatus(const std::string& Text, int Progress) {
  if (FW.StatusLbl) {
    FW.StatusLbl->setText(QStr(Text));
    FW.StatusLbl->adjustSize();
  }
  if (!FW.Progress) return;
  if (Progress < 0) {
    FW.Progress->hide();
    return;
  }
  FProgressVal = Progress;
  FW.Progress->show();
  FW.Progress->update();
}

void TMessageList::PaintProgress(QPainter& CV) {
  const QRect R = FW.Progress->rect();
  FillRound(CV, R, 6, Settings->Colors.Hover, clNone);
  const int P = std::clamp(FProgressVal, 0, 100);
  // At 25 percent a bar 160 wide is filled for 40. Less than 3 pixels is not drawn, as the rounded
  // shape has no room there.
  const int W = P * R.width() / 100;
  if (W >= 3) FillRound(CV, QRect(R.left(), R.top(), W, R.height()), 6, Settings->Colors.Accent, clNone);
}

// ---- The main window's side -------------------------------------------------------------------

void TMainForm::BuildListControl() {
  TListWidgets W;
  W.List = FList;
  W.EmptyLbl = FEmptyLbl;
  W.CountLbl = FCountLbl;
  W.FilterBtns = FFilterBtns;
  W.Search = FSearch;
  W.ScopeBtn = FScopeBtn;
  W.ScopeMenu = FScopeMenu;
  W.StatusLbl = FStatusLbl;
  W.Progress = FProgress;
  // The callbacks read the window's fields when they are called, so the list sees the folder that
  // is open at that moment and not the one at construction.
  TListHost H;
  H.CurFolder = [this] { return FCurFolder; };
  H.CurFolderKind = [this] { return FCurFolderKind; };
  H.ShowMessage = [this](const TMsgFull& M) {
    TAccount A;
    FView->ShowMessage(M, AccountById(M.Summary.AccountID, A) ? A.Color : clNone);
  };
  H.ShowConversation = [this](const std::vector<int32_t>& Ids) { ShowConversation(Ids); };
  H.ClearPane = [this] { FView->Clear(); };
  H.SetDraftMode = [this](bool On) { FView->SetDraftMode(On); };
  H.AfterSetRead = [this](const std::vector<int>& Rows, bool Value) { AfterSetRead(Rows, Value); };
  H.PopupListMenu = [this](const QPoint& At) {
    ThemeMenu(FListMenu);
    FListMenu->popup(At);
  };
  H.EndDrag = [this] { FTree->SetDropNode(-1); };
  H.OpenRow = [this](int Row) {
    // A draft opens in the composer and not in a viewer. This return must stay even if the row has
    // no readable message, so that no viewer opens from the drafts folder.
    if (FCurFolderKind == fkDrafts) {
      const TMsgSummary* D = FListCtl->Model().At(Row);
      if (D && D->ID != 0) OpenComposer(cmDraft, D->ID, D->AccountID, "");
      return;
    }
    TMsgFull M;
    if (!MailDB->GetMessage(FListCtl->Model().IdAt(Row), M, true)) return;
    auto* V = new TViewerForm(this);
    V->setWindowTitle(M.Summary.Subject.empty() ? QStr(TR("(geen onderwerp)")) : QStr(M.Summary.Subject));
    V->View->OnAction = [this, V](QObject*, TViewAction A, const std::string& Arg) {
      A == vaPrint ? PrintMessage(V->View) : ViewAction(A, Arg);  // a print is of this window's message
    };
    TAccount A;
    V->View->ShowMessage(M, AccountById(M.Summary.AccountID, A) ? A.Color : clNone);
    V->show();
  };
  FListCtl = new TMessageList(W, H, this);
  FScope = FListCtl->FScope;  // the list read the stored scope; the window's button follows it
  // The reset comes from inside the fill of ShowRows, so FollowSearch runs before the selection
  // and scroll position are restored; a refresh that keeps the selection has the last word on the
  // scrolling.
  connect(&FListCtl->Model(), &QAbstractItemModel::modelReset, this, [this] { FollowSearch(); });
  connect(FSearch->Edit(), &QLineEdit::textChanged, this, [this] { DropStaleStatus(); });
}

// While results show, the head names the search and its scope, the results open at their top and
// the reading pane shows nothing that is not among them; without a search the folder's name returns.
void TMainForm::FollowSearch() {
  const QString Text = FSearch->Text().trimmed();
  if (Text.isEmpty()) {
    // If the open folder has no node in the tree, the title stays as it is.
    const int N = FindFolderNode(FCurFolder);
    if (N >= 0) FTitle->SetCaption(QStr(FTree->Model()->Nodes()[size_t(N)].Caption));
    FShownSearch.clear();
    return;
  }
  FTitle->SetCaption(QStr(TR("Zoeken")) + QStringLiteral(": \"") + Text + QStringLiteral("\""));
  // Only a new text scrolls to the top; refreshing the same search leaves the reader's place
  // alone.
  if (Text != FShownSearch) {
    FShownSearch = Text;
    FList->scrollToTop();
  }
  // Unlike ShowRows, which clears only a message gone from the store, this also clears one that
  // exists but is not among the results.
  if (FListCtl->FShownId != 0 && FListCtl->Model().RowOf(FListCtl->FShownId) < 0) {
    FListCtl->FShownId = 0;
    FView->Clear();
  }
}

// The deep search's status line gives way once the text it was about changed.
void TMainForm::DropStaleStatus() {
  // The label is compared with the translated texts, so other messages, such as errors, stay. The
  // wording here must equal what SearchKeyDown and SearchDone set.
  const std::string Now = FStatusLbl->text().toStdString();
  if (Now == TR("🔍 Grondig gezocht: ook in bijlagen en de volledige berichtbron.") || Now == TR("Grondig zoeken…"))
    FListCtl->SetStatus(std::string(), -1);
}

void TMainForm::RefreshList(bool KeepSelection) { FListCtl->RefreshList(KeepSelection); }

void TMainForm::FilterClick(QObject* Sender) { FListCtl->FilterClick(Sender); }

void TMainForm::ScopeClick(QObject* Sender) {
  FListCtl->ScopeClick(Sender);
  // The window has its own copy of the scope, which must follow the list's after each choice.
  FScope = FListCtl->FScope;
}
