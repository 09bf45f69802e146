// ServerState.h — where the fixture's servers run: the NAME=VALUE lines tests/servers/start.sh
// wrote beside the test programs (folder, ports, CA file, users).
#pragma once
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "TestSupport.h"

inline std::map<std::string, std::string> ServerState() {
  std::map<std::string, std::string> M;
  std::ifstream In(std::filesystem::read_symlink("/proc/self/exe").parent_path() / "servers.env");
  std::string Line;
  while (std::getline(In, Line)) {
    size_t Eq = Line.find('=');
    if (Eq == std::string::npos) continue;
    std::string V = Line.substr(Eq + 1);
    if (V.size() >= 2 && V.front() == '"') V = V.substr(1, V.size() - 2);
    M[Line.substr(0, Eq)] = V;
  }
  return M;
}

// Skips the calling test, or fails it under CI, when the fixture's servers are not running: they
// are started only as root.
#define TOVAN_NEED_SERVERS(State)                                                                  \
  do {                                                                                             \
    if (State["TOVAN_SERVERS_DIR"].empty()) {                                                      \
      const char* Why_ = "the test mail servers are not running: servers_start needs root (it starts " \
                         "a private Dovecot and Postfix); run the tests as root to include these";   \
      if (RunningUnderCi()) FAIL() << Why_;                                                        \
      GTEST_SKIP() << Why_;                                                                        \
    }                                                                                              \
  } while (0)
