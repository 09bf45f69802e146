// platform/sys/Process.cpp — process start through posix_spawn.
#include "platform/sys/Process.h"

#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

// Finds the running executable and starts another copy of it with the given arguments. StartSelf
// gets the path from SelfExePath, uses it as both program and first argument, and passes on this
// process's environment through environ.
extern char** environ;

std::string SelfExePath() {
  char Buf[4096];
  // readlink adds no terminator, so the string is built from the returned length.
  const ssize_t N = readlink("/proc/self/exe", Buf, sizeof Buf - 1);
  if (N <= 0) return {};
  return std::string(Buf, (size_t)N);
}

bool StartSelf(const std::vector<std::string>& Args, std::string& Error) {
  const std::string Exe = SelfExePath();
  if (Exe.empty()) {
    Error = "The program's own executable cannot be found.";
    return false;
  }
  // The pointers borrow from Exe and Args, which must stay unchanged until posix_spawn returns.
  std::vector<char*> Argv;
  Argv.push_back(const_cast<char*>(Exe.c_str()));
  for (const auto& A : Args) Argv.push_back(const_cast<char*>(A.c_str()));
  Argv.push_back(nullptr);
  posix_spawnattr_t Attr;
  posix_spawnattr_init(&Attr);
  // The new process starts in its own session so it outlives this one's terminal and group.
  posix_spawnattr_setflags(&Attr, POSIX_SPAWN_SETSID);
  pid_t Pid = 0;
  const int Rc = posix_spawn(&Pid, Exe.c_str(), nullptr, &Attr, Argv.data(), environ);
  posix_spawnattr_destroy(&Attr);
  if (Rc != 0) {
    // posix_spawn returns its error code, so the text comes from Rc and not errno.
    Error = std::string("Cannot start ") + Exe + ": " + std::strerror(Rc);
    return false;
  }
  return true;
}
