/*
 * Passes a position and caption to the user-interaction service as a progress display. ShowBar
 * begins it and HideBar ends it; in between, moves are sent as offsets from MinValue, and while
 * hidden they change only the stored position or caption. OnCancel must be set before ShowBar,
 * which installs the cancel handler only if it finds one.
 */
#include "model/tree/ORUProgressBarDisplay.h"

#include "platform/UserInteraction.h"

TORUProgressBarDisplay::TORUProgressBarDisplay() = default;

TORUProgressBarDisplay::~TORUProgressBarDisplay() {
  try {
    HideBar();
  } catch (...) {
  }
}

void TORUProgressBarDisplay::ShowBar() {
  FPosition = MinValue;
  if (!FShowing) {
    UserInteraction().ProgressBegin(DisplayCaption, MaxValue - MinValue);
    if (OnCancel) UserInteraction().SetProgressCancelHandler([this] { Cancel(); });
    FShowing = true;
  }
  UserInteraction().ProgressStep(FPosition - MinValue, DisplayCaption);
}

void TORUProgressBarDisplay::HideBar() {
  if (!FShowing) return;
  // Cleared first, so if the service throws, the destructor does not try to end the display again.
  FShowing = false;
  UserInteraction().SetProgressCancelHandler(nullptr);
  UserInteraction().ProgressEnd();
}

void TORUProgressBarDisplay::Increment() {
  FPosition += FIncrementInterval;
  if (FShowing) UserInteraction().ProgressStep(FPosition - MinValue);
}

void TORUProgressBarDisplay::Reset() {
  FPosition = MinValue;
  if (FShowing) UserInteraction().ProgressStep(FPosition - MinValue);
}

void TORUProgressBarDisplay::UpdateDisplay(const std::string& ACaption) {
  DisplayCaption = ACaption;
  if (FShowing) UserInteraction().ProgressStep(FPosition - MinValue, ACaption);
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
