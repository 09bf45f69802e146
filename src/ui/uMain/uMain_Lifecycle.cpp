// uMain_Lifecycle.cpp — the window as a whole: the work after its first show, links and show
// requests handed over by later starts, the dialogs for accounts, the address book, the settings and
// the Outlook import, new messages and mailto: links in the composer, the manual, the keys the
// command table leaves to the window, the tray, and the orderly close.
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QUrl>
#include <cstdio>

#include "uAccountsForm.h"
#include "uAddressBook.h"
#include "uCompose.h"
#include "uConversationView.h"
#include "uImportOutlookForm.h"
#include "uMailView.h"
#include "uMailto.h"
#include "uMain.h"
#include "uMain_FolderTree.h"
#include "uMain_List.h"
#include "uMain_Sync.h"
#include "platform/sys/Folders.h"
#include "uLang.h"
#include "uSettings.h"
#include "uSettingsForm.h"
#include "uTaskbar.h"
#include "uTheme_Commands.h"

void TMainForm::MailtoTimer() {
  if (!HasQueuedMailto() || QApplication::activeModalWidget()) return;  // a dialog first gets its answer
  std::vector<std::string> Links;
  bool WantShow = false;
  if (!TakeQueuedMailto(Links, WantShow)) return;
  FMailtoTimer->stop();  // opening the links may run a nested event loop
  if (WantShow || Links.empty()) BringMainForward();
  for (const auto& L : Links) OpenMailtoLink(L);
  if (!FClosingDown) FMailtoTimer->start();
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
    if (Self)  // the reading pane and the open messages of a conversation
      for (const TMailView* V : Self->findChildren<TMailView*>())
        if (Allowed(V)) return true;
    for (QWidget* W : QApplication::topLevelWidgets())
      if (auto* F = qobject_cast<TViewerForm*>(W); F && Allowed(F->View)) return true;
    return false;
  };
}

// The account new mail is written from: the one whose folder is open, else the first, else none.
int32_t TMainForm::NewMailAccountId() const {
  TFolderInfo F;
  if (FCurFolder > 0 && MailDB && MailDB->GetFolder(FCurFolder, F)) return F.AccountID;
  return FAccounts.empty() ? 0 : FAccounts.front().ID;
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
  OpenComposeMailto(NewMailAccountId(), To, Cc, Bcc, Subject, Body);
}

void TMainForm::BringMainForward() {
  std::fprintf(stderr, "tovanmail: show request received\n");
  if (isMinimized()) showNormal();
  show();
  raise();
  activateWindow();
  QTimer::singleShot(0, this, [this] { ReapplyBadge(); });
}

// The taskbar entry may have been made anew since the count was set: after the first show, after
// coming back from the tray.
void TMainForm::ReapplyBadge() {
  if (!FClosingDown && FBadgeCount > 0) SetTaskbarUnread(FBadgeCount);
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
  OpenCompose(cmNew, 0, NewMailAccountId(), "");
}
// Every apply shows at once in this window and its viewers; a requested restart (a new data folder,
// a new language) closes the window, and the start-up code starts the program again.
void TMainForm::ActSettings() {
  OnSettingsApplied = [this](QObject* Sender) { ApplyAllTheme(Sender); };
  ShowSettings();
  OnSettingsApplied = nullptr;
  if (DataRestartRequested) close();
}
// The imported folders go under "more folders" of the target account: it and that group open.
void TMainForm::ActImportOutlook() {
  RefreshAccounts();
  if (FAccounts.empty()) {
    QMessageBox::information(this, QStr(TR("Geen account")),
                             QStr(TR("Voeg eerst een account toe; de geïmporteerde mappen komen daaronder.")));
    return;
  }
  int32_t Acc = 0;
  if (!ShowOutlookImport(this, Acc) || FClosingDown) return;
  if (Acc > 0) {
    Settings->TreeState = SetTreeState(Settings->TreeState, "M" + std::to_string(Acc), true);
    Settings->TreeState = SetTreeState(Settings->TreeState, "A" + std::to_string(Acc), false);
  }
  RefreshTree();
  UpdateCounts();
  SetStatus(TR("✓ Import uit Outlook voltooid – zie \"Meer mappen\" bij het account"));
}

// ---- after the first show ------------------------------------------------------------------------

// With an account: the address book is filled from the stored mail once, then the check on start-up.
// Without one: the welcome, then the accounts dialog on a new account.
void TMainForm::FirstRun() {
  if (FClosingDown || !FirstRunWork) return;
  RefreshAccounts();
  if (FAccounts.empty()) {
    QMessageBox::information(this, QStr(TR("Welkom bij Tovan Mail")),
                             QStr(TR("Welkom! Voeg eerst een e-mailaccount toe. Je kunt later zoveel accounts toevoegen als je wilt.")));
    if (!FClosingDown) ActAddAccount();
    return;
  }
  try {
    if (MailDB->GetSetting("contacts.imported", "0") == "0") {
      MailDB->ImportContactsFromMail();
      MailDB->SetSetting("contacts.imported", "1");
    }
  } catch (const std::exception& E) {
    SetStatus("⚠ " + TR("Het adresboek kon niet uit de opgeslagen mail gevuld worden; bij de volgende start probeert Tovan Mail het opnieuw: ") + E.what());
  }
  if (Settings->CheckOnStartup) ActSync();
}

// The program registers again as mail client when it was moved; the link it was started with opens
// once there is an account to write from; then the links of later starts are taken in.
void TMainForm::StartupMailtoEv() {
  if (FClosingDown) return;
  RegisterAgainWhenMoved();
  RefreshAccounts();
  if (!StartupMailto.empty() && !FAccounts.empty()) {
    const std::string Link = StartupMailto;
    StartupMailto.clear();
    OpenMailtoLink(Link);
  }
  if (!FClosingDown) FMailtoTimer->start();
}

// ---- the tray ----------------------------------------------------------------------------------

void TMainForm::changeEvent(QEvent* E) {
  QMainWindow::changeEvent(E);
  if (E->type() != QEvent::WindowStateChange || !isMinimized() || !Settings || !Settings->MinimizeToTray) return;
  if (!QSystemTrayIcon::isSystemTrayAvailable()) return;  // a hidden window without a tray could not come back
  FTray->setVisible(true);
  QTimer::singleShot(0, this, [this] {
    if (isMinimized()) hide();
  });
}

// ---- the manual ----------------------------------------------------------------------------------

std::vector<std::string> HelpCandidates(const std::string& ProgramDir, const std::string& LangUpper,
                                        const std::string& ConfigDir) {
  const std::string Prog = IncludeTrailingPathDelimiter(ProgramDir);
  const std::vector<std::string> Folders = {Prog, Prog + "docs/", "/usr/share/doc/tovanmail/"};
  std::vector<std::string> R;
  for (const std::string& Name : {"TovanMail_Handleiding_" + LangUpper + ".pdf", std::string("TovanMail_Handleiding.pdf")})
    for (const std::string& F : Folders) R.push_back(F + Name);
  R.push_back(IncludeTrailingPathDelimiter(ConfigDir) + "TovanMail_Handleiding.pdf");
  return R;
}

void TMainForm::ActHelp() {
  const std::string ProgramDir = QApplication::applicationDirPath().toStdString();
  std::string Lang = LangCode();
  for (char& C : Lang) C = char(std::toupper((unsigned char)C));
  for (const std::string& Path : HelpCandidates(ProgramDir, Lang, ConfigDir())) {
    if (!FileExists(Path)) continue;
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(QStr(Path))))
      QMessageBox::warning(this, QStr(TR("Handleiding")),
                           QStr(TR("De handleiding kon niet geopend worden.") + "\n" +
                                TR("Is er een PDF-lezer geïnstalleerd (bv. Microsoft Edge of Adobe Reader)?") + "\n\n" + Path));
    return;
  }
  QMessageBox::information(this, QStr(TR("Handleiding")),
                           QStr(TR("Het bestand ") + "TovanMail_Handleiding.pdf" + TR(" werd niet gevonden.") + "\n" +
                                TR("Zet het in dezelfde map als TovanMail.exe:") + "\n" + ProgramDir));
}

// ---- keys ------------------------------------------------------------------------------------------

TKeyAction FormKey(int Key, Qt::KeyboardModifiers Mods, TKeyFocus Focus) {
  if (Focus == kfConversation) {
    // A message's commands go to the conversation's row that has the focus, not to the list's row.
    switch (const TKeyAction A = FormKey(Key, Mods, kfViewer)) {
      case kaReply: case kaReplyAll: case kaForward: case kaMarkRead: case kaMarkUnread: case kaToggleFlag:
      case kaDelete: case kaDeleteForever: return kaPass;
      default: return A;
    }
  }
  const bool Ctrl = Mods & Qt::ControlModifier, Shift = Mods & Qt::ShiftModifier;
  const bool InEdit = Focus == kfSearch || Focus == kfEdit;
  if (Ctrl) {
    switch (Key) {
      case Qt::Key_P: return InEdit ? kaPass : kaPrint;
      case Qt::Key_N: return kaNew;
      case Qt::Key_R: return Shift ? kaReplyAll : kaReply;
      case Qt::Key_F: return kaForward;
      case Qt::Key_E: return kaFocusSearch;
      case Qt::Key_Q: return kaMarkRead;
      case Qt::Key_U: return InEdit ? kaPass : kaMarkUnread;
      case Qt::Key_A: return InEdit ? kaPass : kaSelectAll;
      default: break;
    }
  }
  switch (Key) {
    case Qt::Key_F1: return kaHelp;
    case Qt::Key_F5: return kaSync;
    case Qt::Key_Insert: return InEdit ? kaPass : kaToggleFlag;
    case Qt::Key_Delete: return InEdit ? kaPass : (Shift ? kaDeleteForever : kaDelete);
    case Qt::Key_Return:
    case Qt::Key_Enter: return Focus == kfList ? kaOpenWindow : kaPass;
    case Qt::Key_Escape: return Focus == kfSearch ? kaClearSearch : kaPass;
    default: return kaPass;
  }
}

namespace {
// The command a key action runs; false for the actions the window does itself.
bool KeyCommand(TKeyAction A, TMainCommand& Id) {
  static const std::pair<TKeyAction, TMainCommand> ByAction[] = {
      {kaHelp, mcHelp},         {kaPrint, mcPrint},           {kaNew, mcNew},             {kaSync, mcSync},
      {kaReplyAll, mcReplyAll}, {kaReply, mcReply},           {kaForward, mcForward},     {kaFocusSearch, mcFocusSearch},
      {kaMarkRead, mcMarkRead}, {kaMarkUnread, mcMarkUnread}, {kaSelectAll, mcSelectAll}, {kaToggleFlag, mcToggleFlag},
      {kaDelete, mcDelete},     {kaDeleteForever, mcDeleteForever}, {kaOpenWindow, mcOpenWindow}};
  for (const auto& [Act, Cmd] : ByAction)
    if (Act == A) return Id = Cmd, true;
  return false;
}
}  // namespace

TKeyFocus TMainForm::KeyFocus(const QWidget* W) const {
  const auto In = [W](const QWidget* Pane) { return Pane && (W == Pane || Pane->isAncestorOf(W)); };
  if (In(FList)) return kfList;
  if (In(FTree)) return kfTree;
  if (W == FSearch->Edit()) return kfSearch;
  if (IsTextEdit(W)) return kfEdit;
  if (ConversationShown() && In(FConv)) return kfConversation;
  return kfViewer;
}

// Every key pressed in this window meets FormKey before the focused control and the command
// shortcuts: the shortcut override is taken so no shortcut fires, and the key press runs the action.
bool TMainForm::PreviewKey(QObject* O, QKeyEvent* K) {
  auto* W = qobject_cast<QWidget*>(O);
  QWidget* Focus = QApplication::focusWidget();
  // Once per key: where it first arrives, at the focus (a key the focus ignores goes on to its parents).
  if (!W || W->window() != this || (Focus ? W != Focus : W != this)) return false;
  if (QApplication::activeModalWidget()) return false;
  const TKeyAction A = FormKey(K->key(), K->modifiers(), KeyFocus(W));
  if (A == kaPass) return false;
  K->accept();
  if (K->type() == QEvent::ShortcutOverride) return true;
  if (A == kaClearSearch) {
    ClearSearch();
  } else if (TMainCommand Id; KeyCommand(A, Id)) {
    if (QAction* C = Command(Id); C && C->isEnabled()) C->trigger();
  }
  return true;
}

// ---- closing -----------------------------------------------------------------------------------

namespace {
qint64 SendWaitMs() { return qint64((Settings ? Settings->TimeoutSec : 30) + 5) * 1000; }
}  // namespace

// Each open composer is asked as its own close asks (a send under way first ends); false when one
// stays open, which keeps the program running.
bool TMainForm::CloseComposers() {
  for (QWidget* W : QApplication::topLevelWidgets()) {
    QPointer<TComposeForm> C = qobject_cast<TComposeForm*>(W);
    if (!C || !C->isVisible()) continue;
    RunHandOversWhile([&C] { return C && C->Sending(); }, SendWaitMs());
    if (C && C->isVisible() && !C->close()) return false;
  }
  return true;
}

void TMainForm::EmptyTrashOnExit() {
  if (!Settings || !Settings->EmptyTrashOnExit || !MailDB) return;
  try {
    for (const TAccount& A : FAccounts)
      if (const int32_t Trash = MailDB->FolderByKind(A.ID, fkTrash); Trash > 0) MailDB->EmptyFolder(Trash);
  } catch (const std::exception& E) {
    std::fprintf(stderr, "tovanmail: the trash could not be emptied: %s\n", E.what());
  }
}

// The composers first (one that stays open keeps everything running), then the layout and the
// trash, then the rest of the shutdown.
void TMainForm::closeEvent(QCloseEvent* E) {
  if (!FClosingDown) {
    if (!CloseComposers()) {
      E->ignore();
      return;
    }
    SaveWindowState();
    EmptyTrashOnExit();
  }
  hide();  // gone for the user at once; the workers' last hand-overs still run below
  ShutDown();
  QMainWindow::closeEvent(E);
}

// The timers, the badge and the workers: each worker is asked to end and waited for a bounded time,
// and nothing it reports later reaches this window. Once, from the close or, after a quit without
// one (a termination signal), from the destructor.
void TMainForm::ShutDown() {
  if (FShutDown) return;
  FShutDown = true;
  FClosingDown = true;
  FMailtoTimer->stop();
  FCheckTimer->stop();
  FListCtl->StopWork();
  SetTaskbarUnread(0);
  FBadgeCount = 0;
  FSyncCtl->Stop();  // winds down while the upload and the server work end
  FinishServerWork();
  FSyncCtl->StopAndWait(SyncStopWaitMs);
  FTray->hide();
}
