// uMain_Actions.cpp — the window's command table and the actions on messages: reply, forward,
// delete, read, flag, label and move, from the toolbar, the list menu, the keyboard, the reading pane
// and drops on the tree. Those whose work is still to come say so in the status bar.
#include <QCursor>
#include <QLineEdit>
#include <QMenu>

#include "uLang.h"
#include "uMailView.h"
#include "uMain.h"
#include "uMain_List.h"
#include "uPrint.h"
#include "uSettings.h"
#include "uTheme_Commands.h"

namespace {

QString T(const char* Dutch) { return QStr(TR(Dutch)); }
QKeySequence Key(const char* Portable) { return QKeySequence(QString::fromLatin1(Portable), QKeySequence::PortableText); }

}  // namespace

QAction* TMainForm::Command(TMainCommand Id) const { return FCommands ? FCommands->Get(Id) : nullptr; }

void TMainForm::BuildCommands() {
  FCommands = new TCommandTable(this);
  TCommandTable& C = *FCommands;
  auto On = [&](TMainCommand Id, auto Run) { connect(C[Id], &QAction::triggered, this, Run); };

  C.Add(mcNew, T("Nieuw bericht"), "✚", {Key("Ctrl+N")}, T("Nieuw bericht (Ctrl+N)"));
  On(mcNew, [this] { ActNew(); });
  C.Add(mcSync, T("Ophalen"), "⟳", {Key("F5")}, T("Ophalen (F5) – pijltje: alle mappen of deze map"));
  On(mcSync, [this] { ActSync(); });
  C.Add(mcReply, T("Beantwoorden"), "↩", {Key("Ctrl+R")}, T("Beantwoorden (Ctrl+R)"));
  On(mcReply, [this] { ActReply(); });
  C.Add(mcReplyAll, T("Allen beantwoorden"), "↩", {Key("Ctrl+Shift+R")}, T("Allen beantwoorden (Ctrl+Shift+R)"),
        T("Allen"));
  On(mcReplyAll, [this] { ActReplyAll(); });
  C.Add(mcForward, T("Doorsturen"), "↪", {Key("Ctrl+F")}, T("Doorsturen (Ctrl+F)"));
  On(mcForward, [this] { ActForward(); });
  C.Add(mcDelete, T("Verwijderen"), "🗑", {Key("Del")}, T("Verwijderen (Del) – Shift+Del = definitief"));
  On(mcDelete, [this] { ActDelete(); });
  C.Add(mcDeleteForever, T("Definitief verwijderen"), "", {Key("Shift+Del")});
  On(mcDeleteForever, [this] { NotAvailable("Definitief verwijderen"); });
  C.Add(mcMarkRead, T("Markeren als gelezen"), "✉", {Key("Ctrl+Q")});
  On(mcMarkRead, [this] { FListCtl->DoSetRead(SelectedRows(), true); });
  C.Add(mcMarkUnread, T("Markeren als ongelezen"), "●", {Key("Ctrl+U")});
  On(mcMarkUnread, [this] { FListCtl->DoSetRead(SelectedRows(), false); });
  C.Add(mcToggleRead, T("Gelezen"), "✉", {}, T("Gelezen / ongelezen (Ctrl+Q / Ctrl+U)"));
  On(mcToggleRead, [this] { ActToggleRead(); });
  C.Add(mcToggleFlag, T("Vlag aan/uit"), "⚑", {Key("Ins")}, T("Markeren met vlag (Ins)"), T("Vlag"));
  C[mcToggleFlag]->setCheckable(true);
  On(mcToggleFlag, [this] { ActToggleFlag(); });
  C.Add(mcLabel, T("Kleurlabel toekennen"), "◆", {}, T("Kleurlabel toekennen"), T("Label"));
  C.Add(mcMove, T("Verplaatsen naar map…"), "📁", {Key("Ctrl+Shift+V")}, T("Naar map verplaatsen"), T("Verplaatsen"));
  On(mcMove, [this] { ShowMoveMenuAtCursor(); });
  C.Add(mcPrint, T("Afdrukken…"), "🖨", {Key("Ctrl+P")}, T("Afdrukken (Ctrl+P)"));
  On(mcPrint, [this] { PrintMessage(FView); });
  C.Add(mcHelp, T("Help"), "?", {Key("F1")}, T("Handleiding openen (F1)"));
  On(mcHelp, [this] { ActHelp(); });
  C.Add(mcSettings, T("Instellingen"), "⚙");
  On(mcSettings, [this] { ActSettings(); });
  C.Add(mcAddressBook, T("Adresboek"), "📇");
  On(mcAddressBook, [this] { ActAddressBook(); });
  C.Add(mcAccounts, T("Accounts beheren"), "👤");
  On(mcAccounts, [this] { ActAccounts(); });
  C.Add(mcFocusSearch, T("Zoeken"), "🔍", {Key("Ctrl+E")});
  On(mcFocusSearch, [this] { FocusSearch(); });
  C.Add(mcSelectAll, T("Alle berichten selecteren"), "", {Key("Ctrl+A")});
  On(mcSelectAll, [this] { SelectAllRows(); });
  C.Add(mcOpenWindow, T("Openen in nieuw venster"));
  On(mcOpenWindow, [this] { OpenCurrentInWindow(); });
  C.Add(mcSource, T("Bron weergeven"));
  On(mcSource, [this] { NotAvailable("Bron weergeven"); });
  C.Add(mcSaveEml, T("Opslaan als .eml…"));
  On(mcSaveEml, [this] { NotAvailable("Opslaan als .eml…"); });
  C.Add(mcOpenBrowser, T("Openen in browser"));
  On(mcOpenBrowser, [this] { NotAvailable("Openen in browser"); });
  C.Add(mcEditDraft, T("Concept bewerken"), "✏", {},
        T("Dit concept openen om verder te schrijven (of dubbelklik op het concept)"));
  On(mcEditDraft, [this] { NotAvailable("Concept bewerken"); });
  C.Add(mcNewFolder, T("Nieuwe map"), "📁", {}, T("Nieuwe map in het huidige account (of rechtsklik op een map/account)"));
  On(mcNewFolder, [this] { ActNewFolderBtn(); });
  C.Add(mcAddAccount, T("Account toevoegen"), "+", {}, T("Nieuw e-mailaccount toevoegen"));
  On(mcAddAccount, [this] { ActAddAccount(); });
  C.Add(mcImportOutlook, T("Importeren uit Outlook"), "⇩", {},
        T("Mappen en mails uit Outlook (ook lokale mappen / PST) overnemen"));
  On(mcImportOutlook, [this] { ActImportOutlook(); });

  // Inside the search box these keys edit its text.
  for (TMainCommand Id : {mcMarkUnread, mcSelectAll, mcToggleFlag, mcDelete, mcDeleteForever, mcPrint})
    C.SetEditKeys(Id, ekEditKeeps);
}

std::vector<int> TMainForm::SelectedRows() const { return FListCtl ? FListCtl->SelectedIdx() : std::vector<int>(); }

// Message commands follow the list: available with a current row, the read and flag toggles showing its state.
void TMainForm::UpdateCommands() {
  if (!FCommands || !FListCtl) return;
  const int Cur = FListCtl->CurIdx();
  const TMsgSummary* M = Cur >= 0 ? FListCtl->Model().At(Cur) : nullptr;
  const bool Row = M && M->ID != 0;
  for (TMainCommand Id : {mcReply, mcReplyAll, mcForward, mcDelete, mcDeleteForever, mcMarkRead, mcMarkUnread,
                          mcToggleRead, mcToggleFlag, mcLabel, mcMove, mcOpenWindow, mcSource, mcSaveEml})
    Command(Id)->setEnabled(Row);
  Command(mcPrint)->setEnabled(FView->HasMessage());
  Command(mcOpenBrowser)->setEnabled(FView->HasMessage());
  Command(mcEditDraft)->setEnabled(FView->HasMessage() && FView->DraftMode());
  Command(mcSelectAll)->setEnabled(FListCtl->Model().Count() > 0);
  const bool Read = !Row || M->IsRead;
  SetActionGlyph(Command(mcToggleRead), Read ? "✉" : "●");
  if (Settings) FBtnRead->SetGlyphColor(Read ? clNone : Settings->Colors.Unread);
  Command(mcToggleFlag)->setChecked(Row && M->IsFlagged);
}

void TMainForm::FocusSearch() {
  FSearch->Edit()->setFocus(Qt::ShortcutFocusReason);
  FSearch->Edit()->selectAll();
}

// Escape in the search box: the full view again, and the keyboard back in the list.
void TMainForm::ClearSearch() {
  FSearch->SetText(QString());
  if (FList->isVisible()) FList->setFocus(Qt::OtherFocusReason);
}

void TMainForm::SelectAllRows() {
  FList->selectAll();
  UpdateCommands();
}

void TMainForm::OpenCurrentInWindow() { FListCtl->ListDblClick(); }

void TMainForm::ShowMoveMenuAtCursor() {
  FillMoveMenu();
  if (FMoveMenu->isEmpty()) return;
  ThemeMenu(FMoveMenu);
  FMoveMenu->popup(QCursor::pos());
}

void TMainForm::ActReply() { NotAvailable("Beantwoorden"); }
void TMainForm::ActReplyAll() { NotAvailable("Allen beantwoorden"); }
void TMainForm::ActForward() { NotAvailable("Doorsturen"); }
void TMainForm::ActDelete() { NotAvailable("Verwijderen"); }
void TMainForm::ActToggleRead() { NotAvailable("Gelezen"); }
void TMainForm::ActToggleFlag() {
  UpdateCommands();  // a checkable action flips itself; the row's state decides
  NotAvailable("Vlag aan/uit");
}
void TMainForm::ActLabelClick(QObject*) { NotAvailable("Kleurlabel toekennen"); }
void TMainForm::DoMove(const std::vector<int32_t>&, int32_t) { NotAvailable("Verplaatsen"); }

// The reading pane or a stand-alone viewer reports a command: the window's own action runs it.
void TMainForm::ViewAction(TViewAction Action, const std::string& Arg) {
  static const std::pair<TViewAction, TMainCommand> Map[] = {
      {vaReply, mcReply},   {vaReplyAll, mcReplyAll}, {vaForward, mcForward},     {vaDelete, mcDelete},
      {vaFlag, mcToggleFlag}, {vaRead, mcToggleRead}, {vaSource, mcSource},       {vaSaveEml, mcSaveEml},
      {vaPrintHtml, mcOpenBrowser}, {vaEditDraft, mcEditDraft}, {vaPrint, mcPrint}};
  if (Action == vaMailto) {
    OpenMailtoLink("mailto:" + Arg);
    return;
  }
  for (const auto& [VA, Id] : Map)
    if (VA == Action) {
      Command(Id)->trigger();
      return;
    }
}

// The move menu lists the folders once moving exists; until then it says so.
void TMainForm::FillMoveMenu() {
  FMoveMenu->clear();
  QAction* A = FMoveMenu->addAction(QStr(NotAvailableText(TR("Verplaatsen"))));
  A->setEnabled(false);
}
