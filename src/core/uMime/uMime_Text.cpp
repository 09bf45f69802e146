// uMime_Text.cpp — address lists, HTML escaping and entities, HTML to text and back, previews.
#include <cstdint>

#include "platform/mime/Mime.h"
#include "platform/regex/Regex.h"
#include "platform/sys/Utf8.h"
#include "uMime.h"
#include "uMime_Strings.h"

using namespace mimestr;

// ---- Addresses ----

void SplitAddresses(const std::string& S, std::vector<std::string>& L) {
  L.clear();
  std::string Item;
  bool InQuote = false;
  int Depth = 0;
  auto Flush = [&] {
    std::string T = Trim(Item);
    if (!T.empty()) L.push_back(T);
    Item.clear();
  };
  for (char C : S) {
    if (C == '"') {
      InQuote = !InQuote;
    } else if (!InQuote && C == '<') {
      ++Depth;
    } else if (!InQuote && C == '>') {
      --Depth;
    } else if (!InQuote && Depth < 1 && (C == ',' || C == ';')) {
      Flush();
      continue;
    }
    Item += C;
  }
  Flush();
}

std::string AddrOnly(const std::string& S) { return Trim(MimeEmailAddr(S)); }

std::string NameOnly(const std::string& S) {
  std::string Name = Trim(MimeEmailDesc(S));
  if (Name.size() >= 2 && Name.front() == '"' && Name.back() == '"') {
    // A quoted string: drop its quotes and undo its backslash escapes.
    std::string Inner;
    for (size_t I = 1; I + 1 < Name.size(); ++I) {
      if (Name[I] == '\\' && I + 2 < Name.size()) ++I;
      Inner += Name[I];
    }
    Name = Trim(Inner);
  }
  if (LowerAscii(Name) == LowerAscii(AddrOnly(S))) return {};
  return Name;
}

std::string FormatAddr(const std::string& Name, const std::string& Addr) {
  if (Trim(Name).empty()) return Addr;
  return "\"" + ReplaceAll(Name, "\"", "'") + "\" <" + Addr + ">";
}

// ---- HTML ----

std::string HtmlEscape(const std::string& S) {
  std::string Out;
  Out.reserve(S.size() + S.size() / 8);
  for (char C : S) {
    switch (C) {
      case '&': Out += "&amp;"; break;
      case '<': Out += "&lt;"; break;
      case '>': Out += "&gt;"; break;
      case '"': Out += "&quot;"; break;
      default: Out += C;
    }
  }
  return Out;
}

namespace {

struct TNamedEntity {
  const char* Name;  // without "&", with ";"
  const char* Text;
  bool IgnoreCase;
};

constexpr TNamedEntity NamedEntities[] = {
    {"nbsp;", " ", true},         {"lt;", "<", true},           {"gt;", ">", true},
    {"quot;", "\"", true},        {"apos;", "'", true},         {"euro;", "\xE2\x82\xAC", true},
    {"copy;", "\xC2\xA9", true},  {"eacute;", "\xC3\xA9", false}, {"egrave;", "\xC3\xA8", false},
    {"euml;", "\xC3\xAB", false}, {"agrave;", "\xC3\xA0", false}, {"ccedil;", "\xC3\xA7", false},
    {"iuml;", "\xC3\xAF", false}, {"ouml;", "\xC3\xB6", false},   {"uuml;", "\xC3\xBC", false},
};

// The code point a numeric reference's digits stand for. Text that is no number becomes a space;
// values beyond Unicode, surrogates and NUL become U+FFFD so the output stays valid UTF-8.
char32_t NumericReference(const std::string& Digits) {
  constexpr char32_t Replacement = 0xFFFD;
  uint64_t V = 0;
  if (Digits[0] == 'x' || Digits[0] == 'X') {
    std::string Hex = Digits.substr(1, 10);
    for (char C : Hex) V = V * 16 + uint64_t(HexDigit(C));
  } else {
    for (char C : Digits) {
      if (C < '0' || C > '9') return U' ';
      V = V * 10 + uint64_t(C - '0');
      if (V > 0x10FFFF) return Replacement;
    }
  }
  if (V == 0 || V > 0x10FFFF || (V >= 0xD800 && V <= 0xDFFF)) return Replacement;
  return char32_t(V);
}

// The length of a numeric reference "&#x?[0-9a-fA-F]+;" at S[P], or 0.
size_t NumericReferenceAt(const std::string& S, size_t P) {
  if (P + 3 >= S.size() || S[P + 1] != '#') return 0;
  size_t Q = P + 2;
  if (S[Q] == 'x' && Q + 1 < S.size() && HexDigit(S[Q + 1]) >= 0) ++Q;
  size_t DigitsStart = Q;
  while (Q < S.size() && HexDigit(S[Q]) >= 0) ++Q;
  if (Q == DigitsStart || Q >= S.size() || S[Q] != ';') return 0;
  return Q + 1 - P;
}

bool MatchesEntity(const std::string& S, size_t P, const TNamedEntity& E) {
  if (E.IgnoreCase) return HasAtNoCase(S, P, E.Name);
  return S.compare(P, std::char_traits<char>::length(E.Name), E.Name) == 0;
}

}  // namespace

std::string DecodeEntities(const std::string& S) {
  if (S.find('&') == std::string::npos) return S;
  // Named and numeric references in one pass: no replacement text can start another reference,
  // so this gives what the named, then the numeric replacements one after the other give.
  std::string Out;
  Out.reserve(S.size());
  for (size_t P = 0; P < S.size();) {
    if (S[P] != '&') {
      Out += S[P++];
      continue;
    }
    bool Done = false;
    for (const auto& E : NamedEntities) {
      if (MatchesEntity(S, P + 1, E)) {
        Out += E.Text;
        P += 1 + std::char_traits<char>::length(E.Name);
        Done = true;
        break;
      }
    }
    if (Done) continue;
    if (size_t Len = NumericReferenceAt(S, P)) {
      AppendUtf8(Out, NumericReference(S.substr(P + 2, Len - 3)));
      P += Len;
      continue;
    }
    Out += S[P++];
  }
  // "&amp;" last, so an escaped entity stays an entity.
  std::string Final;
  Final.reserve(Out.size());
  for (size_t P = 0; P < Out.size();) {
    if (Out[P] == '&' && HasAtNoCase(Out, P + 1, "amp;")) {
      Final += '&';
      P += 5;
    } else {
      Final += Out[P++];
    }
  }
  return Final;
}

namespace {

// The tag patterns of HtmlToText, matched by hand in linear time: a regex engine retries an
// unclosed "<script" or "<" at every later start, which hostile HTML turns into quadratic time.
// Each function gives exactly the matches of the pattern it names.

// "(?is)<(head|style|script)[^>]*>.*?</\1>" removed.
std::string RemoveHiddenElements(const std::string& S) {
  static const char* const Names[] = {"head", "style", "script"};
  size_t NoCloseFrom[3] = {std::string::npos, std::string::npos, std::string::npos};
  std::string Out;
  size_t Copied = 0, NoTagEndFrom = std::string::npos;
  for (size_t P = S.find('<'); P != std::string::npos; P = S.find('<', P + 1)) {
    for (int K = 0; K < 3; ++K) {
      if (!HasAtNoCase(S, P + 1, Names[K])) continue;
      size_t NameEnd = P + 1 + std::char_traits<char>::length(Names[K]);
      if (NoTagEndFrom <= NameEnd) break;
      size_t TagEnd = S.find('>', NameEnd);
      if (TagEnd == std::string::npos) {
        NoTagEndFrom = NameEnd;
        break;
      }
      if (NoCloseFrom[K] <= TagEnd + 1) break;
      std::string Close = std::string("</") + Names[K] + ">";
      size_t CloseAt = FindNoCase(S, Close.c_str(), TagEnd + 1);
      if (CloseAt == std::string::npos) {
        NoCloseFrom[K] = TagEnd + 1;
        break;
      }
      Out.append(S, Copied, P - Copied);
      Copied = CloseAt + Close.size();
      P = Copied - 1;
      break;
    }
  }
  if (Copied == 0) return S;
  Out.append(S, Copied, std::string::npos);
  return Out;
}

// "(?s)<[^>]*>" removed, or with Lit "li": "(?i)<li[^>]*>" replaced by By.
std::string ReplaceTags(const std::string& S, const char* Lit, const std::string& By) {
  std::string Out;
  size_t Copied = 0;
  bool Any = false;
  size_t LitLen = std::char_traits<char>::length(Lit);
  for (size_t P = S.find('<'); P != std::string::npos; P = S.find('<', P)) {
    if (!HasAtNoCase(S, P + 1, Lit)) {
      ++P;
      continue;
    }
    size_t End = S.find('>', P + 1 + LitLen);
    if (End == std::string::npos) break;  // no later "<" can close either
    Out.append(S, Copied, P - Copied);
    Out += By;
    Copied = P = End + 1;
    Any = true;
  }
  if (!Any) return S;
  Out.append(S, Copied, std::string::npos);
  return Out;
}

// "[ \t]+\n" replaced by "\n", then "\n{3,}" by "\n\n".
std::string TidyLines(const std::string& S) {
  std::string Out;
  Out.reserve(S.size());
  for (size_t I = 0; I < S.size();) {
    char C = S[I];
    if (C == ' ' || C == '\t') {
      size_t J = I;
      while (J < S.size() && (S[J] == ' ' || S[J] == '\t')) ++J;
      if (J >= S.size() || S[J] != '\n') Out.append(S, I, J - I);
      I = J;
    } else if (C == '\n') {
      // Blanks dropped above can join runs of line breaks; at most two are kept.
      size_t N = Out.size();
      if (N < 2 || Out[N - 1] != '\n' || Out[N - 2] != '\n') Out += '\n';
      ++I;
    } else {
      Out += C;
      ++I;
    }
  }
  return Out;
}

}  // namespace

std::string HtmlToText(const std::string& H) {
  static const TRegex LineBreak("(?i)<br\\s*/?>");
  static const TRegex BlockEnd("(?i)</(p|div|tr|h[1-6]|li|blockquote|table)>");
  std::string S = H;
  if (S.find('<') != std::string::npos) {
    S = RemoveHiddenElements(S);
    S = LineBreak.Replace(S, "\n");
    S = BlockEnd.Replace(S, "\n");
    S = ReplaceTags(S, "li", " \xE2\x80\xA2 ");
    S = ReplaceTags(S, "", "");
  }
  S = DecodeEntities(S);
  if (S.find('\r') != std::string::npos) S = ReplaceAll(S, "\r", "");
  return Trim(TidyLines(S));
}

std::string TextToHtml(const std::string& T) {
  // The address stops before an escaped bracket or quote, which belongs to the text around it.
  static const TRegex Link("(https?://(?:(?!&gt;|&lt;|&quot;)[^\\s<>\"])+)");
  std::string S = ReplaceAll(HtmlEscape(T), "\r\n", "\n");
  S = Link.Replace(S, "<a href=\"$1\">$1</a>");
  return ReplaceAll(S, "\n", "<br>\n");
}

bool LooksLikeHtml(const std::string& S) {
  size_t B = 0;
  while (B < S.size() && IsBlank(S[B])) ++B;
  std::string Head = LowerAscii(S.substr(B, 4000));
  auto Has = [&](const char* T) { return Head.find(T) != std::string::npos; };
  if (Has("<html") || Has("<body") || Has("<!doctype html")) return true;
  if (Has("<div") && Has("</div>")) return true;
  if (Has("<table") && Has("</table>")) return true;
  if (Has("<p>") && Has("</p>")) return true;
  return Has("<br>") && !Head.empty() && Head[0] == '<';
}

std::string MakeSnippet(const std::string& T) {
  constexpr size_t MaxCodePoints = 180;
  // Trimming first means only the bytes between the first and last visible byte count.
  size_t B = 0, E = T.size();
  while (B < E && static_cast<unsigned char>(T[B]) <= ' ') ++B;
  while (E > B && static_cast<unsigned char>(T[E - 1]) <= ' ') --E;
  std::string S;
  size_t CodePoints = 0;
  for (size_t I = B; I < E && CodePoints < MaxCodePoints;) {
    char C = T[I];
    if (C == '\r' || C == '\n' || C == '\t' || C == ' ') {
      if (S.back() != ' ') S += ' ', ++CodePoints;  // S is never empty here: T[B] is visible
      ++I;
      continue;
    }
    size_t Len = 1;
    DecodeUtf8(T, I, Len);
    S.append(T, I, Len);
    ++CodePoints;
    I += Len;
  }
  return S;
}

// Matches of "(?i)<img[^>]+src\s*=\s*["']?https?:", found in linear time: within one tag (up to the
// next ">") a failed search from one "<img" fails from every later one too.
int CountRemoteImages(const std::string& H) {
  int N = 0;
  size_t FailedTagEnd = std::string::npos, LastTagEnd = std::string::npos;
  for (size_t P = FindNoCase(H, "<img", 0); P != std::string::npos; P = FindNoCase(H, "<img", P + 1)) {
    if (P + 4 > LastTagEnd || LastTagEnd == std::string::npos) LastTagEnd = H.find('>', P + 4);
    if (LastTagEnd == std::string::npos) LastTagEnd = H.size();
    size_t TagEnd = LastTagEnd;
    if (TagEnd == FailedTagEnd) continue;
    // "[^>]+" is greedy: the match ends at the last source in the tag that fits.
    size_t Found = std::string::npos;
    for (size_t S = FindNoCase(H, "src", P + 5); S != std::string::npos && S < TagEnd; S = FindNoCase(H, "src", S + 1)) {
      size_t Q = S + 3;
      while (Q < TagEnd && IsBlank(H[Q])) ++Q;
      if (Q >= TagEnd || H[Q] != '=') continue;
      ++Q;
      while (Q < TagEnd && IsBlank(H[Q])) ++Q;
      if (Q < TagEnd && (H[Q] == '"' || H[Q] == '\'')) ++Q;
      if (HasAtNoCase(H, Q, "http:")) Found = Q + 5;
      else if (HasAtNoCase(H, Q, "https:")) Found = Q + 6;
    }
    if (Found == std::string::npos) {
      FailedTagEnd = TagEnd;
      continue;
    }
    ++N;
    P = Found - 1;
  }
  return N;
}

std::string LinkifyJS() {
  return R"JS(function tovanTrimUrl(u) {
  u = u.replace(/[.,;:!?"\]}]+$/, '');
  if (/\)$/.test(u) && u.indexOf('(') < 0) u = u.replace(/\)+$/, '');
  return u.replace(/[.,;:!?"]+$/, '');
}
function tovanHref(u) {
  if (/^https?:/i.test(u)) return u;
  if (/^www\./i.test(u)) return 'http://' + u;
  return 'mailto:' + u;
}
function tovanLinkify(root) {
  if (!root) return;
  var re = /((?:https?:\/\/|www\.)[^\s<>"]+|[A-Za-z0-9._%+-]+@[A-Za-z0-9-]+(?:\.[A-Za-z0-9-]+)*\.[A-Za-z]{2,})/g;
  var skip = {A: 1, SCRIPT: 1, STYLE: 1, TEXTAREA: 1, TITLE: 1, BUTTON: 1};
  var doc = root.ownerDocument || document;
  var walker = doc.createTreeWalker(root, NodeFilter.SHOW_TEXT, null);
  var nodes = [];
  for (var n = walker.nextNode(); n; n = walker.nextNode()) {
    var t = n.nodeValue;
    if (t.indexOf('://') < 0 && t.toLowerCase().indexOf('www.') < 0 && t.indexOf('@') < 0) continue;
    var inside = false;
    for (var p = n.parentNode; p && p !== root; p = p.parentNode) {
      if (p.nodeName && skip[p.nodeName.toUpperCase()]) { inside = true; break; }
    }
    if (!inside && root.nodeName && skip[root.nodeName.toUpperCase()]) inside = true;
    if (!inside) nodes.push(n);
  }
  nodes.forEach(function (node) {
    var text = node.nodeValue, frag = doc.createDocumentFragment();
    var last = 0, made = 0, m;
    re.lastIndex = 0;
    while ((m = re.exec(text)) !== null) {
      var u = tovanTrimUrl(m[0]);
      if (u.length < 5) continue;
      if (m.index > last) frag.appendChild(doc.createTextNode(text.substring(last, m.index)));
      var a = doc.createElement('a');
      a.setAttribute('href', tovanHref(u));
      a.textContent = u;
      frag.appendChild(a);
      made++;
      last = m.index + u.length;
      re.lastIndex = last;
    }
    if (!made) return;
    if (last < text.length) frag.appendChild(doc.createTextNode(text.substring(last)));
    node.parentNode.replaceChild(frag, node);
  });
}
)JS";
}
