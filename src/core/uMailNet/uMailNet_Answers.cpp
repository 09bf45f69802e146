// uMailNet_Answers.cpp — the IMAP session's answers read out of a collected answer (FullResult):
// LIST, STATUS, SEARCH, FETCH of flags, of sizes and of bodies. Functions of the answer alone, so tests and
// fuzz targets reach them without a server.
#include <algorithm>
#include <cctype>
#include <charconv>

#include "platform/sys/Ascii.h"
#include "uMailNet.h"
#include "uTypes.h"

namespace {

// Calls Fn for every response line of the answer that is not a literal, up to the tagged line.
template <class F>
void ForEachLine(const std::vector<std::string>& R, F Fn) {
  const std::vector<bool> Lit = LiteralItems(R);
  for (size_t I = 0; I + 1 < R.size(); ++I)
    if (!Lit[I]) Fn(R[I]);
}

// The number right after Key in S (searched without regard to case), or -1.
int64_t NumberAfter(const std::string& S, const std::string& Key, size_t From) {
  size_t P = FindNoCase(S, Key, From);
  if (P == std::string::npos) return -1;
  P += Key.size();
  int64_t V = -1;
  auto Res = std::from_chars(S.data() + P, S.data() + S.size(), V);
  return Res.ec == std::errc() && V >= 0 ? V : -1;
}

// The digits of S from Pos on, as a UID; 0 when there are none or they do not fit.
uint32_t UidAt(const std::string& S, size_t Pos) {
  uint64_t V = 0;
  auto Res = std::from_chars(S.data() + Pos, S.data() + S.size(), V);
  return Res.ec == std::errc() && V <= UINT32_MAX ? static_cast<uint32_t>(V) : 0;
}

void SkipBlanks(const std::string& S, size_t& P) {
  while (P < S.size() && S[P] == ' ') ++P;
}

// The IMAP quoted string that starts at S[P] ('"'), its escapes undone; P ends after the closing
// quote. False when it does not end on the line.
bool ReadQuoted(const std::string& S, size_t& P, std::string& Out) {
  Out.clear();
  for (size_t I = P + 1; I < S.size(); ++I) {
    if (S[I] == '"') {
      P = I + 1;
      return true;
    }
    if (S[I] == '\\' && I + 1 < S.size()) ++I;
    Out += S[I];
  }
  return false;
}

// A mailbox name keeps its bytes, but never a control character (a literal can carry CR, LF and
// NUL): each becomes U+FFFD, as in the names shown.
std::string WithoutControls(const std::string& S) {
  if (std::none_of(S.begin(), S.end(), [](char C) { return static_cast<unsigned char>(C) < 0x20 || C == 0x7F; }))
    return S;
  std::string Out;
  for (char C : S) {
    if (static_cast<unsigned char>(C) < 0x20 || C == 0x7F) Out += "\xEF\xBF\xBD";
    else Out += C;
  }
  return Out;
}

// One LIST line after "* LIST " and, for a literal name, the literal after it:
// "(flags) delimiter name", the delimiter NIL or a quoted character, the name an atom, a quoted
// string or a literal.
bool ParseListLine(const std::string& L, const std::string* Literal, bool& UsedLiteral, TListEntry& E) {
  UsedLiteral = false;
  E = TListEntry();
  size_t P = 0;
  SkipBlanks(L, P);
  if (P >= L.size() || L[P] != '(') return false;
  const size_t Close = L.find(')', P);
  if (Close == std::string::npos) return false;
  for (const std::string& F : SplitWords(L.substr(P + 1, Close - P - 1))) E.Flags.push_back(F);
  P = Close + 1;
  SkipBlanks(L, P);
  if (L.compare(P, 3, "NIL") == 0 || L.compare(P, 3, "nil") == 0) {
    P += 3;
  } else if (P < L.size() && L[P] == '"') {
    if (!ReadQuoted(L, P, E.Delim) || E.Delim.size() != 1) return false;
  } else {
    return false;
  }
  SkipBlanks(L, P);
  if (P >= L.size()) return false;
  const std::string Rest = L.substr(P);
  if (Rest[0] == '"') {
    size_t Q = 0;
    if (!ReadQuoted(Rest, Q, E.Path)) return false;
  } else if (Rest[0] == '{') {
    if (TImapClient::LiteralSize(Rest) < 0 || !Literal) return false;
    E.Path = *Literal;
    UsedLiteral = true;
  } else {
    E.Path = Rest.substr(0, Rest.find(' '));
  }
  E.Path = WithoutControls(E.Path);
  return !E.Path.empty();
}

// One untagged response, R[Begin, End) with Lit marking its literals: when it is a FETCH that
// carries a literal and names its UID (before or after the literal), that literal moves into Out.
bool TakeFetchedItem(std::vector<std::string>& R, size_t Begin, size_t End, const std::vector<bool>& Lit,
                     TFetchedItem& Out) {
  Out = TFetchedItem();
  if (Begin >= End || Lit[Begin] || !StartsNoCase(R[Begin], "* ") || FindNoCase(R[Begin], " FETCH (") == std::string::npos)
    return false;
  size_t Literal = End;
  for (size_t I = Begin; I < End; ++I) {
    if (Lit[I]) {
      if (Literal == End) Literal = I;
      continue;
    }
    const std::string& Item = R[I];
    for (size_t P = FindNoCase(Item, "UID "); !Out.Uid && P != std::string::npos; P = FindNoCase(Item, "UID ", P + 4)) {
      if (P > 0 && std::isalnum(static_cast<unsigned char>(Item[P - 1]))) continue;
      Out.Uid = UidAt(Item, P + 4);
    }
    const size_t D = Out.InternalDate > 0 ? std::string::npos : FindNoCase(Item, "INTERNALDATE \"");
    const size_t Close = D == std::string::npos ? D : Item.find('"', D + 14);
    if (Close != std::string::npos) Out.InternalDate = ImapDateToDateTime(Item.substr(D + 14, Close - D - 14));
  }
  if (Literal == End || !Out.Uid) return false;
  Out.Literal = std::move(R[Literal]);
  return true;
}

}  // namespace

std::vector<bool> LiteralItems(const std::vector<std::string>& R) {
  std::vector<bool> Lit(R.size(), false);
  for (size_t I = 1; I < R.size(); ++I) Lit[I] = !Lit[I - 1] && TImapClient::LiteralSize(R[I - 1]) >= 0;
  return Lit;
}

bool TListEntry::HasFlag(const std::string& Flag) const {
  return std::any_of(Flags.begin(), Flags.end(), [&](const std::string& F) { return EqualsNoCase(F, Flag); });
}

std::string TListEntry::FlagText() const {
  std::string Out;
  for (const auto& F : Flags) Out += (Out.empty() ? "" : " ") + F;
  return Out;
}

std::vector<TListEntry> ParseListAnswer(const std::vector<std::string>& R) {
  std::vector<TListEntry> List;
  const std::vector<bool> Lit = LiteralItems(R);
  for (size_t I = 0; I + 1 < R.size(); ++I) {
    if (Lit[I] || !StartsNoCase(R[I], "* LIST ")) continue;
    const std::string* Next = I + 2 < R.size() && Lit[I + 1] ? &R[I + 1] : nullptr;
    bool UsedNext = false;
    TListEntry E;
    if (ParseListLine(R[I].substr(7), Next, UsedNext, E)) List.push_back(std::move(E));
    if (UsedNext) ++I;
  }
  return List;
}

TStatusFigures ParseStatusAnswer(const std::vector<std::string>& R) {
  TStatusFigures F;
  ForEachLine(R, [&](const std::string& L) {
    // The figures are in the last parentheses; the mailbox name before them may hold anything.
    size_t Open = L.rfind('(');
    if (!StartsNoCase(L, "* STATUS") || Open == std::string::npos) return;
    F.Messages = NumberAfter(L, "MESSAGES ", Open);
    F.UidNext = NumberAfter(L, "UIDNEXT ", Open);
    F.Unseen = NumberAfter(L, "UNSEEN ", Open);
  });
  return F;
}

TSearchAnswer ParseSearchAnswer(const std::vector<std::string>& R, int64_t SelectedCount, size_t MaxUids) {
  TSearchAnswer A;
  A.Count = SelectedCount;
  bool SawSearch = false, Garbage = false;
  ForEachLine(R, [&](const std::string& L) {
    // Mail arriving or going meanwhile is announced in the same answer; the count follows it.
    if (A.Count >= 0 && StartsNoCase(L, "* ") && L.size() > 2 && std::isdigit(static_cast<unsigned char>(L[2]))) {
      const size_t Sp = L.find(' ', 2);
      const std::string What = Sp == std::string::npos ? std::string() : LowerAscii(L.substr(Sp + 1));
      if (What == "exists") A.Count = NumberAfter(L, "* ", 0);
      else if (What == "expunge" && A.Count > 0) --A.Count;
      return;
    }
    // With QRESYNC enabled messages going meanwhile are announced by UID.
    if (A.Count >= 0 && StartsNoCase(L, "* VANISHED ") && !StartsNoCase(L, "* VANISHED (")) {
      TUidRanges Gone;
      A.Count = ParseUidRanges(Trim(L.substr(11)), Gone)
                    ? std::max<int64_t>(0, A.Count - static_cast<int64_t>(UidRangesCount(Gone)))
                    : -1;
      return;
    }
    if (!StartsNoCase(L, "* SEARCH")) return;
    SawSearch = true;
    if (L.size() > 8 && L[8] != ' ') Garbage = true;  // "* SEARCHx": not the answer we asked for
    for (size_t P = 9; P < L.size() && !Garbage;) {
      size_t Q = L.find(' ', P);
      if (Q == std::string::npos) Q = L.size();
      std::string W = L.substr(P, Q - P);
      uint32_t U;
      if (ParseUid(W, U) && A.Uids.size() < MaxUids) A.Uids.push_back(std::move(W));
      else if (!W.empty()) Garbage = true;  // not a UID, or more of them than the folder holds
      P = Q + 1;
    }
  });
  A.Complete = SawSearch && !Garbage;
  return A;
}

std::vector<std::string> ParseFlagsAnswer(const std::vector<std::string>& R) {
  std::vector<std::string> List;
  ForEachLine(R, [&](const std::string& L) {
    if (!StartsNoCase(L, "* ") || FindNoCase(L, " FETCH (") == std::string::npos) return;
    size_t P = FindNoCase(L, "UID ");
    const uint32_t U = P == std::string::npos ? 0 : UidAt(L, P + 4);
    if (!U) return;
    std::string Flags;
    size_t F = FindNoCase(L, "FLAGS (");
    if (F != std::string::npos) {
      size_t E = L.find(')', F + 7);
      Flags = L.substr(F + 7, E == std::string::npos ? std::string::npos : E - F - 7);
    }
    List.push_back(std::to_string(U) + "=" + Flags);
  });
  return List;
}

std::vector<std::pair<uint32_t, int64_t>> ParseSizesAnswer(const std::vector<std::string>& R) {
  std::vector<std::pair<uint32_t, int64_t>> Out;
  ForEachLine(R, [&](const std::string& L) {
    if (!StartsNoCase(L, "* ") || FindNoCase(L, " FETCH (") == std::string::npos) return;
    size_t P = FindNoCase(L, "UID ");
    const int64_t Size = NumberAfter(L, "RFC822.SIZE ", 0);
    if (P == std::string::npos || Size < 0) return;
    if (uint32_t U = UidAt(L, P + 4)) Out.emplace_back(U, Size);
  });
  return Out;
}

bool TakeFetchedItem(std::vector<std::string>& Response, TFetchedItem& Out) {
  return TakeFetchedItem(Response, 0, Response.size(), LiteralItems(Response), Out);
}

std::vector<TFetchedItem> TakeFetchedItems(std::vector<std::string>& R) {
  std::vector<TFetchedItem> Out;
  const std::vector<bool> Lit = LiteralItems(R);
  const size_t Last = R.empty() ? 0 : R.size() - 1;  // the tagged line
  // Each response begins with a line "* ..."; the lines after its literals continue it.
  for (size_t Begin = 0; Begin < Last;) {
    size_t End = Begin + 1;
    while (End < Last && (Lit[End] || !StartsNoCase(R[End], "* "))) ++End;
    TFetchedItem It;
    if (TakeFetchedItem(R, Begin, End, Lit, It)) Out.push_back(std::move(It));
    Begin = End;
  }
  return Out;
}

namespace {

// Sorted, with overlapping and touching ranges joined, so a UID is in at most one.
void MergeUidRanges(TUidRanges& R) {
  std::sort(R.begin(), R.end());
  size_t W = 0;
  for (size_t I = 0; I < R.size(); ++I) {
    if (W > 0 && uint64_t(R[I].first) <= uint64_t(R[W - 1].second) + 1) R[W - 1].second = std::max(R[W - 1].second, R[I].second);
    else R[W++] = R[I];
  }
  R.resize(W);
}

}  // namespace

bool ParseUidRanges(const std::string& S, TUidRanges& Out) {
  Out.clear();
  if (S.empty()) return false;
  for (size_t P = 0; P <= S.size();) {
    size_t Comma = S.find(',', P);
    if (Comma == std::string::npos) Comma = S.size();
    const std::string Part = S.substr(P, Comma - P);
    const size_t Colon = Part.find(':');
    uint32_t A = 0, B = 0;
    if (!ParseUid(Part.substr(0, Colon), A) || !ParseUid(Colon == std::string::npos ? Part : Part.substr(Colon + 1), B)) {
      Out.clear();
      return false;
    }
    Out.emplace_back(std::min(A, B), std::max(A, B));
    P = Comma + 1;
  }
  MergeUidRanges(Out);
  return true;
}

bool InUidRanges(const TUidRanges& R, uint32_t Uid) {
  auto It = std::upper_bound(R.begin(), R.end(), std::make_pair(Uid, UINT32_MAX));
  return It != R.begin() && std::prev(It)->second >= Uid;
}

uint64_t UidRangesCount(const TUidRanges& R) {
  uint64_t N = 0;
  for (const auto& [A, B] : R) N += uint64_t(B) - A + 1;
  return N;
}

int64_t ParseHighestModSeq(const std::vector<std::string>& R) {
  int64_t Mod = -1;
  bool None = false;
  ForEachLine(R, [&](const std::string& L) {
    if (!StartsNoCase(L, "* OK [")) return;
    if (StartsNoCase(L, "* OK [NOMODSEQ]")) None = true;
    else if (StartsNoCase(L, "* OK [HIGHESTMODSEQ ")) Mod = NumberAfter(L, "[HIGHESTMODSEQ ", 0);
  });
  return None ? -1 : Mod;
}

TUidRanges ParseModifiedCode(const std::string& TaggedLine) {
  TUidRanges Out;
  const size_t P = FindNoCase(TaggedLine, "[MODIFIED ");
  if (P == std::string::npos) return Out;
  const size_t E = TaggedLine.find(']', P);
  if (E == std::string::npos || !ParseUidRanges(Trim(TaggedLine.substr(P + 10, E - P - 10)), Out)) Out.clear();
  return Out;
}

std::vector<std::pair<uint32_t, int64_t>> ParseModSeqAnswer(const std::vector<std::string>& R) {
  std::vector<std::pair<uint32_t, int64_t>> Out;
  ForEachLine(R, [&](const std::string& L) {
    if (!StartsNoCase(L, "* ") || FindNoCase(L, " FETCH (") == std::string::npos) return;
    const size_t P = FindNoCase(L, "UID ");
    const int64_t Mod = NumberAfter(L, "MODSEQ (", 0);
    if (P == std::string::npos || Mod < 0) return;
    if (uint32_t U = UidAt(L, P + 4)) Out.emplace_back(U, Mod);
  });
  return Out;
}

bool ParseVanishedAnswer(const std::vector<std::string>& R, TUidRanges& Out) {
  Out.clear();
  bool Ok = true;
  ForEachLine(R, [&](const std::string& L) {
    if (!StartsNoCase(L, "* VANISHED ")) return;
    std::string Set = Trim(L.substr(11));
    if (StartsNoCase(Set, "(EARLIER)")) Set = Trim(Set.substr(9));
    TUidRanges Part;
    if (!ParseUidRanges(Set, Part)) Ok = false;
    Out.insert(Out.end(), Part.begin(), Part.end());
  });
  MergeUidRanges(Out);
  if (!Ok) Out.clear();
  return Ok;
}
