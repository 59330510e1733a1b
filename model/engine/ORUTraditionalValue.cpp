#include "model/engine/ORUTraditionalValue.h"

#include "platform/Exceptions.h"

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
