// uMime_Build.cpp — writing messages for sending: header block, text and HTML parts, attachments.
#include <time.h>

#include <random>

#include "platform/sys/Base64.h"
#include "platform/sys/Folders.h"
#include "uMime.h"
#include "uMime_Strings.h"

namespace {

// Stands in for the right-hand side of a Message-ID when the account's address gives no domain.
const char* const FallbackDomain = "tovanmail.local";

std::mt19937& Random() {
  static std::mt19937 R{std::random_device{}()};  // seeded once
  return R;
}

uint32_t RandomBelowMaxInt() { return std::uniform_int_distribution<uint32_t>(0, 0x7FFFFFFE)(Random()); }

// Always eight digits for a 32-bit value, so stamps and boundaries built from it have a fixed
// length.
std::string Hex8(uint32_t V) {
  char B[16];
  std::snprintf(B, sizeof B, "%08X", V);
  return B;
}

// Header values the program writes never carry a line break of their own.
std::string OneLine(const std::string& S) {
  // Replaces one for one, so a CR LF becomes two blanks and the length stays the same.
  std::string R = S;
  for (char& C : R)
    if (C == '\r' || C == '\n' || C == '\0') C = ' ';
  return R;
}

// Sequence length judged from the lead byte alone. A stray continuation byte counts as 1, so a
// caller stepping by this always moves forward.
size_t Utf8Len(unsigned char Lead) { return Lead >= 240 ? 4 : Lead >= 224 ? 3 : Lead >= 192 ? 2 : 1; }

// The "=_" inside keeps a boundary from matching encoded content: quoted-printable follows "="
// only with hex digits or a line end, and Base64 has "=" only as final padding.
std::string NewBoundary() { return "----=_TovanMail_" + Hex8(RandomBelowMaxInt()) + Hex8(RandomBelowMaxInt()); }

// The result starts with its own header lines and the blank line that ends them, so it can serve
// as a part of a multipart or directly follow the message headers. A UTF-8 byte order mark is cut
// off first, or it would be sent as text.
std::string TextLeaf(const std::string& Sub, std::string Body) {
  if (Body.compare(0, 3, "\xEF\xBB\xBF") == 0) Body.erase(0, 3);
  return "Content-Type: text/" + Sub + "; charset=\"UTF-8\"\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n" +
         QPEncode(Body);
}

std::string FileNameParam(const std::string& FN) {
  const std::string Clean = OneLine(FN);
  if (IsAscii(Clean)) {
    std::string R = Clean;
    for (char& C : R)
      if (C == '"') C = '\'';
    return "\"" + R + "\"";
  }
  // EncWord folds long names with CR LF and a blank. The folds are taken out again so that the
  // quoted parameter stays on one line.
  std::string W = EncWord(Clean);
  for (size_t P; (P = W.find("\r\n ")) != std::string::npos;) W.replace(P, 3, " ");
  return "\"" + W + "\"";
}

std::string BinLeaf(const TAttachment& A, bool IsInline) {
  const std::string FN = A.FileName.empty() ? "bijlage" : A.FileName;
  // A stored type without a slash is not a usable MIME type, so the type is guessed from the file
  // name instead.
  const std::string MT = A.MimeType.empty() || A.MimeType.find('/') == std::string::npos ? GuessMime(FN)
                                                                                        : OneLine(A.MimeType);
  std::string R = "Content-Type: " + MT + "; name=" + FileNameParam(FN) + "\r\nContent-Transfer-Encoding: base64\r\n";
  if (IsInline)
    R += "Content-ID: <" + OneLine(A.ContentID) + ">\r\nContent-Disposition: inline; filename=" + FileNameParam(FN) +
         "\r\n";
  else
    R += "Content-Disposition: attachment; filename=" + FileNameParam(FN) + "\r\n";
  return R + "\r\n" + B64Lines(A.Data);
}

// Each part must bring its own headers and blank line, as TextLeaf, BinLeaf and Multipart itself
// return them; that is what makes nesting work. The CR LF before each "--" belongs to the
// delimiter, not to the part's content.
std::string Multipart(const std::string& Sub, const std::string& ExtraParam, const std::vector<std::string>& Parts) {
  const std::string B = NewBoundary();
  std::string R = "Content-Type: multipart/" + Sub + ";\r\n boundary=\"" + B + "\"";
  if (!ExtraParam.empty()) R += ";\r\n " + ExtraParam;
  R += "\r\n\r\nThis is a multi-part message in MIME format.\r\n";
  for (const auto& P : Parts) R += "\r\n--" + B + "\r\n" + P + "\r\n";
  return R + "\r\n--" + B + "--\r\n";
}

std::vector<std::string> SplitLines(const std::string& S) {
  std::vector<std::string> L;
  size_t P = 0;
  // An empty line is kept as an empty string, which is how BuildFromFull finds the end of the
  // headers. A final CR LF adds no extra entry.
  for (size_t E; (E = S.find("\r\n", P)) != std::string::npos; P = E + 2) L.push_back(S.substr(P, E - P));
  if (P < S.size()) L.push_back(S.substr(P));
  return L;
}

const char* const Days[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const Months[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

}  // namespace

bool IsAscii(const std::string& S) {
  for (unsigned char C : S)
    if (C > 126) return false;
  return true;
}

std::string EncWord(const std::string& S) {
  if (IsAscii(S)) return S;
  std::string R;
  size_t Start = 0;
  while (Start < S.size()) {
    // A word takes whole characters until it has at least 42 bytes, so at most 41 + 4 = 45. Those
    // give 60 Base64 characters, and with the 12 of the wrapper 72, within the 75 that RFC 2047
    // allows.
    size_t I = Start;
    while (I < S.size() && I - Start < 42) I += Utf8Len((unsigned char)S[I]);
    if (I > S.size()) I = S.size();
    if (!R.empty()) R += "\r\n ";
    R += "=?UTF-8?B?" + Base64Encode(S.substr(Start, I - Start)) + "?=";
    Start = I;
  }
  return R;
}

std::string EncAddr(const std::string& Name, const std::string& Addr) {
  const std::string N = OneLine(Trim(Name)), A = OneLine(Addr);
  if (N.empty()) return A;
  // An encoded word is not recognised inside a quoted string, so this form goes without quotes;
  // only ASCII names are quoted and escaped below.
  if (!IsAscii(N)) return EncWord(N) + " <" + A + ">";
  std::string Q;
  for (char C : N) {
    if (C == '\\') Q += "\\\\";
    else if (C == '"') Q += "\\\"";
    else Q += C;
  }
  return "\"" + Q + "\" <" + A + ">";
}

std::string EncAddrList(const std::string& S) {
  std::vector<std::string> Items;
  SplitAddresses(S, Items);
  std::string R;
  for (const auto& Item : Items) {
    const std::string A = AddrOnly(Item);
    if (A.empty()) continue;
    std::string N = Trim(NameOnly(Item));
    // Peels nested quotes layer by layer: "'Jan'" becomes Jan. The size check keeps a lone quote
    // character from being cut twice.
    while (N.size() >= 2 && (N.front() == '"' || N.front() == '\'') && (N.back() == '"' || N.back() == '\''))
      N = Trim(N.substr(1, N.size() - 2));
    // A name that only repeats the address, or holds an "@" at all, is dropped and the bare
    // address is written.
    if (LowerAscii(N) == LowerAscii(A) || N.find('@') != std::string::npos) N.clear();
    if (!R.empty()) R += ",\r\n ";
    R += EncAddr(N, A);
  }
  return R;
}

std::string QPEncode(const std::string& S) {
  std::string T;
  T.reserve(S.size());
  for (size_t I = 0; I < S.size(); ++I) {
    // CR LF and a lone CR both become LF, so the split below has one kind of line end to look for.
    if (S[I] == '\r') {
      T += '\n';
      if (I + 1 < S.size() && S[I + 1] == '\n') ++I;
    } else {
      T += S[I];
    }
  }
  std::vector<std::string> Lines;
  size_t P = 0;
  for (size_t E; (E = T.find('\n', P)) != std::string::npos; P = E + 1) Lines.push_back(T.substr(P, E - P));
  if (P < T.size()) Lines.push_back(T.substr(P));
  static const char* const Hex = "0123456789ABCDEF";
  std::string R;
  for (size_t L = 0; L < Lines.size(); ++L) {
    if (L > 0) R += "\r\n";
    const std::string& Line = Lines[L];
    std::string Out;
    for (size_t I = 0; I < Line.size(); ++I) {
      const unsigned char C = (unsigned char)Line[I];
      // A blank or tab at the end of a line is written as =20 or =09, because mail transport may
      // strip trailing white space.
      const bool Last = I + 1 == Line.size();
      std::string Unit;
      if (C >= '!' && C <= '~' && C != '=')
        Unit = std::string(1, (char)C);
      else if ((C == ' ' || C == '\t') && !Last)
        Unit = std::string(1, (char)C);
      else
        Unit = {'=', Hex[C >> 4], Hex[C & 15]};
      // 75 characters leave room for the "=" of the soft break, which makes the limit of 76. Units
      // are added whole, so an escape such as =C3 is never split over two lines.
      if (Out.size() + Unit.size() > 75) {
        R += Out + "=\r\n";
        Out.clear();
      }
      // A dot that opens an output line, also after a soft break, is escaped so that no line can
      // be taken for the lone dot that ends SMTP data.
      if (Out.empty() && Unit == ".") Unit = "=2E";
      Out += Unit;
    }
    R += Out;
  }
  return R;
}

std::string B64Lines(const std::string& Data) {
  const std::string B = Base64Encode(Data);
  std::string R;
  for (size_t I = 0; I < B.size(); I += 76) {
    if (I) R += "\r\n";
    R += B.substr(I, 76);
  }
  return R;
}

std::string Rfc822Date(TDateTime D) {
  const TDateParts P = DecodeDateTime(D);
  char B[64];
  // The names come from the tables above, not from the locale. DayOfWeekIndex has to count from
  // Sunday = 0, while Month counts from 1.
  std::snprintf(B, sizeof B, "%s, %d %s %04d %02d:%02d:%02d %s", Days[DayOfWeekIndex(D)], P.Day, Months[P.Month - 1],
                P.Year, P.Hour, P.Minute, P.Second, UtcOffsetText(D).c_str());
  return B;
}

std::vector<std::string> BuildMessage(const TAccount& Acc, const std::string& ToL, const std::string& CcL,
                                      const std::string& Subject, const std::string& TextBody,
                                      const std::string& HtmlBody, const std::vector<std::string>* Files,
                                      const TAttachmentArray& MemAtts, const std::string& InReplyTo,
                                      const std::string& Refs, int32_t Priority, bool ReadReceipt, std::string& MsgID,
                                      const TAttachmentArray& InlineImgs) {
  const size_t At = Acc.Email.find('@');
  // An address without "@" is used whole as the domain.
  std::string Domain = OneLine(At == std::string::npos ? Acc.Email : Acc.Email.substr(At + 1));
  if (Domain.empty()) Domain = FallbackDomain;
  const TDateTime Now = NowDateTime();
  const TDateParts N = DecodeDateTime(Now);
  char Stamp[32];
  std::snprintf(Stamp, sizeof Stamp, "%04d%02d%02d%02d%02d%02d%03d", N.Year, N.Month, N.Day, N.Hour, N.Minute, N.Second,
                N.MilliSecond);
  // Time to the millisecond plus a random number, so two messages built in the same moment still
  // get different IDs.
  MsgID = "<" + std::string(Stamp) + "." + Hex8(RandomBelowMaxInt()) + "@" + Domain + ">";

  std::string H = "From: " + EncAddr(Acc.DisplayName, Acc.Email) + "\r\n";
  const std::string To = EncAddrList(ToL), Cc = EncAddrList(CcL);
  if (!To.empty()) H += "To: " + To + "\r\n";
  if (!Cc.empty()) H += "Cc: " + Cc + "\r\n";
  // OneLine has to run before EncWord; the other way round it would erase the folds EncWord puts
  // in.
  H += "Subject: " + EncWord(OneLine(Subject)) + "\r\n";
  H += "Date: " + Rfc822Date(Now) + "\r\n";
  H += "Message-ID: " + MsgID + "\r\n";
  // Reply-To is written only when it differs from the sender's address, ignoring case.
  if (!Acc.ReplyTo.empty() && LowerAscii(AddrOnly(Acc.ReplyTo)) != LowerAscii(Acc.Email))
    H += "Reply-To: " + EncAddrList(Acc.ReplyTo) + "\r\n";
  if (!Acc.Organization.empty()) H += "Organization: " + EncWord(OneLine(Acc.Organization)) + "\r\n";
  if (!InReplyTo.empty()) H += "In-Reply-To: " + OneLine(InReplyTo) + "\r\n";
  if (!Refs.empty()) H += "References: " + OneLine(Refs) + "\r\n";
  if (ReadReceipt) H += "Disposition-Notification-To: " + OneLine(Acc.Email) + "\r\n";
  if (Priority == 1) H += "X-Priority: 1 (Highest)\r\nImportance: high\r\n";
  if (Priority == 5) H += "X-Priority: 5 (Lowest)\r\nImportance: low\r\n";
  H += "X-Mailer: Tovan Mail 1.0\r\nMIME-Version: 1.0\r\n";

  // The body is nested from the inside out: HTML with its inline images in "related", that next to
  // the plain text in "alternative", and all of it with the attachments in "mixed". Layers that
  // are not needed are left out. InlineImgs are used only when there is an HTML body.
  std::string Body;
  if (HtmlBody.empty()) {
    Body = TextLeaf("plain", TextBody);
  } else {
    std::string Html = TextLeaf("html", HtmlBody);
    if (!InlineImgs.empty()) {
      std::vector<std::string> Parts{Html};
      for (const auto& Img : InlineImgs) Parts.push_back(BinLeaf(Img, true));
      Html = Multipart("related", "type=\"text/html\"", Parts);
    }
    Body = Multipart("alternative", "", {TextLeaf("plain", TextBody), Html});
  }

  TAttachmentArray Atts = MemAtts;
  if (Files)
    for (const auto& Path : *Files) {
      TAttachment A;
      if (!ReadRegularFile(Path, A.Data)) continue;  // a file that vanished is left out
      // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole path is the name.
      A.FileName = Path.substr(Path.rfind('/') + 1);
      A.MimeType = GuessMime(Path);
      Atts.push_back(std::move(A));
    }
  if (!Atts.empty()) {
    std::vector<std::string> Parts{Body};
    for (const auto& A : Atts) Parts.push_back(BinLeaf(A, false));
    Body = Multipart("mixed", "", Parts);
  }
  // H ends without a blank line on purpose: Body opens with its Content-Type lines, which complete
  // the message headers, and brings the blank line itself.
  return SplitLines(H + Body);
}

std::vector<std::string> BuildFromFull(const TMsgFull& M) {
  TAccount A;
  A.DisplayName = M.Summary.FromName;
  A.Email = M.Summary.FromAddr;
  const std::string Html = LowerAscii(M.BodyHtml);
  TAttachmentArray Inline, Ordinary;
  for (const auto& Att : M.Attachments) {
    // An attachment counts as inline only when the HTML refers to its Content-ID, compared in
    // lower case. Of the others, those whose ID starts with "__" are left out and the rest become
    // ordinary attachments.
    if (!Att.ContentID.empty() && Html.find("cid:" + LowerAscii(Att.ContentID)) != std::string::npos)
      Inline.push_back(Att);
    else if (Att.ContentID.rfind("__", 0) != 0)
      Ordinary.push_back(Att);
  }
  std::string Discarded;
  std::vector<std::string> L =
      BuildMessage(A, M.Summary.ToList, M.CcList, M.Summary.Subject, M.BodyText, M.BodyHtml, nullptr, Ordinary,
                   M.InReplyTo, M.References, M.Summary.Priority, false, Discarded, Inline);
  for (auto& Line : L) {
    // The first empty line ends the headers, so a body line that happens to start with "date:" is
    // not touched.
    if (Line.empty()) break;
    if (LowerAscii(Line.substr(0, 5)) == "date:") {
      // BuildMessage has stamped the current time; the stored date takes its place.
      Line = "Date: " + Rfc822Date(M.Summary.Date);
      break;
    }
  }
  return L;
}
