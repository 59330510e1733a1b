#pragma once
// Objects that read the user's defaults look for the user's folders. A test
// program includes this header in one of its files: HOME, XDG_DOCUMENTS_DIR
// and the folders' home override then point at a temporary folder for the
// whole program, and everything is put back at the end.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "model/settings/ORUFolders.h"
#include "tests/support/TempFolder.h"

namespace kestro_test {

class TempHomeEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    FRoot = std::make_unique<TempFolder>("kestro_home");
    ASSERT_FALSE(FRoot->Path().empty());
    const std::string root = FRoot->Str();
    FHome = std::make_unique<EnvGuard>("HOME", root);
    FDocuments = std::make_unique<EnvGuard>("XDG_DOCUMENTS_DIR", root + "/Documents");
    FOverride = TORUFolders::HomeDirectoryOverride();
    TORUFolders::SetHomeDirectoryOverride(root + "/Documents/ORU Kestro");
  }

  void TearDown() override {
    TORUFolders::SetHomeDirectoryOverride(FOverride);
    FDocuments.reset();
    FHome.reset();
    FRoot.reset();
  }

 private:
  std::unique_ptr<TempFolder> FRoot;
  std::unique_ptr<EnvGuard> FHome;
  std::unique_ptr<EnvGuard> FDocuments;
  std::string FOverride;
};

}  // namespace kestro_test
