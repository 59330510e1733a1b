#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <QAction>
#include <QTest>

#include "app/dmKestro.h"
#include "app/ui/fmORUKestro.h"
#include "app/ui/shell/KestroCommands.h"
#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "reports/ui/fmReportExportForm.h"
#include "tests/app/KestroTestHome.h"
#include "tests/support/PortfolioGenerator.h"

namespace {

namespace fs = std::filesystem;

// The mail commands with no mail program on the machine (no xdg-email on
// the PATH, none installed by the program): each says so, and the files it
// made are in the Temp folder.
class MailCommands : public kestro_test::KestroTestHome {
 protected:
  void SetUp() override {
    KestroTestHome::SetUp();
    fs::create_directories(root.Str() + "/bin");
    TReportExportForm::SetAskSaveFileName([this](const std::string&) { return root.Str() + "/mailed.pdf"; });
  }
  void TearDown() override {
    TReportExportForm::SetAskSaveFileName(nullptr);
    KestroTestHome::TearDown();
  }
  // Runs a command of the main window; what it said.
  std::vector<std::string> Run(TORUKestroMainForm& AForm, const char* AName) {
    const size_t errors = Ui().Errors().size(), messages = Ui().Messages().size();
    QAction* action = AForm.Commands()->Action(AName);
    EXPECT_NE(action, nullptr) << AName;
    if (action) action->trigger();
    std::vector<std::string> said(Ui().Errors().begin() + errors, Ui().Errors().end());
    said.insert(said.end(), Ui().Messages().begin() + messages, Ui().Messages().end());
    EXPECT_FALSE(said.empty()) << AName << " said nothing";
    return said;
  }
  // The generated file's world, the program's own message service kept.
  FormatSettingsGuard formats;
  ClockGuard clock{kestro_test::GeneratedValuationDate()};
  RandomSeedGuard seed{1};
  kestro_test::EnvGuard path{"PATH", root.Str() + "/bin"};
};

TEST_F(MailCommands, EachSaysWhenNoMailProgramTakesTheMessage) {
  auto manager = kestro_test::GenerateEstate(4);
  kestro_test::FirstEstate(*manager)->SetValuationType(vtDCF);
  dm->SetPortfolioManager(std::move(manager));
  TORUKestroMainForm form({"NoSplash"});

  // Not valued yet: there is nothing to report.
  const auto unvalued = Run(form, "anEmailReportsAsPDF");
  ASSERT_EQ(unvalued.size(), 1u);
  EXPECT_NE(unvalued[0].find("nothing to report"), std::string::npos) << unvalued[0];
  EXPECT_FALSE(fs::exists(root.Str() + "/mailed.pdf")) << "no empty PDF";

  TORUEstate* estate = kestro_test::FirstEstate(*dm->PortfolioManager());
  ASSERT_NE(estate->GetDCFScenarioFromObjectsYields(), nullptr);
  dm->PortfolioManager()->SetLastValuedObject(estate);
  for (const char* command :
       {"anEmailReportsAsPDF", "anEmailTolvarFile", "actEmailAsVarnelFile", "anEmailAsORUKestroFile"}) {
    const auto said = Run(form, command);
    ASSERT_EQ(said.size(), 1u) << command;
    EXPECT_NE(said[0].find("No mail program took the message"), std::string::npos)
        << command << ": " << said[0];
  }
  EXPECT_TRUE(fs::exists(root.Str() + "/mailed.pdf"));
  // The TVX and Varnel files are made in the Temp folder, not beside the file.
  for (const char* extension : {".tvx", ".orupf"}) {
    const fs::path made = dm->MailFileName(extension);
    EXPECT_EQ(made.parent_path().string() + "/", dm->TempDirectory()) << made;
    EXPECT_TRUE(fs::exists(made)) << made;
  }
}

TEST_F(MailCommands, BodiesHaveOneLineEndingPerLine) {
  EXPECT_EQ(TReportExportForm::MailBody().find('\r'), std::string::npos);
  std::string body;
  dm->OnSendMail = [&](const std::string&, const std::string& ABody, const std::vector<std::string>&) {
    body = ABody;
    return true;
  };
  dm->SetPortfolioManager(kestro_test::GenerateEstate(2));
  TORUKestroMainForm form({"NoSplash"});
  form.Commands()->Action("actEmailAsVarnelFile")->trigger();
  EXPECT_NE(body.find("Valuation file(s) attached.\n"), std::string::npos) << body;
  EXPECT_EQ(body.find('\r'), std::string::npos);
}

}  // namespace
