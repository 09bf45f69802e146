// platform/mime/Mime.h — MIME structure, transfer decoding, charsets, encoded words and dates
// (GMime 3.2 behind plain C++).
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct TMimePartImpl;

// One entity of a loaded message. A handle: valid while its TMimeMessage lives.
class TMimePart {
public:
  TMimePart() = default;
  bool IsNull() const { return !FObject; }

  // Multiparts have sub-parts; an encapsulated message (message/rfc822) is a leaf.
  size_t SubPartCount() const;
  TMimePart SubPart(size_t Index) const;

  std::string PrimaryType() const;    // as written ("text"); empty when there is no Content-Type
  std::string SecondaryType() const;  // "plain"
  std::string Disposition() const;    // "attachment", "inline" or empty
  std::string FileName() const;       // filename or name parameter, RFC 2231/2047 undone, UTF-8
  std::string ContentID() const;      // without angle brackets
  std::string Charset() const;        // the charset parameter as written
  std::vector<std::string> HeaderLines() const;  // "Name: raw value", one entry per field

  // The content with its transfer encoding undone. With ConvertToUtf8 the charset is undone too
  // and the result is always valid UTF-8.
  std::string Decode(bool ConvertToUtf8) const;
  // The size Decode(false) gives, without keeping the bytes; base64 is counted, not decoded
  // (exact for well-formed content).
  int64_t DecodedSize() const;

private:
  friend class TMimeMessage;
  explicit TMimePart(void* Object) : FObject(Object) {}
  void* FObject = nullptr;  // GMimeObject*
};

class TMimeMessage {
public:
  TMimeMessage();
  ~TMimeMessage();
  TMimeMessage(const TMimeMessage&) = delete;
  TMimeMessage& operator=(const TMimeMessage&) = delete;

  // Parses Raw, reading its bytes in place: Raw must stay unchanged while this object lives.
  // False when no message could be read from it.
  bool Load(const std::string& Raw);
  TMimePart Top() const;

private:
  void Release();
  void* FMessage = nullptr;   // GMimeMessage*
  void* FBorrowed = nullptr;  // GByteArray* over the caller's bytes
};

// RFC 2047 encoded words decoded to UTF-8. Text outside encoded words stays as it is when it is
// valid UTF-8, and is read as windows-1252 otherwise; the result is always valid UTF-8.
std::string MimeDecodeWords(const std::string& S);

// An RFC 5322 date as days since 1899-12-30 in local time; 0 when it cannot be read.
double MimeDecodeDate(const std::string& S);

// Bytes in the named charset as UTF-8. Unknown charsets and invalid bytes are read leniently
// (valid UTF-8 stays, anything else as windows-1252); the result is always valid UTF-8.
std::string MimeToUtf8(const std::string& Bytes, const std::string& Charset);

// The address of one address item: inside the angle brackets that lie outside quotes, else the
// item itself; trimmed.
std::string MimeEmailAddr(const std::string& S);
// The display name of one address item: the quoted text, else the text before the angle bracket,
// else a comment in parentheses; trimmed, quotes kept off.
std::string MimeEmailDesc(const std::string& S);

bool IsValidUtf8(const std::string& S);

// Initialises the MIME library once for the process, whichever thread comes first.
void EnsureGMime();

// S with every byte that is not part of a valid UTF-8 sequence read as windows-1252.
std::string LenientUtf8(const std::string& S);
