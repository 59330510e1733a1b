// Objects leave the tree while the file's scenarios live on: every scenario,
// record, traditional tree and the cash flow must stop naming them, and the
// objects that stay value exactly as before.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "model/costs/ORUAdvancedCost.h"
#include "model/engine/ORUCashflow.h"
#include "model/engine/ORUTraditionalValue.h"
#include "model/results/ORUCFDataRecord.h"
#include "model/scenarios/ORUIRRScenario.h"
#include "model/scenarios/ORUScenario.h"
#include "model/scenarios/ORUTradScenario.h"
#include "tests/model/scenarios/ScenarioFixture.h"

using namespace scenario_test;

namespace {

// Reads what a report or screen reads from every record of the scenario and
// of its companion without capital expenditure; counts the records.
int ReadEverything(const TORUScenario* iScenario) {
  // Null ends the recursion on the last line, so a caller may pass GetScenarioWithNoCapEx()
  // unchecked and gets 0 for a scenario that has no companion.
  if (!iScenario) return 0;
  int count = 0;
  // A std::function, not an auto lambda, because the body calls itself by name for the children;
  // count is captured by reference and so runs on through the whole tree.
  std::function<void(TORUCFDataRecord*)> read = [&](TORUCFDataRecord* r) {
    ++count;
    std::string name = r->DisplayName;
    // Following the record's object pointer is the point of the walk: a record still naming a
    // destroyed object would read freed memory here.
    if (r->ORUObject()) name += r->ORUObject()->DisplayName();
    double sum = r->DCFValueWithoutPurchaseCosts() + r->GetTraditionalValueWithoutPurchaseCosts();
    if (TORUTraditionalValueBase* node = r->TradValuationObject()) {
      sum += node->GetTotalValue();
      if (auto* unit = dynamic_cast<TORUTraditionalValueForTenancy*>(node)) name += unit->SummaryText();
    }
    // Adding the figures up lets one check cover them: a NaN in any of them makes the sum NaN. The
    // name is printed on failure.
    EXPECT_FALSE(std::isnan(sum)) << name;
    for (int i = 0; i < r->NumberOfChildren(); ++i) read(r->Child(i));
  };
  if (TORUCFDataRecord* main = iScenario->MainCFDataRecord()) read(main);
  return count + ReadEverything(iScenario->GetScenarioWithNoCapEx());
}

// One payment of 5,000 a year after the valuation date.
TORUAdvancedCost* RoofRepair(TORUAdvancedCost* ioCost) {
  ioCost->SetDescription("Roof");
  ioCost->InputAmount = 5000;
  ioCost->SetCostStartDate(D(2007, 9, 1));
  ioCost->SetNumberOfPayments(1);
  ioCost->SetMonthsBetweenPayments(12);
  ioCost->CostRate = 0.1;
  return ioCost;
}

// The standard portfolio with a second unit carrying a capital-expenditure
// cost, valued every way a file is: each of its scenarios is kept.
struct ValuedFile : StandardPortfolio {
  // Null once the unit is destroyed; ValueEverything takes that as the sign to leave the unit out.
  TORUTenancy* second = nullptr;
  // Not reset when the cost or its unit is destroyed, so it may not be read after either removal.
  TORUAdvancedCost* capEx = nullptr;
  // Borrowed pointers, appended to by each call of ValueEverything: eight while the second unit is
  // there, six without it. A later call adds its scenarios again, so one scenario may be listed
  // twice.
  std::vector<TORUScenario*> scenarios;

  ValuedFile() {
    second = AddStandardTenancy(*estate, "Unit 2");
    capEx = new TORUAdvancedCost(second);
    second->AddChild(capEx, -1);
    RoofRepair(capEx);
    ValueEverything();
  }

  // Called again after a removal, so it must touch nothing but what is still in the tree. The
  // estate and the portfolio are used without a check, hence RemovalCase::estateRemains.
  void ValueEverything() {
    scenarios.push_back(estate->GetDCFScenarioFromObjectsYields());
    scenarios.push_back(estate->GetTradScenarioFromObjectsYields());
    if (second) {
      scenarios.push_back(second->GetDCFScenarioFromObjectsYields());
      scenarios.push_back(second->GetTradScenarioFromObjectsYields());
    }
    scenarios.push_back(portfolio->GetDCFScenarioFromObjectsYields());
    scenarios.push_back(portfolio->GetAggregateDCFScenario());
    scenarios.push_back(portfolio->GetAggregateTradScenario());
    TORUIRRScenario* irr = estate->GetPersonalIRRScenario();
    TORUCashflow& cf = *manager->Cashflow();
    // The run comes first, since CreateDataRecord takes its results from the cash flow;
    // CompleteIRRValues comes last, with both prices in place, and works out the IRR from them.
    cf.DoIRRCashflow(estate);
    irr->CreateDataRecord(&cf, &cf);
    irr->PurchPrice = 100000;
    irr->SalePrice = 100000;
    irr->CompleteIRRValues();
    scenarios.push_back(irr);
    for (TORUScenario* s : scenarios) EXPECT_NE(s, nullptr);
    EXPECT_NE(estate->GetCFDataRecordForReport(vpTWELVEMONTHLY, vtDCF), nullptr);
  }

  void ReadAllScenarios() {
    for (TORUScenario* s : scenarios) ReadEverything(s);
  }
};

double EstateDCF(TORUEstate* iEstate) {
  TORUScenario* s = iEstate->GetDCFScenarioFromObjectsYields();
  // A missing scenario or record gives NaN, which equals nothing, itself included, so a failed
  // valuation cannot pass an EXPECT_EQ against another failed one.
  return s && s->MainCFDataRecord() ? s->MainCFDataRecord()->DCFValueWithoutPurchaseCosts() : std::nan("");
}

double EstateTrad(TORUEstate* iEstate) {
  TORUTradScenario* s = iEstate->GetTradScenarioFromObjectsYields();
  return s && s->MainCFDataRecord() ? s->MainCFDataRecord()->GetTraditionalValueWithoutPurchaseCosts()
                                    : std::nan("");
}

struct RemovalCase {
  const char* name;
  std::function<void(ValuedFile&)> remove;
  // False where the removal takes the estate with it, directly or under its portfolio; f.estate is
  // then dangling and the second valuation is skipped.
  bool estateRemains;
};

TEST(Lifetimes, ScenariosNeverNameAnObjectThatLeftTheTree) {
  const RemovalCase kCases[] = {
      {"the unit with the cost",
       [](ValuedFile& f) {
         EXPECT_TRUE(f.estate->DestroyChild(f.second, false));
         f.second = nullptr;
       },
       true},
      {"the cost", [](ValuedFile& f) { EXPECT_TRUE(f.second->DestroyChild(f.capEx, false)); }, true},
      {"the estate", [](ValuedFile& f) { EXPECT_TRUE(f.manager->DeleteEstate(f.estate)); }, false},
      {"the portfolio", [](ValuedFile& f) { EXPECT_TRUE(f.manager->DestroyChild(f.portfolio, false)); },
       false},
  };
  for (const RemovalCase& c : kCases) {
    SCOPED_TRACE(c.name);
    ValuedFile f;
    f.ReadAllScenarios();
    c.remove(f);
    EXPECT_EQ(f.manager->Cashflow()->MainObject(), nullptr) << "the cash flow forgets the run's objects";
    for (const TORUScenario* s : f.scenarios) {
      const TORUScenario* companion = s->GetScenarioWithNoCapEx();
      if (!s->MainCFDataRecord() && companion) {
        EXPECT_EQ(companion->MainCFDataRecord(), nullptr) << "the companion goes with its owner's records";
      }
    }
    // A scenario that lost its records now counts as empty; one that kept them must be readable
    // without reaching the object that left.
    f.ReadAllScenarios();
    if (c.estateRemains) {
      f.ValueEverything();
      f.ReadAllScenarios();
    }
    f.manager.reset();
  }
}

TEST(Lifetimes, TheUnitLeftBehindValuesAsTheStandardPortfolio) {
  // The regression suite's standard portfolio values at 100,000 by DCF.
  StandardPortfolio fresh;
  const double dcf = EstateDCF(fresh.estate);
  const double trad = EstateTrad(fresh.estate);
  EXPECT_EQ(std::nearbyint(dcf), 100000);
  ValuedFile f;
  EXPECT_TRUE(f.estate->DestroyChild(f.second, false));
  // Compared exactly, not by rounding: the second unit and its cost were valued with the estate
  // before, and must leave no trace even in the last bit.
  EXPECT_EQ(EstateDCF(f.estate), dcf);
  EXPECT_EQ(EstateTrad(f.estate), trad);
}

TEST(Lifetimes, AnEstateAddedAfterTheDeletedOneValuesAsBefore) {
  // The regression suite's set-up deletes the previous estate and values again.
  StandardPortfolio f;
  const double before = EstateDCF(f.estate);
  TORUScenario* old = f.estate->PersonalDCFScenario();
  ASSERT_TRUE(f.manager->DeleteEstate(f.estate));
  EXPECT_EQ(old->MainCFDataRecord(), nullptr) << "the records of the deleted estate are freed";
  EXPECT_EQ(old->MainObject(), nullptr);
  f.estate = f.portfolio->AddEstate();
  StandardPortfolio::SetCosts(*f.estate, 0, 0, sdtNone);
  f.tenancy = StandardPortfolio::AddStandardTenancy(*f.estate, "Unit 1");
  EXPECT_EQ(std::nearbyint(before), 100000);
  EXPECT_EQ(EstateDCF(f.estate), before);
}

TEST(Lifetimes, ScenariosOfOtherObjectsKeepTheirRecords) {
  StandardPortfolio f;
  TORUEstate* other = f.portfolio->AddEstate();
  StandardPortfolio::SetCosts(*other, 0, 0, sdtNone);
  StandardPortfolio::AddStandardTenancy(*other, "Unit 9");
  TORUScenario* kept = other->GetDCFScenarioFromObjectsYields();
  TORUScenario* gone = f.estate->GetDCFScenarioFromObjectsYields();
  ASSERT_TRUE(f.manager->DeleteEstate(f.estate));
  EXPECT_EQ(gone->MainCFDataRecord(), nullptr);
  ASSERT_NE(kept->MainCFDataRecord(), nullptr);
  EXPECT_EQ(std::nearbyint(kept->MainCFDataRecord()->DCFValueWithoutPurchaseCosts()), 100000);
  EXPECT_EQ(ReadEverything(kept), 2) << "the estate and its unit";
}

TEST(Lifetimes, RecordsOfAPerUnitCostNameTheEstatesCostNotTheRunsCopies) {
  // Each unit values its own copy of the cost during the run; the copies go
  // when the run ends, the records stay.
  StandardPortfolio f;
  TORUTenancy* second = StandardPortfolio::AddStandardTenancy(*f.estate, "Unit 2");
  auto* cost = dynamic_cast<TORUAdvancedCost*>(f.estate->AddAdvancedCost());
  ASSERT_NE(cost, nullptr);
  RoofRepair(cost)->SetAppliedPerUnit(true);
  // Both valuations finish before the loop body starts, so the DCF records are read after the
  // traditional run has made and dropped its own copies. The casts give the list one element type.
  for (TORUScenario* s : {static_cast<TORUScenario*>(f.estate->GetDCFScenarioFromObjectsYields()),
                          static_cast<TORUScenario*>(f.estate->GetTradScenarioFromObjectsYields())}) {
    ASSERT_NE(s, nullptr);
    // One estate, two units and two shares of the cost make 5. ReadEverything also counts the
    // companion, so its one record stands on the right as well: 6 = 5 + 1.
    EXPECT_EQ(ReadEverything(s), 5 + ReadEverything(s->GetScenarioWithNoCapEx()))
        << "the estate, its units and each unit's share of the cost";
    EXPECT_EQ(ReadEverything(s->GetScenarioWithNoCapEx()), 1) << "the companion keeps the estate's record";
    for (TORUTenancy* unit : {f.tenancy, second}) {
      TORUCFDataRecord* record = s->GetCFDataRecordForObject(unit);
      ASSERT_NE(record, nullptr);
      ASSERT_EQ(record->NumberOfChildren(), 1);
      EXPECT_EQ(record->Child(0)->ORUObject(), cost);
    }
  }
  // Destroying the estate's cost frees both record trees whole, though the estate and its units
  // are still there, since records in them name the cost.
  EXPECT_TRUE(f.estate->DestroyChild(cost, false));
  EXPECT_EQ(f.estate->PersonalDCFScenario()->MainCFDataRecord(), nullptr);
  EXPECT_EQ(f.estate->PersonalTradScenario()->MainCFDataRecord(), nullptr);
}

}  // namespace
