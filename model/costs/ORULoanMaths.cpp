/*
 * Works out a level loan payment and splits it into interest on the balance before that payment
 * and capital as the rest, a positive iPV giving negative results.
 */
#include "model/costs/ORULoanMaths.h"

#include <cmath>

namespace {
double FiniteOrZero(double v) { return std::isfinite(v) ? v : 0.0; }

// The value after iPeriods payments of iPayment, starting from iPV.
double FutureValue(double iRate, int iPeriods, double iPayment, double iPV) {
  if (iRate == 0) return -(iPV + iPayment * iPeriods);
  const double growth = std::pow(1 + iRate, iPeriods);
  return -(iPV * growth + iPayment * (growth - 1) / iRate);
}
}  // namespace

double AnnuityPayment(double iRate, int iPeriods, double iPV, double iFV) {
  if (iPeriods <= 0 || !std::isfinite(iRate) || iRate <= -1) return 0;
  if (iRate == 0) return FiniteOrZero(-(iPV + iFV) / iPeriods);
  const double growth = std::pow(1 + iRate, iPeriods);
  // A rate such as 1e-17 vanishes when added to 1, and dividing by growth - 1 would then divide by
  // zero.
  if (growth == 1) return FiniteOrZero(-(iPV + iFV) / iPeriods);
  return FiniteOrZero(-(iPV * growth + iFV) * iRate / (growth - 1));
}

double AnnuityInterestPart(double iRate, int iPeriod, int iPeriods, double iPV, double iFV) {
  if (iPeriod < 1 || iPeriod > iPeriods) return 0;
  const double payment = AnnuityPayment(iRate, iPeriods, iPV, iFV);
  // For 1000 at 0.1 over one period the payment is -1100 and the interest -100, leaving -1000 as
  // capital.
  return FiniteOrZero(FutureValue(iRate, iPeriod - 1, payment, iPV) * iRate);
}

double AnnuityCapitalPart(double iRate, int iPeriod, int iPeriods, double iPV, double iFV) {
  if (iPeriod < 1 || iPeriod > iPeriods) return 0;
  return FiniteOrZero(AnnuityPayment(iRate, iPeriods, iPV, iFV) -
                      AnnuityInterestPart(iRate, iPeriod, iPeriods, iPV, iFV));
}
