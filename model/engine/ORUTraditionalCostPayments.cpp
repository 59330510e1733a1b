/*
 * Brings streams of payments to a present value: each payment turns the annual rate into one for
 * its own period, takes a multiplier over the periods until its start, and applies it to a level
 * income or to a single sum. The list owns its payments, adds up their values, copies them through
 * Clone and puts them on one basis together.
 */
#include "model/engine/ORUTraditionalCostPayments.h"

#include "model/maths/ORUCashflowMaths.h"

// With 12 periods stored, the multiplier runs over 11 in advance and 12 in arrears. Nothing clamps
// the result, so a stored 0 in advance gives -1.
double TORUTraditionalCostPaymentBase::PeriodsTillStart() const {
  return InAdvanceOrArrears == valInAdvance ? FPeriodsTillStart - 1 : FPeriodsTillStart;
}

double TORUTraditionalCostPaymentBase::MultiplierAt(double i) {
  FPresentValueMultiplier = PresentValueOfOne(i, PeriodsTillStart());
  return FPresentValueMultiplier;
}

// Worked out from the current basis on each call: 12,000 a year is 1,000 a month.
double TORUTraditionalCostPaymentContinuous::CostPerPeriod() const {
  return CostPerYear / PeriodsPerYear(CashflowPeriods);
}

double TORUTraditionalCostPaymentContinuous::GetValue(double iRate) {
  const double i = PeriodicRateFromAnnual(CashflowPeriods, iRate);
  const double multiplier = MultiplierAt(i);
  // The years' purchase runs over PeriodsTillGroundRentEnd and the multiplier over the periods to
  // the start, both at the one periodic rate.
  return LevelIncomeValue(CostPerPeriod(), YearsPurchaseSingleRate(i, PeriodsTillGroundRentEnd), multiplier);
}

double TORUTraditionalCostPaymentFinite::GetValue(double iRate) {
  return MultiplierAt(PeriodicRateFromAnnual(CashflowPeriods, iRate)) * CostPerPeriod;
}

std::unique_ptr<TORUTraditionalCostPaymentBase> TORUTraditionalCostPaymentContinuous::Clone() const {
  return std::make_unique<TORUTraditionalCostPaymentContinuous>(*this);
}

std::unique_ptr<TORUTraditionalCostPaymentBase> TORUTraditionalCostPaymentFinite::Clone() const {
  return std::make_unique<TORUTraditionalCostPaymentFinite>(*this);
}

// Without this override a copy would be a plain finite payment, and the rate, description and date
// would be lost.
std::unique_ptr<TORUTraditionalCostPaymentBase> TORUTraditionalRevenueAdjustment::Clone() const {
  return std::make_unique<TORUTraditionalRevenueAdjustment>(*this);
}

TORUTraditionalCostPaymentList::TORUTraditionalCostPaymentList(const TORUTraditionalCostPaymentList& iOther) {
  FPayments.reserve(iOther.FPayments.size());
  for (const auto& payment : iOther.FPayments) FPayments.push_back(payment->Clone());
}

TORUTraditionalCostPaymentList& TORUTraditionalCostPaymentList::operator=(
    const TORUTraditionalCostPaymentList& iOther) {
  // The copy is complete before the swap, so an exception while cloning leaves this list as it
  // was.
  if (this != &iOther) {
    TORUTraditionalCostPaymentList copy(iOther);
    FPayments.swap(copy.FPayments);
  }
  return *this;
}

TORUTraditionalCostPaymentContinuous* TORUTraditionalCostPaymentList::AddContinuousPaymentObject() {
  auto payment = std::make_unique<TORUTraditionalCostPaymentContinuous>();
  // Taken before the move empties payment. The list owns the object, and the pointer stays good
  // when the vector grows.
  TORUTraditionalCostPaymentContinuous* added = payment.get();
  FPayments.push_back(std::move(payment));
  return added;
}

TORUTraditionalCostPaymentFinite* TORUTraditionalCostPaymentList::AddFinitePaymentObject() {
  auto payment = std::make_unique<TORUTraditionalCostPaymentFinite>();
  TORUTraditionalCostPaymentFinite* added = payment.get();
  FPayments.push_back(std::move(payment));
  return added;
}

TORUTraditionalCostPaymentBase* TORUTraditionalCostPaymentList::Payment(int iIndex) const {
  if (iIndex < 0 || iIndex >= Count()) return nullptr;
  return FPayments[static_cast<size_t>(iIndex)].get();
}

// Not const, because each payment stores the multiplier it used.
double TORUTraditionalCostPaymentList::GetValue(double iRate) {
  double total = 0;
  for (auto& payment : FPayments) total += payment->GetValue(iRate);
  return total;
}

void TORUTraditionalCostPaymentList::SetBasisAndAdvanceArrears(TValuationPeriod iBasis,
                                                               TValuationAdvanceOrArrears iAdvanceArrears) {
  for (auto& payment : FPayments) {
    payment->CashflowPeriods = iBasis;
    payment->InAdvanceOrArrears = iAdvanceArrears;
  }
}

void TORUTraditionalCostPaymentList::SetForTrueEquivalentYieldCalc() {
  SetBasisAndAdvanceArrears(vpTHREEMONTHLY, valInAdvance);
}

// An empty list counts as being on the basis.
bool TORUTraditionalCostPaymentList::OnTrueEquivalentBasis() const {
  for (const auto& payment : FPayments)
    if (payment->CashflowPeriods != vpTHREEMONTHLY || payment->InAdvanceOrArrears != valInAdvance)
      return false;
  return true;
}
