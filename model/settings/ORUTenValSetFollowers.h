#pragma once
// What the list of tenancy valuation settings sets reads of the file's
// holdings: which sets their units follow. The holding objects implement it,
// so that the settings need nothing of the holdings.

#include <functional>
#include <string>

class TORUTenancyValuationSettings;

class TORUTenValSetFollowers {
 public:
  using TVisit = std::function<void(const std::string& ASetID, TORUTenancyValuationSettings* ASet)>;
  virtual ~TORUTenValSetFollowers() = default;
  // Calls AVisit with the settings ID and the set of each unit below the
  // object that follows a set, in the units' order; then with the first
  // ground rent's when AWithGroundRent and it follows one.
  virtual void ForEachTenValSetFollowed(bool AWithGroundRent, const TVisit& AVisit) const = 0;
};
