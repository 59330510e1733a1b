/*
 * Proposes the next input to try when searching for the input whose result meets a target value.
 * AddResults records each trial, and NextInput reads all of them to choose a step. The two start
 * values are tried first; after that it interpolates once results lie on both sides of the target,
 * and until then steps outwards from the highest or lowest result.
 */
#include "model/eval/binary.h"

#include <cmath>
#include <limits>

void TORUBinarySearch::AddResults(double iInput, double iResult, double iPercentageOut) {
  // An iPercentageOut of -1 means none was given, so the last known figure stays; otherwise only
  // its size is kept, not its sign.
  FTrials.push_back(TORUSearchResults{iInput, iResult});
  if (iPercentageOut != -1) FLastPercentageOut = std::fabs(iPercentageOut);
}

// Both comparisons are strict, so a result equal to the target, or NaN, counts for neither side.
bool TORUBinarySearch::HaveFoundRange() const {
  bool above = false;
  bool below = false;
  for (const auto& t : FTrials) {
    if (t.Result > FTargetValue) above = true;
    if (t.Result < FTargetValue) below = true;
  }
  return above && below;
}

// NaN results fail the comparison and are passed over; with no usable trial this returns minus
// infinity.
double TORUBinarySearch::HighestValue() const {
  double v = -std::numeric_limits<double>::infinity();
  for (const auto& t : FTrials)
    if (t.Result > v) v = t.Result;
  return v;
}

double TORUBinarySearch::LowestValue() const {
  double v = std::numeric_limits<double>::infinity();
  for (const auto& t : FTrials)
    if (t.Result < v) v = t.Result;
  return v;
}

// Only called with at least one trial. Ties go to the earliest trial; a
// search whose results are all NaN falls back to the first trial.
const TORUSearchResults& TORUBinarySearch::HighestResultTrial() const {
  double h = HighestValue();
  for (const auto& t : FTrials)
    if (t.Result == h) return t;
  return FTrials.front();
}

const TORUSearchResults& TORUBinarySearch::LowestResultTrial() const {
  double l = LowestValue();
  for (const auto& t : FTrials)
    if (t.Result == l) return t;
  return FTrials.front();
}

// The smallest result above the target, the earliest on a tie. With none above, the first trial
// stands in, so at least one trial must exist.
const TORUSearchResults& TORUBinarySearch::NearestAbove() const {
  const TORUSearchResults* best = nullptr;
  for (const auto& t : FTrials)
    if (t.Result > FTargetValue && (best == nullptr || t.Result < best->Result)) best = &t;
  return best != nullptr ? *best : FTrials.front();
}

const TORUSearchResults& TORUBinarySearch::NearestBelow() const {
  const TORUSearchResults* best = nullptr;
  for (const auto& t : FTrials)
    if (t.Result < FTargetValue && (best == nullptr || t.Result > best->Result)) best = &t;
  return best != nullptr ? *best : FTrials.front();
}

// Without a range this is -1, which is the value both stepping methods get when NextInput calls
// them.
int TORUBinarySearch::Direction() const {
  if (!HaveFoundRange()) return -1;
  return LowestResultTrial().Input > HighestResultTrial().Input ? -1 : 1;
}

// The first nine trials may always step in proportion; from the tenth on, only a last percentage
// below 1 allows it.
bool TORUBinarySearch::ProportionalStepsAllowed() const {
  if (FTrials.size() < 10) return true;
  return FLastPercentageOut != -1 && FLastPercentageOut < 1;
}

double TORUBinarySearch::NextInputUpwards() const {
  if (FTrials.empty()) return FStartMax;
  const TORUSearchResults& h = HighestResultTrial();
  // With target 100, input 10 and result 80, the step is 10 * 20 / 80 = 2.5, giving 7.5 for
  // direction -1. A zero result would divide by zero, so it doubles the input instead.
  if (ProportionalStepsAllowed() && h.Result != 0)
    return h.Input + Direction() * std::fabs(h.Input * (FTargetValue - h.Result) / h.Result);
  return 2 * h.Input;
}

double TORUBinarySearch::NextInputDownwards() const {
  if (FTrials.size() < 2) return FStartMin;
  const TORUSearchResults& l = LowestResultTrial();
  // A lowest result of 0 gives no proportion to step by: take the tenfold step.
  if (ProportionalStepsAllowed() && l.Result != 0)
    return l.Input - Direction() * std::fabs(l.Input * (l.Result - FTargetValue) / l.Result);
  return 10 * l.Input;
}

// Linear interpolation: for target 100, trials 10 -> 80 and 20 -> 120 give c = 20 / 40 = 0.5 and
// input 15. Once a range is found d is above 0.
double TORUBinarySearch::InterpolateInRange() const {
  const TORUSearchResults& a = NearestAbove();
  const TORUSearchResults& b = NearestBelow();
  double d = a.Result - b.Result;
  double c = d != 0 ? (FTargetValue - b.Result) / d : (FTargetValue - b.Result) / 2;
  return b.Input + (a.Input - b.Input) * c;
}

// The order matters: the size checks guarantee trials for the later calls, and past the range
// check a highest value above the target means that no result lies below it.
double TORUBinarySearch::NextInput() const {
  if (FTrials.empty()) return NextInputUpwards();
  if (FTrials.size() == 1) return NextInputDownwards();
  if (HaveFoundRange()) return InterpolateInRange();
  if (HighestValue() > FTargetValue) return NextInputDownwards();
  return NextInputUpwards();
}
