#pragma once
// What the events, their lists and the income changes ask of the tenancy
// that owns them, so that they need nothing of the holdings. The tenancy
// implements it (a ground rent is a tenancy that is also a
// TORUGroundRentSource, found by dynamic_cast).

#include <string>

#include "platform/Currency.h"
#include "platform/TDateTime.h"

class TORUEvent;
class TORUEventList;
class TORUGlobalValuationSettings;
class TORUTenancy;
class TORUTenancyValuationSettings;

class TORUTenancySource {
 public:
  virtual ~TORUTenancySource() = default;

  virtual TORUTenancy* TenancyItself() = 0;
  virtual TDateTime TenancyLeaseEnd() = 0;
  virtual Currency TenancyCurrentRentPA() = 0;
  virtual bool TenancyCurrentlyVacant() = 0;
  virtual double TenancyRentAtDate(TDateTime ADate) = 0;
  virtual double TenancyERVAtDate(TDateTime ADate) = 0;
  virtual double TenancyTotalArea() = 0;
  virtual TORUTenancyValuationSettings* TenancyValSets() = 0;
  virtual TORUEventList* TenancyEventList() = 0;
  virtual TORUGlobalValuationSettings* TenancyGlobalSettings() = 0;
  // The first ground rent of the property the tenancy belongs to; null when none.
  virtual TORUTenancySource* TenancyGroundRentBeside() = 0;
  virtual std::string TenancyIncomeDescription(const TORUEvent* AEvent) = 0;
};
