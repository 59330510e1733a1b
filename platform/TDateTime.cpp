/*
 * Converts between calendar fields and TDateTime serials, then builds steps, period bounds, spans
 * and comparisons on those conversions. Encoding checks the fields, turns the date into a day
 * count from year 1 and subtracts DateDelta; decoding adds DateDelta back and splits the count
 * into year, month and day. Month and year steps decode, change the fields and encode again, while
 * shorter steps only add to the double. Bad fields make the Try forms return false and the plain
 * Encode forms throw, and a serial before year 1 decodes to zeros.
 */
#include "platform/TDateTime.h"

#include <cmath>
#include <cstdint>

#include "platform/Exceptions.h"

namespace {

// Days before each month, indexed by month minus 1; row 1 is for leap years and the last entry is
// the length of the year.
const int kDaysBefore[2][13] = {{0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365},
                                {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366}};

// Day number counted from 1 January 0001 (= 1).
int64_t DayNumber(int y, int m, int d) {
  // Full years give 365 days each plus their leap days. For 30 December 1899: 1898 * 365 + 474 -
  // 18 + 4 + 334 + 30 = 693594, which is DateDelta, so that date gets serial 0. The month must be
  // 1 to 12, as it indexes the table unchecked.
  const int64_t py = y - 1;
  return py * 365 + py / 4 - py / 100 + py / 400 + kDaysBefore[IsLeapYear(y) ? 1 : 0][m - 1] + d;
}

void FromDayNumber(int64_t n, int& y, int& m, int& d) {
  // n >= 1. Years counted from 1 March, so a leap day ends its year; eras
  // of 400 years (146097 days) from 1 March 0000, day 306 before day 1.
  const int64_t z = n + 305;
  const int64_t era = z / 146097;
  const int64_t doe = z - era * 146097;                                       // 0 .. 146096
  // Leap days are taken out before dividing by 365. The last term matters only on the final day of
  // an era: 146096 - 100 + 4 - 1 = 145999 gives year 399, where 146000 would give 400.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;  // 0 .. 399
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);                // 0 .. 365, from 1 March
  // March to July make 153 days, and the month lengths repeat from there. For n = 1, doy is 306,
  // mp is 1532 / 153 = 10, d is 1 and m is 1.
  const int64_t mp = (5 * doy + 2) / 153;                                     // 0 = March .. 11 = February
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0));
}

// Date part: the integer part toward zero.
int64_t DatePart(TDateTime dt) { return static_cast<int64_t>(std::trunc(dt)); }

// Time of day in whole milliseconds, rounded, 0 .. MSecsPerDay-1; a carry
// into the next day is returned through dayCarry.
int64_t TimeMs(TDateTime dt, int& dayCarry) {
  const double frac = std::fabs(dt - std::trunc(dt));
  dayCarry = 0;
  if (frac == 0) return 0;  // a whole day, as most dates are
  int64_t ms = static_cast<int64_t>(std::llround(frac * MSecsPerDay));
  // A fraction of 0.999999999 is 86399999.91 ms and rounds up to a full day, so it becomes 0 with
  // a carry; otherwise DecodeTime would give hour 24.
  if (ms >= static_cast<int64_t>(MSecsPerDay)) {
    ms -= static_cast<int64_t>(MSecsPerDay);
    dayCarry = 1;
  }
  return ms;
}

TDateTime Compose(int64_t day, double timeFrac) {
  // Below zero the time is taken away, so that truncation gives the day back: day -2 at 06:00 is
  // -2.25, not -1.75.
  return day >= 0 ? static_cast<double>(day) + timeFrac : static_cast<double>(day) - timeFrac;
}

double TimeFrac(TDateTime dt) { return std::fabs(dt - std::trunc(dt)); }

}  // namespace

bool IsLeapYear(int y) { return (y % 4 == 0) && (y % 100 != 0 || y % 400 == 0); }

int DaysInAMonth(int y, int m) {
  static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (m < 1 || m > 12) return 0;
  return (m == 2 && IsLeapYear(y)) ? 29 : days[m - 1];
}

int DaysInAYear(int y) { return IsLeapYear(y) ? 366 : 365; }

bool IsValidDate(int y, int m, int d) {
  return y >= 1 && y <= 9999 && m >= 1 && m <= 12 && d >= 1 && d <= DaysInAMonth(y, m);
}

bool TryEncodeDate(int y, int m, int d, TDateTime& out) {
  if (!IsValidDate(y, m, d)) return false;
  out = static_cast<double>(DayNumber(y, m, d) - DateDelta);
  return true;
}

TDateTime EncodeDate(int y, int m, int d) {
  TDateTime r = 0;
  if (!TryEncodeDate(y, m, d, r)) throw EConvertError("Invalid argument to date encode");
  return r;
}

bool TryEncodeTime(int h, int n, int s, int ms, TDateTime& out) {
  if (h < 0 || h > 23 || n < 0 || n > 59 || s < 0 || s > 59 || ms < 0 || ms > 999) return false;
  out = ((static_cast<double>(h) * 3600000.0) + n * 60000.0 + s * 1000.0 + ms) / MSecsPerDay;
  return true;
}

TDateTime EncodeTime(int h, int n, int s, int ms) {
  TDateTime r = 0;
  if (!TryEncodeTime(h, n, s, ms, r)) throw EConvertError("Invalid argument to time encode");
  return r;
}

TDateTime EncodeDateTime(int y, int m, int d, int h, int n, int s, int ms) {
  const TDateTime date = EncodeDate(y, m, d);
  return Compose(DatePart(date), EncodeTime(h, n, s, ms));
}

void DecodeDate(TDateTime dt, int& y, int& m, int& d) {
  // Written as a negated test because a comparison with NaN is false; it has to come before the
  // casts to int64_t, which are undefined for such values.
  if (!(std::fabs(dt) < 1e15)) {  // NaN, infinities and serials no date reaches
    y = m = d = 0;
    return;
  }
  int carry = 0;
  TimeMs(dt, carry);
  int64_t n = DatePart(dt) + (dt < 0 ? -carry : carry) + DateDelta;
  if (n <= 0) {
    y = m = d = 0;
    return;
  }
  FromDayNumber(n, y, m, d);
}

void DecodeTime(TDateTime dt, int& h, int& n, int& s, int& ms) {
  int carry = 0;
  int64_t t = TimeMs(dt, carry);
  h = static_cast<int>(t / 3600000);
  t %= 3600000;
  n = static_cast<int>(t / 60000);
  t %= 60000;
  s = static_cast<int>(t / 1000);
  ms = static_cast<int>(t % 1000);
}

void DecodeDateTime(TDateTime dt, int& y, int& m, int& d, int& h, int& n, int& s, int& ms) {
  DecodeDate(dt, y, m, d);
  DecodeTime(dt, h, n, s, ms);
}

int YearOf(TDateTime dt) {
  int y, m, d;
  DecodeDate(dt, y, m, d);
  return y;
}
int MonthOf(TDateTime dt) {
  int y, m, d;
  DecodeDate(dt, y, m, d);
  return m;
}
int DayOf(TDateTime dt) {
  int y, m, d;
  DecodeDate(dt, y, m, d);
  return d;
}
int HourOf(TDateTime dt) {
  int h, n, s, ms;
  DecodeTime(dt, h, n, s, ms);
  return h;
}
int MinuteOf(TDateTime dt) {
  int h, n, s, ms;
  DecodeTime(dt, h, n, s, ms);
  return n;
}
int SecondOf(TDateTime dt) {
  int h, n, s, ms;
  DecodeTime(dt, h, n, s, ms);
  return s;
}
int MilliSecondOf(TDateTime dt) {
  int h, n, s, ms;
  DecodeTime(dt, h, n, s, ms);
  return ms;
}

int DayOfTheYear(TDateTime dt) {
  int y, m, d;
  DecodeDate(dt, y, m, d);
  return kDaysBefore[IsLeapYear(y) ? 1 : 0][m - 1] + d;
}

namespace {

TDateTime AddMonths(TDateTime dt, int64_t months) {
  int y, m, d;
  DecodeDate(dt, y, m, d);
  // Months are counted in one number, so carrying across years is plain division. 31 January 2023
  // plus 1 is 24276 + 0 + 1 = 24277, which gives year 2023, remainder 1, so February, and the day
  // drops to 28.
  const int64_t total = static_cast<int64_t>(y) * 12 + (m - 1) + months;
  if (total < 12 || total >= 10000 * 12) throw EConvertError("Invalid argument to date encode");
  const int ny = static_cast<int>(total / 12);
  const int nm = static_cast<int>(total % 12) + 1;
  const int nd = d > DaysInAMonth(ny, nm) ? DaysInAMonth(ny, nm) : d;
  return Compose(DatePart(EncodeDate(ny, nm, nd)), TimeFrac(dt));
}

}  // namespace

TDateTime IncMonth(TDateTime dt, int months) { return AddMonths(dt, months); }
TDateTime IncYear(TDateTime dt, int years) { return AddMonths(dt, static_cast<int64_t>(years) * 12); }
TDateTime IncWeek(TDateTime dt, int weeks) { return dt + weeks * 7; }
TDateTime IncDay(TDateTime dt, int days) { return dt + days; }
// HoursPerDay is a double, so this is no integer division: 6 hours add 0.25.
TDateTime IncHour(TDateTime dt, int hours) { return dt + hours / HoursPerDay; }
TDateTime IncMinute(TDateTime dt, int minutes) { return dt + minutes / MinsPerDay; }
TDateTime IncSecond(TDateTime dt, int seconds) { return dt + seconds / SecsPerDay; }

int DayOfWeek(TDateTime dt) {
  // Serial 0 (30 Dec 1899) was a Saturday.
  int64_t n = (DatePart(dt) + DateDelta) % 7;  // 1 Jan 0001 (day 1) was a Monday
  if (n < 0) n += 7;
  return static_cast<int>(n) + 1;
}

int DayOfTheWeek(TDateTime dt) {
  const int d = DayOfWeek(dt) - 1;
  return d == 0 ? 7 : d;
}

TDateTime DateOf(TDateTime dt) { return std::trunc(dt); }
TDateTime TimeOf(TDateTime dt) { return TimeFrac(dt); }

TDateTime StartOfTheMonth(TDateTime dt) {
  int y, m, d;
  DecodeDate(dt, y, m, d);
  return EncodeDate(y, m, 1);
}

TDateTime EndOfTheMonth(TDateTime dt) {
  int y, m, d;
  DecodeDate(dt, y, m, d);
  return EncodeDateTime(y, m, DaysInAMonth(y, m), 23, 59, 59, 999);
}

TDateTime StartOfTheYear(TDateTime dt) { return EncodeDate(YearOf(dt), 1, 1); }
TDateTime EndOfTheYear(TDateTime dt) { return EncodeDateTime(YearOf(dt), 12, 31, 23, 59, 59, 999); }
TDateTime StartOfTheDay(TDateTime dt) { return std::trunc(dt); }
TDateTime EndOfTheDay(TDateTime dt) { return Compose(DatePart(dt), EncodeTime(23, 59, 59, 999)); }

double DaySpan(TDateTime a, TDateTime b) { return std::fabs(a - b); }

namespace {
// Half a millisecond of slack so that whole spans are not lost to rounding.
constexpr double kHalfMs = 0.5 / MSecsPerDay;
}  // namespace

int DaysBetween(TDateTime a, TDateTime b) { return static_cast<int>(std::trunc(DaySpan(a, b) + kHalfMs)); }
int WeeksBetween(TDateTime a, TDateTime b) { return DaysBetween(a, b) / 7; }
int MonthsBetween(TDateTime a, TDateTime b) {
  // A mean month is 30.4375 days, so 365 days count as 11 months (11.99 cut down), not 12.
  return static_cast<int>(std::trunc((DaySpan(a, b) + kHalfMs) / (365.25 / 12)));
}
int YearsBetween(TDateTime a, TDateTime b) {
  return static_cast<int>(std::trunc((DaySpan(a, b) + kHalfMs) / 365.25));
}

bool SameDate(TDateTime a, TDateTime b) { return std::trunc(a) == std::trunc(b); }

int CompareDate(TDateTime a, TDateTime b) {
  const double x = std::trunc(a), y = std::trunc(b);
  return x < y ? -1 : (x > y ? 1 : 0);
}

int CompareDateTime(TDateTime a, TDateTime b) {
  // Serials computed in different ways may not match bit for bit, so a gap under one millisecond
  // counts as equal.
  if (std::fabs(a - b) < 1.0 / MSecsPerDay) return 0;
  return a < b ? -1 : 1;
}
