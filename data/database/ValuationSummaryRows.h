#pragma once
// The summary rows of a valued property as the valuation database holds
// them: one property row and its unit rows (head lease, tenancies, the
// property's own costs). Money in currency units, rates in percent, flags
// 'T'/'F'. Built from the model only; the database module writes them.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "data/database/ValuationDetailsForDB.h"
#include "platform/dataset/Variant.h"

class TORUEstate;
class TStringList;

using TDBRow = std::vector<std::pair<std::string, TVariant>>;

void SetRowValue(TDBRow& ARow, const std::string& AColumn, const TVariant& AValue);
TVariant RowValue(const TDBRow& ARow, const std::string& AColumn);  // null when absent

struct TPropertySummary {
  TDBRow Property;
  std::vector<TDBRow> Units;
};

// AKnownGroup answers the stored spelling of a valuation-group name (found
// without case), or "" when unknown. Ids come from MakeUniqueID.
TPropertySummary BuildPropertySummary(TORUEstate& AEstate, const TValuationDetailsForDB& ADetails,
                                      const std::function<std::string(const std::string&)>& AKnownGroup,
                                      TStringList* AAuditTrail, TStringList* AErrorLog);
