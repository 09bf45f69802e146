// TestSupport.h — temporary folders, the corpus location and running the built programs.
#pragma once
#include <stdlib.h>

#include <functional>
#include <string>
#include <vector>

// A fresh folder under the test run's temporary root, removed with its contents at the end.
class TTempDir {
public:
  TTempDir();
  ~TTempDir();
  const std::string& Path() const { return FPath; }
  std::string File(const std::string& Name) const { return FPath + "/" + Name; }

private:
  std::string FPath;
};

// Points one environment variable elsewhere (or, with Unset, removes it) for the length of a test.
struct TEnvGuard {
  std::string Name;
  std::string Old;
  bool Had;
  TEnvGuard(const char* N, const std::string& V, bool Unset = false) : Name(N), Had(getenv(N) != nullptr) {
    if (Had) Old = getenv(N);
    Unset ? unsetenv(N) : setenv(N, V.c_str(), 1);
  }
  ~TEnvGuard() { Had ? setenv(Name.c_str(), Old.c_str(), 1) : unsetenv(Name.c_str()); }
  TEnvGuard(const TEnvGuard&) = delete;
  TEnvGuard& operator=(const TEnvGuard&) = delete;
};

// Points HOME and the XDG folders into Root, so a test never touches the user's own files.
void UseIsolatedHome(const std::string& Root);

// The test corpus: every test that reads it finds it here and starts with TOVAN_NEED_CORPUS().
std::string CorpusDir();   // ../shared/corpus, or $TOVAN_CORPUS_DIR
std::vector<std::string> CorpusMailFiles();  // the corpus's message files (.eml, .msg, .raw), sorted
// "" when the corpus is there (a folder with something in it); else what is missing and how to
// point at another.
std::string CorpusMissing();
// CI=true (any value but "", "0" and "false"): what would be skipped at a desk fails there.
bool RunningUnderCi();
// Whether a missing corpus fails rather than skips: under CI, unless TOVAN_CORPUS_DIR names an
// existing empty folder, which asks for a run without the corpus on purpose.
bool CorpusRequired();

// Skips the calling test, or fails it where the corpus is required, when the corpus is not there.
#define TOVAN_NEED_CORPUS()                                       \
  do {                                                            \
    if (const std::string Why_ = CorpusMissing(); !Why_.empty()) { \
      if (CorpusRequired()) FAIL() << Why_;                       \
      GTEST_SKIP() << Why_;                                       \
    }                                                             \
  } while (0)
std::string SourceDir();   // the top of the source tree
std::string BinaryDir();   // the build folder
std::string ReadFile(const std::string& Path);
void WriteFile(const std::string& Path, const std::string& Data);

// The environment for running the built desktop program with its folders in Home: XDG folders
// there, no screen and no web view.
std::vector<std::string> IsolatedProgramEnv(const std::string& Home);

struct TRunResult {
  int ExitCode = -1;  // -1 when it did not end by itself
  std::string Out, Err;
};
// Runs Exe with Args (no shell), Env entries "NAME=VALUE" added; kills it after TimeoutMs.
TRunResult RunProgram(const std::string& Exe, const std::vector<std::string>& Args,
                      const std::vector<std::string>& Env = {}, int TimeoutMs = 30000,
                      const std::string& Stdin = "");

// A program started in the background; its output goes to files. Killed when the handle ends.
class TBackgroundProgram {
public:
  TBackgroundProgram(const std::string& Exe, const std::vector<std::string>& Args,
                     const std::vector<std::string>& Env, const std::string& OutFile, const std::string& ErrFile);
  ~TBackgroundProgram();
  bool Running();
  void Signal(int Sig);
  int Wait(int TimeoutMs);  // the exit code; -1 when it did not end in time (then killed) or died of a signal
  int Pid() const { return FPid; }

private:
  int FPid = -1;
  bool FDone = false;
  int FExit = -1;
};

// Polls Pred every 20 ms for up to TimeoutMs.
bool WaitUntil(const std::function<bool()>& Pred, int TimeoutMs);
// Runs the Qt event loop until Pred holds, for up to TimeoutMs.
bool ProcessUntil(const std::function<bool()>& Pred, int TimeoutMs = 20000);


// A loopback socket that takes connections and never answers: a peer that stays silent. Port gets
// its port; closing it resets the connections waiting on it. -1 when it could not be made.
class TSilentPeer {
public:
  TSilentPeer();
  ~TSilentPeer() { Close(); }
  TSilentPeer(const TSilentPeer&) = delete;
  TSilentPeer& operator=(const TSilentPeer&) = delete;
  int Port() const { return FPort; }
  void Close();

private:
  int FFd = -1;
  int FPort = -1;
};

// A real X server on a display of its own (the server picks a free one, so parallel tests never
// collide), for windows as a user sees them. Display() is empty without Xvfb.
class TXvfb {
public:
  explicit TXvfb(const TTempDir& Dir);
  ~TXvfb();
  const std::string& Display() const { return FDisplay; }

private:
  TBackgroundProgram* FServer = nullptr;
  std::string FDisplay;
};
