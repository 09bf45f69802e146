// The worker base: steps handed to the user-interface thread, termination and self-freeing.
#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "TestSupport.h"
#include "platform/thread/Worker.h"

namespace {

// Counts in steps on the main thread and records where each ran.
class TCounter : public TWorkerThread {
public:
  int Steps = 0;
  std::atomic<int>* Alive;
  std::thread::id StepThread;
  size_t Stack = 0;
  bool SawError = false;
  explicit TCounter(std::atomic<int>* A) : Alive(A) { ++*Alive; }
  ~TCounter() override { --*Alive; }

protected:
  // Runs on the worker's own thread and asks pthread for the stack it really got. Steps,
  // StepThread, SawError and Stack are plain fields: the worker is held inside Synchronize while a
  // step changes them, and the tests read them after WaitFor or in OnTerminate.
  void Execute() override {
    pthread_attr_t A;
    pthread_getattr_np(pthread_self(), &A);
    pthread_attr_getstacksize(&A, &Stack);
    pthread_attr_destroy(&A);
    // The stop request is looked at before each step, so a step that has begun runs to its end.
    for (int I = 0; I < 50 && !Terminated(); ++I)
      Synchronize([&] {
        ++Steps;
        StepThread = std::this_thread::get_id();
      });
    try {
      // Thrown inside the step on the main thread, the exception has to come out of Synchronize on
      // the worker, where this catch can see it.
      Synchronize([] { throw std::runtime_error("step failed"); });
    } catch (const std::runtime_error&) {
      SawError = true;
    }
  }
};

}  // namespace

TEST(Worker, StepsRunOnTheMainThreadAndTheWorkerWaitsForThem) {
  MarkMainThread();
  std::atomic<int> Alive{0};
  TCounter W(&Alive);
  // W lives on the stack, so it must not delete itself when it ends.
  W.FreeOnTerminate = false;
  bool Terminated = false;
  W.OnTerminate = [&] { Terminated = IsMainThread(); };
  ASSERT_TRUE(W.Start());
  W.WaitFor();
  EXPECT_EQ(W.Steps, 50);
  EXPECT_EQ(W.StepThread, std::this_thread::get_id());
  EXPECT_TRUE(W.SawError);
  EXPECT_TRUE(Terminated);
  EXPECT_GE(W.Stack, TWorkerThread::StackSize);
}

TEST(Worker, TerminateStopsAtTheNextBoundaryAndFreeOnTerminateDeletes) {
  MarkMainThread();
  std::atomic<int> Alive{0};
  // On the heap, because FreeOnTerminate keeps its default here and the object deletes itself.
  auto* W = new TCounter(&Alive);
  int StepsSeen = 0;
  bool Done = false;
  W->OnTerminate = [&] {
    // Copied while W still exists; after OnTerminate the object may be gone.
    StepsSeen = W->Steps;
    Done = true;
  };
  ASSERT_TRUE(W->Start());
  // Run a few steps, then ask it to stop.
  int Ran = 0;
  while (Ran < 3) Ran += CheckSynchronize(1000) ? 1 : 0;
  W->Terminate();
  // Keeps serving steps while waiting, as a worker blocked in Synchronize could not reach its end
  // otherwise. Done shows that OnTerminate ran, Alive == 0 that the destructor did too.
  ASSERT_TRUE(WaitUntil([&] {
    CheckSynchronize(10);
    return Done && Alive == 0;
  }, 10000));
  EXPECT_LT(StepsSeen, 50);
}

TEST(Worker, NothingRunsBeforeStart) {
  std::atomic<int> Alive{0};
  {
    TCounter W(&Alive);
    W.FreeOnTerminate = false;
    EXPECT_FALSE(CheckSynchronize(50));
    EXPECT_EQ(W.Steps, 0);
  }
  EXPECT_EQ(Alive, 0);
}
