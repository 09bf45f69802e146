// uMain_Pending.cpp — commands of the window whose work belongs to the message list, the message
// actions, synchronisation, folder management, the composer, the settings dialog and the help.
// Until each arrives, its command says so in the status bar instead of doing nothing.
#include <QMenu>

#include "uLang.h"
#include "uMailView.h"
#include "uMain.h"

static std::string NotAvailableText(const std::string& Shown) {
  return Format(TR("Nog niet beschikbaar in deze versie: %s"), {Shown});
}

void TMainForm::NotAvailable(const char* What) { SetStatus(NotAvailableText(TR(What))); }

// A menu entry names itself, as the user read it.
void TMainForm::NotAvailableItem(QObject* Item) {
  auto* A = qobject_cast<QAction*>(Item);
  SetStatus(NotAvailableText(A ? NoAmp(A->text()).toStdString() : std::string()));
}

void TMainForm::ActNew() { NotAvailable("Nieuw bericht"); }
void TMainForm::ActSync() { NotAvailable("Ophalen"); }
void TMainForm::SyncMenuClick(QObject* Sender) { NotAvailableItem(Sender); }
void TMainForm::ActReply() { NotAvailable("Beantwoorden"); }
void TMainForm::ActReplyAll() { NotAvailable("Allen beantwoorden"); }
void TMainForm::ActForward() { NotAvailable("Doorsturen"); }
void TMainForm::ActDelete() { NotAvailable("Verwijderen"); }
void TMainForm::ActToggleRead() { NotAvailable("Gelezen"); }
void TMainForm::ActToggleFlag() { NotAvailable("Vlag aan/uit"); }
void TMainForm::ActLabelClick(QObject*) { NotAvailable("Kleurlabel toekennen"); }
void TMainForm::ActListMenu(QObject* Sender) { NotAvailableItem(Sender); }
void TMainForm::ActFolderMenu(QObject* Sender) {
  if (Tag(Sender) == 4)
    ActAccounts();  // "account settings…"
  else
    NotAvailableItem(Sender);
}
void TMainForm::ActNewFolderBtn() { NotAvailable("Nieuwe map"); }
void TMainForm::ActImportOutlook() { NotAvailable("Importeren uit Outlook"); }
void TMainForm::ActSettings() { NotAvailable("Instellingen"); }
void TMainForm::ActHelp() { NotAvailable("Handleiding"); }
void TMainForm::SearchChange() {
  if (!FSearch->Text().isEmpty()) NotAvailable("Zoeken");
}
void TMainForm::StartFolderSync(int32_t, bool) {}  // opening a folder refreshes it once sync exists
void TMainForm::DoMove(const std::vector<int32_t>&, int32_t) { NotAvailable("Verplaatsen"); }
void TMainForm::ViewAction(TViewAction) { NotAvailable("Bericht"); }
void TMainForm::TrayClick() { BringMainForward(); }

// The move menu lists the folders once moving exists; until then it says so.
void TMainForm::FillMoveMenu() {
  FMoveMenu->clear();
  QAction* A = FMoveMenu->addAction(QStr(NotAvailableText(TR("Verplaatsen"))));
  A->setEnabled(false);
}

void TMainForm::FilterClick(QObject* Sender) {
  const int I = Tag(Sender);
  for (size_t B = 0; B < FFilterBtns.size(); ++B) FFilterBtns[B]->SetDown(int(B) == I);
  FFilter = TListFilter(I);
  RefreshList(true);
}

void TMainForm::ScopeClick(QObject* Sender) {
  FScope = TSearchScope(std::clamp(Tag(Sender), 0, 2));
  if (MailDB) MailDB->SetSetting("search.scope", std::to_string(int(FScope)));
  UpdateScopeCaption();
}

// The list head shows the folder's numbers until the rows themselves arrive.
void TMainForm::RefreshList(bool) {
  FCountLbl->SetCaption("");
  for (const auto& [Acc, Folders] : FTreeInput.Folders)
    for (const auto& F : Folders)
      if (F.ID == FCurFolder)
        FCountLbl->SetCaption(QStr(F.UnreadCount > 0
                                       ? Format(TR("%d berichten  ·  %d ongelezen"), {F.TotalCount, F.UnreadCount})
                                       : Format(TR("%d berichten"), {F.TotalCount})));
  NotAvailable("Berichtenlijst");
}
