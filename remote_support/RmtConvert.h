#pragma once
// Locale-free text forms of numbers, amounts, booleans and date-times used by
// the value objects and their code text.

#include <cstdint>
#include <string>

#include "platform/Currency.h"
#include "platform/TDateTime.h"

// ASCII a..z to capitals; names of records, headers and values compare so.
std::string RmtUpperCase(const std::string& s);
bool RmtSameName(const std::string& a, const std::string& b);
// Removes blanks and control characters (<= ' ') at both ends.
std::string RmtTrim(const std::string& s);

// Signed decimal integers; leading blanks and a sign allowed. The throwing
// forms raise EConvertError "'x' is not a valid integer value".
bool RmtTryStrToInt(const std::string& s, int32_t& out);
bool RmtTryStrToInt64(const std::string& s, int64_t& out);
int32_t RmtStrToInt(const std::string& s);
int64_t RmtStrToInt64(const std::string& s);

// Numbers with '.' as the decimal point; blanks around allowed.
// Raises EConvertError "'x' is not a valid floating point value".
double RmtStrToFloat(const std::string& s);
// Exact from the decimal text, rounded half to even to four decimals.
Currency RmtStrToCurr(const std::string& s);

// General format: at most 15 significant digits, exponent form (1.5E-7,
// 1E20) at 1E15 and above or below 1E-4.
std::string RmtFloatToStr(double v);
// Up to four decimals, trailing zeros dropped.
std::string RmtCurrToStr(Currency v);

// Text to boolean: "", "0", "F", "N", "FALSE", "NO" (any case) are false.
bool RmtTextToBool(const std::string& s);

// Rounds half to even; EConvertError "Can not convert <className> to <target>."
// when the result leaves the 64-bit range.
int64_t RmtRound(double v, const char* className, const char* target);

// Date-time text: "2024-3-5 14:7:9.5", the date alone for whole days, the
// time alone on day 0, "" for 0.
std::string RmtDateTimeToStr(TDateTime v);
// Raises EConvertError "<reason>\r\nInvalid date format." on bad text.
TDateTime RmtStrToDateTime(const std::string& s);
