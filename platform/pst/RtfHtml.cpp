// platform/pst/RtfHtml.cpp — the HTML inside an RTF body that was made from HTML: the text of the
// "\*\htmltag" groups and the plain text outside "\htmlrtf" runs, with the RTF escapes undone.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/mime/Mime.h"
#include "platform/pst/OutlookSource.h"

namespace {

// State of one brace level. An opening brace copies the enclosing entry, so Skip and HtmlRtf are
// inherited, while Star and First start anew; the closing brace brings the outer state back.
struct TGroup {
  bool Skip = false;     // a destination that carries no HTML
  bool HtmlRtf = false;  // inside "\htmlrtf" ... "\htmlrtf0": RTF-only formatting
  bool Star = false;     // the group began with "\*"
  bool First = true;     // no control word seen yet in this group
};

// Collects output in two stages: FBytes holds raw bytes in the document's code page, FText
// finished UTF-8. Bytes are converted in runs, so a multi-byte character written as two escapes
// reaches the converter whole.
class THtmlOut {
public:
  explicit THtmlOut(std::string Charset) : FCharset(std::move(Charset)) {}
  void Byte(char C) { FBytes += C; }
  void Unicode(long Code) {
    // Pending bytes come earlier in the text, so they are converted first to keep the order.
    Flush();
    // RTF writes the number as a signed 16-bit value: -3913 stands for 61623, which is U+F0B7.
    if (Code < 0) Code += 65536;
    if (Code <= 0 || Code > 0x10FFFF) return;
    char Buf[4];
    int N = 0;
    if (Code < 0x80) Buf[N++] = char(Code);
    else if (Code < 0x800) { Buf[N++] = char(0xC0 | (Code >> 6)); Buf[N++] = char(0x80 | (Code & 0x3F)); }
    else if (Code < 0x10000) {
      // For example 0x2019 becomes the bytes E2 80 99.
      Buf[N++] = char(0xE0 | (Code >> 12)); Buf[N++] = char(0x80 | ((Code >> 6) & 0x3F));
      Buf[N++] = char(0x80 | (Code & 0x3F));
    } else {
      Buf[N++] = char(0xF0 | (Code >> 18)); Buf[N++] = char(0x80 | ((Code >> 12) & 0x3F));
      Buf[N++] = char(0x80 | ((Code >> 6) & 0x3F)); Buf[N++] = char(0x80 | (Code & 0x3F));
    }
    FText.append(Buf, size_t(N));
  }
  void Flush() {
    if (FBytes.empty()) return;
    FText += MimeToUtf8(FBytes, FCharset);
    FBytes.clear();
  }
  std::string Take() {
    Flush();
    return std::move(FText);
  }
  void SetCharset(std::string C) {
    // Bytes gathered so far belong to the old code page and must be converted before it changes.
    Flush();
    FCharset = std::move(C);
  }

private:
  std::string FCharset, FBytes, FText;
};

int HexDigit(char C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  return -1;
}

bool SkippedDestination(const std::string& W) {
  static const char* const Names[] = {"fonttbl", "colortbl", "stylesheet", "info", "pict", "object",
                                      "themedata", "colorschememapping", "listtable", "listoverridetable",
                                      "rsidtbl", "generator", "xmlnstbl", "datastore", "latentstyles"};
  for (const char* N : Names)
    if (W == N) return true;
  return false;
}

}  // namespace

bool HtmlFromRtf(const std::string& Rtf, std::string& Html) {
  // The marker has to start within the first 513 bytes; RTF that was not made from HTML returns
  // false and leaves Html untouched.
  if (Rtf.compare(0, 5, "{\\rtf") != 0 || Rtf.find("\\fromhtml") == std::string::npos ||
      Rtf.find("\\fromhtml") > 512)
    return false;
  THtmlOut Out("windows-1252");
  // The bottom entry is never popped, so Stack.back() is valid even when the text has too many
  // closing braces.
  std::vector<TGroup> Stack{TGroup{}};
  int UnicodeSkip = 1;  // characters to drop after "\uN" (\ucN)
  int PendingSkip = 0;
  auto Emitting = [&] {
    const TGroup& G = Stack.back();
    return !G.Skip && !G.HtmlRtf;
  };
  const size_t N = Rtf.size();
  size_t I = 0;
  while (I < N) {
    const char C = Rtf[I];
    if (C == '{') {
      if (Stack.size() > 256) return false;  // nesting no writer produces
      TGroup G = Stack.back();
      G.Star = false;
      G.First = true;
      Stack.push_back(G);
      ++I;
      continue;
    }
    if (C == '}') {
      if (Stack.size() > 1) Stack.pop_back();
      ++I;
      continue;
    }
    // Raw line breaks in the RTF source are not text; breaks in the HTML come from "\par" and
    // "\line".
    if (C == '\r' || C == '\n') {
      ++I;
      continue;
    }
    if (C != '\\') {
      if (PendingSkip > 0) --PendingSkip;
      else if (Emitting()) Out.Byte(C);
      ++I;
      continue;
    }
    // A control symbol or word.
    if (I + 1 >= N) break;
    const char S = Rtf[I + 1];
    if (S == '\\' || S == '{' || S == '}') {
      if (PendingSkip > 0) --PendingSkip;
      else if (Emitting()) Out.Byte(S);
      I += 2;
      continue;
    }
    if (S == '\'') {
      // "\'e9" gives 14 and 9, so the byte 14 * 16 + 9 = 233. With bad digits nothing is put out,
      // yet the four characters are still passed over.
      const int H = I + 3 < N ? HexDigit(Rtf[I + 2]) : -1, L = I + 3 < N ? HexDigit(Rtf[I + 3]) : -1;
      if (H >= 0 && L >= 0) {
        if (PendingSkip > 0) --PendingSkip;
        else if (Emitting()) Out.Byte(char(H * 16 + L));
      }
      I += 4;
      continue;
    }
    if (S == '*') {
      // First stays set, so the word after "\*" still counts as the first of its group and is
      // judged below.
      Stack.back().Star = true;
      I += 2;
      continue;
    }
    if (S == '~') {
      if (Emitting()) Out.Unicode(0xA0);
      I += 2;
      continue;
    }
    if (!std::isalpha((unsigned char)S)) {  // other symbols (\-, \_, \|, ...) carry no HTML
      I += 2;
      continue;
    }
    size_t J = I + 1;
    while (J < N && std::isalpha((unsigned char)Rtf[J]) && J - I < 40) ++J;
    const std::string Word = Rtf.substr(I + 1, J - I - 1);
    bool HasParam = false;
    long Param = 0;
    if (J < N && (Rtf[J] == '-' || std::isdigit((unsigned char)Rtf[J]))) {
      const size_t From = J;
      if (Rtf[J] == '-') ++J;
      while (J < N && std::isdigit((unsigned char)Rtf[J]) && J - From < 10) ++J;
      Param = std::strtol(Rtf.substr(From, J - From).c_str(), nullptr, 10);
      HasParam = true;
    }
    // One space after a control word only ends it and is swallowed; a second one is text.
    if (J < N && Rtf[J] == ' ') ++J;
    I = J;
    TGroup& G = Stack.back();
    const bool FirstInGroup = G.First;
    G.First = false;
    if (FirstInGroup && G.Star) {
      // "\*\htmltag" groups carry the HTML; every other optional destination is skipped.
      if (Word == "htmltag") {
        // Both flags may be inherited from outside and are cleared, so a tag inside an "\htmlrtf"
        // run is still put out: "{\*\htmltag64 <p>}" yields "<p>".
        G.Skip = false;
        G.HtmlRtf = false;
      } else {
        G.Skip = true;
      }
      continue;
    }
    if (FirstInGroup && SkippedDestination(Word)) {
      G.Skip = true;
      continue;
    }
    // "\htmlrtf" and "\htmlrtf1" start the run, "\htmlrtf0" ends it.
    if (Word == "htmlrtf") G.HtmlRtf = !HasParam || Param != 0;
    else if (Word == "ansicpg" && HasParam && Param > 0) Out.SetCharset("CP" + std::to_string(Param));
    else if (Word == "uc" && HasParam && Param >= 0 && Param < 10) UnicodeSkip = int(Param);
    else if (Word == "u" && HasParam) {
      if (Emitting()) Out.Unicode(Param);
      // Set even when nothing is put out, so the fallback is dropped either way. The continue
      // avoids the reset at the end of the loop.
      PendingSkip = UnicodeSkip;
      continue;
    } else if (!Emitting()) {
    } else if (Word == "par" || Word == "line") {
      Out.Byte('\r');
      Out.Byte('\n');
    } else if (Word == "tab") {
      Out.Byte('\t');
    } else if (Word == "lquote" || Word == "rquote") {
      Out.Unicode(Word == "lquote" ? 0x2018 : 0x2019);
    } else if (Word == "ldblquote" || Word == "rdblquote") {
      Out.Unicode(Word == "ldblquote" ? 0x201C : 0x201D);
    } else if (Word == "emdash" || Word == "endash") {
      Out.Unicode(Word == "emdash" ? 0x2014 : 0x2013);
    } else if (Word == "bullet") {
      Out.Unicode(0x2022);
    }
    // Any other control word ends the dropping of fallback characters.
    PendingSkip = 0;
  }
  Html = Out.Take();
  return !Html.empty();
}
