/*
 * Creates a uniquely named folder with mkdtemp on construction and deletes it with its contents on
 * destruction.
 */
#include "model/sensitivity/ORUPrivateTempFolder.h"

#include <stdlib.h>  // mkdtemp

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/Exceptions.h"

TORUPrivateTempFolder::TORUPrivateTempFolder(const std::string& AParentFolder, const std::string& APrefix) {
  std::string parent = AParentFolder;
  if (!parent.empty() && parent.back() != '/') parent += '/';
  std::string pattern = parent + APrefix + "XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (!::mkdtemp(buffer.data())) {
    // Saved first, because building the message may allocate and overwrite errno.
    const int error = errno;
    throw EInOutError("Cannot create a temporary folder in " + parent + ": " + std::strerror(error));
  }
  FPath = std::string(buffer.data()) + "/";
}

TORUPrivateTempFolder::~TORUPrivateTempFolder() {
  // The error_code overload keeps a failed delete from throwing out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(FPath, ec);
}
