#pragma once
// The saved password in the desktop's keyring (the Secret Service on the
// session bus). A settings file keeps one password there, found by the
// file's path and the user name. Failures answer false or nothing; the
// library's reason goes to the transport log, the password never does.

#include <optional>
#include <string>

// True when a Secret Service answers on the session bus.
bool RmtKeyringAvailable();
std::optional<std::string> RmtKeyringLookup(const std::string& settingsFile, const std::string& user);
// Replaces whatever the keyring held for the settings file.
bool RmtKeyringStore(const std::string& settingsFile, const std::string& user, const std::string& password);
bool RmtKeyringClear(const std::string& settingsFile);
