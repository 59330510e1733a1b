/*
 * Checks that the sensitivity module works on a copy of the caller's file. The constructor that
 * takes an estate makes the copy through a working file and keeps the ids, while the set-up calls
 * on an empty module copy the tree in memory and give new ids. The tests take the text of the
 * caller's tree beforehand, build modules, and compare afterwards. Objects that do not belong to
 * the given file are refused with an exception.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "model/costs/ORULoan.h"
#include "model/sensitivity/dmSensitivity.h"
#include "platform/Exceptions.h"
#include "tests/model/sensitivity/SensitivityTestSupport.h"

namespace fs = std::filesystem;
using kestro_test::ReadBytes;
using kestro_test::SensitivityFile;
using kestro_test::TempFolder;
using kestro_test::TreeText;

// The copy through the file: the user's file and tree stay as they were, no
// working file is left behind, and another program's working file is not
// touched.
TEST(SensitivityWorkingCopy, ThroughTheFileLeavesTheUsersFileAndTreeAlone) {
  SensitivityFile f;
  TORULoan* loan = SensitivityFile::AddLoan(f.estate2);
  const std::string userFile = f.home.Str() + "/Valuation.okf";
  TORUObjectSaver::SaveObject(f.manager.get(), userFile);
  const std::string userBytes = ReadBytes(userFile);
  const std::string treeBefore = TreeText(f.manager.get());
  fs::create_directories(f.TempFolderPath());
  // The name is joined on without a slash, so TempFolderPath must end in one.
  const std::string otherProgramsFile = f.TempFolderPath() + "SensitivityTemp.okf";
  // The stream is a temporary and closes at the end of the statement, so the text is on disk
  // before a module starts.
  std::ofstream(otherProgramsFile, std::ios::binary) << "another program's working copy";

  {
    // The inner block destroys both modules before the folder is listed, so a working file removed
    // only at destruction is gone by then.
    TSensitivityDM dm(f.estate2, f.manager.get(), loan);
    ASSERT_NE(dm.PortfolioManager(), nullptr);
    EXPECT_NE(dm.PortfolioManager(), f.manager.get());
    TORUHoldingObject* copied = dm.CurrentHoldingObject();
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, f.estate2);
    EXPECT_EQ(copied->ORUID(), f.estate2->ORUID()) << "the copy keeps the ids";
    EXPECT_EQ(copied->Parent()->IndexOfChild(copied), 1) << "the second estate of the portfolio";
    EXPECT_EQ(TreeText(dm.PortfolioManager()), treeBefore) << "the copy reads as the original";
    // Built while the first module is still alive, so the two working copies must not get in each
    // other's way.
    TSensitivityDM second(f.estate1, f.manager.get());
    EXPECT_EQ(second.CurrentHoldingObject()->ORUID(), f.estate1->ORUID());
  }

  EXPECT_EQ(ReadBytes(userFile), userBytes) << "the user's file is byte-identical";
  EXPECT_EQ(TreeText(f.manager.get()), treeBefore) << "the user's tree is unchanged";
  EXPECT_EQ(ReadBytes(otherProgramsFile), "another program's working copy");
  // ReadBytes above has shown that the foreign file is still there, so the loop only has to find
  // nothing else.
  for (const auto& entry : fs::directory_iterator(f.TempFolderPath()))
    EXPECT_EQ(entry.path().filename(), "SensitivityTemp.okf") << "left behind: " << entry.path();
}

TEST(SensitivityWorkingCopy, RefusesObjectsOutsideTheFile) {
  SensitivityFile f;
  SensitivityFile other;
  // The loan hangs under the first estate. Paired below with the second estate of the same file,
  // it is the only argument that does not fit.
  TORULoan* foreignLoan = SensitivityFile::AddLoan(f.estate1);
  EXPECT_THROW(TSensitivityDM(other.estate1, f.manager.get()), Exception) << "an estate of another file";
  EXPECT_THROW(TSensitivityDM(f.estate2, f.manager.get(), foreignLoan), Exception)
      << "a loan of another estate";
  EXPECT_THROW(TSensitivityDM(nullptr, f.manager.get()), Exception);
  TSensitivityDM dm;
  EXPECT_THROW(dm.SetPortfolioManagerAndMainObjectDCF(f.manager.get(), other.estate2), Exception);
  // A refused set-up leaves the module empty rather than holding a half-made copy.
  EXPECT_EQ(dm.PortfolioManager(), nullptr);
}

// The deep copy: new ids, the main object at the same place, the caller's
// tree unchanged; a second set-up replaces the first copy.
TEST(SensitivityWorkingCopy, ByDeepCopyFindsTheMainObjectInTheCopy) {
  SensitivityFile f;
  const std::string treeBefore = TreeText(f.manager.get());
  TSensitivityDM dm;
  dm.SetPortfolioManagerAndMainObjectDCF(f.manager.get(), f.estate2);
  TORUPortfolioManager* first = dm.PortfolioManager();
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(first->NumberOfChildren(), 1);
  TORUObject* portfolio = first->Child(0);
  ASSERT_EQ(portfolio->NumberOfChildren(), f.portfolio->NumberOfChildren());
  // With ids changed, the main object can be matched only by its place in the tree: here child 1
  // of the portfolio.
  EXPECT_NE(portfolio->Child(1)->ORUID(), f.estate2->ORUID()) << "a deep copy has ids of its own";
  // The pointers first and portfolio lead into the copy this call replaces, so they must not be
  // used after it.
  dm.SetPortfolioManagerAndMainObjectTrad(f.manager.get(), f.estate1);
  EXPECT_NE(dm.PortfolioManager(), f.manager.get());
  EXPECT_EQ(TreeText(f.manager.get()), treeBefore);
}
