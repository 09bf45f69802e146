// uDB_SearchFold.cpp — folding text as LIKE compares it, and the raw message as raw searches read it.
#include "uDB_SearchFold.h"

#include <cstdint>

namespace SearchFold {

namespace {

// The first byte's value bits, as SQLite's UTF-8 reader takes them (its table for bytes 0xc0..0xff).
uint32_t LeadBits(unsigned char C) {
  if (C < 0xe0) return C & 0x1f;
  if (C < 0xf0) return C & 0x0f;
  if (C < 0xf8) return C & 0x07;
  if (C < 0xfc) return C & 0x03;
  if (C < 0xfe) return C & 0x01;
  return 0;
}

// Any 32-bit value in a prefix-free form whose continuation bytes are 0x80..0xbf: UTF-8 up to
// U+10FFFF, the longer forms beyond (0xff never occurs).
void Encode(std::string& Out, uint32_t C) {
  if (C < 0x80) {
    Out += (char)C;
    return;
  }
  int Tail;
  unsigned char Lead;
  if (C < 0x800) Tail = 1, Lead = 0xc0;
  else if (C < 0x10000) Tail = 2, Lead = 0xe0;
  else if (C < 0x200000) Tail = 3, Lead = 0xf0;
  else if (C < 0x4000000) Tail = 4, Lead = 0xf8;
  else if (C < 0x80000000u) Tail = 5, Lead = 0xfc;
  else Tail = 6, Lead = 0xfe;
  Out += (char)(Lead | (Tail == 6 ? 0 : C >> (6 * Tail)));
  for (int I = Tail - 1; I >= 0; --I) Out += (char)(0x80 | ((C >> (6 * I)) & 0x3f));
}

}  // namespace

bool AppendFolded(std::string& Out, std::string_view Text) {
  const auto* Z = (const unsigned char*)Text.data();
  const auto* End = Z + Text.size();
  while (Z < End) {
    uint32_t C = *Z++;
    if (C == 0) return false;
    if (C >= 0xc0) {
      C = LeadBits((unsigned char)C);
      while (Z < End && (*Z & 0xc0) == 0x80) C = (C << 6) + (0x3f & *Z++);
      if (C < 0x80 || (C & 0xFFFFF800) == 0xD800 || (C & 0xFFFFFFFE) == 0xFFFE) C = 0xFFFD;
    } else if (C >= 'A' && C <= 'Z') {
      C += 'a' - 'A';
    }
    Encode(Out, C);
  }
  return true;
}

std::string Folded(std::string_view Text) {
  std::string R;
  R.reserve(Text.size());
  AppendFolded(R, Text);
  return R;
}

size_t CharCount(std::string_view FoldedText) {
  size_t N = 0;
  for (unsigned char C : FoldedText) N += (C & 0xc0) != 0x80;
  return N;
}

namespace {

bool CharStart(std::string_view T, size_t I) { return I >= T.size() || ((unsigned char)T[I] & 0xc0) != 0x80; }

// Windows of a long run: the k-th starts at the character start at or before k * WindowStep and
// ends at the first at or after k * WindowStep + MaxTermBytes; the last one ends with the run.
void AppendWindows(std::string& Out, std::string_view Run) {
  size_t K = 0;
  for (; K * WindowStep + MaxTermBytes < Run.size(); ++K) {
    size_t B = K * WindowStep, E = B + MaxTermBytes;
    while (B > 0 && !CharStart(Run, B)) --B;
    while (!CharStart(Run, E)) ++E;
    Out.append(Run.substr(B, E - B)).append(1, ' ');
  }
  size_t B = Run.size() - MaxTermBytes;
  while (B > 0 && !CharStart(Run, B)) --B;
  Out.append(Run.substr(B));
}

}  // namespace

std::string IndexForm(std::string_view T) {
  std::string Out;
  Out.reserve(T.size());
  size_t I = 0;
  while (I < T.size()) {
    const size_t B = I;
    while (I < T.size() && !IsWordByte((unsigned char)T[I])) ++I;
    Out.append(T.substr(B, I - B));
    const size_t R = I;
    while (I < T.size() && IsWordByte((unsigned char)T[I])) ++I;
    if (I - R > MaxTermBytes) AppendWindows(Out, T.substr(R, I - R));
    else Out.append(T.substr(R, I - R));
  }
  return Out;
}

}  // namespace SearchFold

// ---- the raw message without its base64 bodies ----

namespace {

constexpr int MaxNesting = 32;

char LowerByte(char C) { return C >= 'A' && C <= 'Z' ? char(C + ('a' - 'A')) : C; }

std::string Lower(std::string_view S) {
  std::string R(S);
  for (char& C : R) C = LowerByte(C);
  return R;
}

std::string_view TrimView(std::string_view S) {
  while (!S.empty() && (unsigned char)S.front() <= ' ') S.remove_prefix(1);
  while (!S.empty() && (unsigned char)S.back() <= ' ') S.remove_suffix(1);
  return S;
}

struct TEntityHead {
  std::string Type;      // lower case, without parameters
  std::string Boundary;  // of a multipart entity
  std::string Encoding;  // lower case
};

// The value of the first header field with this (lower-case) name, continuation lines joined.
std::string FieldValue(std::string_view Head, std::string_view Name) {
  size_t I = 0;
  while (I < Head.size()) {
    const size_t Eol = Head.find('\n', I);
    const size_t LineEnd = Eol == std::string_view::npos ? Head.size() : Eol;
    const std::string_view Line = Head.substr(I, LineEnd - I);
    I = LineEnd + 1;
    if (Line.size() <= Name.size() || Line[Name.size()] != ':' || Lower(Line.substr(0, Name.size())) != Name)
      continue;
    std::string V(Line.substr(Name.size() + 1));
    while (I < Head.size() && (Head[I] == ' ' || Head[I] == '\t')) {
      const size_t E = Head.find('\n', I);
      const size_t End = E == std::string_view::npos ? Head.size() : E;
      V.append(Head.substr(I, End - I));
      I = End + 1;
    }
    return V;
  }
  return {};
}

// A parameter of a Content-Type value, quoted or not.
std::string Parameter(const std::string& Value, std::string_view Name) {
  size_t I = Value.find(';');
  while (I != std::string::npos && I < Value.size()) {
    ++I;
    while (I < Value.size() && (unsigned char)Value[I] <= ' ') ++I;
    const size_t Eq = Value.find('=', I);
    if (Eq == std::string::npos) return {};
    const bool Match = Lower(TrimView(std::string_view(Value).substr(I, Eq - I))) == Name;
    size_t J = Eq + 1;
    while (J < Value.size() && (unsigned char)Value[J] <= ' ') ++J;
    std::string V;
    if (J < Value.size() && Value[J] == '"') {
      for (++J; J < Value.size() && Value[J] != '"'; ++J) {
        if (Value[J] == '\\' && J + 1 < Value.size()) ++J;
        V += Value[J];
      }
      I = Value.find(';', J);
    } else {
      const size_t E = Value.find(';', J);
      V = std::string(TrimView(std::string_view(Value).substr(J, E == std::string::npos ? std::string::npos : E - J)));
      I = E;
    }
    if (Match) return V;
  }
  return {};
}

TEntityHead ReadHead(std::string_view Head) {
  TEntityHead H;
  const std::string CT = FieldValue(Head, "content-type");
  H.Type = Lower(TrimView(std::string_view(CT).substr(0, CT.find(';'))));
  if (H.Type.rfind("multipart/", 0) == 0) H.Boundary = Parameter(CT, "boundary");
  H.Encoding = Lower(TrimView(FieldValue(Head, "content-transfer-encoding")));
  return H;
}

// Where the header block ends and the body begins (both npos without a blank line).
void SplitHead(std::string_view E, size_t& HeadEnd, size_t& BodyStart) {
  HeadEnd = BodyStart = std::string_view::npos;
  if (E.substr(0, 2) == "\r\n") {
    HeadEnd = 0, BodyStart = 2;
    return;
  }
  if (E.substr(0, 1) == "\n") {
    HeadEnd = 0, BodyStart = 1;
    return;
  }
  for (size_t I = E.find('\n'); I != std::string_view::npos; I = E.find('\n', I + 1)) {
    if (I + 1 < E.size() && E[I + 1] == '\n') {
      HeadEnd = I + 1, BodyStart = I + 2;
      return;
    }
    if (I + 2 < E.size() && E[I + 1] == '\r' && E[I + 2] == '\n') {
      HeadEnd = I + 1, BodyStart = I + 3;
      return;
    }
  }
}

// The next delimiter line "--Boundary" at a line start from From on: its start (the line break
// before it counts to it) and the end of the line; Close tells "--Boundary--".
bool NextDelimiter(std::string_view Body, const std::string& Dash, size_t From, size_t& Start, size_t& LineEnd,
                   bool& Close) {
  for (size_t I = Body.find(Dash, From); I != std::string_view::npos; I = Body.find(Dash, I + 1)) {
    if (I != 0 && Body[I - 1] != '\n') continue;
    size_t J = I + Dash.size();
    Close = Body.substr(J, 2) == "--";
    if (Close) J += 2;
    while (J < Body.size() && (Body[J] == ' ' || Body[J] == '\t' || Body[J] == '\r')) ++J;
    if (J < Body.size() && Body[J] != '\n') continue;
    Start = I;
    if (Start > 0) {
      --Start;  // the line break before the delimiter
      if (Start > 0 && Body[Start - 1] == '\r') --Start;
    }
    LineEnd = J < Body.size() ? J + 1 : J;
    return true;
  }
  return false;
}

void AppendEntity(std::string& Out, std::string_view E, int Depth);

void AppendMultipart(std::string& Out, std::string_view Body, const std::string& Boundary, int Depth) {
  const std::string Dash = "--" + Boundary;
  size_t Start, LineEnd;
  bool Close = false;
  if (!NextDelimiter(Body, Dash, 0, Start, LineEnd, Close)) {
    Out.append(Body);
    return;
  }
  Out.append(Body.substr(0, Start));  // the preamble
  while (!Close) {
    Out.append(Body.substr(Start, LineEnd - Start));
    size_t Next, NextEnd;
    bool NextClose = false;
    if (!NextDelimiter(Body, Dash, LineEnd, Next, NextEnd, NextClose)) {
      AppendEntity(Out, Body.substr(LineEnd), Depth + 1);
      return;
    }
    AppendEntity(Out, Body.substr(LineEnd, std::max(Next, LineEnd) - LineEnd), Depth + 1);
    Start = std::max(Next, LineEnd), LineEnd = NextEnd, Close = NextClose;
  }
  Out.append(Body.substr(Start));  // the closing delimiter and the epilogue
}

void AppendEntity(std::string& Out, std::string_view E, int Depth) {
  size_t HeadEnd, BodyStart;
  SplitHead(E, HeadEnd, BodyStart);
  if (Depth > MaxNesting || HeadEnd == std::string_view::npos) {
    Out.append(E);
    return;
  }
  const TEntityHead H = ReadHead(E.substr(0, HeadEnd));
  Out.append(E.substr(0, BodyStart));
  const std::string_view Body = E.substr(BodyStart);
  if (!H.Boundary.empty()) AppendMultipart(Out, Body, H.Boundary, Depth);
  else if (H.Encoding == "base64") return;
  else if (H.Type == "message/rfc822" || H.Type == "message/global") AppendEntity(Out, Body, Depth + 1);
  else Out.append(Body);
}

}  // namespace

std::string RawSearchText(std::string_view Raw) {
  std::string Out;
  Out.reserve(Raw.size() < 65536 ? Raw.size() : 65536);
  AppendEntity(Out, Raw, 0);
  return Out;
}
