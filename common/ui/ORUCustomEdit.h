#pragma once

// The behaviour shared by the typed edit boxes TORUdit and TORUrzEdit: the
// text is read as a number or a date of the box's DataType and written back
// in a canonical form when the user leaves the box. Text that is not a value
// of the box's kind is refused as the user leaves the box or presses Enter:
// the box shows its previous value again, keeps the focus, and a short
// message appears beside it (RefusalMessage, InputRefused).

#include <QColor>
#include <QLineEdit>
#include <QString>
#include <functional>
#include <string>

#include "common/ORULib.h"

class TORUCustomEdit : public QLineEdit {
  Q_OBJECT

 public:
  explicit TORUCustomEdit(QWidget* parent = nullptr);

  TDataType DataType() const { return dataType_; }
  void SetDataType(TDataType v) { dataType_ = v; }
  int DecimalPlaces() const { return decimalPlaces_; }
  void SetDecimalPlaces(int v) { decimalPlaces_ = v; }
  TDateFormat DateFormat() const { return dateFormat_; }
  void SetDateFormat(TDateFormat v) { dateFormat_ = v; }
  QString Suffix() const { return suffix_; }
  void SetSuffix(const QString& v) { suffix_ = v; }
  QString ErrorMessage() const { return errorMessage_; }
  void SetErrorMessage(const QString& v) { errorMessage_ = v; }
  bool BlankIfZero() const { return blankIfZero_; }
  void SetBlankIfZero(bool v) { blankIfZero_ = v; }
  bool FormatOnExit() const { return formatOnExit_; }
  void SetFormatOnExit(bool v) { formatOnExit_ = v; }

  // Whether a negative amount may be typed (a rent, an area or a price may not).
  bool AllowNegative() const { return allowNegative_; }
  void SetAllowNegative(bool v) { allowNegative_ = v; }
  // More text the box takes beside values of its kind (a frame's shorthand,
  // which the frame reads when the box is left).
  void SetAlsoAccepts(std::function<bool(const QString&)> AAccepts) { alsoAccepts_ = std::move(AAccepts); }
  // A frame's own check of a value of the box's kind: empty when it can
  // stand, else why not (a lease end before its start).
  void SetCheck(std::function<QString(const QString&)> ACheck) { check_ = std::move(ACheck); }

  // Text typed since the box was last left is taken as leaving the box takes
  // it, with no focus change (a window that is not active gets none): refused
  // text is put back and said why; otherwise editingFinished is emitted.
  void CommitTyped();
  // Null when the text can stand; else why it cannot.
  QString Refusal(const QString& AText) const;
  // The message of the last refused text.
  QString RefusalMessage() const { return refusalMessage_; }

  // The amount in the text of an amount box (with its K/M multiplier; a
  // leading '-' or '(' is negative); while the text is not an amount, the
  // amount the box held when the user entered it. Other kinds: the digits and
  // the decimal separator of the text. Writing puts the number's general form
  // in the box and formats it.
  double Value() const;
  void SetValue(double x);
  // A percentage box's value as a fraction; 0 (and no effect) otherwise.
  double UserPercentageDisplay() const;
  void SetUserPercentageDisplay(double x);

  // Formats the text and answers the date it holds (0 when none, 407966 for "Perp").
  TDateTime Date();
  // The last formatting failed.
  bool Error() const { return error_; }
  void FormatData();

  virtual void SetToReadOnly(bool makeItReadOnly);

  // The background of the box.
  QColor Color() const { return color_; }
  void SetColor(const QColor& c);
  QColor FontColor() const { return fontColor_; }
  void SetFontColor(const QColor& c);

  static QColor ButtonFaceColor();
  static QColor WindowColor();

 signals:
  void InputRefused(const QString& AMessage);

 protected:
  void focusInEvent(QFocusEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void changeEvent(QEvent* e) override;

  // The text of a full date (not "Perp") in the box's DateFormat.
  virtual std::string FullDateText(TDateTime d) const = 0;
  // The background the box shows now.
  virtual QColor CurrentBackground() const;
  void ApplyColors();
  void SetBold(bool bold);
  // Bold alone, or no style at all.
  void SetFontStyle(bool bold);

 private:
  std::string Text() const;
  void SetText(const std::string& s);
  std::string FormatForKind(const std::string& text);
  // An amount in the box's form (money, number, with the suffix, percentage).
  std::string AmountText(double AValue) const;
  // The checks and formatting of leaving the box (when ALeaves); the refusal, if any.
  QString TakeTyped(bool ALeaves);
  // Puts back the text the box held on entry and says why, keeping the focus.
  void Refuse(const QString& AWhy);

  TDataType dataType_ = dtCurrency;
  int decimalPlaces_ = 0;
  TDateFormat dateFormat_ = dfLong;
  QString suffix_;
  QString errorMessage_;
  bool blankIfZero_ = false;
  bool formatOnExit_ = true;
  bool error_ = false;
  bool typedPending_ = false;  // typed into and not left since
  bool allowNegative_ = true;
  std::function<bool(const QString&)> alsoAccepts_;
  std::function<QString(const QString&)> check_;
  QString textOnEntry_;
  QString refusalMessage_;
  TDateTime storedDate_ = 0;
  QColor color_;
  QColor fontColor_;
};
