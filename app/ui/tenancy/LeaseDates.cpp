/*
 * Turns lease shorthand such as "Y5" or "2.5Y" into dates by adding whole years or months to a
 * lease start. The two pattern tests let an edit box accept such text before it is converted.
 */
#include "app/ui/tenancy/LeaseDates.h"

#include <QRegularExpression>
#include <cmath>

#include "common/ORULib.h"
#include "common/ui/ORUQtText.h"
#include "model/holdings/ORUTenancy.h"

namespace {
constexpr int kYears = 0;
constexpr int kMonths = 1;
}  // namespace

TDateTime YearsAfterLeaseStart(const QString& AText, const TORUTenancy* ATenancy) {
  const QString text = AText.trimmed().toUpper();
  if (!ATenancy || !text.startsWith('Y')) return 0;
  // Halves go to the even year: Y2.5 adds 2 years and Y3.5 adds 4.
  const int years = static_cast<int>(std::nearbyint(CleanStrToFloat(ToStd(text))));
  return AddPeriodsToDate(years, kYears, ATenancy->LeaseStart());
}

std::optional<TDateTime> LeaseEndFromLength(const QString& AText, TDateTime ALeaseStart) {
  // "01/02/2030" holds no Y and has 10 characters, so it is left to be read as a date.
  if (!AText.contains('Y') && AText.size() >= 5) return std::nullopt;
  // 2.5Y gives 30 months. Ten years from 1 January 2020 reach 1 January 2030, and the day taken
  // off makes the lease end on 31 December 2029.
  const int months = static_cast<int>(std::nearbyint(CleanStrToFloat(ToStd(AText)) * 12));
  return AddPeriodsToDate(months, kMonths, ALeaseStart) - 1;
}

bool IsYearsAfterLeaseStartText(const QString& AText) {
  static const QRegularExpression years(QStringLiteral("^\\s*[Yy]\\s*\\d{1,3}(\\.\\d+)?\\s*$"));
  return years.match(AText).hasMatch();
}

bool IsLeaseLengthText(const QString& AText) {
  // The pattern lets Y stand on either side in either case. The length test then mirrors
  // LeaseEndFromLength, so "10y" passes because it is short, not because of its letter.
  static const QRegularExpression length(QStringLiteral("^\\s*[Yy]?\\s*\\d{1,3}(\\.\\d+)?\\s*[Yy]?\\s*$"));
  return length.match(AText).hasMatch() && (AText.contains('Y') || AText.size() < 5);
}
