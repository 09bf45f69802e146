// uMime_Mbox.cpp — an mbox file split into its messages.
#include <istream>

#include "uMime.h"

// Splits an mbox stream at each "From " line that opens the input or follows a blank line, and
// hands the messages to Take in order without that line. Anything before the first such line is
// dropped.
void ReadMbox(std::istream& In, const std::function<void(std::string)>& Take) {
  std::string Cur, Line;
  bool InMessage = false, PrevBlank = true;
  auto Flush = [&] {
    if (!InMessage) return;
    if (Cur.size() >= 2 && Cur.compare(Cur.size() - 2, 2, "\n\n") == 0) Cur.pop_back();  // the separating line
    else if (Cur.size() >= 4 && Cur.compare(Cur.size() - 4, 4, "\r\n\r\n") == 0) Cur.resize(Cur.size() - 2);
    Take(std::move(Cur));
    Cur.clear();
  };
  while (std::getline(In, Line)) {
    const bool HadNewline = !In.eof();
    if (PrevBlank && Line.rfind("From ", 0) == 0) {
      Flush();
      InMessage = true;
      PrevBlank = false;
      continue;
    }
    PrevBlank = Line.empty() || Line == "\r";
    if (!InMessage) continue;
    size_t Q = 0;
    while (Q < Line.size() && Line[Q] == '>') ++Q;
    // Undoes one level of quoting: ">From " becomes "From ", and ">>From " becomes ">From ".
    if (Q > 0 && Line.compare(Q, 5, "From ") == 0) Line.erase(0, 1);
    Cur += Line;
    if (HadNewline) Cur += '\n';
  }
  Flush();
}
