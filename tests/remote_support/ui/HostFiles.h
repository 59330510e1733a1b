#pragma once
// The host window's files (settings, window positions, INBOX) in a test's folder.

#include <filesystem>

#include "remote_support/ui/TSupportHostMainForm.h"

inline TSupportHostMainForm::Options HostFilesIn(const std::filesystem::path& ADir) {
  TSupportHostMainForm::Options o;
  o.SettingsFile = (ADir / "host.inf").string();
  o.PositionFile = (ADir / "host.ini").string();
  o.InboxPath = (ADir / "INBOX").string();
  return o;
}
