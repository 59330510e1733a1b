#pragma once
// Base of every payment-date schedule: the payment days that a schedule
// lists for the period a valuation looks at, and the lookups the cash-flow
// periods make on them. Also the rent payment patterns: their texts and the
// number of payments per year.

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "model/tree/ORUNodePool.h"
#include "model/tree/ORUValuationsLib.h"
#include "model/eval/orusetofdates.h"
#include "platform/TDateTime.h"

extern const std::array<std::string, 6> TenancyPaymentsMadeTexts;

// The pattern whose text matches exactly; pmQuarterly when none does.
TTenancyPaymentsMade TextToTenancyPaymentsMade(const std::string& text);
int PaymentsPerYear(TTenancyPaymentsMade paymentsMade);

class TORUBaseDates {
 public:
  ORU_NODE_POOL_OPERATORS
  TORUBaseDates();
  virtual ~TORUBaseDates();
  TORUBaseDates(const TORUBaseDates&) = delete;
  TORUBaseDates& operator=(const TORUBaseDates&) = delete;

  // Clears the caller's set and adds the entries from iPeriodStart to iPeriodEnd.
  void GetPaymentDatesForPeriod(TDateTime iPeriodStart, TDateTime iPeriodEnd,
                                TORUSetOfDates& oPaymentDatesInPeriod) const;
  // iVisit(day, object, spread count) for each payment that
  // GetPaymentDatesForPeriod lists, in its order, until iVisit returns false.
  template <class F>
  void ForEachPaymentInPeriod(TDateTime iPeriodStart, TDateTime iPeriodEnd, F&& iVisit) const {
    Dates().ForEachEntryBetween(iPeriodStart, iPeriodEnd, std::forward<F>(iVisit));
  }
  // The same, for a reader of consecutive periods that keeps ioFrom between
  // them (see TORUSetOfDates::ForEachEntryBetween); any value of it will do.
  template <class F>
  void ForEachPaymentInPeriod(TDateTime iPeriodStart, TDateTime iPeriodEnd, F&& iVisit,
                              size_t& ioFrom) const {
    Dates().ForEachEntryBetween(iPeriodStart, iPeriodEnd, std::forward<F>(iVisit), ioFrom);
  }
  // Whether that reader would visit no payment, told without a visit where
  // the dates are in order (see TORUSetOfDates::NoEntryBetween).
  bool NoPaymentInPeriod(TDateTime iPeriodStart, TDateTime iPeriodEnd, size_t& ioFrom) const {
    return Dates().NoEntryBetween(iPeriodStart, iPeriodEnd, ioFrom);
  }
  void GetAllPaymentDates(TORUSetOfDates& oPaymentDatesInPeriod) const;
  // Asks the cache for the dates as read, ahead of a read of them.
  void PrefetchDates() const { Dates().PrefetchEntries(); }
  virtual int GetNumberOfPaymentsInHoldPeriod() const;
  TDateTime GetPayment(int iIndex) const;
  int GetPaymentNumber(TDateTime iDate) const;  // 1-based; 0 when not a payment day
  int GetNumberOfPaymentsSpreadOver(int iIndex) const;
  void* GetObjectForPayment(int iIndex) const;
  TDateTime GetNextPaymentAfterDate(TDateTime iDate) const;  // 0 when none
  TDateTime GetPreviousPaymentBeforeDate(TDateTime iDate) const;
  TDateTime GetFirstPaymentDate() const;
  TDateTime GetLastPaymentDate() const;

 protected:
  // Steps forward by months, always taking FStartDay as the day (lowered to
  // the length of the month).
  TDateTime AddMonthsKeepingStartDay(int months, TDateTime date) const;
  // The first of iFrom and its steps of iMonths (iMonths >= 1, as
  // AddMonthsKeepingStartDay takes them one by one from iFrom) that falls on
  // or after the whole day iTarget. iFrom must fall on the start day (or the
  // month's last day below it): the k-th step then lands where one step of
  // k * iMonths does, and the steps before the target are jumped over.
  TDateTime FirstStepOnOrAfter(TDateTime iFrom, int iMonths, TDateTime iTarget) const;
  // The last of iFrom's steps of iMonths (iMonths >= 1; iFrom itself not
  // counted) that falls before the whole day iTarget; none when the first
  // does not. Only iFrom's year and month count.
  std::optional<TDateTime> LastStepBefore(TDateTime iFrom, int iMonths, TDateTime iTarget) const;
  // The dates that AddMonthsKeepingStartDay steps to from a date, one step
  // after another, keeping the year and month so no step decodes a date, and
  // the first day of the month so a step of up to a year encodes none.
  class TMonthSteps {
   public:
    TMonthSteps(const TORUBaseDates& iDates, TDateTime iFrom);
    TDateTime Date() const { return FDate; }
    // Date() becomes AddMonthsKeepingStartDay(iMonths, Date()). A step of
    // up to a year moves the month's first day on by the days of the months
    // passed; a step's date decodes to the year and month it was made of.
    void Step(int iMonths) {
      const int startDay = FDates.FStartDay;
      if (!FHasMonthStart || iMonths < 1 || iMonths > 12 || startDay < 1) return StepByEncoding(iMonths);
      const int month = FMonth + iMonths;
      const int y = month > 12 ? FYear + 1 : FYear;
      const int m = month > 12 ? month - 12 : month;
      if (y > 9999) return StepByEncoding(iMonths);  // refuses the step
      FMonthStart += DaysOfMonths(FYear, FMonth, iMonths);
      FYear = y;
      FMonth = m;
      FDate = FMonthStart + (std::min(startDay, DaysInMonth(y, m)) - 1);
    }

   private:
    void StepByEncoding(int iMonths);
    static bool IsLeap(int y) { return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0); }
    static int DaysInMonth(int y, int m) {
      static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
      return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
    }
    // The days from the first of month m of year y to the first of the month
    // iMonths on (1 <= m <= 12, 1 <= iMonths <= 12).
    static int DaysOfMonths(int y, int m, int iMonths) {
      static constexpr int kBefore[25] = {0,   31,  59,  90,  120, 151, 181, 212, 243, 273, 304, 334, 365,
                                          396, 424, 455, 485, 516, 546, 577, 608, 638, 669, 699, 730};
      int days = kBefore[m - 1 + iMonths] - kBefore[m - 1];
      if (m <= 2 && m + iMonths > 2 && IsLeap(y)) ++days;  // past the 29th of February of y
      if (m + iMonths > 14 && IsLeap(y + 1)) ++days;       // and of y + 1
      return days;
    }

    const TORUBaseDates& FDates;
    int FYear = 0;
    int FMonth = 0;
    TDateTime FDate;
    TDateTime FMonthStart = 0;  // the serial of day 1 of FYear/FMonth
    bool FHasMonthStart = false;
  };

  // The schedule's dates as read: a set shared with other schedules when
  // one is set (TORUExplicitPaymentDates::ShareDates), else the own set.
  const TORUSetOfDates& Dates() const { return FSharedDates ? *FSharedDates : *FPaymentDatesInHoldPeriod; }

  std::unique_ptr<TORUSetOfDates> FPaymentDatesInHoldPeriod;  // the own set, the one written
  // Never written through any schedule; it lives while one holds it.
  std::shared_ptr<const TORUSetOfDates> FSharedDates;
  TDateTime FPeriodStart = 0;
  TDateTime FPeriodEnd = 0;
  uint16_t FStartDay = 0;
  TDateTime FPaymentsStart = 0;
  TDateTime FPaymentsEnd = 0;
};
