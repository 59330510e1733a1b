// A run keeps what BeginValuation prepared for the cash-flow set-up and the
// costs' payment streams: the trees it builds must be those of a run that
// prepares every object afresh, and every edit made between runs must reach
// the next run.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "model/costs/ORUAdvancedCost.h"
#include "model/costs/ORULoan.h"
#include "model/engine/ORUBaseCashflowPeriod.h"
#include "model/engine/ORUCashflow.h"
#include "model/engine/ORUCashflowPeriod.h"
#include "model/events/ORUTenancyPaymentDates.h"
#include "model/eval/orusetofdates.h"
#include "model/events/ORUEvent.h"
#include "model/events/ORUEventList.h"
#include "model/events/ORUIncomeChanges.h"
#include "model/holdings/ORUErrorList.h"
#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUPortfolio.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "model/holdings/ORUTenancy.h"
#include "model/settings/ORUGlobalValuationSettings.h"
#include "model/tree/ORUClassInfo.h"
#include "model/tree/ORUObjectCopier.h"
#include "model/tree/ORUObjectLoader.h"
#include "model/tree/ORUObjectSaver.h"
#include "model/tree/ORUPropertyText.h"
#include "platform/Clock.h"
#include "platform/FormatSettings.h"
#include "platform/Random.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"
#include "platform/UserInteraction.h"
#include "tests/support/PortfolioGenerator.h"

namespace {

using kestro_test::GeneratedValuationDate;

using Fixed = kestro_test::TGeneratedWorld;

using kestro_test::PathOf;
using Node = kestro_test::TPeriodNode;

struct TRunFigures {
  std::vector<Node> Nodes;
  double Value = 0;
};

// One run of the object; with iAfresh every object is prepared again for the
// set-up (a change of the early-sale switch, put back at once, asks for it).
TRunFigures RunOf(TORUCashFlowObject& iObject, TORUCashflow& iCashflow, bool iAfresh) {
  iObject.BeginValuation();
  if (iAfresh) {
    iObject.SetIgnoreEarlySales(!iObject.IgnoreEarlySales());
    iObject.SetIgnoreEarlySales(!iObject.IgnoreEarlySales());
  }
  iCashflow.DoDCFFromObjectsYields(&iObject);
  TRunFigures run{kestro_test::FlattenPeriodTrees(iCashflow),
                  iCashflow.GetDCFValueForRateForObjectWithoutPurchaseCosts(0.08, &iObject)};
  iObject.EndValuation();
  return run;
}

void ExpectSameRun(const TRunFigures& iKept, const TRunFigures& iAfresh, const std::string& iWhat) {
  ASSERT_EQ(iKept.Nodes.size(), iAfresh.Nodes.size()) << iWhat;
  // The first leaf that differs names the object whose flows differ.
  size_t leaf = 0;
  while (leaf < iKept.Nodes.size() &&
         (iKept.Nodes[leaf] == iAfresh.Nodes[leaf] || iKept.Nodes[leaf].Children != 0))
    ++leaf;
  EXPECT_EQ(leaf, iKept.Nodes.size()) << iWhat << ": first leaf that differs is node " << leaf << " ("
                                      << (leaf < iKept.Nodes.size() ? iKept.Nodes[leaf].Object : "") << ")";
  EXPECT_TRUE(iKept.Nodes == iAfresh.Nodes) << iWhat;
  EXPECT_EQ(iKept.Value, iAfresh.Value) << iWhat;
}

void AddDates(const TORUBaseDates& iDates, const std::string& iOwner, std::vector<std::string>& ioLines) {
  for (int i = 0; i < iDates.GetNumberOfPaymentsInHoldPeriod(); ++i) {
    const auto* unit = static_cast<const TORUObject*>(iDates.GetObjectForPayment(i));
    char line[64];
    std::snprintf(line, sizeof line, " %.0f x%d ", iDates.GetPayment(i),
                  iDates.GetNumberOfPaymentsSpreadOver(i));
    ioLines.push_back(iOwner + line + (unit ? PathOf(unit) : std::string("-")));
  }
}

// What the preparation of every tenancy and cost of the subtree left: the
// events (kind, date, rent), the rent payment dates and the costs' schedules.
std::vector<std::string> Prepared(const TORUObject& iRoot) {
  std::vector<std::string> lines;
  auto walk = [&](auto&& self, const TORUObject* iObject) -> void {
    const std::string path = PathOf(iObject);
    if (const auto* tenancy = dynamic_cast<const TORUTenancy*>(iObject)) {
      for (int i = 0; i < tenancy->EventList()->NumberOfEvents(); ++i) {
        const TORUEvent* event = tenancy->EventList()->Event(i);
        char line[96];
        std::snprintf(line, sizeof line, " %.0f %lld %d", event->EventDate(),
                      static_cast<long long>(event->NewRent().Raw()), static_cast<int>(event->Status()));
        lines.push_back(path + event->ClassInfo().ClassName() + line);
      }
      AddDates(*tenancy->PaymentDates(), path + "rent", lines);
    }
    if (const auto* cost = dynamic_cast<const TORUCost*>(iObject))
      AddDates(const_cast<TORUCost*>(cost)->GetExpPayDatesList(), path + "cost", lines);
    for (int i = 0; i < iObject->NumberOfChildren(); ++i) self(self, iObject->Child(i));
  };
  walk(walk, &iRoot);
  return lines;
}

void ExpectSameLines(const std::vector<std::string>& iKept, const std::vector<std::string>& iAfresh,
                     const std::string& iWhat) {
  size_t same = 0;
  while (same < iKept.size() && same < iAfresh.size() && iKept[same] == iAfresh[same]) ++same;
  EXPECT_TRUE(same == iKept.size() && same == iAfresh.size())
      << iWhat << ": first difference at line " << same << ": "
      << (same < iKept.size() ? iKept[same] : "(end)") << " | "
      << (same < iAfresh.size() ? iAfresh[same] : "(end)");
}

}  // namespace

// A portfolio's set-up checks each object's preparation again; an estate's,
// without loans or head leases, keeps the whole preparation of the run.
TEST(PreparationReuse, ARunBuildsTheTreesOfARunPreparedAfresh) {
  for (const bool estate : {false, true}) {
    Fixed fixed;
    auto manager = estate ? kestro_test::GenerateEstate(300) : kestro_test::GeneratePortfolio(300);
    TORUCashFlowObject& valued = estate
                                     ? static_cast<TORUCashFlowObject&>(*kestro_test::FirstEstate(*manager))
                                     : *manager->GetPortfolio(0);
    TORUCashflow& cf = *manager->Cashflow();
    const TRunFigures afresh = RunOf(valued, cf, true);
    const TRunFigures kept = RunOf(valued, cf, false);
    const char* name = estate ? "estate" : "portfolio";
    ASSERT_GT(kept.Nodes.size(), 41u * 300u) << name;
    ExpectSameRun(kept, afresh, name);
    EXPECT_EQ(manager->ErrorList().Count(), 0) << name;
  }
}

// What BeginValuation prepared is a fixed point: preparing every object
// again changes no event, rent payment date or cost payment.
TEST(PreparationReuse, BeginValuationLeavesWhatAFreshPreparationGives) {
  Fixed fixed;
  auto manager = kestro_test::GeneratePortfolio(300);
  TORUPortfolio* portfolio = manager->GetPortfolio(0);
  portfolio->BeginValuation();
  const std::vector<std::string> begun = Prepared(*portfolio);
  portfolio->PrepareForValuation();
  const std::vector<std::string> again = Prepared(*portfolio);
  portfolio->EndValuation();
  ASSERT_GT(begun.size(), 1000u);
  ExpectSameLines(begun, again, "portfolio");
}

namespace {

TORUTenancy* LetUnit(TORUPortfolioManager& iManager) {
  TORUEstate* estate = kestro_test::FirstEstate(iManager);
  for (int i = 0; estate && i < estate->NumberOfChildren(); ++i)
    if (auto* unit = dynamic_cast<TORUTenancy*>(estate->Child(i)); unit && !unit->CurrentlyVacant())
      return unit;
  return nullptr;
}

// The first estate cost of the kind in the file.
TORUAdvancedCost* EstateCost(TORUPortfolioManager& iManager, TORUAdvCostType iType) {
  TStringList estates;
  iManager.GetPortfolio(0)->GetListOfAllPropertiesInPortfolio(estates);
  for (int e = 0; e < estates.Count(); ++e) {
    auto* estate = static_cast<TORUEstate*>(estates.Objects(e));
    for (int i = 0; i < estate->NumberOfChildren(); ++i)
      if (auto* cost = dynamic_cast<TORUAdvancedCost*>(estate->Child(i));
          cost && cost->AdvancedCostType() == iType)
        return cost;
  }
  return nullptr;
}

}  // namespace

// An edit made between two runs reaches the second run: it values as a file
// edited before its first run.
TEST(PreparationReuse, AnEditBetweenRunsReachesTheNextRun) {
  struct Edit {
    const char* Name;
    std::function<bool(TORUPortfolioManager&)> Apply;  // false when the file lacks what it edits
    bool ChangesTheValue = true;
  };
  const Edit edits[] = {
      {"a unit's lease end two years later",
       [](TORUPortfolioManager& m) {
         TORUTenancy* unit = LetUnit(m);
         if (unit) unit->SetLeaseEnd(IncMonth(unit->LeaseEnd(), 24));
         return unit != nullptr;
       }},
      {"a unit's rent",
       [](TORUPortfolioManager& m) {
         TORUTenancy* unit = LetUnit(m);
         if (unit) unit->SetCurrentRentPA(Currency::FromInt(123456));
         return unit != nullptr;
       }},
      {"the let-unit cost's percentage of rent",
       [](TORUPortfolioManager& m) {
         TORUAdvancedCost* cost = EstateCost(m, actUnitLet);
         if (cost) cost->InputRentPercentage = 0.07;
         return cost != nullptr;
       }},
      {"the let-unit cost deferred six months",
       [](TORUPortfolioManager& m) {
         TORUAdvancedCost* cost = EstateCost(m, actUnitLet);
         if (cost) cost->DeferCostInMonths = 6;
         return cost != nullptr;
       }},
      {"the void cost's share of the rental value",
       [](TORUPortfolioManager& m) {
         TORUAdvancedCost* cost = EstateCost(m, actUnitVacant);
         if (cost) cost->InputERVPercentage = 0.9;
         return cost != nullptr;
       }},
      {"the capital cost's start date",
       [](TORUPortfolioManager& m) {
         TORUAdvancedCost* cost = EstateCost(m, actFromDate);
         if (cost) cost->SetCostStartDate(IncMonth(cost->CostStartDate(), 14));
         return cost != nullptr;
       }},
      {"the valuation date a year later",
       [](TORUPortfolioManager& m) {
         m.GlobalValuationSettings()->SetValuationDate(IncMonth(GeneratedValuationDate(), 12));
         return true;
       }},
      {"the valuation type of every object",
       [](TORUPortfolioManager& m) {
         m.GetPortfolio(0)->SetValuationType(vtIRR);
         return true;
       },
       false},
      {"a unit removed",
       [](TORUPortfolioManager& m) {
         TORUTenancy* unit = LetUnit(m);
         if (unit) unit->Parent()->DestroyChild(unit, false);
         return unit != nullptr;
       }},
  };
  for (const Edit& edit : edits) {
    Fixed fixed;
    auto edited = kestro_test::GeneratePortfolio(40);
    TORUPortfolio* portfolio = edited->GetPortfolio(0);
    const TRunFigures before = RunOf(*portfolio, *edited->Cashflow(), false);
    ASSERT_TRUE(edit.Apply(*edited)) << edit.Name;
    const TRunFigures second = RunOf(*portfolio, *edited->Cashflow(), false);
    if (edit.ChangesTheValue) {
      EXPECT_NE(second.Value, before.Value) << edit.Name << " changes the value";
    }

    auto fresh = kestro_test::GeneratePortfolio(40);
    ASSERT_TRUE(edit.Apply(*fresh)) << edit.Name;
    const TRunFigures first = RunOf(*fresh->GetPortfolio(0), *fresh->Cashflow(), false);
    ExpectSameRun(second, first, edit.Name);
    EXPECT_EQ(edited->ErrorList().Count(), fresh->ErrorList().Count()) << edit.Name;
  }
}

namespace {

// The revenue adjustments each unit of the estate holds, and the payments
// of the estate's own costs.
std::vector<std::string> PreparedForTheSetUp(const TORUEstate& iEstate) {
  std::vector<std::string> lines;
  for (int i = 0; i < iEstate.NumberOfChildren(); ++i) {
    if (const auto* unit = dynamic_cast<const TORUTenancy*>(iEstate.Child(i)))
      lines.push_back(PathOf(unit) + " " + std::to_string(unit->IncomeChanges()->GetNumberOfRevAdj()));
    if (auto* cost = dynamic_cast<TORUCost*>(iEstate.Child(i)))
      AddDates(cost->GetExpPayDatesList(), PathOf(cost), lines);
  }
  return lines;
}

// The estate's per-unit costs made revenue costs: the units' income changes
// take revenue adjustments from their copies.
void MakeUnitCostsRevenue(TORUPortfolioManager& ioManager) {
  TORUEstate* estate = kestro_test::FirstEstate(ioManager);
  for (int i = 0; i < estate->NumberOfChildren(); ++i)
    if (auto* cost = dynamic_cast<TORUAdvancedCost*>(estate->Child(i)); cost && cost->AppliedPerUnit())
      cost->SetIsCapitalExpenditure(false);
}

std::unique_ptr<TORUPortfolioManager> EstateOfRevenueUnitCosts() {
  auto manager = kestro_test::GenerateEstate(40);
  MakeUnitCostsRevenue(*manager);
  return manager;
}

}  // namespace

// A change made after BeginValuation reaches the set-up of the run: the run
// values as a file changed before it, its units hold the same revenue
// adjustments and its costs the same payments.
TEST(PreparationReuse, ASetUpPreparesAgainWhatChangedSinceBeginValuation) {
  struct Change {
    const char* Name;
    std::function<void(TORUPortfolioManager&)> Apply;
  };
  const Change changes[] = {
      {"a unit's lease two years shorter, the unit prepared again",
       [](TORUPortfolioManager& m) {
         TORUTenancy* unit = LetUnit(m);
         unit->SetLeaseEnd(IncMonth(unit->LeaseEnd(), -24));
         unit->PrepareForValuation();
       }},
      {"the valuation date a year later",
       [](TORUPortfolioManager& m) {
         m.GlobalValuationSettings()->SetValuationDate(IncMonth(GeneratedValuationDate(), 12));
       }},
      {"the valuation type IRR, a unit sold early",
       [](TORUPortfolioManager& m) {
         TORUTenancy* unit = LetUnit(m);
         unit->SellTenancyEarly = true;
         unit->TenancySaleDate = IncMonth(GeneratedValuationDate(), 30);
         unit->TenancySalePrice = 1000000;
         kestro_test::FirstEstate(m)->SetValuationType(vtIRR);
       }},
      {"the early-sale switch turned",
       [](TORUPortfolioManager& m) {
         TORUEstate* estate = kestro_test::FirstEstate(m);
         estate->SetIgnoreEarlySales(!estate->IgnoreEarlySales());
       }},
      {"a unit's income changes built keeping its preparation",
       [](TORUPortfolioManager& m) {
         TORUReusePreparation reuse;
         LetUnit(m)->GetIncomeChanges();
       }},
  };
  for (const Change& change : changes) {
    Fixed fixed;
    auto changed = EstateOfRevenueUnitCosts();
    TORUEstate& estate = *kestro_test::FirstEstate(*changed);
    TORUCashflow& cf = *changed->Cashflow();
    RunOf(estate, cf, false);
    estate.BeginValuation();
    change.Apply(*changed);
    cf.DoDCFFromObjectsYields(&estate);
    const TRunFigures midRun{kestro_test::FlattenPeriodTrees(cf),
                             cf.GetDCFValueForRateForObjectWithoutPurchaseCosts(0.08, &estate)};
    const std::vector<std::string> midRunPrepared = PreparedForTheSetUp(estate);
    estate.EndValuation();

    auto before = EstateOfRevenueUnitCosts();
    TORUEstate& beforeEstate = *kestro_test::FirstEstate(*before);
    change.Apply(*before);
    beforeEstate.BeginValuation();
    before->Cashflow()->DoDCFFromObjectsYields(&beforeEstate);
    const TRunFigures first{
        kestro_test::FlattenPeriodTrees(*before->Cashflow()),
        before->Cashflow()->GetDCFValueForRateForObjectWithoutPurchaseCosts(0.08, &beforeEstate)};
    ExpectSameLines(midRunPrepared, PreparedForTheSetUp(beforeEstate), change.Name);
    beforeEstate.EndValuation();
    ExpectSameRun(midRun, first, change.Name);
    EXPECT_EQ(changed->ErrorList().Count(), 0) << change.Name;
  }
}

// A run set up again builds the same trees: what one set-up used up or
// added (the units' revenue adjustments, a loan's payments, a head lease's
// events) the next prepares again.
TEST(PreparationReuse, SetUpsRepeatedInARunBuildTheSameTrees) {
  struct Shape {
    const char* Name;
    void (*Add)(TORUPortfolioManager&);
  };
  const Shape shapes[] = {
      {"plain", [](TORUPortfolioManager&) {}},
      {"per-unit costs as revenue costs", &MakeUnitCostsRevenue},
      {"an amortised loan, loans in the cash flow",
       [](TORUPortfolioManager& m) {
         auto* loan = dynamic_cast<TORULoan*>(kestro_test::FirstEstate(m)->AddALoan());
         loan->SetPrincipal(2000000);
         loan->SetAnnualInterestRate(0.055);
         loan->SetLoanType(ltAmortised);
         loan->SetLoanRecievedDate(GeneratedValuationDate());
         loan->SetFirstPaymentDate(IncMonth(GeneratedValuationDate(), 3));
         loan->SetMonthsBetweenRepayments(3);
         m.GlobalValuationSettings()->SetIncludeLoansInDCF(true);
       }},
      {"a head lease geared to the rents",
       [](TORUPortfolioManager& m) { kestro_test::AddGeneratedGroundRent(*kestro_test::FirstEstate(m)); }},
  };
  for (const Shape& shape : shapes) {
    Fixed fixed;
    auto manager = kestro_test::GenerateEstate(40);
    shape.Add(*manager);
    TORUEstate& estate = *kestro_test::FirstEstate(*manager);
    TORUCashflow& cf = *manager->Cashflow();
    RunOf(estate, cf, false);
    estate.BeginValuation();
    std::vector<TRunFigures> setUps;
    for (int i = 0; i < 2; ++i) {
      cf.DoDCFFromObjectsYields(&estate);
      setUps.push_back({kestro_test::FlattenPeriodTrees(cf),
                        cf.GetDCFValueForRateForObjectWithoutPurchaseCosts(0.08, &estate)});
    }
    estate.EndValuation();
    ExpectSameRun(setUps[1], setUps[0], shape.Name);
    EXPECT_EQ(manager->ErrorList().Count(), 0) << shape.Name;
  }
}

// A unit whose preparation raises keeps none: the set-up prepares it again,
// and it raises again with the same message.
TEST(PreparationReuse, AUnitWhosePreparationRaisesRaisesAgainAtTheSetUp) {
  Fixed fixed;
  auto manager = kestro_test::GenerateEstate(12);
  TORUEstate* estate = kestro_test::FirstEstate(*manager);
  // Without costs: no cost follows the unit and finds it unprepared.
  for (int i = estate->NumberOfChildren() - 1; i >= 0; --i)
    if (auto* cost = dynamic_cast<TORUCost*>(estate->Child(i))) estate->DestroyChild(cost, false);
  TORUTenancy* unit = LetUnit(*manager);
  ASSERT_NE(unit, nullptr);
  // A lease end past every calendar: its event is refused.
  unit->SetLeaseEnd(1e7);
  const std::string raised = "Invalid argument to date encode";
  const TORUErrorList& errors = manager->ErrorList();
  for (int run = 0; run < 2; ++run) {
    const int before = errors.Count();
    estate->BeginValuation();
    ASSERT_EQ(errors.Count(), before + 1) << "run " << run;
    manager->Cashflow()->DoDCFFromObjectsYields(estate);
    estate->EndValuation();
    ASSERT_EQ(errors.Count(), before + 2) << "run " << run;
    for (int i = before; i < before + 2; ++i) {
      EXPECT_EQ(errors.Error(i)->ErrorMessage, raised) << "run " << run << ", error " << i;
      EXPECT_EQ(errors.Error(i)->ORUObjectID, unit->ORUID()) << "run " << run << ", error " << i;
    }
  }
}

// A head lease geared to the units' rents reads them while it prepares, and
// reading a rent writes it into its event: the units it read are prepared
// again for the set-up, as a run preparing afresh has them.
TEST(PreparationReuse, UnitsReadByAGearedHeadLeaseArePreparedAgain) {
  Fixed fixed;
  auto manager = kestro_test::GenerateEstate(12, nullptr,
                                             46);  // a seed whose units show it
  TORUEstate* estate = kestro_test::FirstEstate(*manager);
  ASSERT_FALSE(estate->IsLeasehold());
  ASSERT_NE(kestro_test::AddGeneratedGroundRent(*estate), nullptr);
  const TRunFigures afresh = RunOf(*estate, *manager->Cashflow(), true);
  const TRunFigures kept = RunOf(*estate, *manager->Cashflow(), false);
  ExpectSameRun(kept, afresh, "leasehold estate");
  EXPECT_EQ(manager->ErrorList().Count(), 0);
}

// Each run gives the units fresh copies of the per-unit costs; making them
// leaves the run's preparation standing, so the set-up builds no unit's
// events again, whatever kind of run it is.
TEST(PreparationReuse, CopiesOfPerUnitCostsKeepTheRunsPreparation) {
  Fixed fixed;
  auto manager = kestro_test::GeneratePortfolio(30);
  TORUPortfolio* portfolio = manager->GetPortfolio(0);
  ASSERT_NE(EstateCost(*manager, actUnitLet), nullptr);
  auto events = [&] {
    std::vector<const TORUEvent*> all;
    for (TORUTenancy* unit : portfolio->AllTenancyKinds())
      for (int i = 0; i < unit->EventList()->NumberOfEvents(); ++i)
        all.push_back(unit->EventList()->Event(i));
    return all;
  };
  for (TValType kind : {vtIRR, vtDCF, vtTrad}) {
    portfolio->SetValuationType(kind);
    portfolio->BeginValuation();
    const std::vector<const TORUEvent*> prepared = events();
    manager->Cashflow()->DoIRRCashflow(portfolio);
    const std::vector<const TORUEvent*> setUp = events();
    portfolio->EndValuation();
    ASSERT_GT(prepared.size(), 30u);
    EXPECT_TRUE(setUp == prepared) << "kind " << kind;
  }
  EXPECT_EQ(manager->ErrorList().Count(), 0);
}

namespace {

// A change after BeginValuation to a unit's copy of an estate's let cost, or
// to its unit, before the copy is prepared again.
struct CopyDatesCase {
  const char* name;
  void (*change)(TORUAdvancedCost& iCopy, TORUTenancy& iUnit);
  bool changesDates = true;
};

void PrintTo(const CopyDatesCase& c, std::ostream* os) { *os << c.name; }

const CopyDatesCase kCopyDatesCases[] = {
    {"none", [](TORUAdvancedCost&, TORUTenancy&) {}, false},
    {"the copy deferred three months more",
     [](TORUAdvancedCost& c, TORUTenancy&) { c.DeferCostInMonths += 3; }},
    {"the copy paid every two months",
     [](TORUAdvancedCost& c, TORUTenancy&) {
       c.SetMonthsBetweenPayments(2);
       c.SetLetCostPaymentInterval(lpiCustom);
     }},
    {"the unit's lease two years shorter, the unit prepared again",
     [](TORUAdvancedCost&, TORUTenancy& u) {
       u.SetLeaseEnd(IncMonth(u.LeaseEnd(), -24));
       u.PrepareForValuation();
     }},
};

template <class C>
std::string CaseName(const ::testing::TestParamInfo<C>& info) {
  std::string name;
  for (const char* p = info.param.name; *p; ++p)
    if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
  return name;
}

// The let unit's copy of its estate's let cost, in a run of the file begun.
TORUAdvancedCost* LetCopyOf(TORUTenancy& iUnit) {
  for (int i = 0; i < iUnit.NumberOfChildren(); ++i)
    if (TORUAdvancedCost* cost = iUnit.GetCost(i);
        cost && cost->OrriginalCost && cost->AdvancedCostType() == actUnitLet)
      return cost;
  return nullptr;
}

std::vector<std::string> ScheduleOf(TORUAdvancedCost& iCost) {
  std::vector<std::string> lines;
  AddDates(iCost.GetExpPayDatesList(), "", lines);
  return lines;
}

// A DCF run of a generated file begun: a let unit of its first estate, and
// the unit's copy of the estate's let cost.
struct TLetCopyRun {
  Fixed fixed;
  std::unique_ptr<TORUPortfolioManager> manager = kestro_test::GeneratePortfolio(30);
  TORUPortfolio* portfolio = manager->GetPortfolio(0);
  TORUTenancy* unit = nullptr;
  TORUAdvancedCost* copy = nullptr;
  TLetCopyRun() {
    portfolio->SetValuationType(vtDCF);
    portfolio->BeginValuation();
    unit = LetUnit(*manager);
    if (unit) copy = LetCopyOf(*unit);
  }
};

class CopyOfPerUnitCost : public ::testing::TestWithParam<CopyDatesCase> {};

}  // namespace

// A unit's copy takes the payment dates its estate's cost worked out for the
// unit only while they are the ones it would work out itself: they must equal
// those of a copy that works them out afresh.
TEST_P(CopyOfPerUnitCost, HoldsTheDatesItWouldWorkOut) {
  TLetCopyRun run;
  ASSERT_NE(run.copy, nullptr);
  TORUAdvancedCost* copy = run.copy;
  TORUTenancy* unit = run.unit;
  const std::vector<std::string> asMade = ScheduleOf(*copy);

  GetParam().change(*copy, *unit);
  copy->PrepareForValuation();
  const std::vector<std::string> taken = ScheduleOf(*copy);
  // A copy of the copy knows no original: it works its dates out.
  auto* fresh = dynamic_cast<TORUAdvancedCost*>(TORURepeatedCopy(*copy).MakeCopy());
  ASSERT_NE(fresh, nullptr);
  ASSERT_EQ(fresh->OrriginalCost, nullptr);
  unit->AddChild(fresh, -1);  // a temporary copy too: the run's end frees it
  fresh->PrepareForValuation();
  const std::vector<std::string> afresh = ScheduleOf(*fresh);
  run.portfolio->EndValuation();

  ASSERT_GT(afresh.size(), 3u);
  ExpectSameLines(taken, afresh, GetParam().name);
  EXPECT_EQ(taken != asMade, GetParam().changesDates) << GetParam().name;
  EXPECT_EQ(run.manager->ErrorList().Count(), 0);
}

INSTANTIATE_TEST_SUITE_P(Changes, CopyOfPerUnitCost, ::testing::ValuesIn(kCopyDatesCases),
                         CaseName<CopyDatesCase>);

// An estate's per-unit cost leaves its own schedule to be merged from the
// units' dates at its first read: read only after the run has ended, it holds
// what merging its units' copies' dates gives, and it counts them unread.
TEST(PreparationReuse, AnEstateCostsScheduleReadAfterTheRunMergesItsUnitsDates) {
  Fixed fixed;
  auto manager = kestro_test::GeneratePortfolio(30);
  TORUPortfolio* portfolio = manager->GetPortfolio(0);
  TORUAdvancedCost* cost = EstateCost(*manager, actUnitLet);
  ASSERT_NE(cost, nullptr);
  portfolio->SetValuationType(vtDCF);
  portfolio->BeginValuation();
  std::vector<TORUSetOfDates> sets;
  std::vector<void*> units;
  for (int i = 0; i < cost->Parent()->NumberOfChildren(); ++i) {
    auto* unit = dynamic_cast<TORUTenancy*>(cost->Parent()->Child(i));
    for (int c = 0; unit && c < unit->NumberOfChildren(); ++c)
      if (TORUAdvancedCost* copy = unit->GetCost(c); copy && copy->OrriginalCost == cost) {
        copy->GetExpPayDatesList().GetAllPaymentDates(sets.emplace_back());
        units.push_back(unit);
      }
  }
  const int counted = cost->NumberOfPayments();
  portfolio->EndValuation();

  TORUSetOfDates merged;
  merged.AddDatesInOrder(sets, units);
  std::vector<std::string> expected;
  for (int i = 0; i < merged.Count(); ++i) {
    char line[64];
    std::snprintf(line, sizeof line, " %.0f x%d ", merged.GetDate(i),
                  merged.GetNumberOfPaymentsSpreadOver(i));
    expected.push_back(line + PathOf(static_cast<const TORUObject*>(merged.GetObjectForDate(i))));
  }
  std::vector<std::string> read;
  AddDates(cost->GetExpPayDatesList(), "", read);
  ASSERT_GT(units.size(), 2u);
  ASSERT_GT(expected.size(), 3 * units.size());
  ExpectSameLines(read, expected, "estate cost");
  EXPECT_EQ(counted, static_cast<int>(read.size()));
  EXPECT_EQ(manager->ErrorList().Count(), 0);
}

namespace {
class CostOfPerUnitCopy : public ::testing::TestWithParam<CopyDatesCase> {};
}  // namespace

// The other way round: a copy prepared before its estate's cost offers the
// dates it worked out to the cost, which takes them only while they are the
// ones it would work out itself: its schedule must equal one worked out afresh.
TEST_P(CostOfPerUnitCopy, TakesOnlyTheDatesItWouldWorkOut) {
  TLetCopyRun run;
  ASSERT_NE(run.copy, nullptr);
  TORUAdvancedCost& cost = *run.copy->OrriginalCost;

  cost.ForgetUnitDates();  // the copy works its dates out, and offers them
  GetParam().change(*run.copy, *run.unit);
  run.copy->PrepareForValuation();
  cost.PrepareForValuation();
  const std::vector<std::string> taken = ScheduleOf(cost);
  // The offer is taken or dropped: the cost works every unit's dates out.
  cost.PrepareForValuation();
  const std::vector<std::string> afresh = ScheduleOf(cost);
  run.portfolio->EndValuation();

  ASSERT_GT(afresh.size(), 3u);
  ExpectSameLines(taken, afresh, GetParam().name);
  EXPECT_EQ(run.manager->ErrorList().Count(), 0);
}

INSTANTIATE_TEST_SUITE_P(Changes, CostOfPerUnitCopy, ::testing::ValuesIn(kCopyDatesCases),
                         CaseName<CopyDatesCase>);

// A unit prepared again after its copy offered its dates may have other
// events: the offer no longer stands.
TEST(PreparationReuse, AnEstateCostRefusesTheDatesOfAUnitPreparedAgainSinceItsCopyOfferedThem) {
  TLetCopyRun run;
  ASSERT_NE(run.copy, nullptr);
  TORUAdvancedCost& cost = *run.copy->OrriginalCost;

  cost.ForgetUnitDates();
  run.copy->PrepareForValuation();
  const std::vector<std::string> offered = ScheduleOf(*run.copy);
  run.unit->SetLeaseEnd(IncMonth(run.unit->LeaseEnd(), -24));
  run.unit->PrepareForValuation();
  cost.PrepareForValuation();
  const std::vector<std::string> taken = ScheduleOf(cost);
  cost.PrepareForValuation();
  const std::vector<std::string> afresh = ScheduleOf(cost);
  const std::vector<std::string> again = ScheduleOf(*run.copy);
  run.portfolio->EndValuation();

  ASSERT_NE(again, offered) << "the shorter lease changes the unit's dates";
  ExpectSameLines(taken, afresh, "unit prepared again");
}

namespace {

// The units' copies of per-unit costs in the estate's run begun, in order.
std::vector<TORUAdvancedCost*> UnitCopies(const TORUEstate& iEstate) {
  std::vector<TORUAdvancedCost*> copies;
  for (int i = 0; i < iEstate.NumberOfChildren(); ++i)
    if (const auto* unit = dynamic_cast<const TORUTenancy*>(iEstate.Child(i)))
      for (int k = 0; k < unit->NumberOfChildren(); ++k)
        if (TORUAdvancedCost* cost = unit->GetCost(k); cost && cost->TempAllocatedCost)
          copies.push_back(cost);
  return copies;
}

// Every published property but the ids as the text writes it, the object's own id named so.
std::vector<std::string> PublishedOf(TORUSaveableObject& iObject) {
  std::vector<std::string> lines;
  for (const TORUPropInfo& prop : iObject.ClassInfo().Properties()) {
    if (prop.Name == "ORUID" || prop.Name == "ParentID") continue;
    const std::string text = PropertyValueToText(prop, prop.Get(iObject));
    lines.push_back(prop.Name + "=" + (text == iObject.ORUID() ? std::string("(own id)") : text));
  }
  return lines;
}

// A step's edit of the file's first estate cost of the kind; false when there is none.
std::function<bool(TORUPortfolioManager&)> EditCost(TORUAdvCostType iKind,
                                                    std::function<void(TORUAdvancedCost&)> iEdit) {
  return [iKind, iEdit](TORUPortfolioManager& iManager) {
    TORUAdvancedCost* cost = EstateCost(iManager, iKind);
    if (cost) iEdit(*cost);
    return cost != nullptr;
  };
}

// A copy made anew has an id of its own; one given back, the id it had.
std::vector<std::string> IDsOf(const std::vector<TORUAdvancedCost*>& iCopies) {
  std::vector<std::string> ids;
  for (const TORUAdvancedCost* copy : iCopies) ids.push_back(copy->ORUID());
  return ids;
}

// Each unit's copy of a per-unit cost in the estate's run begun holds what
// a new copy of its cost as it stands would once prepared. The new copies
// are placed as the run places its own, so the run's end frees them.
void ExpectCopiesAsNew(const TORUEstate& iEstate, const std::string& iWhat) {
  for (TORUAdvancedCost* copy : UnitCopies(iEstate)) {
    auto* fresh = dynamic_cast<TORUAdvancedCost*>(TORURepeatedCopy(*copy->OrriginalCost).MakeCopy());
    ASSERT_NE(fresh, nullptr) << iWhat;
    fresh->TempAllocatedCost = true;
    fresh->OrriginalCost = copy->OrriginalCost;
    copy->Parent()->AddChild(fresh, -1);
    fresh->PrepareForValuation();
    ExpectSameLines(PublishedOf(*copy), PublishedOf(*fresh), iWhat);
  }
}

}  // namespace

// A run gives the units back the copies the last run made while the units
// and each per-unit cost are as they were, from the file's second run on:
// each copy given back holds what a new copy would, and every run values as
// a file edited before its first run. An edit read by a cost has its copies
// made again; a unit removed, all.
TEST(PreparationReuse, UnitsTakeBackTheLastRunsCopiesWhileTheyAreWhatWouldBeMade) {
  struct Step {
    const char* Name;
    std::function<bool(TORUPortfolioManager&)> Apply;
    std::optional<bool> KeepsLetCopies;  // unset where what the copier reads may change
    std::optional<bool> KeepsOtherCopies;
  };
  const Step steps[] = {
      {"no edit", [](TORUPortfolioManager&) { return true; }, true, true},
      {"the let-unit cost's percentage of rent",
       EditCost(actUnitLet, [](TORUAdvancedCost& c) { c.InputRentPercentage = 0.07; }), false, true},
      // The costs' amounts per period, which the copier reads, may read the units' rents.
      {"a unit's rent",
       [](TORUPortfolioManager& m) {
         TORUTenancy* unit = LetUnit(m);
         if (unit) unit->SetCurrentRentPA(Currency::FromInt(123456));
         return unit != nullptr;
       },
       std::nullopt, std::nullopt},
      // The preparation makes the formula again from the inputs, as the copies' does.
      {"a formula typed over the let-unit cost's",
       EditCost(actUnitLet, [](TORUAdvancedCost& c) { c.SetFormula("0.5*UnitRent"); }), false, true},
      {"the let-unit cost's own formula",
       EditCost(actUnitLet,
                [](TORUAdvancedCost& c) {
                  c.CostFormulaType = cftFormula;
                  c.InputCustomFormula = "0.02*UnitRent+15";
                }),
       false, true},
      // Fewer payments: the cost's preparation counts them anew.
      {"the let-unit cost paid quarterly",
       EditCost(actUnitLet, [](TORUAdvancedCost& c) { c.SetLetCostPaymentInterval(lpi3Monthly); }), false,
       true},
      // Its amount per period follows the formula's.
      {"the vacant-unit cost an amount",
       EditCost(actUnitVacant,
                [](TORUAdvancedCost& c) {
                  c.CostFormulaType = cftAmount;
                  c.InputAmount = 250;
                }),
       true, false},
      {"a unit removed",
       [](TORUPortfolioManager& m) {
         TORUTenancy* unit = LetUnit(m);
         if (unit) unit->Parent()->DestroyChild(unit, false);
         return unit != nullptr;
       },
       false, false},
      {"no edit after the others", [](TORUPortfolioManager&) { return true; }, true, true},
  };
  Fixed fixed;
  auto manager = kestro_test::GenerateEstate(24);
  TORUEstate* estate = kestro_test::FirstEstate(*manager);
  estate->SetValuationType(vtDCF);
  auto run = [](TORUEstate& iEstate, TORUCashflow& iCashflow, std::vector<std::string>* oCopies) {
    iEstate.BeginValuation();
    if (oCopies) *oCopies = IDsOf(UnitCopies(iEstate));
    iCashflow.DoDCFFromObjectsYields(&iEstate);
    TRunFigures figures{kestro_test::FlattenPeriodTrees(iCashflow),
                        iCashflow.GetDCFValueForRateForObjectWithoutPurchaseCosts(0.08, &iEstate)};
    iEstate.EndValuation();
    return figures;
  };
  // The file's first run: each cost's preparation writes its formula and
  // number of payments, which its copies of that run were made without.
  std::vector<std::string> before;
  run(*estate, *manager->Cashflow(), &before);
  ASSERT_GT(before.size(), 24u);
  std::vector<const Step*> done;
  for (const Step& step : steps) {
    ASSERT_TRUE(step.Apply(*manager)) << step.Name;
    done.push_back(&step);
    estate->BeginValuation();
    for (TORUAdvancedCost* copy : UnitCopies(*estate)) {
      const bool let = copy->AdvancedCostType() == actUnitLet;
      const bool kept = std::find(before.begin(), before.end(), copy->ORUID()) != before.end();
      if (const std::optional<bool> keeps = let ? step.KeepsLetCopies : step.KeepsOtherCopies) {
        EXPECT_EQ(kept, *keeps) << step.Name;
      }
    }
    ExpectCopiesAsNew(*estate, step.Name);
    estate->EndValuation();
    const TRunFigures second = run(*estate, *manager->Cashflow(), &before);

    auto fresh = kestro_test::GenerateEstate(24);
    kestro_test::FirstEstate(*fresh)->SetValuationType(vtDCF);
    for (const Step* edit : done) ASSERT_TRUE(edit->Apply(*fresh)) << edit->Name;
    ExpectSameRun(second, run(*kestro_test::FirstEstate(*fresh), *fresh->Cashflow(), nullptr), step.Name);
  }
  EXPECT_EQ(manager->ErrorList().Count(), 0);
}

namespace {

// An edit of one per-unit cost before the file's first run or while it is
// open, and whether the second run is given back that cost's copies.
struct CopiesAgainCase {
  const char* name;
  TORUAdvCostType kind;
  std::function<void(TORUAdvancedCost&)> before;
  std::function<void(TORUAdvancedCost&)> during;
  bool kept;
};

void PrintTo(const CopiesAgainCase& c, std::ostream* os) { *os << c.name; }

const CopiesAgainCase kCopiesAgainCases[] = {
    // Every input nil: each copy takes its inputs from the formula when made,
    // and the cost's preparation takes them too, after its copier was made.
    {"a formula typed over nil inputs", actUnitVacant,
     [](TORUAdvancedCost& c) {
       c.InputERVPercentage = 0;
       c.SetFormula("0.45*UnitERV");
     },
     nullptr, false},
    // The copies' formula was made from nil inputs; new ones take the typed
    // one (in capitals, as a copy's loading writes it).
    {"a formula typed over nil inputs while the run is open", actUnitVacant,
     [](TORUAdvancedCost& c) {
       c.InputERVPercentage = 0;
       c.SetFormula("");
     },
     [](TORUAdvancedCost& c) { c.SetFormula("0.45*UNITERV"); }, false},
    {"the percentage changed while the run is open", actUnitLet, nullptr,
     [](TORUAdvancedCost& c) { c.InputRentPercentage = 0.07; }, false},
    // Both preparations make the formula from the inputs again.
    {"a formula typed while the run is open", actUnitLet, nullptr,
     [](TORUAdvancedCost& c) { c.SetFormula("0.5*UnitRent"); }, true},
};

class CopiesOfPerUnitCost : public ::testing::TestWithParam<CopiesAgainCase> {};

}  // namespace

// The second run is given back a cost's copies only where they hold what
// new ones would: the other cost's copies are given back too.
TEST_P(CopiesOfPerUnitCost, AreGivenBackOnlyAsNewOnes) {
  Fixed fixed;
  auto manager = kestro_test::GenerateEstate(24);
  TORUEstate* estate = kestro_test::FirstEstate(*manager);
  estate->SetValuationType(vtDCF);
  TORUAdvancedCost* cost = EstateCost(*manager, GetParam().kind);
  ASSERT_NE(cost, nullptr);
  if (GetParam().before) GetParam().before(*cost);
  estate->BeginValuation();
  const std::vector<std::string> first = IDsOf(UnitCopies(*estate));
  if (GetParam().during) GetParam().during(*cost);
  estate->EndValuation();
  estate->BeginValuation();
  const std::vector<TORUAdvancedCost*> copies = UnitCopies(*estate);
  ASSERT_EQ(copies.size(), first.size());
  for (const TORUAdvancedCost* copy : copies) {
    const bool kept = std::find(first.begin(), first.end(), copy->ORUID()) != first.end();
    EXPECT_EQ(kept, copy->OrriginalCost != cost || GetParam().kept) << GetParam().name;
  }
  ExpectCopiesAsNew(*estate, GetParam().name);
  estate->EndValuation();
  EXPECT_EQ(manager->ErrorList().Count(), 0);
}

INSTANTIATE_TEST_SUITE_P(Edits, CopiesOfPerUnitCost, ::testing::ValuesIn(kCopiesAgainCases),
                         CaseName<CopiesAgainCase>);

namespace {

// A cost of the estate whose every input is nil and whose formula is typed.
struct TypedFormulaCase {
  const char* name;
  TORUAdvCostType kind;
  const char* formula;
};

void PrintTo(const TypedFormulaCase& c, std::ostream* os) { *os << c.name; }

const TypedFormulaCase kTypedFormulaCases[] = {
    {"let linked", actUnitLet, "0.5*UnitRent"},       {"let amount", actUnitLet, "1250"},
    {"vacant linked", actUnitVacant, "0.45*UnitERV"}, {"vacant amount", actUnitVacant, "900"},
    {"dated linked", actFromDate, "0.02*PropRent"},   {"dated amount", actFromDate, "150000"},
};

// One generated estate with the case's cost holding iFormula; a dated cost
// is added, four quarterly payments from a year after the valuation date.
std::unique_ptr<TORUPortfolioManager> EstateWithTypedFormula(const TypedFormulaCase& iCase,
                                                             const char* iFormula) {
  auto manager = kestro_test::GenerateEstate(24);
  TORUEstate* estate = kestro_test::FirstEstate(*manager);
  estate->SetValuationType(vtDCF);
  TORUAdvancedCost* cost = iCase.kind == actFromDate
                               ? dynamic_cast<TORUAdvancedCost*>(estate->AddFromDateCost())
                               : EstateCost(*manager, iCase.kind);
  if (!cost) return nullptr;
  if (iCase.kind == actFromDate) {
    cost->SetCostStartDate(IncMonth(GeneratedValuationDate(), 12));
    cost->SetFromDateCostPaymentsEnd(dpeNumberOfPayments);
    cost->SetNumberOfPayments(4);
    cost->SetFromDateCostPaymentInterval(dpi3Monthly);
  }
  cost->CostFormulaType = cftAmount;
  cost->InputAmount = cost->InputRentPercentage = cost->InputERVPercentage = 0;
  cost->InputCustomFormula.clear();
  cost->SetFormula(iFormula);
  return manager;
}

std::unique_ptr<TORUPortfolioManager> SavedAndReopened(TORUPortfolioManager& iManager) {
  TStringList lines;
  TORUObjectSaver::SaveObject(&iManager, lines);
  return std::unique_ptr<TORUPortfolioManager>(
      dynamic_cast<TORUPortfolioManager*>(TORUObjectLoader::LoadObject(lines)));
}

class TypedFormulaOverNilInputs : public ::testing::TestWithParam<TypedFormulaCase> {};

}  // namespace

// A formula typed over nil inputs values as the file saved and reopened
// reads it, on the file's first run, its second, and once saved after them.
TEST_P(TypedFormulaOverNilInputs, ValuesAlikeOnEveryRunAndReopened) {
  Fixed fixed;
  const TypedFormulaCase& c = GetParam();
  auto manager = EstateWithTypedFormula(c, c.formula);
  auto nil = EstateWithTypedFormula(c, "0");
  ASSERT_TRUE(manager && nil);
  auto opened = SavedAndReopened(*manager);
  ASSERT_NE(opened, nullptr);
  const TRunFigures reference = RunOf(*kestro_test::FirstEstate(*opened), *opened->Cashflow(), false);
  EXPECT_NE(reference.Value, RunOf(*kestro_test::FirstEstate(*nil), *nil->Cashflow(), false).Value)
      << "the typed formula counts";

  TORUEstate* estate = kestro_test::FirstEstate(*manager);
  ExpectSameRun(RunOf(*estate, *manager->Cashflow(), false), reference, "first run");
  ExpectSameRun(RunOf(*estate, *manager->Cashflow(), false), reference, "second run");
  auto reopened = SavedAndReopened(*manager);
  ASSERT_NE(reopened, nullptr);
  ExpectSameRun(RunOf(*kestro_test::FirstEstate(*reopened), *reopened->Cashflow(), false), reference,
                "saved after its runs and reopened");
  EXPECT_EQ(manager->ErrorList().Count(), 0);
}

INSTANTIATE_TEST_SUITE_P(Costs, TypedFormulaOverNilInputs, ::testing::ValuesIn(kTypedFormulaCases),
                         CaseName<TypedFormulaCase>);
