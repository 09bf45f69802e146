// platform/mime/Mime.cpp — TMimeMessage and TMimePart over GMime; the header decoders.
#include "platform/mime/Mime.h"

#include <gmime/gmime.h>

#include <array>
#include <mutex>

#include "uTypes.h"

// Parses a mail message with GMime and hands out its parts as plain strings. Load builds the
// object tree over the caller's bytes, Top gives the root and SubPart walks down from it. A part
// holds a bare pointer without a reference, so loading again or destroying the message makes the
// parts taken from it invalid. The accessors answer with an empty value on a null part. One set of
// parser options serves the whole process, and making it also starts GMime. The date and address
// helpers need no loaded message.
void EnsureGMime() {
  static std::once_flag Once;
  std::call_once(Once, [] { g_mime_init(); });
}

namespace {

// Built on the first call, shared by all threads after that and not freed. GMime must be started
// before the options object can be made.
GMimeParserOptions* ParserOptions() {
  static GMimeParserOptions* Options = [] {
    EnsureGMime();
    GMimeParserOptions* O = g_mime_parser_options_new();
    // Mail as it is really written: unquoted specials in parameters. Encoded words are decoded
    // here, not by GMime (whose lenient decoder takes quadratic time on words without an end).
    g_mime_parser_options_set_rfc2047_compliance_mode(O, GMIME_RFC_COMPLIANCE_STRICT);
    g_mime_parser_options_set_parameter_compliance_mode(O, GMIME_RFC_COMPLIANCE_LOOSE);
    g_mime_parser_options_set_address_compliance_mode(O, GMIME_RFC_COMPLIANCE_LOOSE);
    // GMime finds the end of this list by the null pointer.
    const char* Fallback[] = {"UTF-8", "windows-1252", nullptr};
    g_mime_parser_options_set_fallback_charsets(O, Fallback);
    return O;
  }();
  return Options;
}

GMimeObject* Obj(void* P) { return static_cast<GMimeObject*>(P); }

// GMime returns null for a missing value, and a std::string must not be built from null.
std::string Str(const char* S) { return S ? std::string(S) : std::string(); }

std::string MemStreamBytes(GMimeStream* Stream) {
  GByteArray* Bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(Stream));
  return Bytes && Bytes->len ? std::string(reinterpret_cast<const char*>(Bytes->data), Bytes->len) : std::string();
}

// A part's content with its transfer encoding undone, decoded straight into the result in
// chunks: a large attachment is held once, not once more in a growing buffer.
std::string DecodeContent(GMimeDataWrapper* Content) {
  // The stream belongs to the wrapper, so it is rewound but not released here.
  GMimeStream* Src = g_mime_data_wrapper_get_stream(Content);
  if (!Src) return {};
  const GMimeContentEncoding Enc = g_mime_data_wrapper_get_encoding(Content);
  // The other encodings (7bit, 8bit, binary) leave the bytes as they are, so they need no filter.
  const bool Encoded = Enc == GMIME_CONTENT_ENCODING_BASE64 || Enc == GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE ||
                       Enc == GMIME_CONTENT_ENCODING_UUENCODE;
  GMimeFilter* Filter = Encoded ? g_mime_filter_basic_new(Enc, FALSE) : nullptr;
  std::string Out;
  const gint64 Length = g_mime_stream_length(Src);
  // Only a size hint: a base64 line of 76 letters with CRLF is 78 bytes, which reserves 78 / 4 * 3
  // + 3 = 60 for the 57 it decodes to. A length that is not known reserves nothing.
  if (Length > 0) Out.reserve(static_cast<size_t>(Enc == GMIME_CONTENT_ENCODING_BASE64 ? Length / 4 * 3 + 3 : Length));
  g_mime_stream_reset(Src);
  char Buf[65536];
  ssize_t N;
  // Both the end of the data and a read error stop the loop; what was decoded until then is still
  // returned.
  while ((N = g_mime_stream_read(Src, Buf, sizeof Buf)) > 0) {
    if (!Filter) {
      Out.append(Buf, static_cast<size_t>(N));
      continue;
    }
    char* Done = nullptr;
    size_t DoneLen = 0, Prespace = 0;
    // The filter remembers an incomplete group between chunks, so a chunk may end anywhere. Done
    // points into the filter's own buffer, which the next call reuses: copy it at once and do not
    // free it.
    g_mime_filter_filter(Filter, Buf, static_cast<size_t>(N), 0, &Done, &DoneLen, &Prespace);
    Out.append(Done, DoneLen);
  }
  if (Filter) {
    char* Done = nullptr;
    size_t DoneLen = 0, Prespace = 0;
    // Gives out what the filter still holds after the last chunk; without this call the final
    // bytes could be missing.
    g_mime_filter_complete(Filter, nullptr, 0, 0, &Done, &DoneLen, &Prespace);
    Out.append(Done, DoneLen);
    g_object_unref(Filter);
  }
  // Rewound again so that the next reader of this part starts at its beginning.
  g_mime_stream_reset(Src);
  return Out;
}

}  // namespace

// ---- TMimePart ----

size_t TMimePart::SubPartCount() const {
  if (!FObject || !GMIME_IS_MULTIPART(Obj(FObject))) return 0;
  int N = g_mime_multipart_get_count(GMIME_MULTIPART(Obj(FObject)));
  return N > 0 ? size_t(N) : 0;
}

TMimePart TMimePart::SubPart(size_t Index) const {
  // This one test also covers null parts and leaves, whose count is 0.
  if (Index >= SubPartCount()) return TMimePart();
  return TMimePart(g_mime_multipart_get_part(GMIME_MULTIPART(Obj(FObject)), int(Index)));
}

std::string TMimePart::PrimaryType() const {
  GMimeContentType* T = FObject ? g_mime_object_get_content_type(Obj(FObject)) : nullptr;
  return T ? Str(g_mime_content_type_get_media_type(T)) : std::string();
}

std::string TMimePart::SecondaryType() const {
  GMimeContentType* T = FObject ? g_mime_object_get_content_type(Obj(FObject)) : nullptr;
  return T ? Str(g_mime_content_type_get_media_subtype(T)) : std::string();
}

std::string TMimePart::Disposition() const {
  return FObject ? Str(g_mime_object_get_disposition(Obj(FObject))) : std::string();
}

namespace {

// The value of parameter Name; an RFC 2231 form ("name*=") wins over a plain one of the same name.
std::string ParamValue(GMimeParamList* List, const char* Name) {
  std::string Plain;
  int N = List ? g_mime_param_list_length(List) : 0;
  for (int I = 0; I < N; ++I) {
    GMimeParam* P = g_mime_param_list_get_parameter_at(List, I);
    // Parameter names are compared without regard to case, as MIME requires.
    if (g_ascii_strcasecmp(g_mime_param_get_name(P), Name) != 0) continue;
    std::string Value = Str(g_mime_param_get_value(P));
    if (g_mime_param_get_encoding_method(P) == GMIME_PARAM_ENCODING_METHOD_RFC2231) return Value;
    // Among plain values the first one that is not empty stays. With a plain a.txt followed by an
    // RFC 2231 b.txt, the loop stores a.txt here, goes on and returns b.txt.
    if (Plain.empty()) Plain = Value;
  }
  return Plain;
}

}  // namespace

std::string TMimePart::FileName() const {
  if (!FObject) return {};
  GMimeContentDisposition* D = g_mime_object_get_content_disposition(Obj(FObject));
  std::string Name = D ? ParamValue(g_mime_content_disposition_get_parameters(D), "filename") : std::string();
  GMimeContentType* T = g_mime_object_get_content_type(Obj(FObject));
  // The name parameter of Content-Type is used only when the disposition gives no file name.
  if (Name.empty() && T) Name = ParamValue(g_mime_content_type_get_parameters(T), "name");
  // Senders also put encoded words into parameters. Decoding them here also makes the result valid
  // UTF-8.
  return MimeDecodeWords(Name);
}

std::string TMimePart::ContentID() const {
  return FObject ? Str(g_mime_object_get_content_id(Obj(FObject))) : std::string();
}

std::string TMimePart::Charset() const {
  return FObject ? Str(g_mime_object_get_content_type_parameter(Obj(FObject), "charset")) : std::string();
}

std::vector<std::string> TMimePart::HeaderLines() const {
  std::vector<std::string> Lines;
  if (!FObject) return Lines;
  GMimeHeaderList* List = g_mime_object_get_header_list(Obj(FObject));
  int N = List ? g_mime_header_list_get_count(List) : 0;
  for (int I = 0; I < N; ++I) {
    GMimeHeader* H = g_mime_header_list_get_header_at(List, I);
    // The raw value still has the blank after the colon and its inner folds, so only a colon is
    // put between name and value below. Just the line ends at the very end are cut off.
    std::string Value = Str(g_mime_header_get_raw_value(H));
    while (!Value.empty() && (Value.back() == '\n' || Value.back() == '\r')) Value.pop_back();
    Lines.push_back(Str(g_mime_header_get_name(H)) + ":" + Value);
  }
  return Lines;
}

// An attached message is written out whole, headers included; a leaf part gives its decoded
// content; a multipart, which has no content of its own, gives an empty string.
std::string TMimePart::Decode(bool ConvertToUtf8) const {
  if (!FObject) return {};
  GMimeStream* Out = g_mime_stream_mem_new();
  if (GMIME_IS_MESSAGE_PART(Obj(FObject))) {
    GMimeMessage* Inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(Obj(FObject)));
    if (Inner) g_mime_object_write_to_stream(GMIME_OBJECT(Inner), nullptr, Out);
  } else if (GMIME_IS_PART(Obj(FObject))) {
    GMimeDataWrapper* Content = g_mime_part_get_content(GMIME_PART(Obj(FObject)));
    if (Content) {
      // DecodeContent builds its own string, so the memory stream is released before this early
      // return.
      g_object_unref(Out);
      std::string Bytes = DecodeContent(Content);
      return ConvertToUtf8 ? MimeToUtf8(Bytes, Charset()) : Bytes;
    }
  }
  std::string Bytes = MemStreamBytes(Out);
  g_object_unref(Out);
  return ConvertToUtf8 ? MimeToUtf8(Bytes, Charset()) : Bytes;
}

int64_t TMimePart::DecodedSize() const {
  if (!FObject || !GMIME_IS_PART(Obj(FObject))) return static_cast<int64_t>(Decode(false).size());
  GMimeDataWrapper* Content = g_mime_part_get_content(GMIME_PART(Obj(FObject)));
  // Only base64 can be counted by its letters; for the other encodings the content is decoded and
  // measured.
  if (!Content || g_mime_data_wrapper_get_encoding(Content) != GMIME_CONTENT_ENCODING_BASE64)
    return static_cast<int64_t>(Decode(false).size());
  GMimeStream* Src = g_mime_data_wrapper_get_stream(Content);
  if (!Src) return 0;
  // Every four letters of the base64 alphabet are three bytes; padding and line breaks are none.
  static const auto Letters = [] {
    std::array<bool, 256> L{};
    for (const char* C = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"; *C; ++C)
      L[static_cast<unsigned char>(*C)] = true;
    return L;
  }();
  int64_t Count = 0;
  g_mime_stream_reset(Src);
  char Buf[65536];
  ssize_t N;
  // The bytes are cast to unsigned char before they index the table, because a plain char above
  // 127 could be negative.
  while ((N = g_mime_stream_read(Src, Buf, sizeof Buf)) > 0)
    for (ssize_t I = 0; I < N; ++I) Count += Letters[static_cast<unsigned char>(Buf[I])];
  g_mime_stream_reset(Src);
  // Multiplies before dividing, so the rest is rounded down only once: "SGVsbG8=" has 7 letters,
  // and 7 * 3 / 4 = 5, the length of "Hello".
  return Count * 3 / 4;
}

// ---- TMimeMessage ----

TMimeMessage::TMimeMessage() { ParserOptions(); }

TMimeMessage::~TMimeMessage() { Release(); }

// Runs before each load and on destruction. Both pointers are set to null, so a second call does
// nothing.
void TMimeMessage::Release() {
  if (FMessage) g_object_unref(FMessage);
  FMessage = nullptr;
  // The parts read from Raw's bytes through this array; they are the caller's, so only the
  // array itself goes.
  if (FBorrowed) g_byte_array_steal(static_cast<GByteArray*>(FBorrowed), nullptr);
  FBorrowed = nullptr;
}

bool TMimeMessage::Load(const std::string& Raw) {
  Release();
  // GLib takes the pointer without copying the bytes. The cast only satisfies its signature;
  // parsing does not write to them.
  GByteArray* Bytes =
      g_byte_array_new_take(reinterpret_cast<guint8*>(const_cast<char*>(Raw.data())), Raw.size());
  FBorrowed = Bytes;
  GMimeStream* Stream = g_mime_stream_mem_new_with_byte_array(Bytes);
  // The stream must not free the array when it goes, since FBorrowed still refers to it.
  g_mime_stream_mem_set_owner(GMIME_STREAM_MEM(Stream), FALSE);
  GMimeParser* Parser = g_mime_parser_new_with_stream(Stream);
  g_mime_parser_set_format(Parser, GMIME_FORMAT_MESSAGE);
  FMessage = g_mime_parser_construct_message(Parser, ParserOptions());
  // Drops only this function's references; the parsed parts keep the stream alive for as long as
  // they read from it.
  g_object_unref(Parser);
  g_object_unref(Stream);
  return FMessage != nullptr;
}

TMimePart TMimeMessage::Top() const {
  if (!FMessage) return TMimePart();
  // A message without a body object gives a null part here, just as a failed load does above.
  return TMimePart(g_mime_message_get_mime_part(static_cast<GMimeMessage*>(FMessage)));
}

// ---- Header decoders ----

double MimeDecodeDate(const std::string& S) {
  // Called only because it starts GMime; the options themselves are not used for dates.
  ParserOptions();
  GDateTime* D = g_mime_utils_header_decode_date(S.c_str());
  if (!D) return 0;
  // The Unix time no longer depends on the sender's zone: 12:00 +0200 and 10:00 +0000 give the
  // same number.
  int64_t Unix = g_date_time_to_unix(D);
  g_date_time_unref(D);
  return UnixToDateTime(Unix);
}

// ---- Addresses ----

namespace {

// Position of the first C outside double quotes (a backslash escapes inside quotes), or npos.
size_t FindOutsideQuotes(const std::string& S, char C, size_t From = 0) {
  // The scan assumes that From lies outside quotes; starting inside a quoted text would swap
  // inside and outside.
  bool InQuote = false;
  for (size_t I = From; I < S.size(); ++I) {
    char Ch = S[I];
    if (InQuote && Ch == '\\') {
      // Steps over the escaped character, so \" does not end the quoted text.
      ++I;
    } else if (Ch == '"') {
      InQuote = !InQuote;
    } else if (!InQuote && Ch == C) {
      return I;
    }
  }
  return std::string::npos;
}

}  // namespace

std::string MimeEmailAddr(const std::string& S) {
  // In "A <B>" <x> the first bracket is inside quotes and is passed over, so the address is x.
  size_t Open = FindOutsideQuotes(S, '<');
  if (Open == std::string::npos) return Trim(S);
  // When the closing bracket is missing, everything after the opening one is taken.
  size_t Close = S.find('>', Open + 1);
  return Trim(S.substr(Open + 1, Close == std::string::npos ? std::string::npos : Close - Open - 1));
}

std::string MimeEmailDesc(const std::string& S) {
  size_t Open = FindOutsideQuotes(S, '<');
  if (Open != std::string::npos) return Trim(S.substr(0, Open));
  size_t Paren = FindOutsideQuotes(S, '(');
  if (Paren != std::string::npos) {
    // Searching from the end keeps nested parentheses: x (Ann (Home)) gives Ann (Home). Without a
    // closing one after Paren, the comment runs to the end of the text.
    size_t Close = S.rfind(')');
    if (Close == std::string::npos || Close < Paren) Close = S.size();
    return Trim(S.substr(Paren + 1, Close - Paren - 1));
  }
  return {};
}
