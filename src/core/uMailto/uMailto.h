// uMailto.h — one running copy per user, and the hand-off of mailto: links to it.
#pragma once
#include <string>
#include <vector>

extern std::string StartupMailto;  // the mailto: argument of this process's command line

// The queue's show request: asks the running copy to come to the front.
constexpr const char* SHOW_LINE = "tovanmailpro:show";

// S trimmed, one leading double quote removed, begins with "mailto:" in any case.
bool IsMailtoParam(const std::string& S);

// True when this process holds the per-user lock (or already held it), waiting up to WaitMs for a
// previous holder to end. The lock is an exclusive flock on a file in the private runtime folder,
// held until the process ends, so a crashed holder never blocks the next start. When the lock
// cannot be set up at all, the program runs without it (true).
bool AcquireSingleInstance(int WaitMs);

// Append a line to the hand-off queue, retrying for about a second while another copy holds it.
// False when the line could not be written.
bool QueueMailto(const std::string& URL);
bool QueueShowRequest();
// On Windows a handed-off copy lets the running one take the foreground; here the running copy
// raises its own window, so there is nothing to grant.
void AllowOtherToComeForward();

// The running copy's side: whether a queue waits, and taking it as a whole. L gets the mailto:
// links in order; WantShow whether a show request came. False when nothing was taken.
bool HasQueuedMailto();
bool TakeQueuedMailto(std::vector<std::string>& L, bool& WantShow);

// The queue and its work twin ("TovanMailPro_mailto.txt" and ".work" in RuntimeDir()).
std::string QueueFile();

// A mailto: URL split into compose fields. Recipients are joined with ", "; the body's line breaks
// become CR LF. Header fields never carry control characters; parameters other than to, cc, bcc,
// subject and body (attachments among them) are ignored.
void ParseMailto(const std::string& URL, std::string& ATo, std::string& ACc, std::string& ABcc, std::string& ASubject,
                 std::string& ABody);
// "%" and two hex digits become that byte; everything else, "+" and stray "%" included, is copied.
std::string PctDecode(const std::string& S);
