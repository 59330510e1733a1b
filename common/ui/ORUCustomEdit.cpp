/*
 * A line edit that reads, checks and formats its text according to its data type. textOnEntry_
 * holds the text the box had on gaining focus; when the user leaves, presses Enter or CommitTyped
 * is called, a changed text goes through Refusal and is either put back by Refuse or rewritten by
 * FormatData. FormatData relies on FormatForKind, which also sets storedDate_, the serial that
 * Date() answers. Code that sets text directly bypasses the check.
 */
#include "common/ui/ORUCustomEdit.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPalette>
#include <QStyle>
#include <QTimer>
#include <QToolTip>
#include <cmath>

#include "common/ORUTypedText.h"
#include "platform/Exceptions.h"
#include "platform/FormatSettings.h"
#include "platform/SysUtils.h"

namespace {

constexpr char kPerp[] = "Perp";

bool IsDateKind(TDataType t) {
  return t == dtDateFull || t == dtDateYearly || t == dtDateMonthly || t == dtDateFullWithMonthNames;
}

bool IsAmountKind(TDataType t) {
  return t == dtCurrency || t == dtNumber || t == dtNumberSuffix || t == dtPercentage;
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
  // Answers false throughout, so the box still handles the event itself. The cast holds because
  // the constructor of TORUCustomEdit installs the filter on the box itself.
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
    // Leaves room for the icon of each visible action, taken as a square of the box's height.
    for (QAction* action : edit->actions())
      if (action->isVisible()) width += edit->sizeHint().height();
    // The limits are raised but not lowered, so a wider setting from the layout stays.
    if (edit->maximumWidth() < width) edit->setMaximumWidth(width);
    if (edit->minimumWidth() < width) edit->setMinimumWidth(width);
    return false;
  }
};

}  // namespace

TORUCustomEdit::TORUCustomEdit(QWidget* parent)
    : QLineEdit(parent), color_(WindowColor()), fontColor_(palette().color(QPalette::Text)) {
  // The box is the filter's parent and deletes it.
  installEventFilter(new TWidestValueWidth(this));
  // Qt emits textEdited for the user's edits but not for setText, so text set by the program does
  // not count as pending.
  connect(this, &QLineEdit::textEdited, this, [this] { typedPending_ = true; });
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

// Works in the middle of typing too: when the text is unreadable, or negative where that is not
// allowed, the figure from before the edit answers. With "10" on entry and "12x" typed, the result
// is 10.
double TORUCustomEdit::Value() const {
  if (!IsAmountKind(dataType_)) return CleanStrToFloat(Text());
  const std::string suffix = suffix_.toStdString();
  if (const auto typed = ReadTypedAmount(Text(), dataType_, suffix); typed && (allowNegative_ || *typed >= 0))
    return *typed;
  if (const auto entered = ReadTypedAmount(textOnEntry_.toStdString(), dataType_, suffix)) return *entered;
  return 0;
}

// An empty answer means the text is accepted. Text that alsoAccepts_ takes skips the other tests,
// check_ included; check_ otherwise runs last, on text already known to be of the box's kind.
QString TORUCustomEdit::Refusal(const QString& AText) const {
  if (dataType_ == dtText || (alsoAccepts_ && alsoAccepts_(AText))) return {};
  const std::string text = AText.toStdString();
  if (IsDateKind(dataType_)) {
    const auto date = ReadTypedDate(text, dataType_);
    if (!date || !InDateRange(*date)) return QString::fromStdString(TypedTextRefusal(text, dataType_));
    return check_ ? check_(AText) : QString();
  }
  const auto amount = ReadTypedAmount(text, dataType_, suffix_.toStdString());
  if (!amount) return QString::fromStdString(TypedTextRefusal(text, dataType_));
  if (*amount < 0 && !allowNegative_) return "A negative figure cannot be used here: type 0 or more.";
  return check_ ? check_(AText) : QString();
}

void TORUCustomEdit::Refuse(const QString& AWhy) {
  SetText(textOnEntry_.toStdString());
  refusalMessage_ = AWhy;
  error_ = true;
  emit InputRefused(AWhy);
  // Deferred to the event loop because the focus may still be moving when this runs from
  // focusOutEvent. Passing this as context drops the call if the box is destroyed first, and the
  // visibility test covers a form closed in the meantime.
  QTimer::singleShot(0, this, [this, AWhy] {
    if (!isVisible() || !isEnabled()) return;
    setFocus(Qt::OtherFocusReason);
    selectAll();
    QToolTip::showText(mapToGlobal(QPoint(0, height())), AWhy, this);
  });
}

void TORUCustomEdit::SetValue(double x) {
  if (IsDateKind(dataType_) && x != 0 && std::isfinite(x) && InDateRange(x)) {
    // A date serial, written as a date the box reads whatever the date order.
    SetText(x == PerpDate ? std::string(kPerp) : FormatDateTime("d mmm yyyy", x));
    FormatData();
    return;
  }
  if (!IsAmountKind(dataType_)) {
    SetText(FloatToStr(x));
    FormatData();
    return;
  }
  // Written in the box's form straight from the number, whatever its size.
  storedDate_ = 0;
  error_ = false;
  // Infinity and NaN have no form the box could read back, so they show as blank.
  if ((blankIfZero_ && x == 0) || !std::isfinite(x))  // no figure shows as none
    clear();
  else
    SetText(AmountText(x));
}

// The "%" and the suffix added here are taken off again by ReadTypedAmount, so a formatted text
// can be formatted again.
std::string TORUCustomEdit::AmountText(double AValue) const {
  const std::string number = FloatToStrF(AValue, TFloatFormat::ffNumber, 12, decimalPlaces_);
  switch (dataType_) {
    case dtCurrency:
      return FloatToStrF(AValue, TFloatFormat::ffCurrency, 12, decimalPlaces_);
    case dtNumberSuffix:
      return number + suffix_.toStdString();
    case dtPercentage:
      return number + "%";
    default:
      return number;
  }
}

// The box shows percent while callers work with fractions: 7.5% on show is 0.075 here, and the
// setter multiplies by 100 to match. Other kinds give 0 and ignore the setter.
double TORUCustomEdit::UserPercentageDisplay() const { return dataType_ == dtPercentage ? Value() / 100 : 0; }

void TORUCustomEdit::SetUserPercentageDisplay(double x) {
  if (dataType_ == dtPercentage) SetValue(x * 100);
}

// Not a plain getter: it runs FormatData, which may rewrite the shown text and changes error_.
// Unreadable text gives 0.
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
  const std::string text = Text();
  if (blankIfZero_ && Value() == 0) {
    // A date box blanks a text without a date in it, not a date typed with full stops.
    const auto date = IsDateKind(dataType_) ? ReadTypedDate(text, dataType_) : std::nullopt;
    if (!date || *date == 0 || *date == PerpDate) {
      clear();
      storedDate_ = 0;
      return;
    }
  }
  // Cleared before reading, so a date from an earlier text cannot outlive it.
  storedDate_ = 0;
  if (dataType_ == dtText) return;

  if (IsDateKind(dataType_) && text.size() >= 2 && (text[0] == 'P' || text[0] == 'p') &&
      (text[1] == 'E' || text[1] == 'e')) {
    SetText(kPerp);
    storedDate_ = PerpDate;
    return;
  }
  if (text.empty()) return;

  try {
    // FormatForKind throws on unreadable text before SetText runs, which is why the typed text is
    // still there in the handler.
    SetText(FormatForKind(text));
    error_ = false;
  } catch (...) {
    // The text stays as typed; the box says why when the user leaves it.
    storedDate_ = 0;
    error_ = true;
  }
}

// Returns the text to show and, for date kinds, sets storedDate_ on the way. The shown form may
// hold less than the date: a year box given "1 Jun 2025" shows "2025", and since Date() reads the
// shown text again, it then answers 1 January 2025.
std::string TORUCustomEdit::FormatForKind(const std::string& text) {
  const TFormatSettings& fs = FormatSettings();
  const std::string separator(1, fs.DateSeparator);
  const auto amount = [&] {
    const auto v = ReadTypedAmount(text, dataType_, suffix_.toStdString());
    if (!v) throw EConvertError("'" + text + "' is not a valid number");
    return *v;
  };
  // Dates the calendar cannot show are unreadable.
  const auto readDate = [&] {
    const auto date = ReadTypedDate(text, dataType_);
    if (!date || !InDateRange(*date)) throw EConvertError("'" + text + "' is not a valid date");
    storedDate_ = *date;
  };
  const auto dateText = [&](const std::string& fmt) {
    return storedDate_ == PerpDate ? std::string(kPerp) : FormatDateTime(fmt, storedDate_);
  };
  switch (dataType_) {
    case dtCurrency:
    case dtNumber:
    case dtNumberSuffix:
    case dtPercentage:
      return AmountText(amount());
    case dtDateFull:
    case dtDateFullWithMonthNames:
      readDate();
      if (storedDate_ == PerpDate) return kPerp;
      return dataType_ == dtDateFull ? FullDateText(storedDate_) : FormatDateTime("d mmmm yyyy", storedDate_);
    case dtDateYearly:
      readDate();
      return dateText("yyyy");
    case dtDateMonthly:
      readDate();
      if (dateFormat_ == dfShort)
        return storedDate_ == PerpDate
                   ? std::string(kPerp)
                   : IntToStr(MonthOf(storedDate_)) + separator + FormatDateTime("yyyy", storedDate_);
      // The quotes make the separator literal text in the format; ReadTypedDate splits at that
      // same character, so the result reads back.
      return dateText("mmm\"" + separator + "\"yyyy");
    case dtText:
      break;
  }
  return text;
}

// Disables the box as well as locking it. Unlocking sets the standard window colour, not a colour
// given earlier through SetColor.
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

// Unlike SetBold, this also clears italic, underline and strike-out.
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
  // The disabled group is left out, so a disabled box keeps its palette's text colour.
  for (auto group : {QPalette::Active, QPalette::Inactive}) p.setColor(group, QPalette::Text, fontColor_);
  setPalette(p);
}

void TORUCustomEdit::focusInEvent(QFocusEvent* e) {
  QLineEdit::focusInEvent(e);
  ApplyColors();
  // The baseline for what follows: Refuse returns to it, Value() falls back on it, and a text
  // equal to it is not checked again.
  textOnEntry_ = text();
}

// Answers why the typed text is refused, or an empty string. A refused text is already replaced by
// the entry text here, but telling the user is left to the caller through Refuse. An unchanged
// text is not judged, so a value set by the program does not trap the user.
QString TORUCustomEdit::TakeTyped(bool ALeaves) {
  const bool typed = ALeaves && !isReadOnly() && dataType_ != dtText && text() != textOnEntry_;
  const QString why = typed ? Refusal(text()) : QString();
  if (!why.isEmpty()) SetText(textOnEntry_.toStdString());
  // A value of the box's kind is shown formatted before the box's exit event
  // reads it; a frame's shorthand is left to the frame.
  const bool ofKind = typed && why.isEmpty() && (!alsoAccepts_ || !alsoAccepts_(text()));
  if (ofKind && formatOnExit_) FormatData();
  return why;
}

void TORUCustomEdit::focusOutEvent(QFocusEvent* e) {
  // A context menu or another window taking the focus does not leave the box.
  const bool leaves = e->reason() != Qt::PopupFocusReason && e->reason() != Qt::ActiveWindowFocusReason;
  // Must precede QLineEdit::focusOutEvent, which emits editingFinished: its handlers then find the
  // restored or formatted text, not the raw typing.
  const QString why = TakeTyped(leaves);
  if (leaves) typedPending_ = false;
  QLineEdit::focusOutEvent(e);
  ApplyColors();
  if (!why.isEmpty()) {
    Refuse(why);
    return;
  }
  // Formats once more because handlers of editingFinished may have put a new text in the box.
  if (leaves && formatOnExit_ && dataType_ != dtText) FormatData();
}

void TORUCustomEdit::CommitTyped() {
  if (!typedPending_ || isReadOnly()) return;
  // Cleared before anything is emitted, so a handler that calls CommitTyped again returns at once.
  typedPending_ = false;
  const QString why = TakeTyped(true);
  if (!why.isEmpty()) {
    Refuse(why);
    return;
  }
  if (formatOnExit_ && dataType_ != dtText) FormatData();
  // The taken text becomes the new baseline, so leaving the box later does not check it a second
  // time.
  textOnEntry_ = text();
  // The focus has not moved, so QLineEdit sends no signal of its own; after a refusal none is
  // sent.
  emit editingFinished();
}

void TORUCustomEdit::keyPressEvent(QKeyEvent* e) {
  const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
  if (enter && !isReadOnly() && text() != textOnEntry_) {
    const QString why = Refusal(text());
    if (!why.isEmpty()) {
      Refuse(why);
      // Accepting the event without passing it on keeps QLineEdit from emitting returnPressed and
      // keeps Enter from reaching a dialog's default button with a refused value.
      e->accept();
      return;
    }
  }
  QLineEdit::keyPressEvent(e);
}

void TORUCustomEdit::changeEvent(QEvent* e) {
  QLineEdit::changeEvent(e);
  if (e->type() == QEvent::ReadOnlyChange) ApplyColors();
}

// Its own meta-object code, so that a program using this file alone does not link the others.
#include "moc_ORUCustomEdit.cpp"
