/*
 * Converts between stored values and what the detail frames show: dates and money to text, typed
 * dates back to values, and memo lines to a single comma text and back. It also creates typed
 * edits already set to a data kind and a number of decimals.
 */
#include "app/ui/controls/FrameText.h"

#include <QPlainTextEdit>

#include "app/ui/controls/ORUcxPopUpEdit.h"
#include "common/ui/ORUQtText.h"
#include "common/ui/TORUrzEdit.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"

QString DateText(TDateTime ADate) {
  if (ADate == 0) return {};
  // The perpetual date is a marker, so it is caught before the formatter would show it as a
  // calendar day.
  if (ADate == PerpDate) return "Perp";
  return ToQ(FormatDateTime("dd-mmm-yyyy", ADate));
}

QString MoneyText(double AAmount) { return ToQ(FloatToStrF(AAmount, TFloatFormat::ffCurrency, 12, 0)); }

namespace {
template <class TEdit>
TEdit* Made(QWidget* AParent, TDataType AKind, int ADecimals) {
  auto* edit = new TEdit(AParent);
  edit->SetDataType(AKind);
  edit->SetDecimalPlaces(ADecimals);
  return edit;
}
}  // namespace

TORUrzEdit* MakeEdit(QWidget* AParent, TDataType AKind, int ADecimals) {
  return Made<TORUrzEdit>(AParent, AKind, ADecimals);
}

TORUcxPopUpEdit* MakePopUpEdit(QWidget* AParent, TDataType AKind, int ADecimals) {
  return Made<TORUcxPopUpEdit>(AParent, AKind, ADecimals);
}

TDateTime EditDate(TORUCustomEdit& AEdit, TDateTime AOld) {
  const QString typed = AEdit.text();
  // The message quotes the typed text and is set before Date() is called, since that call does the
  // conversion and Error() is read after it.
  AEdit.SetErrorMessage("'" + typed + "' is not a valid date");
  const TDateTime date = AEdit.Date();
  return AEdit.Error() ? AOld : date;
}

std::string MemoCommaText(const QPlainTextEdit& AMemo) {
  TStringList lines;
  for (const QString& line : AMemo.toPlainText().split('\n')) lines.Add(ToStd(line));
  // Splitting an empty text still yields one empty line, so an empty memo is answered separately.
  if (AMemo.toPlainText().isEmpty()) return {};
  return lines.CommaText();
}

void SetMemoCommaText(QPlainTextEdit& AMemo, const std::string& AText) {
  TStringList lines;
  lines.SetCommaText(AText);
  QStringList shown;
  for (int i = 0; i < lines.Count(); ++i) shown << ToQ(lines[i]);
  AMemo.setPlainText(shown.join('\n'));
}
