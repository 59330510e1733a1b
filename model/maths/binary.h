#pragma once
// Bracketing search behind the engine's solvers: proposes the next input
// from the trials reported so far (two start inputs, proportional steps
// outward until the target is bracketed, then linear interpolation). The
// caller owns the loop and decides when to stop.

#include <cstddef>
#include <vector>

#include "model/tree/ORUNodePool.h"

class TORUSearchResults {
 public:
  double Input = 0;
  double Result = 0;
};

class TORUBinarySearch {
 public:
  TORUBinarySearch() = default;

  double TargetValue() const { return FTargetValue; }
  void SetTargetValue(double v);
  double StartMin() const { return FStartMin; }
  void SetStartMin(double v) { FStartMin = v; }
  double StartMax() const { return FStartMax; }
  void SetStartMax(double v) { FStartMax = v; }

  // Records a trial; a percentage of -1 leaves the last miss as it was.
  void AddResults(double iInput, double iResult, double iPercentageOut);
  double NextInput() const;
  bool HaveFoundRange() const;
  // A NaN result counts neither above nor below the target; an infinite one
  // counts for the range but gives no value to step or interpolate by.
  // Highest and lowest finite result of all trials; -infinity and
  // +infinity when there are none.
  double HighestValue() const;
  double LowestValue() const;

 private:
  const TORUSearchResults* HighestResultTrial() const;
  const TORUSearchResults* LowestResultTrial() const;
  const TORUSearchResults* NearestAbove() const;
  const TORUSearchResults* NearestBelow() const;
  int Direction() const;
  bool ProportionalStepsAllowed() const;
  double NextInputUpwards() const;
  double NextInputDownwards() const;
  double InterpolateInRange() const;

  // Room for 64 trials, taken from the node pool with the first: the list of
  // a search of up to 64 trials, as most are, never moves.
  static constexpr std::size_t kTrialsRoom = 64;
  // Keeps the range and the nearest trials on each side up to date with a trial.
  void Track(size_t iTrial);

  std::vector<TORUSearchResults, TORUNodePoolAllocator<TORUSearchResults>> FTrials;
  // Whether a trial came above, or below, the target; the finite trial
  // nearest it from above and from below (the earliest of equals), or -1.
  bool FAbove = false, FBelow = false;
  int FNearestAbove = -1, FNearestBelow = -1;
  double FTargetValue = 0;
  double FStartMin = 0;
  double FStartMax = 0;
  double FLastPercentageOut = -1;
};
