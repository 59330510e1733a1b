// Dates and times as text: FormatDateTime and the StrToDate family.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/Exceptions.h"
#include "platform/SysUtils.h"

namespace {

// The cast to unsigned char matters: std::toupper is undefined for negative values other than EOF,
// and bytes of UTF-8 text are negative where char is signed.
char Up(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

// Pads with zeros on the left and does not cut: Pad(7, 2) is "07", Pad(123, 2) stays "123".
// Expects v >= 0, since zeros would go in front of a minus sign.
std::string Pad(int v, int width) {
  std::string s = std::to_string(v);
  if (static_cast<int>(s.size()) < width) s.insert(0, static_cast<size_t>(width) - s.size(), '0');
  return s;
}

// Compares without case. Running past the end of fmt counts as no match, so callers may test at
// any index without checking the length first.
bool MatchAt(const std::string& fmt, size_t i, const char* word) {
  for (size_t k = 0; word[k]; ++k)
    if (i + k >= fmt.size() || Up(fmt[i + k]) != Up(word[k])) return false;
  return true;
}

// True when the format holds an am/pm specifier anywhere (outside quotes).
bool TwelveHour(const std::string& fmt) {
  // Holds the open quote character, or 0 outside quotes; the other kind of quote inside is plain
  // text.
  char quote = 0;
  for (size_t i = 0; i < fmt.size(); ++i) {
    const char c = fmt[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (MatchAt(fmt, i, "am/pm") || MatchAt(fmt, i, "a/p") || MatchAt(fmt, i, "ampm")) {
      return true;
    }
  }
  return false;
}

// Appends dt to out, one run of equal letters at a time (case ignored, so "Mm" is a run of two).
// The composite specifiers ddddd, dddddd, t, tt and c call it again with a format from fs and
// append to the same out.
void FormatInto(std::string& out, const std::string& fmt, TDateTime dt, const TFormatSettings& fs,
                int depth) {
  // The formats in fs can hold composite specifiers themselves, even ones that lead back to the
  // same format, such as "ddddd" inside ShortDateFormat. This limit ends the recursion: depths 0
  // to 2 write text, a deeper call adds nothing.
  if (depth > 2) return;
  int y, m, d, h, n, s, ms;
  DecodeDateTime(dt, y, m, d, h, n, s, ms);
  char lastToken = 0;  // last date/time letter, for m after h
  size_t i = 0;
  while (i < fmt.size()) {
    const char c = fmt[i];
    const char u = Up(c);
    size_t count = 1;
    while (i + count < fmt.size() && Up(fmt[i + count]) == u) ++count;
    if (c == '"' || c == '\'') {
      // An unclosed quote makes the rest of the format literal; i then passes fmt.size() and the
      // loop ends.
      size_t j = i + 1;
      while (j < fmt.size() && fmt[j] != c) out += fmt[j++];
      i = j + 1;
      continue;
    }
    // The three marker forms must be matched before the switch, or their 'm' would be read as a
    // month or minute. Here the text is copied from the format, so "AM/PM" gives "PM" where
    // "am/pm" gives "pm".
    if (MatchAt(fmt, i, "am/pm")) {
      const bool pm = h >= 12;
      std::string t = pm ? fmt.substr(i + 3, 2) : fmt.substr(i, 2);
      out += t;
      i += 5;
      continue;
    }
    if (MatchAt(fmt, i, "a/p")) {
      out += h >= 12 ? fmt[i + 2] : fmt[i];
      i += 3;
      continue;
    }
    // Unlike the two forms above, this one takes its text from the settings.
    if (MatchAt(fmt, i, "ampm")) {
      out += h >= 12 ? fs.TimePMString : fs.TimeAMString;
      i += 4;
      continue;
    }
    switch (u) {
      case 'Y':
        // One or two letters give the last two digits, three or more the year padded to four: 2005
        // becomes "05" or "2005".
        out += count <= 2 ? Pad(y % 100, 2) : Pad(y, 4);
        break;
      case 'M':
        // At 14:05 "hh:mm" gives "14:05". Three or more letters are a month name even straight
        // after an hour.
        if ((lastToken == 'H') && count <= 2) {
          out += count == 1 ? std::to_string(n) : Pad(n, 2);
        } else if (count == 1) {
          out += std::to_string(m);
        } else if (count == 2) {
          out += Pad(m, 2);
        } else if (count == 3) {
          out += fs.ShortMonthNames[static_cast<size_t>(m - 1)];
        } else {
          out += fs.LongMonthNames[static_cast<size_t>(m - 1)];
        }
        break;
      case 'D': {
        const size_t dow = static_cast<size_t>(DayOfWeek(dt) - 1);
        if (count == 1)
          out += std::to_string(d);
        else if (count == 2)
          out += Pad(d, 2);
        else if (count == 3)
          out += fs.ShortDayNames[dow];
        else if (count == 4)
          out += fs.LongDayNames[dow];
        else if (count == 5)
          FormatInto(out, fs.ShortDateFormat, dt, fs, depth + 1);
        else
          FormatInto(out, fs.LongDateFormat, dt, fs, depth + 1);
        break;
      }
      case 'H': {
        int hh = h;
        // The whole format is scanned because the marker may stand after the hour. Hours 0 and 12
        // show as 12, and 13 as 1. Just the format of this call counts: a marker inside an
        // expanded ShortTimeFormat does not change an h outside it.
        if (TwelveHour(fmt)) {
          hh = h % 12;
          if (hh == 0) hh = 12;
        }
        out += count == 1 ? std::to_string(hh) : Pad(hh, 2);
        break;
      }
      case 'N':
        out += count == 1 ? std::to_string(n) : Pad(n, 2);
        break;
      case 'S':
        out += count == 1 ? std::to_string(s) : Pad(s, 2);
        break;
      case 'Z':
        // 7 ms gives "7" for z, "07" for zz and "007" for zzz or longer.
        out += Pad(ms, std::min<int>(static_cast<int>(count), 3));
        break;
      case 'T':
        FormatInto(out, count == 1 ? fs.ShortTimeFormat : fs.LongTimeFormat, dt, fs, depth + 1);
        break;
      case 'C':
        FormatInto(out, fs.ShortDateFormat, dt, fs, depth + 1);
        // At exactly midnight the time is left out, so DateTimeToStr of a whole day shows just the
        // date.
        if (TimeOf(dt) != 0) {
          out += ' ';
          FormatInto(out, fs.LongTimeFormat, dt, fs, depth + 1);
        }
        break;
      case '/':
        // One separator for each '/' in the run; a '\0' in the settings means no separator is
        // written.
        for (size_t k = 0; k < count; ++k)
          if (fs.DateSeparator != '\0') out += fs.DateSeparator;
        break;
      case ':':
        for (size_t k = 0; k < count; ++k)
          if (fs.TimeSeparator != '\0') out += fs.TimeSeparator;
        break;
      default:
        out.append(fmt, i, count);
        break;
    }
    // Separators and literals must not reset lastToken: with ':' stored here, the mm in "hh:mm"
    // would print the month.
    if (u == 'Y' || u == 'M' || u == 'D' || u == 'H' || u == 'N' || u == 'S' || u == 'Z' || u == 'T' ||
        u == 'C')
      lastToken = u;
    i += count;
  }
}

// ---- parsing -----------------------------------------------------------------------

// The platform's date order: the first of d, m and y in the short date format.
enum class TDateOrder { DMY, MDY, YMD };

// Falls back to day first when the format has none of the three letters.
TDateOrder DateOrder(const TFormatSettings& fs) {
  for (char c : fs.ShortDateFormat) {
    switch (Up(c)) {
      case 'D':
        return TDateOrder::DMY;
      case 'M':
        return TDateOrder::MDY;
      case 'Y':
        return TDateOrder::YMD;
      default:
        break;
    }
  }
  return TDateOrder::DMY;
}

// Places a year of one or two digits in the hundred years that start at the current year minus the
// window. With the current year 2024 and a window of 50 the start is 1974: 80 becomes 1980, while
// 30 first becomes 1930 and then 2030. A year typed with more digits, such as "0030", is kept as
// it is.
int ExpandYear(int y, int digits, const TFormatSettings& fs) {
  if (digits > 2 || y > 99) return y;
  const int currentYear = YearOf(Now());
  const int window = fs.TwoDigitYearCenturyWindow;
  const int century = currentYear - window;
  y += (century / 100) * 100;
  if (window > 0 && y < century) y += 100;
  return y;
}

// Two or three numbers of at most four digits separated by the date
// separator, in the short date order; blanks may stand around them. Two
// numbers are day and month of the current year.
bool ParseDate(const std::string& text, TDateTime& out, const TFormatSettings& fs) {
  const std::string s = Trim(text);
  const char sep = fs.DateSeparator;
  auto skipBlanks = [&](size_t& i) {
    // With a blank as date separator, skipping blanks would swallow the separator itself.
    if (sep == ' ') return;
    while (i < s.size() && s[i] == ' ') ++i;
  };
  int n[3] = {0, 0, 0};
  int len[3] = {0, 0, 0};
  int count = 0;
  size_t i = 0;
  for (;;) {
    skipBlanks(i);
    int v = 0, digits = 0;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
      // The limit keeps v at 9999 or less, so it cannot overflow.
      if (++digits > 4) return false;
      v = v * 10 + (s[i] - '0');
      ++i;
    }
    if (digits == 0) return false;
    n[count] = v;
    len[count] = digits;
    ++count;
    skipBlanks(i);
    if (i == s.size()) break;
    // Refusing anything after the third number also keeps count inside n and len. After fewer
    // numbers a trailing separator, as in "1/2/", passes here and fails on the next round for lack
    // of digits.
    if (count == 3 || sep == '\0' || s[i] != sep) return false;
    ++i;
  }
  if (count < 2) return false;

  const TDateOrder order = DateOrder(fs);
  int y = 0, m = 0, d = 0;
  if (count == 3) {
    int yearDigits = 0;
    switch (order) {
      case TDateOrder::DMY:
        d = n[0];
        m = n[1];
        y = n[2];
        yearDigits = len[2];
        break;
      case TDateOrder::MDY:
        m = n[0];
        d = n[1];
        y = n[2];
        yearDigits = len[2];
        break;
      case TDateOrder::YMD:
        y = n[0];
        m = n[1];
        d = n[2];
        yearDigits = len[0];
        break;
    }
    y = ExpandYear(y, yearDigits, fs);
  } else {
    // Without a year, YMD reads like MDY: "3/4" is the 4th of March under both, and the 3rd of
    // April under DMY.
    y = YearOf(Now());
    if (order == TDateOrder::DMY) {
      d = n[0];
      m = n[1];
    } else {
      m = n[0];
      d = n[1];
    }
  }
  // Day and month are not range-checked above; the result of TryEncodeDate decides.
  return TryEncodeDate(y, m, d, out);
}

// Takes off an am/pm marker first, then reads one to four numbers without blanks between them.
// Parts not given stay 0, so "5" alone is five o'clock.
bool ParseTime(const std::string& text, TDateTime& out, const TFormatSettings& fs) {
  std::string s = Trim(text);
  int pm = -1;  // -1 none, 0 am, 1 pm
  auto stripMarker = [&](const std::string& marker, int value) {
    // The first marker found wins; later calls see pm set and leave the text alone. The end of the
    // text is tried before the start.
    if (marker.empty() || pm != -1) return;
    if (s.size() >= marker.size() && SameText(s.substr(s.size() - marker.size()), marker)) {
      s = Trim(s.substr(0, s.size() - marker.size()));
      pm = value;
    } else if (s.size() >= marker.size() && SameText(s.substr(0, marker.size()), marker)) {
      s = Trim(s.substr(marker.size()));
      pm = value;
    }
  };
  // The settings' own markers go first; the fixed AM and PM are then accepted under other settings
  // too.
  stripMarker(fs.TimeAMString, 0);
  stripMarker(fs.TimePMString, 1);
  stripMarker("AM", 0);
  stripMarker("PM", 1);

  int parts[4] = {0, 0, 0, 0};
  int count = 0;
  size_t i = 0;
  while (i < s.size()) {
    int digits = 0, v = 0;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
      // Digits after the ninth are not added, which keeps v within an int.
      if (digits < 9) v = v * 10 + (s[i] - '0');
      ++digits;
      ++i;
    }
    if (digits == 0 || count >= 4) return false;
    parts[count++] = v;
    if (i == s.size()) break;
    const char sep = s[i];
    if (count < 3 && (sep == fs.TimeSeparator || sep == ':'))
      ++i;
    else if (count == 3 && (sep == '.' || sep == fs.DecimalSeparator))
      ++i;
    else
      return false;
    // A separator must be followed by another number: "10:" is refused.
    if (i == s.size()) return false;
  }
  if (count == 0) return false;
  int h = parts[0];
  if (pm != -1) {
    // With a marker the hour must be 1 to 12: 12 am becomes 0, 12 pm stays 12 and 1 pm becomes 13.
    // Without one the hour goes to TryEncodeTime unchanged.
    if (h < 1 || h > 12) return false;
    if (pm == 0 && h == 12) h = 0;
    if (pm == 1 && h != 12) h += 12;
  }
  return TryEncodeTime(h, parts[1], parts[2], parts[3], out);
}

}  // namespace

std::string FormatDateTime(const std::string& fmt, TDateTime dt, const TFormatSettings& fs) {
  if (!InDateRange(dt)) throw EConvertError("Invalid argument to date encode");
  std::string out;
  FormatInto(out, fmt.empty() ? std::string("c") : fmt, dt, fs, 0);
  return out;
}

std::string DateToStr(TDateTime dt, const TFormatSettings& fs) {
  return FormatDateTime(fs.ShortDateFormat, dt, fs);
}
std::string TimeToStr(TDateTime dt, const TFormatSettings& fs) {
  return FormatDateTime(fs.LongTimeFormat, dt, fs);
}
std::string DateTimeToStr(TDateTime dt, const TFormatSettings& fs) { return FormatDateTime("c", dt, fs); }

bool TryStrToDate(const std::string& s, TDateTime& out, const TFormatSettings& fs) {
  return ParseDate(s, out, fs);
}

TDateTime StrToDate(const std::string& s, const TFormatSettings& fs) {
  TDateTime r;
  if (!ParseDate(s, r, fs)) throw EConvertError("'" + s + "' is not a valid date");
  return r;
}

TDateTime StrToDateDef(const std::string& s, TDateTime def, const TFormatSettings& fs) {
  TDateTime r;
  return ParseDate(s, r, fs) ? r : def;
}

bool TryStrToTime(const std::string& s, TDateTime& out, const TFormatSettings& fs) {
  return ParseTime(s, out, fs);
}

TDateTime StrToTime(const std::string& s, const TFormatSettings& fs) {
  TDateTime r;
  if (!ParseTime(s, r, fs)) throw EConvertError("'" + s + "' is not a valid time");
  return r;
}

// Tries the whole text as a date, then as date and time, then as a time alone. Works on locals, so
// out keeps its value on failure.
bool TryStrToDateTime(const std::string& s, TDateTime& out, const TFormatSettings& fs) {
  const std::string t = Trim(s);
  TDateTime date, time;
  if (ParseDate(t, date, fs)) {
    out = date;
    return true;
  }
  // A date, blanks, a time: try each blank as the cut, from the right.
  for (size_t cut = t.rfind(' '); cut != std::string::npos && cut > 0; cut = t.rfind(' ', cut - 1)) {
    // For "1/2/2024 10:30 PM" the cut before "PM" fails, as "1/2/2024 10:30" is no date; the next
    // cut leaves "10:30 PM" as the time.
    if (ParseDate(t.substr(0, cut), date, fs) && ParseTime(t.substr(cut + 1), time, fs)) {
      // Before day zero the time of day counts away from zero: day -2 at 06:00 is -2.25, not
      // -1.75.
      out = date < 0 ? date - time : date + time;
      return true;
    }
  }
  if (ParseTime(t, time, fs)) {
    out = time;
    return true;
  }
  return false;
}

TDateTime StrToDateTime(const std::string& s, const TFormatSettings& fs) {
  TDateTime r;
  if (!TryStrToDateTime(s, r, fs)) throw EConvertError("'" + s + "' is not a valid date and time");
  return r;
}

TDateTime StrToDateTimeDef(const std::string& s, TDateTime def, const TFormatSettings& fs) {
  TDateTime r;
  return TryStrToDateTime(s, r, fs) ? r : def;
}
