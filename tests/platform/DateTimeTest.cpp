// TDateTime arithmetic, FormatDateTime and the StrToDate family.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/Clock.h"
#include "platform/Exceptions.h"
#include "platform/SysUtils.h"
#include "platform/TDateTime.h"

namespace {

// Checks the date and time routines from the ground up: serials to and from calendar parts,
// calendar steps, then text out and text in. A serial is a double that counts days from 30
// December 1899, with the time of day in its fraction. The first tests pin EncodeDate and
// DecodeDate to literal serials; later ones build expected values with EncodeDate and
// EncodeDateTime. Parsing takes a missing year or century from the current date, so that test
// fixes the clock first.
TEST(TDateTime, EncodeDecodeRoundTrip) {
  const struct {
    int y, m, d;
    double serial;
  } cases[] = {
      {1899, 12, 30, 0},   {1900, 1, 1, 2},    {1899, 12, 29, -1},      {2024, 2, 29, 45351},
      {2000, 3, 1, 36586}, {1, 1, 1, -693593}, {9999, 12, 31, 2958465},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EncodeDate(c.y, c.m, c.d), c.serial) << c.y << "-" << c.m << "-" << c.d;
    int y, m, d;
    DecodeDate(c.serial, y, m, d);
    EXPECT_EQ(y * 10000 + m * 100 + d, c.y * 10000 + c.m * 100 + c.d) << c.serial;
  }
  TDateTime out;
  EXPECT_FALSE(TryEncodeDate(2023, 2, 29, out));
  EXPECT_FALSE(TryEncodeDate(2024, 13, 1, out));
  EXPECT_THROW(EncodeDate(1900, 2, 29), EConvertError);
  EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
}

// Every day from 1 January 0001 to 31 December 9999 decodes to the day after
// the one before it and encodes back to its serial; far beyond, 400 years
// (146,097 days) on give the same day and month while the year fits an int.
TEST(TDateTime, DecodeWalksEveryDayOfTheCalendar) {
  // Stands for the day before the first one, 31 December of year 0, so that 1 January 0001 passes
  // the year-change case below.
  int py = 0, pm = 12, pd = 31;
  int bad = 0;
  // Whole serials are exact in a double, so the step does not drift over some 3.65 million days.
  // Five failures end the walk.
  for (TDateTime serial = EncodeDate(1, 1, 1); serial <= EncodeDate(9999, 12, 31) && bad < 5; ++serial) {
    int y, m, d;
    // The fraction must share the sign of the serial: -1 with a quarter day is -1.25, while -1 +
    // 0.25 = -0.75 has date part 0, the next day.
    DecodeDate(serial + (serial < 0 ? -0.25 : 0.25), y, m, d);  // with a time of day
    // The first case alone would let 32 January follow 31 January; encoding the parts back is what
    // catches that.
    const bool next = (y == py && m == pm && d == pd + 1) ||
                      (y == py && m == pm + 1 && d == 1 && pd == DaysInAMonth(py, pm)) ||
                      (y == py + 1 && m == 1 && d == 1 && pm == 12 && pd == 31);
    TDateTime back = 0;
    if (!next || !TryEncodeDate(y, m, d, back) || back != serial) {
      ADD_FAILURE() << serial << " decodes to " << y << "-" << m << "-" << d << " after " << py << "-" << pm
                    << "-" << pd;
      ++bad;
    }
    py = y, pm = m, pd = d;
  }
  // The largest serial falls near the year 1,917,000,000, which stays below the int limit of
  // 2147483647 with 400 years added.
  for (TDateTime serial : {3.0e6, 1.0e9 + 0.5, 4.0e11, 7.0e11}) {
    int y, m, d, y2, m2, d2;
    DecodeDate(serial, y, m, d);
    DecodeDate(serial + 146097, y2, m2, d2);
    EXPECT_EQ(y2 - y, 400) << serial;
    EXPECT_EQ(m2 * 100 + d2, m * 100 + d) << serial;
  }
}

TEST(TDateTime, TimeOfDay) {
  const TDateTime t = EncodeDateTime(2024, 11, 15, 13, 5, 9, 7);
  int h, n, s, ms;
  DecodeTime(t, h, n, s, ms);
  EXPECT_EQ(h * 10000000 + n * 100000 + s * 1000 + ms, 13 * 10000000 + 5 * 100000 + 9 * 1000 + 7);
  // Negative serials: date part toward zero, time from the absolute fraction.
  int y, m, d;
  DecodeDate(-1.25, y, m, d);
  DecodeTime(-1.25, h, n, s, ms);
  EXPECT_EQ(y * 10000 + m * 100 + d, 18991229);
  EXPECT_EQ(h, 6);
  // On a negative date the time is subtracted: -1 and 6 hours give -1 - 0.25.
  EXPECT_DOUBLE_EQ(EncodeDateTime(1899, 12, 29, 6, 0, 0, 0), -1.25);
  // A time a hair before midnight rounds to the next day, not to 24:00.
  DecodeDateTime(EncodeDate(2024, 1, 1) - 1e-10, y, m, d, h, n, s, ms);
  // 1e-10 of a day is under 9 microseconds, so rounding to milliseconds reaches midnight and has
  // to carry into the date.
  EXPECT_EQ(y * 10000 + m * 100 + d, 20240101);
  EXPECT_EQ(h + n + s + ms, 0);
}

TEST(TDateTime, CalendarArithmetic) {
  const TDateTime noon = 0.5;
  // The time of day is kept and the day is cut to the length of the target month, so 31 January
  // becomes 29 February in a leap year.
  EXPECT_EQ(IncMonth(EncodeDate(2024, 1, 31) + noon), EncodeDate(2024, 2, 29) + noon);
  EXPECT_EQ(IncMonth(EncodeDate(2023, 3, 31), -1), EncodeDate(2023, 2, 28));
  EXPECT_EQ(IncMonth(EncodeDate(2024, 11, 15), 14), EncodeDate(2026, 1, 15));
  EXPECT_EQ(IncMonth(EncodeDate(2024, 1, 15), -13), EncodeDate(2022, 12, 15));
  EXPECT_EQ(IncYear(EncodeDate(2024, 2, 29)), EncodeDate(2025, 2, 28));
  // The int extremes would overflow a plain int month sum. 120000 months pass the year 9999, and
  // -24289 lands 13 months before January 0001, as January 2024 is 24276 months after it.
  for (int months : {2147483647, -2147483647 - 1, 120000, -24289})
    EXPECT_THROW(IncMonth(EncodeDate(2024, 1, 15), months), EConvertError) << months;
  EXPECT_THROW(IncYear(EncodeDate(2024, 1, 15), 2147483647), EConvertError);
  EXPECT_EQ(DayOfWeek(EncodeDate(2024, 11, 15)), 6);  // a Friday
  EXPECT_EQ(DayOfWeek(0), 7);                         // 30 Dec 1899, a Saturday
  EXPECT_EQ(DayOfWeek(EncodeDate(1800, 1, 5)), 1);    // a Sunday
  EXPECT_EQ(DayOfTheWeek(EncodeDate(2024, 11, 17)), 7);
  EXPECT_EQ(DaysInAMonth(1900, 2), 28);
  EXPECT_EQ(DaysInAMonth(2000, 2), 29);
  EXPECT_EQ(DateOf(EncodeDate(2024, 5, 5) + 0.75), EncodeDate(2024, 5, 5));
  EXPECT_EQ(StartOfTheMonth(EncodeDate(2024, 2, 17) + 0.3), EncodeDate(2024, 2, 1));
  EXPECT_EQ(DateOf(EndOfTheMonth(EncodeDate(2024, 2, 17))), EncodeDate(2024, 2, 29));
  // The order of the arguments does not matter and part days are dropped: 364.1 days apart gives
  // 364.
  EXPECT_EQ(DaysBetween(EncodeDate(2024, 1, 1), EncodeDate(2023, 1, 1) + 0.9), 364);
  EXPECT_EQ(MonthsBetween(EncodeDate(2024, 1, 1), EncodeDate(2024, 12, 31)), 11);
  EXPECT_EQ(YearsBetween(EncodeDate(2020, 2, 29), EncodeDate(2024, 2, 29)), 4);
  EXPECT_EQ(DayOfTheYear(EncodeDate(2024, 12, 31)), 366);
}

TEST(FormatDateTime, Specifiers) {
  const TDateTime t = EncodeDateTime(2024, 11, 5, 13, 5, 9, 7);
  const struct {
    const char* fmt;
    const char* expected;
  } cases[] = {
      {"d/m/yy", "5/11/24"},
      {"dd-mmm-yyyy", "05-Nov-2024"},
      {"ddd dddd mmmm", "Tue Tuesday November"},
      {"ddddd", "05/11/2024"},
      {"dddddd", "05 November 2024"},
      {"hh:mm", "13:05"},  // m after h is minutes
      {"h:nn:ss.zzz", "13:05:09.007"},
      {"h:n:s.z", "13:5:9.7"},
      {"ss.zz", "09.07"},   // z pads to its count, at most three
      {"am/pm h", "pm 1"},  // am/pm anywhere makes the hour 12-hour
      {"hh:nn am/pm", "01:05 pm"},
      {"h AM/PM", "1 PM"},
      {"h a/p", "1 p"},
      {"hh ampm", "01 PM"},
      {"c", "05/11/2024 13:05:09"},
      {"t|tt", "13:05|13:05:09"},
      {"\"Day\" d 'of' mmmm", "Day 5 of November"},
      {"yyyymmdd", "20241105"},
      {"mm/yyyy", "11/2024"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatDateTime(c.fmt, t), c.expected) << c.fmt;
  EXPECT_EQ(FormatDateTime("c", EncodeDate(2024, 11, 5)), "05/11/2024");  // no time at midnight
  EXPECT_EQ(FormatDateTime("h am/pm", EncodeTime(0, 30, 0, 0)), "12 am");
  TFormatSettings fs;
  fs.DateSeparator = '.';
  EXPECT_EQ(FormatDateTime("dd/mm/yyyy", t, fs), "05.11.2024");
  EXPECT_EQ(DateToStr(t), "05/11/2024");
  EXPECT_EQ(DateTimeToStr(t), "05/11/2024 13:05:09");
}

TEST(FormatDateTime, RejectsSerialsOutsideTheCalendar) {
  EXPECT_EQ(FormatDateTime("dd/mm/yyyy", MinDateTime), "01/01/0001");
  EXPECT_EQ(FormatDateTime("dd/mm/yyyy", 2958465), "31/12/9999");
  // 2958466 is the first day past the end. NaN compares false with both limits, so a test for
  // lying outside them would let it through.
  for (double bad : {-700000.0, 2958466.0, 1e15, std::nan(""), HUGE_VAL})
    EXPECT_THROW(FormatDateTime("dd-mmm-yyyy", bad), EConvertError) << bad;
}

TEST(StrToDate, ParsesShortDateOrder) {
  // Noon on 15 June 2025 gives the missing year and the century window: 2025 - 50 = 1975, so 75 is
  // 1975 and 74 is 2074. The guard has to last to the end of the test, as later checks also read
  // text without a full year.
  ClockGuard clock(EncodeDate(2025, 6, 15) + 0.5);
  const struct {
    const char* text;
    int y, m, d;
  } cases[] = {
      {"15/11/2024", 2024, 11, 15}, {" 1/2/2024 ", 2024, 2, 1},
      {"1 / 2 / 2024", 2024, 2, 1},                          // blanks around the parts
      {"15/11", 2025, 11, 15},                               // no year: the current one
      {"1/2/75", 1975, 2, 1},                                // century window of 50 years around 2025
      {"1/2/74", 2074, 2, 1},       {"1/2/0074", 74, 2, 1},  // four digits taken as written
  };
  for (const auto& c : cases) {
    TDateTime dt = 0;
    ASSERT_TRUE(TryStrToDate(c.text, dt)) << c.text;
    EXPECT_EQ(dt, EncodeDate(c.y, c.m, c.d)) << c.text;
  }
  // Only the date separator separates, and only numbers are taken: the
  // platform refused these.
  for (const char* bad :
       {"", "15", "31/2/2024", "15/13/2024", "15/11/2024/1", "15:11:2024", "abc", "15 Foo 2024", "2024-03-05",
        "5 Mar 2024", "5.3.2024", "1.5", "15-nov-24", "15 11 2024", "15/11/", "1/2/20245", "15/11/2024x"}) {
    TDateTime dt;
    EXPECT_FALSE(TryStrToDate(bad, dt)) << bad;
  }
  try {
    StrToDate("31/02/2024");
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "'31/02/2024' is not a valid date");
  }
  TFormatSettings us;
  // The order of the parts comes from this pattern, so 2/1 is 1 February here but 2 January under
  // the default settings.
  us.ShortDateFormat = "m/d/yyyy";
  EXPECT_EQ(StrToDate("2/1/2024", us), EncodeDate(2024, 2, 1));
  EXPECT_EQ(StrToDate("2/1", us), EncodeDate(2025, 2, 1));
  EXPECT_EQ(StrToDate("2024-11-05", TFormatSettings::Invariant()), EncodeDate(2024, 11, 5));
  // Invariant settings put the year first, and its two digits still go through the century window.
  EXPECT_EQ(StrToDate("24-11-05", TFormatSettings::Invariant()), EncodeDate(2024, 11, 5));
}

TEST(StrToDateTime, DateAndTime) {
  EXPECT_EQ(StrToDateTime("15/11/2024 13:45"), EncodeDateTime(2024, 11, 15, 13, 45, 0, 0));
  EXPECT_EQ(StrToDateTime("15/11/2024 1:45:30 pm"), EncodeDateTime(2024, 11, 15, 13, 45, 30, 0));
  EXPECT_EQ(StrToDateTime("15/11/2024"), EncodeDate(2024, 11, 15));
  EXPECT_EQ(StrToTime("12:00 am"), 0);
  // The digits after the point are a count of milliseconds, not a decimal fraction: .5 is 5 ms,
  // not 500.
  EXPECT_EQ(StrToTime("7:08:09.5"), EncodeTime(7, 8, 9, 5));
  EXPECT_EQ(StrToTime("13"), EncodeTime(13, 0, 0, 0));  // an hour alone
  EXPECT_EQ(StrToTime("1 pm"), EncodeTime(13, 0, 0, 0));
  TDateTime dt;
  EXPECT_FALSE(TryStrToTime("25:00", dt));
  EXPECT_FALSE(TryStrToDateTime("15/11/2024 xx", dt));
  // Text written by DateTimeToStr reads back.
  const TDateTime t = EncodeDateTime(2031, 1, 2, 3, 4, 5, 0);
  EXPECT_EQ(StrToDateTime(DateTimeToStr(t)), t);
}

}  // namespace
