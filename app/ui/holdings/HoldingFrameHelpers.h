#pragma once
// Small helpers shared by the estate, portfolio and loan frames.

#include <QString>
#include <string>

#include "app/ui/controls/FrameText.h"  // MoneyText
#include "common/ORULib.h"
#include "platform/TDateTime.h"

class QWidget;
class TORUdit;

// A typed edit of the kind, named for tests and accessibility.
TORUdit* MakeEdit(QWidget* AParent, const char* AName, TDataType AKind, int ADecimals = 0);
// Shows a date as "dd-mmm-yyyy"; 0 leaves the box empty.
void ShowDate(TORUdit* AEdit, TDateTime ADate);
// Sets the text with the cursor at the start.
void SetEditText(TORUdit* AEdit, const std::string& AText);
// A number with thousands separators and no decimals.
QString WholeNumberText(double AValue);
