// Tests of raw message bytes in pack files: reading them wherever they are, leftovers of a killed
// process, deletion and reclaiming space, and an older store whose bytes move out of the raw column.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "TestSupport.h"
#include "uDB.h"
#include "uMime.h"

namespace fs = std::filesystem;

namespace {

std::string PackFile(const std::string& DBFile, int64_t Pack) {
  char Name[32];
  std::snprintf(Name, sizeof Name, "/%06lld.pack", (long long)Pack);
  return TMailDB::PackDir(DBFile) + Name;
}

// Raw bytes that name their message, padded to about Size bytes.
std::string RawOf(int N, size_t Size) {
  std::string R = "Subject: pack " + std::to_string(N) + "\r\nMessage-ID: <pack" + std::to_string(N) + "@t>\r\n\r\n";
  const std::string Line = "MARK-" + std::to_string(N) + "-";
  while (R.size() < Size) R += Line;
  return R + "\r\n";
}

class PacksTest : public ::testing::Test {
protected:
  TTempDir Dir;
  std::string File = Dir.File("tovanmail.db");
  std::unique_ptr<TMailDB> DB = std::make_unique<TMailDB>(File);
  int32_t Folder = 0;

  void SetUp() override {
    DB->Exec("INSERT INTO folders(account_id, path, name, kind, delim) VALUES(1, 'INBOX', 'INBOX', 1, '/')");
    Folder = (int32_t)DB->LastID();
  }
  int32_t Insert(int N, size_t Size) {
    TMsgFull M;
    ParseRawMail(RawOf(N, Size), M);
    M.Summary.FolderID = Folder;
    M.Summary.UID = std::to_string(N);
    return DB->InsertMessage(M, RawOf(N, Size));
  }
  void Reopen() {
    DB.reset();
    DB = std::make_unique<TMailDB>(File);
  }
  int64_t Count(const std::string& SQL) { return DB->Scalar(SQL, {}, -1); }
  // Every pack row has its file at exactly its committed size, and no other pack file exists.
  void ExpectFilesMatchRows(const std::string& When) {
    int64_t Rows = 0;
    for (auto Q = DB->Open("SELECT id, size FROM packs"); !Q->Eof(); Q->Next(), ++Rows)
      EXPECT_EQ((int64_t)fs::file_size(PackFile(File, Q->AsInt(0))), Q->AsInt(1)) << When;
    const auto Files = fs::exists(TMailDB::PackDir(File))
                           ? std::distance(fs::directory_iterator(TMailDB::PackDir(File)), fs::directory_iterator())
                           : 0;
    EXPECT_EQ(Files, Rows) << When;
    EXPECT_EQ(Count("SELECT coalesce(sum(live), 0) FROM packs"), Count("SELECT coalesce(sum(len), 0) FROM raw_locations"))
        << When;
  }
};

}  // namespace

TEST_F(PacksTest, RawBytesLiveInPacksAndReadBackEverywhere) {
  DB->FPackLimit = 50000;
  std::vector<int32_t> IDs;
  for (int N = 1; N <= 12; ++N) IDs.push_back(Insert(N, 20000));
  EXPECT_EQ(Count("SELECT count(*) FROM messages WHERE raw IS NOT NULL"), 0) << "the column stays empty";
  EXPECT_EQ(Count("SELECT count(*) FROM packs"), 4) << "three messages to a pack";
  for (int N = 1; N <= 12; ++N) {
    const int32_t ID = IDs[N - 1];
    EXPECT_EQ(DB->GetRaw(ID), RawOf(N, 20000));
    auto Q = DB->Open("SELECT msg_raw(:p0), msg_raw(:p0, 9), typeof(msg_raw(:p0))", {ID});
    EXPECT_EQ(Q->AsBlob(0), RawOf(N, 20000));
    EXPECT_EQ(Q->AsBlob(1), "Subject: ");
    EXPECT_EQ(Q->AsText(2), "blob");
  }
  EXPECT_EQ(Count("SELECT msg_raw(99999) IS NULL"), 1);
  // Deep search and the raw fallback read the packs.
  EXPECT_EQ(DB->GetMessageList(Folder, "MARK-7-", lfAll, ssFolder, 0, true).size(), 1u);
  EXPECT_EQ(DB->GetMessageList(Folder, "pack7@t", lfAll, ssFolder, 0, false).size(), 1u);
  // A draft without raw bytes keeps the empty column, as before.
  TMsgFull Draft;
  Draft.Summary.FolderID = Folder;
  const int32_t DraftID = DB->SaveDraft(0, Draft);
  EXPECT_EQ(DB->GetRaw(DraftID), "");
  EXPECT_EQ(Count("SELECT count(*) FROM raw_locations WHERE message_id=" + std::to_string(DraftID)), 0);
  // The export command reads the same bytes.
  Reopen();
  const TRunResult R = RunProgram(BinaryDir() + "/tovanmail-cli", {"export", File, std::to_string(IDs[4])});
  EXPECT_EQ(R.ExitCode, 0) << R.Err;
  EXPECT_EQ(R.Out, RawOf(5, 20000));

  // Damaged bytes are reported, not handed out; a search just does not find them.
  {
    std::fstream F(PackFile(File, 1), std::ios::in | std::ios::out | std::ios::binary);
    F.seekp(100);
    F.put('#');
  }
  Reopen();
  EXPECT_THROW(DB->GetRaw(IDs[0]), EDatabaseError);
  EXPECT_EQ(DB->GetRaw(IDs[1]), RawOf(2, 20000));
}

// A process killed halfway through a transaction leaves bytes past the committed end, or a whole
// new file: the next open drops them and the store goes on appending where it was.
TEST_F(PacksTest, LeftoversOfAKilledTransactionAreDroppedAtOpen) {
  DB->FPackLimit = 28000;
  const int32_t First = Insert(1, 25000);
  const int64_t Committed = Count("SELECT size FROM packs WHERE id=1");
  DB.reset();
  const pid_t Child = fork();
  ASSERT_GE(Child, 0);
  if (Child == 0) {
    TMailDB D(File);
    D.FPackLimit = 28000;
    TWriteScope Open(D);
    TMsgFull M;
    M.Summary.FolderID = Folder;
    D.InsertMessage(M, RawOf(2, 4000));    // past the committed end of pack 1
    D.InsertMessage(M, RawOf(3, 40000));   // a new pack 2
    ::kill(::getpid(), SIGKILL);
  }
  int Status = 0;
  ASSERT_EQ(waitpid(Child, &Status, 0), Child);
  ASSERT_TRUE(WIFSIGNALED(Status));
  EXPECT_GT((int64_t)fs::file_size(PackFile(File, 1)), Committed);
  EXPECT_TRUE(fs::exists(PackFile(File, 2)));
  WriteFile(TMailDB::PackDir(File) + "/000009.pack", "a stray file");

  DB = std::make_unique<TMailDB>(File);
  EXPECT_EQ(Count("SELECT count(*) FROM messages"), 1);
  EXPECT_EQ((int64_t)fs::file_size(PackFile(File, 1)), Committed);
  EXPECT_FALSE(fs::exists(PackFile(File, 2)));
  EXPECT_FALSE(fs::exists(TMailDB::PackDir(File) + "/000009.pack"));
  ExpectFilesMatchRows("after the open");
  EXPECT_EQ(DB->GetRaw(First), RawOf(1, 25000));
  DB->FPackLimit = 28000;
  const int32_t Next = Insert(4, 3000);
  Reopen();
  EXPECT_EQ(DB->GetRaw(Next), RawOf(4, 3000));
  EXPECT_EQ(DB->GetRaw(First), RawOf(1, 25000));
}

// Deleting erases the bytes at once (secure deletion), in a savepoint undone they stay; a pack left
// without live bytes goes, and one whose dead bytes still take disk space is compacted.
TEST_F(PacksTest, DeletedBytesAreErasedAndTheirSpaceReclaimed) {
  DB->FPackLimit = 60000;
  std::vector<int32_t> IDs;
  for (int N = 1; N <= 9; ++N) IDs.push_back(Insert(N, 20000));  // packs 1-3, three each
  auto FileHas = [&](int64_t Pack, int N) {
    const std::string Bytes = ReadFile(PackFile(File, Pack));
    return Bytes.find("MARK-" + std::to_string(N) + "-MARK") != std::string::npos;
  };
  ASSERT_TRUE(FileHas(1, 2));
  {
    TWriteScope Undone(*DB);
    DB->DeleteMessage(IDs[1]);
  }
  DB->Commit();
  EXPECT_EQ(DB->GetRaw(IDs[1]), RawOf(2, 20000)) << "an undone deletion keeps the bytes";
  DB->DeleteMessage(IDs[1]);
  EXPECT_FALSE(FileHas(1, 2)) << "erased after the commit";
  EXPECT_TRUE(FileHas(1, 1));
  ExpectFilesMatchRows("one deleted");

  for (int I : {0, 2}) DB->DeleteMessage(IDs[I]);  // pack 1 without live bytes
  DB->DeleteByUID(Folder, "4");                    // pack 2 one third dead
  DB->Commit();
  EXPECT_FALSE(FileHas(2, 4));
  while (DB->CompactPacks(1 << 20) > 0) {
  }
  EXPECT_FALSE(fs::exists(PackFile(File, 1)));
  EXPECT_TRUE(fs::exists(PackFile(File, 2))) << "its dead third takes no disk space";
  ExpectFilesMatchRows("empty pack removed");

  // Where holes cannot be punched the dead bytes keep their blocks: most of pack 2 dead is compacted.
  DB->DeleteByUID(Folder, "5");
  DB->Commit();
  {
    std::fstream F(PackFile(File, 2), std::ios::in | std::ios::out | std::ios::binary);
    F.write(std::string(40000, 'x').data(), 40000);  // the dead first two thirds, written back
  }
  int Steps = 0;
  while (DB->CompactPacks(1 << 20) > 0) ++Steps;
  EXPECT_GE(Steps, 2);
  EXPECT_FALSE(fs::exists(PackFile(File, 2)));
  ExpectFilesMatchRows("compacted");
  Reopen();
  for (int N : {6, 7, 8, 9}) EXPECT_EQ(DB->GetRaw(IDs[N - 1]), RawOf(N, 20000));
  EXPECT_EQ(Count("SELECT count(*) FROM raw_locations"), 4);

  DB->EmptyFolder(Folder);
  while (DB->CompactPacks(1 << 20) > 0) {
  }
  ExpectFilesMatchRows("emptied");
  EXPECT_EQ(Count("SELECT coalesce(sum(live), 0) FROM packs"), 0);
}

namespace {

struct TAnswers {
  std::vector<std::string> Raw;
  std::vector<TMsgFull> Full;
  std::vector<std::vector<int32_t>> Found;
};

TAnswers ReadAnswers(TMailDB& DB, const std::vector<std::pair<std::string, bool>>& Queries) {
  TAnswers A;
  for (auto Q = DB.Open("SELECT id FROM messages ORDER BY id"); !Q->Eof(); Q->Next()) {
    const int32_t ID = (int32_t)Q->AsInt(0);
    A.Raw.push_back(DB.GetRaw(ID));
    A.Full.emplace_back();
    DB.GetMessage(ID, A.Full.back(), true);
  }
  for (const auto& [Words, Deep] : Queries) {
    std::vector<int32_t> Ids;
    for (const auto& S : DB.GetMessageList(0, Words, lfAll, ssAll, 0, Deep)) Ids.push_back(S.ID);
    A.Found.push_back(Ids);
  }
  return A;
}

void ExpectSame(const TAnswers& A, const TAnswers& B, const std::vector<std::pair<std::string, bool>>& Queries,
                const std::string& When) {
  ASSERT_EQ(A.Raw.size(), B.Raw.size()) << When;
  for (size_t I = 0; I < A.Raw.size(); ++I) {
    EXPECT_EQ(A.Raw[I], B.Raw[I]) << When << ": raw of message " << I;
    const TMsgFull &X = A.Full[I], &Y = B.Full[I];
    EXPECT_EQ(X.Summary.Subject, Y.Summary.Subject) << When;
    EXPECT_EQ(X.BodyText, Y.BodyText) << When;
    EXPECT_EQ(X.BodyHtml, Y.BodyHtml) << When;
    ASSERT_EQ(X.Attachments.size(), Y.Attachments.size()) << When;
    for (size_t J = 0; J < X.Attachments.size(); ++J)
      EXPECT_EQ(X.Attachments[J].Data, Y.Attachments[J].Data) << When << ": message " << I << " #" << J;
  }
  for (size_t I = 0; I < Queries.size(); ++I)
    EXPECT_EQ(A.Found[I], B.Found[I]) << When << ": " << Queries[I].first << (Queries[I].second ? " (deep)" : "");
}

}  // namespace

// A store of the layout before the packs (raw bytes in the column, no pack tables) opens and
// answers at once, and once its bytes have moved answers every read and search as before, message
// by message over the whole corpus.
TEST(PacksCorpus, MigratedStoreAnswersAsBefore) {
  TOVAN_NEED_CORPUS();
  TTempDir Dir;
  const std::string File = Dir.File("tovanmail.db");
  std::vector<std::pair<std::string, bool>> Queries;
  TAnswers Before;
  {
    TMailDB DB(File);
    DB.FUseTextIndex = false;
    std::mt19937 R(3);
    for (const std::string& Path : CorpusMailFiles()) {
      const std::string Raw = ReadFile(Path);
      TMsgFull M;
      ParseRawMail(Raw, M);
      M.Summary.FolderID = 1;
      DB.InsertMessage(M, Raw);
      // A word of the raw bytes, found through the fields, the deep search or the raw fallback.
      for (int K = 0; K < 2 && Raw.size() > 40; ++K) {
        const size_t At = R() % (Raw.size() - 12);
        std::string W;
        for (size_t I = At; I < Raw.size() && W.size() < 7 && std::isalnum((unsigned char)Raw[I]); ++I) W += Raw[I];
        if (W.size() >= 4) Queries.push_back({W, K == 1});
      }
    }
    ASSERT_GT(Queries.size(), 150u);
    Before = ReadAnswers(DB, Queries);
    // Back to the old layout: every raw message in its column, no pack tables, the older version.
    for (auto Q = DB.Open("SELECT message_id FROM raw_locations"); !Q->Eof(); Q->Next()) {
      const int32_t ID = (int32_t)Q->AsInt(0);
      DB.Exec("UPDATE messages SET raw=:p1 WHERE id=:p0", {ID, TBlob{DB.GetRaw(ID)}});
    }
    DB.Exec("DROP TABLE raw_locations");
    DB.Exec("DROP TABLE packs");
    DB.Exec("PRAGMA user_version=1");
    DB.Commit();
  }
  fs::remove_all(TMailDB::PackDir(File));

  TMailDB DB(File);
  DB.FUseTextIndex = false;
  const int64_t Old = DB.UnpackedRawCount();
  EXPECT_EQ(Old, (int64_t)Before.Raw.size() - DB.Scalar("SELECT count(*) FROM messages WHERE length(raw)=0", {}, 0));
  ExpectSame(Before, ReadAnswers(DB, Queries), Queries, "opened, not moved");
  int64_t Moved = 0;
  for (int32_t N; (N = DB.PackOldRaw(1 << 20)) > 0;) Moved += N;
  EXPECT_EQ(Moved, Old);
  EXPECT_EQ(DB.UnpackedRawCount(), 0);
  EXPECT_EQ(DB.Scalar("SELECT count(*) FROM messages WHERE length(raw)>0", {}, -1), 0);
  EXPECT_EQ(DB.PackOldRaw(1 << 20), 0);
  ExpectSame(Before, ReadAnswers(DB, Queries), Queries, "moved");
  EXPECT_GT(DB.IdleWork(25), 0) << "the text index is still to build";
}

// The idle work moves an older store's raw bytes a few MiB per tick and stops when all is done.
TEST_F(PacksTest, IdleTicksMoveAnOldStoreInBoundedSteps) {
  for (int N = 1; N <= 10; ++N)
    DB->Exec("INSERT INTO messages(folder_id, subject, raw) VALUES(:p0, 'old', :p1)", {Folder, TBlob{RawOf(N, 1 << 20)}});
  DB->Commit();
  Reopen();
  EXPECT_EQ(DB->UnpackedRawCount(), 10);
  std::vector<int64_t> Left;
  int Ticks = 0;
  while (DB->IdleWork(25) > 0 && ++Ticks < 100) Left.push_back(DB->UnpackedRawCount());
  EXPECT_EQ(DB->UnpackedRawCount(), 0);
  ASSERT_GE(Left.size(), 3u) << "at most four MiB a tick";
  EXPECT_EQ(Left[0], 6);
  EXPECT_EQ(Count("SELECT count(*) FROM raw_locations"), 10);
  for (int32_t ID = 1; ID <= 10; ++ID) EXPECT_EQ(DB->GetRaw(ID), RawOf(ID, 1 << 20));
}

// Appended bytes are written off the caller's thread: a write that fails there fails the commit,
// which then keeps nothing that points at them, and the store goes on once the file takes bytes again.
TEST_F(PacksTest, AFailedWriteFailsItsCommitAndKeepsNothing) {
  Insert(1, 3000);
  Reopen();
  const std::string Pack = PackFile(File, 1);
  const std::string Kept = Pack + ".kept";
  fs::rename(Pack, Kept);
  fs::create_symlink("/dev/full", Pack);  // every write: no space left
  bool Failed = false;
  try {
    TWriteScope Window(*DB);
    for (int N = 2; N < 6; ++N) Insert(N, 3000);
    Window.Release();
  } catch (const EDatabaseError& E) {
    Failed = true;
    EXPECT_NE(std::string(E.what()).find("cannot write"), std::string::npos) << E.what();
  }
  EXPECT_TRUE(Failed);
  DB.reset();
  fs::remove(Pack);
  fs::rename(Kept, Pack);
  DB = std::make_unique<TMailDB>(File);
  EXPECT_EQ(Count("SELECT count(*) FROM messages"), 1);
  EXPECT_EQ(DB->GetRaw(1), RawOf(1, 3000));
  const int32_t Next = Insert(7, 3000);
  EXPECT_EQ(DB->GetRaw(Next), RawOf(7, 3000));
  ExpectFilesMatchRows("after the failure");
  EXPECT_EQ(DB->TextBacklogCount(), 0);
  EXPECT_EQ(Count("SELECT count(*) FROM msg_fts_docsize"), 2) << "one index row a message, none of the undone ones";
}
