/*
 * Two folders are made under one temporary parent, once with and once without a trailing slash,
 * then checked for name, permissions and removal when the holders leave scope.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "model/sensitivity/ORUPrivateTempFolder.h"
#include "platform/Exceptions.h"
#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;
using kestro_test::TempFolder;

TEST(PrivateTempFolder, IsTheUsersOwnUniqueAndRemovedAfterwards) {
  TempFolder parent("kestro_private");
  std::string first;
  {
    TORUPrivateTempFolder a(parent.Str(), "Sensitivity");
    TORUPrivateTempFolder b(parent.Str() + "/", "Sensitivity");
    // The path is copied out because the holder is gone by the time removal is checked.
    first = a.Path();
    EXPECT_NE(a.Path(), b.Path()) << "two holders never share a folder";
    ASSERT_EQ(a.Path().back(), '/');
    EXPECT_EQ(a.Path().rfind(parent.Str() + "/Sensitivity", 0), 0u) << a.Path();
    struct stat st {};
    ASSERT_EQ(::stat(a.Path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << "only the user may enter it";
    // The temporary stream closes at the end of this statement, so the folder holds a finished
    // file when it is removed.
    std::ofstream(a.Path() + "SensitivityTemp.okf") << "x";
  }
  EXPECT_FALSE(fs::exists(first)) << "removed with what it held";
  EXPECT_THROW(TORUPrivateTempFolder(parent.Str() + "/missing/", "S"), EInOutError);
}
