/*
 * Formats figures for report pages and looks up, through the parent chain, the file an object
 * belongs to. The lookups build on each other: AreaUnit asks FirstPortfolioOf, which asks
 * ManagerOf.
 */
#include "reports/framework/ReportFigures.h"

#include "model/holdings/ORUPortfolio.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "platform/SysUtils.h"

namespace ReportFigures {

std::string Money(double AValue, int ADecimals) {
  return FloatToStrF(AValue, TFloatFormat::ffCurrency, 15, ADecimals);
}

// Takes a fraction, not a percentage: 0.05 with 1 decimal gives "5.0%", while 5 would give
// "500.0%".
std::string Percent(double AFraction, int ADecimals) { return Fixed(AFraction * 100, ADecimals) + "%"; }

std::string Fixed(double AValue, int ADecimals) {
  return FloatToStrF(AValue, TFloatFormat::ffFixed, 15, ADecimals);
}

std::string Date(TDateTime ADate) { return FormatDateTime("dd-mmm-yyyy", ADate); }

std::string WholeNumber(double AValue) { return FloatToStrF(AValue, TFloatFormat::ffNumber, 15, 0); }

TORUPortfolioManager* ManagerOf(const TORUObject* AObject) {
  // The search starts at the object itself, so a manager passed in is its own answer.
  for (const TORUObject* at = AObject; at; at = at->Parent())
    if (auto* manager = dynamic_cast<const TORUPortfolioManager*>(at))
      return const_cast<TORUPortfolioManager*>(manager);
  return nullptr;
}

TORUPortfolio* FirstPortfolioOf(const TORUObject* AObject) {
  TORUPortfolioManager* manager = ManagerOf(AObject);
  return manager ? manager->GetPortfolio(0) : nullptr;
}

std::string AreaUnit(const TORUObject* AObject) {
  const TORUPortfolio* portfolio = FirstPortfolioOf(AObject);
  // Without a portfolio the unit is "sq ft".
  return portfolio && portfolio->DimensionsAreMetric ? "sq m" : "sq ft";
}

}  // namespace ReportFigures
