#pragma once
// zlib streams of the gateway messages.

#include <cstdint>
#include <string>

// A zlib stream of the data at level 0..9, or -1 for zlib's default.
std::string RmtZCompress(const std::string& data, int level);
// Inflates a zlib stream; raises ERmtError when the stream is damaged,
// incomplete, or inflates to more than maxSize bytes.
std::string RmtZInflate(const std::string& stream, int64_t maxSize);
