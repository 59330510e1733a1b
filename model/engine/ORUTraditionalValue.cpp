#include "model/engine/ORUTraditionalValue.h"

#include <exception>

#include "platform/Exceptions.h"
#include "platform/SysUtils.h"

double TORUTraditionalValueBase::GetTotalValue() {
  double total = 0;
  for (auto& child : FChildren) {
    if (FIgnoreCapEx && child->IsCapitalExpenditureCost()) continue;
    total += child->GetTotalValue();
  }
  return total;
}

double TORUTraditionalValueBase::GetTotalValueOfCapitalExpenditures() {
  double total = 0;
  for (auto& child : FChildren)
    total += child->IsCapitalExpenditureCost() ? child->GetTotalValue() : child->GetTotalValueOfCapitalExpenditures();
  return total;
}

void TORUTraditionalValueBase::SetRate(double iRate) {
  FEquivalentRate = iRate;
  for (auto& child : FChildren) child->SetRate(iRate);
}

void TORUTraditionalValueBase::SetForTrueEquivalentYieldCalc() {
  for (auto& child : FChildren) child->SetForTrueEquivalentYieldCalc();
}

void TORUTraditionalValueBase::SetBasisAndAdvanceArrears(TValuationPeriod, TValuationAdvanceOrArrears) {}

TORUTraditionalValueBase* TORUTraditionalValueBase::AddChild(std::unique_ptr<TORUTraditionalValueBase> iChild) {
  if (!iChild) throw EArgumentError("No traditional valuation node to add");
  FChildren.push_back(std::move(iChild));
  return FChildren.back().get();
}

TORUTraditionalValueBase* TORUTraditionalValueBase::Child(int iIndex) const {
  if (iIndex < 0 || iIndex >= NumberOfChildren()) return nullptr;
  return FChildren[static_cast<size_t>(iIndex)].get();
}

TORUTraditionalValueBase* TORUTraditionalValueBase::GetValuationForObject(const TORUObject* iObject) {
  if (FORUObject == iObject) return this;
  for (auto& child : FChildren)
    if (TORUTraditionalValueBase* found = child->GetValuationForObject(iObject)) return found;
  return nullptr;
}

void TORUTraditionalValueBase::SetIgnoreCapEx(bool AValue) {
  FIgnoreCapEx = AValue;
  for (auto& child : FChildren) child->SetIgnoreCapEx(AValue);
}

// ---- tenancy node ----------------------------------------------------------------------

double TORUTraditionalValueForTenancy::GetTotalValue() {
  double total = TORUTraditionalValueBase::GetTotalValue();
  for (const TLabelledSlice& s : FSlices) {
    try {
      total += s.Slice->GetValue();
    } catch (const std::exception&) {
      break;
    }
  }
  return total;
}

void TORUTraditionalValueForTenancy::SetRate(double iRate) {
  TORUTraditionalValueBase::SetRate(iRate);
  for (TLabelledSlice& s : FSlices) s.Slice->SetInterestRate(iRate);
}

void TORUTraditionalValueForTenancy::SetForTrueEquivalentYieldCalc() {
  SetBasisAndAdvanceArrears(vpTHREEMONTHLY, valInAdvance);
  TORUTraditionalValueBase::SetForTrueEquivalentYieldCalc();
}

void TORUTraditionalValueForTenancy::SetBasisAndAdvanceArrears(TValuationPeriod iBasis,
                                                               TValuationAdvanceOrArrears iAdvanceArrears) {
  for (TLabelledSlice& s : FSlices) {
    s.Slice->SetCashflowPeriods(iBasis);
    s.Slice->ValuationInAdvanceOrArrears = iAdvanceArrears;
  }
}

TORUValuationSlice* TORUTraditionalValueForTenancy::AddSlice(const std::string& iLabel,
                                                             std::unique_ptr<TORUValuationSlice> iSlice) {
  if (!iSlice) throw EArgumentError("No valuation slice to add");
  FSlices.push_back({iLabel, std::move(iSlice)});
  return FSlices.back().Slice.get();
}

TORUValuationSlice* TORUTraditionalValueForTenancy::GetSlice(int iIndex) const {
  if (iIndex < 0 || iIndex >= NumberOfSlices()) return nullptr;
  return FSlices[static_cast<size_t>(iIndex)].Slice.get();
}

const std::string& TORUTraditionalValueForTenancy::SliceLabel(int iIndex) const {
  static const std::string none;
  if (iIndex < 0 || iIndex >= NumberOfSlices()) return none;
  return FSlices[static_cast<size_t>(iIndex)].Label;
}

std::string TORUTraditionalValueForTenancy::SummaryText_UnitsOnly() const {
  auto money = [](double v) { return FloatToStrF(v, TFloatFormat::ffCurrency, 15, 0); };
  auto fixed2 = [](double v) { return FloatToStrF(v, TFloatFormat::ffFixed, 15, 2); };
  std::string text =
      "<br><U><IND x=\"15\">Dates<IND x=\"110\">Amount<IND x=\"170\">Rate<IND x=\"220\">YP<IND x=\"260\">PV"
      "<IND x=\"300\">Total</U><br>";
  double total = 0;
  for (int i = 0; i < NumberOfSlices(); ++i) {
    const TORUValuationSlice& s = *FSlices[static_cast<size_t>(i)].Slice;
    const double value = s.GetValue();
    total += value;
    text += std::to_string(i + 1) + ".<IND x=\"15\">" + FormatDateTime("mmm-yy", s.StartDate) + " to ";
    text += s.EndDate == 407966 ? std::string("Perp") : FormatDateTime("mmm-yy", s.EndDate);
    text += "<IND x=\"110\">" + money(s.Amount);
    text += "<IND x=\"170\">" + fixed2(s.InterestRate() * 100) + "%";
    text += "<IND x=\"220\">" + fixed2(s.YP());
    text += "<IND x=\"260\">" + fixed2(s.PV());
    text += "<IND x=\"300\">" + money(value) + "<br>";
  }
  text += "<br><IND x=\"260\"><b>Total<IND x=\"300\">" + money(total) + "</b>";
  return text;
}
