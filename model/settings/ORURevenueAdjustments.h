#pragma once
// Revenue adjustments: one-off amounts that a lease event costs the landlord
// (or, negated, brings in), written by the user as a formula over the rent
// ("Rent" or "R"), the ERV ("ERV" or "E") and the unit's area ("Area" or "A").
// A formula that does not evaluate gives 0.

#include <memory>
#include <string>

#include "model/tree/ORUObject.h"

class TExpressionEvaluator;
class TORUEvent;
class TORUTenancy;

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

  // The rent the formula sees as "Rent": the event's passing rent.
  virtual double RentForEvent(TORUEvent* AEvent);
  // The amount for that event of the tenancy: the formula over the event's
  // rent, the tenancy's ERV at the event's date and its total area.
  virtual double AdjustmentForEvent(TORUEvent* AEvent, TORUTenancy* ATenancy);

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
  double RentForEvent(TORUEvent* AEvent) override;
};

// Made on the fly from a break event's own formulas; stored, if ever, as a
// lease-end adjustment.
class TORUBreakClauseAdjustment : public TORULeaseEndAdjustment {
 public:
  explicit TORUBreakClauseAdjustment(TORUObject* AParent = nullptr);
  ORU_DECLARE_CLASS_INFO();
};
