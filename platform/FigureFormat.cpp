/*
 * Renders figures through FormatFloat with the shared patterns, and rewrites such a pattern for
 * Excel by passing format characters through and gathering everything else into quoted literals.
 */
#include "platform/FigureFormat.h"

#include "platform/SysUtils.h"

std::string FormatMoney(double AValue) { return FormatFloat(FigureFormat::Money, AValue); }

std::string FormatPercent(double APercent) { return FormatFloat(FigureFormat::Percent, APercent); }

std::string FormatArea(double AValue) { return FormatFloat(FigureFormat::Area, AValue); }

std::string FigureFormat::ExcelNumberFormat(std::string_view APattern) {
  std::string excel, literal;
  auto flush = [&] {
    if (!literal.empty()) excel += "\"" + literal + "\"";
    literal.clear();
  };
  for (size_t i = 0; i < APattern.size(); ++i) {
    const char c = APattern[i];
    if (c == '"' || c == '\'') {
      // A quote that is never closed takes the rest of the pattern as literal text.
      const size_t end = APattern.find(c, i + 1);
      literal += APattern.substr(i + 1, (end == std::string_view::npos ? APattern.size() : end) - i - 1);
      i = end == std::string_view::npos ? APattern.size() : end;
    } else if (std::string_view("0#,.;-() ").find(c) != std::string_view::npos ||
               ((c == 'E' || c == 'e') && i + 1 < APattern.size() &&
                (APattern[i + 1] == '+' || APattern[i + 1] == '-'))) {
      flush();
      excel += c;
      if (c == 'E' || c == 'e') excel += APattern[++i];
    } else {
      // "%" lands here, so 0.00% becomes 0.00"%"; left bare, Excel would show the figure
      // multiplied by 100.
      literal += c;
    }
  }
  flush();
  return excel;
}
