#pragma once
// The portfolio tree's rules, for every view of the tree to call: which node
// may be dropped on which and what the drop does, and which tree command
// applies to the selected node. They sit beside the nodes' own hooks
// (AddChild, GetObjectToAddSiblingTo) and use nothing of a window.
//
// Drops: a portfolio is never dragged. An estate goes onto another estate and
// lands after it in its portfolio. A unit, cost or loan (a data object) goes
// anywhere but onto a portfolio or into itself: onto an estate it moves into
// that estate (an advanced cost onto a tenancy moves into the tenancy), onto
// a sibling it takes the sibling's place, onto a node of another owner it
// moves to that owner (a tenancy's children count as the estate above,
// except for an advanced cost).

class TORUObject;
class TORUEstate;
struct TORUPropInfo;

// May the node be dragged at all? (Every node but a portfolio.)
bool ORUCanDrag(const TORUObject* AObject);
// May ADragged be dropped on ATarget? Both must be nodes of a tree.
bool ORUCanDropOn(const TORUObject* ADragged, const TORUObject* ATarget);
// Makes the drop; false, and nothing changed, when it may not be made. An
// owner that does not take the object gives it back to where it was.
bool ORUDropOn(TORUObject* ADragged, TORUObject* ATarget);

// The commands of the tree frame that depend on the selected node.
enum class TORUTreeCommand {
  tcAddProperty,   // to the selected portfolio, or to the portfolio of the selected estate
  tcAddTenancy,    // to the estate at or above the selection
  tcAddHeadLease,  // the same
  tcCopy,          // a copy placed after the node
  tcDelete,
};

// Does the command apply to the node (null: nothing selected)?
bool ORUCommandApplies(TORUTreeCommand ACommand, const TORUObject* AObject);
// The published property that holds the name a user gives the node in the
// tree (a portfolio's, estate's or unit's name); null when it has none.
const TORUPropInfo* ORUNameProperty(const TORUObject* AObject);
// The estate at or above the node; null when there is none.
TORUEstate* ORUNearestEstate(TORUObject* AObject);
