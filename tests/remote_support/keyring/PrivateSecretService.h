#pragma once
// A Secret Service of the test's own: a message bus that activates nothing
// and a keyring daemon on it, unlocked with a test password, both with their
// folders in one temporary folder. The program's session bus is pointed at
// it; both processes are stopped and the folder removed when the object goes.

#include <filesystem>
#include <optional>
#include <string>

#include <sys/types.h>

class PrivateSecretService {
 public:
  PrivateSecretService();
  ~PrivateSecretService();
  PrivateSecretService(const PrivateSecretService&) = delete;
  PrivateSecretService& operator=(const PrivateSecretService&) = delete;

  bool Running() const { return running_; }
  const std::filesystem::path& Folder() const { return dir_; }

 private:
  std::filesystem::path dir_;
  std::string address_;
  std::optional<std::string> oldAddress_;
  pid_t busPid_ = 0, keyringPid_ = 0;
  bool running_ = false;
};
