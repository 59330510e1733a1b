#pragma once
// What the ground-rent events and the income changes ask of the ground rent
// that owns an event list: its review terms, the tenancy its rent is being
// spread onto, the figures of the property it belongs to, and a tenancy's
// share of its rent at a date. The ground rent implements it.

#include <optional>
#include <string>

#include "platform/Currency.h"
#include "platform/TDateTime.h"

class TORUTenancy;
class TORUTenancySource;

struct TORUGroundRentSinkingFund {
  double Rate = 0;
  double TaxRate = 0;
};

class TORUGroundRentSource {
 public:
  virtual ~TORUGroundRentSource() = default;

  virtual double GroundRentMinimum() = 0;
  virtual double GroundRentFixedAmount() = 0;
  virtual std::string GroundRentReviewFormula() = 0;
  virtual bool GroundRentUpwardOnlyReviews() = 0;
  virtual Currency GroundRentCurrentRentPA() = 0;
  // The tenancy the rent is being spread onto; null outside that work.
  virtual TORUTenancySource* GroundRentParentTenancy() = 0;

  // The property (the ground rent's parent holding object).
  virtual int PropertyNumberOfTenancies() = 0;
  virtual double PropertyRentAtDate(TDateTime ADate) = 0;
  virtual double PropertyERVAtDate(TDateTime ADate) = 0;
  virtual double PropertyTotalArea() = 0;

  // The share of the ground rent that falls on the tenancy at the date.
  virtual double GetGroundRentForDateForTenancy(TORUTenancy* ATenancy, TDateTime ADate) = 0;

  // The sinking fund a head lease asks its property's units to be valued
  // with at dual rates; none when it asks for none.
  virtual std::optional<TORUGroundRentSinkingFund> GroundRentSinkingFund() { return std::nullopt; }
};
