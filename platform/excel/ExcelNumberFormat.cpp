/*
 * Turns display patterns for numbers, dates and money into spreadsheet number formats. A float
 * pattern is split into sections, each section is parsed into tokens and flags, and rendering
 * starts only when all sections are parsed, because the way a percent sign is written depends on
 * the whole pattern. Date patterns go through one recursive scan that appends straight to the
 * output. Both paths send literal text through the same quoting, so that a letter meant as text is
 * not read as a format code. No state is kept between calls.
 */
#include "platform/excel/ExcelNumberFormat.h"

#include <cctype>
#include <vector>

#include "platform/SysUtils.h"

namespace {

// Characters the spreadsheet shows as they are in a number format.
bool IsPlainLiteral(char c) {
  return c == ' ' || c == '-' || c == '+' || c == '(' || c == ')' || c == ':' || c == '$';
}

// Appends literal text: plain characters as they are, the rest in quotes.
void AppendLiteral(std::string& out, const std::string& text) {
  // Neighbouring characters that need quotes collect here and share one pair. This also keeps the
  // bytes of a multi-byte UTF-8 character together.
  std::string quoted;
  auto flush = [&] {
    if (!quoted.empty()) {
      out += '"';
      out += quoted;
      out += '"';
      quoted.clear();
    }
  };
  for (char c : text) {
    // A double quote cannot stand inside a quoted run, so the run is closed first and the quote is
    // escaped: 5"x becomes "5"\""x".
    if (c == '"') {
      flush();
      out += "\\\"";
    } else if (IsPlainLiteral(c)) {
      flush();
      out += c;
    } else {
      quoted += c;
    }
  }
  flush();
}

struct Token {
  enum Kind { Digit, Point, Exponent, Percent, Literal } kind;
  std::string text;
  // True only for digits before the point and the exponent; these alone decide where the thousands
  // comma goes.
  bool integerPart = false;
};

// One section of a float pattern. The grouping flag records only that a comma occurred; its
// position is dropped and RenderSection works out a new one.
struct Section {
  std::vector<Token> tokens;
  bool grouping = false;
  bool percent = false;
  bool hasDigits = false;
};

Section ParseSection(const std::string& s) {
  Section sec;
  bool afterPoint = false;
  bool afterExponent = false;
  auto literal = [&](const std::string& t) {
    // Adjacent literals merge into one token, so they are quoted as one run.
    if (!sec.tokens.empty() && sec.tokens.back().kind == Token::Literal)
      sec.tokens.back().text += t;
    else
      sec.tokens.push_back({Token::Literal, t});
  };
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '"' || c == '\'') {
      // An unclosed quote takes the rest of the section as literal text.
      const size_t end = s.find(c, i + 1);
      literal(s.substr(i + 1, (end == std::string::npos ? s.size() : end) - i - 1));
      i = end == std::string::npos ? s.size() : end;
    } else if (c == '\\' && i + 1 < s.size()) {
      literal(std::string(1, s[++i]));
    } else if (c == '0' || c == '#') {
      sec.hasDigits = true;
      sec.tokens.push_back({Token::Digit, std::string(1, c), !afterPoint && !afterExponent});
    } else if (c == '.') {
      // Only the first point before any exponent counts; later ones are dropped.
      if (afterPoint || afterExponent) continue;
      afterPoint = true;
      sec.tokens.push_back({Token::Point, "."});
    } else if (c == ',') {
      sec.grouping = true;
    } else if ((c == 'E' || c == 'e') && i + 1 < s.size() && (s[i + 1] == '+' || s[i + 1] == '-')) {
      afterExponent = true;
      sec.tokens.push_back({Token::Exponent, std::string("E") + s[i + 1]});
      ++i;
    } else if (c == '%') {
      sec.percent = true;
      sec.tokens.push_back({Token::Percent, "%"});
    } else {
      literal(std::string(1, c));
    }
  }
  return sec;
}

// Writes the tokens back as spreadsheet syntax. With percentMode the sign is a live format code
// that multiplies the shown figure by 100; without it the sign is quoted and is plain text.
std::string RenderSection(const Section& sec, bool percentMode) {
  int intDigits = 0;
  for (const Token& t : sec.tokens)
    if (t.kind == Token::Digit && t.integerPart) ++intDigits;
  // The spreadsheet groups thousands only for a comma between integer
  // placeholders (a trailing comma would scale by 1000): put one there.
  const int padding = sec.grouping && intDigits < 4 ? 4 - intDigits : 0;
  const int total = intDigits + padding;
  int seen = 0;
  auto placeholder = [&](const std::string& p, std::string& out) {
    out += p;
    ++seen;
    // The comma goes before the last three integer placeholders. For "#,0" there are 2
    // placeholders and 2 of padding, so total is 4 and the comma follows the first: "#,##0". For
    // "###,##0" total is 6 and it follows the third.
    if (sec.grouping && seen == total - 3) out += ',';
  };
  std::string out;
  bool padded = false;
  for (const Token& t : sec.tokens) {
    switch (t.kind) {
      case Token::Digit:
        if (t.integerPart) {
          // The padding goes in once, ahead of the first integer placeholder, so that it only
          // widens the number on the left.
          if (!padded) {
            for (int i = 0; i < padding; ++i) placeholder("#", out);
            padded = true;
          }
          placeholder(t.text, out);
        } else {
          out += t.text;
        }
        break;
      case Token::Point:
        // With no integer placeholder the padding still has to come before the point: ",.00" gives
        // "#,###.00".
        if (!padded && padding > 0) {
          for (int i = 0; i < padding; ++i) placeholder("#", out);
          padded = true;
        }
        out += '.';
        break;
      case Token::Exponent:
        out += t.text;
        break;
      case Token::Percent:
        if (percentMode)
          out += '%';
        else
          out += "\"%\"";
        break;
      case Token::Literal:
        AppendLiteral(out, t.text);
        break;
    }
  }
  if (!padded && padding > 0 && intDigits == 0 && sec.hasDigits)
    for (int i = 0; i < padding; ++i) placeholder("#", out);
  return out;
}

bool IsEmptySection(const std::string& s) { return s.empty(); }

}  // namespace

TExcelNumberFormat FloatFormatToExcel(const std::string& displayFormat) {
  TExcelNumberFormat result;
  if (displayFormat.empty()) return result;

  std::vector<std::string> raw = SplitFormatSections(displayFormat);
  // A fourth section of a spreadsheet format applies to text, so no more than three are passed on.
  if (raw.size() > 3) raw.resize(3);

  std::vector<Section> sections;
  for (const std::string& s : raw) sections.push_back(ParseSection(s));

  // A percent sign scales the cell only when every numeric section shows one.
  bool anyNumeric = false;
  bool allPercent = true;
  for (size_t i = 0; i < sections.size(); ++i) {
    // Sections that are empty or hold only literal text show no figure and have no say in the
    // percent decision.
    if (IsEmptySection(raw[i]) || !sections[i].hasDigits) continue;
    anyNumeric = true;
    if (!sections[i].percent) allPercent = false;
  }
  // The flag and the rendering must agree, since the caller divides the cell value by 100 when it
  // is set. "0%;0" has one section without the sign, so Percent stays false and the sign is
  // written as quoted text.
  result.Percent = anyNumeric && allPercent;

  const std::string pos = RenderSection(sections[0], result.Percent);
  std::string code = pos;
  if (sections.size() >= 2) {
    // An empty negative section shows the positive one with a minus sign;
    // an empty zero section shows the positive one.
    const std::string neg = IsEmptySection(raw[1]) ? "-" + pos : RenderSection(sections[1], result.Percent);
    if (sections.size() == 2) {
      // With an empty second section the single code is enough: the spreadsheet puts the minus
      // sign before negatives itself. With three sections it has to be written out, so "0.00;;"
      // gives "0.00;-0.00;0.00".
      if (!IsEmptySection(raw[1])) code = pos + ";" + neg;
    } else {
      const std::string zero = IsEmptySection(raw[2]) ? pos : RenderSection(sections[2], result.Percent);
      code = pos + ";" + neg + ";" + zero;
    }
  }
  result.FormatCode = code.empty() ? "General" : code;
  return result;
}

namespace {

// Separators outside this short list are escaped with a backslash, so that a comma, for instance,
// is shown and not read as a format code.
void AppendSeparator(std::string& out, char sep) {
  if (sep == '/' || sep == '-' || sep == ' ' || sep == ':' || sep == '.')
    out += sep;
  else {
    out += '\\';
    out += sep;
  }
}

// Scans the pattern by runs of the same letter, ignoring case. The depth is 0 for the caller's
// pattern and 1 for a pattern taken from the settings; only depth 0 expands "ddddd", "dddddd" and
// "c", so a settings pattern that contains them cannot recurse without end.
void ConvertDate(const std::string& f, const TFormatSettings& fs, std::string& out, int depth) {
  auto lower = [](char c) { return char(std::tolower(static_cast<unsigned char>(c))); };
  auto runOf = [&](size_t i) {
    size_t j = i;
    while (j < f.size() && lower(f[j]) == lower(f[i])) ++j;
    return j - i;
  };
  for (size_t i = 0; i < f.size();) {
    const char c = f[i];
    const char lc = lower(c);
    if (c == '"' || c == '\'') {
      const size_t end = f.find(c, i + 1);
      std::string lit = f.substr(i + 1, (end == std::string::npos ? f.size() : end) - i - 1);
      AppendLiteral(out, lit);
      i = end == std::string::npos ? f.size() : end + 1;
    } else if (f.compare(i, 5, "am/pm") == 0 || f.compare(i, 5, "AM/PM") == 0) {
      out += "AM/PM";
      i += 5;
    } else if (f.compare(i, 3, "a/p") == 0 || f.compare(i, 3, "A/P") == 0) {
      out += "A/P";
      i += 3;
    } else if (lc == 'a' && i + 4 <= f.size() && lower(f[i + 1]) == 'm' && lower(f[i + 2]) == 'p' &&
               lower(f[i + 3]) == 'm') {
      out += "AM/PM";
      i += 4;
    } else if (lc == 'd') {
      const size_t n = runOf(i);
      if (n == 5 && depth == 0)
        ConvertDate(fs.ShortDateFormat, fs, out, depth + 1);
      else if (n >= 6 && depth == 0)
        ConvertDate(fs.LongDateFormat, fs, out, depth + 1);
      else
        out += std::string(std::min<size_t>(n, 4), 'd');
      i += n;
    } else if (lc == 'm' || lc == 'h' || lc == 's') {
      const size_t n = runOf(i);
      const size_t maxRun = lc == 'm' ? 4 : 2;
      out += std::string(std::min(n, maxRun), lc);
      i += n;
    } else if (lc == 'y') {
      const size_t n = runOf(i);
      out += n <= 2 ? "yy" : "yyyy";
      i += n;
    } else if (lc == 'n') {
      const size_t n = runOf(i);
      // Minutes are "n" in display patterns but "m" in the spreadsheet, which tells them from
      // months by the hours or seconds next to them.
      out += n >= 2 ? "mm" : "m";
      i += n;
    } else if (lc == 'z') {
      const size_t n = runOf(i);
      out += n >= 3 ? ".000" : ".0";
      i += n;
    } else if (lc == 'c' && depth == 0) {
      ConvertDate(fs.ShortDateFormat + " " + fs.LongTimeFormat, fs, out, depth + 1);
      ++i;
    } else if (c == '/') {
      AppendSeparator(out, fs.DateSeparator);
      ++i;
    } else if (c == ':') {
      AppendSeparator(out, fs.TimeSeparator);
      ++i;
    } else {
      AppendLiteral(out, std::string(1, c));
      ++i;
    }
  }
}

}  // namespace

std::string DateFormatToExcel(const std::string& displayFormat, const TFormatSettings& fs) {
  std::string out;
  ConvertDate(displayFormat.empty() ? fs.ShortDateFormat : displayFormat, fs, out, 0);
  return out;
}

std::string CurrencyFormatToExcel(const TFormatSettings& fs) {
  std::string out;
  // The bytes C2 A3 are the pound sign in UTF-8, used when the settings name no symbol. It comes
  // out quoted, while "$" is written as it is.
  AppendLiteral(out, fs.CurrencyString.empty() ? std::string("\xC2\xA3") : fs.CurrencyString);
  return out + "###,##0.00";
}
