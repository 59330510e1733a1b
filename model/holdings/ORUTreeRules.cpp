/*
 * Decides what a tree view may do with a node, using only the node's runtime type and its chain of
 * parents. A drop is tested in full before anything moves, and the test and the move work out the
 * receiving owner through the same helper, so they cannot disagree on it. No state is kept between
 * calls.
 */
#include "model/holdings/ORUTreeRules.h"

#include "model/holdings/ORUDataObject.h"
#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUHoldingObject.h"
#include "model/holdings/ORUPortfolio.h"
#include "model/holdings/ORUTenancy.h"
#include "model/tree/ORUClassInfo.h"
#include "model/tree/ORUObject.h"

namespace {

template <class T>
bool Is(const TORUObject* AObject) {
  return dynamic_cast<const T*>(AObject) != nullptr;
}

// The walk starts at AObject itself, so a node counts as within itself.
bool IsWithin(const TORUObject* AObject, const TORUObject* AAncestor) {
  for (const TORUObject* o = AObject; o; o = o->Parent())
    if (o == AAncestor) return true;
  return false;
}

// The owner the dragged object joins when dropped beside ATarget.
TORUObject* OwnerBeside(const TORUObject* ADragged, const TORUObject* ATarget) {
  // Null when ATarget is a root, which callers must test for.
  TORUObject* owner = ATarget->Parent();
  if (Is<TORUTenancy>(owner) && !ORUIsAdvancedCost(ADragged)) owner = owner->Parent();
  return owner;
}

}  // namespace

bool ORUCanDrag(const TORUObject* AObject) { return AObject && !Is<TORUPortfolio>(AObject); }

bool ORUCanDropOn(const TORUObject* ADragged, const TORUObject* ATarget) {
  if (!ADragged || !ATarget || ADragged == ATarget) return false;
  // ORUDropOn uses both owners without a null check and relies on this line.
  if (!ADragged->Parent() || !OwnerBeside(ADragged, ATarget)) return false;
  if (!ORUCanDrag(ADragged)) return false;
  if (Is<TORUEstate>(ADragged)) return Is<TORUEstate>(ATarget);
  // Moving a node under its own descendant would make the parent chain a loop, and the upward
  // walks here would not end.
  if (Is<TORUDataObject>(ADragged)) return !Is<TORUPortfolio>(ATarget) && !IsWithin(ATarget, ADragged);
  return false;
}

bool ORUDropOn(TORUObject* ADragged, TORUObject* ATarget) {
  if (!ORUCanDropOn(ADragged, ATarget)) return false;
  TORUObject* parent = ADragged->Parent();
  TORUObject* targetParent = OwnerBeside(ADragged, ATarget);
  auto moveTo = [parent, ADragged](TORUObject* AOwner) {
    // The index must be read before the node is detached, since it is where a refused node goes
    // back.
    const int from = ADragged->Index();
    parent->RemoveReferenceToChild(ADragged, false);
    if (!AOwner->AddChild(ADragged)) parent->AddChild(ADragged, from);
  };
  const bool newOwner = (Is<TORUDataObject>(ADragged) && Is<TORUEstate>(ATarget)) ||
                        (ORUIsAdvancedCost(ADragged) && Is<TORUTenancy>(ATarget));
  if (newOwner) {
    // Dropping on the present owner moves nothing, yet still runs the post-drop actions and
    // returns true.
    if (ATarget != parent) moveTo(ATarget);
  } else if (Is<TORUDataObject>(ADragged)) {
    if (parent == targetParent) {
      parent->MoveChild(ADragged, ATarget->Index());
    } else {
      moveTo(targetParent);
    }
  } else {
    // An estate lands after the target within its own portfolio.
    int at = ATarget->Index();
    // Taking the dragged estate out shifts later siblings down by one. Dragging 1 onto 3 gives at
    // = 2 and a move to 3; dragging 3 onto 1 leaves at = 1 and moves to 2.
    if (ATarget->Parent() == parent && ADragged->Index() < at) --at;
    parent->MoveChild(ADragged, ATarget->Parent() == parent ? at + 1 : at);
  }
  ADragged->PostDragDropActions();
  return true;
}

const TORUPropInfo* ORUNameProperty(const TORUObject* AObject) {
  const char* name = Is<TORUPortfolio>(AObject) ? "PortfolioName"
                     : Is<TORUEstate>(AObject)  ? "EstateName"
                     : Is<TORUTenancy>(AObject) ? "UnitAddressName"
                                                : nullptr;
  // A null AObject matches no type, so name stays null and AObject is not dereferenced.
  return name ? AObject->ClassInfo().FindProperty(name) : nullptr;
}

TORUEstate* ORUNearestEstate(TORUObject* AObject) {
  for (TORUObject* o = AObject; o; o = o->Parent())
    if (auto* estate = dynamic_cast<TORUEstate*>(o)) return estate;
  return nullptr;
}

bool ORUCommandApplies(TORUTreeCommand ACommand, const TORUObject* AObject) {
  if (!AObject) return false;
  switch (ACommand) {
    case TORUTreeCommand::tcAddProperty:
      // An estate qualifies only when a portfolio is its direct parent.
      return Is<TORUPortfolio>(AObject) || (Is<TORUEstate>(AObject) && Is<TORUPortfolio>(AObject->Parent()));
    case TORUTreeCommand::tcAddTenancy:
    case TORUTreeCommand::tcAddHeadLease:
      for (const TORUObject* o = AObject; o; o = o->Parent())
        if (Is<TORUEstate>(o)) return true;
      return false;
    case TORUTreeCommand::tcCopy:
    case TORUTreeCommand::tcDelete:
      return !Is<TORUPortfolio>(AObject) && AObject->Parent() != nullptr;
  }
  return false;
}
