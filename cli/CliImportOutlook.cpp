// cli/CliImportOutlook.cpp — import of Outlook data files (.pst, .ost): every mail folder of each
// file below "#outlook", as the import window does it.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>

#include "cli/Cli.h"
#include "uDB.h"
#include "uImportOutlook.h"

bool IsOutlookDataFile(const std::string& Path) {
  if (Path.size() < 4) return false;
  std::string Ext = Path.substr(Path.size() - 4);
  std::transform(Ext.begin(), Ext.end(), Ext.begin(), [](unsigned char C) { return char(std::tolower(C)); });
  return Ext == ".pst" || Ext == ".ost";
}

// The folders the import window checks at first: those with messages, but for deleted items and
// junk unless AllFolders.
int ImportOutlookFiles(TMailDB& DB, int32_t AccountID, const std::vector<std::string>& Files, bool AllFolders) {
  const auto Start = std::chrono::steady_clock::now();
  std::vector<std::unique_ptr<IOutlookStore>> Owned;
  TOutlookImporter Imp;
  Imp.AccountID = AccountID;
  for (const auto& F : Files) {
    std::string Error;
    auto S = OpenOutlookDataFile(F, Error);
    if (!S || !ScanStore(*S, Owned.size(), Imp.Entries, Error)) {
      std::fprintf(stderr, "tovanmail-cli import: %s\n", Error.c_str());
      return 1;
    }
    Imp.Stores.push_back(S.get());
    Owned.push_back(std::move(S));
  }
  for (auto& E : Imp.Entries) E.Checked = AllFolders ? E.Count > 0 : CheckedByDefault(E.Name, E.Count);
  TOutlookImportResult R;
  {
    TWriteScope Batch(DB);  // one commit at the end, or at the failure, for what was read
    R = Imp.Run(DB);
    Batch.Release();
  }
  const double Ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Start).count();
  std::printf("%d\n", R.Imported);
  std::fprintf(stderr, "%d messages from %zu folders in %.3f ms; %d already there, skipped; %d unreadable\n",
               R.Imported, Imp.Entries.size(), Ms, R.Skipped, R.Unreadable);
  if (!R.Error.empty() || R.Unreadable > 0) {
    std::fprintf(stderr, "tovanmail-cli import: %s (%d messages stored)\n",
                 R.Error.empty() ? "some items could not be read" : R.Error.c_str(), R.Imported);
    return 1;
  }
  return 0;
}
