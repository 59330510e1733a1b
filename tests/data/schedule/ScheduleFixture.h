#pragma once
// A property dataset for one test: its band file in a fresh folder, a fixed
// clock (15 January 2025, noon) and a fixed random seed; the schedule open
// and empty.

#include "data/schedule/dmPropertyDataset.h"
#include "platform/Clock.h"
#include "platform/Random.h"
#include "platform/TDateTime.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

class ScheduleTest : public ::testing::Test {
 protected:
  ScheduleTest() : documents_("XDG_DOCUMENTS_DIR", folder_.Str()) {
    pd = std::make_unique<TdmdPropertyDataset>();
    pd->ResetCDSchedule();
  }

  static TDateTime Today() { return EncodeDate(2025, 1, 15); }
  static TDateTime NowValue() { return Today() + 0.5; }
  static TDateTime MonthsAhead(int months) { return IncMonth(Today(), months); }

  TField& F(const char* name) { return pd->cdSchedule.FieldByName(name); }

  // Appends a row filled by the callback and posts it (the rules run).
  void AddRow(const std::function<void(TDataSet&)>& fill) {
    pd->cdSchedule.Append();
    fill(pd->cdSchedule);
    pd->cdSchedule.Post();
  }
  void Repost() {
    pd->cdSchedule.Edit();
    pd->cdSchedule.Post();
  }

  kestro_test::TempFolder folder_{"kestro_schedule"};
  kestro_test::EnvGuard documents_;
  ClockGuard clock_{NowValue()};
  RandomSeedGuard seed_{1234};
  std::unique_ptr<TdmdPropertyDataset> pd;
};
