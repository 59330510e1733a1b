/*
 * Turns the calculator's input texts into a valuation factor times an amount, and that into
 * display text. ValTabNumber reads each input, the chosen formula fills an optional factor, and a
 * missing or non-finite result becomes the error text.
 */
#include "app/ui/analysis/ValTabCalc.h"

#include <charconv>
#include <cmath>
#include <optional>

#include "platform/FormatSettings.h"
#include "platform/SysUtils.h"

namespace {

// exp(y ln x), as the tables compute powers; nullopt where the logarithm fails.
std::optional<double> Power(double ABase, double AExponent) {
  if (ABase <= 0) return std::nullopt;
  return std::exp(AExponent * std::log(ABase));
}

std::string ResultText(double AValue) {
  // Larger results get fewer decimals: 9.077 shows four, 1234.5 two and 12000 none.
  const int digits = std::fabs(AValue) < 100 ? 4 : (std::fabs(AValue) < 10000 ? 2 : 0);
  return FloatToStrF(AValue, TFloatFormat::ffNumber, 12, digits);
}

}  // namespace

double ValTabNumber(const std::string& AText) {
  const char separator = FormatSettings().DecimalSeparator;
  std::string kept;
  for (char c : AText) {
    if ((c >= '0' && c <= '9') || c == '-')
      kept += c;
    else if (c == separator)
      kept += '.';
  }
  double value = 0;
  const auto [end, error] = std::from_chars(kept.data(), kept.data() + kept.size(), value);
  // The whole kept text must parse: "1,234.5%" gives 1234.5 with a point as separator, but "12-3"
  // stops at the minus and gives 0.
  if (error != std::errc() || end != kept.data() + kept.size()) return 0;
  return value;
}

std::string ValTabResult(TValTabCalculation ACalculation, const TValTabInputs& AInputs) {
  const double n = ValTabNumber(AInputs.Years);
  const double rate = ValTabNumber(AInputs.InterestRate);
  const double i = rate / 100, s = ValTabNumber(AInputs.SinkingFund) / 100,
               t = ValTabNumber(AInputs.TaxRate) / 100;
  const double amount = ValTabNumber(AInputs.Amount);
  using enum TValTabCalculation;
  // With no sinking fund the power is 1 and the formulas would divide by zero, so this gets its
  // own message.
  if ((ACalculation == YPDualRate || ACalculation == YPDualRateWithTax) && s == 0) return "Div Zero!";
  std::optional<double> factor;
  switch (ACalculation) {
    case PVOf1:
      if (auto p = Power(1 + i, n)) factor = 1 / *p;
      break;
    case YPSingleRate:
      // For 25 years at 10% the power is 10.8347, so the factor is 1 / (0.1 + 0.1 / 9.8347), about
      // 9.077.
      if (auto p = Power(1 + i, n)) factor = 1 / (i + i / (*p - 1));
      break;
    case YPDualRate:
      if (auto p = Power(1 + s, n)) factor = 1 / (i + s / (*p - 1));
      break;
    case YPDualRateWithTax:
      if (auto p = Power(1 + s, n)) factor = 1 / (i + (s / (*p - 1)) * 1 / (1 - t));
      break;
    case YPRevToPerp:
      if (auto p = Power(1 + i, n)) factor = (1 / *p) * (100 / rate);
      break;
    case MortgageRepayments: {
      // Yearly percent to monthly fraction: 12 becomes 0.01, compounded over 12 * n months.
      const double j = rate / 1200;
      if (auto p = Power(1 + j, 12 * n)) factor = j + j / (*p - 1);
      break;
    }
  }
  // Also catches a zero interest rate, where the divisions give infinity or NaN.
  if (!factor || !std::isfinite(*factor) || !std::isfinite(*factor * amount)) return " Error!";
  return ResultText(*factor * amount);
}

std::string ValTabAmountText(const std::string& AText) {
  const double amount = ValTabNumber(AText);
  return amount == 0 ? "1.00" : FloatToStrF(amount, TFloatFormat::ffNumber, 12, 2);
}
