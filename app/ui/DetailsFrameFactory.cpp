#include "app/ui/DetailsFrameFactory.h"

#include "app/ui/ORUBaseFrame.h"
#include "app/ui/costs/frFromDateCost.h"
#include "app/ui/costs/frGroundRentDetails.h"
#include "app/ui/costs/frUnitCost.h"
#include "app/ui/tenancy/frTenancyDetails.h"
#include "model/costs/ORUAdvancedCost.h"
#include "model/costs/ORUGroundRent.h"
#include "model/holdings/ORUTenancy.h"

namespace {

// ---- units, costs and ground rents
enum class TUnitFrameKind { None, Tenancy, GroundRent, FromDateCost, VacantCost, LetCost };

TUnitFrameKind UnitFrameKindOf(const TORUSaveableObject* AObject) {
  if (dynamic_cast<const TORUGroundRent*>(AObject)) return TUnitFrameKind::GroundRent;
  if (dynamic_cast<const TORUTenancy*>(AObject)) return TUnitFrameKind::Tenancy;
  if (auto* cost = dynamic_cast<const TORUAdvancedCost*>(AObject)) {
    switch (cost->AdvancedCostType()) {
      case actUnitVacant:
        return TUnitFrameKind::VacantCost;
      case actUnitLet:
        return TUnitFrameKind::LetCost;
      case actFromDate:
        return TUnitFrameKind::FromDateCost;
    }
  }
  return TUnitFrameKind::None;
}

TUnitFrameKind UnitFrameKindOf(const TBaseFrame* AFrame) {
  if (dynamic_cast<const TGroundRentFrame*>(AFrame)) return TUnitFrameKind::GroundRent;
  if (dynamic_cast<const TTenancyDetailsFrame*>(AFrame)) return TUnitFrameKind::Tenancy;
  if (dynamic_cast<const TVacantUnitCostFrame*>(AFrame)) return TUnitFrameKind::VacantCost;
  if (dynamic_cast<const TLetUnitCostFrame*>(AFrame)) return TUnitFrameKind::LetCost;
  if (dynamic_cast<const TFromDateCostFrame*>(AFrame)) return TUnitFrameKind::FromDateCost;
  return TUnitFrameKind::None;
}

TBaseFrame* CreateUnitFrame(TUnitFrameKind AKind, QWidget* AParent) {
  switch (AKind) {
    case TUnitFrameKind::Tenancy:
      return new TTenancyDetailsFrame(AParent, nullptr);
    case TUnitFrameKind::GroundRent:
      return new TGroundRentFrame(AParent, nullptr);
    case TUnitFrameKind::FromDateCost:
      return new TFromDateCostFrame(AParent, nullptr);
    case TUnitFrameKind::VacantCost:
      return new TVacantUnitCostFrame(AParent, nullptr);
    case TUnitFrameKind::LetCost:
      return new TLetUnitCostFrame(AParent, nullptr);
    case TUnitFrameKind::None:
      break;
  }
  return nullptr;
}

}  // namespace

// One case per kind of object, most specific kind first.
TBaseFrame* CreateDetailsFrameFor(const TORUSaveableObject* AObject, QWidget* AParent) {
  if (!AObject) return nullptr;
  if (const TUnitFrameKind kind = UnitFrameKindOf(AObject); kind != TUnitFrameKind::None)
    return CreateUnitFrame(kind, AParent);
  return nullptr;
}

bool DetailsFrameFits(const TBaseFrame* AFrame, const TORUSaveableObject* AObject) {
  if (!AFrame || !AObject) return false;
  if (const TUnitFrameKind kind = UnitFrameKindOf(AObject); kind != TUnitFrameKind::None)
    return UnitFrameKindOf(AFrame) == kind;
  return false;
}
