// uMain_Handoff.cpp — inotify through QFileSystemWatcher: no wake-up while nothing is handed over.
#include "uMain_Handoff.h"

#include <sys/stat.h>

#include <QFileSystemWatcher>
#include <QTimer>
#include <stdexcept>
#include <string>

#include "platform/sys/Folders.h"
#include "uMailto.h"

THandoffWatcher::THandoffWatcher(QTimer* Check, int PollMs) : QObject(Check), FCheck(Check), FPollMs(PollMs) {
  QString Folder;
  try {
    Folder = QString::fromStdString(RuntimeDir());  // made once here; the checks only look
    FQueue = QString::fromStdString(QueueFile());
  } catch (const std::runtime_error&) {
  }
  if (!Folder.isEmpty()) {
    FWatcher = new QFileSystemWatcher(this);
    FWatching = FWatcher->addPath(Folder);
    connect(FWatcher, &QFileSystemWatcher::directoryChanged, this, [this] {
      if (!FCheck->isActive()) FCheck->start(0);
    });
  }
  FCheck->setSingleShot(FWatching);
  FCheck->setInterval(FWatching ? 0 : FPollMs);
  // Connected after the window's own handler, so this runs once the queue was looked at.
  connect(FCheck, &QTimer::timeout, this, &THandoffWatcher::AfterCheck);
}

void THandoffWatcher::AfterCheck() {
  if (!FWatching || FQueue.isEmpty()) return;
  struct stat St {};
  if (::lstat(FQueue.toLocal8Bit().constData(), &St) == 0 && !FCheck->isActive()) FCheck->start(FPollMs);
}

THandoffWatcher* WatchHandoffQueue(QTimer* Check, int PollMs) { return new THandoffWatcher(Check, PollMs); }
