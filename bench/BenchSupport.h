// BenchSupport.h — what the window benchmarks share: the process's memory and waiting on the event loop.
#pragma once
#include <QApplication>
#include <QElapsedTimer>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

// The main process's resident memory in KB.
inline long RssKb() {
  std::ifstream F("/proc/self/status");
  std::string Line;
  while (std::getline(F, Line))
    if (Line.rfind("VmRSS:", 0) == 0) return std::atol(Line.c_str() + 6);
  return 0;
}

// Runs the event loop until Pred holds; false after TimeoutMs.
inline bool WaitFor(const std::function<bool()>& Pred, int TimeoutMs = 30000) {
  QElapsedTimer T;
  T.start();
  while (!Pred()) {
    if (T.elapsed() > TimeoutMs) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}
