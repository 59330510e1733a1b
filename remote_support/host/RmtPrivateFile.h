#pragma once
// Files only the user may read, replaced in one step: the data goes to a new
// file of mode 0600 in the same folder, which is then renamed over the old one.

#include <cstdint>
#include <string>

// False when the file could not be written; the old file is then untouched.
bool RmtWritePrivateFile(const std::string& fileName, const std::string& data);

// Writes all of data to the open file at the offset, going on after
// interrupted or short writes; false when a write fails.
bool RmtWriteAllAt(int fd, const std::string& data, int64_t offset);
