#pragma once
// Writing a received file into the inbox folder, and nowhere else: the name
// comes from a remote user, so it must be a relative path of plain parts,
// and every part is opened beneath the folder without following links.

#include <cstdint>
#include <string>
#include <vector>

// The parts of a received name split at either separator; nothing when the
// name is empty, absolute, names a drive, has an empty, "." or ".." part, or
// holds a NUL or another control character.
bool RmtSplitReceivedName(const std::string& name, std::vector<std::string>& parts);

// Writes data at the offset (offset 0 creates or empties the file first),
// creating the missing folders below the inbox (and the inbox itself). The
// file gets no execute bits. False, with nothing written, for a refused name
// or a path that leaves the inbox through a link.
bool RmtWriteInboxFile(const std::string& inbox, const std::string& name, int64_t offset,
                       const std::string& data);
// Sets the last-write time (seconds since 1970) of a file written above.
bool RmtSetInboxFileTime(const std::string& inbox, const std::string& name, int64_t unixSeconds);
