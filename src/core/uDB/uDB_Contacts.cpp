// uDB_Contacts.cpp — the address book collected from mail: one row per lower-case address, ranked by use.
#include "uDB.h"
#include "uDB_Text.h"
#include "uMime.h"

namespace {

// Builds and serves the address book. Addresses are trimmed and lower-cased before they are
// stored, so that spelling variants meet in one row. Mail feeds it through AddContact with a
// weight: 0 for a sender merely seen, more for someone written to, and that weight adds up to the
// use count that ranks search results. Manual edits take a separate path without the filters
// applied to collected addresses.
bool IsPlausibleAddress(const std::string& E) {
  const size_t At = E.find('@');
  return At != std::string::npos && At >= 1 && E.find(' ') == std::string::npos;
}

// Shared by search and listing, which must pass the search text as :p0. LIKE ignores ASCII case,
// and an empty text matches every row that has an email. The closing space separates it from the
// ORDER BY added behind it.
const char* const ContactMatch = "FROM contacts WHERE name LIKE '%'||:p0||'%' OR email LIKE '%'||:p0||'%' ";

}  // namespace

// Expects a lower-case address, since the comparison is exact. The markers match anywhere, so
// "bounces-17" counts through "bounce", while "postmaster@" must be at the start.
bool TMailDB::IsAutomatedAddress(const std::string& E) {
  static const char* const Markers[] = {"noreply",       "no-reply",      "no_reply", "donotreply",  "do-not-reply",
                                        "mailer-daemon", "bounce",        "notification", "newsletter"};
  for (const char* M : Markers)
    if (E.find(M) != std::string::npos) return true;
  return E.rfind("postmaster@", 0) == 0;
}

void TMailDB::AddContact(const std::string& Name, const std::string& Email, int32_t Weight) {
  const std::string E = LowerAscii(Trim(Email));
  if (E.empty() || !IsPlausibleAddress(E)) return;
  // Only merely seen senders are filtered; an automated-looking address the user wrote to is kept.
  if (Weight == 0 && IsAutomatedAddress(E)) return;
  // The user's own account addresses stay out of the book.
  if (Scalar("SELECT 1 FROM accounts WHERE lower(email)=:p0 LIMIT 1", {E}, 0) == 1) return;
  std::string N = Trim(Name);
  // Strips one surrounding pair of quotes. The length test keeps a lone quote from counting as
  // both ends.
  if (N.size() >= 2 && N.front() == '"' && N.back() == '"') N = N.substr(1, N.size() - 2);
  // A name that only repeats the address is dropped, which leaves room for a real one later.
  if (LowerAscii(N) == E) N.clear();

  const TDateTime Now = NowDateTime();
  TWriteScope Scope(*this);
  // Inserts with count 0 and does nothing if the address is known; the UPDATE then adds the weight
  // in either case. A new address with weight 1 ends at 1, and one with weight 0 stays at 0.
  Exec("INSERT OR IGNORE INTO contacts(name, email, use_count, last_used) VALUES(:p0, :p1, 0, :p2)", {N, E, Now});
  // A name seen in received mail never replaces one the user or a sent message gave.
  Exec("UPDATE contacts SET use_count=use_count+:p1, last_used=:p2, "
       "name=CASE WHEN :p3<>'' AND (name IS NULL OR name='' OR :p1>0) THEN :p3 ELSE name END WHERE email=:p0",
       {E, Weight, Now, N});
  Scope.Release();
  Commit();
}

void TMailDB::SearchContacts(const std::string& Text, std::vector<std::string>& L, int32_t Max) {
  L.clear();
  // SQLite takes a negative LIMIT as no limit, so this must be caught here.
  if (Max <= 0) return;
  auto Q = Open(std::string("SELECT name, email ") + ContactMatch + "ORDER BY use_count DESC, last_used DESC LIMIT :p1",
                {Trim(Text), Max});
  for (; !Q->Eof(); Q->Next()) {
    const std::string Name = Q->AsText(0), Email = Q->AsText(1);
    L.push_back(Name.empty() ? Email : "\"" + Name + "\" <" + Email + ">");
  }
}

TContactArray TMailDB::GetContacts(const std::string& Search) {
  TContactArray R;
  auto Q = Open(std::string("SELECT id, name, email, use_count, last_used ") + ContactMatch +
                    "ORDER BY use_count DESC, CASE WHEN name IS NULL OR name='' THEN email ELSE name END "
                    "COLLATE NOCASE",
                {Trim(Search)});
  for (; !Q->Eof(); Q->Next()) {
    TContact C;
    C.ID = (int32_t)Q->AsInt(0);
    C.Name = Q->AsText(1);
    C.Email = Q->AsText(2);
    C.UseCount = (int32_t)Q->AsInt(3);
    C.LastUsed = Q->AsFloat(4);
    R.push_back(std::move(C));
  }
  return R;
}

// A new contact starts at use count 1, ahead of addresses only seen in received mail. If the
// address is already present, the insert is ignored and the existing row keeps its name.
void TMailDB::SaveContact(int32_t ID, const std::string& Name, const std::string& Email) {
  const std::string N = Trim(Name), E = LowerAscii(Trim(Email));
  if (ID > 0)
    Exec("UPDATE contacts SET name=:p1, email=:p2 WHERE id=:p0", {ID, N, E});
  else
    Exec("INSERT OR IGNORE INTO contacts(name, email, use_count, last_used) VALUES(:p0, :p1, 1, :p2)",
         {N, E, NowDateTime()});
  Commit();
}

void TMailDB::DeleteContact(int32_t ID) {
  Exec("DELETE FROM contacts WHERE id=:p0", {ID});
  Commit();
}

int32_t TMailDB::ContactCount() { return (int32_t)Scalar("SELECT COUNT(*) FROM contacts", {}, 0); }

// Returns how many rows were added, not how many addresses were processed. Sent mail supplies its
// recipients and other folders their senders; drafts, trash and spam are left out.
int32_t TMailDB::ImportContactsFromMail() {
  const int32_t Before = ContactCount();
  std::vector<std::string> SentTo, ReceivedFrom;
  for (auto Q = Open("SELECT m.from_name, m.from_addr, m.to_list, m.cc_list, f.kind FROM messages m "
                     "JOIN folders f ON f.id=m.folder_id");
       !Q->Eof(); Q->Next()) {
    const int64_t Kind = Q->AsInt(4);
    if (Kind == fkSent) {
      std::vector<std::string> L;
      SplitAddresses(Q->AsText(2) + "," + Q->AsText(3), L);
      SentTo.insert(SentTo.end(), L.begin(), L.end());
    } else if (Kind != fkDrafts && Kind != fkTrash && Kind != fkSpam) {
      const std::string Addr = Q->AsText(1);
      if (!Addr.empty()) ReceivedFrom.push_back(FormatAddr(Q->AsText(0), Addr));
    }
  }
  // One commit for the whole import rather than one per address.
  TWriteScope Scope(*this);
  for (const auto& E : SentTo) AddContact(NameOnly(E), AddrOnly(E), 1);
  for (const auto& E : ReceivedFrom) AddContact(NameOnly(E), AddrOnly(E), 0);
  Scope.Release();
  Commit();
  return ContactCount() - Before;
}
