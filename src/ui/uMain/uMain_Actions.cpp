// uMain_Actions.cpp — actions on messages: reply, forward, delete, read, flag, label and move, from
// the toolbar, the list menu, the reading pane and drops on the tree. Still to come: each says so.
#include <QMenu>

#include "uLang.h"
#include "uMailView.h"
#include "uMain.h"

void TMainForm::ActReply() { NotAvailable("Beantwoorden"); }
void TMainForm::ActReplyAll() { NotAvailable("Allen beantwoorden"); }
void TMainForm::ActForward() { NotAvailable("Doorsturen"); }
void TMainForm::ActDelete() { NotAvailable("Verwijderen"); }
void TMainForm::ActToggleRead() { NotAvailable("Gelezen"); }
void TMainForm::ActToggleFlag() { NotAvailable("Vlag aan/uit"); }
void TMainForm::ActLabelClick(QObject*) { NotAvailable("Kleurlabel toekennen"); }
void TMainForm::ActListMenu(QObject* Sender) { NotAvailableItem(Sender); }
void TMainForm::DoMove(const std::vector<int32_t>&, int32_t) { NotAvailable("Verplaatsen"); }
void TMainForm::ViewAction(TViewAction) { NotAvailable("Bericht"); }

// The move menu lists the folders once moving exists; until then it says so.
void TMainForm::FillMoveMenu() {
  FMoveMenu->clear();
  QAction* A = FMoveMenu->addAction(QStr(NotAvailableText(TR("Verplaatsen"))));
  A->setEnabled(false);
}
