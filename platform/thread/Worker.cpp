// platform/thread/Worker.cpp — POSIX threads with a hand-over queue to the user-interface thread.
#include "platform/thread/Worker.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

#include <QCoreApplication>
#include <QMetaObject>

namespace {

// Lets worker threads run steps on the user-interface thread and wait for them. Synchronize queues
// a pointer to a TStep on its own stack, wakes the main thread and sleeps until Done;
// CheckSynchronize, called directly or through the Qt event loop, takes steps in queue order, runs
// them and stores what they throw for the worker to rethrow. QueueLock guards Queue, MainThread
// and each Done flag. MarkMainThread has to run first on the user-interface thread, because the
// first caller is kept.
struct TStep {
  const std::function<void()>* Fn;
  bool Done = false;
  std::exception_ptr Error;
};

std::mutex QueueLock;
std::condition_variable QueueChanged;  // a step was queued or finished
std::deque<TStep*> Queue;
std::thread::id MainThread;
std::atomic<bool> QtWakeUp{false};

void WakeMainThread() {
  if (!QtWakeUp) return;
  if (QCoreApplication* App = QCoreApplication::instance())
    QMetaObject::invokeMethod(App, [] { CheckSynchronize(0); }, Qt::QueuedConnection);
}

}  // namespace

void MarkMainThread() {
  std::lock_guard<std::mutex> G(QueueLock);
  if (MainThread == std::thread::id()) MainThread = std::this_thread::get_id();
}

bool IsMainThread() {
  std::lock_guard<std::mutex> G(QueueLock);
  return MainThread == std::this_thread::get_id();
}

void UseQtEventLoopForSynchronize() {
  MarkMainThread();
  QtWakeUp = true;
}

bool CheckSynchronize(int TimeoutMs) {
  std::unique_lock<std::mutex> L(QueueLock);
  if (Queue.empty() && TimeoutMs > 0)
    QueueChanged.wait_for(L, std::chrono::milliseconds(TimeoutMs), [] { return !Queue.empty(); });
  bool Ran = false;
  while (!Queue.empty()) {
    TStep* S = Queue.front();
    Queue.pop_front();
    // A step runs unlocked: other workers can queue meanwhile, and the step itself may call
    // IsMainThread, which takes this non-recursive lock.
    L.unlock();
    try {
      (*S->Fn)();
    } catch (...) {
      S->Error = std::current_exception();
    }
    L.lock();
    // Done comes after Error and under the lock. Once the lock is released the waiting worker may
    // return and its TStep is gone, so S is not touched after that.
    S->Done = true;
    Ran = true;
    QueueChanged.notify_all();
  }
  return Ran;
}

TWorkerThread::TWorkerThread() { MarkMainThread(); }

TWorkerThread::~TWorkerThread() {
  if (FStarted && !FreeOnTerminate) WaitFor();
}

bool TWorkerThread::Start() {
  if (FStarted) return false;
  pthread_attr_t Attr;
  pthread_attr_init(&Attr);
  pthread_attr_setstacksize(&Attr, StackSize);
  if (FreeOnTerminate) pthread_attr_setdetachstate(&Attr, PTHREAD_CREATE_DETACHED);
  const int Rc = pthread_create(&FThread, &Attr, &TWorkerThread::ThreadMain, this);
  pthread_attr_destroy(&Attr);
  FStarted = Rc == 0;
  return FStarted;
}

void TWorkerThread::WaitFor() {
  if (!FStarted || FreeOnTerminate) return;
  // The worker may be waiting for a step of ours: keep running them while it ends.
  while (!FFinished) CheckSynchronize(10);
  pthread_join(FThread, nullptr);
  FStarted = false;
}

void* TWorkerThread::ThreadMain(void* Self) {
  auto* T = static_cast<TWorkerThread*>(Self);
  try {
    T->Execute();
  } catch (...) {
    // A worker reports its errors through its events; an escaped exception must not end the process.
  }
  if (T->OnTerminate) {
    try {
      T->Synchronize(T->OnTerminate);
    } catch (...) {
    }
  }
  // Set after OnTerminate, so WaitFor keeps running queued steps until that one is done too.
  T->FFinished = true;
  if (T->FreeOnTerminate) delete T;
  return nullptr;
}

void TWorkerThread::Synchronize(const std::function<void()>& Step) {
  // Queueing here would deadlock: this thread would wait for a step that it has to run itself.
  if (IsMainThread()) {
    Step();
    return;
  }
  TStep S{&Step, false, nullptr};
  {
    std::unique_lock<std::mutex> L(QueueLock);
    Queue.push_back(&S);
    QueueChanged.notify_all();
  }
  WakeMainThread();
  std::unique_lock<std::mutex> L(QueueLock);
  QueueChanged.wait(L, [&] { return S.Done; });
  if (S.Error) std::rethrow_exception(S.Error);
}
