// Tests of the data folder: where the database lives, and moving it at start-up.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "TestSupport.h"
#include "platform/sys/Folders.h"
#include "platform/sys/IniFile.h"
#include "uDB.h"

namespace {

// Answers the questions as told and records what was shown.
class TScriptedDialogs : public TDataDirDialogs {
public:
  // No is the default, so a test that expects no question stays on the cautious path if one is
  // asked after all.
  bool AnswerYes = false;
  std::vector<std::string> Asked, Errors, Progress;
  // Goes back to false when the dialog is closed, so a test can tell that a move did not leave its
  // progress window open.
  bool ProgressOpen = false;
  bool AskYesNo(const std::string& Caption, const std::string& Text) override {
    Asked.push_back(Caption + "|" + Text);
    return AnswerYes;
  }
  void ShowError(const std::string& Caption, const std::string& Text) override {
    Errors.push_back(Caption + "|" + Text);
  }
  void ShowProgress(const std::string& Caption, const std::string& Line1, const std::string& Line2) override {
    ProgressOpen = true;
    Progress.push_back(Caption + "|" + Line1 + "|" + Line2);
  }
  // Shares the list with ShowProgress, so Progress[0] is the opening text and later entries are
  // the steps of the copy.
  void SetProgressText(const std::string& Line2) override { Progress.push_back(Line2); }
  void CloseProgress() override { ProgressOpen = false; }
};

std::string Ini(const std::string& Key) { return TIniFile(DataIniFile()).ReadString("data", Key, "<none>"); }

// Each test gets its own home folder, so the default data folder, the ini file and the stores stay
// clear of the user's real ones and of other tests.
class DataDir : public ::testing::Test {
protected:
  void SetUp() override { UseIsolatedHome(Home.Path()); }
  // The flag is a global that outlives the fixture; without the reset a request made in one test
  // would still be set in the next.
  void TearDown() override { DataRestartRequested = false; }
  // A real store with one row, closed, in Dir.
  void MakeStore(const std::string& Dir, const std::string& Marker) {
    // A failed ASSERT leaves only this helper, not the test that called it, and it needs a
    // function returning void.
    ASSERT_TRUE(ForceDirectories(Dir));
    TMailDB DB(IncludeTrailingPathDelimiter(Dir) + "tovanmail.db");
    DB.SetSetting("marker", Marker);
  }
  std::string Marker(const std::string& DBFile) {
    TMailDB DB(DBFile);
    return DB.GetSetting("marker", "<none>");
  }
  TTempDir Home;
  TScriptedDialogs UI;
};

// The destructor also runs when an ASSERT leaves the test early. The error_code form of remove_all
// reports failure without throwing, which a destructor must not do.
struct TRemoveAtEnd {
  std::string Path;
  ~TRemoveAtEnd() {
    std::error_code Ec;
    std::filesystem::remove_all(Path, Ec);
  }
};

// A folder on another file system than the test's temporary folder, if the machine has one.
std::string OtherFileSystemDir(const std::string& Near) {
  struct stat A {};
  // An empty result means that no second file system was found; callers then skip their test.
  // Otherwise the caller owns the new folder and has to remove it.
  if (stat(Near.c_str(), &A) != 0) return {};
  const char* Run = getenv("XDG_RUNTIME_DIR");
  for (std::string Base : {std::string("/dev/shm"), std::string("/run/user/") + std::to_string(getuid()),
                           std::string(Run ? Run : "")}) {
    struct stat B {};
    // Different st_dev values mean different file systems, where rename cannot work and a move has
    // to copy. A base that is missing, on the same device or not writable is passed over.
    if (Base.empty() || stat(Base.c_str(), &B) != 0 || B.st_dev == A.st_dev || access(Base.c_str(), W_OK) != 0)
      continue;
    std::string T = Base + "/tovan-test-XXXXXX";
    // mkdtemp replaces the X's in place, so T must be a writable string and holds the real name
    // afterwards. If it fails, the next base is tried.
    if (mkdtemp(T.data())) return T;
  }
  return {};
}

}  // namespace

TEST_F(DataDir, LocationsFollowTheIniFile) {
  EXPECT_EQ(DataIniFile(), ConfigDir() + "datamap.ini");
  EXPECT_EQ(DefaultDataDir(), ConfigDir());
  EXPECT_EQ(ConfiguredDataDir(), "");
  EXPECT_EQ(CurrentDataDir(), DefaultDataDir());
  EXPECT_EQ(DefaultDBFile(), ConfigDir() + "tovanmail.db");

  const std::string Elsewhere = Home.Path() + "/elders/data";
  // The spaces around the path are there to be trimmed; reading it back also adds the closing
  // slash.
  ASSERT_TRUE(WriteDataIni("  " + Elsewhere + "  ", "", ""));
  EXPECT_EQ(ConfiguredDataDir(), Elsewhere + "/");
  EXPECT_EQ(CurrentDataDir(), DefaultDataDir());  // it does not exist (yet)
  ASSERT_TRUE(ForceDirectories(Elsewhere));
  EXPECT_EQ(CurrentDataDir(), Elsewhere + "/");
  EXPECT_EQ(DefaultDBFile(), Elsewhere + "/tovanmail.db");

  DataRestartRequested = false;
  // A request only notes the new folder and asks for a restart. "dir" keeps naming the folder in
  // use until ApplyPendingDataDir has done the work.
  ASSERT_TRUE(RequestDataDir(Home.Path() + "/nieuw", true));
  EXPECT_TRUE(DataRestartRequested);
  EXPECT_EQ(Ini("dir"), Elsewhere + "/");
  EXPECT_EQ(Ini("pending"), Home.Path() + "/nieuw/");
  EXPECT_EQ(Ini("mode"), "use");
  // A path that already ends in a slash does not get a second one. The flag selects the mode: true
  // gives "use", false gives "move".
  ASSERT_TRUE(RequestDataDir(Home.Path() + "/nieuw/", false));
  EXPECT_EQ(Ini("pending"), Home.Path() + "/nieuw/");
  EXPECT_EQ(Ini("mode"), "move");
}

TEST_F(DataDir, NothingPendingAndNothingConfiguredDoesNothing) {
  // On such a start there is nothing to record, so not even an empty ini file may appear.
  EXPECT_TRUE(ApplyPendingDataDir(UI));
  EXPECT_TRUE(UI.Asked.empty());
  EXPECT_FALSE(FileExists(DataIniFile()));
}

TEST_F(DataDir, RequestingTheFolderInUseClearsTheRequest) {
  MakeStore(DefaultDataDir(), "oud");
  // A move onto itself must end with the request cleared and the database in place, without any
  // progress shown.
  ASSERT_TRUE(RequestDataDir(DefaultDataDir(), false));
  EXPECT_TRUE(ApplyPendingDataDir(UI));
  EXPECT_EQ(Ini("pending"), "");
  EXPECT_EQ(Ini("dir"), "");
  EXPECT_EQ(Marker(DefaultDBFile()), "oud");
  EXPECT_TRUE(UI.Progress.empty());

  // A link to the folder in use is the same folder: its database is never deleted as a "target".
  const std::string Link = Home.Path() + "/link";
  // The two paths differ as text, so comparing strings would take the link for another folder.
  ASSERT_EQ(symlink(DefaultDataDir().c_str(), Link.c_str()), 0);
  ASSERT_TRUE(RequestDataDir(Link, false));
  EXPECT_TRUE(ApplyPendingDataDir(UI));
  EXPECT_EQ(Ini("pending"), "");
  EXPECT_EQ(Marker(DefaultDataDir() + "tovanmail.db"), "oud");
}

TEST_F(DataDir, MoveOnTheSameFileSystemRenamesWithCompanions) {
  MakeStore(DefaultDataDir(), "oud");
  // Fixed before the move, because DefaultDBFile() gives the new place afterwards.
  const std::string Old = DefaultDataDir() + "tovanmail.db";
  WriteFile(Old + "-journal", "");  // a stray companion goes along
  const std::string Dest = Home.Path() + "/schijf/Tovan";
  ASSERT_TRUE(ForceDirectories(Dest));
  WriteFile(Dest + "/tovanmail.db-wal", "stale");  // would corrupt the moved file if kept
  ASSERT_TRUE(RequestDataDir(Dest, false));
  EXPECT_TRUE(ApplyPendingDataDir(UI));
  EXPECT_TRUE(UI.Errors.empty()) << UI.Errors[0];
  EXPECT_FALSE(FileExists(Old));
  EXPECT_FALSE(FileExists(Old + "-journal"));
  EXPECT_TRUE(FileExists(Dest + "/tovanmail.db-journal"));
  // Rules out only the old content; SQLite uses this name for its write-ahead log, which must
  // belong to the database beside it.
  EXPECT_NE(ReadFile(Dest + "/tovanmail.db-wal"), "stale");
  EXPECT_EQ(Ini("dir"), Dest + "/");
  EXPECT_EQ(Ini("pending"), "");
  EXPECT_EQ(DefaultDBFile(), Dest + "/tovanmail.db");
  ::unlink((Dest + "/tovanmail.db-journal").c_str());
  // Opened only now that the planted journal has been removed, so that SQLite meets just the moved
  // database.
  EXPECT_EQ(Marker(DefaultDBFile()), "oud");
  ASSERT_FALSE(UI.Progress.empty());
  EXPECT_EQ(UI.Progress[0], "Tovan Mail|Je gegevens worden verplaatst naar " + Dest + "/|Even geduld…");
  EXPECT_FALSE(UI.ProgressOpen);
}

TEST_F(DataDir, MoveToAnotherFileSystemCopiesAndDeletesTheOld) {
  MakeStore(DefaultDataDir(), "oud");
  const std::string Other = OtherFileSystemDir(Home.Path());
  // Without a second file system the move would be a rename and would test nothing new here.
  if (Other.empty()) GTEST_SKIP() << "no second file system to move to";
  // Set up right after the folder is known to exist, so each way out of the test below removes it.
  TRemoveAtEnd Cleanup{Other};
  const std::string Dest = Other + "/data";
  ASSERT_TRUE(RequestDataDir(Dest, false));
  EXPECT_TRUE(ApplyPendingDataDir(UI));
  EXPECT_TRUE(UI.Errors.empty());
  EXPECT_FALSE(FileExists(DefaultDataDir() + "tovanmail.db"));
  EXPECT_EQ(DefaultDBFile(), Dest + "/tovanmail.db");
  EXPECT_EQ(Marker(DefaultDBFile()), "oud");
  // At least the opening text and one step of the copy: a rename would have given no step.
  ASSERT_GE(UI.Progress.size(), 2u);
  // The text counts whole MiB, rounded down, so a database smaller than 1 MiB reads as 0 of 0.
  EXPECT_EQ(UI.Progress[1], "0 van 0 MB gekopieerd…");
  struct stat St {};
  ASSERT_EQ(stat((Dest + "/tovanmail.db").c_str(), &St), 0);
  // A copy is a new file, so its mode has to be set: mail must be readable by its owner alone,
  // whatever the umask.
  EXPECT_EQ(St.st_mode & 0777, 0600u);
}

TEST_F(DataDir, CompanionThatCannotBeCopiedFailsTheMoveAndKeepsTheOld) {
  MakeStore(DefaultDataDir(), "oud");
  const std::string Other = OtherFileSystemDir(Home.Path());
  if (Other.empty()) GTEST_SKIP() << "no second file system to move to";
  TRemoveAtEnd Cleanup{Other};
  const std::string Old = DefaultDataDir() + "tovanmail.db";
  ASSERT_EQ(mkdir((Old + "-shm").c_str(), 0700), 0);  // cannot be renamed across, nor read as a file
  ASSERT_TRUE(RequestDataDir(Other + "/data", false));
  // The result is true although the move failed, since the program can go on with the old folder.
  // False is kept for stopping.
  EXPECT_TRUE(ApplyPendingDataDir(UI));
  ASSERT_EQ(UI.Errors.size(), 1u);
  EXPECT_NE(UI.Errors[0].find("Het kopiëren is mislukt (te weinig vrije ruimte?)."), std::string::npos);
  EXPECT_TRUE(FileExists(Old));
  // The database itself could be copied, but a target without all its companions must not stay
  // behind as if it were complete.
  EXPECT_FALSE(FileExists(Other + "/data/tovanmail.db"));
  EXPECT_EQ(Ini("dir"), "");
  // Clearing the request keeps the next start from trying the same failing move again.
  EXPECT_EQ(Ini("pending"), "");
  ::rmdir((Old + "-shm").c_str());
  // The planted folder had to go first, as SQLite uses the -shm name for the shared memory of its
  // write-ahead log.
  EXPECT_EQ(Marker(Old), "oud");
}

TEST_F(DataDir, UseModeWithAndWithoutADatabaseThere) {
  MakeStore(DefaultDataDir(), "oud");
  const std::string There = Home.Path() + "/daar";
  MakeStore(There, "daar");
  // In "use" mode a database found in the new folder is taken as it is; nothing is moved over it
  // and the old one stays.
  ASSERT_TRUE(RequestDataDir(There, true));
  EXPECT_TRUE(ApplyPendingDataDir(UI));
  EXPECT_EQ(Ini("dir"), There + "/");
  EXPECT_EQ(Marker(DefaultDBFile()), "daar");
  EXPECT_EQ(Marker(DefaultDataDir() + "tovanmail.db"), "oud");  // untouched
  EXPECT_TRUE(UI.Progress.empty());

  const std::string Empty = Home.Path() + "/leeg";  // nothing there: the database moves
  ASSERT_TRUE(RequestDataDir(Empty, true));
  EXPECT_TRUE(ApplyPendingDataDir(UI));
  EXPECT_EQ(Ini("dir"), Empty + "/");
  // What moved is the database of the folder in use at that moment, There, and not the one still
  // in the default folder. The marker "daar" tells them apart.
  EXPECT_EQ(Marker(Empty + "/tovanmail.db"), "daar");
  EXPECT_FALSE(FileExists(There + "/tovanmail.db"));
}

TEST_F(DataDir, FolderThatCannotBeCreatedLeavesEverythingAndReportsOnce) {
  MakeStore(DefaultDataDir(), "oud");
  WriteFile(Home.File("bestand"), "x");
  const std::string Dest = Home.File("bestand") + "/sub";  // below a file: never a folder
  ASSERT_TRUE(RequestDataDir(Dest, false));
  // A failed move does not stop the program: it reports, drops the request and goes on with the
  // old folder.
  EXPECT_TRUE(ApplyPendingDataDir(UI));
  ASSERT_EQ(UI.Errors.size(), 1u);
  EXPECT_EQ(UI.Errors[0], "Gegevens verplaatsen|Het verplaatsen naar " + Dest +
                              "/ is niet gelukt.\nDe map kon niet aangemaakt worden.\n\nTovan Mail gebruikt gewoon "
                              "de oude map verder.");
  EXPECT_EQ(Ini("dir"), "");
  EXPECT_EQ(Ini("pending"), "");
  EXPECT_EQ(Marker(DefaultDBFile()), "oud");
  EXPECT_TRUE(ApplyPendingDataDir(UI));
  EXPECT_EQ(UI.Errors.size(), 1u);  // the request is gone: nothing more to report
}

TEST_F(DataDir, MissingOldDatabaseMovesTrivially) {
  const std::string Dest = Home.Path() + "/nieuw";
  // No database exists yet, so there is nothing to move. The folder is still created and becomes
  // the configured one.
  ASSERT_TRUE(RequestDataDir(Dest, false));
  EXPECT_TRUE(ApplyPendingDataDir(UI));
  EXPECT_TRUE(UI.Errors.empty());
  EXPECT_TRUE(DirectoryExists(Dest));
  EXPECT_EQ(Ini("dir"), Dest + "/");
}

TEST_F(DataDir, UnreachableConfiguredFolderAsksNoStopsYesResets) {
  const std::string Drive = Home.Path() + "/usb/Tovan";
  // The cases without the folder come first, as it is never removed once a later round has created
  // it.
  struct {
    bool FolderExists;  // an empty mount point stays behind when a drive is not connected
    bool Yes;
  } Cases[] = {{false, false}, {false, true}, {true, false}, {true, true}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(std::to_string(C.FolderExists) + std::to_string(C.Yes));
    if (C.FolderExists) {
      ASSERT_TRUE(ForceDirectories(Drive));
    }
    // Written anew in each round, because answering Yes clears the setting.
    ASSERT_TRUE(WriteDataIni(Drive, "", ""));
    TScriptedDialogs Q;
    Q.AnswerYes = C.Yes;
    // The result says whether the program may go on: No stops it with the setting kept, Yes goes
    // on with the default folder.
    EXPECT_EQ(ApplyPendingDataDir(Q), C.Yes);
    ASSERT_EQ(Q.Asked.size(), 1u);
    EXPECT_EQ(Q.Asked[0], "Gegevensmap niet gevonden|De gegevensmap van Tovan Mail is niet bereikbaar:\n" + Drive +
                              "/\n\nIs een externe schijf of netwerkschijf niet aangesloten? Sluit ze aan en klik op "
                              "Nee om te stoppen, of klik op Ja om de standaardmap te gebruiken:\n" +
                              DefaultDataDir());
    // After No the text is exactly what was written, without the slash that the message shows.
    EXPECT_EQ(Ini("dir"), C.Yes ? "" : Drive);
    // An empty mount point must not get a new database, which would hide the real one once the
    // drive is back.
    EXPECT_FALSE(FileExists(Drive + "/tovanmail.db"));
  }
  // With the database there, the folder is reachable and nothing is asked.
  MakeStore(Drive, "usb");
  ASSERT_TRUE(WriteDataIni(Drive, "", ""));
  TScriptedDialogs Q;
  EXPECT_TRUE(ApplyPendingDataDir(Q));
  EXPECT_TRUE(Q.Asked.empty());
}

TEST_F(DataDir, MovePendingFromAnUnreachableFolderAsksFirst) {
  const std::string Drive = Home.Path() + "/usb";
  ASSERT_TRUE(WriteDataIni(Drive, Home.Path() + "/nieuw/", "move"));
  TScriptedDialogs Q;
  // The folder has to be checked before the pending move. Otherwise the missing database would
  // count as nothing to move, and the setting would switch away from the drive that holds the
  // mail.
  EXPECT_FALSE(ApplyPendingDataDir(Q));
  EXPECT_EQ(Q.Asked.size(), 1u);
  EXPECT_FALSE(DirectoryExists(Home.Path() + "/nieuw"));
  EXPECT_EQ(Ini("pending"), Home.Path() + "/nieuw/");  // kept for when the drive is back
}

TEST(CopyWithProgress, ChunksOfFourMiBAndWholeMiBInTheText) {
  TTempDir Dir;
  // Nine MiB and five bytes make chunks of 4 MiB, 4 MiB and the rest, so the texts say 4, 8 and 9,
  // the last rounded down.
  std::string Data(9 * 1048576 + 5, '\0');
  // The pattern repeats after 251 bytes, which does not divide the chunk size, so a chunk written
  // twice or in the wrong place would differ.
  for (size_t I = 0; I < Data.size(); ++I) Data[I] = char(I * 131 % 251);
  WriteFile(Dir.File("a"), Data);
  std::vector<std::string> Texts;
  EXPECT_TRUE(CopyWithProgress(Dir.File("a"), Dir.File("b"), [&](const std::string& T) { Texts.push_back(T); }));
  EXPECT_EQ(ReadFile(Dir.File("b")), Data);
  const std::vector<std::string> Want = {"4 van 9 MB gekopieerd…", "8 van 9 MB gekopieerd…", "9 van 9 MB gekopieerd…"};
  EXPECT_EQ(Texts, Want);
  WriteFile(Dir.File("b"), std::string(20 * 1048576, 'x'));  // a longer target is truncated
  // The progress callback is optional; an empty one must not be called.
  EXPECT_TRUE(CopyWithProgress(Dir.File("a"), Dir.File("b"), nullptr));
  EXPECT_EQ(ReadFile(Dir.File("b")).size(), Data.size());
  EXPECT_FALSE(CopyWithProgress(Dir.File("missing"), Dir.File("c"), nullptr));
  // A folder can be given as the source but not read as a file, and that has to count as a failed
  // copy. The tests with a planted folder rely on this.
  EXPECT_FALSE(CopyWithProgress(Dir.Path(), Dir.File("c"), nullptr));
}

namespace {

const std::string PackedRaw = "Subject: verhuisd\r\n\r\nDe bytes staan in een pakbestand.\r\n";

// A store with one message whose raw bytes live in its pack folder.
void MakeStoreWithMail(const std::string& DBFile) {
  TMailDB DB(DBFile);
  TMsgFull M;
  M.Summary.Subject = "verhuisd";
  DB.InsertMessage(M, PackedRaw);
}

std::string RawOfFirst(const std::string& DBFile) {
  TMailDB DB(DBFile);
  // The ID is not handed on by MakeStoreWithMail, but it stored one message, so the lowest ID is
  // that one.
  return DB.GetRaw((int32_t)DB.Scalar("SELECT min(id) FROM messages", {}, 0));
}

}  // namespace

// The pack folder moves with the database, renamed on one file system and copied to another; a
// pack that cannot be copied fails the whole move and leaves the old folder whole.
TEST_F(DataDir, PackFolderMovesWithTheDatabase) {
  const std::string Old = DefaultDataDir() + "tovanmail.db";
  ASSERT_TRUE(ForceDirectories(DefaultDataDir()));
  MakeStoreWithMail(Old);
  ASSERT_TRUE(FileExists(TMailDB::PackDir(Old) + "/000001.pack"));

  const std::string Near = Home.Path() + "/schijf";
  ASSERT_TRUE(ForceDirectories(Near + "/tovanmail.db-packs"));
  // Has the same name as the pack being moved. If it stayed, the database would look up its
  // message in the bytes of another store.
  WriteFile(Near + "/tovanmail.db-packs/000001.pack", "stale bytes of another store");
  ASSERT_TRUE(RequestDataDir(Near, false));
  EXPECT_TRUE(ApplyPendingDataDir(UI));
  EXPECT_TRUE(UI.Errors.empty());
  EXPECT_FALSE(std::filesystem::exists(TMailDB::PackDir(Old)));
  EXPECT_EQ(RawOfFirst(Near + "/tovanmail.db"), PackedRaw);

  const std::string Other = OtherFileSystemDir(Home.Path());
  if (Other.empty()) GTEST_SKIP() << "no second file system to move to";
  TRemoveAtEnd Cleanup{Other};
  const std::string Far = Other + "/data";
  // Near has become the folder in use, so the blocker goes into its pack folder, beside the pack
  // that can be copied.
  const std::string Blocker = TMailDB::PackDir(Near + "/tovanmail.db") + "/000007.pack";
  ASSERT_EQ(mkdir(Blocker.c_str(), 0700), 0);  // a pack that cannot be read as a file
  ASSERT_TRUE(RequestDataDir(Far, false));
  EXPECT_TRUE(ApplyPendingDataDir(UI));
  ASSERT_EQ(UI.Errors.size(), 1u);
  // Neither the database nor the packs copied before the failure may stay in the new folder.
  EXPECT_FALSE(std::filesystem::exists(Far + "/tovanmail.db"));
  EXPECT_FALSE(std::filesystem::exists(Far + "/tovanmail.db-packs"));
  EXPECT_EQ(Ini("dir"), Near + "/");
  ASSERT_EQ(rmdir(Blocker.c_str()), 0);
  EXPECT_EQ(RawOfFirst(Near + "/tovanmail.db"), PackedRaw);

  // The same request now succeeds, which also shows that the failed attempt left nothing in the
  // way.
  ASSERT_TRUE(RequestDataDir(Far, false));
  EXPECT_TRUE(ApplyPendingDataDir(UI));
  // Still the one error of the first attempt.
  EXPECT_EQ(UI.Errors.size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(Near + "/tovanmail.db-packs"));
  struct stat St {};
  ASSERT_EQ(stat((Far + "/tovanmail.db-packs/000001.pack").c_str(), &St), 0);
  EXPECT_EQ(St.st_mode & 0777, 0600u);
  EXPECT_EQ(RawOfFirst(Far + "/tovanmail.db"), PackedRaw);
}
