// TestSupport.cpp — helpers shared by the test programs.
#include "TestSupport.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

TTempDir::TTempDir() {
  const char* Base = getenv("TMPDIR");
  std::string Templ = std::string(Base && *Base ? Base : "/tmp") + "/tovan-test-XXXXXX";
  if (!mkdtemp(Templ.data())) throw std::runtime_error("mkdtemp failed");
  FPath = Templ;
}

TTempDir::~TTempDir() {
  std::error_code Ec;
  std::filesystem::permissions(FPath, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, Ec);
  std::filesystem::remove_all(FPath, Ec);
}

static std::string EnvOr(const char* Name, const std::string& Default) {
  const char* V = getenv(Name);
  return V && *V ? V : Default;
}

std::string CorpusDir() { return EnvOr("TOVAN_CORPUS_DIR", "../shared/corpus"); }
std::string BinaryDir() { return EnvOr("TOVAN_BINARY_DIR", "."); }

std::string ReadFile(const std::string& Path) {
  std::ifstream In(Path, std::ios::binary);
  std::ostringstream S;
  S << In.rdbuf();
  return S.str();
}

void WriteFile(const std::string& Path, const std::string& Data) {
  std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
  Out << Data;
}

TRunResult RunProgram(const std::string& Exe, const std::vector<std::string>& Args,
                      const std::vector<std::string>& Env, int TimeoutMs, const std::string& Stdin) {
  int OutP[2], ErrP[2], InP[2];
  if (pipe2(OutP, O_CLOEXEC) || pipe2(ErrP, O_CLOEXEC) || pipe2(InP, O_CLOEXEC)) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t Fa;
  posix_spawn_file_actions_init(&Fa);
  posix_spawn_file_actions_adddup2(&Fa, InP[0], 0);
  posix_spawn_file_actions_adddup2(&Fa, OutP[1], 1);
  posix_spawn_file_actions_adddup2(&Fa, ErrP[1], 2);
  std::vector<std::string> EnvStore;
  for (char** E = environ; *E; ++E) EnvStore.push_back(*E);
  for (const auto& E : Env) {
    const std::string Name = E.substr(0, E.find('=') + 1);
    std::erase_if(EnvStore, [&](const std::string& X) { return X.rfind(Name, 0) == 0; });
    EnvStore.push_back(E);
  }
  std::vector<char*> Argv{const_cast<char*>(Exe.c_str())}, Envp;
  for (const auto& A : Args) Argv.push_back(const_cast<char*>(A.c_str()));
  Argv.push_back(nullptr);
  for (auto& E : EnvStore) Envp.push_back(E.data());
  Envp.push_back(nullptr);
  pid_t Pid = 0;
  const int Rc = posix_spawn(&Pid, Exe.c_str(), &Fa, nullptr, Argv.data(), Envp.data());
  posix_spawn_file_actions_destroy(&Fa);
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
  close(InP[1]);
  TRunResult R;
  const auto Deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
  pollfd Fds[2] = {{OutP[0], POLLIN, 0}, {ErrP[0], POLLIN, 0}};
  int Open = 2;
  bool Killed = false;
  while (Open > 0) {
    const auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - std::chrono::steady_clock::now());
    if (Left.count() <= 0) {
      kill(Pid, SIGKILL);
      Killed = true;
      break;
    }
    if (poll(Fds, 2, (int)Left.count()) <= 0) continue;
    for (int I = 0; I < 2; ++I) {
      if (Fds[I].fd < 0 || !(Fds[I].revents & (POLLIN | POLLHUP))) continue;
      char Buf[65536];
      const ssize_t N = read(Fds[I].fd, Buf, sizeof Buf);
      if (N <= 0) {
        close(Fds[I].fd);
        Fds[I].fd = -1;
        --Open;
      } else {
        (I == 0 ? R.Out : R.Err).append(Buf, (size_t)N);
      }
    }
  }
  for (auto& F : Fds)
    if (F.fd >= 0) close(F.fd);
  int Status = 0;
  waitpid(Pid, &Status, 0);
  R.ExitCode = !Killed && WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
  return R;
}

void UseIsolatedHome(const std::string& Root) {
  setenv("HOME", Root.c_str(), 1);
  setenv("XDG_DATA_HOME", (Root + "/data").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (Root + "/config").c_str(), 1);
  setenv("XDG_CACHE_HOME", (Root + "/cache").c_str(), 1);
  mkdir((Root + "/runtime").c_str(), 0700);
  setenv("XDG_RUNTIME_DIR", (Root + "/runtime").c_str(), 1);
}
