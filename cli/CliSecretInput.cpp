// cli/CliSecretInput.cpp — reading passwords and keys from standard input.
#include "cli/CliSecretInput.h"

#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>

// Reads Count lines with terminal echo switched off before the first prompt and the saved settings
// put back after the last line; input that ends early still yields Count entries.
std::vector<std::string> ReadSecretLines(size_t Count, const std::vector<std::string>& Prompts) {
  const bool Tty = isatty(STDIN_FILENO);
  termios Saved {};
  if (Tty && tcgetattr(STDIN_FILENO, &Saved) == 0) {
    termios Quiet = Saved;
    Quiet.c_lflag &= ~(tcflag_t)ECHO;
    // TCSAFLUSH also discards unread input typed while echo was still on.
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &Quiet);
  }
  std::vector<std::string> Lines(Count);
  for (size_t I = 0; I < Count; ++I) {
    if (Tty && I < Prompts.size()) std::fprintf(stderr, "%s: ", Prompts[I].c_str());
    if (!std::getline(std::cin, Lines[I])) Lines[I].clear();
    if (!Lines[I].empty() && Lines[I].back() == '\r') Lines[I].pop_back();
    if (Tty) std::fputc('\n', stderr);
  }
  if (Tty) tcsetattr(STDIN_FILENO, TCSAFLUSH, &Saved);
  return Lines;
}
