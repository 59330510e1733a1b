/*
 * Keeps passwords in the desktop keyring through libsecret's synchronous calls, which block the
 * calling thread. An item is found by settings file and user; storing first clears the items of
 * that settings file, so a password saved for another user does not linger. Lookup, store and
 * clear log their errors and answer with no value or false.
 */
#include "remote_support/host/RmtKeyring.h"

#include <libsecret/secret.h>

#include "remote_support/gateway/RmtTransportLog.h"

namespace {

const SecretSchema* Schema() {
  // Kept for the life of the program.
  static const SecretSchema* schema =
      secret_schema_new("org.oru.RemoteSupport.Password", SECRET_SCHEMA_NONE, "settings",
                        SECRET_SCHEMA_ATTRIBUTE_STRING, "user", SECRET_SCHEMA_ATTRIBUTE_STRING, nullptr);
  return schema;
}

// Logs and frees the error; answers whether there was one.
bool Failed(GError* error, const char* what) {
  if (!error) return false;
  RmtTransportLog(std::string("HOST > ") + what + ": " + error->message);
  g_error_free(error);
  return true;
}

}  // namespace

bool RmtKeyringAvailable() {
  GError* error = nullptr;
  SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
  if (service) g_object_unref(service);
  if (error) g_error_free(error);  // no keyring is no fault
  // Only compared with null, since the reference has already been released.
  return service != nullptr;
}

std::optional<std::string> RmtKeyringLookup(const std::string& settingsFile, const std::string& user) {
  GError* error = nullptr;
  gchar* found = secret_password_lookup_sync(Schema(), nullptr, &error, "settings", settingsFile.c_str(),
                                             "user", user.c_str(), nullptr);
  if (Failed(error, "The desktop keyring gave no password")) return std::nullopt;
  // A password that was never stored is no error, so it gives nothing without a log entry.
  if (!found) return std::nullopt;
  std::string password(found);
  secret_password_free(found);  // cleared before it is freed
  return password;
}

bool RmtKeyringStore(const std::string& settingsFile, const std::string& user, const std::string& password) {
  // The store below replaces only an item matching both attributes, so other users' items must go
  // first. If clearing fails, nothing is stored.
  if (!RmtKeyringClear(settingsFile)) return false;
  const std::string label = "ORU Remote Support password of " + user + " (" + settingsFile + ")";
  GError* error = nullptr;
  const gboolean stored = secret_password_store_sync(Schema(), SECRET_COLLECTION_DEFAULT, label.c_str(),
                                                     password.c_str(), nullptr, &error, "settings",
                                                     settingsFile.c_str(), "user", user.c_str(), nullptr);
  return !Failed(error, "The desktop keyring did not keep the password") && stored;
}

bool RmtKeyringClear(const std::string& settingsFile) {
  GError* error = nullptr;
  // Leaving out the user matches the items of all users of this settings file. The call's own
  // answer is ignored because it is also false when there was nothing to remove, which counts as
  // success here.
  secret_password_clear_sync(Schema(), nullptr, &error, "settings", settingsFile.c_str(), nullptr);
  return !Failed(error, "The desktop keyring did not remove the password");
}
