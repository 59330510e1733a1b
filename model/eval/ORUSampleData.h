#pragma once
// Plausible names and addresses for demonstration data, drawn from the
// process-wide random source; and the short money form of tenancy names.

#include <string>

#include "platform/Currency.h"

std::string RandomBuildingName();
std::string RandomSurname();
std::string RandomTenantName();
std::string RandomInvestorName();
std::string RandomTownName();
std::string RandomStreetAddress();  // house number 1 to 98, street name and type

// In the locale's currency format: whole units below 1,000; thousands with
// one decimal and "K" below 1,000,000; millions with one decimal and "M".
std::string AbbreviateMoney(Currency amount);
