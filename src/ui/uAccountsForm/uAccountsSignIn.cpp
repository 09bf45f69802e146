// uAccountsSignIn.cpp — the sign-in worker.
#include "uAccountsSignIn.h"

#include <atomic>

#include "platform/thread/Worker.h"

namespace {

std::atomic<int32_t> Running{0};

class TSignInThread : public TWorkerThread {
public:
  // S is shared with the caller of StartOAuthSignIn: either side may let go first, and Cancel
  // still reaches a live object.
  TSignInThread(const TOAuthProvider& P, const std::string& Hint, std::shared_ptr<TOAuthSignIn> S,
                std::function<bool(const std::string&)> Open, std::function<void(const TSignInResult&)> Done)
      : FProvider(P), FHint(Hint), FSignIn(std::move(S)), FOpen(std::move(Open)), FDone(std::move(Done)) {
    // Paired with the decrement in the destructor, so a thread that never started is counted back
    // down as well.
    ++Running;
    OnTerminate = [this] { FDone(FResult); };
  }
  ~TSignInThread() override { --Running; }

protected:
  void Execute() override {
    FSignIn->OpenBrowser = [this](const std::string& Url) {
      bool Ok = false;
      // Ok is captured by reference, which works because Synchronize returns after the call has
      // run on the user-interface thread. An empty FOpen yields false, as a browser that would not
      // open does.
      Synchronize([&] { Ok = FOpen && FOpen(Url); });
      return Ok;
    };
    FResult.OK = FSignIn->Run(FProvider, FHint, FResult.Tokens, FResult.Error);
  }

private:
  TOAuthProvider FProvider;
  std::string FHint;
  std::shared_ptr<TOAuthSignIn> FSignIn;
  std::function<bool(const std::string&)> FOpen;
  std::function<void(const TSignInResult&)> FDone;
  TSignInResult FResult;
};

}  // namespace

std::shared_ptr<TOAuthSignIn> StartOAuthSignIn(const TOAuthProvider& Provider, const std::string& LoginHint,
                                               std::function<bool(const std::string&)> OpenBrowser,
                                               std::function<void(const TSignInResult&)> Done) {
  auto S = std::make_shared<TOAuthSignIn>();
  auto* T = new TSignInThread(Provider, LoginHint, S, std::move(OpenBrowser), std::move(Done));
  T->FreeOnTerminate = true;
  if (T->Start()) return S;
  // The unstarted worker drops its reference to S here and the local one goes on return, so
  // nothing of the sign-in remains.
  delete T;
  return nullptr;
}

int32_t RunningSignIns() { return Running; }
