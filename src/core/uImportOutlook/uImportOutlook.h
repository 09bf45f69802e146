// uImportOutlook.h — copying mail out of Outlook stores (data files read through the object model of
// platform/pst/OutlookSource.h) into local folders of one account, below "#outlook".
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/pst/OutlookSource.h"
#include "uTypes.h"

class TMailDB;

// A folder name as one path segment: "/" and "\" become "-", trimmed, empty becomes TR("Map").
std::string CleanSegment(const std::string& Name);
// Folders of deleted items and junk, and empty folders, start unchecked.
bool CheckedByDefault(const std::string& Name, int32_t Count);
// Importance 2 -> priority 1, 0 -> 5, anything else -> 3.
int32_t PriorityFromImportance(int32_t Importance);
// The local UID of an item: "LOL" + the first 200 characters of its EntryID.
std::string OutlookUid(const std::string& EntryID);

// One mail folder found by a scan.
struct TOutlookEntry {
  size_t Store = 0;  // index into the scanned stores
  std::string EntryID;
  std::string Path;  // "#outlook/Personal/Inbox"
  std::string Name;
  int32_t Count = 0;
  int32_t Depth = 0;
  bool Checked = false;
};
// The list line of an entry: 6 blanks per level, "📁 ", the name, "   (" + count + ")".
std::string EntryLine(const TOutlookEntry& E);

// Appends the store's mail folders (depth first, each before its subfolders) to Entries.
bool ScanStore(IOutlookStore& Store, size_t StoreIndex, std::vector<TOutlookEntry>& Entries, std::string& Error);

// The message record of a mail item (account, folder and UID left to the caller). Attached messages
// become "message/rfc822" attachments.
void MapOutlookItem(const TOutlookItem& Item, TMsgFull& M, TDateTime Now);
// Whether an item is mail: its upper-cased class begins with "IPM.NOTE".
bool IsMailItem(const TOutlookItem& Item);

// Data files (.pst, .ost) below Folder, at most MaxDepth levels down, sorted; unreadable folders are passed over.
std::vector<std::string> FindDataFiles(const std::string& Folder, int MaxDepth = 6);

struct TOutlookImportResult {
  int32_t Imported = 0;
  int32_t Skipped = 0;     // already imported before
  int32_t Unreadable = 0;  // items the data file could not give
  bool Stopped = false;
  std::string Error;       // a folder or store that failed; what was imported stays
};

// The import of the checked entries into one account. Run may be called on a worker thread: every
// store step goes through RunOnStore (which runs it where the store lives), status through OnStatus.
class TOutlookImporter {
public:
  std::vector<IOutlookStore*> Stores;       // as scanned; not owned
  std::vector<TOutlookEntry> Entries;       // the checked ones are imported
  int32_t AccountID = 0;
  bool CollectContacts = false;
  std::function<void(const std::function<void()>&)> RunOnStore = [](const std::function<void()>& F) { F(); };
  std::function<void(const std::string& Text, int Progress)> OnStatus;
  std::atomic<bool>* Stop = nullptr;        // set from anywhere: ends after the current item

  TOutlookImportResult Run(TMailDB& DB);
  int32_t Total() const;  // the items of the checked folders
  // The summary line for the status: finished, stopped, or ended by a damaged file.
  static std::string Summary(const TOutlookImportResult& R);
};
