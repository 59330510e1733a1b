#include "model/settings/ORUERV.h"

#include "model/settings/ORUGrowth.h"
#include "platform/Clock.h"

ORU_REGISTER_CLASS(TORUERV);
const TORUClassInfo& TORUERV::StaticClassInfo() {
  static const TORUClassInfo info =
      TORUClassInfo::Make<TORUERV, TORUSaveableObject>("TORUERV", [](TORUPropertyTable<TORUERV>& p) {
        p.Date("ERVDate", &TORUERV::ERVDate, &TORUERV::SetERVDate);
        p.Double("Weighting", &TORUERV::Weighting, &TORUERV::SetWeighting);
        p.Currency("AmountUnweighted", &TORUERV::AmountUnweighted, &TORUERV::SetAmountUnweighted);
        p.Currency("Amount", &TORUERV::Amount, &TORUERV::SetAmount);
        p.Boolean("UseGrowth", &TORUERV::UseGrowth, &TORUERV::SetUseGrowth);
      });
  return info;
}

TORUERV::TORUERV(TORUSaveableObject* AParent) : TORUSaveableObject(AParent), FERVDate(Now()) {}

void TORUERV::SetWeighting(double AValue) {
  FWeighting = AValue;
  FAmount = FAmountUnweighted * FWeighting;
}

void TORUERV::SetAmountUnweighted(Currency AValue) {
  FAmountUnweighted = AValue;
  FAmount = FAmountUnweighted * FWeighting;
}

void TORUERV::SetAmount(Currency AValue) {
  FAmount = AValue;
  if (FWeighting != 0) FAmountUnweighted = FAmount / FWeighting;
}

Currency TORUERV::GetERVForDate(TDateTime ADate) const {
  if (FGrowth && FUseGrowth) return Currency(FGrowth->GetERVForDate(ADate, FERVDate, FAmount.ToDouble()));
  return FAmount;
}

void TORUERV::FixERVWithWeighting(double AWeighting) {
  SetWeighting(AWeighting);
  SetAmountUnweighted(FAmount);
  SetWeighting(1);
}
