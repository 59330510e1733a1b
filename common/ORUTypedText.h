#pragma once

// What text typed into a typed edit box means for the box's kind, read
// strictly: text that is not a value of the kind gives no value, never 0 or
// a made-up date.

#include <optional>
#include <string>

#include "common/ORULib.h"
#include "platform/TDateTime.h"

// Amounts ("£12,500", "10k", "1.5m", "(1,234.5)", "7.5%", "18 Months"): the
// number with its K/M multiplier applied where the currency uses them.
// Empty text is 0.
std::optional<double> ReadTypedAmount(const std::string& AText, TDataType AKind,
                                      const std::string& ASuffix = {});

// Dates: day, month and year with or without separators ("1/4/25",
// "1 Apr 2025", "1.4.2025", "01042025", "010425"), "Perp"; a month box also
// takes month and year, a year box a year. Empty text is 0.
std::optional<TDateTime> ReadTypedDate(const std::string& AText, TDataType AKind);

// The short message for text a box of the kind cannot read.
std::string TypedTextRefusal(const std::string& AText, TDataType AKind);
