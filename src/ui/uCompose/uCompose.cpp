// uCompose.cpp — the compose window: its bands, sender, recipient rows with suggestions, the format
// bar, attachments, keys, the close question, and opening it.
#include "uCompose.h"
#include "uCompose_Internal.h"

#include <QAccessible>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSplitter>
#include <QTextBrowser>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <set>

#include "platform/sys/Utf8.h"
#include "uAddressBook.h"
#include "uDB.h"
#include "uEmojiPicker.h"
#include "uLang.h"
#include "uMailView.h"
#include "uMime.h"
#include "uSettings.h"
#include "uTheme_Commands.h"
#include "uTranslate.h"
#include "uWebEditor.h"

// May be empty; DiscardClick tests it before calling, and other callers have to do the same.
std::function<void(QObject* Sender)> OnMailStoreChanged;
std::function<bool(int32_t MsgId)> SourceImagesAllowed;
// A QPointer, so it turns null by itself when the owner window is destroyed and OpenCompose falls
// back to the screen.
QPointer<QWidget> ComposeOwner;

namespace {

using namespace compose;

// The mailto request carried into the window being created.
struct TPendingMailto {
  bool Pending = false;
  std::string Cc, Bcc, Subject, Body;
};
// Filled by OpenComposeMailto just before the window is created and read by the TComposeForm
// constructor. It is emptied again afterwards, so an ordinary new message does not inherit it.
TPendingMailto PendingMailto;


size_t LastSeparator(const std::string& S) {
  const size_t P = S.find_last_of(",;");
  return P;
}


}  // namespace

// ---- text of the window ----

std::string LastToken(const std::string& S) {
  const size_t P = LastSeparator(S);
  return Trim(P == std::string::npos ? S : S.substr(P + 1));
}

std::string ApplySuggestion(const std::string& Text, const std::string& Pick) {
  const size_t P = LastSeparator(Text);
  std::string Head = P == std::string::npos ? std::string() : Text.substr(0, P + 1);
  if (!Head.empty()) Head += ' ';
  return Head + Pick + ", ";
}

TRecipientCheck CheckRecipients(const std::string& To, const std::string& Cc, const std::string& Bcc,
                                std::vector<std::string>& List, std::string& BadEntry) {
  // List receives bare addresses in the order To, Cc, Bcc. The first bad entry ends the check:
  // BadEntry then holds it as typed and List is empty, so no caller can send to half a list.
  List.clear();
  std::vector<std::string> Entries;
  SplitAddresses(To + "," + Cc + "," + Bcc, Entries);
  std::set<std::string> Seen;
  for (const auto& E : Entries) {
    // Joining three fields with commas yields empty entries when a field is blank; these are not
    // errors.
    if (Trim(E).empty()) continue;
    const std::string A = Trim(AddrOnly(E));
    const size_t At = A.find('@');
    if (At == std::string::npos || At == 0 || A.find('.', At) == std::string::npos) {
      BadEntry = Trim(E);
      List.clear();
      return rcInvalid;
    }
    // An address given in two fields, or in another case, is listed once, in the spelling met
    // first.
    if (Seen.insert(LowerAscii(A)).second) List.push_back(A);
  }
  return List.empty() ? rcEmpty : rcOK;
}

const std::vector<TFormatTool>& FormatTools() {
  // The last value is what the button inserts when the plain memo is used. Tools with nullptr
  // there get no button without the web editor.
  static const std::vector<TFormatTool> Tools = {
      {ecBold, "B", "Vet (Ctrl+B)", nullptr},
      {ecItalic, "I", "Cursief (Ctrl+I)", nullptr},
      {ecUnderline, "U", "Onderstrepen (Ctrl+U)", nullptr},
      {ecRemoveFormat, "🖌", "Opmaak wissen", nullptr},
      {ecBulletList, "☰", "Opsomming", "• "},
      {ecNumberedList, "1.", "Genummerde lijst", "1. "},
  };
  return Tools;
}

// ---- building ----

TComposeForm::TComposeForm(QWidget* AOwner, TComposeMode AMode, int32_t ASourceID, int32_t AAccountID,
                           const std::string& AToAddr)
    : QWidget(AOwner, Qt::Window), FMode(AMode), FSourceID(ASourceID) {
  // The window frees itself when closed, so code that can run later must hold a QPointer to it, as
  // EmojiClick does.
  setAttribute(Qt::WA_DeleteOnClose);
  FHtmlMode = Settings->ComposeHtml;
  FAccounts = MailDB->LoadAccounts(false);
  // The first account is the fallback, used when AAccountID matches none; a match in the loop
  // replaces it.
  if (!FAccounts.empty()) FAcc = FAccounts[0];
  for (const auto& A : FAccounts)
    if (A.ID == AAccountID) FAcc = A;
  resize(1000, 760);
  setAcceptDrops(true);
  // Decided before BuildUI, which creates the web editor and picks the format buttons by this
  // flag.
  FUseWeb = TWebEditor::Available();
  BuildUI();
  SetAccount(FAcc);
  FBtnReceipt->SetDown(Settings->ReadReceiptDefault);
  FCommands->Get(ccReceipt)->setChecked(Settings->ReadReceiptDefault);
  FBtnSigImg->SetDown(AMode == cmNew || Settings->SignatureInReplies);
  UpdateSigImgButton();

  // While FFilling is set, FieldChange does nothing and changes to the memo do not count as the
  // user's, so filling the fields opens no suggestions.
  FFilling = true;
  if (AMode == cmDraft) {
    LoadDraft();
  } else {
    if (AMode == cmReply || AMode == cmReplyAll || AMode == cmForward) LoadSource();
    // The mailto body goes in before the signature is inserted, because setPlainText replaces
    // everything in the memo.
    if (AMode == cmNew && PendingMailto.Pending) FBody->setPlainText(Q(PendingMailto.Body));
    if (AMode == cmNew || Settings->SignatureInReplies) InsertSignature(AMode == cmNew);
  }
  // Set after the draft or source has been loaded, so an address passed in replaces whatever those
  // put in To.
  if (!AToAddr.empty()) FEdTo->SetText(AToAddr);
  if (AMode == cmNew && PendingMailto.Pending) {
    if (!PendingMailto.Subject.empty()) FEdSubject->SetText(PendingMailto.Subject);
    FEdCc->SetText(PendingMailto.Cc);
    FEdBcc->SetText(PendingMailto.Bcc);
    // Called with FFilling still set, so the Cc box does not take the focus.
    if (!PendingMailto.Cc.empty() || !PendingMailto.Bcc.empty()) ShowCcBcc();
  }
  if (FUseWeb) SetupWebContent();
  FFilling = false;
  ReorderRows();
  RenderQuote();
  UpdateCaption();
  // Both marks are cleared at the very end, after all steps that may have set them. closeEvent
  // looks at both, so a window closed untouched asks no question.
  FDirty = false;
  FBody->document()->setModified(false);
}

TComposeForm::~TComposeForm() = default;

void TComposeForm::BuildCommands() {
  FCommands = new TCommandTable(this);
  // The form is the connection's context, so the handlers are disconnected when it is destroyed.
  auto On = [this](TComposeCommand Id, auto Fn) { connect(FCommands->Get(Id), &QAction::triggered, this, Fn); };
  // Return and the keypad's Enter are different keys to Qt, so both are listed.
  FCommands->Add(ccSend, TR("Verzenden"), u8"➤", {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)},
                 TR("Verzenden (Ctrl+Enter)"));
  FCommands->Add(ccSaveDraft, TR("Opslaan als concept"), u8"💾", {QKeySequence(Qt::CTRL | Qt::Key_S)});
  FCommands->Add(ccDiscard, TR("Bericht verwijderen"), u8"🗑");
  FCommands->Add(ccAttach, TR("Bijlage toevoegen"), u8"📎", {},
                 TR("Eén of meerdere bestanden bijvoegen (Ctrl+klik of Shift+klik om er meerdere te kiezen)"));
  FCommands->Add(ccReceipt, TR("Leesbevestiging vragen"), u8"👁", {}, TR("Leesbevestiging vragen"));
  // Checkable means a click switches the state before triggered is sent; ReceiptClick therefore
  // reads the new state.
  FCommands->Get(ccReceipt)->setCheckable(true);
  FCommands->Add(ccAddressBook, TR("Kies ontvangers uit het adresboek"), u8"📇");
  FCommands->Add(ccCcBcc, Q(TR("CC & BCC toevoegen")).replace('&', "&&"));  // a plain "&", no mnemonic
  FCommands->Add(ccQuote, TR("Origineel bericht tonen/verbergen"));
  FCommands->Add(ccHtml, TR("Verzenden als HTML"));
  FCommands->Add(ccPlain, TR("Verzenden als platte tekst"));
  On(ccSend, [this] { DoSend(); });
  On(ccSaveDraft, [this] { SaveDraft(); });
  On(ccDiscard, [this] { DiscardClick(); });
  On(ccAttach, [this] { AttachClick(); });
  On(ccReceipt, [this] { ReceiptClick(); });
  On(ccAddressBook, [this] { AddrBookClick(); });
  On(ccCcBcc, [this] { ShowCcBcc(); });
  On(ccQuote, [this] { QuoteToggle(); });
  On(ccHtml, [this] { SetHtmlMode(true); });
  On(ccPlain, [this] { SetHtmlMode(false); });
}

void TComposeForm::BuildUI() {
  // Comes first because the menus, the send button and the format bar all fetch their actions from
  // FCommands.
  BuildCommands();
  if (FUseWeb) {
    // The editor's formatting commands are the window's: made before the format bar shows them.
    FWeb = new TWebEditor(this);
    FWeb->AddFormatCommands(*FCommands, ccFormatFirst);
    // Ctrl+B, Ctrl+I and Ctrl+U stay the boxes' own while one of them has the focus.
    for (TEditorCommand C : {ecBold, ecItalic, ecUnderline}) FCommands->SetEditKeys(ccFormatFirst + C, ekEditKeeps);
  }
  // Has to exist before BuildTop, which hangs it on the send button.
  FMenuSend = new QMenu(this);
  FMenuSend->addAction(FCommands->Get(ccSend));
  FMenuSend->addAction(FCommands->Get(ccSaveDraft));
  FMenuSend->addSeparator();
  FMenuSend->addAction(FCommands->Get(ccDiscard));

  auto* L = new QVBoxLayout(this);
  L->setContentsMargins(0, 0, 0, 0);
  L->setSpacing(0);
  L->addWidget(BuildTop());
  L->addWidget(BuildFields());
  NewDivider(L);
  L->addWidget(BuildFormatBar());
  FAttBar = new TPanel(this);
  FAttBar->setObjectName("FAttBar");
  new QVBoxLayout(FAttBar);
  FAttBar->layout()->setContentsMargins(18, 6, 12, 6);
  FAttBar->layout()->setSpacing(6);
  // Stays hidden until RebuildAttachBar finds something to show.
  FAttBar->hide();
  L->addWidget(FAttBar);
  L->addWidget(BuildBody(), 1);
  auto* Status = new TPanel(this);
  SetRole(Status, crToolbar);
  Status->setFixedHeight(ControlHeight(26));
  auto* SL = new QHBoxLayout(Status);
  SL->setContentsMargins(14, 0, 14, 0);
  FStatusLbl = NewLabel(SL, "", crSubtext);
  FStatusLbl->setObjectName("FStatusLbl");
  FStatusLbl->setTextInteractionFlags(Qt::TextSelectableByMouse);
  SL->addStretch();
  L->addWidget(Status);

  // A child of the window but in no layout, so it can float over the fields below a recipient box.
  // FieldChange places and sizes it each time.
  FSuggest = new QListWidget(this);
  FSuggest->setObjectName("FSuggest");
  FSuggest->setAccessibleName(Q(TR("Adressuggesties")));
  FSuggest->hide();
  FSuggest->installEventFilter(this);
  connect(FSuggest, &QListWidget::itemClicked, this, [this] { SuggestPick(); });

  FAutoSave = new QTimer(this);
  // With 0 seconds or less the timer exists but never runs. The setting is in seconds and the
  // timer in milliseconds: 30 becomes 30000.
  if (Settings->AutoSaveDraftSec > 0) {
    FAutoSave->setInterval(Settings->AutoSaveDraftSec * 1000);
    connect(FAutoSave, &QTimer::timeout, this, &TComposeForm::AutoSaveTimer);
    FAutoSave->start();
  }
  ThemeForm(this);
  // After ThemeForm, so that the user's own writing colours and font win over the theme.
  ApplyDefaultColors();

  // Aan, Cc, Bcc, Onderwerp and the body follow each other under Tab; hidden rows are passed over.
  setTabOrder(FEdTo->Edit(), FEdCc->Edit());
  // Each call places its second widget right after its first, so the chain has to be laid from top
  // to bottom.
  setTabOrder(FEdCc->Edit(), FEdBcc->Edit());
  setTabOrder(FEdBcc->Edit(), FEdSubject->Edit());
  if (FWeb) setTabOrder(FEdSubject->Edit(), FWeb);
  else setTabOrder(FEdSubject->Edit(), FBody);
}

QWidget* TComposeForm::BuildTop() {
  auto* Top = new TPanel(this);
  auto* L = new QHBoxLayout(Top);
  L->setContentsMargins(14, 13, 14, 13);
  L->setSpacing(14);
  FBtnSend = NewButton(L, FCommands->Get(ccSend), fbAccent, 36);
  FBtnSend->setObjectName("FBtnSend");
  FBtnSend->SetDropDown(true);
  FBtnSend->SetDropDownMenu(FMenuSend);
  FBtnSend->FitWidth(10);
  FMenuFrom = new QMenu(this);
  FBtnFrom = NewButton(L, "", u8"◉", fbGhost, nullptr, 36);
  FBtnFrom->setObjectName("FBtnFrom");
  FBtnFrom->SetDropDown(true);
  FBtnFrom->SetDropDownMenu(FMenuFrom);
  FBtnFrom->SetAlignLeft(true);
  FBtnFrom->SetHint(TR("Afzender"));
  // Needs FAccounts loaded, as the constructor does before BuildUI. The button's caption is still
  // empty here; SetAccount fills it later.
  FillFromMenu();
  L->addStretch();
  auto* Att = NewButton(L, FCommands->Get(ccAttach), fbNormal, 36);
  Att->FitWidth(10);
  return Top;
}

void TComposeForm::FillFromMenu() {
  FMenuFrom->clear();
  for (size_t I = 0; I < FAccounts.size(); ++I) {
    const TAccount& A = FAccounts[I];
    QAction* Item = FMenuFrom->addAction(Q(FormatAddr(A.DisplayName, A.Email) + "   (" + A.Name + ")"));
    SetItemId(Item, int(I));
    // Captures the position, not a reference to the account, so FAccounts must keep its order for
    // as long as this menu exists.
    connect(Item, &QAction::triggered, this, [this, I] {
      SetAccount(FAccounts[I]);
      FDirty = true;
    });
  }
}

QWidget* TComposeForm::BuildFields() {
  auto* Fields = new TPanel(this);
  auto* L = new QVBoxLayout(Fields);
  L->setContentsMargins(0, 4, 0, 8);
  L->setSpacing(0);
  // AddRow stores the new input box in the member it is given, so FEdTo and the others are null
  // until these calls have run.
  FRowTo = AddRow(L, "Aan:", FEdTo, true);
  FRowCc = AddRow(L, "Cc:", FEdCc, true);
  FRowBcc = AddRow(L, "Bcc:", FEdBcc, true);
  FRowSubj = AddRow(L, "Onderwerp:", FEdSubject, false);
  FRowCc->hide();
  FRowBcc->hide();
  // Its own click, not the action's: a caption from an action loses its "&".
  FBtnCcBcc = NewButton(nullptr, TR("CC & BCC toevoegen"), "", fbLink, [this](QObject*) { ShowCcBcc(); }, 26);
  FBtnCcBcc->setObjectName("FBtnCcBcc");
  FBtnCcBcc->setAccessibleName(Q(TR("CC & BCC toevoegen")));  // the kit's name drops the "&"
  FBtnCcBcc->FitWidth(6);
  // The link sits inside the To box at its right end, so the box has to be laid out again to make
  // room for it; ShowCcBcc does the same when the link goes.
  FEdTo->SetRight(FBtnCcBcc);
  FEdTo->Relayout();
  return Fields;
}

QWidget* TComposeForm::AddRow(QVBoxLayout* Fields, const char* Caption, TInputBox*& Box, bool WithBook) {
  auto* Row = new TPanel(Fields->parentWidget());
  auto* L = new QHBoxLayout(Row);
  L->setContentsMargins(12, 5, 22, 5);
  L->setSpacing(4);
  const QString Cap = Q(TR(Caption));
  if (WithBook) {
    auto* Book = NewButton(L, Cap, u8"📇", fbLink, [this](QObject*) { AddrBookClick(); }, 32, 94);
    Book->SetAlignLeft(true);
    Book->SetHint(TR("Kies ontvangers uit het adresboek"));
  } else {
    TLabel* Lbl = NewLabel(L, Cap, crSubtext);
    Lbl->setMinimumWidth(94);
    Lbl->setContentsMargins(10, 0, 0, 0);
  }
  Box = new TInputBox(Row);
  QString Name = Cap.trimmed();
  if (Name.endsWith(':')) Name.chop(1);
  // Built from the untranslated caption, so "Aan:" gives "FEdAan" in every interface language. The
  // accessible name below uses the translation.
  Box->setObjectName(QStringLiteral("FEd") + QString::fromLatin1(Caption).remove(':'));
  Box->Edit()->setAccessibleName(Name.trimmed());
  Box->ApplyColors();
  L->addWidget(Box, 1);
  // Box is a reference to a form member. The handler captures this copy of the pointer by value
  // and needs nothing from the parameter after the method returns.
  TInputBox* B = Box;
  connect(Box->Edit(), &QLineEdit::textChanged, this, [this, B] { FieldChange(B); });
  // Recipient boxes alone need the filter, for the keys that steer the suggestion list; the
  // subject has none.
  if (WithBook) Box->Edit()->installEventFilter(this);
  Fields->addWidget(Row);
  return Row;
}

// The rows keep the order To, Cc, Bcc, Subject whatever order they were shown in; the layout holds them so.
void TComposeForm::ReorderRows() {
  // Each row is taken out and put back at its own index. After the third step, for instance,
  // positions 0 to 2 hold To, Cc and Bcc. Hidden rows are moved too and so turn up in the right
  // place when shown.
  auto* L = qobject_cast<QVBoxLayout*>(FRowTo->parentWidget()->layout());
  int I = 0;
  for (QWidget* W : {FRowTo, FRowCc, FRowBcc, FRowSubj}) {
    L->removeWidget(W);
    L->insertWidget(I++, W);
  }
}

QWidget* TComposeForm::BuildFormatBar() {
  auto* Bar = new TPanel(this);
  Bar->setObjectName("FFmtBar");
  auto* L = new QHBoxLayout(Bar);
  L->setContentsMargins(10, 6, 6, 6);
  L->setSpacing(2);
  auto Tool = [&](const char* Glyph, const char* Hint, TNotifyEvent Click, QMenu* Menu) {
    TFlatButton* B = NewButton(L, "", Glyph, fbGhost, std::move(Click), 32);
    B->SetHint(TR(Hint));
    if (Menu) {
      B->SetDropDown(true);
      B->SetDropDownMenu(Menu);
    }
    B->FitWidth(8);
    return B;
  };
  auto Divider = [&] { NewDivider(L, 20); };
  auto MenuOf = [this](std::initializer_list<const char*> Items, std::function<void(int)> Click) {
    auto* M = new QMenu(this);
    int I = 0;
    for (const char* It : Items) {
      if (std::string(It) == "-") {
        M->addSeparator();
      } else {
        QAction* A = M->addAction(Q(TR(It)));
        SetItemId(A, I);
        connect(A, &QAction::triggered, this, [Click, I] { Click(I); });
      }
      ++I;
    }
    return M;
  };

  Tool("📎", "Bijlage toevoegen", [this](QObject*) { AttachClick(); }, nullptr);
  FMenuPrio = MenuOf({"Hoge prioriteit", "Normale prioriteit", "Lage prioriteit"}, [this](int I) { PrioClick(I); });
  // An action group is exclusive by default: checking one priority clears the other two.
  auto* Prio = new QActionGroup(FMenuPrio);
  for (QAction* A : FMenuPrio->actions()) {
    A->setCheckable(true);
    Prio->addAction(A);
  }
  // Entry 1 is the normal priority, the same index that PrioClick maps to 3.
  FMenuPrio->actions()[1]->setChecked(true);
  Tool("!", "Prioriteit", nullptr, FMenuPrio)->setObjectName("FBtnPrio");
  FMenuSig = MenuOf({"Handtekening invoegen", "Handtekening bewerken in Accounts…"}, [this](int I) { SigClick(I); });
  Tool("🖊", "Handtekening", nullptr, FMenuSig);
  FMenuInsert = MenuOf({"Datum en tijd", "Horizontale lijn", "Link…", "Tekst uit bestand…"},
                       [this](int I) { InsertClick(I); });
  Tool("⚡", "Invoegen", nullptr, FMenuInsert);
  FBtnReceipt = NewButton(L, FCommands->Get(ccReceipt), fbGhost, 32);
  FBtnReceipt->SetShowCaption(false);
  FBtnReceipt->setObjectName("FBtnReceipt");
  Divider();
  for (const TFormatTool& T : FormatTools()) {
    // With the web editor each tool shows that editor's own action, so button and shortcut share
    // one state. Without it, a tool is shown only if it has plain text to insert, as the two lists
    // do.
    if (FWeb) {
      TFlatButton* B = NewButton(L, FWeb->FormatAction(T.Command), fbGhost, 32);
      B->SetShowCaption(false);
      B->setObjectName(QStringLiteral("FFmt%1").arg(int(T.Command)));
      B->FitWidth(8);
    } else if (T.PlainIns) {
      const std::string Plain = T.PlainIns;
      Tool(T.Glyph, T.Hint, [this, Plain](QObject*) { InsertPlain(Plain); }, nullptr);
    }
  }
  // Colour, alignment and images: the editor's own, hidden with the plain memo.
  auto* Colors = new QMenu(this);
  connect(Colors->addAction(Q(TR("Standaard"))), &QAction::triggered, this, [this] { ColorClick(0); });
  // Starts at 1 because the entry above already stands for 0, the default colour. ColorClick takes
  // -1 for a colour the user chooses.
  for (int I = 1; I < LabelCount; ++I) {
    QAction* A = Colors->addAction(Q(TR(LabelNames[I])));
    SetLabelIndex(A, I);
    connect(A, &QAction::triggered, this, [this, I] { ColorClick(I); });
  }
  Colors->addSeparator();
  connect(Colors->addAction(Q(TR("Andere kleur…"))), &QAction::triggered, this, [this] { ColorClick(-1); });
  TFlatButton* Color = Tool("A", "Tekstkleur", nullptr, Colors);
  Color->SetGlyphColor(Settings->Colors.Accent);
  // Collected here and shown or hidden together at the end of this method.
  FHtmlOnly.push_back(Color);
  auto* Align = new QMenu(this);
  if (FWeb)
    for (TEditorCommand C : {ecAlignLeft, ecAlignCenter, ecAlignRight, ecAlignJustify}) Align->addAction(FWeb->FormatAction(C));
  FHtmlOnly.push_back(Tool("≡", "Uitlijning", nullptr, Align));
  FHtmlOnly.push_back(Tool("🖼", "Afbeelding invoegen (of sleep/plak een afbeelding in de tekst)",
                           [this](QObject*) { ImageClick(); }, nullptr));
  static const char* const Emoji[] = {"😀", "😂", "😊", "😍", "😉", "😎", "🤔", "😢", "👍", "👎",
                                      "👏", "🙏", "💪", "🎉", "❤", "🔥", "✅", "❌", "⭐", "☕"};
  FMenuEmoji = new QMenu(this);
  for (const char* E : Emoji) {
    // The handler keeps its own std::string instead of the loop's pointer.
    const std::string Em = E;
    connect(FMenuEmoji->addAction(QString::fromUtf8(E)), &QAction::triggered, this, [this, Em] {
      InsertPlain(Em);
      if (FWeb) FWeb->FocusEditor();
      else FBody->setFocus();
    });
  }
  // The picker lives in the web view; without it the short menu stands in.
  if (EmojiPickerAvailable()) FBtnEmoji = Tool("😊", "Emoji invoegen", [this](QObject*) { EmojiClick(); }, nullptr);
  else FBtnEmoji = Tool("😊", "Emoji invoegen", nullptr, FMenuEmoji);
  FBtnEmoji->setObjectName("FBtnEmoji");
  Divider();
  FMenuTranslate = new QMenu(this);
  for (int I = 0; I < TRANS_LANG_COUNT; ++I)
    connect(FMenuTranslate->addAction(Q(TR("Vertalen naar ") + TR(TransLangs[I].Name))), &QAction::triggered, this,
            [this, I] { TranslateTo(I); });
  FMenuTranslate->addSeparator();
  QAction* Subj = FMenuTranslate->addAction(Q(TR("Onderwerp ook vertalen")));
  Subj->setCheckable(true);
  connect(Subj, &QAction::triggered, this, [](bool On) { Settings->TranslateSubject = On; });
  QAction* Orig = FMenuTranslate->addAction(Q(TR("Origineel terugzetten")));
  connect(Orig, &QAction::triggered, this, [this] { RestoreOriginal(); });
  // Brought up to date each time the menu opens, since both states can change after the window was
  // built: the subject setting is shared through Settings, and FHasOrig belongs to this window's
  // translations.
  connect(FMenuTranslate, &QMenu::aboutToShow, this, [this, Subj, Orig] {
    Subj->setChecked(Settings->TranslateSubject);
    Orig->setEnabled(FHasOrig);
  });
  FBtnTranslate = NewButton(L, TR("Vertalen"), u8"🌐", fbGhost, [this](QObject*) {
    // The stored choice is forced into the table's range: a negative value picks the first
    // language, one past the end picks the last.
    TranslateTo(std::clamp(Settings->TranslateLast, 0, TRANS_LANG_COUNT - 1));
  }, 32);
  FBtnTranslate->SetDropDown(true);
  FBtnTranslate->SetDropDownMenu(FMenuTranslate);
  FBtnTranslate->SetHint(TR("Vertalen naar ") + TR(TransLangs[std::clamp(Settings->TranslateLast, 0, TRANS_LANG_COUNT - 1)].Name) +
                         TR(" (pijltje: andere taal)"));
  FBtnTranslate->FitWidth(10);
  Divider();
  FBtnSigImg = Tool("🏷", "Handtekening-afbeelding meesturen", [this](QObject*) { SigImgToggle(); }, nullptr);
  L->addStretch();
  FMenuMore = new QMenu(this);
  FMenuMore->addAction(FCommands->Get(ccHtml));
  FMenuMore->addAction(FCommands->Get(ccPlain));
  FMenuMore->addSeparator();
  FMenuMore->addAction(FCommands->Get(ccAttach));
  FMenuMore->addAction(FCommands->Get(ccSaveDraft));
  FMenuMore->addSeparator();
  FMenuMore->addAction(FCommands->Get(ccQuote));
  TFlatButton* More = NewButton(L, "", u8"⋯", fbGhost, nullptr, 32, 40);
  More->SetDropDown(true);
  More->SetDropDownMenu(FMenuMore);
  More->SetHint(TR("Meer"));
  // Hidden buttons still exist, so their menus and pointers stay valid with the plain memo.
  for (QWidget* W : FHtmlOnly) W->setVisible(FUseWeb);
  return Bar;
}

QWidget* TComposeForm::BuildBody() {
  FQuoteSplit = new QSplitter(Qt::Vertical, this);
  // The user can shrink the text or the quote with the handle but not fold either away by
  // dragging.
  FQuoteSplit->setChildrenCollapsible(false);
  FQuoteSplit->setHandleWidth(5);
  FBodyWrap = new TPanel(FQuoteSplit);
  SetRole(FBodyWrap, crKeep);
  FBodyWrap->setMinimumHeight(FontScaled(140));  // room to write even at the window's smallest
  auto* WL = new QVBoxLayout(FBodyWrap);
  WL->setContentsMargins(18, 12, 12, 0);
  FBody = new QPlainTextEdit(FBodyWrap);
  FBody->setObjectName("FBody");
  FBody->setAccessibleName(Q(TR("Berichttekst")));
  FBody->setFrameShape(QFrame::NoFrame);
  FBody->setTabChangesFocus(false);
  // Only typing counts as a change; filling by code runs with FFilling set.
  connect(FBody, &QPlainTextEdit::textChanged, this, [this] {
    if (!FFilling) FDirty = true;
  });
  FBody->installEventFilter(this);
  WL->addWidget(FBody);
  if (FWeb) {
    // The memo is hidden rather than left out: the constructor fills it and closeEvent asks its
    // document for changes, also when the web editor is the one on screen.
    FBody->hide();
    WL->addWidget(FWeb);
    connect(FWeb, &TWebEditor::Changed, this, [this] { FDirty = true; });
    // The editor reports its keys by name: "send" and "save" are handled here, other names are
    // ignored.
    connect(FWeb, &TWebEditor::KeyCommand, this, [this](const QString& K) {
      if (K == "send") DoSend();
      else if (K == "save") SaveDraft();
    });
    connect(FWeb, &TWebEditor::FileDropped, this, [this](const QString& Name, const QByteArray& Bytes) {
      // A file dropped on the page arrives as bytes without a path, so it joins the attachments
      // held in memory and not FFiles.
      FMemAtts.push_back({0, S8(Name), GuessMime(S8(Name)), "", Bytes.toStdString()});
      RebuildAttachBar();
      FDirty = true;
    });
  }
  FQuoteBar = new TPanel(FQuoteSplit);
  FQuoteBar->setObjectName("FQuoteBar");
  auto* QL = new QVBoxLayout(FQuoteBar);
  QL->setContentsMargins(0, 0, 0, 0);
  QL->setSpacing(0);
  FBtnQuote = NewButton(QL, TR("Oorspronkelijk bericht"), u8"▾", fbGhost, [this](QObject*) { QuoteToggle(); }, 30);
  FBtnQuote->SetAlignLeft(true);
  FQuoteView = new QTextBrowser(FQuoteBar);
  FQuoteView->setObjectName("FQuoteView");
  FQuoteView->setAccessibleName(Q(TR("Oorspronkelijk bericht")));
  // A click on a link in the quoted message must not make the preview load another page over it.
  FQuoteView->setOpenLinks(false);
  // The preview is a white page whatever the theme: dark text on it, and the theme leaves it alone.
  SetRole(FQuoteView, crKeep);
  QPalette QP = FQuoteView->palette();
  QP.setColor(QPalette::Base, Qt::white);
  QP.setColor(QPalette::Text, QColor(0x22, 0x22, 0x22));
  FQuoteView->setPalette(QP);
  QL->addWidget(FQuoteView, 1);
  FQuoteSplit->setStretchFactor(0, 1);
  FQuoteBar->hide();
  return FQuoteSplit;
}

void TComposeForm::ApplyDefaultColors() {
  SetControlColor(FBodyWrap, Settings->ComposeBack);
  QPalette P = FBody->palette();
  P.setColor(QPalette::Base, ToQColor(Settings->ComposeBack));
  P.setColor(QPalette::Text, ToQColor(Settings->ComposeText));
  FBody->setPalette(P);
  FBody->setFont(UiFont(Settings->ComposeFont, Settings->ComposeFontSize));
}

// ---- sender, status, caption ----

void TComposeForm::SetAccount(const TAccount& A) {
  // The caption, the glyph colour and the signature button all follow from the account, so change
  // the sender through this method and not by setting FAcc.
  FAcc = A;
  FBtnFrom->SetCaption(FormatAddr(A.DisplayName, A.Email));
  FBtnFrom->SetGlyphColor(A.Color);
  FBtnFrom->FitWidth(10);
  UpdateSigImgButton();
}

void TComposeForm::SetStatus(const std::string& S) { FStatusLbl->SetCaption(S); }
QString TComposeForm::StatusText() const { return FStatusLbl->text(); }

void TComposeForm::UpdateCaption() {
  const std::string Subj = Trim(S8(FEdSubject->Text()));
  setWindowTitle(Q(Subj.empty() ? TR("[geen onderwerp] - Nieuwe e-mail") : Subj + TR(" - Nieuwe e-mail")));
}

// ---- recipients and suggestions ----

void TComposeForm::ShowCcBcc() {
  FRowCc->show();
  FRowBcc->show();
  ReorderRows();
  FBtnCcBcc->hide();
  FEdTo->Relayout();
  // The cursor moves to Cc when the user asked for the rows, but not while code is filling the
  // window.
  if (!FFilling) FEdCc->Edit()->setFocus();
}

void TComposeForm::FieldChange(TInputBox* Box) {
  // Without this, the text written by SuggestPick would itself start a search and could open the
  // list again.
  if (FFilling) return;
  FDirty = true;
  if (Box == FEdSubject) {
    UpdateCaption();
    return;
  }
  // Searches for the last entry alone; the addresses before it are finished.
  const std::string Token = LastToken(S8(Box->Text()));
  std::vector<std::string> Hits;
  // Counts characters, not bytes: a single accented letter takes two bytes in UTF-8 but still does
  // not start a search. At most 10 hits are asked for.
  if (QString::fromStdString(Token).size() > 1) MailDB->SearchContacts(Token, Hits, 10);
  if (Hits.empty()) {
    HideSuggest();
    return;
  }
  FSuggest->clear();
  for (const auto& H : Hits) FSuggest->addItem(Q(H));
  // Remembered because the list is shared by the three recipient boxes: SuggestPick writes to this
  // one, and AddrKey answers keys from this one alone.
  FSuggestTarget = Box;
  // The list is a child of the window, so the box's position is translated into window
  // coordinates; it opens 2 below the box.
  const QPoint At = Box->mapTo(this, QPoint(0, Box->height() + 2));
  const int RowH = std::max(FSuggest->sizeHintForRow(0), 22);
  // Half the box's width but at least 380: a box of 900 gives 450, one of 600 gives 380. Eight
  // rows are shown at most, so 10 hits at 22 each give 8 * 22 + 8 = 184 high and the rest scroll.
  FSuggest->setGeometry(At.x(), At.y(), std::max(Box->width() / 2, 380),
                        std::min(int(Hits.size()), 8) * RowH + 8);
  // The first hit is selected beforehand, so Enter or Tab takes it without an arrow key.
  FSuggest->setCurrentRow(0);
  FSuggest->show();
  FSuggest->raise();
}

void TComposeForm::HideSuggest() { FSuggest->hide(); }

void TComposeForm::SuggestPick() {
  if (!FSuggestTarget || !FSuggest->currentItem()) return;
  const std::string Text = ApplySuggestion(S8(FSuggestTarget->Text()), S8(FSuggest->currentItem()->text()));
  // Keeps FieldChange quiet during the write, which is why FDirty is set by hand below.
  FFilling = true;
  FSuggestTarget->SetText(Text);
  FFilling = false;
  FDirty = true;
  HideSuggest();
  FSuggestTarget->Edit()->setFocus();
  // Puts the cursor behind the added ", ", ready for the next address.
  FSuggestTarget->Edit()->setCursorPosition(FSuggestTarget->Edit()->text().size());
}

bool TComposeForm::AddrKey(TInputBox* Box, QKeyEvent* K) {
  // With the list closed, or open for another box, the keys keep their usual meaning: Tab moves on
  // and Enter goes to the box.
  if (!FSuggest->isVisible() || FSuggestTarget != Box) return false;
  switch (K->key()) {
    // Moves the focus into the list, where the arrow keys work by themselves and eventFilter
    // handles Enter and Escape.
    case Qt::Key_Down: FSuggest->setFocus(); return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab: SuggestPick(); return true;
    case Qt::Key_Escape: HideSuggest(); return true;
    default: return false;
  }
}

bool TComposeForm::eventFilter(QObject* O, QEvent* E) {
  if (E->type() == QEvent::KeyPress) {
    auto* K = static_cast<QKeyEvent*>(E);
    // Ctrl combinations pass untouched, so Ctrl+Enter sends the message even while suggestions are
    // open instead of picking one.
    if (K->modifiers() & Qt::ControlModifier) return QWidget::eventFilter(O, E);
    for (TInputBox* B : {FEdTo, FEdCc, FEdBcc})
      if (O == B->Edit() && AddrKey(B, K)) return true;
    if (O == FSuggest) {
      if (K->key() == Qt::Key_Return || K->key() == Qt::Key_Enter) {
        SuggestPick();
        return true;
      }
      if (K->key() == Qt::Key_Escape) {
        HideSuggest();
        // Escape from inside the list returns the user to the box they were typing in, as the
        // hidden list can no longer hold the focus.
        if (FSuggestTarget) FSuggestTarget->Edit()->setFocus();
        return true;
      }
    }
  }
  // Clicking in the text closes the suggestions; the click itself still goes to the memo.
  if (O == FBody && E->type() == QEvent::MouseButtonPress) HideSuggest();
  return QWidget::eventFilter(O, E);
}

// The editor's page view joins the focus chain only once made, at its end: Tab from the subject
// goes to the text all the same.
bool TComposeForm::focusNextPrevChild(bool Next) {
  // Forward Tab only; moving backwards follows the ordinary chain.
  if (Next && FWeb && focusWidget() == FEdSubject->Edit()) {
    FWeb->FocusEditor();
    return true;
  }
  return QWidget::focusNextPrevChild(Next);
}

void TComposeForm::keyPressEvent(QKeyEvent* E) {
  // Reached when neither the box nor the list took the key, for example with the focus on a
  // button.
  if (E->key() == Qt::Key_Escape && FSuggest->isVisible()) {
    HideSuggest();
    return;
  }
  QWidget::keyPressEvent(E);
}

bool TComposeForm::ValidateRecipients(std::vector<std::string>& List) {
  std::string Bad;
  // True means List holds at least one address and may be sent to. In the other two cases the user
  // has already been told why, so callers need no message of their own.
  switch (CheckRecipients(S8(FEdTo->Text()), S8(FEdCc->Text()), S8(FEdBcc->Text()), List, Bad)) {
    case rcOK: return true;
    case rcInvalid:
      QMessageBox::warning(this, Q(TR("Ongeldig adres")), Q(TR("Het adres \"") + Bad + TR("\" lijkt ongeldig.")));
      return false;
    case rcEmpty:
      QMessageBox::warning(this, Q(TR("Geen ontvanger")), Q(TR("Vul minstens één ontvanger in bij \"Aan\".")));
      return false;
  }
  return false;
}

void TComposeForm::AddrBookClick() {
  HideSuggest();
  std::string To = S8(FEdTo->Text()), Cc = S8(FEdCc->Text()), Bcc = S8(FEdBcc->Text());
  // On a cancel the three texts are unchanged and the fields are left alone. Otherwise they hold
  // the old text with the picked addresses appended, so replacing the whole field loses nothing.
  if (!PickAddresses(To, Cc, Bcc)) return;
  // Keeps the three writes from opening suggestions and ShowCcBcc from taking the focus.
  FFilling = true;
  FEdTo->SetText(To);
  FEdCc->SetText(Cc);
  FEdBcc->SetText(Bcc);
  if (!Cc.empty() || !Bcc.empty()) ShowCcBcc();
  FFilling = false;
  FDirty = true;
}

// ---- priority, receipt, format ----

void TComposeForm::PrioClick(int Idx) {
  // Menu positions 0, 1 and 2 become priorities 1 (high), 3 (normal) and 5 (low); any other index
  // counts as normal.
  FPriority = Idx == 0 ? 1 : Idx == 2 ? 5 : 3;
  FMenuPrio->actions()[Idx == 0 ? 0 : Idx == 2 ? 2 : 1]->setChecked(true);
  SetStatus(TR(FPriority == 1 ? "Prioriteit: hoog" : FPriority == 5 ? "Prioriteit: laag" : "Prioriteit: normaal"));
  FDirty = true;
}

void TComposeForm::ReceiptClick() {
  const bool On = FCommands->Get(ccReceipt)->isChecked();
  // The action already holds the new state; the button's pressed look is set from it.
  FBtnReceipt->SetDown(On);
  SetStatus(TR(On ? "Er wordt een leesbevestiging gevraagd." : "Geen leesbevestiging."));
}

void TComposeForm::SetHtmlMode(bool On) {
  // Sets how the message will go out and reports it; the text in the editor is not converted here.
  FHtmlMode = On;
  SetStatus(TR(On ? "Opmaak: HTML (opmaak blijft behouden)" : "Opmaak: platte tekst (alleen tekst wordt verzonden)"));
}

void TComposeForm::FormatCommand(const std::string& Cmd, const std::string& Arg) {
  // Without the web editor there is nothing to format, so the command is dropped.
  if (FWeb) FWeb->Exec(Cmd, Arg);
}

void TComposeForm::EmojiClick() {
  // The pick can come after this window was closed and freed. The callback holds a QPointer
  // instead of this, and does nothing when the window is gone or hidden.
  QPointer<TComposeForm> Self(this);
  TEmojiForm::Pick(FBtnEmoji, [Self](const std::string& E) {
    if (!Self || !Self->isVisible()) return;
    Self->raise();
    Self->activateWindow();
    if (Self->FWeb) {
      Self->FWeb->InsertText(E);
      Self->FWeb->FocusEditor();
    } else {
      Self->FBody->setFocus();
      Self->FBody->insertPlainText(QString::fromStdString(E));
    }
    Self->FDirty = true;
  });
}

// ---- attachments ----

void TComposeForm::AttachClick() {
  // Cancelling gives an empty list, for which AddFiles changes nothing.
  const QStringList Paths = QFileDialog::getOpenFileNames(this, Q(TR("Bijlagen toevoegen")));
  std::vector<std::string> L;
  for (const QString& P : Paths) L.push_back(S8(P));
  AddFiles(L);
}

void TComposeForm::AddFiles(const std::vector<std::string>& Paths) {
  bool Any = false;
  // Folders and paths that do not exist are skipped. If nothing is left, the window is not marked
  // as changed.
  for (const auto& P : Paths)
    if (QFileInfo(Q(P)).isFile()) {
      FFiles.push_back(P);
      Any = true;
    }
  if (!Any) return;
  RebuildAttachBar();
  FDirty = true;
}

void TComposeForm::dragEnterEvent(QDragEnterEvent* E) {
  // Qt delivers no drop unless the drag was accepted on entry. Web links are accepted here as
  // well, and dropEvent then filters them out.
  if (E->mimeData()->hasUrls()) E->acceptProposedAction();
}

void TComposeForm::dropEvent(QDropEvent* E) {
  std::vector<std::string> L;
  for (const QUrl& U : E->mimeData()->urls())
    if (U.isLocalFile()) L.push_back(S8(U.toLocalFile()));
  AddFiles(L);
  E->acceptProposedAction();
}

void TComposeForm::RebuildAttachBar() {
  auto* L = static_cast<QVBoxLayout*>(FAttBar->layout());
  // Emptied from the inside out. A layout does not own its widgets, so the buttons are deleted
  // explicitly; deleting the row alone would leave them standing in the bar.
  while (QLayoutItem* It = L->takeAt(0)) {
    if (QLayout* Row = It->layout()) {
      while (QLayoutItem* C = Row->takeAt(0)) {
        delete C->widget();
        delete C;
      }
    }
    delete It;
  }
  struct TChip {
    std::string Name;
    int64_t Size;
    int Tag;
  };
  std::vector<TChip> Chips;
  for (size_t I = 0; I < FFiles.size(); ++I)
    Chips.push_back({S8(QFileInfo(Q(FFiles[I])).fileName()), QFileInfo(Q(FFiles[I])).size(), int(I)});
  // One number tells both kinds apart: files on disk use their index, attachments in memory 100000
  // plus theirs, so the second of those is 100001. OpenAttClick and RemoveAttachment undo this.
  for (size_t I = 0; I < FMemAtts.size(); ++I)
    Chips.push_back({FMemAtts[I].FileName, int64_t(FMemAtts[I].Data.size()), 100000 + int(I)});
  // In a window 1000 wide, rows may fill 970; the minimum of 300 covers a very narrow window.
  const int Avail = std::max(width() - 30, 300);
  QHBoxLayout* Row = nullptr;
  int X = 0;
  for (const TChip& C : Chips) {
    auto* Chip = NewButton(nullptr, C.Name + "  ·  " + HumanSize(C.Size), FileGlyph(C.Name), fbNormal,
                           [this, Tag = C.Tag](QObject*) { OpenAttClick(Tag); }, 32);
    Chip->setMaximumWidth(300);
    Chip->SetHint(TR("Klik om te bekijken"));
    auto* Del = NewButton(nullptr, "", u8"✕", fbGhost, [this, Tag = C.Tag](QObject*) { RemoveAttachment(Tag); }, 32, 28);
    Del->SetGlyphColor(Settings->Colors.Danger);
    Del->SetHint(TR("Bijlage verwijderen"));
    Del->setAccessibleName(Q(TR("Bijlage verwijderen") + ": " + C.Name));
    // The chip, at most 300, plus 28 for the delete button and 10 for the gaps. A chip of 180
    // takes 218, so with 970 available four fit (872) and the fifth (1090) starts a new row.
    const int W = std::min(Chip->ContentWidth(), 300) + 28 + 10;
    // The test on X lets the first chip of a row stay there even if it is wider than the space, so
    // no empty row is made.
    if (!Row || (X > 0 && X + W > Avail)) {
      Row = new QHBoxLayout;
      Row->setSpacing(1);
      L->addLayout(Row);
      X = 0;
    } else {
      Row->addSpacing(9);
    }
    Row->addWidget(Chip);
    Row->addWidget(Del);
    X += W;
  }
  if (Row) Row->addStretch();
  // Rows made before this one get their stretch at the end as well.
  for (int I = 0; I + 1 < L->count(); ++I)
    if (auto* R = qobject_cast<QHBoxLayout*>(L->itemAt(I)->layout())) R->addStretch();
  FAttBar->setVisible(!Chips.empty());
  // These buttons were made after ThemeForm ran and have not been themed yet.
  ApplyTheme(FAttBar);
}

void TComposeForm::OpenAttClick(int Tag) {
  if (Tag < 100000) {
    // The file may have been moved or deleted since it was attached; then the click does nothing.
    if (Tag < int(FFiles.size()) && QFileInfo::exists(Q(FFiles[Tag])))
      QDesktopServices::openUrl(QUrl::fromLocalFile(Q(FFiles[Tag])));
  } else if (Tag - 100000 < int(FMemAtts.size())) {
    OpenAttachment(FMemAtts[Tag - 100000], this);
  }
}

void TComposeForm::RemoveAttachment(int Tag) {
  // Tags are positions, so erasing one entry shifts those after it; the rebuild below also gives
  // the remaining chips their new numbers.
  if (Tag < 100000) {
    if (Tag < int(FFiles.size())) FFiles.erase(FFiles.begin() + Tag);
  } else if (Tag - 100000 < int(FMemAtts.size())) {
    FMemAtts.erase(FMemAtts.begin() + (Tag - 100000));
  }
  FDirty = true;
  // The clicked button belongs to the bar: rebuild once its click has returned.
  QTimer::singleShot(0, this, &TComposeForm::RebuildAttachBar);
}

// ---- showing and closing ----

void TComposeForm::showEvent(QShowEvent* E) {
  QWidget::showEvent(E);
  DarkTitleBar(this);
  ApplyDefaultColors();
  const bool HasTo = !FEdTo->Text().trimmed().isEmpty();
  // With a recipient already filled in, as in a reply, the user starts in the text; otherwise in
  // To.
  if (FUseWeb) {
    if (HasTo) FWeb->FocusEditor();
    else FEdTo->Edit()->setFocus();
    return;
  }
  if (HasTo) {
    FBody->setFocus();
    QTextCursor C = FBody->textCursor();
    // The start of the text, so that writing begins above a signature or other text already there.
    C.movePosition(QTextCursor::Start);
    FBody->setTextCursor(C);
  } else {
    FEdTo->Edit()->setFocus();
  }
}

void TComposeForm::closeEvent(QCloseEvent* E) {
  // A send in progress still needs this window, so the close is refused and the reason shown in
  // the status bar.
  if (FSending) {
    SetStatus(TR("Het bericht wordt nog verzonden; het venster sluit vanzelf zodra dat klaar is."));
    E->ignore();
    return;
  }
  // FClosingOK skips the question when the user has already decided, as DiscardClick does. The
  // memo's own mark is tested too, since it can be set without FDirty.
  if (!FClosingOK && (FDirty || FBody->document()->isModified())) {
    FSending = true;  // no send, autosave or second close while the question is open
    const auto Answer = QMessageBox::question(this, Q(TR("Concept opslaan?")), Q(TR("Wil je dit bericht als concept bewaren?")),
                                              QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
    FSending = false;
    // A draft that could not be saved keeps the window open just as Cancel does; otherwise the
    // text would be lost after the user chose to keep it.
    if (Answer == QMessageBox::Cancel || (Answer == QMessageBox::Yes && !SaveDraft())) {
      E->ignore();
      return;
    }
  }
  E->accept();
}

void TComposeForm::DiscardClick() {
  if (QMessageBox::question(this, Q(TR("Bericht verwijderen")), Q(TR("Dit bericht zonder opslaan sluiten?")),
                            QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
    return;
  // A draft saved earlier is removed from the store as well, and the listeners are told so that
  // their lists drop it. The ID is cleared because that message no longer exists.
  if (FDraftID > 0) {
    MailDB->DeleteMessage(FDraftID);
    FDraftID = 0;
    if (OnMailStoreChanged) OnMailStoreChanged(this);
  }
  // Must be set before close, or closeEvent would ask about saving what was just discarded.
  FClosingOK = true;
  close();
}

// ---- opening ----

TComposeForm* OpenCompose(TComposeMode AMode, int32_t ASourceID, int32_t AAccountID, const std::string& AToAddr) {
  // The constructor can do without an account, but the message would have no sender, so the user
  // is sent to the accounts first. Callers must expect the null.
  if (MailDB->LoadAccounts(false).empty()) {
    QMessageBox::information(ComposeOwner, Q(TR("Geen account")), Q(TR("Voeg eerst een e-mailaccount toe via Accounts.")));
    return nullptr;
  }
  // Created without a parent, so it is not tied to the main window; it deletes itself on closing.
  // A caller that keeps the returned pointer should hold it in a QPointer.
  auto* F = new TComposeForm(nullptr, AMode, ASourceID, AAccountID, AToAddr);
  // Centred on the owner window, or on the primary screen when there is none; without either, the
  // window system chooses the place.
  QRect Around = ComposeOwner ? ComposeOwner->frameGeometry() : QRect();
  if (Around.isEmpty() && QGuiApplication::primaryScreen()) Around = QGuiApplication::primaryScreen()->availableGeometry();
  if (!Around.isEmpty()) {
    QRect R = F->frameGeometry();
    R.moveCenter(Around.center());
    F->move(R.topLeft());
  }
  F->show();
  F->raise();
  F->activateWindow();
  return F;
}

TComposeForm* OpenComposeMailto(int32_t AAccountID, const std::string& ATo, const std::string& ACc,
                                const std::string& ABcc, const std::string& ASubject, const std::string& ABody) {
  // The destructor empties the request on every way out, including the null return for a missing
  // account and an exception.
  struct TClear {
    ~TClear() { PendingMailto = TPendingMailto(); }
  } Clear;
  PendingMailto = {true, ACc, ABcc, ASubject, ABody};
  // The constructor runs inside this call and copies what it needs, so Clear may wipe the request
  // as soon as it returns.
  return OpenCompose(cmNew, 0, AAccountID, ATo);
}
