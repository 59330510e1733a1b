/*
 * Checks how default settings are found, loaded and saved as an ini file under the user's
 * documents folder. The fixture moves the home and documents folders into a temporary one and
 * fixes the clock, since a start date missing from the file becomes the day of the load. Tests
 * write ini text or save an object, then load a new object and look at what it holds. Loading
 * creates no folder, while saving needs the Settings folder to be there already, so tests that
 * save make it first.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "model/settings/ORUDefaultSettings.h"
#include "model/settings/ORUFolders.h"
#include "model/settings/ORUPurchaseCosts.h"
#include "platform/Clock.h"
#include "platform/Exceptions.h"
#include "platform/FormatSettings.h"
#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

using kestro_test::EnvGuard;
using kestro_test::TempFolder;

// Points HOME and XDG_DOCUMENTS_DIR at a fresh temporary folder and puts
// everything back afterwards.
class DefaultSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(FTemp.Path().empty());
    FRoot = FTemp.Str();
    FHome.Set(FRoot + "/home");
    FDocuments.Set(FRoot + "/docs");
    // The old override is read before it is cleared. With none set, the two environment variables
    // decide where the folders lie.
    FSavedOverride = TORUFolders::HomeDirectoryOverride();
    TORUFolders::SetHomeDirectoryOverride("");
    // The start date in the ini text is written day first, as in 15/03/2021, so the format has to
    // be fixed for it to be read the same everywhere.
    FormatSettings().ShortDateFormat = "dd/mm/yyyy";
    FormatSettings().DateSeparator = '/';
  }
  // Runs before the members are destroyed, so the guards for the environment, formats and clock
  // are still in place at this point.
  void TearDown() override { TORUFolders::SetHomeDirectoryOverride(FSavedOverride); }

  std::string SettingsFile() const { return FRoot + "/docs/ORU Kestro/Settings/ORUDefaultSettings2020.ini"; }

  // Makes the folder if needed and replaces any earlier file. Binary mode keeps the \r\n line ends
  // exactly as given.
  void WriteSettingsFile(const std::string& text) const {
    fs::create_directories(FRoot + "/docs/ORU Kestro/Settings");
    std::ofstream(SettingsFile(), std::ios::binary) << text;
  }

  // A file that cannot be opened reads as an empty string, so a test that depends on its presence
  // should check that separately.
  std::string ReadSettingsFile() const {
    std::ifstream in(SettingsFile(), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  // Declared first so that it is destroyed last, after the guards that follow.
  TempFolder FTemp{"kestro_eval"};
  std::string FRoot;
  EnvGuard FHome{"HOME"};
  EnvGuard FDocuments{"XDG_DOCUMENTS_DIR"};
  std::string FSavedOverride;
  FormatSettingsGuard FFormat;
  // The extra 0.4 of a day puts the clock at 09:36, so a start date that kept the time of day
  // would not equal the bare date the tests expect.
  ClockGuard FClock{EncodeDate(2024, 5, 17) + 0.4};
};

// The complete set of values a load gives when the file sets nothing. The day is a parameter
// because the start date follows the clock. Rates and costs are fractions, so 0.068 is 6.8%.
void ExpectPartDefaults(const TORUDefaultSettings& s, TDateTime today) {
  EXPECT_DOUBLE_EQ(s.PurchaseCosts(), 0.068);
  EXPECT_DOUBLE_EQ(s.SaleCosts(), 0.018);
  EXPECT_EQ(s.IRRVoidExtension(), 0);
  EXPECT_EQ(s.HoldPeriodStartDate(), today);
  EXPECT_EQ(s.InitYieldMethod(), iymInitialRent);
  EXPECT_EQ(s.ExitYieldMethod(), eyOnLastRentReceived);
  EXPECT_EQ(s.RentReceived(), pmQuarterly);
  EXPECT_EQ(s.LettingVoids(), 0);
  EXPECT_TRUE(s.RenewLeasesOnExpiry());
  EXPECT_TRUE(s.UpwardOnlyRentReviews());
  EXPECT_TRUE(s.ShowToolBar());
  EXPECT_TRUE(s.ShowPortfolioLevel());
  EXPECT_FALSE(s.IncludeLoansInDCF());
  EXPECT_FALSE(s.BalancingPayments());
  EXPECT_DOUBLE_EQ(s.IRRGuess(), 0.1);
  EXPECT_FALSE(s.AllocateGroundRentToUnits());
  EXPECT_EQ(s.IRRExitBasis(), vpTWELVEMONTHLY);
  EXPECT_EQ(s.IRRExitAdvanceArrears(), valInArrears);
  EXPECT_FALSE(s.IRRExitBasisDiffersFromCashflow());
  EXPECT_EQ(s.IRRPurchaseCalcMethod(), IRRPurchTrad);
  EXPECT_EQ(s.LeaseLength(), 25);
  EXPECT_EQ(s.RentReviews(), 5);
  EXPECT_DOUBLE_EQ(s.HardcoreRate(), 0.1);
  EXPECT_DOUBLE_EQ(s.TopsliceRate(), 0.1);
  EXPECT_DOUBLE_EQ(s.DiscountRate(), 0.1);
  EXPECT_DOUBLE_EQ(s.ExitCapRate(), 0.1);
  EXPECT_DOUBLE_EQ(s.InitialGrowth(), 0);
  EXPECT_TRUE(s.NewLeaseSameAsOld());
  EXPECT_EQ(s.NewReviewPeriods(), 5);
  EXPECT_EQ(s.NewLeaseLength(), 25);
  EXPECT_FALSE(s.UseDualRates());
  EXPECT_TRUE(s.OperateBreakClauses());
  EXPECT_EQ(s.HoldPeriod(), 120);
  EXPECT_EQ(s.CashflowBasis(), vpTWELVEMONTHLY);
  EXPECT_EQ(s.CalcType(), vtTrad);
  EXPECT_DOUBLE_EQ(s.CostRate(), 0.1);
  EXPECT_EQ(s.RentFreePeriodOnReLet(), 0);
  EXPECT_EQ(s.SavingMethod(), smToFile);
  EXPECT_TRUE(s.SearchForCurrentPropertyOnDBFormShow());
}

TEST_F(DefaultSettingsTest, FoldersFollowTheDocumentsFolder) {
  EXPECT_EQ(TORUFolders::SettingsPath(), FRoot + "/docs/ORU Kestro/Settings/");
  // SettingsPath only names the folder. This check has to stay ahead of the directory calls below,
  // after which the folders exist.
  EXPECT_FALSE(fs::exists(FRoot + "/docs"));
  EXPECT_EQ(TORUFolders::HomeDirectory(), FRoot + "/docs/ORU Kestro/");
  EXPECT_EQ(TORUFolders::SettingsDirectory(), FRoot + "/docs/ORU Kestro/Settings/");
  EXPECT_TRUE(fs::is_directory(FRoot + "/docs/ORU Kestro/Settings"));
  EXPECT_EQ(TORUFolders::TempDirectory(), FRoot + "/docs/ORU Kestro/Temp/");
  EXPECT_TRUE(fs::is_directory(FRoot + "/docs/ORU Kestro/Temp"));

  // Without the documents variable, the path falls back to Documents under HOME.
  FDocuments.Unset();
  EXPECT_EQ(TORUFolders::HomeDirectory(), FRoot + "/home/Documents/ORU Kestro/");

  // An override wins over both variables and is used as the home folder itself, with no program
  // folder added beneath it.
  TORUFolders::SetHomeDirectoryOverride(FRoot + "/other");
  EXPECT_EQ(TORUFolders::SettingsDirectory(), FRoot + "/other/Settings/");
  TORUFolders::SetHomeDirectoryOverride("");

  // A home folder that cannot be made falls back to the program's folder.
  std::ofstream(FRoot + "/afile") << "x";
  // The documents folder is now an ordinary file, so no directory can be made under it.
  FDocuments.Set(FRoot + "/afile");
  std::string fallback = TORUFolders::HomeDirectory();
  // The program's folder is found through /proc/self/exe, which ties this check to Linux.
  EXPECT_EQ(fallback, fs::read_symlink("/proc/self/exe").parent_path().string() + "/");
}

TEST_F(DefaultSettingsTest, NoFileGivesEveryDefault) {
  auto s = TORUDefaultSettings::CreateDefaultSettingsObject();
  EXPECT_EQ(s->DefaultSettingsFileName(), SettingsFile());
  ExpectPartDefaults(*s, EncodeDate(2024, 5, 17));
  EXPECT_FALSE(fs::exists(FRoot + "/docs"));  // nothing created here

  TORUDefaultSettings blank;  // constructed only: nothing loaded
  EXPECT_EQ(blank.PurchaseCosts(), 0);
  EXPECT_EQ(blank.HoldPeriod(), 0);
  EXPECT_FALSE(blank.RenewLeasesOnExpiry());
}

TEST_F(DefaultSettingsTest, FreshDefaultsWrittenAndReadBack) {
  TORUFolders::SettingsDirectory();  // made by the main data module at start
  TORUDefaultSettings::CreateDefaultSettingsObject()->SaveDefaultSettings();
  ASSERT_TRUE(fs::exists(SettingsFile()));
  // The clock moves from 17 to 20 May between save and load, so a stored start date would show up
  // as the earlier day.
  FClock.Fixed()->Advance(3);
  auto s = TORUDefaultSettings::CreateDefaultSettingsObject();
  ExpectPartDefaults(*s, EncodeDate(2024, 5, 20));  // the start date is the day of the load

  // The cost defaults are the totals of the default cost lines.
  TORUPurchaseCostEntryList purchase;
  // The two cost defaults are numbers of their own in the settings, while these lists build the
  // same totals line by line. Changing one side alone breaks the match.
  purchase.SetUpDefaultPurchaseCosts1();
  EXPECT_EQ(purchase.NumberOfEntries(), 4);
  EXPECT_DOUBLE_EQ(purchase.TotalCosts(), s->PurchaseCosts());
  TORUPurchaseCostEntryList sale;
  sale.SetUpDefaultSaleCosts1();
  EXPECT_EQ(sale.NumberOfEntries(), 3);
  EXPECT_DOUBLE_EQ(sale.TotalCosts(), s->SaleCosts());

  std::string text = ReadSettingsFile();
  // The key is written with no value, which is what lets the next load take its own day.
  EXPECT_NE(text.find("Hold Period Start Date=\r\n"), std::string::npos);
  // Some choices are stored as words and others, such as the saving method, as numbers, so both
  // forms are part of the file format.
  EXPECT_NE(text.find("Init Yield Method=From Initial Rent"), std::string::npos);
  EXPECT_NE(text.find("IRR Exit InAdvance=InArrears"), std::string::npos);
  EXPECT_NE(text.find("Saving Method=0"), std::string::npos);
  EXPECT_NE(text.find("[DB]"), std::string::npos);
}

// Each value set here differs from its default, so a setting lost on the way out or back would
// return as the default and fail. A new setting needs the same treatment: a line here with a value
// other than its default, and one below.
TEST_F(DefaultSettingsTest, EveryPropertySurvivesASave) {
  TORUFolders::SettingsDirectory();
  auto s = TORUDefaultSettings::CreateDefaultSettingsObject();
  s->SetPurchaseCosts(0.0575);
  // Fifteen significant digits, compared exactly below, so the number must be written to the file
  // without rounding.
  s->SetSaleCosts(0.0123456789012345);
  s->SetIRRVoidExtension(3);
  s->SetHoldPeriodStartDate(EncodeDate(2030, 1, 1));
  s->SetInitYieldMethod(iymContractedRent);
  s->SetExitYieldMethod(eyOnERVAtValuationEndDate);
  s->SetRentReceived(pmOldScottish);
  s->SetLettingVoids(6);
  s->SetRenewLeasesOnExpiry(false);
  s->SetUpwardOnlyRentReviews(false);
  s->SetShowToolBar(false);
  s->SetShowPortfolioLevel(false);
  s->SetIncludeLoansInDCF(true);
  s->SetBalancingPayments(true);
  s->SetIRRGuess(0.15);
  s->SetAllocateGroundRentToUnits(true);
  s->SetIRRExitBasis(vpQUARTERLY);
  s->SetIRRExitAdvanceArrears(valInAdvance);
  s->SetIRRExitBasisDiffersFromCashflow(true);
  s->SetIRRPurchaseCalcMethod(IRRPurchDCF);
  s->SetLeaseLength(15);
  s->SetRentReviews(3);
  s->SetHardcoreRate(0.07);
  s->SetTopsliceRate(0.09);
  s->SetDiscountRate(0.08);
  s->SetExitCapRate(0.065);
  s->SetInitialGrowth(0.025);
  s->SetNewLeaseSameAsOld(false);
  s->SetNewReviewPeriods(4);
  s->SetNewLeaseLength(10);
  s->SetUseDualRates(true);
  s->SetOperateBreakClauses(false);
  s->SetHoldPeriod(60);
  s->SetCashflowBasis(vpMONTHLY);
  s->SetCalcType(vtIRR);
  s->SetCostRate(0.05);
  s->SetRentFreePeriodOnReLet(9);
  s->SetSavingMethod(smToDB);
  s->SetSearchForCurrentPropertyOnDBFormShow(false);
  s->SaveDefaultSettings();

  // A new object is loaded, so the values come by way of the file and not from the object that was
  // saved.
  auto r = TORUDefaultSettings::CreateDefaultSettingsObject();
  EXPECT_EQ(r->PurchaseCosts(), 0.0575);
  EXPECT_EQ(r->SaleCosts(), 0.0123456789012345);
  EXPECT_EQ(r->IRRVoidExtension(), 3);
  EXPECT_EQ(r->HoldPeriodStartDate(), EncodeDate(2024, 5, 17));  // never stored
  EXPECT_EQ(r->InitYieldMethod(), iymContractedRent);
  EXPECT_EQ(r->ExitYieldMethod(), eyOnERVAtValuationEndDate);
  EXPECT_EQ(r->RentReceived(), pmOldScottish);
  EXPECT_EQ(r->LettingVoids(), 6);
  EXPECT_FALSE(r->RenewLeasesOnExpiry());
  EXPECT_FALSE(r->UpwardOnlyRentReviews());
  EXPECT_FALSE(r->ShowToolBar());
  EXPECT_FALSE(r->ShowPortfolioLevel());
  EXPECT_TRUE(r->IncludeLoansInDCF());
  EXPECT_TRUE(r->BalancingPayments());
  EXPECT_EQ(r->IRRGuess(), 0.15);
  EXPECT_TRUE(r->AllocateGroundRentToUnits());
  EXPECT_EQ(r->IRRExitBasis(), vpQUARTERLY);
  EXPECT_EQ(r->IRRExitAdvanceArrears(), valInAdvance);
  EXPECT_TRUE(r->IRRExitBasisDiffersFromCashflow());
  EXPECT_EQ(r->IRRPurchaseCalcMethod(), IRRPurchDCF);
  EXPECT_EQ(r->LeaseLength(), 15);
  EXPECT_EQ(r->RentReviews(), 3);
  EXPECT_EQ(r->HardcoreRate(), 0.07);
  EXPECT_EQ(r->TopsliceRate(), 0.09);
  EXPECT_EQ(r->DiscountRate(), 0.08);
  EXPECT_EQ(r->ExitCapRate(), 0.065);
  EXPECT_EQ(r->InitialGrowth(), 0.025);
  EXPECT_FALSE(r->NewLeaseSameAsOld());
  EXPECT_EQ(r->NewReviewPeriods(), 4);
  EXPECT_EQ(r->NewLeaseLength(), 10);
  EXPECT_TRUE(r->UseDualRates());
  EXPECT_FALSE(r->OperateBreakClauses());
  EXPECT_EQ(r->HoldPeriod(), 60);
  EXPECT_EQ(r->CashflowBasis(), vpMONTHLY);
  EXPECT_EQ(r->CalcType(), vtIRR);
  EXPECT_EQ(r->CostRate(), 0.05);
  EXPECT_EQ(r->RentFreePeriodOnReLet(), 9);
  EXPECT_EQ(r->SavingMethod(), smToDB);
  EXPECT_FALSE(r->SearchForCurrentPropertyOnDBFormShow());
}

TEST_F(DefaultSettingsTest, TextsThatMatchNoEntryTakeTheirTablesFallback) {
  // Mixes unknown words, wrong letter case, empty text, malformed numbers and good values. A word
  // that matches nothing and a missing key can give different results: vttrad ends as vtDCF,
  // though a file without CalcType gives vtTrad.
  WriteSettingsFile(
      "[Main]\r\n"
      "Init Yield Method=\r\n"
      "Exit Yield Method=on last rent received\r\n"
      "Rent Received=monthly\r\n"
      "Cashflow Basis=Quarterly\r\n"
      "IRR Exit Basis=12 monthly\r\n"
      "CalcType=vttrad\r\n"
      "IRR Exit InAdvance=inadvance\r\n"
      "IRR Purchase Method=Traditional\r\n"
      "Purchase Costs 2011=abc\r\n"
      "Sale Costs 2011=0.02\r\n"
      "Hold Period=ten\r\n"
      "Lease Length=7\r\n"
      "Renew Leases=2\r\n"
      "Show Tool Bar=0\r\n"
      "Operate Break Clauses=yes\r\n"
      "Saving Method=7\r\n"
      "Hold Period Start Date=15/03/2021\r\n");
  auto s = TORUDefaultSettings::CreateDefaultSettingsObject();
  EXPECT_EQ(s->InitYieldMethod(), iymContractedRent);  // a missing key gives iymInitialRent
  EXPECT_EQ(s->ExitYieldMethod(), eyOnLastRentReceived);
  EXPECT_EQ(s->RentReceived(), pmQuarterly);
  EXPECT_EQ(s->CashflowBasis(), vpTHREEMONTHLY);
  // The text 12 monthly is not an accepted word and gives three-monthly, while a missing key gives
  // twelve-monthly.
  EXPECT_EQ(s->IRRExitBasis(), vpTHREEMONTHLY);
  EXPECT_EQ(s->CalcType(), vtDCF);
  EXPECT_EQ(s->IRRExitAdvanceArrears(), valInArrears);
  // Traditional matches no entry and gives the DCF method; a missing key gives the traditional
  // one.
  EXPECT_EQ(s->IRRPurchaseCalcMethod(), IRRPurchDCF);
  // Numbers behave differently from words: abc and ten are ignored, and the ordinary defaults of
  // 0.068 and 120 apply.
  EXPECT_DOUBLE_EQ(s->PurchaseCosts(), 0.068);
  EXPECT_DOUBLE_EQ(s->SaleCosts(), 0.02);
  EXPECT_EQ(s->HoldPeriod(), 120);
  EXPECT_EQ(s->LeaseLength(), 7);
  // The 2 and the yes both end as true, which is also the default of each; the 0 for the tool bar
  // does override a default of true.
  EXPECT_TRUE(s->RenewLeasesOnExpiry());
  EXPECT_FALSE(s->ShowToolBar());
  EXPECT_TRUE(s->OperateBreakClauses());
  // 7 is no known saving method, so the default applies.
  EXPECT_EQ(s->SavingMethod(), smToFile);
  // Although a save leaves the start date blank, a date found in the file is used.
  EXPECT_EQ(s->HoldPeriodStartDate(), EncodeDate(2021, 3, 15));
}

TEST_F(DefaultSettingsTest, BadStartDateFallsBackToToday) {
  // A day that does not exist, plain words, and a number too large for a double: three different
  // ways for the date to fail.
  for (const char* bad : {"31/02/2020", "not a date", "1e999"}) {
    WriteSettingsFile(std::string("[Main]\r\nHold Period Start Date=") + bad + "\r\nHold Period=60\r\n");
    std::unique_ptr<TORUDefaultSettings> s;
    // The pointer is declared outside the macro so that it can still be used afterwards. The
    // assertion is fatal because the lines below need the object.
    ASSERT_NO_THROW(s = TORUDefaultSettings::CreateDefaultSettingsObject()) << bad;
    EXPECT_EQ(s->HoldPeriodStartDate(), EncodeDate(2024, 5, 17)) << bad;
    // The hold period stands after the bad line, so a bad date must not stop the rest of the file
    // from being read.
    EXPECT_EQ(s->HoldPeriod(), 60) << bad;
  }
}

// A save must change its own keys within the existing file. Writing a new file from the settings
// alone would lose Custom Key and the whole Elsewhere section.
TEST_F(DefaultSettingsTest, OtherKeysSurviveASave) {
  WriteSettingsFile("[Main]\r\nCustom Key=kept\r\nHold Period=24\r\n[Elsewhere]\r\nX=1\r\n");
  auto s = TORUDefaultSettings::CreateDefaultSettingsObject();
  EXPECT_EQ(s->HoldPeriod(), 24);
  s->SaveDefaultSettings();
  std::string text = ReadSettingsFile();
  EXPECT_NE(text.find("Custom Key=kept"), std::string::npos);
  EXPECT_NE(text.find("[Elsewhere]\r\nX=1"), std::string::npos);
  EXPECT_NE(text.find("Hold Period=24"), std::string::npos);
}

// Loads share one parse of an unchanged file; each still sees today, a file
// that came, changed (also to text of the same length, at once) or went, a
// save of our own, and another Settings folder.
TEST_F(DefaultSettingsTest, RepeatedLoadsFollowTheFileAndToday) {
  // Each call makes a new object, so anything carried from one load to the next lies in what the
  // loads share, not in the object.
  auto load = [] { return TORUDefaultSettings::CreateDefaultSettingsObject(); };
  EXPECT_EQ(load()->HoldPeriod(), 120);
  EXPECT_EQ(load()->HoldPeriodStartDate(), EncodeDate(2024, 5, 17));
  FClock.Fixed()->Advance(2);
  EXPECT_EQ(load()->HoldPeriodStartDate(), EncodeDate(2024, 5, 19))
      << "no file: the start date is the day of the load";

  // The three texts have the same length and are written in quick succession, so file size or a
  // coarse time stamp would not tell them apart.
  for (const char* months : {"60", "48", "36"}) {
    WriteSettingsFile(std::string("[Main]\r\nHold Period=") + months + "\r\n");
    EXPECT_EQ(load()->HoldPeriod(), std::stoi(months)) << "file just written with " << months;
    // The file names no start date, so even a load that uses a shared parse must ask the clock
    // again.
    EXPECT_EQ(load()->HoldPeriodStartDate(), EncodeDate(2024, 5, 19));
  }

  auto s = load();
  s->SetHoldPeriod(84);
  s->SaveDefaultSettings();
  // The save changes the file behind the shared parse, and the next load must not return the 36
  // read before it.
  EXPECT_EQ(load()->HoldPeriod(), 84) << "after our own save";

  fs::remove(SettingsFile());
  // With the file gone the answer is the default 120, not the 84 last read.
  EXPECT_EQ(load()->HoldPeriod(), 120) << "file removed";

  TORUFolders::SetHomeDirectoryOverride(FRoot + "/other");
  fs::create_directories(FRoot + "/other/Settings");
  std::ofstream(FRoot + "/other/Settings/ORUDefaultSettings2020.ini", std::ios::binary)
      << "[Main]\r\nHold Period=12\r\n";
  // The file name is the same but the folder differs, so a shared parse must be tied to the full
  // path. TearDown puts the override back.
  EXPECT_EQ(load()->HoldPeriod(), 12) << "another Settings folder";
  EXPECT_EQ(load()->DefaultSettingsFileName(), FRoot + "/other/Settings/ORUDefaultSettings2020.ini");
}

TEST_F(DefaultSettingsTest, SaveFailsWithoutTheSettingsFolder) {
  // The fixture does not make the Settings folder, and loading leaves it absent, so the save below
  // has nowhere to write.
  auto s = TORUDefaultSettings::CreateDefaultSettingsObject();
  EXPECT_THROW(s->SaveDefaultSettings(), EInOutError);
  // The failed save leaves the loaded values in the object as they were.
  EXPECT_EQ(s->HoldPeriod(), 120);
}

}  // namespace
