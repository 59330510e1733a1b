#pragma once
// Run-time routines: numbers, dates and strings as text, file names.
// Formats follow the platform's rules; file forms pass
// TFormatSettings::Invariant().

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Currency.h"
#include "platform/FormatSettings.h"
#include "platform/TDateTime.h"

// ---- numbers ----------------------------------------------------------
enum class TFloatFormat { ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency };

// Digits come from the 18-significant-digit form of the double, rounded
// halves away from zero. A pattern value of more than 18 integer digits
// falls back to FloatToStr's form.
// Three-section patterns "pos;neg;zero": 0 # , . E+ E- e+ e-, "quoted" and
// 'quoted' literals; other characters (such as % and \) are copied.
std::string FormatFloat(const std::string& fmt, double v, const TFormatSettings& fs = FormatSettings());
std::string FormatCurr(const std::string& fmt, Currency v, const TFormatSettings& fs = FormatSettings());
// Splits a number pattern into its sections at ';' outside quotes. With
// backslashEscapes a backslash keeps the next character (with the
// backslash) in its section, as spreadsheet formats do; FormatFloat's
// patterns take a backslash as a plain character.
std::vector<std::string> SplitFormatSections(const std::string& fmt, bool backslashEscapes = true);

// General form: the 18-digit form rounded to 15 significant digits,
// shortest; exponent form ("1E-6", "1.5E20") when the decimal exponent is
// below -4 or above 14. Exponents show at most 4 padded digits.
std::string FloatToStr(double v, const TFormatSettings& fs = FormatSettings());
std::string FloatToStrF(double v, TFloatFormat f, int precision, int digits,
                        const TFormatSettings& fs = FormatSettings());
std::string CurrToStrF(Currency v, TFloatFormat f, int digits, const TFormatSettings& fs = FormatSettings());

// Blanks around, sign, digits, the decimal separator, exponent; no thousands.
double StrToFloat(const std::string& s, const TFormatSettings& fs = FormatSettings());
bool TryStrToFloat(const std::string& s, double& out, const TFormatSettings& fs = FormatSettings());
double StrToFloatDef(const std::string& s, double def, const TFormatSettings& fs = FormatSettings());

std::string IntToStr(int64_t v);
std::string IntToHex(int64_t v, int digits);
// Leading blanks, optional sign, decimal digits or hex ("$FF", "0x1F");
// nothing may follow the digits.
int StrToInt(const std::string& s);  // throws "'x' is not a valid integer value"
bool TryStrToInt(const std::string& s, int& out);
int StrToIntDef(const std::string& s, int def);
int64_t StrToInt64(const std::string& s);
bool TryStrToInt64(const std::string& s, int64_t& out);
int64_t StrToInt64Def(const std::string& s, int64_t def);

std::string BoolToStr(bool b, bool useBoolStrs = false);  // "-1"/"0" or "True"/"False"
// "True"/"False" (any case) or a number (non-zero true).
bool StrToBool(const std::string& s);  // throws "'x' is not a valid boolean value"
bool TryStrToBool(const std::string& s, bool& out);

// ---- dates -------------------------------------------------------------
// d dd ddd dddd ddddd dddddd m mm mmm mmmm yy yyyy h hh n nn s ss z zzz
// am/pm a/p ampm c t tt / : "quoted" 'quoted'; m after h/hh is minutes.
std::string FormatDateTime(const std::string& fmt, TDateTime dt,
                           const TFormatSettings& fs = FormatSettings());
std::string DateToStr(TDateTime dt, const TFormatSettings& fs = FormatSettings());
std::string TimeToStr(TDateTime dt, const TFormatSettings& fs = FormatSettings());
std::string DateTimeToStr(TDateTime dt, const TFormatSettings& fs = FormatSettings());

// Two or three numbers separated by DateSeparator, in the order of
// ShortDateFormat (its first d, m or y); blanks may stand around them;
// two-digit years in the century window; a missing year is the current
// year. Nothing else is a date. Throws "'x' is not a valid date".
TDateTime StrToDate(const std::string& s, const TFormatSettings& fs = FormatSettings());
bool TryStrToDate(const std::string& s, TDateTime& out, const TFormatSettings& fs = FormatSettings());
TDateTime StrToDateDef(const std::string& s, TDateTime def, const TFormatSettings& fs = FormatSettings());
// "h[:n[:s[.z]]] [am|pm]". Throws "'x' is not a valid time".
TDateTime StrToTime(const std::string& s, const TFormatSettings& fs = FormatSettings());
bool TryStrToTime(const std::string& s, TDateTime& out, const TFormatSettings& fs = FormatSettings());
// A date, optionally followed by a time. Throws "'x' is not a valid date and time".
TDateTime StrToDateTime(const std::string& s, const TFormatSettings& fs = FormatSettings());
bool TryStrToDateTime(const std::string& s, TDateTime& out, const TFormatSettings& fs = FormatSettings());
TDateTime StrToDateTimeDef(const std::string& s, TDateTime def, const TFormatSettings& fs = FormatSettings());

// ---- strings -------------------------------------------------------------
std::string Trim(const std::string& s);  // removes chars <= ' ' at both ends
std::string TrimLeft(const std::string& s);
std::string TrimRight(const std::string& s);
std::string UpperCase(const std::string& s);  // ASCII only
std::string LowerCase(const std::string& s);
std::string AnsiUpperCase(const std::string& s);  // UTF-8; ASCII and Latin-1
std::string AnsiLowerCase(const std::string& s);
bool SameText(const std::string& a, const std::string& b);      // ASCII case-insensitive
int CompareText(const std::string& a, const std::string& b);    // <0, 0, >0
bool AnsiSameText(const std::string& a, const std::string& b);  // UTF-8 Latin-1 case-insensitive
int AnsiCompareText(const std::string& a, const std::string& b);
int CompareStr(const std::string& a, const std::string& b);  // byte order
// The locale's word order: letters without case first, then lower case
// before upper case of the same letter ("a" < "A" < "b").
int AnsiCompareStr(const std::string& a, const std::string& b);
std::string StringReplace(const std::string& s, const std::string& from, const std::string& to,
                          bool all = true, bool ignoreCase = false);
int Pos(const std::string& sub, const std::string& s);  // 1-based byte index, 0 = not found
int PosEx(const std::string& sub, const std::string& s, int offset = 1);
std::string Copy(const std::string& s, int index1, int count);  // clamps like the platform
std::string LeftStr(const std::string& s, int count);
std::string RightStr(const std::string& s, int count);
std::string StringOfChar(char c, int count);
std::string QuotedStr(const std::string& s);  // 'it''s'
std::string AnsiQuotedStr(const std::string& s, char quote);
// Removes surrounding quotes and undoubles inner ones; text not starting
// with the quote is returned as is.
std::string AnsiDequotedStr(const std::string& s, char quote);
bool StartsText(const std::string& sub, const std::string& s);  // case-insensitive
bool EndsText(const std::string& sub, const std::string& s);
bool ContainsText(const std::string& s, const std::string& sub);
bool StartsStr(const std::string& sub, const std::string& s);  // case-sensitive
bool EndsStr(const std::string& sub, const std::string& s);
bool ContainsStr(const std::string& s, const std::string& sub);

// ---- files ---------------------------------------------------------------
// The Extract* routines also take '\\' as a delimiter, so Windows paths
// read from old files split the same way.
constexpr char PathDelim = '/';
std::string IncludeTrailingPathDelimiter(const std::string& path);
std::string ExcludeTrailingPathDelimiter(const std::string& path);
std::string ExtractFilePath(const std::string& fileName);  // with trailing delimiter
std::string ExtractFileDir(const std::string& fileName);   // without it
std::string ExtractFileName(const std::string& fileName);
std::string ExtractFileExt(const std::string& fileName);  // ".ext", "" if none
std::string ChangeFileExt(const std::string& fileName, const std::string& ext);
std::string ExpandFileName(const std::string& fileName);
bool FileExists(const std::string& fileName);  // a regular file
bool DirectoryExists(const std::string& dir);
bool ForceDirectories(const std::string& dir);  // creates all levels; true when present
bool DeleteFile(const std::string& fileName);
bool RenameFile(const std::string& oldName, const std::string& newName);
std::string GetCurrentDir();
