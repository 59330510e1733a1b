/*
 * Supplies the shared display settings, the fixed form for files, and a guard that copies the
 * settings and puts them back.
 */
#include "platform/FormatSettings.h"

TFormatSettings TFormatSettings::Invariant() {
  TFormatSettings fs;
  fs.DecimalSeparator = '.';
  fs.ThousandSeparator = '\0';
  fs.DateSeparator = '-';
  fs.TimeSeparator = ':';
  fs.ListSeparator = ',';
  fs.ShortDateFormat = "yyyy-mm-dd";
  fs.LongDateFormat = "yyyy-mm-dd";
  fs.ShortTimeFormat = "hh:nn";
  fs.LongTimeFormat = "hh:nn:ss";
  fs.CurrencyString = "";
  return fs;
}

TFormatSettings& FormatSettings() {
  // Built on the first call, so other static initialisers can use it.
  static TFormatSettings settings;
  return settings;
}

FormatSettingsGuard::FormatSettingsGuard() : saved_(FormatSettings()) {}

FormatSettingsGuard::~FormatSettingsGuard() { FormatSettings() = saved_; }
