// uMailView_Header.cpp — the reading pane's header: mail data as selectable plain text in a grid that
// grows with its content and the font, the painted stripe, avatar and badges, the address menu.
#include "uMailView_Header.h"

#include <QApplication>
#include <QClipboard>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextLayout>
#include <QTimer>
#include <QUrl>

#include "platform/sys/Ascii.h"
#include "uAddressBook.h"
#include "uDB.h"
#include "uLang.h"
#include "uSettings.h"

namespace {

QString T(const char* Dutch) { return QString::fromStdString(TR(Dutch)); }  // for texts from tables

TThemeColors& Colors() { return Settings->Colors; }

// Sizes at the default font; FontScaled makes them grow with a larger one.
constexpr int StripeWidth = 4;
constexpr int LeftMargin = 18, RightMargin = 18;  // from the stripe's edge and the pane's right edge
constexpr int TopMargin = 10, BottomMargin = 19;
constexpr int SubjectBand = 36, SenderBand = 22, RecipientBand = 20;
constexpr int GapBelowSubject = 8, GapBelowSender = 2;
constexpr int AvatarSize = 44, AvatarGap = 14;
constexpr int DateColumn = 172, DateGap = 8;
constexpr int NameAddrGap = 8, CcGap = 16;
constexpr int NaturalHeight = 118;
constexpr int SubjectLines = 3;  // a one-line message at the default font
// Below this width the date gets only the room it needs instead of a fixed column.
constexpr int NarrowWidth = 400;
// What the sender keeps at least beside the badges, and the badges' own sizes.
constexpr int SenderKeeps = 40, BadgePad = 2, PillPad = 22, PillGap = 8, FlagBox = 22, FlagGap = 6;
constexpr int PriorityBox = 90, PriorityGap = 6;

bool IsBidiControl(char16_t C) { return (C >= 0x202A && C <= 0x202E) || (C >= 0x2066 && C <= 0x2069); }

// Header text for one line of a label: line breaks and other control characters become blanks, and
// explicit direction overrides are dropped so no field can turn the text after it around.
QString Clean(const std::string& S) {
  QString R;
  const QString In = QStr(S);
  R.reserve(In.size());
  for (QChar C : In) {
    if (IsBidiControl(C.unicode())) continue;
    R += (C.category() == QChar::Other_Control || C == QChar::LineSeparator || C == QChar::ParagraphSeparator)
             ? QChar(' ')
             : C;
  }
  return R;
}

int TextWidth(const QLabel* L, const QString& S) { return L->fontMetrics().horizontalAdvance(S) + 2; }

// Nested layouts keep their heights for a width until their own pass: a font change needs them anew.
void ForgetSizes(QLayoutItem* Item) {
  Item->invalidate();
  if (QLayout* L = Item->layout())
    for (int I = 0; I < L->count(); ++I) ForgetSizes(L->itemAt(I));
}

// S wrapped at word boundaries into lines of Width, at most MaxLines of them: the last one elided.
QString ElideToLines(const QString& S, const QFont& F, int Width, int MaxLines) {
  QTextLayout Layout(S, F);
  QTextOption O;
  O.setWrapMode(QTextOption::WordWrap);  // as the label wraps
  Layout.setTextOption(O);
  Layout.beginLayout();
  int Lines = 0, LastStart = 0;
  for (QTextLine L = Layout.createLine(); L.isValid(); L = Layout.createLine()) {
    L.setLineWidth(Width);
    if (++Lines == MaxLines) LastStart = L.textStart();
  }
  Layout.endLayout();
  if (Lines <= MaxLines) return S;
  return S.left(LastStart) + QFontMetrics(F).elidedText(S.mid(LastStart), Qt::ElideRight, Width);
}

QFont HeaderFont(int SizeUp, bool Bold) {
  QFont F = UiFont(Settings->FontName, Settings->FontSize + SizeUp);
  F.setBold(Bold);
  return F;
}

}  // namespace

TMailHeader::TMailHeader(QWidget* Parent) : QWidget(Parent) {
  setObjectName("MailHeader");
  auto* Outer = new QVBoxLayout(this);
  Outer->setContentsMargins(StripeWidth, 0, 0, 1);  // the stripe on the left, the rule at the bottom
  FScroll = new QScrollArea(this);
  FScroll->setObjectName("MailHeaderScroll");
  FScroll->setFrameShape(QFrame::NoFrame);
  FScroll->setWidgetResizable(true);
  FScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  SetRole(FScroll, crBackground);
  Outer->addWidget(FScroll);

  FContent = new QWidget;
  FContent->setObjectName("MailHeaderText");
  auto* Grid = new QGridLayout(FContent);
  Grid->setSpacing(0);
  FSubject = NewText(FContent, crBackground);
  FSubject->setObjectName("HeaderSubject");
  FDate = NewText(FContent, crSubtext);
  FDate->setObjectName("HeaderDate");
  FDate->setWordWrap(false);
  FDate->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  FName = NewText(FContent, crBackground);
  FName->setObjectName("HeaderSender");
  FName->setFocusPolicy(Qt::StrongFocus);  // reachable by Tab, so the address menu is too
  FAddr = NewText(FContent, crAccent2);
  FAddr->setObjectName("HeaderAddress");
  FAddr->setAccessibleDescription(QStr(TR("E-mailadres van de afzender")));
  FTo = NewText(FContent, crSubtext);
  FTo->setObjectName("HeaderTo");
  FCc = NewText(FContent, crSubtext);
  FCc->setObjectName("HeaderCc");

  FAvatar = new TPaintBox(FContent);
  FAvatar->OnPaint = [this](TPaintBox*, QPainter& CV) { PaintAvatar(CV); };
  FBadges = new TPaintBox(FContent);
  FBadges->setObjectName("HeaderBadges");
  FBadges->OnPaint = [this](TPaintBox*, QPainter& CV) { PaintBadges(CV); };

  FSender = new QBoxLayout(QBoxLayout::LeftToRight);
  FSender->setSpacing(0);
  FSender->addWidget(FName);
  FSender->addWidget(FAddr);
  FSender->addStretch(1);
  FSenderRow = new QHBoxLayout;
  FSenderRow->setSpacing(0);
  FSenderRow->addLayout(FSender);
  FSenderRow->addStretch(1);
  FSenderRow->addWidget(FBadges, 0, Qt::AlignTop);
  FRecipients = new QBoxLayout(QBoxLayout::LeftToRight);
  FRecipients->setSpacing(0);
  FRecipients->addWidget(FTo);
  FRecipients->addWidget(FCc);
  FRecipients->addStretch(1);

  auto* Top = new QHBoxLayout;  // the subject over the avatar's column too, the date on the right
  Top->setSpacing(0);
  Top->addWidget(FSubject, 1);
  Top->addWidget(FDate, 0, Qt::AlignTop);
  Grid->addLayout(Top, 0, 0, 1, 2);
  Grid->addWidget(FAvatar, 2, 0, 3, 1, Qt::AlignTop | Qt::AlignLeft);
  Grid->addLayout(FSenderRow, 2, 1);
  Grid->addLayout(FRecipients, 4, 1);
  Grid->setColumnStretch(1, 1);
  FScroll->setWidget(FContent);
  FContent->installEventFilter(this);
  if (Parent) Parent->installEventFilter(this);  // the pane's height bounds the header's
  ApplyFonts();
}

QLabel* TMailHeader::NewText(QWidget* Parent, TColorRole Role) {
  auto* L = new QLabel(Parent);
  L->setTextFormat(Qt::PlainText);  // mail data: never markup
  L->setWordWrap(true);
  L->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  L->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  L->setMinimumWidth(1);  // a long word (an address) is clipped rather than widening the pane
  SetRole(L, Role);
  L->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(L, &QLabel::customContextMenuRequested, this, [this, L](const QPoint& P) {
    QMenu* M = NewContextMenu(L);
    M->setAttribute(Qt::WA_DeleteOnClose);
    ThemeMenu(M);
    M->popup(L->mapToGlobal(P));
  });
  return L;
}

// ---- content ----

void TMailHeader::SetMessage(const TMsgFull& M, TColor AccColor) {
  FMsg = M;
  FHasMsg = true;
  FAccColor = AccColor;
  const TMsgSummary& S = M.Summary;
  const QString Subject = Clean(S.Subject);
  FSubjectText = Subject.trimmed().isEmpty() ? QStr(TR("(geen onderwerp)")) : Subject;
  FSubject->setText(FSubjectText);
  FLongDate = QStr(FriendlyDate(S.Date, true));
  FShortDate = QStr(FriendlyDate(S.Date, false));
  const QString Name = Clean(S.FromName), Addr = Clean(S.FromAddr);
  const bool Named = !Name.trimmed().isEmpty();
  FName->setText(Named ? Name : Addr);
  FAddr->setText("<" + Addr + ">");
  FAddr->setVisible(Named);
  FName->setAccessibleName(QStr(TR("Van: ")) + (Named ? Name + " <" + Addr + ">" : Addr));
  FName->setAccessibleDescription(QStr(TR(
      "Afzender van het bericht. Het contextmenu kopieert het adres, schrijft ernaar of zet het in het adresboek.")));
  FTo->setText(QStr(TR("Aan: ")) + Clean(S.ToList));
  FCc->setText(M.CcList.empty() ? QString() : QStr(TR("Cc: ")) + Clean(M.CcList));
  FCc->setVisible(!M.CcList.empty());
  FitHeight();
  FAvatar->update();
  FBadges->update();
  update();
}

void TMailHeader::Clear() {
  FMsg = TMsgFull();
  FHasMsg = false;
  for (QLabel* L : {FSubject, FDate, FName, FAddr, FTo, FCc}) L->clear();
  update();
}

// ---- sizes ----

void TMailHeader::ApplyColors() {
  ApplyFonts();
  ApplyTheme(this);
  DarkScrollBars(FScroll);
  if (FHasMsg) FitHeight();
  update();
}

void TMailHeader::ApplyFonts() {
  FSubject->setFont(HeaderFont(6, true));
  FName->setFont(HeaderFont(1, true));
  for (QLabel* L : {FDate, FAddr, FTo, FCc}) L->setFont(HeaderFont(0, false));
  auto* Grid = static_cast<QGridLayout*>(FContent->layout());
  Grid->setContentsMargins(LeftMargin, FontScaled(TopMargin), RightMargin, FontScaled(BottomMargin));
  Grid->setRowMinimumHeight(1, FontScaled(GapBelowSubject));
  Grid->setRowMinimumHeight(3, FontScaled(GapBelowSender));
  Grid->setColumnMinimumWidth(0, FontScaled(AvatarSize) + AvatarGap);
  FSubject->setMinimumHeight(FontScaled(SubjectBand));
  FDate->setMinimumHeight(FontScaled(SubjectBand));
  FName->setMinimumHeight(FontScaled(SenderBand));
  FAddr->setMinimumHeight(FontScaled(SenderBand));
  for (QLabel* L : {FTo, FCc}) L->setMinimumHeight(FontScaled(RecipientBand));
  FAvatar->setFixedSize(FontScaled(AvatarSize), FontScaled(AvatarSize));
  FBadges->setFixedHeight(FontScaled(SenderBand));
}

// Width-dependent choices. W is the content's width: the header's without the stripe.
void TMailHeader::FitToWidth() {
  const int W = FContent->width();
  const int Pane = W + StripeWidth;
  const bool Narrow = Pane < FontScaled(NarrowWidth);
  // A narrow pane gives the date only the room it needs (the short form when the long one would take
  // more than a third); the subject keeps the rest.
  QString Date = FLongDate;
  if (Narrow && TextWidth(FDate, Date) > Pane / 3) Date = FShortDate;
  FDate->setAccessibleName(QStr(TR("Datum: ")) + Date);
  const int Half = Pane / 2 - RightMargin;
  if (Narrow && TextWidth(FDate, Date) > Half) Date = FDate->fontMetrics().elidedText(Date, Qt::ElideRight, Half - 2);
  FDate->setText(Date);
  const int DateW = Narrow ? std::min(TextWidth(FDate, Date), Half) + DateGap
                           : std::max(FontScaled(DateColumn), TextWidth(FDate, Date) + DateGap);
  FDate->setFixedWidth(std::max(1, DateW));
  FitSubject(W - LeftMargin - RightMargin - FDate->width());

  const int RowWidth = W - LeftMargin - RightMargin - (FontScaled(AvatarSize) + AvatarGap);
  // The badges sit right of the sender while its name still fits beside them on one line; else they
  // get a line of their own below it.
  const int NameW = TextWidth(FName, FName->text()), AddrW = TextWidth(FAddr, FAddr->text()) + FontScaled(NameAddrGap);
  FBadgesBelow = false;
  UpdateBadges(RowWidth - FontScaled(SenderKeeps));
  const bool BadgesBeside = NameW <= RowWidth - FBadges->width();
  FBadgesBelow = !BadgesBeside;
  if (FBadgesBelow) UpdateBadges(RowWidth);
  FSenderRow->setDirection(BadgesBeside ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
  FSenderRow->setAlignment(FBadges, BadgesBeside ? Qt::AlignTop : Qt::AlignTop | Qt::AlignLeft);

  // Name and address share a line while both fit; else the address goes below the name.
  const int Beside = BadgesBeside ? RowWidth - FBadges->width() : RowWidth;
  const bool SenderLine = FAddr->isHidden() ? NameW <= Beside : NameW + AddrW <= Beside;
  FSender->setDirection(SenderLine ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
  FAddr->setContentsMargins(SenderLine ? FontScaled(NameAddrGap) : 0, 0, 0, 0);
  FName->setMinimumWidth(SenderLine ? NameW : 1);
  FAddr->setMinimumWidth(SenderLine ? AddrW : 1);
  const bool Fill = BadgesBeside && !SenderLine;  // stacked beside the badges, the labels take the room and wrap
  FSenderRow->setStretch(0, Fill ? 1 : 0);
  FSenderRow->setStretch(1, Fill ? 0 : 1);

  // To and Cc share a line while both fit on it; else Cc goes below, and each wraps.
  const int ToW = TextWidth(FTo, FTo->text()),
            CcW = FCc->isHidden() ? 0 : FontScaled(CcGap) + TextWidth(FCc, FCc->text());
  const bool OneLine = ToW + CcW <= RowWidth;
  FRecipients->setDirection(OneLine ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
  FCc->setContentsMargins(OneLine ? FontScaled(CcGap) : 0, 0, 0, 0);
  FTo->setMinimumWidth(OneLine ? ToW : 1);
  FCc->setMinimumWidth(OneLine && CcW > 0 ? CcW : 1);
}

// The subject wraps, up to three lines (a narrow pane, an endless subject); the whole text stays in
// its tooltip and accessible name.
void TMailHeader::FitSubject(int Width) {
  const QString Shown = ElideToLines(FSubjectText, FSubject->font(), std::max(1, Width - 2), SubjectLines);
  FSubject->setText(Shown);
  FSubject->setToolTip(Shown == FSubjectText ? QString() : FSubjectText);
  FSubject->setAccessibleName(Shown == FSubjectText ? QString() : FSubjectText);
}

// Badges right to left: label, flag, high priority; one that would not fit in Room (and so reach
// towards the avatar) is left out.
void TMailHeader::UpdateBadges(int Room) {
  const QFontMetrics FM(HeaderFont(0, true));
  int Used = BadgePad;
  auto Fits = [&](bool Want, int Width, int Gap) {
    if (!Want || Used + Width > Room) return false;
    Used += Width + Gap;
    return true;
  };
  const TMsgSummary& S = FMsg.Summary;
  const bool Label = S.LabelIdx > 0 && S.LabelIdx < LabelCount;
  FDrawLabel = FHasMsg && Label && Fits(true, FM.horizontalAdvance(T(LabelNames[S.LabelIdx])) + PillPad, PillGap);
  FDrawFlag = Fits(FHasMsg && S.IsFlagged, FontScaled(FlagBox), FlagGap);
  FDrawPriority = Fits(FHasMsg && S.Priority == 1, PriorityWidth(), PriorityGap);
  QStringList Names;
  if (FDrawLabel) Names << T(LabelNames[S.LabelIdx]);
  if (FDrawFlag) Names << QStr(TR("Gemarkeerd"));
  if (FDrawPriority) Names << QStr(TR("! Hoog"));
  FBadges->setAccessibleName(Names.join(", "));
  FBadges->setFixedWidth(Used > BadgePad ? Used : 0);
  FBadges->update();
}

// Beside the sender the priority keeps its wide box; on a line of its own it takes only its text.
int TMailHeader::PriorityWidth() const {
  const int Text = QFontMetrics(HeaderFont(0, true)).horizontalAdvance(QStr(TR("! Hoog"))) + BadgePad;
  return FBadgesBelow ? Text : std::max(FontScaled(PriorityBox), Text);
}

void TMailHeader::FitHeight() {
  FFitQueued = false;
  // Docked at the top, the header spans its pane, also when it was hidden while the pane resized.
  QWidget* Pane = parentWidget();
  if (Pane && Align(this) == alTop && width() != Pane->contentsRect().width())
    resize(Pane->contentsRect().width(), height());
  const int Bar = FScroll->verticalScrollBar()->isVisible() ? FScroll->verticalScrollBar()->width() : 0;
  FContent->resize(std::max(1, width() - StripeWidth - Bar), FContent->height());
  FitToWidth();
  ForgetSizes(FContent->layout());
  const int Want = FContent->layout()->totalHeightForWidth(FContent->width()) + 1;
  // Hundreds of recipients must not push the body out of the pane: beyond half of it, the header scrolls.
  const int Most = std::max(FontScaled(NaturalHeight), Pane ? Pane->height() / 2 : 0);
  setFixedHeight(std::min(Want, Most));
  // Place the labels now, so the header is right before the next event-loop turn (a grab, a test).
  layout()->activate();
  FContent->resize(FScroll->viewport()->width(), std::max(Want - 1, FScroll->viewport()->height()));
  FContent->layout()->activate();
}

void TMailHeader::QueueFitHeight() {
  if (FFitQueued) return;
  FFitQueued = true;
  QTimer::singleShot(0, this, [this] {
    if (FFitQueued && FHasMsg) FitHeight();
    FFitQueued = false;
  });
}

void TMailHeader::resizeEvent(QResizeEvent* E) {
  QWidget::resizeEvent(E);
  // The owner docks the header while placing its bands: the new height waits until that is done.
  if (FHasMsg && E->oldSize().width() != width()) QueueFitHeight();
}

bool TMailHeader::eventFilter(QObject* O, QEvent* E) {
  if (O == parentWidget() && E->type() == QEvent::Resize && FHasMsg) QueueFitHeight();
  if (O == FContent && E->type() == QEvent::Resize && FHasMsg) {
    const auto* R = static_cast<QResizeEvent*>(E);
    if (R->oldSize().width() != R->size().width()) {
      FitToWidth();
      QueueFitHeight();
    }
  }
  return QWidget::eventFilter(O, E);
}

// ---- painting ----

void TMailHeader::paintEvent(QPaintEvent*) {
  QPainter CV(this);
  const TThemeColors& C = Colors();
  CV.fillRect(rect(), ToQColor(C.Background));
  if (!FHasMsg) return;
  CV.fillRect(QRect(0, 0, StripeWidth, height()), ToQColor(FAccColor));
  CV.setPen(ToQColor(C.Border));
  CV.drawLine(LeftMargin, height() - 1, width() - RightMargin, height() - 1);
}

void TMailHeader::PaintAvatar(QPainter& CV) {
  if (!FHasMsg) return;
  const TMsgSummary& S = FMsg.Summary;
  CV.setRenderHint(QPainter::Antialiasing);
  CV.setFont(HeaderFont(2, false));
  DrawAvatar(CV, FAvatar->rect(), QStr(Initials(S.FromName, S.FromAddr)), AvatarColor(LowerAscii(S.FromAddr)));
}

void TMailHeader::PaintBadges(QPainter& CV) {
  if (!FHasMsg) return;
  const TMsgSummary& S = FMsg.Summary;
  const int H = FBadges->height();
  const QFont BF = HeaderFont(0, true);
  int X = FBadges->width() - BadgePad;
  if (FDrawLabel) {
    const QString LN = T(LabelNames[S.LabelIdx]);
    const int PW = QFontMetrics(BF).horizontalAdvance(LN) + PillPad;
    const QRect R(X - PW, 0, PW, H);
    FillRound(CV, R, FontScaled(SenderBand), LabelColor(S.LabelIdx), clNone);
    CV.setFont(BF);
    CV.setPen(ToQColor(TextOnFill(LabelColor(S.LabelIdx))));  // white, but not on the yellow label
    DrawTextIn(CV, R, LN, taCenter, false, true);
    X -= PW + PillGap;
  }
  if (FDrawFlag) {
    CV.setFont(GlyphFont(Settings->FontSize + 1));
    CV.setPen(ToQColor(Colors().Danger));
    DrawTextIn(CV, QRect(X - FontScaled(FlagBox), 0, FontScaled(FlagBox), H), "⚑", taCenter, false, true);
    X -= FontScaled(FlagBox) + FlagGap;
  }
  if (FDrawPriority) {
    const int PW = PriorityWidth();
    CV.setFont(BF);
    CV.setPen(ToQColor(Colors().Accent));
    DrawTextIn(CV, QRect(X - PW, 0, PW, H), QStr(TR("! Hoog")), taRightJustify, false, true);
  }
}

// ---- the address menu ----

QMenu* TMailHeader::NewContextMenu(QLabel* L) {
  auto* M = new QMenu(this);
  M->setObjectName("HeaderMenu");
  QAction* Copy = M->addAction(QStr(TR("Kopiëren")), L, [L] { QApplication::clipboard()->setText(L->selectedText()); });
  Copy->setEnabled(L->hasSelectedText());
  M->addAction(QStr(TR("Alles selecteren")), L, [L] { L->setSelection(0, int(L->text().size())); });
  if (SenderLabel(L) && FHasMsg && !FMsg.Summary.FromAddr.empty()) {
    M->addSeparator();
    M->addAction(QStr(TR("Adres kopiëren")), this, [this] { CopyAddress(); });
    M->addAction(QStr(TR("Schrijven aan dit adres")), this, [this] { WriteToAddress(); });
    QAction* Add = M->addAction(QStr(TR("Toevoegen aan adresboek")), this, [this] { AddToAddressBook(); });
    Add->setEnabled(MailDB && PlausibleContactAddress(Clean(FMsg.Summary.FromAddr).toStdString()) && !InAddressBook());
  }
  return M;
}

void TMailHeader::CopyAddress() { QApplication::clipboard()->setText(Clean(FMsg.Summary.FromAddr)); }

void TMailHeader::WriteToAddress() {
  // The address as a mailto path: "?", "&", "," and the like stay part of it instead of adding fields.
  const QByteArray Arg = QUrl::toPercentEncoding(Clean(FMsg.Summary.FromAddr).trimmed(), "@+");
  if (OnWriteTo && !Arg.isEmpty()) OnWriteTo(Arg.toStdString());
}

bool TMailHeader::InAddressBook() const {
  if (!MailDB) return false;
  const std::string Addr = LowerAscii(Clean(FMsg.Summary.FromAddr).trimmed().toStdString());
  try {
    for (const TContact& C : MailDB->GetContacts(Addr))
      if (LowerAscii(C.Email) == Addr) return true;
  } catch (const std::exception&) {  // the menu then offers adding; adding reports the store's error
  }
  return false;
}

void TMailHeader::AddToAddressBook() {
  if (!MailDB) return;
  const std::string Addr = Clean(FMsg.Summary.FromAddr).trimmed().toStdString();
  if (!PlausibleContactAddress(Addr)) {
    QMessageBox::warning(this, QStr(TR("Ongeldig adres")), QStr(TR("Dat lijkt geen geldig e-mailadres.")));
    return;
  }
  try {
    MailDB->SaveContact(0, Clean(FMsg.Summary.FromName).trimmed().toStdString(), Addr);
  } catch (const std::exception& E) {
    QMessageBox::warning(this, QStr(TR("Adresboek")),
                         QStr(TR("Het contact kon niet worden opgeslagen:")) + "\n" + E.what());
  }
}
