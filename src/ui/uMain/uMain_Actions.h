// uMain_Actions.h — what the message and folder actions decide before anything changes: which
// server operations they start, which messages go to the trash, the UIDs of moved messages, the
// items of a move to another account, the file name of a saved message, the folder menu, folder
// names and the jobs of an upload. Pure functions; the window's handlers carry them out.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "uMailNet.h"
#include "uMain_FolderTree.h"
#include "uTypes.h"

// What the plans look up in the store.
struct TActionLookup {
  std::function<const TAccount*(int32_t AccountId)> Account;  // nullptr when unknown
  std::function<bool(int32_t FolderId, TFolderInfo& F)> Folder;
  std::function<int32_t(int32_t AccountId, TFolderKind Kind)> FolderByKind;  // 0 when none
};

// Where a message was: what a move the server did not make puts back.
struct TPlaceOf {
  int32_t Id = 0, AccountId = 0, FolderId = 0;
  std::string Uid;
};

// A message that exists only here: no UID yet, or a local one ("L…").
bool IsLocalOnly(const TMsgSummary& M);
// A folder only in the store ("#…"), never on the server.
bool IsLocalPath(const std::string& Path);

// One server operation: the UIDs of one source folder (and target) of one account.
struct TServerOpGroup {
  int32_t AccountId = 0;
  std::string Folder, Target;  // server paths; Target empty when the operation has none
  std::vector<int32_t> MsgIds;
  std::string Uids;  // joined with ","
};
// The messages that have a server copy in a server folder of an IMAP account with a server name, grouped by account,
// source folder and target. Target 0: none; negative: the folder of kind -Target in each message's
// own account; positive: that folder. A message whose target is unknown or local is left out.
std::vector<TServerOpGroup> GroupServerOps(const TMsgSummaryArray& Msgs, int32_t Target, const TActionLookup& L);

// A message is deleted for good when asked, when its account has no trash, or when it already lies
// in a trash or drafts folder; otherwise it goes to the trash.
bool DeletesPermanently(bool Permanent, bool AccountHasTrash, TFolderKind SourceKind);
// The question before Permanent messages are deleted for good and ToTrash others go to the trash.
std::string DeleteQuestion(int Permanent, int ToTrash);

// What a move within one account does on the server and which UID the moved copy gets.
enum TMoveStep : int32_t { msNone, msServerMove, msServerDelete, msAppend };
struct TMovePlan {
  TMoveStep Step = msNone;
  std::string NewUid;
};
// SourceFolderLocal / TargetLocal: the folders are local ("#"). Only an IMAP target has server steps.
TMovePlan PlanMove(const TMsgSummary& M, bool SourceFolderLocal, bool TargetLocal, bool TargetImap);

// A move to another account: true when the worker has something to do (Item filled but for Raw);
// NewUid is the moved copy's UID either way.
bool PlanCrossMove(const TMsgSummary& M, const TAccount& Src, const TFolderInfo& SrcF, const TAccount& Tgt,
                   const TFolderInfo& TgtF, TCrossMoveItem& Item, std::string& NewUid);

// The proposed name of a saved message: the subject's first 60 characters as one clean file-name
// component, with ".eml".
std::string EmlFileName(const std::string& Subject);

// ---- folders ----

// Entries of the folder menu (their ItemId); the separator before "new folder" is -2.
enum TFolderMenuItem : int32_t {
  fmMarkRead = 1, fmFetch, fmEmpty, fmAccountSettings, fmNewFolder, fmNewSubfolder, fmRename, fmDelete, fmUpload,
  fmNewFolderSeparator = -2
};
// Whether the folder menu shows Item for a node; LocalOfImap: a local folder of a known IMAP account.
bool FolderMenuItemShown(int32_t Item, TNodeKind Kind, TFolderKind FKind, bool LocalOfImap);

// Why Name cannot be a folder name of an account whose hierarchy delimiter is Delim (empty: it can).
// Blank names are refused with an empty text of their own: nothing to say, nothing to do.
enum TNameCheck : int32_t { ncOk, ncBlank, ncBadChar };
TNameCheck CheckFolderName(const std::string& Name, const std::string& Delim);

// A local folder path below Prefix as a server path: each "/" part in modified UTF-7, joined with Delim.
std::string UploadServerPath(const std::string& Path, const std::string& Prefix, const std::string& Delim);
struct TUploadPlan {
  TUploadJobs Jobs;
  std::vector<int32_t> FolderIds;  // in the order collected
  int32_t Messages = 0;
};
// The folder Root and every folder of Folders below it ("/"), each a job with its messages.
TUploadPlan PlanUpload(const TFolderInfo& Root, const TFolderArray& Folders, const std::string& Delim,
                       const std::function<std::vector<int32_t>(int32_t FolderId)>& MessageIds);
