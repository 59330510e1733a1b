#pragma once
// TSliceBuilder: cuts a tenancy's stepped income into rated valuation slices
// through the rent-profile slicer: layers (hard core and top slice) or term
// and reversion blocks, each at the yield its place in the profile calls for.

#include "model/engine/ORUTraditionalValue.h"
#include "platform/TDateTime.h"

class TORUTenancy;

class TSliceBuilder {
 public:
  // Adds the tenancy's slices from iDateFrom to iEndDate to ioNode.
  static void GetSlicesForTenancy(TORUTenancy& iTenancy, TORUTraditionalValueForTenancy& ioNode, TDateTime iDateFrom,
                                  TDateTime iEndDate);
};

// The traditional value of a tenancy from iDateFrom to iEndDate at the
// rates of its settings set (capital-expenditure costs are not built here).
std::unique_ptr<TORUTraditionalValueForTenancy> BuildTraditionalValueForTenancyFromDate(TORUTenancy& iTenancy,
                                                                                       TDateTime iDateFrom,
                                                                                       TDateTime iEndDate);
