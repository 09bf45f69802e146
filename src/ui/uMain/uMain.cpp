// uMain.cpp — the main window's frame and its hand-off timer.
#include "uMain.h"

#include <QApplication>
#include <QLabel>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdio>
#include <vector>

#include "uDB.h"
#include "uLang.h"
#include "uMailto.h"

TMainForm* MainForm = nullptr;

namespace {
constexpr int MailtoPollMs = 400;
}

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

  FMailtoTimer = new QTimer(this);
  FMailtoTimer->setInterval(MailtoPollMs);
  connect(FMailtoTimer, &QTimer::timeout, this, &TMainForm::MailtoTimer);
  FMailtoTimer->start();
  if (!StartupMailto.empty()) QTimer::singleShot(0, this, [this] { OpenMailtoLink(StartupMailto); });
}

void TMainForm::MailtoTimer() {
  if (!HasQueuedMailto() || QApplication::activeModalWidget()) return;  // a dialog first gets its answer
  std::vector<std::string> Links;
  bool WantShow = false;
  if (!TakeQueuedMailto(Links, WantShow)) return;
  FMailtoTimer->stop();  // opening the links may run a nested event loop
  if (WantShow || Links.empty()) BringMainForward();
  for (const auto& L : Links) OpenMailtoLink(L);
  FMailtoTimer->start();
}

// Until the composer exists, a link is shown in the status line and reported on standard error.
void TMainForm::OpenMailtoLink(const std::string& URL) {
  std::fprintf(stderr, "tovanmail: mailto link received: %s\n", URL.c_str());
  FStatus->setText(QString::fromUtf8(URL.c_str()));
}

void TMainForm::BringMainForward() {
  std::fprintf(stderr, "tovanmail: show request received\n");
  if (isMinimized()) showNormal();
  show();
  raise();
  activateWindow();
}
