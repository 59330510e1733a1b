#pragma once
// TDateTime: days since 30 December 1899 as a double; the fraction is the
// time of day. For negative serials the date part is the integer part toward
// zero and the time is the absolute value of the fraction.

using TDateTime = double;

constexpr TDateTime PerpDate = 407966;

constexpr double HoursPerDay = 24;
constexpr double MinsPerDay = 24 * 60;
constexpr double SecsPerDay = 24 * 60 * 60;
constexpr double MSecsPerDay = 24.0 * 60 * 60 * 1000;
constexpr int MonthsPerYear = 12;
constexpr int DateDelta = 693594;                    // days from 1 Jan 0001 to 30 Dec 1899
constexpr TDateTime MinDateTime = -693593.0;         // 1 Jan 0001
constexpr TDateTime MaxDateTime = 2958465.99999999;  // 31 Dec 9999, 23:59:59.999
// Whether dt lies in years 1 to 9999, its time included (a negative serial
// carries its time as a fraction below the day); false for NaN.
constexpr bool InDateRange(TDateTime dt) { return dt > MinDateTime - 1 && dt < 2958466.0; }

TDateTime EncodeDate(int y, int m, int d);  // throws EConvertError
bool TryEncodeDate(int y, int m, int d, TDateTime& out);
TDateTime EncodeTime(int h, int n, int s, int ms);  // throws EConvertError
bool TryEncodeTime(int h, int n, int s, int ms, TDateTime& out);
TDateTime EncodeDateTime(int y, int m, int d, int h, int n, int s, int ms);
bool IsValidDate(int y, int m, int d);

void DecodeDate(TDateTime dt, int& y, int& m, int& d);
void DecodeTime(TDateTime dt, int& h, int& n, int& s, int& ms);
void DecodeDateTime(TDateTime dt, int& y, int& m, int& d, int& h, int& n, int& s, int& ms);

int YearOf(TDateTime dt);
int MonthOf(TDateTime dt);
int DayOf(TDateTime dt);
int HourOf(TDateTime dt);
int MinuteOf(TDateTime dt);
int SecondOf(TDateTime dt);
int MilliSecondOf(TDateTime dt);

bool IsLeapYear(int y);
int DaysInAMonth(int y, int m);
int DaysInAYear(int y);
int DayOfTheYear(TDateTime dt);  // 1 = 1 January

TDateTime IncMonth(TDateTime dt, int months = 1);  // day clamped to month end, time kept
TDateTime IncYear(TDateTime dt, int years = 1);
TDateTime IncWeek(TDateTime dt, int weeks = 1);
TDateTime IncDay(TDateTime dt, int days = 1);
TDateTime IncHour(TDateTime dt, int hours = 1);
TDateTime IncMinute(TDateTime dt, int minutes = 1);
TDateTime IncSecond(TDateTime dt, int seconds = 1);

int DayOfWeek(TDateTime dt);     // 1 = Sunday .. 7 = Saturday
int DayOfTheWeek(TDateTime dt);  // 1 = Monday .. 7 = Sunday

TDateTime DateOf(TDateTime dt);
TDateTime TimeOf(TDateTime dt);
TDateTime StartOfTheMonth(TDateTime dt);
TDateTime EndOfTheMonth(TDateTime dt);  // last day, 23:59:59.999
TDateTime StartOfTheYear(TDateTime dt);
TDateTime EndOfTheYear(TDateTime dt);  // 31 December, 23:59:59.999
TDateTime StartOfTheDay(TDateTime dt);
TDateTime EndOfTheDay(TDateTime dt);

// Whole units between two moments, always >= 0, counted the platform's way
// (MonthsBetween and YearsBetween use the mean month and year length).
int DaysBetween(TDateTime a, TDateTime b);
int WeeksBetween(TDateTime a, TDateTime b);
int MonthsBetween(TDateTime a, TDateTime b);
int YearsBetween(TDateTime a, TDateTime b);
double DaySpan(TDateTime a, TDateTime b);

bool SameDate(TDateTime a, TDateTime b);
int CompareDate(TDateTime a, TDateTime b);      // -1, 0, 1 on the date part
int CompareDateTime(TDateTime a, TDateTime b);  // -1, 0, 1 to the millisecond
