// platform/regex/Regex.h — Perl-syntax regular expressions on UTF-8 bytes (PCRE2, 8-bit).
//
// Patterns work on bytes: "." is one byte, classes and "(?i)" are ASCII-only, invalid UTF-8 is
// matched as it stands and never converted. Every match runs under a match and a depth limit, so a
// hostile text cannot make a pattern run for seconds or grow without bound; a step that hits a
// limit counts as no match.
#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// A pattern that does not compile: a fault of the program, not of the input.
class ERegexError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

struct TRegexMatch {
  size_t Pos = 0;  // byte offset of the whole match
  size_t Len = 0;
  // Offsets and lengths of the groups, [0] the whole match; an unset group has Pos npos.
  std::vector<std::pair<size_t, size_t>> Groups;
  std::string Group(const std::string& Subject, size_t Index) const;  // empty when unset
};

class TRegex {
public:
  explicit TRegex(const std::string& Pattern);  // throws ERegexError
  ~TRegex();
  TRegex(const TRegex&) = delete;
  TRegex& operator=(const TRegex&) = delete;

  // The first match at or after Start.
  bool Find(const std::string& Subject, size_t Start, TRegexMatch& M) const;
  bool Matches(const std::string& Subject) const;
  size_t Count(const std::string& Subject) const;
  // Calls Each for every match, left to right, until it returns false.
  void ForEach(const std::string& Subject, const std::function<bool(const TRegexMatch&)>& Each) const;
  // Every match replaced by Replacement, where "$0".."$9" stand for the groups.
  std::string Replace(const std::string& Subject, const std::string& Replacement) const;
  // Every match replaced by what Make returns for it.
  std::string ReplaceWith(const std::string& Subject,
                          const std::function<std::string(const TRegexMatch&)>& Make) const;

private:
  struct TImpl;
  std::unique_ptr<TImpl> FImpl;
};

// Limits every match obeys; exposed so tests can show a hostile pattern ends.
constexpr uint32_t RegexMatchLimit = 2000000;
constexpr uint32_t RegexDepthLimit = 5000;
