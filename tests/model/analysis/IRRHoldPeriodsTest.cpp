// The IRR of a holding over a run of hold periods: each row is the IRR run
// that hold period gives on its own, the file's settings are never changed,
// and the holding is as it was once the sweep ends, however it ends.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "model/analysis/ORUIRRHoldPeriods.h"
#include "model/holdings/ORUEstate.h"
#include "model/scenarios/ORUIRRScenario.h"
#include "model/settings/ORUGlobalValuationSettings.h"
#include "model/tree/ORUClassInfo.h"
#include "platform/Exceptions.h"
#include "tests/model/scenarios/ScenarioFixture.h"

namespace {

using scenario_test::StandardPortfolio;

struct SweepFile : StandardPortfolio {
  SweepFile() {
    Global().SetIRRPurchaseCalcMethod(IRRPurchDCF);
    estate->SetPurchasePrice(90000);
    estate->SaleEqYield = 0.1;
    settings = Published(Global());
  }
  // The file and holding inputs the sweep must leave as it found them.
  void ExpectUntouched(const char* AWhen) {
    EXPECT_EQ(Global().HoldPeriod(), holdPeriod) << AWhen;
    EXPECT_EQ(Global().EndDate(), endDate) << AWhen;
    EXPECT_TRUE(Published(Global()) == settings) << AWhen << ": every setting of the file";
    EXPECT_EQ(estate->PurchasePrice(), 90000) << AWhen;
    EXPECT_EQ(estate->SaleEqYield, 0.1) << AWhen;
  }
  // Every published property of the object, by name.
  static std::vector<std::pair<std::string, TORUPropValue>> Published(const TORUSaveableObject& AObject) {
    std::vector<std::pair<std::string, TORUPropValue>> all;
    for (const TORUPropInfo& prop : AObject.ClassInfo().Properties())
      all.emplace_back(prop.Name, prop.Get(AObject));
    return all;
  }
  const int holdPeriod = Global().HoldPeriod();
  const TDateTime endDate = Global().EndDate();
  std::vector<std::pair<std::string, TORUPropValue>> settings;
};

}  // namespace

TEST(IRRHoldPeriods, EachRowIsThatHoldPeriodsOwnRun) {
  struct TAlone {
    double IRRUngeared, IRRGeared, SalePrice;
    TDateTime SaleDate;
  };
  std::vector<TAlone> alone;
  for (int months : {24, 48, 72}) {
    SweepFile file;
    file.Global().SetHoldPeriod(months);
    const TORUIRRScenario* s = file.estate->CompleteIRRValues();
    ASSERT_NE(s, nullptr) << months << " months";
    alone.push_back({s->IRRValueUngeared, s->IRRValue, s->SalePrice, file.Global().EndDate()});
  }
  SweepFile f;
  // Between the runs (where the optimiser lets the screen paint) the file reads as it was.
  const TORUIRRHoldPeriods sweep =
      GetIRRForHoldPeriods(*f.estate, 24, 72, 24, [&f](const TORUIRRAtHoldPeriod& ARow) {
        f.ExpectUntouched(("during the sweep, after " + std::to_string(ARow.HoldPeriod) + " months").c_str());
        EXPECT_EQ(f.estate->GlobalValuationSettings(), &f.Global())
            << "the file's objects read the file's settings";
        return true;
      });
  f.ExpectUntouched("after the sweep");
  ASSERT_FALSE(sweep.Failed);
  ASSERT_EQ(sweep.Rows.size(), alone.size()) << "24, 48 and 72 months";
  for (size_t i = 0; i < alone.size(); ++i) {
    const TORUIRRAtHoldPeriod& row = sweep.Rows[i];
    EXPECT_EQ(row.HoldPeriod, 24 * static_cast<int>(i + 1));
    EXPECT_EQ(row.IRRUngeared, alone[i].IRRUngeared) << row.HoldPeriod << " months";
    EXPECT_EQ(row.IRRGeared, alone[i].IRRGeared) << row.HoldPeriod << " months";
    EXPECT_EQ(row.SalePrice, alone[i].SalePrice) << row.HoldPeriod << " months";
    EXPECT_EQ(row.SaleDate, alone[i].SaleDate) << row.HoldPeriod << " months";
    EXPECT_EQ(row.PurchasePrice, 90000) << row.HoldPeriod << " months: every run starts from the price given";
  }
  EXPECT_NE(alone.front().IRRUngeared, alone.back().IRRUngeared) << "the hold period counts";
}

TEST(IRRHoldPeriods, StoppedOrRaisingTheFileIsPutBack) {
  SweepFile f;
  int calls = 0;
  const TORUIRRHoldPeriods stopped = GetIRRForHoldPeriods(
      *f.estate, 12, 120, 12, [&calls](const TORUIRRAtHoldPeriod&) { return ++calls < 2; });
  EXPECT_EQ(stopped.Rows.size(), 2u);
  f.ExpectUntouched("after a stop");
  EXPECT_THROW(
      GetIRRForHoldPeriods(*f.estate, 12, 120, 12,
                           [](const TORUIRRAtHoldPeriod&) -> bool { throw std::runtime_error("stop"); }),
      std::runtime_error);
  f.ExpectUntouched("after a raise");
  EXPECT_THROW(GetIRRForHoldPeriods(*f.estate, 12, 120, 0), Exception) << "interval 0";
  f.ExpectUntouched("after a refused interval");
}
