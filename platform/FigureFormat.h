#pragma once
// The one place that says how money, percentages and areas look on the
// screens, in the reports and in the exports, so a figure looks the same
// wherever it is shown. Negatives show in brackets and zero as " -" in
// every pattern here. The patterns are display formats (FormatFloat's
// three-section form); ExcelNumberFormat gives the workbook form of each.

#include <string>
#include <string_view>

namespace FigureFormat {

// Whole money: "1,235", "(1,235)", " -".
inline constexpr const char* Money = "###,###;(###,###); -";
// Money to the penny: "1,234.50".
inline constexpr const char* MoneyPence = "###,###,##0.00;(###,###,##0.00); -";
// Rent or value per unit of area: "12.50".
inline constexpr const char* MoneyPerArea = "###,###.00;(###,###.00); -";
// A figure already in per cent: 7.25 -> "7.25%".
inline constexpr const char* Percent = "0.00%;(0.00%); -";
// An area to a tenth: "1,234.5".
inline constexpr const char* Area = "###,###.0;(###,###.0); -";
// A yield already in per cent, as the summaries show it: 5.64 -> "5.640%".
inline constexpr const char* Yield = "0.000%;(0.000%); -";

// A display pattern as an Excel number format showing the same text: the
// digits, brackets and " -" carry over; "%" and other letters are quoted
// (the cell holds the figure as shown, already in per cent).
std::string ExcelNumberFormat(std::string_view APattern);

}  // namespace FigureFormat

std::string FormatMoney(double AValue);
std::string FormatPercent(double APercent);
std::string FormatArea(double AValue);
