/*
 * Checks how a holding answers questions about the tree below it and how it hands work to its
 * valuation entry points. Most tests build a manager, portfolio and estate through FileFixture,
 * hang units, costs or a head lease on the estate, then compare rents, counts and ordered lookups
 * with figures worked out by hand. Others change the tree between queries, so an answer kept from
 * an earlier call would show up as a mismatch. RecordingEstate stands in where only the choice of
 * entry point matters, and Seen takes a snapshot of the descendant queries so that two moments can
 * be compared.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/costs/ORUAdvancedCost.h"
#include "model/holdings/ORUHoldingObject.h"
#include "model/settings/ORUBandedCosts.h"
#include "model/settings/ORUERV.h"
#include "model/settings/ORUHOValuationSettings.h"
#include "model/settings/ORUTenancyValuationSettings.h"
#include "model/settings/ORUValuationSettingsManager.h"
#include "platform/StringList.h"
#include "tests/model/holdings/FileFixture.h"

namespace {

using kestro_test::D;
using kestro_test::FileFixture;
using kestro_test::GiveHeadLease;
using kestro_test::LetUnit;

// An estate under a manager: a head lease of 10,000 and units let at 50,000 and 30,000.
struct LeaseholdEstate : FileFixture {
  // Initialisers run in declaration order after the FileFixture base is built, so manager is ready
  // here and estate is ready for the three members below. Moving estate beneath them would have
  // them dereference an unset pointer.
  TORUEstate* estate = manager->AddPortfolio()->AddEstate();
  TORUTenancy* first = LetUnit(*estate, D(2012, 1, 1), 50000);
  TORUTenancy* second = LetUnit(*estate, D(2013, 1, 1), 30000);
  kestro_test::FakeGroundRent* headLease = GiveHeadLease(*estate, D(2000, 1, 1), 10000);
};

// Records which entry point a repeated valuation ran, with its figure.
class RecordingEstate : public TORUEstate {
 public:
  // Built with a null parent, so the estate stands alone and needs no file fixture around it.
  RecordingEstate() : TORUEstate(nullptr) {}
  // One entry per call in call order, so both a wrong entry point and an extra call make the
  // comparison fail.
  std::vector<std::string> Calls;
  TORUScenario* GetDCFScenarioFromObjectsYields() override { return Record("DCF yields", 0); }
  TORUScenario* GetDCFScenarioFromDCFValue(double v, bool, double) override { return Record("DCF value", v); }
  TORUScenario* GetDCFScenarioFromInitYield(double v) override { return Record("DCF initial yield", v); }
  // Record returns a null TORUScenario pointer, which does not convert to the traditional scenario
  // type, so these overrides drop its result and return their own null.
  TORUTradScenario* GetTradScenarioFromObjectsYields() override {
    Record("Trad yields", 0);
    return nullptr;
  }
  TORUTradScenario* GetTradScenarioFromDCFValue(double v, bool, double) override {
    Record("Trad value", v);
    return nullptr;
  }
  TORUTradScenario* GetTradScenarioFromInitYield(double v) override {
    Record("Trad initial yield", v);
    return nullptr;
  }

 private:
  // The cast to a whole number drops the decimals that to_string would print for a double: 1000
  // becomes "DCF value 1000". A yield of 0.07 would be logged as 0, so the figures fed in need to
  // be whole numbers to be told apart.
  TORUScenario* Record(const std::string& name, double v) {
    Calls.push_back(name + " " + std::to_string(static_cast<long long>(v)));
    return nullptr;
  }
};

}  // namespace

TEST(HoldingObject, EmptyHoldingHasNothing) {
  FileFixture file;
  TORUEstate* estate = file.manager->AddPortfolio()->AddEstate();
  EXPECT_EQ(estate->GetTotalCurrentContractedRent(true), Currency());
  EXPECT_EQ(estate->GetTotalERV(), Currency());
  EXPECT_EQ(estate->GetTotalArea(), 0);
  EXPECT_EQ(estate->GetNumberOfTenancies(), 0);
  EXPECT_EQ(estate->GetNumberOfLoans(), 0);
  EXPECT_EQ(estate->GetNumberOfAllCosts(), 0);
  // With no children even index 0 is out of range, and the lookup answers null instead of failing.
  EXPECT_EQ(estate->GetTenancy(0), nullptr);
  EXPECT_EQ(estate->GetCostOwn(0), nullptr);
  EXPECT_EQ(estate->GetDCFEquivalentYieldStartingGuess(), 0);
  EXPECT_FALSE(estate->IsLeasehold());
  EXPECT_EQ(estate->GetGroundRentPA(), 0);
}

// The holding object's own example: ground rents come off only when asked.
TEST(HoldingObject, ContractedRentWithAndWithoutGroundRentDeducted) {
  LeaseholdEstate f;
  // The argument says whether ground rent comes off: 50,000 + 30,000 - 10,000 = 70,000 with true,
  // 80,000 with false.
  EXPECT_EQ(f.estate->GetTotalCurrentContractedRent(true), Currency(70000));
  EXPECT_EQ(f.estate->GetTotalCurrentContractedRent(false), Currency(80000));
  // The sign depends on the query: this total is negative, while GetGroundRentPA and the summary
  // record below give the same 10,000 as a positive amount.
  EXPECT_EQ(f.estate->GetTotalCurrentGroundRent(), Currency(-10000));
  EXPECT_EQ(f.estate->GetTotalCurrentContractedRentAsString(), "£70,000");
  EXPECT_TRUE(f.estate->IsLeasehold());
  EXPECT_EQ(f.estate->GetFirstGroundRent(), f.headLease);
  EXPECT_EQ(f.estate->GetGroundRentPA(), 10000);
  EXPECT_EQ(f.estate->GetNumberOfTenancies(), 2) << "ground rents are not tenancies here";
  EXPECT_EQ(f.estate->GetNumberOfGroundRents(), 1);

  // Ground rent is held as a positive figure in the record, so each total is gross less ground:
  // 80,000 - 10,000 = 70,000. Passing and contracted rents agree for these lettings.
  const THORentSummaryRec rec = f.estate->GetInitialRentSummaryRec();
  EXPECT_EQ(rec.ContractedGrossRent, 80000);
  EXPECT_EQ(rec.ContractedGroundRent, 10000);
  EXPECT_EQ(rec.ContractedTotal, 70000);
  EXPECT_EQ(rec.PassingGrossRent, 80000);
  EXPECT_EQ(rec.PassingGroundRent, 10000);
  EXPECT_EQ(rec.PassingTotal, 70000);

  // The portfolio and the manager add up what lies below them.
  EXPECT_EQ(f.manager->GetTotalCurrentContractedRent(true), Currency(70000));
  EXPECT_EQ(f.manager->GetInitialRentSummaryRec().ContractedTotal, 70000);
}

TEST(HoldingObject, DepthFirstQueriesFollowTheTree) {
  FileFixture file;
  TORUPortfolio* portfolio = file.manager->AddPortfolio();
  TORUEstate* a = portfolio->AddEstate();
  TORUEstate* b = portfolio->AddEstate();
  // Units are created in the order a1, b1, a2, so the lookups below can tell tree order (a1, a2,
  // b1) from creation order.
  TORUTenancy* a1 = a->AddBlankTenancy();
  TORUTenancy* b1 = b->AddBlankTenancy();
  TORUTenancy* a2 = a->AddBlankTenancy();
  b1->SetCurrentlyVacant(true);
  // The cost hangs on the unit and not on the estate, yet the estate's queries for its children's
  // costs and for all costs must both find it.
  TORUAdvancedCost* b1Cost = b1->AddAdvancedCost();
  ASSERT_EQ(file.manager->GetNumberOfTenancies(), 3);
  EXPECT_EQ(b->GetNumberOfChildrensCosts(), 1);
  EXPECT_EQ(b->GetCostAll(0), b1Cost);
  EXPECT_EQ(file.manager->GetTenancy(0), a1);
  EXPECT_EQ(file.manager->GetTenancy(1), a2) << "estate a's units come before estate b's";
  EXPECT_EQ(file.manager->GetTenancy(2), b1);
  // Valid indexes run from 0 to the count less one, so index 3 of three units gives null.
  EXPECT_EQ(file.manager->GetTenancy(3), nullptr);
  EXPECT_EQ(portfolio->NumberOfVacantUnits(), 1);

  // A change anywhere in the tree is seen by the next query.
  b->DestroyChild(b1, false);
  EXPECT_EQ(file.manager->GetNumberOfTenancies(), 2);
  EXPECT_EQ(file.manager->GetTenancy(2), nullptr);
  EXPECT_EQ(b->GetNumberOfChildrensCosts(), 0);
  EXPECT_EQ(b->GetCostAll(0), nullptr);
}

// What the descendant queries of a holding answer, in order.
struct TDescendantsSeen {
  // The lists hold plain pointers to objects owned by the tree, so a snapshot is only for
  // comparing while those objects are alive.
  std::vector<TORUObject*> All, Tenancies, TenancyKinds, GroundRents, Costs, ChildrensCosts, Loans;
  TORUTenancy* FirstGroundRent = nullptr;
  // Compares the lists element by element by address, so two snapshots are equal only if they name
  // the same objects in the same order.
  bool operator==(const TDescendantsSeen&) const = default;
};

// Walks every indexed query from 0 up to its own count, which ties each count to its lookup. A
// count that was too high would put nulls into the lists.
TDescendantsSeen Seen(const TORUEstate& AEstate) {
  TDescendantsSeen seen;
  TStringList all;
  AEstate.GetListOfAllChildren(all);
  for (int i = 0; i < all.Count(); ++i) seen.All.push_back(static_cast<TORUObject*>(all.Objects(i)));
  for (int i = 0; i < AEstate.GetNumberOfTenancies(); ++i) seen.Tenancies.push_back(AEstate.GetTenancy(i));
  // The begin and end come from separate calls, so AllTenancyKinds has to refer to the same
  // container both times for the range to be valid.
  seen.TenancyKinds.assign(AEstate.AllTenancyKinds().begin(), AEstate.AllTenancyKinds().end());
  for (int i = 0; i < AEstate.GetNumberOfGroundRents(); ++i)
    seen.GroundRents.push_back(AEstate.GetGroundRent(i));
  for (int i = 0; i < AEstate.GetNumberOfAllCosts(); ++i) seen.Costs.push_back(AEstate.GetCostAll(i));
  for (int i = 0; i < AEstate.GetNumberOfChildrensCosts(); ++i)
    seen.ChildrensCosts.push_back(AEstate.GetCostChildrens(i));
  for (int i = 0; i < AEstate.GetNumberOfLoans(); ++i) seen.Loans.push_back(AEstate.GetLoan(i));
  seen.FirstGroundRent = AEstate.GetFirstGroundRent();
  return seen;
}

TEST(HoldingObject, UnitsAddedOneByOneTakeTheirPlaceInEveryQuery) {
  FileFixture file;
  TORUPortfolio* portfolio = file.manager->AddPortfolio();
  TORUEstate* estate = portfolio->AddEstate();
  TORUEstate* elsewhere = portfolio->AddEstate();
  TORUTenancy* let = LetUnit(*estate, D(2012, 1, 1), 50000);
  TORUAdvancedCost* unitCost = let->AddAdvancedCost();
  TORUObject* estateCost = estate->AddAdvancedCost();
  ASSERT_NE(unitCost, nullptr);
  ASSERT_NE(estateCost, nullptr);
  struct TStep {
    const char* What;
    // -1 marks the step that places a unit before the head lease; other values are child indexes
    // handed to InsertBlankTenancy, where 999 is beyond the last child and must still add a unit.
    int InsertAt;  // -2: added after the last unit
  };
  const TStep steps[] = {{"added", -2},
                         {"added again", -2},
                         {"at the front", 0},
                         {"between units", 2},
                         {"past the end", 999},
                         {"added after those", -2},
                         {"before the head lease", -1},
                         {"added last of all", -2}};
  for (const TStep& step : steps) {
    SCOPED_TRACE(step.What);
    if (step.InsertAt == -1) {
      // After the first ground rent, once there is one: before it, between it and the units.
      if (!estate->GetFirstGroundRent()) GiveHeadLease(*estate, D(2000, 1, 1), 10000);
      // The new unit takes the index the ground rent holds now, which pushes the ground rent one
      // place back.
      estate->InsertBlankTenancy(estate->IndexOfChild(estate->GetFirstGroundRent()));
    } else {
      const int before = estate->GetNumberOfTenancies();  // the lists current, as an import finds them
      TORUTenancy* unit =
          step.InsertAt == -2 ? estate->AddBlankTenancy() : estate->InsertBlankTenancy(step.InsertAt);
      // The name follows the number of units and not the position: with three units present, the
      // one inserted at the front is still "Unit 4".
      EXPECT_EQ(unit->UnitAddressName, "Unit " + std::to_string(before + 1));
    }
    // This snapshot has to come before the change to the other estate, since it captures the
    // answers as they stand right after the insertion.
    const TDescendantsSeen kept = Seen(*estate);
    elsewhere->AddBlankTenancy();  // the lists of every holding made afresh
    TDescendantsSeen fresh = Seen(*estate);
    // The first ground rent is worked out again by walking the direct children, so the estate's
    // answer is compared with the tree itself and not with another answer of its own.
    fresh.FirstGroundRent = nullptr;
    for (int i = 0; i < estate->NumberOfChildren() && !fresh.FirstGroundRent; ++i)
      if (ORUIsGroundRent(estate->Child(i)))
        fresh.FirstGroundRent = static_cast<TORUTenancy*>(estate->Child(i));
    EXPECT_TRUE(kept == fresh);
  }
  // One let unit plus one from each of the eight steps; the head lease is not counted.
  EXPECT_EQ(estate->GetNumberOfTenancies(), 9);
  EXPECT_EQ(estate->GetTenancy(1), let) << "one unit went in front of it";
}

TEST(HoldingObject, AUnitAddedAfterAGroundRentLeavesItFirst) {
  // Outside a file a new unit does not ask for the ground rent itself.
  TORUEstate estate(nullptr);
  // Asking before there is a ground rent matters: the estate has then already answered null once,
  // and that answer must not survive the additions below.
  ASSERT_EQ(estate.GetFirstGroundRent(), nullptr);
  auto* groundRent = new kestro_test::FakeGroundRent();
  // The qualified name calls the base class version directly, so the estate's own AddChild plays
  // no part in adding the ground rent.
  estate.TORUObject::AddChild(groundRent, -1);
  estate.AddBlankTenancy();
  EXPECT_EQ(estate.GetFirstGroundRent(), groundRent);
  EXPECT_TRUE(estate.IsLeasehold());
}

TEST(HoldingObject, AddChildPlacesAfterTheLastOfItsClass) {
  FileFixture file;
  TORUEstate* estate = file.manager->AddPortfolio()->AddEstate();
  TORUTenancy* first = estate->AddBlankTenancy();
  auto* other = new TORUDataObject(estate);
  // Puts an object of another class behind the first tenancy, giving the order first, other.
  // Without it, placing after the last tenancy and placing at the end would look the same.
  estate->TORUObject::AddChild(other, -1);
  // Created without a parent, so the parent and parent ID checked at the end can only have been
  // set by AddChild.
  auto* second = new TORUTenancy(nullptr);
  EXPECT_TRUE(estate->AddChild(second));
  EXPECT_EQ(estate->IndexOfChild(first), 0);
  EXPECT_EQ(estate->IndexOfChild(second), 1) << "right after the first tenancy, not at the end";
  EXPECT_EQ(estate->IndexOfChild(other), 2);
  EXPECT_EQ(second->Parent(), estate);
  EXPECT_EQ(second->ParentID(), estate->ORUID());
}

TEST(HoldingObject, SettingsSetFallsBackToTheFirstSet) {
  FileFixture file;
  TORUEstate* estate = file.manager->AddPortfolio()->AddEstate();
  TORUHOValuationSettingsList* sets =
      file.manager->ValuationSettingsManager()->HoldingObjectValuationSettingsList();
  EXPECT_EQ(estate->HoldingObjectValSets(), sets->GetHOValSet(0)) << "empty id";
  estate->SetHOValuationSettingsID("no such set");
  // The look-up is repeated after each change of ID so that the estate resolves the new ID before
  // it is asked for its set.
  estate->LookUpHoldingObjectValSets();
  EXPECT_EQ(estate->HoldingObjectValSets(), sets->GetHOValSet(0)) << "stale id";
  estate->SetHOValuationSettingsID(estate->OwnValSet()->ORUID());
  estate->LookUpHoldingObjectValSets();
  EXPECT_EQ(estate->HoldingObjectValSets(), estate->OwnValSet());
}

TEST(HoldingObject, PrepareSetsUpTheStampDutyBands) {
  FileFixture file;
  TORUEstate* estate = file.manager->AddPortfolio()->AddEstate();
  EXPECT_EQ(estate->BandedCosts().NumberOfEntries(), 0);
  estate->PrepareForValuation();
  EXPECT_EQ(estate->BandedCosts().NumberOfEntries(), 0) << "sdtNone leaves the table alone";
  // The estate must point at its own set first, because the stamp duty type is changed on that set
  // and would otherwise not be the one the valuation reads.
  estate->SetHOValuationSettingsID(estate->OwnValSet()->ORUID());
  estate->OwnValSet()->SetStampDutyType(sdtEngCom2016);
  estate->PrepareForValuation();
  EXPECT_GT(estate->BandedCosts().NumberOfEntries(), 0);
}

TEST(HoldingObject, UpwardOnlyReviewsReachEveryUnit) {
  FileFixture file;
  TORUPortfolio* portfolio = file.manager->AddPortfolio();
  TORUTenancy* t = portfolio->AddEstate()->AddBlankTenancy();
  // Starts from false so that the true seen below must have come down from the manager through
  // portfolio and estate.
  t->UpwardOnlyRentReviews = false;
  file.manager->SetUpwardOnlyRentReviews(true);
  EXPECT_TRUE(t->UpwardOnlyRentReviews);
  EXPECT_TRUE(portfolio->UpwardOnlyRentReviews());
}

TEST(HoldingObject, PostLoadingCopiesTheLastValuesIntoTheUserEnteredOnes) {
  FileFixture file;
  TORUEstate* estate = file.manager->AddPortfolio()->AddEstate();
  // The four figures all differ, so a value copied into the wrong field would be noticed.
  estate->LastDCFValue = 1000000;
  estate->LastInitYieldValue = 0.07;
  estate->LastTradValue = 900000;
  estate->LastTradInitYieldValue = 0.08;
  estate->PostLoadingInitialisation();
  EXPECT_EQ(estate->UserEnteredDCFValue, 1000000);
  EXPECT_EQ(estate->UserEnteredDCFInitYield, 0.07);
  EXPECT_EQ(estate->UserEnteredTradValue, 900000);
  EXPECT_EQ(estate->UserEnteredTradInitYield, 0.08);
}

TEST(HoldingObject, DoLastCalculationRepeatsTheLastRunFromTheStoredFigures) {
  kestro_test::FileFixture file;
  struct Row {
    const char* name;
    TValType type;
    TTradOrDCFCalculationType how;
    std::vector<std::string> expected;
  };
  // The valuation type chooses between the DCF and traditional families, the calculation type
  // picks the entry point within it, and the expected text carries the stored figure passed along.
  // The yield rows expect 0 because that entry point takes no figure.
  const Row rows[] = {
      {"DCF from yields", vtDCF, dcfValueFromYield, {"DCF yields 0"}},
      {"DCF from value", vtDCF, dcfYieldFromValue, {"DCF value 1000"}},
      {"DCF from initial yield", vtDCF, dcfValueFromInitYield, {"DCF initial yield 7"}},
      {"traditional from yields", vtTrad, dcfValueFromYield, {"Trad yields 0"}},
      {"traditional from value", vtTrad, dcfYieldFromValue, {"Trad value 2000"}},
      {"traditional from initial yield", vtTrad, dcfValueFromInitYield, {"Trad initial yield 8"}},
      {"an IRR valuation is not repeated", vtIRR, dcfYieldFromValue, {}},
  };
  for (const Row& row : rows) {
    // A new estate for each row keeps Calls from carrying over entries of the row before.
    RecordingEstate estate;
    estate.SetValuationType(row.type);
    estate.SetTradOrDCFCalculationType(row.how);
    estate.LastDCFValue = 1000;
    estate.LastInitYieldValue = 7;
    estate.LastTradValue = 2000;
    estate.LastTradInitYieldValue = 8;
    estate.UserEnteredDCFValue = 5;  // the user-entered figures play no part
    estate.DoLastCalculation();
    EXPECT_EQ(estate.Calls, row.expected) << row.name;
  }
}

TEST(HoldingObject, DoLastCalculationRunsTheEntryPoint) {
  FileFixture file;
  TORUEstate* estate = file.manager->AddPortfolio()->AddEstate();
  estate->SetValuationType(vtDCF);
  // No calculation type is set here, and the run is expected to go from the yields and leave a
  // real scenario behind, which the recording estate cannot show.
  estate->DoLastCalculation();
  EXPECT_NE(estate->LastDCFScenario(), nullptr);
  EXPECT_EQ(estate->UserEnteredDCFCalculationType, dcfValueFromYield);
}

TEST(HoldingObject, SensitivityReadsTheSetsOfItsTenancies) {
  FileFixture file;
  TORUEstate* estate = file.manager->AddPortfolio()->AddEstate();
  TORUTenancy* a = estate->AddBlankTenancy();
  TORUTenancy* b = estate->AddBlankTenancy();
  TORUTenancyValuationSettings* set = a->TenValSets();
  // New units share one set by default, so a rate changed through unit a also applies to unit b.
  ASSERT_EQ(b->TenValSets(), set);
  set->SetDiscountRate(0.08);
  set->SetUseDualRates(false);
  set->SetHardcoreRate(0.07);

  std::vector<TORUTenancyValuationSettings*> sets;
  estate->GetListOfTenancyValSets(sets);
  EXPECT_EQ(sets.size(), 1u) << "one set used twice is listed once";
  // The second argument is the answer for when the units disagree. 0.5 is far from the rates in
  // use, so it is plain whether the shared rate or the fallback came back.
  EXPECT_EQ(estate->GetValueOfDCFSensitivityField(dcf_sen_DiscountRate, 0.5), 0.08) << "all units share it";
  EXPECT_EQ(estate->GetValueOfTradSensitivityField(trad_sen_HardcoreRate, 0.5), 0.07);
  EXPECT_EQ(estate->GetValueOfTradSensitivityField(trad_sen_AllRates, 0.5), 0.5)
      << "all rates always answer the increment";

  TORUTenancyValuationSettings* other =
      file.manager->ValuationSettingsManager()->TenancyValuationSettingsList()->AddNewTenValSet();
  other->SetDiscountRate(0.09);
  // The sets now hold 0.08 and 0.09, so there is no single rate to report.
  b->SetTenancyValuationSettingsID(other->ORUID());
  EXPECT_EQ(estate->GetValueOfDCFSensitivityField(dcf_sen_DiscountRate, 0.5), 0.5) << "the units differ";

  estate->PrepareForDCFSensitivity();
  // The increment takes the first set to -0.005 but the second only to 0.005, so one rate below
  // zero is enough to make the whole estate's sensitivity invalid. The invalid state holds until
  // the reset.
  estate->ChangeToDCFSensitivityValue(dcf_sen_DiscountRate, -0.085);
  EXPECT_FALSE(estate->IsDCFSensitivityValid()) << "0.08 - 0.085 is below zero";
  estate->ResetDCFSensitivityErrorChecking();
  EXPECT_TRUE(estate->IsDCFSensitivityValid());
}

TEST(HoldingObject, MovementSummaries) {
  FileFixture file;
  TORUEstate* estate = file.manager->AddPortfolio()->AddEstate();
  TORUTenancy* reviewed = LetUnit(*estate, D(2010, 1, 1), 100000);
  // Only this unit gets a purchase date, which decides whether GetMSDataAtDate counts it further
  // down.
  reviewed->PurchaseDate = D(2010, 1, 1);
  kestro_test::AddEvent<TORURentReviewEvent>(*reviewed->EventList(), D(2015, 1, 1), esCurrentDateAndRentSet,
                                             120000);
  TORUTenancy* newLetting = estate->AddBlankTenancy();
  kestro_test::AddEvent<TORULeaseStartEvent>(*newLetting->EventList(), D(2014, 9, 1), esCurrentProjected,
                                             30000);
  // Both the letting of September 2014 and the review of January 2015 fall inside this window, so
  // each summary has to pick out its own kind of event.
  const TDateTime from = D(2014, 6, 1), to = D(2015, 6, 1);

  TMovementSummaryDataArray old{}, data{};
  // Filled with a value no summary here would produce, so a write to the old-data array would
  // show.
  old.fill(7);
  estate->GetMSRentReviewData(old, data, from, to);
  EXPECT_EQ(data[msNumUnits], 1);
  EXPECT_EQ(data[msRent], 20000) << "the review's rent less the rent before it";
  EXPECT_EQ(old[msRent], 7) << "the old-data array is left alone";

  // The same array is reused without clearing. The rent going from 20,000 to 30,000 and the unit
  // count from 1 to 0 show that earlier figures are replaced, not added to.
  estate->GetMSLettingsData(data, from, to);
  EXPECT_EQ(data[msNumVacant], 1);
  EXPECT_EQ(data[msRent], 30000);
  EXPECT_EQ(data[msNumUnits], 0) << "lettings count nothing else";

  estate->GetMSDataAtDate(data, D(2015, 6, 1));
  EXPECT_EQ(data[msNumUnits], 1) << "only the unit with a purchase date";
  // The date lies after the review, so the reviewed rent of 120,000 counts and not the original
  // 100,000; the new letting's 30,000 stays out.
  EXPECT_EQ(data[msRent], 120000);
}
