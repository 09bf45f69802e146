// uMain_Lifecycle.cpp — the window as a whole: links and show requests handed over by later starts,
// the dialogs for accounts, the address book, the settings and the Outlook import, new messages and
// mailto: links in the composer; help, still to come.
#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <cstdio>

#include "uAccountsForm.h"
#include "uAddressBook.h"
#include "uCompose.h"
#include "uImportOutlookForm.h"
#include "uMailView.h"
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

// Composers opened from here are centred on this window and report their store changes to it; the
// source of a sent reply or forward is marked through this window's server operations.
void TMainForm::HookComposers() {
  TMainForm* Main = this;
  ComposeOwner = Main;
  OnMailStoreChanged = [Main](QObject*) {
    if (MainForm == Main) Main->StoreChanged();
  };
  QPointer<TMainForm> Self(this);
  OnMarkSourceAnswered = [Self](int32_t MsgId, bool Forwarded) {
    if (Self) Self->MarkSourceAnswered(MsgId, Forwarded);
    else MarkSourceAnsweredDefault(MsgId, Forwarded);
  };
  // A quote shows remote images only where the user allowed them for the message it quotes.
  SourceImagesAllowed = [Self](int32_t MsgId) {
    const auto Allowed = [MsgId](const TMailView* V) {
      return V && V->HasMessage() && V->Msg().Summary.ID == MsgId && V->ImagesAllowed();
    };
    if (Self && Allowed(Self->View())) return true;
    for (QWidget* W : QApplication::topLevelWidgets())
      if (auto* F = qobject_cast<TViewerForm*>(W); F && Allowed(F->View)) return true;
    return false;
  };
}

// The account new mail is written from: the one whose folder is open, else the first.
static int32_t CurrentAccountId(int32_t FolderId) {
  TFolderInfo F;
  return FolderId > 0 && MailDB->GetFolder(FolderId, F) ? F.AccountID : 0;
}

// A mailto: link opens a filled composer; anything else is only shown in the status line.
void TMainForm::OpenMailtoLink(const std::string& URL) {
  std::fprintf(stderr, "tovanmail: mailto link received: %s\n", URL.c_str());
  if (!IsMailtoParam(URL)) {
    SetStatus(URL);
    return;
  }
  std::string To, Cc, Bcc, Subject, Body;
  ParseMailto(URL, To, Cc, Bcc, Subject, Body);
  HookComposers();
  OpenComposeMailto(CurrentAccountId(FCurFolder), To, Cc, Bcc, Subject, Body);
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
  SelectStartFolder();
  RefreshList(true);
}

void TMainForm::ActAddAccount() {
  if (!ShowAccounts(true)) return;
  RefreshAccounts();
  RefreshTree();
  SelectStartFolder();
  ActSync();
}

void TMainForm::ActAddressBook() { ShowAddressBook(); }

void TMainForm::ActNew() {
  HookComposers();
  OpenCompose(cmNew, 0, CurrentAccountId(FCurFolder), "");
}
// Every apply shows at once in this window and its viewers; a requested restart (a new data folder,
// a new language) closes the window, and the start-up code starts the program again.
void TMainForm::ActSettings() {
  OnSettingsApplied = [this](QObject* Sender) { ApplyAllTheme(Sender); };
  ShowSettings();
  OnSettingsApplied = nullptr;
  if (DataRestartRequested) close();
}
void TMainForm::ActHelp() { NotAvailable("Handleiding"); }
void TMainForm::ActImportOutlook() {
  if (int32_t Acc = 0; ShowOutlookImport(this, Acc)) RefreshTree(), ExpandAccount(Acc);
}
