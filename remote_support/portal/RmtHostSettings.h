#pragma once
// The host's enciphered settings file: the settings record as code text,
// enciphered with the settings key, then its length (4 bytes, little-endian)
// and the marker "@RMT@".

#include <memory>
#include <string>

#include "remote_support/TRmtRecord.h"

class TRmtHttpPortalClient;

// The key of the settings file; a setting whose value is "Kwp Lane 4.6"
// unless the program sets another.
const std::string& RmtSettingsKey();
void SetRmtSettingsKey(const std::string& key);

std::string RmtFrameSettings(const TRmtRecord& settings, const std::string& key);
// Nothing when the bytes are not a settings file of this key (short, wrong
// marker, wrong length, text that does not read as a record).
std::unique_ptr<TRmtRecord> RmtUnframeSettings(const std::string& bytes, const std::string& key);

// The settings record of the client in file order; "SavePassword" only when
// the password is to be saved, and "Password" too when the file keeps it (no
// keyring does).
std::unique_ptr<TRmtRecord> RmtHostSettingsRecord(TRmtHttpPortalClient& client, bool savePassword,
                                                  bool autoConnect, bool passwordInFile = true);
// Applies the fields in file order; a missing field applies as empty, false
// or 0. Answers the "SavePassword" and "AutoConnect" boxes.
void RmtApplyHostSettings(TRmtHttpPortalClient& client, TRmtRecord& settings, bool& savePassword,
                          bool& autoConnect);

// The file beside the program: its full path with the extension ".inf".
std::string RmtHostSettingsFileName();
bool RmtSaveHostSettings(const std::string& fileName, const TRmtRecord& settings);
std::unique_ptr<TRmtRecord> RmtLoadHostSettings(const std::string& fileName);
