// uConversationView.cpp — the conversation column: folded rows of labels, open rows with a reading
// pane from a small pool, the keys that walk the column and the menu of a row.
#include "uConversationView.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/webview/WebView.h"
#include "uLang.h"
#include "uSettings.h"

namespace {

// Shows a conversation as a column of rows: a folded row is one line of labels, an open one has a
// reading pane below that line. ShowConversation makes a row per message and opens one through
// Open, which loads the message and borrows a pane from TakeView; Fold hands the pane back to
// FSpare. FOpenOrder keeps the open rows by age and FLive counts the panes, which together hold
// them to MaxOpen. Commands from keys, menus and panes leave through OnAction; the owner makes the
// change and reports it back with UpdateFlags or RemoveMessage.
constexpr int ColumnMargin = 12;
constexpr int RowSpacing = 8;
// Also the height used when the page reports no usable height, since FitOpenHeight raises smaller
// values to this.
constexpr int MinBodyHeight = 120;  // an open message's body, when its page is short

QString T(const char* Dutch) { return QStr(TR(Dutch)); }
const TThemeColors& Colors() { return Settings->Colors; }

// Mail text on one line: line breaks and other control characters become spaces.
QString OneLine(const std::string& S) {
  QString Q = QStr(S);
  for (QChar& C : Q)
    if (C.unicode() < 0x20 || C.unicode() == 0x7F || C == QChar::LineSeparator || C == QChar::ParagraphSeparator)
      C = QLatin1Char(' ');
  // Runs of spaces shrink to one and the ends are trimmed: "Hello\r\n\r\n  Bob" becomes "Hello
  // Bob". Text of nothing but control characters ends up empty, which SenderOf and ShowTexts test
  // for.
  return Q.simplified();
}

// A name that is blank after cleaning counts as missing and gives way to the address. The result
// is empty when both are blank; ShowTexts then puts a fixed text in its place.
QString SenderOf(const TMsgSummary& M) {
  const QString Name = OneLine(M.FromName);
  return Name.isEmpty() ? OneLine(M.FromAddr) : Name;
}

void SetTextColor(QWidget* W, TColor C) {
  QPalette P = W->palette();
  P.setColor(QPalette::WindowText, ToQColor(C));
  W->setPalette(P);
}

// A one-line label that shows as much of its text as fits, with an ellipsis.
class TElideLabel : public TLabel {
public:
  explicit TElideLabel(QWidget* Parent) : TLabel(Parent) {
    AutoSize = false;
    // The layout ignores the text's width, so a long snippet cannot push the flag and date out of
    // the row; the label takes what is left and Fit cuts the text to it.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  }
  void SetFull(const QString& S) {
    // The whole text is kept apart from the label's own, which may be cut; without it a wider
    // label could never show more again.
    FFull = S;
    Fit();
  }

protected:
  void resizeEvent(QResizeEvent* E) override {
    TLabel::resizeEvent(E);
    Fit();
  }
  void changeEvent(QEvent* E) override {
    QLabel::changeEvent(E);
    // Another font changes how many characters fit in the same width, so the cut is made anew.
    if (E->type() == QEvent::FontChange) Fit();
  }

private:
  void Fit() { setText(fontMetrics().elidedText(FFull, Qt::ElideRight, std::max(0, width()))); }
  QString FFull;
};

// The message commands' keys, taken by a focused row for its own message instead of the window's
// list; vaRead stands for Ctrl+Q (read) and Ctrl+U (unread) alike, Read tells which.
bool RowCommandKey(const QKeyEvent* E, TViewAction& A, bool& Read) {
  // Other modifiers, such as the one for the numeric keypad, are dropped first, so Delete on the
  // keypad works like the plain key.
  const Qt::KeyboardModifiers Mods = E->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  const int K = E->key();
  const bool Ctrl = Mods == Qt::ControlModifier;
  if (K == Qt::Key_Delete && (Mods == Qt::NoModifier || Mods == Qt::ShiftModifier)) A = vaDelete;
  else if (K == Qt::Key_Insert && Mods == Qt::NoModifier) A = vaFlag;
  else if (K == Qt::Key_R && Ctrl) A = vaReply;
  else if (K == Qt::Key_R && Mods == (Qt::ControlModifier | Qt::ShiftModifier)) A = vaReplyAll;
  else if (K == Qt::Key_F && Ctrl) A = vaForward;
  else if ((K == Qt::Key_Q || K == Qt::Key_U) && Ctrl) A = vaRead;
  else return false;
  // Only tells something when A is vaRead: true for Ctrl+Q, false for Ctrl+U. A and Read are both
  // set whenever the result is true; on false neither may be used.
  Read = K == Qt::Key_Q;
  return true;
}

TLabel* HeadLabel(QHBoxLayout* L, QWidget* Parent) {
  auto* Lbl = new TLabel(Parent);
  SetRole(Lbl, crKeep);
  L->addWidget(Lbl);
  return Lbl;
}

}  // namespace

// ---- one row ----------------------------------------------------------------------------------

TConversationRow::TConversationRow(TConversationView& Owner, const TMsgSummary& M)
    : QFrame(Owner.Column()), FOwner(Owner), FMsg(M) {
  setObjectName("ConversationRow");
  SetRole(this, crKeep);
  setFocusPolicy(Qt::StrongFocus);
  FBox = new QVBoxLayout(this);
  // One pixel at each side stays free of children, so the outline that paintEvent draws remains
  // visible.
  FBox->setContentsMargins(1, 1, 1, 1);
  FBox->setSpacing(0);
  FHead = new QWidget(this);
  FHead->setObjectName("ConversationRowHead");
  SetRole(FHead, crKeep);
  FHead->setCursor(Qt::PointingHandCursor);
  FBox->addWidget(FHead);
  auto* L = new QHBoxLayout(FHead);
  L->setContentsMargins(12, 8, 12, 8);
  L->setSpacing(8);
  FDot = HeadLabel(L, FHead);
  FDot->setText(QStringLiteral("●"));
  FSender = HeadLabel(L, FHead);
  FSender->setObjectName("ConversationSender");
  auto* Snippet = new TElideLabel(FHead);
  SetRole(Snippet, crKeep);
  // The only stretching item of the head: it takes the spare width and so holds flag and date at
  // the right end.
  L->addWidget(Snippet, 1);
  FSnippet = Snippet;
  FSnippet->setObjectName("ConversationSnippet");
  FFlag = HeadLabel(L, FHead);
  FFlag->setText(QStringLiteral("⚑"));
  FDate = HeadLabel(L, FHead);
  FDate->setObjectName("ConversationDate");
  ApplyColors();  // and the texts
}

// Derives the labels, the bold sender and the accessible texts from FMsg and the open state.
// SetFlags, SetView and ApplyColors call it after their change, so a new source of change has to
// do the same.
void TConversationRow::ShowTexts() {
  const QString Sender = SenderOf(FMsg);
  FSender->setText(Sender.isEmpty() ? T("(geen afzender)") : Sender);
  FSnippetText = OneLine(FMsg.Snippet);
  // FSnippetText stays complete even when the label shows nothing or a cut line; it also serves as
  // the accessible description.
  if (FSnippetText.isEmpty()) FSnippetText = OneLine(FMsg.Subject);
  // An open message shows its body below; the empty line keeps the date at the right.
  static_cast<TElideLabel*>(FSnippet)->SetFull(IsOpen() ? QString() : FSnippetText);
  FDate->setText(QStr(FriendlyDate(FMsg.Date, false)));
  FDate->setToolTip(QStr(FriendlyDate(FMsg.Date, true)));
  FDot->setVisible(!FMsg.IsRead);
  FFlag->setVisible(FMsg.IsFlagged);
  QFont F = UiFont(Settings->FontName, Settings->FontSize);
  // Bold depends on the read state, so the sender's font is set here and not with the other
  // labels' in ApplyColors.
  F.setBold(!FMsg.IsRead);
  FSender->setFont(F);
  // What a screen reader says for the row: who, when and its state; the line itself as description.
  QString Name = FSender->text() + QStringLiteral(", ") + FDate->toolTip();
  if (!FMsg.IsRead) Name += QStringLiteral(", ") + T("niet gelezen");
  if (FMsg.IsFlagged) Name += QStringLiteral(", ") + T("met vlag");
  if (IsOpen()) Name += QStringLiteral(", ") + T("geopend");
  setAccessibleName(Name);
  setAccessibleDescription(FSnippetText);
}

// The row holds its own copy of the summary and an open pane holds another; both are updated here
// so they cannot disagree.
void TConversationRow::SetFlags(bool IsRead, bool IsFlagged, int32_t LabelIdx) {
  FMsg.IsRead = IsRead;
  FMsg.IsFlagged = IsFlagged;
  FMsg.LabelIdx = LabelIdx;
  ShowTexts();
  if (FView) FView->UpdateFlags(IsRead, IsFlagged, LabelIdx);
}

void TConversationRow::SetView(TMailView* V) {
  if (FView == V) return;
  if (FView) {
    // Taking the pane out of the layout neither deletes it nor changes its parent. The caller must
    // give it a new parent, as Fold does, or it would be deleted together with this row.
    FBox->removeWidget(FView);
    FView->hide();
  }
  FView = V;
  if (V) {
    V->setParent(this);
    FBox->addWidget(V);
    // Qt hides a widget when its parent changes, so it has to be shown again explicitly.
    V->show();
  }
  ShowTexts();
  update();
}

void TConversationRow::ApplyColors() {
  const TThemeColors& C = Colors();
  SetTextColor(FDot, C.Unread);
  SetTextColor(FSender, C.Text);
  SetTextColor(FSnippet, C.SubText);
  SetTextColor(FFlag, C.Danger);
  SetTextColor(FDate, C.SubText);
  QFont F = UiFont(Settings->FontName, Settings->FontSize);
  for (TLabel* L : {FDot, FSnippet, FFlag, FDate}) L->setFont(F);
  ShowTexts();
  update();
}

void TConversationRow::paintEvent(QPaintEvent*) {
  const TThemeColors& C = Colors();
  QPainter P(this);
  P.setRenderHint(QPainter::Antialiasing);
  const bool Focus = hasFocus();
  P.setPen(QPen(ToQColor(Focus ? C.Accent : C.Border), Focus ? 2 : 1));
  P.setBrush(ToQColor(IsOpen() ? C.Background : C.ListBack));
  // The inset of 1 leaves room for the wider focus pen: on a row 100 wide the outline runs from 1
  // to 99, and a pen of 2 covers 0 to 100 without being clipped.
  P.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
}

void TConversationRow::mousePressEvent(QMouseEvent* E) {
  // FHead is a direct child, so its geometry and the click position share the row's coordinates.
  // Clicks below the head do not fold the message.
  if (E->button() == Qt::LeftButton && FHead->geometry().contains(E->pos())) {
    setFocus(Qt::MouseFocusReason);
    // Rows store no index, as removing a message shifts the ones after it; the place is looked up
    // by ID at the moment of use.
    FOwner.Toggle(FOwner.IndexOf(FMsg.ID));
    return;
  }
  QFrame::mousePressEvent(E);
}

bool TConversationRow::event(QEvent* E) {
  TViewAction A;
  bool Read;
  // Qt sends this event before it tries shortcuts. Accepting it turns the key into an ordinary key
  // press, so the window's shortcut for the same key does not act on the list's selection.
  if (E->type() == QEvent::ShortcutOverride && RowCommandKey(static_cast<QKeyEvent*>(E), A, Read)) {
    E->accept();  // the key comes to this row as a key press
    return true;
  }
  return QFrame::event(E);
}

void TConversationRow::keyPressEvent(QKeyEvent* E) {
  const int I = FOwner.IndexOf(FMsg.ID);
  TViewAction A;
  bool Read;
  // Command keys are tried before the keys that walk the column. The command may lead the owner to
  // remove this very row, which is why Drop postpones the deletion.
  if (RowCommandKey(E, A, Read)) {
    // Ctrl+Q on a read message and Ctrl+U on an unread one change nothing.
    if (A != vaRead || Read != FMsg.IsRead) FOwner.RunCommand(I, A);
    return;
  }
  switch (E->key()) {
    // FocusRow limits the index to the rows there are, so Up on the first row and Down on the last
    // stay where they are.
    case Qt::Key_Up: FOwner.FocusRow(I - 1); return;
    case Qt::Key_Down: FOwner.FocusRow(I + 1); return;
    case Qt::Key_Home: FOwner.FocusRow(0); return;
    case Qt::Key_End: FOwner.FocusRow(FOwner.Count() - 1); return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space: FOwner.Toggle(I); return;
    case Qt::Key_Menu: FOwner.ShowRowMenu(I, mapToGlobal(FHead->geometry().center())); return;
    default: QFrame::keyPressEvent(E);
  }
}

void TConversationRow::contextMenuEvent(QContextMenuEvent* E) {
  // Only the head has the row menu; elsewhere in the row the event gets its default handling.
  if (!FHead->geometry().contains(E->pos())) return QFrame::contextMenuEvent(E);
  FOwner.ShowRowMenu(FOwner.IndexOf(FMsg.ID), E->globalPos());
}

void TConversationRow::focusInEvent(QFocusEvent* E) {
  QFrame::focusInEvent(E);
  // The outline's colour and width depend on the focus, so gaining it needs a repaint.
  update();
}

void TConversationRow::focusOutEvent(QFocusEvent* E) {
  QFrame::focusOutEvent(E);
  update();
}

// ---- the column -------------------------------------------------------------------------------

TConversationView::TConversationView(QWidget* Parent) : QScrollArea(Parent) {
  setObjectName("Conversation");
  SetRole(this, crKeep);
  setFrameShape(QFrame::NoFrame);
  setWidgetResizable(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  FColumn = new QWidget;
  FColumn->setObjectName("ConversationColumn");
  SetRole(FColumn, crKeep);
  FColumn->setAutoFillBackground(true);
  FBox = new QVBoxLayout(FColumn);
  FBox->setContentsMargins(ColumnMargin, ColumnMargin, ColumnMargin, ColumnMargin);
  FBox->setSpacing(RowSpacing);
  // The stretch stays the last item and keeps a short column at the top; ShowConversation inserts
  // its rows just before it.
  FBox->addStretch(1);
  setWidget(FColumn);
  // Covering a reading pane: always its whole area.
  if (Parent) {
    // The column is no part of the parent's layout, so it has to watch the parent's resize events
    // to keep covering it.
    Parent->installEventFilter(this);
    setGeometry(Parent->rect());
  }
  ApplyColors();
  hide();
}

bool TConversationView::eventFilter(QObject* O, QEvent* E) {
  if (O == parentWidget() && E->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
  return QScrollArea::eventFilter(O, E);
}

void TConversationView::resizeEvent(QResizeEvent* E) {
  QScrollArea::resizeEvent(E);
  // The width decides how the text wraps and the viewport's height sets OpenHeightLimit, so the
  // open rows are measured again after a resize.
  for (TConversationRow* R : FOpenOrder) FitOpenHeight(R);
}

// Folding comes first: it moves the panes from the rows to FSpare, so they survive the rows and
// are all counted when the surplus is thrown away. With three panes alive, two are deleted and
// FLive ends at 1.
void TConversationView::Clear() {
  while (!FOpenOrder.empty()) Fold(IndexOf(FOpenOrder.back()->Summary().ID));
  for (TConversationRow* R : FRows) Drop(R);
  FRows.clear();
  // One reading pane waits for the next conversation; the others give their renderers back. Later:
  // a pane's own command may have led here.
  while (FSpare.size() > 1) {
    FSpare.back()->deleteLater();
    FSpare.pop_back();
    --FLive;
  }
  UpdateColumnName();
}

void TConversationView::ShowConversation(const TMsgSummaryArray& Msgs) {
  setUpdatesEnabled(false);
  Clear();
  FRows.reserve(Msgs.size());
  for (const TMsgSummary& M : Msgs) {
    auto* R = new TConversationRow(*this, M);
    // Inserted before the closing stretch, so the rows keep the order of Msgs.
    FBox->insertWidget(FBox->count() - 1, R);
    R->show();
    FRows.push_back(R);
  }
  // Starts at the newest message, or -1 without messages. The loop walks back from the newest and
  // stops at the first unread one: for read, unread, unread, read it opens index 2.
  int First = Count() - 1;
  for (int I = Count() - 1; I >= 0; --I)
    if (!FRows[size_t(I)]->Summary().IsRead) {
      First = I;
      break;
    }
  // Not opened by the user, so OnUserOpened is not called.
  if (First >= 0) Open(First, false);
  UpdateColumnName();
  setUpdatesEnabled(true);
  // The open message at the top, the older ones above it a scroll away.
  FColumn->layout()->activate();
  if (First >= 0) verticalScrollBar()->setValue(FRows[size_t(First)]->y() - ColumnMargin);
}

// Gives the first match, so the column relies on a message ID occurring once.
int TConversationView::IndexOf(int32_t Id) const {
  for (size_t I = 0; I < FRows.size(); ++I)
    if (FRows[I]->Summary().ID == Id) return int(I);
  return -1;
}

// An index out of range, including the -1 of IndexOf, gives nullptr. Open, Fold, RunCommand and
// UpdateFlags lean on this and then do nothing.
TConversationRow* TConversationView::Row(int I) const {
  return I >= 0 && I < Count() ? FRows[size_t(I)] : nullptr;
}

TMailView* TConversationView::ViewAt(int I) const {
  const TConversationRow* R = Row(I);
  return R ? R->View() : nullptr;
}

bool TConversationView::IsOpen(int I) const { return ViewAt(I) != nullptr; }

// A reading pane for a message about to open: a spare one, else a new one while fewer than MaxOpen
// exist, else the one of the message opened longest ago, which folds.
TMailView* TConversationView::TakeView(int ForRow) {
  // FLive counts open and spare panes, so a new one is made only below MaxOpen. With A, B and C
  // open, opening D folds A, and D gets A's pane from FSpare.
  if (FSpare.empty() && FLive >= MaxOpen) {
    for (TConversationRow* R : FOpenOrder)
      if (IndexOf(R->Summary().ID) != ForRow) {
        // Fold erases from FOpenOrder, the very list this loop walks, so the loop must end right
        // after it.
        Fold(IndexOf(R->Summary().ID));
        break;
      }
  }
  if (!FSpare.empty()) {
    TMailView* V = FSpare.back();
    FSpare.pop_back();
    return V;
  }
  ++FPanesMade;
  ++FLive;
  auto* V = new TMailView(FColumn);
  V->setObjectName("ConversationMessage");
  return V;
}

void TConversationView::Open(int I, bool ByUser) {
  TConversationRow* R = Row(I);
  if (!R || R->IsOpen()) return;
  TMsgFull M;
  // Loaded before a pane is taken: when loading fails, this row stays folded and no other row has
  // been folded for it.
  if (!LoadMessage || !LoadMessage(R->Summary().ID, M)) return;
  TMailView* V = TakeView(I);
  const int32_t Id = R->Summary().ID;
  // The events are set at each opening because a pane passes from message to message; an older
  // handler would report commands under the previous message's ID.
  V->OnAction = [this, Id, V](QObject*, TViewAction A, const std::string& Arg) {
    if (OnAction) OnAction(Id, A, Arg, V);
  };
  QPointer<TConversationRow> Guard(R);
  V->OnBodyLoaded = [this, Guard] {
    if (Guard) FitOpenHeight(Guard);
  };
  // The row gets its pane before the message is shown, so OnBodyLoaded finds the pane through the
  // row.
  R->SetView(V);
  V->setFixedHeight(OpenHeightLimit());
  V->ShowMessage(M, AccountColor ? AccountColor(M.Summary.AccountID) : clNone);
  // ShowMessage leaves the draft mode as it was, so a reused pane needs it set for each message,
  // also to false.
  V->SetDraftMode(IsDraft && IsDraft(M.Summary));
  FOpenOrder.push_back(R);
  if (ByUser && OnUserOpened) OnUserOpened(Id);
}

void TConversationView::Fold(int I) {
  TConversationRow* R = Row(I);
  if (!R || !R->IsOpen()) return;
  TMailView* V = R->View();
  R->SetView(nullptr);
  V->Clear();  // the message's page and images go; Open sets the pane's events anew
  // The pane must leave the row before the row is deleted, since Qt deletes children with their
  // parent.
  V->setParent(FColumn);
  V->hide();
  FSpare.push_back(V);
  FOpenOrder.erase(std::remove(FOpenOrder.begin(), FOpenOrder.end(), R), FOpenOrder.end());
}

void TConversationView::Toggle(int I) {
  if (IsOpen(I))
    Fold(I);
  else
    Open(I, true);
}

void TConversationView::FocusRow(int I) {
  // With five rows, Down on the last asks for 5 and gets 4.
  TConversationRow* R = Row(std::clamp(I, 0, Count() - 1));
  if (!R) return;
  R->setFocus(Qt::OtherFocusReason);
  // Only the head is scrolled into view; an open row can be taller than what is visible.
  ensureWidgetVisible(R->Head(), 0, ColumnMargin);
}

// An open message is as tall as its content, at most the column's height (then its body scrolls).
int TConversationView::OpenHeightLimit() const {
  // Two margins and a further FontScaled(40) stay free of the pane. The lower bound keeps an open
  // message readable in a very low window.
  return std::max(FontScaled(240), viewport()->height() - 2 * ColumnMargin - FontScaled(40));
}

void TConversationView::FitOpenHeight(TConversationRow* R) {
  TMailView* V = R ? R->View() : nullptr;
  if (!V || !V->BodyControl() || !V->BodyControl()->parentWidget()) return;
  QPointer<TConversationRow> Guard(R);
  auto Apply = [this, Guard, V](int Content) {
    // The web page answers later, when the row may be gone or the pane may serve another message.
    // V is touched only while a living row still holds it.
    if (!Guard || Guard->View() != V) return;
    // Chrome is what the pane needs around its body. With a pane of 700 and a body panel of 560 it
    // is 140; content of 300 then gives 140 + 300 + 4 = 444, and content of 50 counts as 120 and
    // gives 264.
    const int Chrome = V->height() - V->BodyControl()->parentWidget()->height();
    V->setFixedHeight(std::clamp(Chrome + std::max(Content, MinBodyHeight) + 4, Chrome + MinBodyHeight, OpenHeightLimit()));
  };
  if (V->UsesLightRenderer()) {
    QTextBrowser* B = V->LightBrowser();
    Apply(int(B->document()->size().height()) + 2 * B->frameWidth());
  } else if (V->WebBrowser()) {
    V->WebBrowser()->RunScript(QStringLiteral("Math.ceil(document.documentElement.getBoundingClientRect().height)"), 1,
                               [Apply](const QVariant& H) { Apply(H.toInt()); });
  }
}

void TConversationView::RunCommand(int I, TViewAction A) {
  const TConversationRow* R = Row(I);
  if (R && OnAction) OnAction(R->Summary().ID, A, std::string(), R->View());
}

QMenu* TConversationView::RowMenu(int I, QWidget* Parent) {
  const TConversationRow* R = Row(I);
  if (!R) return nullptr;
  auto* M = new QMenu(Parent);
  M->setObjectName("ConversationRowMenu");
  const int32_t Id = R->Summary().ID;
  auto Add = [&](const char* Text, TViewAction A) {
    QAction* Item = M->addAction(T(Text));
    // The entry remembers the ID and looks up the index when chosen; if the message has left
    // meanwhile, the index is -1 and RunCommand does nothing.
    connect(Item, &QAction::triggered, this, [this, Id, A] { RunCommand(IndexOf(Id), A); });
  };
  Add("Beantwoorden", vaReply);
  Add("Allen beantwoorden", vaReplyAll);
  Add("Doorsturen", vaForward);
  M->addSeparator();
  // Both captions send the same vaRead; only the text follows the read state at the time the menu
  // is built.
  Add(R->Summary().IsRead ? "Markeren als ongelezen" : "Markeren als gelezen", vaRead);
  Add("Vlag aan/uit", vaFlag);
  M->addSeparator();
  Add("Verwijderen", vaDelete);
  ThemeMenu(M);
  return M;
}

void TConversationView::ShowRowMenu(int I, const QPoint& Global) {
  QMenu* M = RowMenu(I, this);
  if (!M) return;
  // popup returns at once, so the menu has to delete itself when it closes.
  M->setAttribute(Qt::WA_DeleteOnClose);
  M->popup(Global);
}

void TConversationView::UpdateFlags(int32_t Id, bool IsRead, bool IsFlagged, int32_t LabelIdx) {
  if (TConversationRow* R = Row(IndexOf(Id))) R->SetFlags(IsRead, IsFlagged, LabelIdx);
}

void TConversationView::RemoveMessage(int32_t Id) {
  const int I = IndexOf(Id);
  if (I < 0) return;
  // Puts the pane back among the spare ones and takes the row out of FOpenOrder before the row
  // goes.
  Fold(I);
  TConversationRow* R = FRows[size_t(I)];
  // Asked before Drop, because hiding a row takes its focus away.
  const bool Focused = R->hasFocus();
  Drop(R);
  FRows.erase(FRows.begin() + I);
  if (Focused) FocusRow(I);
  UpdateColumnName();
}

// Out of the column now, deleted later: the row may be the one handling the key that removed it.
void TConversationView::Drop(TConversationRow* R) {
  // The row must be folded by now, and the caller takes it out of FRows.
  FBox->removeWidget(R);
  R->hide();
  R->deleteLater();
}

void TConversationView::UpdateColumnName() {
  const QString Name = QStr(Format(TR("Gesprek: %d berichten"), {Count()}));
  setAccessibleName(Name);
  FColumn->setAccessibleName(Name);
}

void TConversationView::ApplyColors() {
  QPalette P = FColumn->palette();
  P.setColor(QPalette::Window, ToQColor(Colors().Background));
  FColumn->setPalette(P);
  viewport()->setPalette(P);
  DarkScrollBars(this);
  for (TConversationRow* R : FRows) {
    R->ApplyColors();
    if (R->View()) R->View()->ApplyColors();
  }
  // Spare panes are recoloured too, as Open reuses them without setting colours.
  for (TMailView* V : FSpare) V->ApplyColors();
}
