// uMain.cpp — the main window's frame.
#include "uMain.h"

#include <QLabel>
#include <QStatusBar>
#include <QVBoxLayout>

#include "uDB.h"
#include "uLang.h"

// Builds the main window: a centred prompt fills it, and the status bar names the database file,
// provided MailDB is already set when the constructor runs, since it is read only there.
TMainForm* MainForm = nullptr;

TMainForm::TMainForm(QWidget* Parent) : QMainWindow(Parent) {
  setObjectName("MainForm");
  setWindowTitle(QString::fromUtf8(TR("Tovan Mail").c_str()));
  resize(1100, 720);
  auto* Central = new QLabel(QString::fromUtf8(TR("Selecteer een bericht om te lezen").c_str()), this);
  Central->setAlignment(Qt::AlignCenter);
  setCentralWidget(Central);
  FStatus = new QLabel(this);
  if (MailDB) FStatus->setText(QString::fromUtf8(MailDB->FileName().c_str()));
  statusBar()->addWidget(FStatus, 1);
}
