// uAddressBook.cpp — the address book dialog: contact rows, search as you type, editing and picking.
#include "uAddressBook.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTimer>

#include "uDB.h"
#include "uLang.h"
#include "uMain.h"
#include "uMime.h"
#include "uSettings.h"
#include "uTheme.h"

namespace {

constexpr int FormW = 760, FormH = 640, BandH = 112, RowH = 56, CountColW = 134;
constexpr int SearchDelayMs = 250;

QString Q(const std::string& S) { return QString::fromStdString(S); }

}  // namespace

// The rows shown: a view onto the form's FContacts, so a large address book is not copied into items.
class TContactListModel : public QAbstractListModel {
public:
  TContactListModel(QObject* Parent, const TContactArray& Contacts) : QAbstractListModel(Parent), FContacts(Contacts) {}
  int rowCount(const QModelIndex& Parent) const override { return Parent.isValid() ? 0 : (int)FContacts.size(); }
  QVariant data(const QModelIndex& Index, int Role) const override {
    if (Role != Qt::DisplayRole && Role != Qt::AccessibleTextRole) return {};
    const TContact& C = FContacts[Index.row()];
    return Q(FormatAddr(C.Name, C.Email));
  }
  void Reset(const std::function<void()>& Change) {
    beginResetModel();
    Change();
    endResetModel();
  }

private:
  const TContactArray& FContacts;
};

namespace {

class TContactRowDelegate : public QStyledItemDelegate {
public:
  TContactRowDelegate(QObject* Parent, const TContactArray& Contacts) : QStyledItemDelegate(Parent), FContacts(Contacts) {}

  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {300, RowH}; }

  void paint(QPainter* P, const QStyleOptionViewItem& Opt, const QModelIndex& Index) const override {
    if (Index.row() < 0 || Index.row() >= (int)FContacts.size()) return;
    const TContact& C = FContacts[Index.row()];
    const TThemeColors& Col = Settings->Colors;
    const QRect R = Opt.rect;
    const bool Sel = Opt.state & QStyle::State_Selected;
    P->save();
    P->setRenderHint(QPainter::Antialiasing);
    P->fillRect(R, ToQColor(Sel ? Col.Selection : Col.ListBack));
    P->setFont(GlyphFont(Settings->FontSize + 2));
    P->setPen(ToQColor(Sel ? Col.Accent : Col.SubText));
    DrawTextIn(*P, QRect(R.left() + 12, R.top(), 24, R.height()), Sel ? "☑" : "☐", taCenter, false, true);
    const QRect Av(R.left() + 44, R.top() + (R.height() - 36) / 2, 36, 36);
    P->setFont(UiFont());
    DrawAvatar(*P, Av, Q(Initials(C.Name, C.Email)), AvatarColor(C.Email));

    QFont Small = UiFont(std::string(), Settings->FontSize - 1);
    const std::string Uses = C.UseCount >= 1 ? Format(TR("%d× gemaild"), {C.UseCount}) : TR("van ontvangen mail");
    // The column widens for a longer translation; name and address take what is left.
    const int ColW = std::max(CountColW, QFontMetrics(Small).horizontalAdvance(Q(Uses)) + 4);
    const int TextX = Av.right() + 14;
    const int TextR = R.right() - ColW - 20;
    QFont F = UiFont();
    F.setBold(true);
    P->setFont(F);
    P->setPen(ToQColor(Col.Text));
    DrawTextIn(*P, QRect(TextX, R.top() + 8, TextR - TextX, 20), Q(C.Name.empty() ? C.Email : C.Name), taLeftJustify,
               true, true);
    F.setBold(false);
    P->setFont(F);
    P->setPen(ToQColor(Col.SubText));
    DrawTextIn(*P, QRect(TextX, R.top() + 28, TextR - TextX, 20), Q(C.Email), taLeftJustify, true, true);
    P->setFont(Small);
    DrawTextIn(*P, QRect(R.right() - ColW - 12, R.top(), ColW, R.height()), Q(Uses), taRightJustify, true, true);
    P->setPen(ToQColor(Blend(Col.ListBack, Col.Border, 60)));
    P->drawLine(Av.left(), R.bottom(), R.right(), R.bottom());
    P->restore();
  }

private:
  const TContactArray& FContacts;
};

}  // namespace

TAddressBookForm::TAddressBookForm(QWidget* Owner, bool PickMode) : QDialog(Owner), FPickMode(PickMode) {
  setObjectName("AddressBookForm");
  setWindowTitle(Q(PickMode ? TR("Adresboek – ontvangers kiezen") : TR("Adresboek")));
  resize(FormW, FormH);
  setMinimumSize(600, 420);
  setFont(UiFont(Settings->FontName, Settings->FontSize));
  BuildTop();
  BuildBottom();

  FModel = new TContactListModel(this, FContacts);
  FList = new QListView(this);
  FList->setObjectName("FList");
  SetAlign(FList, alClient);
  FList->setModel(FModel);
  FList->setItemDelegate(new TContactRowDelegate(FList, FContacts));
  FList->setUniformItemSizes(true);
  FList->setSelectionMode(QAbstractItemView::ExtendedSelection);
  FList->setFrameShape(QFrame::NoFrame);
  FList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  FList->installEventFilter(this);
  connect(FList, &QListView::doubleClicked, this, [this] { ListDblClick(); });
  connect(FList->selectionModel(), &QItemSelectionModel::selectionChanged, FList->viewport(),
          [this] { FList->viewport()->update(); });

  FSearchTimer = new QTimer(this);
  FSearchTimer->setSingleShot(true);
  FSearchTimer->setInterval(SearchDelayMs);
  connect(FSearchTimer, &QTimer::timeout, this, [this] { SearchTimerTick(); });

  ThemeForm(this);
  QPalette Pal = FList->palette();
  Pal.setColor(QPalette::Base, ToQColor(Settings->Colors.ListBack));
  FList->setPalette(Pal);
  if (MainForm) move(MainForm->geometry().center() - rect().center());
  Reload();
}

TAddressBookForm::~TAddressBookForm() = default;

void TAddressBookForm::BuildTop() {
  TPanel* Top = NewPanel(this, alTop, BandH, crBackground);
  QLabel* Title = NewTitleLabel(Top, TR("📇  Adresboek"), 20, 12, crBackground, 5);
  FCountLbl = NewLabel(Top, "", 20, Title->geometry().bottom() + 2, crSubtext);
  FCountLbl->setObjectName("FCountLbl");
  FCountLbl->setFixedWidth(400);
  FSearch = new TInputBox(Top);
  FSearch->setObjectName("FSearch");
  FSearch->SetLeftGlyph("🔍");
  FSearch->SetPlaceholder(TR("Zoek op naam of adres…"));
  FSearch->setGeometry(20, BandH - 34 - 10, 300, 34);
  FSearch->Relayout();
  connect(FSearch->Edit(), &QLineEdit::textChanged, this, [this] { SearchChange(); });
  FSearch->Edit()->installEventFilter(this);

  // The buttons, right-aligned on the search box's line.
  struct TBtn {
    std::string Cap;
    const char* Glyph;
    std::function<void()> Fn;
    const char* Name;
    std::string Hint;
  };
  const TBtn Btns[] = {
      {TR("Nieuw"), "+", [this] { NewClick(); }, "FBtnNew", ""},
      {TR("Bewerken"), "✎", [this] { EditClick(); }, "FBtnEdit", ""},
      {"", "🗑", [this] { DelClick(); }, "FBtnDel", TR("Geselecteerde contacten verwijderen")},
      {TR("Importeren"), "⇩", [this] { ImportClick(); }, "FBtnImport", TR("Adressen verzamelen uit alle opgeslagen mails")},
  };
  std::vector<TFlatButton*> Made;
  for (const auto& B : Btns) {
    auto Fn = B.Fn;
    TFlatButton* W = NewButton(Top, B.Cap, B.Glyph, fbNormal, [Fn](QObject*) { Fn(); }, 0, BandH - 34 - 10, 0, 34);
    W->FitWidth(B.Cap.empty() ? 0 : 8);
    W->setObjectName(B.Name);
    if (!B.Hint.empty()) W->SetHint(B.Hint);
    Made.push_back(W);
  }
  int X = FormW - 20;
  for (auto It = Made.rbegin(); It != Made.rend(); ++It) {
    X -= (*It)->width();
    (*It)->move(X, BandH - 34 - 10);
    X -= 8;
  }
}

void TAddressBookForm::BuildBottom() {
  TPanel* Bottom = NewPanel(this, alBottom, BandH, crBackground);
  if (FPickMode) {
    QLabel* L = NewLabel(Bottom, TR("Selecteer één of meer contacten (Ctrl/Shift+klik) en voeg ze toe aan:"), 20, 12,
                         crSubtext);
    L->setFixedWidth(FormW - 40);
    int X = 20;
    const char* const Caps[3] = {"Aan", "CC", "BCC"};
    for (int I = 0; I < 3; ++I) {
      TFlatButton* B = NewButton(Bottom, TR(Caps[I]), "→", fbNormal, [this, I](QObject*) { AddToClick(I + 1); }, X,
                                 38, 0, 34);
      B->FitWidth(12);
      SetItemId(B, I + 1);
      B->setObjectName(QString("FBtnAddTo%1").arg(I + 1));
      X = B->geometry().right() + 8;
    }
    TFlatButton* Ok = NewButton(Bottom, TR("Toevoegen"), "✓", fbAccent, [this](QObject*) { OKClick(); }, 0, 38, 0, 34);
    Ok->FitWidth(16);
    Ok->move(FormW - 20 - Ok->width(), 38);
    Ok->setObjectName("FBtnOK");
    TFlatButton* Cancel = NewButton(Bottom, TR("Annuleren"), "", fbNormal, [this](QObject*) { CancelClick(); }, 0, 38,
                                    0, 34);
    Cancel->FitWidth(16);
    Cancel->move(Ok->x() - 8 - Cancel->width(), 38);
    Cancel->setObjectName("FBtnCancel");
    FPickLbl = NewLabel(Bottom, "", 20, 80, crAccent2);
    FPickLbl->setObjectName("FPickLbl");
    FPickLbl->setFixedWidth(FormW - 40);
  } else {
    QLabel* L = NewLabel(Bottom,
                         TR("Dubbelklik om te bewerken. Adressen worden automatisch bewaard bij versturen en ontvangen."),
                         20, 0, crSubtext);
    TFlatButton* Close = NewButton(Bottom, TR("Sluiten"), "", fbNormal, [this](QObject*) { CancelClick(); }, 0, 39, 0,
                                   34);
    Close->FitWidth(16);
    Close->move(FormW - 20 - Close->width(), 39);
    Close->setObjectName("FBtnClose");
    L->setWordWrap(true);
    L->setGeometry(20, 20, Close->x() - 40, BandH - 40);
  }
}

void TAddressBookForm::showEvent(QShowEvent* E) {
  QDialog::showEvent(E);
  FSearch->Edit()->setFocus();
}

void TAddressBookForm::Reload() {
  const std::string Search = Trim(FSearch->Text().toStdString());
  FModel->Reset([&] { FContacts = MailDB->GetContacts(Search); });
  const int32_t Rows = (int32_t)FContacts.size();
  FCountLbl->setText(Q(Search.empty() ? Format(TR("%d contacten"), {Rows})
                                      : Format(TR("%d gevonden van %d contacten"), {Rows, MailDB->ContactCount()})));
}

void TAddressBookForm::SearchChange() { FSearchTimer->start(); }

void TAddressBookForm::SearchTimerTick() {
  FSearchTimer->stop();
  Reload();
}

std::vector<int> TAddressBookForm::SelectedRows() const {
  std::vector<int> Rows;
  for (const QModelIndex& I : FList->selectionModel()->selectedRows()) Rows.push_back(I.row());
  std::sort(Rows.begin(), Rows.end());
  return Rows;
}

void TAddressBookForm::AddSelected(std::vector<std::string>& L) {
  for (int Row : SelectedRows()) {
    const std::string E = FormatAddr(FContacts[Row].Name, FContacts[Row].Email);
    if (std::find(L.begin(), L.end(), E) == L.end()) L.push_back(E);
  }
  FList->clearSelection();
  FList->viewport()->update();
  UpdatePickLbl();
}

void TAddressBookForm::UpdatePickLbl() {
  if (FPickLbl) FPickLbl->setText(Q(PickLabelText(FTo, FCc, FBcc)));
}

void TAddressBookForm::AddToClick(int Target) {
  AddSelected(Target == 2 ? FCc : Target == 3 ? FBcc : FTo);
}

void TAddressBookForm::ListDblClick() {
  if (FPickMode) {
    AddSelected(FTo);
    OKClick();
  } else {
    EditClick();
  }
}

bool TAddressBookForm::eventFilter(QObject* O, QEvent* E) {
  // Enter adds from the list and from the search box; Delete in the search box stays an edit key.
  if ((O == FList || O == FSearch->Edit()) && E->type() == QEvent::KeyPress) {
    const int Key = static_cast<QKeyEvent*>(E)->key();
    if (FPickMode && (Key == Qt::Key_Return || Key == Qt::Key_Enter)) {
      AddSelected(FTo);
      return true;
    }
    if (!FPickMode && O == FList && Key == Qt::Key_Delete) {
      DelClick();
      return true;
    }
  }
  return QDialog::eventFilter(O, E);
}

bool TAddressBookForm::AskContact(const std::string& Title, std::string& Name, std::string& Email) {
  bool Ok = false;
  const QString N = QInputDialog::getText(this, Q(Title), Q(TR("Naam:")), QLineEdit::Normal, Q(Name), &Ok);
  if (!Ok) return false;
  const QString A = QInputDialog::getText(this, Q(Title), Q(TR("E-mailadres:")), QLineEdit::Normal, Q(Email), &Ok);
  if (!Ok) return false;
  Name = Trim(N.toStdString());
  Email = Trim(A.toStdString());
  return true;
}

void TAddressBookForm::StoreContact(int32_t ID, const std::string& Name, const std::string& Email) {
  try {
    MailDB->SaveContact(ID, Name, Email);
  } catch (const std::exception& E) {  // another contact already has this address
    QMessageBox::warning(this, Q(TR("Adresboek")), Q(TR("Het contact kon niet worden opgeslagen:")) + "\n" + E.what());
  }
  Reload();
}

void TAddressBookForm::NewClick() {
  std::string Name, Email;
  if (!AskContact(TR("Nieuw contact"), Name, Email)) return;
  if (!PlausibleContactAddress(Email)) {
    QMessageBox::warning(this, Q(TR("Ongeldig adres")), Q(TR("Dat lijkt geen geldig e-mailadres.")));
    return;
  }
  StoreContact(0, Name, Email);
}

void TAddressBookForm::EditClick() {
  const QModelIndex I = FList->currentIndex();
  if (!I.isValid() || I.row() >= (int)FContacts.size()) return;
  const TContact C = FContacts[I.row()];
  std::string Name = C.Name, Email = C.Email;
  if (!AskContact(TR("Contact bewerken"), Name, Email)) return;
  if (PlausibleContactAddress(Email)) StoreContact(C.ID, Name, Email);
}

void TAddressBookForm::DelClick() {
  const std::vector<int> Rows = SelectedRows();
  if (Rows.empty()) return;
  if (QMessageBox::question(this, Q(TR("Contacten verwijderen")),
                            Q(Format(TR("%d contact(en) uit het adresboek verwijderen?"), {(int32_t)Rows.size()})),
                            QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
    return;
  std::vector<int32_t> Ids;
  for (int R : Rows) Ids.push_back(FContacts[R].ID);
  for (int32_t Id : Ids) MailDB->DeleteContact(Id);
  Reload();
}

void TAddressBookForm::ImportClick() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  int32_t N = 0;
  std::string Error;
  try {
    N = MailDB->ImportContactsFromMail();
  } catch (const std::exception& E) {
    Error = E.what();
  }
  QApplication::restoreOverrideCursor();
  if (!Error.empty()) {
    QMessageBox::warning(this, Q(TR("Importeren")), Q(Error));
    return;
  }
  Reload();
  QMessageBox::information(this, Q(TR("Importeren")),
                           Q(Format(TR("%d nieuw(e) adres(sen) toegevoegd aan het adresboek."), {N})));
}

void TAddressBookForm::OKClick() {
  if (FTo.empty() && FCc.empty() && FBcc.empty() && !SelectedRows().empty()) AddSelected(FTo);
  accept();
}

void TAddressBookForm::CancelClick() { reject(); }

void ShowAddressBook() {
  TAddressBookForm F(MainForm, false);
  F.exec();
}

bool PickAddresses(std::string& Tos, std::string& Ccs, std::string& Bccs) {
  TAddressBookForm F(MainForm, true);
  if (F.exec() != QDialog::Accepted) return false;
  Tos = AppendAddrs(Tos, F.FTo);
  Ccs = AppendAddrs(Ccs, F.FCc);
  Bccs = AppendAddrs(Bccs, F.FBcc);
  return true;
}
