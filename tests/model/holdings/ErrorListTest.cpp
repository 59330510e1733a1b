/*
 * Pins down when an error list flashes a reported error to the user and when it merely stores it.
 * ReportAt moves a fixed clock, adds an error and compares the number of recorded flashes before
 * and after. An error for the same object is hidden two minutes after the first and shown again at
 * exactly five, while another object or ShowMessageWhatever shows it at once.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "model/holdings/ORUErrorList.h"
#include "model/tree/ORUObject.h"
#include "platform/Clock.h"
#include "platform/SysUtils.h"
#include "platform/UserInteraction.h"

namespace {

constexpr double kMinute = 1.0 / 1440;

struct ErrorListFixture {
  ClockGuard clock{EncodeDate(2015, 6, 1) + 0.5};
  UserInteractionGuard ui;
  TORUErrorList list;
  const TDateTime start = EncodeDate(2015, 6, 1) + 0.5;

  // Reports an error for the object at the minute; true when it was flashed.
  bool ReportAt(double AMinute, const TORUObject* AObject) {
    // Minutes count from the fixture's start, not from the previous report. The clock must move
    // before AddError, which stamps the error with the current time.
    clock.Fixed()->Set(start + AMinute * kMinute);
    const size_t before = ui.Scripted()->Flashes().size();
    list.AddError("actual", "shown " + std::to_string(AMinute), true, AObject);
    return ui.Scripted()->Flashes().size() > before;
  }
};

}  // namespace

TEST(ErrorList, SameObjectShowsHidesAndShowsAgain) {
  ErrorListFixture f;
  TORUObject unit;
  EXPECT_TRUE(f.ReportAt(0, &unit)) << "the first error is shown";
  EXPECT_FALSE(f.ReportAt(2, &unit)) << "two minutes later: hidden";
  // Minute 9 is past the limit whether it is measured from the error shown at 0 or from the hidden
  // one at 2.
  EXPECT_TRUE(f.ReportAt(9, &unit)) << "seven minutes after the last one: shown";
  EXPECT_EQ(f.list.Count(), 3) << "every error is kept, shown or not";
  EXPECT_EQ(f.list.Error(1)->TimeStamp, f.start + 2 * kMinute);
  EXPECT_EQ(f.ui.Scripted()->Flashes(), (std::vector<std::string>{"shown 0.000000", "shown 9.000000"}));
}

TEST(ErrorList, Rules) {
  struct Row {
    const char* name;
    double firstMinute, secondMinute;
    bool sameObject, showWhatever, secondShown;
  };
  const Row rows[] = {
      {"two objects a minute apart", 0, 1, false, false, true},
      {"same object a minute apart", 0, 1, true, false, false},
      {"same object exactly five minutes apart", 0, 5, true, false, true},
      {"same object, ShowMessageWhatever", 0, 1, true, true, true},
  };
  for (const Row& row : rows) {
    // A new list and clock for each row, so no earlier error can hide this row's first one.
    ErrorListFixture f;
    f.list.ShowMessageWhatever = row.showWhatever;
    TORUObject a, b;
    EXPECT_TRUE(f.ReportAt(row.firstMinute, &a)) << row.name;
    EXPECT_EQ(f.ReportAt(row.secondMinute, row.sameObject ? &a : &b), row.secondShown) << row.name;
  }
}

TEST(ErrorList, ErrorsWithoutAnObjectCountAsTheSame) {
  ErrorListFixture f;
  EXPECT_TRUE(f.ReportAt(0, nullptr));
  EXPECT_FALSE(f.ReportAt(1, nullptr));
}

// The list names objects by id: an object made where a freed one lived is another object.
TEST(ErrorList, AFreedObjectIsNotConfusedWithItsSuccessor) {
  ErrorListFixture f;
  auto first = std::make_unique<TORUObject>();
  EXPECT_TRUE(f.ReportAt(0, first.get()));
  // Freed before the second object is made, so the allocator may hand out the same address again.
  // A list comparing pointers would then hide the second error.
  first.reset();
  auto second = std::make_unique<TORUObject>();
  EXPECT_TRUE(f.ReportAt(1, second.get()));
}

TEST(ErrorList, NotAskedToShow) {
  ErrorListFixture f;
  f.list.AddError("actual", "user", false, nullptr);
  EXPECT_TRUE(f.ui.Scripted()->Flashes().empty());
  EXPECT_EQ(f.list.Count(), 1);
  EXPECT_EQ(f.list.Error(5), nullptr);
}
