// uImportOutlookForm.h — the Outlook import window: find the data files (.pst, .ost) in a folder or
// take one file, list their mail folders with counts, import the checked ones into an account on a
// worker thread, with progress and Stop.
#pragma once
#include <QDialog>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "uImportOutlook.h"
#include "uTypes.h"

class QLabel;
class QListWidget;
class QProgressBar;
class TFlatButton;
class TFlatCombo;

class TOutlookImportForm : public QDialog {
  Q_OBJECT
public:
  explicit TOutlookImportForm(QWidget* Owner);
  ~TOutlookImportForm() override;

  // How data files are found and opened; tests put in their own.
  std::function<std::vector<std::string>(const std::string& Folder)> FindFiles = [](const std::string& F) {
    return FindDataFiles(F);
  };
  std::function<std::unique_ptr<IOutlookStore>(const std::string& Path, std::string& Error)> OpenStore =
      OpenOutlookDataFile;

  std::string FScanFolder;  // the folder searched for data files; the user's home at first
  std::string FPstFile;     // one chosen data file instead

  void SourceChange();
  void ScanClick();
  void ImportClick();
  void StopClick();
  void SetStatus(const std::string& Text, int Progress);

  bool ImportChanged() const { return FImported > 0; }
  int32_t TargetAccountId() const { return FTargetAccountId; }
  bool Busy() const { return FBusy; }

  QListWidget* List() const { return FList; }
  QLabel* Status() const { return FStatus; }
  QProgressBar* Progress() const { return FProgress; }
  TFlatButton* BtnScan() const { return FBtnScan; }
  TFlatButton* BtnImport() const { return FBtnImport; }
  TFlatButton* BtnStop() const { return FBtnStop; }
  TFlatButton* BtnClose() const { return FBtnClose; }
  TFlatCombo* Source() const { return FSource; }
  TFlatCombo* Target() const { return FTarget; }

protected:
  void closeEvent(QCloseEvent* E) override;
  void reject() override;  // Esc and "Sluiten": only stops while busy

private:
  void FillSources();
  void SetBusy(bool Busy, bool Importing);
  void ScanDone(std::vector<std::unique_ptr<IOutlookStore>> Stores, std::vector<TOutlookEntry> Entries,
                std::vector<std::string> Errors, bool NoneFound);
  void ImportDone(const TOutlookImportResult& R, const std::string& Failure);
  void Join();

  TAccountArray FAccounts;
  TFlatCombo* FSource = nullptr;
  TFlatCombo* FTarget = nullptr;
  QListWidget* FList = nullptr;
  QLabel* FInfo = nullptr;
  QLabel* FStatus = nullptr;
  QProgressBar* FProgress = nullptr;
  TFlatButton *FBtnScan = nullptr, *FBtnImport = nullptr, *FBtnStop = nullptr, *FBtnClose = nullptr;

  std::vector<std::unique_ptr<IOutlookStore>> FStores;
  std::vector<TOutlookEntry> FEntries;
  std::atomic<bool> FStop{false};
  bool FBusy = false;
  int32_t FImported = 0;
  int32_t FTargetAccountId = 0;
  std::thread FWorker;
};

// Shows the window modally; true when something was imported, AccountId the account it went to.
bool ShowOutlookImport(QWidget* Owner, int32_t& AccountId);
