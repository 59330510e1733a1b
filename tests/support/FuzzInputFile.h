#pragma once
// The input file of a fuzz target whose reader takes a file name: the bytes
// are kept in memory (a memfd) and Path() is a link to them, named as the
// reader wants it, in a folder of the temporary folder. Writing an input
// touches no disk, which would otherwise cost more than reading it. The link
// and its folder go with the object.

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace kestro_test {

class TFuzzInputFile {
 public:
  explicit TFuzzInputFile(const std::string& AName) {
    FFolder = std::filesystem::temp_directory_path() /
              ("kestro_fuzz_" + std::to_string(::getpid()) + "_" + std::to_string(++Count()));
    std::filesystem::create_directories(FFolder);
    FPath = (FFolder / AName).string();
    FFd = ::memfd_create("kestro_fuzz_input", MFD_CLOEXEC);
    std::error_code ec;
    if (FFd >= 0) std::filesystem::create_symlink("/proc/self/fd/" + std::to_string(FFd), FPath, ec);
    if (FFd < 0 || ec) Close();  // a plain file then
  }
  ~TFuzzInputFile() {
    Close();
    std::error_code ec;
    std::filesystem::remove_all(FFolder, ec);
  }
  TFuzzInputFile(const TFuzzInputFile&) = delete;
  TFuzzInputFile& operator=(const TFuzzInputFile&) = delete;

  const std::string& Path() const { return FPath; }

  void Write(const uint8_t* AData, size_t ASize) {
    if (FFd < 0) {
      std::ofstream out(FPath, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(AData), static_cast<std::streamsize>(ASize));
      return;
    }
    if (::ftruncate(FFd, 0) != 0) return;
    for (size_t done = 0; done < ASize;) {
      const ssize_t n = ::pwrite(FFd, AData + done, ASize - done, static_cast<off_t>(done));
      if (n <= 0) return;
      done += static_cast<size_t>(n);
    }
  }

 private:
  static int& Count() {
    static int count = 0;
    return count;
  }
  void Close() {
    if (FFd >= 0) ::close(FFd);
    FFd = -1;
    std::error_code ec;
    std::filesystem::remove(FPath, ec);
  }

  std::filesystem::path FFolder;
  std::string FPath;
  int FFd = -1;
};

}  // namespace kestro_test
