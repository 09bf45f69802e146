// uMailView_Tags.h — a linear walk over the tags of untrusted HTML, quote-aware like a browser's
// tokenizer, so the viewer's passes over hostile mail stay linear in its length.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace mailtags {

struct TAttr {
  size_t Pos = 0, End = 0;  // the attribute with its leading blanks, [Pos, End)
  std::string Name;         // lower case
  size_t ValPos = std::string::npos, ValLen = 0;  // the value without quotes; npos when absent
};

struct TTag {
  size_t Pos = 0, End = 0;  // "<" to just after ">" (or the end of the text)
  std::string Name;         // lower case; empty for comments, doctypes and processing instructions
  bool Closing = false;
  bool SelfClosing = false;
  bool Markup = false;      // a comment, doctype or "<?…>"; Name is empty
  size_t NameEnd = 0;       // just after the tag name
  std::vector<TAttr> Attrs;
};

// The next tag at or after P. For <script>, <style>, <textarea>, <title>, <xmp> and <plaintext> the
// element's text is skipped: P continues after it (ContentEnd says where its end tag starts).
bool NextTag(const std::string& H, size_t& P, TTag& T, size_t& ContentEnd);

inline std::string AttrValue(const std::string& H, const TAttr& A) {
  return A.ValPos == std::string::npos ? std::string() : H.substr(A.ValPos, A.ValLen);
}

bool IsVoidElement(const std::string& Name);

}  // namespace mailtags
