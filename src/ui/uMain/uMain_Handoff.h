// uMain_Handoff.h — the running window learns of links and show requests that later starts hand
// over from the file system's change notice on the queue's folder, instead of a timer polling it.
#pragma once
#include <QObject>
#include <QString>

class QFileSystemWatcher;
class QTimer;

class THandoffWatcher : public QObject {
  Q_OBJECT
public:
  // Starts Check (a single-shot timer whose timeout takes the queue) whenever the queue's folder
  // changes, and again after each run while the queue is still there (a dialog was open, say).
  // Where the folder cannot be watched, Check polls every PollMs as before.
  THandoffWatcher(QTimer* Check, int PollMs);
  bool Watching() const { return FWatching; }

private:
  void AfterCheck();

  QTimer* FCheck;
  QFileSystemWatcher* FWatcher = nullptr;
  QString FQueue;
  int FPollMs;
  bool FWatching = false;
};

// Makes Check single-shot and hands it to a THandoffWatcher, a child of Check. Starting Check
// once when the window shows still takes what waited before.
THandoffWatcher* WatchHandoffQueue(QTimer* Check, int PollMs = 400);
