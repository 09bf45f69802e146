// uMailto.cpp — single instance and the mailto: hand-off queue.
#include "uMailto.h"

#include <strings.h>

std::string StartupMailto;

static std::string TrimWhite(const std::string& S) {
  size_t B = 0, E = S.size();
  while (B < E && (unsigned char)S[B] <= ' ') ++B;
  while (E > B && (unsigned char)S[E - 1] <= ' ') --E;
  return S.substr(B, E - B);
}

bool IsMailtoParam(const std::string& S) {
  std::string T = TrimWhite(S);
  if (!T.empty() && T[0] == '"') T.erase(0, 1);
  return T.size() >= 7 && strncasecmp(T.c_str(), "mailto:", 7) == 0;
}

// The lock and the queue arrive with the single-instance work; until then every start runs.
bool AcquireSingleInstance(int WaitMs) {
  (void)WaitMs;
  return true;
}
void QueueMailto(const std::string& URL) { (void)URL; }
void QueueShowRequest() {}
void AllowOtherToComeForward() {}
