// Importing a Tolvar Brindex file as the current file, and saving and
// e-mailing the current file as one, through the main data module.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/dmKestro.h"
#include "data/exchange/dmTolvarImport.h"
#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "tests/app/KestroTestHome.h"

namespace fs = std::filesystem;

namespace {

// Both the import test and the e-mail test read this one stored file, so the five tenancies and
// the estate name they expect are the file's own.
const std::string kStored = std::string(KESTRO_FIXTURES) + "/data/tolvar/TolvarTest2.tvx";

using TolvarFileTest = kestro_test::KestroTestHome;

TEST_F(TolvarFileTest, ImportBecomesTheCurrentFileWithoutAPath) {
  dm->LoadTolvarFile(kStored, true);
  TORUPortfolioManager* pm = dm->PortfolioManager();
  ASSERT_EQ(pm->GetNumberOfTenancies(), 5);
  EXPECT_EQ(pm->GetEstate(0)->EstateName, "Market Square Parade");
  // The load was given a full path yet leaves the current path empty, so callers can't use
  // CurrentFilePath to find the imported .tvx.
  EXPECT_TRUE(dm->CurrentFilePath().empty());
  EXPECT_EQ(Ui().Messages().size(), 0u) << Ui().Messages().front();
}

TEST_F(TolvarFileTest, AFileThatIsNotTolvarLeavesTheOpenFileAlone) {
  const std::string bad = root.Str() + "/not.tvx";
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before the load reads it.
  std::ofstream(bad) << "[OKF]\nnothing here\n";
  TORUPortfolioManager* before = dm->PortfolioManager();
  try {
    dm->LoadTolvarFile(bad, true);
    ADD_FAILURE() << "no error";
  } catch (const std::exception& e) {
    // With position 0, rfind can match only at the very start, so the message must begin with this
    // prefix and may end with anything.
    EXPECT_EQ(std::string(e.what()).rfind("Error reading Tolvar File: ", 0), 0u) << e.what();
  }
  EXPECT_EQ(dm->PortfolioManager(), before);
}

TEST_F(TolvarFileTest, EmailWritesTheSuggestedTvxAndHandsItOver) {
  dm->LoadTolvarFile(kStored, true);
  std::string subject;
  std::vector<std::string> attached;
  dm->OnSendMail = [&](const std::string& ASubject, const std::string&,
                       const std::vector<std::string>& AFiles) {
    subject = ASubject;
    attached = AFiles;
    return true;
  };
  dm->EmailAsTolvarFile();
  EXPECT_EQ(subject, "Valuation File (TVX Format)");
  ASSERT_EQ(attached.size(), 1u);
  EXPECT_EQ(fs::path(attached[0]).filename(), "Market Square Parade.tvx");
  // Reading the attachment back shows that it holds a whole file and not just the right name.
  auto back = TTolvarImportDM::ImportTolvarFile(attached[0], 0, true);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->GetNumberOfTenancies(), 5);
}

}  // namespace
