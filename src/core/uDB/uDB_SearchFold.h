// uDB_SearchFold.h — one form for the text the word index holds and for the words it is asked for.
//
// Folded text is text as SQLite's LIKE compares it: read up to the first NUL byte, each character
// decoded the way SQLite decodes (malformed sequences included), ASCII letters in lower case, then
// written out again in one canonical encoding. A LIKE '%w%' match is then exactly a byte-substring
// match of the folded forms. Terms are the runs of word bytes (ASCII letters and digits, every byte
// of 0x80 or above), as FTS5's 'ascii' tokenizer cuts them; a run longer than MaxTermBytes becomes
// overlapping windows, so every piece of up to WindowStep bytes lies whole inside one term.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace SearchFold {

constexpr size_t MaxTermBytes = 256;
constexpr size_t WindowStep = 128;

inline bool IsWordByte(unsigned char C) {
  return C >= 0x80 || (C >= '0' && C <= '9') || (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z');
}

// Appends the folded form of Text to Out; returns false when Text held a NUL byte (folding stopped there).
bool AppendFolded(std::string& Out, std::string_view Text);
std::string Folded(std::string_view Text);

// Folded text as the index takes it: long runs of word bytes replaced by their windows.
std::string IndexForm(std::string_view FoldedText);

// Calls F(term) for every run of word bytes of Text, in order.
template <class F>
void ForEachTerm(std::string_view Text, F&& Fn) {
  size_t I = 0;
  while (I < Text.size()) {
    while (I < Text.size() && !IsWordByte((unsigned char)Text[I])) ++I;
    const size_t B = I;
    while (I < Text.size() && IsWordByte((unsigned char)Text[I])) ++I;
    if (I > B) Fn(Text.substr(B, I - B));
  }
}

// The characters of folded text (its bytes that do not continue a character).
size_t CharCount(std::string_view FoldedText);

}  // namespace SearchFold

// The raw message as the deep search and the raw fallback read it: every byte, except the bodies of
// parts sent in base64 (their decoded text is searched through the body and attachment fields; the
// encoding itself is no text of the message). Headers, boundaries and other parts stay as they are.
std::string RawSearchText(std::string_view Raw);
