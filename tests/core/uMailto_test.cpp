// The mailto: parser, the hand-off queue and the single-instance lock, within one process.
#include "uMailto.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>

#include "TestSupport.h"
#include "platform/sys/Folders.h"

namespace {

// The case table fills this by position, so the order of the fields matters to it.
struct TFields {
  std::string To, Cc, Bcc, Subject, Body;
};

TFields Parse(const std::string& URL) {
  TFields F;
  // ParseMailto returns its parts through five separate strings; gathered in one value they can be
  // set against an expected one. A part the link does not mention compares as empty.
  ParseMailto(URL, F.To, F.Cc, F.Bcc, F.Subject, F.Body);
  return F;
}

// Every test starts with an empty queue in the private folder.
void ClearQueue() {
  unlink(QueueFile().c_str());
  // The reader moves a batch through this second file, so a leftover from an earlier test has to
  // go too. A missing file only makes unlink fail, which does no harm here.
  unlink((QueueFile() + ".work").c_str());
}

std::vector<std::string> TakeAll(bool& WantShow) {
  std::vector<std::string> L;
  // The return value is dropped because the list and the flag already tell the caller what was
  // there.
  TakeQueuedMailto(L, WantShow);
  return L;
}

}  // namespace

TEST(Mailto, IsMailtoParam) {
  struct {
    const char* Arg;
    bool Want;
  } Cases[] = {{"mailto:a@b.c", true},    {"MAILTO:a@b.c", true}, {"  mailto:", true}, {"\"mailto:a@b.c\"", true},
               {"mailto", false},         {"mail:a@b.c", false},  {"/restart", false}, {"", false},
               {"x mailto:a@b.c", false}, {"\"\"mailto:a", false}};
  // Blanks in front, one opening quote and any letter case are accepted, but the colon is
  // required. Two quotes in front, or a word before the scheme, make it an ordinary argument.
  for (const auto& C : Cases) EXPECT_EQ(IsMailtoParam(C.Arg), C.Want) << C.Arg;
}

TEST(Mailto, PctDecode) {
  struct {
    const char* In;
    const char* Want;
  } Cases[] = {
      {"Hi%20there", "Hi there"}, {"a+b", "a+b"}, {"%41%4a%4A", "AJJ"},     {"100%", "100%"},      {"%4", "%4"},
      {"%zz1", "%zz1"},           {"%%41", "%A"}, {"%C3%A9t%C3%A9", "été"}, {"%F0%9F%98%80", "😀"}, {"", ""},
      {"%0D%0A", "\r\n"},         {"%2", "%2"}};
  // An escape without two hex digits is copied as it stands: in "%%41" the first % stays and %41
  // becomes A, giving "%A". A plus sign stays a plus and does not become a blank as it would in a
  // web form.
  for (const auto& C : Cases) EXPECT_EQ(PctDecode(C.In), C.Want) << C.In;
  // This byte alone is not valid UTF-8, so decoding neither checks nor repairs the text.
  EXPECT_EQ(PctDecode("%FF"), std::string(1, '\xFF')) << "bytes pass through";
}

TEST(Mailto, ParseRealWorldLinks) {
  struct {
    const char* URL;
    TFields Want;
  } Cases[] = {
      {"mailto:a@x.org", {"a@x.org", "", "", "", ""}},
      {"MailTo:a@x.org,b@x.org", {"a@x.org,b@x.org", "", "", "", ""}},
      {"mailto:A@x.org?cc=B@x.org&cc=C@x.org&subject=Hi%20there&body=line1%0D%0Aline2",
       {"A@x.org", "B@x.org, C@x.org", "", "Hi there", "line1\r\nline2"}},
      {"mailto:?to=a@x.org", {"a@x.org", "", "", "", ""}},
      {"mailto:a@x.org?to=b@x.org&bcc=c@x.org&BCC=d@x.org", {"a@x.org, b@x.org", "", "c@x.org, d@x.org", "", ""}},
      {"\"mailto:a@x.org?subject=Quoted\"", {"a@x.org", "", "", "Quoted", ""}},
      {"  mailto:%20a%40x.org%20  ", {"a@x.org", "", "", "", ""}},
      {"mailto:a@x.org?subject=one+two%20three", {"a@x.org", "", "", "one+two three", ""}},
      {"mailto:a@x.org?subject=Caf%C3%A9%20%E2%82%AC", {"a@x.org", "", "", "Café €", ""}},
      {"mailto:a@x.org?subject=50%&body=%zz%4", {"a@x.org", "", "", "50%", "%zz%4"}},
      {"mailto:a@x.org?subject=first&subject=second", {"a@x.org", "", "", "second", ""}},
      {"mailto:a@x.org?body=a%0Ab%0Dc%0D%0Ad", {"a@x.org", "", "", "", "a\r\nb\r\nc\r\nd"}},
      {"mailto:a@x.org?nokey&=x& Subject =Trimmed%20key&&", {"a@x.org", "", "", "Trimmed key", ""}},
      {"mailto:a@x.org?%73ubject=encoded%20key", {"a@x.org", "", "", "", ""}},  // keys are not decoded
      {"mailto:a@x.org?subject=a=b", {"a@x.org", "", "", "a=b", ""}},
      {"a@x.org?subject=no%20scheme", {"a@x.org", "", "", "no scheme", ""}},
      {"mailto:", {"", "", "", "", ""}},
      {"mailto:a@x.org?cc=%20&to=", {"a@x.org", "", "", "", ""}},
  };
  for (const auto& C : Cases) {
    // Repeated to, cc and bcc values are joined with a comma and a blank, and blank ones add
    // nothing; of several subjects the last wins. Each pair splits at its first equals sign, so
    // "subject=a=b" gives "a=b". In the body a single CR or LF becomes CR LF.
    const TFields F = Parse(C.URL);
    EXPECT_EQ(F.To, C.Want.To) << C.URL;
    EXPECT_EQ(F.Cc, C.Want.Cc) << C.URL;
    EXPECT_EQ(F.Bcc, C.Want.Bcc) << C.URL;
    EXPECT_EQ(F.Subject, C.Want.Subject) << C.URL;
    EXPECT_EQ(F.Body, C.Want.Body) << C.URL;
  }
}

// A link from a web page must not add header lines or pick files to send.
TEST(Mailto, HostileLinksCannotInjectHeadersOrAttachFiles) {
  const TFields F = Parse(
      "mailto:a@x.org%0D%0ABcc:%20spy@evil.example?subject=Hi%0D%0ABcc:%20spy@evil.example"
      "&cc=b@x.org%0ABcc:c@evil.example&attach=/etc/passwd&attachment=file:///home/u/.ssh/id_rsa"
      "&body=ok%00%1B[31m%09tab%0D%0Anext");
  for (const std::string* H : {&F.To, &F.Cc, &F.Bcc, &F.Subject})
    for (char C : *H) EXPECT_FALSE((unsigned char)C < 0x20 || C == 0x7F) << "control character in [" << *H << "]";
  // The encoded CR LF pair turned into one blank, so the text after it stays part of the subject
  // and no new header begins.
  EXPECT_EQ(F.Subject, "Hi Bcc: spy@evil.example");
  EXPECT_EQ(F.To, "a@x.org Bcc: spy@evil.example");
  // The text "Bcc:" within another field must not fill this one.
  EXPECT_EQ(F.Bcc, "");
  // NUL and ESC are dropped and what followed ESC stays as plain text; the tab is kept.
  EXPECT_EQ(F.Body, "ok[31m\ttab\r\nnext");
  EXPECT_EQ(F.Body.find("passwd"), std::string::npos);
}

TEST(MailtoQueue, LinesComeOutInOrderWithTheShowRequest) {
  ClearQueue();
  EXPECT_FALSE(HasQueuedMailto());
  // The flag and the list start with wrong values on purpose: the call has to reset both even when
  // it finds nothing.
  bool WantShow = true;
  std::vector<std::string> L{"stale"};
  EXPECT_FALSE(TakeQueuedMailto(L, WantShow));
  EXPECT_TRUE(L.empty());
  EXPECT_FALSE(WantShow);

  // The blanks and the quotes around the link are gone in the file content checked below.
  ASSERT_TRUE(QueueMailto("  \"mailto:a@x.org?subject=One\"  "));
  ASSERT_TRUE(QueueShowRequest());
  ASSERT_TRUE(QueueMailto("mailto:b@x.org"));
  EXPECT_TRUE(HasQueuedMailto());
  // One entry per line, each ended by CR LF. The request to show the window is a line of its own
  // between the links.
  EXPECT_EQ(ReadFile(QueueFile()), "mailto:a@x.org?subject=One\r\ntovanmailpro:show\r\nmailto:b@x.org\r\n");
  struct stat St {};
  ASSERT_EQ(stat(QueueFile().c_str(), &St), 0);
  // Only the owner may read or write the queue, as links can hold addresses and text. The mask
  // removes the file type bits.
  EXPECT_EQ(St.st_mode & 0777, 0600u);

  L = TakeAll(WantShow);
  EXPECT_TRUE(WantShow);
  // The show line only sets the flag and does not appear among the links.
  EXPECT_EQ(L, (std::vector<std::string>{"mailto:a@x.org?subject=One", "mailto:b@x.org"}));
  EXPECT_FALSE(HasQueuedMailto());
  EXPECT_FALSE(FileExists(QueueFile() + ".work"));
}

TEST(MailtoQueue, ForeignLinesAreSkippedAndALeftOverWorkFileIsReplaced) {
  ClearQueue();
  // Stands for a batch that was cut short. Its link must not turn up in the result below.
  WriteFile(QueueFile() + ".work", "mailto:old@x.org\r\n");
  // The lines cover what the reader has to cope with: foreign text, the show line in capitals with
  // blanks around it, an empty line, and a last link without a line end.
  WriteFile(QueueFile(), "garbage\r\n  TOVANMAILPRO:SHOW  \r\nhttp://x.org\r\n\r\nmailto:c@x.org");
  bool WantShow = false;
  const auto L = TakeAll(WantShow);
  EXPECT_TRUE(WantShow);
  EXPECT_EQ(L, std::vector<std::string>{"mailto:c@x.org"});
  EXPECT_FALSE(FileExists(QueueFile() + ".work"));
}

TEST(MailtoQueue, ALinkWithLineBreaksStaysOneEntry) {
  ClearQueue();
  ASSERT_TRUE(QueueMailto("mailto:a@x.org?body=x\nmailto:evil@x.org\rtovanmailpro:show"));
  bool WantShow = false;
  const auto L = TakeAll(WantShow);
  EXPECT_FALSE(WantShow);
  ASSERT_EQ(L.size(), 1u);
  // LF and CR were written as %0A and %0D, so the queue holds a single line. Left raw, the text
  // after them would be read as a second link and a show request.
  EXPECT_EQ(L[0], "mailto:a@x.org?body=x%0Amailto:evil@x.org%0Dtovanmailpro:show");
}

TEST(MailtoQueue, AQueueThatIsALinkIsRefusedAndItsTargetLeftAlone) {
  ClearQueue();
  TTempDir Elsewhere;
  const std::string Target = Elsewhere.File("target.txt");
  WriteFile(Target, "mailto:planted@x.org\r\n");
  // A symbolic link in the place of the queue; the reader must not read through it, or the
  // target's line would come out as a queued link.
  ASSERT_EQ(symlink(Target.c_str(), QueueFile().c_str()), 0);
  bool WantShow = false;
  const auto L = TakeAll(WantShow);
  EXPECT_TRUE(L.empty());
  EXPECT_FALSE(HasQueuedMailto()) << "the link is removed so it does not block later hand-offs";
  EXPECT_EQ(ReadFile(Target), "mailto:planted@x.org\r\n");

  // A writer does not follow a planted link either.
  ASSERT_EQ(symlink(Target.c_str(), QueueFile().c_str()), 0);
  // Succeeds although a link is in the way: the link gives way to a new regular file, and the
  // target keeps its content.
  ASSERT_TRUE(QueueMailto("mailto:mine@x.org"));
  EXPECT_EQ(ReadFile(Target), "mailto:planted@x.org\r\n");
  struct stat St {};
  // lstat looks at the entry itself; stat would follow a link and report its target as a regular
  // file.
  ASSERT_EQ(lstat(QueueFile().c_str(), &St), 0);
  EXPECT_TRUE(S_ISREG(St.st_mode));
  EXPECT_EQ(TakeAll(WantShow), std::vector<std::string>{"mailto:mine@x.org"});
}

TEST(MailtoQueue, AQueueOfAnotherUserIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to make a file of another user";
  ClearQueue();
  WriteFile(QueueFile(), "mailto:other@x.org\r\n");
  // Only root may give a file away, hence the skip above for other users.
  ASSERT_EQ(chown(QueueFile().c_str(), 65534, 65534), 0);
  bool WantShow = false;
  EXPECT_TRUE(TakeAll(WantShow).empty());
  EXPECT_FALSE(HasQueuedMailto());
}

// Writers append while the reader takes batches: every line arrives exactly once.
TEST(MailtoQueue, NoLineIsLostOrReadTwiceWhileWritersAppend) {
  ClearQueue();
  constexpr int Writers = 4, PerWriter = 60;
  std::atomic<int> Failed{0};
  std::vector<std::thread> Threads;
  for (int W = 0; W < Writers; ++W)
    Threads.emplace_back([W, &Failed] {
      for (int I = 0; I < PerWriter; ++I)
        if (!QueueMailto("mailto:w" + std::to_string(W) + "-" + std::to_string(I) + "@x.org")) ++Failed;
    });
  // A multiset keeps repeats, so a line that was read twice shows up in the counts.
  std::multiset<std::string> Got;
  // A lost line would keep the count below 4 x 60 = 240 for good; the deadline turns that into a
  // failure instead of a hang.
  const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while ((int)Got.size() < Writers * PerWriter && std::chrono::steady_clock::now() < Deadline) {
    bool WantShow = false;
    for (const auto& L : TakeAll(WantShow)) Got.insert(L);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Joined before the last take, so that one also collects lines written after the loop ended.
  for (auto& T : Threads) T.join();
  bool WantShow = false;
  for (const auto& L : TakeAll(WantShow)) Got.insert(L);
  EXPECT_EQ(Failed.load(), 0);
  // The right total together with a count of one for each expected line leaves no room for a lost,
  // repeated or damaged entry.
  ASSERT_EQ(Got.size(), (size_t)(Writers * PerWriter));
  for (int W = 0; W < Writers; ++W)
    for (int I = 0; I < PerWriter; ++I)
      EXPECT_EQ(Got.count("mailto:w" + std::to_string(W) + "-" + std::to_string(I) + "@x.org"), 1u);
}

// The lock is an flock, so another open of the file stands in for another copy of the program.
TEST(SingleInstance, WaitsForTheHolderAndThenKeepsTheLock) {
  const std::string LockPath = RuntimeDir() + "TovanMailPro_Running.lock";
  const int Other = open(LockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(Other, 0);
  // The lock belongs to this open of the file and not to the process, which is why it can stand in
  // the way of AcquireSingleInstance below.
  ASSERT_EQ(flock(Other, LOCK_EX | LOCK_NB), 0);

  // A wait of 0 means a single try without waiting.
  EXPECT_FALSE(AcquireSingleInstance(0));
  const auto Start = std::chrono::steady_clock::now();
  EXPECT_FALSE(AcquireSingleInstance(600));
  // Giving up early would be wrong as well: the full 600 ms have to pass. The clock was read
  // before the call and never runs backwards.
  EXPECT_GE(std::chrono::steady_clock::now() - Start, std::chrono::milliseconds(600));

  // A holder that ends while we wait: the restart case.
  std::thread Ends([Other] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Closing the only descriptor of this open releases the lock, as the end of a process would.
    close(Other);
  });
  // The holder lets go after about 300 ms; the generous limit leaves room for a slow machine.
  EXPECT_TRUE(AcquireSingleInstance(10000));
  Ends.join();
  EXPECT_TRUE(AcquireSingleInstance(0)) << "held already";

  // Opened without O_CREAT, so the file must still be there. A fresh open that cannot get the lock
  // proves that it is held, which the return value alone would not.
  const int Later = open(LockPath.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(Later, 0);
  EXPECT_NE(flock(Later, LOCK_EX | LOCK_NB), 0) << "this process now holds the lock";
  close(Later);
  struct stat St {};
  ASSERT_EQ(stat(LockPath.c_str(), &St), 0);
  EXPECT_EQ(St.st_mode & 0777, 0600u);
}

TEST(SingleInstance, APlantedLinkIsNotFollowed) {
  TTempDir Elsewhere;
  const std::string Target = Elsewhere.File("precious");
  WriteFile(Target, "keep");
  const std::string LockPath = RuntimeDir() + "TovanMailPro_Running.lock";
  const int Probe = open(LockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  // The probe takes the lock only to learn whether it is free and gives it back by closing. The
  // test above leaves the lock with this process, and then the case here cannot be set up.
  const bool Free = Probe >= 0 && flock(Probe, LOCK_EX | LOCK_NB) == 0;
  if (Probe >= 0) close(Probe);
  if (!Free) GTEST_SKIP() << "an earlier test of this run holds the lock";
  // symlink fails when the name exists, so the file the probe may just have created goes first.
  unlink(LockPath.c_str());
  ASSERT_EQ(symlink(Target.c_str(), LockPath.c_str()), 0);
  EXPECT_TRUE(AcquireSingleInstance(0));
  struct stat St {};
  ASSERT_EQ(lstat(LockPath.c_str(), &St), 0);
  // The link was replaced by a real lock file, and the file it pointed to is unchanged.
  EXPECT_TRUE(S_ISREG(St.st_mode));
  EXPECT_EQ(ReadFile(Target), "keep");
}
