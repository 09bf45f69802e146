// uMain_Lifecycle.cpp — the window as a whole: links and show requests handed over by later starts,
// the dialogs for accounts, the address book and the settings; a new message, help and the Outlook
// import, still to come.
#include <QApplication>
#include <QTimer>
#include <cstdio>

#include "uAccountsForm.h"
#include "uAddressBook.h"
#include "uMailto.h"
#include "uMain.h"
#include "uSettingsForm.h"
#include "uTaskbar.h"

void TMainForm::MailtoTimer() {
  if (!HasQueuedMailto() || QApplication::activeModalWidget()) return;  // a dialog first gets its answer
  std::vector<std::string> Links;
  bool WantShow = false;
  if (!TakeQueuedMailto(Links, WantShow)) return;
  FMailtoTimer->stop();  // opening the links may run a nested event loop
  if (WantShow || Links.empty()) BringMainForward();
  for (const auto& L : Links) OpenMailtoLink(L);
  FMailtoTimer->start();
}

// Until the composer exists, a link is shown in the status line and reported on standard error.
void TMainForm::OpenMailtoLink(const std::string& URL) {
  std::fprintf(stderr, "tovanmail: mailto link received: %s\n", URL.c_str());
  SetStatus(URL);
}

void TMainForm::BringMainForward() {
  std::fprintf(stderr, "tovanmail: show request received\n");
  if (isMinimized()) showNormal();
  show();
  raise();
  activateWindow();
  // The taskbar entry may have been made anew while the window was hidden.
  QTimer::singleShot(0, this, [this] {
    if (FBadgeCount > 0) SetTaskbarUnread(FBadgeCount);
  });
}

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
// Every apply shows at once in this window and its viewers; a requested restart (a new data folder,
// a new language) closes the window, and the start-up code starts the program again.
void TMainForm::ActSettings() {
  OnSettingsApplied = [this](QObject* Sender) { ApplyAllTheme(Sender); };
  ShowSettings();
  OnSettingsApplied = nullptr;
  if (DataRestartRequested) close();
}
void TMainForm::ActHelp() { NotAvailable("Handleiding"); }
void TMainForm::ActImportOutlook() { NotAvailable("Importeren uit Outlook"); }
