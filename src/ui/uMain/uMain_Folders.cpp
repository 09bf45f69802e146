// uMain_Folders.cpp — folder management from the tree's menu and the sidebar: mark read, fetch,
// empty locally, create, rename and delete (on the server first, on a worker, for a server folder of
// an IMAP account, then in the store) and the upload of a local folder tree to the account's server. The
// menu offers only what applies to the node it was opened on.
#include <QApplication>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <algorithm>

#include "uDB.h"
#include "uLang.h"
#include "uMailView.h"
#include "uMain.h"
#include "uMain_Actions.h"
#include "uMain_List.h"
#include "uMain_Sync.h"
#include "uMime.h"
#include "uSettings.h"

namespace {

// The Dutch text itself is what TR is given to translate, so rewording a literal here also changes
// the text that is looked up. QStr then turns the std::string into the QString that the dialogs
// take.
QString T(const std::string& Dutch) { return QStr(TR(Dutch)); }

// A message built around a name in double quotes: the first text ends with the quote, the second
// begins with it (both are translated whole).
std::string Quoted(const char* Before, const std::string& Name, const char* After) { return TR(Before) + Name + TR(After); }

}  // namespace

// ---- what the folder actions decide ---------------------------------------------------------

bool FolderMenuItemShown(int32_t Item, TNodeKind Kind, TFolderKind FKind, bool LocalOfImap) {
  // Pure decision without form or store, so UpdateFolderMenu can ask it per item. A drafts folder,
  // for instance, gets "empty" and "new folder", but not "new subfolder", "rename" or "delete".
  const bool Folder = Kind == nkFolder;
  switch (Item) {
    case fmEmpty: return Folder;
    case fmNewFolder:
    case fmNewFolderSeparator: return Kind == nkAccount || Kind == nkFolder || Kind == nkMore;
    // The inbox may hold subfolders although it can't be renamed or deleted itself; the other
    // special kinds take none of the three.
    case fmNewSubfolder: return Folder && (FKind == fkNormal || FKind == fkInbox);
    case fmRename:
    case fmDelete: return Folder && FKind == fkNormal;
    case fmUpload: return Folder && LocalOfImap;
    default: return true;  // mark read, fetch, account settings and the other separators
  }
}

// The blank test comes first, so "  " gives ncBlank and not ncBadChar, and FolderNameRefused can
// treat it as a cancel without a message box.
TNameCheck CheckFolderName(const std::string& Name, const std::string& Delim) {
  if (Trim(Name).empty()) return ncBlank;
  if (Name.find_first_of("/\\\"") != std::string::npos) return ncBadChar;
  // An empty delimiter has to be skipped: find("") matches at position 0 and would refuse every
  // name. With "." as delimiter, "a.b" gives ncBadChar.
  if (!Delim.empty() && Name.find(Delim) != std::string::npos) return ncBadChar;
  return ncOk;
}

// Turns a local path into a server path: cut off Prefix, split on '/', encode each part and join
// the parts with the server's delimiter. "#map/Archief/2023" with prefix "#map/" and delimiter "."
// leaves "Archief/2023"; the first round adds "Archief", the second starts at position 8 and adds
// ".2023". A path that doesn't begin with Prefix is used whole.
std::string UploadServerPath(const std::string& Path, const std::string& Prefix, const std::string& Delim) {
  const std::string Rel = Path.compare(0, Prefix.size(), Prefix) == 0 ? Path.substr(Prefix.size()) : Path;
  std::string Out;
  size_t P = 0;
  for (;;) {
    const size_t E = Rel.find('/', P);
    // Each part is encoded separately, so the delimiter itself goes in unencoded. P is 0 only in
    // the first round, which keeps a delimiter off the front.
    Out += (P ? Delim : "") + ImapUTF7Encode(Rel.substr(P, E == std::string::npos ? std::string::npos : E - P));
    if (E == std::string::npos) return Out;
    P = E + 1;
  }
}

// Makes one job for Root and one for each folder below it, in the order of Folders. Jobs and
// FolderIds run parallel, and UploadDone later walks FolderIds backwards to delete children before
// parents, so the order matters. The messages come through a callback, which keeps the planning
// free of the store.
TUploadPlan PlanUpload(const TFolderInfo& Root, const TFolderArray& Folders, const std::string& Delim,
                       const std::function<std::vector<int32_t>(int32_t FolderId)>& MessageIds) {
  TUploadPlan Plan;
  const size_t Slash = Root.Path.rfind('/');
  // Everything up to and including the last slash is dropped, so Root's own name becomes the top
  // of the tree on the server: for "#map/A/B" the prefix is "#map/A/" and the upload starts at
  // "B".
  const std::string Prefix = Slash == std::string::npos ? std::string() : Root.Path.substr(0, Slash + 1);
  for (const TFolderInfo& F : Folders) {
    // The added "/" keeps siblings with the same beginning out: "#map/Archief/2023" belongs to
    // "#map/Archief", but "#map/Archief2" does not.
    if (F.Path != Root.Path && F.Path.compare(0, Root.Path.size() + 1, Root.Path + "/") != 0) continue;
    TUploadJob Job{UploadServerPath(F.Path, Prefix, Delim), MessageIds(F.ID)};
    Plan.Messages += int32_t(Job.MsgIds.size());
    Plan.Jobs.push_back(std::move(Job));
    Plan.FolderIds.push_back(F.ID);
  }
  return Plan;
}

// ---- the menu ---------------------------------------------------------------------------------

void TMainForm::ShowFolderMenu(const TNodeInfo& NI, const QPoint& Global) {
  // popup() returns at once and the choice arrives later in ActFolderMenu, so what the command
  // needs from the node is kept in the FCtx fields rather than as a reference to NI.
  FCtxKind = NI.Kind;
  FCtxAccountId = NI.AccountId;
  // A folder or smart view: its id; an account: -(id) - 1000; a "more" group: -5000 - id.
  FCtxFolderId = NI.Kind == nkFolder || NI.Kind == nkSmart ? NI.Id
                 : NI.Kind == nkAccount                    ? -NI.AccountId - 1000
                                                           : -5000 - NI.AccountId;
  // Visibility is set before the menu opens, from the same node that filled the FCtx fields.
  UpdateFolderMenu(NI);
  ThemeMenu(FFolderMenu);
  FFolderMenu->popup(Global);
}

// Finds the folder's path in the input the tree was built from, without a query to the store. For
// other nodes, or a folder that isn't in there, Path stays empty; for those other nodes that is
// harmless, since the upload item also requires a folder node.
void TMainForm::UpdateFolderMenu(const TNodeInfo& NI) {
  std::string Path;
  if (NI.Kind == nkFolder)
    if (const auto It = FTreeInput.Folders.find(NI.AccountId); It != FTreeInput.Folders.end())
      for (const TFolderInfo& F : It->second)
        if (F.ID == NI.Id) Path = F.Path;
  TAccount A;
  const bool LocalOfImap = AccountById(NI.AccountId, A) && A.InProto == ipIMAP && IsLocalPath(Path);
  for (QAction* Item : FFolderMenu->actions())
    Item->setVisible(FolderMenuItemShown(ItemId(Item), NI.Kind, NI.FKind, LocalOfImap));
}

void TMainForm::ActFolderMenu(QObject* Sender) {
  // Only real folders have an id above 0: smart views run from -1 to -3, account 7 gives -1007 and
  // its "more" group -5007. The tests on Id > 0 below keep those codes away from the folder
  // commands.
  const int32_t Id = FCtxFolderId;
  switch (ItemId(Sender)) {
    case fmMarkRead:
      if (Id > 0) {
        try {
          // The store first, then the server: the folder's unread rows, as the list would mark them.
          TMsgSummaryArray Unread;
          // The unread rows must be collected before MarkFolderRead: afterwards none would count
          // as unread and ServerOps would get an empty list.
          for (const TMsgSummary& M : MessagesOf(MailDB->MessageIDsOfFolder(Id)))
            if (!M.IsRead) Unread.push_back(M);
          // If the store fails here, the exception skips ServerOps, so the server isn't told about
          // a change that was not saved. The list and the counts are refreshed either way.
          MailDB->MarkFolderRead(Id);
          ServerOps(Unread, opSetSeen, 0);
        } catch (const EDatabaseError& E) {
          SetStatus("⚠ " + TR("De leesstatus kon niet worden opgeslagen: ") + E.what());
        }
        RefreshList(true);
        UpdateCounts();
      } else {
        // Without a folder id there is no single folder to mark in the store, so the command
        // selects all rows in the list and marks them as it would a selection.
        FList->selectAll();
        FListCtl->DoSetRead(SelectedRows(), true);
      }
      break;
    case fmFetch: ActSync(); break;
    case fmEmpty:
      if (Id > 0) DoEmptyFolder(Id);
      break;
    case fmAccountSettings: ActAccounts(); break;
    // Parent 0 asks for a folder at the top level of the account.
    case fmNewFolder: DoNewFolder(FCtxAccountId, 0); break;
    case fmNewSubfolder:
      if (Id > 0) DoNewFolder(FCtxAccountId, Id);
      break;
    case fmRename:
      if (Id > 0) DoRenameFolder(Id);
      break;
    case fmDelete:
      if (Id > 0) DoDeleteFolder(Id);
      break;
    case fmUpload:
      if (Id > 0) DoUploadFolder(Id);
      break;
    default: break;
  }
}

// The button has no node behind it, so the account comes from the list and not from FCtxAccountId,
// which belongs to the last menu opened.
void TMainForm::ActNewFolderBtn() { DoNewFolder(FListCtl->CurrentAccountId(), 0); }

// ---- the folder commands --------------------------------------------------------------------

void TMainForm::DoEmptyFolder(int32_t FolderId) {
  TFolderInfo F;
  if (!MailDB->GetFolder(FolderId, F)) return;
  const std::string Q = Quoted("Alle lokale berichten in \"", FolderCaption(F),
                               "\" verwijderen? (Op een IMAP-server worden ze bij de volgende synchronisatie opnieuw "
                               "opgehaald, tenzij je ze ook daar verwijdert.)");
  // No is the default button, so a quick Enter deletes nothing.
  if (QMessageBox::warning(this, T("Map leegmaken"), QStr(Q), QMessageBox::Yes | QMessageBox::No, QMessageBox::No) !=
      QMessageBox::Yes)
    return;
  try {
    MailDB->EmptyFolder(FolderId);
  } catch (const EDatabaseError& E) {
    SetStatus("⚠ " + TR("De map kon niet worden leeggemaakt: ") + E.what());
  }
  // The message in the view may be one of those just removed, so it is forgotten before the list
  // reloads. This also runs after a database error, so the screen then shows what the store still
  // holds.
  FListCtl->FShownId = 0;
  FView->Clear();
  RefreshList(false);
  UpdateCounts();
}

// A name with the account's hierarchy delimiter (or / \ ") would make other folders than the one
// asked for: refused before any server call. A blank name is refused without a word, as a cancel.
bool TMainForm::FolderNameRefused(const std::string& Name, int32_t AccountId) {
  switch (CheckFolderName(Name, MailDB->AccountDelim(AccountId))) {
    case ncOk: return false;
    case ncBlank: return true;
    case ncBadChar: break;
  }
  QMessageBox::warning(this, T("Ongeldige naam"), QStr(TR("Een mapnaam mag geen / \\ of \" bevatten.")));
  return true;
}

// Asks for a name and creates the folder, on the server first if it belongs there. Both routes end
// in FolderMade, which stores and selects it. ParentId 0 means the top level; a parent that is no
// longer in the store ends the command silently.
void TMainForm::DoNewFolder(int32_t AccountId, int32_t ParentId) {
  TAccount A;
  if (!AccountById(AccountId, A)) return;
  TFolderInfo Parent;
  if (ParentId > 0 && !MailDB->GetFolder(ParentId, Parent)) return;
  bool Ok = false;
  const QString Title = ParentId > 0 ? T("Nieuwe submap") : T("Nieuwe map");
  const std::string Prompt = ParentId > 0 ? Quoted("Naam van de nieuwe map onder \"", FolderCaption(Parent), "\":")
                                          : Quoted("Naam van de nieuwe map in \"", A.Name, "\":");
  const std::string Name = Trim(QInputDialog::getText(this, Title, QStr(Prompt), QLineEdit::Normal, QString(), &Ok).toStdString());
  if (!Ok || Name.empty() || FolderNameRefused(Name, AccountId)) return;
  // In an IMAP account a new top-level folder goes to the server, while a subfolder follows its
  // parent: below a local folder it stays local.
  const bool Server = A.InProto == ipIMAP && (ParentId == 0 || !IsLocalPath(Parent.Path));
  if (!Server) {
    // Local paths hold the name as typed, without IMAP encoding: "Facturen" at the top becomes
    // "#map/Facturen", and "2024" below that "#map/Facturen/2024".
    FolderMade(AccountId, ParentId > 0 ? Parent.Path + "/" + Name : "#map/" + Name, Name,
               ParentId > 0 && !Parent.Delim.empty() ? Parent.Delim : "/");
    return;
  }
  const std::string Delim = MailDB->AccountDelim(AccountId);
  // Only the new name is encoded, as the parent's path is already in server form. With parent
  // "INBOX" and delimiter ".", "R&D" becomes "INBOX.R&-D"; the readable name travels separately to
  // FolderMade.
  const std::string Path = ParentId > 0 ? Parent.Path + Delim + ImapUTF7Encode(Name) : ImapUTF7Encode(Name);
  SetStatus(TR("Bezig…"));
  // The first function does the server call on a worker, so it holds copies of the account and
  // path and touches nothing of the form. The second handles the result: the store is changed only
  // once the server has agreed, and a refusal clears the busy text before the message box.
  StartServerStep([A, Path](std::string& Msg) { return IMAPCreateFolder(A, Path, Msg); },
                  [this, AccountId, Path, Name, Delim](bool Made, const std::string& Msg) {
                    if (Made) return FolderMade(AccountId, Path, Name, Delim);
                    SetStatus("");
                    QMessageBox::critical(this, T("Map aanmaken mislukt"),
                                          QStr(Quoted("De server weigerde de map \"", Name, "\":") + "\n" + Msg + "\n\n" +
                                               TR("Tip: sommige servers laten mappen alleen onder Postvak IN toe (rechtsklik op "
                                                  "Postvak IN › Nieuwe submap).")));
                  });
}

void TMainForm::FolderMade(int32_t AccountId, const std::string& Path, const std::string& Name, const std::string& Delim) {
  int32_t Id = 0;
  try {
    Id = MailDB->EnsureFolder(AccountId, Path, Name, fkNormal, Delim);
  } catch (const EDatabaseError& E) {
    SetStatus("⚠ " + TR("De map kon niet worden opgeslagen: ") + E.what());
    return;
  }
  if (Settings) {
    // For account 3 this adds "M3" (more folders open) and removes "A3" (account collapsed), so
    // the new folder isn't hidden in a closed group. It has to happen before the tree is rebuilt.
    Settings->TreeState = SetTreeState(Settings->TreeState, "M" + std::to_string(AccountId), true);
    Settings->TreeState = SetTreeState(Settings->TreeState, "A" + std::to_string(AccountId), false);
  }
  // The tree must know the new folder before SelectFolder can point at it.
  RefreshTree();
  SelectFolder(Id);
  SetStatus(Quoted("✓ Map \"", Name, "\" aangemaakt"));
}

void TMainForm::DoRenameFolder(int32_t FolderId) {
  TFolderInfo F;
  TAccount A;
  // The folder is read again from the store and its kind checked here too, so the command doesn't
  // depend on the menu having hidden the item.
  if (!MailDB->GetFolder(FolderId, F) || F.Kind != fkNormal || !AccountById(F.AccountID, A)) return;
  bool Ok = false;
  const std::string Name = Trim(QInputDialog::getText(this, T("Naam wijzigen"), QStr(Quoted("Nieuwe naam voor \"", F.Name, "\":")),
                                                      QLineEdit::Normal, QStr(F.Name), &Ok)
                                    .toStdString());
  if (!Ok || Name.empty() || Name == F.Name || FolderNameRefused(Name, F.AccountID)) return;
  // Splits off the parent part including its delimiter: "INBOX.Werk.Oud" with "." finds position
  // 10 and keeps "INBOX.Werk.", to which the new name is added. An empty delimiter means no parent
  // part; rfind("") would return the path's length and the new name would end up behind the old
  // path.
  const size_t P = F.Delim.empty() ? std::string::npos : F.Path.rfind(F.Delim);
  const std::string ParentPart = P == std::string::npos ? std::string() : F.Path.substr(0, P + F.Delim.size());
  // A folder that exists only locally needs no server step, and its name goes into the path
  // unencoded, unlike NewPath below.
  if (A.InProto != ipIMAP || IsLocalPath(F.Path)) return FolderRenamed(FolderId, ParentPart + Name, Name);
  const std::string OldPath = F.Path, NewPath = ParentPart + ImapUTF7Encode(Name);
  SetStatus(TR("Bezig…"));
  StartServerStep([A, OldPath, NewPath](std::string& Msg) { return IMAPRenameFolder(A, OldPath, NewPath, Msg); },
                  [this, FolderId, NewPath, Name](bool Done, const std::string& Msg) {
                    if (Done) return FolderRenamed(FolderId, NewPath, Name);
                    SetStatus("");
                    QMessageBox::critical(this, T("Naam wijzigen mislukt"), QStr(Msg));
                  });
}

void TMainForm::FolderRenamed(int32_t FolderId, const std::string& NewPath, const std::string& Name) {
  try {
    MailDB->RenameFolder(FolderId, NewPath, Name);
  } catch (const EDatabaseError& E) {
    SetStatus("⚠ " + TR("De map kon niet worden opgeslagen: ") + E.what());
    return;
  }
  RefreshTree();
  // The title above the list belongs to the open folder, so it changes only if that is the one
  // renamed.
  if (FCurFolder == FolderId) FTitle->SetCaption(QStr(Name));
  SetStatus(Quoted("✓ Map hernoemd naar \"", Name, "\""));
}

void TMainForm::DoDeleteFolder(int32_t FolderId) {
  TFolderInfo F;
  TAccount A;
  if (!MailDB->GetFolder(FolderId, F) || F.Kind != fkNormal || !AccountById(F.AccountID, A)) return;
  const std::string Name = FolderCaption(F);
  // A folder with subfolders is refused before the question is asked and before any server call,
  // so no children are left without a parent.
  if (MailDB->FolderHasChildren(FolderId)) {
    QMessageBox::information(this, T("Map verwijderen"), QStr(Quoted("Verwijder eerst de submappen van \"", Name, "\".")));
    return;
  }
  const bool Server = A.InProto == ipIMAP && !IsLocalPath(F.Path);
  const int32_t Messages = int32_t(MailDB->MessageIDsOfFolder(FolderId).size());
  std::string Q = Quoted("De map \"", Name, "\" en alle berichten erin definitief verwijderen");
  if (Server) Q += TR(" (ook op de server)");
  Q += "?";
  // Singular or plural is chosen before translation, so each form has a text of its own. An empty
  // folder gets no such line.
  if (Messages > 0) Q += "\n\n" + Format(TR(Messages == 1 ? "%d bericht gaat mee verloren." : "%d berichten gaan mee verloren."), {Messages});
  if (QMessageBox::warning(this, T("Map verwijderen"), QStr(Q), QMessageBox::Yes | QMessageBox::No, QMessageBox::No) !=
      QMessageBox::Yes)
    return;
  if (!Server) return FolderDeleted(FolderId, F.AccountID, Name);
  const std::string Path = F.Path;
  SetStatus(TR("Bezig…"));
  // The account id goes along because FolderDeleted needs it to find the inbox, at a point where
  // the folder's own row is already gone.
  StartServerStep([A, Path](std::string& Msg) { return IMAPDeleteFolder(A, Path, Msg); },
                  [this, FolderId, Account = F.AccountID, Name](bool Done, const std::string& Msg) {
                    if (Done) return FolderDeleted(FolderId, Account, Name);
                    SetStatus("");
                    QMessageBox::critical(this, T("Map verwijderen mislukt"), QStr(Msg));
                  });
}

void TMainForm::FolderDeleted(int32_t FolderId, int32_t AccountId, const std::string& Name) {
  try {
    MailDB->DeleteFolder(FolderId);
  } catch (const EDatabaseError& E) {
    SetStatus("⚠ " + TR("De map kon niet worden verwijderd: ") + E.what());
    return;
  }
  // Remembered before FCurFolder is cleared, since it decides again after the refresh whether
  // another folder must be opened.
  const bool WasCurrent = FCurFolder == FolderId;
  if (WasCurrent) {
    FCurFolder = 0;
    FSyncCtl->FolderViewed();
    FListCtl->FShownId = 0;
    FView->Clear();
  }
  RefreshTree();
  UpdateCounts();
  // Only when the open folder vanished does the selection move, to the inbox of the same account,
  // and only after the tree was rebuilt.
  if (WasCurrent) SelectFolder(MailDB->FolderByKind(AccountId, fkInbox));
  SetStatus(Quoted("✓ Map \"", Name, "\" verwijderd"));
}

// ---- upload ---------------------------------------------------------------------------------

void TMainForm::DoUploadFolder(int32_t FolderId) {
  // FUpload doubles as the "busy" mark: it is set from the start of an upload until UploadDone or
  // a failed start, so only one runs at a time.
  if (FUpload) {
    QMessageBox::information(this, T("Even geduld"), T("Er loopt al een upload."));
    return;
  }
  TFolderInfo F;
  TAccount A;
  if (!MailDB->GetFolder(FolderId, F) || !AccountById(F.AccountID, A) || A.InProto != ipIMAP) return;
  TUploadPlan Plan;
  try {
    Plan = PlanUpload(F, MailDB->GetFolders(A.ID), MailDB->AccountDelim(A.ID),
                      [](int32_t Id) { return MailDB->MessageIDsOfFolder(Id); });
  } catch (const EDatabaseError& E) {
    SetStatus(TR("Mappen lezen: ") + E.what());
    return;
  }
  const std::string Q = Format(TR("De map \"%s\" (%d map(pen), %d berichten) wordt aangemaakt op de server van \"%s\" "
                                  "en alle berichten worden geüpload."),
                               {F.Name, int32_t(Plan.Jobs.size()), Plan.Messages, A.Name}) +
                        "\n\n" + TR("Daarna zie je deze mappen ook in webmail en op je gsm. Dit kan even duren. Doorgaan?");
  if (QMessageBox::question(this, T("Naar de server uploaden"), QStr(Q), QMessageBox::Yes | QMessageBox::No,
                            QMessageBox::No) != QMessageBox::Yes)
    return;
  FUploadFolders = Plan.FolderIds;
  FUpload = new TUploadThread(A, Plan.Jobs);
  // From here on T is the thread and hides the helper T() for the rest of the method, which is why
  // the texts below use TR directly.
  TUploadThread* T = FUpload;
  // The callbacks hold a QPointer, which becomes null when the form is destroyed; a late report
  // from the upload is then dropped.
  QPointer<TMainForm> Self(this);
  T->OnStatus = [Self](const std::string& Text, int32_t Progress) {
    if (Self) Self->FListCtl->SetStatus(Text, Progress);
  };
  T->OnDone = [Self, T](void*) {
    if (Self) Self->UploadDone(*T);
  };
  // The upload remembers exactly which messages it took: only those go after it, never mail moved
  // into the folders meanwhile.
  if (!T->Start()) {
    // A thread that never started won't call OnDone, so it is deleted here and FUpload cleared;
    // otherwise each later attempt would be told that an upload is running.
    delete T;
    FUpload = nullptr;
    SetStatus(TR("Serveractie mislukt: ") + TR("de achtergrondtaak kon niet starten"));
    return;
  }
  FUploadJobs = Plan.Jobs;
  FListCtl->SetStatus(TR("Uploaden naar de server gestart…"), 0);
}

void TMainForm::UploadDone(TUploadThread& U) {
  FUpload = nullptr;
  if (FClosingDown) return;  // the local folders stay; the next start can upload again
  const TUploadJobs Jobs = std::move(FUploadJobs);
  // One failed message is enough to keep the whole local copy; the deletion below is reached only
  // after a complete upload.
  if (U.Failed() > 0) {
    // Done() includes the failures: with 10 done and 2 failed the text reports 8 succeeded and 2
    // failed.
    FListCtl->SetStatus(Format(TR("⚠ Upload: %d gelukt, %d mislukt"), {U.Done() - U.Failed(), U.Failed()}), -1);
    QMessageBox::warning(this, T("Upload niet volledig"),
                         QStr(Format(TR("%d van %d berichten konden niet geüpload worden."), {U.Failed(), U.Total()}) +
                              "\n" + U.Error() + "\n\n" +
                              "De lokale map blijft bewaard. Je kunt de upload opnieuw starten; berichten die al op de " +
                              "server staan, worden dan wel dubbel geüpload."));
    return;
  }
  FListCtl->SetStatus(Format(TR("✓ %d berichten naar de server geüpload"), {U.Done()}), -1);
  if (QMessageBox::question(this, T("Upload voltooid"),
                            QStr(Format(TR("Alle %d berichten staan nu op de server."), {U.Done()}) + "\n\n" +
                                 TR("De lokale kopie verwijderen? De mappen komen dan bij de volgende synchronisatie "
                                    "terug, maar dan van de server (zichtbaar op al je toestellen).")),
                            QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
    return;
  try {
    // The uploaded messages go, then each folder that is empty after that, deepest first.
    std::vector<int32_t> Ids;
    for (const TUploadJob& J : Jobs) Ids.insert(Ids.end(), J.MsgIds.begin(), J.MsgIds.end());
    // The summaries tell where each uploaded message is now. One that was moved out of the
    // uploaded folders during the upload is left alone, and mail that came in meanwhile isn't in
    // Ids at all.
    for (const TMsgSummary& M : MailDB->GetSummaries(Ids))
      if (std::find(FUploadFolders.begin(), FUploadFolders.end(), M.FolderID) != FUploadFolders.end())
        MailDB->DeleteMessage(M.ID);
    // With "Archief" before "Archief/2023" in the list, the subfolder goes first, after which its
    // parent has no children left. If the subfolder still holds new mail, it stays, and so does
    // the parent.
    for (auto It = FUploadFolders.rbegin(); It != FUploadFolders.rend(); ++It)
      if (MailDB->MessageIDsOfFolder(*It).empty() && !MailDB->FolderHasChildren(*It)) MailDB->DeleteFolder(*It);
  } catch (const EDatabaseError& E) {
    SetStatus("⚠ " + TR("De lokale kopie kon niet worden verwijderd: ") + E.what());
  }
  // The open folder may be among those deleted, so nothing stays selected or shown, whichever
  // folder it was. The sync at the end then brings in the folders from the server.
  FCurFolder = 0;
  FSyncCtl->FolderViewed();
  FListCtl->FShownId = 0;
  FView->Clear();
  RefreshTree();
  RefreshList(false);
  ActSync();
}
