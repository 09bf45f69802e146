// uMain_Lifecycle.cpp — commands of the window as a whole: the dialogs for accounts and the address
// book; a new message, settings, help and the Outlook import, still to come.
#include "uAccountsForm.h"
#include "uAddressBook.h"
#include "uMain.h"

void TMainForm::ActAccounts() {
  if (!ShowAccounts(false)) return;
  RefreshAccounts();
  RefreshTree();
  RefreshList(true);
}

void TMainForm::ActAddAccount() {
  if (!ShowAccounts(true)) return;
  RefreshAccounts();
  RefreshTree();
  ActSync();
}

void TMainForm::ActAddressBook() { ShowAddressBook(); }

void TMainForm::ActNew() { NotAvailable("Nieuw bericht"); }
void TMainForm::ActSettings() { NotAvailable("Instellingen"); }
void TMainForm::ActHelp() { NotAvailable("Handleiding"); }
void TMainForm::ActImportOutlook() { NotAvailable("Importeren uit Outlook"); }
