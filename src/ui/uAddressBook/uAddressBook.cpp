// uAddressBook.cpp — the address book dialog: contact rows, search as you type, editing and picking.
#include "uAddressBook.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QBoxLayout>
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

// The look at the default font; the layouts grow from here with the font and the translations.
constexpr int FormW = 760, FormH = 640, BandH = 112, RowH = 56, AvatarW = 36, CountColW = 134, SearchW = 300;
// The pause after the last keystroke before the database is queried; see SearchChange.
constexpr int SearchDelayMs = 250;

QString Q(const std::string& S) { return QString::fromStdString(S); }

}  // namespace

// The rows shown: a view onto the form's FContacts, so a large address book is not copied into items.
class TContactListModel : public QAbstractListModel {
public:
  // Contacts is kept by reference. It must stay the same vector object for the model's whole life;
  // Reload assigns new contents to it and never has to hand it over again.
  TContactListModel(QObject* Parent, const TContactArray& Contacts) : QAbstractListModel(Parent), FContacts(Contacts) {}
  // A flat list: a valid Parent is a row, and rows have no children.
  int rowCount(const QModelIndex& Parent) const override { return Parent.isValid() ? 0 : (int)FContacts.size(); }
  QVariant data(const QModelIndex& Index, int Role) const override {
    // The row delegate paints straight from the contacts, so this text is not what appears on
    // screen. It serves screen readers and the list's jump-to-row while typing.
    if (Role != Qt::DisplayRole && Role != Qt::AccessibleTextRole) return {};
    const TContact& C = FContacts[Index.row()];
    return Q(FormatAddr(C.Name, C.Email));
  }
  // The contacts may change only inside Change, between the two reset calls. Outside them the view
  // would go on using row numbers of the old contents. A reset also drops the selection and the
  // current row, so callers must read those first.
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

  // The same height for each row, which setUniformItemSizes on the list relies on.
  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {300, FontScaled(RowH)}; }

  void paint(QPainter* P, const QStyleOptionViewItem& Opt, const QModelIndex& Index) const override {
    // A paint for a row that is not in the vector draws nothing rather than reading past its end.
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
    // The box shows the list selection itself; there is no separate checked state to keep in step.
    DrawTextIn(*P, QRect(R.left() + 12, R.top(), 24, R.height()), Sel ? "☑" : "☐", taCenter, false, true);
    const int AvW = FontScaled(AvatarW);
    const QRect Av(R.left() + 44, R.top() + (R.height() - AvW) / 2, AvW, AvW);
    P->setFont(UiFont());
    DrawAvatar(*P, Av, Q(Initials(C.Name, C.Email)), AvatarColor(C.Email));

    QFont Small = UiFont(std::string(), Settings->FontSize - 1);
    const std::string Uses = C.UseCount >= 1 ? Format(TR("%d× gemaild"), {C.UseCount}) : TR("van ontvangen mail");
    // The column widens for a longer translation; name and address take what is left.
    const int ColW = std::max(CountColW, QFontMetrics(Small).horizontalAdvance(Q(Uses)) + 4);
    const int TextX = Av.right() + 14;
    // With an unscaled font and a row 760 wide, the avatar ends at 79, so the text starts at 93
    // and stops at 759 - 134 - 20 = 605. The count column begins at 759 - 134 - 12 = 613, which
    // leaves a gap of 8.
    const int TextR = R.right() - ColW - 20;
    QFont F = UiFont();
    F.setBold(true);
    P->setFont(F);
    P->setPen(ToQColor(Col.Text));
    // Name over address, the pair centred in the row whatever the font's height.
    const int LineH = QFontMetrics(F).height() + 1;
    // In a row 56 high with lines of 18, Top lies (56 - 36) / 2 = 10 below the row's edge.
    const int Top = R.top() + (R.height() - 2 * LineH) / 2;
    // A contact without a name shows its address in bold here and again on the line below, so the
    // rows keep one shape.
    DrawTextIn(*P, QRect(TextX, Top, TextR - TextX, LineH), Q(C.Name.empty() ? C.Email : C.Name), taLeftJustify,
               true, true);
    F.setBold(false);
    P->setFont(F);
    P->setPen(ToQColor(Col.SubText));
    DrawTextIn(*P, QRect(TextX, Top + LineH, TextR - TextX, LineH), Q(C.Email), taLeftJustify, true, true);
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

namespace {

// A wrapping note as high as it needs at its narrowest, MinW: the band around it then keeps one height
// at any width, and what lies below the note stays put when the window widens.
void FixNoteHeight(QLabel* L, int MinW) {
  L->setMinimumWidth(MinW);
  L->setFixedHeight(L->heightForWidth(MinW));
}

QBoxLayout* Box(QBoxLayout::Direction D, int Left, int Top, int Right, int Bottom, int Spacing) {
  auto* L = new QBoxLayout(D);
  L->setContentsMargins(Left, Top, Right, Bottom);
  L->setSpacing(Spacing);
  return L;
}

}  // namespace

// BuildTop must come before Reload, which reads the search box and writes the count label, and the
// model must exist before the list and its selection signals are connected.
TAddressBookForm::TAddressBookForm(QWidget* Owner, bool PickMode) : QDialog(Owner), FPickMode(PickMode) {
  setObjectName("AddressBookForm");
  setWindowTitle(Q(PickMode ? TR("Adresboek – ontvangers kiezen") : TR("Adresboek")));
  setFont(UiFont(Settings->FontName, Settings->FontSize));
  auto* Main = new QVBoxLayout(this);
  Main->setContentsMargins(0, 0, 0, 0);
  Main->setSpacing(0);
  Main->addWidget(BuildTop());

  FModel = new TContactListModel(this, FContacts);
  FList = new QListView(this);
  FList->setObjectName("FList");
  FList->setModel(FModel);
  FList->setItemDelegate(new TContactRowDelegate(FList, FContacts));
  FList->setUniformItemSizes(true);
  FList->setSelectionMode(QAbstractItemView::ExtendedSelection);
  FList->setFrameShape(QFrame::NoFrame);
  FList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  FList->setMinimumHeight(2 * FontScaled(RowH));
  // Lets eventFilter see Enter and Delete before the list handles them itself.
  FList->installEventFilter(this);
  connect(FList, &QListView::doubleClicked, this, [this] { ListDblClick(); });
  // The delegate draws selection as a glyph and as colours, so the whole viewport is repainted
  // when it changes. The viewport is also the connection's context, which ends the connection when
  // the viewport goes.
  connect(FList->selectionModel(), &QItemSelectionModel::selectionChanged, FList->viewport(),
          [this] { FList->viewport()->update(); });
  Main->addWidget(FList, 1);
  Main->addWidget(BuildBottom());

  FSearchTimer = new QTimer(this);
  FSearchTimer->setSingleShot(true);
  FSearchTimer->setInterval(SearchDelayMs);
  connect(FSearchTimer, &QTimer::timeout, this, [this] { SearchTimerTick(); });

  ThemeForm(this);
  // Done after ThemeForm so that the list's own background stands whatever the theming put there.
  QPalette Pal = FList->palette();
  Pal.setColor(QPalette::Base, ToQColor(Settings->Colors.ListBack));
  FList->setPalette(Pal);
  // Works the layout out now, so that minimumSizeHint on the next line counts the real widths. A
  // large font or long translations then enlarge the window beyond 760 by 640 instead of cutting
  // the bands off.
  Main->activate();
  resize(QSize(FormW, FormH).expandedTo(minimumSizeHint()));
  if (MainForm) move(MainForm->geometry().center() - rect().center());
  // Last, because it needs the search box, the model and the count label. The empty search fills
  // the list with the whole address book.
  Reload();
}

TAddressBookForm::~TAddressBookForm() = default;

QWidget* TAddressBookForm::BuildTop() {
  TPanel* Top = NewPanel(this, alNone, 0, crBackground);
  Top->setMinimumHeight(FontScaled(BandH));
  Top->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  QBoxLayout* L = Box(QBoxLayout::TopToBottom, 20, 12, 20, 10, 2);
  Top->setLayout(L);
  NewTitleLabel(L, TR("📇  Adresboek"), crBackground, 5);
  TLabel* Count = NewLabel(L, "", crSubtext);
  Count->setObjectName("FCountLbl");
  Count->AutoSize = false;  // the layout sizes it as the count changes
  FCountLbl = Count;
  L->addStretch(1);
  L->addSpacing(6);

  // The search box, then the buttons right-aligned on its line.
  QBoxLayout* Row = Box(QBoxLayout::LeftToRight, 0, 0, 0, 0, 8);
  L->addLayout(Row);
  FSearch = new TInputBox(Top);
  FSearch->setObjectName("FSearch");
  FSearch->SetLeftGlyph("🔍");
  FSearch->SetPlaceholder(TR("Zoek op naam of adres…"));
  FSearch->setFixedHeight(ControlHeight(34));
  // 300 wide where there is room, narrower rather than pushing the buttons out of a small window.
  FSearch->setMinimumWidth(FontScaled(SearchW) * 2 / 3);
  // With an unscaled font the box may be anything from 200 to 300 wide.
  FSearch->setMaximumWidth(FontScaled(SearchW));
  FSearch->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  FSearch->Relayout();
  connect(FSearch->Edit(), &QLineEdit::textChanged, this, [this] { SearchChange(); });
  // The filter sits on the inner line edit, as that is the widget that receives the keys.
  FSearch->Edit()->installEventFilter(this);
  Row->addWidget(FSearch, 1);
  Row->addStretch(0);  // what the search box does not take stays between it and the buttons
  Row->addSpacing(12);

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
  for (const auto& B : Btns) {
    // Btns is gone once this method returns, so the button's handler keeps its own copy of the
    // function.
    auto Fn = B.Fn;
    TFlatButton* W = NewButton(Row, B.Cap, B.Glyph, fbNormal, [Fn](QObject*) { Fn(); }, 34);
    // A button with a glyph alone, such as the bin, gets no extra width; captions get 8 for air.
    W->setMinimumWidth(W->ContentWidth() + (B.Cap.empty() ? 0 : 8));
    W->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    W->setObjectName(B.Name);
    if (!B.Hint.empty()) W->SetHint(B.Hint);
  }
  return Top;
}

QWidget* TAddressBookForm::BuildBottom() {
  TPanel* Bottom = NewPanel(this, alNone, 0, crBackground);
  Bottom->setMinimumHeight(FontScaled(BandH));
  Bottom->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  auto Fitted = [](TFlatButton* B, int Extra, const char* Name) {
    B->setMinimumWidth(B->ContentWidth() + Extra);
    B->setObjectName(Name);
    return B;
  };
  // The two modes share the list and differ in this band: only pick mode creates FPickLbl, which
  // stays null otherwise.
  if (FPickMode) {
    QBoxLayout* L = Box(QBoxLayout::TopToBottom, 20, 12, 20, 10, 8);
    Bottom->setLayout(L);
    TLabel* Note = NewNote(L, TR("Selecteer één of meer contacten (Ctrl/Shift+klik) en voeg ze toe aan:"));
    QBoxLayout* Row = Box(QBoxLayout::LeftToRight, 0, 0, 0, 0, 8);
    L->addLayout(Row);
    const char* const Caps[3] = {"Aan", "CC", "BCC"};
    for (int I = 0; I < 3; ++I) {
      TFlatButton* B = NewButton(Row, TR(Caps[I]), "→", fbNormal, [this, I](QObject*) { AddToClick(I + 1); }, 34);
      // The temporary Latin-1 text lives until the end of this statement, long enough because
      // setObjectName makes its own QString from the pointer.
      Fitted(B, 12, QString("FBtnAddTo%1").arg(I + 1).toLatin1().constData());
      SetItemId(B, I + 1);
    }
    Row->addStretch(1);
    Row->addSpacing(16);
    Fitted(NewButton(Row, TR("Annuleren"), "", fbNormal, [this](QObject*) { CancelClick(); }, 34), 16, "FBtnCancel");
    Fitted(NewButton(Row, TR("Toevoegen"), "✓", fbAccent, [this](QObject*) { OKClick(); }, 34), 16, "FBtnOK");
    FPickLbl = NewNote(L, "", crAccent2);
    FPickLbl->setObjectName("FPickLbl");
    FPickLbl->setMinimumHeight(FPickLbl->fontMetrics().height());  // one line even while empty
    // On one line while that takes no more room than the buttons or the usual width; two when longer.
    const int OneLine = Note->fontMetrics().horizontalAdvance(Note->text()) + 2;
    // With buttons needing 450, a note of 400 is fixed at width 450 on one line, while one of 900
    // is measured at 560 and wraps (unscaled font).
    FixNoteHeight(Note, std::max(Row->minimumSize().width(), std::min(OneLine, FontScaled(560))));
    L->addStretch(1);
  } else {
    QBoxLayout* L = Box(QBoxLayout::LeftToRight, 20, 16, 20, 16, 20);
    Bottom->setLayout(L);
    TLabel* Note =
        NewNote(L, TR("Dubbelklik om te bewerken. Adressen worden automatisch bewaard bij versturen en ontvangen."));
    FixNoteHeight(Note, FontScaled(360));
    // The note is item 0: it takes all spare width, which pushes the close button to the right
    // edge.
    L->setStretch(0, 1);
    TFlatButton* Close =
        Fitted(NewButton(L, TR("Sluiten"), "", fbNormal, [this](QObject*) { CancelClick(); }, 34), 16, "FBtnClose");
    L->setAlignment(Close, Qt::AlignVCenter);
  }
  return Bottom;
}

void TAddressBookForm::showEvent(QShowEvent* E) {
  QDialog::showEvent(E);
  // Typing searches at once when the dialog opens.
  FSearch->Edit()->setFocus();
}

void TAddressBookForm::Reload() {
  const std::string Search = Trim(FSearch->Text().toStdString());
  // The assignment runs inside the model's reset and clears the selection. Addresses already
  // chosen in pick mode survive, because FTo, FCc and FBcc hold texts and not row numbers.
  FModel->Reset([&] { FContacts = MailDB->GetContacts(Search); });
  const int32_t Rows = (int32_t)FContacts.size();
  // The total is asked from the database only while a search narrows the list; without one the
  // rows are the total.
  FCountLbl->setText(Q(Search.empty() ? Format(TR("%d contacten"), {Rows})
                                      : Format(TR("%d gevonden van %d contacten"), {Rows, MailDB->ContactCount()})));
}

// Starting a running timer restarts it, so letters typed 100 ms apart cause one query, 250 ms
// after the last of them.
void TAddressBookForm::SearchChange() { FSearchTimer->start(); }

void TAddressBookForm::SearchTimerTick() {
  // Stopping first means that a direct call does not get a second reload from a timer that was
  // still waiting.
  FSearchTimer->stop();
  Reload();
}

std::vector<int> TAddressBookForm::SelectedRows() const {
  std::vector<int> Rows;
  for (const QModelIndex& I : FList->selectionModel()->selectedRows()) Rows.push_back(I.row());
  // The selection model reports rows in its own order; sorting makes the chosen addresses follow
  // the list from top to bottom.
  std::sort(Rows.begin(), Rows.end());
  return Rows;
}

// Adds the selected rows to L, skipping texts that L already holds. The check looks at L alone, so
// one contact can stand in both To and Cc. The selection is cleared afterwards so that the next
// button starts afresh and OKClick does not take the same rows again.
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
  // Outside pick mode there is no such label.
  if (FPickLbl) FPickLbl->setText(Q(PickLabelText(FTo, FCc, FBcc)));
}

void TAddressBookForm::AddToClick(int Target) {
  // Targets other than 2 and 3 go to To.
  AddSelected(Target == 2 ? FCc : Target == 3 ? FBcc : FTo);
}

void TAddressBookForm::ListDblClick() {
  if (FPickMode) {
    // The whole selection goes to To, then the dialog closes. OKClick adds nothing more, as the
    // selection has just been cleared.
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
    // Returning true keeps Enter from travelling on to the dialog, where it could press a default
    // button and close it. With nothing selected the key is still used up and no address is added.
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

namespace {

// A text prompt that refuses OK while Check says no: it stays open with what was typed.
class TCheckedPrompt : public QInputDialog {
public:
  TCheckedPrompt(QWidget* Parent, const QString& Title, const QString& Label, const QString& Value,
                 std::function<bool(QWidget*, const QString&)> Check)
      : QInputDialog(Parent), FCheck(std::move(Check)) {
    setWindowTitle(Title);
    setLabelText(Label);
    setInputMode(QInputDialog::TextInput);
    setTextValue(Value);
  }
  // OK and Cancel both come through here. Returning without calling the base leaves the prompt
  // open with its text; Cancel skips the check, so the user can always leave.
  void done(int Result) override {
    if (Result == QDialog::Accepted && FCheck && !FCheck(this, textValue())) return;
    QInputDialog::done(Result);
  }

private:
  std::function<bool(QWidget*, const QString&)> FCheck;
};

// Says why an address is refused and what to do, over the prompt that stays open.
bool AddressAccepted(QWidget* Prompt, const QString& Typed) {
  // Trimmed in the same way as AskContact does afterwards, so the text checked is the text stored.
  if (PlausibleContactAddress(Trim(Typed.toStdString()))) return true;
  QMessageBox::warning(Prompt, Q(TR("Ongeldig adres")),
                       Q(TR("Dat lijkt geen geldig e-mailadres.") + "\n\n" +
                         TR("Een e-mailadres heeft een @ met tekens ervoor, zoals naam@voorbeeld.nl. Verbeter het "
                            "adres, of breek af om niets te bewaren.")));
  return false;
}

}  // namespace

// Name and Email are both the starting values and the results. They are written only after both
// prompts were accepted, so cancelling the second one also discards the name typed in the first.
bool TAddressBookForm::AskContact(const std::string& Title, std::string& Name, std::string& Email) {
  TCheckedPrompt AskName(this, Q(Title), Q(TR("Naam:")), Q(Name), nullptr);
  if (AskName.exec() != QDialog::Accepted) return false;
  TCheckedPrompt AskAddress(this, Q(Title), Q(TR("E-mailadres:")), Q(Email), AddressAccepted);
  if (AskAddress.exec() != QDialog::Accepted) return false;
  Name = Trim(AskName.textValue().toStdString());
  Email = Trim(AskAddress.textValue().toStdString());
  return true;
}

// ID 0 stands for a new contact, as NewClick passes it. A refused save is reported, and the list
// is reloaded in either case so that it shows what the database holds.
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
  if (AskContact(TR("Nieuw contact"), Name, Email)) StoreContact(0, Name, Email);
}

void TAddressBookForm::EditClick() {
  // Editing works on the current row, not on the selection: with five rows selected, one contact
  // is edited.
  const QModelIndex I = FList->currentIndex();
  if (!I.isValid() || I.row() >= (int)FContacts.size()) return;
  // A copy, not a reference: the prompts run their own event loop, in which a waiting search timer
  // can call Reload and replace FContacts.
  const TContact C = FContacts[I.row()];
  std::string Name = C.Name, Email = C.Email;
  if (AskContact(TR("Contact bewerken"), Name, Email)) StoreContact(C.ID, Name, Email);
}

void TAddressBookForm::DelClick() {
  const std::vector<int> Rows = SelectedRows();
  if (Rows.empty()) return;
  // No is the default button, so a stray Enter deletes nothing.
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
  // The message is kept until the normal cursor is back, so the warning does not appear under a
  // wait cursor. A failed import leaves the list as it was.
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
  // Selecting rows and pressing the add button straight away puts them in To. Once one of the
  // three lists holds something, rows still selected are left out: with one address in CC and
  // another merely selected, only the CC address is returned.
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
  // The form lives on the stack, so its lists can still be read after exec has returned. A cancel
  // leaves all three texts untouched.
  if (F.exec() != QDialog::Accepted) return false;
  Tos = AppendAddrs(Tos, F.FTo);
  Ccs = AppendAddrs(Ccs, F.FCc);
  Bccs = AppendAddrs(Bccs, F.FBcc);
  return true;
}
