#pragma once
// How report modules write figures into their pages: money as currency,
// rates times 100 with a fixed number of decimals and "%", dates
// "dd-mmm-yyyy"; and what they read of the file the reported object lives in.

#include <string>

#include "platform/TDateTime.h"

class TORUObject;
class TORUPortfolio;
class TORUPortfolioManager;

namespace ReportFigures {

std::string Money(double AValue, int ADecimals = 0);   // "£1,235"
std::string Percent(double AFraction, int ADecimals);  // 0.0725, 3 -> "7.250%"
std::string Fixed(double AValue, int ADecimals);       // no grouping
std::string Date(TDateTime ADate);                     // "25-Mar-2025"
std::string WholeNumber(double AValue);                // "12,345"

// The file's root above the object (null when it has none).
TORUPortfolioManager* ManagerOf(const TORUObject* AObject);
// The first portfolio of the object's file (null when none).
TORUPortfolio* FirstPortfolioOf(const TORUObject* AObject);
// "sq m" when the first portfolio's dimensions are metric, else "sq ft".
std::string AreaUnit(const TORUObject* AObject);

}  // namespace ReportFigures
