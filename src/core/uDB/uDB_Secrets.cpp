// uDB_Secrets.cpp — passwords and keys: the desktop keyring, else obfuscation with this installation's key.
#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/sys/Base64.h"
#include "platform/sys/Folders.h"
#include "platform/sys/Keyring.h"
#include "uDB.h"
#include "uLang.h"

namespace {

constexpr size_t KeyLength = 15;
const char* const KeyFileName = "secret.key";
const char* const StoreIdKey = "secret.store";
const char* const InKeyring = "keyring";


std::string XorWithKey(std::string S, const std::string& Key) {
  for (size_t I = 0; I < S.size(); ++I) S[I] = char(S[I] ^ Key[I % Key.size()]);
  return S;
}

std::string KeyFile() { return ConfigDir() + KeyFileName; }

bool ValidKey(const std::string& K) {
  if (K.size() != KeyLength) return false;
  for (char C : K)
    if (C < '!' || C > '~') return false;
  return true;
}

// This installation's key; empty when there is none (or the file is damaged).
std::string ReadKey() {
  const int Fd = ::open(KeyFile().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (Fd < 0) return {};
  char Buf[64];
  const ssize_t N = ::read(Fd, Buf, sizeof Buf);
  ::close(Fd);
  std::string K = N > 0 ? std::string(Buf, (size_t)N) : std::string();
  while (!K.empty() && (K.back() == '\n' || K.back() == '\r')) K.pop_back();
  return ValidKey(K) ? K : std::string();
}

std::string RandomBytes(size_t N) {
  std::string R(N, '\0');
  if (RAND_bytes((unsigned char*)R.data(), (int)N) != 1)
    throw EDatabaseError(TR("Er zijn geen willekeurige getallen voor een sleutel beschikbaar."));
  return R;
}

// 15 printable ASCII characters, uniformly from the 94 between '!' and '~'.
std::string NewKey() {
  std::string K;
  while (K.size() < KeyLength)
    for (unsigned char B : RandomBytes(32))
      if (B < 94 * 2 && K.size() < KeyLength) K += char('!' + B % 94);
  return K;
}

// Writes a new key beside the file and renames it into place, so a reader never sees half a key;
// when another process got there first its key wins.
std::string CreateKey() {
  const std::string File = KeyFile();
  const std::string Tmp = File + ".new" + std::to_string(getpid());
  const std::string K = NewKey();
  const int Fd = ::open(Tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  bool Ok = Fd >= 0 && ::write(Fd, K.data(), K.size()) == (ssize_t)K.size() && ::fsync(Fd) == 0;
  if (Fd >= 0) ::close(Fd);
  // link() fails when the file exists: an existing key is never replaced by a valid one.
  if (Ok && ::link(Tmp.c_str(), File.c_str()) != 0) {
    const std::string Other = ReadKey();
    if (!Other.empty()) {
      ::unlink(Tmp.c_str());
      return Other;
    }
    Ok = std::rename(Tmp.c_str(), File.c_str()) == 0;  // the old file held no usable key
  }
  ::unlink(Tmp.c_str());
  if (!Ok)
    throw EDatabaseError(TR("Het sleutelbestand voor wachtwoorden kan niet geschreven worden:") + " " + File + "\n" +
                         TR("Controleer of je in die map mag schrijven, of gebruik een sleutelbos."));
  return K;
}

std::string ReadOrCreateKey() {
  std::string K = ReadKey();
  return K.empty() ? CreateKey() : K;
}

std::string Fingerprint(const std::string& Key) {
  unsigned char Md[EVP_MAX_MD_SIZE];
  unsigned int Len = 0;
  EVP_Digest(Key.data(), Key.size(), Md, &Len, EVP_sha256(), nullptr);
  std::string Hex;
  char B[3];
  for (unsigned I = 0; I < 8 && I < Len; ++I) {
    std::snprintf(B, sizeof B, "%02x", Md[I]);
    Hex += B;
  }
  return Hex;
}

std::string MarkerKey(const std::string& Owner) { return "secret." + Owner; }
std::string KeyMarker(const std::string& Key) { return "key:" + Fingerprint(Key); }

std::string HexId() {
  std::string Id;
  char B[3];
  for (unsigned char C : RandomBytes(8)) {
    std::snprintf(B, sizeof B, "%02x", C);
    Id += B;
  }
  return Id;
}

}  // namespace

std::string ObfuscateWithKey(const std::string& S, const std::string& Key) {
  if (S.empty()) return {};
  return Base64Encode(XorWithKey(S, Key));
}

std::string RevealWithKey(const std::string& S, const std::string& Key) {
  std::string Raw;
  if (S.empty() || !Base64Decode(S, Raw)) return {};
  return XorWithKey(Raw, Key);
}

std::string ObfuscatePwd(const std::string& S) { return S.empty() ? std::string() : ObfuscateWithKey(S, ReadOrCreateKey()); }

std::string RevealPwd(const std::string& S) {
  if (S.empty()) return {};
  const std::string K = ReadKey();
  return K.empty() ? std::string() : RevealWithKey(S, K);
}

// The store's own id in the keyring, so two databases never share an entry.
std::string TMailDB::SecretStoreId(bool Create) {
  TMailDB& DB = *this;
  std::string Id = DB.GetSetting(StoreIdKey, "");
  if (Id.empty() && Create) {
    Id = HexId();
    DB.SetSetting(StoreIdKey, Id);
  }
  return Id;
}

std::vector<std::string> TMailDB::PutSecrets(const std::string& Owner,
                                             const std::vector<std::pair<std::string, std::string>>& Values) {
  std::vector<std::string> Stored(Values.size());
  bool AllEmpty = true;
  for (const auto& V : Values) AllEmpty = AllEmpty && V.second.empty();
  if (AllEmpty) {
    DropSecrets(Owner);
    return Stored;
  }
  const std::string Store = SecretStoreId(true);
  std::string Error;
  bool InRing = true;
  for (const auto& [Field, Value] : Values)
    if (!KeyringStore({Store, Owner, Field}, "Tovan Mail " + Owner + " " + Field, Value, Error)) {
      InRing = false;
      break;
    }
  if (InRing) {
    SetSetting(MarkerKey(Owner), InKeyring);
    return Stored;
  }
  KeyringClear(Store, Owner, Error);  // a half-stored set must not outlive the fallback
  const std::string Key = ReadOrCreateKey();
  for (size_t I = 0; I < Values.size(); ++I) Stored[I] = ObfuscateWithKey(Values[I].second, Key);
  SetSetting(MarkerKey(Owner), KeyMarker(Key));
  return Stored;
}

std::string TMailDB::GetSecret(const std::string& Owner, const std::string& Field, const std::string& Stored,
                              std::string* Why) {
  auto Missing = [&](const char* Reason) {
    if (Why) *Why = TR("wachtwoord niet beschikbaar") + " (" + TR(Reason) + ")";
    return std::string();
  };
  const std::string Marker = GetSetting(MarkerKey(Owner), "");
  if (Marker == InKeyring) {
    const std::string Store = SecretStoreId(false);
    std::string Secret, Error;
    bool Found = false;
    if (Store.empty()) return Missing("niet gevonden in de sleutelbos");
    if (!KeyringLookup({Store, Owner, Field}, Secret, Found, Error)) return Missing("de sleutelbos antwoordt niet");
    // Both fields are kept together; an empty one is stored as an empty secret.
    if (!Found) return Missing("niet gevonden in de sleutelbos");
    return Secret;
  }
  if (Stored.empty()) return {};
  const std::string Key = ReadKey();
  if (Key.empty()) return Missing("de sleutel van deze installatie ontbreekt");
  // Rows obfuscated by another installation would reveal as noise: they read as empty instead.
  if (!Marker.empty() && Marker != KeyMarker(Key)) return Missing("opgeslagen met de sleutel van een andere installatie");
  return RevealWithKey(Stored, Key);
}

void TMailDB::DropSecrets(const std::string& Owner) {
  const std::string Store = SecretStoreId(false);
  std::string Error;
  if (!Store.empty() && GetSetting(MarkerKey(Owner), "") == InKeyring) KeyringClear(Store, Owner, Error);
  Exec("DELETE FROM settings WHERE key=:p0", {MarkerKey(Owner)});
  Commit();
}

// ---- OAuth tokens: keyring only ----

static std::string OAuthOwner(int32_t AccountID) { return "oauth." + std::to_string(AccountID); }

bool PutOAuthTokens(const std::string& Store, int32_t AccountID, const TOAuthTokens& T, std::string& Error) {
  if (Store.empty()) {
    Error = "no keyring store";
    return false;
  }
  const std::string Owner = OAuthOwner(AccountID);
  const std::pair<const char*, std::string> Fields[] = {
      {"access", T.Access}, {"refresh", T.Refresh}, {"expires", std::to_string(T.Expires)}};
  for (const auto& [Field, Value] : Fields)
    if (!KeyringStore({Store, Owner, Field}, "Tovan Mail " + Owner + " " + Field, Value, Error)) {
      std::string Ignored;
      KeyringClear(Store, Owner, Ignored);  // half a set of tokens must not outlive the failure
      return false;
    }
  return true;
}

bool GetOAuthTokens(const std::string& Store, int32_t AccountID, TOAuthTokens& T, std::string& Error) {
  T = TOAuthTokens();
  if (Store.empty()) return true;
  const std::string Owner = OAuthOwner(AccountID);
  std::string Expires;
  bool Found = false;
  if (!KeyringLookup({Store, Owner, "access"}, T.Access, Found, Error) ||
      !KeyringLookup({Store, Owner, "refresh"}, T.Refresh, Found, Error) ||
      !KeyringLookup({Store, Owner, "expires"}, Expires, Found, Error)) {
    T = TOAuthTokens();
    return false;
  }
  T.Expires = std::atoll(Expires.c_str());
  return true;
}

bool DropOAuthTokens(const std::string& Store, int32_t AccountID, std::string& Error) {
  return Store.empty() || KeyringClear(Store, OAuthOwner(AccountID), Error);
}
