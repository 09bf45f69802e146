// uMain.h — the main window.
#pragma once
#include <QMainWindow>
#include <string>

class QLabel;
class QTimer;

class TMainForm : public QMainWindow {
  Q_OBJECT
public:
  explicit TMainForm(QWidget* Parent = nullptr);

private:
  void MailtoTimer();                           // polls the hand-off queue of later starts
  void OpenMailtoLink(const std::string& URL);  // a link this copy was given
  void BringMainForward();

  QLabel* FStatus = nullptr;
  QTimer* FMailtoTimer = nullptr;
};

extern TMainForm* MainForm;
