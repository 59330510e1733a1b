/*
 * Keeps a rental amount, its unweighted base and the weighting in step, and grows the amount to a
 * requested date. Each of the three setters recalculates one of the other values, so the order of
 * calls matters. GetERVForDate hands the growing to the linked TORUGrowth and keeps two answers;
 * it writes them although it is const, so concurrent calls on one object need a lock outside.
 */
#include "model/settings/ORUERV.h"

#include <bit>
#include <utility>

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
  // A weighting of zero cannot be divided out, so the unweighted amount then stays as it was.
  if (FWeighting != 0) FAmountUnweighted = FAmount / FWeighting;
}

Currency TORUERV::GetERVForDate(TDateTime ADate) const {
  if (!FGrowth || !FUseGrowth) return FAmount;
  const TGrownFrom from{FGrowth, FGrowth->StateSerial(), std::bit_cast<std::uint64_t>(FERVDate), FAmount};
  // A different growth, growth state, ERV date or amount makes both kept answers stale, so they go
  // together.
  if (!(from == FGrownFrom)) {
    FGrownFrom = from;
    FGrown = {};
  }
  const auto dateBits = std::bit_cast<std::uint64_t>(ADate);
  if (FGrown[0].Kept && FGrown[0].DateBits == dateBits) return FGrown[0].Value;
  if (FGrown[1].Kept && FGrown[1].DateBits == dateBits) {
    // The answer just used moves to the front, so the older one is dropped next: asking for dates
    // A, B, A, C leaves C and A.
    std::swap(FGrown[0], FGrown[1]);
    return FGrown[0].Value;
  }
  const Currency value(FGrowth->GetERVForDate(ADate, FERVDate, FAmount.ToDouble()));
  FGrown[1] = FGrown[0];
  FGrown[0] = {true, dateBits, value};
  return value;
}

// With 100 unweighted and a weighting of 1.1 the amount becomes 110, which is then stored as the
// base. The amount stands at 121 for a moment until the last step, weighting 1, brings it back to
// 110.
void TORUERV::FixERVWithWeighting(double AWeighting) {
  SetWeighting(AWeighting);
  SetAmountUnweighted(FAmount);
  SetWeighting(1);
}
