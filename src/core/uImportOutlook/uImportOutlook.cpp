// uImportOutlook.cpp — scanning Outlook stores, mapping their mail items to message records, and
// the import into local folders.
#include "uImportOutlook.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include "uDB.h"
#include "uLang.h"
#include "uMime.h"

// Turns the folder trees and items of Outlook stores into local folders and message records. A
// scan flattens a store's mail folders into a list of entries, and their Checked marks decide what
// an import run takes. The run goes through that list in order: it ensures the entry's local
// folders, loads the UIDs already stored there, then maps and inserts the items whose UID is new.
// Entries name their store by index, so the importer's store list must keep the order used for the
// scan. Database steps go through RunOnStore, while items are read directly on the thread that
// called Run.
std::string CleanSegment(const std::string& Name) {
  std::string S = Name;
  for (char& C : S)
    if (C == '/' || C == '\\') C = '-';
  S = Trim(S);
  return S.empty() ? TR("Map") : S;
}

bool CheckedByDefault(const std::string& Name, int32_t Count) {
  if (Count < 1) return false;
  std::string L = Name;
  std::transform(L.begin(), L.end(), L.begin(), [](unsigned char C) { return char(std::tolower(C)); });
  // Substring match on the lower-cased name: "Verwijderde items" contains "verwijder" and starts
  // unchecked. Subfolders are judged by their own names, not by their parent's.
  for (const char* Word : {"verwijder", "deleted", "ongewenst", "junk"})
    if (L.find(Word) != std::string::npos) return false;
  return true;
}

int32_t PriorityFromImportance(int32_t Importance) {
  return Importance == 2 ? 1 : Importance == 0 ? 5 : 3;
}

// Must give the same text for the same EntryID in every run, because Run compares it with the UIDs
// already in the folder to recognise items imported earlier.
std::string OutlookUid(const std::string& EntryID) { return "LOL" + EntryID.substr(0, 200); }

std::string EntryLine(const TOutlookEntry& E) {
  // A negative Depth counts as 0; converted to size_t without the clamp, it would ask for an
  // enormous string. Depth 2 gives 12 blanks.
  return std::string(size_t(std::max(0, E.Depth)) * 6, ' ') + "📁 " + E.Name + "   (" + std::to_string(E.Count) + ")";
}

static void Walk(const TOutlookFolder& F, const std::string& ParentPath, int32_t Depth, size_t StoreIndex,
                 std::vector<TOutlookEntry>& Entries) {
  if (F.DefaultItemType != oitMail) return;  // calendars, contacts, ...: skipped with their subfolders
  TOutlookEntry E;
  E.Store = StoreIndex;
  E.EntryID = F.EntryID;
  // Only Path gets the cleaned name. A folder "A/B" below "#outlook/Personal" becomes
  // "#outlook/Personal/A-B", so each slash in a path is a level, which Run relies on when it
  // splits the path into ancestors.
  E.Path = ParentPath + "/" + CleanSegment(F.Name);
  E.Name = F.Name;
  E.Count = F.ItemCount;
  E.Depth = Depth;
  E.Checked = CheckedByDefault(F.Name, F.ItemCount);
  // Stored as a copy, not moved, because E.Path is still needed as the parent path of the
  // subfolders.
  Entries.push_back(E);
  for (const auto& Sub : F.Folders) Walk(Sub, E.Path, Depth + 1, StoreIndex, Entries);
}

bool ScanStore(IOutlookStore& Store, size_t StoreIndex, std::vector<TOutlookEntry>& Entries, std::string& Error) {
  TOutlookFolder Root;
  // On failure Entries is left as it was. A root that does not hold mail adds nothing either, but
  // still counts as success.
  if (!Store.RootFolder(Root, Error)) return false;
  Walk(Root, "#outlook", 0, StoreIndex, Entries);
  return true;
}

bool IsMailItem(const TOutlookItem& Item) {
  // Only the first 8 characters count, so subclasses such as "IPM.Note.SMIME" are mail too; a
  // shorter class simply fails the comparison.
  std::string C = Item.MessageClass.substr(0, 8);
  std::transform(C.begin(), C.end(), C.begin(), [](unsigned char Ch) { return char(std::toupper(Ch)); });
  return C == "IPM.NOTE";
}

static std::string RecipientList(const TOutlookItem& Item, int32_t Type) {
  std::string L;
  for (const auto& R : Item.Recipients) {
    if (R.Type != Type) continue;
    std::string Addr = R.Address;
    // Falls back step by step while the text has no "@": first Address, then SmtpAddress, then the
    // display name. The last one is kept even without "@", so a recipient is dropped only when
    // nothing at all is left.
    if (Addr.find('@') == std::string::npos) Addr = R.SmtpAddress;
    if (Addr.find('@') == std::string::npos) Addr = R.Name;
    if (Addr.empty()) continue;
    if (!L.empty()) L += ", ";
    // A name equal to the address is left out, so the address does not appear twice.
    L += FormatAddr(R.Name == Addr ? std::string() : R.Name, Addr);
  }
  return L;
}

static std::string Extension(const std::string& Name) {
  const size_t Dot = Name.find_last_of('.');
  // The dot is part of the result: "report.tar.gz" gives ".gz". A dot followed by a later slash
  // belongs to a folder name, so "a.b/c" gives nothing.
  return Dot == std::string::npos || Name.find('/', Dot) != std::string::npos ? std::string() : Name.substr(Dot);
}

void MapOutlookItem(const TOutlookItem& Item, TMsgFull& M, TDateTime Now) {
  TMsgSummary& S = M.Summary;
  S.Subject = Item.Subject;
  S.FromName = Item.SenderName;
  S.FromAddr = Item.SenderEmailAddress;
  // Exchange senders ("EX") carry a directory name instead of a mail address, so the SMTP address
  // replaces it when there is one.
  if (Item.SenderEmailType == "EX" && !Item.SenderSmtpAddress.empty()) S.FromAddr = Item.SenderSmtpAddress;
  S.ToList = RecipientList(Item, 1);
  M.CcList = RecipientList(Item, 2);
  M.BccList = RecipientList(Item, 3);
  // Received time first, then sent time; an item with neither gets Now.
  S.Date = Item.ReceivedTime > 0 ? Item.ReceivedTime : Item.SentOn > 0 ? Item.SentOn : Now;
  S.IsRead = Item.UnRead != 1;
  S.IsFlagged = Item.FlagStatus == 2;
  S.Size = Item.Size;
  S.Priority = PriorityFromImportance(Item.Importance);
  M.BodyText = Item.Body;
  M.BodyHtml = Item.HTMLBody;
  M.MessageID = Item.InternetMessageID;
  // Counts every attachment, named or not, so an unnamed third one gets number 3 even when the
  // first two have names.
  int32_t K = 0;
  for (const auto& A : Item.Attachments) {
    ++K;
    TAttachment Out;
    Out.FileName = A.FileName.empty() ? "bijlage" + std::to_string(K) + Extension(A.FileName) : A.FileName;
    Out.ContentID = A.ContentID;
    if (A.Embedded) {
      TMsgFull Inner;
      // The attached message is mapped by the same rules, its own attachments included, and then
      // written out as message text with CR LF line ends.
      MapOutlookItem(*A.Embedded, Inner, Now);
      std::string Raw;
      for (const auto& Line : BuildFromFull(Inner)) Raw += Line + "\r\n";
      Out.Data = std::move(Raw);
      Out.MimeType = "message/rfc822";
      if (A.FileName.empty())
        Out.FileName = (Inner.Summary.Subject.empty() ? "bericht" + std::to_string(K) : Inner.Summary.Subject) + ".eml";
    } else {
      Out.Data = A.Data;
      Out.MimeType = GuessMime(Out.FileName);
    }
    M.Attachments.push_back(std::move(Out));
  }
  S.Snippet = MakeSnippet(!Trim(M.BodyText).empty() ? M.BodyText : HtmlToText(M.BodyHtml));
  // Parts that the HTML shows through a "cid:" link do not count: a message whose only attachment
  // is a logo referred to as "cid:logo1" has HasAttach false.
  S.HasAttach = std::any_of(M.Attachments.begin(), M.Attachments.end(), [&](const TAttachment& A) {
    return A.ContentID.empty() || M.BodyHtml.find("cid:" + A.ContentID) == std::string::npos;
  });
}

std::vector<std::string> FindDataFiles(const std::string& Folder, int MaxDepth) {
  namespace fs = std::filesystem;
  std::vector<std::string> Found;
  std::error_code Ec;
  fs::recursive_directory_iterator It(Folder, fs::directory_options::skip_permission_denied, Ec), End;
  // increment(Ec) clears Ec when it succeeds, so a failed type check on one entry does not end the
  // walk. A failed increment does, and a Folder that cannot be opened gives an empty list.
  for (; !Ec && It != End; It.increment(Ec)) {
    // Direct children have depth 0, so with MaxDepth 6 a file six folders below Folder is still
    // found, but folders at that depth are not entered.
    if (It.depth() >= MaxDepth) It.disable_recursion_pending();
    const fs::path& P = It->path();
    if (It->is_directory(Ec)) {
      if (P.filename().string().starts_with(".") && It.depth() == 0 && P.filename() != ".local") {
        It.disable_recursion_pending();  // dot folders (caches, config) hold no user's data files
      }
      continue;
    }
    std::string Ext = P.extension().string();
    std::transform(Ext.begin(), Ext.end(), Ext.begin(), [](unsigned char C) { return char(std::tolower(C)); });
    if ((Ext == ".pst" || Ext == ".ost") && It->is_regular_file(Ec)) Found.push_back(P.string());
  }
  std::sort(Found.begin(), Found.end());
  return Found;
}

int32_t TOutlookImporter::Total() const {
  int32_t T = 0;
  for (const auto& E : Entries)
    if (E.Checked) T += E.Count;
  return T;
}

std::string TOutlookImporter::Summary(const TOutlookImportResult& R) {
  std::string S = R.Stopped ? Format(TR("Gestopt. %d berichten geïmporteerd, %d waren er al."), {R.Imported, R.Skipped})
                            : Format(TR("✓ Klaar: %d berichten geïmporteerd, %d waren er al."), {R.Imported, R.Skipped});
  if (R.Unreadable > 0) S += " " + Format(TR("%d items konden niet gelezen worden."), {R.Unreadable});
  if (!R.Error.empty()) S += " " + TR("Het gegevensbestand is beschadigd: ") + R.Error;
  return S;
}

TOutlookImportResult TOutlookImporter::Run(TMailDB& DB) {
  TOutlookImportResult R;
  // At least 1, since the progress calculation divides by it.
  const int32_t TotalCount = std::max<int32_t>(1, Total());
  int32_t Done = 0;
  auto Stopped = [&] { return Stop && Stop->load(); };
  for (const auto& E : Entries) {
    if (!E.Checked) continue;
    if (Stopped()) {
      R.Stopped = true;
      break;
    }
    if (E.Store >= Stores.size() || !Stores[E.Store]) continue;
    int32_t FolderID = 0;
    std::set<std::string> Known;
    // The step fills the locals FolderID and Known by reference and they are used right after, so
    // RunOnStore must not return before the step has run.
    RunOnStore([&] {
      // Every ancestor below "#outlook" first, so the tree shows the file's folders as they were.
      for (size_t Slash = E.Path.find('/', 9); Slash != std::string::npos; Slash = E.Path.find('/', Slash + 1)) {
        // For "#outlook/Personal/Inbox" the search starts at 9, past the slash at 8, and finds the
        // one at 17, so Up is "#outlook/Personal". The full path itself is ensured after the loop.
        const std::string Up = E.Path.substr(0, Slash);
        if (DB.Scalar("SELECT COUNT(*) FROM folders WHERE account_id=:p0 AND path=:p1", {AccountID, Up}, 0) == 0)
          DB.EnsureFolder(AccountID, Up, Up.substr(Up.find_last_of('/') + 1), fkNormal, "/");
      }
      FolderID = DB.EnsureFolder(AccountID, E.Path, E.Name, fkNormal, "/");
      std::vector<std::string> L;
      DB.KnownUIDs(FolderID, L);
      Known.insert(L.begin(), L.end());
    });
    int32_t J = 0;
    const TDateTime Now = NowDateTime();
    std::string Error;
    const bool Ok = Stores[E.Store]->ReadItems(
        E.EntryID,
        [&](const TOutlookItem& Item, bool Readable) {
          if (Stopped()) {
            R.Stopped = true;
            return false;
          }
          // Counted before any early return, so unreadable and non-mail items are included; the
          // comparison with E.Count after the read depends on that.
          ++J;
          ++Done;
          // Reports the first item of a folder and every fifth item of the run. The percentage is
          // multiplied in 64 bits and Done is capped, so it stays at 100 or below even if folders
          // give more items than they count.
          if ((J == 1 || Done % 5 == 0) && OnStatus)
            OnStatus(Format(TR("%s: %d van %d   (totaal %d van %d)"), {E.Name, J, E.Count, Done, TotalCount}),
                     int(int64_t(std::min(Done, TotalCount)) * 100 / TotalCount));
          if (!Readable) {
            ++R.Unreadable;
            return true;
          }
          if (!IsMailItem(Item)) return true;
          const std::string Uid = OutlookUid(Item.EntryID);
          if (Known.count(Uid)) {
            ++R.Skipped;
            return true;
          }
          TMsgFull M;
          MapOutlookItem(Item, M, Now);
          M.Summary.AccountID = AccountID;
          M.Summary.FolderID = FolderID;
          M.Summary.UID = Uid;
          bool Stored = false;
          RunOnStore([&] {
            DB.InsertMessage(M, std::string());
            if (CollectContacts && !M.Summary.FromAddr.empty())
              DB.AddContact(M.Summary.FromName, M.Summary.FromAddr, 0);
            // Set last, so a message counts as imported only once the whole step has run.
            Stored = true;
          });
          if (Stored) {
            // A second item with the same UID in this folder is then skipped as well.
            Known.insert(Uid);
            ++R.Imported;
          }
          return true;
        },
        Error);
    // A failed read ends the whole run: later entries are not tried, and what was imported stays.
    if (!Ok) {
      R.Error = Error;
      break;
    }
    // Leaves before the shortfall is counted, so items left unread by a stop are not reported as
    // unreadable.
    if (R.Stopped) break;
    // A folder that gives fewer items than it counts lost them to damage (a cut-off file, say).
    if (J < E.Count) R.Unreadable += E.Count - J;
  }
  return R;
}
