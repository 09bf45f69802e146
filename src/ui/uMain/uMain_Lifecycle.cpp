// uMain_Lifecycle.cpp — the window as a whole: links and show requests handed over by later starts,
// the dialogs for accounts and the address book; a new message, settings, help and the Outlook
// import, still to come.
#include <QApplication>
#include <QTimer>
#include <cstdio>

#include "uAccountsForm.h"
#include "uAddressBook.h"
#include "uImportOutlookForm.h"
#include "uMailto.h"
#include "uMain.h"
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
void TMainForm::ActSettings() { NotAvailable("Instellingen"); }
void TMainForm::ActHelp() { NotAvailable("Handleiding"); }
void TMainForm::ActImportOutlook() {
  if (int32_t Acc = 0; ShowOutlookImport(this, Acc)) RefreshTree(), ExpandAccount(Acc);
}
