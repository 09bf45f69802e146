// TestSupport.cpp — helpers shared by the test programs.
#include "TestSupport.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/sys/Ascii.h"

// Gives the test programs temporary folders, an isolated environment, the corpus location, polling
// loops and child processes. Both ways of running a program share Spawn, which lays the given
// variables over the inherited ones: RunProgram collects the output through pipes and blocks,
// while TBackgroundProgram sends it to files and is polled. A child's exit status can be collected
// only once, so TBackgroundProgram remembers it. TXvfb builds on that class and learns its display
// number from the server's output file.
extern char** environ;

TTempDir::TTempDir() {
  const char* Base = getenv("TMPDIR");
  std::string Templ = std::string(Base && *Base ? Base : "/tmp") + "/tovan-test-XXXXXX";
  // The template is changed in place: mkdtemp replaces the six X characters, so Templ holds the
  // real path afterwards.
  if (!mkdtemp(Templ.data())) throw std::runtime_error("mkdtemp failed");
  FPath = Templ;
}

TTempDir::~TTempDir() {
  std::error_code Ec;
  // A test may have taken rights away from its folder, and without them the contents could not be
  // removed. The error code overloads keep this destructor from throwing.
  std::filesystem::permissions(FPath, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, Ec);
  std::filesystem::remove_all(FPath, Ec);
}

static std::string EnvOr(const char* Name, const std::string& Default) {
  const char* V = getenv(Name);
  // A variable that is set but empty counts as unset.
  return V && *V ? V : Default;
}

std::string CorpusDir() { return EnvOr("TOVAN_CORPUS_DIR", TOVAN_CORPUS_DIR_DEFAULT); }

std::vector<std::string> CorpusMailFiles() {
  std::vector<std::string> Files;
  std::error_code Ec;
  // With an error code a missing folder gives an empty list instead of an exception.
  for (const auto& E : std::filesystem::recursive_directory_iterator(CorpusDir(), Ec)) {
    const std::string Ext = E.path().extension().string();
    if (E.is_regular_file() && (Ext == ".eml" || Ext == ".msg" || Ext == ".raw")) Files.push_back(E.path().string());
  }
  // Directory iteration has no fixed order, so sorting makes runs repeatable.
  std::sort(Files.begin(), Files.end());
  return Files;
}

namespace {

bool IsEmptyFolder(const std::string& Dir) {
  std::error_code Ec;
  return std::filesystem::is_directory(Dir, Ec) && std::filesystem::is_empty(Dir, Ec) && !Ec;
}

}  // namespace

std::string CorpusMissing() {
  const std::string Dir = CorpusDir();
  std::error_code Ec;
  if (std::filesystem::is_directory(Dir, Ec) && !IsEmptyFolder(Dir)) return {};
  const char* Env = getenv("TOVAN_CORPUS_DIR");
  return "the test corpus folder " + Dir + (IsEmptyFolder(Dir) ? " is empty" : " is missing") +
         (Env && *Env ? " (named by TOVAN_CORPUS_DIR)" : "") +
         ": set TOVAN_CORPUS_DIR=FOLDER for a run, or configure with -DTOVAN_SHARED_DIR=FOLDER (the folder that "
         "holds corpus/)";
}

bool CorpusRequired() {
  const char* Env = getenv("TOVAN_CORPUS_DIR");
  return RunningUnderCi() && !(Env && *Env && IsEmptyFolder(Env));
}

bool RunningUnderCi() {
  const char* V = getenv("CI");
  if (!V) return false;
  const std::string S = LowerAscii(V);
  return !S.empty() && S != "0" && S != "false";
}
std::string SourceDir() { return EnvOr("TOVAN_SOURCE_DIR", TOVAN_SOURCE_DIR_DEFAULT); }
std::string BinaryDir() { return EnvOr("TOVAN_BINARY_DIR", TOVAN_BINARY_DIR_DEFAULT); }

std::string ReadFile(const std::string& Path) {
  std::ifstream In(Path, std::ios::binary);
  // A file that cannot be opened gives an empty string and no error, which lets callers poll for
  // output that is not there yet.
  std::ostringstream S;
  S << In.rdbuf();
  return S.str();
}

void WriteFile(const std::string& Path, const std::string& Data) {
  std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
  Out << Data;
}

static std::vector<std::string> MergedEnv(const std::vector<std::string>& Env) {
  std::vector<std::string> R;
  for (char** E = environ; *E; ++E) R.push_back(*E);
  for (const auto& E : Env) {
    // The equals sign stays in the name, so HOME= does not also remove a variable such as HOMEDIR.
    // Each entry must therefore contain one.
    const std::string Name = E.substr(0, E.find('=') + 1);
    std::erase_if(R, [&](const std::string& X) { return X.rfind(Name, 0) == 0; });
    R.push_back(E);
  }
  return R;
}

// The pointers refer into L, which must stay alive and unchanged while they are used. The closing
// null marks the end of the list for posix_spawn.
static std::vector<char*> CStrings(std::vector<std::string>& L) {
  std::vector<char*> R;
  for (auto& S : L) R.push_back(S.data());
  R.push_back(nullptr);
  return R;
}

// Starts Exe with its arguments and the merged environment; returns posix_spawn's result.
static int Spawn(const std::string& Exe, const std::vector<std::string>& Args, const std::vector<std::string>& Env,
                 posix_spawn_file_actions_t& Fa, pid_t& Pid) {
  std::vector<std::string> EnvStore = MergedEnv(Env), ArgStore{Exe};
  ArgStore.insert(ArgStore.end(), Args.begin(), Args.end());
  std::vector<char*> Argv = CStrings(ArgStore), Envp = CStrings(EnvStore);
  const int Rc = posix_spawn(&Pid, Exe.c_str(), &Fa, nullptr, Argv.data(), Envp.data());
  // The file actions are released here on success and failure alike, so callers must not use or
  // destroy them again.
  posix_spawn_file_actions_destroy(&Fa);
  return Rc;
}

TRunResult RunProgram(const std::string& Exe, const std::vector<std::string>& Args,
                      const std::vector<std::string>& Env, int TimeoutMs, const std::string& Stdin) {
  int OutP[2], ErrP[2], InP[2];
  // Close-on-exec keeps the raw pipe ends out of the child, which gets only the copies on 0, 1 and
  // 2. If it inherited the writing end of its own input, it would never see the end of that input.
  if (pipe2(OutP, O_CLOEXEC) || pipe2(ErrP, O_CLOEXEC) || pipe2(InP, O_CLOEXEC)) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t Fa;
  posix_spawn_file_actions_init(&Fa);
  posix_spawn_file_actions_adddup2(&Fa, InP[0], 0);
  posix_spawn_file_actions_adddup2(&Fa, OutP[1], 1);
  posix_spawn_file_actions_adddup2(&Fa, ErrP[1], 2);
  pid_t Pid = 0;
  const int Rc = Spawn(Exe, Args, Env, Fa, Pid);
  // The parent must drop its copies of the child's ends, or reading the output would never reach
  // end of file.
  close(OutP[1]);
  close(ErrP[1]);
  close(InP[0]);
  if (Rc != 0) {
    close(OutP[0]);
    close(ErrP[0]);
    close(InP[1]);
    throw std::runtime_error("cannot start " + Exe);
  }
  if (!Stdin.empty() && write(InP[1], Stdin.data(), Stdin.size()) < 0) {
  }
  // Closing tells the child that its input is over, also when none was given.
  close(InP[1]);
  TRunResult R;
  const auto Deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
  pollfd Fds[2] = {{OutP[0], POLLIN, 0}, {ErrP[0], POLLIN, 0}};
  int Open = 2;
  bool Killed = false;
  while (Open > 0) {
    // The limit covers the whole run, not each wait: with 30000 ms and output after 10 seconds,
    // the next poll waits at most 20 seconds.
    const auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - std::chrono::steady_clock::now());
    if (Left.count() <= 0) {
      kill(Pid, SIGKILL);
      Killed = true;
      break;
    }
    // A timeout or an interrupted call goes back to the deadline check.
    if (poll(Fds, 2, (int)Left.count()) <= 0) continue;
    for (int I = 0; I < 2; ++I) {
      if (Fds[I].fd < 0 || !(Fds[I].revents & (POLLIN | POLLHUP))) continue;
      char Buf[65536];
      const ssize_t N = read(Fds[I].fd, Buf, sizeof Buf);
      if (N <= 0) {
        close(Fds[I].fd);
        // Poll ignores negative descriptors, so the other stream can go on alone; the loop ends
        // when both are closed.
        Fds[I].fd = -1;
        --Open;
      } else {
        (I == 0 ? R.Out : R.Err).append(Buf, (size_t)N);
      }
    }
  }
  // After a kill, streams may still be open here.
  for (auto& F : Fds)
    if (F.fd >= 0) close(F.fd);
  int Status = 0;
  waitpid(Pid, &Status, 0);
  R.ExitCode = !Killed && WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
  return R;
}

void UseIsolatedHome(const std::string& Root) {
  // Qt tests run without a screen and must never hang printing a stack trace.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("QTEST_DISABLE_STACK_DUMP", "1", 1);
  setenv("HOME", Root.c_str(), 1);
  setenv("XDG_DATA_HOME", (Root + "/data").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (Root + "/config").c_str(), 1);
  setenv("XDG_CACHE_HOME", (Root + "/cache").c_str(), 1);
  // The runtime folder has to exist and belong to its owner alone, as the XDG rules ask.
  mkdir((Root + "/runtime").c_str(), 0700);
  setenv("XDG_RUNTIME_DIR", (Root + "/runtime").c_str(), 1);
}

TBackgroundProgram::TBackgroundProgram(const std::string& Exe, const std::vector<std::string>& Args,
                                       const std::vector<std::string>& Env, const std::string& OutFile,
                                       const std::string& ErrFile) {
  posix_spawn_file_actions_t Fa;
  posix_spawn_file_actions_init(&Fa);
  // Reading standard input gives end of file at once, so the child cannot wait on a terminal.
  posix_spawn_file_actions_addopen(&Fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&Fa, 1, OutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&Fa, 2, ErrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t Pid = 0;
  const int Rc = Spawn(Exe, Args, Env, Fa, Pid);
  if (Rc != 0) throw std::runtime_error("cannot start " + Exe);
  FPid = Pid;
}

TBackgroundProgram::~TBackgroundProgram() {
  // Once the status has been collected the process number may belong to another process, so
  // nothing is signalled then.
  if (!FDone && FPid > 0) {
    kill(FPid, SIGKILL);
    waitpid(FPid, nullptr, 0);
  }
}

bool TBackgroundProgram::Running() {
  if (FDone) return false;
  int Status = 0;
  // Without blocking, 0 means still running. Any other result is final and is stored, because a
  // second waitpid could not fetch it again.
  const pid_t R = waitpid(FPid, &Status, WNOHANG);
  if (R == 0) return true;
  FDone = true;
  FExit = WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
  return false;
}

void TBackgroundProgram::Signal(int Sig) {
  if (!FDone) kill(FPid, Sig);
}

int TBackgroundProgram::Wait(int TimeoutMs) {
  if (!WaitUntil([&] { return !Running(); }, TimeoutMs)) {
    kill(FPid, SIGKILL);
    waitpid(FPid, nullptr, 0);
    FDone = true;
    FExit = -1;
  }
  return FExit;
}

bool WaitUntil(const std::function<bool()>& Pred, int TimeoutMs) {
  const auto Deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
  // The condition is tested before the deadline, so it is tried at least once even with a timeout
  // of 0.
  while (!Pred()) {
    if (std::chrono::steady_clock::now() >= Deadline) return false;
    usleep(20000);
  }
  return true;
}

std::vector<std::string> IsolatedProgramEnv(const std::string& Home) {
  return {"HOME=" + Home,
          "XDG_DATA_HOME=" + Home + "/data",
          "XDG_CONFIG_HOME=" + Home + "/config",
          "XDG_CACHE_HOME=" + Home + "/cache",
          "XDG_RUNTIME_DIR=" + Home,
          "QT_QPA_PLATFORM=offscreen",
          "TOVANMAIL_NO_WEBVIEW=1"};
}

bool ProcessUntil(const std::function<bool()>& Pred, int TimeoutMs) {
  QElapsedTimer T;
  T.start();
  while (!Pred()) {
    if (T.elapsed() > TimeoutMs) return false;
    // The conditions waited for here may depend on Qt events, which would not be delivered during
    // a plain sleep.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

TSilentPeer::TSilentPeer() {
  FFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in Addr{};
  Addr.sin_family = AF_INET;
  Addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t Len = sizeof Addr;
  // The port is left at 0, so the system picks a free one and getsockname reads it back.
  // Connections complete in the listen queue without an accept call.
  if (FFd < 0 || bind(FFd, reinterpret_cast<sockaddr*>(&Addr), sizeof Addr) != 0 || listen(FFd, 4) != 0 ||
      getsockname(FFd, reinterpret_cast<sockaddr*>(&Addr), &Len) != 0) {
    Close();
    return;
  }
  FPort = ntohs(Addr.sin_port);
}

void TSilentPeer::Close() {
  if (FFd >= 0) close(FFd);
  // Resetting the descriptor makes a second call harmless, which matters because the destructor
  // closes too.
  FFd = -1;
}

TXvfb::TXvfb(const TTempDir& Dir) {
  if (!std::filesystem::exists("/usr/bin/Xvfb")) return;
  FServer = new TBackgroundProgram("/usr/bin/Xvfb",
                                   {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1400x1800x24"}, {},
                                   Dir.File("xvfb.out"), Dir.File("xvfb.err"));
  // The server writes its display number to standard output when it is ready. Waiting for the line
  // end avoids reading half a number.
  WaitUntil([&] { return ReadFile(Dir.File("xvfb.out")).find('\n') != std::string::npos; }, 30000);
  const std::string N = ReadFile(Dir.File("xvfb.out"));
  // An output of "99" and a line end becomes ":99"; with no output the display stays empty and
  // callers skip.
  if (!N.empty()) FDisplay = ":" + N.substr(0, N.find('\n'));
}

TXvfb::~TXvfb() { delete FServer; }
