// platform/sys/Process.h — starting the program's own executable.
#pragma once
#include <string>
#include <vector>

// The resolved path of the running executable (/proc/self/exe); empty when unknown.
std::string SelfExePath();

// Starts SelfExePath() with Args as a new process, without a shell or PATH lookup, and does not wait.
// False (with Error set) when it could not be started.
bool StartSelf(const std::vector<std::string>& Args, std::string& Error);
