// platform/mime/MimeWords.cpp — RFC 2047 encoded words in header text.
//
// Written here rather than taken from GMime: its decoder joins the base64 of adjacent words before
// decoding, so a padded first word ("SGVsbG8=") swallows every word after it.
#include <string>
#include <string_view>

#include "platform/mime/Mime.h"
#include "platform/sys/Ascii.h"
#include "platform/sys/Base64.h"

namespace {

struct TWord {
  size_t End = 0;        // one past "?="
  std::string Charset;   // without an RFC 2231 language suffix
  std::string Bytes;     // decoded, still in Charset
};

bool DecodeQ(std::string_view T, std::string& Out) {
  for (size_t I = 0; I < T.size(); ++I) {
    char C = T[I];
    if (C == '_') {
      Out += ' ';
    } else if (C == '=') {
      if (I + 2 >= T.size() || HexDigit(T[I + 1]) < 0 || HexDigit(T[I + 2]) < 0) return false;
      Out += char(HexDigit(T[I + 1]) * 16 + HexDigit(T[I + 2]));
      I += 2;
    } else {
      Out += C;
    }
  }
  return true;
}

// Base64 of one word on its own; padding ends it, blanks inside are tolerated.
bool DecodeB(std::string_view T, std::string& Out) {
  uint32_t Acc = 0;
  int Bits = 0;
  for (char C : T) {
    if (C == '=') break;
    if (C == ' ' || C == '\t') continue;
    int V = Base64DigitValue(C);
    if (V < 0) return false;
    Acc = (Acc << 6) | uint32_t(V);
    Bits += 6;
    if (Bits >= 8) {
      Bits -= 8;
      Out += char((Acc >> Bits) & 0xFF);
    }
  }
  return true;
}

// The next place of a pattern at or after a position that only grows: the answer of the last
// search stays good while it lies at or after the position, so the text is searched once in all.
class TNextFind {
public:
  TNextFind(const std::string& S, std::string_view What, bool AnyOf) : FS(S), FWhat(What), FAnyOf(AnyOf) {}
  size_t From(size_t Pos) {
    if (!FValid || (FFound != std::string::npos && FFound < Pos)) {
      FFound = FAnyOf ? FS.find_first_of(FWhat, Pos) : FS.find(FWhat, Pos);
      FValid = true;
    }
    return FFound;
  }

private:
  const std::string& FS;
  std::string_view FWhat;
  bool FAnyOf;
  bool FValid = false;
  size_t FFound = std::string::npos;
};

// Where the parts of the encoded words of one text are found, each search done once.
struct TWordScanner {
  explicit TWordScanner(const std::string& S) : Text(S), Question(S, "?", true), End(S, "?=", false), Break(S, "\r\n", true) {}
  const std::string& Text;
  TNextFind Question, End, Break;
};

// No charset name comes near this; a longer run before the first "?" is not an encoded word.
constexpr size_t MaxCharsetLength = 100;

// An encoded word "=?charset?B|Q?text?=" starting at S[P], or false.
bool ReadWord(TWordScanner& Scan, size_t P, TWord& W) {
  const std::string& S = Scan.Text;
  if (S.compare(P, 2, "=?") != 0) return false;
  size_t Q1 = Scan.Question.From(P + 2);
  if (Q1 == std::string::npos || Q1 == P + 2 || Q1 - P - 2 > MaxCharsetLength || Q1 + 2 >= S.size() ||
      S[Q1 + 2] != '?')
    return false;
  char Enc = S[Q1 + 1];
  size_t TextStart = Q1 + 3;
  size_t End = Scan.End.From(TextStart);
  if (End == std::string::npos) return false;
  if (Scan.Break.From(TextStart) < End) return false;
  const std::string_view Text(S.data() + TextStart, End - TextStart);
  W.Charset = S.substr(P + 2, Q1 - P - 2);
  if (W.Charset.find_first_of(" \t\"") != std::string::npos) return false;
  size_t Star = W.Charset.find('*');
  if (Star != std::string::npos) W.Charset.resize(Star);
  W.Bytes.clear();
  bool Ok = (Enc == 'Q' || Enc == 'q')   ? DecodeQ(Text, W.Bytes)
            : (Enc == 'B' || Enc == 'b') ? DecodeB(Text, W.Bytes)
                                         : false;
  W.End = End + 2;
  return Ok;
}

}  // namespace


std::string MimeDecodeWords(const std::string& S) {
  if (S.find("=?") == std::string::npos) return LenientUtf8(S);
  std::string Out, Plain;
  // Bytes of adjacent words in one charset are converted together, so a character split across
  // two words comes out whole.
  std::string RunCharset, RunBytes;
  bool InRun = false;
  auto FlushRun = [&] {
    if (InRun) Out += MimeToUtf8(RunBytes, RunCharset);
    InRun = false;
    RunBytes.clear();
  };
  auto FlushPlain = [&] {
    Out += LenientUtf8(Plain);
    Plain.clear();
  };
  TWordScanner Scan(S);
  size_t P = 0;
  while (P < S.size()) {
    TWord W;
    if (S[P] == '=' && ReadWord(Scan, P, W)) {
      bool OnlyBlanks = Plain.find_first_not_of(" \t\r\n") == std::string::npos;
      if (InRun && OnlyBlanks) {
        Plain.clear();  // white space between two encoded words is not part of the text
      } else {
        FlushRun();
        FlushPlain();
      }
      if (InRun && !EqualsNoCase(RunCharset, W.Charset)) FlushRun();
      if (!InRun) RunCharset = W.Charset;
      InRun = true;
      RunBytes += W.Bytes;
      P = W.End;
      continue;
    }
    if (InRun && S[P] != ' ' && S[P] != '\t' && S[P] != '\r' && S[P] != '\n') {
      FlushRun();
      FlushPlain();
    }
    Plain += S[P++];
  }
  FlushRun();
  FlushPlain();
  return Out;
}
