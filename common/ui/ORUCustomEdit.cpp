#include "common/ui/ORUCustomEdit.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QPalette>
#include <QStyle>
#include <cmath>

#include "platform/Exceptions.h"
#include "platform/FormatSettings.h"
#include "platform/SysUtils.h"

namespace {

constexpr char kPerp[] = "Perp";

bool IsDateKind(TDataType t) {
  return t == dtDateFull || t == dtDateYearly || t == dtDateMonthly || t == dtDateFullWithMonthNames;
}

// K and M multiply amounts only where the currency uses them.
double Multiplier(TDataType kind, const std::string& text) {
  if (kind != dtCurrency && kind != dtNumber) return 1;
  const std::string& currency = FormatSettings().CurrencyString;
  if (currency != "\xC2\xA3" && currency != "$" && currency != "\xE2\x82\xAC") return 1;
  if (text.find('K') != std::string::npos) return 1000;
  if (text.find('M') != std::string::npos) return 1000000;
  if (text.find('k') != std::string::npos) return 1000;
  if (text.find('m') != std::string::npos) return 1000000;
  return 1;
}

// The widest text a box of the kind shows, empty for the kinds sized by their layout.
QString WidestValue(TDataType AType, int ADecimals) {
  switch (AType) {
    case dtCurrency:
      return QString::fromStdString(FormatSettings().CurrencyString) + "999,999,999,999" +
             (ADecimals > 0 ? "." + QString(ADecimals, '9') : QString());
    case dtPercentage:
      return QStringLiteral("-99.9999%");
    case dtDateFull:
    case dtDateYearly:
    case dtDateMonthly:
      return QStringLiteral("30-Sep-2099");
    default:
      return {};
  }
}

// Keeps a money, percentage or date box wide enough for its widest value from the
// time it is first shown (its kind is set after it is made).
class TWidestValueWidth : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* AWatched, QEvent* AEvent) override {
    const QEvent::Type type = AEvent->type();
    if (type != QEvent::Polish && type != QEvent::Show && type != QEvent::FontChange) return false;
    auto* edit = static_cast<TORUCustomEdit*>(AWatched);
    const QString widest = WidestValue(edit->DataType(), edit->DecimalPlaces());
    if (widest.isEmpty()) return false;
    int width = edit->fontMetrics().horizontalAdvance(widest) + 8 + edit->textMargins().left() +
                edit->textMargins().right();
    if (edit->hasFrame())
      width += 2 * edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit);
    for (QAction* action : edit->actions())
      if (action->isVisible()) width += edit->sizeHint().height();
    if (edit->maximumWidth() < width) edit->setMaximumWidth(width);
    if (edit->minimumWidth() < width) edit->setMinimumWidth(width);
    return false;
  }
};

}  // namespace

TORUCustomEdit::TORUCustomEdit(QWidget* parent)
    : QLineEdit(parent), color_(WindowColor()), fontColor_(palette().color(QPalette::Text)) {
  installEventFilter(new TWidestValueWidth(this));
}

QColor TORUCustomEdit::ButtonFaceColor() {
  return QApplication::palette().color(QPalette::Active, QPalette::Button);
}

QColor TORUCustomEdit::WindowColor() {
  return QApplication::palette().color(QPalette::Active, QPalette::Base);
}

std::string TORUCustomEdit::Text() const { return text().toStdString(); }

void TORUCustomEdit::SetText(const std::string& s) {
  setText(QString::fromStdString(s));
  setCursorPosition(0);  // a value wider than the box shows its start
}

double TORUCustomEdit::Value() const { return CleanStrToFloat(Text()); }

void TORUCustomEdit::SetValue(double x) {
  SetText(FloatToStr(x));
  FormatData();
}

double TORUCustomEdit::UserPercentageDisplay() const { return dataType_ == dtPercentage ? Value() / 100 : 0; }

void TORUCustomEdit::SetUserPercentageDisplay(double x) {
  if (dataType_ == dtPercentage) SetValue(x * 100);
}

TDateTime TORUCustomEdit::Date() {
  const QString savedText = text();
  const TDateTime savedDate = storedDate_;
  try {
    FormatData();
  } catch (...) {
    setText(savedText);
    storedDate_ = savedDate;
  }
  return storedDate_;
}

void TORUCustomEdit::FormatData() {
  if (blankIfZero_ && Value() == 0) {
    clear();
    storedDate_ = 0;
    return;
  }
  storedDate_ = 0;
  if (dataType_ == dtText) return;

  const std::string text = Text();
  if (IsDateKind(dataType_) && text.size() >= 2 && (text[0] == 'P' || text[0] == 'p') &&
      (text[1] == 'E' || text[1] == 'e')) {
    SetText(kPerp);
    storedDate_ = PerpDate;
    return;
  }
  const double multiplier = Multiplier(dataType_, text);
  if (text.empty()) return;

  try {
    SetText(FormatForKind(text, multiplier));
    error_ = false;
  } catch (...) {
    storedDate_ = 0;
    SetText(errorMessage_.toStdString());
    error_ = true;
  }
}

std::string TORUCustomEdit::FormatForKind(const std::string& text, double multiplier) {
  const TFormatSettings& fs = FormatSettings();
  const std::string separator(1, fs.DateSeparator);
  const auto number = [&](double v) { return FloatToStrF(v, TFloatFormat::ffNumber, 12, decimalPlaces_); };
  // Dates the calendar cannot show are unreadable.
  const auto checkDate = [&] {
    if (!InDateRange(storedDate_)) throw EConvertError("'" + text + "' is not a valid date");
  };
  const auto dateText = [&](const std::string& fmt) {
    return storedDate_ == PerpDate ? std::string(kPerp) : FormatDateTime(fmt, storedDate_);
  };
  switch (dataType_) {
    case dtCurrency:
      return FloatToStrF(Value() * multiplier, TFloatFormat::ffCurrency, 12, decimalPlaces_);
    case dtNumber:
      return number(Value() * multiplier);
    case dtNumberSuffix:
      return number(Value()) + suffix_.toStdString();
    case dtPercentage:
      return number(Value()) + "%";
    case dtDateFull:
    case dtDateFullWithMonthNames:
      storedDate_ = CleanStrToDate(text);
      if (storedDate_ == 0) storedDate_ = StrToFloat(text);
      checkDate();
      if (storedDate_ == PerpDate) return kPerp;
      return dataType_ == dtDateFull ? FullDateText(storedDate_) : FormatDateTime("d mmmm yyyy", storedDate_);
    case dtDateYearly:
      storedDate_ = CleanStrToDate(text);
      checkDate();
      return dateText("yyyy");
    case dtDateMonthly:
      storedDate_ = CleanStrToDate(text);
      checkDate();
      if (dateFormat_ == dfShort)
        return storedDate_ == PerpDate
                   ? std::string(kPerp)
                   : IntToStr(MonthOf(storedDate_)) + separator + FormatDateTime("yyyy", storedDate_);
      return dateText("mmm\"" + separator + "\"yyyy");
    case dtText:
      break;
  }
  return text;
}

void TORUCustomEdit::SetToReadOnly(bool makeItReadOnly) {
  setEnabled(!makeItReadOnly);
  setReadOnly(makeItReadOnly);
  SetColor(makeItReadOnly ? ButtonFaceColor() : WindowColor());
  setFocusPolicy(makeItReadOnly ? Qt::ClickFocus : Qt::StrongFocus);
}

void TORUCustomEdit::SetColor(const QColor& c) {
  color_ = c;
  ApplyColors();
}

void TORUCustomEdit::SetFontColor(const QColor& c) {
  fontColor_ = c;
  ApplyColors();
}

void TORUCustomEdit::SetBold(bool bold) {
  QFont f = font();
  f.setBold(bold);
  setFont(f);
}

void TORUCustomEdit::SetFontStyle(bool bold) {
  QFont f = font();
  f.setBold(bold);
  f.setItalic(false);
  f.setUnderline(false);
  f.setStrikeOut(false);
  setFont(f);
}

QColor TORUCustomEdit::CurrentBackground() const { return color_; }

void TORUCustomEdit::ApplyColors() {
  QPalette p = palette();
  const QColor background = CurrentBackground();
  for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
    p.setColor(group, QPalette::Base, background);
  for (auto group : {QPalette::Active, QPalette::Inactive}) p.setColor(group, QPalette::Text, fontColor_);
  setPalette(p);
}

void TORUCustomEdit::focusInEvent(QFocusEvent* e) {
  QLineEdit::focusInEvent(e);
  ApplyColors();
}

void TORUCustomEdit::focusOutEvent(QFocusEvent* e) {
  QLineEdit::focusOutEvent(e);
  ApplyColors();
  // A context menu or another window taking the focus does not leave the box.
  const bool leaves = e->reason() != Qt::PopupFocusReason && e->reason() != Qt::ActiveWindowFocusReason;
  if (leaves && formatOnExit_ && dataType_ != dtText) FormatData();
}

void TORUCustomEdit::changeEvent(QEvent* e) {
  QLineEdit::changeEvent(e);
  if (e->type() == QEvent::ReadOnlyChange) ApplyColors();
}
