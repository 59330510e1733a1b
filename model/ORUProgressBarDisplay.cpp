/*
 * Drives the application's progress display through UserInteraction() and tracks whether the bar
 * is open, so that ProgressBegin and ProgressEnd stay paired. The position is kept even while
 * hidden, but ShowBar starts again from MinValue.
 */
#include "model/ORUProgressBarDisplay.h"

#include "platform/UserInteraction.h"

TORUProgressBarDisplay::TORUProgressBarDisplay() = default;

TORUProgressBarDisplay::~TORUProgressBarDisplay() {
  // An exception leaving a destructor ends the program, so a failing ProgressEnd is swallowed
  // here.
  try {
    HideBar();
  } catch (...) {
  }
}

void TORUProgressBarDisplay::ShowBar() {
  FPosition = MinValue;
  if (!FShowing) {
    UserInteraction().ProgressBegin(DisplayCaption, MaxValue);
    FShowing = true;
  }
  UserInteraction().ProgressStep(FPosition, DisplayCaption);
}

void TORUProgressBarDisplay::HideBar() {
  if (!FShowing) return;
  // Cleared before ProgressEnd, so if that throws, a second HideBar does not end the bar again.
  FShowing = false;
  UserInteraction().ProgressEnd();
}

void TORUProgressBarDisplay::Increment() {
  FPosition += FIncrementInterval;
  if (FShowing) UserInteraction().ProgressStep(FPosition);
}

void TORUProgressBarDisplay::Reset() {
  FPosition = MinValue;
  if (FShowing) UserInteraction().ProgressStep(FPosition);
}

void TORUProgressBarDisplay::UpdateDisplay(const std::string& ACaption) {
  DisplayCaption = ACaption;
  if (FShowing) UserInteraction().ProgressStep(FPosition, ACaption);
  UserInteraction().ProcessMessages();
}

void TORUProgressBarDisplay::UpdateDisplayAndIncrement(const std::string& ACaption) {
  Increment();
  UpdateDisplay(ACaption);
}

void TORUProgressBarDisplay::Cancel() {
  if (OnCancel) OnCancel();
  UserInteraction().ProcessMessages();
}
