#pragma once
// The IRR of a holding sold at the end of each of a run of hold periods, as
// the IRR optimiser charts them: each row is one IRR run of the holding at
// that many months (the hold period a parameter of the run; the file's
// settings are never changed), from the purchase price and exit equivalent
// yield the holding had before the first run.

#include <functional>
#include <vector>

#include "platform/TDateTime.h"

class TORUHoldingObject;

struct TORUIRRAtHoldPeriod {
  int HoldPeriod = 0;  // months
  TDateTime SaleDate = 0;
  double IRRUngeared = 0, IRRGeared = 0;
  double PurchaseSimpleYield = 0, PurchaseEqYield = 0, PurchasePrice = 0;
  double SaleSimpleYield = 0, SaleEqYield = 0, SalePrice = 0;
};

struct TORUIRRHoldPeriods {
  std::vector<TORUIRRAtHoldPeriod> Rows;
  // A run gave no IRR (or raised); the rows before it stand.
  bool Failed = false;
};

// Runs the holding's IRR for AStart, AStart + AInterval, ... up to AEnd months.
// AAfterRow is called with each row, between runs, and ends the sweep when it
// returns false. The holding's IRR inputs are put back when the sweep ends,
// also when a run raises. Raises when AInterval is below 1 or the holding is
// not part of a valuation file.
TORUIRRHoldPeriods GetIRRForHoldPeriods(
    TORUHoldingObject& AObject, int AStart, int AEnd, int AInterval,
    const std::function<bool(const TORUIRRAtHoldPeriod&)>& AAfterRow = {});
