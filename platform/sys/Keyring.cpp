// platform/sys/Keyring.cpp — the Secret Service reached through libsecret.
#include "platform/sys/Keyring.h"

#include <libsecret/secret.h>

namespace {

// Stores, looks up and clears secrets through libsecret's blocking calls, all under this one
// schema. The attributes store, owner and field together identify a secret; they are passed as
// name and value pairs closed by a nullptr, and the names must match the schema. Failures arrive
// as a GError, which TakeError turns into text and frees.
const SecretSchema* Schema() {
  static const SecretSchema S = {
      "org.halvik.TovanMail.Secret",
      SECRET_SCHEMA_NONE,
      {{"store", SECRET_SCHEMA_ATTRIBUTE_STRING},
       {"owner", SECRET_SCHEMA_ATTRIBUTE_STRING},
       {"field", SECRET_SCHEMA_ATTRIBUTE_STRING},
       {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &S;
}

// Takes the GError's message and frees it; true when there was none.
bool TakeError(GError* Err, std::string& Error) {
  if (!Err) return true;
  Error = Err->message ? Err->message : "keyring error";
  g_error_free(Err);
  return false;
}

}  // namespace

bool KeyringStore(const TKeyringItem& Item, const std::string& Label, const std::string& Secret, std::string& Error) {
  GError* Err = nullptr;
  // Storing again with the same three attributes replaces the earlier secret instead of adding a
  // second one.
  const gboolean Ok = secret_password_store_sync(Schema(), SECRET_COLLECTION_DEFAULT, Label.c_str(), Secret.c_str(),
                                                 nullptr, &Err, "store", Item.Store.c_str(), "owner",
                                                 Item.Owner.c_str(), "field", Item.Field.c_str(), nullptr);
  if (!TakeError(Err, Error)) return false;
  if (!Ok) Error = "the keyring did not store the secret";
  return Ok;
}

bool KeyringLookup(const TKeyringItem& Item, std::string& Secret, bool& Found, std::string& Error) {
  GError* Err = nullptr;
  gchar* P = secret_password_lookup_sync(Schema(), nullptr, &Err, "store", Item.Store.c_str(), "owner",
                                         Item.Owner.c_str(), "field", Item.Field.c_str(), nullptr);
  // Both outputs are reset before the error check, so a failed lookup cannot leave an earlier
  // secret with the caller.
  Secret.clear();
  Found = false;
  if (!TakeError(Err, Error)) {
    if (P) secret_password_free(P);
    return false;
  }
  // A null result without an error means that nothing matched.
  if (P) {
    Secret = P;
    Found = true;
    secret_password_free(P);  // wipes the copy libsecret kept
  }
  return true;
}

bool KeyringClear(const std::string& Store, const std::string& Owner, std::string& Error) {
  GError* Err = nullptr;
  // Leaving out the field attribute makes the call match every field of this owner. Its return
  // value is also false when nothing was removed, so success is judged by the error alone.
  secret_password_clear_sync(Schema(), nullptr, &Err, "store", Store.c_str(), "owner", Owner.c_str(), nullptr);
  return TakeError(Err, Error);
}
