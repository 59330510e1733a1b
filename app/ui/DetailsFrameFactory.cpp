/*
 * Chooses the detail frame for a selected object and tells whether a frame already on screen suits
 * the next one. Creation and fit check go through the same tests in the same order: loan, unit
 * kinds, estate, then the portfolio frame as fallback. Unit objects and unit frames are both
 * reduced to one kind value, so the two sides can be compared without pairing classes by hand. A
 * new kind of frame has to be added to both paths, or the check rejects a frame that creation has
 * just made.
 */
#include "app/ui/DetailsFrameFactory.h"

#include "app/ui/ORUBaseFrame.h"
#include "app/ui/costs/frFromDateCost.h"
#include "app/ui/costs/frGroundRentDetails.h"
#include "app/ui/costs/frUnitCost.h"
#include "app/ui/holdings/frEstateDetails.h"
#include "app/ui/holdings/frLoanDetails.h"
#include "app/ui/holdings/frPortfolioDetails.h"
#include "app/ui/tenancy/frTenancyDetails.h"
#include "model/costs/ORUAdvancedCost.h"
#include "model/costs/ORUCost.h"
#include "model/costs/ORUGroundRent.h"
#include "model/costs/ORULoan.h"
#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUTenancy.h"

namespace {

// ---- units, costs and ground rents
enum class TUnitFrameKind { None, Tenancy, GroundRent, FromDateCost, VacantCost, LetCost };

// The first match wins, so an object passing two of these tests gets the kind of the earlier one.
// An advanced cost of another type than the three listed falls through to None.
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

// The inverse of CreateUnitFrame: a frame made for LetCost must come back here as LetCost. A frame
// class left out gives None, which DetailsFrameFits never accepts for a unit object.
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
  if (dynamic_cast<const TORULoan*>(AObject)) return new TLoanDetailsFrame(AParent);
  if (const TUnitFrameKind kind = UnitFrameKindOf(AObject); kind != TUnitFrameKind::None)
    return CreateUnitFrame(kind, AParent);
  if (dynamic_cast<const TORUEstate*>(AObject)) return new TEstateDetailsFrame(AParent);
  // A portfolio, and any kind no other frame shows.
  if (!dynamic_cast<const TORUCost*>(AObject) && !dynamic_cast<const TORUTenancy*>(AObject))
    return new TPortfolioDetailsFrame(AParent);
  // Reached by a cost that is no loan, ground rent or advanced cost of the three unit types.
  return nullptr;
}

bool DetailsFrameFits(const TBaseFrame* AFrame, const TORUSaveableObject* AObject) {
  if (!AFrame || !AObject) return false;
  if (dynamic_cast<const TORULoan*>(AObject)) return dynamic_cast<const TLoanDetailsFrame*>(AFrame);
  // Going from a let cost to a vacant cost compares LetCost with VacantCost and fails, although
  // both objects are advanced costs, so the kind of frame has to change.
  if (const TUnitFrameKind kind = UnitFrameKindOf(AObject); kind != TUnitFrameKind::None)
    return UnitFrameKindOf(AFrame) == kind;
  if (dynamic_cast<const TORUEstate*>(AObject)) return dynamic_cast<const TEstateDetailsFrame*>(AFrame);
  if (!dynamic_cast<const TORUCost*>(AObject) && !dynamic_cast<const TORUTenancy*>(AObject))
    return dynamic_cast<const TPortfolioDetailsFrame*>(AFrame);
  // Creation gives these objects no frame, so no existing frame can fit either.
  return false;
}
