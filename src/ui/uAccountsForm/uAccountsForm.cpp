// uAccountsForm.cpp — the accounts dialog's window: sidebar with the account list, tab strip, pages
// and the bottom bar.
#include "uAccountsForm.h"

#include <QApplication>
#include <QEvent>
#include <QFontDatabase>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStyledItemDelegate>

#include "uDB.h"
#include "uLang.h"
#include "uMain.h"
#include "uSettings.h"
#include "uTheme.h"

namespace {

constexpr int FormW = 960, FormH = 660;
constexpr int SidebarW = 270;
constexpr int LabelX = 30, BoxX = 220, RowH = 34;
constexpr int TabBarH = 56, BottomBarH = 68;

QString Q(const std::string& S) { return QString::fromStdString(S); }

// Account rows: avatar in the account colour, name (or "(nieuw account)") bold, address and protocol.
class TAccountRowDelegate : public QStyledItemDelegate {
public:
  TAccountRowDelegate(QObject* Parent, const TAccountArray& Accs) : QStyledItemDelegate(Parent), FAccs(Accs) {}

  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {200, 58}; }

  void paint(QPainter* P, const QStyleOptionViewItem& Opt, const QModelIndex& Index) const override {
    const int Row = Index.row();
    if (Row < 0 || Row >= (int)FAccs.size()) return;
    const TAccount& A = FAccs[Row];
    const TThemeColors& C = Settings->Colors;
    const QRect R = Opt.rect;
    P->save();
    P->setRenderHint(QPainter::Antialiasing);
    P->fillRect(R, ToQColor(C.Sidebar));
    if (Opt.state & QStyle::State_Selected) FillRound(*P, R.adjusted(4, 2, -4, -2), 10, C.Selection, clNone);
    DrawAvatar(*P, QRect(R.left() + 12, R.top() + 12, 34, 34), Q(Initials(A.Name, A.Email)), A.Color);
    QFont F = UiFont();
    F.setBold(true);
    P->setFont(F);
    P->setPen(ToQColor(C.Text));
    std::string Title = A.Name.empty() ? TR("(nieuw account)") : A.Name;
    if (!A.Enabled) Title += TR("  (uit)");
    const int TextX = R.left() + 56;
    DrawTextIn(*P, QRect(TextX, R.top() + 8, R.right() - TextX - 8, 22), Q(Title), taLeftJustify, true, true);
    F.setBold(false);
    P->setFont(F);
    P->setPen(ToQColor(C.SubText));
    // A long address is shortened so the protocol stays readable.
    const QRect SubR(TextX, R.top() + 30, R.right() - TextX - 8, 20);
    const QString Proto = A.InProto == ipPOP3 ? "POP3" : "IMAP";
    const QString Tail = A.Email.empty() ? Proto : QString::fromUtf8("  ·  ") + Proto;
    const QFontMetrics FM(F);
    const QString Addr = FM.elidedText(Q(A.Email), Qt::ElideRight, SubR.width() - FM.horizontalAdvance(Tail));
    DrawTextIn(*P, SubR, Addr + Tail, taLeftJustify, true, true);
    P->restore();
  }

private:
  const TAccountArray& FAccs;
};

void SetSidebarColours(QListWidget* L) {
  QPalette Pal = L->palette();
  Pal.setColor(QPalette::Base, ToQColor(Settings->Colors.Sidebar));
  Pal.setColor(QPalette::Text, ToQColor(Settings->Colors.Text));
  L->setPalette(Pal);
  L->viewport()->setPalette(Pal);
}

}  // namespace

TAccountsForm::TAccountsForm(QWidget* Parent) : QDialog(Parent) {
  setObjectName("AccountsForm");
  setWindowTitle(Q(TR("Accounts beheren")));
  setFixedSize(FormW, FormH);
  setFont(UiFont(Settings->FontName, Settings->FontSize));
  BuildUI();
  ThemeForm(this);
  SetSidebarColours(FList);
  if (MainForm) move(MainForm->geometry().center() - rect().center());

  FAccs = MailDB->LoadAccounts(false);
  FillList();
  if (!FAccs.empty()) SelectAccount(0);
  EnablePages();
  ShowTab(0);
}

TAccountsForm::~TAccountsForm() = default;

void TAccountsForm::BuildUI() {
  BuildSidebar();
  TPanel* Right = NewPanel(this, alClient, 0, crBackground);
  TPanel* TabBar = NewPanel(Right, alTop, TabBarH, crBackground);
  static const char* const Glyphs[5] = {"👤", "📥", "📤", "🖊", "📁"};
  static const char* const Captions[5] = {"Algemeen", "Inkomend", "Uitgaand", "Handtekening", "Mappen"};
  int X = 16;
  for (int I = 0; I < 5; ++I) {
    FTabs[I] = NewButton(TabBar, TR(Captions[I]), Glyphs[I], fbTab, [this](QObject* S) { TabClick(S); }, X, 10,
                         0, 40);
    FTabs[I]->FitWidth(8);
    FTabs[I]->setObjectName(QString("FTab%1").arg(I));
    SetItemId(FTabs[I], I);
    X += FTabs[I]->width() + 4;
  }
  BuildBottomBar(Right);
  FPageArea = NewPanel(Right, alClient, 0, crBackground);
  for (int I = 0; I < 5; ++I) {
    FPages[I] = NewPanel(FPageArea, alClient, 0, crBackground);
    FPages[I]->setObjectName(QString("FPage%1").arg(I));
  }
  BuildGeneralPage(FPages[0]);
  BuildIncomingPage(FPages[1]);
  BuildOutgoingPage(FPages[2]);
  BuildSignaturePage(FPages[3]);
  BuildFoldersPage(FPages[4]);
}

void TAccountsForm::BuildSidebar() {
  TPanel* Side = NewPanel(this, alLeft, SidebarW, crSidebar);
  QLabel* Title = NewTitleLabel(Side, TR("Accounts"), 20, 18, crSidebar, 5);
  QLabel* Sub = NewLabel(Side, TR("Al je e-mailadressen op één plek"), 20, 18 + Title->height() + 4, crSubtext);
  Sub->setFixedWidth(SidebarW - 32);
  Sub->setWordWrap(true);
  Sub->adjustSize();

  const int ListTop = Sub->geometry().bottom() + 14;
  constexpr int ButtonsH = 2 * 36 + 8 + 16;
  FList = new QListWidget(Side);
  FList->setObjectName("FList");
  FList->setGeometry(10, ListTop, SidebarW - 20, FormH - ListTop - ButtonsH - 10);
  FList->setFrameShape(QFrame::NoFrame);
  FList->setItemDelegate(new TAccountRowDelegate(FList, FAccs));
  FList->setUniformItemSizes(true);
  FList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  connect(FList, &QListWidget::currentRowChanged, this, [this] { ListSelect(); });

  const int BtnY = FormH - ButtonsH;
  TFlatButton* Add =
      NewButton(Side, TR("Account toevoegen"), "+", fbAccent, [this](QObject*) { AddClick(); }, 12, BtnY, SidebarW - 24, 36);
  Add->setObjectName("FBtnAdd");
  FBtnDel = NewButton(Side, TR("Verwijderen"), "🗑", fbDanger, [this](QObject*) { DelClick(); }, 12, BtnY + 44,
                      SidebarW - 24, 36);
  FBtnDel->setObjectName("FBtnDel");
}

void TAccountsForm::BuildBottomBar(QWidget* Right) {
  TPanel* Bar = NewPanel(Right, alBottom, BottomBarH, crBackground);
  const int W = FormW - SidebarW;
  FBtnTest = NewButton(Bar, TR("Verbinding testen"), "⚡", fbNormal, [this](QObject*) { TestClick(); }, 16, 16, 0, 36);
  FBtnTest->FitWidth(8);
  FBtnTest->setObjectName("FBtnTest");
  TFlatButton* Close = NewButton(Bar, TR("Sluiten"), "", fbNormal, [this](QObject*) { CloseClick(); }, 0, 16, 0, 36);
  Close->FitWidth(16);
  Close->move(W - 16 - Close->width(), 16);
  Close->setObjectName("FBtnClose");
  FBtnSave = NewButton(Bar, TR("Opslaan"), "✓", fbAccent, [this](QObject*) { SaveClick(); }, 0, 16, 0, 36);
  FBtnSave->FitWidth(16);
  FBtnSave->move(Close->x() - 8 - FBtnSave->width(), 16);
  FBtnSave->setObjectName("FBtnSave");
  const int LblX = FBtnTest->geometry().right() + 12;
  FTestLbl = NewLabel(Bar, "", LblX, 6, crKeep);
  FTestLbl->setObjectName("FTestLbl");
  FTestLbl->setGeometry(LblX, 6, FBtnSave->x() - 12 - LblX, BottomBarH - 12);
  FTestLbl->setWordWrap(true);
  FTestLbl->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
}

TInputBox* TAccountsForm::Field(QWidget* Page, const std::string& Caption, int Y, const char* Name, int Width) {
  QLabel* L = NewLabel(Page, Caption, LabelX, Y, crBackground);
  L->setGeometry(LabelX, Y, BoxX - LabelX - 8, RowH);
  L->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
  auto* B = new TInputBox(Page);
  B->setGeometry(BoxX, Y, Width, RowH);
  B->setObjectName(Name);
  B->Edit()->setAccessibleName(QString::fromStdString(Caption));
  L->setBuddy(B->Edit());
  return B;
}

TFlatCombo* TAccountsForm::Combo(QWidget* Page, const std::string& Caption, int Y, const QStringList& Items,
                                 const char* Name) {
  QLabel* L = NewLabel(Page, Caption, LabelX, Y, crBackground);
  L->setGeometry(LabelX, Y, BoxX - LabelX - 8, RowH);
  L->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
  auto* C = new TFlatCombo(Page);
  C->setGeometry(BoxX, Y, 260, RowH);
  C->SetItems(Items);
  C->SetItemIndex(0);
  C->setObjectName(Name);
  C->setAccessibleName(QString::fromStdString(Caption));
  return C;
}

TToggleSwitch* TAccountsForm::Switch(QWidget* Page, const std::string& Caption, int Y, const char* Name) {
  auto* S = new TToggleSwitch(Page);
  S->SetCaption(Caption);
  S->setGeometry(LabelX, Y, 620, 28);
  S->setObjectName(Name);
  return S;
}

QLabel* TAccountsForm::Note(QWidget* Page, const std::string& Text, int Y, int Height) {
  QLabel* L = NewLabel(Page, Text, LabelX, Y, crSubtext);
  L->setGeometry(LabelX, Y, 620, Height);
  L->setWordWrap(true);
  return L;
}

void TAccountsForm::BuildGeneralPage(QWidget* P) {
  QStringList Presets{Q(TR("Handmatig"))};
  for (const auto& Pre : ProviderPresets) Presets << QString::fromUtf8(Pre.Caption);
  FProvider = Combo(P, TR("Snelle instelling"), 16, Presets, "FProvider");
  FProvider->OnChange = [this](QObject*) { ProviderChange(); };
  FEdName = Field(P, TR("Accountnaam"), 60, "FEdName");
  FEdDisplay = Field(P, TR("Je naam"), 104, "FEdDisplay");
  FEdEmail = Field(P, TR("E-mailadres"), 148, "FEdEmail");
  FEdEmail->Edit()->installEventFilter(this);
  FEdReplyTo = Field(P, TR("Antwoordadres"), 192, "FEdReplyTo");
  FEdOrg = Field(P, TR("Organisatie"), 236, "FEdOrg");

  QLabel* L = NewLabel(P, TR("Accountkleur"), LabelX, 280, crBackground);
  L->setGeometry(LabelX, 280, BoxX - LabelX - 8, RowH);
  L->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
  FBtnColor = NewButton(P, "", "", fbSwatch, [this](QObject*) { ColorClick(); }, BoxX, 280, 64, RowH);
  FBtnColor->setObjectName("FBtnColor");
  FBtnColor->SetHint(TR("Accountkleur"));
  for (int I = 1; I <= 6; ++I) {
    TFlatButton* Sw = NewButton(P, "", "", fbSwatch, [this](QObject* S) { SwatchClick(S); },
                                BoxX + 64 + 12 + (I - 1) * 34, 284, 26, 26);
    Sw->SetSwatchColor(LabelColor(I));
    Sw->setObjectName(QString("FSwatch%1").arg(I));
    Sw->SetHint(TR("Accountkleur"));
  }
  FSwEnabled = Switch(P, TR("Account actief (meenemen bij ophalen)"), 332, "FSwEnabled");
}

void TAccountsForm::BuildIncomingPage(QWidget* P) {
  const QStringList Sec{Q(TR("Geen")), "SSL/TLS", "STARTTLS"};
  FInProto = Combo(P, TR("Protocol"), 16, {Q(TR("IMAP (aanbevolen)")), "POP3"}, "FInProto");
  FEdInHost = Field(P, TR("Server"), 60, "FEdInHost");
  FInSec = Combo(P, TR("Beveiliging"), 104, Sec, "FInSec");
  FEdInPort = Field(P, TR("Poort"), 148, "FEdInPort", 120);
  FEdInUser = Field(P, TR("Gebruikersnaam"), 192, "FEdInUser");
  FEdInPass = Field(P, TR("Wachtwoord"), 236, "FEdInPass");
  FEdInPass->Edit()->setEchoMode(QLineEdit::Password);
  FSwPopLeave = Switch(P, TR("POP3: kopie op de server laten staan"), 284, "FSwPopLeave");
  Note(P, TR("Tip: Gmail, Outlook en Yahoo vereisen een app-wachtwoord als tweestapsverificatie aan staat."), 326, 44);
  FInProto->OnChange = [this](QObject* S) { SecChange(S); };
  FInSec->OnChange = [this](QObject* S) { SecChange(S); };
}

void TAccountsForm::BuildOutgoingPage(QWidget* P) {
  FEdSmtpHost = Field(P, TR("SMTP-server"), 16, "FEdSmtpHost");
  FSmtpSec = Combo(P, TR("Beveiliging"), 60, {Q(TR("Geen")), "SSL/TLS", "STARTTLS"}, "FSmtpSec");
  FSmtpSec->OnChange = [this](QObject* S) { SecChange(S); };
  FEdSmtpPort = Field(P, TR("Poort"), 104, "FEdSmtpPort", 120);
  FSwSmtpAuth = Switch(P, TR("Server vereist aanmelding"), 150, "FSwSmtpAuth");
  FEdSmtpUser = Field(P, TR("Gebruikersnaam"), 190, "FEdSmtpUser");
  FEdSmtpPass = Field(P, TR("Wachtwoord"), 234, "FEdSmtpPass");
  FEdSmtpPass->Edit()->setEchoMode(QLineEdit::Password);
  Note(P, TR("Laat leeg om dezelfde gegevens als de inkomende server te gebruiken."), 276, 40);
  FSwSaveSent = Switch(P, TR("Kopie van verzonden berichten op de IMAP-server bewaren"), 320, "FSwSaveSent");
  FSwSmtpAuth->OnChange = [this](QObject*) { EnableProtocolControls(); };
}

void TAccountsForm::BuildSignaturePage(QWidget* P) {
  Note(P, TR("Deze tekst wordt onder nieuwe berichten (en eventueel antwoorden) geplaatst."), 12, 22);
  FSig = new QPlainTextEdit(P);
  FSig->setObjectName("FSig");
  FSig->setGeometry(LabelX, 38, 620, 150);
  // "Consolas" where it is installed, else the system's fixed-width font.
  QFont Mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  if (QFontDatabase::hasFamily("Consolas")) Mono.setFamily("Consolas");
  Mono.setPointSize(Settings->FontSize);
  FSig->setFont(Mono);
  FSig->setAccessibleName(Q(TR("Handtekening")));
  Note(P, TR("Afbeelding onder de handtekening (bv. logo of reclamebanner – PNG, JPG of GIF):"), 196, 22);
  TFlatButton* Pick = NewButton(P, TR("Afbeelding kiezen…"), "🖼", fbNormal, [this](QObject*) { SigImgClick(); },
                                LabelX, 222, 0, RowH);
  Pick->FitWidth(8);
  Pick->setObjectName("FBtnSigImg");
  TFlatButton* Clear = NewButton(P, TR("Verwijderen"), "✕", fbNormal, [this](QObject*) { SigImgClearClick(); },
                                 Pick->geometry().right() + 8, 222, 0, RowH);
  Clear->FitWidth(8);
  Clear->setObjectName("FBtnSigImgClear");
  const int LblX = Clear->geometry().right() + 14;
  FSigImgLbl = NewLabel(P, "", LblX, 222, crSubtext);
  FSigImgLbl->setGeometry(LblX, 222, LabelX + 620 - LblX, RowH);
  FSigImgLbl->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
  FSigImgLbl->setObjectName("FSigImgLbl");
  FSigPreview = new QLabel(P);
  FSigPreview->setObjectName("FSigPreview");
  FSigPreview->setGeometry(LabelX, 264, 620, 110);
  FSigPreview->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  FEdSigLink = Field(P, TR("Link bij klikken"), 388, "FEdSigLink");
  FEdSigLink->SetPlaceholder("https://www.example.com  " + TR("(optioneel)"));
}

void TAccountsForm::BuildFoldersPage(QWidget* P) {
  Note(P, TR("Normaal worden de speciale mappen automatisch herkend. Vul hier het exacte"), 12, 22);
  Note(P, TR("IMAP-pad in als je server afwijkende namen gebruikt (bv. \"INBOX.Sent\")."), 34, 22);
  FEdSent = Field(P, TR("Map Verzonden"), 72, "FEdSent");
  FEdDrafts = Field(P, TR("Map Concepten"), 116, "FEdDrafts");
  FEdTrash = Field(P, TR("Map Prullenbak"), 160, "FEdTrash");
}

void TAccountsForm::ShowTab(int I) {
  for (int K = 0; K < 5; ++K) {
    FTabs[K]->SetDown(K == I);
    FPages[K]->setVisible(K == I);
  }
}

void TAccountsForm::TabClick(QObject* Sender) { ShowTab(ItemId(Sender)); }

void TAccountsForm::FillList() {
  FLoading = true;
  FList->clear();
  for (size_t I = 0; I < FAccs.size(); ++I) {
    auto* Item = new QListWidgetItem(FList);
    Item->setText(Q(FAccs[I].Name.empty() ? FAccs[I].Email : FAccs[I].Name));  // for screen readers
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

void TAccountsForm::EnablePages() {
  const bool Any = FCur >= 0;
  FPageArea->setEnabled(Any);
  FBtnTest->setEnabled(Any && !FTesting);
  FBtnDel->setEnabled(Any);
}

void TAccountsForm::EnableProtocolControls() {
  const bool Pop = FInProto->ItemIndex() == ipPOP3;
  FSwPopLeave->setEnabled(Pop);
  FSwSaveSent->setEnabled(!Pop);
  FEdSmtpUser->setEnabled(FSwSmtpAuth->Checked());
  FEdSmtpPass->setEnabled(FSwSmtpAuth->Checked());
}

void TAccountsForm::SetResult(const std::string& Text, TColor Color) {
  QPalette Pal = FTestLbl->palette();
  Pal.setColor(QPalette::WindowText, ToQColor(Color));
  FTestLbl->setPalette(Pal);
  FTestLbl->setText(Q(Text));
}

bool TAccountsForm::eventFilter(QObject* O, QEvent* E) {
  if (FEdEmail && O == FEdEmail->Edit() && E->type() == QEvent::FocusOut) EmailExit();
  return QDialog::eventFilter(O, E);
}

bool ShowAccounts(bool AddNew) {
  TAccountsForm F(MainForm);
  if (AddNew || F.Accounts().empty()) F.AddClick();
  F.exec();
  return F.AccountsChanged;
}
