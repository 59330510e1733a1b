/*
 * Checks how rates grow an amount over time and how an ERV uses that growth. A growth holds an
 * initial rate followed by dated rates, and GetERVForDate compounds an amount through them by
 * whole calendar months. Both the growth and the ERV keep earlier results for reuse, so several
 * tests edit the rates, dates or links and compare each answer with one worked out afresh. The
 * rest cover the stored form of the rates, their text summary, and the weighted and unweighted
 * amounts of an ERV.
 */
#include <cmath>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "RoundTrip.h"
#include "model/settings/ORUERV.h"
#include "model/settings/ORUGrowth.h"
#include "platform/Clock.h"
#include "platform/FormatSettings.h"
#include "platform/SysUtils.h"

namespace {

TDateTime D(int y, int m, int d) { return EncodeDate(y, m, d); }

// Gives the live entries of the growth, the initial rate at index 0 and the dated rates after it.
// Writing through these pointers changes g itself without going through its setters. The cast
// relies on a growth containing nothing but TORUAmountDate objects.
std::vector<TORUAmountDate*> Entries(TORUGrowth& g) {
  std::vector<TORUSaveableObject*> objects;
  g.GetListOfContainedObjects(objects);
  std::vector<TORUAmountDate*> entries;
  for (TORUSaveableObject* o : objects) entries.push_back(static_cast<TORUAmountDate*>(o));
  return entries;
}

// A growth made anew with the same entries and end: it has kept nothing.
std::unique_ptr<TORUGrowth> MadeAnew(TORUGrowth& g) {
  auto made = std::make_unique<TORUGrowth>();
  const std::vector<TORUAmountDate*> from = Entries(g);
  // The new growth already has its initial entry, so only the entries from index 1 on are added.
  // The rate of 0 is a placeholder that the next loop overwrites.
  for (size_t i = 1; i < from.size(); ++i) made->AddNewRate(0, from[i]->Date());
  const std::vector<TORUAmountDate*> to = Entries(*made);
  // Stored amounts are copied as they are. Going through the rate setters would multiply and
  // divide by 100 again, which can change the last bit and break the exact comparisons.
  for (size_t i = 0; i < from.size(); ++i) to[i]->SetAmount(from[i]->Amount());
  made->SetContinueBeyondAnalysisPeriod(g.ContinueBeyondAnalysisPeriod());
  made->SetValuationEndDate(g.ValuationEndDate());
  return made;
}

}  // namespace

TEST(Growth, GrowsByWholeCalendarMonths) {
  struct Case {
    const char* name;
    bool cont;
    TDateTime endDate;
    bool datedRate;
    TDateTime to;
    double expected;
  };
  // The start is 15 Jan 2010 and only year and month count, so 14 Jan 2012 is a full 24 months:
  // 100000 * 1.05^2 = 110250. With the dated rate it is 100000 * 1.05 * 1.02 = 107100. The fourth
  // case asks for 2015 but stops at Jan 2011, after one year.
  const Case cases[] = {
      {"5% two years, days ignored", true, 0, false, D(2012, 1, 14), 110250},
      {"same month: 0 months", true, 0, false, D(2010, 1, 31), 100000},
      {"12 months at 5% then 12 at 2%", true, 0, true, D(2012, 1, 1), 107100},
      {"stops at the valuation end date", false, D(2011, 1, 1), false, D(2015, 1, 1), 105000},
      {"before the start date: unchanged", true, 0, false, D(2009, 6, 1), 100000},
  };
  for (const auto& c : cases) {
    TORUGrowth g;
    g.SetInitialRate(0.05);
    if (c.datedRate) g.AddNewRate(0.02, D(2011, 1, 1));
    g.SetContinueBeyondAnalysisPeriod(c.cont);
    g.SetValuationEndDate(c.endDate);
    EXPECT_NEAR(g.GetERVForDate(c.to, D(2010, 1, 15), 100000), c.expected, 1e-6) << c.name;
  }
}

// Each dated rate runs from its date to the next one's; a date before the
// first rate's is grown at the initial rate only.
TEST(Growth, DatedRatesInTurn) {
  TORUGrowth g;
  g.SetInitialRate(0.05);
  g.AddNewRate(0.02, D(2011, 1, 1));
  g.AddNewRate(0.03, D(2012, 1, 1));
  g.SetContinueBeyondAnalysisPeriod(true);
  const TDateTime start = D(2010, 1, 15);
  // From Jan 2010 to Jul 2013 there are 42 months: 12 at 5%, 12 at 2% and the last 18 at 3%, hence
  // the power of 1.5.
  EXPECT_NEAR(g.GetERVForDate(D(2013, 7, 14), start, 100000), 100000 * 1.05 * 1.02 * std::pow(1.03, 1.5),
              1e-6);
  EXPECT_NEAR(g.GetERVForDate(D(2011, 7, 1), start, 100000), 100000 * 1.05 * std::pow(1.02, 0.5), 1e-6);
  EXPECT_NEAR(g.GetERVForDate(D(2010, 7, 1), start, 100000), 100000 * std::pow(1.05, 0.5), 1e-6);
}

// Growth factors are kept between calls in a small table: many more rates
// and month counts than it holds, asked in a scattered order and again, give
// the very figures worked out afresh.
TEST(Growth, FactorsOverManyRatesAndMonths) {
  std::vector<TORUGrowth> growths(97);
  for (size_t i = 0; i < growths.size(); ++i) {
    // The rates run from -2% to 7.6%, so shrinking amounts and a rate close to zero are covered
    // too.
    growths[i].SetInitialRate(0.001 * static_cast<double>(i) - 0.02);
    growths[i].SetContinueBeyondAnalysisPeriod(true);
  }
  const TDateTime start = D(2010, 1, 15);
  for (int pass = 0; pass < 2; ++pass) {
    for (int k = 0; k < 2000; ++k) {
      // 31 shares no factor with 97, so the steps reach every growth before coming back to the
      // first. The 2000 questions of a pass are all different pairs of rate and month count,
      // because 97 and 151 share no factor either.
      const TORUGrowth& g = growths[static_cast<size_t>(k * 31 + pass) % growths.size()];
      const int months = (k * 53) % 151;
      // Month counts from 0 to 150 are turned into a year and a month: 53 months give 4 years and
      // 5 months, so June 2014.
      const TDateTime to = D(2010 + months / 12, 1 + months % 12, 15);
      // The comparison is exact on purpose, as a kept factor must be the same double as a fresh
      // one. Rate(0) is used instead of the figure passed in, because storing a rate divided by
      // 100 can shift its last bit.
      ASSERT_EQ(g.GetERVForDate(to, start, 100000), 100000 * std::pow(1 + g.Rate(0), months / 12.0))
          << g.Rate(0) << " over " << months << " months";
    }
  }
}

// The steps a growth takes from a start date to a date are kept for the
// amounts grown next: after each edit, every amount at every date is the
// very figure of a growth made anew with the same entries.
TEST(Growth, KeptStepsFollowEveryEdit) {
  TORUGrowth g;
  g.SetInitialRate(0.05);
  g.AddNewRate(0.02, D(2011, 1, 1));
  g.SetContinueBeyondAnalysisPeriod(true);
  // The edits build on each other in this order. The two made through Entries bypass the growth's
  // own setters, and the kept steps must still notice them. An amount of 0.0007 there means a rate
  // of 7%.
  const std::pair<const char*, std::function<void()>> edits[] = {
      {"none", [] {}},
      {"initial rate's entry", [&] { Entries(g)[0]->SetAmount(0.0007); }},
      {"dated rate's date", [&] { Entries(g)[1]->SetDate(D(2012, 1, 1)); }},
      {"rate added", [&] { g.AddNewRate(0.04, D(2013, 1, 1)); }},
      {"growth stops at the end date", [&] { g.SetContinueBeyondAnalysisPeriod(false); }},
      {"end date", [&] { g.SetValuationEndDate(D(2013, 6, 1)); }},
      {"more steps than are kept",
       [&] {
         // An earlier edit made growth stop at the end date. Without switching that off again,
         // dates after June 2013 would not reach the rates added here, 2% from 2014 up to 7% from
         // 2019.
         g.SetContinueBeyondAnalysisPeriod(true);
         for (int y = 2014; y <= 2019; ++y) g.AddNewRate(0.01 * (y - 2012), D(y, 1, 1));
       }},
      {"rates cleared", [&] { g.ClearRates(); }},
      {"initial rate", [&] { g.SetInitialRate(0.03); }},
  };
  const TDateTime start = D(2010, 1, 15);
  // Jan 2012 comes twice with another date in between, so it is asked both before and after the
  // kept steps may have been replaced. The last date lies before the start.
  const TDateTime dates[] = {D(2012, 1, 14), D(2015, 3, 1), D(2012, 1, 14), D(2020, 7, 1), D(2009, 6, 1)};
  // Two amounts in a row for the same date let the second one use the steps kept for the first.
  const double amounts[] = {100000, 123456.78};
  for (const auto& [name, edit] : edits) {
    edit();
    for (TDateTime d : dates)
      for (double amount : amounts)
        EXPECT_EQ(g.GetERVForDate(d, start, amount), MadeAnew(g)->GetERVForDate(d, start, amount))
            << "after the edit: " << name << ", " << amount << " at " << DateToStr(d);
  }
}

TEST(Growth, RatesAreStoredDividedBy100) {
  TORUGrowth g;
  g.SetInitialRate(0.05);
  std::vector<TORUSaveableObject*> entries;
  g.GetListOfContainedObjects(entries);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_DOUBLE_EQ(static_cast<TORUAmountDate*>(entries[0])->Amount(), 0.0005);
  EXPECT_DOUBLE_EQ(g.Rate(0), 0.05);

  // Three quarters of a day is added to show that only the date is stored.
  g.AddNewRate(0.03, D(2011, 1, 1) + 0.75);
  EXPECT_EQ(g.RateDate(1), D(2011, 1, 1));  // time of day dropped
  EXPECT_EQ(g.NumberOfExtraRates(), 1);
  EXPECT_DOUBLE_EQ(g.MaxValue(), 0.05);
  EXPECT_DOUBLE_EQ(g.MinValue(), 0.03);
  EXPECT_TRUE(g.GrowthOtherThanInitialHasBeenSpecified());

  // Clearing goes further than removing the dated rates: the initial rate goes back to 0 as well.
  g.ClearRates();
  EXPECT_EQ(g.NumberOfExtraRates(), 0);
  EXPECT_EQ(g.Rate(0), 0);
  EXPECT_TRUE(g.ContainsNoEntries());
  EXPECT_FALSE(g.GrowthOtherThanInitialHasBeenSpecified());
}

TEST(Growth, TextSummary) {
  FormatSettingsGuard guard;
  // The expected text needs a point as its decimal separator, so it is set here instead of being
  // left to the machine's settings.
  FormatSettings().DecimalSeparator = '.';
  TORUGrowth g;
  g.SetInitialRate(0.05);
  g.AddNewRate(0.01, D(2006, 9, 1));
  EXPECT_EQ(g.TextSummary(), "Initial: 5.00%; From Sep-2006: 1.00%");
}

TEST(Growth, FileKeepsStoredEntriesInOrder) {
  TORUGrowth g;
  g.SetInitialRate(0.04);
  g.AddNewRate(0.02, D(2011, 1, 1));
  g.AddNewRate(0.01, D(2013, 6, 1));
  g.SetContinueBeyondAnalysisPeriod(true);
  g.SetValuationEndDate(D(2030, 1, 14));
  const std::string text = SavedText(&g);
  // The file holds the rate divided by 100, so 4% is written as 0.0004. The small tolerance below
  // allows for the division and the multiplication back.
  EXPECT_NE(text.find("Amount=0.0004\r\n"), std::string::npos) << text;
  auto copy = ExpectRoundTrip<TORUGrowth>(&g);
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->NumberOfExtraRates(), 2);
  EXPECT_NEAR(copy->Rate(0), 0.04, 1e-15);
  EXPECT_NEAR(copy->Rate(2), 0.01, 1e-15);
  EXPECT_EQ(copy->RateDate(1), D(2011, 1, 1));
  EXPECT_TRUE(copy->ContinueBeyondAnalysisPeriod());
}

TEST(ERV, WeightingAndUnweightedAmountKeptInStep) {
  TORUERV erv;
  erv.SetWeighting(1.1);
  erv.SetAmountUnweighted(Currency(100000.0));
  // The amount is the unweighted amount times the weighting: 100000 * 1.1 = 110000. Setting the
  // amount works backwards: 121000 / 1.1 = 110000.
  EXPECT_EQ(erv.Amount(), Currency(110000.0));
  erv.SetAmount(Currency(121000.0));
  EXPECT_EQ(erv.AmountUnweighted(), Currency(110000.0));
  // Fixing applies the new weighting to the unweighted amount, 110000 * 1.2 = 132000, makes that
  // the amount on both sides and leaves a weighting of 1.
  erv.FixERVWithWeighting(1.2);
  EXPECT_EQ(erv.Amount(), Currency(132000.0));
  EXPECT_EQ(erv.AmountUnweighted(), Currency(132000.0));
  EXPECT_EQ(erv.Weighting(), 1);

  // With a weighting of 0 the amount cannot be divided back, so the unweighted amount keeps its
  // last value.
  erv.SetWeighting(0);
  erv.SetAmount(Currency(5.0));
  EXPECT_EQ(erv.AmountUnweighted(), Currency(132000.0));  // not recomputed at weighting 0
}

TEST(ERV, GrowsOnlyWithGrowthAndUseGrowth) {
  // A new ERV takes the current time as its date, which is where growth starts, so the clock is
  // fixed first.
  ClockGuard clock(D(2010, 1, 15) + 0.5);
  TORUERV erv;
  EXPECT_EQ(erv.ERVDate(), D(2010, 1, 15) + 0.5);
  erv.SetAmountUnweighted(Currency(100000.0));
  EXPECT_EQ(erv.GetERVForDate(D(2012, 1, 14)), Currency(100000.0));  // no growth linked
  TORUGrowth g;
  g.SetInitialRate(0.05);
  g.SetContinueBeyondAnalysisPeriod(true);
  erv.SetGrowth(&g);
  EXPECT_EQ(erv.GetERVForDate(D(2012, 1, 14)), Currency(110250.0));
  // The growth stays linked. The flag alone switches it off.
  erv.SetUseGrowth(false);
  EXPECT_EQ(erv.GetERVForDate(D(2012, 1, 14)), Currency(100000.0));
}

// An ERV keeps its last answers with growth: after each edit of what they
// were grown from, every answer is the growth's own figure for the date.
TEST(ERV, KeptAnswersFollowEveryEdit) {
  ClockGuard clock(D(2010, 1, 15));
  TORUGrowth g;
  g.SetInitialRate(0.05);
  g.AddNewRate(0.02, D(2011, 1, 1));
  g.SetContinueBeyondAnalysisPeriod(true);
  // Both growths are declared before the ERV that points at them, so they outlive it.
  TORUGrowth other;
  other.SetInitialRate(0.01);
  TORUERV erv;
  erv.SetAmountUnweighted(Currency(100000.0));
  erv.SetGrowth(&g);
  // Entries are looked up on each call, not held, because clearing the rates can remove them
  // between edits.
  auto entry = [&g](size_t i) {
    std::vector<TORUSaveableObject*> entries;
    g.GetListOfContainedObjects(entries);
    return static_cast<TORUAmountDate*>(entries.at(i));
  };
  // Most of these change the growth and never touch the ERV, which must still drop answers grown
  // from the old state. They build on each other, and the last one links a different growth.
  const std::pair<const char*, std::function<void()>> edits[] = {
      {"none", [] {}},
      {"initial rate's entry", [&] { entry(0)->SetAmount(0.0007); }},
      {"dated rate's date", [&] { entry(1)->SetDate(D(2012, 1, 1)); }},
      {"rate added", [&] { g.AddNewRate(0.04, D(2013, 1, 1)); }},
      {"growth stops at the end date", [&] { g.SetContinueBeyondAnalysisPeriod(false); }},
      {"end date", [&] { g.SetValuationEndDate(D(2013, 6, 1)); }},
      {"rates cleared", [&] { g.ClearRates(); }},
      {"initial rate", [&] { g.SetInitialRate(0.03); }},
      {"ERV date", [&] { erv.SetERVDate(D(2009, 1, 1)); }},
      {"weighting", [&] { erv.SetWeighting(1.1); }},
      {"another growth", [&] { erv.SetGrowth(&other); }},
  };
  const TDateTime dates[] = {D(2012, 1, 14), D(2015, 3, 1), D(2012, 1, 14), D(2020, 7, 1)};
  for (const auto& [name, edit] : edits) {
    edit();
    for (TDateTime d : dates) {
      // The reference figure bypasses the ERV's kept answers. It grows the weighted amount from
      // the ERV's current date, through whichever growth is linked now.
      const Currency fresh(erv.Growth()->GetERVForDate(d, erv.ERVDate(), erv.Amount().ToDouble()));
      EXPECT_EQ(erv.GetERVForDate(d), fresh) << "after the edit: " << name << ", at " << DateToStr(d);
    }
  }
}

TEST(ERV, RoundTrip) {
  TORUERV erv;
  erv.SetERVDate(43845);
  erv.SetWeighting(0.75);
  erv.SetAmountUnweighted(Currency(12345.5));
  // An ERV uses growth unless told otherwise, so false shows that the flag is really read from the
  // file.
  erv.SetUseGrowth(false);
  auto copy = ExpectRoundTrip<TORUERV>(&erv);
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->Amount(), erv.Amount());
  EXPECT_EQ(copy->AmountUnweighted(), Currency(12345.5));
  EXPECT_FALSE(copy->UseGrowth());
}
