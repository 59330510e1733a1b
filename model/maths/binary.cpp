/*
 * Proposes the inputs of a target search from the trials its caller reports. The caller sets the
 * target and two start values, then takes turns between NextInput and AddResults; each result
 * passes through Track, which keeps the range flags and the nearest finite trial on either side.
 * NextInput reads that state to pick its stage: the start values, steps outward while the results
 * lie on one side of the target, then interpolation between the nearest trials. Nothing here tests
 * for convergence, so ending the loop rests with the caller.
 */
#include "model/maths/binary.h"

#include <cmath>
#include <limits>

// Trials already recorded are judged again, since the side they fall on depends on the target.
void TORUBinarySearch::SetTargetValue(double v) {
  FTargetValue = v;
  FAbove = FBelow = false;
  FNearestAbove = FNearestBelow = -1;
  for (size_t i = 0; i < FTrials.size(); ++i) Track(i);
}

void TORUBinarySearch::AddResults(double iInput, double iResult, double iPercentageOut) {
  if (FTrials.empty()) FTrials.reserve(kTrialsRoom);
  FTrials.push_back(TORUSearchResults{iInput, iResult});
  Track(FTrials.size() - 1);
  // The sign is dropped because ProportionalStepsAllowed asks how far off the last trial was, not
  // on which side.
  if (iPercentageOut != -1) FLastPercentageOut = std::fabs(iPercentageOut);
}

void TORUBinarySearch::Track(size_t iTrial) {
  const double result = FTrials[iTrial].Result;
  if (result > FTargetValue) FAbove = true;
  if (result < FTargetValue) FBelow = true;
  // An infinite result has set its range flag by now but must not become a nearest trial, or the
  // interpolation would work with infinity. The strict comparisons below keep the earliest of
  // equal results.
  if (!std::isfinite(result)) return;
  if (result > FTargetValue && (FNearestAbove < 0 || result < FTrials[FNearestAbove].Result))
    FNearestAbove = static_cast<int>(iTrial);
  if (result < FTargetValue && (FNearestBelow < 0 || result > FTrials[FNearestBelow].Result))
    FNearestBelow = static_cast<int>(iTrial);
}

bool TORUBinarySearch::HaveFoundRange() const { return FAbove && FBelow; }

// Only finite results give values to step and interpolate by.
double TORUBinarySearch::HighestValue() const {
  double v = -std::numeric_limits<double>::infinity();
  for (const auto& t : FTrials)
    if (std::isfinite(t.Result) && t.Result > v) v = t.Result;
  return v;
}

double TORUBinarySearch::LowestValue() const {
  double v = std::numeric_limits<double>::infinity();
  for (const auto& t : FTrials)
    if (std::isfinite(t.Result) && t.Result < v) v = t.Result;
  return v;
}

// Ties go to the earliest trial; nullptr when no result is finite.
const TORUSearchResults* TORUBinarySearch::HighestResultTrial() const {
  const double h = HighestValue();
  for (const auto& t : FTrials)
    if (t.Result == h) return &t;
  return nullptr;
}

const TORUSearchResults* TORUBinarySearch::LowestResultTrial() const {
  const double l = LowestValue();
  for (const auto& t : FTrials)
    if (t.Result == l) return &t;
  return nullptr;
}

// The finite trial nearest the target from above; nullptr when none.
const TORUSearchResults* TORUBinarySearch::NearestAbove() const {
  return FNearestAbove < 0 ? nullptr : &FTrials[static_cast<size_t>(FNearestAbove)];
}

const TORUSearchResults* TORUBinarySearch::NearestBelow() const {
  return FNearestBelow < 0 ? nullptr : &FTrials[static_cast<size_t>(FNearestBelow)];
}

// Gives 1 when the result rises with the input and -1 when it falls. It is -1 until a range is
// found, so the outward steps take results to fall as inputs rise, as a present value does against
// its rate.
int TORUBinarySearch::Direction() const {
  const TORUSearchResults* l = LowestResultTrial();
  const TORUSearchResults* h = HighestResultTrial();
  if (!HaveFoundRange() || l == nullptr) return -1;
  return l->Input > h->Input ? -1 : 1;
}

bool TORUBinarySearch::ProportionalStepsAllowed() const {
  if (FTrials.size() < 10) return true;
  // From ten trials on, proportional steps need a recorded last miss under 1 (100%); otherwise the
  // fixed multiples take over.
  return FLastPercentageOut != -1 && FLastPercentageOut < 1;
}

double TORUBinarySearch::NextInputUpwards() const {
  const TORUSearchResults* h = HighestResultTrial();
  if (h == nullptr) return FStartMax;
  // For a target of 100 and a highest result of 80 at input 10, the step is 10 * 20 / 80 = 2.5
  // and, the direction being -1, the next input is 7.5.
  if (ProportionalStepsAllowed() && h->Result != 0)
    return h->Input + Direction() * std::fabs(h->Input * (FTargetValue - h->Result) / h->Result);
  return 2 * h->Input;
}

double TORUBinarySearch::NextInputDownwards() const {
  if (FTrials.size() < 2) return FStartMin;
  const TORUSearchResults* l = LowestResultTrial();
  if (l == nullptr) return FStartMin;
  // A lowest result of 0 gives no proportion to step by: take the tenfold step.
  if (ProportionalStepsAllowed() && l->Result != 0)
    return l->Input - Direction() * std::fabs(l->Input * (l->Result - FTargetValue) / l->Result);
  return 10 * l->Input;
}

// Needs HaveFoundRange to hold, which ensures a trial to work from on each side. For a target of
// 100 between 120 at input 8 and 90 at input 10, c is 10 / 30 and the next input 10 - 2 / 3, about
// 9.33.
double TORUBinarySearch::InterpolateInRange() const {
  const TORUSearchResults* a = NearestAbove();
  const TORUSearchResults* b = NearestBelow();
  if (a != nullptr && b != nullptr) {
    double d = a->Result - b->Result;
    double c = d != 0 ? (FTargetValue - b->Result) / d : (FTargetValue - b->Result) / 2;
    return b->Input + (a->Input - b->Input) * c;
  }
  // One side is held only by infinite results, which give nothing to
  // interpolate by: halve the gap between the finite trial and the nearest
  // infinite one on the other side (or between the two infinite sides).
  const bool infAbove = a == nullptr;
  const TORUSearchResults* finite = infAbove ? b : a;
  const TORUSearchResults* other = nullptr;
  for (const auto& t : FTrials) {
    if (std::isfinite(t.Result) || std::isnan(t.Result) || (t.Result > 0) != infAbove) continue;
    if (other == nullptr ||
        (finite != nullptr && std::fabs(t.Input - finite->Input) < std::fabs(other->Input - finite->Input)))
      other = &t;
  }
  if (finite == nullptr) {
    for (const auto& t : FTrials)
      if (std::isinf(t.Result) && t.Result < 0) return (t.Input + other->Input) / 2;
  }
  return (finite->Input + other->Input) / 2;
}

double TORUBinarySearch::NextInput() const {
  if (FTrials.empty()) return NextInputUpwards();
  if (FTrials.size() == 1) return NextInputDownwards();
  if (HaveFoundRange()) return InterpolateInRange();
  // No finite result yet: keep to the start values.
  if (HighestResultTrial() == nullptr) return FTrials.size() % 2 == 0 ? FStartMax : FStartMin;
  if (HighestValue() > FTargetValue) return NextInputDownwards();
  return NextInputUpwards();
}
