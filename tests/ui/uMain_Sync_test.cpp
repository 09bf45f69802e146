// Synchronisation control with a stand-in worker and a fixed clock: one run at a time, one folder kept
// for later, the two-minute folder throttle, the automatic check, the result texts and the notice.
#include <gtest/gtest.h>

#include <QBoxLayout>
#include <QLabel>
#include <QTest>
#include <set>

#include "TrackedWatcher.h"
#include "UiTestSupport.h"
#include "uMain_Sync.h"
#include "uTheme.h"

namespace {

// Tests fill in only what they need. The mode is set by Finish, so a value given to M beforehand
// is lost.
struct TFakeResult : ISyncResult {
  TSyncMode M = smQuick;
  int32_t N = 0;
  std::string Summary;
  std::vector<std::string> PerAccount, Errs;
  TSyncMode Mode() const override { return M; }
  int32_t NewCount() const override { return N; }
  const std::string& NewSummary() const override { return Summary; }
  const std::vector<std::string>& NewPerAccount() const override { return PerAccount; }
  const std::vector<std::string>& Errors() const override { return Errs; }
};

// A run that brought one message ("Anna: Offerte") to the account.
TFakeResult OneNewMessage(int32_t AccountId) {
  TFakeResult R;
  R.N = 1;
  R.Summary = "Anna: Offerte";
  // Each entry is the account's id, an equals sign and the number of new messages, such as "1=1".
  R.PerAccount = {std::to_string(AccountId) + "=1"};
  return R;
}

// No synchronisation takes place here: the factory notes each request and keeps its events, and a
// run lasts until the test calls Finish. The host's calls are counted or stored, so a test can see
// what the control asked of the window.
class SyncTest : public ::testing::Test {
protected:
  TUiStore Store;
  TMailDB& DB = *Store.DB;
  TAccountArray Accounts;
  int32_t Inbox = 0, F1 = 0, F2 = 0, F3 = 0, Local = 0, PopInbox = 0;
  TDateTime Clock = 46000.5;  // 12:00
  std::vector<TSyncRequest> Runs;
  TSyncEvents Events;  // of the last run
  std::vector<std::pair<QString, QString>> Balloons;
  std::vector<std::string> Status;
  std::vector<int32_t> Expanded;
  int Trees = 0, Counts = 0, Lists = 0, KeptLists = 0, Nodes = 0;
  int32_t Cur = 0;  // the folder the window shows

  // Win stands before S, so S is destroyed first, while the button and label it points to still
  // exist.
  std::unique_ptr<QWidget> Win = std::make_unique<QWidget>();
  TFlatButton* Btn = nullptr;
  QLabel* Right = nullptr;
  std::unique_ptr<TSyncControl> S;

  void SetUp() override {
    Accounts.push_back(Account("Werk", ipIMAP));
    Accounts.push_back(Account("Thuis", ipIMAP));
    Accounts.push_back(Account("Oud", ipPOP3));
    Inbox = Folder(Accounts[0].ID, "INBOX", fkInbox);
    F1 = Folder(Accounts[0].ID, "Projects", fkNormal);
    F2 = Folder(Accounts[0].ID, "Lists", fkNormal);
    F3 = Folder(Accounts[1].ID, "Family", fkNormal);
    // An ordinary folder of an IMAP account, as F1 is; the path alone marks it as local.
    Local = Folder(Accounts[0].ID, "#local", fkNormal);
    PopInbox = Folder(Accounts[2].ID, "INBOX", fkInbox);
    // Counted once, after the folders above are made. A folder added later in a test makes the
    // store differ from what the window is said to show.
    Nodes = (int)DB.Scalar("SELECT COUNT(*) FROM folders", {}, 0);
    Btn = NewButton(new QHBoxLayout(Win.get()), "Ophalen", "⟳", fbGhost, nullptr, 38);
    Right = new QLabel(Win.get());

    TSyncHost H;
    // Hands out the fixture's own array, so a test can change Accounts and the control meets the
    // change the next time it asks.
    H.RefreshAccounts = [this]() -> const TAccountArray& { return Accounts; };
    H.FolderNodeCount = [this] { return Nodes; };
    H.RefreshTree = [this] { ++Trees; };
    H.UpdateCounts = [this] { ++Counts; };
    // One counter for refreshes that keep the selection and one for those that do not.
    H.RefreshList = [this](bool Keep) { ++(Keep ? KeptLists : Lists); };
    H.SetStatus = [this](const std::string& T, int) { Status.push_back(T); };
    H.ExpandAccount = [this](int32_t Id) { Expanded.push_back(Id); };
    Cur = F1;
    H.CurFolder = [this] { return Cur; };
    S = std::make_unique<TSyncControl>(H);
    S->FBtnSync = Btn;
    S->FStatusRight = Right;
    S->Now = [this] { return Clock; };
    // Returning true tells the control that the run has started. Events is overwritten by each
    // run, so only the latest one can be finished.
    S->Factory = [this](const TSyncRequest& R, const TSyncEvents& E) {
      Runs.push_back(R);
      Events = E;
      return true;
    };
    S->ShowBalloon = [this](const QString& T, const QString& X) { Balloons.emplace_back(T, X); };
  }

  // Written to the store and also returned, with the same id in both, since the control gets
  // accounts from the host while folders are looked up in the store.
  TAccount Account(const std::string& Name, TInProtocol P) {
    TAccount A;
    A.Name = Name;
    A.InProto = P;
    A.Enabled = true;
    DB.Exec("INSERT INTO accounts(name, enabled, in_proto) VALUES(:p0, 1, :p1)", {Name, (int32_t)P});
    A.ID = (int32_t)DB.LastID();
    return A;
  }
  int32_t Folder(int32_t Acc, const std::string& Path, TFolderKind Kind) {
    DB.Exec("INSERT INTO folders(account_id, path, name, kind, delim) VALUES(:p0, :p1, :p1, :p2, '/')",
            {Acc, Path, (int32_t)Kind});
    return (int32_t)DB.LastID();
  }
  // Plays the end of the latest run, so one must have been started: Runs.back() has no meaning on
  // an empty list. R is a copy, so setting the mode leaves the caller's result as it was and it
  // can be used again.
  void Finish(TFakeResult R) {
    R.M = Runs.back().Mode;
    Events.OnDone(R);
  }
};

TEST_F(SyncTest, TwoClicksStartOneRun) {
  S->ActSync();
  S->ActSync();
  ASSERT_EQ(Runs.size(), 1u);
  EXPECT_EQ(Runs[0].Mode, smQuick);
  // Account 0 stands for all accounts; the request brings the three of them along.
  EXPECT_EQ(Runs[0].AccountId, 0);
  EXPECT_EQ(Runs[0].Accounts.size(), 3u);
  EXPECT_FALSE(Btn->isEnabled());
  EXPECT_EQ(Btn->Caption(), "Bezig…");
  Finish({});
  EXPECT_TRUE(Btn->isEnabled());
  EXPECT_EQ(Btn->Caption(), "Ophalen");
  EXPECT_FALSE(S->Running());

  Settings->SyncAllFolders = true;
  S->ActSync();
  EXPECT_EQ(Runs.back().Mode, smAll);
}

// There is one place for a waiting folder, and each later request replaces the one in it: F1, then
// F2, then F3.
TEST_F(SyncTest, ThreeFoldersOpenedDuringARunLeaveTheLastPendingAndItRunsAfter) {
  S->ActSync();
  S->StartFolderSync(F1, false);
  S->StartFolderSync(F2, false);
  S->StartFolderSync(F3, false);
  EXPECT_EQ(Runs.size(), 1u);
  EXPECT_EQ(S->FPendingFolder, F3);
  Finish({});
  EXPECT_EQ(S->FPendingFolder, 0);
  EXPECT_EQ(Runs.size(), 1u) << "the pending folder starts after the done event";
  // The waiting folder is started from the event loop, so the check has to let events run until
  // the second request appears.
  QTRY_COMPARE(Runs.size(), 2u);
  EXPECT_EQ(Runs[1].Mode, smFolder);
  EXPECT_EQ(Runs[1].AccountId, Accounts[1].ID);
  EXPECT_EQ(Runs[1].Path, "Family");
  EXPECT_TRUE(Btn->isEnabled()) << "a folder run leaves the button alone";
}

TEST_F(SyncTest, AFolderRunsOnceInTwoMinutesUnlessForced) {
  S->StartFolderSync(F1, false);
  ASSERT_EQ(Runs.size(), 1u);
  Finish({});
  // Times are counted in days, so a minute is 1 / (24 * 60).
  Clock += 1.0 / (24 * 60);  // a minute later
  S->StartFolderSync(F1, false);
  EXPECT_EQ(Runs.size(), 1u);
  // Takes the folder from the host, which SetUp put at F1, so the same folder runs again within
  // the two minutes.
  S->SyncMenuClick(3);  // "Deze map ophalen"
  ASSERT_EQ(Runs.size(), 2u);
  Finish({});
  // Two and a half minutes after the forced run, which is the latest one, so F1 may run again
  // without force.
  Clock += 2.5 / (24 * 60);
  S->StartFolderSync(F1, false);
  EXPECT_EQ(Runs.size(), 3u);
  // With a run still open the folders below would be held back for that reason alone, and the
  // count would prove nothing.
  Finish({});

  // Forced, so that the throttle cannot be what stops these three.
  S->StartFolderSync(Local, true);
  S->StartFolderSync(PopInbox, true);
  S->StartFolderSync(9999, true);
  EXPECT_EQ(Runs.size(), 3u) << "local, POP3 and unknown folders never run";
}

// Each row is one full run at 12:00. "Volgende" is that time plus the interval, 12:15 for 15
// minutes, and is left out at 0. The balloon needs both new mail and the setting. Lines per
// account come before the summary only when more than one account had mail: "1=2" and "2=3" give
// "Werk: 2" and "Thuis: 3". With several errors the status shows the first.
TEST_F(SyncTest, ResultTextsCheckTimerAndTheNotice) {
  struct {
    int Interval;
    bool Notify;
    int32_t New;
    std::vector<std::string> PerAccount, Errors;
    const char* Status;
    const char* Right;
    const char* Balloon;  // nullptr: none
  } Cases[] = {
      {0, true, 0, {}, {}, "✓ Geen nieuwe berichten", "Laatst gecontroleerd: 12:00", nullptr},
      {15, true, 2, {"1=2"}, {}, "✓ 2 nieuw(e) bericht(en) ontvangen",
       "Laatst gecontroleerd: 12:00   ·   volgende: 12:15", "Anna: Offerte"},
      {15, true, 5, {"1=2", "2=3"}, {}, "✓ 5 nieuw(e) bericht(en) ontvangen",
       "Laatst gecontroleerd: 12:00   ·   volgende: 12:15", "Werk: 2\nThuis: 3\nAnna: Offerte"},
      {5, false, 2, {"1=2"}, {}, "✓ 2 nieuw(e) bericht(en) ontvangen",
       "Laatst gecontroleerd: 12:00   ·   volgende: 12:05", nullptr},
      {5, true, 0, {}, {"Werk: aanmelden mislukt", "Thuis: time-out"}, "⚠ Werk: aanmelden mislukt",
       "Laatst gecontroleerd: 12:00   ·   volgende: 12:05", nullptr},
  };
  for (const auto& C : Cases) {
    Settings->CheckIntervalMin = C.Interval;
    Settings->NotifyNewMail = C.Notify;
    // Balloons and Expanded build up over the runs, so they are emptied to count for this row
    // only. Status needs no clearing, as only its last entry is read.
    Balloons.clear();
    Expanded.clear();
    S->ActSync();
    TFakeResult R;
    R.N = C.New;
    R.Summary = "Anna: Offerte";
    R.PerAccount = C.PerAccount;
    R.Errs = C.Errors;
    Finish(R);
    EXPECT_EQ(Status.back(), C.Status);
    EXPECT_EQ(Right->text().toStdString(), C.Right);
    EXPECT_EQ(S->FCheckTimer->isActive(), C.Interval > 0);
    // The timer counts in milliseconds: 15 minutes is 900000.
    if (C.Interval > 0) EXPECT_EQ(S->FCheckTimer->interval(), C.Interval * 60000);
    // Stops the test when the number is wrong, because the lines below read the first balloon.
    ASSERT_EQ(Balloons.size(), C.Balloon ? 1u : 0u) << C.Status;
    if (C.Balloon) {
      EXPECT_EQ(Balloons[0].first.toStdString(), "" + std::to_string(C.New) + " nieuw(e) bericht(en)");
      EXPECT_EQ(Balloons[0].second.toStdString(), C.Balloon);
    }
    // Each account with new mail is opened in the tree, also when no balloon is shown.
    EXPECT_EQ(Expanded.size(), C.PerAccount.size());
  }
}

TEST_F(SyncTest, TreeIsRebuiltOnlyWhenFoldersChanged) {
  S->ActSync();
  Events.OnFolderDone();
  EXPECT_EQ(Trees, 0);
  EXPECT_EQ(Counts, 1);
  EXPECT_EQ(KeptLists, 1) << "the list fills while the run goes on, keeping the selection";
  // The store now has one folder more than Nodes says. Nodes is not raised when the tree is
  // rebuilt, so the difference is still there when the run ends and the tree is rebuilt once more.
  Folder(Accounts[0].ID, "Nieuw", fkNormal);
  Events.OnFolderDone();
  EXPECT_EQ(Trees, 1);
  Finish({});
  EXPECT_EQ(Trees, 2);
  EXPECT_EQ(KeptLists, 3);

  // A change in the store outside a run also refreshes the list with the selection kept.
  S->StoreChanged();
  EXPECT_EQ(KeptLists, 4);
  EXPECT_EQ(Lists, 0);
}

TEST_F(SyncTest, NoAccountsAndAFolderRunsResult) {
  // A copy, because Accounts itself is emptied and later put back under the same reference the
  // host gives out.
  const TAccountArray Saved = Accounts;
  Accounts.clear();
  S->ActSync();
  EXPECT_TRUE(Runs.empty());
  EXPECT_EQ(Status.back(), "Nog geen accounts – voeg er een toe via 👤 Accounts.");
  EXPECT_TRUE(Btn->isEnabled());

  Accounts = Saved;
  S->StartFolderSync(F1, true);
  TFakeResult R;
  Finish(R);
  EXPECT_EQ(Status.back(), "✓ Map bijgewerkt");
  // Forced, since the clock stands still and this folder has only just run.
  S->StartFolderSync(F1, true);
  R.Errs = {"Werk: de map bestaat niet meer"};
  Finish(R);
  EXPECT_EQ(Status.back(), "⚠ Werk: de map bestaat niet meer");

  // A factory that returns false means the run could not start. The control must then take back
  // its running state and free the button, as no done event will follow.
  S->Factory = [](const TSyncRequest&, const TSyncEvents&) { return false; };
  S->ActSync();
  EXPECT_FALSE(S->Running());
  EXPECT_TRUE(Btn->isEnabled());
  // Finding the sign at position 0 means the text starts with it; the rest of the message is left
  // open.
  EXPECT_EQ(Status.back().rfind("⚠ ", 0), 0u);
}

TEST_F(SyncTest, PushWatchesImapInboxesAfterTheFirstRunAndAChangeStartsAnAnnouncedFolderRun) {
  TSilentPeer Peer;  // the watchers wait there for a greeting and never see one
  for (TAccount& A : Accounts) {
    A.InHost = "127.0.0.1";
    A.InPort = Peer.Port();
  }
  Cur = Inbox;  // the Inbox shown: no watcher beyond the Inboxes'
  std::vector<TIdleThread*> Made;
  // Called for each watcher the control makes. Made only looks on, in the order of creation, so
  // Made[0] belongs to Werk and Made[1] to Thuis.
  S->NewWatcher = [&](const TAccount& A, const std::string& Path) {
    EXPECT_EQ(Path, "INBOX");
    auto* T = new TIdleThread(A, Path, 60);
    Made.push_back(T);
    return T;
  };
  Settings->NotifyNewMail = true;
  S->StartFolderSync(F1, true);
  Finish({});
  EXPECT_EQ(S->PushWatchers(), 0u) << "push begins with the first full run";
  S->ActSync();
  Finish({});
  ASSERT_EQ(S->PushWatchers(), 2u) << "the two IMAP accounts, not the POP3 one";
  ASSERT_EQ(Made.size(), 2u);

  // An announcement on Werk's Inbox runs that folder; its new mail is announced as a full run's is.
  Made[0]->OnChange(Accounts[0].ID, "INBOX");
  // The folder run, the full run and now this one. The test calls OnChange itself, as the silent
  // peer never announces anything.
  ASSERT_EQ(Runs.size(), 3u);
  EXPECT_EQ(Runs.back().Mode, smFolder);
  EXPECT_EQ(Runs.back().Path, "INBOX");
  EXPECT_EQ(Runs.back().AccountId, Accounts[0].ID);
  const TFakeResult R = OneNewMessage(Accounts[0].ID);
  Finish(R);
  ASSERT_EQ(Balloons.size(), 1u);
  EXPECT_EQ(Balloons[0].second.toStdString(), "Anna: Offerte");
  // The same result with the same new message, but asked for by opening a folder. What started the
  // run decides whether a balloon is shown, not the new mail alone.
  S->StartFolderSync(F1, true);
  Finish(R);
  EXPECT_EQ(Balloons.size(), 1u) << "a folder opened is not announced";
  // During a run an announcement waits as the pending folder.
  S->ActSync();
  Made[1]->OnChange(Accounts[1].ID, "INBOX");
  EXPECT_EQ(S->FPendingFolder, static_cast<int32_t>(DB.FolderByKind(Accounts[1].ID, fkInbox)));
  Made[1]->OnState(false, "de server verbrak de verbinding");
  EXPECT_EQ(Status.back(), "⚠ Thuis: directe meldingen onderbroken: de server verbrak de verbinding");
  // The waiting Inbox starts only once events run, and none are processed before the full run
  // below is asked for.
  Finish({});

  // A changed login restarts that account's watcher; the setting off ends them all.
  Accounts[1].InPass = "new";
  S->ActSync();
  Finish({});
  EXPECT_EQ(S->PushWatchers(), 2u);
  // One more than before: Thuis got a new watcher and Werk kept its own.
  EXPECT_EQ(Made.size(), 3u);
  Settings->PushMail = false;
  // The setting takes effect through this call, with no run in between.
  S->PushSettingsChanged();
  EXPECT_EQ(S->PushWatchers(), 0u);
  Settings->PushMail = true;
}

TEST_F(SyncTest, TheFolderShownBesideTheInboxIsWatchedAndFollowsTheWindow) {
  TSilentPeer Peer;
  for (TAccount& A : Accounts) {
    A.InHost = "127.0.0.1";
    A.InPort = Peer.Port();
  }
  std::set<TTrackedWatcher*> Live;  // the watchers wait on a silent peer
  struct TStopFirst {  // the control frees its watchers before Live goes, however the test ends
    std::unique_ptr<TSyncControl>& S;
    ~TStopFirst() { S.reset(); }
  } StopFirst{S};
  // Each watcher gets a reference to Live, so that set must outlive them all; StopFirst is
  // declared after it and is therefore destroyed before it.
  S->NewWatcher = [&](const TAccount& A, const std::string& Path) { return new TTrackedWatcher(A, Path, 60, Live); };
  auto Viewed = [&] { return WatchedBesideInbox(Live); };
  using TPaths = std::vector<std::string>;
  // Called before any full run, so nothing is watched yet although F1 is on show.
  S->FolderViewed();
  EXPECT_EQ(Viewed(), TPaths{}) << "push begins with the first full run";
  S->ActSync();
  Finish({});
  EXPECT_EQ(S->PushWatchers(), 2u);
  EXPECT_EQ(Viewed(), TPaths{"Projects"}) << "the folder shown when push begins";
  EXPECT_EQ(S->ViewWatchedFolder(), F1);

  // Made after push has begun, so its watcher can only come from a lookup at the moment it is
  // shown.
  const int32_t Sent = Folder(Accounts[0].ID, "Sent", fkSent);
  struct {
    const char* Name;
    int32_t Folder;
    TPaths Watched;
  } Cases[] = {
      {"the same folder again keeps its watcher", F1, {"Projects"}},
      {"another folder moves it", F2, {"Lists"}},
      {"a folder of the other account", F3, {"Family"}},
      {"the sent folder", Sent, {"Sent"}},
      {"the Inbox", Inbox, {}},
      {"a local folder", Local, {}},
      {"a POP3 Inbox", PopInbox, {}},
      {"a folder of no account", 9999, {}},
      {"all Inboxes", SMART_ALL_INBOX, {}},
  };
  // The rows build on each other: each starts from the folder the row before it left on show. The
  // first finds F1 already watched, and the later ones must end that watcher or replace it.
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    const size_t Before = Live.size();
    const int32_t Was = S->ViewWatchedFolder();
    Cur = C.Folder;
    S->FolderViewed();
    EXPECT_EQ(Viewed(), C.Watched);
    EXPECT_EQ(S->ViewWatchedFolder(), C.Watched.empty() ? 0 : C.Folder);
    // Checked only for an unchanged folder. After a move the old watcher may still be winding
    // down, so the size of Live says little then.
    if (Was == C.Folder) EXPECT_EQ(Live.size(), Before) << "no new connection";
    EXPECT_EQ(S->PushWatchers(), 2u) << "the Inbox watchers stay";
  }

  // A change there runs that folder; a burst during the run leaves one pending run, announced.
  Settings->NotifyNewMail = true;
  Cur = F2;
  S->FolderViewed();
  ASSERT_EQ(Viewed(), TPaths{"Lists"});
  TTrackedWatcher* W = nullptr;
  // The second row of the table also watched "Lists", and that stopped watcher may still be in
  // Live. Only the one not terminated is the current one.
  for (TTrackedWatcher* T : Live)
    if (T->Path() == "Lists" && !T->Terminated()) W = T;
  const size_t RunsBefore = Runs.size();
  // The first change starts a run at once. The second and third come during that run and both end
  // up as the same pending folder.
  for (int I = 0; I < 3; ++I) W->OnChange(Accounts[0].ID, "Lists");
  ASSERT_EQ(Runs.size(), RunsBefore + 1);
  EXPECT_EQ(Runs.back().Mode, smFolder);
  EXPECT_EQ(Runs.back().Path, "Lists");
  EXPECT_EQ(Runs.back().AccountId, Accounts[0].ID);
  EXPECT_EQ(S->FPendingFolder, F2);
  const TFakeResult R = OneNewMessage(Accounts[0].ID);
  Finish(R);
  EXPECT_EQ(Balloons.size(), 1u);
  // Lets events run so that the pending folder can start, for two seconds at most. The clock has
  // not moved, so an ordinary request for this folder would be throttled.
  QTest::qWaitFor([&] { return Runs.size() == RunsBefore + 2; }, 2000);
  ASSERT_EQ(Runs.size(), RunsBefore + 2) << "the change during the run runs the folder again, though it just ran";
  EXPECT_EQ(Runs.back().Path, "Lists");
  Finish({});
  // Gives a third run the time to appear, if there were one.
  QTest::qWait(20);
  EXPECT_EQ(Runs.size(), RunsBefore + 2) << "the burst made one more run, no more";
  W->OnState(false, "de server verbrak de verbinding");
  EXPECT_NE(Status.back(), "⚠ Werk: directe meldingen onderbroken: de server verbrak de verbinding")
      << "the Inbox watcher alone tells of an interruption";

  // Push off stops it, on again brings it back, the account gone stops it, and so does the window.
  Settings->PushMail = false;
  S->PushSettingsChanged();
  EXPECT_EQ(Viewed(), TPaths{});
  Settings->PushMail = true;
  S->PushSettingsChanged();
  EXPECT_EQ(Viewed(), TPaths{"Lists"});
  // Removes Werk, which owns both an Inbox watcher and the folder on show. The control finds out
  // at the next full run; Thuis's Inbox is the one watcher left.
  Accounts.erase(Accounts.begin());
  S->ActSync();
  Finish({});
  EXPECT_EQ(Viewed(), TPaths{});
  EXPECT_EQ(S->PushWatchers(), 1u);
  Cur = F3;
  S->FolderViewed();
  EXPECT_EQ(Viewed(), TPaths{"Family"});
  // The window closing stops it with the others; a folder shown after that starts none.
  S->Stop();
  EXPECT_EQ(Viewed(), TPaths{});
  Cur = F2;
  S->FolderViewed();
  EXPECT_EQ(Viewed(), TPaths{});
  Peer.Close();  // the watchers waiting for a greeting end at once
  // The control is freed before the wait, so that nothing can start another watcher while the last
  // ones end. StopFirst then finds it already gone.
  S.reset();
  // Watchers stop on their own threads and are freed through events, so events are processed until
  // Live holds none or ten seconds have passed.
  EXPECT_TRUE(ProcessUntil([&] { return LiveCount(Live) == 0; }, 10000)) << "every watcher stopped and freed";
}

// Ids 4 and 9 differ from the positions in the array, so a lookup by index instead of id would
// show.
TEST(SyncText, NewMailLinesOnlyForMoreThanOneAccount) {
  TUiStore Store;
  TAccountArray Accounts(2);
  Accounts[0].ID = 4;
  Accounts[0].Name = "Werk";
  Accounts[1].ID = 9;
  Accounts[1].Name = "Thuis";
  TSyncHost H;
  H.RefreshAccounts = [&]() -> const TAccountArray& { return Accounts; };
  TSyncControl S(H);
  EXPECT_EQ(S.NewMailText({"4=1"}), "");
  // The lines follow the order of the entries, not that of the accounts.
  EXPECT_EQ(S.NewMailText({"9=3", "4=1"}), "Thuis: 3\nWerk: 1\n");
  // Two entries are enough for lines per account, even when only one of them leads to a name.
  EXPECT_EQ(S.NewMailText({"x=3", "4=1"}), "Werk: 1\n") << "a name that is no number matches no account";
  // The whole part of the time is the day and is ignored; 9.5 / 24 of a day is half past nine,
  // written with a leading zero.
  EXPECT_EQ(TimeHHNN(46000.0 + 9.5 / 24), "09:30");
}

}  // namespace
