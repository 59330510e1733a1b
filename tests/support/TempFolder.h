#pragma once
// Test helpers for code that reads the file system and the environment: a
// fresh temporary folder, and an environment variable put back afterwards.

#include <stdlib.h>  // mkdtemp, setenv, unsetenv

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace kestro_test {

// A new empty folder in the system's temporary folder, named
// "<prefix>_XXXXXX"; removed with all it holds when the object goes.
// Path() is empty when the folder could not be made. With inMemory, the
// folder is in the shared-memory file system when there is one (writes that
// wait for the disk would be the slow part of the test).
class TempFolder {
 public:
  explicit TempFolder(const std::string& prefix = "kestro_test", bool inMemory = false) {
    std::error_code ec;
    std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec || base.empty()) base = "/tmp";
    if (inMemory && std::filesystem::is_directory("/dev/shm", ec)) base = "/dev/shm";
    std::string pattern = (base / (prefix + "_XXXXXX")).string();
    if (::mkdtemp(pattern.data())) path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  std::string Str() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

// Remembers an environment variable and puts it back (or removes it when it
// was not set) when the object goes.
class EnvGuard {
 public:
  explicit EnvGuard(const char* name) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
  }
  EnvGuard(const char* name, const std::string& value) : EnvGuard(name) { Set(value); }
  ~EnvGuard() {
    if (old_)
      ::setenv(name_.c_str(), old_->c_str(), 1);
    else
      ::unsetenv(name_.c_str());
  }
  EnvGuard(const EnvGuard&) = delete;
  EnvGuard& operator=(const EnvGuard&) = delete;

  void Set(const std::string& value) const { ::setenv(name_.c_str(), value.c_str(), 1); }
  void Unset() const { ::unsetenv(name_.c_str()); }

 private:
  std::string name_;
  std::optional<std::string> old_;
};

}  // namespace kestro_test
