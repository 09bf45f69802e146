// uMailView_Tags.cpp — the tag walk of untrusted HTML.
#include "uMailView_Tags.h"

#include <cstring>

#include "platform/sys/Ascii.h"
#include "uMime_Strings.h"

namespace mailtags {

using mimestr::IsBlank;

// Walks HTML text tag by tag, keeping offsets into the caller's string and copying out only the
// names. A caller repeats NextTag with the same P; a true result fills a fresh TTag and moves P
// past it. NextTag finds the "<" and the name, ReadAttributes goes on from there to the ">", and
// for raw text elements FindEndTag locates where the content stops. A tag that breaks off ends at
// the text's length.
static bool IsAlpha(char C) { return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z'); }

bool IsVoidElement(const std::string& N) {
  static const char* const Void[] = {"area", "base", "br",    "col",  "embed",  "hr",    "img", "input",
                                     "link", "meta", "param", "source", "track", "wbr", "frame", "keygen"};
  for (const char* V : Void)
    if (N == V) return true;
  return false;
}

static bool IsRawText(const std::string& N) {
  return N == "script" || N == "style" || N == "textarea" || N == "title" || N == "xmp" || N == "noembed" ||
         N == "noframes" || N == "plaintext" || N == "iframe";
}

// Where "</Name" starts after P, case-insensitively; the end of H when it is missing.
static size_t FindEndTag(const std::string& H, size_t P, const std::string& Name) {
  // Name must be lower case already, as only the characters of H are folded before comparing.
  for (size_t Q = H.find("</", P); Q != std::string::npos; Q = H.find("</", Q + 2)) {
    size_t I = 0;
    while (I < Name.size() && Q + 2 + I < H.size() && LowerAscii(H[Q + 2 + I]) == Name[I]) ++I;
    if (I == Name.size()) {
      size_t After = Q + 2 + I;
      // The name must end here: inside <style>, "</styles>" matches five letters but is followed
      // by "s", so the search goes on.
      if (After >= H.size() || IsBlank(H[After]) || H[After] == '>' || H[After] == '/') return Q;
    }
  }
  return H.size();
}

static void ReadAttributes(const std::string& H, size_t& P, TTag& T) {
  const size_t N = H.size();
  while (P < N) {
    size_t Start = P;
    while (P < N && (IsBlank(H[P]) || H[P] == '/')) {
      if (H[P] == '/' && P + 1 < N && H[P + 1] == '>') T.SelfClosing = true;
      ++P;
    }
    if (P >= N) break;
    if (H[P] == '>') {
      ++P;
      break;
    }
    TAttr A;
    A.Pos = Start;
    size_t NameStart = P;
    ++P;  // a name may start with "=" or a quote, as in a browser
    while (P < N && !IsBlank(H[P]) && H[P] != '/' && H[P] != '>' && H[P] != '=') ++P;
    A.Name = LowerAscii(H.substr(NameStart, P - NameStart));
    // Q looks ahead for "=" while P stays at the name's end, so blanks after an attribute without
    // a value go to the next attribute's range.
    size_t Q = P;
    while (Q < N && IsBlank(H[Q])) ++Q;
    if (Q < N && H[Q] == '=') {
      ++Q;
      while (Q < N && IsBlank(H[Q])) ++Q;
      if (Q < N && (H[Q] == '"' || H[Q] == '\'')) {
        char Quote = H[Q];
        size_t Close = H.find(Quote, Q + 1);
        if (Close == std::string::npos) Close = N;
        A.ValPos = Q + 1;
        // In ` href="x>y"` with the blank at 0, the quotes are at 6 and 10: ValPos is 7, ValLen 3
        // and P becomes 11, so the ">" inside does not end the tag.
        A.ValLen = Close - Q - 1;
        P = Close < N ? Close + 1 : N;
      } else {
        // A "/" does not end an unquoted value: href=a/b stays whole, and in <a href=x/> the slash
        // belongs to the value, leaving SelfClosing false.
        size_t V = Q;
        while (Q < N && !IsBlank(H[Q]) && H[Q] != '>') ++Q;
        A.ValPos = V;
        A.ValLen = Q - V;
        P = Q;
      }
    }
    A.End = P;
    T.Attrs.push_back(std::move(A));
  }
  T.End = P;
}

bool NextTag(const std::string& H, size_t& P, TTag& T, size_t& ContentEnd) {
  const size_t N = H.size();
  ContentEnd = std::string::npos;
  for (size_t Lt = H.find('<', P); Lt != std::string::npos; Lt = H.find('<', Lt + 1)) {
    if (Lt + 1 >= N) return false;
    T = TTag();
    T.Pos = Lt;
    char C = H[Lt + 1];
    if (C == '!' || C == '?') {
      T.Markup = true;
      size_t E;
      if (HasAtNoCase(H, Lt, "<!--")) {
        E = H.find("-->", Lt + 4);
        E = E == std::string::npos ? N : E + 3;
      } else {
        E = H.find('>', Lt + 2);
        E = E == std::string::npos ? N : E + 1;
      }
      T.End = T.NameEnd = E;
      P = E;
      return true;
    }
    bool Closing = C == '/';
    size_t NameStart = Lt + (Closing ? 2 : 1);
    // In "a < b" the character after "<" is no letter, so the search resumes just behind it.
    if (NameStart >= N || !IsAlpha(H[NameStart])) continue;  // "<" as text
    size_t Q = NameStart;
    while (Q < N && !IsBlank(H[Q]) && H[Q] != '/' && H[Q] != '>') ++Q;
    T.Name = LowerAscii(H.substr(NameStart, Q - NameStart));
    T.Closing = Closing;
    T.NameEnd = Q;
    ReadAttributes(H, Q, T);
    P = T.End;
    if (!Closing && IsRawText(T.Name)) {
      ContentEnd = T.Name == "plaintext" ? N : FindEndTag(H, P, T.Name);
      // P stops at the end tag, not after it, so the next call returns that closing tag.
      P = ContentEnd;
    }
    return true;
  }
  return false;
}

}  // namespace mailtags
