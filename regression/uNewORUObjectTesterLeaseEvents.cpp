// Lease-event cases valued by DCF: break clauses with uplifts and reviews,
// the selected break clause, a lease renewed after it ended, an uplift
// between the valuation date and the lease end, a vacant unit when leases
// are not renewed, and an outstanding rent review.

#include <cmath>
#include <string>

#include "model/events/ORUEvent.h"
#include "model/events/ORUEventList.h"
#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUPortfolio.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "model/holdings/ORUTenancy.h"
#include "model/results/ORUCFDataRecord.h"
#include "model/settings/ORUERV.h"
#include "model/settings/ORUGlobalValuationSettings.h"
#include "model/settings/ORUTenancyValuationSettings.h"
#include "model/tree/ORUValuationsLib.h"
#include "platform/Clock.h"
#include "platform/Currency.h"
#include "platform/SysUtils.h"
#include "regression/uNewORUObjectTester.h"

// Values a tenancy by DCF after changing its lease events or dates, and checks that the value,
// yields, rent or review date follow. Events are added to the tenancy's event list, then
// DCFValueOf runs the valuation and refreshes FMainRecord and FMainHoldingRecord for the checks.
// Several cases value twice and compare the runs, so just the setting under test may change in
// between. Where clauses or reviews change between runs, some cases call PrepareForValuation
// before valuing again.
void TORUBasicObjectTestsScenarioApproach::BasicUpliftAndBreakClause() {
  SetUpStandardPortfolio();
  const TDateTime start = FlexibleStrToDate("1/9/2006");
  FTenancy->EventList()
      ->AddNewFixedUplift(IncValuationPeriods(1, vpYEARLY, start), 0)
      ->SetUpLiftAmount(Currency::FromInt(11000));
  FTenancy->EventList()->AddNewBreakClause(IncValuationPeriods(6, vpYEARLY, start), true);

  // First run with the clause present but not operated, so the lease carries on past year six.
  FTenValSets->SetOperateBreakClauses(false);
  DCFValueOf(FPort);
  TORUEvent* breakOption = FTenancy->EventList()->GetFirstUncompletedBreakOption();
  Check(breakOption != nullptr, "No uncompleted break option");
  // The results of these calls are not compared; the calls just have to complete on a valued
  // tenancy.
  breakOption->ContractedRent();
  breakOption->IsEventActivatedLeaseEnd();
  // This figure is net of purchase costs. Rent of 10000 for a year, 11000 for four and 12000 after
  // that is worth 115300, and 115300 / 1.05 = 109809.6. It is cut, not rounded, so 109809 is
  // expected.
  CheckTruncated(FPort->LastDCFValue, 109809, "DCF Value <> 109809; ");

  FTenValSets->SetOperateBreakClauses(true);
  DCFValueOf(FPort);
  // Looked up again after the second run, so the case does not depend on the earlier event object
  // surviving a valuation.
  breakOption = FTenancy->EventList()->GetFirstUncompletedBreakOption();
  Check(breakOption != nullptr, "No uncompleted break option");
  breakOption->ContractedRent();
  CheckTruncated(FPort->LastDCFValue, 106877, "DCF Value <> 106877; ");
}

// Adds three break clauses and moves the selection from one to the next. The later the selected
// break, the higher the value.
void TORUBasicObjectTestsScenarioApproach::AdvancedBreakClause() {
  SetUpStandardPortfolio();
  FEstate->PrepareForValuation();
  CheckRounded(DCFValueOf(FEstate), 112418, "Basic DCF Value, same rates, no costs <> 112418 ");

  TORUEventList* events = FTenancy->EventList();
  // The pointers are kept so that the loop can switch the selection; the first clause starts out
  // selected.
  TORUBreakClauseEvent* clauses[] = {events->AddNewBreakClause(FlexibleStrToDate("1/1/2013"), true),
                                     events->AddNewBreakClause(FlexibleStrToDate("1/1/2014"), false),
                                     events->AddNewBreakClause(FlexibleStrToDate("1/1/2015"), false)};
  // Yields are in hundredths of a per cent, so 1082 is 10.82%. The texts are stored apart so that
  // messages keep trailing zeros, as in 10.80.
  struct TExpected {
    long long Value;
    long long RevYield;
    const char* RevYieldText;
    long long InitYield;
    const char* InitYieldText;
  };
  // The selected clause in 2013, 2014, 2015.
  const TExpected expected[] = {{110879, 1082, "10.82", 902, "9.02"},
                                {111019, 1081, "10.81", 901, "9.01"},
                                {111146, 1080, "10.80", 900, "9.00"}};
  for (int i = 0; i < 3; ++i) {
    // The first pass uses the clause added as selected. Later passes clear the old one before
    // setting the new, so one clause at a time is selected.
    if (i > 0) {
      clauses[i - 1]->SelectedBreakClause = false;
      clauses[i]->SelectedBreakClause = true;
    }
    FEstate->PrepareForValuation();
    const TExpected& e = expected[i];
    CheckRounded(DCFValueOf(FEstate), e.Value,
                 "Basic DCF Value, same rates, no costs <> " + IntToStr(e.Value) + " ");
    // Reads the record that the DCFValueOf call just above has stored, so the value check has to
    // stay first.
    CheckYield(FMainRecord->RevYieldValueWithoutPurchaseCosts(), e.RevYield,
               std::string("Rev Yield <> ") + e.RevYieldText + " ");
    CheckYield(FMainRecord->InitYieldValueWithoutPurchaseCosts(), e.InitYield,
               std::string("Initial Yield <> ") + e.InitYieldText + " ");
  }
}

void TORUBasicObjectTestsScenarioApproach::OldLeaseBeforeValDate() {
  SetUpStandardPortfolio();
  // Taken once, so that both lease dates and the rent query share the same moment.
  const TDateTime now = Now();
  FTenancy->ERV()->SetAmount(Currency::FromInt(10000));
  FTenancy->SetLeaseStart(IncValuationPeriods(-17, vpYEARLY, now));
  // A 15-year lease that ended two years ago. The rent today must then be the ERV of the renewed
  // letting, 10000.
  FTenancy->SetLeaseEnd(IncValuationPeriods(-2, vpYEARLY, now));
  DCFValueOf(FEstate);
  CheckRounded(FTenancy->GetRentAtDate(now), 10000, "Rent is not correct for restarted lease, rent=");
}

void TORUBasicObjectTestsScenarioApproach::FixedUpliftInPastButAfterValuationDate() {
  SetUpStandardPortfolio();
  FGlobalValSets->SetValuationDate(FlexibleStrToDate("1/1/2005"));
  FGlobalValSets->SetEndDate(FlexibleStrToDate("1/1/2015"));
  FTenancy->SetLeaseStart(FlexibleStrToDate("1/1/2004"));
  FTenancy->SetLeaseLengthInYears(25);
  FTenancy->ERV()->SetAmount(Currency::FromInt(10000));
  FTenancy->EventList()
      ->AddNewFixedUplift(FlexibleStrToDate("1/1/2006"), 0)
      ->SetUpLiftAmount(Currency::FromInt(15000));
  DCFValueOf(PM.get());
  // KeepRunScenario tests the main record but not the holding record, so it is tested here before
  // use.
  Check(FMainHoldingRecord != nullptr, "No holding record for the portfolio manager");
  // The uplifted rent of 15000 stays above the ERV until the lease ends, 24 years after the
  // valuation date. The ERV in perpetuity gives 100000, and the extra 5000 in years 2 to 24 adds
  // 40378.
  CheckRounded(FMainHoldingRecord->DCFValueWithoutPurchaseCosts(), 140378,
               "DCF Value without PurchaseCosts <> 140378 ");
}

void TORUBasicObjectTestsScenarioApproach::VacantUnitNoRelet() {
  SetUpStandardPortfolio();
  // Set before both runs, so that the added unit is the one difference between them.
  FTenValSets->SetRenewLease(false);
  const double withoutUnit = DCFValueOf(FEstate);
  TORUTenancy* vacant = FEstate->AddBlankTenancy();
  vacant->SetCurrentlyVacant(true);
  vacant->ERV()->SetAmount(Currency::FromInt(15000));
  vacant->SetLeaseStart(FlexibleStrToDate("1/1/2010"));
  const double withUnit = DCFValueOf(FEstate);
  Check(withUnit > withoutUnit, "Vacant Unit not let");
}

void TORUBasicObjectTestsScenarioApproach::BreakClausesAndRentReviews() {
  SetUpStandardPortfolio();
  FTenancy->TenValSets()->SetOperateBreakClauses(false);
  FTenancy->SetNextReview(FlexibleStrToDate("1/1/2010"));
  FTenancy->TenValSets()->SetOperateBreakClauses(true);

  FEstate->PrepareForValuation();
  // Rounded to whole units so that v1 and v3 can be compared with ==.
  const long long v1 = std::llrint(DCFValueOf(FEstate));
  FTenancy->EventList()->AddNewBreakClause(FlexibleStrToDate("1/1/2008"), true);
  FEstate->PrepareForValuation();
  const long long v2 = std::llrint(DCFValueOf(FEstate));
  // The clause stays in the list but is not operated, so the value has to return to v1.
  FTenancy->TenValSets()->SetOperateBreakClauses(false);
  FEstate->PrepareForValuation();
  const long long v3 = std::llrint(DCFValueOf(FEstate));
  Check(v1 != v2, "Values are the same: " + IntToStr(v2));
  Check(v1 == v3, "Value <> " + IntToStr(v1) + "; Value = " + IntToStr(v3));
}

void TORUBasicObjectTestsScenarioApproach::RentReviewOutstanding() {
  SetUpStandardPortfolio();
  FTenancy->SetLeaseStart(FlexibleStrToDate("1/1/2000"));
  FTenancy->SetNextReview(FlexibleStrToDate("1/1/2005"));

  struct TStep {
    bool Outstanding;
    long long Value;
    const char* ReviewDate;
  };
  // While the 2005 review is outstanding the full ERV counts at once, 12000 / 0.1 = 120000. Once
  // it is not, 2010 is the next review and the lower rent runs until then.
  for (const TStep& step : {TStep{true, 120000, "1/1/2005"}, TStep{false, 114685, "1/1/2010"}}) {
    FTenancy->SetRentReviewOutstanding(step.Outstanding);
    CheckRounded(DCFValueOf(FEstate), step.Value, "Basic DCF Value <> " + IntToStr(step.Value) + " ");
    TORUEvent* review = FTenancy->EventList()->GetFirstUncompletedActualReview();
    // Drops any time of day. With no review found the date is 0, so the check fails with a message
    // instead of following a null pointer.
    const TDateTime reviewDate = review ? std::trunc(review->EventDate()) : 0;
    Check(reviewDate == FlexibleStrToDate(step.ReviewDate),
          std::string("Next Review Date <> ") + step.ReviewDate + " " + DateToStr(reviewDate));
  }
}
