#pragma once

// Typed edit box with focus and read-only colours and the input/output looks
// (see TORUCustomEdit).

#include "common/ui/ORUCustomEdit.h"
#include "common/ui/ORUEditLib.h"

// The edit control the typed edit boxes are built on.
using TRzEdit = QLineEdit;

class TORUrzEdit : public TORUCustomEdit {
  Q_OBJECT

 public:
  explicit TORUrzEdit(QWidget* parent = nullptr);

  TORUEditStyle ORUStyle() const { return oruStyle_; }
  void SetORUStyle(TORUEditStyle style);

  void SetToReadOnly(bool makeItReadOnly) override;
  void DisableEdit();
  void EnableEdit();

  // Background while the box has the focus, and while it is read-only.
  QColor FocusColor() const { return focusColor_; }
  void SetFocusColor(const QColor& c);
  QColor ReadOnlyColor() const { return readOnlyColor_; }
  void SetReadOnlyColor(const QColor& c);

 protected:
  // dfLong "dd-mmm-yyyy", dfShort the short date form of the format settings.
  std::string FullDateText(TDateTime d) const override;
  QColor CurrentBackground() const override;

 private:
  TORUEditStyle oruStyle_ = bsInput;
  QColor focusColor_;
  QColor readOnlyColor_;
};
