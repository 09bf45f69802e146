// uDB_DataDirForm.h — the start-up windows of a data-folder relocation.
#pragma once
#include <memory>

#include "uDB.h"

class QDialog;
class QLabel;

// Message boxes and the small progress window. Without a screen (Interactive false) nobody can
// answer: texts go to standard error and the question of an unreachable folder answers No.
class TQtDataDirDialogs : public TDataDirDialogs {
public:
  explicit TQtDataDirDialogs(bool Interactive);
  ~TQtDataDirDialogs() override;
  bool AskYesNo(const std::string& Caption, const std::string& Text) override;
  void ShowError(const std::string& Caption, const std::string& Text) override;
  void ShowProgress(const std::string& Caption, const std::string& Line1, const std::string& Line2) override;
  void SetProgressText(const std::string& Line2) override;
  void CloseProgress() override;

private:
  bool FInteractive;
  std::unique_ptr<QDialog> FProgress;
  QLabel* FLine2 = nullptr;
};
