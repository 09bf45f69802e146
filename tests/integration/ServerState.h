// ServerState.h — where the fixture's servers run: the NAME=VALUE lines tests/servers/start.sh
// wrote beside the test programs (folder, ports, CA file, users).
#pragma once
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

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
