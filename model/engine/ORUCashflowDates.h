#pragma once
// The grid of cash-flow periods of a valuation run: contiguous periods of
// whole days from the valuation date to the end date, by calendar quarters
// or years, or by 1, 3 or 12 months stepped from the start date's day of
// the month.

#include "model/eval/ORUBaseDates.h"
#include "model/eval/orusetofdates.h"
#include "model/tree/ORUValuationsLib.h"
#include "platform/TDateTime.h"

class TORUCashflowDates : public TORUBaseDates {
 public:
  TORUCashflowDates() = default;

  // Appends the grid to oPaymentPeriods (which is not cleared). A start of 0
  // or less, or one not before the end, adds nothing. A period type outside
  // TValuationPeriod raises ECustomNotYetSupported and adds nothing.
  static void SetUpCashflowPeriods(TDateTime iStartDate, TDateTime iEndDate,
                                   TValuationPeriod iValuationPeriod,
                                   TORUSetOfPaymentPeriods& oPaymentPeriods);

  void AddPeriodsBetween(TDateTime iStartDate, TDateTime iEndDate, TValuationPeriod iValuationPeriod,
                         TORUSetOfPaymentPeriods& oPaymentPeriods);

  // The first day of the period after the one that starts on iDate.
  TDateTime NextPeriodStart(TDateTime iDate, TValuationPeriod iValuationPeriod) const;
};
