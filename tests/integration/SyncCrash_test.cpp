// SyncCrash_test.cpp — tovanmail-cli sync killed at random moments, twenty times: each time the
// store must be sound, hold every message it lists whole and none twice, and the next run fills the gap.
#include <cstdlib>
#include <random>

#include "MailNetSupport.h"
#include "uMime.h"

namespace {

std::string MessageWithFile(int N, std::mt19937& R) {
  std::string M = "From: Alice <alice@tovan.test>\r\nTo: crash1@tovan.test\r\nSubject: crash " + std::to_string(N) +
                  "\r\nMessage-ID: <crash" + std::to_string(N) + "@t>\r\nMIME-Version: 1.0\r\n";
  if (N % 3) return M + "Content-Type: text/plain\r\n\r\nplain body " + std::to_string(N) + "\r\n";
  std::string Data(20000 + R() % 40000, '\0');
  for (char& C : Data) C = (char)(R() & 0xff);
  return M + "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n--b\r\nContent-Type: text/plain\r\n\r\nsee file\r\n"
             "--b\r\nContent-Type: application/octet-stream; name=\"f.bin\"\r\nContent-Disposition: attachment; "
             "filename=\"f.bin\"\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
         B64Lines(Data) + "\r\n--b--\r\n";
}

}  // namespace

TEST_F(MailNetTest, KilledSyncLeavesASoundStoreThatTheNextRunCompletes) {
  // TOVAN_CRASH_MESSAGES gives a full-size run by hand (the test's time limit is for the small one).
  // The small one stores enough that a whole run lasts long enough for random kills to land in it.
  const int Count = getenv("TOVAN_CRASH_MESSAGES") ? std::max(10, atoi(getenv("TOVAN_CRASH_MESSAGES"))) : 400;
  const unsigned Seed = std::random_device{}();
  std::mt19937 R(Seed);
  std::vector<std::string> Messages;
  for (int N = 1; N <= Count; ++N) Messages.push_back(MessageWithFile(N, R));
  SeedNewInbox("crash1", Messages);

  const std::string Cli = BinaryDir() + "/tovanmail-cli";
  const std::string Db = Dir.File("crash.db");
  const std::vector<std::string> Env = {"HOME=" + Home.Path(), "XDG_DATA_HOME=" + Home.Path() + "/data",
                                        "XDG_CONFIG_HOME=" + Home.Path() + "/config", "XDG_RUNTIME_DIR=" + Home.Path(),
                                        "DBUS_SESSION_BUS_ADDRESS=", "SSL_CERT_FILE=" + S["TOVAN_CA_FILE"]};
  ASSERT_EQ(RunProgram(Cli, {"account", "add", Db, "--name", "Crash", "--email", "crash1@tovan.test", "--proto", "imap",
                             "--in-host", "localhost", "--in-port", S["TOVAN_IMAP_PORT"], "--in-security", "starttls",
                             "--in-user", "crash1"},
                       Env, 30000, "pw-crash1\n\n")
                .ExitCode,
            0);
  ASSERT_EQ(RunProgram(Cli, {"settings", "set", Db, "sync.maxfirst", "0"}, Env).ExitCode, 0);

  // Sound file, no message twice, every message with its raw bytes and its attachments' bytes.
  auto Check = [&](const std::string& When) -> int64_t {
    TMailDB Store(Db);
    auto Q = Store.Open("PRAGMA integrity_check");
    EXPECT_EQ(Q->AsText(0), "ok") << When;
    Q.reset();
    EXPECT_EQ(Store.Scalar("SELECT count(*) FROM (SELECT 1 FROM messages GROUP BY folder_id, uid HAVING count(*)>1)",
                           {}, -1),
              0)
        << When;
    EXPECT_EQ(Store.Scalar("SELECT count(*) FROM (SELECT 1 FROM messages GROUP BY message_id HAVING count(*)>1)", {}, -1),
              0)
        << When;
    EXPECT_EQ(Store.Scalar("SELECT count(*) FROM messages WHERE raw IS NOT NULL", {}, -1), 0) << When << ": raw in the row";
    // Every raw message whole and as the server holds it; the pack files hold nothing past what the
    // committed rows point at once the store has opened.
    int64_t Compared = 0;
    for (auto M = Store.Open("SELECT id, CAST(substr(subject, 7) AS INTEGER) FROM messages"); !M->Eof(); M->Next()) {
      const int64_t N = M->AsInt(1);
      EXPECT_TRUE(N >= 1 && N <= Count) << When;
      if (N >= 1 && N <= Count) EXPECT_EQ(Store.GetRaw((int32_t)M->AsInt(0)), Messages[N - 1]) << When << ": message " << N;
      ++Compared;
    }
    int64_t Packed = 0;
    for (auto P = Store.Open("SELECT id, size FROM packs"); !P->Eof(); P->Next()) {
      char Name[32];
      std::snprintf(Name, sizeof Name, "/%06lld.pack", (long long)P->AsInt(0));
      EXPECT_EQ((int64_t)fs::file_size(TMailDB::PackDir(Db) + Name), P->AsInt(1)) << When << ": " << Name;
      ++Packed;
    }
    if (fs::exists(TMailDB::PackDir(Db))) {
      EXPECT_EQ(std::distance(fs::directory_iterator(TMailDB::PackDir(Db)), fs::directory_iterator()), Packed) << When;
    }
    EXPECT_EQ(Store.Scalar("SELECT coalesce(sum(live), 0) - (SELECT coalesce(sum(len), 0) FROM raw_locations) FROM packs",
                           {}, -1),
              0)
        << When;
    if (Compared > 0) {  // and through the command line, as tools read a message
      const int32_t Last = (int32_t)Store.Scalar("SELECT max(id) FROM messages", {}, 0);
      const TRunResult E = RunProgram(BinaryDir() + "/tovanmail-cli", {"export", Db, std::to_string(Last)});
      EXPECT_EQ(E.ExitCode, 0) << When << E.Err;
      EXPECT_EQ(E.Out, Store.GetRaw(Last)) << When;
    }
    std::vector<int32_t> WithFiles;
    for (auto A = Store.Open("SELECT DISTINCT message_id FROM attachments"); !A->Eof(); A->Next())
      WithFiles.push_back((int32_t)A->AsInt(0));
    for (int32_t ID : WithFiles) {
      TMsgFull M;
      EXPECT_TRUE(Store.GetMessage(ID, M, true)) << When;
      for (const auto& At : M.Attachments)
        EXPECT_EQ((int64_t)At.Data.size(),
                  Store.Scalar("SELECT size FROM attachments WHERE id=:p0", {At.ID}, -1))
            << When << ": message " << ID;
    }
    EXPECT_EQ(Store.Scalar("SELECT count(*) FROM messages WHERE subject LIKE 'crash %' AND has_attach=0 AND "
                           "CAST(substr(subject, 7) AS INTEGER) % 3 = 0",
                           {}, -1),
              0)
        << When << ": a message lost its attachment";
    return Store.Scalar("SELECT count(*) FROM messages", {}, -1);
  };

  // How long a whole run takes here, so the kills fall inside one.
  const std::string Template = Dir.File("template.db");
  fs::copy_file(Db, Template);
  const auto T0 = std::chrono::steady_clock::now();
  ASSERT_EQ(RunProgram(Cli, {"sync", Db}, Env, 100000).ExitCode, 0);
  int WholeMs = (int)std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - T0).count();
  ASSERT_EQ(Check("a whole run"), Count);

  // The small run commits in short windows so it commits several times before it ends; the full
  // size keeps the default window.
  const std::vector<std::string> KilledArgs =
      getenv("TOVAN_CRASH_MESSAGES") ? std::vector<std::string>{"sync", Db}
                                     : std::vector<std::string>{"sync", Db, "--commit-ms", "20"};
  int Partial = 0;  // kills that fell between two stored messages
  // Twenty runs; on a loaded machine more, until three kills fell inside a run (at most sixty).
  for (int Run = 0; (Run < 20 || (Partial < 3 && Run < 60)) && !HasFailure(); ++Run) {
    const std::string When = "run " + std::to_string(Run) + " (seed " + std::to_string(Seed) + ")";
    fs::remove(Db + "-wal");  // what the killed run left belongs to the old file
    fs::remove(Db + "-shm");
    fs::copy_file(Template, Db, fs::copy_options::overwrite_existing);
    // Killed once or twice before the end, then left to finish.
    for (int Kill = 0; Kill < 1 + Run % 2; ++Kill) {
      const int KillAfterMs = 20 + (int)(R() % std::max(1, WholeMs));
      RunProgram(Cli, KilledArgs, Env, KillAfterMs);
      const int64_t Stored = Check(When + ", killed after " + std::to_string(KillAfterMs) + " ms");
      EXPECT_LE(Stored, Count);
      Partial += Stored > 0 && Stored < Count;
      // Keep the kills inside the run as the machine's load changes its length.
      if (Stored == Count) WholeMs = std::max(50, KillAfterMs * 4 / 5);
      if (Stored == 0) WholeMs = WholeMs * 5 / 4;
    }
    const TRunResult Last = RunProgram(Cli, {"sync", Db}, Env, 100000);
    EXPECT_EQ(Last.ExitCode, 0) << When << Last.Out << Last.Err;
    EXPECT_EQ(Check(When + ", after the next run"), Count);
  }
  EXPECT_GE(Partial, 3) << "the kills should fall inside the runs (a whole run took " << WholeMs << " ms)";
}
