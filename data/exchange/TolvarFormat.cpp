/*
 * Turns the text of an exchange file into sections of named values, and converts single values
 * between text and numbers, dates or ids. ParseTolvarSections drives the reading: it normalises
 * the text, cuts it into lines and sections, splits each body into values, then names the values
 * from the matching header section. Value readers come in two kinds: the StrTo functions turn
 * unreadable text into 0, while the Read functions give no value. Nothing is remembered between
 * calls.
 */
#include "data/exchange/TolvarFormat.h"

#include <charconv>
#include <cmath>
#include <unordered_map>

#include "platform/Exceptions.h"
#include "platform/SysUtils.h"

namespace {

// Value returns a reference, so the text for an absent column must outlive the call.
const std::string kEmpty;

bool IsSectionLine(const std::string& ALine) { return !ALine.empty() && ALine[0] == '['; }

// The suffix goes in before the last ']', so [LEASE] gives [LEASE_HEADER]; upper case matches the
// keys of firstByName in ParseTolvarSections.
std::string HeaderNameOf(const std::string& ASectionName) {
  std::string name = UpperCase(ASectionName);
  const auto close = name.rfind(']');
  if (close == std::string::npos) return name + "_HEADER]";
  return name.substr(0, close) + "_HEADER]" + name.substr(close + 1);
}

}  // namespace

// The first column of that name wins. The reference points into this section and holds only while
// its Values stay unchanged.
const std::string& TTolvarSection::Value(const std::string& AColumn) const {
  for (size_t i = 0; i < Names.size() && i < Values.size(); ++i)
    if (!Names[i].empty() && SameText(Names[i], AColumn)) return Values[i];
  return kEmpty;
}

bool TTolvarSection::HasColumnNames() const {
  for (const std::string& n : Names)
    if (!n.empty()) return true;
  return false;
}

// The patterns run in the listed order, each on the result of the one before. [NOTFOUND] must come
// ahead of "!", which could otherwise consume part of it; "A"!"B" becomes "A:B". The header
// renames let HeaderNameOf find the descriptions of [TENANT] and [AREAS]. No pattern holds a line
// feed, so line numbers counted afterwards still fit the file.
std::string NormaliseTolvarText(const std::string& AText) {
  std::string text = AText;
  const std::pair<const char*, const char*> replacements[] = {{"!\"[NOTFOUND]\"", "\"\""},
                                                              {"[MEMO]", "\""},
                                                              {"[ENDMEMO]", "\","},
                                                              {"\"!\"", ":"},
                                                              {"\r", ""},
                                                              {"[PROPINT_HEADER]", "[TENANT_HEADER]"},
                                                              {"[AREA_HEADER]", "[AREAS_HEADER]"}};
  // As StringReplace ignoring case, with the text upper-cased once for all
  // patterns, and again only after a replacement (case mapping keeps byte
  // lengths, so places in the folded text are places in the text).
  std::string folded = AnsiUpperCase(text);
  for (const auto& [from, to] : replacements) {
    const std::string needle = AnsiUpperCase(from);
    size_t at = folded.find(needle);
    if (at == std::string::npos) continue;
    std::string out;
    size_t pos = 0;
    for (; at != std::string::npos; at = folded.find(needle, pos)) {
      out.append(text, pos, at - pos);
      out += to;
      pos = at + needle.size();
    }
    out.append(text, pos, std::string::npos);
    text = std::move(out);
    folded = AnsiUpperCase(text);
  }
  return text;
}

// A run of commas and blanks is one gap, so ,, gives no value and an empty value must be written
// as "". For example, "a ""b""",,5 gives two values: a "b" and 5.
std::vector<std::string> SplitTolvarValues(const std::string& AText) {
  std::vector<std::string> values;
  size_t i = 0;
  const size_t n = AText.size();
  auto isGap = [](char c) { return c == ',' || c == ' ' || c == '\n' || c == '\r' || c == '\t'; };
  while (i < n) {
    while (i < n && isGap(AText[i])) ++i;
    if (i >= n) break;
    std::string value;
    if (AText[i] == '"') {
      ++i;
      bool closed = false;
      while (i < n) {
        if (AText[i] == '"') {
          if (i + 1 < n && AText[i + 1] == '"') {
            value += '"';
            i += 2;
            continue;
          }
          ++i;
          closed = true;
          break;
        }
        value += AText[i++];
      }
      if (!closed) throw Exception("the file is cut short: a quoted value is not closed");
      // Text glued to the closing quote belongs to the same value.
      while (i < n && !isGap(AText[i])) value += AText[i++];
    } else {
      while (i < n && !isGap(AText[i])) value += AText[i++];
    }
    values.push_back(std::move(value));
  }
  return values;
}

std::vector<TTolvarSection> ParseTolvarSections(const std::string& AText) {
  const std::string text = NormaliseTolvarText(AText);
  std::vector<TTolvarSection> sections;
  bool endOfHeader = false;
  size_t start = 0;
  int lineNumber = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    ++lineNumber;
    if (Trim(line).empty()) continue;
    if (sections.empty()) {
      if (!SameText(Trim(line), "[TVX FILE]")) throw Exception("this is not a Tolvar Brindex file");
      sections.push_back({Trim(line), lineNumber, {}, {}, {}});
    } else if (IsSectionLine(line)) {
      line = Trim(line);
      if (SameText(line, "[END_HEADER]")) endOfHeader = true;
      sections.push_back({line, lineNumber, {}, {}, {}});
    } else {
      sections.back().Lines.push_back(line);
    }
  }
  if (sections.empty()) throw Exception("this is not a Tolvar Brindex file");
  if (!endOfHeader) throw Exception("the file is cut short: its header does not end");

  std::unordered_map<std::string, size_t> firstByName;
  // emplace keeps the first section of a name, so a later duplicate header has no effect.
  for (size_t i = 0; i < sections.size(); ++i) firstByName.emplace(UpperCase(sections[i].Name), i);
  for (TTolvarSection& s : sections) {
    std::string body;
    for (const std::string& l : s.Lines) body += l + '\n';
    s.Values = SplitTolvarValues(body);
    s.Names.assign(s.Values.size(), std::string());
  }
  // Naming needs a second pass, because a description is itself a section whose Values must be
  // split first, wherever it stands. Sections without a description keep empty names.
  for (TTolvarSection& s : sections) {
    if (s.Values.empty()) continue;
    const auto found = firstByName.find(HeaderNameOf(s.Name));
    if (found == firstByName.end()) continue;
    const TTolvarSection& description = sections[found->second];
    for (size_t i = 0; i < s.Values.size() && i < description.Values.size(); ++i)
      s.Names[i] = description.Values[i];
  }
  return sections;
}

// The sign comes from the first character alone and other marks are dropped, so (1,250.50) gives
// -1250.5. Parsing stops at a second full stop: 1.2.3 gives 1.2.
double TolvarStrToFloat(const std::string& AText) {
  std::string text = Trim(AText);
  if (text.empty()) return 0;
  const bool negative = text[0] == '-' || text[0] == '(';
  std::string kept;
  for (char c : text)
    if ((c >= '0' && c <= '9') || c == '.') kept += c;
  if (kept.empty()) return 0;
  double v = 0;
  const auto [ptr, ec] = std::from_chars(kept.data(), kept.data() + kept.size(), v);
  if (ec != std::errc() || !std::isfinite(v)) return 0;
  (void)ptr;
  return negative ? -v : v;
}

int TolvarStrToInt(const std::string& AText) {
  const double v = std::nearbyint(TolvarStrToFloat(AText));
  // The bounds come before the cast, because converting a double outside the range of int is
  // undefined.
  if (v > 1e9) return 1000000000;
  if (v < -1e9) return -1000000000;
  return static_cast<int>(v);
}

TDateTime TolvarStrToDate(const std::string& AText) {
  const std::string text = Trim(AText);
  if (text.empty()) return 0;
  std::vector<std::string> parts(1);
  for (char c : text) {
    if (c == '/' || c == '-' || c == '.' || c == ' ') {
      if (!parts.back().empty()) parts.emplace_back();
    } else if (c >= '0' && c <= '9') {
      parts.back() += c;
    } else {
      return 0;
    }
  }
  if (parts.back().empty()) parts.pop_back();
  // A lone run of 5 to 7 digits is a day serial, so 36526 gives day 36526. Other lone runs, such
  // as 2005 or 01012005, fail the three-part test below and give 0.
  if (parts.size() == 1 && parts[0].size() > 4 && parts[0].size() < 8) {
    const int serial = TolvarStrToInt(parts[0]);
    return serial < 2958466 ? static_cast<TDateTime>(serial) : 0;
  }
  if (parts.size() != 3 || parts[2].size() > 4 || parts[0].size() > 2 || parts[1].size() > 2) return 0;
  int year = TolvarStrToInt(parts[2]);
  // Two-digit years turn at 50: 49 becomes 2049 and 50 becomes 1950.
  if (parts[2].size() <= 2) year += year < 50 ? 2000 : 1900;
  TDateTime date = 0;
  if (!TryEncodeDate(year, TolvarStrToInt(parts[1]), TolvarStrToInt(parts[0]), date)) return 0;
  return date;
}

// A stray character rejects the whole text, so 1,250 and (-5) give no value while (5) gives -5.
std::optional<double> TolvarReadNumber(const std::string& AText) {
  std::string text = Trim(AText);
  bool negative = false;
  if (text.size() > 2 && text.front() == '(' && text.back() == ')') {
    text = text.substr(1, text.size() - 2);
    negative = true;
  } else if (!text.empty() && text.front() == '-') {
    text.erase(0, 1);
    negative = true;
  }
  bool digit = false;
  int stops = 0;
  for (char c : text) {
    if (c >= '0' && c <= '9')
      digit = true;
    else if (c == '.')
      ++stops;
    else
      return std::nullopt;
  }
  if (!digit || stops > 1) return std::nullopt;
  double v = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || ptr != text.data() + text.size() || !std::isfinite(v) || v >= 1e15)
    return std::nullopt;
  return negative ? -v : v;
}

std::optional<TDateTime> TolvarReadDate(const std::string& AText) {
  const TDateTime date = TolvarStrToDate(AText);
  // TolvarStrToDate reports failure as 0, so a date that encodes to day 0 or earlier counts as
  // unreadable too.
  if (!(date > 0)) return std::nullopt;
  return date;
}

std::string TolvarExact(double AValue) {
  if (!std::isfinite(AValue)) AValue = 0;
  char buffer[400];
  const auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, AValue, std::chars_format::fixed);
  if (ec != std::errc()) return "0";
  std::string text(buffer, ptr);
  return text == "-0" ? "0" : text;
}

std::string TolvarFixed(double AValue, int ADecimals) {
  if (!std::isfinite(AValue)) AValue = 0;
  char buffer[64];
  const auto [ptr, ec] =
      std::to_chars(buffer, buffer + sizeof buffer, AValue, std::chars_format::fixed, ADecimals);
  if (ec != std::errc()) return "0";
  std::string text(buffer, ptr);
  // A value that rounds to zero loses its sign: -0.004 with 2 decimals gives 0.00.
  if (text.find_first_not_of("-0.") == std::string::npos)
    text = ADecimals > 0 ? "0." + std::string(ADecimals, '0') : "0";
  return text;
}

std::string TolvarDate(TDateTime ADate) {
  if (!(ADate >= 1) || ADate >= 2958466) return "";
  int y, m, d;
  DecodeDate(ADate, y, m, d);
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%02d/%02d/%04d", d, m, y);
  return buffer;
}

// The counterpart of the unquoting in SplitTolvarValues. An empty text becomes "", which still
// counts as a value there and so keeps the later ones in place.
std::string TolvarQuoted(const std::string& AValue) {
  std::string text = "\"";
  for (char c : AValue) {
    if (c == '"') text += '"';
    text += c;
  }
  return text + '"';
}

std::string ConvertORUToTolvarID(const std::string& AORUID, int AIndex) {
  std::string digits;
  for (char c : AORUID)
    if (c >= '0' && c <= '9') digits += c;
  double v = digits.empty() ? 0.0 : TolvarStrToFloat(digits);
  // 9876543210 less the offset is 4376543210, which is too large, so one division gives 437654321.
  // AIndex is added after dividing, so different indexes still give different ids.
  v -= 5500000000.0;
  while (std::fabs(v) > 2147483647.0) v /= 10;
  return TolvarFixed(std::round(v + AIndex), 0);
}

TTolvarTerm TolvarTermBetween(TDateTime AFrom, TDateTime ATo) {
  const double days = std::floor(ATo) - std::floor(AFrom);
  if (!std::isfinite(days) || days <= 0) return {};
  // 365 days give 392 / 30.4375 = 12.88, cut to 12 months, or 1 year 0 months; 369 days give
  // 13.01, or 1 year 1 month. Dates that are equal or reversed have already returned an empty
  // term.
  const double months = std::trunc((days + 27) / 30.4375);
  if (months > 1e6) return {};
  const int whole = static_cast<int>(months);
  return {whole / 12, whole % 12};
}
