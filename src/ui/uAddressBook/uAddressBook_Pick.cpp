// uAddressBook_Pick.cpp — adding picked addresses to recipient texts.
#include <QString>
#include <set>

#include "uAddressBook.h"
#include "uLang.h"
#include "uMime.h"

namespace {

std::string LowerAddr(const std::string& Entry) {
  // Lower-cased as Unicode text, so accented letters compare equal as well; AddrOnly drops the
  // display name from the comparison.
  return QString::fromUtf8(Trim(AddrOnly(Entry)).c_str()).toLower().toStdString();
}

std::string NamesOf(const std::vector<std::string>& L) {
  std::string R;
  for (const auto& E : L) {
    std::string N = NameOnly(E);
    // An entry without a display name is listed by its address.
    if (N.empty()) N = AddrOnly(E);
    if (!R.empty()) R += ", ";
    R += N;
  }
  return R;
}

}  // namespace

std::string AppendAddrs(const std::string& Existing, const std::vector<std::string>& L) {
  std::string R = Trim(Existing);
  // Whole addresses, not substrings: "ann@x.org" is not in "joann@x.org".
  std::set<std::string> Have;
  std::vector<std::string> Parts;
  SplitAddresses(R, Parts);
  for (const auto& P : Parts) Have.insert(LowerAddr(P));
  for (const auto& E : L) {
    const std::string Key = LowerAddr(E);
    // The insert also records the new key, so a second entry in L with the same address is skipped
    // too. Entries that yield no address are passed over.
    if (Key.empty() || !Have.insert(Key).second) continue;
    if (!R.empty()) R += (R.back() == ',' || R.back() == ';') ? " " : ", ";
    R += E;
  }
  return R;
}

std::string PickLabelText(const std::vector<std::string>& To, const std::vector<std::string>& Cc,
                          const std::vector<std::string>& Bcc) {
  std::string S;
  if (!To.empty()) S += TR("Aan: ") + NamesOf(To);
  // The field names as the buttons spell them in this language.
  if (!Cc.empty()) S += "    " + TR("CC") + ": " + NamesOf(Cc);
  if (!Bcc.empty()) S += "    " + TR("BCC") + ": " + NamesOf(Bcc);
  // Removes the leading blanks that are left when To is empty.
  return Trim(S);
}

bool PlausibleContactAddress(const std::string& Email) {
  // The search starts at index 1: "@x.org" is refused, "a@" passes.
  return Email.size() > 1 && Email.find('@', 1) != std::string::npos;
}
