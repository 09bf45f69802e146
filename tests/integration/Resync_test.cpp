// Resync_test.cpp — a folder synchronised again against the fixture's Dovecot: with CONDSTORE and
// QRESYNC only what changed since the last run travels and is written; with the fixture's
// extensions off (TOVAN_IMAP_EXTENSIONS=off) the full comparison gives the same store.
#include <regex>

#include "MailNetSupport.h"

namespace {

std::vector<std::string> Messages(int From, int To, const std::string& Tag) {
  std::vector<std::string> L;
  for (int I = From; I <= To; ++I)
    L.push_back(TestMessage(Tag + " " + std::to_string(I), Tag + std::to_string(I) + "@tovan.test", DaysAgo(20)));
  return L;
}

}  // namespace

class Resync : public MailNetTest {
protected:
  bool Extensions() { return S["TOVAN_IMAP_EXTENSIONS"] != "off"; }

  // Bytes Dovecot sent in the user's last finished session, from its logout line; waits until a
  // session after the Before'th has ended.
  int64_t LastSessionOut(const std::string& User, size_t Before) {
    int64_t Out = -1;
    WaitUntil([&] {
      const std::string Log = ReadFile(S["TOVAN_SERVERS_DIR"] + "/dovecot/dovecot.log");
      std::regex Line("imap\\(" + User + "\\)[^\\n]*Logged out in=[0-9]+ out=([0-9]+)");
      size_t N = 0;
      for (std::sregex_iterator It(Log.begin(), Log.end(), Line), End; It != End; ++It, ++N)
        Out = std::stoll((*It)[1]);
      return N > Before;
    }, 5000);
    return Out;
  }
  size_t Sessions(const std::string& User) {
    const std::string Log = ReadFile(S["TOVAN_SERVERS_DIR"] + "/dovecot/dovecot.log");
    std::regex Line("imap\\(" + User + "\\)[^\\n]*Logged out in=");
    return static_cast<size_t>(std::distance(std::sregex_iterator(Log.begin(), Log.end(), Line), std::sregex_iterator()));
  }
  // The sessions ended so far, once the server has logged at least AtLeast of them: it writes a
  // session's line after the client has gone, so a loaded machine may log it late.
  size_t SessionsLogged(const std::string& User, size_t AtLeast) {
    WaitUntil([&] { return Sessions(User) >= AtLeast; }, 5000);
    return Sessions(User);
  }
  int32_t Inbox(const TAccount& A) {
    return static_cast<int32_t>(DB->Scalar("SELECT id FROM folders WHERE account_id=:p0 AND path='INBOX'", {A.ID}, 0));
  }
  std::vector<std::string> ServerUids(TTovanImap& C) {
    std::vector<std::string> U;
    EXPECT_TRUE(C.SelectFolder("INBOX"));
    EXPECT_TRUE(C.UIDSearchAll(U));
    return U;
  }
  // Message rows the next statements update, counted by a trigger on this connection.
  void CountUpdates() {
    DB->Exec("CREATE TEMP TABLE IF NOT EXISTS updated(uid TEXT)");
    DB->Exec("DELETE FROM updated");
    DB->Exec("CREATE TEMP TRIGGER IF NOT EXISTS count_updates AFTER UPDATE ON main.messages "
             "BEGIN INSERT INTO updated VALUES (new.uid); END");
  }
  std::vector<std::string> Updated() {
    std::vector<std::string> L;
    for (auto Q = DB->Open("SELECT DISTINCT uid FROM updated ORDER BY uid", {}); !Q->Eof(); Q->Next())
      L.push_back(Q->AsText(0));
    return L;
  }
};

TEST_F(Resync, UnchangedFolderCostsOneSelectAndAnotherClientsFlagArrivesAlone) {
  SeedNewInbox("resync1", Messages(1, 400, "rs"));
  TAccount A = Account("resync1");
  auto R = RunSync({A}, 0, true);
  ASSERT_TRUE(R.Errors.empty()) << R.Errors[0];
  const int32_t Folder = Inbox(A);
  ASSERT_EQ(Count("folder_id=:p0", {Folder}), 400);
  EXPECT_EQ(DB->GetSetting("sync.modseq." + std::to_string(Folder), "").empty(), !Extensions());

  // Nothing changed: with CONDSTORE the run ends at the SELECT, without it every flag travels.
  size_t Before = SessionsLogged("resync1", 2);  // the seeding login and the first run
  R = RunSync({A}, 0, true);
  EXPECT_TRUE(R.Errors.empty());
  const int64_t Out = LastSessionOut("resync1", Before);
  if (Extensions()) EXPECT_LT(Out, 4000) << "bytes sent for an unchanged folder of 400 messages";
  else EXPECT_GT(Out, 400 * 20) << "the full flag fetch";

  // Another client flags one message; a second one differs here only (the server never saw it).
  auto C = Login("resync1");
  const auto Uids = ServerUids(*C);
  ASSERT_TRUE(C->UIDStore(Uids[7], "+FLAGS.SILENT (\\Flagged \\Seen)"));
  C->Logout();
  DB->Exec("UPDATE messages SET is_flagged=1 WHERE uid=:p0", {Uids[9]});
  CountUpdates();
  R = RunSync({A}, 0, true);
  EXPECT_TRUE(R.Errors.empty());
  EXPECT_EQ(Count("uid=:p0 AND is_flagged=1 AND is_read=1", {Uids[7]}), 1);
  if (Extensions()) {
    EXPECT_EQ(Updated(), (std::vector<std::string>{Uids[7]})) << "only the row the server changed is written";
    EXPECT_EQ(Count("uid=:p0 AND is_flagged=1", {Uids[9]}), 1);
  } else {
    EXPECT_EQ(Count("uid=:p0 AND is_flagged=1", {Uids[9]}), 0) << "the full comparison restores the server's flags";
  }
}

TEST_F(Resync, ExpungedAndNewMailAreSeenExactlyOnEitherPath) {
  SeedNewInbox("resync2", Messages(1, 30, "ex"));
  TAccount A = Account("resync2");
  ASSERT_TRUE(RunSync({A}, 0, true).Errors.empty());
  const int32_t Folder = Inbox(A);
  // Another client expunges three messages (one a range) and new mail arrives.
  auto C = Login("resync2");
  const auto Uids = ServerUids(*C);
  ASSERT_TRUE(C->UIDStore(Uids[3] + ":" + Uids[4] + "," + Uids[20], "+FLAGS.SILENT (\\Deleted)"));
  ASSERT_TRUE(C->Expunge());
  C->Logout();
  Seed("resync2", "", Messages(31, 32, "ex"));
  auto R = RunSync({A}, 0, true);
  EXPECT_TRUE(R.Errors.empty()) << R.Errors[0];
  EXPECT_EQ(Count("folder_id=:p0", {Folder}), 29);
  for (int I : {3, 4, 20}) EXPECT_EQ(Count("uid=:p0", {Uids[I]}), 0) << Uids[I];
  EXPECT_EQ(Count("subject IN ('ex 31', 'ex 32')"), 2);
  EXPECT_EQ(Count("subject='ex 3'"), 1) << "the neighbours of what went stay";

  // A UID the store holds that the server no longer has and that no VANISHED names (one past
  // UIDNEXT, one expunged before the last run): the figures disagree and the full comparison
  // removes it, while new mail still arrives.
  int Serial = 33;
  for (const std::string& Uid : {std::string("99999"), Uids[3]}) {
    TMsgFull Stray;
    Stray.Summary.AccountID = A.ID;
    Stray.Summary.FolderID = Folder;
    Stray.Summary.UID = Uid;
    Stray.Summary.Subject = "stray";
    DB->InsertMessage(Stray, "");
    Seed("resync2", "", Messages(Serial, Serial, "ex"));
    R = RunSync({A}, 0, true);
    EXPECT_TRUE(R.Errors.empty());
    EXPECT_EQ(Count("subject='stray'"), 0) << Uid;
    EXPECT_EQ(Count("subject=:p0", {"ex " + std::to_string(Serial)}), 1) << Uid;
    EXPECT_EQ(Count("folder_id=:p0", {Folder}), Serial - 3) << Uid;
    ++Serial;
  }
}

TEST_F(Resync, RebuiltFolderStillRekeysByMessageIdWithAModSeqKept) {
  auto C = Login("resync3");
  ASSERT_EQ(C->Command("CREATE Box"), "OK");
  const auto Msgs = Messages(1, 3, "rb");
  for (const auto& M : Msgs) ASSERT_TRUE(C->AppendEx("Box", "", "", {M.substr(0, M.size() - 2)}));
  TAccount A = Account("resync3");
  ASSERT_TRUE(RunSync({A}, 0, true).Errors.empty());
  const int32_t Box =
      static_cast<int32_t>(DB->Scalar("SELECT id FROM folders WHERE account_id=:p0 AND path='Box'", {A.ID}, 0));
  ASSERT_EQ(Count("folder_id=:p0", {Box}), 3);
  ASSERT_EQ(C->Command("DELETE Box"), "OK");
  ASSERT_EQ(C->Command("CREATE Box"), "OK");
  for (int I : {2, 0}) ASSERT_TRUE(C->AppendEx("Box", "\\Flagged", "", {Msgs[I].substr(0, Msgs[I].size() - 2)}));
  C->Logout();
  auto R = RunSync({A}, 0, true);
  EXPECT_TRUE(R.Errors.empty());
  EXPECT_EQ(Count("folder_id=:p0", {Box}), 2);
  EXPECT_EQ(Count("subject='rb 2'"), 0);
  EXPECT_EQ(Count("folder_id=:p0 AND is_flagged=1", {Box}), 2) << "the rebuilt folder's flags are read in full";
}

// Flag changes decided here before another client changed the same messages: the upload leaves
// those messages as the other client made them; the next run shows the other client's change and
// sends the local one once more only where the server does not hold it yet.
TEST_F(Resync, AFlagChangeIsNotSentOverAChangeMadeElsewhereAfterItWasDecided) {
  SeedNewInbox("cond1", Messages(1, 4, "cs"));
  TAccount A = Account("cond1");
  ASSERT_TRUE(RunSync({A}, 0, true).Errors.empty());
  const int32_t Folder = Inbox(A);
  const int64_t Since = KnownFolderModSeq(Folder);
  EXPECT_EQ(Since > 0, Extensions());
  auto C = Login("cond1");
  const auto Uids = ServerUids(*C);
  ASSERT_EQ(Uids.size(), 4u);
  auto IdOf = [&](const std::string& Uid) {
    return static_cast<int32_t>(DB->Scalar("SELECT id FROM messages WHERE folder_id=:p0 AND uid=:p1", {Folder, Uid}, 0));
  };
  auto ServerFlags = [&](const std::string& Uid) {
    std::vector<std::string> L;
    EXPECT_TRUE(C->UIDFetchFlagsOf(Uid, L));
    std::string F = L.empty() ? std::string() : L[0].substr(L[0].find('=') + 1);
    return std::string(F.find("\\Seen") != std::string::npos ? "S" : "") + (F.find("\\Flagged") != std::string::npos ? "F" : "");
  };
  auto ModSeqOf = [&](const std::string& Uid) {
    std::vector<std::string> F;
    std::vector<std::pair<uint32_t, int64_t>> M;
    EXPECT_TRUE(C->UIDFetchFlagsAndModSeqs(Uid, F, M));
    return M.empty() ? int64_t(-1) : M[0].second;
  };
  // Each message is marked read here; meanwhile another client flags the first, reads the second
  // and leaves the third alone.
  for (int I : {0, 1, 2}) {
    DB->UpdateFlagsByUID(Folder, Uids[I], true, false, false);
    DB->SetPendingFlag(IdOf(Uids[I]), "\\Seen", true, Since);
  }
  ASSERT_TRUE(C->UIDStore(Uids[0], "+FLAGS.SILENT (\\Flagged)"));
  ASSERT_TRUE(C->UIDStore(Uids[1], "+FLAGS.SILENT (\\Seen)"));
  TImapOpThread T(A, "INBOX", Uids[0] + "," + Uids[1] + "," + Uids[2], opSetSeen, "", nullptr, 20);
  for (int I : {0, 1, 2}) T.UnchangedSince[std::stoul(Uids[I])] = Since;
  T.FreeOnTerminate = false;
  ASSERT_TRUE(T.Start());
  T.WaitFor();
  EXPECT_EQ(T.Outcome(), ooDone) << T.Error();
  if (Extensions()) {
    EXPECT_EQ(T.Modified(), (std::vector<uint32_t>{uint32_t(std::stoul(Uids[0])), uint32_t(std::stoul(Uids[1]))}));
    EXPECT_EQ(ServerFlags(Uids[0]), "F") << "the message changed elsewhere is left as the other client made it";
  } else {
    EXPECT_TRUE(T.Modified().empty()) << "no CONDSTORE: the change goes as it is";
  }
  EXPECT_EQ(ServerFlags(Uids[2]), "S");
  // As the window does: the confirmed entry goes, the refused ones wait for the next run.
  DB->ClearPendingFlag(IdOf(Uids[2]), "\\Seen", true);
  for (uint32_t U : T.Modified()) DB->SetPendingRefused(IdOf(std::to_string(U)), "\\Seen", true, true, Since);
  const int64_t SecondBefore = Extensions() ? ModSeqOf(Uids[1]) : -1;

  // The fourth is flagged here with no connection (the run sends it) while another client reads it.
  DB->UpdateFlagsByUID(Folder, Uids[3], false, true, false);
  DB->SetPendingFlag(IdOf(Uids[3]), "\\Flagged", true, Since);
  ASSERT_TRUE(C->UIDStore(Uids[3], "+FLAGS.SILENT (\\Seen)"));

  auto R = RunSync({A}, 0, true);
  EXPECT_TRUE(R.Errors.empty()) << R.Errors[0];
  EXPECT_EQ(DB->Scalar("SELECT COUNT(*) FROM pending_flags", {}, -1), 0);
  struct {
    int I;
    const char* Server;
    int Read, Flagged;
  } Want[] = {{0, "SF", 1, 1}, {1, "S", 1, 0}, {2, "S", 1, 0}, {3, "SF", 1, 1}};
  for (const auto& W : Want) {
    SCOPED_TRACE(W.I);
    EXPECT_EQ(ServerFlags(Uids[W.I]), W.Server);
    EXPECT_EQ(Count("uid=:p0 AND is_read=:p1 AND is_flagged=:p2", {Uids[W.I], W.Read, W.Flagged}), 1)
        << "the store shows both changes: read=" << DB->Scalar("SELECT is_read FROM messages WHERE uid=:p0", {Uids[W.I]}, -1)
        << " flagged=" << DB->Scalar("SELECT is_flagged FROM messages WHERE uid=:p0", {Uids[W.I]}, -1)
        << " new=" << DB->Scalar("SELECT is_new FROM messages WHERE uid=:p0", {Uids[W.I]}, -1);
  }
  if (Extensions()) EXPECT_EQ(ModSeqOf(Uids[1]), SecondBefore) << "nothing was sent where the server agreed";
  C->Logout();
}
