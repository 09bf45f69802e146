// Tests of reading Outlook data files: the corpus files against what they hold (and against
// readpst/lspst where pst-utils is installed), and damaged copies, which must fail cleanly.
#include <gtest/gtest.h>
#include <libpst/libpst.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <cstring>
#include <set>
#include <tuple>

#include "TestSupport.h"
#include "platform/pst/OutlookSource.h"
#include "platform/pst/PstProps.h"
#include "uTypes.h"

namespace fs = std::filesystem;

namespace {

std::string Pst(const std::string& Name) { return CorpusDir() + "/pst/" + Name + ".pst"; }

// Everything one read of a data file yields, flattened so that tests can search items without
// walking folders. An empty Error means that opening, the folder tree and every folder's items
// went through.
struct TRead {
  std::string Error;
  TOutlookFolder Root;
  std::vector<std::pair<std::string, TOutlookItem>> Items;  // folder name, item
  // Items the store handed over as not readable. They are counted here and never enter Items, so
  // Items can be shorter than the folders' own counts.
  int Unreadable = 0;
};

void Collect(IOutlookStore& S, const TOutlookFolder& F, TRead& R) {
  std::string Error;
  if (!S.ReadItems(F.EntryID,
                   [&](const TOutlookItem& I, bool Readable) {
                     if (Readable) R.Items.push_back({F.Name, I});
                     else ++R.Unreadable;
                     return true;
                   },
                   Error) &&
      R.Error.empty())
    R.Error = Error;
  for (const auto& Sub : F.Folders) Collect(S, Sub, R);
}

// Opens the file, fetches the folder tree and collects the items, stopping at the first step that
// cannot go on. The result holds its own copies of the items, as the store is gone when this
// returns.
TRead ReadAll(const std::string& Path) {
  TRead R;
  auto S = OpenOutlookDataFile(Path, R.Error);
  if (!S) return R;
  if (!S->RootFolder(R.Root, R.Error)) return R;
  Collect(*S, R.Root, R);
  return R;
}

// Gives the first item in walk order whose subject matches exactly, or null. The pointer leads
// into R.Items, so R must be a named object that outlives it.
const TOutlookItem* Find(const TRead& R, const std::string& Subject) {
  for (const auto& [Folder, I] : R.Items)
    if (I.Subject == Subject) return &I;
  return nullptr;
}

// The subjects lspst lists as "Email" in a file.
std::multiset<std::string> LspstSubjects(const std::string& Path) {
  // A multiset, so that two messages with the same subject must also be listed twice.
  std::multiset<std::string> S;
  const TRunResult Run = RunProgram("/usr/bin/lspst", {Path});
  size_t Pos = 0;
  while (Pos < Run.Out.size()) {
    size_t End = Run.Out.find('\n', Pos);
    // The last line may lack its line break. End then becomes the output's length and Pos goes one
    // past it, which ends the loop.
    if (End == std::string::npos) End = Run.Out.size();
    const std::string Line = Run.Out.substr(Pos, End - Pos);
    Pos = End + 1;
    const size_t At = Line.find("Subject: ");
    // The line has to begin with "Email", and 9 is the length of "Subject: ", so what is kept is
    // the subject up to the end of the line.
    if (Line.rfind("Email", 0) == 0 && At != std::string::npos) S.insert(Line.substr(At + 9));
  }
  return S;
}

// The attachment names readpst writes out of a file (its "N-name" files, without the RTF bodies).
std::multiset<std::string> ReadpstAttachments(const std::string& Path, const std::string& Into) {
  fs::create_directories(Into);
  RunProgram("/usr/bin/readpst", {"-S", "-D", "-q", "-o", Into, Path});
  std::multiset<std::string> Names;
  for (const auto& E : fs::recursive_directory_iterator(Into)) {
    const std::string N = E.path().filename().string();
    const size_t Dash = N.find('-');
    // Cuts at the first dash: "1-a-b.txt" gives "a-b.txt". A directory, a name without a dash such
    // as "12", and "1-rtf-body.rtf" add nothing.
    if (E.is_regular_file() && Dash != std::string::npos && N != std::to_string(std::atoi(N.c_str())) &&
        N.substr(Dash + 1) != "rtf-body.rtf")
      Names.insert(N.substr(Dash + 1));
  }
  return Names;
}

TEST(PstCorpus, EveryFileReadsAsReadpstAndLspstReadIt) {
  TOVAN_NEED_CORPUS();
  const bool Tools = fs::exists("/usr/bin/lspst") && fs::exists("/usr/bin/readpst");
  TTempDir Dir;
  for (const char* Name : {"attachAndInline", "msgInMsg", "200_recipients", "dist-list"}) {
    SCOPED_TRACE(Name);
    const TRead R = ReadAll(Pst(Name));
    ASSERT_EQ(R.Error, "");
    EXPECT_EQ(R.Unreadable, 0);
    std::multiset<std::string> Subjects, Attachments;
    // Counts only mail, which is what lspst lists as "Email". The prefix test also lets in
    // subclasses of IPM.Note, while contacts and distribution lists stay out.
    for (const auto& [Folder, I] : R.Items)
      if (I.MessageClass.rfind("IPM.Note", 0) == 0) {
        Subjects.insert(I.Subject);
        for (const auto& A : I.Attachments)
          if (!A.Embedded) Attachments.insert(A.FileName);
      }
    if (!Tools) continue;  // pst-utils is not installed: the checks below still hold
    EXPECT_EQ(Subjects, LspstSubjects(Pst(Name)));
    // Each corpus file gets an output folder of its own. The names are gathered recursively, so a
    // shared folder would add the previous file's attachments to this one's.
    EXPECT_EQ(Attachments, ReadpstAttachments(Pst(Name), Dir.File(Name)));
  }
  // The skip stands after the loop so that the checks for errors and unreadable items have run on
  // all four files even without the tools.
  if (!Tools) GTEST_SKIP() << "pst-utils (readpst, lspst) is not installed: not compared with them";
}

TEST(PstCorpus, InlineImageAndAttachmentKeepTheirContentIdsAndBytes) {
  TOVAN_NEED_CORPUS();
  const TRead R = ReadAll(Pst("attachAndInline"));
  const TOutlookItem* I = Find(R, "Attach and inline");
  ASSERT_TRUE(I);
  EXPECT_EQ(R.Root.Name, "attachAndInline");
  EXPECT_EQ(I->MessageClass, "IPM.Note");
  ASSERT_EQ(I->Attachments.size(), 2u);
  std::map<std::string, const TOutlookAttachment*> ByName;
  for (const auto& A : I->Attachments) ByName[A.FileName] = &A;
  // Both names must be present before the lookups below, since operator[] would add a null pointer
  // for a missing one and the test would dereference it.
  ASSERT_TRUE(ByName.count("image001.png") && ByName.count("attach.png"));
  EXPECT_EQ(ByName["image001.png"]->ContentID, "image001.png@01D78380.EF6DC500");
  EXPECT_EQ(ByName["image001.png"]->Data.size(), 809u);
  EXPECT_EQ(ByName["attach.png"]->ContentID, "");
  EXPECT_EQ(ByName["attach.png"]->Data.size(), 1558u);
  // A PNG file starts with the byte 0x89 followed by these three letters, so the comparison begins
  // at offset 1.
  EXPECT_EQ(ByName["attach.png"]->Data.substr(1, 3), "PNG");
  // The body is stored only as RTF made from HTML: the HTML comes back out of it.
  EXPECT_NE(I->HTMLBody.find("src=\"cid:image001.png@01D78380.EF6DC500\""), std::string::npos);
  EXPECT_NE(I->HTMLBody.find("</html>"), std::string::npos);
  EXPECT_EQ(I->Recipients.size(), 1u);
  // A loose bound that a time left at 0 would fail. The delivery time of this same message is
  // checked to the second or so in a later test.
  EXPECT_GT(I->ReceivedTime, 40000);
}

TEST(PstCorpus, MessageInsideAMessageAndTwoHundredRecipients) {
  TOVAN_NEED_CORPUS();
  const TRead M = ReadAll(Pst("msgInMsg"));
  const TOutlookItem* I = Find(M, "I have attachments!");
  ASSERT_TRUE(I);
  ASSERT_EQ(I->Attachments.size(), 2u);
  const TOutlookAttachment* Inner = nullptr;
  // Looks for the attachment that carries a message instead of relying on the order in which the
  // two are stored.
  for (const auto& A : I->Attachments)
    if (A.Embedded) Inner = &A;
  ASSERT_TRUE(Inner);
  EXPECT_EQ(Inner->Embedded->Subject, "Microsoft Outlook テスト メッセージ");
  EXPECT_EQ(Inner->Embedded->SenderSmtpAddress, "xmailuser@xmailserver.test");
  EXPECT_NE(Inner->Embedded->Body.find("Microsoft Outlook"), std::string::npos);

  const TRead R = ReadAll(Pst("200_recipients"));
  const TOutlookItem* Many = Find(R, "200 recipients");
  ASSERT_TRUE(Many);
  ASSERT_EQ(Many->Recipients.size(), 200u);
  // Checks order as well as content: index 0 must be xmailuser1 and index 199 xmailuser200.
  for (size_t K = 0; K < 200; ++K) {
    EXPECT_EQ(Many->Recipients[K].Type, 1);
    EXPECT_EQ(Many->Recipients[K].Address, "xmailuser" + std::to_string(K + 1) + "@xmailserver.test");
  }
}

// As pffexport (pff-tools) shows the same items: delivery time in UTC, the read flag, importance.
TEST(PstCorpus, DeliveryTimeReadStateAndImportance) {
  TOVAN_NEED_CORPUS();
  struct { const char* File; const char* Subject; int64_t DeliveredUnix; int32_t UnRead; } Cases[] = {
      {"200_recipients", "200 recipients", 1637627049, 1},     // Nov 23, 2021 00:24:09 UTC, unread
      {"attachAndInline", "Attach and inline", 1627424390, 0},  // Jul 27, 2021 22:19:50 UTC, read
      {"msgInMsg", "I have attachments!", 1599733088, 0},       // Sep 10, 2020 10:18:08 UTC, read
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.File);
    const TRead R = ReadAll(Pst(C.File));
    const TOutlookItem* I = Find(R, C.Subject);
    ASSERT_TRUE(I);
    // Times are counted in days, so 1.5 / 86400 allows one and a half seconds, enough for rounding
    // in the fraction of a day.
    EXPECT_NEAR(I->ReceivedTime, UnixToDateTime(C.DeliveredUnix), 1.5 / 86400);
    EXPECT_EQ(I->UnRead, C.UnRead);
    EXPECT_EQ(I->Importance, 1);
    // For attachAndInline the message block holds no flag status property at all, as the last test
    // of this file shows, so 0 is also what an absent property reads as.
    EXPECT_EQ(I->FlagStatus, 0);
  }
}

TEST(PstCorpus, CalendarAndContactFoldersAreNoMailFolders) {
  TOVAN_NEED_CORPUS();
  const TRead R = ReadAll(Pst("dist-list"));
  std::map<std::string, int32_t> Types;
  // A std::function because the lambda has to call itself by name. It captures by reference, so
  // Types has to be declared before it.
  std::function<void(const TOutlookFolder&)> Walk = [&](const TOutlookFolder& F) {
    Types[F.Name] = F.DefaultItemType;
    for (const auto& S : F.Folders) Walk(S);
  };
  Walk(R.Root);
  EXPECT_EQ(Types["Calendar"], oitAppointment);
  EXPECT_EQ(Types["Contacts"], oitContact);
  EXPECT_EQ(Types["Inbox"], oitMail);
}

TEST(PstCorpus, ItemIdsNameTheirFile) {
  TOVAN_NEED_CORPUS();
  TTempDir Dir;
  // The copy has the same bytes, so a differing EntryID cannot come from the contents. Reading the
  // original twice must give equal ids, which rules out ids made up afresh on each read.
  fs::copy_file(Pst("msgInMsg"), Dir.File("copy.pst"));
  const TRead A = ReadAll(Pst("msgInMsg")), Again = ReadAll(Pst("msgInMsg")), Copy = ReadAll(Dir.File("copy.pst"));
  ASSERT_FALSE(A.Items.empty());
  ASSERT_EQ(A.Items.size(), Copy.Items.size());
  EXPECT_EQ(A.Items[0].second.EntryID, Again.Items[0].second.EntryID);
  EXPECT_NE(A.Items[0].second.EntryID, Copy.Items[0].second.EntryID);
}

TEST(PstDamage, TruncatedCopiesFailWithAReasonOrLoseNothingSilently) {
  TOVAN_NEED_CORPUS();
  TTempDir Dir;
  const std::string Whole = ReadFile(Pst("attachAndInline"));
  // The cuts run from an empty file to one that lacks just its last byte, so some fall before the
  // store can be opened at all and others leave it open but incomplete.
  for (size_t Len : {size_t(0), size_t(100), size_t(600), size_t(20000), size_t(60000), Whole.size() / 2,
                     Whole.size() - 1}) {
    SCOPED_TRACE(Len);
    WriteFile(Dir.File("cut.pst"), Whole.substr(0, Len));
    std::string Error;
    auto S = OpenOutlookDataFile(Dir.File("cut.pst"), Error);
    if (!S) {
      EXPECT_NE(Error, "");
      continue;
    }
    // S only settled whether the cut file opens. ReadAll opens it again to gather the tree and the
    // items.
    const TRead R = ReadAll(Dir.File("cut.pst"));
    // Either the message came through, or the folder that counts it shows it is missing.
    int32_t Counted = 0;
    // Adds up what the folders claim to hold. If the inbox still counts 1 but no item could be
    // read, Counted is 1 against 0 items, and the loss is visible to the caller.
    std::function<void(const TOutlookFolder&)> Sum = [&](const TOutlookFolder& F) {
      Counted += F.ItemCount;
      for (const auto& Sub : F.Folders) Sum(Sub);
    };
    Sum(R.Root);
    // One of three outcomes is enough: the message is there, the folders count more than was read,
    // or an error was reported. A cut file that reads as complete without the message fails.
    EXPECT_TRUE(Find(R, "Attach and inline") || Counted > int32_t(R.Items.size()) || !R.Error.empty());
  }
}

TEST(PstDamage, CorruptedCopiesNeverTakeTheReaderDown) {
  TOVAN_NEED_CORPUS();
  TTempDir Dir;
  std::mt19937 Rng(7);  // fixed: the same copies every run; libpst crashes on several of them
  int Failed = 0;
  for (const char* Name : {"attachAndInline", "msgInMsg", "200_recipients", "dist-list"}) {
    const std::string Whole = ReadFile(Pst(Name));
    for (int Round = 0; Round < 25; ++Round) {
      // Each round damages a fresh copy, so damage does not add up from round to round.
      std::string D = Whole;
      const int Flips = 1 << (Round % 4 * 2);  // 1, 4, 16, 64 bytes
      // Since C++17 the value on the right is drawn before the position on the left, which keeps
      // the sequence of copies repeatable. Positions can repeat and a new byte can equal the old
      // one, so Flips is an upper bound.
      for (int K = 0; K < Flips; ++K) D[Rng() % D.size()] = char(Rng() & 0xFF);
      WriteFile(Dir.File("bad.pst"), D);
      // Nothing is asked of the contents. The check is that ReadAll returns for each of the 100
      // copies, with or without an error.
      const TRead R = ReadAll(Dir.File("bad.pst"));
      if (!R.Error.empty()) ++Failed;
    }
  }
  EXPECT_GT(Failed, 0) << "some copies are damaged beyond reading, and say so";
}

// A property context of one block: the heap header, the B-tree header (item 1) and its leaf
// records (item 2), then the page map.
std::string PropertyBlock(const std::vector<std::tuple<uint16_t, uint16_t, uint32_t>>& Props, uint8_t Levels = 0) {
  auto Put16 = [](std::string& S, uint16_t V) { S.append(reinterpret_cast<const char*>(&V), 2); };
  auto Put32 = [](std::string& S, uint32_t V) { S.append(reinterpret_cast<const char*>(&V), 4); };
  // The header: offset of the page map in bytes 0 and 1, filled in at the end, two signature
  // bytes, the id of the root item in bytes 4 to 7, and four bytes left at zero.
  std::string B(12, '\0');
  B[2] = char(0xEC);
  B[3] = char(0xBC);
  // A heap id carries the item's number from bit 5 upwards, so item 1 is 0x20 and item 2 is 0x40.
  const uint32_t Root = 1 << 5, Leaf = 2 << 5;
  std::memcpy(&B[4], &Root, 4);
  const uint16_t Item1 = uint16_t(B.size());
  // The B-tree header gives a key of 2 bytes and data of 6. That matches the records below: the id
  // is the key, and the type (2) and the value (4) are the data.
  B += char(0xB5);
  B += char(2);
  B += char(6);
  // With 0 levels the root leads straight to the leaf records. A higher number claims index pages
  // in between although the block still holds leaf records, which one of the malformed cases uses.
  B += char(Levels);
  Put32(B, Leaf);
  // Always 20: 12 bytes of header and 8 of B-tree header. Four properties of 8 bytes each then end
  // at 52.
  const uint16_t Item2 = uint16_t(B.size());
  for (const auto& [Id, Type, V] : Props) {
    Put16(B, Id);
    Put16(B, Type);
    Put32(B, V);
  }
  const uint16_t End = uint16_t(B.size());
  const uint16_t Map = uint16_t(B.size());
  // The map's place is known only once all records are written, so its offset is patched into the
  // header now.
  std::memcpy(&B[0], &Map, 2);
  Put16(B, 2);
  Put16(B, 0);
  // The map holds two items, none freed, and one offset more than items, because item K runs from
  // offset K to offset K + 1. With four properties these are 12, 20 and 52.
  for (uint16_t V : {Item1, Item2, End}) Put16(B, V);
  return B;
}

TEST(PstProps, IntegerPropertyOnlyFromAWellFormedBlock) {
  // The block is 62 bytes long with its map at 52. Cutting it to 55 leaves three bytes of the map,
  // and cutting it to 14 leaves the map offset pointing past the end. Property 0x3001 is of a
  // string type, so its 64 must not pass for an integer.
  const std::string Good = PropertyBlock({{0x0017, 3, 2}, {0x0E07, 3, 0x19}, {0x1090, 3, 2}, {0x3001, 0x1F, 64}});
  struct { const char* What; std::string Block; uint16_t Id; bool Found; int32_t Want; } Cases[] = {
      {"flag status", Good, 0x1090, true, 2},
      {"message flags", Good, 0x0E07, true, 0x19},
      {"absent", Good, 0x0E08, false, 0},
      {"not an integer", Good, 0x3001, false, 0},
      {"cut short", Good.substr(0, Good.size() - 7), 0x1090, false, 0},
      {"page map past the end", Good.substr(0, 14), 0x1090, false, 0},
      {"no property context", std::string(1, '\x05') + Good.substr(1, 1) + "\xEC\x7C" + Good.substr(4), 0x1090, false, 0},
      {"index levels point at leaf records", PropertyBlock({{0x0017, 3, 2}, {0x1090, 3, 2}}, 3), 0x1090, false, 0},
      {"empty", "", 0x1090, false, 0},
  };
  for (const auto& C : Cases) {
    int32_t V = 0;
    EXPECT_EQ(FindIntProperty(C.Block, C.Id, V), C.Found) << C.What;
    if (C.Found) EXPECT_EQ(V, C.Want) << C.What;
  }
}

// The same reader on a real message: what libpst and pffexport read there.
TEST(PstProps, RealMessageGivesItsFlagsImportanceAndSize) {
  TOVAN_NEED_CORPUS();
  pst_file F{};
  ASSERT_EQ(pst_open(&F, Pst("attachAndInline").c_str(), "utf-8"), 0);
  // The index has to be loaded before the walk, as it builds the tree that starts at d_head.
  ASSERT_EQ(pst_load_index(&F), 0);
  pst_desc_tree* Message = nullptr;
  std::function<void(pst_desc_tree*)> Walk = [&](pst_desc_tree* D) {
    for (; D && !Message; D = D->next) {
      // The low five bits of a node id are its type, and 0x04 is an ordinary message. A node
      // without desc is passed over because the block id is read through it below.
      if ((D->d_id & 0x1F) == 0x04 && D->desc) Message = D;
      Walk(D->child);
    }
  };
  Walk(F.d_head);
  ASSERT_TRUE(Message);
  char* Buf = nullptr;
  const size_t Len = pst_ff_getIDblock_dec(&F, Message->desc->i_id, &Buf);
  ASSERT_TRUE(Buf);
  // Copies the block, so that libpst's buffer can be freed and the file closed before the
  // properties are looked up.
  const std::string Block(Buf, Len);
  free(Buf);
  pst_close(&F);
  // Flags, Importance and Size start at values other than those expected, so a lookup that returns
  // true without storing anything fails.
  int32_t Flags = 0, Importance = -1, Size = 0, FlagStatus = 0;
  EXPECT_TRUE(FindIntProperty(Block, 0x0E07, Flags));
  // 0x19 is 0x01 + 0x08 + 0x10, in the order of the three states named here.
  EXPECT_EQ(Flags, 0x19);  // read, unsent, has attachments
  EXPECT_TRUE(FindIntProperty(Block, 0x0017, Importance));
  EXPECT_EQ(Importance, 1);
  EXPECT_TRUE(FindIntProperty(Block, 0x0E08, Size));
  EXPECT_EQ(Size, 21614);
  EXPECT_FALSE(FindIntProperty(Block, 0x1090, FlagStatus)) << "never flagged";
}

}  // namespace
