/*
 * Cuts the span between two dates into contiguous periods of whole days and appends them to a
 * caller's list. The static entry point works through a temporary object. That object rejects
 * dates that are not finite, drops the time of day, records the start's day of the month before
 * any stepping, and then asks NextPeriodStart for one boundary after another.
 */
#include "model/engine/ORUCashflowDates.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/Exceptions.h"

namespace {

TDateTime FirstDayOfNextQuarter(TDateTime iDate) {
  int y, m, d;
  DecodeDate(iDate, y, m, d);
  // (m - 1) / 3 is the quarter counted from 0. May gives (1 + 1) * 3 + 1 = 7, July; November gives
  // 13, past December, so the answer is 1 January of the next year.
  const int nextQuarterMonth = ((m - 1) / 3 + 1) * 3 + 1;
  if (nextQuarterMonth > 12) return EncodeDate(y + 1, 1, 1);
  return EncodeDate(y, nextQuarterMonth, 1);
}

}  // namespace

void TORUCashflowDates::SetUpCashflowPeriods(TDateTime iStartDate, TDateTime iEndDate,
                                             TValuationPeriod iValuationPeriod,
                                             TORUSetOfPaymentPeriods& oPaymentPeriods) {
  TORUCashflowDates dates;
  dates.AddPeriodsBetween(iStartDate, iEndDate, iValuationPeriod, oPaymentPeriods);
}

void TORUCashflowDates::AddPeriodsBetween(TDateTime iStartDate, TDateTime iEndDate,
                                          TValuationPeriod iValuationPeriod,
                                          TORUSetOfPaymentPeriods& oPaymentPeriods) {
  if (!std::isfinite(iStartDate) || !std::isfinite(iEndDate))
    throw EArgumentError("The cash-flow grid needs finite start and end dates");
  const TDateTime start = std::trunc(iStartDate);
  const TDateTime end = std::trunc(iEndDate);
  if (start <= 0 || start >= end) return;
  FStartDay = static_cast<uint16_t>(DayOf(start));

  // The whole grid is worked out before any period is added, so a failure
  // part way leaves the caller's list as it was.
  struct Period {
    TDateTime Start;
    TDateTime End;
  };
  std::vector<Period> grid;
  // Period ends are inclusive, so a next start on or after the end date becomes end + 1. The last
  // period then ends on the end date itself, and the loop below stops.
  auto clampToEnd = [end](TDateTime next) { return next >= end ? end + 1 : next; };
  TDateTime s = start;
  TDateTime n = clampToEnd(NextPeriodStart(s, iValuationPeriod));
  grid.push_back({s, n - 1});
  while (n < end) {
    s = n;
    n = clampToEnd(NextPeriodStart(s, iValuationPeriod));
    grid.push_back({s, n - 1});
  }
  for (const Period& p : grid) oPaymentPeriods.AddPaymentPeriod(p.Start, p.End);
}

TDateTime TORUCashflowDates::NextPeriodStart(TDateTime iDate, TValuationPeriod iValuationPeriod) const {
  switch (iValuationPeriod) {
    case vpMONTHLY:
      return AddMonthsKeepingStartDay(1, iDate);
    case vpQUARTERLY:
      return FirstDayOfNextQuarter(iDate);
    case vpTHREEMONTHLY:
      return AddMonthsKeepingStartDay(3, iDate);
    case vpYEARLY:
      return EncodeDate(YearOf(iDate) + 1, 1, 1);
    case vpTWELVEMONTHLY:
      return AddMonthsKeepingStartDay(12, iDate);
  }
  throw ECustomNotYetSupported("Custom Payments Made not currently supported");
}
