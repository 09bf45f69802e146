// uAccountsForm.cpp — the accounts dialog's window: sidebar with the account list, tab strip, pages
// and the bottom bar.
#include "uAccountsForm.h"

#include <QApplication>
#include <QDesktopServices>
#include <QUrl>
#include <QEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStackedLayout>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "uDB.h"
#include "uLang.h"
#include "uMain.h"
#include "uSettings.h"
#include "uTheme.h"

namespace {

// The look at the default font; the layouts grow from here with the font and the translations.
constexpr int FormW = 960, FormH = 660;
// LabelColumnW, FieldW and ShortFieldW pass through FontScaled where they are used; SidebarW is a
// lower bound in plain pixels, and the margins and gaps are plain pixels too.
constexpr int SidebarW = 270, LabelColumnW = 182, RowH = 34, FieldW = 400, ShortFieldW = 120, ComboW = 260;
constexpr int PageMarginX = 30, RowGap = 10, SigPreviewW = 620, SigPreviewH = 110;

QString Q(const std::string& S) { return QString::fromStdString(S); }

// Account rows: avatar in the account colour, name (or "(nieuw account)") bold, address and protocol.
class TAccountRowDelegate : public QStyledItemDelegate {
public:
  TAccountRowDelegate(QObject* Parent, const TAccountArray& Accs) : QStyledItemDelegate(Parent), FAccs(Accs) {}

  // The same height for each row, which setUniformItemSizes in BuildSidebar relies on. The list's
  // minimum height there repeats the 58, so change both together.
  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {200, FontScaled(58)}; }

  void paint(QPainter* P, const QStyleOptionViewItem& Opt, const QModelIndex& Index) const override {
    const int Row = Index.row();
    // Rows come from the list widget and accounts from the vector. When the vector has shrunk and
    // the list is not refilled yet, a leftover row is skipped instead of read past the end.
    // Leaving here, before save(), also keeps save and restore paired.
    if (Row < 0 || Row >= (int)FAccs.size()) return;
    const TAccount& A = FAccs[Row];
    const TThemeColors& C = Settings->Colors;
    const QRect R = Opt.rect;
    P->save();
    P->setRenderHint(QPainter::Antialiasing);
    P->fillRect(R, ToQColor(C.Sidebar));
    if (Opt.state & QStyle::State_Selected) FillRound(*P, R.adjusted(4, 2, -4, -2), 10, C.Selection, clNone);
    // With a row of 58 and an avatar of 34 the avatar starts (58 - 34) / 2 = 12 pixels down. The
    // text starts at Av + 22, which is the 12 pixel left margin, the avatar and a gap of 10.
    const int Av = FontScaled(34);
    DrawAvatar(*P, QRect(R.left() + 12, R.top() + (R.height() - Av) / 2, Av, Av), Q(Initials(A.Name, A.Email)),
               A.Color);
    QFont F = UiFont();
    F.setBold(true);
    P->setFont(F);
    P->setPen(ToQColor(C.Text));
    std::string Title = A.Name.empty() ? TR("(nieuw account)") : A.Name;
    if (!A.Enabled) Title += TR("  (uit)");
    const int TextX = R.left() + Av + 22;
    // Two lines, name over address, centred in the row whatever the font's height.
    const int LineH = QFontMetrics(F).height() + 2;
    // For example, a row 58 high with lines of 20 leaves 58 - 40 = 18, so the name starts 9 pixels
    // down and the address follows at 29.
    const int Top = R.top() + (R.height() - 2 * LineH) / 2;
    DrawTextIn(*P, QRect(TextX, Top, R.right() - TextX - 8, LineH), Q(Title), taLeftJustify, true, true);
    F.setBold(false);
    P->setFont(F);
    P->setPen(ToQColor(C.SubText));
    // A long address is shortened so the protocol stays readable.
    const QRect SubR(TextX, Top + LineH, R.right() - TextX - 8, LineH);
    const QString Proto = A.InProto == ipPOP3 ? "POP3" : "IMAP";
    // The dot only separates an address from the protocol, so an account without an address shows
    // the protocol alone.
    const QString Tail = A.Email.empty() ? Proto : QString::fromUtf8("  ·  ") + Proto;
    const QFontMetrics FM(F);
    // The tail's width is taken off first: in 180 pixels with a tail of 50 the address gets 130
    // and ends in an ellipsis if it needs more.
    const QString Addr = FM.elidedText(Q(A.Email), Qt::ElideRight, SubR.width() - FM.horizontalAdvance(Tail));
    DrawTextIn(*P, SubR, Addr + Tail, taLeftJustify, true, true);
    P->restore();
  }

private:
  // The dialog's own vector, not a copy, so a repaint shows edits and reloads at once. List row N
  // must therefore stand for element N.
  const TAccountArray& FAccs;
};

// Runs after ThemeForm in the constructor, so these colours have the last word. The viewport gets
// the palette as well because it is the widget the rows are painted on.
void SetSidebarColours(QListWidget* L) {
  QPalette Pal = L->palette();
  Pal.setColor(QPalette::Base, ToQColor(Settings->Colors.Sidebar));
  Pal.setColor(QPalette::Text, ToQColor(Settings->Colors.Text));
  L->setPalette(Pal);
  L->viewport()->setPalette(Pal);
}

}  // namespace

// The order matters: the font comes before BuildUI because child widgets inherit it and widths are
// measured during building, and theming needs the finished widgets. The accounts are loaded last,
// when the list and fields that show them exist.
TAccountsForm::TAccountsForm(QWidget* Parent) : QDialog(Parent) {
  setObjectName("AccountsForm");
  setWindowTitle(Q(TR("Accounts beheren")));
  setFont(UiFont(Settings->FontName, Settings->FontSize));
  BuildUI();
  ThemeForm(this);
  SetSidebarColours(FList);
  // Activating the layout first makes minimumSizeHint count the finished pages. expandedTo then
  // takes the larger value per side: a hint of 1020 x 600 gives a window of 1020 x 660.
  layout()->activate();
  resize(QSize(FormW, FormH).expandedTo(minimumSizeHint()));
  // Needs the final size, so it follows resize. A main window centred at (1000, 500) and a dialog
  // of 960 x 660, whose own centre is (479, 329), put the top left corner at (521, 171).
  if (MainForm) move(MainForm->geometry().center() - rect().center());

  OpenBrowser = [](const QString& Url) { return QDesktopServices::openUrl(QUrl(Url)); };
  FAccs = MailDB->LoadAccounts(false);
  FillList();
  // The rows must exist before one can become current, and EnablePages reads the FCur set here.
  // Without accounts FCur is not touched, and a negative FCur keeps the pages disabled.
  if (!FAccs.empty()) SelectAccount(0);
  EnablePages();
  ShowTab(0);
}

TAccountsForm::~TAccountsForm() {
  if (FSignIn) FSignIn->Cancel();  // its worker ends on its own; the answer finds no window
}

namespace {

// Passing W to the constructor installs the layout on it. W must not have a layout yet, because Qt
// keeps the first one and refuses a second with a warning.
QVBoxLayout* Column(QWidget* W, int Left, int Top, int Right, int Bottom, int Spacing) {
  auto* L = new QVBoxLayout(W);
  L->setContentsMargins(Left, Top, Right, Bottom);
  L->setSpacing(Spacing);
  return L;
}

// The horizontal counterpart of Column, with the same condition on W.
QHBoxLayout* Row(QWidget* W, int Left, int Top, int Right, int Bottom, int Spacing) {
  auto* L = new QHBoxLayout(W);
  L->setContentsMargins(Left, Top, Right, Bottom);
  L->setSpacing(Spacing);
  return L;
}

// A button's width for its content plus Extra, as the fitted buttons had it.
void MinWidthFor(TFlatButton* B, int Extra) { B->setMinimumWidth(B->ContentWidth() + Extra); }

}  // namespace

// Puts the sidebar at the left and gives the remaining width to the tab strip, the stacked pages
// and the bottom bar. The builders also fill the member pointers that the handlers and Enable
// methods use, so nothing may call those before this has finished.
void TAccountsForm::BuildUI() {
  QHBoxLayout* Main = Row(this, 0, 0, 0, 0, 0);
  Main->addWidget(BuildSidebar());
  TPanel* Right = NewPanel(this, alNone, 0, crBackground);
  Main->addWidget(Right, 1);
  QVBoxLayout* R = Column(Right, 0, 0, 0, 0, 0);
  R->addWidget(BuildTabStrip());
  FPageArea = NewPanel(Right, alNone, 0, crBackground);
  // Every page counts for the window's smallest size, not only the one shown.
  auto* Stack = new QStackedLayout(FPageArea);
  R->addWidget(FPageArea, 1);
  R->addWidget(BuildBottomBar());
  void (TAccountsForm::*const Builders[5])(QBoxLayout*) = {
      &TAccountsForm::BuildGeneralPage, &TAccountsForm::BuildIncomingPage, &TAccountsForm::BuildOutgoingPage,
      &TAccountsForm::BuildSignaturePage, &TAccountsForm::BuildFoldersPage};
  for (int I = 0; I < 5; ++I) {
    FPages[I] = NewPanel(FPageArea, alNone, 0, crBackground);
    FPages[I]->setObjectName(QString("FPage%1").arg(I));
    QVBoxLayout* Page = Column(FPages[I], PageMarginX, 16, PageMarginX, 12, RowGap);
    (this->*Builders[I])(Page);
    // Takes up spare height so the rows stay at the top. On the signature page the editor has the
    // same stretch factor, so the two share the spare height.
    Page->addStretch(1);
    Stack->addWidget(FPages[I]);
  }
  // Must follow the page loop: only then does FRowLabels hold the captions of all pages.
  AlignLabelColumn();
}

// Gives the captions on all tabs one width, so the fields start at the same place whichever page
// is shown. The widest is found before any is fixed: with a base of 182 and a longest caption of
// 210, all become 210.
void TAccountsForm::AlignLabelColumn() {
  int W = FontScaled(LabelColumnW);
  for (QLabel* L : FRowLabels) W = std::max(W, L->sizeHint().width());
  for (QLabel* L : FRowLabels) L->setFixedWidth(W);
}

QWidget* TAccountsForm::BuildSidebar() {
  TPanel* Side = NewPanel(this, alNone, 0, crSidebar);
  QVBoxLayout* L = Column(Side, 10, 18, 10, 16, 0);
  auto* Head = new QVBoxLayout();
  Head->setContentsMargins(10, 0, 2, 0);
  Head->setSpacing(4);
  L->addLayout(Head);
  NewTitleLabel(Head, TR("Accounts"), crSidebar, 5);
  NewNote(Head, TR("Al je e-mailadressen op één plek"));
  L->addSpacing(14);

  FList = new QListWidget(Side);
  FList->setObjectName("FList");
  FList->setFrameShape(QFrame::NoFrame);
  FList->setItemDelegate(new TAccountRowDelegate(FList, FAccs));
  FList->setUniformItemSizes(true);
  FList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  FList->setMinimumHeight(FontScaled(58) * 2);
  // This signal also fires when code changes the current row, which is why FillList and
  // SelectAccount raise FLoading around their own changes.
  connect(FList, &QListWidget::currentRowChanged, this, [this] { ListSelect(); });
  L->addWidget(FList, 1);
  L->addSpacing(10);

  auto* Buttons = new QVBoxLayout();
  Buttons->setContentsMargins(2, 0, 2, 0);
  Buttons->setSpacing(8);
  L->addLayout(Buttons);
  TFlatButton* Add = NewButton(Buttons, TR("Account toevoegen"), "+", fbAccent, [this](QObject*) { AddClick(); }, 36);
  Add->setObjectName("FBtnAdd");
  Add->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  FBtnDel = NewButton(Buttons, TR("Verwijderen"), "🗑", fbDanger, [this](QObject*) { DelClick(); }, 36);
  FBtnDel->setObjectName("FBtnDel");
  FBtnDel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // The column keeps its width; only a wider button caption (a larger font) widens it.
  Side->setFixedWidth(std::max(SidebarW, L->minimumSize().width()));
  return Side;
}

QWidget* TAccountsForm::BuildTabStrip() {
  TPanel* Bar = NewPanel(this, alNone, 0, crBackground);
  QHBoxLayout* L = Row(Bar, 16, 10, 16, 6, 4);
  static const char* const Glyphs[5] = {"👤", "📥", "📤", "🖊", "📁"};
  static const char* const Captions[5] = {"Algemeen", "Inkomend", "Uitgaand", "Handtekening", "Mappen"};
  // One handler serves all the tabs: SetItemId stores the index on the button, and TabClick reads
  // it back from the sender and passes it to ShowTab.
  for (int I = 0; I < 5; ++I) {
    FTabs[I] = NewButton(L, TR(Captions[I]), Glyphs[I], fbTab, [this](QObject* S) { TabClick(S); }, 40);
    MinWidthFor(FTabs[I], 8);
    FTabs[I]->setObjectName(QString("FTab%1").arg(I));
    SetItemId(FTabs[I], I);
  }
  L->addStretch(1);
  return Bar;
}

QWidget* TAccountsForm::BuildBottomBar() {
  TPanel* Bar = NewPanel(this, alNone, 0, crBackground);
  QHBoxLayout* L = Row(Bar, 16, 16, 16, 16, 12);
  FBtnTest = NewButton(L, TR("Verbinding testen"), "⚡", fbNormal, [this](QObject*) { TestClick(); }, 36);
  MinWidthFor(FBtnTest, 8);
  FBtnTest->setObjectName("FBtnTest");
  FTestLbl = NewNote(L, "", crKeep);
  FTestLbl->setObjectName("FTestLbl");
  FTestLbl->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
  FTestLbl->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // Room for the longest result on two lines.
  const QFontMetrics FM(FTestLbl->font());
  int Widest = 0;
  for (const char* R : {"Bezig met testen…", "✓ Inkomend en uitgaand werken!", "✗ Er ging iets mis", "✓ Opgeslagen"})
    Widest = std::max(Widest, FM.horizontalAdvance(Q(TR(R))));
  // Two thirds of the widest text per line leaves slack for uneven word breaks: 270 pixels of text
  // give a width of 180, so two lines offer 360. FontScaled(120) is the lower limit.
  FTestLbl->setMinimumWidth(std::max(FontScaled(120), Widest * 2 / 3));
  // A fixed height for two lines keeps the bar and the pages above it from moving when a result
  // appears or wraps.
  FTestLbl->setFixedHeight(2 * FM.lineSpacing());
  auto* SaveClose = new QHBoxLayout();
  SaveClose->setSpacing(8);
  L->addLayout(SaveClose);
  FBtnSave = NewButton(SaveClose, TR("Opslaan"), "✓", fbAccent, [this](QObject*) { SaveClick(); }, 36);
  MinWidthFor(FBtnSave, 16);
  FBtnSave->setObjectName("FBtnSave");
  TFlatButton* Close = NewButton(SaveClose, TR("Sluiten"), "", fbNormal, [this](QObject*) { CloseClick(); }, 36);
  MinWidthFor(Close, 16);
  Close->setObjectName("FBtnClose");
  return Bar;
}

// Starts a row with its caption and returns it for the caller to add the controls. The caption is
// also recorded in FRowLabels, which AlignLabelColumn needs to line it up with the others.
QHBoxLayout* TAccountsForm::LabelRow(QBoxLayout* P, const std::string& Caption) {
  auto* R = new QHBoxLayout();
  R->setSpacing(8);
  // Must come before the row is filled: only a layout attached to the page has a parentWidget(),
  // and Field uses that as the parent of its input box.
  P->addLayout(R);
  TLabel* L = NewLabel(R, Caption, crBackground);
  L->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
  FRowLabels.push_back(L);
  return R;
}

TInputBox* TAccountsForm::Field(QBoxLayout* P, const std::string& Caption, const char* Name, bool Short) {
  QHBoxLayout* R = LabelRow(P, Caption);
  auto* B = new TInputBox(R->parentWidget());
  B->setFixedHeight(ControlHeight(RowH));
  if (Short) {
    B->setFixedWidth(FontScaled(ShortFieldW));
    R->addWidget(B);
    R->addStretch(1);
  } else {
    // A long field may shrink to three fifths of its base width, so 400 becomes 240, and otherwise
    // grows with the window. Short fields keep a fixed width and leave the rest to a stretch.
    B->setMinimumWidth(FontScaled(FieldW) * 3 / 5);
    B->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    R->addWidget(B, 1);
  }
  B->setObjectName(Name);
  B->Edit()->setAccessibleName(QString::fromStdString(Caption));
  // back() is the caption that LabelRow added for this field, so no other LabelRow call may come
  // in between. The buddy link ties the caption to the inner edit.
  FRowLabels.back()->setBuddy(B->Edit());
  return B;
}

TFlatCombo* TAccountsForm::Combo(QBoxLayout* P, const std::string& Caption, const QStringList& Items,
                                 const char* Name) {
  QHBoxLayout* R = LabelRow(P, Caption);
  TFlatCombo* C = NewCombo(R, Caption, Items, Name, ComboW, RowH);
  // Takes the remaining width, so the combo stays next to its caption.
  R->addStretch(1);
  return C;
}

TToggleSwitch* TAccountsForm::Switch(QBoxLayout* P, const std::string& Caption, const char* Name) {
  return NewSwitch(P, Caption, Name);
}

QLabel* TAccountsForm::Note(QBoxLayout* P, const std::string& Text) { return NewNote(P, Text); }

void TAccountsForm::BuildGeneralPage(QBoxLayout* P) {
  // The manual choice is item 0, so entry N of ProviderPresets is combo item N + 1.
  QStringList Presets{Q(TR("Handmatig"))};
  for (const auto& Pre : ProviderPresets) Presets << QString::fromUtf8(Pre.Caption);
  FProvider = Combo(P, TR("Snelle instelling"), Presets, "FProvider");
  FProvider->OnChange = [this](QObject*) { ProviderChange(); };
  FEdName = Field(P, TR("Accountnaam"), "FEdName");
  FEdDisplay = Field(P, TR("Je naam"), "FEdDisplay");
  FEdEmail = Field(P, TR("E-mailadres"), "FEdEmail");
  // The filter sits on the inner edit, because that is the widget that gets the focus. eventFilter
  // calls EmailExit when it loses it.
  FEdEmail->Edit()->installEventFilter(this);
  FEdReplyTo = Field(P, TR("Antwoordadres"), "FEdReplyTo");
  FEdOrg = Field(P, TR("Organisatie"), "FEdOrg");

  QHBoxLayout* Colors = LabelRow(P, TR("Accountkleur"));
  FBtnColor = NewButton(Colors, "", "", fbSwatch, [this](QObject*) { ColorClick(); }, RowH);
  FBtnColor->setFixedWidth(FontScaled(64));
  FBtnColor->setObjectName("FBtnColor");
  FBtnColor->SetHint(TR("Accountkleur"));
  Colors->addSpacing(4);
  // Offers label colours 1 to 6; index 0 is left out. SwatchClick receives the clicked button, so
  // one handler serves the whole row.
  for (int I = 1; I <= 6; ++I) {
    TFlatButton* Sw = NewButton(Colors, "", "", fbSwatch, [this](QObject* S) { SwatchClick(S); }, 26);
    Sw->setFixedSize(FontScaled(26), FontScaled(26));
    Sw->SetSwatchColor(LabelColor(I));
    Sw->setObjectName(QString("FSwatch%1").arg(I));
    Sw->SetHint(TR("Accountkleur"));
  }
  Colors->addStretch(1);
  P->addSpacing(8);
  FSwEnabled = Switch(P, TR("Account actief (meenemen bij ophalen)"), "FSwEnabled");
}

void TAccountsForm::BuildIncomingPage(QBoxLayout* P) {
  // Same order as TSecurity: secNone 0, secSSL 1, secSTARTTLS 2. Keep this list, the one on the
  // outgoing page and the enumeration in step.
  const QStringList Sec{Q(TR("Geen")), "SSL/TLS", "STARTTLS"};
  // The item order must match TInProtocol, because EnableProtocolControls compares the item index
  // with ipPOP3, which is 1.
  FInProto = Combo(P, TR("Protocol"), {Q(TR("IMAP (aanbevolen)")), "POP3"}, "FInProto");
  FEdInHost = Field(P, TR("Server"), "FEdInHost");
  FInSec = Combo(P, TR("Beveiliging"), Sec, "FInSec");
  FEdInPort = Field(P, TR("Poort"), "FEdInPort", true);
  FAuthKind = Combo(P, TR("Aanmelden met"), {Q(TR("Wachtwoord")), Q(TR("OAuth 2.0 (via de browser)"))}, "FAuthKind");
  FAuthKind->OnChange = [this](QObject*) { AuthKindChange(); };
  QStringList Providers;
  for (const auto& Pr : OAuthProviders()) {
    // FProviderKeys runs parallel to the combo: the provider shown as item N has its key at
    // position N. Both are filled in this one loop, so they cannot get out of step.
    FProviderKeys.push_back(Pr.Key);
    Providers << Q(Pr.Name);
  }
  FOAuthProv = Combo(P, TR("Aanbieder"), Providers, "FOAuthProv");
  FOAuthProv->OnChange = [this](QObject* S) { AuthKindChange(); (void)S; };
  // Fetches the row that Combo has just added as the page's last item, so nothing may be added to
  // P in between. The cast holds because LabelRow adds a QHBoxLayout. The password rows are
  // fetched in the same way.
  FProvRow = static_cast<QHBoxLayout*>(P->itemAt(P->count() - 1)->layout());
  FEdInUser = Field(P, TR("Gebruikersnaam"), "FEdInUser");
  FEdInPass = Field(P, TR("Wachtwoord"), "FEdInPass");
  FEdInPass->Edit()->setEchoMode(QLineEdit::Password);
  FPassRow = static_cast<QHBoxLayout*>(P->itemAt(P->count() - 1)->layout());
  FSignInRow = LabelRow(P, "");
  FBtnSignIn = NewButton(FSignInRow, TR("Aanmelden…"), "🔑", fbAccent, [this](QObject*) { SignInClick(); }, RowH);
  MinWidthFor(FBtnSignIn, 8);
  FBtnSignIn->setObjectName("FBtnSignIn");
  FBtnSignInCancel =
      NewButton(FSignInRow, TR("Annuleren"), "", fbNormal, [this](QObject*) { SignInCancelClick(); }, RowH);
  MinWidthFor(FBtnSignInCancel, 8);
  FBtnSignInCancel->setObjectName("FBtnSignInCancel");
  FSignInLbl = NewNote(FSignInRow, "", crSubtext);
  FSignInLbl->setObjectName("FSignInLbl");
  // The Ignored policy keeps a long status text from widening the window. The stretch set below
  // gives the label the rest of the row, and it finds the label by its being the last item.
  FSignInLbl->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  FSignInRow->setStretch(FSignInRow->count() - 1, 1);
  FNoClientLbl = Note(P, "");
  FNoClientLbl->setObjectName("FNoClientLbl");
  P->addSpacing(4);
  FSwPopLeave = Switch(P, TR("POP3: kopie op de server laten staan"), "FSwPopLeave");
  Note(P, TR("Tip: Gmail, Outlook en Yahoo vereisen een app-wachtwoord als tweestapsverificatie aan staat."));
  // Connected once the fields of this page exist. SecChange also serves the security combo of the
  // outgoing page, so it is passed the sender to tell them apart.
  FInProto->OnChange = [this](QObject* S) { SecChange(S); };
  FInSec->OnChange = [this](QObject* S) { SecChange(S); };
}

void TAccountsForm::BuildOutgoingPage(QBoxLayout* P) {
  FEdSmtpHost = Field(P, TR("SMTP-server"), "FEdSmtpHost");
  FSmtpSec = Combo(P, TR("Beveiliging"), {Q(TR("Geen")), "SSL/TLS", "STARTTLS"}, "FSmtpSec");
  FSmtpSec->OnChange = [this](QObject* S) { SecChange(S); };
  FEdSmtpPort = Field(P, TR("Poort"), "FEdSmtpPort", true);
  FSwSmtpAuth = Switch(P, TR("Server vereist aanmelding"), "FSwSmtpAuth");
  FEdSmtpUser = Field(P, TR("Gebruikersnaam"), "FEdSmtpUser");
  FEdSmtpPass = Field(P, TR("Wachtwoord"), "FEdSmtpPass");
  FEdSmtpPass->Edit()->setEchoMode(QLineEdit::Password);
  FSmtpPassRow = static_cast<QHBoxLayout*>(P->itemAt(P->count() - 1)->layout());
  FSmtpSameLbl = Note(P, TR("Laat leeg om dezelfde gegevens als de inkomende server te gebruiken."));
  FSmtpOAuthLbl = Note(P, TR("Uitgaand gebruikt dezelfde aanmelding als inkomend (OAuth)."));
  FSmtpOAuthLbl->setObjectName("FSmtpOAuthLbl");
  FSwSaveSent = Switch(P, TR("Kopie van verzonden berichten op de IMAP-server bewaren"), "FSwSaveSent");
  // Connected last because EnableProtocolControls reaches the user, password and save-sent
  // controls created above.
  FSwSmtpAuth->OnChange = [this](QObject*) { EnableProtocolControls(); };
}

void TAccountsForm::BuildSignaturePage(QBoxLayout* P) {
  // Replaces the RowGap that BuildUI gave this page's layout, for this page only.
  P->setSpacing(8);
  Note(P, TR("Deze tekst wordt onder nieuwe berichten (en eventueel antwoorden) geplaatst."));
  FSig = new QPlainTextEdit(P->parentWidget());
  FSig->setObjectName("FSig");
  FSig->setMinimumSize(FontScaled(FieldW), FontScaled(90));  // grows with the window
  // "Consolas" where it is installed, else the system's fixed-width font.
  QFont Mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  if (QFontDatabase::hasFamily("Consolas")) Mono.setFamily("Consolas");
  Mono.setPointSize(Settings->FontSize);
  FSig->setFont(Mono);
  FSig->setAccessibleName(Q(TR("Handtekening")));
  P->addWidget(FSig, 1);
  Note(P, TR("Afbeelding onder de handtekening (bv. logo of reclamebanner – PNG, JPG of GIF):"));

  auto* Pick = new QHBoxLayout();
  Pick->setSpacing(8);
  P->addLayout(Pick);
  TFlatButton* Choose = NewButton(Pick, TR("Afbeelding kiezen…"), "🖼", fbNormal, [this](QObject*) { SigImgClick(); }, RowH);
  MinWidthFor(Choose, 8);
  Choose->setObjectName("FBtnSigImg");
  TFlatButton* Clear = NewButton(Pick, TR("Verwijderen"), "✕", fbNormal, [this](QObject*) { SigImgClearClick(); }, RowH);
  MinWidthFor(Clear, 8);
  Clear->setObjectName("FBtnSigImgClear");
  Pick->addSpacing(6);
  FSigImgLbl = NewLabel(Pick, "", crSubtext);
  FSigImgLbl->setObjectName("FSigImgLbl");
  FSigImgLbl->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
  FSigImgLbl->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  Pick->setStretch(Pick->count() - 1, 1);

  FSigPreview = new QLabel(P->parentWidget());
  FSigPreview->setObjectName("FSigPreview");
  FSigPreview->setFixedHeight(FontScaled(SigPreviewH));
  FSigPreview->setMinimumWidth(FontScaled(FieldW) / 2);
  // With Ignored the picture's width does not count in the layout, so the preview follows the
  // window and not the other way round. Otherwise a wide picture could push the window wider.
  FSigPreview->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  FSigPreview->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  // Lets eventFilter call FitSigPreview whenever the label's size changes.
  FSigPreview->installEventFilter(this);
  P->addWidget(FSigPreview);
  P->addSpacing(6);
  FEdSigLink = Field(P, TR("Link bij klikken"), "FEdSigLink");
  FEdSigLink->SetPlaceholder("https://www.example.com  " + TR("(optioneel)"));
}

void TAccountsForm::BuildFoldersPage(QBoxLayout* P) {
  // Two halves of one explanation: one note, so it wraps as a single paragraph.
  Note(P, TR("Normaal worden de speciale mappen automatisch herkend. Vul hier het exacte") + " " +
              TR("IMAP-pad in als je server afwijkende namen gebruikt (bv. \"INBOX.Sent\")."));
  P->addSpacing(6);
  FEdSent = Field(P, TR("Map Verzonden"), "FEdSent");
  FEdDrafts = Field(P, TR("Map Concepten"), "FEdDrafts");
  FEdTrash = Field(P, TR("Map Prullenbak"), "FEdTrash");
}

// Keeps one tab down and shows the page with the same index: ShowTab(2) presses the third tab and
// shows the outgoing page. The cast relies on the QStackedLayout that BuildUI installs on
// FPageArea.
void TAccountsForm::ShowTab(int I) {
  for (int K = 0; K < 5; ++K) FTabs[K]->SetDown(K == I);
  static_cast<QStackedLayout*>(FPageArea->layout())->setCurrentIndex(I);
}

void TAccountsForm::TabClick(QObject* Sender) { ShowTab(ItemId(Sender)); }

// Rebuilds the rows in the order of FAccs, as the delegate requires, and makes FCur current again
// if it is still in range. FLoading covers clear() too, since that also changes the current row.
// The flag is simply lowered at the end, not restored, so a call from inside another loading
// section would end that section early.
void TAccountsForm::FillList() {
  FLoading = true;
  FList->clear();
  for (size_t I = 0; I < FAccs.size(); ++I) {
    auto* Item = new QListWidgetItem(FList);
    Item->setText(Q(RowText(FAccs[I])));  // for screen readers
  }
  if (FCur >= 0 && FCur < (int)FAccs.size()) FList->setCurrentRow(FCur);
  FLoading = false;
}

void TAccountsForm::SelectAccount(int32_t I) {
  FCur = I;
  FLoading = true;
  FList->setCurrentRow(I);
  FLoading = false;
  LoadCurrent();
}

// Derives the enabled state from FCur, FTesting and FSignIn, so call it again after any of them
// changes. The page area stays enabled during a sign-in, because the button that cancels it is on
// the incoming page.
void TAccountsForm::EnablePages() {
  const bool Any = FCur >= 0;
  const bool Busy = FSignIn != nullptr;  // the account list and the record stay as the sign-in found them
  FPageArea->setEnabled(Any);
  FBtnTest->setEnabled(Any && !FTesting && !Busy);
  FBtnDel->setEnabled(Any && !Busy);
  FBtnSave->setEnabled(!Busy);
  FList->setEnabled(!Busy);
}

// Leaving copies on the server applies to POP3 only and saving sent mail there to IMAP only, so
// one of the two switches is enabled at a time. EnableAuthControls runs last, so its settings win
// for any control both methods touch.
void TAccountsForm::EnableProtocolControls() {
  const bool Pop = FInProto->ItemIndex() == ipPOP3;
  FSwPopLeave->setEnabled(Pop);
  FSwSaveSent->setEnabled(!Pop);
  FEdSmtpUser->setEnabled(FSwSmtpAuth->Checked());
  FEdSmtpPass->setEnabled(FSwSmtpAuth->Checked());
  EnableAuthControls();
}

void TAccountsForm::SetResult(const std::string& Text, TColor Color) {
  QPalette Pal = FTestLbl->palette();
  // WindowText is the palette role a QLabel draws its text with. The colour is set before the
  // text, so a new result does not appear in the old one's colour.
  Pal.setColor(QPalette::WindowText, ToQColor(Color));
  FTestLbl->setPalette(Pal);
  FTestLbl->setText(Q(Text));
}

// Only watches: each event still goes to the base class, so the edit and the preview handle it as
// usual. The null checks matter during building, when events can arrive before both widgets exist.
bool TAccountsForm::eventFilter(QObject* O, QEvent* E) {
  if (FEdEmail && O == FEdEmail->Edit() && E->type() == QEvent::FocusOut) EmailExit();
  if (FSigPreview && O == FSigPreview && E->type() == QEvent::Resize) FitSigPreview();
  return QDialog::eventFilter(O, E);
}

// With AddNew, or when there are no accounts yet, the dialog opens on a new account, because
// AddClick runs before it is shown. exec() blocks until the dialog closes, and AccountsChanged is
// read while F still exists.
bool ShowAccounts(bool AddNew) {
  TAccountsForm F(MainForm);
  if (AddNew || F.Accounts().empty()) F.AddClick();
  F.exec();
  return F.AccountsChanged;
}
