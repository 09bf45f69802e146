// platform/desktop/LauncherEntry.h — the launcher-entry count that docks and desktop extensions
// read from the session bus (com.canonical.Unity.LauncherEntry).
#pragma once
#include <cstdint>
#include <string>

// Emits the Update signal for "application://" + DesktopId with the count and whether it shows.
// False when there is no session bus; nothing else can fail (nobody needs to listen).
bool SendLauncherCount(const std::string& DesktopId, int64_t Count, bool Visible);
