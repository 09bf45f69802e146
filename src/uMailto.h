// uMailto.h — one running copy per user, and the hand-off of mailto: links to it.
#pragma once
#include <string>

extern std::string StartupMailto;  // the mailto: argument of this process's command line

// S trimmed, one leading double quote removed, begins with "mailto:" in any case.
bool IsMailtoParam(const std::string& S);
// True when this process holds the per-user lock, waiting up to WaitMs for a previous holder.
bool AcquireSingleInstance(int WaitMs);
void QueueMailto(const std::string& URL);
void QueueShowRequest();
void AllowOtherToComeForward();
