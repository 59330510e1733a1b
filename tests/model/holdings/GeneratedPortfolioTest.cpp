// The seeded files that the benchmarks value: what they hold, that they
// save and load back unchanged, and that they value without errors.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "model/costs/ORUAdvancedCost.h"
#include "model/costs/ORULoan.h"
#include "model/engine/ORUBaseCashflowPeriod.h"
#include "model/engine/ORUCashFlowAtDateObjects.h"
#include "model/engine/ORUCashflow.h"
#include "model/engine/ORUCashflowPeriod.h"
#include "model/engine/ORUHoldingObjectCashflow.h"
#include "model/engine/ORUResidual.h"
#include "model/engine/ORUTraditionalSolvers.h"
#include "model/engine/ORUTraditionalValue.h"
#include "model/holdings/ORUErrorList.h"
#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUPortfolio.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "model/holdings/ORUTenancy.h"
#include "model/results/ORUCFDataRecord.h"
#include "model/settings/ORUERV.h"
#include "model/settings/ORUGlobalValuationSettings.h"
#include "model/settings/ORUTenancyValuationSettings.h"
#include "model/scenarios/ORUIRRScenario.h"
#include "model/scenarios/ORUScenario.h"
#include "model/scenarios/ORUTradScenario.h"
#include "model/tree/ORUClassInfo.h"
#include "model/tree/ORUKindTest.h"
#include "model/tree/ORUObjectLoader.h"
#include "model/tree/ORUObjectSaver.h"
#include "platform/Clock.h"
#include "platform/FormatSettings.h"
#include "platform/Random.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"
#include "platform/UserInteraction.h"
#include "tests/model/scenarios/CompanionRecords.h"
#include "tests/support/PortfolioGenerator.h"

namespace {

using kestro_test::GeneratedValuationDate;
using kestro_test::TGeneratedPortfolio;

using Fixed = kestro_test::TGeneratedWorld;

std::string Text(TORUSaveableObject& iRoot) {
  TStringList lines;
  TORUObjectSaver::SaveObject(&iRoot, lines);
  std::string text;
  for (int i = 0; i < lines.Count(); ++i) {
    if (lines[i].rfind("FileCreated=", 0) == 0) continue;  // the time of writing
    text += lines[i];
    text += '\n';
  }
  return text;
}

// iRoot and every object below it, each before its children, in the tree's order.
std::vector<TORUObject*> ObjectsInTreeOrder(TORUObject* iRoot) {
  std::vector<TORUObject*> objects;
  std::vector<TORUObject*> pending{iRoot};
  while (!pending.empty()) {
    TORUObject* object = pending.back();
    pending.pop_back();
    objects.push_back(object);
    for (int i = object->NumberOfChildren() - 1; i >= 0; --i) pending.push_back(object->Child(i));
  }
  return objects;
}

// The figure to the last bit.
std::string Hex(double iValue) {
  char text[40];
  const auto end = std::to_chars(text, text + sizeof text, iValue, std::chars_format::hex).ptr;
  return std::string(text, end);
}

// A repayment loan of the holding, received on the valuation day.
TORULoan* AddAmortisedLoan(TORUHoldingObject& iHolding, double iPrincipal, double iRate) {
  auto* loan = dynamic_cast<TORULoan*>(iHolding.AddALoan());
  if (!loan) return nullptr;
  loan->SetPrincipal(iPrincipal);
  loan->SetAnnualInterestRate(iRate);
  loan->SetLoanType(ltAmortised);
  loan->SetLoanRecievedDate(GeneratedValuationDate());
  return loan;
}

// iPayments payments of iAmount from iMonths after the valuation day.
void AddFromDateAmounts(TORUHoldingObject& iHolding, int iMonths, int iPayments, double iAmount) {
  if (auto* cost = dynamic_cast<TORUAdvancedCost*>(iHolding.AddFromDateCost())) {
    cost->SetCostStartDate(IncMonth(GeneratedValuationDate(), iMonths));
    cost->SetFromDateCostPaymentsEnd(dpeNumberOfPayments);
    cost->SetNumberOfPayments(iPayments);
    cost->CostFormulaType = cftAmount;
    cost->InputAmount = iAmount;
  }
}

// Two flattened period trees alike node by node; the first that differs is named.
void ExpectSameNodes(const std::vector<kestro_test::TPeriodNode>& iNodes,
                     const std::vector<kestro_test::TPeriodNode>& iExpected, const std::string& iWhat) {
  ASSERT_EQ(iNodes.size(), iExpected.size()) << iWhat;
  size_t same = 0;
  while (same < iNodes.size() && iNodes[same] == iExpected[same]) ++same;
  EXPECT_EQ(same, iNodes.size()) << iWhat << ": first difference at node " << same;
}

// The manager's portfolio, its valuation begun and its DCF run at the objects' yields.
TORUPortfolio& ValuedPortfolio(TORUPortfolioManager& ioManager) {
  TORUPortfolio* portfolio = ioManager.GetPortfolio(0);
  portfolio->BeginValuation();
  ioManager.Cashflow()->DoDCFFromObjectsYields(portfolio);
  return *portfolio;
}
}  // namespace

TEST(GeneratedPortfolio, HoldsEveryKindOfObjectInTheRequestedNumberOfUnits) {
  Fixed fixed;
  TGeneratedPortfolio counts;
  auto manager = kestro_test::GeneratePortfolio(400, &counts);
  EXPECT_EQ(counts.Units, 400);
  EXPECT_EQ(manager->GetNumberOfTenancies(), 400);
  EXPECT_EQ(manager->GetNumberOfGroundRents(), counts.GroundRents);
  EXPECT_EQ(manager->GetNumberOfLoans(), counts.Loans);
  EXPECT_GE(counts.Estates, 10) << "estates of 5 to 40 units";
  EXPECT_LE(counts.Estates, 80);
  for (auto [what, n] : {std::pair{"vacant units", counts.VacantUnits},
                         {"break clauses", counts.BreakClauses},
                         {"fixed uplifts", counts.FixedUplifts},
                         {"costs", counts.Costs},
                         {"loans", counts.Loans},
                         {"ground rents", counts.GroundRents}})
    EXPECT_GT(n, 0) << what;

  TGeneratedPortfolio again;
  kestro_test::GeneratePortfolio(400, &again);
  EXPECT_EQ(again.Estates, counts.Estates) << "the seed fixes the file";
  EXPECT_EQ(again.BreakClauses, counts.BreakClauses);
  TGeneratedPortfolio other;
  kestro_test::GeneratePortfolio(400, &other, kestro_test::kPortfolioSeed + 1);
  EXPECT_NE(other.BreakClauses + 1000 * other.Estates, counts.BreakClauses + 1000 * counts.Estates)
      << "another seed, another file";
}

TEST(GeneratedPortfolio, SavesAndLoadsBackUnchanged) {
  Fixed fixed;
  auto manager = kestro_test::GeneratePortfolio(120);
  const std::string saved = Text(*manager);
  TStringList lines;
  TORUObjectSaver::SaveObject(manager.get(), lines);
  std::unique_ptr<TORUSaveableObject> root(TORUObjectLoader::LoadObject(lines));
  auto* loaded = dynamic_cast<TORUPortfolioManager*>(root.get());
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->GetNumberOfTenancies(), 120);
  EXPECT_EQ(Text(*loaded), saved);
}

TEST(GeneratedPortfolio, ValuesWithoutErrorsAtEveryUnitsOwnYields) {
  Fixed fixed;
  auto manager = kestro_test::GeneratePortfolio(120);
  TORUPortfolio* portfolio = manager->GetPortfolio(0);
  ASSERT_NE(portfolio, nullptr);
  portfolio->BeginValuation();
  TORUCashflow& cf = *manager->Cashflow();
  cf.DoDCFFromObjectsYields(portfolio);
  EXPECT_EQ(cf.NumberOfCashflowPeriods(), 41) << "quarterly over ten years plus the exit";
  const double value = cf.GetDCFValueForRateForObjectWithoutPurchaseCosts(0.08, portfolio);
  portfolio->EndValuation();  // the units' copies of per-unit costs go here
  EXPECT_EQ(manager->ErrorList().Count(), 0);
  EXPECT_TRUE(std::isfinite(value));
  EXPECT_GT(value, 1e6) << "120 let and vacant units";

  auto estate = kestro_test::GenerateEstate(20);
  EXPECT_EQ(kestro_test::FirstEstate(*estate)->GetNumberOfTenancies(), 20);
}

// The amounts an equivalent-yield solve adds up once must give, at any rate,
// what walking every period of the object gives: with and without loans and
// capital expenditure, for the portfolio, its estates, units and costs.
TEST(GeneratedPortfolio, DiscountTermsGiveEveryObjectsWalkedFigure) {
  Fixed fixed;
  TGeneratedPortfolio counts;
  auto manager = kestro_test::GeneratePortfolio(300, &counts);
  ASSERT_GT(counts.Loans, 0);
  ASSERT_GT(counts.GroundRents, 0);
  TORUPortfolio* portfolio = manager->GetPortfolio(0);
  portfolio->BeginValuation();
  TORUCashflow& cf = *manager->Cashflow();
  cf.DoDCFFromObjectsYields(portfolio);

  std::vector<const TORUObject*> objects;
  for (const TORUObject* object : ObjectsInTreeOrder(portfolio))
    if (cf.PeriodForObject(0, object)) objects.push_back(object);
  ASSERT_GT(objects.size(), 600u);

  int compared = 0;
  for (const bool loans : {false, true})
    for (const bool ignoreCapEx : {false, true}) {
      cf.SetIncludeLoansInDCF(loans);
      cf.SetIgnoreCapEx(ignoreCapEx);
      for (const TORUObject* object : objects) {
        TORUDiscountTerms terms;
        cf.AddDiscountTermsForObject(object, terms);
        ASSERT_TRUE(terms.Usable());
        for (const double rate : {-0.01, 0.0, 0.0525, 0.08, 0.3}) {
          double walked = 0;
          double scale = 1;
          for (int i = 0; i < cf.NumberOfCashflowPeriods(); ++i)
            if (const TORUBaseCashflowPeriod* period = cf.PeriodForObject(i, object)) {
              const double amount = period->GetDiscountedNetIncomeWithoutLoans(rate);
              walked += amount;
              scale += std::fabs(amount);
            }
          EXPECT_NEAR(terms.ValueAt(rate), walked, 1e-12 * scale)
              << object->DisplayName() << " at " << rate << (loans ? " with loans" : "")
              << (ignoreCapEx ? " without capital expenditure" : "");
          ++compared;
        }
      }
    }
  cf.SetIncludeLoansInDCF(false);
  cf.SetIgnoreCapEx(false);
  portfolio->EndValuation();
  EXPECT_GT(compared, 12000);
}

// A walk with loans switched off that also gathers the terms with loans must
// give, to the bit, the terms of a walk with every loan period switched on;
// and a holding's solve with loans read from them the yield of a solve made
// with its loans switched on. Run with and without capital expenditure as
// two tests, so that ctest's parts run them side by side.
class GeneratedPortfolioLoans : public ::testing::TestWithParam<bool> {};

TEST_P(GeneratedPortfolioLoans, TermsWithLoansFromAWalkWithoutThemAreTheWalkWithThem) {
  const bool ignoreCapEx = GetParam();
  Fixed fixed;
  TGeneratedPortfolio counts;
  auto manager = kestro_test::GeneratePortfolio(300, &counts);
  ASSERT_GT(counts.Loans, 0);
  TORUPortfolio* portfolio = manager->GetPortfolio(0);
  portfolio->BeginValuation();
  TORUCashflow& cf = *manager->Cashflow();
  cf.DoDCFFromObjectsYields(portfolio);

  std::vector<TORUCashFlowObject*> objects;
  for (TORUObject* node : ObjectsInTreeOrder(portfolio))
    if (auto* object = dynamic_cast<TORUCashFlowObject*>(node); object && cf.PeriodForObject(0, object))
      objects.push_back(object);

  int withLoansCompared = 0;
  int solves = 0;
  cf.SetIgnoreCapEx(ignoreCapEx);
  for (TORUCashFlowObject* object : objects) {
    const std::string what = object->DisplayName() + (ignoreCapEx ? " without capital expenditure" : "");
    cf.SetIncludeLoansInDCF(false);
    TORUDiscountTerms terms;
    TORUDiscountTerms withLoans;
    cf.AddDiscountTermsWithLoansForObject(object, terms, withLoans);
    TORUDiscountTerms without;
    cf.AddDiscountTermsForObject(object, without);
    cf.SetIncludeLoansInDCF(true);
    TORUDiscountTerms with;
    cf.AddDiscountTermsForObject(object, with);
    ASSERT_TRUE(withLoans.Usable()) << what;
    for (const double rate : {-0.01, 0.0, 0.0525, 0.3}) {
      EXPECT_EQ(Hex(terms.ValueAt(rate)), Hex(without.ValueAt(rate))) << what << " at " << rate;
      EXPECT_EQ(Hex(withLoans.ValueAt(rate)), Hex(with.ValueAt(rate))) << what << " at " << rate;
    }
    if (!cf.ObjectHasLoanPeriods(object)) continue;
    ++withLoansCompared;
    if (!dynamic_cast<TORUHoldingObject*>(object)) continue;
    const double target = cf.GetDCFValueForRateForObjectWithoutPurchaseCosts(0.0725, object);
    const double switched = cf.EquivalentYieldWithoutPurchaseCostsForValueForObj(target, object);
    cf.SetIncludeLoansInDCF(false);
    cf.KeepTermsWithLoansOf(object);
    cf.EquivalentYieldWithoutPurchaseCostsForValueForObj(target, object);
    ASSERT_TRUE(cf.HasTermsWithLoansOf(object)) << what;
    const double read = cf.EquivalentYieldWithLoansFromKeptTerms(target, object);
    EXPECT_FALSE(cf.HasTermsWithLoansOf(object)) << what << ": the terms are read once";
    EXPECT_NE(switched, 0) << what;
    EXPECT_EQ(Hex(read), Hex(switched)) << what;
    ++solves;
  }
  cf.SetIncludeLoansInDCF(false);
  cf.SetIgnoreCapEx(false);
  portfolio->EndValuation();
  EXPECT_GT(withLoansCompared, counts.Loans);
  EXPECT_GE(solves, counts.Loans + 1);
}

INSTANTIATE_TEST_SUITE_P(GeneratedPortfolio, GeneratedPortfolioLoans, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "WithoutCapitalExpenditure" : "WithCapitalExpenditure";
                         });

// A geared holding's terms and terms with loans, offered to the cash flow,
// serve the solve that keeps its terms with loans in place of its walk: both
// yields are then to the bit those of solves with its loans switched off and
// on. Terms offered for another object or as terms without capital
// expenditure, or with a loans switch set after the walk began, are not
// taken; nor are terms with loans by a solve that keeps none.
TEST(GeneratedPortfolio, AGearedHoldingsOfferedTermsWithLoansServeItsKeptSolveAsItsWalk) {
  Fixed fixed;
  auto manager = kestro_test::GeneratePortfolio(300);
  TORUPortfolio* portfolio = &ValuedPortfolio(*manager);
  TORUCashflow& cf = *manager->Cashflow();
  const int numbers = cf.NumberOfCashflowPeriods();
  const auto loansWrites = [] {
    return std::array{TORUBaseCashflowPeriod::IncludeLoansInDCFWrites(false),
                      TORUBaseCashflowPeriod::IncludeLoansInDCFWrites(true)};
  };
  int holdings = 0;
  for (TORUObject* node : ObjectsInTreeOrder(portfolio)) {
    auto* holding = dynamic_cast<TORUHoldingObject*>(node);
    if (!holding || !cf.ObjectHasLoanPeriods(holding)) continue;
    const std::string what = holding->DisplayName();
    TORUObject* other = holding == portfolio ? node->Child(0) : portfolio;
    TORUBaseCashflowPeriod* first = cf.PeriodForObject(0, holding);
    cf.SetIncludeLoansInDCF(false);
    const double target = cf.GetDCFValueForRateForObjectWithoutPurchaseCosts(0.0725, holding);
    const double without = cf.EquivalentYieldWithoutPurchaseCostsForValueForObj(target, holding);
    cf.SetIncludeLoansInDCF(true);
    const double with = cf.EquivalentYieldWithoutPurchaseCostsForValueForObj(target, holding);
    cf.SetIncludeLoansInDCF(false);
    ASSERT_NE(without, 0) << what;
    ASSERT_NE(with, 0) << what;
    // The kept solve's two yields, iOffer called once it keeps them.
    const auto keptSolves = [&](const std::function<void()>& iOffer) {
      cf.KeepTermsWithLoansOf(holding);
      iOffer();
      const double first = cf.EquivalentYieldWithoutPurchaseCostsForValueForObj(target, holding);
      const double second =
          cf.HasTermsWithLoansOf(holding) ? cf.EquivalentYieldWithLoansFromKeptTerms(target, holding) : 0;
      cf.ForgetTermsWithLoans();
      cf.ForgetOfferedTerms();
      return std::pair{first, second};
    };
    const auto offerWalked = [&] {
      const auto writes = loansWrites();
      TORUDiscountTerms terms(numbers), withLoans(numbers);
      cf.AddDiscountTermsWithLoansForObject(holding, terms, withLoans);
      cf.OfferTermsWithLoans(holding, writes, std::move(terms), std::move(withLoans));
    };
    const auto [walkedWithout, walkedWith] = keptSolves(offerWalked);
    EXPECT_EQ(Hex(walkedWithout), Hex(without)) << what;
    EXPECT_EQ(Hex(walkedWith), Hex(with)) << what;
    // Empty terms stand for any that are not the holding's own: taken, they show.
    const auto offerEmpty = [&](const TORUObject* iFor, const std::array<std::uint64_t, 2>& iWrites) {
      cf.OfferTermsWithLoans(iFor, iWrites, TORUDiscountTerms(numbers), TORUDiscountTerms(numbers));
    };
    EXPECT_NE(Hex(keptSolves([&] { offerEmpty(holding, loansWrites()); }).first), Hex(without))
        << what << ": terms offered as they stand are taken";
    const struct {
      const char* Name;
      std::function<void()> Offer;
    } refused[] = {
        {"for another object", [&] { offerEmpty(other, loansWrites()); }},
        {"without capital expenditure",
         [&] { cf.OfferTerms(holding, TORUDiscountTerms(numbers), TORUDiscountTerms(numbers)); }},
        {"then a period's loans on and off",
         [&] {
           offerEmpty(holding, loansWrites());
           first->SetIncludeLoansInDCF(true);
           first->SetIncludeLoansInDCF(false);
         }},
        {"after a period's loans on and off since the walk began",
         [&] {
           const auto writes = loansWrites();
           first->SetIncludeLoansInDCF(true);
           first->SetIncludeLoansInDCF(false);
           offerEmpty(holding, writes);
         }},
        {"after a period's loans set off since the walk began",
         [&] {
           const auto writes = loansWrites();
           first->SetIncludeLoansInDCF(false);
           offerEmpty(holding, writes);
         }},
    };
    for (const auto& offer : refused) {
      const auto [offeredWithout, offeredWith] = keptSolves(offer.Offer);
      EXPECT_EQ(Hex(offeredWithout), Hex(without)) << what << ", " << offer.Name;
      EXPECT_EQ(Hex(offeredWith), Hex(with)) << what << ", " << offer.Name;
    }
    offerEmpty(holding, loansWrites());
    EXPECT_EQ(Hex(cf.EquivalentYieldWithoutPurchaseCostsForValueForObj(target, holding)), Hex(without))
        << what << ": a solve that keeps no terms with loans";
    cf.ForgetOfferedTerms();
    ++holdings;
  }
  EXPECT_GT(holdings, 2);
  portfolio->EndValuation();
}

// A holding's periods hold a loan period exactly when a loan of its own is
// below them: each estate of a run, the estates' portfolio and the run.
TEST(GeneratedPortfolio, AHoldingsPeriodsHoldLoanPeriodsExactlyWhenItBorrows) {
  Fixed fixed;
  TGeneratedPortfolio counts;
  auto manager = kestro_test::GeneratePortfolio(200, &counts);
  ASSERT_GT(counts.Loans, 0);
  TORUPortfolio* portfolio = manager->GetPortfolio(0);
  portfolio->BeginValuation();
  TORUCashflow& cf = *manager->Cashflow();
  cf.DoDCFFromObjectsYields(portfolio);
  int geared = 0, loanFree = 0;
  for (int i = 0; i < portfolio->NumberOfChildren(); ++i)
    if (auto* estate = dynamic_cast<TORUEstate*>(portfolio->Child(i))) {
      const bool borrows = estate->GetNumberOfLoans() > 0;
      EXPECT_EQ(cf.ObjectHasLoanPeriods(estate), borrows) << estate->DisplayName();
      ++(borrows ? geared : loanFree);
    }
  EXPECT_TRUE(cf.ObjectHasLoanPeriods(portfolio));
  EXPECT_TRUE(cf.HasLoanPeriods());
  EXPECT_EQ(geared, counts.Loans);
  EXPECT_GT(loanFree, geared);
  portfolio->EndValuation();
}

// The yields of a holding record with loans, with capital expenditure and
// without, loans left out and in, are to the bit the solves of the holding's
// own periods with its loans switched off and on, for the record's values;
// whether the run left the loans switched on or off before the records.
TEST(GeneratedPortfolio, AGearedHoldingsRecordYieldsAreSolvesOverItsPeriods) {
  Fixed fixed;
  auto manager = kestro_test::GeneratePortfolio(40);
  TORUPortfolio* portfolio = manager->GetPortfolio(0);
  TORUEstate* estate = kestro_test::FirstEstate(*manager);
  ASSERT_NE(AddAmortisedLoan(*estate, 900000, 0.06), nullptr);
  AddFromDateAmounts(*estate, 9, 4, 125000);
  TORUCashflow& cf = *manager->Cashflow();
  for (const bool loansInDCF : {false, true}) {
    manager->GlobalValuationSettings()->SetIncludeLoansInDCF(loansInDCF);
    for (TORUHoldingObject* main :
         {static_cast<TORUHoldingObject*>(estate), static_cast<TORUHoldingObject*>(portfolio)}) {
      main->BeginValuation();
      cf.DoDCFFromObjectsYields(main);
      cf.SetIncludeLoansInDCF(loansInDCF);
      TORUScenario owner;
      owner.CreateDataRecord(&cf);
      ASSERT_NE(owner.GetScenarioWithNoCapEx(), nullptr);
      for (const bool ignoreCapEx : {false, true}) {
        const TORUScenario& scenario = ignoreCapEx ? *owner.GetScenarioWithNoCapEx() : owner;
        cf.SetIgnoreCapEx(ignoreCapEx);
        std::vector<TORUHoldingObject*> holdings{main};
        if (main != estate) holdings.push_back(estate);
        for (TORUHoldingObject* holding : holdings) {
          TORUCFDataRecord* record = scenario.GetCFDataRecordForObject(holding);
          ASSERT_NE(record, nullptr);
          for (const bool loans : {false, true}) {
            const std::string what = main->DisplayName() + ", " + holding->DisplayName() +
                                     (loansInDCF ? ", loans in the DCF" : "") +
                                     (ignoreCapEx ? ", capital expenditure ignored" : "") +
                                     (loans ? ", with loans" : ", without loans");
            record->SetIncludeLoansInDCF(loans);
            cf.SetIncludeLoansInDCF(loans);
            const double yield = cf.EquivalentYieldWithoutPurchaseCostsForValueForObj(
                record->DCFValueWithoutPurchaseCosts(), holding);
            EXPECT_NE(yield, 0) << what;
            EXPECT_EQ(Hex(loans ? record->EquivalentYieldWithoutPurchaseCostsWithLoans
                                : record->EquivalentYieldWithoutPurchaseCostsWithoutLoans),
                      Hex(yield))
                << what;
          }
        }
      }
      cf.SetIgnoreCapEx(false);
      cf.SetIncludeLoansInDCF(false);
      main->EndValuation();
    }
  }
  EXPECT_EQ(manager->ErrorList().Count(), 0);
}

// Each row of a geared holding's record, with capital expenditure and
// without, takes to the bit what its period gives on its own: net and discounted
// incomes with loans and without, loan, purchase and sale sums, row figures
// and lines; whether the run left the loans switched on or off.
TEST(GeneratedPortfolio, AGearedHoldingsRowsAreItsPeriodsFigures) {
  Fixed fixed;
  auto manager = kestro_test::GeneratePortfolio(40);
  TORUPortfolio* portfolio = manager->GetPortfolio(0);
  TORUEstate* estate = kestro_test::FirstEstate(*manager);
  ASSERT_NE(AddAmortisedLoan(*estate, 900000, 0.06), nullptr);
  AddFromDateAmounts(*estate, 9, 4, 125000);
  TORUCashflow& cf = *manager->Cashflow();
  for (const bool loansInDCF : {false, true}) {
    manager->GlobalValuationSettings()->SetIncludeLoansInDCF(loansInDCF);
    portfolio->BeginValuation();
    cf.DoDCFFromObjectsYields(portfolio);
    cf.SetIncludeLoansInDCF(loansInDCF);
    TORUScenario owner;
    owner.CreateDataRecord(&cf);
    ASSERT_NE(owner.GetScenarioWithNoCapEx(), nullptr);
    int loanRows = 0;
    for (const bool ignoreCapEx : {false, true}) {
      const TORUScenario& scenario = ignoreCapEx ? *owner.GetScenarioWithNoCapEx() : owner;
      cf.SetIgnoreCapEx(ignoreCapEx);
      for (TORUHoldingObject* holding :
           {static_cast<TORUHoldingObject*>(portfolio), static_cast<TORUHoldingObject*>(estate)}) {
        TORUCFDataRecord* record = scenario.GetCFDataRecordForObject(holding);
        ASSERT_NE(record, nullptr);
        const auto periods = cf.PeriodsOf(holding);
        ASSERT_EQ(static_cast<size_t>(record->NumberOfCFPeriods()), periods.size());
        for (int i = 0; i < record->NumberOfCFPeriods(); ++i) {
          const TORUCFPeriodData& row = *record->CFPeriodData(i);
          const TORUBaseCashflowPeriod& period = *periods[static_cast<size_t>(i)];
          const std::string what = holding->DisplayName() + ", row " + std::to_string(i) +
                                   (loansInDCF ? ", loans in the DCF" : "") +
                                   (ignoreCapEx ? ", capital expenditure ignored" : "");
          double with = 0, without = 0;
          period.GetDiscountedNetIncomeWithAndWithoutLoans(with, without);
          EXPECT_EQ(Hex(row.DiscountedNetIncome), Hex(with)) << what;
          EXPECT_EQ(Hex(row.DiscountedNetIncomeWithoutLoans), Hex(without)) << what;
          period.GetNetIncomeWithAndWithoutLoans(with, without);
          EXPECT_EQ(Hex(row.NetIncomeWithLoans), Hex(with)) << what;
          EXPECT_EQ(Hex(row.NetIncomeWithoutLoans), Hex(without)) << what;
          TORUBaseCashflowPeriod::TLoanPurchaseAndSale sums;
          period.GetLoanPurchaseAndSale(sums);
          EXPECT_EQ(Hex(row.LoanPayments()), Hex(sums.LoanPayments)) << what;
          EXPECT_EQ(Hex(row.LoanPrin()), Hex(sums.LoanPrin)) << what;
          EXPECT_EQ(Hex(row.LoanPrincipalRemaining()), Hex(sums.LoanPrincipalRemaining)) << what;
          EXPECT_EQ(Hex(row.PurchasePrice()), Hex(sums.PurchasePrice)) << what;
          EXPECT_EQ(Hex(row.SalePrice()), Hex(sums.SalePrice)) << what;
          if (sums.LoanPayments != 0) ++loanRows;
          TStringList lines;
          period.FillListWithDescriptions(lines);
          ASSERT_EQ(row.NumberOfDescriptions(), lines.Count()) << what;
          for (int k = 0; k < lines.Count(); ++k) EXPECT_EQ(row.Description(k), lines[k]) << what;
          if (period.ExtraPeriod()) continue;
          TORUBaseCashflowPeriod::TRowFigures figures;
          period.GetRowFigures(figures);
          EXPECT_EQ(Hex(row.GrossRent), Hex(figures.GrossRent + figures.BalancingPayments)) << what;
          EXPECT_EQ(Hex(row.CapitalExpenditureCosts), Hex(figures.CapitalExpenditureCosts)) << what;
          EXPECT_EQ(Hex(row.GR()), Hex(figures.GR)) << what;
        }
      }
    }
    EXPECT_GT(loanRows, 0);
    cf.SetIgnoreCapEx(false);
    cf.SetIncludeLoansInDCF(false);
    portfolio->EndValuation();
  }
  EXPECT_EQ(manager->ErrorList().Count(), 0);
}

// A walk with capital expenditure in that also gathers the terms without it
// must give, to the bit, the terms of a walk with it ignored; and a solve with
// it ignored, of an object whose terms a solve with it in kept, the yield of a
// solve that walks the periods again.
TEST(GeneratedPortfolio, TermsWithoutCapitalExpenditureFromAWalkWithItAreTheWalkWithout) {
  Fixed fixed;
  auto manager = kestro_test::GeneratePortfolio(300);
  TORUPortfolio* portfolio = manager->GetPortfolio(0);
  portfolio->BeginValuation();
  TORUCashflow& cf = *manager->Cashflow();
  cf.DoDCFFromObjectsYields(portfolio);

  // Every object but those with loan periods, which do not say.
  std::vector<TORUCashFlowObject*> objects;
  int holdings = 0;
  for (TORUObject* node : ObjectsInTreeOrder(portfolio))
    if (auto* object = dynamic_cast<TORUCashFlowObject*>(node);
        object && cf.PeriodForObject(0, object) && !cf.ObjectHasLoanPeriods(object)) {
      objects.push_back(object);
      holdings += dynamic_cast<TORUHoldingObject*>(object) != nullptr;
    }
  ASSERT_GT(holdings, 5);

  int leftOut = 0;
  for (TORUCashFlowObject* object : objects) {
    const std::string what = object->DisplayName();
    cf.SetIgnoreCapEx(false);
    TORUDiscountTerms terms;
    TORUDiscountTerms withoutCapEx;
    cf.AddDiscountTermsWithoutCapExForObject(object, terms, withoutCapEx);
    TORUDiscountTerms with;
    cf.AddDiscountTermsForObject(object, with);
    cf.SetIgnoreCapEx(true);
    TORUDiscountTerms without;
    cf.AddDiscountTermsForObject(object, without);
    ASSERT_TRUE(withoutCapEx.Usable()) << what;
    leftOut += withoutCapEx.LeftOut();
    for (const double rate : {-0.01, 0.0, 0.0525, 0.3}) {
      EXPECT_EQ(Hex(terms.ValueAt(rate)), Hex(with.ValueAt(rate))) << what << " at " << rate;
      EXPECT_EQ(Hex(withoutCapEx.ValueAt(rate)), Hex(without.ValueAt(rate))) << what << " at " << rate;
    }
  }
  EXPECT_GT(leftOut, 50);

  // Solves as a scenario and its companion make them, kept terms read against terms walked.
  cf.SetIgnoreCapEx(false);
  std::vector<double> targets;
  for (TORUCashFlowObject* object : objects)
    targets.push_back(cf.GetDCFValueForRateForObjectWithoutPurchaseCosts(0.0725, object));
  auto keptTerms = [&] {
    return std::count_if(objects.begin(), objects.end(),
                         [&](const TORUObject* iObject) { return cf.HasTermsWithoutCapExOf(iObject); });
  };
  std::vector<double> walked, read;
  for (const bool keep : {false, true}) {
    std::vector<double>& yields = keep ? read : walked;
    cf.SetIgnoreCapEx(false);
    cf.KeepTermsWithoutCapEx(keep);
    for (size_t i = 0; i < objects.size(); ++i)
      cf.EquivalentYieldWithoutPurchaseCostsForValueForObj(targets[i], objects[i]);
    EXPECT_EQ(keptTerms(), keep ? leftOut : 0);
    cf.SetIgnoreCapEx(true);
    for (size_t i = 0; i < objects.size(); ++i)
      yields.push_back(cf.EquivalentYieldWithoutPurchaseCostsForValueForObj(targets[i], objects[i]));
    EXPECT_EQ(keptTerms(), 0) << "the terms kept are read once";
    cf.KeepTermsWithoutCapEx(false);
  }
  int solved = 0;
  for (size_t i = 0; i < objects.size(); ++i) {
    EXPECT_EQ(Hex(read[i]), Hex(walked[i])) << objects[i]->DisplayName();
    solved += walked[i] != 0;
  }
  EXPECT_GT(solved, 300);
  cf.SetIgnoreCapEx(false);
  portfolio->EndValuation();
}

// A holding's terms taken child by child across its periods, as its rows'
// walk takes them, are its own walk's to the bit; offered to the cash flow,
// its next solve takes them for the yield of a solve that walks; terms
// offered for another object, or before a capital-expenditure switch of the
// run or of a period, are not taken.
TEST(GeneratedPortfolio, AHoldingsTermsTakenAcrossItsPeriodsServeItsSolveAsItsWalk) {
  Fixed fixed;
  auto manager = kestro_test::GeneratePortfolio(300);
  TORUPortfolio* portfolio = manager->GetPortfolio(0);
  portfolio->BeginValuation();
  TORUCashflow& cf = *manager->Cashflow();
  cf.DoDCFFromObjectsYields(portfolio);
  const int numbers = cf.NumberOfCashflowPeriods();
  int holdings = 0;
  for (TORUObject* node : ObjectsInTreeOrder(portfolio)) {
    auto* holding = dynamic_cast<TORUHoldingObject*>(node);
    if (!holding || !cf.PeriodForObject(0, holding) || cf.ObjectHasLoanPeriods(holding)) continue;
    const std::string what = holding->DisplayName();
    using TPeriod = TORUHoldingObjectCashflowPeriod;
    TORUDiscountTerms terms(numbers), withoutCapEx(numbers), walked(numbers), walkedWithoutCapEx(numbers);
    TPeriod::TTermsAcross across{{}, &terms, &withoutCapEx};
    for (const TORUBaseCashflowPeriod* period : cf.PeriodsOf(holding))
      across.Periods.push_back(dynamic_cast<const TPeriod*>(period));
    std::vector<TPeriod::TRowSums> sums;
    TPeriod::GetRowSumsAcross({}, true, sums, nullptr, &across);
    cf.AddDiscountTermsWithoutCapExForObject(holding, walked, walkedWithoutCapEx);
    ASSERT_TRUE(terms.Usable() && withoutCapEx.Usable()) << what;
    for (const double rate : {-0.01, 0.0, 0.0525, 0.3}) {
      EXPECT_EQ(Hex(terms.ValueAt(rate)), Hex(walked.ValueAt(rate))) << what << " at " << rate;
      EXPECT_EQ(Hex(withoutCapEx.ValueAt(rate)), Hex(walkedWithoutCapEx.ValueAt(rate)))
          << what << " at " << rate;
    }
    const double target = cf.GetDCFValueForRateForObjectWithoutPurchaseCosts(0.0725, holding);
    const double yield = cf.EquivalentYieldWithoutPurchaseCostsForValueForObj(target, holding);
    ASSERT_NE(yield, 0) << what;
    cf.OfferTerms(holding, std::move(terms), std::move(withoutCapEx));
    EXPECT_EQ(Hex(cf.EquivalentYieldWithoutPurchaseCostsForValueForObj(target, holding)), Hex(yield)) << what;
    cf.OfferTerms(portfolio == holding ? node->Child(0) : portfolio, TORUDiscountTerms(numbers),
                  TORUDiscountTerms(numbers));
    EXPECT_EQ(Hex(cf.EquivalentYieldWithoutPurchaseCostsForValueForObj(target, holding)), Hex(yield)) << what;
    // Switches set after the terms were offered; each is undone after.
    TORUBaseCashflowPeriod* first = cf.PeriodForObject(0, holding);
    const struct {
      const char* Name;
      std::function<void()> Set, Undo;
    } switches[] = {
        {"run on and off", [&] { cf.SetIgnoreCapEx(true), cf.SetIgnoreCapEx(false); }, [] {}},
        {"run left on", [&] { cf.SetIgnoreCapEx(true); }, [&] { cf.SetIgnoreCapEx(false); }},
        {"a period's own on and off", [&] { first->SetIgnoreCapEx(true), first->SetIgnoreCapEx(false); },
         [] {}},
    };
    for (const auto& change : switches) {
      change.Set();
      const double expected = cf.EquivalentYieldWithoutPurchaseCostsForValueForObj(target, holding);
      change.Undo();
      cf.OfferTerms(holding, TORUDiscountTerms(numbers), TORUDiscountTerms(numbers));
      change.Set();
      EXPECT_EQ(Hex(cf.EquivalentYieldWithoutPurchaseCostsForValueForObj(target, holding)), Hex(expected))
          << what << ", " << change.Name;
      change.Undo();
      cf.ForgetOfferedTerms();
    }
    ++holdings;
  }
  EXPECT_GT(holdings, 5);
  portfolio->EndValuation();
}

// A traditional tree valued at a rate in one walk gives, to the bit, the
// total of setting the rate and then adding up, and is left as they leave it.
TEST(GeneratedPortfolio, ATraditionalTreeValuedAtARateInOneWalkIsSetThenAdded) {
  Fixed fixed;
  auto manager = kestro_test::GeneratePortfolio(300);
  TORUPortfolio* portfolio = manager->GetPortfolio(0);
  portfolio->BeginValuation();
  TORUCashflow& cf = *manager->Cashflow();
  cf.DoDCFFromObjectsYields(portfolio);
  for (const bool ignoreCapEx : {false, true}) {
    cf.SetIgnoreCapEx(ignoreCapEx);
    std::unique_ptr<TORUTraditionalValueBase> set = BuildTraditionalValue(*portfolio, &cf);
    std::unique_ptr<TORUTraditionalValueBase> walked = BuildTraditionalValue(*portfolio, &cf);
    ASSERT_TRUE(set && walked);
    for (const double rate : {0.045, 0.0725, 0.11}) {
      set->SetRate(rate);
      const double total = set->GetTotalValue();
      EXPECT_EQ(Hex(walked->ValueAtRate(rate)), Hex(total)) << rate << (ignoreCapEx ? " without capex" : "");
      EXPECT_EQ(walked->EquivalentRate(), rate);
      EXPECT_EQ(Hex(walked->GetTotalValueOfCapitalExpenditures()),
                Hex(set->GetTotalValueOfCapitalExpenditures()))
          << rate;
    }
  }
  cf.SetIgnoreCapEx(false);
  portfolio->EndValuation();
}

// A searched tree's terms value it, to the bit, as its walk does at any rate,
// for a portfolio, its estates and units, capital expenditure counted and
// ignored; and leave the tree, once finished, as the last rate's walk does.
TEST(GeneratedPortfolio, ASearchsTermsValueATraditionalTreeAsItsWalkDoes) {
  Fixed fixed;
  auto manager = kestro_test::GeneratePortfolio(300);
  TORUPortfolio* portfolio = manager->GetPortfolio(0);
  TORUEstate* estate = kestro_test::FirstEstate(*manager);
  portfolio->BeginValuation();
  TORUCashflow& cf = *manager->Cashflow();
  cf.DoDCFFromObjectsYields(portfolio);
  const std::vector<TORUCashFlowObject*> objects{portfolio, estate, estate->GetTenancy(0)};
  const std::vector<double> rates{0.0725, -0.01, 0.0, 0.045, 0.3};
  for (const bool ignoreCapEx : {false, true}) {
    cf.SetIgnoreCapEx(ignoreCapEx);
    for (TORUCashFlowObject* object : objects) {
      const std::string what = object->DisplayName() + (ignoreCapEx ? " without capital expenditure" : "");
      std::unique_ptr<TORUTraditionalValueBase> walked = BuildTraditionalValue(*object, &cf);
      std::unique_ptr<TORUTraditionalValueBase> searched = BuildTraditionalValue(*object, &cf);
      ASSERT_TRUE(walked && searched) << what;
      TORUTraditionalSearchTerms terms(*searched);
      ASSERT_TRUE(terms.Usable()) << what;
      for (const double rate : rates)
        EXPECT_EQ(Hex(terms.ValueAt(rate)), Hex(walked->ValueAtRate(rate))) << what << " at " << rate;
      terms.Finish();
      EXPECT_EQ(searched->EquivalentRate(), rates.back()) << what;
      EXPECT_EQ(Hex(searched->GetTotalValue()), Hex(walked->GetTotalValue())) << what;
    }
  }
  cf.SetIgnoreCapEx(false);
  portfolio->EndValuation();
}

// An IRR run's cash flows with and without loans from one walk are, to the
// bit, those each walk gives alone, and so are the IRRs of the same prices:
// for a portfolio with a cost of its own and an estate that borrow, loans
// switched off and on.
TEST(GeneratedPortfolio, IRRCashflowsWithAndWithoutLoansFromOneWalkAreEachWalksOwn) {
  Fixed fixed;
  auto manager = kestro_test::GeneratePortfolio(100);
  TORUPortfolio* portfolio = manager->GetPortfolio(0);
  TORUEstate* estate = kestro_test::FirstEstate(*manager);
  ASSERT_NE(AddAmortisedLoan(*portfolio, 2500000, 0.055), nullptr);
  AddFromDateAmounts(*portfolio, 9, 4, 125000);
  ASSERT_NE(AddAmortisedLoan(*estate, 900000, 0.06), nullptr);
  TORUCashflow& cf = *manager->Cashflow();
  for (TORUHoldingObject* holding :
       {static_cast<TORUHoldingObject*>(portfolio), static_cast<TORUHoldingObject*>(estate)}) {
    holding->SetValuationType(vtIRR);
    holding->BeginValuation();
    cf.DoIRRCashflow(holding);
    const double purchase = cf.GetDCFValueForRateForObjectWithPurchaseCosts(0.07, holding);
    for (const bool loans : {false, true}) {
      const std::string what = holding->DisplayName() + (loans ? " with loans switched on" : "");
      cf.SetIncludeLoansInDCF(loans);
      const double ungeared = cf.CalculateIRRValueWithoutLoansFromPrices(purchase, purchase * 1.1);
      const double irr = cf.CalculateIRRValueFromPrices(purchase, purchase * 1.1);
      TArrayOfDouble with, without, both, bothWithout;
      cf.GetArrayOfIRRCashflow(with);
      cf.GetArrayOfIRRCashflowWithoutLoans(without);
      cf.GetArraysOfIRRCashflow(both, bothWithout);
      ASSERT_EQ(both.size(), with.size()) << what;
      ASSERT_EQ(bothWithout.size(), without.size()) << what;
      for (size_t i = 0; i < with.size(); ++i) {
        EXPECT_EQ(Hex(both[i]), Hex(with[i])) << what << ", period " << i;
        EXPECT_EQ(Hex(bothWithout[i]), Hex(without[i])) << what << ", period " << i;
      }
      EXPECT_NE(with, without) << what << ": the loan is in one of them";
      double oneWalkUngeared = 0;
      EXPECT_EQ(Hex(cf.CalculateIRRValuesFromPrices(purchase, purchase * 1.1, oneWalkUngeared)), Hex(irr))
          << what;
      EXPECT_EQ(Hex(oneWalkUngeared), Hex(ungeared)) << what;
      EXPECT_NE(irr, ungeared) << what;
    }
    cf.SetIncludeLoansInDCF(false);
    holding->EndValuation();
  }
}

// A unit's cost period with no payment is left out of the tree, yet the cost
// has a period wherever its unit has one, with the unit's dates and number
// and every figure +0 as the period left out had, so its rows run on.
TEST(GeneratedPortfolio, ACostWithoutAPaymentInAPeriodStillHasAPeriodThere) {
  Fixed fixed;
  auto manager = kestro_test::GeneratePortfolio(60);
  TORUPortfolio* portfolio = manager->GetPortfolio(0);
  portfolio->BeginValuation();
  TORUCashflow& cf = *manager->Cashflow();
  cf.DoDCFFromObjectsYields(portfolio);
  const std::string zero = Hex(0.0);
  int kept = 0, standIns = 0;
  for (int e = 0; e < portfolio->NumberOfChildren(); ++e) {
    const TORUObject* estate = portfolio->Child(e);
    for (int u = 0; u < estate->NumberOfChildren(); ++u) {
      const auto* unit = dynamic_cast<const TORUTenancy*>(estate->Child(u));
      for (int c = 0; unit && c < unit->NumberOfChildren(); ++c) {
        const TORUObject* cost = unit->Child(c);
        if (!dynamic_cast<const TORUAdvancedCost*>(cost)) continue;
        for (int i = 0; i < cf.NumberOfCashflowPeriods(); ++i) {
          const TORUBaseCashflowPeriod* unitPeriod = cf.PeriodForObject(i, unit);
          const TORUBaseCashflowPeriod* period = cf.PeriodForObject(i, cost);
          if (!unitPeriod) continue;
          ASSERT_NE(period, nullptr) << cost->DisplayName() << " in period " << i;
          EXPECT_EQ(period->StartDate(), unitPeriod->StartDate());
          EXPECT_EQ(period->EndDate(), unitPeriod->EndDate());
          EXPECT_EQ(period->PeriodNumber(), unitPeriod->PeriodNumber());
          EXPECT_EQ(period->ExtraPeriod(), unitPeriod->ExtraPeriod());
          if (period->Parent() == unitPeriod) {
            ++kept;
            continue;
          }
          ++standIns;
          EXPECT_EQ(period->Parent(), nullptr);
          for (const double figure :
               {period->GetNetIncome(), period->GetCosts(), period->GetMiscCosts(),
                period->GetCapitalExpenditureCosts(), period->GetCapitalExpenditureCostsDiscounted(),
                period->GetDiscountedNetIncomeWithoutLoans(),
                period->GetDiscountedNetIncomeWithoutLoans(0.08), period->PurchasePrice(),
                period->GetPurchaseCostsForPrice(0), period->SalePrice()})
            EXPECT_EQ(Hex(figure), zero) << cost->DisplayName() << " in period " << i;
          for (int k = 0; k < unitPeriod->NumberOfChildren(); ++k)
            EXPECT_NE(unitPeriod->Child(k)->ORUObject(), cost) << "left in the tree";
        }
      }
    }
  }
  portfolio->EndValuation();
  EXPECT_GT(kept, 0);
  EXPECT_GT(standIns, 0);
}

struct TIndexCase {
  const char* Name;
  bool OneEstate;  // one estate of every unit, else estates of 5 to 40
  int Units;
};

class GeneratedPeriodIndex : public ::testing::TestWithParam<TIndexCase> {};

// Every object's period in each top period, as the index gives it, is the
// first that a depth-first walk of that period's tree meets; where the tree
// has none, a unit's cost (left out with no payment) gets a stand-in out of
// every tree, and any other object none. Objects first met past the first
// top period (costs of units let at the start) are among them.
TEST_P(GeneratedPeriodIndex, GivesEachObjectsFirstPeriodInEveryTopPeriod) {
  const TIndexCase& c = GetParam();
  Fixed fixed;
  auto manager = c.OneEstate ? kestro_test::GenerateEstate(c.Units) : kestro_test::GeneratePortfolio(c.Units);
  TORUHoldingObject* valued = c.OneEstate
                                  ? static_cast<TORUHoldingObject*>(kestro_test::FirstEstate(*manager))
                                  : manager->GetPortfolio(0);
  TORUCashflow& cf = *manager->Cashflow();
  // The first run's index grows from a small table; the next starts at the first's size.
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run == 0 ? "first run" : "second run");
    valued->BeginValuation();
    cf.DoDCFFromObjectsYields(valued);
    std::vector<const TORUObject*> objects{valued};
    for (size_t i = 0; i < objects.size(); ++i)
      for (int k = 0; k < objects[i]->NumberOfChildren(); ++k) objects.push_back(objects[i]->Child(k));
    int inTree = 0, standIns = 0, lateFirst = 0;
    for (const TORUObject* object : objects) {
      bool met = false;
      for (int i = 0; i < cf.NumberOfCashflowPeriods(); ++i) {
        const TORUBaseCashflowPeriod* found = cf.CashflowPeriod(i)->GetCashflowPeriodForObject(object);
        const TORUBaseCashflowPeriod* indexed = cf.PeriodForObject(i, object);
        if (found) {
          lateFirst += !met && i > 0;
          met = true;
          ++inTree;
          ASSERT_EQ(indexed, found) << object->DisplayName() << " in period " << i;
        } else if (indexed) {
          ++standIns;
          ASSERT_TRUE(dynamic_cast<const TORUAdvancedCost*>(object))
              << object->DisplayName() << " in period " << i;
          ASSERT_EQ(indexed->Parent(), nullptr) << object->DisplayName() << " in period " << i;
        }
      }
    }
    valued->EndValuation();
    EXPECT_GT(inTree, 41 * c.Units);
    EXPECT_GT(standIns, 0);
    EXPECT_GT(lateFirst, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Files, GeneratedPeriodIndex,
                         ::testing::Values(TIndexCase{"Portfolio", false, 300},
                                           TIndexCase{"OneEstate", true, 400}),
                         [](const auto& AInfo) { return std::string(AInfo.param.Name); });

// A scenario asked for its main figures only gives the very figures of a
// whole build, by both methods, for a portfolio and for one of its estates.
TEST(GeneratedPortfolio, MainFiguresOnlyAreTheWholeBuildsFigures) {
  Fixed fixed;
  auto manager = kestro_test::GeneratePortfolio(60);
  TORUPortfolio* portfolio = manager->GetPortfolio(0);
  TStringList estates;
  portfolio->GetListOfAllPropertiesInPortfolio(estates);
  ASSERT_GT(estates.Count(), 1);
  auto* estate = static_cast<TORUEstate*>(estates.Objects(0));

  struct Figures {
    double Value, Gross, Init, Rev, Eq;
    bool operator==(const Figures&) const = default;
  };
  auto run = [](TORUHoldingObject& iObject, bool iDCF, bool iMainOnly) {
    TORUScenario& scenario = iDCF ? *iObject.GetPersonalDCFScenario() : *iObject.GetPersonalTradScenario();
    scenario.MainFiguresOnly = iMainOnly;
    TORUScenario* ran = iDCF ? iObject.GetDCFScenarioFromObjectsYields()
                             : static_cast<TORUScenario*>(iObject.GetTradScenarioFromObjectsYields());
    scenario.MainFiguresOnly = false;
    EXPECT_EQ(ran, &scenario);
    const TORUCFDataRecord* main = ran ? ran->MainCFDataRecord() : nullptr;
    EXPECT_NE(main, nullptr);
    if (!main) return Figures{};
    EXPECT_EQ(main->NumberOfChildren() == 0, iMainOnly);
    return iDCF ? Figures{iObject.LastDCFValue, main->DCFValueWithoutPurchaseCosts(),
                          iObject.LastInitYieldValue, iObject.LastRevYieldValue, iObject.LastEqYieldValue}
                : Figures{iObject.LastTradValue, main->GetTraditionalValueWithoutPurchaseCosts(),
                          iObject.LastTradInitYieldValue, iObject.LastTradRevYieldValue,
                          iObject.LastTradEqYieldValue};
  };
  for (TORUHoldingObject* object :
       {static_cast<TORUHoldingObject*>(portfolio), static_cast<TORUHoldingObject*>(estate)})
    for (const bool dcf : {true, false}) {
      const Figures whole = run(*object, dcf, false);
      const Figures mainOnly = run(*object, dcf, true);
      EXPECT_GT(whole.Value, 0);
      EXPECT_GT(whole.Eq, 0);
      EXPECT_TRUE(whole == mainOnly) << object->DisplayName() << (dcf ? " DCF " : " traditional ")
                                     << whole.Value << " / " << mainOnly.Value << ", " << whole.Eq << " / "
                                     << mainOnly.Eq;
    }
  EXPECT_EQ(manager->ErrorList().Count(), 0);
}

// The companion valued without capital expenditure takes the row figures
// that leaving it out cannot change from its owner's rows; a companion built
// at a solved rate works every one out afresh. Both give the same figures.
TEST(GeneratedPortfolio, TheCompanionWithoutCapitalExpenditureGivesAFreshBuildsRowFigures) {
  Fixed fixed;
  auto manager = kestro_test::GenerateEstate(12);
  TORUEstate* estate = kestro_test::FirstEstate(*manager);
  ASSERT_NE(estate, nullptr);
  // A loan, and a unit's revenue cost, give rows loan figures and adjustment summaries.
  ASSERT_NE(AddAmortisedLoan(*estate, 900000, 0.06), nullptr);
  auto* revenue = dynamic_cast<TORUAdvancedCost*>(estate->GetTenancy(0)->AddFromDateCost());
  ASSERT_NE(revenue, nullptr);
  revenue->SetCostStartDate(IncMonth(GeneratedValuationDate(), 4));
  revenue->SetFromDateCostPaymentsEnd(dpeNumberOfPayments);
  revenue->SetNumberOfPayments(3);
  revenue->CostFormulaType = cftAmount;
  revenue->InputAmount = 2500;
  revenue->SetIsCapitalExpenditure(false);
  // Every row's undiscounted figures, record by record depth first.
  auto rowFigures = [](const TORUScenario* iScenario) {
    std::vector<std::string> rows;
    std::vector<const TORUCFDataRecord*> stack;
    if (iScenario && iScenario->MainCFDataRecord()) stack.push_back(iScenario->MainCFDataRecord());
    while (!stack.empty()) {
      const TORUCFDataRecord* record = stack.back();
      stack.pop_back();
      for (int p = 0; p < record->NumberOfCFPeriods(); ++p) {
        const TORUCFPeriodData& r = *record->CFPeriodData(p);
        std::string row = record->DisplayName + " " + std::to_string(p) + ":";
        const double figures[] = {r.NetIncomeWithLoans,
                                  r.NetIncomeWithoutLoans,
                                  r.GrossRent,
                                  r.RevenueAdjustment(),
                                  r.ERVAtStart,
                                  r.ERVAtEnd,
                                  r.CapitalExpenditureCosts,
                                  r.RevenueAdjustmentsOther(),
                                  r.RevenueAdjustmentsRentReview(),
                                  r.RevenueAdjustmentsFixedUplift(),
                                  r.RevenueAdjustmentsNewLetting(),
                                  r.RevenueAdjustmentsLeaseExpiry(),
                                  r.RevenueAdjustmentsBreakClause(),
                                  r.GR(),
                                  r.GroundRent,
                                  r.BalancingPayment(),
                                  r.LoanPayments(),
                                  r.LoanPrin(),
                                  r.LoanPrincipalRemaining(),
                                  r.PurchasePrice(),
                                  r.PurchaseCosts(),
                                  r.SalePrice(),
                                  r.SaleCosts()};
        for (double figure : figures) row += " " + Hex(figure);
        for (int d = 0; d < r.NumberOfDescriptions(); ++d) row += " | " + r.Description(d);
        for (int a = 0; a < r.NumberOfRevenueAdjustments(); ++a) {
          const TORURevAdjSummary& s = *r.RevenueAdjustmentSummary(a);
          row += " / " + Hex(s.Date) + " " + Hex(s.Amount) + " " + s.Description;
        }
        rows.push_back(row);
      }
      for (int i = record->NumberOfChildren(); i-- > 0;) stack.push_back(record->Child(i));
    }
    return rows;
  };
  for (const bool loans : {false, true}) {
    manager->GlobalValuationSettings()->SetIncludeLoansInDCF(loans);
    TORUScenario* fromYields = estate->GetDCFScenarioFromObjectsYields();
    ASSERT_NE(fromYields, nullptr);
    const std::vector<std::string> copied = rowFigures(fromYields->GetScenarioWithNoCapEx());
    TORUScenario* fromValue = estate->GetDCFScenarioFromDCFValue(estate->LastDCFValue, true, -1);
    ASSERT_NE(fromValue, nullptr);
    const std::vector<std::string> fresh = rowFigures(fromValue->GetScenarioWithNoCapEx());
    EXPECT_GT(copied.size(), 2u * 10) << "the estate's and the loan's rows";
    EXPECT_EQ(scenario_test::UnitAndCostRecords(*fromYields->GetScenarioWithNoCapEx()), 0);
    EXPECT_EQ(scenario_test::UnitAndCostRecords(*fromValue->GetScenarioWithNoCapEx()), 0);
    ASSERT_EQ(copied.size(), fresh.size());
    const auto differ = std::mismatch(copied.begin(), copied.end(), fresh.begin());
    EXPECT_TRUE(differ.first == copied.end())
        << (loans ? "loans included" : "loans left out") << ", first row that differs:\n  copied "
        << *differ.first << "\n  fresh  " << *differ.second;
  }
  EXPECT_EQ(manager->ErrorList().Count(), 0);
}

// Every record of the scenario and its companion with every published
// property and row, figures to the bit, depth first.
std::string RecordsText(const TORUScenario* iScenario) {
  std::string text;
  auto properties = [&text](const TORUSaveableObject& iObject) {
    for (const TORUPropInfo& prop : iObject.ClassInfo().Properties()) {
      const TORUPropValue value = prop.Get(iObject);
      text += " " + prop.Name + "=";
      if (const double* d = std::get_if<double>(&value))
        text += Hex(*d);
      else if (const int32_t* i = std::get_if<int32_t>(&value))
        text += std::to_string(*i);
      else if (const bool* b = std::get_if<bool>(&value))
        text += *b ? "1" : "0";
      else if (const std::string* t = std::get_if<std::string>(&value))
        text += *t;
    }
    text += '\n';
  };
  for (; iScenario; iScenario = iScenario->GetScenarioWithNoCapEx()) {
    std::vector<const TORUCFDataRecord*> stack;
    if (iScenario->MainCFDataRecord()) stack.push_back(iScenario->MainCFDataRecord());
    while (!stack.empty()) {
      const TORUCFDataRecord* record = stack.back();
      stack.pop_back();
      properties(*record);
      for (int p = 0; p < record->NumberOfCFPeriods(); ++p) {
        const TORUCFPeriodData& row = *record->CFPeriodData(p);
        properties(row);
        for (int d = 0; d < row.NumberOfDescriptions(); ++d) text += " | " + row.Description(d);
        for (int a = 0; a < row.NumberOfRevenueAdjustments(); ++a)
          text += " / " + Hex(row.RevenueAdjustmentSummary(a)->Amount) + " " +
                  row.RevenueAdjustmentSummary(a)->Description;
      }
      for (int i = record->NumberOfChildren(); i-- > 0;) stack.push_back(record->Child(i));
    }
    text += "== companion\n";
  }
  return text;
}

// Two payments of capital expenditure of the unit's own, from seven months on.
void AddCapitalSpend(TORUTenancy& ioUnit) {
  if (auto* cost = dynamic_cast<TORUAdvancedCost*>(ioUnit.AddFromDateCost())) {
    cost->SetCostStartDate(IncMonth(GeneratedValuationDate(), 7));
    cost->SetFromDateCostPaymentsEnd(dpeNumberOfPayments);
    cost->SetNumberOfPayments(2);
    cost->CostFormulaType = cftAmount;
    cost->InputAmount = 40000;
  }
}

// The records' texts are the same to the bit; else where they first differ.
void ExpectSameRecordsText(const std::string& iTaken, const std::string& iBuilt) {
  const auto differ = std::mismatch(iTaken.begin(), iTaken.end(), iBuilt.begin(), iBuilt.end());
  EXPECT_TRUE(differ.first == iTaken.end() && differ.second == iBuilt.end())
      << "first difference at " << (differ.first - iTaken.begin()) << ":\n  taken "
      << std::string(differ.first, std::min(differ.first + 200, iTaken.end())) << "\n  built "
      << std::string(differ.second, std::min(differ.second + 200, iBuilt.end()));
}

// The records of iTaken are iBuilt's to the bit; else where they first differ.
void ExpectSameRecords(const TORUScenario* iTaken, const TORUScenario* iBuilt) {
  ExpectSameRecordsText(RecordsText(iTaken), RecordsText(iBuilt));
}

// A scenario built again takes the rows of the records it replaces; after a
// change that moves every row's figures, lines and summaries, its records
// equal those of the same file valued once with the change.
TEST(GeneratedPortfolio, AScenarioBuiltAgainEqualsOneBuiltInAFreshFile) {
  Fixed fixed;
  auto change = [](TORUPortfolioManager& ioManager) {
    TORUGlobalValuationSettings& global = *ioManager.GlobalValuationSettings();
    global.SetValuationDate(IncMonth(global.ValuationDate(), 5));
  };
  auto again = kestro_test::GenerateEstate(12);
  TORUEstate* estate = kestro_test::FirstEstate(*again);
  ASSERT_NE(estate, nullptr);
  const std::string before = RecordsText(estate->GetDCFScenarioFromObjectsYields());
  change(*again);
  const std::string rebuilt = RecordsText(estate->GetDCFScenarioFromObjectsYields());
  auto fresh = kestro_test::GenerateEstate(12);
  change(*fresh);
  const std::string once = RecordsText(kestro_test::FirstEstate(*fresh)->GetDCFScenarioFromObjectsYields());
  EXPECT_NE(before, rebuilt) << "the change moves the figures";
  EXPECT_GT(once.size(), 100000u) << "a companion and a row per unit and period";
  const auto differ = std::mismatch(rebuilt.begin(), rebuilt.end(), once.begin(), once.end());
  EXPECT_TRUE(differ.first == rebuilt.end() && differ.second == once.end())
      << "first difference at " << (differ.first - rebuilt.begin()) << ":\n  rebuilt "
      << std::string(differ.first, std::min(differ.first + 200, rebuilt.end())) << "\n  fresh   "
      << std::string(differ.second, std::min(differ.second + 200, once.end()));
  EXPECT_EQ(again->ErrorList().Count(), 0);
  EXPECT_EQ(fresh->ErrorList().Count(), 0);
}

struct TCompanionCase {
  const char* Name;
  bool RevenueUnitCosts;  // the estate's per-unit costs are not capital expenditure
  bool Loans;
  bool Portfolio;  // the estate is one of a generated portfolio's, which is valued
  bool LoansInDCF = true;
};

class GeneratedCompanion : public ::testing::TestWithParam<TCompanionCase> {};

// The companion without capital expenditure takes from its owner's records
// the figures of units with none below them, and from the rule the discounted
// figures of costs left out; a companion built on its own by a scenario of
// another class takes nothing so and works every figure out. Both give the
// same records to the bit, of an estate valued on its own (its companion
// built unit by unit alongside its owner) and of a portfolio (estate by estate).
TEST_P(GeneratedCompanion, EqualsOneBuiltOnItsOwn) {
  const TCompanionCase& c = GetParam();
  Fixed fixed;
  auto manager = c.Portfolio ? kestro_test::GeneratePortfolio(60) : kestro_test::GenerateEstate(12);
  TORUEstate* estate = kestro_test::FirstEstate(*manager);
  ASSERT_NE(estate, nullptr);
  TORUHoldingObject* valued =
      c.Portfolio ? static_cast<TORUHoldingObject*>(manager->GetPortfolio(0)) : estate;
  if (c.RevenueUnitCosts)
    for (int i = 0; i < estate->NumberOfChildren(); ++i)
      if (auto* cost = dynamic_cast<TORUAdvancedCost*>(estate->Child(i)); cost && cost->AppliedPerUnit())
        cost->SetIsCapitalExpenditure(false);
  if (!estate->HasCapitalExpenditure()) AddFromDateAmounts(*estate, 15, 2, 120000);
  // One unit with capital expenditure of its own.
  TORUTenancy* spending = estate->GetTenancy(0);
  ASSERT_NE(spending, nullptr);
  AddCapitalSpend(*spending);
  if (c.Loans) {
    ASSERT_NE(AddAmortisedLoan(*estate, 900000, 0.06), nullptr);
    manager->GlobalValuationSettings()->SetIncludeLoansInDCF(c.LoansInDCF);
  }
  TORUCashflow& cf = *manager->Cashflow();
  valued->BeginValuation();
  cf.DoDCFFromObjectsYields(valued);
  TORUScenario owner;
  owner.CreateDataRecord(&cf);
  cf.SetIgnoreCapEx(true);
  struct TWorkedOut : TORUScenario {};
  TWorkedOut alone;
  alone.ScenarioInNoCapExMode = true;
  alone.CreateDataRecord(&cf);
  cf.SetIgnoreCapEx(false);
  valued->EndValuation();

  const TORUScenario* companion = owner.GetScenarioWithNoCapEx();
  ASSERT_NE(companion, nullptr);
  ExpectSameRecords(companion, &alone);
  EXPECT_EQ(scenario_test::UnitAndCostRecords(*companion), 0) << "no one reads them";
  // A unit's figures without capital expenditure show when the unit is valued
  // on its own: it has them exactly when capital expenditure of its own is
  // below it (the estate's per-unit costs are shared out in the estate's run only).
  int alike = 0;
  for (int i = 0; i < estate->GetNumberOfTenancies(); ++i) {
    TORUTenancy* unit = estate->GetTenancy(i);
    const TORUScenario* own = unit->GetDCFScenarioFromObjectsYields();
    ASSERT_NE(own, nullptr) << unit->DisplayName();
    const TORUScenario* free = own->GetScenarioWithNoCapEx();
    const bool same = !free;
    EXPECT_EQ(same, unit != spending) << unit->DisplayName();
    if (free) {
      ASSERT_NE(free->MainCFDataRecord(), nullptr);
      EXPECT_EQ(unit->LastEqYieldValueNoCapEx,
                free->MainCFDataRecord()->EquivalentYieldWithoutPurchaseCosts());
      EXPECT_NE(unit->LastEqYieldValueNoCapEx, unit->LastEqYieldValue) << unit->DisplayName();
    }
    alike += same;
  }
  EXPECT_GT(alike, 8) << "units without capital expenditure of their own";
  EXPECT_EQ(manager->ErrorList().Count(), 0);
}

INSTANTIATE_TEST_SUITE_P(Files, GeneratedCompanion,
                         ::testing::Values(TCompanionCase{"UnitCostsCapitalExpenditure", false, false, false},
                                           TCompanionCase{"UnitCostsRevenue", true, false, false},
                                           TCompanionCase{"UnitCostsRevenueWithLoans", true, true, false},
                                           TCompanionCase{"PortfolioWithLoans", true, true, true},
                                           TCompanionCase{"PortfolioLoansOutOfDCF", true, true, true, false}),
                         [](const auto& AInfo) { return std::string(AInfo.param.Name); });

// An IRR run's companion without capital expenditure takes from its owner's
// records what leaving it out cannot change; a companion built on its own
// works every figure out and solves every yield from the periods. Both give
// the same records to the bit, with capital expenditure below estates, below
// a unit and nowhere in others, and loans in some.
TEST(GeneratedPortfolio, AnIRRRunsCompanionEqualsOneBuiltOnItsOwn) {
  Fixed fixed;
  auto manager = kestro_test::GeneratePortfolio(300);
  TORUPortfolio* portfolio = manager->GetPortfolio(0);
  TORUEstate* estate = portfolio->GetEstate(0);
  ASSERT_NE(estate, nullptr);
  AddCapitalSpend(*estate->GetTenancy(1));
  // Every other estate's per-unit costs are revenue: its units have none below them.
  int withCapEx = 0, without = 0;
  for (int e = 0; e < portfolio->NumberOfProperties(); ++e) {
    TORUEstate* each = portfolio->GetEstate(e);
    for (int i = 0; e % 2 == 1 && i < each->NumberOfChildren(); ++i)
      if (auto* cost = dynamic_cast<TORUAdvancedCost*>(each->Child(i)); cost && cost->AppliedPerUnit())
        cost->SetIsCapitalExpenditure(false);
    (each->HasCapitalExpenditure() ? withCapEx : without) += 1;
  }
  ASSERT_GE(withCapEx, 3);
  ASSERT_GE(without, 3);
  TORUCashflow& cf = *manager->Cashflow();
  portfolio->SetValuationType(vtIRR);
  portfolio->BeginValuation();
  cf.DoIRRCashflow(portfolio);
  TORUIRRScenario owner;
  owner.CreateDataRecord(&cf, nullptr);
  cf.SetIgnoreCapEx(true);
  struct TWorkedOut : TORUScenario {};
  TWorkedOut alone;
  alone.ScenarioInNoCapExMode = true;
  alone.CreateDataRecord(&cf);
  cf.SetIgnoreCapEx(false);
  portfolio->EndValuation();

  const TORUScenario* companion = owner.GetScenarioWithNoCapEx();
  ASSERT_NE(companion, nullptr);
  ExpectSameRecords(companion, &alone);
  EXPECT_EQ(scenario_test::UnitAndCostRecords(*companion), 0) << "no one reads them";
  int solved = 0;
  for (int e = 0; e < portfolio->NumberOfProperties(); ++e)
    if (const TORUCFDataRecord* record = companion->GetCFDataRecordForObject(portfolio->GetEstate(e)))
      solved += record->EquivalentYieldWithoutPurchaseCostsWithoutLoans != 0;
  EXPECT_GT(solved, 3) << "estates solved in the companion";
  EXPECT_EQ(manager->ErrorList().Count(), 0);
}

// A geared portfolio's IRR run, its companion's own record taking what its
// owner's rows worked out with capital expenditure left out: after a unit's
// capital expenditure is added and another estate's loan changes, a second
// run equals the same file changed alike and run once.
TEST(GeneratedPortfolio, AnIRRRunAgainAfterCapitalExpenditureChangesEqualsAFreshRun) {
  Fixed fixed;
  auto prepare = [](TORUPortfolioManager& ioManager) {
    return AddAmortisedLoan(*ioManager.GetPortfolio(0)->GetEstate(1), 900000, 0.06);
  };
  auto change = [](TORUPortfolioManager& ioManager, TORULoan& ioLoan) {
    AddCapitalSpend(*ioManager.GetPortfolio(0)->GetEstate(0)->GetTenancy(1));
    ioLoan.SetPrincipal(1200000);
  };
  auto run = [](TORUPortfolioManager& ioManager) {
    TORUPortfolio* portfolio = ioManager.GetPortfolio(0);
    portfolio->ResetIRR();
    portfolio->PurchaseEqYield = 0.07;
    portfolio->SaleEqYield = 0.0675;
    const TORUIRRScenario* scenario = portfolio->CompleteIRRValues();
    EXPECT_NE(scenario, nullptr);
    EXPECT_NE(scenario ? scenario->GetScenarioWithNoCapEx() : nullptr, nullptr) << "a companion";
    return RecordsText(scenario);
  };
  auto again = kestro_test::GeneratePortfolio(120);
  TORULoan* loan = prepare(*again);
  ASSERT_NE(loan, nullptr);
  const std::string before = run(*again);
  change(*again, *loan);
  const std::string rebuilt = run(*again);
  auto fresh = kestro_test::GeneratePortfolio(120);
  TORULoan* freshLoan = prepare(*fresh);
  ASSERT_NE(freshLoan, nullptr);
  change(*fresh, *freshLoan);
  const std::string once = run(*fresh);
  EXPECT_NE(before, rebuilt) << "the change moves the figures";
  ExpectSameRecordsText(rebuilt, once);
  EXPECT_EQ(again->ErrorList().Count(), 0);
  EXPECT_EQ(fresh->ErrorList().Count(), 0);
}

struct TTrueEquivalentCase {
  const char* Name;
  TValuationPeriod Periods;
  TValuationAdvanceOrArrears AdvanceOrArrears;
  bool Loans;
  bool QuarterlyInAdvance;  // the run is on the true-equivalent basis already
};

class GeneratedTrueEquivalent : public ::testing::TestWithParam<TTrueEquivalentCase> {};

// The estate's true equivalent yields, with capital expenditure and without
// (out of the periods, holders and exit values alike), are those solved on
// the run set up afresh quarterly in advance, for the record's value with
// loans left out and with them in; on a run that is quarterly in advance
// already they are the run's own equivalent yields.
TEST_P(GeneratedTrueEquivalent, AreTheSolvesOnAFreshQuarterlySetUp) {
  const TTrueEquivalentCase& c = GetParam();
  Fixed fixed;
  auto manager = kestro_test::GenerateEstate(12);
  TORUEstate* estate = kestro_test::FirstEstate(*manager);
  ASSERT_NE(estate, nullptr);
  TORUGlobalValuationSettings& global = *manager->GlobalValuationSettings();
  global.SetCashflowPeriods(c.Periods);
  global.SetValuationInAdvanceOrArrears(c.AdvanceOrArrears);
  if (c.Loans) {
    ASSERT_NE(AddAmortisedLoan(*estate, 900000, 0.06), nullptr);
    global.SetIncludeLoansInDCF(true);
  }
  TORUCashflow& cf = *manager->Cashflow();
  estate->BeginValuation();
  cf.DoDCFFromObjectsYields(estate);
  TORUScenario scenario;
  scenario.CreateDataRecord(&cf);
  // With the loans switch on, no standing set-up is taken up: the mode is set up afresh.
  auto solvesAfresh = [&](TORUCFDataRecord& ioRecord, bool iIgnoreCapEx) {
    ioRecord.SetIncludeLoansInDCF(false);
    const double valueWithout = ioRecord.DCFValueWithoutPurchaseCosts();
    ioRecord.SetIncludeLoansInDCF(true);  // as the record's own solves leave it
    const double value = ioRecord.DCFValueWithoutPurchaseCosts();
    cf.SetIgnoreCapEx(iIgnoreCapEx);
    cf.SetIncludeLoansInDCF(true);
    cf.SetForTrueEquivalentYieldCalc();
    cf.SetIgnoreCapEx(iIgnoreCapEx);  // periods, holders and exit values alike
    cf.SetIncludeLoansInDCF(false);
    const double without = cf.EquivalentYieldWithoutPurchaseCostsForValueForObj(valueWithout, estate);
    cf.SetIncludeLoansInDCF(true);
    const double with = cf.EquivalentYieldWithoutPurchaseCostsForValueForObj(value, estate);
    cf.SetIncludeLoansInDCF(false);
    cf.ResetAfterTrueEquivalentYieldCalc();
    cf.SetIgnoreCapEx(false);
    return std::pair(without, with);
  };
  TORUCFDataRecord* record = scenario.MainCFDataRecord();
  ASSERT_TRUE(record && scenario.GetScenarioWithNoCapEx());
  TORUCFDataRecord* companion = scenario.GetScenarioWithNoCapEx()->MainCFDataRecord();
  ASSERT_NE(companion, nullptr);
  const auto [without, with] = solvesAfresh(*record, false);
  const auto [freeWithout, freeWith] = solvesAfresh(*companion, true);
  estate->EndValuation();

  EXPECT_GT(without, 0);
  EXPECT_EQ(record->TrueEquivalentYieldWithoutLoans, without);
  EXPECT_EQ(record->TrueEquivalentYieldWithLoans, with);
  EXPECT_EQ(companion->TrueEquivalentYieldWithoutLoans, freeWithout);
  EXPECT_EQ(companion->TrueEquivalentYieldWithLoans, freeWith);
  EXPECT_NE(freeWith, with) << "capital expenditure moves the yield";
  EXPECT_EQ(with == record->EquivalentYieldWithoutPurchaseCostsWithLoans, c.QuarterlyInAdvance)
      << "run's " << record->EquivalentYieldWithoutPurchaseCostsWithLoans << ", true " << with;
  if (c.QuarterlyInAdvance) {
    // The scenario's and the companion's own equivalent yields, loans in and out.
    for (const TORUCFDataRecord* r : {record, companion}) {
      EXPECT_EQ(r->TrueEquivalentYieldWithoutLoans, r->EquivalentYieldWithoutPurchaseCostsWithoutLoans);
      EXPECT_EQ(r->TrueEquivalentYieldWithLoans, r->EquivalentYieldWithoutPurchaseCostsWithLoans);
    }
  }
  if (c.Loans) {
    EXPECT_NE(without, with) << "the loans move the yield";
  }
  EXPECT_EQ(manager->ErrorList().Count(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Files, GeneratedTrueEquivalent,
    ::testing::Values(TTrueEquivalentCase{"QuarterlyInAdvance", vpTHREEMONTHLY, valInAdvance, false, true},
                      TTrueEquivalentCase{"QuarterlyInAdvanceWithLoans", vpTHREEMONTHLY, valInAdvance, true,
                                          true},
                      TTrueEquivalentCase{"QuarterlyInArrears", vpTHREEMONTHLY, valInArrears, false, false},
                      TTrueEquivalentCase{"MonthlyInArrearsWithLoans", vpMONTHLY, valInArrears, true, false}),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

// Each row's rental values are its object's at the row's start and end as
// the object stands at the run: an estate's summed over its units, whose own
// records take theirs from that sum's work, and none kept from the run before.
TEST(GeneratedPortfolio, RowRentalValuesAreTheObjectsAtTheRowsDates) {
  Fixed fixed;
  auto manager = kestro_test::GenerateEstate(12);
  TORUEstate* estate = kestro_test::FirstEstate(*manager);
  ASSERT_NE(estate, nullptr);
  auto expectRowsMatch = [&](const char* iWhen) {
    TORUScenario* scenario = estate->GetDCFScenarioFromObjectsYields();
    ASSERT_NE(scenario, nullptr);
    int checked = 0;
    std::vector<const TORUCFDataRecord*> stack{scenario->MainCFDataRecord()};
    while (!stack.empty()) {
      const TORUCFDataRecord* record = stack.back();
      stack.pop_back();
      for (int i = 0; i < record->NumberOfChildren(); ++i) stack.push_back(record->Child(i));
      TORUObject* object = record->ORUObject();
      if (object != estate && !dynamic_cast<TORUTenancy*>(object)) continue;
      auto* valued = static_cast<TORUCashFlowObject*>(object);
      for (int p = 0; p < record->NumberOfCFPeriods(); ++p) {
        const TORUCFPeriodData& row = *record->CFPeriodData(p);
        if (row.ExtraPeriod) continue;
        EXPECT_EQ(row.ERVAtStart, valued->GetERVAtDate(row.StartDate))
            << iWhen << ", " << record->DisplayName;
        EXPECT_EQ(row.ERVAtEnd, valued->GetERVAtDate(row.EndDate)) << iWhen << ", " << record->DisplayName;
        ++checked;
      }
    }
    EXPECT_GE(checked, 13 * 40) << iWhen << ": the estate's rows and every unit's";
  };
  expectRowsMatch("first run");
  TORUERV& erv = *estate->GetTenancy(3)->ERV();
  erv.SetAmount(erv.Amount() + Currency(25000));
  expectRowsMatch("a unit's rental value raised");
  EXPECT_EQ(manager->ErrorList().Count(), 0);
}

TEST(GeneratedPortfolio, TheCashflowForgetsARunWhoseCopiesOfPerUnitCostsAreFreed) {
  Fixed fixed;
  auto manager = kestro_test::GenerateEstate(6);
  TORUEstate* estate = kestro_test::FirstEstate(*manager);
  ASSERT_NE(estate, nullptr);
  TORUCashflow& cf = *manager->Cashflow();
  double values[2] = {0, 0};
  for (double& value : values) {
    estate->BeginValuation();
    cf.DoDCFFromObjectsYields(estate);
    ASSERT_EQ(cf.NumberOfCashflowPeriods(), 41);
    value = cf.GetDCFValueForRateForObjectWithoutPurchaseCosts(0.08, estate);
    estate->EndValuation();  // frees the units' copies, which the run's periods
                             // name
    EXPECT_EQ(cf.NumberOfCashflowPeriods(), 0) << "nothing left that names a freed copy";
    EXPECT_EQ(cf.MainObject(), nullptr);
    EXPECT_EQ(cf.GetDCFValueForRateForObjectWithoutPurchaseCosts(0.08, estate), 0)
        << "read after the run ended";
  }
  EXPECT_EQ(values[0], values[1]) << "a second run values as the first";
  EXPECT_GT(values[0], 0);
}

// An IRR run honouring early sales sets a portfolio that sells something
// early up period by period (here a unit to be sold after the run, so that no
// sale is booked); one ignoring them, or with nothing to sell early, sets it
// up estate by estate, an estate's children a block at a time. With no sale
// booked both build the same trees, to the last bit of every figure,
// portfolio loans and costs (set up after the estates of each period) included.
void ExpectPeriodByPeriodTrees(TORUPortfolioManager& iManager, size_t iAtLeastNodes) {
  TORUPortfolio* portfolio = iManager.GetPortfolio(0);
  AddFromDateAmounts(*portfolio, 9, 6, 25000);
  AddAmortisedLoan(*portfolio, 2000000, 0.05);
  TORUTenancy* sold = kestro_test::FirstEstate(iManager)->GetTenancy(0);
  ASSERT_TRUE(sold && ORUIsTenancy(sold));
  sold->SellTenancyEarly = true;
  sold->TenancySaleDate = IncMonth(GeneratedValuationDate(), 12 * 60);
  TORUCashflow& cf = *iManager.Cashflow();
  cf.ValuationType = vtIRR;
  cf.SetIncludeLoansInDCF(true);

  auto flatten = [&](bool iIgnoreEarlySales) {
    cf.IgnoreEarlySales = iIgnoreEarlySales;
    portfolio->BeginValuation();
    cf.DoDCFFromObjectsYields(portfolio);
    std::vector<kestro_test::TPeriodNode> nodes = kestro_test::FlattenPeriodTrees(cf);
    portfolio->EndValuation();
    return nodes;
  };
  const auto byPeriod = flatten(false);
  const auto byEstate = flatten(true);
  ASSERT_GT(byPeriod.size(), iAtLeastNodes);
  ExpectSameNodes(byPeriod, byEstate, "estate by estate");

  double loanPayments = 0;
  for (const auto& node : byPeriod)
    loanPayments += node.Object == kestro_test::PathOf(portfolio) ? node.Loan : 0;
  EXPECT_NE(loanPayments, 0) << "the portfolio's loan is in the run";
  EXPECT_EQ(iManager.ErrorList().Count(), 0);
}

TEST(GeneratedPortfolio, EstateByEstateSetUpBuildsThePeriodByPeriodTrees) {
  Fixed fixed;
  auto manager = kestro_test::GeneratePortfolio(150);
  ExpectPeriodByPeriodTrees(*manager, 41u * 150u);
}

// One estate of several blocks of children, with a ground rent, a loan and
// capital expenditure of its own between and after the units.
TEST(GeneratedPortfolio, BlockByBlockSetUpOfALargeEstateBuildsThePeriodByPeriodTrees) {
  Fixed fixed;
  auto manager = kestro_test::GenerateEstate(70);
  TORUEstate* estate = kestro_test::FirstEstate(*manager);
  ASSERT_NE(estate, nullptr);
  ASSERT_NE(estate->AddGroundRent(), nullptr);
  AddAmortisedLoan(*estate, 900000, 0.06);
  estate->AddBlankTenancy();
  AddFromDateAmounts(*estate, 15, 3, 120000);
  ASSERT_GT(estate->NumberOfChildren(), 64);
  ExpectPeriodByPeriodTrees(*manager, 41u * 70u);
}

// The true-equivalent set-up and the one that puts the run back, made
// inside a valuation after the run's figures were read with the switches
// moved, give a fresh set-up's every figure: on the quarterly-in-advance
// basis of the true-equivalent pass (whose periods may be kept) and off it,
// from the objects' own rates and from a value (the yield solved for it
// overwriting their rates).
// A whole-tree switch that is left out because every period already holds it
// leaves every period as a walk would: also after one object's periods or one
// period's subtree were switched in between, and across set-ups made again.
TEST(GeneratedPortfolio, WholeTreeSwitchesLeaveEveryPeriodAsAWalkWould) {
  Fixed fixed;
  auto manager = kestro_test::GenerateEstate(12);
  TORUEstate* estate = kestro_test::FirstEstate(*manager);
  ASSERT_NE(estate, nullptr);
  AddAmortisedLoan(*estate, 900000, 0.06);
  TORUCashflow& cf = *manager->Cashflow();
  auto expectAll = [&](const char* iStep, bool iLoans, bool iIgnoreCapEx) {
    int periods = 0, loans = 0, capEx = 0;
    std::vector<const TORUBaseCashflowPeriod*> stack;
    for (int p = 0; p < cf.NumberOfCashflowPeriods(); ++p) stack.push_back(cf.CashflowPeriod(p));
    while (!stack.empty()) {
      const TORUBaseCashflowPeriod* period = stack.back();
      stack.pop_back();
      ++periods;
      loans += period->IncludeLoansInDCF() != iLoans;
      capEx += period->IgnoreCapEx() != iIgnoreCapEx;
      for (int i = 0; i < period->NumberOfChildren(); ++i)
        if (const TORUBaseCashflowPeriod* child = period->Child(i)) stack.push_back(child);
    }
    EXPECT_GT(periods, 12 * 40) << iStep;
    EXPECT_EQ(loans, 0) << iStep << ": periods whose loans switch differs";
    EXPECT_EQ(capEx, 0) << iStep << ": periods whose capital-expenditure switch differs";
  };
  TORUBaseCashflowPeriod* unitPeriod = nullptr;
  auto someSubtree = [&] {
    TORUBaseCashflowPeriod* top = cf.CashflowPeriod(3);
    unitPeriod = top->NumberOfChildren() > 0 ? top->Child(0) : top;
    return unitPeriod;
  };

  estate->BeginValuation();
  cf.DoDCFFromObjectsYields(estate);
  expectAll("set up", false, false);
  cf.SetIncludeLoansInDCF(true);
  cf.SetIncludeLoansInDCF(true);
  expectAll("loans on twice", true, false);
  cf.SetIncludeLoansInDCFForObject(estate->Child(0), false);
  cf.SetIncludeLoansInDCF(true);
  expectAll("loans on after one unit's were off", true, false);
  someSubtree()->SetIncludeLoansInDCF(false);
  cf.SetIncludeLoansInDCF(true);
  expectAll("loans on after a subtree's were off", true, false);
  cf.SetIgnoreCapEx(true);
  someSubtree()->SetIgnoreCapEx(false);
  cf.SetIgnoreCapEx(true);
  expectAll("capital expenditure left out after a subtree's was in", true, true);
  cf.SetIncludeLoansInDCF(false);
  someSubtree()->SetIncludeLoansInDCF(true);
  cf.DoDCFFromObjectsYieldsForNewRates(estate);
  expectAll("set up again after a subtree's loans were on", false, false);
  cf.SetIncludeLoansInDCF(false);
  cf.SetIgnoreCapEx(true);
  cf.SetIgnoreCapEx(false);
  cf.DoDCFFromObjectsYieldsForNewRates(estate);
  expectAll("set up again after the switches went back", false, false);
  cf.SetForTrueEquivalentYieldCalc();
  cf.SetIgnoreCapEx(true);
  expectAll("true-equivalent set-up", false, true);
  cf.SetIgnoreCapEx(false);
  cf.ResetAfterTrueEquivalentYieldCalc();
  expectAll("put back", false, false);
  estate->EndValuation();
  EXPECT_EQ(manager->ErrorList().Count(), 0);
}

// A fresh set-up's periods are made with both switches off (or their
// parent's): the cash flow knows it without a walk, and whenever it takes
// the loans as off, every period holds them off.
TEST(GeneratedPortfolio, AFreshSetUpKnowsItsPeriodsSwitchesOffWithoutAWalk) {
  for (const bool withLoan : {false, true}) {
    Fixed fixed;
    auto manager = kestro_test::GenerateEstate(12);
    TORUEstate* estate = kestro_test::FirstEstate(*manager);
    ASSERT_NE(estate, nullptr);
    if (withLoan) AddAmortisedLoan(*estate, 900000, 0.06);
    TORUCashflow& cf = *manager->Cashflow();
    auto differing = [&](bool (TORUBaseCashflowPeriod::*iGet)() const) {
      int count = 0;
      std::vector<const TORUBaseCashflowPeriod*> stack;
      for (int p = 0; p < cf.NumberOfCashflowPeriods(); ++p) stack.push_back(cf.CashflowPeriod(p));
      while (!stack.empty()) {
        const TORUBaseCashflowPeriod* period = stack.back();
        stack.pop_back();
        count += (period->*iGet)();
        for (int i = 0; i < period->NumberOfChildren(); ++i)
          if (const TORUBaseCashflowPeriod* child = period->Child(i)) stack.push_back(child);
      }
      return count;
    };
    estate->BeginValuation();
    cf.DoDCFFromObjectsYields(estate);
    if (!withLoan) {
      EXPECT_TRUE(cf.PeriodsLoansKnownOff()) << "a loan-free run switches no loans on";
    }
    if (cf.PeriodsLoansKnownOff()) {
      EXPECT_EQ(differing(&TORUBaseCashflowPeriod::IncludeLoansInDCF), 0) << withLoan << ": loans on";
    }
    const std::uint64_t loansWalked = TORUBaseCashflowPeriod::IncludeLoansInDCFWrites(false);
    const std::uint64_t capExWalked = TORUBaseCashflowPeriod::IgnoreCapExWrites(false);
    cf.SetIncludeLoansInDCF(false);
    cf.SetIgnoreCapEx(false);
    if (!withLoan) {
      EXPECT_EQ(TORUBaseCashflowPeriod::IncludeLoansInDCFWrites(false), loansWalked) << "no walk";
    }
    EXPECT_EQ(TORUBaseCashflowPeriod::IgnoreCapExWrites(false), capExWalked) << withLoan << ": no walk";
    EXPECT_EQ(differing(&TORUBaseCashflowPeriod::IncludeLoansInDCF), 0) << withLoan << ": loans on";
    EXPECT_EQ(differing(&TORUBaseCashflowPeriod::IgnoreCapEx), 0) << withLoan << ": capital expenditure out";
    estate->EndValuation();
    EXPECT_EQ(manager->ErrorList().Count(), 0);
  }
}

// The run's capital-expenditure switch values every period as the flag set
// on every period by a walk does: switched on and off, on a portfolio's
// estates, units and costs, on a set-up made again with it on, and after an
// edit changes whether a per-unit cost is capital expenditure.
TEST(GeneratedPortfolio, TheRunsCapitalExpenditureSwitchValuesAsEveryPeriodsFlagSetOn) {
  using kestro_test::FlattenPeriodTrees;
  Fixed fixed;
  auto manager = kestro_test::GeneratePortfolio(60);
  TORUPortfolio* portfolio = manager->GetPortfolio(0);
  TORUCashflow& cf = *manager->Cashflow();
  // The periods' figures with every period's own flag on and the run's off.
  auto flagsOn = [&] {
    cf.SetIgnoreCapEx(false);
    for (int i = 0; i < cf.NumberOfCashflowPeriods(); ++i) cf.CashflowPeriod(i)->SetIgnoreCapEx(true);
    auto nodes = FlattenPeriodTrees(cf);
    cf.SetIgnoreCapEx(false);
    return nodes;
  };
  // iOn: the step leaves the periods' switch on (a fresh set-up starts with it off).
  auto expectAlike = [&](const std::string& iStep, bool iOn) {
    const auto left = FlattenPeriodTrees(cf);
    cf.SetIgnoreCapEx(false);
    const auto in = FlattenPeriodTrees(cf);
    const auto walked = flagsOn();
    EXPECT_NE(in, walked) << iStep << ": capital expenditure moves the figures";
    ExpectSameNodes(FlattenPeriodTrees(cf), in, iStep + ": flags off again");
    cf.SetIgnoreCapEx(true);
    ExpectSameNodes(FlattenPeriodTrees(cf), walked, iStep + ": switched on");
    ExpectSameNodes(left, iOn ? walked : in, iStep + ": as the step left it");
    cf.SetIgnoreCapEx(false);
    ExpectSameNodes(FlattenPeriodTrees(cf), in, iStep + ": switched off");
  };
  portfolio->BeginValuation();
  cf.DoDCFFromObjectsYields(portfolio);
  cf.SetIgnoreCapEx(true);
  expectAlike("set up", true);
  cf.SetIgnoreCapEx(true);
  cf.SetForTrueEquivalentYieldCalc();
  expectAlike("set up again quarterly in advance", true);
  cf.SetIgnoreCapEx(true);
  cf.ResetAfterTrueEquivalentYieldCalc();
  expectAlike("put back", true);
  cf.SetIgnoreCapEx(false);
  portfolio->EndValuation();

  TORUEstate* estate = kestro_test::FirstEstate(*manager);
  ASSERT_NE(estate, nullptr);
  TORUAdvancedCost* perUnit = nullptr;
  for (TORUObject* object : ObjectsInTreeOrder(estate))
    if (auto* cost = dynamic_cast<TORUAdvancedCost*>(object); !perUnit && cost && cost->AppliedPerUnit())
      perUnit = cost;
  ASSERT_NE(perUnit, nullptr);
  perUnit->SetIsCapitalExpenditure(!perUnit->IsCapitalExpenditure());
  portfolio->BeginValuation();
  cf.SetIgnoreCapEx(true);
  cf.DoDCFFromObjectsYields(portfolio);
  expectAlike("a fresh run after a per-unit cost's kind was changed", false);
  portfolio->EndValuation();
  EXPECT_EQ(manager->ErrorList().Count(), 0);
}

struct TSetUpAgainCase {
  const char* Name;
  TValuationPeriod Basis;
  TValuationAdvanceOrArrears Timing;
  bool FromValue;
};

class GeneratedSetUpAgain : public ::testing::TestWithParam<TSetUpAgainCase> {};

TEST_P(GeneratedSetUpAgain, GivesAFreshSetUpsFigures) {
  const TSetUpAgainCase& c = GetParam();
  Fixed fixed;
  auto manager = kestro_test::GenerateEstate(40);
  TORUEstate* estate = kestro_test::FirstEstate(*manager);
  ASSERT_NE(estate, nullptr);
  AddAmortisedLoan(*estate, 900000, 0.06);
  ASSERT_GT(estate->GetNumberOfLoans(), 0);
  if (!estate->HasCapitalExpenditure()) AddFromDateAmounts(*estate, 15, 2, 120000);
  ASSERT_TRUE(estate->HasCapitalExpenditure());
  TORUGlobalValuationSettings& global = *manager->GlobalValuationSettings();
  global.SetCashflowPeriods(c.Basis);
  global.SetValuationInAdvanceOrArrears(c.Timing);
  TORUCashflow& cf = *manager->Cashflow();

  struct Figures {
    std::vector<kestro_test::TPeriodNode> Nodes;
    std::vector<double> Exits;
    bool operator==(const Figures&) const = default;
  };
  auto read = [&] {
    Figures figures{kestro_test::FlattenPeriodTrees(cf), {}};
    for (TORUObject* object : {static_cast<TORUObject*>(estate), estate->Child(0), estate->Child(1)})
      if (const TORUResidualHolder* holder = cf.GetResidualHolderForObj(object)) {
        figures.Exits.push_back(holder->ResidualValueDiscountedWithoutPurchaseCosts());
        figures.Exits.push_back(holder->ResidualValueNoDiscountWithoutPurchaseCosts());
      }
    figures.Exits.push_back(cf.GetDCFValueForRateForObjectWithoutPurchaseCosts(0.0725, estate));
    figures.Exits.push_back(cf.EquivalentYield());
    return figures;
  };
  // What the records of a scenario and of its companion without capital
  // expenditure do to the run between the set-ups.
  auto readWithSwitches = [&] {
    cf.SetIncludeLoansInDCF(true);
    cf.EquivalentYieldWithoutPurchaseCostsForValueForObj(
        cf.GetDCFValueForRateForObjectWithoutPurchaseCosts(0.07, estate), estate);
    cf.SetIgnoreCapEx(true);
    cf.EquivalentYieldWithoutPurchaseCostsForValueForObj(
        cf.GetDCFValueForRateForObjectWithoutPurchaseCosts(0.075, estate), estate);
    cf.SetIncludeLoansInDCF(false);  // the capital expenditure stays left out, as for the companion
  };
  // The true-equivalent set-up, made again, then the run put back.
  auto setUps = [&] {
    std::vector<Figures> figures;
    readWithSwitches();
    cf.SetForTrueEquivalentYieldCalc();
    figures.push_back(read());
    readWithSwitches();
    cf.SetAgainForTrueEquivalentYieldCalc();
    figures.push_back(read());
    readWithSwitches();
    cf.ResetAfterTrueEquivalentYieldCalc();
    figures.push_back(read());
    return figures;
  };

  estate->BeginValuation();
  cf.DoDCFFromObjectsYields(estate);
  if (c.FromValue)
    cf.DoDCFForEquivYieldFromValue(estate, cf.GetDCFValueForRateForObjectWithoutPurchaseCosts(0.08, estate));
  const std::vector<Figures> inRun = setUps();
  // Another valuation type and back starts another run: everything is made afresh.
  estate->SetValuationType(vtTrad);
  estate->SetValuationType(vtDCF);
  const std::vector<Figures> fresh = setUps();
  estate->EndValuation();

  ASSERT_EQ(inRun.size(), fresh.size());
  for (size_t i = 0; i < inRun.size(); ++i) {
    ExpectSameNodes(inRun[i].Nodes, fresh[i].Nodes, "set-up " + std::to_string(i));
    EXPECT_EQ(inRun[i].Exits, fresh[i].Exits) << "set-up " << i;
  }
  // Made again after the solves, keeping the exit valuations the first made, it is the first one's twin.
  for (const std::vector<Figures>* figures : {&inRun, &fresh}) {
    ExpectSameNodes((*figures)[1].Nodes, (*figures)[0].Nodes, "made again");
    EXPECT_EQ((*figures)[1].Exits, (*figures)[0].Exits);
  }
  EXPECT_EQ(manager->ErrorList().Count(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Bases, GeneratedSetUpAgain,
    ::testing::Values(TSetUpAgainCase{"QuarterlyInAdvance", vpTHREEMONTHLY, valInAdvance, false},
                      TSetUpAgainCase{"QuarterlyInAdvanceFromAValue", vpTHREEMONTHLY, valInAdvance, true},
                      TSetUpAgainCase{"YearlyInArrears", vpTWELVEMONTHLY, valInArrears, false},
                      TSetUpAgainCase{"YearlyInArrearsFromAValue", vpTWELVEMONTHLY, valInArrears, true}),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

// The exit valuations of a set-up made again within one valuation, across
// the true-equivalent switch and back, value as ones their objects make
// afresh for that set-up, at every rate: also after a record sharing one moved
// its rate, and after an exit rate and a cost rate moved between set-ups (as
// the sensitivity tables move them without a fresh set-up).
TEST(GeneratedPortfolio, ExitValuationsOfASetUpMadeAgainValueAsFreshOnes) {
  Fixed fixed;
  auto manager = kestro_test::GenerateEstate(30);
  TORUEstate* estate = kestro_test::FirstEstate(*manager);
  ASSERT_NE(estate, nullptr);
  ASSERT_NE(estate->AddGroundRent(), nullptr);
  AddFromDateAmounts(*estate, 15, 2, 120000);
  auto* capEx = dynamic_cast<TORUAdvancedCost*>(estate->Child(estate->NumberOfChildren() - 1));
  ASSERT_TRUE(capEx && capEx->IsCapitalExpenditure());
  auto* unit = dynamic_cast<TORUTenancy*>(estate->Child(1));
  ASSERT_TRUE(unit && unit->TenValSets());
  TORUCashflow& cf = *manager->Cashflow();
  std::vector<TORUDataObject*> objects;
  for (int i = 0; i < estate->NumberOfChildren(); ++i)
    if (auto* data = dynamic_cast<TORUDataObject*>(estate->Child(i))) {
      objects.push_back(data);
      for (int j = 0; j < data->NumberOfChildren(); ++j)
        if (auto* child = dynamic_cast<TORUDataObject*>(data->Child(j))) objects.push_back(child);
    }

  auto expectFresh = [&](const std::string& iStep, bool iTrueEquivalent) {
    int costs = 0, tenancies = 0;
    for (TORUDataObject* object : objects) {
      std::unique_ptr<TORUResidual> fresh = object->GetResidualObject();
      const TORUResidualHolder* holder = cf.GetResidualHolderForObj(object);
      ASSERT_EQ(fresh != nullptr, holder && holder->ResidualObject) << iStep << ": " << object->DisplayName();
      if (!fresh) continue;
      ++(dynamic_cast<TORUTenancy*>(object) ? tenancies : costs);
      if (iTrueEquivalent) fresh->SetForTrueEquivalentYieldCalc();
      // Read from a copy: setting a rate on the set-up's own would stop its next copy.
      std::unique_ptr<TORUResidual> made = holder->ResidualObject->CopyResidualObject();
      EXPECT_EQ(Hex(made->ExitCapRate()), Hex(fresh->ExitCapRate())) << iStep;
      EXPECT_EQ(Hex(made->GetValueDiscounted()), Hex(fresh->GetValueDiscounted())) << iStep;
      for (double rate : {0.045, 0.0725, 0.13})
        EXPECT_EQ(Hex(made->GetValueNoDiscountAtRate(rate)), Hex(fresh->GetValueNoDiscountAtRate(rate)))
            << iStep << ": " << object->DisplayName() << " at " << rate;
    }
    EXPECT_GT(tenancies, 30) << iStep;
    EXPECT_GT(costs, 0) << iStep;
  };

  estate->BeginValuation();
  cf.DoDCFFromObjectsYields(estate);
  expectFresh("set up", false);
  // A record shares the tree of the unit's exit valuation and moves its rate.
  std::unique_ptr<TORUResidual> shared =
      cf.GetResidualHolderForObj(unit)->ResidualObject->CloneResidualObject();
  shared->SetRates(0.2);
  cf.SetForTrueEquivalentYieldCalc();
  expectFresh("true equivalent", true);
  cf.ResetAfterTrueEquivalentYieldCalc();
  expectFresh("put back", false);
  cf.SetForTrueEquivalentYieldCalc();
  unit->TenValSets()->SetExitCapRate(unit->TenValSets()->ExitCapRate() + 0.0125);
  cf.ResetAfterTrueEquivalentYieldCalc();
  expectFresh("put back after a rate moved in the pass", false);
  capEx->CostRate += 0.02;
  cf.SetForTrueEquivalentYieldCalc();
  expectFresh("true equivalent at moved rates", true);
  cf.ResetAfterTrueEquivalentYieldCalc();
  expectFresh("put back at moved rates", false);
  estate->EndValuation();
  EXPECT_EQ(manager->ErrorList().Count(), 0);
}

// An IRR run of a portfolio set up again within one valuation, after the
// records' switches and solves, gives a fresh set-up's every figure: with the
// price as it was (the standing periods may be kept), with a new price, on the
// quarterly-in-advance basis and off it, and with a property sold early (the
// sale repays loans: such a set-up is never kept).
struct TIRRSetUpAgainCase {
  const char* Name;
  TValuationPeriod Basis;
  TValuationAdvanceOrArrears Timing;
  bool SellEarly;
};

class GeneratedIRRSetUpAgain : public ::testing::TestWithParam<TIRRSetUpAgainCase> {};

TEST_P(GeneratedIRRSetUpAgain, GivesAFreshSetUpsFigures) {
  const TIRRSetUpAgainCase& c = GetParam();
  Fixed fixed;
  auto manager = kestro_test::GeneratePortfolio(60);
  TORUPortfolio* portfolio = manager->GetPortfolio(0);
  ASSERT_NE(portfolio, nullptr);
  TORUEstate* estate = kestro_test::FirstEstate(*manager);
  ASSERT_NE(estate, nullptr);
  AddAmortisedLoan(*estate, 900000, 0.06);
  ASSERT_GT(estate->GetNumberOfLoans(), 0);
  if (c.SellEarly) {
    estate->SellPropertyEarly = true;
    estate->SetSaleDate(IncMonth(GeneratedValuationDate(), 20));
    estate->SalePrice = 4000000;
    // The proceeds repay the portfolio's loan too: the sale changes the loan.
    TORULoan* loan = AddAmortisedLoan(*portfolio, 2500000, 0.055);
    ASSERT_NE(loan, nullptr);
    estate->RepayFromSaleLoanID = loan->ORUID();
  }
  TORUGlobalValuationSettings& global = *manager->GlobalValuationSettings();
  global.SetCashflowPeriods(c.Basis);
  global.SetValuationInAdvanceOrArrears(c.Timing);
  TORUCashflow& cf = *manager->Cashflow();

  struct Figures {
    std::vector<kestro_test::TPeriodNode> Nodes;
    std::vector<double> Amounts;
    bool operator==(const Figures&) const = default;
  };
  auto read = [&] {
    Figures figures{kestro_test::FlattenPeriodTrees(cf), {}};
    cf.GetArrayOfIRRCashflow(figures.Amounts);
    for (TORUObject* object : {static_cast<TORUObject*>(portfolio), static_cast<TORUObject*>(estate)})
      if (const TORUResidualHolder* holder = cf.GetResidualHolderForObj(object)) {
        figures.Amounts.push_back(holder->ResidualValueDiscountedWithoutPurchaseCosts());
        figures.Amounts.push_back(holder->ResidualValueNoDiscountWithoutPurchaseCosts());
      }
    figures.Amounts.push_back(cf.GetDCFValueForRateForObjectWithoutPurchaseCosts(0.0725, portfolio));
    return figures;
  };
  // What the records of the scenario and of its companion do to the run between set-ups.
  auto readWithSwitches = [&] {
    cf.SetIncludeLoansInDCF(true);
    cf.EquivalentYieldWithoutPurchaseCostsForValueForObj(
        cf.GetDCFValueForRateForObjectWithoutPurchaseCosts(0.07, portfolio), portfolio);
    cf.SetIgnoreCapEx(true);
    cf.EquivalentYieldWithPurchaseCostsForValueForObj(
        cf.GetDCFValueForRateForObjectWithoutPurchaseCosts(0.075, estate), estate);
    cf.SetIncludeLoansInDCF(false);
  };
  // iAfresh starts another run before each set-up: everything is made afresh.
  auto setUps = [&](bool iAfresh) {
    auto newRun = [&] {
      if (!iAfresh) return;
      portfolio->SetValuationType(vtDCF);
      portfolio->SetValuationType(vtIRR);
    };
    std::vector<Figures> figures;
    cf.SetIgnoreCapEx(false);
    portfolio->SetPurchasePrice(150000000);
    newRun();
    cf.DoIRRCashflow(portfolio);
    figures.push_back(read());
    readWithSwitches();
    newRun();
    cf.SetForTrueEquivalentYieldCalc();  // the companion's pass, capital expenditure left out
    figures.push_back(read());
    cf.SetIgnoreCapEx(false);
    newRun();
    cf.DoIRRCashflow(portfolio);
    figures.push_back(read());
    readWithSwitches();
    cf.SetIgnoreCapEx(false);
    newRun();
    cf.DoIRRCashflow(portfolio);
    figures.push_back(read());
    portfolio->SetPurchasePrice(120000000);
    newRun();
    cf.DoIRRCashflow(portfolio);
    figures.push_back(read());
    return figures;
  };

  portfolio->SetValuationType(vtIRR);
  portfolio->BeginValuation();
  const std::vector<Figures> inRun = setUps(false);
  const std::vector<Figures> fresh = setUps(true);
  portfolio->EndValuation();

  ASSERT_EQ(inRun.size(), fresh.size());
  for (size_t i = 0; i < inRun.size(); ++i) {
    ExpectSameNodes(inRun[i].Nodes, fresh[i].Nodes, "set-up " + std::to_string(i));
    EXPECT_EQ(inRun[i].Amounts, fresh[i].Amounts) << "set-up " << i;
  }
  EXPECT_NE(fresh[0].Amounts, fresh[4].Amounts) << "the new price is in the run";
  EXPECT_EQ(manager->ErrorList().Count(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Bases, GeneratedIRRSetUpAgain,
    ::testing::Values(TIRRSetUpAgainCase{"QuarterlyInAdvance", vpTHREEMONTHLY, valInAdvance, false},
                      TIRRSetUpAgainCase{"YearlyInArrears", vpTWELVEMONTHLY, valInArrears, false},
                      TIRRSetUpAgainCase{"QuarterlyInAdvanceSoldEarly", vpTHREEMONTHLY, valInAdvance, true}),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

namespace {

// The true-equivalent pass leaves every period's loans switch off, whether a
// solve of it switched an estate's on (a loan) or none did.
TEST(GeneratedTrueEquivalentPass, LeavesEveryPeriodsLoansOff) {
  for (const bool loans : {false, true}) {
    SCOPED_TRACE(loans ? "a loan" : "no loan");
    Fixed fixed;
    auto manager = kestro_test::GenerateEstate(6);
    TORUEstate* estate = kestro_test::FirstEstate(*manager);
    ASSERT_NE(estate, nullptr);
    if (loans) {
      ASSERT_NE(AddAmortisedLoan(*estate, 900000, 0.06), nullptr);
    }
    TORUCashflow& cf = *manager->Cashflow();
    estate->BeginValuation();
    cf.DoDCFFromObjectsYields(estate);
    TORUScenario scenario;
    scenario.CreateDataRecord(&cf);
    estate->EndValuation();
    const TORUCFDataRecord* record = scenario.MainCFDataRecord();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->TrueEquivalentYieldWithLoans != record->TrueEquivalentYieldWithoutLoans, loans);
    EXPECT_FALSE(cf.IncludeLoansInDCF());
    std::vector<const TORUBaseCashflowPeriod*> open;
    for (int i = 0; i < cf.NumberOfCashflowPeriods(); ++i) open.push_back(cf.CashflowPeriod(i));
    int on = 0;
    while (!open.empty()) {
      const TORUBaseCashflowPeriod* period = open.back();
      open.pop_back();
      if (!period) continue;
      on += period->IncludeLoansInDCF();
      for (int i = 0; i < period->NumberOfChildren(); ++i) open.push_back(period->Child(i));
    }
    EXPECT_EQ(on, 0);
  }
}

}  // namespace
