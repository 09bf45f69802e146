// uMailView_Body.cpp — pages for both renderers and the rules behind them.
#include "uMailView_Body.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "platform/regex/Regex.h"
#include "platform/sys/Ascii.h"
#include "platform/sys/Utf8.h"
#include "uLang.h"
#include "uMailView_Tags.h"
#include "uMime.h"
#include "uMime_Strings.h"

using mimestr::IsBlank;
using mimestr::ReplaceAll;

namespace {

// Turns a received message into HTML page text and holds the rules for its links and attachment
// files. BuildViewHtml makes the light renderer's page and asks ShowsAsPlain which body to use;
// BuildWebPage makes the web view's page and is told by its Plain argument. Both hand plain text
// to PlainPage. HTML bodies are cut to a byte limit before the cleaning steps, which each scan the
// text again. Most rewriting functions share one pattern: copy from Copied up to a hit, emit the
// replacement, move Copied past the hit, and append the tail at the end.
const char* const CharsetMeta = "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">";

bool ContainsCI(const std::string& H, const char* Lit) { return FindNoCase(H, Lit) != std::string::npos; }

// Every occurrence of Lit (lower case) in H, any letter case, replaced by To.
std::string ReplaceAllCI(const std::string& H, const char* Lit, const std::string& To) {
  std::string Out;
  size_t Copied = 0, L = strlen(Lit);
  // The search runs over H, not over Out, so a replacement that contains Lit itself, such as
  // "<body" becoming "<body bgcolor=…", is not found again.
  for (size_t P = FindNoCase(H, Lit); P != std::string::npos; P = FindNoCase(H, Lit, P + L)) {
    Out.append(H, Copied, P - Copied);
    Out += To;
    Copied = P + L;
  }
  // Each hit moves Copied past a non-empty match, so zero means nothing was replaced and H goes
  // back as it came. The other copying functions below use the same test.
  if (Copied == 0) return H;
  Out.append(H, Copied, std::string::npos);
  return Out;
}

std::string Hex(TColor C) { return ColorToHex(C); }

// Takes out both forms, the short meta with a charset attribute and the http-equiv one with
// charset inside its content. The text is handled as UTF-8 here, so a charset the mail declares
// would contradict the CharsetMeta the pages add.
std::string RemoveCharsetMetas(const std::string& H) {
  static const TRegex Meta("(?i)<meta[^>]+charset[^>]*>");
  return Meta.Replace(H, "");
}

// Used for attribute values, with P at 0, and for raw CSS, with P just behind "url(" or "@import".
// That is why blanks and one opening quote are skipped first. An address starting with "//" counts
// too, as it takes the page's own scheme.
bool StartsWithRemote(const std::string& S, size_t P) {
  while (P < S.size() && IsBlank(S[P])) ++P;
  if (P < S.size() && (S[P] == '"' || S[P] == '\'')) ++P;
  return HasAtNoCase(S, P, "http:") || HasAtNoCase(S, P, "https:") || HasAtNoCase(S, P, "//");
}

// Also a dangling link or a folder: nothing may be written over it.
bool PathTaken(const std::string& Path) {
  struct stat St;
  return lstat(Path.c_str(), &St) == 0;
}

// Looks anywhere in the value, because a srcset holds a list: in "a.png 1x, https:… 2x" the remote
// candidate is not at the start.
bool HasRemote(const std::string& V) {
  return ContainsCI(V, "http:") || ContainsCI(V, "https:") || V.find("//") != std::string::npos;
}

// UTF-8 continuation bytes are never the first byte of a cut.
size_t Utf8Boundary(const std::string& S, size_t P) {
  while (P > 0 && P < S.size() && (static_cast<unsigned char>(S[P]) & 0xC0) == 0x80) --P;
  // P moves back to the first byte of the character it fell into. With a two-byte character at 4
  // and 5, a cut at 5 becomes a cut at 4, so that character is left out whole. P equal to the size
  // is returned unchanged.
  return P;
}

}  // namespace

TViewOptions ViewOptionsFromSettings() {
  TViewOptions O;
  // Without settings the struct's own defaults stand and just the colours are filled in.
  // AllowImages and ShowOriginal are not set on either path: they belong to the message being
  // viewed, not to the settings.
  if (!Settings) {
    O.Colors = ThemePreset("");
    return O;
  }
  O.Colors = Settings->Colors;
  O.FontName = Settings->FontName;
  O.PreferHtml = Settings->PreferHtml;
  O.DarkPlainText = Settings->DarkPlainText;
  O.BlockRemoteImages = Settings->BlockRemoteImages;
  return O;
}

// ---- which body ----

void AdoptHtmlText(TMsgFull& M) {
  if (M.BodyHtml.empty() && LooksLikeHtml(M.BodyText)) M.BodyHtml = M.BodyText;
}

bool ShowsAsPlain(const TMsgFull& M, bool PreferHtml) {
  if (M.BodyHtml.empty()) return true;
  // AdoptHtmlText copies a text body that is really HTML into BodyHtml, which leaves both equal.
  // Showing that text as plain would put raw markup on screen, so equal bodies count as HTML even
  // with PreferHtml off.
  return !PreferHtml && !Trim(M.BodyText).empty() && M.BodyText != M.BodyHtml;
}

// ---- bounded work ----

std::string CutBody(const std::string& S, size_t Limit, bool Html, bool& Truncated) {
  Truncated = S.size() > Limit;
  if (!Truncated) return S;
  size_t P = Utf8Boundary(S, Limit);
  if (Html) {
    size_t Gt = S.rfind('>', P - 1);
    // Ending just behind a ">" avoids leaving half a tag at the end. The step back is bounded:
    // when the last ">" lies 65536 bytes or more before the cut, the cut stays where it was, so a
    // long stretch of text without tags is not thrown away.
    if (Gt != std::string::npos && P - Gt < 65536) P = Gt + 1;
  }
  return S.substr(0, P);
}

// Walks the tags once with a stack of open names. A start tag that comes when the stack already
// holds MaxDepth names is left out of the output and counted by name, so that one end tag of that
// name can be left out later. The text between the tags stays.
std::string FlattenDeepHtml(const std::string& H, int MaxDepth) {
  std::vector<std::string> Open;
  std::vector<std::pair<std::string, int>> Dropped;  // names of dropped start tags, with counts
  std::string Out;
  size_t Copied = 0, P = 0, ContentEnd;
  bool Changed = false;
  mailtags::TTag T;
  auto Drop = [&] {
    Out.append(H, Copied, T.Pos - Copied);
    Copied = T.End;
    Changed = true;
  };
  while (mailtags::NextTag(H, P, T, ContentEnd)) {
    if (T.Markup || T.Name.empty()) continue;
    if (!T.Closing) {
      // Void and self-closing tags, and those for which NextTag reports a ContentEnd, never go on
      // the stack. They therefore add no depth and are kept at any level.
      if (T.SelfClosing || mailtags::IsVoidElement(T.Name) || ContentEnd != std::string::npos) continue;
      if (static_cast<int>(Open.size()) >= MaxDepth) {
        Drop();
        auto It = std::find_if(Dropped.begin(), Dropped.end(), [&](auto& D) { return D.first == T.Name; });
        if (It == Dropped.end()) Dropped.emplace_back(T.Name, 1);
        else ++It->second;
      } else {
        Open.push_back(T.Name);
      }
      continue;
    }
    auto Match = std::find(Open.rbegin(), Open.rend(), T.Name);
    auto It = std::find_if(Dropped.begin(), Dropped.end(), [&](auto& D) { return D.first == T.Name; });
    // An end tag goes when a start tag of its name was dropped and the innermost open element is
    // not its partner. With MaxDepth 2 and three nested divs, the third start tag is dropped; the
    // first two end tags close the two kept divs, and the third finds no open div and is dropped.
    // The result stays balanced.
    if (It != Dropped.end() && It->second > 0 && (Match == Open.rend() || Match != Open.rbegin())) {
      --It->second;
      Drop();
    } else if (Match != Open.rend()) {
      // The base() of the next reverse position points at the matched element itself. The erase
      // removes it and all that was opened inside it: with div, p, b open, an end tag for p leaves
      // just div.
      Open.erase(std::next(Match).base(), Open.end());
    }
  }
  if (!Changed) return H;
  Out.append(H, Copied, std::string::npos);
  return Out;
}

// ---- pages ----

std::string InsertAfterTag(const std::string& H, const std::string& Pattern, const std::string& Ins) {
  TRegex R(Pattern);
  TRegexMatch M;
  if (!R.Find(H, 0, M)) return H;
  return H.substr(0, M.Pos + M.Len) + Ins + H.substr(M.Pos + M.Len);
}

// Works in two halves: first the mail's own colour attributes and declarations are removed, then
// the theme's are added. Reversing them would strip the theme's colours as well, since the
// patterns do not tell the two apart.
std::string DarkenHtml(const std::string& H0, const TThemeColors& C) {
  static const TRegex Attr("(?i)\\s(bgcolor|background|text|link|vlink|alink)\\s*=\\s*(\"[^\"]*\"|'[^']*'|[^\\s>]+)");
  static const TRegex FontColor("(?i)(<font\\b[^>]*?)\\scolor\\s*=\\s*(\"[^\"]*\"|'[^']*'|[^\\s>]+)");
  static const TRegex Decl("(?i)([;{\"'\\s])(background-color|background-image|background|color)\\s*:\\s*[^;\"'}]*;?");
  static const TRegex HtmlTag("(?i)<html[^>]*>");
  static const TRegex HeadTag("(?i)<head(\\s[^>]*)?>");
  const std::string BG = Hex(C.Background), FG = Hex(C.Text), LK = Hex(C.Accent2);
  std::string H = Attr.Replace(H0, "");
  H = FontColor.Replace(H, "$1");
  // The separator matched in front of the declaration is put back through $1. It may be the quote
  // that opens a style attribute or the brace that opens a rule, and losing it would break the
  // markup around it.
  H = Decl.Replace(H, "$1");
  const std::string A = " bgcolor=\"" + BG + "\" text=\"" + FG + "\" link=\"" + LK + "\" vlink=\"" + LK + "\" alink=\"" + LK +
                        "\" style=\"color:" + FG + ";background-color:" + BG + ";\"";
  if (!ContainsCI(H, "<body"))
    H = "<html><head></head><body" + A + ">" + H + "</body></html>";
  else
    H = ReplaceAllCI(H, "<body", "<body" + A);
  // The style block below goes in behind a head tag, so a page that has an html tag but no head
  // first gets an empty one.
  if (!ContainsCI(H, "<head")) H = HtmlTag.Replace(H, "$0<head></head>");
  const std::string Style = "<style type=\"text/css\">body, p, div, span, td, th, li, font, b, i, u, strong, em, h1, h2, "
                            "h3, h4, h5, h6, blockquote, pre, center, table, tr { color: " + FG + "; } a, a:visited { color: " +
                            LK + "; }</style>";
  return HeadTag.Replace(H, "$0" + Style);
}

static std::string PlainPage(const TMsgFull& M, const TViewOptions& O, size_t Limit) {
  bool Cut;
  // The cut comes before the conversion, so the limit counts bytes of the mail's text and not of
  // the longer HTML made from it. The flag is not passed on; BuildWebPage compares the size
  // itself.
  std::string T = TextToHtml(CutBody(M.BodyText, Limit, false, Cut));
  const TThemeColors& C = O.Colors;
  std::string Body = O.DarkPlainText ? "<body bgcolor=\"" + Hex(C.Background) + "\" text=\"" + Hex(C.Text) + "\" link=\"" +
                                           Hex(C.Accent2) + "\" style=\"margin:18px 22px;\">"
                                     : "<body bgcolor=\"#ffffff\" text=\"#202020\" style=\"margin:18px 22px;\">";
  return std::string("<html><head>") + CharsetMeta + "</head>" + Body + "<font face=\"" + HtmlEscape(O.FontName) + "\">" +
         T + "</font></body></html>";
}

// The light renderer would read a picture from any local path it is given: every source that is not
// an inline part or a web address is emptied, and such a CSS url() becomes "none".
std::string KeepOnlyPartAndWebSources(const std::string& H) {
  auto Allowed = [](const std::string& V) {
    const std::string T = LowerAscii(Trim(V));
    // An address without a scheme, "//host/x" included, is not on this list and is emptied like a
    // local path.
    return T.rfind("cid:", 0) == 0 || T.rfind("http://", 0) == 0 || T.rfind("https://", 0) == 0;
  };
  std::string Out;
  size_t Copied = 0, P = 0, ContentEnd;
  mailtags::TTag T;
  while (mailtags::NextTag(H, P, T, ContentEnd)) {
    if (T.Markup || T.Closing) continue;
    for (const auto& A : T.Attrs) {
      const bool Source = A.Name == "src" || A.Name == "background" || A.Name == "lowsrc" || A.Name == "dynsrc" ||
                          A.Name == "poster" || A.Name == "srcset" || (A.Name == "href" && T.Name == "link");
      if (!Source || A.ValPos == std::string::npos || Allowed(mailtags::AttrValue(H, A))) continue;
      // Just the span of the value is skipped, so the attribute stays in the tag with nothing in
      // it. This relies on T.Attrs being in text order, because Copied can only move forward.
      Out.append(H, Copied, A.ValPos - Copied);
      Copied = A.ValPos + A.ValLen;
    }
  }
  std::string S = Copied == 0 ? H : Out + H.substr(Copied);
  // The second pass reads S, the result of the first, so the positions start again from zero.
  Out.clear();
  Copied = 0;
  for (size_t Q = FindNoCase(S, "url("); Q != std::string::npos; Q = FindNoCase(S, "url(", Q + 4)) {
    size_t V = Q + 4;
    while (V < S.size() && (IsBlank(S[V]) || S[V] == '"' || S[V] == '\'')) ++V;
    if (HasAtNoCase(S, V, "cid:") || HasAtNoCase(S, V, "http://") || HasAtNoCase(S, V, "https://")) continue;
    size_t Close = S.find(')', V);
    Out.append(S, Copied, Q - Copied);
    Out += "none";
    Copied = Close == std::string::npos ? S.size() : Close + 1;
    if (Close == std::string::npos) break;
    // The loop adds 4 before searching on, so this resumes right behind the bracket: with ")" at
    // 20, Q becomes 17 and the next search starts at 21.
    Q = Close - 3;
  }
  if (Copied == 0) return S;
  Out.append(S, Copied, std::string::npos);
  return Out;
}

std::string BuildViewHtml(const TMsgFull& M, const TViewOptions& O) {
  if (ShowsAsPlain(M, O.PreferHtml)) return PlainPage(M, O, MaxLightPlainBytes);
  bool Cut;
  // Read from the inside out: the cut bounds the work of the steps around it, and the mail's
  // charset metas go before CharsetMeta is added below.
  std::string H = KeepOnlyPartAndWebSources(FlattenDeepHtml(RemoveCharsetMetas(CutBody(M.BodyHtml, MaxLightHtmlBytes, true, Cut))));
  if (!ContainsCI(H, "<html")) H = "<html><head></head><body>" + H + "</body></html>";
  H = ReplaceAllCI(H, "<head>", std::string("<head>") + CharsetMeta);
  if (!O.ShowOriginal) H = DarkenHtml(H, O.Colors);
  return H;
}

// AllowRemote adds http: and https: to images, styles and fonts alone; scripts, frames and
// connections stay at 'none' and media stays with cid: and data:. Note that form-action and
// base-uri do not fall back to default-src, so they have to be named. The text holds no double
// quotes, which InsertHeadBlock needs to place it in an attribute.
std::string ContentPolicy(bool AllowRemote) {
  const std::string Remote = AllowRemote ? " http: https:" : "";
  return "default-src 'none'; script-src 'none'; object-src 'none'; frame-src 'none'; child-src 'none'; "
         "worker-src 'none'; manifest-src 'none'; form-action 'none'; base-uri 'none'; connect-src 'none'; "
         "img-src cid: data:" + Remote + "; style-src 'unsafe-inline' cid: data:" + Remote + "; font-src cid: data:" + Remote +
         "; media-src cid: data:";
}

std::string StripActiveHtml(const std::string& H0) {
  const std::string H = RemoveCharsetMetas(H0);
  std::string Out;
  Out.reserve(H.size());
  size_t Copied = 0, P = 0, ContentEnd;
  mailtags::TTag T;
  while (mailtags::NextTag(H, P, T, ContentEnd)) {
    if (T.Markup || T.Closing) continue;
    if (T.Name == "script") {  // the element and its text; an unclosed one runs to the end
      Out.append(H, Copied, T.Pos - Copied);
      // A ContentEnd of npos also passes this comparison, so a script without an end tag takes the
      // rest of the text with it. Otherwise the cut runs through the ">" of the end tag, and P
      // moves along so that NextTag goes on behind the element.
      size_t End = ContentEnd >= H.size() ? H.size() : H.find('>', ContentEnd);
      Copied = P = End == std::string::npos ? H.size() : std::min(H.size(), End + 1);
      continue;
    }
    bool Refresh = false;
    for (const auto& A : T.Attrs)
      if (T.Name == "meta" && A.Name == "http-equiv" && LowerAscii(Trim(mailtags::AttrValue(H, A))) == "refresh") Refresh = true;
    if (Refresh) {
      Out.append(H, Copied, T.Pos - Copied);
      Copied = T.End;
      continue;
    }
    for (const auto& A : T.Attrs) {
      // Goes by the "on" prefix instead of a list of events, so an event name unknown here is
      // removed too. Names are compared in lower case. The tag itself and its other attributes
      // stay.
      if (A.Name.size() > 2 && A.Name[0] == 'o' && A.Name[1] == 'n') {
        Out.append(H, Copied, A.Pos - Copied);
        Copied = A.End;
      }
    }
  }
  if (Copied == 0) return H;
  Out.append(H, Copied, std::string::npos);
  return Out;
}

std::string CidToken(size_t Index) { return "tovan-part-" + std::to_string(Index); }

std::string RewriteCids(const std::string& H, const TAttachmentArray& Atts) {
  std::vector<size_t> Order;
  for (size_t I = 0; I < Atts.size(); ++I)
    if (!Atts[I].ContentID.empty()) Order.push_back(I);
  if (Order.empty()) return H;
  // Longer IDs are tried first because the match is on a prefix. With "img1" as part 0 and "img10"
  // as part 1, trying "img1" first would turn "cid:img10" into "cid:tovan-part-00". The stable
  // sort keeps attachment order for equal lengths, so of two equal IDs the first attachment is
  // used.
  std::stable_sort(Order.begin(), Order.end(),
                   [&](size_t A, size_t B) { return Atts[A].ContentID.size() > Atts[B].ContentID.size(); });
  std::string Out;
  size_t Copied = 0;
  for (size_t P = FindNoCase(H, "cid:"); P != std::string::npos; P = FindNoCase(H, "cid:", P + 4)) {
    for (size_t I : Order) {
      const std::string Id = LowerAscii(Atts[I].ContentID);
      if (!HasAtNoCase(H, P + 4, Id.c_str())) continue;
      Out.append(H, Copied, P + 4 - Copied);
      Out += CidToken(I);
      Copied = P + 4 + Id.size();
      // The loop's own + 4 brings the search back to Copied, the first byte behind the replaced
      // ID.
      P = Copied - 4;
      break;
    }
  }
  if (Copied == 0) return H;
  Out.append(H, Copied, std::string::npos);
  return Out;
}

std::string BlankRemoteImages(const std::string& H0) {
  // The group keeps everything up to the address, an opening quote included, so the tag and its
  // closing quote survive the replacement.
  static const TRegex ImgSrc("(?i)(<img\\b[^>]*?\\ssrc\\s*=\\s*[\"']?)https?:[^\"'\\s>]*");
  std::string H = ImgSrc.Replace(H0, "$1about:blank");
  // url(http…) → none, by hand: an unclosed "url(" must not make every later one rescan the text.
  std::string Out;
  size_t Copied = 0;
  for (size_t P = FindNoCase(H, "url("); P != std::string::npos; P = FindNoCase(H, "url(", P + 4)) {
    size_t Q = P + 4;
    while (Q < H.size() && IsBlank(H[Q])) ++Q;
    if (Q < H.size() && (H[Q] == '"' || H[Q] == '\'')) ++Q;
    if (!HasAtNoCase(H, Q, "http:") && !HasAtNoCase(H, Q, "https:")) continue;
    size_t Close = H.find(')', Q);
    Out.append(H, Copied, P - Copied);
    Out += "none";
    if (Close == std::string::npos) {
      Copied = H.size();
      break;
    }
    Copied = Close + 1;
    P = Close - 3;
  }
  if (Copied == 0) return H;
  Out.append(H, Copied, std::string::npos);
  return Out;
}

// Starts from CountRemoteImages, which is why src is skipped on img tags below. An attribute adds
// at most one: a srcset with three remote candidates counts once.
int CountRemoteRefs(const std::string& H) {
  int N = CountRemoteImages(H);
  size_t P = 0, ContentEnd;
  mailtags::TTag T;
  while (mailtags::NextTag(H, P, T, ContentEnd)) {
    if (T.Markup || T.Closing) continue;
    for (const auto& A : T.Attrs) {
      const std::string V = mailtags::AttrValue(H, A);
      if (A.Name == "background" && StartsWithRemote(V, 0)) ++N;
      else if ((A.Name == "srcset" || A.Name == "imagesrcset") && HasRemote(V)) ++N;
      else if ((A.Name == "poster" || (A.Name == "src" && T.Name != "img")) && StartsWithRemote(V, 0)) ++N;
      else if (A.Name == "href" && T.Name == "link" && StartsWithRemote(V, 0)) ++N;
      else if (A.Name == "data" && T.Name == "object" && StartsWithRemote(V, 0)) ++N;
    }
  }
  for (size_t Q = FindNoCase(H, "url("); Q != std::string::npos; Q = FindNoCase(H, "url(", Q + 4))
    if (StartsWithRemote(H, Q + 4)) ++N;
  for (size_t Q = FindNoCase(H, "@import"); Q != std::string::npos; Q = FindNoCase(H, "@import", Q + 7))
    if (StartsWithRemote(H, Q + 7)) ++N;  // "@import url(…)" is counted with the url()s
  return N;
}

std::string InsertHeadBlock(const std::string& H0, const std::string& HB, const std::string& Policy) {
  static const TRegex HeadTag("(?i)<head(\\s[^>]*)?>");
  static const TRegex HtmlTag("(?i)<html(\\s[^>]*)?>");
  // A byte order mark left in place would hide the doctype from the test below and end up behind
  // the inserted metas.
  std::string H = H0.compare(0, 3, "\xEF\xBB\xBF") == 0 ? H0.substr(3) : H0;
  TRegexMatch M;
  if (HeadTag.Find(H, 0, M))
    H.insert(M.Pos + M.Len, HB);
  else if (HtmlTag.Find(H, 0, M))
    H.insert(M.Pos + M.Len, "<head>" + HB + "</head>");
  else
    H = "<!DOCTYPE html><html><head>" + HB + "</head><body>" + H + "</body></html>";
  // The policy and the charset come before any content of the mail, right after its doctype.
  size_t At = 0;
  while (At < H.size() && IsBlank(H[At])) ++At;
  // The doctype has to stay first, as a browser falls back to quirks mode when other content
  // precedes it. The position is looked up after HB went in, because that insertion can shift the
  // text or add a doctype.
  if (HasAtNoCase(H, At, "<!doctype")) {
    size_t Gt = H.find('>', At);
    At = Gt == std::string::npos ? H.size() : Gt + 1;
  } else {
    At = 0;
  }
  const std::string Prefix = "<meta charset=\"utf-8\"><meta http-equiv=\"Content-Security-Policy\" content=\"" + Policy + "\">";
  H.insert(At, Prefix);
  return H;
}

std::string BuildWebPage(const TMsgFull& M, const TViewOptions& O, bool Plain, bool Dark) {
  const TThemeColors& C = O.Colors;
  const std::string BG = Hex(C.Background), FG = Hex(C.Text), LK = Hex(C.Accent2);
  bool Cut = false;
  std::string H;
  if (Plain) {
    TViewOptions PO = O;
    // PlainPage takes its colours from DarkPlainText, so the caller's Dark is passed through a
    // copy of the options.
    PO.DarkPlainText = Dark;
    Cut = M.BodyText.size() > MaxPlainBytes;
    H = PlainPage(M, PO, MaxPlainBytes);
  } else {
    H = CutBody(M.BodyHtml, MaxWebHtmlBytes, true, Cut);
    H = RewriteCids(FlattenDeepHtml(StripActiveHtml(H)), M.Attachments);
    // This condition and the policy argument at the end are each other's opposite. They must
    // change together, or the policy would allow what was blanked here, or block what was left in.
    if (O.BlockRemoteImages && !O.AllowImages) H = BlankRemoteImages(H);
  }
  std::string HB = std::string(CharsetMeta) + "<style>html{scrollbar-width:thin;}body{margin:16px 22px;}a{cursor:pointer;}";
  if (Dark)
    HB += "::-webkit-scrollbar{width:10px;height:10px;background:" + BG + ";}::-webkit-scrollbar-thumb{background:" +
          Hex(Blend(C.Background, C.Text, 30)) + ";border-radius:5px;}";
  // A dark HTML page starts with its body at opacity 0 and stays invisible until that is raised.
  // Plain pages are not hidden, since PlainPage already gave them the theme's colours.
  if (!Plain && Dark)
    HB += ":root{color-scheme:dark;}html,body{background:" + BG + " !important;background-image:none !important;}body{color:" +
          FG + ";opacity:0;}a{color:" + LK + ";}";
  else if (Plain && Dark)
    HB += "html,body{background:" + BG + " !important;}";
  else
    HB += "html{background:#ffffff;}";
  HB += "</style>";
  if (Cut) H += "<p style=\"opacity:.7;font-style:italic\">" + HtmlEscape(TR("Dit bericht is te groot om hier volledig te tonen; alleen het begin staat hier.")) + "</p>";
  return InsertHeadBlock(H, HB, ContentPolicy(O.AllowImages || !O.BlockRemoteImages));
}

// ---- links ----

bool IsOwnPage(const std::string& U, const std::string& OwnFile) {
  if (OwnFile.empty()) return false;
  std::string S = LowerAscii(ReplaceAll(U, "%20", " "));
  S = S.substr(0, S.find('#'));
  S = S.substr(0, S.find('?'));
  std::replace(S.begin(), S.end(), '\\', '/');
  std::string Own = LowerAscii(OwnFile);
  std::replace(Own.begin(), Own.end(), '\\', '/');
  Own = Own.substr(Own.rfind('/') == std::string::npos ? 0 : Own.rfind('/') + 1);
  const std::string Tail = "/" + Own;
  return S.find("/tovanmail/") != std::string::npos && S.size() >= Tail.size() &&
         S.compare(S.size() - Tail.size(), Tail.size(), Tail) == 0;
}

std::string SalvageFileLink(const std::string& U) {
  static const TRegex Host("(?i)^(www\\.)?[a-z0-9-]+(\\.[a-z0-9-]+)*\\.[a-z]{2,}([:/?#].*)?$");
  static const TRegex FileLike("(?i)^[^/?#]*\\.(html?|php|aspx?|jsp|png|jpe?g|gif|pdf)([?#].*)?$");
  const std::string S = ReplaceAll(U, "%20", " ");
  const std::string L = LowerAscii(S);
  size_t P = L.find("/tovanmail/view/");
  // The length of "/tovanmail/view/"; the print folder's name is one longer. P is found in the
  // lower-cased copy but used on S, which works because changing ASCII case keeps byte positions.
  size_t Len = 16;
  if (P == std::string::npos) {
    P = L.find("/tovanmail/print/");
    Len = 17;
  }
  if (P == std::string::npos) return "";
  const std::string Rest = Trim(S.substr(P + Len));
  // A relative file such as "page.php" has the shape of a host name too, so FileLike rules it out.
  // It looks at the first component alone: a host followed by a path ending in ".pdf" is still
  // accepted.
  if (Host.Matches(Rest) && !FileLike.Matches(Rest)) return "http://" + Rest;
  return "";
}

std::string ClickTarget(const std::string& Href) {
  static const TRegex Scheme("(?i)^[a-z][a-z0-9+.\\-]*:");
  static const TRegex HostPort("(?i)^[a-z0-9\\-]+(\\.[a-z0-9\\-]+)+:\\d");
  static const TRegex Host("(?i)^[a-z0-9\\-]+(\\.[a-z0-9\\-]+)*\\.[a-z]{2,}$");
  static const TRegex FileExt("(?i)\\.(php|html?|aspx?|jsp|cgi|pdf|png|jpe?g|gif|txt|xml)$");
  static const TRegex Mail("(?i)^[^\\s/@:]+@[^\\s/@]+\\.[a-z]{2,}$");
  const std::string R = Trim(Href);
  if (R.empty()) return "";
  const std::string L = LowerAscii(R);
  if (L.rfind("http://", 0) == 0 || L.rfind("https://", 0) == 0 || L.rfind("mailto:", 0) == 0) return R;
  if (R.rfind("//", 0) == 0) return "https:" + R;
  if (Scheme.Matches(R) && !HostPort.Matches(R)) return "";  // javascript:, data:, file:, …
  const std::string HostPart = R.substr(0, R.find_first_of("/?#:"));
  // Only the part before the path, query or port is tested, so "page.html" is refused while a host
  // with "/page.html" behind it is accepted. An "@" does not fit the Host pattern, which leaves
  // e-mail addresses for the next test.
  if (Host.Matches(HostPart) && !FileExt.Matches(HostPart)) return "http://" + R;
  if (Mail.Matches(R)) return "mailto:" + R;
  return "";
}

// ---- attachments ----

std::string CleanFileName(const std::string& Name) {
  std::string S;
  for (size_t I = 0; I < Name.size();) {
    size_t Len = 1;
    char32_t Cp = DecodeUtf8(Name, I, Len);
    // Besides separators and control characters this covers direction marks, which can make a name
    // read as if it had another extension than it has.
    const bool Bad = Cp < 0x20 || Cp == 0x7F || (Cp >= 0x80 && Cp < 0xA0) || Cp == '/' || Cp == '\\' || Cp == ':' ||
                     (Cp >= 0x200E && Cp <= 0x200F) || (Cp >= 0x202A && Cp <= 0x202E) || (Cp >= 0x2066 && Cp <= 0x2069) ||
                     Cp == 0xFEFF;
    if (Bad) S += '_';
    else S.append(Name, I, Len);
    I += Len;
  }
  std::string D;  // no run of dots
  for (char C : S)
    if (!(C == '.' && !D.empty() && D.back() == '.')) D += C;
  // Traced for "../../a..txt": the slashes become "_", the runs of dots shrink to "._._a.txt", and
  // this strips the front to leave "a.txt". Running it before the replacement would miss the
  // underscores that the slashes turn into.
  size_t B = 0;
  while (B < D.size() && (D[B] == '.' || D[B] == ' ' || D[B] == '_' || D[B] == '-')) ++B;
  D = D.substr(B);
  while (!D.empty() && (D.back() == '.' || D.back() == ' ')) D.pop_back();
  if (D.empty()) D = "bijlage";
  constexpr size_t MaxBytes = 200;
  if (D.size() > MaxBytes) {
    size_t Dot = D.rfind('.');
    // An ending counts as an extension up to 16 bytes, dot included. For a 300-byte name ending in
    // ".pdf", 196 bytes of the front are kept and 4 added, which makes 200; stepping back to a
    // character boundary can make it shorter.
    std::string Ext = Dot != std::string::npos && D.size() - Dot <= 16 ? D.substr(Dot) : "";
    size_t Keep = Utf8Boundary(D, MaxBytes - Ext.size());
    D = D.substr(0, Keep) + Ext;
  }
  return D;
}

std::string UniqueFileIn(const std::string& Dir, const std::string& Name) {
  const std::string Base = Dir.empty() || Dir.back() == '/' ? Dir : Dir + "/";
  if (!PathTaken(Base + Name)) return Base + Name;
  size_t Dot = Name.rfind('.');
  // A name whose only dot is the first character has no extension, so the number goes at the end.
  // Otherwise it goes before the last dot: "a.tar.gz" becomes "a.tar (2).gz".
  if (Dot == 0 || Dot == std::string::npos) Dot = Name.size();
  for (int N = 2;; ++N) {
    std::string Try = Base + Name.substr(0, Dot) + " (" + std::to_string(N) + ")" + Name.substr(Dot);
    if (!PathTaken(Try)) return Try;
  }
}

// Any one of the three signs is enough, so a harmless name does not hide what the content shows.
// Name and type are tested first, the data last.
bool IsLaunchable(const std::string& FileName, const std::string& MimeType, const std::string& Data) {
  static const char* const Exts[] = {
      ".sh",  ".bash", ".zsh", ".csh", ".ksh",  ".fish", ".py",   ".pyw",     ".pl",  ".rb",  ".php", ".lua", ".tcl",
      ".js",  ".mjs",  ".jar", ".desktop", ".exe", ".com", ".bat", ".cmd", ".msi", ".scr", ".pif", ".cpl", ".vbs",
      ".vbe", ".wsf",  ".wsh", ".ps1", ".psm1", ".hta", ".lnk", ".reg", ".run", ".bin", ".elf", ".so", ".appimage",
      ".apk", ".deb",  ".rpm", ".flatpakref", ".snap", ".command", ".action", ".workflow", ".app", ".out", ".x86_64",
      ".ko",  ".service", ".xsession", ".jnlp", ".scpt", ".applescript", ".msc", ".gadget", ".inf", ".url", ".iso",
      ".img", ".dmg"};
  const std::string Ext = LowerExtension(FileName);
  for (const char* E : Exts)
    if (Ext == E) return true;
  const std::string Mt = LowerAscii(MimeType);
  static const char* const Types[] = {"application/x-sh", "application/x-shellscript", "application/x-executable",
                                      "application/x-elf", "application/x-msdownload", "application/x-msdos-program",
                                      "application/x-desktop", "application/x-perl", "application/x-python",
                                      "application/x-ms-shortcut", "application/java-archive", "application/x-java-archive",
                                      "application/vnd.microsoft.portable-executable", "text/x-shellscript",
                                      "text/x-python", "text/x-perl", "application/x-pie-executable",
                                      "application/x-sharedlib", "application/javascript", "text/javascript"};
  for (const char* T : Types)
    if (Mt == T) return true;
  // compare() shortens its range to what is there, so empty or very short data simply does not
  // match.
  if (Data.compare(0, 2, "#!") == 0 || Data.compare(0, 4, "\x7F" "ELF") == 0 || Data.compare(0, 2, "MZ") == 0 ||
      Data.compare(0, 4, "\xCA\xFE\xBA\xBE") == 0 || Data.compare(0, 4, "\xCF\xFA\xED\xFE") == 0)
    return true;
  // A launcher: "[Desktop Entry]" as the first group, after a BOM, blank lines and comments.
  size_t P = Data.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  const size_t Scan = std::min<size_t>(Data.size(), 64 * 1024);
  while (P < Scan) {
    size_t E = Data.find('\n', P);
    if (E == std::string::npos) E = Data.size();
    const std::string Line = Trim(Data.substr(P, E - P));
    // The first line that is neither blank nor a comment decides, either way. The scan limit keeps
    // a large file of nothing but comments from being read to its end.
    if (!Line.empty() && Line[0] != '#') return Line == "[Desktop Entry]";
    P = E + 1;
  }
  return false;
}

std::vector<TStripPos> LayoutStrip(const std::vector<int>& Widths, int StripWidth, int& Height) {
  std::vector<TStripPos> Out;
  int X = 18, Y = 6;
  for (int W : Widths) {
    // With widths 100, 100, 100 and a strip of 250 the limit is 238. The second button ends at 226
    // and stays; the third would end at 334, so it goes to Left 18, Top 46, and Height becomes 90.
    // Testing X > 18 lets a button wider than the strip keep its row instead of leaving an empty
    // one. No buttons give a height of 50.
    if (X > 18 && X + W > StripWidth - 12) {
      X = 18;
      Y += 40;
    }
    Out.push_back({X, Y});
    X += W + 8;
  }
  Height = Y + 44;
  return Out;
}

bool IsInlineShown(const TAttachment& A, const std::string& BodyHtml) {
  // The empty test comes first because a bare "cid:" would be found in a body that shows some
  // other part. The ID is lowered since the search expects its literal in lower case.
  return !A.ContentID.empty() && ContainsCI(BodyHtml, ("cid:" + LowerAscii(A.ContentID)).c_str());
}
