// Tests of the Outlook import on stores built in memory: folder scan and selection, the mapping of
// items to message records, and the import's bookkeeping (known items, damage, stop).
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "TestSupport.h"
#include "uDB.h"
#include "uImportOutlook.h"
#include "uMime.h"

namespace {

// Serves a folder tree and item lists from memory through the store interface. It can be copied as
// a plain value, which the import tests use to make a second file out of the first.
class TFakeStore : public IOutlookStore {
public:
  TOutlookFolder Root;
  std::map<std::string, std::vector<TOutlookItem>> Items;  // by folder EntryID
  // The default of -1 never matches, since the counter in ReadItems starts at 0.
  int FailAfter = -1;  // ReadItems fails after this many items (a damaged file)
  std::function<void()> OnItem;

  std::string DisplayName() const override { return Root.Name; }
  std::string FilePath() const override { return "/data/" + Root.Name + ".pst"; }
  bool RootFolder(TOutlookFolder& R, std::string&) override {
    R = Root;
    return true;
  }
  bool ReadItems(const std::string& Id, const TItemSink& Take, std::string& Error) override {
    int N = 0;
    // A folder id without a list gets an empty one here, so such a folder reads as having no items
    // and not as an error.
    for (const auto& I : Items[Id]) {
      // The test comes before the item is handed over. With FailAfter 1, item 0 is delivered and
      // the read breaks off at the second.
      if (N++ == FailAfter) {
        Error = "broken";
        return false;
      }
      // Runs before Take, so a stop raised here is already set when the importer receives this
      // item.
      if (OnItem) OnItem();
      // The flag tells the receiver whether the item could be read; an empty class plays the
      // unreadable one. When Take returns false the read ends early but still counts as
      // successful, because stopping is no damage.
      if (!Take(I, !I.MessageClass.empty())) return true;
    }
    return true;
  }
};

// Count is what the folder claims to hold and is not tied to the items in the store, so a test can
// let the two disagree.
TOutlookFolder Folder(const std::string& Id, const std::string& Name, int32_t Count, std::vector<TOutlookFolder> Sub = {},
                      int32_t Type = oitMail) {
  return {Id, Name, Type, Count, std::move(Sub)};
}

// The fixed received date lets the date cases below tell which source was used.
TOutlookItem Mail(const std::string& Id, const std::string& Subject) {
  TOutlookItem I;
  I.MessageClass = "IPM.Note";
  I.EntryID = Id;
  I.Subject = Subject;
  I.ReceivedTime = 45000.5;
  return I;
}

TEST(OutlookScan, PathsLinesAndWhichFoldersStartChecked) {
  TFakeStore S;
  // The blank name, the slash, the backslash and the deleted and junk folders in two languages
  // each exercise one rule. Agenda is not a mail folder, so it is left out together with its
  // child, although that child is of the mail type.
  S.Root = Folder("1", "Persoonlijk", 0,
                  {Folder("2", "Inbox/2024", 3, {Folder("3", "  ", 1)}), Folder("4", "Verwijderde items", 5),
                   Folder("5", "Deleted Items", 2), Folder("6", "Ongewenste e-mail", 1), Folder("7", "Junk", 1),
                   Folder("8", "Agenda", 4, {Folder("9", "Under calendar", 1)}, oitAppointment),
                   Folder("10", "Back\\slash", 2)});
  std::vector<TOutlookEntry> E;
  std::string Error;
  ASSERT_TRUE(ScanStore(S, 0, E, Error));
  // In Path a slash or backslash within a name becomes a dash, because the slash separates levels,
  // and a blank name becomes "Map". Line keeps the name as it is and indents by six spaces a
  // level, so the folder at level two starts after twelve.
  struct { const char* Path; const char* Line; bool Checked; } Want[] = {
      {"#outlook/Persoonlijk", "📁 Persoonlijk   (0)", false},
      {"#outlook/Persoonlijk/Inbox-2024", "      📁 Inbox/2024   (3)", true},
      {"#outlook/Persoonlijk/Inbox-2024/Map", "            📁      (1)", true},
      {"#outlook/Persoonlijk/Verwijderde items", "      📁 Verwijderde items   (5)", false},
      {"#outlook/Persoonlijk/Deleted Items", "      📁 Deleted Items   (2)", false},
      {"#outlook/Persoonlijk/Ongewenste e-mail", "      📁 Ongewenste e-mail   (1)", false},
      {"#outlook/Persoonlijk/Junk", "      📁 Junk   (1)", false},
      {"#outlook/Persoonlijk/Back-slash", "      📁 Back\\slash   (2)", true},
  };
  // Must stop the test on a mismatch, since the loop indexes Want by the position in E.
  ASSERT_EQ(E.size(), std::size(Want));
  for (size_t I = 0; I < E.size(); ++I) {
    EXPECT_EQ(E[I].Path, Want[I].Path);
    EXPECT_EQ(EntryLine(E[I]), Want[I].Line);
    EXPECT_EQ(E[I].Checked, Want[I].Checked) << E[I].Path;
  }
}

TEST(OutlookMapping, ItemFieldsBecomeTheMessageRecord) {
  // Change adjusts a basic item and Check looks at the record mapped from it, so a case states
  // only what differs from the basic item.
  struct TCase {
    const char* What;
    std::function<void(TOutlookItem&)> Change;
    std::function<void(const TMsgFull&)> Check;
  };
  // Passed to the mapping in place of the clock, so that the last date fallback has a known
  // result.
  const TDateTime Now = 46000.25;
  const TCase Cases[] = {
      {"importance high, normal, low, unknown",
       [](TOutlookItem& I) { I.Importance = 2; },
       [](const TMsgFull& M) {
         // The scales run in opposite directions: importance 2, 1 and 0 become priority 1, 3 and
         // 5. A value outside that range, such as 7, is treated as normal and gives 3.
         EXPECT_EQ(M.Summary.Priority, 1);
         EXPECT_EQ(PriorityFromImportance(0), 5);
         EXPECT_EQ(PriorityFromImportance(1), 3);
         EXPECT_EQ(PriorityFromImportance(7), 3);
       }},
      {"read, unread and unknown read state",
       [](TOutlookItem& I) { I.UnRead = 1; },
       [](const TMsgFull& M) { EXPECT_FALSE(M.Summary.IsRead); }},
      {"unknown read state counts as read", [](TOutlookItem& I) { I.UnRead = -1; },
       [](const TMsgFull& M) { EXPECT_TRUE(M.Summary.IsRead); }},
      {"flag status 2 flags", [](TOutlookItem& I) { I.FlagStatus = 2; },
       [](const TMsgFull& M) { EXPECT_TRUE(M.Summary.IsFlagged); }},
      {"flag status 1 (completed) does not", [](TOutlookItem& I) { I.FlagStatus = 1; },
       [](const TMsgFull& M) { EXPECT_FALSE(M.Summary.IsFlagged); }},
      {"received date first", [](TOutlookItem& I) { I.SentOn = 44000; },
       [](const TMsgFull& M) { EXPECT_DOUBLE_EQ(M.Summary.Date, 45000.5); }},
      {"then sent date",
       [](TOutlookItem& I) {
         // Zero means that there is no date. The order is received, then sent, then the time of
         // import.
         I.ReceivedTime = 0;
         I.SentOn = 44000;
       },
       [](const TMsgFull& M) { EXPECT_DOUBLE_EQ(M.Summary.Date, 44000); }},
      {"then now", [](TOutlookItem& I) { I.ReceivedTime = 0; },
       [&](const TMsgFull& M) { EXPECT_DOUBLE_EQ(M.Summary.Date, Now); }},
      {"exchange sender gets its SMTP address",
       [](TOutlookItem& I) {
         I.SenderName = "Jan";
         // An Exchange address is a directory path without @, useless for a reply, so the SMTP
         // address has to take its place in the record.
         I.SenderEmailAddress = "/O=ORG/CN=JAN";
         I.SenderEmailType = "EX";
         I.SenderSmtpAddress = "jan@example.org";
       },
       [](const TMsgFull& M) {
         EXPECT_EQ(M.Summary.FromName, "Jan");
         EXPECT_EQ(M.Summary.FromAddr, "jan@example.org");
       }},
      {"recipients by type, with the fallbacks for addresses without @",
       [](TOutlookItem& I) {
         // Types 1, 2 and 3 go to the To, Cc and Bcc lists. Bob's address has no @, so his SMTP
         // address is used; Cas has neither, so only the name remains. For the last one name and
         // address are equal, and the address is written just once.
         I.Recipients = {{1, "Ann", "ann@example.org", ""}, {1, "Bob", "/O=ORG/CN=BOB", "bob@example.org"},
                         {2, "Cas", "", ""}, {3, "dirk@example.org", "dirk@example.org", ""}};
       },
       [](const TMsgFull& M) {
         EXPECT_EQ(M.Summary.ToList, FormatAddr("Ann", "ann@example.org") + ", " + FormatAddr("Bob", "bob@example.org"));
         EXPECT_EQ(M.CcList, "Cas");
         EXPECT_EQ(M.BccList, "dirk@example.org");
       }},
      {"an inline image referred to by its content id is no attachment marker",
       [](TOutlookItem& I) {
         // The cid in the body matches the content id of the attachment, so the image is part of
         // the text. It stays in the list of attachments but does not set HasAttach. With no plain
         // body, the snippet is taken from the HTML without its tags.
         I.HTMLBody = "<p>Hi <img src=\"cid:logo@x\"></p>";
         I.Attachments = {{"logo.png", "logo@x", "", "PNG", nullptr}};
       },
       [](const TMsgFull& M) {
         EXPECT_FALSE(M.Summary.HasAttach);
         ASSERT_EQ(M.Attachments.size(), 1u);
         EXPECT_EQ(M.Attachments[0].MimeType, "image/png");
         EXPECT_EQ(M.Summary.Snippet, "Hi");
       }},
      {"an unreferenced content id and a nameless file are attachments",
       [](TOutlookItem& I) {
         I.Body = "Text body";
         // The first has no name and gets "bijlage" with its number, counted from 1. The second
         // has a content id, but no HTML refers to it, so it counts as an ordinary attachment.
         I.Attachments = {{"", "", "", "data", nullptr}, {"a.pdf", "gone@x", "", "%PDF", nullptr}};
       },
       [](const TMsgFull& M) {
         EXPECT_TRUE(M.Summary.HasAttach);
         ASSERT_EQ(M.Attachments.size(), 2u);
         EXPECT_EQ(M.Attachments[0].FileName, "bijlage1");
         EXPECT_EQ(M.Attachments[1].MimeType, "application/pdf");
         EXPECT_EQ(M.Summary.Snippet, "Text body");
       }},
      {"an attached message becomes message/rfc822",
       [](TOutlookItem& I) {
         // The attached item brings no bytes of its own; the mapping has to write it out as a
         // complete mail. Parsing that result again checks that subject, sender and text survive.
         // The file name comes from the inner subject.
         auto Inner = std::make_shared<TOutlookItem>(Mail("x", "Binnen"));
         Inner->Body = "inner text";
         Inner->SenderEmailAddress = "in@example.org";
         I.Attachments = {{"", "", "", "", Inner}};
       },
       [](const TMsgFull& M) {
         ASSERT_EQ(M.Attachments.size(), 1u);
         EXPECT_EQ(M.Attachments[0].FileName, "Binnen.eml");
         EXPECT_EQ(M.Attachments[0].MimeType, "message/rfc822");
         TMsgFull Back;
         ParseRawMail(M.Attachments[0].Data, Back);
         EXPECT_EQ(Back.Summary.Subject, "Binnen");
         EXPECT_EQ(Back.Summary.FromAddr, "in@example.org");
         EXPECT_NE(Back.BodyText.find("inner text"), std::string::npos);
       }},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.What);
    // Built anew for each case, so no change carries over to the next one.
    TOutlookItem I = Mail("1", "S");
    I.InternetMessageID = "<m@x>";
    C.Change(I);
    TMsgFull M;
    MapOutlookItem(I, M, Now);
    // Checked for every case, since none of the changes may disturb the subject or the message id.
    EXPECT_EQ(M.Summary.Subject, "S");
    EXPECT_EQ(M.MessageID, "<m@x>");
    C.Check(M);
  }
}

TEST(OutlookMapping, OnlyNoteClassesAreMail) {
  // The class is compared without regard to case and may have a suffix, as in "ipm.note.SMIME".
  // "IPM.No" is only the start of the wanted class and must not match.
  struct { const char* Class; bool Mail; } Cases[] = {
      {"IPM.Note", true}, {"ipm.note.SMIME", true}, {"IPM.Appointment", false}, {"IPM.Contact", false},
      {"IPM.No", false}, {"", false}};
  for (const auto& C : Cases) {
    TOutlookItem I;
    I.MessageClass = C.Class;
    EXPECT_EQ(IsMailItem(I), C.Mail) << C.Class;
  }
}

// DB is opened in Dir, so Dir has to stay declared before it.
class OutlookImport : public ::testing::Test {
protected:
  TTempDir Dir;
  TMailDB DB{Dir.File("tovanmail.db")};
  int32_t Acc = 0;
  TFakeStore A, B;

  void SetUp() override {
    TAccount Ac;
    Ac.Name = Ac.Email = "me@example.org";
    DB.SaveAccount(Ac);
    // SaveAccount fills in the id of the new account, which the importer needs to file its folders
    // under.
    Acc = Ac.ID;
    A.Root = Folder("r", "Archief", 0, {Folder("i", "Inbox", 3), Folder("d", "Deleted Items", 1)});
    A.Items["i"] = {Mail("A-1", "een"), Mail("A-2", "twee"), TOutlookItem{}};
    // With no message class, the fake store reports this item as unreadable. It still counts among
    // the 3 items of the Inbox.
    A.Items["i"][2].EntryID = "A-3";  // an item the file cannot give
    A.Items["d"] = {Mail("A-4", "weg")};
    // The copy has the same folders and subjects, and only the first letter of each id changes:
    // A-1 becomes B-1. Items that look alike must still be told apart by id.
    B = A;
    for (auto& [Id, L] : B.Items)
      for (auto& I : L) I.EntryID[0] = 'B';  // another file: the same folders, other ids
  }

  // Starts with a new importer on each call, so whatever a second import knows about earlier items
  // has to come from the database.
  TOutlookImportResult Import(std::vector<TFakeStore*> Stores, std::atomic<bool>* Stop = nullptr) {
    TOutlookImporter Imp;
    Imp.AccountID = Acc;
    Imp.Stop = Stop;
    for (auto* S : Stores) {
      std::string Error;
      // The number of stores so far is the index this store is about to get, so the scan must come
      // before the push_back: 0 for the first, 1 for the second.
      EXPECT_TRUE(ScanStore(*S, Imp.Stores.size(), Imp.Entries, Error));
      Imp.Stores.push_back(S);
    }
    return Imp.Run(DB);
  }
  // Gives 0 both for an empty folder and for one that was never created, so a test that needs the
  // folder itself has to look in folders.
  int64_t Count(const std::string& Path) {
    return DB.Scalar("SELECT COUNT(*) FROM messages m JOIN folders f ON f.id=m.folder_id WHERE f.path=:p0", {Path}, -1);
  }
};

TEST_F(OutlookImport, SecondImportAddsNothingAndAnotherFileItsOwn) {
  // Of the three Inbox items two are mail and one is unreadable. The mail in Deleted Items is not
  // counted anywhere, because that folder starts unchecked.
  TOutlookImportResult R = Import({&A});
  EXPECT_EQ(R.Imported, 2);
  EXPECT_EQ(R.Skipped, 0);
  EXPECT_EQ(R.Unreadable, 1);
  EXPECT_EQ(Count("#outlook/Archief/Inbox"), 2);
  EXPECT_EQ(Count("#outlook/Archief/Deleted Items"), 0) << "deleted items start unchecked";
  EXPECT_EQ(DB.Scalar("SELECT COUNT(*) FROM folders WHERE path='#outlook/Archief'", {}, 0), 1) << "the parent exists";
  EXPECT_EQ(DB.Scalar("SELECT kind FROM folders WHERE path='#outlook/Archief/Inbox'", {}, -1), fkNormal);

  // The two known mails are now skipped, while the unreadable item is not remembered and is
  // reported again.
  R = Import({&A});
  EXPECT_EQ(R.Imported, 0);
  EXPECT_EQ(R.Skipped, 2);
  EXPECT_EQ(TOutlookImporter::Summary(R),
            "✓ Klaar: 0 berichten geïmporteerd, 2 waren er al. 1 items konden niet gelezen worden.");

  // The items of A are known by now, so its two are skipped and the two of B are added. Both files
  // share one folder path, which then holds 4 messages.
  R = Import({&A, &B});
  EXPECT_EQ(R.Imported, 2);
  EXPECT_EQ(R.Skipped, 2);
  EXPECT_EQ(Count("#outlook/Archief/Inbox"), 4);
  // The uid is made of "LOL" and the entry id, so A-1 is stored as LOLA-1. That is what keeps the
  // two files apart and makes a repeat recognisable.
  EXPECT_EQ(DB.Scalar("SELECT COUNT(*) FROM messages WHERE uid LIKE 'LOLA-%' OR uid LIKE 'LOLB-%'", {}, 0), 4);
}

TEST_F(OutlookImport, DamageKeepsWhatWasImportedAndSaysSo) {
  // The first mail is delivered and the read fails at the second. What was stored before the
  // failure must stay, and the error text has to reach the summary.
  A.FailAfter = 1;
  TOutlookImportResult R = Import({&A});
  EXPECT_EQ(R.Imported, 1);
  EXPECT_EQ(R.Error, "broken");
  EXPECT_EQ(Count("#outlook/Archief/Inbox"), 1);
  EXPECT_NE(TOutlookImporter::Summary(R).find("beschadigd: broken"), std::string::npos);
}

TEST_F(OutlookImport, FolderGivingFewerItemsThanItCountsReportsTheMissingOnes) {
  // The folder claims 5 items but gives 3. The 2 that never came are added to the 1 that could not
  // be read, which makes 3.
  A.Root.Folders[0].ItemCount = 5;
  EXPECT_EQ(Import({&A}).Unreadable, 3);
}

TEST_F(OutlookImport, StopEndsAfterTheCurrentItem) {
  std::atomic<bool> Stop{false};
  // The hook runs before the item is handed to the importer, so the stop is already set when the
  // first one arrives and nothing is stored.
  A.OnItem = [&] { Stop = true; };  // pressed while the first item is read
  TOutlookImportResult R = Import({&A}, &Stop);
  EXPECT_TRUE(R.Stopped);
  EXPECT_EQ(R.Imported, 0);
  // A stopped import has its own wording, without the check mark of a finished one.
  EXPECT_EQ(TOutlookImporter::Summary(R), "Gestopt. 0 berichten geïmporteerd, 0 waren er al.");
}

TEST(OutlookFiles, FindsDataFilesBelowAFolder) {
  TTempDir D;
  std::filesystem::create_directories(D.Path() + "/Documents/Outlook");
  std::filesystem::create_directories(D.Path() + "/.cache");
  // The extension counts in either case, other types are ignored and the folder with a leading dot
  // is not entered.
  for (const char* F : {"/Documents/Outlook/a.pst", "/Documents/Outlook/B.OST", "/Documents/c.txt", "/.cache/d.pst",
                        "/e.pst"})
    WriteFile(D.Path() + F, "x");
  // The order is by byte value, in which capitals precede small letters: B.OST comes before a.pst,
  // and Documents before e.pst.
  EXPECT_EQ(FindDataFiles(D.Path()), (std::vector<std::string>{D.Path() + "/Documents/Outlook/B.OST",
                                                               D.Path() + "/Documents/Outlook/a.pst",
                                                               D.Path() + "/e.pst"}));
  // A folder that does not exist gives an empty list and no exception.
  EXPECT_TRUE(FindDataFiles(D.Path() + "/missing").empty());
}

}  // namespace
