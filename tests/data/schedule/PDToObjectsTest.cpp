// A portfolio into a property dataset and back, and the Varnel file of it.

#include <gtest/gtest.h>

#include "data/schedule/dmPropertyDatasetToObjects.h"
#include "data/schedule/dmVarnel.h"
#include "model/events/ORUEventList.h"
#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUPortfolio.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "model/holdings/ORUTenancy.h"
#include "tests/data/schedule/ScheduleFixture.h"

namespace {

// Holds the portfolio manager that BuildFile fills; it lives as long as the test, and so do the
// estates and tenancies taken from it by pointer or reference.
class PDToObjects : public ScheduleTest {
 protected:
  // Two estates of three and two units, a ground rent besides.
  void BuildFile() {
    TORUPortfolio* portfolio = manager.AddPortfolio();
    for (int units : {3, 2}) {
      TORUEstate* estate = portfolio->AddEstate();
      estate->EstateName = "Estate " + std::to_string(units);
      for (int j = 0; j < units; ++j) {
        TORUTenancy& t = *estate->AddBlankTenancy();
        t.UnitAddressName = "Unit " + std::to_string(j + 1);
        t.TenantName = "Tenant";
        t.SetLeaseStart(EncodeDate(2020, 1, 1));
        t.SetLeaseLengthInYears(15);
        // The half unit shows whether the fraction survives the conversion.
        t.SetCurrentRentPA(Currency::FromDouble(10000.5));
      }
      estate->AddGroundRent();
    }
    TORUTenancy* first = portfolio->GetEstate(0)->GetTenancy(0);
    // Four uplifts for a row that has places for three: 2026 to 2028 are expected, 2029 finds no
    // column.
    for (int year : {2026, 2027, 2028, 2029})
      first->EventList()->AddNewFixedUplift(EncodeDate(year, 1, 1), 500 * year);
  }
  TORUPortfolioManager manager;
};

TEST_F(PDToObjects, OneRowPerTenancyWithItsPlaceAndFirstThreeUplifts) {
  BuildFile();
  TdmdPDToObjects converter;
  converter.ConvertToDataset(manager, *pd);
  TDataSet& s = pd->cdSchedule;
  ASSERT_EQ(s.RecordCount(), 5) << "ground rents make no rows";
  // Index is the estate's position in the portfolio and UnitIndex the tenancy's position in its
  // estate, which starts again at 0 with the second estate.
  const int index[] = {0, 0, 0, 1, 1}, unit[] = {0, 1, 2, 0, 1};
  s.First();
  for (int r = 0; r < 5; ++r, s.Next()) {
    EXPECT_EQ(s.FieldByName("Index").AsInteger(), index[r]) << r;
    EXPECT_EQ(s.FieldByName("UnitIndex").AsInteger(), unit[r]) << r;
    EXPECT_TRUE(s.FieldByName("RentStart").IsNull()) << "an immediate rent start";
  }
  s.First();
  EXPECT_DOUBLE_EQ(s.FieldByName("CurrentRent").AsFloat(), 10000.5);
  // Dates are stored as day numbers, so the date can be compared as a float. The third uplift is
  // that of 2028, with an amount of 500 * 2028 = 1014000.
  EXPECT_EQ(s.FieldByName("Uplift3").AsFloat(), EncodeDate(2028, 1, 1));
  EXPECT_DOUBLE_EQ(s.FieldByName("UpliftAmount3").AsFloat(), 500 * 2028);
  s.Next();
  // Unused uplift columns stay null, not zero, so a missing uplift cannot be mistaken for one of
  // no amount.
  for (const char* f : {"Uplift1", "UpliftAmount1", "Uplift3", "UpliftAmount3"})
    EXPECT_TRUE(s.FieldByName(f).IsNull()) << f << " of a unit without uplifts";
}

struct TBackCase {
  const char* Name;
  TDateTime Today, LeaseEnd, ExpectedStart;
};

class LeaseStartBack : public PDToObjects, public ::testing::WithParamInterface<TBackCase> {};

// With no start given, the start becomes the latest anniversary of the day after the lease end
// that is not later than today. An end of 31 March 2026 points to 1 April: seen from 1 June 2025
// that is 1 April 2025, seen from 1 February 2025 it is 1 April 2024.
TEST_P(LeaseStartBack, FromTheLeaseEndAlone) {
  // Fixes today before the conversion, whose result depends on it.
  ClockGuard clock(GetParam().Today);
  AddRow([](TDataSet& d) {
    d.FieldByName("PropertyName").SetAsString("Quay");
    // The Vacant field is left unset: the word in the name is enough to make the tenancy vacant,
    // and the name is then dropped.
    d.FieldByName("TenantName").SetAsString("Now vacant (was Jones)");
    d.FieldByName("LeaseEnd").SetAsFloat(GetParam().LeaseEnd);
  });
  TdmdPDToObjects converter;
  auto back = converter.ConvertToPortfolio(*pd);
  // Refers into the portfolio that back holds, so back must stay in scope while t is used.
  TORUTenancy& t = *back->GetPortfolio(0)->GetEstate(0)->GetTenancy(0);
  EXPECT_EQ(t.LeaseStart(), GetParam().ExpectedStart);
  EXPECT_TRUE(t.CurrentlyVacant());
  EXPECT_EQ(t.TenantName, "");
}

// The third argument turns the case names into test names; googletest accepts only letters, digits
// and underscores there and needs them to be unique.
INSTANTIATE_TEST_SUITE_P(Cases, LeaseStartBack,
                         ::testing::Values(TBackCase{"EndedLease", EncodeDate(2025, 6, 1),
                                                     EncodeDate(2024, 9, 28), EncodeDate(2024, 9, 29)},
                                           TBackCase{"AprilPassed", EncodeDate(2025, 6, 1),
                                                     EncodeDate(2026, 3, 31), EncodeDate(2025, 4, 1)},
                                           TBackCase{"AprilToCome", EncodeDate(2025, 2, 1),
                                                     EncodeDate(2026, 3, 31), EncodeDate(2024, 4, 1)}),
                         [](const auto& AInfo) { return std::string(AInfo.param.Name); });

TEST_F(PDToObjects, VarnelFileOfAValuationFile) {
  BuildFile();
  const std::string file = folder_.Str() + "/valuation.orupf";
  TdmdPDToObjects::SaveAsVarnelFile(manager, "");  // nothing for no name
  TdmdPDToObjects::SaveAsVarnelFile(manager, file);
  TdmdVarnel varnel;
  ASSERT_TRUE(varnel.LoadData(file).Successful);
  // Five rows again, as in the direct conversion: the two ground rents are absent from the file's
  // schedule as well.
  EXPECT_EQ(varnel.PropertyDataset().cdSchedule.RecordCount(), 5);
}

}  // namespace
