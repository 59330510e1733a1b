#pragma once
// Revenue adjustments: one-off amounts that a lease event costs the landlord
// (or, negated, brings in), written by the user as a formula over the rent
// ("Rent" or "R"), the ERV ("ERV" or "E") and the unit's area ("Area" or "A").
// A formula that does not evaluate gives 0.

#include <memory>
#include <string>

#include "model/tree/ORUObject.h"

class TExpressionEvaluator;

// The figures a formula reads for one lease event of a unit, taken by the
// unit that owns the event.
struct TORUAdjustmentFigures {
  double Rent = 0;  // the rent the adjustment sees (SeesRentBeforeEvent)
  double ERV = 0;   // the unit's ERV at the event's date
  double Area = 0;  // the unit's total area
};

class TORUBaseAdjustment : public TORUObject {
 public:
  explicit TORUBaseAdjustment(TORUObject* AParent = nullptr);
  ~TORUBaseAdjustment() override;
  ORU_DECLARE_CLASS_INFO();

  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool AValue) { FEnabled = AValue; }
  const std::string& Formula() const { return FFormula; }
  void SetFormula(const std::string& AValue);  // stored cleaned up
  const std::string& Description() const { return FDescription; }
  void SetDescription(const std::string& AValue) { FDescription = AValue; }

  // The formula's value for these figures; 0 when the formula is empty or
  // does not evaluate.
  double Evaluate(double ARent, double AERV, double AArea);

  // The rent the formula sees as "Rent": the event's passing rent, or with
  // this true the passing rent of the event before it (0 when none).
  virtual bool SeesRentBeforeEvent() const { return false; }
  // The amount for an event: the formula over the rent it sees, the ERV at
  // the event's date and the area. The unit's TORUTenancy::RevenueAdjustmentForEvent
  // takes the figures (only when the formula is not empty).
  double AdjustmentFor(const TORUAdjustmentFigures& AFigures);

  void PostLoadingInitialisation() override;

 private:
  bool FEnabled = false;
  std::string FFormula;
  std::string FDescription;
  std::unique_ptr<TExpressionEvaluator> FEvaluator;
};

class TORURentReviewAdjustment : public TORUBaseAdjustment {
 public:
  explicit TORURentReviewAdjustment(TORUObject* AParent = nullptr);
  ORU_DECLARE_CLASS_INFO();
};

class TORUNewLettingAdjustment : public TORUBaseAdjustment {
 public:
  explicit TORUNewLettingAdjustment(TORUObject* AParent = nullptr);
  ORU_DECLARE_CLASS_INFO();
};

class TORUFixedUpliftAdjustment : public TORUBaseAdjustment {
 public:
  explicit TORUFixedUpliftAdjustment(TORUObject* AParent = nullptr);
  ORU_DECLARE_CLASS_INFO();
};

// Sees the rent passing before the lease ended.
class TORULeaseEndAdjustment : public TORUBaseAdjustment {
 public:
  explicit TORULeaseEndAdjustment(TORUObject* AParent = nullptr);
  ORU_DECLARE_CLASS_INFO();
  bool SeesRentBeforeEvent() const override { return true; }
};

// Made on the fly from a break event's own formulas; stored, if ever, as a
// lease-end adjustment.
class TORUBreakClauseAdjustment : public TORULeaseEndAdjustment {
 public:
  explicit TORUBreakClauseAdjustment(TORUObject* AParent = nullptr);
  ORU_DECLARE_CLASS_INFO();
};
