// uMain_Pending.cpp — commands of the window whose work belongs to the message list, the message
// actions, synchronisation, folder management, the composer, the settings dialog and the help.
// Until each arrives, its command says so in the status bar instead of doing nothing.
#include <QMenu>

#include "uLang.h"
#include "uMailView.h"
#include "uMain.h"

static std::string NotAvailableText(const char* What) {
  return Format(TR("Nog niet beschikbaar in deze versie: %s"), {TR(What)});
}

void TMainForm::NotAvailable(const char* What) { SetStatus(NotAvailableText(What)); }

void TMainForm::ActNew() { NotAvailable("Nieuw bericht"); }
void TMainForm::ActReply() { NotAvailable("Beantwoorden"); }
void TMainForm::ActReplyAll() { NotAvailable("Allen beantwoorden"); }
void TMainForm::ActForward() { NotAvailable("Doorsturen"); }
void TMainForm::ActDelete() { NotAvailable("Verwijderen"); }
void TMainForm::ActToggleRead() { NotAvailable("Gelezen"); }
void TMainForm::ActToggleFlag() { NotAvailable("Vlag aan/uit"); }
void TMainForm::ActLabelClick(QObject*) { NotAvailable("Kleurlabel toekennen"); }
void TMainForm::ActListMenu(QObject*) { NotAvailable("Berichtenlijst"); }
void TMainForm::ActFolderMenu(QObject*) { NotAvailable("Mappen"); }
void TMainForm::ActNewFolderBtn() { NotAvailable("Nieuwe map"); }
void TMainForm::ActImportOutlook() { NotAvailable("Importeren uit Outlook"); }
void TMainForm::ActSettings() { NotAvailable("Instellingen"); }
void TMainForm::ActHelp() { NotAvailable("Handleiding"); }
void TMainForm::DoMove(const std::vector<int32_t>&, int32_t) { NotAvailable("Verplaatsen"); }
void TMainForm::ViewAction(TViewAction) { NotAvailable("Bericht"); }
void TMainForm::TrayClick() { BringMainForward(); }

// The move menu lists the folders once moving exists; until then it says so.
void TMainForm::FillMoveMenu() {
  FMoveMenu->clear();
  QAction* A = FMoveMenu->addAction(QStr(NotAvailableText("Verplaatsen")));
  A->setEnabled(false);
}
