/*
 * Creates the typed edits of the holding frames and turns dates, strings and numbers into the text
 * they show.
 */
#include "app/ui/holdings/HoldingFrameHelpers.h"

#include "common/ui/ORUQtText.h"
#include "common/ui/TORUdit.h"
#include "platform/Currency.h"
#include "platform/SysUtils.h"

TORUdit* MakeEdit(QWidget* AParent, const char* AName, TDataType AKind, int ADecimals) {
  auto* edit = new TORUdit(AParent);
  edit->setObjectName(AName);
  edit->SetDataType(AKind);
  edit->SetDecimalPlaces(ADecimals);
  return edit;
}

void ShowDate(TORUdit* AEdit, TDateTime ADate) {
  if (ADate == 0) {
    AEdit->clear();
    return;
  }
  AEdit->setText(ToQ(FormatDateTime("dd-mmm-yyyy", ADate)));
  AEdit->FormatData();
}

void SetEditText(TORUdit* AEdit, const std::string& AText) {
  AEdit->setText(ToQ(AText));
  // setText leaves the cursor at the end, so a long text would otherwise show its tail and hide
  // its start.
  AEdit->setCursorPosition(0);
}

QString WholeNumberText(double AValue) { return ToQ(FormatFloat("#,##0", AValue)); }
