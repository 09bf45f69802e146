// uMain_Folders.cpp — folder management from the tree's menu and the sidebar: still to come, except
// the account settings entry, which opens the accounts dialog.
#include "uMain.h"

void TMainForm::ActFolderMenu(QObject* Sender) {
  if (ItemId(Sender) == 4)
    ActAccounts();
  else
    NotAvailableItem(Sender);
}

void TMainForm::ActNewFolderBtn() { NotAvailable("Nieuwe map"); }
