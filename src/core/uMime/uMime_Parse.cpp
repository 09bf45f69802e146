// uMime_Parse.cpp — a raw RFC 5322 message read into a TMsgFull.
#include <algorithm>

#include "platform/mime/Mime.h"
#include "uMime.h"
#include "uMime_Strings.h"

using namespace mimestr;

namespace {

// A hostile message cannot exhaust the stack through our walk over its parts.
constexpr int MaxPartDepth = 64;

// Encoded words decoded, trimmed; no CR, LF or NUL survives into a header value.
std::string HDec(const std::string& S) {
  // Decoding comes first, because an encoded word can itself carry a line break or a NUL.
  std::string D = MimeDecodeWords(S);
  for (char& C : D)
    if (C == '\r' || C == '\n' || C == '\0') C = ' ';
  return Trim(D);
}

// The list is split before any name is decoded, so a comma inside an encoded name cannot cut an
// address in two.
std::string DecodeAddrList(const std::string& S) {
  std::vector<std::string> Items;
  SplitAddresses(S, Items);
  std::string Out;
  for (const auto& Item : Items) {
    if (!Out.empty()) Out += ", ";
    Out += FormatAddr(HDec(NameOnly(Item)), AddrOnly(Item));
  }
  return Out;
}

// The first line with this name wins, whatever its case; the colon must follow the name directly.
// Empty when there is none.
std::string HeaderValue(const std::vector<std::string>& Lines, const std::string& Name) {
  for (const auto& L : Lines)
    if (L.size() > Name.size() && L[Name.size()] == ':' && StartsNoCase(L, Name))
      return Trim(L.substr(Name.size() + 1));
  return {};
}

// Gives the offset of the line breaks that end the header, or the full size when no blank line
// exists. A bare LF pair counts only if the whole message has no CR LF pair.
size_t HeaderEnd(const std::string& Raw) {
  size_t P = Raw.find("\r\n\r\n");
  if (P != std::string::npos) return P;
  P = Raw.find("\n\n");
  return P != std::string::npos ? P : Raw.size();
}

// The header text with CR LF as LF and folded lines joined.
std::string UnfoldHeader(const std::string& Raw, size_t End) {
  std::string H;
  H.reserve(End);
  for (size_t I = 0; I < End; ++I) {
    char C = Raw[I];
    if (C == '\r' && I + 1 < End && Raw[I + 1] == '\n') continue;
    // One blank replaces the line break and the first blank after it, so "a\r\n\tb" becomes "a b".
    if (C == '\n' && I + 1 < End && (Raw[I + 1] == ' ' || Raw[I + 1] == '\t')) {
      H += ' ';
      ++I;
      continue;
    }
    H += C;
  }
  return H;
}

// A stored header field holds no line break or NUL, whatever the raw value carried (a lone CR
// survives unfolding, a NUL any decoding): each becomes a blank.
std::string OneLine(std::string S) {
  for (char& C : S)
    if (C == '\r' || C == '\n' || C == '\0') C = ' ';
  return S;
}

// Name must come in lower case; other names are ignored. When a field is repeated, the last one
// wins. X-Priority and Importance write the same Priority, and values such as "3" or "normal"
// leave it as it was.
void ApplyHeader(const std::string& Name, const std::string& Value, TMsgFull& M) {
  auto& Sum = M.Summary;
  if (Name == "subject") {
    Sum.Subject = HDec(Value);
  } else if (Name == "from") {
    Sum.FromAddr = OneLine(AddrOnly(Value));
    Sum.FromName = OneLine(HDec(NameOnly(Value)));
  } else if (Name == "to") {
    Sum.ToList = OneLine(DecodeAddrList(Value));
  } else if (Name == "cc") {
    M.CcList = OneLine(DecodeAddrList(Value));
  } else if (Name == "bcc") {
    M.BccList = OneLine(DecodeAddrList(Value));
  } else if (Name == "reply-to") {
    M.ReplyTo = OneLine(DecodeAddrList(Value));
  } else if (Name == "date") {
    // ParseRawMail replaces a result of zero or less.
    Sum.Date = MimeDecodeDate(Value);
  } else if (Name == "message-id") {
    M.MessageID = Trim(OneLine(Value));
  } else if (Name == "in-reply-to") {
    M.InReplyTo = Trim(OneLine(Value));
  } else if (Name == "references") {
    M.References = Trim(OneLine(Value));
  } else if (Name == "x-priority") {
    char C = Value.empty() ? 0 : Value[0];
    if (C == '1' || C == '2') Sum.Priority = 1;
    else if (C == '4' || C == '5') Sum.Priority = 5;
  } else if (Name == "importance") {
    std::string V = LowerAscii(Value);
    if (V == "high") Sum.Priority = 1;
    else if (V == "low") Sum.Priority = 5;
  }
}

// Feeds the unfolded header to ApplyHeader line by line. Lines without a colon, or with nothing
// before it, are skipped.
void ReadTopHeader(const std::string& Raw, size_t End, TMsgFull& M) {
  std::string H = UnfoldHeader(Raw, End);
  size_t Start = 0;
  while (Start <= H.size()) {
    size_t Eol = H.find('\n', Start);
    if (Eol == std::string::npos) Eol = H.size();
    size_t Colon = H.find(':', Start);
    if (Colon != std::string::npos && Colon < Eol && Colon > Start) {
      std::string Name = LowerAscii(Trim(H.substr(Start, Colon - Start)));
      ApplyHeader(Name, Trim(H.substr(Colon + 1, Eol - Colon - 1)), M);
    }
    Start = Eol + 1;
  }
}

// Prim must be in upper case. N counts the attachments stored so far, so a nameless PNG that comes
// first is called "afbeelding1.png".
std::string FallbackName(const std::string& Prim, const std::string& Sec, size_t N) {
  std::string Num = std::to_string(N + 1);
  if (Prim == "IMAGE") return "afbeelding" + Num + "." + LowerAscii(Sec);
  if (Prim == "MESSAGE") return "bericht" + Num + ".eml";
  return "bijlage" + Num;
}

void AppendBody(std::string& Body, const std::string& S, const char* Separator) {
  if (Body.empty()) Body = S;
  else Body += Separator + S;
}

// Goes depth first, so bodies and attachments keep the order of the message. A part with subparts
// adds nothing itself; each leaf becomes body text or an attachment. The top part has depth 0, and
// parts below depth 64 are left out.
void Walk(const TMimePart& Part, int Depth, TMsgFull& M, TPartUse (*Use)(const TAttachment&)) {
  if (Part.IsNull() || Depth > MaxPartDepth) return;
  if (size_t N = Part.SubPartCount()) {
    for (size_t I = 0; I < N; ++I) Walk(Part.SubPart(I), Depth + 1, M, Use);
    return;
  }
  std::string Prim = UpperAscii(Part.PrimaryType()), Sec = UpperAscii(Part.SecondaryType());
  std::string Disp = UpperAscii(Part.Disposition()), FN = HDec(Part.FileName());
  // A text part with a file name or an attachment disposition is an attachment, and so is a text
  // type other than plain or HTML. A part that names no type counts as plain text.
  bool IsBody = (Prim == "TEXT" || Prim.empty()) && (Sec == "PLAIN" || Sec == "HTML" || Sec.empty()) &&
                Disp != "ATTACHMENT" && FN.empty();
  if (IsBody) {
    std::string S = Part.Decode(true);
    if (Sec == "HTML") AppendBody(M.BodyHtml, S, "<hr>");
    else AppendBody(M.BodyText, S, "\r\n");
    return;
  }
  TAttachment A;
  A.FileName = FN.empty() ? FallbackName(Prim, Sec, M.Attachments.size()) : FN;
  A.MimeType = LowerAscii(Part.PrimaryType()) + "/" + LowerAscii(Part.SecondaryType());
  A.ContentID = Trim(Part.ContentID());
  if (A.ContentID.empty()) A.ContentID = HeaderValue(Part.HeaderLines(), "content-id");
  // "<img1@x>" becomes "img1@x", the form ParseRawMail looks for after "cid:".
  if (!A.ContentID.empty() && A.ContentID[0] == '<') A.ContentID = A.ContentID.substr(1, A.ContentID.size() - 2);
  // Use decides from the name, type and content ID alone, since the data and size are not filled
  // in yet.
  const TPartUse U = Use ? Use(A) : puKeep;
  if (U == puSize) {
    // The size is recorded here while Data stays empty.
    A.Size = Part.DecodedSize();
  } else {
    A.Data = Part.Decode(false);
    A.Size = static_cast<int64_t>(A.Data.size());
  }
  // Follows the answer of Use, not whether Data was filled: any answer but puKeep sets it.
  A.InRaw = U != puKeep;
  M.Attachments.push_back(std::move(A));
}

// Bodies and attachments through the MIME library; false when it could not read the message.
bool ReadMimeParts(const std::string& Raw, TMsgFull& M, TPartUse (*Use)(const TAttachment&)) {
  TMimeMessage Msg;
  if (!Msg.Load(Raw)) return false;
  TMimePart Top = Msg.Top();
  if (Top.IsNull()) return false;
  Walk(Top, 0, M, Use);
  return true;
}

}  // namespace

// With no Use function, every attachment keeps its decoded data.
void ParseRawMail(const std::string& Raw, TMsgFull& M, TDateTime Arrival) { ParseRawMail(Raw, M, Arrival, nullptr); }

// Starts M afresh, then reads the header fields, the parts and the values derived from them. The
// snippet and HasAttach come last because they need the final bodies.
void ParseRawMail(const std::string& Raw, TMsgFull& M, TDateTime Arrival, TPartUse (*Use)(const TAttachment&)) {
  M = TMsgFull();
  // Must precede ReadTopHeader, which changes it only to 1 or 5.
  M.Summary.Priority = 3;
  size_t End = HeaderEnd(Raw);
  ReadTopHeader(Raw, End, M);
  if (M.Summary.Date <= 0) M.Summary.Date = Arrival > 0 ? Arrival : NowDateTime();
  M.Summary.Size = int64_t(Raw.size());
  bool Read = false;
  try {
    Read = ReadMimeParts(Raw, M, Use);
  } catch (...) {
    // Malformed input never fails a parse: the raw body below stands in for what was lost.
  }
  // Parts read before an exception stay in M, so the raw text is used only when no plain text was
  // collected.
  if (!Read && M.BodyText.empty()) M.BodyText = LenientUtf8(Raw.substr(End));
  // HTML sent as plain text moves to the HTML body, and the plain body is derived from it again.
  if (M.BodyHtml.empty() && LooksLikeHtml(M.BodyText)) {
    M.BodyHtml = M.BodyText;
    M.BodyText = HtmlToText(M.BodyHtml);
  }
  M.Summary.Snippet = MakeSnippet(M.BodyText.empty() ? HtmlToText(M.BodyHtml) : M.BodyText);
  // An attachment that the HTML body shows through "cid:" does not count. One whose ID the body
  // never mentions still does.
  M.Summary.HasAttach = std::any_of(M.Attachments.begin(), M.Attachments.end(), [&](const TAttachment& A) {
    return A.ContentID.empty() || M.BodyHtml.find("cid:" + A.ContentID) == std::string::npos;
  });
}
