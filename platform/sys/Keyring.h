// platform/sys/Keyring.h — secrets in the desktop keyring through the Secret Service.
#pragma once
#include <string>

// One secret: which store it belongs to, whose it is ("account.5", "tr.key") and which field.
struct TKeyringItem {
  std::string Store;
  std::string Owner;
  std::string Field;
};

// Every call returns false with Error set when no Secret Service answers or it refuses (a locked
// keyring, no session bus). Error never holds the secret.
bool KeyringStore(const TKeyringItem& Item, const std::string& Label, const std::string& Secret, std::string& Error);
// True with Found false when the keyring answers but holds no such secret.
bool KeyringLookup(const TKeyringItem& Item, std::string& Secret, bool& Found, std::string& Error);
// Removes every field of Owner in Store; true when the keyring answered (also when there was nothing).
bool KeyringClear(const std::string& Store, const std::string& Owner, std::string& Error);
