/*
 * Compresses and inflates whole strings in memory with zlib. Compression allocates the worst-case
 * size once and trims it, while inflating goes piece by piece through a fixed buffer so that the
 * output limit can be checked on the way.
 */
#include "remote_support/gateway/RmtZlib.h"

#include <zlib.h>

#include "remote_support/RmtErrors.h"

std::string RmtZCompress(const std::string& data, int level) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::string out(size, '\0');
  const int rc =
      compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
                static_cast<uLong>(data.size()), level < 0 ? Z_DEFAULT_COMPRESSION : level);
  if (rc != Z_OK) throw ERmtError("Compression failed.");
  // compress2 has replaced the bound in size with the bytes really written.
  out.resize(size);
  return out;
}

std::string RmtZInflate(const std::string& stream, int64_t maxSize) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) throw ERmtError("Decompression failed.");
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
  z.avail_in = static_cast<uInt>(stream.size());
  std::string out;
  char buffer[16384];
  int rc = Z_OK;
  while (rc == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(buffer);
    z.avail_out = sizeof buffer;
    rc = inflate(&z, Z_NO_FLUSH);
    const std::size_t got = sizeof buffer - z.avail_out;
    // Tested before appending, so out never exceeds maxSize.
    if (static_cast<int64_t>(out.size() + got) > maxSize) {
      inflateEnd(&z);
      throw ERmtError("Decompressed data too large.");
    }
    out.append(buffer, got);
    // No progress and no input left means the stream was cut short; rc is then not Z_STREAM_END
    // and raises below.
    if (rc == Z_BUF_ERROR && z.avail_in == 0) break;
    if (rc == Z_BUF_ERROR && got > 0) rc = Z_OK;
  }
  inflateEnd(&z);
  if (rc != Z_STREAM_END) throw ERmtError("Decompression failed: damaged data.");
  return out;
}
