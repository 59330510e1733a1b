#pragma once
// Base of every payment-date schedule: the payment days that a schedule
// lists for the period a valuation looks at, and the lookups the cash-flow
// periods make on them. Also the rent payment patterns: their texts and the
// number of payments per year.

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
    // Date() becomes AddMonthsKeepingStartDay(iMonths, Date()).
    void Step(int iMonths);

   private:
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
