#include "model/holdings/ORUDataObject.h"

#include "model/settings/ORUGlobalValuationSettings.h"
#include "platform/StringList.h"

ORU_REGISTER_CLASS(TORUDataObject);
const TORUClassInfo& TORUDataObject::StaticClassInfo() {
  static const TORUClassInfo info = TORUClassInfo::Make<TORUDataObject, TORUCashFlowObject>("TORUDataObject");
  return info;
}

TORUDataObject::TORUDataObject(TORUObject* AParent) : TORUCashFlowObject(AParent) {}

namespace {
// The child as a data object; null when it is none. Set per object and
// period of a run: the class records say it without a dynamic cast.
TORUDataObject* DataObjectChild(const TORUObject& AParent, int AIndex) {
  TORUObject* child = AParent.Child(AIndex);
  return child && child->ClassInfo().InheritsFrom(TORUDataObject::StaticClassInfo())
             ? static_cast<TORUDataObject*>(child)
             : nullptr;
}
}  // namespace

void TORUDataObject::SetPropertySaleDate(TDateTime AValue) {
  FPropertySaleDate = AValue;
  for (int i = 0; i < NumberOfChildren(); ++i) {
    if (TORUDataObject* child = DataObjectChild(*this, i)) child->SetPropertySaleDate(AValue);
  }
}

void TORUDataObject::SetUsePropertySaleDate(bool AValue) {
  FUsePropertySaleDate = AValue;
  for (int i = 0; i < NumberOfChildren(); ++i) {
    if (TORUDataObject* child = DataObjectChild(*this, i)) child->SetUsePropertySaleDate(AValue);
  }
}

double TORUDataObject::GetTradValueForDateForRate(TDateTime, double) { return 0; }

void TORUDataObject::SetUpNewCashflowForPeriod(TORUBaseCashflowPeriod&) {}

bool TORUDataObject::FillsNothingLike(const TORUBaseCashflowPeriod&) { return false; }

void TORUDataObject::GetResidualObjectsInList(TStringList& AList) {
  TORUCashFlowObject::GetResidualObjectsInList(AList);  // the walk takes the sale into account
}
