// uMain_Folders.cpp — folder management from the tree's menu and the sidebar. The menu offers only
// what applies to the node it was opened on; fetching and the account settings work, the rest is
// still to come and says so.
#include <QMenu>

#include "uMain.h"

namespace {

// Entries of the folder menu (their ItemId); the separator before "new folder" is -2.
enum TFolderMenuItem : int32_t {
  fmMarkRead = 1, fmFetch, fmEmpty, fmAccountSettings, fmNewFolder, fmNewSubfolder, fmRename, fmDelete, fmUpload,
  fmNewFolderSeparator = -2
};

}  // namespace

void TMainForm::ShowFolderMenu(const TNodeInfo& NI, const QPoint& Global) {
  FCtxKind = NI.Kind;
  FCtxAccountId = NI.AccountId;
  FCtxFolderId = NI.Kind == nkFolder || NI.Kind == nkSmart ? NI.Id : 0;  // smart views: their negative id
  UpdateFolderMenu(NI);
  ThemeMenu(FFolderMenu);
  FFolderMenu->popup(Global);
}

void TMainForm::UpdateFolderMenu(const TNodeInfo& NI) {
  const bool Folder = NI.Kind == nkFolder;
  std::string Path;
  if (Folder)
    if (const auto It = FTreeInput.Folders.find(NI.AccountId); It != FTreeInput.Folders.end())
      for (const TFolderInfo& F : It->second)
        if (F.ID == NI.Id) Path = F.Path;
  TAccount A;
  const bool Imap = AccountById(NI.AccountId, A) && A.InProto == ipIMAP;
  for (QAction* Item : FFolderMenu->actions()) {
    bool Shown = true;
    switch (ItemId(Item)) {
      case fmEmpty: Shown = Folder; break;
      case fmNewFolder:
      case fmNewFolderSeparator: Shown = NI.Kind != nkSmart; break;
      case fmNewSubfolder: Shown = Folder && (NI.FKind == fkNormal || NI.FKind == fkInbox); break;
      case fmRename:
      case fmDelete: Shown = Folder && NI.FKind == fkNormal; break;
      case fmUpload: Shown = Folder && Imap && !Path.empty() && Path[0] == '#'; break;
      default: break;  // mark read, fetch, account settings and the other separators
    }
    Item->setVisible(Shown);
  }
}

void TMainForm::ActFolderMenu(QObject* Sender) {
  switch (ItemId(Sender)) {
    case fmFetch: ActSync(); break;
    case fmAccountSettings: ActAccounts(); break;
    default: NotAvailableItem(Sender); break;
  }
}

void TMainForm::ActNewFolderBtn() { NotAvailable("Nieuwe map"); }
