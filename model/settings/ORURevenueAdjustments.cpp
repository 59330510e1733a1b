/*
 * Turns a user's formula into an amount for a lease event. AdjustmentFor unpacks the event's
 * figures for Evaluate, which binds them as names in the object's own evaluator and reads back the
 * value. The formula is cleaned up when set, after loading and again before use. The derived
 * classes add only class info and a constructor here, so they share this arithmetic.
 */
#include "model/settings/ORURevenueAdjustments.h"

#include <exception>

#include "model/eval/ExpressionEvaluator.h"
#include "model/tree/ORUValuationsLib.h"

ORU_REGISTER_CLASS(TORUBaseAdjustment);
const TORUClassInfo& TORUBaseAdjustment::StaticClassInfo() {
  static const TORUClassInfo info = TORUClassInfo::Make<TORUBaseAdjustment, TORUObject>(
      "TORUBaseAdjustment", [](TORUPropertyTable<TORUBaseAdjustment>& p) {
        p.Boolean("Enabled", &TORUBaseAdjustment::Enabled, &TORUBaseAdjustment::SetEnabled);
        p.String("Formula", &TORUBaseAdjustment::Formula, &TORUBaseAdjustment::SetFormula);
        p.String("Description", &TORUBaseAdjustment::Description, &TORUBaseAdjustment::SetDescription);
      });
  return info;
}

TORUBaseAdjustment::TORUBaseAdjustment(TORUObject* AParent)
    : TORUObject(AParent), FEvaluator(std::make_unique<TExpressionEvaluator>()) {}

// Defined here, where TExpressionEvaluator is a complete type; the header only declares it, and
// the unique_ptr needs the full type to delete it.
TORUBaseAdjustment::~TORUBaseAdjustment() = default;

void TORUBaseAdjustment::SetFormula(const std::string& AValue) {
  FFormula = AValue;
  CleanUpFormula(FFormula);
}

double TORUBaseAdjustment::Evaluate(double ARent, double AERV, double AArea) {
  if (FFormula.empty()) return 0;
  CleanUpFormula(FFormula);
  try {
    FEvaluator->SetExpression(FFormula);
    // Each figure is bound under both spellings, so with a rent of 1000 the formulas R*2 and
    // Rent*2 give the same 2000.
    TNamedValues& values = FEvaluator->NamedValues();
    values.Add("Rent", ARent);
    values.Add("R", ARent);
    values.Add("ERV", AERV);
    values.Add("E", AERV);
    values.Add("Area", AArea);
    values.Add("A", AArea);
    return static_cast<double>(FEvaluator->Value());
  } catch (const std::exception&) {
    // A formula that throws while being set or evaluated counts as no adjustment, so the exception
    // does not reach the caller.
    return 0;
  }
}

double TORUBaseAdjustment::AdjustmentFor(const TORUAdjustmentFigures& AFigures) {
  if (FFormula.empty()) return 0;
  CleanUpFormula(FFormula);
  return Evaluate(AFigures.Rent, AFigures.ERV, AFigures.Area);
}

void TORUBaseAdjustment::PostLoadingInitialisation() {
  TORUObject::PostLoadingInitialisation();
  CleanUpFormula(FFormula);
}

// The class name is also the text in the class info, so renaming a class changes that text too.
#define ORU_ADJUSTMENT_CLASS(T, TBase)                                   \
  ORU_REGISTER_CLASS(T);                                                 \
  const TORUClassInfo& T::StaticClassInfo() {                            \
    static const TORUClassInfo info = TORUClassInfo::Make<T, TBase>(#T); \
    return info;                                                         \
  }                                                                      \
  T::T(TORUObject* AParent) : TBase(AParent) {}

ORU_ADJUSTMENT_CLASS(TORURentReviewAdjustment, TORUBaseAdjustment)
ORU_ADJUSTMENT_CLASS(TORUNewLettingAdjustment, TORUBaseAdjustment)
ORU_ADJUSTMENT_CLASS(TORUFixedUpliftAdjustment, TORUBaseAdjustment)
ORU_ADJUSTMENT_CLASS(TORULeaseEndAdjustment, TORUBaseAdjustment)
ORU_ADJUSTMENT_CLASS(TORUBreakClauseAdjustment, TORULeaseEndAdjustment)
