#pragma once
// The estimated rental value of a unit: an amount per year, a weighting that
// scales it and the date at which it holds. The setters keep
// Amount = AmountUnweighted x Weighting (rounded to money). With a growth
// linked and UseGrowth set it answers the rental value at any date.

#include <array>
#include <cstdint>

#include "model/tree/ORUSaveableObject.h"
#include "platform/Currency.h"
#include "platform/TDateTime.h"

class TORUGrowth;

class TORUERV : public TORUSaveableObject {
 public:
  explicit TORUERV(TORUSaveableObject* AParent = nullptr);
  ORU_DECLARE_CLASS_INFO();

  TDateTime ERVDate() const { return FERVDate; }
  void SetERVDate(TDateTime AValue) { FERVDate = AValue; }
  double Weighting() const { return FWeighting; }
  void SetWeighting(double AValue);
  Currency AmountUnweighted() const { return FAmountUnweighted; }
  void SetAmountUnweighted(Currency AValue);
  Currency Amount() const { return FAmount; }
  void SetAmount(Currency AValue);
  bool UseGrowth() const { return FUseGrowth; }
  void SetUseGrowth(bool AValue) { FUseGrowth = AValue; }

  // The growth used; it belongs to a settings set, not to the ERV.
  TORUGrowth* Growth() const { return FGrowth; }
  void SetGrowth(TORUGrowth* AValue) { FGrowth = AValue; }

  // With growth, the answers for the last two dates asked are kept with
  // what they were grown from: the growth's state, the ERV date and amount.
  Currency GetERVForDate(TDateTime ADate) const;
  // Makes the weighted amount the new base: weighting 1 afterwards.
  void FixERVWithWeighting(double AWeighting);

 private:
  TDateTime FERVDate = 0;
  double FWeighting = 1;
  Currency FAmountUnweighted;
  Currency FAmount;
  bool FUseGrowth = true;
  TORUGrowth* FGrowth = nullptr;
  struct TGrownFrom {
    const TORUGrowth* Growth = nullptr;
    unsigned long long GrowthState = 0;
    std::uint64_t ERVDateBits = 0;
    Currency Amount;
    bool operator==(const TGrownFrom&) const = default;
  };
  struct TGrown {
    bool Kept = false;
    std::uint64_t DateBits = 0;
    Currency Value;
  };
  mutable TGrownFrom FGrownFrom;
  mutable std::array<TGrown, 2> FGrown;  // the last one read or worked out first
};
