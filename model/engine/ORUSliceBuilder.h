#pragma once
// TSliceBuilder: cuts a tenancy's stepped income into rated valuation slices
// through the rent-profile slicer: layers (hard core and top slice) or term
// and reversion blocks, each at the yield its place in the profile calls for.

#include "model/engine/ORUTraditionalValue.h"
#include "platform/TDateTime.h"

class TORUCashflow;
class TORUTenancy;

class TSliceBuilder {
 public:
  // Adds the tenancy's slices from iDateFrom to iEndDate to ioNode.
  static void GetSlicesForTenancy(TORUTenancy& iTenancy, TORUTraditionalValueForTenancy& ioNode,
                                  TDateTime iDateFrom, TDateTime iEndDate);
};

// The traditional value of a tenancy (or ground rent) from iDateFrom to
// iEndDate, or to the head lease's expiry in a leasehold estate, at the
// rates of its settings set; with a cash flow, the tenancy's revenue
// adjustments in it are listed on the node; unless iWithoutCosts, its
// capital-expenditure costs become child nodes valued from the valuation
// date.
std::unique_ptr<TORUTraditionalValueForTenancy> BuildTraditionalValueForTenancyFromDate(
    TORUTenancy& iTenancy, TORUCashflow* iCashflow, bool iWithoutCosts, TDateTime iDateFrom,
    TDateTime iEndDate);
