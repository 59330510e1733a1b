#pragma once
// Level-annuity routines of the loans: the payment of each period and its
// interest and capital parts, payments at the end of each period. Signs
// follow the usual financial convention: a positive present value (money
// received) gives negative payments. Every routine answers 0 rather than a
// non-finite figure (no payments, a period outside 1..n, an overflow).

// The level payment per period at periodic rate iRate over iPeriods payments
// that turns present value iPV into future value iFV.
double AnnuityPayment(double iRate, int iPeriods, double iPV, double iFV);
// The interest part of payment iPeriod (1-based) of that annuity.
double AnnuityInterestPart(double iRate, int iPeriod, int iPeriods, double iPV, double iFV);
// The capital part of payment iPeriod: the payment less its interest part.
double AnnuityCapitalPart(double iRate, int iPeriod, int iPeriods, double iPV, double iFV);
