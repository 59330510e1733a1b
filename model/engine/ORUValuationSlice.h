#pragma once
// TORUValuationSlice: one block of a traditional valuation: a level rent
// between two dates valued as a years' purchase deferred to its start, at
// its own yield, on the valuation basis. A monthly basis for a rent paid
// quarterly is taken as three-monthly.

#include <optional>
#include <string>

#include "model/maths/ORUCashflowMaths.h"
#include "model/tree/ORUNodePool.h"
#include "model/tree/ORUValuationsLib.h"
#include "platform/TDateTime.h"

class TORUObject;

class TORUValuationSlice {
 public:
  ORU_NODE_POOL_OPERATORS
  double Amount = 0;  // rent of the block per year
  TDateTime StartDate = 0;
  TDateTime EndDate = 0;  // 407966 for an open end
  TDateTime ValuationDate = 0;
  TValuationAdvanceOrArrears ValuationInAdvanceOrArrears = valInArrears;
  bool UseSinkingFund = false;
  double SinkingFund = 0;
  double TaxRate = 0;
  double HigherAmount = 0;
  double LowerAmount = 0;
  TORUObject* ORUObject = nullptr;  // the tenancy; not owned
  std::string Name;

  // The basis the slice is valued on.
  TValuationPeriod CashflowPeriods() const;
  void SetCashflowPeriods(TValuationPeriod AValue) { FCashflowPeriods = AValue; }
  TValuationPeriod OwnCashflowPeriods() const { return FCashflowPeriods; }  // as set, unread
  // Written as an annual rate, read as the rate per period of the basis.
  double InterestRate() const;
  void SetInterestRate(double AValue) { FAnnualRate = AValue; }
  double AnnualRate() const { return FAnnualRate; }
  double GetAnnualisedRate() const;

  double YP() const;
  double PV() const;
  double GetValue() const;
  // What GetValue values at the slice's rate: the amount a period, the
  // periods it runs and those to its start (one fewer in advance), on its basis.
  struct TLevelIncome {
    double AmountPerPeriod = 0;
    double Periods = 0;
    double PeriodsToStart = 0;
    TValuationPeriod Basis = vpYEARLY;
    std::optional<TORUSinkingFund> SinkingFund;
  };
  TLevelIncome LevelIncome() const;
  // What the descriptive text is written from, taken as the slice stands.
  struct TLabel {
    TDateTime StartDate = 0;
    TDateTime EndDate = 0;
    double Amount = 0;
    double InterestRate = 0;
    double Value = 0;
    // "<start> to <end or  Perp> <amount> @ <rate per period>% = <value>".
    std::string Text() const;
  };
  TLabel Label() const;  // raises where GetValue does
  std::string DescriptiveText() const { return Label().Text(); }

 private:
  TValuationPeriod FCashflowPeriods = vpYEARLY;
  double FAnnualRate = 0;
  // The periods GetValue counts, kept with the basis and dates they were
  // counted for: a trial at another rate counts them again only when one changed.
  struct TCountedPeriods {
    bool Counted = false;
    TValuationPeriod Basis = vpYEARLY;
    TDateTime StartDate = 0, EndDate = 0, ValuationDate = 0;
    double Periods = 0, PeriodsToStart = 0;
  };
  mutable TCountedPeriods FCounted;
  // FCounted for the basis and dates as they are now.
  const TCountedPeriods& Counted(TValuationPeriod iBasis) const;
};
