// uMailNet_Memory_test.cpp — what a hostile server's answer can make the clients allocate: every
// allocation of this program is counted, so a bound is checked in bytes rather than in time.
#include <gtest/gtest.h>
#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>

#include "uMailNet.h"

namespace {

std::atomic<size_t> LiveBytes{0}, PeakBytes{0}, LargestBlock{0};

// Counts from here: the peak and the largest block are measured from the bytes live now.
struct TAllocWatch {
  size_t Base;
  TAllocWatch() : Base(LiveBytes.load()) {
    PeakBytes = Base;
    LargestBlock = 0;
  }
  size_t PeakGrowth() const { return PeakBytes.load() - Base; }
};

std::shared_ptr<TBufferPeer> Attach(TMailClient& C, const std::string& Answer, size_t Chunk = 4096) {
  auto Peer = std::make_shared<TBufferPeer>(Answer, Chunk);
  C.Sock().UsePeer(Peer);
  C.Sock().Connect("", "");
  return Peer;
}

}  // namespace

void* operator new(size_t N) {
  void* P = std::malloc(N ? N : 1);
  if (!P) throw std::bad_alloc();
  const size_t Now = LiveBytes += malloc_usable_size(P);
  for (size_t Peak = PeakBytes; Now > Peak && !PeakBytes.compare_exchange_weak(Peak, Now);) {}
  for (size_t Big = LargestBlock; N > Big && !LargestBlock.compare_exchange_weak(Big, N);) {}
  return P;
}
void operator delete(void* P) noexcept {
  if (!P) return;
  LiveBytes -= malloc_usable_size(P);
  std::free(P);
}
void operator delete(void* P, size_t) noexcept { operator delete(P); }

TEST(HostileAnswerMemory, AnnouncedLiteralIsNotReservedBeforeItArrives) {
  TTovanImap Imap;
  // 16 bytes on the wire that announce 225 MB, then the connection ends.
  Attach(Imap, "* STATUS INBOX {225105577}\r\n");
  int64_t Msgs, UidNext, Unseen;
  TAllocWatch Watch;
  EXPECT_FALSE(Imap.FolderStatus("INBOX", Msgs, UidNext, Unseen));
  EXPECT_EQ(Imap.Sock().LastError(), seClosed);
  EXPECT_LT(LargestBlock.load(), 1u << 20);
}

TEST(HostileAnswerMemory, SearchAnswerIsBoundedByTheFolderSize) {
  TTovanImap Imap;
  std::string Answer = "* 3 EXISTS\r\n* OK [UIDVALIDITY 7] ok\r\nT0001 OK [READ-WRITE] selected\r\n* SEARCH";
  for (int I = 0; I < 2000000; ++I) Answer += " 1";
  Answer += "\r\nT0002 OK done\r\n";
  Attach(Imap, Answer, 64 * 1024);
  ASSERT_TRUE(Imap.SelectFolder("INBOX"));
  ASSERT_EQ(Imap.SelectedCount, 3);
  std::vector<std::string> Uids;
  TAllocWatch Watch;
  EXPECT_FALSE(Imap.UIDSearchAll(Uids));
  EXPECT_TRUE(Imap.Sock().LastError() == seLineTooLong || Imap.Sock().LastError() == seTooLarge)
      << Imap.Sock().LastErrorText();
  EXPECT_LT(Watch.PeakGrowth(), 1u << 20);
}

TEST(HostileAnswerMemory, SearchOfAFolderThatGrewMeanwhileStillReads) {
  TTovanImap Imap;
  Attach(Imap, "* 2 EXISTS\r\nT0001 OK selected\r\n* 4 EXISTS\r\n* SEARCH 5 6 7 8\r\nT0002 OK done\r\n");
  ASSERT_TRUE(Imap.SelectFolder("INBOX"));
  std::vector<std::string> Uids;
  ASSERT_TRUE(Imap.UIDSearchAll(Uids));
  EXPECT_TRUE(Imap.SearchComplete);
  EXPECT_EQ(Imap.SelectedCount, 4);
  EXPECT_EQ(Uids, (std::vector<std::string>{"5", "6", "7", "8"}));
}
