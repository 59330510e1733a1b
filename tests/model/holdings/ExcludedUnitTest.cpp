// A unit whose lease ends before it starts (from a file on disk or an
// import) is left out of the valuation: its property's value and yields are
// those of the property without it, and the unit is named in the list of
// units not valued.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "model/holdings/ORUTenancy.h"
#include "model/settings/ORUERV.h"
#include "model/settings/ORUGlobalValuationSettings.h"
#include "model/tree/ORUObjectLoader.h"
#include "model/tree/ORUObjectSaver.h"
#include "platform/StringList.h"
#include "tests/model/holdings/FileFixture.h"

namespace {

using kestro_test::D;
using kestro_test::FileFixture;

enum class Route { AsBuilt, Reopened, ValuedBeforeItsEndMoved };

struct Figures {
  double value, initYield, eqYield, revYield;
};

Figures Valued(TORUEstate& AEstate, TValType AKind) {
  if (AKind == vtDCF) {
    AEstate.GetDCFScenarioFromObjectsYields();
    return {AEstate.LastDCFValue, AEstate.LastInitYieldValue, AEstate.LastEqYieldValue,
            AEstate.LastRevYieldValue};
  }
  AEstate.GetTradScenarioFromObjectsYields();
  return {AEstate.LastTradValue, AEstate.LastTradInitYieldValue, AEstate.LastTradEqYieldValue,
          AEstate.LastTradRevYieldValue};
}

TORUTenancy* AddUnit(TORUEstate& AEstate, const std::string& AName, TDateTime AStart, int AYears,
                     double ARent) {
  TORUTenancy* unit = AEstate.AddBlankTenancy();
  unit->UnitAddressName = AName;
  unit->ERV()->SetAmountUnweighted(Currency(ARent));
  unit->SetLeaseStart(AStart);
  unit->SetLeaseLengthInYears(AYears);
  unit->SetReviewPatternInYears(5);
  unit->SetCurrentRentPA(Currency(ARent));
  return unit;
}

// One property with a good unit; with ABadUnit a second one whose lease ends
// the year before it starts, reached by the route.
std::unique_ptr<TORUPortfolioManager> File(bool ABadUnit, Route ARoute, TValType AKind) {
  FileFixture f;
  TORUEstate* estate = f.manager->AddPortfolio()->AddEstate();
  estate->EstateName = "Kings Court";
  AddUnit(*estate, "Shop 1", D(2012, 3, 25), 15, 40000);
  if (ABadUnit) {
    TORUTenancy* bad = AddUnit(*estate, "Shop 2", D(2014, 6, 24), 10, 60000);
    if (ARoute == Route::ValuedBeforeItsEndMoved) Valued(*estate, AKind);
    bad->SetLeaseEnd(D(2013, 6, 23));
  }
  f.manager->SetValuationType(AKind);
  if (ARoute != Route::Reopened) return std::move(f.manager);
  TStringList lines;
  TORUObjectSaver::SaveObject(f.manager.get(), lines);
  return std::unique_ptr<TORUPortfolioManager>(
      dynamic_cast<TORUPortfolioManager*>(TORUObjectLoader::LoadObject(lines)));
}

TEST(ExcludedUnit, ThePropertyIsValuedAsWithoutIt) {
  for (Route route : {Route::AsBuilt, Route::Reopened, Route::ValuedBeforeItsEndMoved})
    for (TValType kind : {vtDCF, vtTrad}) {
      SCOPED_TRACE(std::string(kind == vtDCF ? "DCF" : "traditional") + ", route " +
                   std::to_string(static_cast<int>(route)));
      FileFixture f;
      std::unique_ptr<TORUPortfolioManager> alone = File(false, route, kind);
      std::unique_ptr<TORUPortfolioManager> both = File(true, route, kind);
      const Figures expected = Valued(*alone->GetEstate(0), kind);
      const Figures figures = Valued(*both->GetEstate(0), kind);
      ASSERT_GT(expected.value, 0);
      ASSERT_GT(expected.initYield, 0);
      EXPECT_NEAR(figures.value, expected.value, 0.005);
      EXPECT_NEAR(figures.initYield, expected.initYield, 1e-9);
      EXPECT_NEAR(figures.eqYield, expected.eqYield, 1e-9);
      EXPECT_NEAR(figures.revYield, expected.revYield, 1e-9);
      ASSERT_EQ(both->UnitsNotValuedList.Count(), 1);
      EXPECT_EQ(both->UnitsNotValuedList[0], "Shop 2 - Lease Start not before Lease End");
      EXPECT_EQ(alone->UnitsNotValuedList.Count(), 0);
    }
}

}  // namespace
