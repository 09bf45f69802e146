// BenchSupport.h — what the window benchmarks share: the process's memory, waiting on the event loop
// and the summary of a run's timings.
#pragma once
#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

// The main process's resident memory in KB.
inline long RssKb() {
  std::ifstream F("/proc/self/status");
  std::string Line;
  while (std::getline(F, Line))
    if (Line.rfind("VmRSS:", 0) == 0) return std::atol(Line.c_str() + 6);
  return 0;
}

// Runs the event loop until Pred holds, looking again after at most StepMs of events; false after
// TimeoutMs.
inline bool WaitFor(const std::function<bool()>& Pred, int TimeoutMs = 30000, int StepMs = 5) {
  QElapsedTimer T;
  T.start();
  while (!Pred()) {
    if (T.elapsed() > TimeoutMs) return false;
    QApplication::processEvents(QEventLoop::AllEvents, StepMs);
  }
  return true;
}

struct TStats {
  double Median = 0, P95 = 0, Max = 0;
};

inline TStats Summarise(std::vector<double> V) {
  TStats S;
  if (V.empty()) return S;
  std::sort(V.begin(), V.end());
  S.Median = V[V.size() / 2];
  S.P95 = V[std::min(V.size() - 1, V.size() * 95 / 100)];
  S.Max = V.back();
  return S;
}
