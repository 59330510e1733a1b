/*
 * Values small portfolios built in memory by discounted cash flow, by the traditional method and
 * for an IRR, then checks what the scenarios hold. A run goes through the manager's cash flow, the
 * scenario builds a tree of records from it, and the holding stores the last value, so the tests
 * compare these places with one another. Capital expenditure adds a companion scenario with the
 * figures that leave it out. Valuing a holding again reuses its scenario but replaces the records,
 * so a record pointer taken earlier is then dead. An IRR needs a fixed order: cash flow, data
 * record, known figures, completion.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <typeinfo>
#include <variant>
#include <vector>

#include "model/costs/ORUAdvancedCost.h"
#include "model/costs/ORULoan.h"
#include "model/engine/ORUCashflow.h"
#include "model/results/ORUCFDataRecord.h"
#include "model/scenarios/ORUIRRScenario.h"
#include "model/scenarios/ORUScenario.h"
#include "model/scenarios/ORUScenarioManager.h"
#include "model/scenarios/ORUTradScenario.h"
#include "model/tree/ORUPropertyText.h"
#include "tests/model/scenarios/CompanionRecords.h"
#include "tests/model/scenarios/ScenarioFixture.h"

using namespace scenario_test;

namespace {

// One payment of the amount on 1 Sep 2007, capital expenditure of the estate itself.
TORUAdvancedCost* AddCapitalExpenditure(TORUEstate& iEstate, double iAmount) {
  auto* cost = dynamic_cast<TORUAdvancedCost*>(iEstate.AddFromDateCost());
  cost->InputAmount = iAmount;
  cost->SetCostStartDate(D(2007, 9, 1));
  cost->SetNumberOfPayments(1);
  cost->SetMonthsBetweenPayments(12);
  cost->CostRate = 0.1;
  // This is what gives the estate's scenario a companion; it is set outright, like the flag below,
  // so that no default decides it.
  cost->SetIsCapitalExpenditure(true);
  // Kept as one cost of the estate; a test that wants a copy on each unit turns this on
  // afterwards, before it values.
  cost->SetAppliedPerUnit(false);
  return cost;
}

TEST(Scenario, AnEstateRecordHoldsItsUnitsCostAndLoanAndACompanionWithoutCapitalExpenditure) {
  StandardPortfolio f;
  StandardPortfolio::AddStandardTenancy(*f.estate, "Unit 2");
  TORUAdvancedCost* cost = AddCapitalExpenditure(*f.estate, 20000);
  auto* loan = dynamic_cast<TORULoan*>(f.estate->AddALoan());
  ASSERT_NE(loan, nullptr);
  loan->SetPrincipal(50000);
  loan->SetAnnualInterestRate(0.05);

  // Values once the units, the cost and the loan are in the tree, because the records mirror the
  // tree as the run found it.
  TORUScenario* s = f.estate->GetDCFScenarioFromObjectsYields();
  ASSERT_NE(s, nullptr);
  TORUHoldingObjectCFDataRecord* estate = s->MainHoldingCFRecord();
  ASSERT_NE(estate, nullptr);
  EXPECT_EQ(estate->NumberOfTenancies(), 2);
  ASSERT_EQ(estate->NumberOfCosts(), 1);
  EXPECT_EQ(estate->Cost(0)->ORUObject(), cost);
  ASSERT_EQ(estate->NumberOfLoans(), 1);
  EXPECT_EQ(estate->Loan(0)->ORUObject(), loan);
  EXPECT_EQ(estate->Loan(0)->Parent(), estate);
  TORUScenario* companion = s->GetScenarioWithNoCapEx();
  ASSERT_NE(companion, nullptr);
  EXPECT_TRUE(companion->ScenarioInNoCapExMode);
  ASSERT_NE(companion->MainCFDataRecord(), nullptr);
  EXPECT_EQ(f.estate->LastDCFValueNoCapEx, companion->MainCFDataRecord()->DCFValueWithPurchaseCosts());
  EXPECT_GT(f.estate->LastDCFValueNoCapEx, f.estate->LastDCFValue) << "the cost left out is worth something";
  // The principal of 50,000 does not lower this value: a loan gets a record but is left out of the
  // property's figure.
  EXPECT_EQ(std::nearbyint(f.estate->LastDCFValueNoCapEx), 200000) << "two standard units and nothing else";
  // No report or screen reads the companion's units' or costs' records: it keeps the estate's and the loan's.
  const TORUHoldingObjectCFDataRecord* free = companion->MainHoldingCFRecord();
  ASSERT_NE(free, nullptr);
  EXPECT_EQ(free->NumberOfTenancies(), 0);
  EXPECT_EQ(free->NumberOfCosts(), 0);
  ASSERT_EQ(free->NumberOfLoans(), 1);
  EXPECT_EQ(free->Loan(0)->ORUObject(), loan);

  cost->SetIsCapitalExpenditure(false);
  // The pointers estate, companion and free are stale after this call, so the checks below fetch
  // from s again.
  ASSERT_EQ(f.estate->GetDCFScenarioFromObjectsYields(), s);
  EXPECT_EQ(s->GetScenarioWithNoCapEx(), nullptr) << "the earlier companion is freed";
  EXPECT_EQ(s->MainHoldingCFRecord()->NumberOfCosts(), 0) << "a revenue cost gets no record";
}

TEST(Scenario, ARecordOfAUnitsCopyOfAPerUnitCostNamesTheEstatesCost) {
  StandardPortfolio f;
  TORUTenancy* second = StandardPortfolio::AddStandardTenancy(*f.estate, "Unit 2");
  TORUAdvancedCost* cost = AddCapitalExpenditure(*f.estate, 5000);
  cost->SetAppliedPerUnit(true);
  TORUScenario* s = f.estate->GetDCFScenarioFromObjectsYields();
  ASSERT_NE(s, nullptr);
  // A standard unit has no children of its own, so a count of 0 shows that the copy of the cost
  // made for the run has been taken out again.
  EXPECT_EQ(f.tenancy->NumberOfChildren(), 0) << "the run's copies are gone";
  EXPECT_EQ(second->NumberOfChildren(), 0);
  TORUHoldingObjectCFDataRecord* estate = s->MainHoldingCFRecord();
  ASSERT_EQ(estate->NumberOfTenancies(), 2);
  EXPECT_EQ(estate->NumberOfCosts(), 0) << "a per-unit cost has no record of the estate's own";
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(estate->Tenancy(i)->NumberOfCosts(), 1) << i;
    EXPECT_EQ(estate->Tenancy(i)->Cost(0)->ORUObject(), cost) << i;
  }
}

TEST(Scenario, WithGroundRentAllocatedToUnitsAnEstatesGroundRentsGetNoRecord) {
  for (bool allocate : {false, true}) {
    StandardPortfolio f;
    TORUObject* head = f.estate->AddGroundRent();
    // Leaves the whole test, not just this round, where AddGroundRent yields nothing.
    if (!head) GTEST_SKIP() << "no ground-rent class registered";
    f.Global().SetAllocateGroundRentToUnits(allocate);
    TORUScenario* s = f.estate->GetDCFScenarioFromObjectsYields();
    ASSERT_NE(s, nullptr);
    // One ground rent was added, so 1 shows that it was recorded and 0 that the setting, made
    // before the run, kept it out.
    EXPECT_EQ(s->MainHoldingCFRecord()->NumberOfGroundRents(), allocate ? 0 : 1) << allocate;
  }
}

TEST(Scenario, TheAggregateIsTheExactSumOfItsEstatesAndListsTheirOwnRecords) {
  StandardPortfolio f;
  TORUEstate* second = f.portfolio->AddEstate();
  StandardPortfolio::AddStandardTenancy(*second, "Unit B");
  TORUScenario* a = f.estate->GetDCFScenarioFromObjectsYields();
  // Priced from a given figure so that the two estates differ; with equal values, counting one
  // estate twice would go unnoticed.
  TORUScenario* b = second->GetDCFScenarioFromDCFValue(107777);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  const double sum =
      a->MainCFDataRecord()->DCFValueWithPurchaseCosts() + b->MainCFDataRecord()->DCFValueWithPurchaseCosts();

  TORUScenario* aggregate = f.manager->ScenarioManager()->GetPortfolioAggregateDCFScenario(f.portfolio);
  ASSERT_NE(aggregate, nullptr);
  EXPECT_EQ(aggregate, f.portfolio->PersonalDCFScenario()) << "the portfolio's own scenario";
  EXPECT_EQ(f.portfolio->LastDCFValue, sum) << "the stored value is the exact sum";
  auto* main = dynamic_cast<TORUPortfolioCFDataRecord*>(aggregate->MainCFDataRecord());
  ASSERT_NE(main, nullptr);
  EXPECT_TRUE(main->IsAggregateScenario);
  ASSERT_EQ(main->NumberOfChildren(), 2);
  // The aggregate lists the estates' own record objects and not copies, so they have two holders;
  // this is why revaluing an estate, below, must empty the aggregate.
  EXPECT_EQ(main->Child(0), a->MainCFDataRecord());
  EXPECT_EQ(main->Child(1), b->MainCFDataRecord());
  EXPECT_EQ(main->DCFValueWithPurchaseCosts(), sum);
  EXPECT_EQ(f.estate->LastDCFScenario(), a) << "the estates keep their own scenarios";

  // Valuing an estate again frees the records the aggregate listed: the aggregate lets go of them first.
  f.estate->GetDCFScenarioFromObjectsYields();
  EXPECT_EQ(aggregate->MainCFDataRecord(), nullptr);
}

// As the regression suite's aggregate case: three estates valued three ways,
// then the portfolio as their sum after refreshing each the way it was asked for.
TEST(Scenario, ThePortfolioAggregateRefreshesItsPropertiesAndSumsThem) {
  for (TValType kind : {vtDCF, vtTrad}) {
    const bool dcf = kind == vtDCF;
    StandardPortfolio f;
    TORUEstate* second = f.portfolio->AddEstate();
    StandardPortfolio::AddStandardTenancy(*second, "Unit B");
    TORUEstate* third = f.portfolio->AddEstate();
    StandardPortfolio::AddStandardTenancy(*third, "Unit C");
    EXPECT_FALSE(dcf ? f.portfolio->CanDoAggregateDCFScenario() : f.portfolio->CanDoAggregateTradScenario());
    third->PrepareForValuation();
    double sum = 0;
    if (dcf) {
      f.estate->GetDCFScenarioFromObjectsYields();
      second->GetDCFScenarioFromDCFValue(107777);
      third->GetDCFScenarioFromInitYield(0.076);
      // Summed before the aggregate is asked for, because that values the estates again and
      // overwrites their last values.
      for (TORUEstate* e : {f.estate, second, third}) sum += e->LastDCFValue;
    } else {
      f.estate->GetTradScenarioFromObjectsYields();
      second->GetTradScenarioFromDCFValue(107777);
      third->GetTradScenarioFromInitYield(0.076);
      for (TORUEstate* e : {f.estate, second, third}) sum += e->LastTradValue;
      // The traditional half runs once estates have traditional trees of their own.
      if (!f.estate->LastTradScenario()->MainCFDataRecord()->TradValuationObject()) continue;
    }
    EXPECT_TRUE(dcf ? f.portfolio->CanDoAggregateDCFScenario() : f.portfolio->CanDoAggregateTradScenario());
    TORUScenario* aggregate =
        dcf ? f.portfolio->GetAggregateDCFScenario() : f.portfolio->GetAggregateTradScenario();
    ASSERT_NE(aggregate, nullptr) << kind;
    const double value = dcf ? f.portfolio->LastDCFValue : f.portfolio->LastTradValue;
    // Not exact as in the test above: the estates are valued afresh in between. Whole amounts are
    // compared, so a gap of 4 passes and one of 5 fails.
    EXPECT_LT(std::fabs(std::trunc(value) - std::trunc(sum)), 5)
        << kind << ": sum " << sum << ", aggregate " << value;
    // The portfolio takes the aggregate as if it had been typed in, to the last bit, and the next
    // two checks show that it remembers where the figure came from.
    EXPECT_EQ(dcf ? f.portfolio->UserEnteredDCFValue : f.portfolio->UserEnteredTradValue, value) << kind;
    EXPECT_TRUE(dcf ? f.portfolio->UseAggregateDCF : f.portfolio->UseAggregateTrad) << kind;
    EXPECT_EQ(dcf ? f.portfolio->AggregateDCFScenario : f.portfolio->AggregateTradScenario, aggregate)
        << kind;
    // The second estate is valued one way per round: it has a DCF scenario in the DCF round and
    // none in the traditional one.
    EXPECT_EQ(second->LastDCFScenario() == nullptr, !dcf) << kind << ": the estates keep their own scenarios";
  }
}

TEST(Scenario, ObjectsMergedFromAnotherFileLeaveThatFilesScenariosBehind) {
  StandardPortfolio ours;
  StandardPortfolio theirs;
  theirs.estate->GetDCFScenarioFromObjectsYields();
  theirs.portfolio->GetAggregateDCFScenario();
  TORUEstate* moved = theirs.estate;
  // release() gives up ownership, because the merge frees the manager; keeping it in theirs would
  // free it twice.
  ours.manager->MergePortfolioManagers(theirs.manager.release());  // frees their manager and its scenarios
  // The moved estate must drop its pointers to scenarios that went with the old manager, or the
  // next valuation would use freed memory.
  EXPECT_EQ(moved->LastDCFScenario(), nullptr);
  EXPECT_EQ(moved->PersonalDCFScenario(), nullptr);
  ASSERT_NE(moved->GetDCFScenarioFromObjectsYields(), nullptr) << "valued again with this file's scenarios";
  EXPECT_EQ(std::nearbyint(moved->LastDCFValue), 100000);
  // Just the valuation above: our own estate was not valued, and theirs brought no scenario along.
  EXPECT_EQ(ours.manager->ScenarioManager()->NumberOfDCFScenarios(), 1);
}

TEST(Scenario, ClosingTheFileAfterAnAggregateFreesEveryRecordOnce) {
  StandardPortfolio f;
  f.estate->GetTradScenarioFromObjectsYields();
  f.manager->ScenarioManager()->GetPortfolioAggregateTradScenario(f.portfolio);
  // The estate's record is reachable from the estate's scenario and from the aggregate. There is
  // nothing to expect here: a second free would show as a crash or in a memory checker.
  f.manager.reset();
}

// The standard estate bought for 100,000 and sold for 100,000: in the
// yearly IRR array the first year's rent comes with the price, so the IRR is
// 10,000 on 90,000 (by hand: 1/9). Each figure left open is solved back.
struct IRRCase {
  const char* name;
  // Two of the three are given in each case; the one that is false is solved.
  bool givePurch, giveSale, giveIRR;
};

TEST(Scenario, TheIRRScenarioSolvesTheFigureLeftOpen) {
  const double kIRR = 1.0 / 9;
  const IRRCase kCases[] = {
      {"IRR from both prices", true, true, false},
      {"purchase price from IRR and sale", false, true, true},
      {"sale price from IRR and purchase", true, false, true},
  };
  for (const IRRCase& c : kCases) {
    StandardPortfolio f;
    f.Global().SetIRRPurchaseCalcMethod(IRRPurchDCF);
    TORUIRRScenario* s = f.estate->GetPersonalIRRScenario();
    TORUCashflow& cf = *f.manager->Cashflow();
    cf.DoIRRCashflow(f.estate);
    s->CreateDataRecord(&cf, &cf);
    // Zero marks a figure as open. CompleteIRRValues fills it from the other two, and the prices
    // then stand in the first and last periods of the record.
    s->PurchPrice = c.givePurch ? 100000 : 0;
    s->SalePrice = c.giveSale ? 100000 : 0;
    s->IRRValue = c.giveIRR ? kIRR : 0;
    s->CompleteIRRValues();
    EXPECT_NEAR(s->PurchPrice, 100000, 1) << c.name;
    EXPECT_NEAR(s->SalePrice, 100000, 1) << c.name;
    EXPECT_NEAR(s->IRRValue, kIRR, 1e-7) << c.name;
    EXPECT_NEAR(s->PurchInit, 0.1, 1e-5) << c.name << ": 10,000 on 100,000";
    EXPECT_EQ(f.estate->PurchasePrice(), s->PurchPrice) << c.name << ": the holding takes the price";
    EXPECT_EQ(s->PurchPriceWithCostsForYieldCalcs(), s->PurchPrice) << c.name << ": no purchase costs";
    const TORUHoldingObjectCFDataRecord* record = s->MainHoldingCFRecord();
    ASSERT_NE(record, nullptr) << c.name;
    EXPECT_EQ(record->CFPeriodData(0)->PurchasePrice(), s->PurchPrice) << c.name;
    EXPECT_EQ(record->CFPeriodData(record->NumberOfCFPeriods() - 1)->SalePrice(), s->SalePrice) << c.name;
  }
}

TEST(Scenario, TheTraditionalScenarioValuesTheUnitByItsTree) {
  StandardPortfolio f;
  TORUTradScenario* s = f.tenancy->GetTradScenarioFromObjectsYields();
  ASSERT_NE(s, nullptr);
  ASSERT_NE(s->MainCFDataRecord(), nullptr);
  ASSERT_NE(s->MainCFDataRecord()->TradValuationObject(), nullptr);
  EXPECT_GT(f.tenancy->LastTradValue, 0);
  EXPECT_EQ(f.tenancy->LastTradValue, s->MainCFDataRecord()->GetTraditionalValueWithPurchaseCosts());
  EXPECT_EQ(f.tenancy->LastTradScenario(), s);
  const double value = f.tenancy->LastTradValue;
  // Values the unit backwards: the value just found goes in and the equivalent yield comes out.
  // This reuses the same scenario, so the value was copied out first.
  TORUTradScenario* again = f.tenancy->GetTradScenarioFromDCFValue(value);
  ASSERT_EQ(again, s);
  EXPECT_EQ(f.tenancy->LastTradValue, value);
  EXPECT_NEAR(f.tenancy->LastTradEqYieldValue, 0.1, 1e-4) << "the value at 10% gives 10% back";
}

// No figure given: the purchase side prices the estate at an equivalent
// yield of 0, nothing is sold, and the IRR follows from that price.
TEST(Scenario, AnIRRRunWithNoFigureGivenPricesThePurchaseAtAZeroYield) {
  StandardPortfolio f;
  f.Global().SetIRRPurchaseCalcMethod(IRRPurchDCF);
  TORUIRRScenario* s = f.estate->GetPersonalIRRScenario();
  TORUCashflow& cf = *f.manager->Cashflow();
  cf.DoIRRCashflow(f.estate);
  s->CreateDataRecord(&cf, &cf);
  s->CompleteIRRValues();
  EXPECT_EQ(s->PurchEq, 0);
  EXPECT_NEAR(s->PurchPrice, 100000, 1) << "ten years of 10,000 undiscounted";
  EXPECT_NEAR(s->PurchInit, 0.1, 1e-5);
  EXPECT_EQ(s->SalePrice, 0) << "nothing to solve the sale from";
  EXPECT_NEAR(s->IRRValue, 0, 1e-9) << "100,000 paid for 100,000 of rent and no sale returns nothing";
}

// Every published figure (doubles bit for bit) of every record and row of
// the tree, depth first, with each row's lines and summaries.
std::vector<std::string> RecordsAsText(const TORUCFDataRecord* iRoot) {
  std::vector<std::string> text;
  auto add = [&text](const TORUSaveableObject& iObject) {
    for (const TORUPropInfo& p : iObject.ClassInfo().Properties()) {
      const TORUPropValue v = p.Get(iObject);
      // Null for a value that is not a double; those go through PropertyValueToText. Doubles are
      // written as their 64 bits, since decimal text could round away a difference in the last
      // places.
      const auto* d = std::get_if<double>(&v);
      text.push_back(p.Name + "=" +
                     (d ? std::to_string(std::bit_cast<uint64_t>(*d)) : PropertyValueToText(p, v)));
    }
  };
  std::vector<const TORUCFDataRecord*> stack;
  // A null root gives an empty list, so two missing trees compare equal; callers check beforehand
  // that the scenarios themselves exist.
  if (iRoot) stack.push_back(iRoot);
  while (!stack.empty()) {
    const TORUCFDataRecord* record = stack.back();
    stack.pop_back();
    // Records of different classes do not compare equal this way, even if their figures do.
    text.push_back(record->ClassName());
    add(*record);
    for (int i = 0; i < record->NumberOfCFPeriods(); ++i) {
      const TORUCFPeriodData& row = *record->CFPeriodData(i);
      add(row);
      text.push_back(row.Commentary() + " / " + std::to_string(row.NumberOfDescriptions()) + " lines / " +
                     std::to_string(row.NumberOfRevenueAdjustments()) + " summaries");
    }
    // Pushed last to first, because the stack hands back the latest: with children A and B, B goes
    // on first and A with its subtree is read first.
    for (int i = record->NumberOfChildren(); i-- > 0;) stack.push_back(record->Child(i));
  }
  return text;
}

// A scenario built again takes its rows in the memory of the last build:
// what it then holds is what a first build of the same file holds, whether
// its tree stayed, grew or lost records.
TEST(Scenario, ABuildAgainHoldsWhatAFirstBuildOfTheSameFileHolds) {
  struct Change {
    const char* name;
    // For the rebuilt file this runs between two builds, for the other file before its single one.
    void (*apply)(StandardPortfolio&, TORUAdvancedCost&);
  };
  const Change kChanges[] = {
      {"nothing changed", [](StandardPortfolio&, TORUAdvancedCost&) {}},
      {"a unit added", [](StandardPortfolio& f,
                          TORUAdvancedCost&) { StandardPortfolio::AddStandardTenancy(*f.estate, "Unit 3"); }},
      {"the capital expenditure made a revenue cost",
       [](StandardPortfolio&, TORUAdvancedCost& c) { c.SetIsCapitalExpenditure(false); }},
  };
  // Shared by both files so that they start alike; returns the cost, which one of the changes
  // needs.
  auto setUp = [](StandardPortfolio& f) {
    StandardPortfolio::AddStandardTenancy(*f.estate, "Unit 2");
    return AddCapitalExpenditure(*f.estate, 20000);
  };
  for (const Change& change : kChanges) {
    SCOPED_TRACE(change.name);
    StandardPortfolio again;
    TORUAdvancedCost* cost = setUp(again);
    TORUScenario* s = again.estate->GetDCFScenarioFromObjectsYields();
    ASSERT_NE(s, nullptr);
    change.apply(again, *cost);
    // The same scenario, built a second time over its earlier rows; a leftover figure or line
    // would show in the comparison below.
    ASSERT_EQ(again.estate->GetDCFScenarioFromObjectsYields(), s);

    StandardPortfolio first;
    change.apply(first, *setUp(first));
    TORUScenario* fresh = first.estate->GetDCFScenarioFromObjectsYields();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(RecordsAsText(s->MainCFDataRecord()), RecordsAsText(fresh->MainCFDataRecord()));
    // Companions are compared by presence first: once the cost is a revenue cost neither file has
    // one, and the block below is skipped.
    ASSERT_EQ(s->GetScenarioWithNoCapEx() != nullptr, fresh->GetScenarioWithNoCapEx() != nullptr);
    if (fresh->GetScenarioWithNoCapEx()) {
      EXPECT_EQ(RecordsAsText(s->GetScenarioWithNoCapEx()->MainCFDataRecord()),
                RecordsAsText(fresh->GetScenarioWithNoCapEx()->MainCFDataRecord()));
      EXPECT_EQ(UnitAndCostRecords(*s->GetScenarioWithNoCapEx()), 0);
    }
  }
}

// An IRR scenario whose companion cannot tell how its rows were filled.
class TIRRScenarioFilledApart : public TORUIRRScenario {
 protected:
  // typeid of *this gives the run-time class, so this scenario names TIRRScenarioFilledApart as
  // the one that filled its rows. Its companion then works its figures out by itself, which the
  // next test uses as the yardstick.
  const std::type_info& RowsFilledAs() const override { return typeid(*this); }
};

// An IRR run's companion without capital expenditure takes the rows of the
// run's records whole: it holds what it holds when it works every figure out.
TEST(Scenario, AnIRRRunsCompanionHoldsWhatItWorksOutItself) {
  struct Case {
    const char* name;
    bool portfolio, loan, soldEarly;
  };
  const Case kCases[] = {
      {"the estate", false, false, false},
      {"the portfolio, its estate geared", true, true, false},
      {"the portfolio, its estate geared and sold early", true, true, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    StandardPortfolio f;
    StandardPortfolio::AddStandardTenancy(*f.estate, "Unit 2");
    AddCapitalExpenditure(*f.estate, 20000);
    if (c.loan) {
      auto* loan = dynamic_cast<TORULoan*>(f.estate->AddALoan());
      ASSERT_NE(loan, nullptr);
      loan->SetPrincipal(50000);
      loan->SetAnnualInterestRate(0.05);
    }
    if (c.soldEarly) {
      f.estate->SellPropertyEarly = true;
      f.estate->SetSaleDate(D(2009, 3, 1));
      f.estate->SalePrice = 150000;
    }
    TORUHoldingObject* holding = c.portfolio ? static_cast<TORUHoldingObject*>(f.portfolio) : f.estate;
    holding->SetPurchasePrice(180000);
    f.manager->SetValuationType(vtIRR);
    TORUCashflow& cf = f.Cashflow();
    TORUIRRScenario* s = holding->GetPersonalIRRScenario();
    cf.DoIRRCashflow(holding);
    s->CreateDataRecord(&cf, &cf);
    // A plain local, not one of the manager's scenarios, so s keeps its own records for the
    // comparison. Declared after f, it is destroyed before the objects its records name.
    TIRRScenarioFilledApart apart;
    // Run again so that the second build starts from a cash flow in the same state as the first,
    // in case the first build altered it.
    cf.DoIRRCashflow(holding);
    apart.CreateDataRecord(&cf, &cf);
    // The runs' own records must agree first; otherwise a difference between the companions would
    // say nothing about them.
    EXPECT_EQ(RecordsAsText(s->MainCFDataRecord()), RecordsAsText(apart.MainCFDataRecord()));
    ASSERT_NE(s->GetScenarioWithNoCapEx(), nullptr);
    ASSERT_NE(apart.GetScenarioWithNoCapEx(), nullptr);
    EXPECT_EQ(RecordsAsText(s->GetScenarioWithNoCapEx()->MainCFDataRecord()),
              RecordsAsText(apart.GetScenarioWithNoCapEx()->MainCFDataRecord()));
    EXPECT_EQ(UnitAndCostRecords(*s->GetScenarioWithNoCapEx()), 0);
  }
}

}  // namespace
