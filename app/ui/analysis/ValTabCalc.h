#pragma once
// The valuation tables: present value of one pound, years' purchase at single
// and dual rates (with and without tax), years' purchase of a reversion to
// perpetuity and the monthly mortgage repayment per pound, times an amount,
// with the result text the calculator shows (" Error!" or "Div Zero!" when the
// arithmetic fails).

#include <string>

enum class TValTabCalculation {
  PVOf1,
  YPSingleRate,
  YPDualRate,
  YPDualRateWithTax,
  YPRevToPerp,
  MortgageRepayments
};

struct TValTabInputs {
  std::string Years = "25", InterestRate = "10", SinkingFund, TaxRate, Amount = "1.00";
};

// Keeps the digits, the minus sign and the decimal separator of the text, in
// order, and reads the rest as a number; 0 when nothing readable is left.
double ValTabNumber(const std::string& AText);

std::string ValTabResult(TValTabCalculation ACalculation, const TValTabInputs& AInputs);

// The amount as rewritten on leaving its edit: 2 decimals, or "1.00" for 0.
std::string ValTabAmountText(const std::string& AText);
