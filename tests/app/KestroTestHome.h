#pragma once
// A fresh home folder for one test of the program's shell: HOME and the
// folders' home override point into a temporary folder, a scripted
// user-interaction service answers, and the main data module exists (unless
// the test makes its own). Everything is put back afterwards.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/dmKestro.h"
#include "model/settings/ORUFolders.h"
#include "platform/UserInteraction.h"
#include "tests/support/TempFolder.h"

namespace kestro_test {

class KestroTestHome : public ::testing::Test {
 protected:
  explicit KestroTestHome(bool AMakeModule = true) : makeModule_(AMakeModule) {}
  void SetUp() override {
    ASSERT_FALSE(root.Path().empty());
    override_ = TORUFolders::HomeDirectoryOverride();
    TORUFolders::SetHomeDirectoryOverride(Home());
    if (makeModule_) dm = std::make_unique<TKestroDM>();
  }
  void TearDown() override {
    dm.reset();
    TORUFolders::SetHomeDirectoryOverride(override_);
  }
  std::string Home() const { return root.Str() + "/Documents/ORU Kestro/"; }
  TScriptedUserInteraction& Ui() { return *ui.Scripted(); }

  TempFolder root{"kestro_app"};
  EnvGuard home{"HOME", root.Str()};
  UserInteractionGuard ui;
  std::unique_ptr<TKestroDM> dm;

 private:
  bool makeModule_;
  std::string override_;
};

}  // namespace kestro_test
