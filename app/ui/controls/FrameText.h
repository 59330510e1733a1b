#pragma once
// Small helpers the detail frames share: dates and money as the frames show
// them, and typed edits made ready for one kind of content.

#include <QString>
#include <string>

#include "common/ORULib.h"
#include "platform/TDateTime.h"

class QWidget;
class QPlainTextEdit;
class TORUCustomEdit;
class TORUcxPopUpEdit;
class TORUrzEdit;

// "dd-mmm-yyyy"; empty for 0.
QString DateText(TDateTime ADate);
// The currency format without decimals.
QString MoneyText(double AAmount);

// A typed edit of the given kind and decimals, parented to AParent.
TORUrzEdit* MakeEdit(QWidget* AParent, TDataType AKind, int ADecimals = 0);
TORUcxPopUpEdit* MakePopUpEdit(QWidget* AParent, TDataType AKind, int ADecimals = 0);

// The date a date edit holds; AOld when its text is no date (the edit then
// shows the conversion error and Error() is set).
TDateTime EditDate(TORUCustomEdit& AEdit, TDateTime AOld);

// A memo's lines as comma text and back.
std::string MemoCommaText(const QPlainTextEdit& AMemo);
void SetMemoCommaText(QPlainTextEdit& AMemo, const std::string& AText);
