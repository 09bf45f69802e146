// platform/regex/Regex.cpp — TRegex over PCRE2 (8-bit code units, JIT when available).
#define PCRE2_CODE_UNIT_WIDTH 8
#include "platform/regex/Regex.h"

#include <pcre2.h>

namespace {

// Counts the whole match as well, so groups 1 to 31 can be reported.
constexpr uint32_t MaxGroups = 32;
constexpr size_t JitStackStart = 32 * 1024;
constexpr size_t JitStackMax = 1024 * 1024;

// Match data, limits and the JIT stack belong to one thread, so a TRegex can be shared.
struct TThreadMatchState {
  pcre2_match_data* Data = nullptr;
  pcre2_match_context* Context = nullptr;
  pcre2_jit_stack* JitStack = nullptr;

  TThreadMatchState() {
    Data = pcre2_match_data_create(MaxGroups, nullptr);
    Context = pcre2_match_context_create(nullptr);
    pcre2_set_match_limit(Context, RegexMatchLimit);
    pcre2_set_depth_limit(Context, RegexDepthLimit);
    JitStack = pcre2_jit_stack_create(JitStackStart, JitStackMax, nullptr);
    // If the stack could not be created, none is assigned and PCRE2 uses its default one.
    if (JitStack) pcre2_jit_stack_assign(Context, nullptr, JitStack);
  }
  ~TThreadMatchState() {
    pcre2_jit_stack_free(JitStack);
    pcre2_match_context_free(Context);
    pcre2_match_data_free(Data);
  }
};

// Built at a thread's first match and freed when the thread ends. All patterns of the thread share
// it, so a result lasts only until the next match.
TThreadMatchState& MatchState() {
  thread_local TThreadMatchState State;
  return State;
}

void AppendReplacement(std::string& Out, const std::string& Subject, const TRegexMatch& M,
                       const std::string& Replacement) {
  for (size_t I = 0; I < Replacement.size(); ++I) {
    char C = Replacement[I];
    // One digit is read: "$12" is group 1 followed by the character 2. A dollar sign without a
    // digit after it is copied as it stands.
    if (C == '$' && I + 1 < Replacement.size() && Replacement[I + 1] >= '0' && Replacement[I + 1] <= '9') {
      Out += M.Group(Subject, size_t(Replacement[I + 1] - '0'));
      ++I;
    } else {
      Out += C;
    }
  }
}

}  // namespace

std::string TRegexMatch::Group(const std::string& Subject, size_t Index) const {
  // Both an index beyond the reported groups and a group that took no part give an empty string.
  if (Index >= Groups.size() || Groups[Index].first == std::string::npos) return {};
  return Subject.substr(Groups[Index].first, Groups[Index].second);
}

struct TRegex::TImpl {
  pcre2_code* Code = nullptr;
};

TRegex::TRegex(const std::string& Pattern) : FImpl(std::make_unique<TImpl>()) {
  int ErrorCode = 0;
  PCRE2_SIZE ErrorOffset = 0;
  FImpl->Code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(Pattern.data()), Pattern.size(), 0, &ErrorCode,
                              &ErrorOffset, nullptr);
  if (!FImpl->Code) {
    PCRE2_UCHAR Text[256];
    pcre2_get_error_message(ErrorCode, Text, sizeof Text);
    // The destructor does not run after this throw, but there is no compiled code to free yet.
    throw ERegexError("pattern \"" + Pattern + "\" at " + std::to_string(ErrorOffset) + ": " +
                      reinterpret_cast<const char*>(Text));
  }
  // Without JIT the interpreter runs the same pattern; only slower.
  pcre2_jit_compile(FImpl->Code, PCRE2_JIT_COMPLETE);
}

TRegex::~TRegex() { pcre2_code_free(FImpl->Code); }

bool TRegex::Find(const std::string& Subject, size_t Start, TRegexMatch& M) const {
  if (Start > Subject.size()) return false;
  auto& State = MatchState();
  // The whole subject is passed along with Start, so a lookbehind can see the text before Start
  // and "^" does not match there merely because the search begins there.
  int Rc = pcre2_match(FImpl->Code, reinterpret_cast<PCRE2_SPTR>(Subject.data()), Subject.size(), Start, 0,
                       State.Data, State.Context);
  // Below zero: no match, or a limit was hit (match, depth, heap, JIT stack) — all count as no match.
  if (Rc < 0) return false;
  // A positive result is the highest group set plus one; zero means more groups than the match
  // data holds. "(a)|(b)" on "a" gives 2, so group 2 is absent from Groups; on "b" it gives 3, and
  // group 1 stays npos.
  uint32_t Pairs = Rc == 0 ? MaxGroups : uint32_t(Rc);
  PCRE2_SIZE* Ov = pcre2_get_ovector_pointer(State.Data);
  // Offsets are copied out of the thread's state, so a callback may run other patterns while it
  // still uses M.
  M.Groups.assign(Pairs, {std::string::npos, 0});
  for (uint32_t I = 0; I < Pairs; ++I)
    if (Ov[2 * I] != PCRE2_UNSET) M.Groups[I] = {Ov[2 * I], Ov[2 * I + 1] - Ov[2 * I]};
  M.Pos = M.Groups[0].first;
  M.Len = M.Groups[0].second;
  return true;
}

bool TRegex::Matches(const std::string& Subject) const {
  TRegexMatch M;
  return Find(Subject, 0, M);
}

void TRegex::ForEach(const std::string& Subject, const std::function<bool(const TRegexMatch&)>& Each) const {
  TRegexMatch M;
  size_t Start = 0;
  while (Find(Subject, Start, M)) {
    if (!Each(M)) return;
    // An empty match moves on by one byte, or the same one would be found forever. "x*" on "ab"
    // matches at 0, 1 and 2; then Start is 3, past the end, and Find returns false.
    Start = M.Pos + (M.Len ? M.Len : 1);
  }
}

size_t TRegex::Count(const std::string& Subject) const {
  size_t N = 0;
  ForEach(Subject, [&](const TRegexMatch&) { return ++N, true; });
  return N;
}

// Copied marks the end of the last match, and the text between matches is carried over unchanged.
// Replacing "[0-9]+" by "#" in "a1b22" appends "a", "#", "b", "#".
std::string TRegex::ReplaceWith(const std::string& Subject,
                                const std::function<std::string(const TRegexMatch&)>& Make) const {
  std::string Out;
  size_t Copied = 0;
  bool Any = false;
  ForEach(Subject, [&](const TRegexMatch& M) {
    Any = true;
    Out.append(Subject, Copied, M.Pos - Copied);
    Out += Make(M);
    Copied = M.Pos + M.Len;
    return true;
  });
  if (!Any) return Subject;
  Out.append(Subject, Copied, std::string::npos);
  return Out;
}

std::string TRegex::Replace(const std::string& Subject, const std::string& Replacement) const {
  // The inserted text is not searched again, as matching runs on Subject and not on the result.
  return ReplaceWith(Subject, [&](const TRegexMatch& M) {
    std::string Out;
    AppendReplacement(Out, Subject, M, Replacement);
    return Out;
  });
}
