#pragma once
// The text form of published property values, as the valuation file holds
// them: strings as they are (a value holding a line break, or beginning with
// the escape mark, is escaped, see EscapeFileValue); integers in decimal;
// Double and dates as numbers with a full stop whatever the locale (15
// significant digits, "1E-6" below 0.00001); Currency exactly, with up to
// four decimals; enumerations by identifier; Booleans "True"/"False".

#include <string>

#include "model/tree/ORUClassInfo.h"

class TORUSaveableObject;

// The current value of the property as file text.
std::string GetPropertyText(const TORUSaveableObject& AObject, const TORUPropInfo& AProp);
// The value as file text.
std::string PropertyValueToText(const TORUPropInfo& AProp, const TORUPropValue& AValue);
// Converts file text to the property's type; false when it does not convert
// (bad number, unknown identifier, integer, Currency or date out of range).
// Numbers are read in the file's one form only: a comma in a number makes it
// a bad value, never a guessed decimal point.
bool TryTextToPropertyValue(const TORUPropInfo& AProp, const std::string& AText, TORUPropValue& AValue);
// Converts and sets through the property's setter. Throws EConvertError for
// text that does not convert; the setter's own exceptions pass through.
void SetPropertyText(TORUSaveableObject& AObject, const TORUPropInfo& AProp, const std::string& AText);

// String values stay on one line: a value holding CR or LF, or beginning with
// the mark "#ml#" and holding a backslash, is written as "#ml#" followed by
// the text with "\" doubled, CR as "\r", LF as "\n" and a blank or control
// character at its very end as "\xHH". Any other value is written unchanged.
// Text is read as escaped only when it begins with the mark and holds at
// least one of these escapes; otherwise (older files) it reads as it stands.
std::string EscapeFileValue(const std::string& AValue);
std::string UnescapeFileValue(const std::string& AText);
