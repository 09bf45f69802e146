// platform/thread/Worker.h — the worker base of the transport: a thread that does network work and
// hands every store or window step to the user-interface thread.
#pragma once
#include <atomic>
#include <functional>
#include <pthread.h>

class TWorkerThread {
public:
  TWorkerThread();  // created suspended: nothing runs before Start
  virtual ~TWorkerThread();
  TWorkerThread(const TWorkerThread&) = delete;
  TWorkerThread& operator=(const TWorkerThread&) = delete;

  // Runs Execute on a new thread with a 4 MiB stack. False when the thread could not be made.
  bool Start();
  void Terminate() { FTerminated = true; }  // asks Execute to stop at its next boundary
  bool Terminated() const { return FTerminated; }
  // Waits until Execute and OnTerminate are done; only for a worker that does not free itself.
  void WaitFor();

  bool FreeOnTerminate = true;       // delete the object when Execute has ended
  std::function<void()> OnTerminate;  // runs on the user-interface thread after Execute

  static constexpr size_t StackSize = 4u << 20;

protected:
  virtual void Execute() = 0;
  // Runs Step on the user-interface thread and waits until it is done. Exceptions of Step are
  // carried back and thrown here.
  void Synchronize(const std::function<void()>& Step);

private:
  static void* ThreadMain(void* Self);
  pthread_t FThread{};
  bool FStarted = false;
  std::atomic<bool> FTerminated{false};
  std::atomic<bool> FFinished{false};
};

// The user-interface thread: the thread that called this first (start-up does, before any worker).
void MarkMainThread();
bool IsMainThread();

// Runs the waiting Synchronize steps on the calling user-interface thread, waiting up to TimeoutMs for
// the first one. True when it ran at least one. The CLI and tests loop on it; Qt programs need not.
bool CheckSynchronize(int TimeoutMs = 0);

// How a waiting step wakes the user-interface thread. Qt programs call UseQtEventLoopForSynchronize
// once the application object exists, so steps run from the event loop.
void UseQtEventLoopForSynchronize();
