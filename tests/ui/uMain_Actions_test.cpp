// uMain_Actions_test.cpp — what the message and folder actions decide before they change anything:
// the server operations they group, trash or delete for good, the UIDs of moved messages, the items
// of a move to another account, saved file names, the folder menu, folder names and upload paths.
#include <gtest/gtest.h>

#include <map>

#include "uLang.h"
#include "uMain_Actions.h"

namespace {

// Two IMAP accounts (1, 2) and a POP3 one (3); folders by id.
struct TWorld {
  std::map<int32_t, TAccount> Accounts;
  std::map<int32_t, TFolderInfo> Folders;
  TWorld() {
    for (auto [Id, Proto] : {std::pair{1, ipIMAP}, {2, ipIMAP}, {3, ipPOP3}}) {
      TAccount A;
      A.ID = Id;
      A.InProto = Proto;
      Accounts[Id] = A;
    }
    auto F = [&](int32_t Id, int32_t Acc, const char* Path, TFolderKind K) { Folders[Id] = {Id, Acc, Path, Path, K, "/", 0, 0}; };
    F(10, 1, "INBOX", fkInbox);
    F(11, 1, "Trash", fkTrash);
    F(12, 1, "Werk", fkNormal);
    F(13, 1, "#map/Lokaal", fkNormal);
    F(20, 2, "INBOX", fkInbox);  // account 2 has no trash
    F(30, 3, "INBOX", fkInbox);
    F(31, 3, "Trash", fkTrash);
  }
  TActionLookup Lookup() {
    TActionLookup L;
    L.Account = [this](int32_t Id) -> const TAccount* { return Accounts.count(Id) ? &Accounts[Id] : nullptr; };
    L.Folder = [this](int32_t Id, TFolderInfo& F) {
      if (!Folders.count(Id)) return false;
      F = Folders[Id];
      return true;
    };
    L.FolderByKind = [this](int32_t Acc, TFolderKind K) {
      for (auto& [Id, F] : Folders)
        if (F.AccountID == Acc && F.Kind == K) return Id;
      return 0;
    };
    return L;
  }
};

TMsgSummary Msg(int32_t Id, int32_t Acc, int32_t Folder, const char* Uid) {
  TMsgSummary M;
  M.ID = Id;
  M.AccountID = Acc;
  M.FolderID = Folder;
  M.UID = Uid;
  return M;
}

std::string Groups(const std::vector<TServerOpGroup>& G) {
  std::string S;
  for (const auto& X : G) S += (S.empty() ? "" : " | ") + std::to_string(X.AccountId) + ":" + X.Folder + ">" + X.Target + ":" + X.Uids;
  return S;
}

}  // namespace

TEST(MessageActions, ServerOperationsAreGroupedPerAccountFolderAndTarget) {
  TWorld W;
  const TMsgSummaryArray Msgs = {
      Msg(1, 1, 10, "5"),  Msg(2, 1, 10, "7"),  Msg(3, 1, 12, "9"),  Msg(4, 2, 20, "3"),
      Msg(5, 1, 10, ""),   Msg(6, 1, 10, "L1"), Msg(7, 1, 13, "L2"), Msg(8, 3, 30, "abc"),
      Msg(9, 1, 13, "44"),  // a server UID in a local folder: still nothing for the server
      Msg(10, 9, 10, "1"),  // an unknown account
  };
  struct {
    int32_t Target;
    const char* Want;
  } Cases[] = {
      {0, "1:INBOX>:5,7 | 1:Werk>:9 | 2:INBOX>:3"},
      {-fkTrash, "1:INBOX>Trash:5,7 | 1:Werk>Trash:9"},  // account 2 has no trash: left out
      {12, "1:INBOX>Werk:5,7 | 1:Werk>Werk:9 | 2:INBOX>Werk:3"},
      {13, ""},  // a local target
      {99, ""},  // an unknown target
  };
  for (const auto& C : Cases) EXPECT_EQ(Groups(GroupServerOps(Msgs, C.Target, W.Lookup())), C.Want) << C.Target;
}

TEST(MessageActions, TrashOrDeleteForGoodAndTheQuestionSaysWhich) {
  struct {
    bool Permanent, HasTrash;
    TFolderKind Kind;
    bool Want;
  } Cases[] = {
      {false, true, fkInbox, false}, {true, true, fkInbox, true},  {false, false, fkInbox, true},
      {false, true, fkTrash, true},  {false, true, fkDrafts, true}, {false, true, fkSent, false},
  };
  for (const auto& C : Cases)
    EXPECT_EQ(DeletesPermanently(C.Permanent, C.HasTrash, C.Kind), C.Want) << C.Permanent << C.HasTrash << C.Kind;

  CurLangIdx = LANG_NL;
  struct {
    int Forever, Trash;
    const char* Want;
  } Questions[] = {
      {1, 0, "1 bericht definitief verwijderen? Dit kan niet ongedaan gemaakt worden."},
      {3, 0, "3 berichten definitief verwijderen? Dit kan niet ongedaan gemaakt worden."},
      {2, 1, "2 berichten definitief verwijderen? Het andere gaat naar de prullenbak. Dit kan niet ongedaan gemaakt worden."},
      {1, 4, "1 bericht definitief verwijderen? De 4 andere gaan naar de prullenbak. Dit kan niet ongedaan gemaakt worden."},
  };
  for (const auto& Q : Questions) EXPECT_EQ(DeleteQuestion(Q.Forever, Q.Trash), Q.Want);
}

TEST(MessageActions, MovedCopiesGetTheirUidByWhereTheyComeFromAndGo) {
  struct {
    const char* Uid;
    bool SourceLocal, TargetLocal, TargetImap;
    TMoveStep Step;
    const char* NewUid;
  } Cases[] = {
      {"7", false, false, true, msServerMove, ""},        // server to server: adopted at the next sync
      {"7", false, true, true, msServerDelete, "L7.42"},  // server to a local folder: gone from the server, kept here
      {"L9", false, false, true, msAppend, ""},           // a local-only message goes up
      {"", false, false, true, msAppend, ""},
      {"7", true, false, true, msAppend, ""},             // from a local folder
      {"", true, true, true, msNone, "L42"},              // local to local gets a local UID
      {"L9", true, true, true, msNone, "L9"},
      {"abc", false, false, false, msNone, "abc"},        // POP3: only the store
  };
  for (const auto& C : Cases) {
    TMsgSummary M = Msg(42, 1, 10, C.Uid);
    const TMovePlan P = PlanMove(M, C.SourceLocal, C.TargetLocal, C.TargetImap);
    EXPECT_EQ(P.Step, C.Step) << C.Uid << C.SourceLocal << C.TargetLocal << C.TargetImap;
    EXPECT_EQ(P.NewUid, C.NewUid) << C.Uid << C.SourceLocal << C.TargetLocal << C.TargetImap;
  }
}

TEST(MessageActions, CrossAccountItemsAppendAndDeleteOnlyWhereAServerHasThem) {
  TWorld W;
  struct {
    int32_t SrcAcc, SrcFolder;
    const char* Uid;
    int32_t TgtAcc, TgtFolder;
    bool Item, Append, Delete;
    const char* NewUid;
  } Cases[] = {
      {1, 10, "5", 2, 20, true, true, true, ""},
      {1, 10, "L3", 2, 20, true, true, false, ""},    // only here: nothing to delete
      {1, 13, "5", 2, 20, true, true, false, ""},     // from a local folder
      {3, 30, "abc", 2, 20, true, true, false, ""},   // from POP3
      {1, 10, "5", 3, 31, true, false, true, "L8"},   // to POP3: kept only here
      {3, 30, "abc", 1, 13, false, false, false, "L8"},
  };
  for (const auto& C : Cases) {
    TMsgSummary M = Msg(8, C.SrcAcc, C.SrcFolder, C.Uid);
    M.IsRead = true;
    M.IsFlagged = true;
    TCrossMoveItem It;
    std::string NewUid;
    const bool Made = PlanCrossMove(M, W.Accounts[C.SrcAcc], W.Folders[C.SrcFolder], W.Accounts[C.TgtAcc],
                                    W.Folders[C.TgtFolder], It, NewUid);
    EXPECT_EQ(Made, C.Item) << C.Uid << "→" << C.TgtFolder;
    EXPECT_EQ(NewUid, C.NewUid);
    if (!Made) continue;
    EXPECT_EQ(It.DoAppend, C.Append);
    EXPECT_EQ(It.DoDelete, C.Delete);
    EXPECT_EQ(It.Flags, "\\Seen \\Flagged");
    EXPECT_EQ(It.SrcFolder, W.Folders[C.SrcFolder].Path);
    EXPECT_EQ(It.TgtFolder, W.Folders[C.TgtFolder].Path);
  }
}

TEST(MessageActions, SavedMessageNamesAreOneCleanComponent) {
  const std::string Long(100, 'a');
  struct {
    std::string Subject, Want;
  } Cases[] = {
      {"Offerte 2024/05", "Offerte 2024_05.eml"},
      {Long, std::string(60, 'a') + ".eml"},
      {"../../etc/passwd", "etc_passwd.eml"},
      {"", "bericht.eml"},
      {"Résumé ünïcode", "Résumé ünïcode.eml"},
      {std::string(59, 'x') + "éé", std::string(59, 'x') + "é.eml"},  // characters, not bytes
  };
  for (const auto& C : Cases) {
    const std::string Got = EmlFileName(C.Subject);
    EXPECT_EQ(Got, C.Want) << C.Subject;
    EXPECT_EQ(Got.find('/'), std::string::npos);
  }
}

TEST(FolderActions, TheMenuOffersWhatFitsTheNode) {
  struct {
    TNodeKind Kind;
    TFolderKind FKind;
    bool LocalOfImap;
    std::vector<int32_t> Shown;
  } Cases[] = {
      {nkSmart, fkInbox, false, {fmMarkRead, fmFetch, fmAccountSettings}},
      {nkAccount, fkInbox, false, {fmMarkRead, fmFetch, fmAccountSettings, fmNewFolder, fmNewFolderSeparator}},
      {nkMore, fkNormal, false, {fmMarkRead, fmFetch, fmAccountSettings, fmNewFolder, fmNewFolderSeparator}},
      {nkFolder, fkInbox, false,
       {fmMarkRead, fmFetch, fmEmpty, fmAccountSettings, fmNewFolder, fmNewFolderSeparator, fmNewSubfolder}},
      {nkFolder, fkNormal, false,
       {fmMarkRead, fmFetch, fmEmpty, fmAccountSettings, fmNewFolder, fmNewFolderSeparator, fmNewSubfolder, fmRename,
        fmDelete}},
      {nkFolder, fkNormal, true,
       {fmMarkRead, fmFetch, fmEmpty, fmAccountSettings, fmNewFolder, fmNewFolderSeparator, fmNewSubfolder, fmRename,
        fmDelete, fmUpload}},
      {nkFolder, fkTrash, false, {fmMarkRead, fmFetch, fmEmpty, fmAccountSettings, fmNewFolder, fmNewFolderSeparator}},
  };
  const int32_t All[] = {fmMarkRead, fmFetch, fmEmpty, fmAccountSettings, fmNewFolder, fmNewSubfolder,
                         fmRename,   fmDelete, fmUpload, fmNewFolderSeparator};
  for (const auto& C : Cases)
    for (int32_t Item : All) {
      const bool Want = std::find(C.Shown.begin(), C.Shown.end(), Item) != C.Shown.end();
      EXPECT_EQ(FolderMenuItemShown(Item, C.Kind, C.FKind, C.LocalOfImap), Want)
          << "node " << C.Kind << " kind " << C.FKind << " item " << Item;
    }
  for (TFolderKind K : {fkSent, fkDrafts, fkTrash, fkSpam, fkArchive, fkOutbox})
    EXPECT_FALSE(FolderMenuItemShown(fmNewSubfolder, nkFolder, K, false)) << K;
}

TEST(FolderActions, NamesWithTheDelimiterOrBlankAreRefused) {
  struct {
    const char* Name;
    const char* Delim;
    TNameCheck Want;
  } Cases[] = {
      {"Projecten", "/", ncOk}, {"a/b", "/", ncBadChar}, {"a.b", ".", ncBadChar}, {"a.b", "/", ncOk},
      {"a\\b", "/", ncBadChar}, {"a\"b", "/", ncBadChar}, {"", "/", ncBlank},   {"   ", "/", ncBlank},
      {"Été", ".", ncOk},
  };
  for (const auto& C : Cases) EXPECT_EQ(CheckFolderName(C.Name, C.Delim), C.Want) << C.Name << " " << C.Delim;
}

TEST(FolderActions, UploadJobsTakeTheTreeWithServerPathsInTheAccountsDelimiter) {
  TFolderArray Folders;
  auto F = [&](int32_t Id, const char* Path) { Folders.push_back({Id, 1, Path, Path, fkNormal, "/", 0, 0}); };
  F(1, "#map/Projects");
  F(2, "#map/Projects/2024");
  F(3, "#map/Projects/2024/Été");
  F(4, "#map/ProjectsOld");  // shares the beginning only
  F(5, "INBOX");
  const auto Ids = [](int32_t Id) { return std::vector<int32_t>(size_t(Id), Id); };
  for (const char* D : {"/", "."}) {
    const TUploadPlan P = PlanUpload(Folders[0], Folders, D, Ids);
    ASSERT_EQ(P.Jobs.size(), 3u);
    const std::string d = D;
    EXPECT_EQ(P.Jobs[0].ServerPath, "Projects");
    EXPECT_EQ(P.Jobs[1].ServerPath, "Projects" + d + "2024");
    EXPECT_EQ(P.Jobs[2].ServerPath, "Projects" + d + "2024" + d + "&AMk-t&AOk-");
    EXPECT_EQ(P.FolderIds, (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(P.Messages, 6);
  }
  EXPECT_EQ(UploadServerPath("#map/A/B", "#map/", "."), "A.B");
  const TUploadPlan Sub = PlanUpload(Folders[1], Folders, "/", Ids);
  ASSERT_EQ(Sub.Jobs.size(), 2u);
  EXPECT_EQ(Sub.Jobs[0].ServerPath, "2024") << "a sub-folder goes up as a top-level folder";
}
