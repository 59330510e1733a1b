#pragma once
// A root that answers the valuation-wide settings for the cost, loan and
// ground-rent tests, a loan period that keeps its records, and a grid of
// periods over the hold period.

#include <memory>
#include <vector>

#include "model/engine/ORUBaseCashflowPeriod.h"
#include "model/engine/ORUCashFlowAtDateObjects.h"
#include "model/holdings/ORUCashFlowObject.h"
#include "model/settings/ORUDefaultSettings.h"
#include "model/settings/ORUGlobalValuationSettings.h"
#include "model/settings/ORUValuationSettingsManager.h"
#include "model/tree/ORUValuationsLib.h"
#include "platform/Clock.h"
#include "platform/FormatSettings.h"

namespace kestro_test {

inline TDateTime Day(int y, int m, int d) { return EncodeDate(y, m, d); }

// Valued from 1 September 2006 to 1 September 2016, discount rate 0.1.
class CostRoot : public TORUCashFlowObject {
 public:
  CostRoot() : TORUCashFlowObject(nullptr) {
    Defaults.SetDiscountRate(0.1);
    Defaults.SetCostRate(0.1);
    Manager.SetDefaultSettings(&Defaults);
    Global()->SetValuationDate(Day(2006, 9, 1));
    Global()->SetEndDate(Day(2016, 9, 1));
  }
  TORUDefaultSettings* DefaultSettings() override { return &Defaults; }
  TORUValuationSettingsManager* ValuationSettingsManager() override { return &Manager; }
  TORUGlobalValuationSettings* GlobalValuationSettings() override {
    return Manager.GlobalValuationSettings();
  }
  TORUGlobalValuationSettings* Global() { return Manager.GlobalValuationSettings(); }
  template <class T>
  T* Add() {
    auto* t = new T(this);
    AddChild(t, -1);
    return t;
  }

  TORUDefaultSettings Defaults;
  TORUValuationSettingsManager Manager;
};

// Fixed day (1 September 2006) and default formats.
struct FixedDay {
  FormatSettingsGuard formats;
  ClockGuard clock{EncodeDate(2006, 9, 1)};
  FixedDay() { FormatSettings() = TFormatSettings(); }
};

// A loan period keeping its records in order.
class LoanPeriod : public TORUBaseCashflowPeriod {
 public:
  double GetNetIncome() const override { return 0; }
  double GetDiscountedNetIncomeWithoutLoans() const override { return 0; }
  double GetDiscountedNetIncomeWithoutLoans(double) const override { return 0; }
  TORULoanAtDate* Add() {
    Records.push_back(std::make_unique<TORULoanAtDate>());
    return Records.back().get();
  }
  double Sum(double TORULoanAtDate::*AField) const {
    double s = 0;
    for (const auto& r : Records) s += (*r).*AField;
    return s;
  }
  std::vector<std::unique_ptr<TORULoanAtDate>> Records;
  double PrincipalRemaining = 0;
};

// The periods of a grid of AType from AStart to AEnd, plus the extra period.
inline std::vector<std::unique_ptr<LoanPeriod>> PeriodGrid(TValuationPeriod AType, TDateTime AStart,
                                                           TDateTime AEnd) {
  std::vector<std::unique_ptr<LoanPeriod>> grid;
  for (int k = 0;; ++k) {
    const TDateTime start = IncValuationPeriods(k, AType, AStart);
    const TDateTime end = IncValuationPeriods(k + 1, AType, AStart) - 1;
    const bool extra = start >= AEnd;
    auto p = std::make_unique<LoanPeriod>();
    p->SetStartDate(start);
    p->SetEndDate(end);
    p->SetPeriodNumber(k);
    p->SetExtraPeriod(extra);
    grid.push_back(std::move(p));
    if (extra) break;
  }
  return grid;
}

}  // namespace kestro_test
