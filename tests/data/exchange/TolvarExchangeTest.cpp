// The Tolvar Brindex exchange files: the id and term formulas, the text form,
// reading the stored files, and writing a file and reading it back.

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "data/exchange/TolvarFormat.h"
#include "data/exchange/dmTolvarImport.h"
#include "model/costs/ORUAdvancedCost.h"
#include "model/events/ORUEventList.h"
#include "model/holdings/ORUAccommodation.h"
#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "model/holdings/ORUTenancy.h"
#include "model/settings/ORUERV.h"
#include "model/settings/ORUTenancyValuationSettings.h"
#include "model/settings/ORUValuationSettingsManager.h"
#include "platform/Clock.h"
#include "platform/FormatSettings.h"
#include "platform/SysUtils.h"
#include "platform/TextFile.h"
#include "platform/UserInteraction.h"

namespace {

// Tests the Tolvar exchange in both directions, from small formulas up to whole files. Table cases
// check the ids and the lease terms, and short texts check the section parser and the number and
// date helpers. The reading tests then load stored files and compare the estates, tenancies, costs
// and valuation groups that come out. The writing tests send a portfolio through TolvarFileText
// and back through ReadTolvarText. The writer gives UTF-8, so that text is turned into
// Windows-1252 before it is read again.
const std::string kFolder = std::string(KESTRO_FIXTURES) + "/data/tolvar/";

// Binary mode keeps the line ends and the Windows-1252 bytes as stored. A file that cannot be
// opened gives an empty string and no error.
std::string Bytes(const std::string& APath) {
  std::ifstream in(APath, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The caller owns the manager returned. The date is the one that most direct calls of
// ReadTolvarText below use as well.
std::unique_ptr<TORUPortfolioManager> Import(const std::string& AFile) {
  return TTolvarImportDM::ImportTolvarFile(kFolder + AFile, EncodeDate(2006, 9, 1), true);
}

struct TIDCase {
  const char* Name;
  // The sum behind the expected value, printed when the case fails.
  const char* Source;
  const char* ORUID;
  int Index;
  const char* Expected;
};

class TolvarIDs : public ::testing::TestWithParam<TIDCase> {};

TEST_P(TolvarIDs, ConvertORUToTolvarID) {
  const TIDCase& c = GetParam();
  EXPECT_EQ(TTolvarImportDM::ConvertORUToTolvarID(c.ORUID, c.Index), c.Expected) << c.Source;
}

// The digits in front of the letters lose 5500000000, are divided by ten until small enough,
// rounded, and the index is added. 45639500000 becomes 40139500000, then 401395000 after two
// divisions, and with index 3 gives 401395003. 2000000000 needs no division. An empty id counts as
// 0. In the last case -549999987.7 rounds to -549999988, and the index -1 makes it -549999989;
// cutting off the fraction would give -549999988.
INSTANTIATE_TEST_SUITE_P(
    Examples, TolvarIDs,
    ::testing::Values(TIDCase{"OfficeId", "worked example: 40139500000 / 100 + 3", "45639500000ABCD", 3,
                              "401395003"},
                      TIDCase{"EmptyId", "worked example: -5500000000 / 10 - 100", "", -100, "-550000100"},
                      TIDCase{"FitsAtOnce", "hand: 7500000000 - 5500000000 = 2000000000 fits",
                              "7500000000WXYZ", 1, "2000000001"},
                      TIDCase{"FractionRounds", "hand: (123 - 5.5e9) / 10 = -549999987.7, - 1", "123ABCD", -1,
                              "-549999989"}),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

struct TTermCase {
  const char* Name;
  const char* Source;
  TDateTime From, To;
  int Years, Months;
};

class TolvarTerms : public ::testing::TestWithParam<TTermCase> {};

TEST_P(TolvarTerms, YearsAndMonthsOfAStep) {
  const TTermCase& c = GetParam();
  const TTolvarTerm term = TolvarTermBetween(c.From, c.To);
  EXPECT_EQ(term.Years, c.Years) << c.Source;
  EXPECT_EQ(term.Months, c.Months) << c.Source;
}

INSTANTIATE_TEST_SUITE_P(
    Steps, TolvarTerms,
    ::testing::Values(TTermCase{"FiveYears", "1826 days: (1826 + 27) / 30.4375 = 60.9 months",
                                EncodeDate(2006, 9, 1), EncodeDate(2011, 9, 1), 5, 0},
                      TTermCase{"EighteenMonths", "546 days: 18.8 months", EncodeDate(2006, 9, 1),
                                EncodeDate(2008, 3, 1), 1, 6},
                      TTermCase{"RentFreeHalfYear", "184 days: 6.9 months", EncodeDate(2004, 3, 1),
                                EncodeDate(2004, 9, 1), 0, 6},
                      TTermCase{"DaysShortOfFiveYears", "1822 days: 60.75 months, five whole years",
                                EncodeDate(2006, 9, 1), EncodeDate(2011, 8, 28), 5, 0},
                      TTermCase{"NoStep", "no days", EncodeDate(2006, 9, 1), EncodeDate(2006, 9, 1), 0, 0}),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

TEST(TolvarText, CodedValuesMemosAndQuotes) {
  // The record of [X] runs over several lines: a line ends in a comma, a memo follows as the third
  // value, and "x" closes the record as the fourth.
  const std::string text =
      "[TVX FILE]\r\n[END_HEADER]\r\n[X_HEADER]\r\n\"A\",\"B\",\"C\",\"D\"\r\n[X]\r\n"
      "\"0\"!\"[NOTFOUND]\",\"3\"!\"Occupied and Let\",\r\n[MEMO]\r\nline "
      "\"\"one\"\"\r\n[ENDMEMO]\r\n\"x\"\r\n";
  const std::vector<TTolvarSection> sections = ParseTolvarSections(text);
  // Four sections are the two header marks, [X_HEADER] and [X]; the memo marks and the bracketed
  // text inside a value must not open sections of their own.
  ASSERT_EQ(sections.size(), 4u);
  const TTolvarSection& x = sections[3];
  // The coded value 0 with [NOTFOUND] leaves a quotation mark behind the digit, and
  // TolvarStrToFloat still has to read it as 0. Other coded values join code and text with a
  // colon. The lower-case "a" shows that field names ignore case.
  EXPECT_EQ(x.Value("a"), "0\"");
  EXPECT_EQ(TolvarStrToFloat(x.Value("A")), 0);
  EXPECT_EQ(x.Value("B"), "3:Occupied and Let");
  // Line ends inside a memo become single line feeds, the first and last included, and doubled
  // quotation marks become single ones.
  EXPECT_EQ(x.Value("C"), "\nline \"one\"\n");
  EXPECT_EQ(x.Value("D"), "x");
}

TEST(TolvarText, NumbersAndDatesIgnoreTheLocale) {
  // The guard comes before the changes so that the separators are put back for the tests that
  // follow.
  FormatSettingsGuard formats;
  // With these settings a conversion that followed the locale would write "1234,5000" and take the
  // point in "2.5" for a thousands mark.
  FormatSettings().DecimalSeparator = ',';
  FormatSettings().ThousandSeparator = '.';
  EXPECT_EQ(TolvarFixed(1234.5, 4), "1234.5000");
  EXPECT_DOUBLE_EQ(TolvarStrToFloat("2.5"), 2.5);
  EXPECT_DOUBLE_EQ(TolvarStrToFloat("(12.25)"), -12.25);
  EXPECT_EQ(TolvarDate(EncodeDate(2006, 9, 1)), "01/09/2006");
  EXPECT_EQ(TolvarStrToDate("01/09/2006"), EncodeDate(2006, 9, 1));
  // A day that does not exist gives 0 here and raises no error.
  EXPECT_EQ(TolvarStrToDate("31/02/2006"), 0);
  // A whole import runs while the separators are still swapped, so a locale-dependent step inside
  // it would spoil the rent percentage checked below.
  auto pm = Import("costs/TolvarCosts09.tvx");
  ASSERT_TRUE(pm);
  auto* cost = dynamic_cast<TORUAdvancedCost*>(pm->GetEstate(0)->GetCostAll(0));
  ASSERT_TRUE(cost);
  EXPECT_EQ(cost->CostFormulaType, cftRentPerc);
  EXPECT_DOUBLE_EQ(cost->InputRentPercentage, 0.025);
}

TEST(TolvarRead, RefusesWhatIsNotATolvarFileAndBuildsNothing) {
  // One module serves all four cases, so a refused file must leave it able to refuse the next one
  // properly.
  TTolvarImportDM module;
  module.TestMode = true;
  const std::string whole = Bytes(kFolder + "TolvarTest2.tvx");
  struct TCase {
    const char* Name;
    std::string Bytes;
    const char* Reason;
  };
  // The cuts differ in place: 200 bytes end inside the header, while five characters into "Boots
  // plc", counting its opening quotation mark, the text stops at "Boot with the quotation still
  // open.
  const TCase cases[] = {
      {"NotTolvar", "[OKF]\r\nsomething\r\n", "not a Tolvar Brindex file"},
      {"CutInTheHeader", whole.substr(0, 200), "cut short"},
      {"CutInARecord", whole.substr(0, whole.find("\"Boots plc\"") + 5), "cut short"},
      {"PropertiesNotANumber", StringReplace(whole, "NO_PROPERTIES=1", "NO_PROPERTIES=one"),
       "not a valid integer"},
  };
  for (const TCase& c : cases) {
    try {
      module.ReadTolvarText(c.Bytes, 0);
      ADD_FAILURE() << c.Name << ": no error";
    } catch (const std::exception& e) {
      const std::string message = e.what();
      // The common beginning and the particular reason are checked apart, so the wording between
      // them is free.
      EXPECT_EQ(message.rfind("Error reading Tolvar File: ", 0), 0u) << c.Name << ": " << message;
      EXPECT_NE(message.find(c.Reason), std::string::npos) << c.Name << ": " << message;
    }
  }
}

TEST(TolvarRead, RentHistoryOfTheStoredFile) {
  auto pm = Import("TolvarTest2.tvx");
  ASSERT_TRUE(pm);
  TORUEstate* estate = pm->GetEstate(0);
  ASSERT_EQ(estate->GetNumberOfTenancies(), 5);
  EXPECT_EQ(estate->EstateName, "Market Square Parade");
  EXPECT_EQ(pm->GetPortfolio(0)->PortfolioName, "Market Square 'Parade'");
  TORUTenancy* boots = estate->GetTenancy(0);
  // The current rent is a later one than the 230000 of the unit's first rent step.
  EXPECT_EQ(boots->CurrentRentPA().ToDouble(), 250000);
  EXPECT_EQ(boots->NumberOfBreakClauses(), 1);
  EXPECT_NE(boots->Notes().find("Tenant's \"\"break\"\" option"), std::string::npos) << boots->Notes();
  // metric zones: 120.5 m2 at 1100 a m2
  ASSERT_EQ(boots->AccomList()->NumberOfGFAccommodations(), 2);
  // Areas are held in square feet and rents per square foot: 120.5 m2 becomes about 1297.05, and
  // 1100 a m2 becomes about 102.19. One is multiplied and the other divided by the same factor, so
  // the zone is still worth 120.5 x 1100 = 132550.
  EXPECT_NEAR(boots->AccomList()->GFAccommodation(0)->Area(), 120.5 * 10.763910417, 1e-9);
  EXPECT_NEAR(boots->AccomList()->GFAccommodation(0)->ERVPerSqUnit(), 1100 / 10.763910417, 1e-9);
  EXPECT_NEAR(boots->AccommodationTotalArea(), (120.5 + 80.25) * 10.763910417, 1e-9);
  EXPECT_EQ(estate->GetTenancy(1)->TenantName, "Caf\xC3\xA9 Rouge Ltd");
  TORUTenancy* next = estate->GetTenancy(2);
  // This unit's rent begins on a date of its own, so the immediate start has to be off for that
  // date to count.
  EXPECT_FALSE(next->ImmediateRentStart);
  EXPECT_EQ(next->RentStart(), EncodeDate(2004, 9, 1));
  EXPECT_EQ(next->CurrentRentPA().ToDouble(), 120000);
  // an outstanding review keeps its assumed rent against the later steps
  EXPECT_EQ(estate->GetTenancy(3)->CurrentRentPA().ToDouble(), 88000);
  // two groups named alike: "Retail" and "Retail 1", both followed
  TORUTenancyValuationSettingsList* sets = pm->ValuationSettingsManager()->TenancyValuationSettingsList();
  EXPECT_EQ(boots->TenValSets()->Description(), "Retail");
  EXPECT_EQ(estate->GetTenancy(1)->TenValSets()->Description(), "Retail 1");
  // Rates are kept as fractions: 0.07 is 7 per cent. They are read from the second group, which
  // shows that the unit did not end up with the settings of the first.
  EXPECT_DOUBLE_EQ(estate->GetTenancy(1)->TenValSets()->HardcoreRate(), 0.07);
  EXPECT_DOUBLE_EQ(estate->GetTenancy(1)->TenValSets()->ExitCapRate(), 0.085);
  EXPECT_EQ(sets->NumberOfTenValSets(), 3);
}

TEST(TolvarRead, CostsBeforeTheFirstTenantBelongToTheProperty) {
  auto pm = Import("costs/TolvarCosts08.tvx");
  ASSERT_TRUE(pm);
  // Own costs are counted on the estate, apart from those of its tenancies.
  EXPECT_EQ(pm->GetEstate(0)->GetNumberOfOwnCosts(), 1);
}

TEST(TolvarRead, ARevenueCostKeepsItsTrigger) {
  auto pm = Import("costs/TolvarCosts04.tvx");
  ASSERT_TRUE(pm);
  auto* cost = dynamic_cast<TORUAdvancedCost*>(pm->GetEstate(0)->GetCostAll(0));
  // The cast gives null for another kind of cost, and the assertion stops the test before the
  // pointer is used.
  ASSERT_TRUE(cost);
  EXPECT_EQ(cost->AdvancedCostType(), actUnitLet);
  EXPECT_EQ(cost->FormulaForDisplay(), "-2500");
  // Preparing for a valuation must not rewrite the formula, hence the same check before and after.
  cost->PrepareForValuation();
  EXPECT_EQ(cost->FormulaForDisplay(), "-2500");
  EXPECT_EQ(cost->MonthsBetweenPayments(), 12);
}

TEST(TolvarRead, WithoutCostsNoCostAndNoManualSchedule) {
  TTolvarImportDM module;
  module.TestMode = true;
  const std::string bytes = Bytes(kFolder + "costs/TolvarCosts06.tvx");
  // The first read shows that the file does hold four costs; without it the zero below would prove
  // nothing.
  auto withCosts = module.ReadTolvarText(bytes, EncodeDate(2006, 9, 1));
  EXPECT_EQ(withCosts->GetNumberOfAllCosts(), 4);
  // The handler is static and so shared by every module. It replaces the whole filter with the
  // valuation part alone, which leaves costs out.
  TTolvarImportDM::OnGetFilter = [](TTolvarFilter& AFilter) {
    AFilter = TTolvarFilter{tvxValuation};
    return true;
  };
  UserInteractionGuard ui;
  // With test mode off the handler's filter takes effect, and the guard above catches whatever the
  // import would show.
  module.TestMode = false;
  auto without = module.ReadTolvarText(bytes, EncodeDate(2006, 9, 1));
  // Cleared again at once, since the handler would otherwise stay in place for later tests.
  TTolvarImportDM::OnGetFilter = nullptr;
  EXPECT_EQ(without->GetNumberOfAllCosts(), 0);
  EXPECT_EQ(without->GetNumberOfTenancies(), 1);
}

TEST(TolvarWrite, ReadsBackWhatItWrites) {
  ClockGuard clock(EncodeDate(2024, 6, 14));
  auto pm = Import("TolvarTest2.tvx");
  ASSERT_TRUE(pm);
  TORUEstate* estate = pm->GetEstate(0);
  // Quotation marks and commas are the characters that separate values in the file, so this name
  // fails to come back if they are not written properly.
  estate->GetTenancy(0)->TenantName = "The \"Corner\" Shop, Ltd";
  TTolvarImportDM writer;
  const std::string text = writer.TolvarFileText(*pm, Tolvar204);
  EXPECT_NE(text.find("VERSION=2.04.006\r\n"), std::string::npos);
  // A manager with a single estate is written at level 2 and without a [PORTFOLIO] section; the
  // test below, with two estates, expects level 1 and that section.
  EXPECT_NE(text.find("LEVEL=2\r\n"), std::string::npos);
  // The id is filled up with 20 spaces, which have to stand before the line end.
  EXPECT_NE(text.find("INSTALLATION_ID=1_1" + std::string(20, ' ') + "\r\n"), std::string::npos);
  EXPECT_EQ(text.find("[PORTFOLIO]"), std::string::npos);

  TTolvarImportDM reader;
  reader.TestMode = true;
  // The text has no byte order mark, so it is handed over in the encoding of the stored files.
  auto back = reader.ReadTolvarText(Utf8ToWindows1252(text), EncodeDate(2006, 9, 1));
  ASSERT_TRUE(back);
  TORUEstate* again = back->GetEstate(0);
  ASSERT_EQ(again->GetNumberOfTenancies(), 5);
  EXPECT_EQ(again->GetTenancy(0)->TenantName, "The \"Corner\" Shop, Ltd");
  for (int i = 0; i < 5; ++i) {
    TORUTenancy* a = estate->GetTenancy(i);
    TORUTenancy* b = again->GetTenancy(i);
    EXPECT_EQ(b->LeaseStart(), a->LeaseStart()) << i;
    EXPECT_EQ(b->LeaseEnd(), a->LeaseEnd()) << i;
    EXPECT_EQ(b->ERV()->Amount(), a->ERV()->Amount()) << i;
    if (i < 2) {
      // Makes sure that the comparison below does not merely set zero against zero for these
      // units.
      EXPECT_GT(a->AccommodationTotalArea(), 0) << i;  // the first two units have zones
    }
    // Areas go through a written number on the way, so a small difference is allowed, where dates
    // and ERV must be equal.
    EXPECT_NEAR(b->AccommodationTotalArea(), a->AccommodationTotalArea(), 0.01) << i;
  }
  EXPECT_EQ(again->GetTotalCurrentContractedRent(true), estate->GetTotalCurrentContractedRent(true));
}

TEST(TolvarWrite, IdsStayUniqueForObjectsMadeInTheSameSecond) {
  // The clock stands still while the objects are made, so creation time cannot tell them apart.
  ClockGuard clock(EncodeDate(2024, 6, 14));
  TORUPortfolioManager pm;
  TORUPortfolio* portfolio = pm.AddPortfolio();
  // The first estate stays empty and the second receives the 20 tenancies, so that two properties
  // are written.
  portfolio->AddEstate();
  TORUEstate* estate = portfolio->AddEstate();
  for (int i = 0; i < 20; ++i) estate->AddBlankTenancy();
  TTolvarImportDM writer;
  const std::string text = writer.TolvarFileText(pm, Tolvar204);
  EXPECT_NE(text.find("LEVEL=1\r\n"), std::string::npos);
  EXPECT_NE(text.find("[PORTFOLIO]"), std::string::npos);
  // properties, tenancies and the tenancies' own groups, all made in the same second
  std::vector<std::string> ids;
  for (const TTolvarSection& s : ParseTolvarSections(text)) {
    if (s.Name == "[PROPERTY]") ids.push_back(s.Value("PROP_ID"));
    if (s.Name == "[TENANT]") ids.push_back(s.Value("INTER_ID"));
    // Of the valuation groups, those labelled PRIVATE are counted, being the tenancies' own.
    if (s.Name == "[VALSET]" && s.Value("LABEL") == "PRIVATE") ids.push_back(s.Value("ID"));
  }
  // 2 properties, 20 tenancies and 20 private groups make 42. The count comes first because an
  // empty list would pass the uniqueness check.
  EXPECT_EQ(ids.size(), 42u);
  // A set drops repeated values, so equal sizes mean that no id occurs twice, across the three
  // kinds as well as within them.
  EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), ids.size());
  TTolvarImportDM reader;
  reader.TestMode = true;
  // Reading the file back shows that the ids also link up: both properties return, the empty one
  // included, with all 20 tenancies.
  auto back = reader.ReadTolvarText(Utf8ToWindows1252(text), 0);
  EXPECT_EQ(back->NumberOfProperties(), 2);
  EXPECT_EQ(back->GetNumberOfTenancies(), 20);
}

}  // namespace
