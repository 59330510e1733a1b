/*
 * Answers lookups on a schedule's payment dates and does the month arithmetic that a schedule can
 * build those dates with. The lookups read through Dates(), so a shared set, while one is set,
 * takes the place of the schedule's own. The stepping takes its day from FStartDay, which
 * therefore has to be set before the first step.
 */
#include "model/eval/ORUBaseDates.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "platform/Exceptions.h"

// A text's position is cast to TTenancyPaymentsMade, so the order here has to follow the enum's.
const std::array<std::string, 6> TenancyPaymentsMadeTexts = {"Monthly", "Quarterly",    "Annually",
                                                             "English", "New Scottish", "Old Scottish"};

TTenancyPaymentsMade TextToTenancyPaymentsMade(const std::string& text) {
  for (size_t i = 0; i < TenancyPaymentsMadeTexts.size(); ++i)
    if (TenancyPaymentsMadeTexts[i] == text) return static_cast<TTenancyPaymentsMade>(i);
  return pmQuarterly;
}

int PaymentsPerYear(TTenancyPaymentsMade paymentsMade) {
  switch (paymentsMade) {
    case pmMonthly:
      return 12;
    case pmAnnual:
      return 1;
    // Everything but monthly and annual counts as four payments a year, the English and Scottish
    // patterns included.
    default:
      return 4;
  }
}

TORUBaseDates::TORUBaseDates() : FPaymentDatesInHoldPeriod(std::make_unique<TORUSetOfDates>()) {}

TORUBaseDates::~TORUBaseDates() = default;

void TORUBaseDates::GetPaymentDatesForPeriod(TDateTime iPeriodStart, TDateTime iPeriodEnd,
                                             TORUSetOfDates& oPaymentDatesInPeriod) const {
  oPaymentDatesInPeriod.Clear();
  oPaymentDatesInPeriod.AddEntriesBetween(Dates(), iPeriodStart, iPeriodEnd);
}

void TORUBaseDates::GetAllPaymentDates(TORUSetOfDates& oPaymentDatesInPeriod) const {
  // Emptied before Dates() is read, so the caller must not pass the set that this schedule itself
  // reads.
  oPaymentDatesInPeriod.Clear();
  const TORUSetOfDates& s = Dates();
  for (int i = 0; i < s.Count(); ++i)
    oPaymentDatesInPeriod.AddDateInOrder(s.GetDate(i), s.GetObjectForDate(i), 1);
}

int TORUBaseDates::GetNumberOfPaymentsInHoldPeriod() const { return Dates().Count(); }

TDateTime TORUBaseDates::GetPayment(int iIndex) const { return Dates().GetDate(iIndex); }

int TORUBaseDates::GetPaymentNumber(TDateTime iDate) const { return Dates().GetIndexOfDate(iDate) + 1; }

int TORUBaseDates::GetNumberOfPaymentsSpreadOver(int iIndex) const {
  return Dates().GetNumberOfPaymentsSpreadOver(iIndex);
}

void* TORUBaseDates::GetObjectForPayment(int iIndex) const { return Dates().GetObjectForDate(iIndex); }

TDateTime TORUBaseDates::GetNextPaymentAfterDate(TDateTime iDate) const {
  const TORUSetOfDates& s = Dates();
  // Takes the first later date in list order, which is the nearest one only while the set is in
  // date order. A payment on iDate itself does not count.
  for (int i = 0; i < s.Count(); ++i)
    if (s.GetDate(i) > iDate) return s.GetDate(i);
  return 0;
}

// Gives 0 for an empty set, but the first payment when iDate is on or before it. With payments on
// days 100 and 200, day 250 gives 200, day 200 gives 100 and day 50 also gives 100.
TDateTime TORUBaseDates::GetPreviousPaymentBeforeDate(TDateTime iDate) const {
  const TORUSetOfDates& s = Dates();
  if (s.Count() == 0) return 0;
  for (int i = 0; i < s.Count(); ++i)
    if (s.GetDate(i) >= iDate) return i == 0 ? s.GetDate(0) : s.GetDate(i - 1);
  return s.GetDate(s.Count() - 1);
}

TDateTime TORUBaseDates::GetFirstPaymentDate() const {
  if (GetNumberOfPaymentsInHoldPeriod() == 0) return 0;
  return Dates().GetDate(0);
}

TDateTime TORUBaseDates::GetLastPaymentDate() const {
  if (GetNumberOfPaymentsInHoldPeriod() == 0) return 0;
  return Dates().GetDate(Dates().Count() - 1);
}

namespace {
// Moves y and m on by months and gives the date of the start day in that
// month (lowered to its length).
TDateTime StepMonths(int& y, int& m, int months, uint16_t startDay) {
  // Month counts come from user data: a step past the calendar (or a
  // backward step before January) is refused, naming the count.
  int64_t month = static_cast<int64_t>(m) + months;
  // Taking 1 off before dividing keeps December in its own year. From November, 14 months on makes
  // month 25: 24 / 12 adds two years and 24 % 12 + 1 gives January.
  const int64_t year = static_cast<int64_t>(y) + (month > 12 ? (month - 1) / 12 : 0);
  if (month > 12) month = (month - 1) % 12 + 1;
  if (month < 1 || year > 9999)
    throw EConvertError("Invalid argument to date encode: a step of " + std::to_string(months) + " months");
  y = static_cast<int>(year);
  m = static_cast<int>(month);
  // Only the result is lowered, never the start day, so a start day of 31 gives 30 April and then
  // 31 May again.
  return EncodeDate(y, m, std::min<int>(startDay, DaysInAMonth(y, m)));
}
}  // namespace

// The day within date is dropped: with a start day of 31, one month on from 28 February is 31
// March.
TDateTime TORUBaseDates::AddMonthsKeepingStartDay(int months, TDateTime date) const {
  int y, m, d;
  DecodeDate(date, y, m, d);
  return StepMonths(y, m, months, FStartDay);
}

TORUBaseDates::TMonthSteps::TMonthSteps(const TORUBaseDates& iDates, TDateTime iFrom)
    : FDates(iDates), FDate(iFrom) {
  int d;
  DecodeDate(iFrom, FYear, FMonth, d);
  // Step can add whole months of days to this serial; if it cannot be encoded, the steps go
  // through StepByEncoding instead.
  FHasMonthStart = TryEncodeDate(FYear, FMonth, 1, FMonthStart);
}

// The steps a step of up to a year by the months' days does not make.
void TORUBaseDates::TMonthSteps::StepByEncoding(int iMonths) {
  FDate = StepMonths(FYear, FMonth, iMonths, FDates.FStartDay);
  // StepMonths has moved FYear and FMonth on, so the month start has to follow them before the
  // next quick step.
  FHasMonthStart = TryEncodeDate(FYear, FMonth, 1, FMonthStart);
}

TDateTime TORUBaseDates::FirstStepOnOrAfter(TDateTime iFrom, int iMonths, TDateTime iTarget) const {
  TDateTime d = iFrom;
  if (d >= iTarget) return d;
  int fromY, fromM, fromD, toY, toM, toD;
  DecodeDate(d, fromY, fromM, fromD);
  DecodeDate(iTarget, toY, toM, toD);
  // Steps that end in a month before the target's cannot reach it.
  const int64_t monthsApart =
      (static_cast<int64_t>(toY) * 12 + toM) - (static_cast<int64_t>(fromY) * 12 + fromM);
  // One step is held back so that the jump ends in a month before the target's and cannot pass the
  // answer. From 15 January by 3 months to 10 November, 10 / 3 - 1 jumps two steps to 15 July;
  // single steps then reach 15 October and 15 January.
  const int64_t before = monthsApart / iMonths - 1;
  if (before > 0) d = AddMonthsKeepingStartDay(static_cast<int>(before * iMonths), d);
  if (d >= iTarget) return d;
  TMonthSteps steps(*this, d);
  do steps.Step(iMonths);
  while (steps.Date() < iTarget);
  return steps.Date();
}

std::optional<TDateTime> TORUBaseDates::LastStepBefore(TDateTime iFrom, int iMonths,
                                                       TDateTime iTarget) const {
  int fromY, fromM, fromD, toY, toM, toD;
  DecodeDate(iFrom, fromY, fromM, fromD);
  DecodeDate(iTarget, toY, toM, toD);
  // The k-th step lands where one step of k * iMonths does. Steps into a
  // month before the target's fall before it; one into its month may not.
  const int64_t monthsApart =
      (static_cast<int64_t>(toY) * 12 + toM) - (static_cast<int64_t>(fromY) * 12 + fromM);
  // This many steps reach the target's month at the latest. From 15 January by 3 months to 10
  // October, k is 3 and lands on 15 October, which is too late, so two steps to 15 July are the
  // answer.
  int64_t k = monthsApart / iMonths;
  if (k < 1) return std::nullopt;
  const TDateTime d = AddMonthsKeepingStartDay(static_cast<int>(k * iMonths), iFrom);
  if (d < iTarget) return d;
  // Going back once is enough, as the step before ends in an earlier month than the target's.
  if (--k < 1) return std::nullopt;
  return AddMonthsKeepingStartDay(static_cast<int>(k * iMonths), iFrom);
}
