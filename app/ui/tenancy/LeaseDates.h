#pragma once
// The date shorthand of the lease frames.

#include <QString>
#include <optional>

#include "platform/TDateTime.h"

class TORUTenancy;

// "Y5" (any case, leading blanks ignored): the lease start plus that many
// whole years; 0 for any other text or without a tenancy.
TDateTime YearsAfterLeaseStart(const QString& AText, const TORUTenancy* ATenancy);

// A lease end typed as a length: a text holding "Y" (upper case) or shorter
// than 5 characters is a number of years (10, Y10, 2.5Y), rounded to whole
// months, and gives the day before that many months from ALeaseStart; none
// for any other text.
std::optional<TDateTime> LeaseEndFromLength(const QString& AText, TDateTime ALeaseStart);

// Whether the text is such a shorthand (digits, not a date), for the boxes to take it.
bool IsYearsAfterLeaseStartText(const QString& AText);
bool IsLeaseLengthText(const QString& AText);
