#pragma once
// The number, date and currency display settings of the program (one
// process-wide object set at start). File forms use Invariant().

#include <array>
#include <string>

struct TFormatSettings {
  char DecimalSeparator = '.';
  char ThousandSeparator = ',';
  char DateSeparator = '/';
  char TimeSeparator = ':';
  char ListSeparator = ',';
  std::string ShortDateFormat = "dd/mm/yyyy";
  std::string LongDateFormat = "dd mmmm yyyy";
  std::string ShortTimeFormat = "hh:nn";
  std::string LongTimeFormat = "hh:nn:ss";
  std::string TimeAMString = "AM";
  std::string TimePMString = "PM";
  std::string CurrencyString = "\xC2\xA3";  // pound sign
  int CurrencyFormat = 0;                   // 0 "£1", 1 "1£", 2 "£ 1", 3 "1 £"
  int NegCurrFormat = 1;                    // the platform's 0..15 negative currency forms
  int CurrencyDecimals = 2;
  int TwoDigitYearCenturyWindow = 50;
  std::array<std::string, 12> ShortMonthNames{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::array<std::string, 12> LongMonthNames{"January",   "February", "March",    "April",
                                             "May",       "June",     "July",     "August",
                                             "September", "October",  "November", "December"};
  std::array<std::string, 7> ShortDayNames{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  std::array<std::string, 7> LongDayNames{"Sunday",   "Monday", "Tuesday", "Wednesday",
                                          "Thursday", "Friday", "Saturday"};

  // File form: "." decimal, no thousand separator (0), dates "yyyy-mm-dd",
  // times "hh:nn:ss", English names.
  static TFormatSettings Invariant();
};

TFormatSettings& FormatSettings();

// Saves FormatSettings() and restores it when destroyed.
class FormatSettingsGuard {
 public:
  FormatSettingsGuard();
  ~FormatSettingsGuard();
  FormatSettingsGuard(const FormatSettingsGuard&) = delete;
  FormatSettingsGuard& operator=(const FormatSettingsGuard&) = delete;

 private:
  TFormatSettings saved_;
};
