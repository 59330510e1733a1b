/*
 * Gives the typed edit box a background that depends on its state, and methods that switch a whole
 * look at once. CurrentBackground picks the colour, and the two colour setters call ApplyColors
 * after storing theirs.
 */
#include "common/ui/TORUrzEdit.h"

#include "platform/FormatSettings.h"
#include "platform/SysUtils.h"

TORUrzEdit::TORUrzEdit(QWidget* parent)
    : TORUCustomEdit(parent), focusColor_(WindowColor()), readOnlyColor_(ButtonFaceColor()) {}

std::string TORUrzEdit::FullDateText(TDateTime d) const {
  return FormatDateTime(DateFormat() == dfLong ? "dd-mmm-yyyy" : FormatSettings().ShortDateFormat, d);
}

QColor TORUrzEdit::CurrentBackground() const {
  // Read-only is tested first, so a read-only box keeps its colour even while it has the focus.
  if (isReadOnly()) return readOnlyColor_;
  if (hasFocus()) return focusColor_;
  return Color();
}

void TORUrzEdit::SetFocusColor(const QColor& c) {
  focusColor_ = c;
  ApplyColors();
}

void TORUrzEdit::SetReadOnlyColor(const QColor& c) {
  readOnlyColor_ = c;
  ApplyColors();
}

void TORUrzEdit::SetToReadOnly(bool makeItReadOnly) {
  // This replaces a colour given through SetFocusColor; leaving read-only sets the window colour,
  // not the earlier one.
  focusColor_ = makeItReadOnly ? ButtonFaceColor() : WindowColor();
  TORUCustomEdit::SetToReadOnly(makeItReadOnly);
}

void TORUrzEdit::DisableEdit() {
  SetColor(ButtonFaceColor());
  SetFontColor(Qt::black);
  SetBold(true);
  setReadOnly(true);
  setFocusPolicy(Qt::ClickFocus);
  setEnabled(false);
}

void TORUrzEdit::EnableEdit() {
  SetColor(Qt::white);
  SetFontColor(Qt::black);
  SetBold(false);
  setReadOnly(false);
  setFocusPolicy(Qt::StrongFocus);
  setEnabled(true);
}

void TORUrzEdit::SetORUStyle(TORUEditStyle style) {
  oruStyle_ = style;
  switch (style) {
    case bsInput:
      setEnabled(true);
      focusColor_ = Qt::white;
      SetColor(Qt::white);
      SetFontColor(Qt::black);
      SetFontStyle(false);
      setReadOnly(false);
      setFocusPolicy(Qt::StrongFocus);
      break;
    case bsOutput:
      setEnabled(true);
      focusColor_ = ButtonFaceColor();
      SetColor(ButtonFaceColor());
      SetFontColor(Qt::black);
      SetFontStyle(true);
      setReadOnly(true);
      setFocusPolicy(Qt::ClickFocus);
      break;
    case bsNotUsed:
      // Only the enabled state changes here; colours, font and read-only state stay as they were.
      // The other two styles enable the box first, so they can follow this one.
      setEnabled(false);
      break;
  }
}

// Its own meta-object code, so that a program using this file alone does not link the others.
#include "moc_TORUrzEdit.cpp"
