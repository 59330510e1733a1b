#pragma once
// The operations that make, assign and clear valuation groups (the tenancy
// valuation settings sets of a file) for the units of a property or a
// portfolio. Each works on the group list of the file the object sits in and
// does nothing when the object is in no file. A unit follows a group through
// its TenancyValuationSettingsID.
//
// A group is deleted only when no unit or ground rent of the file follows it
// any longer, so no object is left pointing at a group that went.

#include <string>

class TORUEstate;
class TORUPortfolio;
class TORUPortfolioManager;
class TORUTenancy;
class TORUTenancyValuationSettings;

// A new group described by the covenant, with the rates of the user's
// defaults, a letting void of 6 months and break clauses operated; every unit
// of the estate whose covenant strength is that name (case ignored) follows it.
TORUTenancyValuationSettings* AddCovenantValuationGroup(TORUEstate& AEstate, const std::string& ACovenant);
// One covenant group each for "Prime", "Secondary" and "Tertiary", in that order.
void AddCovenantValuationGroups(TORUEstate& AEstate);

// The first group described exactly "Over Rented", made when there is none
// (hardcore and top-slice rate 10%, single rate, a letting void of 6 months);
// every overrented unit of the estate follows it.
TORUTenancyValuationSettings* AddOverrentedValuationGroup(TORUEstate& AEstate);

// One new group per unit of the estate, described "<n> <unit's display name>"
// with n counted from 1; the first ground rent, when there is one, gets one
// numbered the number of units + 2.
void AddValuationGroupPerUnit(TORUEstate& AEstate);

// One new group per property of the portfolio (depth-first), described
// "<n> <property's display name>" with n counted from 1, which every unit of
// the property follows.
void AddValuationGroupPerProperty(TORUPortfolio& APortfolio);

// A new group described by the unit's (or ground rent's) display name, which it follows.
TORUTenancyValuationSettings* AddValuationGroupForUnit(TORUTenancy& ATenancy);

// Every unit of the estate follows the default group (made from the estate's
// short name when the list has none); the groups they followed before, other
// than default ones, are deleted when nothing else follows them.
void ResetValuationGroups(TORUEstate& AEstate);
// The same for every property of the portfolio (depth-first), in order.
void ResetValuationGroups(TORUPortfolio& APortfolio);

// Deletes every group, other than the default one, that no unit or ground
// rent of the file follows.
void RemoveUnusedValuationGroups(TORUPortfolioManager& AManager);
