/*
 * Runs the progress bar against a scripted user interface and compares the logged calls. The range
 * and caption are set before ShowBar, and the bar's destructor ends the display.
 */
#include <gtest/gtest.h>

#include <memory>

#include "model/tree/ORUProgressBarDisplay.h"
#include "platform/UserInteraction.h"

TEST(ProgressBarDisplay, ShowsPositionsFromTheMinimumAndOffersCancel) {
  auto ui = std::make_shared<TScriptedUserInteraction>();
  UserInteractionGuard guard(ui);
  int cancelled = 0;
  {
    TORUProgressBarDisplay bar;
    bar.MinValue = 10;
    bar.MaxValue = 20;
    bar.DisplayCaption = "Loading";
    bar.OnCancel = [&] { ++cancelled; };
    bar.ShowBar();
    bar.SetIncrementInterval(3);
    bar.Increment();
    // The bar counts from its minimum, 10 + 3 = 13, while the display gets distances from it: a
    // range of 20 - 10 = 10, then steps 0 and 3.
    EXPECT_EQ(bar.Position(), 13);
    EXPECT_TRUE(ui->ProgressCancellable());
    EXPECT_TRUE(ui->PressProgressCancel());
    EXPECT_EQ(cancelled, 1);
  }
  EXPECT_FALSE(ui->ProgressActive());
  EXPECT_FALSE(ui->ProgressCancellable());
  const std::vector<std::string> expected{"begin Loading 10", "step 0 Loading", "step 3", "end"};
  EXPECT_EQ(ui->ProgressLog(), expected);
}

TEST(ProgressBarDisplay, NoCancelWithoutAHandler) {
  auto ui = std::make_shared<TScriptedUserInteraction>();
  UserInteractionGuard guard(ui);
  TORUProgressBarDisplay bar;
  bar.ShowBar();
  // With no OnCancel set there is nothing to press, so the call reports false.
  EXPECT_FALSE(ui->PressProgressCancel());
}
