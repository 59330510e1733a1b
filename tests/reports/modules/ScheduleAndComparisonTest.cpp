/*
 * Checks the tenancy schedule and the portfolio comparison against holdings made by a generator,
 * so expected figures come from the model and not from stored output. The schedule tests value one
 * estate by DCF, then read the dataset rows or the finished HTML and hold them against what the
 * estate answers. The comparison tests save one generated portfolio to text and load it twice, so
 * the copies start equal and a difference row comes from what a test changes. Rows are flattened
 * to text in dataset order, which makes the expected lists sensitive to order.
 */
#include <gtest/gtest.h>

#include <functional>

#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUPortfolio.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "model/holdings/ORUTenancy.h"
#include "model/results/ORUCFDataRecord.h"
#include "model/scenarios/ORUScenario.h"
#include "model/settings/ORUGlobalValuationSettings.h"
#include "model/tree/ORUObjectLoader.h"
#include "model/tree/ORUObjectSaver.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"
#include "platform/dataset/Field.h"
#include "reports/comparison/dmObjectCompare.h"
#include "reports/framework/ReportCustomiser.h"
#include "reports/framework/dmrpHTMLReportManager.h"
#include "reports/modules/dmrpSchedule.h"
#include "tests/support/PortfolioGenerator.h"

namespace {

// "dd-mmm-yyyy £rent; " once or more.
bool IsUpliftList(const std::string& AText) {
  // Each pass takes the text up to the next "; ", so the last item needs its separator too:
  // "01-Jan-2026 £500; " passes, and the same text without the ending is refused.
  size_t at = 0;
  while (at < AText.size()) {
    const size_t end = AText.find("; ", at);
    if (end == std::string::npos) return false;
    const std::string item = AText.substr(at, end - at);
    const std::string date = item.substr(0, 11);
    // The length test stands first because the index and substr calls after it need 14 bytes: 11
    // for the date, one for the space and two for the pound sign in UTF-8.
    if (item.size() < 14 || date[2] != '-' || date[6] != '-' || item.substr(11, 3) != " \xC2\xA3")
      return false;
    // Digits and commas may follow the pound sign, so 1,250 passes and 1,250.50 does not.
    if (item.find_first_not_of("0123456789,", 14) != std::string::npos) return false;
    at = end + 2;
  }
  // Empty text skips the loop, and is refused here because a list needs at least one item.
  return !AText.empty();
}

// Holds a valued 20-unit estate for the schedule tests. Members are built in the order declared
// and destroyed in reverse, so World exists before Manager is filled and is still there when
// Manager is freed.
class Schedule : public ::testing::Test {
 protected:
  void SetUp() override {
    // Saved column choices would change which columns show, and the page test relies on the
    // defaults.
    TReportCustomiser::DeleteAllSettingsFiles();
    // The generator also fills Counts, which the tests use as the expected number of vacant units
    // and to make sure there are fixed uplifts to look at.
    Manager = kestro_test::GenerateEstate(20, &Counts);
    Estate = kestro_test::FirstEstate(*Manager);
    // A name made of markup characters, so that the page tests can tell escaped output from raw
    // output.
    Estate->GetTenancy(3)->TenantName = "<b>&\"";
    // A fatal failure in SetUp keeps the test body from running, so the tests can use the
    // valuation without checking it again.
    ASSERT_NE(Estate->GetDCFScenarioFromObjectsYields(), nullptr) << "the viewer values before it reports";
  }
  kestro_test::TGeneratedWorld World;
  kestro_test::TGeneratedPortfolio Counts;
  std::unique_ptr<TORUPortfolioManager> Manager;
  // Borrowed from Manager, so it must not be used after Manager is gone.
  TORUEstate* Estate = nullptr;
};

// The last argument of GetDataSetForSchedule decides whether the TOTAL row goes: false keeps it,
// giving one row more than there are tenancies, and true leaves the units alone.
TEST_F(Schedule, TotalsAreTheEstatesRentERVAndArea) {
  TClientDataSet rows;
  TScheduleReportDM::GetDataSetForSchedule(*Estate, rows, false);
  ASSERT_EQ(rows.RecordCount(), Estate->GetNumberOfTenancies() + 1);
  double erv = 0;
  // The loop stops with the cursor on the TOTAL row, and the reads below depend on that position.
  // Moving the cursor in between would compare a unit's figures with the totals.
  for (rows.First(); rows.FieldByName("UnitName").AsString() != "TOTAL:"; rows.Next())
    erv += rows.FieldByName("ERVpa").AsFloat();
  EXPECT_NEAR(rows.FieldByName("ERVpa").AsFloat(), erv, 1e-6) << "the TOTAL ERV is the column's sum";
  EXPECT_NEAR(rows.FieldByName("CurrentRent").AsFloat(),
              Estate->GetTotalCurrentContractedRent(false).ToDouble(), 0.01)
      << "the TOTAL rent is the estate's contracted rent";
  EXPECT_NEAR(rows.FieldByName("Area").AsFloat(), Estate->GetTotalArea(), 0.01);

  TClientDataSet units;
  TScheduleReportDM::GetDataSetForSchedule(*Estate, units, true);
  EXPECT_EQ(units.RecordCount(), Estate->GetNumberOfTenancies()) << "the TOTAL row deleted";
}

TEST_F(Schedule, VacantUnitsShowNoRentExcessOrUnexpiredTerm) {
  // Without a vacant unit the checks in the loop would be skipped and prove nothing.
  ASSERT_GT(Counts.VacantUnits, 0);
  TScheduleReportDM module;
  module.SetEstate(Estate);
  int vacant = 0;
  for (int i = 0; i < Estate->GetNumberOfTenancies(); ++i) {
    TORUTenancy& unit = *Estate->GetTenancy(i);
    // Moves the cursor of cdTenancySchedule to the row of this unit. The PKey check that follows
    // proves the move worked before other fields are read, as a stale row could otherwise pass for
    // the right one.
    module.MoveToTenancy(unit);
    auto& row = module.cdTenancySchedule;
    ASSERT_EQ(row.FieldByName("PKey").AsString(), unit.ORUID());
    if (!unit.CurrentlyVacant()) continue;
    ++vacant;
    EXPECT_EQ(row.FieldByName("Tenant").AsString(), "Vacant");
    EXPECT_EQ(row.FieldByName("IsVacant").AsString(), "T");
    // Null and not zero: a vacant unit has no rent to show, which differs from a rent of nothing.
    EXPECT_TRUE(row.FieldByName("CurrentRent").IsNull());
    EXPECT_TRUE(row.FieldByName("Excess").IsNull());
    EXPECT_TRUE(row.FieldByName("UnexpiredTerm").IsNull());
  }
  // Ties the units the model calls vacant to the number the generator says it made.
  EXPECT_EQ(vacant, Counts.VacantUnits);
}

TEST_F(Schedule, FixedUpliftsAreDatedRentsEachEndingInASemicolon) {
  ASSERT_GT(Counts.FixedUplifts, 0);
  TClientDataSet rows;
  TScheduleReportDM::GetDataSetForSchedule(*Estate, rows, true);
  int withUplifts = 0;
  for (rows.First(); !rows.Eof(); rows.Next()) {
    const std::string text = rows.FieldByName("FixedUplifts").AsString();
    // Units without fixed uplifts have empty text, which IsUpliftList would refuse, so they are
    // passed over and the rest counted.
    if (text.empty()) continue;
    ++withUplifts;
    EXPECT_TRUE(IsUpliftList(text)) << text;
  }
  EXPECT_GT(withUplifts, 0);
}

// The same report object makes the page twice, first per square foot and then per square metre.
// That psf is gone from the second page shows that nothing of the first is kept.
TEST_F(Schedule, PageTitlesFollowTheUnitOfAreaAndEscapeNames) {
  THTMLReportManagerDM reports;
  std::string html = reports.GetHTMLReport(Estate, ReportCode::TenancySchedule, false);
  // Searching backwards from position 0 can match only at the start, so this asks whether the page
  // begins with the heading.
  EXPECT_EQ(html.rfind("<h4>Tenancy Schedule</h4>", 0), 0u);
  EXPECT_NE(html.find(">Rent psf</th>"), std::string::npos);
  EXPECT_NE(html.find("&lt;b&gt;&amp;&quot;"), std::string::npos);
  EXPECT_EQ(html.find("<b>&\""), std::string::npos);
  EXPECT_EQ(html.find(">Notes</th>"), std::string::npos) << "hidden by default";
  // Compares two booleans, so the head lease heading must be there for a leasehold estate and
  // absent for any other.
  EXPECT_EQ(html.find("Head Lease (") != std::string::npos, Estate->IsLeasehold());
  // The unit of area is a setting of the portfolio, not of the estate. The page follows it without
  // the estate being valued again.
  Manager->GetPortfolio(0)->DimensionsAreMetric = true;
  html = reports.GetHTMLReport(Estate, ReportCode::TenancySchedule, false);
  EXPECT_NE(html.find(">Rent psm</th>"), std::string::npos);
  EXPECT_NE(html.find(">ERV psm</th>"), std::string::npos);
  EXPECT_EQ(html.find("psf"), std::string::npos);
}

TEST_F(Schedule, IncomeAnalysisShowsTheEstatesFiguresAndItsSchedule) {
  THTMLReportManagerDM reports;
  // Picks up the scenario left by the valuation in SetUp; no new valuation is run here.
  TORUScenario* scenario = Estate->LastDCFScenario();
  ASSERT_NE(scenario, nullptr);
  const std::string html =
      reports.GetHTMLReport(scenario->MainCFDataRecord(), ReportCode::IncomeAnalysis1, false);
  EXPECT_EQ(html.rfind("<h4>Income Analysis (Data)</h4>", 0), 0u);
  EXPECT_NE(html.find("Valuation Date: 25-Mar-2025"), std::string::npos);
  EXPECT_NE(html.find(" psf</TD>"), std::string::npos) << "average rent per square foot";
  EXPECT_NE(html.find(">TOTAL:</td>"), std::string::npos) << "the schedule keeps its TOTAL row";
  EXPECT_NE(html.find("&lt;b&gt;&amp;&quot;"), std::string::npos);
  EXPECT_EQ(html.find("<#"), std::string::npos);
}

TEST(ScheduleNoEstate, RaisesEstateIsNil) {
  TScheduleReportDM module;
  try {
    // The try block is used because the message is checked as well as the throw. FAIL returns from
    // the test and does not throw, so the handler below cannot catch it.
    module.SetEstate(nullptr);
    FAIL() << "no exception";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "Estate is nil");
  }
}

// Two versions of one file, read from the same text.
std::unique_ptr<TORUPortfolioManager> Load(const TStringList& ALines) {
  // The cast gives null when the text holds an object of another class, which the caller has to
  // check.
  return std::unique_ptr<TORUPortfolioManager>(
      dynamic_cast<TORUPortfolioManager*>(TORUObjectLoader::LoadObject(ALines)));
}

// Holds an older and a newer copy of one portfolio. P1 and P2 point into the two managers, so a
// test changes a copy through them and then asks for the differences.
class Comparison : public ::testing::Test {
 protected:
  void SetUp() override {
    auto generated = kestro_test::GeneratePortfolio(12);
    TStringList lines;
    // The text is saved once and read twice. Generating two portfolios instead could give them
    // different ids and names, and the comparison would then report differences no test had made.
    TORUObjectSaver::SaveObject(generated.get(), lines);
    Older = Load(lines);
    Newer = Load(lines);
    ASSERT_TRUE(Older && Newer);
    P1 = Older->GetPortfolio(0);
    P2 = Newer->GetPortfolio(0);
    ASSERT_EQ(P1->NumberOfProperties(), P2->NumberOfProperties());
  }
  // Runs the comparison with a fresh module, so an earlier call leaves no rows behind. P1 goes
  // first because the first portfolio supplies OldValue and the second NewValue. Each row becomes
  // "entity|attribute|old|new".
  std::vector<std::string> Differences() {
    TObjectCompareDM module;
    module.ComparePortfolios(*P1, *P2);
    std::vector<std::string> out;
    auto& c = module.cdComparisons;
    for (c.First(); !c.Eof(); c.Next())
      out.push_back(c.FieldByName("EntityName").AsString() + "|" + c.FieldByName("Attribute").AsString() +
                    "|" + c.FieldByName("OldValue").AsString() + "|" + c.FieldByName("NewValue").AsString());
    return out;
  }
  kestro_test::TGeneratedWorld World;
  std::unique_ptr<TORUPortfolioManager> Older, Newer;
  TORUPortfolio* P1 = nullptr;
  TORUPortfolio* P2 = nullptr;
};

TEST_F(Comparison, CopiesOfOneFileHaveNoDifferences) { EXPECT_EQ(Differences(), std::vector<std::string>{}); }

using TLines = std::vector<std::string>;

// One change and the rows it should give. Name becomes part of the test's name, so it must be
// unique and made of letters and digits; Source is printed when the case fails.
struct TChangeCase {
  const char* Name;
  const char* Source;
  // Changes the older and newer estate; answers the rows expected.
  std::function<TLines(TORUEstate&, TORUEstate&)> Change;
};

// Each case is a test of its own with its own SetUp, so the changes of one case do not reach the
// next.
class ComparisonChange : public Comparison, public ::testing::WithParamInterface<TChangeCase> {};

TEST_P(ComparisonChange, ReportsWhatTheTextsShow) {
  // The change has to run before the comparison, and it also returns the expected rows, since
  // these can hold names known only once the estate has been changed.
  const TLines expected = GetParam().Change(*P1->GetEstate(0), *P2->GetEstate(0));
  EXPECT_EQ(Differences(), expected) << GetParam().Source;
}

// Builds the same form as Differences(), so a change to the separator or the order must be made in
// both.
std::string Line(const std::string& AEntity, const std::string& AAttribute, const std::string& AOld,
                 const std::string& ANew) {
  return AEntity + "|" + AAttribute + "|" + AOld + "|" + ANew;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ComparisonChange,
    ::testing::Values(
        TChangeCase{"RatesEqualToFourDecimals", "0.065 and 0.0650001 both write 6.5000",
                    [](TORUEstate& a, TORUEstate& b) {
                      // As a percentage 0.0650001 is 6.50001, which rounds to 6.5000 at four
                      // decimals, so the texts agree although the numbers do not.
                      a.PercentageOwned = 0.065;
                      b.PercentageOwned = 0.0650001;
                      return TLines{};
                    }},
        TChangeCase{"RentsDifferInWholeUnits", "10000.4 writes 10000, 10000.6 writes 10001",
                    [](TORUEstate& a, TORUEstate& b) {
                      // A gap of only 0.2 is reported because the two amounts round to different
                      // whole numbers. It is the written text that is compared, not the size of
                      // the gap.
                      a.GetTenancy(0)->SetCurrentRentPA(Currency::FromDouble(10000.4));
                      b.GetTenancy(0)->SetCurrentRentPA(Currency::FromDouble(10000.6));
                      return TLines{Line(b.GetTenancy(0)->DisplayName(), "CurrentRentPA", "10000", "10001")};
                    }},
        TChangeCase{"StoredResultsAndTypeNeverShow", "names ending in Value, ValuationType",
                    [](TORUEstate&, TORUEstate& b) {
                      b.LastDCFValue = 123456;
                      // Switches to whichever type the estate does not have, so that there is a
                      // real change to be left out of the rows.
                      b.SetValuationType(b.ValuationType() == vtDCF ? vtIRR : vtDCF);
                      return TLines{};
                    }},
        TChangeCase{"RenamedUnitKeepingItsIdIsMatched", "the id matches first",
                    [](TORUEstate& a, TORUEstate& b) {
                      // Giving the newer unit the older one's id makes the match hold by id,
                      // whatever happens to the name next.
                      b.GetTenancy(1)->SetORUID(a.GetTenancy(1)->ORUID());
                      // The old name is kept before it is overwritten, while DisplayName is read
                      // after the rename, so the expected row carries the newer unit's name.
                      const std::string old = b.GetTenancy(1)->TenantName;
                      b.GetTenancy(1)->TenantName = "New Co";
                      return TLines{Line(b.GetTenancy(1)->DisplayName(), "TenantName", old, "New Co")};
                    }},
        TChangeCase{"UnitWithNewIdAndNameIsNotFound", "neither id nor name matches",
                    [](TORUEstate& a, TORUEstate& b) {
                      // The id, the tenant and the unit's address are all changed, leaving nothing
                      // to match on. The row is then filed under the estate, with the older unit's
                      // name as the old value and no new value.
                      b.GetTenancy(1)->SetORUID("45741000000ZZZZ");
                      b.GetTenancy(1)->TenantName = "New Co";
                      b.GetTenancy(1)->UnitAddressName = "Annexe";
                      return TLines{
                          Line(b.DisplayName(), "Unit not found", a.GetTenancy(1)->DisplayName(), "")};
                    }},
        TChangeCase{"MoreUnitsInTheNewerFileGiveTheCountOnly", "the units are then not compared",
                    [](TORUEstate& a, TORUEstate& b) {
                      // Taken from the older estate, which still has the starting number of units;
                      // the newer one is then one ahead.
                      const int before = a.GetNumberOfTenancies();
                      b.AddBlankTenancy();
                      return TLines{Line(b.ShortName(), "Unit Count", std::to_string(before),
                                         std::to_string(before + 1))};
                    }}),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

TEST_F(Comparison, APropertyMoreGivesOnlyTheCount) {
  auto bigger = kestro_test::GeneratePortfolio(60);  // its own ids: only the count shows
  ASSERT_NE(bigger->GetPortfolio(0)->NumberOfProperties(), P1->NumberOfProperties());
  TObjectCompareDM module;
  module.ComparePortfolios(*P1, *bigger->GetPortfolio(0));
  auto& rows = module.cdComparisons;
  ASSERT_GE(rows.RecordCount(), 1);
  // The count row is expected last, after any rows for valuation groups.
  rows.Last();
  EXPECT_EQ(rows.FieldByName("EntityName").AsString(), "Property count")
      << "the last row; no property compared";
  // Visits the rows before the last one. Record numbers start at 1, so with a single row 1 < 1 is
  // false and nothing is checked.
  for (rows.First(); rows.RecNo() < rows.RecordCount(); rows.Next())
    EXPECT_TRUE(StartsStr("Group: ", rows.FieldByName("EntityName").AsString()))
        << "the valuation groups come first: " << rows.FieldByName("EntityName").AsString();
}

}  // namespace
