// platform/mime/MimeCharset.cpp — charset conversion to UTF-8 for the charsets mail carries.
#include <gmime/gmime.h>
#include <iconv.h>

#include <cerrno>
#include <algorithm>
#include <map>
#include <vector>

#include "platform/mime/Mime.h"
#include "platform/sys/Ascii.h"
#include "platform/sys/Utf8.h"

namespace {

// windows-1252 0x80..0x9F; the five unassigned bytes keep their C1 code point.
constexpr char16_t Cp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

void AppendCp1252(std::string& Out, unsigned char B) {
  AppendUtf8(Out, B >= 0x80 && B < 0xA0 ? char32_t(Cp1252High[B - 0x80]) : char32_t(B));
}

// Length of the valid UTF-8 sequence at S[I], or 0 (overlong forms and surrogates are invalid).
inline size_t Utf8SeqLen(const std::string& S, size_t I) {
  if (static_cast<unsigned char>(S[I]) < 0x80) return 1;
  size_t Len = 1;
  char32_t Cp = DecodeUtf8(S, I, Len);
  return Len == 1 && Cp >= 0x80 ? 0 : Len;
}

bool IsUtf8Label(const std::string& L) {
  return L.empty() || L == "utf-8" || L == "utf8" || L == "us-ascii" || L == "ascii" || L == "unknown-8bit" ||
         L == "x-unknown" || L == "default" || L == "unknown";
}

bool IsLatin1Label(const std::string& L) {
  return L == "iso-8859-1" || L == "iso8859-1" || L == "iso_8859-1" || L == "latin1" || L == "l1" ||
         L == "windows-1252" || L == "cp1252" || L == "x-cp1252" || L == "latin-1";
}

// The iconv name for a label mail uses; supersets where senders commonly overstep a charset.
std::string IconvName(const std::string& L) {
  static const std::map<std::string, std::string> Supersets = {
      {"gb2312", "GB18030"},       {"gbk", "GB18030"},           {"x-gbk", "GB18030"},
      {"cp936", "GB18030"},        {"euc-cn", "GB18030"},        {"csgb2312", "GB18030"},
      {"shift_jis", "CP932"},      {"shift-jis", "CP932"},       {"sjis", "CP932"},
      {"x-sjis", "CP932"},         {"ms_kanji", "CP932"},        {"windows-31j", "CP932"},
      {"ks_c_5601-1987", "CP949"}, {"euc-kr", "CP949"},          {"ks_c_5601", "CP949"},
      {"iso-8859-8-i", "ISO-8859-8"}, {"iso-8859-6-i", "ISO-8859-6"}, {"x-mac-roman", "MACINTOSH"},
      {"big5", "BIG5-HKSCS"},      {"x-x-big5", "BIG5-HKSCS"},   {"utf-7", "UTF-7"},
      {"unicode-1-1-utf-7", "UTF-7"}, {"iso-2022-jp", "ISO-2022-JP-3"},
      {"utf-16", "UTF-16"}, {"utf-32", "UTF-32BE"}, {"ucs-2", "UCS-2BE"}, {"ucs-4", "UCS-4BE"},
  };
  auto It = Supersets.find(L);
  if (It != Supersets.end()) return It->second;
  EnsureGMime();
  const char* Canonical = g_mime_charset_iconv_name(L.c_str());
  return Canonical ? Canonical : L;
}

// The iconv descriptors a thread used last, at most IconvCacheSize, the newest first; the label
// comes from the sender, so the list never grows past its size. (iconv_t)-1 marks a charset
// iconv lacks.
constexpr size_t IconvCacheSize = 4;

struct TIconvCache {
  struct TEntry {
    std::string Name;
    iconv_t Cd;
  };
  std::vector<TEntry> Recent;
  ~TIconvCache() {
    for (auto& E : Recent) Close(E.Cd);
  }
  static void Close(iconv_t Cd) {
    if (Cd != (iconv_t)-1) iconv_close(Cd);
  }
  iconv_t Get(const std::string& Name) {
    for (size_t I = 0; I < Recent.size(); ++I)
      if (Recent[I].Name == Name) {
        std::rotate(Recent.begin(), Recent.begin() + I, Recent.begin() + I + 1);
        return Recent.front().Cd;
      }
    if (Recent.size() >= IconvCacheSize) {
      Close(Recent.back().Cd);
      Recent.pop_back();
    }
    Recent.insert(Recent.begin(), TEntry{Name, iconv_open("UTF-8", Name.c_str())});
    return Recent.front().Cd;
  }
};

iconv_t OpenToUtf8(const std::string& Name) {
  thread_local TIconvCache Cache;
  return Cache.Get(Name);
}

// Converts with iconv; an invalid byte becomes U+FFFD and conversion goes on after it.
bool ConvertIconv(const std::string& In, const std::string& Name, std::string& Out) {
  iconv_t Cd = OpenToUtf8(Name);
  if (Cd == (iconv_t)-1) return false;
  iconv(Cd, nullptr, nullptr, nullptr, nullptr);
  Out.clear();
  Out.reserve(In.size() + In.size() / 2);
  char* Src = const_cast<char*>(In.data());
  size_t SrcLeft = In.size();
  char Buf[8192];
  while (SrcLeft > 0) {
    char* Dst = Buf;
    size_t DstLeft = sizeof Buf;
    size_t Rc = iconv(Cd, &Src, &SrcLeft, &Dst, &DstLeft);
    Out.append(Buf, size_t(Dst - Buf));
    if (Rc != (size_t)-1) continue;
    if (errno == E2BIG) continue;
    Out += "\xEF\xBF\xBD";
    if (errno == EINVAL) break;  // a sequence cut off by the end of the text
    ++Src, --SrcLeft;
    iconv(Cd, nullptr, nullptr, nullptr, nullptr);
  }
  // Flush shift states (ISO-2022-JP, UTF-7).
  char* Dst = Buf;
  size_t DstLeft = sizeof Buf;
  iconv(Cd, nullptr, nullptr, &Dst, &DstLeft);
  Out.append(Buf, size_t(Dst - Buf));
  return true;
}

}  // namespace

bool IsValidUtf8(const std::string& S) {
  for (size_t I = 0; I < S.size();) {
    size_t N = Utf8SeqLen(S, I);
    if (!N) return false;
    I += N;
  }
  return true;
}

std::string LenientUtf8(const std::string& S) {
  size_t I = 0;
  while (I < S.size()) {  // fast path: most text is valid
    size_t N = Utf8SeqLen(S, I);
    if (!N) break;
    I += N;
  }
  if (I == S.size()) return S;
  std::string Out(S, 0, I);
  while (I < S.size()) {
    size_t N = Utf8SeqLen(S, I);
    if (N) {
      Out.append(S, I, N);
      I += N;
    } else {
      AppendCp1252(Out, static_cast<unsigned char>(S[I++]));
    }
  }
  return Out;
}

std::string MimeToUtf8(const std::string& Bytes, const std::string& Charset) {
  std::string L = LowerAscii(Charset);
  while (!L.empty() && (L.back() == ' ' || L.back() == '\t')) L.pop_back();
  if (IsUtf8Label(L)) return LenientUtf8(Bytes);
  if (IsLatin1Label(L)) {
    // Read as windows-1252: mail labelled iso-8859-1 often holds its extra characters.
    std::string Out;
    Out.reserve(Bytes.size() + Bytes.size() / 8);
    for (unsigned char B : Bytes) AppendCp1252(Out, B);
    return Out;
  }
  std::string Out;
  if (ConvertIconv(Bytes, IconvName(L), Out)) return LenientUtf8(Out);
  return LenientUtf8(Bytes);
}
