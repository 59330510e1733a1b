// The defaults objects these tests make look for the user's folders: point
// HOME, XDG_DOCUMENTS_DIR and the folders' home override at a temporary
// folder for the whole program, and put everything back at the end.

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include <gtest/gtest.h>

#include "model/ORUFolders.h"

namespace {

class TempHomeEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    char pattern[] = "/tmp/kestro_settings_XXXXXX";
    const char* made = mkdtemp(pattern);
    ASSERT_NE(made, nullptr);
    FRoot = made;
    FHome = Saved("HOME");
    FDocuments = Saved("XDG_DOCUMENTS_DIR");
    FOverride = TORUFolders::HomeDirectoryOverride();
    setenv("HOME", FRoot.c_str(), 1);
    setenv("XDG_DOCUMENTS_DIR", (FRoot + "/Documents").c_str(), 1);
    TORUFolders::SetHomeDirectoryOverride(FRoot + "/Documents/ORU Kestro");
  }

  void TearDown() override {
    TORUFolders::SetHomeDirectoryOverride(FOverride);
    Restore("HOME", FHome);
    Restore("XDG_DOCUMENTS_DIR", FDocuments);
    std::error_code ec;
    if (!FRoot.empty()) std::filesystem::remove_all(FRoot, ec);
  }

 private:
  static std::optional<std::string> Saved(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::optional<std::string>(v) : std::nullopt;
  }
  static void Restore(const char* name, const std::optional<std::string>& v) {
    if (v) {
      setenv(name, v->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }

  std::string FRoot;
  std::optional<std::string> FHome;
  std::optional<std::string> FDocuments;
  std::string FOverride;
};

[[maybe_unused]] ::testing::Environment* const gTempHome =
    ::testing::AddGlobalTestEnvironment(new TempHomeEnvironment);

}  // namespace
