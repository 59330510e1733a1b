// Process-wide services: clock, random source, user interaction, format settings.
#include <gtest/gtest.h>

#include "platform/Clock.h"
#include "platform/FormatSettings.h"
#include "platform/Random.h"
#include "platform/UserInteraction.h"

namespace {

TEST(Clock, FixedClockAndGuard) {
  // Read before the guard takes over, so it holds the system time that the last two checks compare
  // with.
  const TDateTime before = Now();
  {
    // The whole part of a TDateTime is the day and the fraction is the time, so 0.75 is 18:00. It
    // has an exact binary form, which lets the check on Time() use plain equality.
    ClockGuard guard(EncodeDate(2024, 11, 15) + 0.75);
    EXPECT_EQ(Date(), EncodeDate(2024, 11, 15));
    EXPECT_EQ(Time(), 0.75);
    const uint64_t t0 = TickCount();
    Sleep(1500);  // a fixed clock moves on instead of waiting
    EXPECT_EQ(TickCount() - t0, 1500u);
    // 18:00:00 plus 1500 ms is 18:00:01.5, and the second is cut, not rounded.
    EXPECT_EQ(SecondOf(Now()), 1);
    guard.Fixed()->Set(EncodeDate(2030, 1, 1));
    EXPECT_EQ(YearOf(Now()), 2030);
  }
  EXPECT_GE(Now(), before);  // the system clock is back
  // A clock still fixed at 2030 would pass the check above for as long as the real date is
  // earlier; the limit of one day catches it.
  EXPECT_LT(Now() - before, 1.0);
}

TEST(Random, PlatformGenerator) {
  // The first step gives 42 * 134775813 + 1 mod 2^32 = 1365616851, and times 100 shifted right by
  // 32 bits that is 31, the first value expected below.
  RandomSeedGuard guard(42);
  // seed = seed * 134775813 + 1 (mod 2^32); Random(n) = seed * n >> 32
  int drawn[5];
  for (int& d : drawn) d = Random(100);
  EXPECT_EQ(std::vector<int>(drawn, drawn + 5), (std::vector<int>{31, 87, 20, 15, 1}));
  EXPECT_EQ(RandSeed(), 84669375u);
  SetRandSeed(7);
  // 7 * 134775813 + 1 = 943430692, so the float is the new seed divided by 2^32.
  EXPECT_DOUBLE_EQ(RandomFloat(), 943430692 / 4294967296.0);
  // The next seed is 3603733685, about 0.839 of 2^32. Times the width 60 that gives 50, and -30 +
  // 50 = 20. A width of 61 would give 21, so the upper bound is never drawn.
  EXPECT_EQ(RandomRange(-30, 30), 20);
  EXPECT_EQ(RandomRange(5, 5), 5);
}

TEST(Random, GuardRestoresSeed) {
  SetRandSeed(99);
  {
    RandomSeedGuard guard(1);
    Random(10);
  }
  EXPECT_EQ(RandSeed(), 99u);
  {
    ClockGuard clock(EncodeDate(2024, 1, 1) + 0.5);
    // Takes no seed, because Randomize replaces it at once; the guard is here to put the old one
    // back.
    RandomSeedGuard guard;
    Randomize();
    const uint32_t a = RandSeed();
    Randomize();
    EXPECT_EQ(RandSeed(), a);  // seeded from the (fixed) clock only
  }
}

TEST(UserInteraction, ScriptedAnswersAndRecords) {
  UserInteractionGuard guard;
  TScriptedUserInteraction& ui = *guard.Scripted();
  EXPECT_EQ(&UserInteraction(), &ui);
  ui.QueueAnswer(TModalResult::mrNo);
  EXPECT_EQ(UserInteraction().MessageDlg("Save?", TMsgDlgType::mtConfirmation, mbYesNoCancel),
            TModalResult::mrNo);
  // The queue held one answer and the first dialog used it up, so this one gets the default,
  // mrYes.
  EXPECT_EQ(UserInteraction().MessageDlg("Again?", TMsgDlgType::mtConfirmation, mbYesNo),
            TModalResult::mrYes);
  ui.SetDefaultAnswer(TModalResult::mrCancel);
  EXPECT_EQ(UserInteraction().MessageDlg("Third?", TMsgDlgType::mtWarning, mbOKCancel),
            TModalResult::mrCancel);
  ASSERT_EQ(ui.Dialogs().size(), 3u);
  EXPECT_EQ(ui.Dialogs()[0].text, "Save?");
  EXPECT_EQ(ui.Dialogs()[0].answer, TModalResult::mrNo);

  UserInteraction().ShowMessage("m");
  UserInteraction().ShowError("e");
  UserInteraction().FlashMessage("f", 1);
  UserInteraction().ProgressBegin("Working", 3);
  UserInteraction().ProgressStep(1, "one");
  UserInteraction().ProgressEnd();
  UserInteraction().ProcessMessages();
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"m"});
  EXPECT_EQ(ui.Errors(), std::vector<std::string>{"e"});
  EXPECT_EQ(ui.Flashes(), std::vector<std::string>{"f"});
  EXPECT_EQ(ui.ProgressLog(), (std::vector<std::string>{"begin Working 3", "step 1 one", "end"}));
  // Flash and progress calls do not add to this count.
  EXPECT_EQ(ui.ProcessMessagesCount(), 1);

  EXPECT_EQ(UserInteraction().AskForText("C", "Name?", "dflt"), "dflt");
  ui.QueueText("typed");
  EXPECT_EQ(UserInteraction().AskForText("C", "Name?", "dflt"), "typed");
  // A cancelled question returns empty text, not the default passed in.
  ui.SetCancelTextQuestions(true);
  EXPECT_EQ(UserInteraction().AskForText("C", "Name?", "dflt"), "");
}

TEST(UserInteraction, GuardRestoresPrevious) {
  IUserInteraction* before = &UserInteraction();
  {
    UserInteractionGuard guard;
    EXPECT_NE(&UserInteraction(), before);
  }
  EXPECT_EQ(&UserInteraction(), before);
}

TEST(FormatSettings, GuardRestores) {
  const std::string before = FormatSettings().CurrencyString;
  {
    FormatSettingsGuard guard;
    FormatSettings().CurrencyString = "$";
  }
  EXPECT_EQ(FormatSettings().CurrencyString, before);
  EXPECT_EQ(FormatSettings().ShortDateFormat, "dd/mm/yyyy");
}

}  // namespace
