// Cases of the basic object suite on loans, ground rents, costs and revenue
// adjustments valued by DCF and by the traditional method.

#include <cmath>
#include <memory>
#include <string>
#include <tuple>

#include "model/costs/ORUAdvancedCost.h"
#include "model/costs/ORUGroundRent.h"
#include "model/costs/ORULoan.h"
#include "model/events/ORUEvent.h"
#include "model/events/ORUEventList.h"
#include "model/events/ORUIncomeChanges.h"
#include "model/holdings/ORUAccommodation.h"
#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUPortfolio.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "model/holdings/ORUTenancy.h"
#include "model/results/ORUCFDataRecord.h"
#include "model/scenarios/ORUIRRScenario.h"
#include "model/scenarios/ORUScenario.h"
#include "model/scenarios/ORUTradScenario.h"
#include "model/settings/ORUERV.h"
#include "model/settings/ORUGlobalValuationSettings.h"
#include "model/settings/ORUHOValuationSettings.h"
#include "model/settings/ORURevenueAdjustments.h"
#include "model/settings/ORUTenancyValuationSettings.h"
#include "model/tree/ORUObjectLoader.h"
#include "model/tree/ORUObjectSaver.h"
#include "model/tree/ORUValuationsLib.h"
#include "platform/Currency.h"
#include "platform/SysUtils.h"
#include "regression/KestroCaseFigures.h"
#include "regression/uNewORUObjectTester.h"

namespace {

using namespace case_figures;

// The cases write their dates day first: SameDayDates takes "1/9/2006" and "1/10/2006" as one
// month apart, so "1/6/2009" further down means 1 June. Keep that order in new cases, since a text
// like 1/9 is a valid date either way round.
TDateTime Date(const char* AText) { return FlexibleStrToDate(AText); }
// A TDateTime counts days in its whole part and keeps the time of day in the fraction, so
// truncation leaves midnight. Dates got by adding days or periods pass through here so that a
// stray fraction cannot shift a loan or cost past a day boundary.
TDateTime WholeDay(TDateTime d) { return std::trunc(d); }

using TKept = std::tuple<TORUScenario*, TORUCFDataRecord*, TORUHoldingObjectCFDataRecord*>;
// The tuple's order must match the std::tie calls in the cases: scenario, main record, main
// holding record. With no scenario the three pointers are null together, so a case that ties the
// result cannot go on reading a record left from an earlier run.
TKept Kept(TORUScenario* AScenario) {
  return {AScenario, AScenario ? AScenario->MainCFDataRecord() : nullptr,
          AScenario ? AScenario->MainHoldingCFRecord() : nullptr};
}
// A case that changes an input calls this again and ties the new records before it reads the next
// figure. The object may be one estate or the whole manager; FixedUpliftFormula passes PM.get().
TKept DCF(TORUCashFlowObject* AObject) { return Kept(AObject->GetDCFScenarioFromObjectsYields()); }
TKept Trad(TORUCashFlowObject* AObject) { return Kept(AObject->GetTradScenarioFromObjectsYields()); }

// The cast gives null both when no loan was made and when the object is of another type. Callers
// test for that with "No loan" before they set anything on it.
TORULoan* AddLoan(TORUHoldingObject* AHolding) { return dynamic_cast<TORULoan*>(AHolding->AddALoan()); }
TORUAdvancedCost* AddCost(TORUHoldingObject* AHolding) {
  return dynamic_cast<TORUAdvancedCost*>(AHolding->AddAdvancedCost());
}
TORUGroundRent* AddHeadLease(TORUEstate* AEstate) {
  return dynamic_cast<TORUGroundRent*>(AEstate->AddGroundRent());
}

// Received one day after 1/9/2006, first payment a month after that.
void DayAfterDates(TORULoan* ALoan) {
  const TDateTime received = WholeDay(Date("1/9/2006") + 1);
  ALoan->SetLoanRecievedDate(received);
  ALoan->SetFirstPaymentDate(WholeDay(IncValuationPeriods(1, vpMONTHLY, received)));
}

// Received on 1/9/2006, first payment a month later.
void SameDayDates(TORULoan* ALoan) {
  ALoan->SetLoanRecievedDate(Date("1/9/2006"));
  ALoan->SetFirstPaymentDate(Date("1/10/2006"));
}

// A loan with the given dates, repaid monthly over the hold period.
TORULoan* AddMonthlyLoan(TORUHoldingObject* AHolding, void (*ADates)(TORULoan*), double APrincipal,
                         double ARate, TLoanType AType) {
  // The dates come from the function passed in, DayAfterDates or SameDayDates, so a case picks
  // them by name. A missing loan is returned as null before the first setter, which leaves the
  // report to the caller's Check.
  TORULoan* loan = AddLoan(AHolding);
  if (!loan) return nullptr;
  ADates(loan);
  loan->SetPrincipal(APrincipal);
  // With this on, no end date is given: the loan runs to the end of the hold period. A case that
  // wants a shorter loan turns it off and sets the end date itself, as LoanNotOverHoldPeriod does.
  loan->RePayOverHoldPeriod = true;
  loan->SetAnnualInterestRate(ARate);
  loan->SetMonthsBetweenRepayments(1);
  loan->SetLoanType(AType);
  return loan;
}

// From 1/9/2006 to the day before 100 years after it, rent in advance.
void HundredYearHeadLease(TORUGroundRent* AGroundRent) {
  const TDateTime start = Date("1/9/2006");
  AGroundRent->SetLeaseStart(start);
  // The lease end is its last day, not the day after: 100 years on from 1/9/2006 is 1/9/2106, and
  // one day less gives 31/8/2106.
  AGroundRent->SetLeaseEnd(IncValuationPeriods(100, vpYEARLY, start) - 1);
  AGroundRent->RentInAdvanceOrArrears = pdInAdvance;
}

}  // namespace

// ---- loans -------------------------------------------------------------------------------------------
void TORUBasicObjectTestsScenarioApproach::BasicLoanDCF() {
  SetUpStandardPortfolio();
  TORULoan* loan = AddLoan(FEstate);
  Check(loan != nullptr, "No loan");
  loan->SetLoanRecievedDate(WholeDay(Date("1/9/2006") + 1));
  loan->SetPrincipal(60000);
  loan->RePayOverHoldPeriod = true;
  loan->SetLoanEndDate(3);
  loan->SetAnnualInterestRate(0.1);
  loan->SetMonthsBetweenRepayments(3);
  loan->SetLoanType(ltAmortised);
  std::tie(FScenario, FMainRecord, FMainHoldingRecord) = DCF(FEstate);
  // The figure fits 10,000 a year for five years at 10% (37,908) and then 12,000 a year in
  // perpetuity (120,000 x 0.6209 = 74,510), together 112,418. The loan has no part in it: DCFLoan
  // expects the same number with loans left out.
  const double value = FMainRecord->DCFValueWithoutPurchaseCosts();
  Check(Within9(value, 112418), "DCF Value with Costs, Mthly <> 112418 " + RoundedText(value));
  // Purchase costs are 5% here: 112,418 / 1.05 = 107,065. The same ratio links the two DCF values
  // in the ground rent and basic cost cases, so if one of a pair changes the other has to follow.
  const double withCosts = FMainRecord->DCFValueWithPurchaseCosts();
  Check(Within9(withCosts, 107065), "DCF Value Mthly <> 107065 " + RoundedText(withCosts));
  // Both yields are rents over the value without costs: 10,000 / 112,418 = 8.90% for the initial
  // yield and 12,000 / 112,418 = 10.67% for the reversionary one.
  const double init = FMainRecord->InitYieldValueWithoutPurchaseCosts();
  Check(YieldIs(init, 8.90, 2), "Initial Yield Mthly <> 8.90 " + YieldText(init));
  const double rev = FMainRecord->RevYieldValueWithoutPurchaseCosts();
  Check(YieldIs(rev, 10.67, 2), "Rev Yield Mthly <> 10.67 " + YieldText(rev));
}

// Takes one loan through three states: interest only at 10%, then a smaller one at 8% with a
// discount rate of its own, then amortised. The value without loans must be 112,418 in the first
// state and again in the last, which shows that the loan's type does not leak into the property's
// own value.
void TORUBasicObjectTestsScenarioApproach::DCFLoan() {
  SetUpStandardPortfolio();
  TORULoan* loan = AddMonthlyLoan(FEstate, DayAfterDates, 60000, 0.1, ltInterestOnly);
  Check(loan != nullptr, "No loan");
  std::tie(FScenario, FMainRecord, FMainHoldingRecord) = DCF(FEstate);
  // The switch sits on the record, so the value can be read with and without the loan from a
  // single valuation. It is set again after each further DCF call, because those calls tie a new
  // holding record.
  FMainHoldingRecord->SetIncludeLoansInDCF(false);
  double value = FMainHoldingRecord->DCFValueWithoutPurchaseCosts();
  Check(Rounded(value) == 112418, "DCF not including Loan Int Only <> 112418 " + RoundedText(value));
  double eq = FMainHoldingRecord->EquivalentYieldWithoutPurchaseCosts();
  Check(YieldIs(eq, 10.00, 2),
        "Eq Yld not including Loan Int Only <> 1000 " + std::to_string(Rounded(eq * 10000)));
  FMainHoldingRecord->SetIncludeLoansInDCF(true);
  value = FMainHoldingRecord->DCFValueWithoutPurchaseCosts();
  Check(Rounded(value) == 109346, "DCF including Loan Int Only <> 109346 " + RoundedText(value));
  eq = FMainHoldingRecord->EquivalentYieldWithoutPurchaseCosts();
  Check(YieldIs(eq, 10.00, 2),
        "Eq Yld including Loan Int Only <> 1000 " + std::to_string(Rounded(eq * 10000)));
  // The yields follow the value net of the loan: 12,000 / 109,346 = 10.97% and 10,000 / 109,346 =
  // 9.15%. The equivalent yield above stays at 10.00 whether the loan counts or not.
  double rev = FMainHoldingRecord->RevYieldValueWithoutPurchaseCosts();
  Check(YieldIs(rev, 10.97, 2), "Rev Yield inc loan Int Only <> 10.97 " + YieldText(rev));
  double init = FMainHoldingRecord->InitYieldValueWithoutPurchaseCosts();
  Check(YieldIs(init, 9.15, 2), "Initial Yield inc loan Int Only <> 9.15 " + YieldText(init));

  // With the ERV brought down to the passing rent the income is level, so the property alone is
  // worth 10,000 / 0.1 = 100,000. A loan that costs 8% but is discounted at 10% then adds the
  // remaining 3,538.
  FTenancy->ERV()->SetAmount(Currency::FromInt(10000));
  loan->SetPrincipal(50000);
  loan->SetAnnualInterestRate(0.08);
  loan->DiscountRate = 0.1;
  std::tie(FScenario, FMainRecord, FMainHoldingRecord) = DCF(FEstate);
  FMainHoldingRecord->SetIncludeLoansInDCF(true);
  value = FMainHoldingRecord->DCFValueWithoutPurchaseCosts();
  Check(Rounded(value) == 103538, "DCF including Loan 8% Int Only <> 103538 " + RoundedText(value));

  // The ERV, principal and interest rate return to their first values so that the 112,418 can be
  // expected again. The loan's DiscountRate is not reset and stays at the 0.1 set above.
  loan->SetLoanType(ltAmortised);
  FTenancy->ERV()->SetAmount(Currency::FromInt(12000));
  loan->SetPrincipal(60000);
  loan->SetAnnualInterestRate(0.1);
  std::tie(FScenario, FMainRecord, FMainHoldingRecord) = DCF(FEstate);
  FMainHoldingRecord->SetIncludeLoansInDCF(false);
  value = FMainHoldingRecord->DCFValueWithoutPurchaseCosts();
  Check(Rounded(value) == 112418, "DCF not including Loan Amort <> 112418 " + RoundedText(value));
  FMainHoldingRecord->SetIncludeLoansInDCF(true);
  value = FMainHoldingRecord->DCFValueWithoutPurchaseCosts();
  Check(Rounded(value) == 108942, "DCF including Loan Amort <> 108942 " + RoundedText(value));
  rev = FMainHoldingRecord->RevYieldValueWithoutPurchaseCosts();
  Check(YieldIs(rev, 11.02, 2), "Rev Yield inc loan Amort <> 11.02 " + YieldText(rev));
  init = FMainHoldingRecord->InitYieldValueWithoutPurchaseCosts();
  Check(YieldIs(init, 9.18, 2), "Initial Yield inc loan Amort <> 9.18 " + YieldText(init));
}

// Saves a loan with two later rate changes, loads the file and compares the rates. They are
// compared as whole percentages; the dates of the changes are not compared.
void TORUBasicObjectTestsScenarioApproach::MultipleRateLoans() {
  SetUpStandardPortfolio();
  TORULoan* loan = AddLoan(FEstate);
  Check(loan != nullptr, "No loan");
  loan->SetPrincipal(50000);
  DayAfterDates(loan);
  loan->SetAnnualInterestRate(0.05);
  loan->AddLoanRateDate(EncodeDate(2008, 1, 1), 0.06);
  loan->AddLoanRateDate(EncodeDate(2010, 1, 1), 0.07);
  // BasicGroundRent writes to the same file name. Each case saves before it loads, so they can run
  // in either order, but not at the same time in one work folder.
  const std::string file = WorkFolder() + "DUnitSavingTestGR1.OKF";
  TORUObjectSaver::SaveObject(PM.get(), file);
  // The old tree goes before the new one is loaded, so the loan pointer from above must not be
  // used from here on. The loaded loan is reached through PM, because this case does not point
  // FEstate and the other members at the new tree.
  FreePortfolioManager();
  PM.reset(dynamic_cast<TORUPortfolioManager*>(TORUObjectLoader::LoadObject(file)));
  Check(PM != nullptr, "The saved file did not load");
  auto* loaded = dynamic_cast<TORULoan*>(PM->GetPortfolio(0)->GetEstate(0)->GetLoan(0));
  Check(loaded != nullptr, "No loan after loading");
  Check(YieldIs(loaded->AnnualInterestRate(), 5, 0),
        "Annual Interest rate <> 0.05, " + FloatToStr(loaded->AnnualInterestRate()));
  // The rate list holds the later changes only: index 0 is the second rate, 6% from 2008, and
  // index 1 the third, 7% from 2010. The starting 5% is the loan's AnnualInterestRate. The null
  // tests keep the message texts from reading a missing entry.
  const TORULoanRateDate* second = loaded->GetRateDate(0);
  const TORULoanRateDate* third = loaded->GetRateDate(1);
  Check(second && YieldIs(second->Rate, 6, 0), "2nd Rate <> 0.06, " + FloatToStr(second ? second->Rate : 0));
  Check(third && YieldIs(third->Rate, 7, 0), "3rd Rate <> 0.07, " + FloatToStr(third ? third->Rate : 0));
}

// ---- ground rents --------------------------------------------------------------------------------------
void TORUBasicObjectTestsScenarioApproach::BasicGroundRent() {
  // The second round repeats the case with the ground rent allocated to the units. The expected
  // figures are the same in both rounds: allocation changes where the rent is charged, not what
  // the estate is worth.
  for (int round = 1; round <= 2; ++round) {
    SetUpStandardPortfolio();
    if (round == 2) FGlobalValSets->SetAllocateGroundRentToUnits(true);
    TORUGroundRent* groundRent = AddHeadLease(FEstate);
    Check(groundRent != nullptr, "No head lease");
    HundredYearHeadLease(groundRent);
    groundRent->FixedAmount = 100;
    groundRent->SetReviewPatternInMonths(60);
    groundRent->SetReviewFormula("");
    // Kept by value, since the head lease object is gone by the time the reloaded estate is
    // compared with it at the end of the round.
    const TDateTime leaseEnd = groundRent->LeaseEnd();

    std::tie(FScenario, FMainRecord, FMainHoldingRecord) = DCF(FEstate);
    double value = FMainRecord->DCFValueWithoutPurchaseCosts();
    Check(Within9(value, 111411), "DCF Value without Costs <> 111411 " + RoundedText(value));
    double withCosts = FMainRecord->DCFValueWithPurchaseCosts();
    Check(Within9(withCosts, 106105), "DCF Value with Costs <> 106105 " + RoundedText(withCosts));
    // The head rent of 100 comes off the income first: (10,000 - 100) / 111,411 = 8.89%, and after
    // the reversion (12,000 - 100) / 111,411 = 10.68%.
    double init = FMainRecord->InitYieldValueWithoutPurchaseCosts();
    Check(YieldIs(init, 8.89, 2), "Initial Yield <> 8.89 " + YieldText(init));
    double rev = FMainRecord->RevYieldValueWithoutPurchaseCosts();
    Check(YieldIs(rev, 10.68, 2), "Rev Yield <> 10.68 " + YieldText(rev));

    // The formula adds to the fixed 100. With a rent of 10,000 and an ERV of 12,000 it gives 100 +
    // 120, so the head rent is 320 and the initial yield 9,680 / 109,086 = 8.87%. Once the rent
    // itself is 12,000 the head rent is 340, and 11,660 / 109,086 = 10.69%.
    groundRent->SetReviewFormula("0.01*R+0.01*E");
    std::tie(FScenario, FMainRecord, FMainHoldingRecord) = DCF(FEstate);
    value = FMainRecord->DCFValueWithoutPurchaseCosts();
    Check(Within9(value, 109086), "DCF Value without Costs, Mthly <> 109086 " + RoundedText(value));
    withCosts = FMainRecord->DCFValueWithPurchaseCosts();
    Check(Within9(withCosts, 103891), "DCF Value with Costs <> 103891 " + RoundedText(withCosts));
    init = FMainRecord->InitYieldValueWithoutPurchaseCosts();
    Check(YieldIs(init, 8.87, 2), "Initial Yield Mthly <> 8.87 " + YieldText(init));
    rev = FMainRecord->RevYieldValueWithoutPurchaseCosts();
    Check(YieldIs(rev, 10.69, 2), "Rev Yield Mthly <> 10.69 " + YieldText(rev));
    SaveCurrentPortfolio(WorkFolder() + "gr1.okf");

    // Read before the accommodation lines are added and compared with the rent after loading. The
    // two lines are blank, so the rent has to come through both the addition and the file
    // unchanged, to the nearest whole unit.
    const double rent1 = PM->GetPortfolio(0)->GetEstate(0)->GetTotalCurrentContractedRent(true).ToDouble();
    TORUAccommodationList* accommodation = FTenancy->AccomList();
    accommodation->AddGFAccommodation();
    accommodation->AddGFAdjustment();
    const std::string file = WorkFolder() + "DUnitSavingTestGR1.OKF";
    TORUObjectSaver::SaveObject(PM.get(), file);
    SetUpStandardPortfolio();
    if (round == 2) FGlobalValSets->SetAllocateGroundRentToUnits(true);
    // The fresh standard portfolio is dropped at once and replaced by the loaded one. The figures
    // below must therefore come from the file, including the allocation setting in the second
    // round.
    FreePortfolioManager();
    PM.reset(dynamic_cast<TORUPortfolioManager*>(TORUObjectLoader::LoadObject(file)));
    Check(PM != nullptr, "The saved file did not load");
    PM->PrepareForValuation();
    // These members still refer to the portfolio just freed. They are pointed at the loaded tree
    // before the rent, the head lease and the DCF are read through them.
    FPort = PM->GetPortfolio(0);
    FEstate = FPort->GetEstate(0);
    FTenancy = FEstate->GetTenancy(0);
    const double rent2 = FEstate->GetTotalCurrentContractedRent(true).ToDouble();
    Check(Rounded(rent1) == Rounded(rent2),
          "Rents do not match on reloading, " + RoundedText(rent1) + " <> " + RoundedText(rent2));
    Check(FEstate->GetFirstGroundRent() != nullptr, "On reloading, head lease is nil");

    std::tie(FScenario, FMainRecord, FMainHoldingRecord) = DCF(FEstate);
    value = FMainRecord->DCFValueWithoutPurchaseCosts();
    Check(Within9(value, 109086),
          "After reload, DCF Value without Costs, Mthly <> 109086 " + RoundedText(value));
    withCosts = FMainRecord->DCFValueWithPurchaseCosts();
    Check(Within9(withCosts, 103891),
          "After reload, DCF Value with Costs <> 103891 " + RoundedText(withCosts));
    init = FMainRecord->InitYieldValueWithoutPurchaseCosts();
    Check(YieldIs(init, 8.87, 2), "After reload, Initial Yield Mthly <> 8.87 " + YieldText(init));
    rev = FMainRecord->RevYieldValueWithoutPurchaseCosts();
    Check(YieldIs(rev, 10.69, 2), "After reload, Rev Yield Mthly <> 10.69 " + YieldText(rev));
    Check(FEstate->HeadLeaseExpiryDate() == leaseEnd,
          "After reloading, head lease expiry date doesn't match: " +
              DateToStr(FEstate->HeadLeaseExpiryDate()) + " <> " + DateToStr(leaseEnd));
  }
}

// Rent and ERV are set to nothing, so the head rent of 1,000 for 25 years is the whole valuation.
// It is an outgoing and its value negative, which is why the case compares the absolute amount.
void TORUBasicObjectTestsScenarioApproach::GroundRentWithSinkingFund() {
  SetUpStandardPortfolio();
  FTenancy->SetCurrentRentPA(Currency());
  FTenancy->ERV()->SetAmount(Currency());
  TORUGroundRent* groundRent = AddHeadLease(FEstate);
  Check(groundRent != nullptr, "No head lease");
  const TDateTime start = Date("1/9/2006");
  groundRent->SetLeaseStart(start);
  groundRent->SetReviewFormula("");
  groundRent->FixedAmount = 1000;
  groundRent->SetLeaseEnd(IncValuationPeriods(25, vpYEARLY, start) - 1);
  struct Round {
    bool sinkingFund;
    double tax, fund;
    long long expected;
    const char* message;
  } rounds[] = {
      {false, 0, 0.04, 9077, "Leasehold YP Single Rate: 9077 <>"},
      {true, 0, 0.04, 8064, "Leasehold YP Dual Rate, Sinking Fund = 4%: 8064  <>"},
      {true, 0.3, 0.04, 7446, "Leasehold YP Dual Rate, Sinking Fund = 4%, Tax = 30%: 7446 <>"},
      {true, 0.35, 0.03, 7033, "Leasehold YP Dual Rate, Sinking Fund = 3%, Tax = 35%: 7033 <>"},
  };
  // At 10% the single rate gives 1,000 x (1 - 1.1^-25) / 0.1 = 9,077. The dual rate adds a yearly
  // sinking fund payment to the 10%: at 4% over 25 years that is 0.02401, so 1,000 / 0.12401 =
  // 8,064. Tax of 30% raises the payment to 0.02401 / 0.7 = 0.0343, which gives 7,446.
  for (const Round& r : rounds) {
    groundRent->UseSinkingFund = r.sinkingFund;
    // The first row leaves the tax and fund rates untouched, so its 0 and 0.04 have no effect. The
    // rows share one head lease, and the single rate row comes before the sinking fund is first
    // turned on.
    if (r.sinkingFund) {
      groundRent->TaxRate = r.tax;
      groundRent->SinkingFund = r.fund;
    }
    std::tie(FScenario, FMainRecord, FMainHoldingRecord) = Trad(FEstate);
    const double value = std::fabs(FMainRecord->GetTraditionalValueWithoutPurchaseCosts());
    Check(Rounded(value) == r.expected, r.message + RoundedText(value));
  }
}

void TORUBasicObjectTestsScenarioApproach::GroundRentMinimumValue() {
  SetUpStandardPortfolio();
  FTenancy->SetCurrentRentPA(Currency::FromInt(100000));
  FTenancy->ERV()->SetAmount(Currency::FromInt(100000));
  TORUGroundRent* groundRent = AddHeadLease(FEstate);
  Check(groundRent != nullptr, "No head lease");
  const TDateTime start = Date("1/9/2006");
  groundRent->FixedAmount = 5000;
  groundRent->UpwardOnlyRentReviews = false;
  groundRent->SetReviewPatternInMonths(12);
  groundRent->SetReviewFormula("0.1*R");
  groundRent->SetLeaseStart(start);
  groundRent->SetLeaseEnd(IncValuationPeriods(99, vpYEARLY, start) - 1);
  std::tie(FScenario, FMainRecord, FMainHoldingRecord) = Trad(FEstate);
  SaveCurrentPortfolio(WorkFolder() + "groundrentmin1.okf");
  // The head rent is 5,000 plus a tenth of 100,000, which leaves 85,000 a year net. Over 99 years
  // at 10% that is worth 849,932, and this first check reads the value after 5% costs: 849,932 /
  // 1.05 = 809,459.
  double value = FMainRecord->GetTraditionalValueWithPurchaseCosts();
  Check(Rounded(value) == 809459, "DCF Value without Costs <> 809459 " + RoundedText(value));
  double init = FMainRecord->InitYieldValueWithoutPurchaseCosts();
  Check(YieldIs(init, 10.00, 2), "Initial Yield <> 10.00 " + YieldText(init));
  double rev = FMainRecord->RevYieldValueWithoutPurchaseCosts();
  Check(YieldIs(rev, 10.00, 2), "Rev Yield <> 10.00 " + YieldText(rev));

  // The minimum takes the place of the calculated 15,000 because it is higher. Net income falls to
  // 75,000, worth 749,940 over the 99 years; this time the value is read without purchase costs.
  // Both yields stay at 10.00, as income and value fall together.
  groundRent->MinimumGRValue = 25000;
  std::tie(FScenario, FMainRecord, FMainHoldingRecord) = Trad(FEstate);
  SaveCurrentPortfolio(WorkFolder() + "groundrentmin2.okf");
  value = FMainRecord->GetTraditionalValueWithoutPurchaseCosts();
  Check(Within9(value, 749940), "DCF Value without Costs <> 749940 " + RoundedText(value));
  init = FMainRecord->InitYieldValueWithoutPurchaseCosts();
  Check(YieldIs(init, 10.00, 2), "Initial Yield <> 10 " + YieldText(init));
  rev = FMainRecord->RevYieldValueWithoutPurchaseCosts();
  Check(YieldIs(rev, 10.00, 2), "Rev Yield <> 10 " + YieldText(rev));
}

// Shows that a rent formula works as a fixed uplift. The tenancy is checked against a known value;
// the head lease is valued once with reviews and once with an uplift to the same formula, and
// those two values must agree.
void TORUBasicObjectTestsScenarioApproach::FixedUpliftFormula() {
  SetUpStandardPortfolio();
  FTenancy->ERV()->SetAmount(Currency::FromInt(15000));
  FTenancy->SetReviewPatternInYears(0);
  // The amount of 0 is a placeholder that the formula replaces: the rent goes to the ERV of
  // 15,000. The value is 10,000 for five years (37,908) plus 150,000 x 0.6209 (93,138), which
  // makes 131,046.
  FTenancy->EventList()->AddNewFixedUplift(Date("1/9/2011"), 0)->SetRentFormula("E");
  std::tie(FScenario, FMainRecord, FMainHoldingRecord) = DCF(PM.get());
  Check(FTenancy->EventList()->GetFirstActualRentReview() == nullptr, "There is still a Rent Review");
  double value = FMainHoldingRecord->DCFValueWithoutPurchaseCosts();
  Check(Rounded(value) == 131046, "DCF Value without PurchaseCosts <> 131046 " + RoundedText(value));

  SetUpStandardPortfolio();
  TORUGroundRent* reviewed = AddHeadLease(FEstate);
  Check(reviewed != nullptr, "No head lease");
  HundredYearHeadLease(reviewed);
  reviewed->FixedAmount = 0;
  reviewed->SetReviewPatternInMonths(60);
  reviewed->SetReviewFormula("(0.01 * r) + (0.01 * E)");
  std::tie(FScenario, FMainRecord, FMainHoldingRecord) = DCF(PM.get());
  // Kept as a rounded whole number because the portfolio is built anew below. The last check
  // compares the third valuation with it rather than with a written figure, so the agreement is to
  // the nearest unit.
  const long long v2 = Rounded(FMainHoldingRecord->DCFValueWithoutPurchaseCosts());

  SetUpStandardPortfolio();
  TORUGroundRent* uplifted = AddHeadLease(FEstate);
  Check(uplifted != nullptr, "No head lease");
  HundredYearHeadLease(uplifted);
  uplifted->FixedAmount = 0;
  uplifted->SetReviewPatternInMonths(0);
  // The reviewed lease gets its opening rent from the formula: 0.01 x 10,000 + 0.01 x 12,000 =
  // 220. This lease has no review formula, so the same 220 is entered by hand and tracking is
  // turned off.
  uplifted->CurrentRentTracksProperty = false;
  uplifted->SetCurrentRentPA(Currency::FromInt(220));
  uplifted->SetReviewFormula("");
  // The event is made with the list it belongs to, but it still has to be added. Date, formula and
  // status are set first, so the list receives a complete event. The case does not delete it.
  auto* uplift = new TORUGroundRentFixedUpliftEvent(uplifted->EventList());
  uplift->SetEventDate(IncValuationPeriods(5, vpYEARLY, Date("1/9/2006")));
  uplift->SetUpLiftFormula("(0.01 * r) + (0.01 * E)");
  uplift->SetStatus(esCurrentDateAndRentSet);
  uplifted->EventList()->AddANewEvent(uplift);
  std::tie(FScenario, FMainRecord, FMainHoldingRecord) = DCF(PM.get());
  value = FMainHoldingRecord->DCFValueWithoutPurchaseCosts();
  Check(Rounded(value) == v2, "Results are different");
}

// ---- costs --------------------------------------------------------------------------------------------
void TORUBasicObjectTestsScenarioApproach::TradValuationOfContinuousCost() {
  // With no rent and no ERV the cost is the only cash flow. 10,000 a year without end at 10% is
  // worth 100,000, and being an outgoing it makes the value negative.
  SetUpStandardPortfolio();
  FTenancy->SetCurrentRentPA(Currency());
  FTenancy->ERV()->SetAmount(Currency());
  TORUAdvancedCost* cost = AddCost(FEstate);
  Check(cost != nullptr, "No cost");
  cost->SetCostPerPeriod(Currency::FromInt(10000));
  cost->SetContinuous(true);
  cost->SetCostStartDate(Date("1/9/2006"));
  cost->SetMonthsBetweenPayments(12);
  cost->PostLoadingInitialisation();
  std::tie(FScenario, FMainRecord, FMainHoldingRecord) = Trad(FEstate);
  const double value = FMainRecord->GetTraditionalValueWithoutPurchaseCosts();
  Check(Rounded(value) == -100000,
        "Traditional Valuation with continuous cost <> -100000 " + RoundedText(value));
}

void TORUBasicObjectTestsScenarioApproach::TradValuationFourCostCombinations() {
  SetUpStandardPortfolio();
  FTenValSets->SetLettingVoidInMonths(6);
  FTenancy->SetLeaseLengthInYears(5);
  TORUAdvancedCost* cost = AddCost(FEstate);
  Check(cost != nullptr, "No cost");
  cost->SetFormula("12000");
  cost->SetAdvancedCostType(actUnitVacant);
  cost->CostPaymentType = cptPerPeriod;
  cost->VoidCostAllocatedOverPeriod = false;
  cost->PostLoadingInitialisation();
  // setInterval false leaves the interval as it was. The first row runs with what the new cost
  // came with, and the last keeps the monthly interval from the third, so the rows cannot be
  // reordered or run singly without setting it.
  struct Combination {
    TORUCostPaymentType payment;
    TVacantCostPaymentInterval interval;
    bool setInterval;
    long long expected;
  } combinations[] = {
      {cptPerPeriod, vpiSingle, false, 101500},
      {cptYearly, vpiSingle, true, 108330},
      {cptPerPeriod, vpiMonthly, true, 101646},
      {cptYearly, vpiMonthly, false, 105298},
  };
  int n = 0;
  for (const Combination& c : combinations) {
    ++n;
    // Without a cost the value is 108,951: five years of rent, then the ERV after a void of half a
    // year. A single 12,000 at year five takes off 12,000 x 0.6209 = 7,451, giving 101,500. Read
    // as a yearly amount, one month's 1,000 takes off 621. Paid monthly over the void, the two
    // readings give six payments of 2,000 or of 1,000.
    cost->CostPaymentType = c.payment;
    if (c.setInterval) cost->SetVacantCostPaymentInterval(c.interval);
    std::tie(FScenario, FMainRecord, FMainHoldingRecord) = Trad(FEstate);
    const double value = FMainRecord->GetTraditionalValueWithoutPurchaseCosts();
    Check(Rounded(value) == c.expected, "Cost wrong for Cost Combo " + std::to_string(n) + ", " +
                                            std::to_string(c.expected) + " <> " + RoundedText(value));
  }
}

void TORUBasicObjectTestsScenarioApproach::BasicCost() {
  SetUpStandardPortfolio();
  TORUAdvancedCost* cost = AddCost(FEstate);
  Check(cost != nullptr, "No cost");
  cost->SetCostStartDate(WholeDay(Date("1/9/2006") + 1));
  cost->SetCostPerPeriod(Currency::FromInt(1000));
  // With the end date off, the number of payments decides when the cost stops: ten quarterly
  // payments, then forty monthly ones in the second half.
  cost->UseEndDate = false;
  cost->SetNumberOfPayments(10);
  cost->SetMonthsBetweenPayments(3);
  cost->CostRate = 0.1;
  cost->PostLoadingInitialisation();
  std::tie(FScenario, FMainRecord, FMainHoldingRecord) = DCF(FEstate);
  // The DCF works in yearly periods discounted at their ends. Ten quarterly payments of 1,000 fall
  // as 4,000, 4,000 and 2,000, worth 3,636 + 3,306 + 1,503 = 8,445, and 112,418 - 8,445 = 103,973.
  double value = FMainRecord->DCFValueWithoutPurchaseCosts();
  Check(Within9(value, 103973), "DCF Value without Costs, Mthly <> 103973 " + RoundedText(value));
  double withCosts = FMainRecord->DCFValueWithPurchaseCosts();
  Check(Within9(withCosts, 99022), "DCF Value with Costs <> 99022 " + RoundedText(withCosts));
  double init = FMainRecord->InitYieldValueWithoutPurchaseCosts();
  Check(YieldIs(init, 9.62, 2), "Initial Yield Mthly <> 9.62 " + YieldText(init));
  double rev = FMainRecord->RevYieldValueWithoutPurchaseCosts();
  Check(YieldIs(rev, 11.54, 2), "Rev Yield Mthly <> 11.54 " + YieldText(rev));

  cost->SetMonthsBetweenPayments(1);
  cost->SetNumberOfPayments(40);
  // The amount is changed directly on the cost that is already set up. Forty payments of 100 make
  // three years of 1,200 and a last one of 400, worth 3,257 today, which leaves 109,161.
  cost->InputAmount = 100;
  std::tie(FScenario, FMainRecord, FMainHoldingRecord) = DCF(FEstate);
  value = FMainRecord->DCFValueWithoutPurchaseCosts();
  Check(Within9(value, 109161), "DCF Value without Costs <> 109161 " + RoundedText(value));
  withCosts = FMainRecord->DCFValueWithPurchaseCosts();
  Check(Within9(withCosts, 103963), "DCF Value with Costs <> 103963 " + RoundedText(withCosts));
  init = FMainRecord->InitYieldValueWithoutPurchaseCosts();
  Check(YieldIs(init, 9.16, 2), "Initial Yield Mthly <> 9.16 " + YieldText(init));
  rev = FMainRecord->RevYieldValueWithoutPurchaseCosts();
  Check(YieldIs(rev, 10.99, 2), "Rev Yield Mthly <> 10.99 " + YieldText(rev));
}

void TORUBasicObjectTestsScenarioApproach::OngoingCost() {
  SetUpStandardPortfolio();
  FTenancy->ERV()->SetAmount(Currency::FromInt(10000));
  FHOValSets->SetPurchaseCosts(0);
  // The plain value is fixed first: ERV and rent are both 10,000, so the income is level and worth
  // 100,000. The two cost checks below are differences from this number.
  std::tie(FScenario, FMainRecord, FMainHoldingRecord) = Trad(FEstate);
  double value = FMainRecord->GetTraditionalValueWithoutPurchaseCosts();
  Check(Rounded(value) == 100000, "Traditional Valuation <> 100000 " + RoundedText(value));

  TORUAdvancedCost* cost = AddCost(FEstate);
  Check(cost != nullptr, "No cost");
  cost->SetCostStartDate(WholeDay(Date("1/9/2006") + 2));
  cost->SetCostPerPeriod(Currency::FromInt(10000));
  cost->UseEndDate = false;
  cost->SetContinuous(true);
  cost->SetMonthsBetweenPayments(12);
  cost->CostRate = 0.1;
  cost->PostLoadingInitialisation();
  std::tie(FScenario, FMainRecord, FMainHoldingRecord) = Trad(FEstate);
  value = FMainRecord->GetTraditionalValueWithoutPurchaseCosts();
  // A continuous cost equal to the rent cancels it completely, although it starts two days into
  // the valuation. At 1,000 a year it takes 10,000 off, and both methods must then agree on
  // 90,000.
  Check(Rounded(value) == 0, "Traditional Valuation with ongoing cost <> 0 " + RoundedText(value));
  cost->InputAmount = 1000;
  std::tie(FScenario, FMainRecord, FMainHoldingRecord) = Trad(FEstate);
  value = FMainRecord->GetTraditionalValueWithoutPurchaseCosts();
  Check(Rounded(value) == 90000, "Traditional Valuation with ongoing cost <> 90000 " + RoundedText(value));
  std::tie(FScenario, FMainRecord, FMainHoldingRecord) = DCF(FEstate);
  value = FMainRecord->DCFValueWithoutPurchaseCosts();
  Check(Rounded(value) == 90000, "DCF Valuation with ongoing cost <> 90000 " + RoundedText(value));
}

namespace {
// A second unit like the first, and an estate cost of 1,000 (or the
// formula) paid twice from 1/1/2010, at property level.
TORUAdvancedCost* SecondUnitAndPropertyCost(TORUEstate* AEstate, TORUTenancy* AFirst,
                                            const std::string& AFormula) {
  // Dates, rent and ERV are copied from the first unit, so two units without costs are worth 2 x
  // 112,418 = 224,836. What a case finds below that is the effect of the cost.
  TORUTenancy* second = AEstate->AddBlankTenancy();
  second->SetLeaseStart(AFirst->LeaseStart());
  second->SetLeaseEnd(AFirst->LeaseEnd());
  second->SetCurrentRentPA(AFirst->CurrentRentPA());
  second->ERV()->SetAmount(AFirst->ERV()->Amount());
  TORUAdvancedCost* cost = AddCost(AEstate);
  if (!cost) return nullptr;
  cost->SetFormula(AFormula);
  cost->CostPaymentType = cptPerPeriod;
  cost->SetCostStartDate(Date("1/1/2010"));
  cost->SetNumberOfPayments(2);
  // The cost starts as one charge on the whole estate. The two cases that use this function switch
  // it to a charge per unit later and value again.
  cost->SetAppliedPerUnit(false);
  cost->CostRate = 0.1;
  cost->PostLoadingInitialisation();
  return cost;
}
}  // namespace

// The two payments of 1,000 fall in the fourth year and are worth 2,000 / 1.4641 = 1,366, which
// takes 224,836 to 223,471. Applied per unit the cost is charged for both units, 4,000 in total,
// and the value falls to 222,105.
void TORUBasicObjectTestsScenarioApproach::DCFWithCostsAtPropertyAndUnitLevel() {
  SetUpStandardPortfolio();
  TORUAdvancedCost* cost = SecondUnitAndPropertyCost(FEstate, FTenancy, "1000");
  Check(cost != nullptr, "No cost");
  std::tie(FScenario, FMainRecord, FMainHoldingRecord) = DCF(FEstate);
  double value = FMainRecord->DCFValueWithoutPurchaseCosts();
  Check(Rounded(value) == 223471, "DCF with Property Level Cost <> 223471, = " + RoundedText(value));
  cost->SetAppliedPerUnit(true);
  cost->SetIsCapitalExpenditure(false);
  std::tie(FScenario, FMainRecord, FMainHoldingRecord) = DCF(FEstate);
  SaveCurrentPortfolio(WorkFolder() + "TwoCosts.okf");
  value = FMainRecord->DCFValueWithoutPurchaseCosts();
  Check(Rounded(value) == 222105,
        "DCF with Property Level Cost applied per unit <> 222105, = " + RoundedText(value));
}

// The same cost given by a formula. Over the estate 0.1*PR has to come to 2,000 a payment; applied
// per unit, 0.1*UR has to come to 1,000 for each of the two units. The charge is 4,000 both ways,
// so both checks expect 222,105, the per-unit figure of the case above.
void TORUBasicObjectTestsScenarioApproach::DCFWithCostsAtPropertyAndUnitLevel2() {
  SetUpStandardPortfolio();
  TORUAdvancedCost* cost = SecondUnitAndPropertyCost(FEstate, FTenancy, "0.1*PR");
  Check(cost != nullptr, "No cost");
  std::tie(FScenario, FMainRecord, FMainHoldingRecord) = DCF(FEstate);
  double value = FMainRecord->DCFValueWithoutPurchaseCosts();
  Check(Rounded(value) == 222105, "DCF with Formula Property Level Cost <> 222105, = " + RoundedText(value));
  cost->SetAppliedPerUnit(true);
  cost->InputCustomFormula = "0.1*UR";
  std::tie(FScenario, FMainRecord, FMainHoldingRecord) = DCF(FEstate);
  value = FMainRecord->DCFValueWithoutPurchaseCosts();
  Check(Rounded(value) == 222105,
        "DCF with Formula Property Level Cost applied per unit <> 222105, = " + RoundedText(value));
}

namespace {
// A revenue cost of 5% of the rent a year, charged monthly. It does not set the cost's type, so it
// relies on the cost having been made with AddLetUnitCost.
void LetUnitPresetA(TORUAdvancedCost& ACost) {
  ACost.InputRentPercentage = 0.05;
  ACost.CostFormulaType = cftRentPerc;
  ACost.SetLetCostPaymentInterval(lpiMonthly);
  ACost.CostPaymentType = cptYearly;
  ACost.SetIsCapitalExpenditure(false);
}

// Also 5% of the rent a year, but as capital expenditure, with the type set here and the monthly
// step given by the months between payments instead of the let interval.
void LetUnitPresetB(TORUAdvancedCost& ACost) {
  ACost.InputRentPercentage = 0.05;
  ACost.CostFormulaType = cftRentPerc;
  ACost.SetAdvancedCostType(actUnitLet);
  ACost.CostPaymentType = cptYearly;
  ACost.SetMonthsBetweenPayments(1);
  ACost.SetIsCapitalExpenditure(true);
}

// One revenue payment on a date. RevenueAdjusment2Costs replaces the formula with a fixed amount
// and adds the start date, which this function leaves unset.
void FromDatePreset(TORUAdvancedCost& ACost) {
  ACost.SetFormula("0.05*PR");
  ACost.SetAdvancedCostType(actFromDate);
  ACost.UseEndDate = false;
  ACost.SetContinuous(false);
  ACost.SetNumberOfPayments(1);
  ACost.CostPaymentType = cptPerPeriod;
  ACost.SetMonthsBetweenPayments(1);
  ACost.SetIsCapitalExpenditure(false);
}
}  // namespace

void TORUBasicObjectTestsScenarioApproach::AdvancedCost() {
  SetUpStandardPortfolio();
  FTenValSets->SetLettingVoidInMonths(0);
  FTenancy->SetCurrentRentPA(Currency::FromInt(24000));
  FTenancy->ERV()->SetAmount(Currency::FromInt(24000));
  // The rounds cover two kinds of cost at two levels: a percentage on the tenancy, then on the
  // estate, then a fixed amount on the tenancy and on the estate. The estate has a single unit, so
  // the level must make no difference and each pair shares its figures.
  for (int round = 1; round <= 4; ++round) {
    const bool onTenancy = round == 1 || round == 3;
    TORUObject* owner = onTenancy ? static_cast<TORUObject*>(FTenancy) : FEstate;
    auto* cost =
        onTenancy ? FTenancy->AddLetUnitCost() : dynamic_cast<TORUAdvancedCost*>(FEstate->AddLetUnitCost());
    Check(cost != nullptr, "No cost");
    LetUnitPresetA(*cost);
    // Overrides the preset: 1,000 for each monthly period is 12,000 a year, ten times the 1,200
    // that 5% of 24,000 gives. The loss from 240,000 grows in the same proportion, from 11,905 to
    // 119,051 by the traditional method.
    if (round >= 3) {
      cost->InputAmount = 1000;
      cost->CostFormulaType = cftAmount;
      cost->CostPaymentType = cptPerPeriod;
    }
    FEstate->PrepareForValuation();
    std::tie(FScenario, FMainRecord, FMainHoldingRecord) = DCF(FEstate);
    // Read out before the next line, which ties the member records to the traditional scenario.
    const double dcf = FMainHoldingRecord->DCFValueWithoutPurchaseCosts();
    std::tie(FScenario, FMainRecord, FMainHoldingRecord) = Trad(FEstate);
    const double trad = FMainRecord->GetTraditionalValueWithoutPurchaseCosts();
    if (round <= 2) {
      Check(Rounded(dcf) == 228091, "DCF AdvCost <> 228091 " + RoundedText(dcf));
      Check(Rounded(trad) == 228095,
            std::string(round == 1 ? "Trad" : "DCF") + " AdvCost <> 228095 " + RoundedText(trad));
    } else {
      Check(Rounded(dcf) == 120909, "DCF AdvCost <> 120909 " + RoundedText(dcf));
      Check(Rounded(trad) == 120949, "Trad AdvCost <> 120949 " + RoundedText(trad));
    }
    // The cost is removed so that the next round values one cost and not the sum of two. It must
    // go from the object it was added to, hence the owner pointer; the last round has nothing
    // after it to disturb.
    if (round < 4) owner->DestroyChild(cost, false);
  }
}

// Compares two ways of entering the same costs: one on each of two units, and one on the estate
// applied per unit. No figure is written down; the test is that both valuations round to the same
// number.
void TORUBasicObjectTestsScenarioApproach::AdvancedCost2() {
  SetUpStandardPortfolio();
  FTenValSets->SetLettingVoidInMonths(0);
  FTenancy->SetCurrentRentPA(Currency::FromInt(10000));
  FTenancy->ERV()->SetAmount(Currency::FromInt(20000));
  TORUAdvancedCost* first = FTenancy->AddLetUnitCost();
  LetUnitPresetB(*first);
  TORUTenancy* second = FEstate->AddBlankTenancy();
  // The second lease starts 180 days earlier and has another rent and ERV. The estate level cost
  // must therefore follow each unit's own dates and rents to match; two equal units would hide a
  // mix-up between them.
  second->SetLeaseStart(FTenancy->LeaseStart() - 180);
  second->SetLeaseLengthInYears(FTenancy->LeaseLengthInYears());
  second->SetCurrentRentPA(Currency::FromInt(8000));
  second->ERV()->SetAmount(Currency::FromInt(12000));
  TORUAdvancedCost* secondCost = second->AddLetUnitCost();
  LetUnitPresetB(*secondCost);
  FEstate->PrepareForValuation();
  std::tie(FScenario, FMainRecord, FMainHoldingRecord) = Trad(FEstate);
  const double t1 = FMainRecord->GetTraditionalValueWithoutPurchaseCosts();
  // Both unit costs have to be gone before the estate cost is added, or the 5% would be charged
  // twice in the second valuation.
  FTenancy->DestroyChild(first, false);
  second->DestroyChild(secondCost, false);
  auto* onEstate = dynamic_cast<TORUAdvancedCost*>(FEstate->AddLetUnitCost());
  Check(onEstate != nullptr, "No cost");
  LetUnitPresetB(*onEstate);
  onEstate->SetAppliedPerUnit(true);
  FEstate->PrepareForValuation();
  std::tie(FScenario, FMainRecord, FMainHoldingRecord) = Trad(FEstate);
  const double t2 = FMainRecord->GetTraditionalValueWithoutPurchaseCosts();
  Check(Rounded(t1) == Rounded(t2), "Tenancy level costs do not equal property level costs: " +
                                        RoundedText(t1) + " <> " + RoundedText(t2));
}

void TORUBasicObjectTestsScenarioApproach::AdvancedCost3() {
  SetUpStandardPortfolio();
  FTenancy->SetLeaseLengthInYears(5);
  FTenancy->ERV()->SetAmount(Currency::FromInt(10000));
  FTenValSets->SetLettingVoidInMonths(6);
  TORUAdvancedCost* cost = FTenancy->AddVacantUnitCost();
  cost->InputERVPercentage = 0.1;
  cost->CostFormulaType = cftERVPerc;
  cost->SetVacantCostPaymentInterval(vpiMonthly);
  cost->VoidCostRepeatedForEachPeriod = false;
  cost->CostRate = 0.1;
  cost->DeferCostInMonths = 3;
  std::tie(FScenario, FMainRecord, FMainHoldingRecord) = Trad(FEstate);
  // Without the cost the value is 97,110. The cost is 10% of 10,000, and the 602 it takes off fits
  // three monthly payments of 333 in the last three months of the six-month void: the deferral
  // shortens the time the cost is spread over as well as moving it. The result is truncated, not
  // rounded.
  const double value = FMainRecord->GetTraditionalValueWithoutPurchaseCosts();
  Check(std::trunc(value) == 96508, "Deferred Cost Value not correct, 96508 <> " + TruncatedText(value));
}

void TORUBasicObjectTestsScenarioApproach::AdvancedCost4OneOffVacantCost() {
  SetUpStandardPortfolio();
  FTenancy->SetLeaseLengthInYears(5);
  FTenancy->ERV()->SetAmount(Currency::FromInt(10000));
  FTenValSets->SetLettingVoidInMonths(3);
  TORUAdvancedCost* cost = FTenancy->AddVacantUnitCost();
  cost->InputAmount = 12000;
  cost->CostFormulaType = cftAmount;
  cost->SetVacantCostPaymentInterval(vpiSingle);
  std::tie(FScenario, FMainRecord, FMainHoldingRecord) = Trad(FEstate);
  // With a void of three months the value before costs is 98,538. The single payment of 12,000 at
  // the end of the five-year lease is worth 7,451, which leaves 91,086 after truncation.
  double value = FMainRecord->GetTraditionalValueWithoutPurchaseCosts();
  Check(std::trunc(value) == 91086,
        "One Off Void Cost, new method, Not Correct, 91086 <> " + TruncatedText(value));
  // The same 12,000 is now spread over the three months of the void as 4,000 each. The later
  // payments are discounted a little more, so the cost weighs 59 less and the value rises to
  // 91,145.
  cost->SetVacantCostPaymentInterval(vpiMonthly);
  std::tie(FScenario, FMainRecord, FMainHoldingRecord) = Trad(FEstate);
  value = FMainRecord->GetTraditionalValueWithoutPurchaseCosts();
  Check(std::trunc(value) == 91145,
        "Allocated One Off Void Cost, new method, Not Correct, 91145 <> " + TruncatedText(value));
}

void TORUBasicObjectTestsScenarioApproach::AdvancedCost5MixUnitAndPropertyLevelCosts() {
  SetUpStandardPortfolio();
  FTenancy->SetLeaseLengthInYears(5);
  FTenancy->ERV()->SetAmount(Currency::FromInt(10000));
  FTenValSets->SetLettingVoidInMonths(0);
  TORUAdvancedCost* onUnit = FTenancy->AddFromDateCost();
  TORUAdvancedCost* onEstate = AddCost(FEstate);
  Check(onEstate != nullptr, "No cost");
  for (TORUAdvancedCost* cost : {onUnit, onEstate}) {
    cost->InputAmount = 1000;
    cost->CostFormulaType = cftAmount;
    cost->SetCostStartDate(Date("1/9/2006") + 365);
    cost->CostRate = 0.1;
  }
  onEstate->SetAppliedPerUnit(false);
  // The estate has one unit, so applying its cost per unit must change nothing. Level income is
  // worth 100,000, and two payments of 1,000 a year on are worth 909 each, which leaves 98,181
  // truncated.
  for (const bool perUnit : {false, true}) {
    onEstate->SetAppliedPerUnit(perUnit);
    std::tie(FScenario, FMainRecord, FMainHoldingRecord) = Trad(FEstate);
    const double value = FMainRecord->GetTraditionalValueWithoutPurchaseCosts();
    Check(std::trunc(value) == 98181, "Unit and Property Level Costs 98181 <>  " + TruncatedText(value));
  }
}

void TORUBasicObjectTestsScenarioApproach::RevenueAdjusment2Costs() {
  SetUpStandardPortfolio();
  // The valuation date and the lease start move to 2000 together, so that the lease begins on the
  // day it is valued and both cost dates in 2003 lie ahead of it.
  FGlobalValSets->SetValuationDate(Date("1/1/2000"));
  FTenancy->SetLeaseStart(Date("1/1/2000"));
  FTenancy->SetLeaseLengthInYears(25);
  FTenancy->ERV()->SetAmount(Currency::FromInt(15000));
  TORUAdvancedCost* first = AddCost(FEstate);
  TORUAdvancedCost* second = AddCost(FEstate);
  Check(first && second, "No cost");
  FromDatePreset(*first);
  // Replaces the formula that the preset has just set, so the preset must be called first. The
  // same order is needed for the second cost.
  first->SetFormula("1000");
  first->SetCostStartDate(Date("1/6/2003"));
  FromDatePreset(*second);
  second->SetFormula("250");
  second->SetCostStartDate(Date("1/8/2003"));
  // Both parts of the traditional valuation get the same 8%, so the result does not depend on how
  // the income is split between them.
  FTenValSets->SetHardcoreRate(0.08);
  FTenValSets->SetTopsliceRate(0.08);
  std::tie(FScenario, FMainRecord, FMainHoldingRecord) = Trad(FEstate);
  const double value = FMainHoldingRecord->GetTraditionalValueWithoutPurchaseCosts();
  Check(Rounded(value) == 166649, "DCF AdvCost <> 166649 " + RoundedText(value));
}

void TORUBasicObjectTestsScenarioApproach::EstateIncomeChanges() {
  SetUpStandardPortfolio();
  // release() gives up the unique_ptr's hold and the tenancy is handed to the estate's tree on the
  // next line. Nothing in this case deletes it.
  TORUTenancy* second = NewStandardTenancy().release();
  FEstate->AddChild(second, -1);
  second->ERV()->SetAmount(Currency::FromInt(15000));
  second->SetReviewPatternInYears(3);
  auto fromDateRevenueCost = [](TORUTenancy* AUnit, const char* AFormula, const char* AStart) {
    TORUAdvancedCost* cost = AUnit->AddAdvancedCost();
    cost->SetFormula(AFormula);
    cost->SetAdvancedCostType(actFromDate);
    cost->SetCostStartDate(FlexibleStrToDate(AStart));
    cost->CostPaymentType = cptPerPeriod;
    cost->SetIsCapitalExpenditure(false);
    cost->PostLoadingInitialisation();
  };
  fromDateRevenueCost(second, "1000", "1/1/2009");
  fromDateRevenueCost(FTenancy, "250", "1/6/2009");
  std::tie(FScenario, FMainRecord, FMainHoldingRecord) = DCF(FEstate);
  // Builds the list only if the DCF run above has not done so already.
  if (!FEstate->HaveBuiltIncomeChanges()) FEstate->GetIncomeChanges();
  TORUIncomeChanges* changes = FEstate->IncomeChanges();
  Check(changes != nullptr, "No income changes");
  const int count = changes->NumberOfIncomeChanges();
  Check(count == 7, "Number of income changes <> 7, " + std::to_string(count));
  const double value = FMainRecord->DCFValueWithoutPurchaseCosts();
  Check(std::trunc(value) == 249045, "DCF <> 249045, " + TruncatedText(value));
  // Two rents of 10,000 start at 20,000. The costs of 1,000 and 250 take it to 19,000 and 18,750,
  // the second unit's review adds 5,000, and the costs drop out again for 24,750 and 25,000. The
  // first unit's rise to 12,000 ends the row at 27,000. A single payment lowers the yearly income
  // for a year.
  const struct {
    const char* ordinal;
    double income;
  } expected[] = {{"1st", 20000}, {"2nd", 19000}, {"3rd", 18750}, {"4th", 23750},
                  {"5th", 24750}, {"6th", 25000}, {"7th", 27000}};
  // The 7 here, the rows of the table and the count checked above belong together and have to be
  // changed together.
  for (int i = 0; i < 7; ++i) {
    const double income = changes->GetIncome(i, true, false);
    Check(std::trunc(income) == expected[i].income,
          std::string(expected[i].ordinal) + " Change net income <> " + TruncatedText(expected[i].income) +
              ", " + TruncatedText(income));
  }
}

void TORUBasicObjectTestsScenarioApproach::CostResidualBugs() {
  SetUpStandardPortfolio();
  FTenancy->ERV()->SetAmount(Currency::FromInt(10000));
  auto* cost = dynamic_cast<TORUAdvancedCost*>(FEstate->AddFromDateCost());
  Check(cost != nullptr, "No cost");
  cost->InputAmount = -1000;
  // The cost starts ten years after 1/9/2006, so its effect lies far out in the valuation. A
  // negative amount is income: 1,000 a year without end is worth 10,000 at year ten and 3,855
  // today, which takes 100,000 to 103,855.
  cost->SetCostStartDate(IncValuationPeriods(10, vpYEARLY, Date("1/9/2006")));
  cost->CostPaymentType = cptYearly;
  cost->SetFromDateCostPaymentInterval(dpiCustom);
  cost->SetMonthsBetweenPayments(12);
  cost->SetIsCapitalExpenditure(true);
  cost->SetFromDateCostPaymentsEnd(dpeContinuous);
  FHOValSets->SetPurchaseCosts(0);
  std::tie(FScenario, FMainRecord, FMainHoldingRecord) = DCF(FEstate);
  double value = FMainRecord->DCFValueWithoutPurchaseCosts();
  Check(Rounded(value) == 103855, "DCFValue <> 103855 " + RoundedText(value));
  // The same income entered the other way, as a positive amount marked as a receipt. The two forms
  // must value alike. Leaving the amount at -1000 here would turn the receipt back into a cost.
  cost->InputAmount = 1000;
  cost->IsReceipt = true;
  std::tie(FScenario, FMainRecord, FMainHoldingRecord) = DCF(FEstate);
  value = FMainRecord->DCFValueWithoutPurchaseCosts();
  Check(Rounded(value) == 103855, "DCFValue <> 103855 " + RoundedText(value));
  // There is no ground rent in this case, so turning allocation on must leave the value as it was.
  // The equivalent yield is checked to four decimals, tighter than in the other cases.
  FGlobalValSets->SetAllocateGroundRentToUnits(true);
  std::tie(FScenario, FMainRecord, FMainHoldingRecord) = DCF(FEstate);
  value = FMainRecord->DCFValueWithoutPurchaseCosts();
  Check(Rounded(value) == 103855, "DCFValue Allocated GRs <> 103855 " + RoundedText(value));
  const double eq = FMainRecord->EquivalentYieldWithoutPurchaseCosts();
  Check(YieldIs(eq, 10.0, 4), "DCFValue Allocated GRs <> 10 " + YieldText(eq, 4));
}

void TORUBasicObjectTestsScenarioApproach::VacantInitialPassingRent() {
  SetUpStandardPortfolio();
  FTenancy->SetCurrentlyVacant(true);
  FTenancy->SetLeaseStart(IncValuationPeriods(1, vpYEARLY, Date("1/9/2006")));
  auto voidCost = [](TORUAdvancedCost& ACost) {
    ACost.SetIsCapitalExpenditure(false);
    ACost.InputAmount = 12000;
    ACost.CostFormulaType = cftAmount;
    ACost.SetVacantCostPaymentInterval(vpiMonthly);
  };
  voidCost(*FTenancy->AddVacantUnitCost());
  // No scenario is run in this case. The rent and the adjustment are read directly after
  // PrepareForValuation, which is called again once the second cost is in place.
  FEstate->PrepareForValuation();
  // The unit is vacant until its lease starts in a year, so there is no rent and the void cost
  // alone counts: -12,000. The summary record holds the same adjustment as a positive amount.
  const double rent = FTenancy->GetInitYieldForInitialRent();
  Check(Rounded(rent) == -12000, "Init Yield Rent <> -12000, " + RoundedText(rent));
  double revAdj = FEstate->GetInitialRentSummaryRec().PassingRevAdj;
  Check(Rounded(revAdj) == 12000, "Init Yield Rent <> 12000, " + RoundedText(revAdj));
  auto* onEstate = dynamic_cast<TORUAdvancedCost*>(FEstate->AddVacantUnitCost());
  Check(onEstate != nullptr, "No cost");
  voidCost(*onEstate);
  FEstate->PrepareForValuation();
  // The estate's own void cost of 12,000 adds to the unit's, as the estate has one unit: 24,000 in
  // total.
  revAdj = FEstate->GetInitialRentSummaryRec().PassingRevAdj;
  Check(Rounded(revAdj) == 24000, "Init Yield Rent <> 24000, " + RoundedText(revAdj));
}

// ---- revenue adjustments ----------------------------------------------------------------------------------
void TORUBasicObjectTestsScenarioApproach::VoidPeriodAdjustments() {
  SetUpStandardPortfolio();
  FTenancy->ERV()->SetAmount(Currency::FromInt(24000));
  // The lease began seven years before the usual start and lasts fifteen, so the void comes eight
  // years in, with a passing lease before it.
  FTenancy->SetLeaseStart(IncValuationPeriods(-7, vpYEARLY, Date("1/9/2006")));
  FTenancy->SetLeaseLengthInYears(15);
  TORUAccommodationList* accommodation = FTenancy->AccomList();
  accommodation->SetAccommodationType(accZoned);
  accommodation->AddGFAccommodation()->SetArea(1000);
  TORUAdvancedCost* cost = FTenancy->AddAdvancedCost();
  cost->SetAdvancedCostType(actUnitVacant);
  cost->CostPaymentType = cptYearly;
  cost->SetIsCapitalExpenditure(false);
  cost->VoidCostAllocatedOverPeriod = true;
  cost->VoidCostRepeatedForEachPeriod = false;
  cost->SetFormula("0.1 * UE");
  cost->PostLoadingInitialisation();
  FTenValSets->SetDiscountRate(0.05);
  FTenValSets->SetExitCapRate(0.05);
  // The area is checked first because the second formula depends on it: 6 * UA is expected to use
  // this 1,000.
  const double area = accommodation->GetTotalArea();
  Check(Rounded(area) == 1000, "Area <> 1000 " + RoundedText(area));
  std::tie(FScenario, FMainRecord, FMainHoldingRecord) = DCF(FEstate);
  double value = FMainRecord->DCFValueWithoutPurchaseCosts();
  Check(Rounded(value) == 433366, "Void Adj ERV <> 433366 " + RoundedText(value));
  // The yearly cost goes from 0.1 x 24,000 = 2,400 to 6 x 1,000 = 6,000. The drop of about 1,160
  // in value fits half a year of the extra 3,600, that is 1,800, discounted over nine years at 5%.
  cost->InputCustomFormula = "6 * UA";
  std::tie(FScenario, FMainRecord, FMainHoldingRecord) = DCF(FEstate);
  value = FMainRecord->DCFValueWithoutPurchaseCosts();
  Check(Rounded(value) == 432205, "Void Adj Area <> 432205 " + RoundedText(value));
}

void TORUBasicObjectTestsScenarioApproach::FixedUpLiftAdjustments() {
  SetUpStandardPortfolio();
  FTenancy->ERV()->SetAmount(Currency::FromInt(15000));
  FTenancy->SetReviewPatternInYears(0);
  FTenancy->EventList()->AddNewFixedUplift(Date("1/9/2011"), 0)->SetRentFormula("E");
  // Otherwise the same uplift as in FixedUpliftFormula, which is worth 131,046. The adjustment of
  // 100 falls in the year after the uplift, worth 100 / 1.1^6 = 56, and the value becomes 130,990.
  FTenValSets->FixedUpliftAdjustment()->SetEnabled(true);
  FTenValSets->FixedUpliftAdjustment()->SetFormula("100");
  std::tie(FScenario, FMainRecord, FMainHoldingRecord) = DCF(PM.get());
  Check(FTenancy->EventList()->GetFirstActualRentReview() == nullptr, "There is still a Rent Review");
  const double value = FMainHoldingRecord->DCFValueWithoutPurchaseCosts();
  Check(Rounded(value) == 130990, "DCF Value without PurchaseCosts <> 130990 " + RoundedText(value));
  // From here on no value is checked. With rent increases turned off and the tenancy prepared
  // again, the uplift must still be in the list, and the three calls on it have to run through;
  // their results are dropped.
  FTenValSets->SetNoRentIncreasesAtAll(true);
  FTenancy->PrepareForValuation();
  TORUEvent* uplift = FTenancy->EventList()->GetFirstEventOfType(TORUFixedUpliftEvent::StaticClassInfo());
  Check(uplift != nullptr, "No fixed uplift");
  uplift->GetERVAtEventStart();
  uplift->GetERVForDate(Date("1/1/2010"));
  uplift->PassingRent();
}

// The same let-unit cost is put on the tenancy in the first pass and on the estate, applied per
// unit, in the second. It is 500 a year on a level rent of 10,000, and with one unit both passes
// must give the same two values. A new portfolio in each pass keeps the costs apart.
void TORUBasicObjectTestsScenarioApproach::RevenueAdjustmentAllocatingToUnits() {
  for (const bool onUnit : {true, false}) {
    SetUpStandardPortfolio();
    FTenancy->SetLeaseLengthInYears(10);
    FTenancy->ERV()->SetAmount(Currency::FromInt(10000));
    FTenValSets->SetLettingVoidInMonths(0);
    TORUAdvancedCost* cost = onUnit ? FTenancy->AddAdvancedCost() : AddCost(FEstate);
    Check(cost != nullptr, "No cost");
    cost->SetFormula("0.05 * UNITRENT");
    cost->SetAdvancedCostType(actUnitLet);
    cost->CostPaymentType = cptYearly;
    cost->CostRate = 0.1;
    cost->SetIsCapitalExpenditure(false);
    cost->SetAppliedPerUnit(true);
    cost->PostLoadingInitialisation();
    const std::string level = onUnit ? "Unit" : "Prop";
    std::tie(FScenario, FMainRecord, FMainHoldingRecord) = Trad(FEstate);
    const double trad = FMainRecord->GetTraditionalValueWithoutPurchaseCosts();
    Check(std::trunc(trad) == 95214,
          "Rev Adj " + level + " Level Level Trad 95214 <>  " + TruncatedText(trad));
    std::tie(FScenario, FMainRecord, FMainHoldingRecord) = DCF(FEstate);
    const double dcf = FMainRecord->DCFValueWithoutPurchaseCosts();
    Check(std::trunc(dcf) == 95198, "Rev Adj " + level + " Level Level DCF 95198 <>  " + TruncatedText(dcf));
  }
}

// ---- IRR runs ------------------------------------------------------------------------------------------
namespace {
// Purchase and sale figures of an IRR run; 0 leaves a figure to be solved.
struct TIRRInputs {
  // Price and Sale must stay the first two fields: calls such as IRRRun(FEstate, {100000, 100000})
  // fill them by position. The other figures are set by name in the cases.
  double Price = 0, Sale = 0, PurchaseEq = 0, SaleEq = 0, SaleSimple = 0, IRR = 0;
};

// A zero is skipped and not written, so the holding keeps what it had in that field. That is why
// ResetIRR comes before this call: otherwise a figure from an earlier run would be taken as given.
void SetIRRInputs(TORUHoldingObject* AHolding, const TIRRInputs& AInputs) {
  if (AInputs.Price != 0) AHolding->SetPurchasePrice(AInputs.Price);
  if (AInputs.Sale != 0) AHolding->SalePrice = AInputs.Sale;
  if (AInputs.PurchaseEq != 0) AHolding->PurchaseEqYield = AInputs.PurchaseEq;
  if (AInputs.SaleEq != 0) AHolding->SaleEqYield = AInputs.SaleEq;
  if (AInputs.SaleSimple != 0) AHolding->SaleSimpleYield = AInputs.SaleSimple;
  if (AInputs.IRR != 0) AHolding->IRRValue = AInputs.IRR;
}

// Reset, inputs, solution, in this order. Some cases make the three calls themselves because they
// add the loan between the inputs and CompleteIRRValues; for a second run on the same holding they
// use this function.
TORUIRRScenario* IRRRun(TORUHoldingObject* AHolding, const TIRRInputs& AInputs) {
  AHolding->ResetIRR();
  SetIRRInputs(AHolding, AInputs);
  return AHolding->CompleteIRRValues();
}

}  // namespace

void TORUBasicObjectTestsScenarioApproach::BasicLoanIRR() {
  SetUpStandardPortfolio();
  FEstate->PurchaseDate = Date("1/9/2006");
  TORULoan* loan = AddMonthlyLoan(FEstate, DayAfterDates, 60000, 0.1, ltAmortised);
  Check(loan != nullptr, "No loan");
  // The simple yields follow from the prices: 10,000 / (100,000 x 1.05) = 9.52% on purchase and
  // 12,000 / 105,000 = 11.43% on sale. For 80,000 and 120,000 they are 10,000 / 84,000 = 11.90%
  // and 12,000 / 126,000 = 9.52%.
  struct Run {
    double price, sale, irr, init, exit;
  } runs[] = {
      {100000, 100000, 10.66, 9.52, 11.43}, {80000, 120000, 20.78, 11.90, 9.52},
      {80000, 120000, 20.23, 11.90, 9.52},  {80000, 120000, 23.28, 11.90, 9.52},
      {100000, 100000, 11.18, 9.52, 11.43}, {80000, 120000, 28.20, 11.90, 9.52},
      {80000, 120000, 27.57, 11.90, 9.52},  {80000, 120000, 33.63, 11.90, 9.52},
  };
  for (int n = 1; n <= 8; ++n) {
    const Run& r = runs[n - 1];
    // Settings carry over from run to run, so the table cannot be reordered. Runs 1 to 4 have the
    // amortised loan and 5 to 8 the interest-only one; within each half the third run adds sale
    // costs of 5% and the fourth goes to quarterly periods and a five-year end date.
    if (n == 3 || n == 7) FHOValSets->SetSaleCosts(0.05);
    if (n == 4 || n == 8) {
      FGlobalValSets->SetCashflowPeriods(vpTHREEMONTHLY);
      FGlobalValSets->SetEndDate(Date("1/9/2011"));
    }
    // Undoes what runs 3 and 4 changed before the second half starts: no sale costs, yearly
    // periods and the end date back at ten years. Without this, run 5 would not be comparable with
    // run 1.
    if (n == 5) {
      FHOValSets->SetPurchaseCosts(0.05);
      FHOValSets->SetSaleCosts(0);
      FGlobalValSets->SetCashflowPeriods(vpTWELVEMONTHLY);
      FGlobalValSets->SetEndDate(Date("1/9/2016"));
      loan->SetMonthsBetweenRepayments(1);
      loan->SetLoanType(ltInterestOnly);
    }
    FIRRScenario = IRRRun(FEstate, {r.price, r.sale});
    Check(FIRRScenario != nullptr, "No IRR scenario");
    // The first three runs read the results from the scenario and the rest from the estate, so
    // both places are covered: CompleteIRRValues has to return the figures and leave them on the
    // holding as well.
    const bool fromScenario = n <= 3;
    const double irr = fromScenario ? FIRRScenario->IRRValue : FEstate->IRRValue;
    const double init = fromScenario ? FIRRScenario->PurchInit : FEstate->PurchaseSimpleYield;
    const double exit = fromScenario ? FIRRScenario->SaleInit : FEstate->SaleSimpleYield;
    Check(YieldIs(irr, r.irr, 2),
          "Irr <> " + FloatToStrF(r.irr, TFloatFormat::ffFixed, 15, 2) + " " + YieldText(irr));
    Check(
        YieldIs(init, r.init, 2),
        "IRR Initial Yield <> " + FloatToStrF(r.init, TFloatFormat::ffFixed, 15, 2) + " " + YieldText(init));
    Check(YieldIs(exit, r.exit, 2),
          "IRR Exit Yield <> " + FloatToStrF(r.exit, TFloatFormat::ffFixed, 15, 2) + " " + YieldText(exit));
  }
}

namespace {
// Rent and ERV of 100,000, no purchase or sale costs on the estate's own set,
// bought on 1/9/2006; an interest-only loan at 10% repaid monthly over the hold.
TORULoan* GearedEstate(TORUEstate* AEstate, TORUTenancy* ATenancy) {
  ATenancy->SetCurrentRentPA(Currency::FromInt(100000));
  ATenancy->ERV()->SetAmount(Currency::FromInt(100000));
  // The settings may be missing, in which case the costs stay as they are. The loan is returned
  // without a principal; the caller sets one, or a ratio to the price.
  if (TORUHOValuationSettings* sets = AEstate->HoldingObjectValSets()) {
    sets->SetPurchaseCosts(0);
    sets->SetSaleCosts(0);
  }
  AEstate->PurchaseDate = Date("1/9/2006");
  TORULoan* loan = AddLoan(AEstate);
  if (!loan) return nullptr;
  DayAfterDates(loan);
  loan->RePayOverHoldPeriod = true;
  loan->SetAnnualInterestRate(0.1);
  loan->SetMonthsBetweenRepayments(1);
  loan->SetLoanType(ltInterestOnly);
  return loan;
}

// The geared estate whose loan is a quarter of the purchase price.
TORULoan* QuarterOfPriceLoan(TORUEstate* AEstate, TORUTenancy* ATenancy, bool ATrack) {
  TORULoan* loan = GearedEstate(AEstate, ATenancy);
  if (!loan) return nullptr;
  // With tracking on, the principal follows the purchase price as that changes. The quarter is set
  // in either case, and LoanLockedGearingBug relies on that to compare the two modes.
  loan->TrackPurchasePrice = ATrack;
  loan->PurchasePriceRatio = 0.25;
  return loan;
}
}  // namespace

void TORUBasicObjectTestsScenarioApproach::LoanWithArrangementFeesIRR() {
  SetUpStandardPortfolio();
  // The prices are set before the loan exists, and GearedEstate leaves them alone, so
  // CompleteIRRValues further down finds price, sale and loan together.
  FEstate->ResetIRR();
  SetIRRInputs(FEstate, {1000000, 1000000});
  TORULoan* loan = GearedEstate(FEstate, FTenancy);
  Check(loan != nullptr, "No loan");
  loan->SetPrincipal(500000);
  loan->ArrangementFeeFixedAmount = 25000;
  loan->ArrangementFeePercentage = 0.05;
  FIRRScenario = FEstate->CompleteIRRValues();
  Check(FIRRScenario != nullptr, "No IRR scenario");
  Check(YieldIs(FIRRScenario->IRRValue, 11.24, 2), "Irr <> 11.24 " + YieldText(FIRRScenario->IRRValue));
  // The ungeared rate leaves the loan out. It fits rent counted at the start of each year:
  // 1,000,000 less the first 100,000 is 900,000 laid out, and 100,000 on 900,000 is 11.11%.
  Check(YieldIs(FIRRScenario->IRRValueUngeared, 11.11, 2),
        "Irr <> 11.11 " + YieldText(FIRRScenario->IRRValueUngeared));
}

void TORUBasicObjectTestsScenarioApproach::LoanWithLockedGearingAndMonthlyIRR() {
  SetUpStandardPortfolio();
  TORULoan* loan = QuarterOfPriceLoan(FEstate, FTenancy, true);
  Check(loan != nullptr, "No loan");
  FGlobalValSets->SetCashflowPeriods(vpMONTHLY);
  // Here the price is the unknown: the sale price and a 10% return are given. As the loan is a
  // quarter of that price and moves with it, the principal has to be worked out along with the
  // answer.
  TIRRInputs inputs;
  inputs.Sale = 1000000;
  inputs.IRR = 0.1;
  FIRRScenario = IRRRun(FEstate, inputs);
  const double price = FEstate->PurchasePrice();
  Check(Rounded(price) == 1037949, "Purchase Price <> 1,037,949 " + RoundedText(price));
}

void TORUBasicObjectTestsScenarioApproach::LoanLockedGearingBug() {
  SetUpStandardPortfolio();
  TORULoan* loan = QuarterOfPriceLoan(FEstate, FTenancy, false);
  Check(loan != nullptr, "No loan");
  FGlobalValSets->SetCashflowPeriods(vpMONTHLY);
  TIRRInputs inputs;
  inputs.PurchaseEq = 0.1;
  inputs.SaleEq = 0.1;
  // Price and sale are both solved from 10% equivalent yields, first with tracking off and then
  // on. The principal left in the first period is taken from each run.
  FIRRScenario = IRRRun(FEstate, inputs);
  Check(FIRRScenario && FIRRScenario->MainHoldingCFRecord(), "No IRR scenario");
  const double untracked = FIRRScenario->MainHoldingCFRecord()->CFPeriodData(0)->LoanPrincipalRemaining();
  loan->TrackPurchasePrice = true;
  FIRRScenario = IRRRun(FEstate, inputs);
  Check(FIRRScenario && FIRRScenario->MainHoldingCFRecord(), "No IRR scenario");
  const double tracked = FIRRScenario->MainHoldingCFRecord()->CFPeriodData(0)->LoanPrincipalRemaining();
  // Compared without a tolerance: both modes have to arrive at the same principal for the same
  // solved price.
  Check(tracked == untracked, "Tracking loan is different");
}

void TORUBasicObjectTestsScenarioApproach::LoanRemainingPrincipal() {
  SetUpStandardPortfolio();
  FGlobalValSets->SetCashflowPeriods(vpMONTHLY);
  FEstate->ResetIRR();
  SetIRRInputs(FEstate, {100000, 100000});
  TORULoan* loan = AddMonthlyLoan(FEstate, DayAfterDates, 100000, 0.05, ltAmortised);
  Check(loan != nullptr, "No loan");
  FIRRScenario = FEstate->CompleteIRRValues();
  Check(FIRRScenario && FIRRScenario->MainHoldingCFRecord(), "No IRR scenario");
  FMainHoldingRecord = FIRRScenario->MainHoldingCFRecord();
  // The period number equals the monthly payments made out of 120. After 24 payments the share
  // left is (1.6470 - 1.1049) / 0.6470 = 0.8378, so 83,780.56 of the 100,000. Holding the amounts
  // as whole cents lets the comparison be exact after rounding.
  const struct {
    int period;
    long long cents;
    const char* figure;
  } expected[] = {{24, 8378056, "83780.56"}, {36, 7504330, "75043.30"}, {60, 5620487, "56204.87"}};
  for (const auto& e : expected) {
    const double remaining = FMainHoldingRecord->CFPeriodData(e.period)->LoanPrincipalRemaining();
    Check(Rounded(remaining * 100) == e.cents,
          std::string("Remaining Prin <> ") + e.figure + ", " + FloatToStr(Rounded(remaining * 100) / 100.0));
  }
}

void TORUBasicObjectTestsScenarioApproach::AmortisedLoanToNonZeroAmount() {
  SetUpStandardPortfolio();
  FGlobalValSets->SetHoldPeriod(120);
  FHOValSets->SetPurchaseCosts(0);
  FHOValSets->SetSaleCosts(0);
  FTenancy->SetCurrentRentPA(Currency::FromInt(100000));
  FTenancy->ERV()->SetAmount(Currency::FromInt(100000));
  TORULoan* loan = AddLoan(FEstate);
  Check(loan != nullptr, "No loan");
  SameDayDates(loan);
  loan->SetPrincipal(500000);
  // The loan is paid down to 250,000 and not to nothing; that balance is still owed when the loan
  // ends.
  loan->AmortisationExitAmount = 250000;
  loan->SetAnnualInterestRate(0.05);
  loan->SetLoanType(ltAmortised);
  loan->SetMonthsBetweenRepayments(1);
  loan->RePayOverHoldPeriod = true;
  FIRRScenario = IRRRun(FEstate, {1000000, 1000000});
  Check(FIRRScenario != nullptr, "No IRR scenario");
  double irr = FIRRScenario->IRRValue;
  Check(std::trunc(irr * 100000) == 15379,
        "IRR for Amortised Loan to Non Zero Amount incorrect, 15.379 <> " + FloatToStr(irr * 100));
  // The end date counts once repayment over the hold period is off. The loan now ends after eight
  // years of a ten-year hold, so the 250,000 falls due two years before the sale and the return
  // drops from 15.379% to 14.443%.
  loan->RePayOverHoldPeriod = false;
  loan->SetLoanEndDate(WholeDay(IncValuationPeriods(8, vpYEARLY, Date("1/9/2006"))));
  FIRRScenario = IRRRun(FEstate, {1000000, 1000000});
  Check(FIRRScenario != nullptr, "No IRR scenario");
  irr = FIRRScenario->IRRValue;
  Check(std::trunc(irr * 100000) == 14443,
        "IRR for Amortised Loan not over hold period to Non Zero Amount incorrect, 14.443 <> " +
            FloatToStr(irr * 100));
}

void TORUBasicObjectTestsScenarioApproach::UngearedIRR() {
  SetUpStandardPortfolio();
  FHOValSets->SetPurchaseCosts(0);
  FTenancy->ERV()->SetAmount(Currency::FromInt(10000));
  FEstate->PurchaseDate = Date("1/9/2006");
  FEstate->ResetIRR();
  SetIRRInputs(FEstate, {100000, 115000});
  TORULoan* loan = AddMonthlyLoan(FEstate, SameDayDates, 75000, 0.06, ltInterestOnly);
  Check(loan != nullptr, "No loan");
  FIRRScenario = FEstate->CompleteIRRValues();
  Check(FIRRScenario != nullptr, "No IRR scenario");
  // Interest is 75,000 x 0.06 / 12 = 375 a month, and eleven payments fall in the first year. Own
  // money of 25,000 less that year's rent of 10,000 plus 4,125 interest leaves 19,125 laid out, on
  // which the later flows return 30.55%. Without the loan 90,000 is laid out and the return is
  // 12.06%.
  Check(YieldIs(FIRRScenario->IRRValue, 30.55, 2), "Irr <> 30.55 " + YieldText(FIRRScenario->IRRValue));
  Check(YieldIs(FIRRScenario->IRRValueUngeared, 12.06, 2),
        "Irr <> 12.06 " + YieldText(FIRRScenario->IRRValueUngeared));
}

void TORUBasicObjectTestsScenarioApproach::LoanNotOverHoldPeriod() {
  SetUpStandardPortfolio();
  FHOValSets->SetPurchaseCosts(0);
  FTenancy->ERV()->SetAmount(Currency::FromInt(15000));
  FEstate->PurchaseDate = Date("1/9/2006");
  FEstate->ResetIRR();
  SetIRRInputs(FEstate, {150000, 187500});
  TORULoan* loan = AddLoan(FEstate);
  Check(loan != nullptr, "No loan");
  // The loan comes in two years after the purchase and runs for four, so it starts and ends inside
  // the hold period. Its first payment is due on the day it is received.
  const TDateTime received = WholeDay(IncValuationPeriods(24, vpMONTHLY, Date("1/9/2006")));
  loan->SetFirstPaymentDate(received);
  loan->SetLoanRecievedDate(received);
  loan->SetPrincipal(75000);
  loan->RePayOverHoldPeriod = false;
  loan->SetLoanEndDate(IncValuationPeriods(48, vpMONTHLY, received));
  loan->SetAnnualInterestRate(0.05);
  loan->SetMonthsBetweenRepayments(1);
  loan->SetLoanType(ltInterestOnly);
  FIRRScenario = FEstate->CompleteIRRValues();
  Check(FIRRScenario != nullptr, "No IRR scenario");
  Check(YieldIs(FIRRScenario->IRRValue, 11.51, 2), "Irr <> 11.51 " + YieldText(FIRRScenario->IRRValue));
  loan->SetLoanType(ltAmortised);
  // The first run has filled in the solved figures, so the second goes through IRRRun, which
  // clears them and sets the two prices again. Only the repayment type differs between the runs.
  FIRRScenario = IRRRun(FEstate, {150000, 187500});
  Check(FIRRScenario != nullptr, "No IRR scenario");
  Check(YieldIs(FIRRScenario->IRRValue, 10.60, 2),
        "Amortised loan, Irr <> 10.60 " + YieldText(FIRRScenario->IRRValue));
}

void TORUBasicObjectTestsScenarioApproach::PaymentsForDateRoutine() {
  SetUpStandardPortfolio();
  FEstate->PurchaseDate = Date("1/9/2006");
  TIRRInputs inputs;
  inputs.Price = 200000;
  inputs.SaleEq = 0.05;
  FEstate->ResetIRR();
  SetIRRInputs(FEstate, inputs);
  TORULoan* loan = AddLoan(FEstate);
  Check(loan != nullptr, "No loan");
  DayAfterDates(loan);
  loan->SetPrincipal(75000);
  loan->RePayOverHoldPeriod = true;
  loan->SetAnnualInterestRate(0.04);
  loan->SetLoanType(ltInterestOnly);
  loan->SetMonthsBetweenRepayments(3);
  const TDateTime on = WholeDay(IncValuationPeriods(2, vpYEARLY, Date("1/9/2006")));
  // The first pass can complete directly, because the inputs were set above. The later ones reset
  // first, since the holding then carries the results of the pass before.
  for (const int months : {3, 1, 4, 12}) {
    loan->SetMonthsBetweenRepayments(months);
    FIRRScenario = months == 3 ? FEstate->CompleteIRRValues() : IRRRun(FEstate, inputs);
    Check(FIRRScenario && FIRRScenario->MainHoldingCFRecord(), "No IRR scenario");
    // Interest of 4% on 75,000 is 3,000 a year. The figure is the total for the yearly period
    // around the date, so it must be the same for payments every 3, 1, 4 or 12 months.
    const double paid = FIRRScenario->MainHoldingCFRecord()->GetLoanPaymentsForDate(on);
    Check(std::trunc(paid) == 3000, "GetLoanPaymentsForDate <> 3000, = " + TruncatedText(paid));
  }
}

void TORUBasicObjectTestsScenarioApproach::LoanPrincipalTracking() {
  SetUpStandardPortfolio();
  TORULoan* loan = AddLoan(FEstate);
  Check(loan != nullptr, "No loan");
  loan->SetGearing(0.5);
  loan->TrackPurchasePrice = true;
  loan->SetAnnualInterestRate(0.05);
  // With tracking on, setting the price moves the principal at once: half of 100,000 is 50,000,
  // before any run.
  FEstate->SetPurchasePrice(100000);
  Check(loan->Principal() == 50000, "Loan Prin <> 50000");
  TIRRInputs inputs;
  inputs.PurchaseEq = 0.08;
  inputs.SaleSimple = 0.07;
  FHOValSets->SetPurchaseCosts(0.05);
  FHOValSets->SetSaleCosts(0.02);
  FIRRScenario = IRRRun(FEstate, inputs);
  // The solved price must reach the loan too. At 8% the income is worth 10,000 x 3.9927 + 150,000
  // x 0.6806 = 142,015; less 5% purchase costs that is a price of 135,252, and half of it is
  // 67,626.
  Check(Rounded(loan->Principal()) == 67626, "Loan Prin <> 67626");
}

void TORUBasicObjectTestsScenarioApproach::GroundRentIRRYields() {
  // Run with the ground rent on the estate and then allocated to the units; the yields must not
  // differ. Each pass starts from a new portfolio.
  for (const bool allocate : {false, true}) {
    SetUpStandardPortfolio();
    FGlobalValSets->SetAllocateGroundRentToUnits(allocate);
    FTenancy->ERV()->SetAmount(Currency::FromInt(10000));
    TORUGroundRent* groundRent = AddHeadLease(FEstate);
    Check(groundRent != nullptr, "No head lease");
    groundRent->FixedAmount = 1000;
    groundRent->SetReviewPatternInMonths(60);
    groundRent->SetReviewFormula("");
    groundRent->RentInAdvanceOrArrears = pdInAdvance;
    const TDateTime start = Date("1/9/2006");
    groundRent->SetLeaseStart(start);
    groundRent->SetLeaseEnd(IncValuationPeriods(999, vpYEARLY, start) - 1);
    FHOValSets->SetPurchaseCosts(0);
    FHOValSets->SetSaleCosts(0);
    FEstate->PurchaseDate = start;
    FIRRScenario = IRRRun(FEstate, {100000, 100000});
    Check(YieldIs(FEstate->PurchaseSimpleYield, 9.00, 2),
          "IRR Initial Yield <> 9.00% / " + YieldText(FEstate->PurchaseSimpleYield));
    // The head rent leaves 9,000 net on a price of 100,000, hence 9.00% at both ends. The rate of
    // return is higher because the rent counts from the start of the year: 9,000 / 91,000 = 9.89%.
    Check(YieldIs(FEstate->IRRValue, 9.89, 2), "Irr <> 9.89% /" + YieldText(FEstate->IRRValue));
    Check(YieldIs(FEstate->SaleSimpleYield, 9.00, 2),
          "IRR Exit Simple Yield <> 9.00% / " + YieldText(FEstate->SaleSimpleYield));
  }
}

void TORUBasicObjectTestsScenarioApproach::RentReviewAdjustments() {
  SetUpStandardPortfolio();
  FGlobalValSets->SetHoldPeriod(120);
  FTenancy->ERV()->SetAmount(Currency::FromInt(10000));
  FTenValSets->RentReviewAdjustment()->SetEnabled(true);
  FTenValSets->RentReviewAdjustment()->SetFormula("0.1 * R");
  // Used after each change of hold period. It sets the purchase costs to zero on the shared
  // settings, which does not disturb the values checked around it, as they are read without
  // purchase costs.
  auto irrRun = [this] {
    FHOValSets->SetPurchaseCosts(0);
    FEstate->PurchaseDate = Date("1/9/2006");
    TIRRInputs inputs;
    inputs.Price = 100000;
    inputs.SaleEq = 0.1;
    FIRRScenario = IRRRun(FEstate, inputs);
    Check(FIRRScenario != nullptr, "No IRR scenario");
    return FIRRScenario->IRRValue;
  };
  // The adjustment is a tenth of the rent, 1,000 at a review. The 1,268 missing from 100,000 fits
  // reviews after 5, 10, 15 and 20 years, each discounted to the end of the following year: 564 +
  // 350 + 218 + 135. Reviews beyond the ten-year hold count through the exit value, and the
  // traditional method must agree.
  std::tie(FScenario, FMainRecord, FMainHoldingRecord) = DCF(FEstate);
  double value = FMainRecord->DCFValueWithoutPurchaseCosts();
  Check(Rounded(value) == 98732, "DCF RRAdj 120 months <> 98732 " + RoundedText(value));
  double irr = irrRun();
  Check(YieldIs(irr, 10.877, 3), "IRR RRAdj 120 months <> 10.877 " + YieldText(irr, 3));
  std::tie(FScenario, FMainRecord, FMainHoldingRecord) = Trad(FEstate);
  value = FMainRecord->GetTraditionalValueWithoutPurchaseCosts();
  Check(Rounded(value) == 98732, "Trad RRAdj 120 months <> 98732 " + RoundedText(value));
  // A hold of 250 months ends part way through a year and after the fourth of those reviews. The
  // DCF value and the rate of return are then checked again; the traditional value is not.
  FGlobalValSets->SetHoldPeriod(250);
  std::tie(FScenario, FMainRecord, FMainHoldingRecord) = DCF(FEstate);
  value = FMainRecord->DCFValueWithoutPurchaseCosts();
  Check(Rounded(value) == 98810, "DCF RRAdj 250 months <> 98810 " + RoundedText(value));
  irr = irrRun();
  Check(YieldIs(irr, 10.919, 3), "IRR RRAdj 120 months <> 10.919 " + YieldText(irr, 3));
}

void TORUBasicObjectTestsScenarioApproach::LeaseStartEndAdjustments() {
  SetUpStandardPortfolio();
  FTenancy->SetLeaseLengthInYears(5);
  FTenancy->ERV()->SetAmount(Currency::FromInt(15000));
  TORUBaseAdjustment* leaseEnd = FTenValSets->LeaseEndAdjustment();
  TORUBaseAdjustment* newLetting = FTenValSets->NewLettingAdjustment();
  leaseEnd->SetEnabled(true);
  leaseEnd->SetFormula("0.1 * R");
  FTenValSets->SetLettingVoidInMonths(0);
  // The new lease gets its own length of 25 years. Otherwise it would repeat the five years of the
  // old one, and the adjustments would come round at other dates.
  FTenValSets->SetNewLeaseLengthSameAsOld(false);
  FTenValSets->SetNewLeaseLength(25);
  const struct {
    const char* label;
    bool leaseEndOn, newLettingOn;
    long long dcf, trad;
  } rounds[] = {{"LE", true, false, 130353, 130455},
                {"New Let", false, true, 129290, 129290},
                {"NL/LE", true, true, 128597, 128699}};
  // Without adjustments the value is 131,046: five years at 10,000, then 15,000. In the DCF the
  // lease end adjustment takes off 693 and the new letting 1,756; together they take off 2,449,
  // exactly the sum. The traditional figures add up in the same way.
  for (const auto& r : rounds) {
    // Both switches are set in each round, so no round depends on the one before. The lease end
    // formula was set once above, while the new letting one is set when its switch is on.
    leaseEnd->SetEnabled(r.leaseEndOn);
    newLetting->SetEnabled(r.newLettingOn);
    if (r.newLettingOn) newLetting->SetFormula("0.1 * R");
    std::tie(FScenario, FMainRecord, FMainHoldingRecord) = DCF(FEstate);
    const double dcf = FMainRecord->DCFValueWithoutPurchaseCosts();
    Check(Rounded(dcf) == r.dcf,
          std::string("DCF ") + r.label + " Adj <> " + std::to_string(r.dcf) + " " + RoundedText(dcf));
    std::tie(FScenario, FMainRecord, FMainHoldingRecord) = Trad(FEstate);
    const double trad = FMainRecord->GetTraditionalValueWithoutPurchaseCosts();
    Check(Rounded(trad) == r.trad,
          std::string("Trad ") + r.label + " Adj <> " + std::to_string(r.trad) + " " + RoundedText(trad));
  }
  FHOValSets->SetPurchaseCosts(0);
  FEstate->PurchaseDate = Date("1/9/2006");
  // The last round leaves both adjustments on, and this run relies on that. Moving it above the
  // loop or changing the order of the rounds would change the expected 10.513.
  FIRRScenario = IRRRun(FEstate, {150000, 200000});
  Check(FIRRScenario != nullptr, "No IRR scenario");
  Check(YieldIs(FIRRScenario->IRRValue, 10.513, 3),
        "IRR New Let and Expiry Adj 120 months <> 10.513 " + YieldText(FIRRScenario->IRRValue, 3));
}
