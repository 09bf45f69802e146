// uMain_Actions.cpp — the window's command table and the actions on messages: reply, forward,
// delete, read, flag, label and move, from the toolbar, the list menu, the keyboard, the reading pane
// and drops on the tree. Each changes the store and the rows at once and carries the change to the
// server on a worker; a change the server has not confirmed stays pending (the synchronisation
// sends it again and keeps the local value), a move the server refused is put back.
#include "uMain_Actions.h"

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFontDatabase>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <fstream>
#include <map>
#include <set>

#include "platform/sys/Folders.h"
#include "platform/thread/Worker.h"
#include "platform/sys/Utf8.h"
#include "uCompose.h"
#include "uDB.h"
#include "uLang.h"
#include "uMailView.h"
#include "uMailView_Body.h"
#include "uMailto.h"
#include "uMain.h"
#include "uMain_List.h"
#include "uMain_Sync.h"
#include "uMime.h"
#include "uPrint.h"
#include "uSettings.h"
#include "uTheme_Commands.h"

namespace {

QString T(const char* Dutch) { return QStr(TR(Dutch)); }
// Reads the spelling in Qt's portable form, so a literal such as "Ctrl+Shift+R" gives the same
// shortcut on each platform and in each interface language. New entries must be written in that
// form too, not in translated key names.
QKeySequence Key(const char* Portable) { return QKeySequence(QString::fromLatin1(Portable), QKeySequence::PortableText); }

}  // namespace

// Null until BuildCommands has made the table. UpdateCommands tests for that before it calls here;
// ViewAction uses the result directly, so it needs the table to exist.
QAction* TMainForm::Command(TMainCommand Id) const { return FCommands ? FCommands->Get(Id) : nullptr; }

// Fills the table in one pass: Add must come before On for the same id, since On connects the
// action that Add made, and the edit-key rules at the end need their entries too. mcLabel gets no
// handler here because a label needs a value, which ActLabelClick takes from the chosen menu item.
void TMainForm::BuildCommands() {
  FCommands = new TCommandTable(this);
  TCommandTable& C = *FCommands;
  // The window is the context object of each connection, so Qt drops the connections with it and
  // no handler runs on a destroyed window. The references captured here are used only during
  // BuildCommands; each Run is copied by connect and may capture nothing local.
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
  On(mcDeleteForever, [this] { DoDelete(true); });
  C.Add(mcMarkRead, T("Markeren als gelezen"), "✉", {Key("Ctrl+Q")});
  On(mcMarkRead, [this] { FListCtl->DoSetRead(SelectedRows(), true); });
  C.Add(mcMarkUnread, T("Markeren als ongelezen"), "●", {Key("Ctrl+U")});
  On(mcMarkUnread, [this] { FListCtl->DoSetRead(SelectedRows(), false); });
  C.Add(mcToggleRead, T("Gelezen"), "✉", {}, T("Gelezen / ongelezen (Ctrl+Q / Ctrl+U)"));
  On(mcToggleRead, [this] { ActToggleRead(); });
  C.Add(mcToggleFlag, T("Vlag aan/uit"), "⚑", {Key("Ins")}, T("Markeren met vlag (Ins)"), T("Vlag"));
  // Qt flips a checkable action before it sends triggered, so on entry to the handler the check
  // mark no longer tells the row's state. ActToggleFlag therefore reads the row itself.
  C[mcToggleFlag]->setCheckable(true);
  On(mcToggleFlag, [this] { ActToggleFlag(); });
  C.Add(mcLabel, T("Kleurlabel toekennen"), "◆", {}, T("Kleurlabel toekennen"), T("Label"));
  C.Add(mcMove, T("Verplaatsen naar map…"), "📁", {Key("Ctrl+Shift+V")}, T("Naar map verplaatsen"), T("Verplaatsen"));
  On(mcMove, [this] { ShowMoveMenuAtCursor(); });
  C.Add(mcPrint, T("Afdrukken…"), "🖨", {Key("Ctrl+P")}, T("Afdrukken (Ctrl+P)"));
  // Prints what the reading pane shows, whatever row is current, which is why UpdateCommands
  // enables it by FView and not by the row.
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
  On(mcSource, [this] { DoViewSource(); });
  C.Add(mcSaveEml, T("Opslaan als .eml…"));
  On(mcSaveEml, [this] { DoSaveEml(); });
  C.Add(mcOpenBrowser, T("Openen in browser"));
  On(mcOpenBrowser, [this] { DoOpenBrowser(); });
  C.Add(mcEditDraft, T("Concept bewerken"), "✏", {},
        T("Dit concept openen om verder te schrijven (of dubbelklik op het concept)"));
  On(mcEditDraft, [this] {
    // Takes the message and its account from the reading pane, not from the list, and tests again
    // that there is one, as the handler can't rely on the enabled state alone.
    if (FView->HasMessage()) OpenComposer(cmDraft, FView->Msg().Summary.ID, FView->Msg().Summary.AccountID, "");
  });
  C.Add(mcOpenEml, T("Bericht openen (.eml)…"), "", {Key("Ctrl+O")}, T("Een opgeslagen bericht (.eml) openen"));
  On(mcOpenEml, [this] { ActOpenEml(); });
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

// Gives an empty selection while there is no list controller, so callers that loop over the rows
// need no test of their own.
std::vector<int> TMainForm::SelectedRows() const { return FListCtl ? FListCtl->SelectedIdx() : std::vector<int>(); }

// Message commands follow the list: available with a current row, the read and flag toggles showing its state.
void TMainForm::UpdateCommands() {
  // Both are needed below; a call that comes while the window is still being built does nothing.
  if (!FCommands || !FListCtl) return;
  const int Cur = FListCtl->CurIdx();
  const TMsgSummary* M = Cur >= 0 ? FListCtl->Model().At(Cur) : nullptr;
  // A row can be there without a message to act on: a null summary or an ID of 0 both count as no
  // row, the same test the actions repeat before they use one.
  const bool Row = M && M->ID != 0;
  for (TMainCommand Id : {mcReply, mcReplyAll, mcForward, mcDelete, mcDeleteForever, mcMarkRead, mcMarkUnread,
                          mcToggleRead, mcToggleFlag, mcLabel, mcMove, mcOpenWindow, mcSource, mcSaveEml})
    Command(Id)->setEnabled(Row);
  // These three follow the reading pane instead of the list, because their handlers work on the
  // message shown there.
  Command(mcPrint)->setEnabled(FView->HasMessage());
  Command(mcOpenBrowser)->setEnabled(FView->HasMessage());
  Command(mcEditDraft)->setEnabled(FView->HasMessage() && FView->DraftMode());
  Command(mcSelectAll)->setEnabled(FListCtl->Model().Count() > 0);
  // Without a usable row the toggle shows as read, with the plain envelope and no colour. The
  // order of the test matters as well: M may be null and is looked at only when Row holds.
  const bool Read = !Row || M->IsRead;
  SetActionGlyph(Command(mcToggleRead), Read ? "✉" : "●");
  if (Settings) FBtnRead->SetGlyphColor(Read ? clNone : Settings->Colors.Unread);
  // setChecked sends toggled but not triggered, so showing the row's state here does not run the
  // flag action again.
  Command(mcToggleFlag)->setChecked(Row && M->IsFlagged);
}

void TMainForm::FocusSearch() {
  FSearch->Edit()->setFocus(Qt::ShortcutFocusReason);
  FSearch->Edit()->selectAll();
}

// Escape in the search box: the full view again, and the keyboard back in the list.
void TMainForm::ClearSearch() {
  FSearch->SetText(QString());
  // Stopped after the text is cleared, so that a timer started by that change is stopped as well.
  FListCtl->FSearchTimer->stop();  // the folder at once, not after the typing pause, with the selection kept
  FListCtl->RefreshList(true);
  if (FList->isVisible()) FList->setFocus(Qt::OtherFocusReason);
}

void TMainForm::SelectAllRows() {
  FList->selectAll();
  UpdateCommands();
}

// Goes through the list's own double-click handling, so the command and a double click keep doing
// the same thing.
void TMainForm::OpenCurrentInWindow() { FListCtl->ListDblClick(); }

void TMainForm::ShowMoveMenuAtCursor() {
  FillMoveMenu();
  // FillMoveMenu leaves the menu empty when there is no current message, and then nothing pops up.
  // popup returns at once, so the menu has to be a member that outlives this call.
  if (FMoveMenu->isEmpty()) return;
  ThemeMenu(FMoveMenu);
  FMoveMenu->popup(QCursor::pos());
}

namespace {

// The save and open dialogs' filter, in the toolkit's form.
QString EmlFilter() { return QStr(TR("E-mailbericht (*.eml)|*.eml")).section('|', 0, 0); }

// Zero takes the plural text. N is passed to both texts, but the singular may leave out %d, as
// DeleteQuestion does for "Het andere gaat naar de prullenbak.".
std::string Plural(int N, const char* One, const char* Many) { return Format(TR(N == 1 ? One : Many), {N}); }

}  // namespace

// ---- what the actions decide ----------------------------------------------------------------

bool IsLocalOnly(const TMsgSummary& M) { return M.UID.empty() || M.UID[0] == 'L'; }

// A leading # marks a folder that exists only in the store. An empty path does not count as local.
bool IsLocalPath(const std::string& Path) { return !Path.empty() && Path[0] == '#'; }

// Bundles the messages into one operation per account, source folder and target folder. Target 0
// means no target, a positive value is a folder id, and a negative one is a folder kind looked up
// per account, so -fkTrash sends each account's messages to its own trash. Messages without server
// work are left out silently; a caller that must know which ones took part reads MsgIds, as
// DeleteMessages does.
std::vector<TServerOpGroup> GroupServerOps(const TMsgSummaryArray& Msgs, int32_t Target, const TActionLookup& L) {
  std::vector<TServerOpGroup> Groups;
  std::map<std::string, size_t> ByKey;
  for (const TMsgSummary& M : Msgs) {
    if (IsLocalOnly(M)) continue;
    const TAccount* A = L.Account ? L.Account(M.AccountID) : nullptr;
    TFolderInfo Src, Tgt;
    // An account without a server name (not set up yet) has no server to tell.
    if (!A || A->InProto != ipIMAP || A->InHost.empty() || !L.Folder || !L.Folder(M.FolderID, Src) ||
        IsLocalPath(Src.Path))
      continue;
    std::string TargetPath;
    if (Target != 0) {
      const int32_t TargetId = Target < 0 ? (L.FolderByKind ? L.FolderByKind(A->ID, TFolderKind(-Target)) : 0) : Target;
      // No folder of that kind, an unknown folder or one that is only local: the server has
      // nowhere to put the message, so it joins no group.
      if (TargetId == 0 || !L.Folder(TargetId, Tgt) || IsLocalPath(Tgt.Path)) continue;
      TargetPath = Tgt.Path;
    }
    // The tabs keep the parts apart: without them account 1 with folder "2x" and account 12 with
    // folder "x" would give the same key, and one account's UIDs would go to the other.
    const std::string Key = std::to_string(A->ID) + '\t' + Src.Path + '\t' + TargetPath;
    // The map holds an index, not a pointer, because Groups moves its elements as it grows. The
    // size taken here is the place the new group gets in the next line, so the two lines belong
    // together.
    auto [It, Added] = ByKey.try_emplace(Key, Groups.size());
    if (Added) Groups.push_back({A->ID, Src.Path, TargetPath, {}, {}});
    TServerOpGroup& G = Groups[It->second];
    G.MsgIds.push_back(M.ID);
    // Builds the comma-separated set an IMAP command takes: UIDs 5 and 9 of one folder become
    // "5,9". MsgIds is filled in the same order, one id for each UID.
    G.Uids += (G.Uids.empty() ? "" : ",") + M.UID;
  }
  return Groups;
}

// Decided per message, so one selection can hold both kinds. Without a trash folder there is
// nowhere to move to, and a message already in the trash would only move to where it is. Drafts
// skip the trash as well.
bool DeletesPermanently(bool Permanent, bool AccountHasTrash, TFolderKind SourceKind) {
  return Permanent || !AccountHasTrash || SourceKind == fkTrash || SourceKind == fkDrafts;
}

// DeleteMessages asks this only when at least one message goes for good. With 1 permanent and 2 to
// the trash it reads "1 bericht definitief verwijderen? De 2 andere gaan naar de prullenbak. Dit
// kan niet ongedaan gemaakt worden."
std::string DeleteQuestion(int Permanent, int ToTrash) {
  std::string Q = Plural(Permanent, "%d bericht definitief verwijderen?", "%d berichten definitief verwijderen?");
  if (ToTrash > 0)
    Q += " " + Plural(ToTrash, "Het andere gaat naar de prullenbak.", "De %d andere gaan naar de prullenbak.");
  return Q + " " + TR("Dit kan niet ongedaan gemaakt worden.");
}

// Decides a move within one account without doing anything: which server step it takes and which
// UID the store keeps afterwards. On an account that is not IMAP there is no step and the UID
// stays. A message counts as local when its folder is local or when it has no server UID itself.
// DoMove carries the plan out.
TMovePlan PlanMove(const TMsgSummary& M, bool SourceFolderLocal, bool TargetLocal, bool TargetImap) {
  TMovePlan P{msNone, M.UID};
  if (!TargetImap) return P;
  const bool SourceLocal = SourceFolderLocal || IsLocalOnly(M);
  if (!SourceLocal && TargetLocal) {
    // The message leaves the server and lives on in the store alone. UID 57 of message 812 becomes
    // "L57.812": the L makes IsLocalOnly hold from now on, and the id keeps it unique, since two
    // folders on the server can both have a UID 57.
    P = {msServerDelete, "L" + M.UID + "." + std::to_string(M.ID)};
  } else if (SourceLocal && !TargetLocal) {
    // The upload gets a new UID from the server, so the old one is dropped. While it is empty the
    // message counts as local and no server operation names it.
    P = {msAppend, ""};
  } else if (SourceLocal && TargetLocal) {
    // Local to local needs no server. An existing UID stays; message 812 without one becomes
    // "L812".
    if (M.UID.empty()) P.NewUid = "L" + std::to_string(M.ID);
  } else {
    // Moved on the server, the message gets a new UID in the target folder; keeping the old one
    // could point at another message there.
    P = {msServerMove, ""};
  }
  return P;
}

// The counterpart of PlanMove for two accounts. NewUid is set in each case, but Item is filled
// only when the result is true, meaning that there is something to upload, to delete on the source
// server, or both. Item.Raw is left to the caller, who reads the source only when DoAppend asks
// for it.
bool PlanCrossMove(const TMsgSummary& M, const TAccount& Src, const TFolderInfo& SrcF, const TAccount& Tgt,
                   const TFolderInfo& TgtF, TCrossMoveItem& Item, std::string& NewUid) {
  const bool DoAppend = Tgt.InProto == ipIMAP && !IsLocalPath(TgtF.Path);
  const bool DoDelete = Src.InProto == ipIMAP && !IsLocalPath(SrcF.Path) && !IsLocalOnly(M);
  // The old UID belongs to the other account and is dropped either way: empty while the target
  // server still has to give one, or for example "L812" when the target has no upload.
  NewUid = DoAppend ? std::string() : "L" + std::to_string(M.ID);
  if (!DoAppend && !DoDelete) return false;
  Item = TCrossMoveItem();
  Item.SrcAcc = Src;
  Item.SrcFolder = SrcF.Path;
  Item.SrcUid = M.UID;
  Item.DoDelete = DoDelete;
  Item.TgtAcc = Tgt;
  Item.TgtFolder = TgtF.Path;
  Item.DoAppend = DoAppend;
  Item.Date = M.Date;
  // Gives "\Seen \Flagged", one of the two or an empty string. Trim takes away the space that
  // would lead when the message is flagged but unread.
  Item.Flags = Trim(std::string(M.IsRead ? "\\Seen" : "") + (M.IsFlagged ? " \\Flagged" : ""));
  return true;
}

// Cuts the subject to 60 characters, counted as decoded UTF-8 and not as bytes: "é" takes two
// bytes but counts once, and no character is cut in half. The loop moves on by the length
// DecodeUtf8 reports, starting from 1.
std::string EmlFileName(const std::string& Subject) {
  std::string Cut;
  size_t Chars = 0;
  for (size_t I = 0; I < Subject.size() && Chars < 60; ++Chars) {
    size_t Len = 1;
    DecodeUtf8(Subject, I, Len);
    Cut.append(Subject, I, Len);
    I += Len;
  }
  // A subject such as "1/2" becomes "1_2" before CleanFileName sees it, so the slash cannot act as
  // a path separator.
  for (char& C : Cut)
    if (C == '/') C = '_';
  // A subject that is empty or only blanks would leave a file called just ".eml", so a translated
  // word takes its place.
  if (Trim(Cut).empty()) Cut = TR("bericht");
  return CleanFileName(Cut + ".eml");
}

// ---- the window's side ----------------------------------------------------------------------

TActionLookup TMainForm::Lookup() {
  // Gives GroupServerOps its view of accounts and folders as functions, so the grouping itself
  // knows neither window nor store. The account pointer points into FAccounts and holds only until
  // that list changes; ServerOps copies the account before it lets an operation wait.
  TActionLookup L;
  L.Account = [this](int32_t Id) -> const TAccount* {
    for (const TAccount& A : FAccounts)
      if (A.ID == Id) return &A;
    return nullptr;
  };
  L.Folder = [](int32_t Id, TFolderInfo& F) { return MailDB->GetFolder(Id, F); };
  L.FolderByKind = [](int32_t Acc, TFolderKind K) { return MailDB->FolderByKind(Acc, K); };
  return L;
}

// Gives copies of the messages behind the rows. In a flat list they come from the model's rows, so
// a change must be made to the rows first if it is to show in the result, as DoSetFlag does. In a
// grouped list each row stands for a conversation and its messages are read from the store.
TMsgSummaryArray TMainForm::RowMessages(const std::vector<int>& Rows) {
  TMsgSummaryArray Out;
  if (FListCtl->Model().Grouped()) {  // a conversation's row: its messages as stored
    const std::vector<int32_t> Ids = FListCtl->MessagesOf(Rows);
    // Read in parts of at most PageRows ids: with 250 ids and a page of 100 that makes 100, 100
    // and 50. When one part cannot be read, MessagesOf reports it and gives nothing for it, and
    // the other parts are still returned.
    for (size_t I = 0; I < Ids.size(); I += TMsgListModel::PageRows) {
      const std::vector<int32_t> Part(Ids.begin() + I, Ids.begin() + std::min(Ids.size(), I + TMsgListModel::PageRows));
      for (TMsgSummary& M : MessagesOf(Part)) Out.push_back(std::move(M));
    }
    return Out;
  }
  for (int Row : Rows)
    if (const TMsgSummary* M = FListCtl->Model().At(Row); M && M->ID != 0) Out.push_back(*M);
  return Out;
}

TMsgSummaryArray TMainForm::MessagesOf(const std::vector<int32_t>& Ids) {
  // A database error ends here as a status text and an empty list, so callers see it as no message
  // found and must treat an empty result as a reason to stop.
  try {
    return MailDB->GetSummaries(Ids);
  } catch (const EDatabaseError& E) {
    SetStatus("⚠ " + TR("De berichten konden niet worden gelezen: ") + E.what());
    return {};
  }
}

void TMainForm::StartImapOp(const TAccount& A, const std::string& Folder, const std::string& Uids, TImapOp Op,
                            const std::string& Target, const std::vector<std::string>* Data,
                            std::function<void(TOpOutcome, const std::string&, const TImapOpThread*)> Done,
                            const std::map<uint32_t, int64_t>& UnchangedSince) {
  // Done gets one call per operation as long as the window exists: from OnDone when the worker has
  // ended, or at the end of this method when it could not start. In that second case it runs
  // before StartImapOp returns and gets a null thread, so a Done that reads from the thread must
  // test it.
  auto* T = new TImapOpThread(A, Folder, Uids, Op, Target, Data, Settings ? Settings->TimeoutSec : 30);
  T->UnchangedSince = UnchangedSince;
  // A worker can outlive the window. The QPointer turns null when the window is destroyed, and the
  // callbacks then leave it alone.
  QPointer<TMainForm> Self(this);
  T->OnStatus = [Self](const std::string& Text, int32_t Progress) {
    if (Self) Self->FListCtl->SetStatus(Text, Progress);
  };
  T->OnDone = [Self, T, Done](void*) {
    if (!Self) return;
    --Self->FServerWork;
    if (Done) Done(T->Outcome(), T->Error(), T);
  };
  // FinishServerWork waits for this count to reach zero. It is raised before the start and taken
  // back when the start fails, because OnDone, which lowers it otherwise, does not come then.
  ++FServerWork;
  if (!T->Start()) {
    --FServerWork;
    delete T;
    SetStatus(TR("Serveractie mislukt: ") + TR("de achtergrondtaak kon niet starten"));
    // Reported as not reached: a flag change then stays pending, while ServerMove puts its
    // messages back.
    if (Done) Done(ooUnreached, std::string(), nullptr);
  }
}

namespace {

// Runs one function off the window's thread. Execute writes Ok and Message, and StartServerStep
// reads them when the thread has ended, so neither needs a lock. The step itself must not touch
// the window.
class TServerStepThread : public TWorkerThread {
public:
  explicit TServerStepThread(std::function<bool(std::string&)> Step) : FStep(std::move(Step)) {}
  bool Ok = false;
  std::string Message;

protected:
  void Execute() override { Ok = FStep(Message); }

private:
  std::function<bool(std::string&)> FStep;
};

// An IMAP UID is unique only within its folder, so the folder id is part of the key: UID 57 in
// folder 12 gives "12:57".
std::string SentKey(int32_t FolderId, const std::string& Uid) { return std::to_string(FolderId) + ":" + Uid; }

// After a flag operation reached the server: the entries it confirmed go; those it left alone
// because the message changed there since (returned) wait, refused, for a folder run.
std::set<int32_t> SettleFlags(const std::vector<int32_t>& MsgIds, const std::map<uint32_t, int32_t>& IdOfUid,
                              const std::string& Flag, bool Value, const std::vector<uint32_t>& Modified) {
  // For messages 1, 2 and 3, with the UID of 2 in Modified, the entries of 1 and 3 are cleared
  // while 2 is marked refused and returned. The caller starts a folder run when the result is not
  // empty. A UID that is not in IdOfUid is passed over.
  std::set<int32_t> Changed;
  for (uint32_t U : Modified)
    if (auto It = IdOfUid.find(U); It != IdOfUid.end()) Changed.insert(It->second);
  for (int32_t Id : MsgIds)
    if (!Changed.count(Id)) MailDB->ClearPendingFlag(Id, Flag, Value);
  for (int32_t Id : Changed) MailDB->SetPendingRefused(Id, Flag, Value, true, 0);
  return Changed;
}

}  // namespace

void TMainForm::StartServerStep(std::function<bool(std::string&)> Step,
                                std::function<void(bool, const std::string&)> Done) {
  // Like StartImapOp, but for a free step and with a Done that must be callable, as it is not
  // tested. On closing, the count still goes down so the wait can end, but Done is skipped and
  // shows nothing.
  auto* T = new TServerStepThread(std::move(Step));
  QPointer<TMainForm> Self(this);
  T->OnTerminate = [Self, T, Done] {
    if (!Self) return;
    --Self->FServerWork;
    if (!Self->FClosingDown) Done(T->Ok, T->Message);
  };
  ++FServerWork;
  if (!T->Start()) {
    --FServerWork;
    delete T;
    Done(false, TR("de achtergrondtaak kon niet starten"));
  }
}

// Sends one operation to the server for each group of GroupServerOps. Done is called per group,
// not per call, and not at all for messages that have no server work. Operations without a flag
// name start at once; flag changes are first stored as pending and then take their turn per
// folder. Storing them can throw a database error, so callers keep this inside their try.
void TMainForm::ServerOps(const TMsgSummaryArray& Msgs, TImapOp Op, int32_t Target, TOpDone Done) {
  const std::string Flag = OpFlagName(Op);
  const bool Value = Op != opClearSeen && Op != opClearFlag;
  // Points into the caller's list and is valid only during this call. What the queued flag
  // operation needs later is therefore copied into Decided.
  std::map<int32_t, const TMsgSummary*> ById;
  for (const TMsgSummary& M : Msgs) ById[M.ID] = &M;
  std::map<int32_t, int64_t> FolderModSeq;  // by folder id, read once
  for (TServerOpGroup& G : GroupServerOps(Msgs, Target, Lookup())) {
    const TAccount* A = Lookup().Account(G.AccountId);
    if (!A) continue;
    // Shared, because the callbacks run long after this loop and its groups are gone.
    auto Group = std::make_shared<TServerOpGroup>(std::move(G));
    if (Flag.empty()) {
      StartImapOp(*A, Group->Folder, Group->Uids, Op, Group->Target, nullptr,
                  [Group, Done](TOpOutcome O, const std::string& Error, const TImapOpThread*) {
                    if (Done) Done(*Group, O, Error);
                  });
      continue;
    }
    // A flag waits as pending until the server confirms it or refuses it; not reaching the server
    // leaves it for the next synchronisation to send. It goes only if the message has not changed
    // on the server since the state this change was decided on: the folder's last run, or what
    // the server answered a change of it sent from here.
    struct TDecided {
      int32_t Id;
      uint32_t Uid;
      int64_t FolderModSeq;
    };
    auto Decided = std::make_shared<std::vector<TDecided>>();
    int32_t FolderId = 0;
    for (int32_t Id : Group->MsgIds) {
      const TMsgSummary& M = *ById.at(Id);
      auto Known = FolderModSeq.find(M.FolderID);
      // With flag synchronisation off the number is 0, and the ModSeq > 0 test further on then
      // keeps a remembered number from replacing it.
      if (Known == FolderModSeq.end())
        Known = FolderModSeq.emplace(M.FolderID, Settings && Settings->SyncFlags ? KnownFolderModSeq(M.FolderID) : 0).first;
      // Stored before a worker starts, so the change is kept even when the operation waits in the
      // queue or does not reach the server.
      MailDB->SetPendingFlag(Id, Flag, Value, Known->second);
      uint32_t Uid = 0;
      if (ParseUid(M.UID, Uid)) Decided->push_back({Id, Uid, Known->second});
      FolderId = M.FolderID;
    }
    // The pointer from Lookup could go stale while the operation waits for its turn, so the queued
    // function carries a copy.
    const TAccount Acc = *A;
    // Works out the numbers when its turn comes, not when it is queued. Say the folder stood at
    // 100 and the first change to UID 57 was answered with 105: a second change queued meanwhile
    // was decided at 100 and would see the first as made elsewhere. It takes 105 from FSentModSeq
    // instead.
    StartFlagOp(FolderId, [this, Acc, Group, Op, Flag, Value, Done, Decided, FolderId] {
      std::map<uint32_t, int64_t> Since;
      std::map<uint32_t, int32_t> IdOfUid;
      for (const TDecided& D : *Decided) {
        int64_t ModSeq = D.FolderModSeq;
        if (const auto It = FSentModSeq.find(SentKey(FolderId, std::to_string(D.Uid)));
            ModSeq > 0 && It != FSentModSeq.end() && It->second > ModSeq) {
          ModSeq = It->second;
          // The pending entry gets the same number as the operation, still not refused, so the
          // store and the request agree on the state the change was based on.
          MailDB->SetPendingRefused(D.Id, Flag, Value, false, ModSeq);
        }
        Since[D.Uid] = ModSeq;
        IdOfUid[D.Uid] = D.Id;
      }
      QPointer<TMainForm> Self(this);
      auto OnDone = [Self, Group, Flag, Value, Done, IdOfUid, FolderId](TOpOutcome O, const std::string& Error,
                                                                        const TImapOpThread* Ran) {
        std::set<int32_t> Changed;
        // Not reaching the server leaves the entries untouched. The store is tested too, as this
        // callback can run late, when it may be gone.
        if (O != ooUnreached && MailDB)
          Changed = SettleFlags(Group->MsgIds, IdOfUid, Flag, Value, Ran ? Ran->Modified() : std::vector<uint32_t>());
        if (Self && Ran) {
          // Kept for the messages changed lately; past that a change is decided at its folder's.
          if (Self->FSentModSeq.size() > 10000) Self->FSentModSeq.clear();
          for (const auto& [Uid, ModSeq] : Ran->ModSeqs())
            Self->FSentModSeq[SentKey(FolderId, std::to_string(Uid))] = ModSeq;
        }
        // Changed elsewhere since: a folder run reads the server's flags and sends the change
        // once more where it still applies.
        if (Self && !Changed.empty()) Self->StartFolderSync(FolderId, true);
        if (Done) Done(*Group, O, Error);
        // Comes last, so the next operation finds the numbers this one brought back. It runs on
        // each outcome, failures included, since the folder stays marked busy until then and later
        // flag changes would wait without end.
        if (Self) Self->NextFlagOp(FolderId);
      };
      StartImapOp(Acc, Group->Folder, Group->Uids, Op, Group->Target, nullptr, OnDone, Since);
    });
  }
}

// Lets one flag operation run per folder at a time and queues the rest in order; other folders are
// not held up. Each Start must end in a NextFlagOp for the same folder, which passes the turn on
// or frees the folder.
void TMainForm::StartFlagOp(int32_t FolderId, std::function<void()> Start) {
  if (FFlagBusy.count(FolderId)) {
    FFlagQueue[FolderId].push_back(std::move(Start));
    return;
  }
  FFlagBusy.insert(FolderId);
  Start();
}

// The next waiting flag operation of the folder; none once the window closes (their changes stay
// pending for the next synchronisation).
void TMainForm::NextFlagOp(int32_t FolderId) {
  auto Q = FFlagQueue.find(FolderId);
  if (FClosingDown || Q == FFlagQueue.end() || Q->second.empty()) {
    // Frees the folder, so the next StartFlagOp runs at once. An empty queue entry is removed here
    // as well; one left with waiters on closing stays as it is.
    FFlagBusy.erase(FolderId);
    if (Q != FFlagQueue.end() && Q->second.empty()) FFlagQueue.erase(Q);
    return;
  }
  // Taken out of the queue before it runs. If its worker cannot start, Start comes straight back
  // into this method through the callback and may erase the queue entry, so Q must not be used
  // after the call. The busy mark stays set, as the turn passes directly to this operation.
  std::function<void()> Start = std::move(Q->second.front());
  Q->second.pop_front();
  Start();
}

// A move the server did not make: the messages go back where they were, with their UIDs, so the
// store matches the server and the next synchronisation fetches nothing twice.
void TMainForm::PutBack(const std::vector<TPlaceOf>& Places) {
  if (Places.empty() || !MailDB) return;
  try {
    // The cross-account call serves for moves within one account too, since it restores account,
    // folder and UID together.
    for (const TPlaceOf& P : Places) MailDB->MoveMessageToAccount(P.Id, P.AccountId, P.FolderId, P.Uid);
  } catch (const EDatabaseError& E) {
    SetStatus("⚠ " + TR("De berichten konden niet worden teruggezet: ") + E.what());
    return;
  }
  RefreshList(true);
  UpdateCounts();
}

// A server move of these messages, put back where they were when the server does not make it.
void TMainForm::ServerMove(const TMsgSummaryArray& Msgs, int32_t Target) {
  std::map<int32_t, TPlaceOf> Was;
  // Taken from the summaries passed in and not from the store, because DoMove has already moved
  // its messages there when it calls this.
  for (const TMsgSummary& M : Msgs) Was[M.ID] = {M.ID, M.AccountID, M.FolderID, M.UID};
  QPointer<TMainForm> Self(this);
  ServerOps(Msgs, opMove, Target, [Self, Was](const TServerOpGroup& G, TOpOutcome O, const std::string&) {
    // Each outcome but ooDone puts the group back, not reaching the server included: unlike a
    // flag, a move does not wait as pending.
    if (!Self || O == ooDone) return;
    std::vector<TPlaceOf> Back;
    for (int32_t Id : G.MsgIds)
      if (auto It = Was.find(Id); It != Was.end()) Back.push_back(It->second);
    Self->PutBack(Back);
  });
}

void TMainForm::AfterSetRead(const std::vector<int>& Rows, bool Value) {
  // The summaries are taken as they now stand, so the rows must already hold the new read state
  // when this is called. Value only picks the server operation.
  const TMsgSummaryArray Msgs = RowMessages(Rows);
  for (const TMsgSummary& M : Msgs) {
    if (M.ID == FListCtl->FShownId) FView->UpdateFlags(M.IsRead, M.IsFlagged, M.LabelIdx);
    ShowFlagsOf(M);
  }
  try {
    ServerOps(Msgs, Value ? opSetSeen : opClearSeen, 0);
  } catch (const EDatabaseError& E) {
    SetStatus("⚠ " + TR("De leesstatus kon niet worden opgeslagen: ") + E.what());
  }
  UpdateCounts();
}

void TMainForm::DoSetFlag(const std::vector<int>& Rows, bool Value) {
  try {
    for (int Row : Rows) {
      const TMsgSummary* M = FListCtl->Model().At(Row);
      if (!M || M->ID == 0) continue;
      // A conversation's row stands for several messages, and each of them gets the flag in the
      // store, while the row changes once.
      for (int32_t Id : FListCtl->Model().MessagesAt(Row)) MailDB->SetFlagged(Id, Value);
      FListCtl->Model().ChangeRow(Row, [Value](TMsgSummary& S) { S.IsFlagged = Value; });
      if (M->ID == FListCtl->FShownId) FView->UpdateFlags(M->IsRead, Value, M->LabelIdx);
    }
    // Read after the rows were changed: in a flat list these are copies of the rows, and
    // ShowFlagsOf must get the new flag, not the old one.
    const TMsgSummaryArray Msgs = RowMessages(Rows);
    for (const TMsgSummary& M : Msgs) ShowFlagsOf(M);
    ServerOps(Msgs, Value ? opSetFlag : opClearFlag, 0);
  } catch (const EDatabaseError& E) {
    SetStatus("⚠ " + TR("De vlag kon niet worden opgeslagen: ") + E.what());
  }
  FList->viewport()->update();
  UpdateCounts();
  UpdateCommands();
}

void TMainForm::DoSetLabel(const std::vector<int>& Rows, int32_t Label) {
  try {
    for (int Row : Rows) {
      const TMsgSummary* M = FListCtl->Model().At(Row);
      if (!M || M->ID == 0) continue;
      // A label stays in the store: unlike the read state and the flag, no server operation
      // follows, so nothing is pending for it.
      for (int32_t Id : FListCtl->Model().MessagesAt(Row)) MailDB->SetLabel(Id, Label);
      FListCtl->Model().ChangeRow(Row, [Label](TMsgSummary& S) { S.LabelIdx = Label; });
      if (M->ID == FListCtl->FShownId) FView->UpdateFlags(M->IsRead, M->IsFlagged, Label);
    }
    for (const TMsgSummary& M : RowMessages(Rows)) ShowFlagsOf(M);
  } catch (const EDatabaseError& E) {
    SetStatus("⚠ " + TR("Het label kon niet worden opgeslagen: ") + E.what());
  }
  FList->viewport()->update();
}

void TMainForm::MarkSourceAnswered(int32_t MsgId, bool Forwarded) {
  // Read from the store by id, because the message answered need not be in the list shown. That is
  // also why the row is changed at the end only when RowOf finds one.
  const TMsgSummaryArray Msgs = MessagesOf({MsgId});
  if (Msgs.empty()) return;
  try {
    if (Forwarded)
      MailDB->SetForwarded(MsgId, true);
    else
      MailDB->SetAnswered(MsgId, true);
    ServerOps(Msgs, Forwarded ? opSetForwarded : opSetAnswered, 0);
  } catch (const EDatabaseError& E) {
    SetStatus("⚠ " + TR("De status van het bericht kon niet worden opgeslagen: ") + E.what());
    return;
  }
  const int Row = FListCtl->Model().RowOf(MsgId);
  if (Row >= 0)
    FListCtl->Model().ChangeRow(Row, [Forwarded](TMsgSummary& S) { (Forwarded ? S.IsForwarded : S.IsAnswered) = true; });
}

// ---- the composer's entry points ------------------------------------------------------------

void TMainForm::OpenComposer(TComposeMode Mode, int32_t SourceId, int32_t AccountId, const std::string& ToAddr) {
  HookComposers();
  OpenCompose(Mode, SourceId, AccountId, ToAddr);
}

void TMainForm::OpenComposerMailto(int32_t AccountId, const std::string& To, const std::string& Cc,
                                   const std::string& Bcc, const std::string& Subject, const std::string& Body) {
  HookComposers();
  OpenComposeMailto(AccountId, To, Cc, Bcc, Subject, Body);
}

void TMainForm::DoReply(TComposeMode Mode) {
  // Works on the current row alone, even when more rows are selected, and answers from the account
  // the message belongs to.
  const TMsgSummary* M = FListCtl->Model().At(FListCtl->CurIdx());
  if (!M || M->ID == 0) return;
  OpenComposer(Mode, M->ID, M->AccountID, "");
}

void TMainForm::ActReply() { DoReply(cmReply); }
void TMainForm::ActReplyAll() { DoReply(cmReplyAll); }
void TMainForm::ActForward() { DoReply(cmForward); }

// Looks at Shift at the moment the command runs, so a Shift+click on the button or menu item
// deletes for good just like Shift+Del.
void TMainForm::ActDelete() { DoDelete(QApplication::keyboardModifiers() & Qt::ShiftModifier); }

void TMainForm::ActToggleRead() {
  const int Cur = FListCtl->CurIdx();
  const TMsgSummary* M = FListCtl->Model().At(Cur);
  if (!M || M->ID == 0) return;
  // The current row decides for the whole selection: if it is unread, all selected rows become
  // read, including those that already were.
  FListCtl->DoSetRead(SelectedRows(), !M->IsRead);
}

void TMainForm::ActToggleFlag() {
  UpdateCommands();  // a checkable action flips itself; the row's state decides
  const TMsgSummary* M = FListCtl->Model().At(FListCtl->CurIdx());
  if (!M || M->ID == 0) return;
  DoSetFlag(SelectedRows(), !M->IsFlagged);
}

// The item carries the label's number; a value outside 0 to LabelCount - 1 is drawn to the nearest
// end.
void TMainForm::ActLabelClick(QObject* Sender) { DoSetLabel(SelectedRows(), std::clamp(ItemId(Sender), 0, LabelCount - 1)); }

// ---- delete --------------------------------------------------------------------------------

void TMainForm::DoDelete(bool Permanent) {
  const std::vector<int> Rows = SelectedRows();
  if (Rows.empty() || !DeleteMessages(RowMessages(Rows), Permanent)) return;
  // The row that followed the last deleted one, counted after the removal. Deleting rows 3, 4 and
  // 7 gives 7 - 3 + 1 = 5, where old row 8 now stands. This needs the rows in ascending order and
  // must be worked out before the list is refreshed.
  const int Continue = Rows.back() - int(Rows.size()) + 1;
  FListCtl->FShownId = 0;
  RefreshList(false);
  UpdateCounts();
  const int N = FListCtl->Model().Count();
  if (N == 0) {
    FView->Clear();
  } else {
    // Deleting the last of ten rows gives 9 while only rows 0 to 8 are left; the clamp then picks
    // 8.
    FListCtl->SelectRow(std::clamp(Continue, 0, N - 1));
    FListCtl->ShowCurrent(false);
  }
  // Counts rows, so a conversation deleted as a whole counts as one here.
  SetStatus(Format(TR("%d bericht(en) verwijderd"), {int(Rows.size())}));
}

bool TMainForm::DeleteMessages(const TMsgSummaryArray& Msgs, bool Permanent) {
  // The result is false only when the user declines, and then nothing has changed. A database
  // error is shown in the status line but still returns true, because part of the work may be done
  // and the caller has to refresh.
  TMsgSummaryArray Forever, ToTrash;
  for (const TMsgSummary& M : Msgs) {
    TFolderInfo F;
    const TFolderKind Kind = MailDB->GetFolder(M.FolderID, F) ? F.Kind : fkNormal;
    (DeletesPermanently(Permanent, MailDB->FolderByKind(M.AccountID, fkTrash) != 0, Kind) ? Forever : ToTrash).push_back(M);
  }
  // Asked only when something is lost for good; a plain move to the trash goes without a question.
  // No is the default button, so Enter by itself deletes nothing.
  if (!Forever.empty() && Settings && Settings->ConfirmDelete &&
      QMessageBox::warning(this, QStr(TR("Definitief verwijderen")),
                           QStr(DeleteQuestion(int(Forever.size()), int(ToTrash.size()))),
                           QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
    return false;
  try {
    ServerOps(Forever, opDelete, 0);
    for (const TMsgSummary& M : Forever) MailDB->DeleteMessage(M.ID);
    // Only a message whose server move is queued waits for a new UID; the others keep theirs
    // (a POP3 message keeps the identity that stops it from being downloaded again).
    std::set<int32_t> Queued;
    // Runs the same grouping ServerMove uses, to learn which messages it will really send. An IMAP
    // message bound for a trash on the server is in the set and gets an empty UID; one in a POP3
    // account or with a local trash is not.
    for (const TServerOpGroup& G : GroupServerOps(ToTrash, -fkTrash, Lookup())) Queued.insert(G.MsgIds.begin(), G.MsgIds.end());
    ServerMove(ToTrash, -fkTrash);
    for (const TMsgSummary& M : ToTrash)
      MailDB->MoveMessage(M.ID, MailDB->FolderByKind(M.AccountID, fkTrash), Queued.count(M.ID) ? "" : M.UID);
  } catch (const EDatabaseError& E) {
    SetStatus("⚠ " + TR("Verwijderen mislukt: ") + E.what());
  }
  return true;
}

// ---- move ----------------------------------------------------------------------------------

std::vector<std::string> TMainForm::MessageLines(int32_t Id) {
  // The stored source comes first, as it is the message as received. Without it the message is
  // built anew from its parts, and if it cannot be read either, the result is empty.
  const std::string Raw = MailDB->GetRaw(Id);
  if (!Raw.empty()) return RawLines(Raw);
  TMsgFull M;
  return MailDB->GetMessage(Id, M, true) ? BuildFromFull(M) : std::vector<std::string>();
}

// Changes the store message by message and collects the server work for after the loop, so that
// messages from one folder go in one operation. Uploads are the exception and get a worker for
// each message. Messages of another account are set aside for MoveToOtherAccount. Messages already
// in the target folder are skipped and not counted.
void TMainForm::DoMove(const std::vector<int32_t>& Ids, int32_t FolderId) {
  TFolderInfo Tgt;
  TAccount TgtAcc;
  if (!MailDB->GetFolder(FolderId, Tgt) || !AccountById(Tgt.AccountID, TgtAcc)) return;
  const bool TargetLocal = IsLocalPath(Tgt.Path);
  const bool TargetImap = TgtAcc.InProto == ipIMAP;
  TMsgSummaryArray ServerMoves, ServerDeletes, Others;
  int Count = 0;
  try {
    for (const TMsgSummary& M : MessagesOf(Ids)) {
      if (M.FolderID == FolderId) continue;
      if (M.AccountID != TgtAcc.ID) {
        Others.push_back(M);
        continue;
      }
      TFolderInfo Src;
      const bool SourceFolderLocal = MailDB->GetFolder(M.FolderID, Src) && IsLocalPath(Src.Path);
      const TMovePlan P = PlanMove(M, SourceFolderLocal, TargetLocal, TargetImap);
      if (P.Step == msServerMove) ServerMoves.push_back(M);
      if (P.Step == msServerDelete) ServerDeletes.push_back(M);
      if (P.Step == msAppend) {
        const std::vector<std::string> Lines = MessageLines(M.ID);
        const TPlaceOf Was{M.ID, M.AccountID, M.FolderID, M.UID};
        QPointer<TMainForm> Self(this);
        // Source folder and UIDs are empty because an upload names only its target. When it does
        // not succeed, this one message goes back to its place in Was, whatever happens to the
        // others.
        StartImapOp(TgtAcc, "", "", opAppend, Tgt.Path, &Lines,
                    [Self, Was](TOpOutcome O, const std::string&, const TImapOpThread*) {
                      if (Self && O != ooDone) Self->PutBack({Was});
                    });
      }
      MailDB->MoveMessage(M.ID, FolderId, P.NewUid);
      ++Count;
    }
    ServerMove(ServerMoves, FolderId);
    // These summaries are the copies read before the store changed, so they still name the old
    // folder and server UID; the row in the store already has its L UID.
    ServerOps(ServerDeletes, opDelete, 0);
    if (!Others.empty()) Count += MoveToOtherAccount(Others, Tgt, TgtAcc);
  } catch (const EDatabaseError& E) {
    SetStatus("⚠ " + TR("Verplaatsen mislukt: ") + E.what());
    return;
  }
  FListCtl->FShownId = 0;
  RefreshList(false);
  UpdateCounts();
  FView->Clear();
  SetStatus(Format(TR("✓ %d bericht(en) verplaatst naar %s"), {Count, FolderCaption(Tgt)}));
}

int32_t TMainForm::MoveToOtherAccount(const TMsgSummaryArray& Msgs, const TFolderInfo& TgtF, const TAccount& TgtA) {
  TCrossMoveItems Items;
  // Runs parallel to Items: CrossMoveDone matches a result to its place by index, so both lists
  // must grow together. A message without server work is in neither.
  std::vector<TPlaceOf> ItemPlaces;  // where each item's message was
  int32_t Moved = 0;
  for (const TMsgSummary& M : Msgs) {
    TAccount Src;
    TFolderInfo SrcF;
    if (!AccountById(M.AccountID, Src) || !MailDB->GetFolder(M.FolderID, SrcF)) continue;
    TCrossMoveItem Item;
    std::string NewUid;
    if (PlanCrossMove(M, Src, SrcF, TgtA, TgtF, Item, NewUid)) {
      // The thread gets the text itself, read here on the window's thread, so it needs no access
      // to the store. Only an upload needs it. When no source is stored, the text is built from
      // the message's parts with CRLF line ends, as mail requires.
      if (Item.DoAppend) Item.Raw = MailDB->GetRaw(M.ID);
      if (Item.DoAppend && Item.Raw.empty()) {
        TMsgFull Full;
        if (MailDB->GetMessage(M.ID, Full, true))
          for (const std::string& L : BuildFromFull(Full)) Item.Raw += L + "\r\n";
      }
      Items.push_back(std::move(Item));
      ItemPlaces.push_back({M.ID, M.AccountID, M.FolderID, M.UID});
    }
    // Moved in the store at once, before the server has been asked; places are noted first so that
    // a failure can be undone. The count returned is that of moves in the store.
    MailDB->MoveMessageToAccount(M.ID, TgtA.ID, TgtF.ID, NewUid);
    ++Moved;
  }
  if (Items.empty()) return Moved;
  FCrossTarget = TgtF.ID;
  auto* T = new TCrossMoveThread(Items);
  QPointer<TMainForm> Self(this);
  T->OnStatus = [Self](const std::string& Text, int32_t Progress) {
    if (Self) Self->FListCtl->SetStatus(Text, Progress);
  };
  T->OnDone = [Self, T, ItemPlaces](void*) {
    if (!Self) return;
    --Self->FServerWork;
    Self->CrossMoveDone(*T, ItemPlaces);
  };
  ++FServerWork;
  if (!T->Start()) {
    --FServerWork;
    delete T;
    PutBack(ItemPlaces);
    SetStatus(TR("Serveractie mislukt: ") + TR("de achtergrondtaak kon niet starten"));
  }
  return Moved;
}

void TMainForm::CrossMoveDone(TCrossMoveThread& T, const std::vector<TPlaceOf>& Places) {
  // What failed goes back to where it was, as the message below says.
  std::vector<TPlaceOf> Back;
  // ItemOk and Places are in the same order, and the loop stops at the shorter one, so an item
  // without a result is not read out of range.
  for (size_t I = 0; I < Places.size() && I < T.ItemOk().size(); ++I)
    if (!T.ItemOk()[I]) Back.push_back(Places[I]);
  // Done before the closing test, so the store is put right even while the window closes; only the
  // folder run and the messages to the user are skipped then.
  PutBack(Back);
  if (FClosingDown) return;
  // Uploaded messages stand in the store with an empty UID, so the target folder is read again to
  // match them with the server.
  if (FCrossTarget > 0) StartFolderSync(FCrossTarget, true);
  if (T.Failed() > 0) {
    QMessageBox::warning(this, QStr(TR("Verplaatsen naar ander account")),
                         QStr(Format(TR("%d bericht(en) konden niet verplaatst worden op de server. Ze blijven bij het "
                                        "oorspronkelijke account staan."),
                                     {T.Failed()}) +
                              "\n" + T.Error()));
    return;
  }
  SetStatus(Format(TR("✓ %d bericht(en) naar het andere account verplaatst"), {T.Done()}));
}

// ---- source, .eml and browser ------------------------------------------------------------------

bool TMainForm::CurrentRaw(TMsgSummary& M, std::string& Raw, int32_t Id) {
  // Id 0 means the current row; another id is read from the store and need not be in the list.
  // True with an empty Raw means the message exists but no source is stored: DoViewSource then
  // shows a text saying so, and DoSaveEml stops.
  if (Id != 0) {
    const TMsgSummaryArray Found = MessagesOf({Id});
    if (Found.empty()) return false;
    M = Found.front();
  } else {
    const TMsgSummary* Cur = FListCtl->Model().At(FListCtl->CurIdx());
    if (!Cur || Cur->ID == 0) return false;
    // A copy, because the caller may open a dialog, during which the list can change and a pointer
    // into the model would no longer hold.
    M = *Cur;
  }
  try {
    Raw = MailDB->GetRaw(M.ID);
  } catch (const std::exception& E) {
    SetStatus("⚠ " + TR("De bron kon niet worden gelezen: ") + E.what());
    return false;
  }
  return true;
}

void TMainForm::DoViewSource(int32_t Id) {
  TMsgSummary Row;
  std::string Raw;
  if (!CurrentRaw(Row, Raw, Id)) return;
  const TMsgSummary* M = &Row;
  auto* W = new QWidget(this, Qt::Window);
  W->setAttribute(Qt::WA_DeleteOnClose);
  W->setObjectName("SourceWindow");
  W->setWindowTitle(QStr(TR("Bron: ") + M->Subject));
  auto* Box = new QVBoxLayout(W);
  Box->setContentsMargins(0, 0, 0, 0);
  auto* Memo = new QPlainTextEdit(W);
  Memo->setObjectName("SourceMemo");
  Memo->setReadOnly(true);
  Memo->setFrameShape(QFrame::NoFrame);
  Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
  Memo->setPlainText(Raw.empty() ? QStr(TR("(geen bron beschikbaar voor dit bericht)")) : QString::fromUtf8(Raw.data(), qsizetype(Raw.size())));
  Box->addWidget(Memo);
  W->resize(900, 700);
  // Half of 900 by 700, which puts the window's middle on that of the main window.
  W->move(geometry().center() - QPoint(450, 350));
  ThemeForm(W);
  QFont Fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  Fixed.setPointSize(10);
  Memo->setFont(Fixed);  // after the theme, which sets the interface font
  W->show();
}

void TMainForm::DoSaveEml(int32_t Id) {
  TMsgSummary Row;
  std::string Raw;
  if (!CurrentRaw(Row, Raw, Id) || Raw.empty()) return;
  const TMsgSummary* M = &Row;
  QFileDialog D(this, QStr(TR("Opslaan als .eml…")), QString(), EmlFilter());
  D.setAcceptMode(QFileDialog::AcceptSave);
  D.setDefaultSuffix("eml");
  D.selectFile(QStr(EmlFileName(M->Subject)));
  if (D.exec() != QDialog::Accepted || D.selectedFiles().isEmpty()) return;
  const std::string Path = D.selectedFiles().front().toStdString();
  // Binary, so the line ends of the source are written byte for byte; an existing file is emptied
  // first.
  std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
  Out.write(Raw.data(), std::streamsize(Raw.size()));
  Out.close();
  // Tested after close, because a full disk may show only when the last buffered bytes are
  // written. The same test catches a file that could not be opened.
  if (!Out)
    QMessageBox::critical(this, QStr(TR("Opslaan als .eml…")),
                          QStr(TR("Het bestand kon niet worden geschreven: ") + Path + "\n" +
                               TR("Kies een andere map of controleer de vrije ruimte.")));
}

void TMainForm::DoOpenBrowser(TMailView* V) {
  if (!V) V = FView;
  if (!V->HasMessage()) return;
  std::string Err;
  const std::string Folder = NewPrivateFolder(RuntimeDir() + "browser/", Err);
  const std::string Path = Folder + "/tovanmail_view.html";
  // The empty folder is tested first: Path would then be a file in the root directory, and the
  // short circuit keeps it from being written. Err holds the reason of whichever step failed.
  if (Folder.empty() || !WriteNewFile(Path, V->BuildViewHtml(), Err)) {
    QMessageBox::warning(this, QStr(TR("Openen in browser")),
                         QStr(TR("De pagina kon niet worden geschreven: ") + Err));
    return;
  }
  OpenDocument(Path);
}

void TMainForm::ActOpenEml() {
  const QString Path = QFileDialog::getOpenFileName(this, QStr(TR("Bericht openen (.eml)…")), QString(),
                                                    EmlFilter());
  if (!Path.isEmpty()) OpenEmlFile(Path.toStdString());
}

// Returns null when the file cannot be read, after telling the user. Otherwise the viewer deletes
// itself on closing, so the caller must not delete the pointer or keep it past that.
TViewerForm* TMainForm::OpenEmlFile(const std::string& Path) {
  std::string Raw;
  if (!ReadRegularFile(Path, Raw)) {
    QMessageBox::warning(this, QStr(TR("Bericht openen (.eml)…")),
                         QStr(TR("Het bestand kon niet worden gelezen: ") + Path));
    return nullptr;
  }
  TMsgFull M;
  ParseRawMail(Raw, M);
  auto* V = new TViewerForm(this);
  V->setAttribute(Qt::WA_DeleteOnClose);
  V->setWindowTitle(M.Summary.Subject.empty() ? QStr(TR("(geen onderwerp)")) : QStr(M.Summary.Subject));
  // A message from a file has no row here: only its own commands (mail an address) apply.
  V->View->OnAction = [this](QObject*, TViewAction A, const std::string& Arg) {
    if (A == vaMailto) ViewAction(A, Arg);
  };
  V->View->ShowMessage(M, clNone);
  V->show();
  return V;
}

// The reading pane or a stand-alone viewer reports a command: the window's own action runs it.
void TMainForm::ViewAction(TViewAction Action, const std::string& Arg) {
  static const std::pair<TViewAction, TMainCommand> Map[] = {
      {vaReply, mcReply},   {vaReplyAll, mcReplyAll}, {vaForward, mcForward},     {vaDelete, mcDelete},
      {vaFlag, mcToggleFlag}, {vaRead, mcToggleRead}, {vaSource, mcSource},       {vaSaveEml, mcSaveEml},
      {vaPrintHtml, mcOpenBrowser}, {vaEditDraft, mcEditDraft}, {vaPrint, mcPrint}};
  // Handled apart because it is the one action here that needs Arg. Arg comes without the scheme,
  // which ParseMailto gets back in front.
  if (Action == vaMailto) {
    std::string To, Cc, Bcc, Subject, Body;
    ParseMailto("mailto:" + Arg, To, Cc, Bcc, Subject, Body);
    OpenComposerMailto(FListCtl->CurrentAccountId(), To, Cc, Bcc, Subject, Body);
    return;
  }
  // An action that is neither in the map nor a mail address does nothing.
  for (const auto& [VA, Id] : Map)
    if (VA == Action) {
      Command(Id)->trigger();
      return;
    }
}

// The workers still under way end before the window does: each waits on this thread for its last
// step, and a process that ended under them would not get out. An upload stops after its current
// message; the others end within their time-out. What they report now shows no dialog.
void TMainForm::FinishServerWork() {
  // Set first: from here NextFlagOp starts no further operations and finished steps report
  // nothing, so the count can only run down to zero.
  FClosingDown = true;
  if (FUpload) FUpload->Terminate();
  QElapsedTimer Waited;
  Waited.start();
  // In milliseconds: a time-out of 30 seconds gives (30 + 5) * 1000 = 35000. The margin lets a
  // worker that runs into its own time-out still finish, and the limit keeps a stuck one from
  // holding the window open. CheckSynchronize runs the steps the workers are waiting for on this
  // thread.
  const qint64 Limit = qint64((Settings ? Settings->TimeoutSec : 30) + 5) * 1000;
  while ((FServerWork > 0 || FUpload) && Waited.elapsed() < Limit) CheckSynchronize(20);
}

bool TMainForm::SyncRunning() const { return FSyncCtl && FSyncCtl->Running(); }

// The folders of the current message's account but its own, then one sub-menu per other account.
void TMainForm::FillMoveMenu() {
  // clear removes the entries but does not delete the sub-menus, which belong to the menu as child
  // widgets, so without this they would pile up with each filling. They go later, as this can run
  // while one of them is still handling an event.
  for (QAction* A : FMoveMenu->actions())
    if (A->menu()) A->menu()->deleteLater();
  FMoveMenu->clear();
  const TMsgSummary* M = FListCtl->Model().At(FListCtl->CurIdx());
  if (!M || M->ID == 0) return;
  const int32_t Own = M->AccountID, OwnFolder = M->FolderID;
  auto AddFolders = [this](QMenu* Into, int32_t AccountId, int32_t Skip) {
    for (const TFolderInfo& F : MailDB->GetFolders(AccountId)) {
      if (F.ID == Skip) continue;
      // The item carries the folder's id, but the selection is read when it is clicked. The menu
      // is therefore filled for the current row, while the move takes all rows selected at that
      // moment.
      QAction* A = NewMenuItem(Into, QStr(std::string(FolderKindGlyph[F.Kind]) + "  " + FolderCaption(F)),
                               [this](QObject* S) { DoMove(SelectedIds(), ItemId(S)); }, F.ID);
      Into->addAction(A);
    }
  };
  try {
    AddFolders(FMoveMenu, Own, OwnFolder);
    for (const TAccount& A : FAccounts) {
      if (A.ID == Own || MailDB->GetFolders(A.ID).empty()) continue;
      QMenu* Sub = FMoveMenu->addMenu(QStr("➜  " + A.Name));
      // Nothing is skipped in another account: 0 stands for no folder.
      AddFolders(Sub, A.ID, 0);
    }
  } catch (const EDatabaseError& E) {
    SetStatus(TR("Mappen lezen: ") + E.what());
  }
  ThemeMenu(FMoveMenu);
}

// Message ids and not row ids: a conversation's row gives the ids of all its messages.
std::vector<int32_t> TMainForm::SelectedIds() const { return FListCtl->MessagesOf(SelectedRows()); }
