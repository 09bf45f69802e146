// uMain.h — the main window.
#pragma once
#include <QMainWindow>

// The main window class and the global pointer that ShowAccounts uses as its dialog's parent.
class QLabel;

class TMainForm : public QMainWindow {
  Q_OBJECT
public:
  explicit TMainForm(QWidget* Parent = nullptr);

private:
  QLabel* FStatus = nullptr;
};

extern TMainForm* MainForm;
