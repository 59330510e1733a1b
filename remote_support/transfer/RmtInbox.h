#pragma once
// Writing a received file into the inbox folder, and nowhere else: the name
// comes from a remote user, so it must be a relative path of plain parts,
// and every part is opened beneath the folder without following links.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The parts of a received name split at either separator; nothing when the
// name is empty, absolute, starts with a drive ("C:"), has an empty, "." or
// ".." part, or holds a NUL or another control character. A colon elsewhere
// is an ordinary character.
bool RmtSplitReceivedName(const std::string& name, std::vector<std::string>& parts);

// Writes data at the offset (offset 0 creates or empties the file first),
// creating the missing folders below the inbox (and the inbox itself). The
// file gets no execute bits. False, with nothing written and the reason in
// problem, for a refused name, a path that leaves the inbox through a
// symbolic link, an existing file with other (hard) links, or a file that is
// not a regular one; false with the system's reason when writing fails.
bool RmtWriteInboxFile(const std::string& inbox, const std::string& name, int64_t offset,
                       const std::string& data, std::string* problem = nullptr);
// Sets the last-write time (seconds since 1970) of a file written above.
bool RmtSetInboxFileTime(const std::string& inbox, const std::string& name, int64_t unixSeconds);
// Bytes free for the user on the file system of the inbox (or of its
// nearest existing parent); nothing when that cannot be told.
std::optional<int64_t> RmtInboxFreeSpace(const std::string& inbox);
