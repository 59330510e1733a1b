/*
 * Checks how a cash-flow analyser slices a series of dated incomes into blocks, each with a low
 * and a high amount, two dates and an overrented mark. Layers are horizontal slices that last as
 * long as the income covers them, while term and reversion gives one block from zero for each
 * stretch of level income, cut in two where the ERV falls inside it. Adding or changing an input
 * reruns the slicing unless an update bracket is open, so the tests set dates, method, ERV and
 * starting rent first. The later tests cover those reruns, the cuts at the ERV and starting rent,
 * and the input collection.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "model/engine/CashflowAnalyser.h"

namespace {

constexpr int kOpen = 0;  // an end of +infinity

// For negative incomes low is the edge nearer zero, so a slice of outgoings reads -5000 to -8000
// and high is the smaller number.
struct Block {
  double low;
  double high;
  int startYear;
  int endYear;
};

// Infinity has no calendar date, so it is tested before the year is taken. A date other than 1
// January is marked, as the bare year would make a wrong block look right in the failure text.
std::string YearText(TDateTime d) {
  if (std::isinf(d)) return "open";
  return std::to_string(YearOf(d)) + (MonthOf(d) == 1 && DayOf(d) == 1 ? "" : "(not 1 Jan)");
}

std::string Describe(const TCashflowAnalyser& a) {
  std::ostringstream s;
  for (int i = 0; i < a.NumberOfOutputs(); ++i) {
    const TCashflowOutput& o = *a.GetOutput(i);
    s << "  " << o.LowAmount << " to " << o.HighAmount << " " << YearText(o.StartDate) << "-"
      << YearText(o.EndDate) << (o.Overrented() ? " overrented" : "") << "\n";
  }
  return s.str();
}

TDateTime Year(int y) { return y == kOpen ? std::numeric_limits<double>::infinity() : EncodeDate(y, 1, 1); }

// Compares blocks in output order and with exact amounts. It suits only analysers whose ERV and
// starting rent are still 0, since the overrented check below assumes that.
void ExpectBlocks(const TCashflowAnalyser& a, const std::vector<Block>& expected, const std::string& name) {
  SCOPED_TRACE(name + ", blocks found:\n" + Describe(a));
  // A wrong count ends this helper before the loop can index past the outputs. It does not end the
  // calling test, so the remaining profiles are still checked.
  ASSERT_EQ(a.NumberOfOutputs(), static_cast<int>(expected.size()));
  for (size_t i = 0; i < expected.size(); ++i) {
    const TCashflowOutput& o = *a.GetOutput(static_cast<int>(i));
    EXPECT_EQ(o.LowAmount, expected[i].low) << "block " << i;
    EXPECT_EQ(o.HighAmount, expected[i].high) << "block " << i;
    EXPECT_EQ(o.StartDate, Year(expected[i].startYear)) << "block " << i;
    EXPECT_EQ(o.EndDate, Year(expected[i].endYear)) << "block " << i;
    // With ERV and starting rent 0 every block is overrented unless its low is below 0.
    EXPECT_EQ(o.Overrented(), o.LowAmount >= 0) << "block " << i;
  }
}

struct ProfileCase {
  const char* name;  // the built-in sample profile, with the blocks its rules give
  void (TCashflowAnalyser::*load)();
  // TestCase01 has rents of 5,000 from 2000, 10,000 from 2002, 15,000 from 2004, 8,000 from 2006
  // and 20,000 from 2008. The fall to 8,000 splits the 2002 rise: 5,000 to 8,000 runs on, while
  // 8,000 to 10,000 ends in 2006. The rise in 2008 then starts a new layer from 8,000 to 20,000.
  std::vector<Block> layers;
  // The same rents give a block from zero to the full rent for each stretch, such as 0 to 15,000
  // for 2004-2006. Years without income, such as 2004-2006 in TestCase02, have no block by either
  // method.
  std::vector<Block> termAndReversion;
};

const std::vector<ProfileCase>& Profiles() {
  // TestCase01 must stay first: the test of inputs out of date order takes its expected layers
  // from index 0.
  static const std::vector<ProfileCase> cases = {
      {"TestCase01",
       &TCashflowAnalyser::TestCase01,
       {{0, 5000, 2000, kOpen},
        {5000, 8000, 2002, kOpen},
        {8000, 10000, 2002, 2006},
        {10000, 15000, 2004, 2006},
        {8000, 20000, 2008, kOpen}},
       {{0, 5000, 2000, 2002},
        {0, 10000, 2002, 2004},
        {0, 15000, 2004, 2006},
        {0, 8000, 2006, 2008},
        {0, 20000, 2008, kOpen}}},
      {"TestCase02",
       &TCashflowAnalyser::TestCase02,
       {{0, 5000, 2000, 2004}, {5000, 10000, 2002, 2004}, {0, 5000, 2006, kOpen}, {5000, 10000, 2008, kOpen}},
       {{0, 5000, 2000, 2002}, {0, 10000, 2002, 2004}, {0, 5000, 2006, 2008}, {0, 10000, 2008, kOpen}}},
      {"TestCase03",
       &TCashflowAnalyser::TestCase03,
       {{0, 5000, 2001, 2004}, {5000, 10000, 2002, 2004}, {0, 5000, 2006, kOpen}, {5000, 10000, 2008, kOpen}},
       {{0, 5000, 2001, 2002}, {0, 10000, 2002, 2004}, {0, 5000, 2006, 2008}, {0, 10000, 2008, kOpen}}},
      {"TestCase04",
       &TCashflowAnalyser::TestCase04,
       {{0, 5000, 2001, 2050}, {5000, 10000, 2004, 2050}, {10000, 15000, 2004, 2008}},
       {{0, 5000, 2001, 2004}, {0, 15000, 2004, 2008}, {0, 10000, 2008, 2050}}},
      {"TestCase05",
       &TCashflowAnalyser::TestCase05,
       {{0, 5000, 2001, kOpen}, {5000, 10000, 2005, kOpen}},
       {{0, 5000, 2001, 2005}, {0, 10000, 2005, kOpen}}},
      {"TestCase06",
       &TCashflowAnalyser::TestCase06,
       {{0, 5000, 2000, 2014},
        {5000, 10000, 2002, 2014},
        {10000, 15000, 2005, 2014},
        {15000, 16000, 2008, 2014},
        {16000, 18000, 2008, 2012},
        {18000, 20000, 2008, 2010},
        {0, 10000, 2016, kOpen}},
       {{0, 5000, 2000, 2002},
        {0, 10000, 2002, 2005},
        {0, 15000, 2005, 2008},
        {0, 20000, 2008, 2010},
        {0, 18000, 2010, 2012},
        {0, 16000, 2012, 2014},
        {0, 10000, 2016, kOpen}}},
      {"TestCase07",
       &TCashflowAnalyser::TestCase07,
       {{0, 5000, 2000, 2050}, {5000, 10000, 2020, 2050}},
       {{0, 5000, 2000, 2020}, {0, 10000, 2020, 2050}}},
      {"TestCase08",
       &TCashflowAnalyser::TestCase08,
       {{0, 5000, 2001, 2012},
        {5000, 8000, 2003, 2012},
        {8000, 10000, 2006, 2012},
        {10000, 12000, 2006, 2010},
        {0, 15000, 2014, 2040}},
       {{0, 5000, 2001, 2003},
        {0, 8000, 2003, 2006},
        {0, 12000, 2006, 2010},
        {0, 10000, 2010, 2012},
        {0, 15000, 2014, 2040}}},
      {"TestCase09",
       &TCashflowAnalyser::TestCase09,
       {{0, -5000, 2001, 2040},
        {-5000, -8000, 2003, 2040},
        {-8000, -9000, 2006, 2040},
        {-9000, -10000, 2006, 2012},
        {-10000, -12000, 2006, 2010},
        {-9000, -15000, 2014, 2040}},
       {{0, -5000, 2001, 2003},
        {0, -8000, 2003, 2006},
        {0, -12000, 2006, 2010},
        {0, -10000, 2010, 2012},
        {0, -9000, 2012, 2014},
        {0, -15000, 2014, 2040}}},
      {"TestCase10",
       &TCashflowAnalyser::TestCase10,
       {{0, -5000, 2001, 2003},
        {0, 8000, 2003, 2010},
        {8000, 12000, 2006, 2010},
        {0, -4000, 2010, 2014},
        {-4000, -8000, 2012, 2014},
        {0, -4000, 2015, 2040},
        {-4000, -15000, 2018, 2040}},
       {{0, -5000, 2001, 2003},
        {0, 8000, 2003, 2006},
        {0, 12000, 2006, 2010},
        {0, -4000, 2010, 2012},
        {0, -8000, 2012, 2014},
        {0, -4000, 2015, 2018},
        {0, -15000, 2018, 2040}}},
  };
  return cases;
}

TEST(CashflowAnalyser, SampleProfilesSliceIntoTheirLayers) {
  for (const ProfileCase& c : Profiles()) {
    // No method is set, so this also relies on layers being the default.
    TCashflowAnalyser a;
    (a.*c.load)();
    ExpectBlocks(a, c.layers, std::string(c.name) + " layers");
  }
}

TEST(CashflowAnalyser, SampleProfilesSliceIntoTermAndReversion) {
  for (const ProfileCase& c : Profiles()) {
    TCashflowAnalyser a;
    // Set before the load, because the blocks are read straight after it with no further call to
    // slice again.
    a.SetValuationMethod(tvmTermAndReversion);
    (a.*c.load)();
    ExpectBlocks(a, c.termAndReversion, std::string(c.name) + " term and reversion");
  }
}

// One analyser loading every profile in turn, by both methods, reuses the
// items it cleared: each profile still slices as in a fresh analyser.
TEST(CashflowAnalyser, OneAnalyserSlicesEveryProfileInTurnAsAFreshOne) {
  TCashflowAnalyser a;
  // The second pass lets the first profile, too, follow another one, with the method left over
  // from the end of the first pass.
  for (int pass = 0; pass < 2; ++pass) {
    for (const ProfileCase& c : Profiles()) {
      for (TTraditionalValuationMethod method : {tvmTermAndReversion, tvmLayer}) {
        // The analyser still holds the previous profile here; the load that follows has to replace
        // its inputs and blocks completely.
        a.SetValuationMethod(method);
        (a.*c.load)();
        ExpectBlocks(
            a, method == tvmLayer ? c.layers : c.termAndReversion,
            std::string(c.name) + (method == tvmLayer ? " layers" : " term and reversion") + " in turn");
      }
    }
  }
}

TEST(CashflowAnalyser, InputsOutOfDateOrderGiveTheSameLayers) {
  TCashflowAnalyser a;
  // Two years before the first rent, yet the first expected layer starts in 2000: time before any
  // income yields no block.
  a.SetStartDate(Year(1998));
  a.SetEndDate(Year(kOpen));
  // Within the bracket the five inputs are sliced once, at EndUpdate, and not after each one.
  a.BeginUpdate();
  a.AddInput(Currency(20000), Year(2008));
  a.AddInput(Currency(8000), Year(2006));
  a.AddInput(Currency(5000), Year(2000));
  a.AddInput(Currency(15000), Year(2004));
  a.AddInput(Currency(10000), Year(2002));
  a.EndUpdate();
  ExpectBlocks(a, Profiles()[0].layers, "TestCase01 profile added in another order");
}

TEST(CashflowAnalyser, EqualRentsAcrossTheStartMergeIntoOneBlock) {
  for (TTraditionalValuationMethod method : {tvmLayer, tvmTermAndReversion}) {
    TCashflowAnalyser a;
    a.SetValuationMethod(method);
    a.SetStartDate(Year(2001));
    a.SetEndDate(Year(2040));
    a.BeginUpdate();
    // This rent began before the start date, so its block is clipped to 2001. The second input
    // repeats the same rent in 2005 and must not cut the block there.
    a.AddInput(Currency(5000), Year(2000));
    a.AddInput(Currency(5000), Year(2005));
    a.EndUpdate();
    ExpectBlocks(a, {{0, 5000, 2001, 2040}}, method == tvmLayer ? "layer" : "term and reversion");
  }
}

TEST(CashflowAnalyser, ErvCutsALayerOnlyStrictlyInsideIt) {
  struct ErvCase {
    const char* name;
    double erv;
    std::vector<Block> blocks;  // in output order
    std::vector<bool> overrented;
  };
  const ErvCase cases[] = {
      {"ERV inside the layer cuts it in two with the same dates",
       3000,
       {{0, 3000, 2001, 2040}, {3000, 5000, 2001, 2040}},
       {false, true}},
      {"ERV equal to the low leaves it whole and overrented", 0, {{0, 5000, 2001, 2040}}, {true}},
      {"ERV equal to the high leaves it whole, not overrented", 5000, {{0, 5000, 2001, 2040}}, {false}},
      {"ERV above the high: not overrented", 7000, {{0, 5000, 2001, 2040}}, {false}},
  };
  for (const ErvCase& c : cases) {
    SCOPED_TRACE(c.name);
    TCashflowAnalyser a;
    a.SetStartDate(Year(2001));
    a.SetEndDate(Year(2040));
    // The ERV has to be set before the input is added, as setting it does not rerun the slicing.
    a.SetErv(Currency(c.erv));
    a.AddInput(Currency(5000), Year(2000));
    ASSERT_EQ(a.NumberOfOutputs(), static_cast<int>(c.blocks.size())) << Describe(a);
    for (size_t i = 0; i < c.blocks.size(); ++i) {
      const TCashflowOutput& o = *a.GetOutput(static_cast<int>(i));
      EXPECT_EQ(o.LowAmount, c.blocks[i].low);
      EXPECT_EQ(o.HighAmount, c.blocks[i].high);
      EXPECT_EQ(o.Amount(), c.blocks[i].high - c.blocks[i].low);
      EXPECT_EQ(o.StartDate, Year(2001));
      EXPECT_EQ(o.EndDate, Year(2040));
      // A low equal to the ERV counts as overrented, as 3,000 to 5,000 does at an ERV of 3,000. A
      // block that only touches the ERV with its high does not.
      EXPECT_EQ(o.Overrented(), c.overrented[i]) << "block " << i;
    }
  }
}

TEST(CashflowAnalyser, StartingRentCutsLayersButNotTermAndReversionBlocks) {
  // One rent of 6,000; ERV 0 and starting rent 4,000.
  auto run = [](TTraditionalValuationMethod method) {
    auto a = std::make_unique<TCashflowAnalyser>();
    a->SetValuationMethod(method);
    a->SetStartDate(Year(2001));
    a->SetEndDate(Year(2040));
    a->SetStartRent(Currency(4000));
    a->AddInput(Currency(6000), Year(2000));
    return a;
  };
  auto layers = run(tvmLayer);
  ASSERT_EQ(layers->NumberOfOutputs(), 2) << Describe(*layers);
  EXPECT_EQ(layers->GetOutput(0)->LowAmount, 0);
  EXPECT_EQ(layers->GetOutput(0)->HighAmount, 4000);
  // Its low equals the ERV of 0 but is below the starting rent of 4,000, which is enough to keep a
  // layer from being overrented.
  EXPECT_FALSE(layers->GetOutput(0)->Overrented()) << "the cut below the starting rent";
  EXPECT_EQ(layers->GetOutput(1)->LowAmount, 4000);
  EXPECT_EQ(layers->GetOutput(1)->HighAmount, 6000);
  EXPECT_TRUE(layers->GetOutput(1)->Overrented()) << "the cut above the starting rent";

  auto blocks = run(tvmTermAndReversion);
  ASSERT_EQ(blocks->NumberOfOutputs(), 1) << Describe(*blocks);
  EXPECT_EQ(blocks->GetOutput(0)->HighAmount, 6000);
  // Here the starting rent neither cuts the block nor counts for the mark: the low of 0 is
  // compared with the ERV of 0 alone.
  EXPECT_TRUE(blocks->GetOutput(0)->Overrented());
}

TEST(CashflowAnalyser, CutsAtErvAndStartingRentTogether) {
  // Passing 6,000 rising to 10,000; ERV 8,000, starting rent 6,000: only the
  // upper layer is cut, at the ERV; the starting rent meets layer edges.
  TCashflowAnalyser a;
  a.SetStartDate(Year(2001));
  a.SetEndDate(Year(2040));
  a.SetErv(Currency(8000));
  a.SetStartRent(Currency(6000));
  a.BeginUpdate();
  a.AddInput(Currency(6000), Year(2000));
  a.AddInput(Currency(10000), Year(2005));
  a.EndUpdate();
  ASSERT_EQ(a.NumberOfOutputs(), 3) << Describe(a);
  // The middle block's low reaches the starting rent of 6,000 but not the ERV of 8,000, so it is
  // not overrented. The last block's low reaches both.
  const struct {
    double low, high;
    int start;
    bool overrented;
  } expected[] = {{0, 6000, 2001, false}, {6000, 8000, 2005, false}, {8000, 10000, 2005, true}};
  for (int i = 0; i < 3; ++i) {
    const TCashflowOutput& o = *a.GetOutput(i);
    EXPECT_EQ(o.LowAmount, expected[i].low) << "block " << i << "\n" << Describe(a);
    EXPECT_EQ(o.HighAmount, expected[i].high) << "block " << i;
    EXPECT_EQ(o.StartDate, Year(expected[i].start)) << "block " << i;
    EXPECT_EQ(o.Overrented(), expected[i].overrented) << "block " << i;
  }
}

TEST(CashflowAnalyser, WhatRerunsTheSlicing) {
  TCashflowAnalyser a;
  a.SetStartDate(Year(2001));
  a.SetEndDate(Year(2040));
  a.AddInput(Currency(5000), Year(2000));
  ASSERT_EQ(a.NumberOfOutputs(), 1) << "an input added outside an update bracket reruns the slicing";

  // After these four calls the outputs are still those of the old settings, so a caller must
  // change an input afterwards to see the effect.
  a.SetErv(Currency(3000));
  a.SetStartRent(Currency(1000));
  a.SetStartDate(Year(2002));
  a.SetEndDate(Year(2030));
  EXPECT_EQ(a.NumberOfOutputs(), 1) << "ERV, starting rent and dates do not rerun it";
  EXPECT_EQ(a.GetOutput(0)->StartDate, Year(2001));

  a.GetInput(0)->SetIncome(6000);
  // The income of 6,000 is now cut at the starting rent and at the ERV: 0 to 1,000, 1,000 to 3,000
  // and 3,000 to 6,000.
  EXPECT_EQ(a.NumberOfOutputs(), 3) << "an input change reruns it with the new ERV and starting rent\n"
                                    << Describe(a);

  a.BeginUpdate();
  a.GetInput(0)->SetIncome(7000);
  a.SetValuationMethod(tvmTermAndReversion);
  // One sum checks two things: the first block still ends at 1,000 and there are still three
  // blocks. A rerun would have given 3,000 and two blocks, so 3,002 and not 1,003.
  EXPECT_EQ(a.GetOutput(0)->HighAmount + a.NumberOfOutputs(), 1000 + 3) << "nothing reruns while updating";
  a.EndUpdate();
  // Closing the bracket applies both changes at once. Term and reversion cuts 7,000 at the ERV of
  // 3,000 but not at the starting rent of 1,000, which leaves two blocks.
  ASSERT_EQ(a.NumberOfOutputs(), 2) << Describe(a);
  EXPECT_EQ(a.GetOutput(1)->HighAmount, 7000);

  // Redraw leaves the input in place but no outputs, whereas Reset below removes the input as
  // well.
  a.Redraw();
  EXPECT_EQ(a.NumberOfOutputs(), 0);
  EXPECT_EQ(a.NumberOfInputs(), 1);
  a.Reset();
  EXPECT_EQ(a.NumberOfInputs(), 0);
  EXPECT_EQ(a.NumberOfOutputs(), 0) << "an empty input list gives no outputs";
}

TEST(CashflowAnalyser, DefaultsAndCollections) {
  TCashflowAnalyser a;
  EXPECT_EQ(a.StartDate(), EncodeDate(2000, 1, 1));
  EXPECT_EQ(a.EndDate(), EncodeDate(2010, 1, 1));
  EXPECT_EQ(a.ValuationMethod(), tvmLayer);
  EXPECT_EQ(a.DateTimeFormat(), "MM/YY");
  EXPECT_EQ(a.LabelCount(), 6);

  TCashflowAnalyser other;
  TCashflowInput* foreign = other.Inputs().Add(Currency(1), Year(2001));
  a.Inputs().Delete(foreign);
  EXPECT_EQ(other.NumberOfInputs(), 1) << "an input of another collection is not deleted";
  other.Inputs().Delete(foreign);
  EXPECT_EQ(other.NumberOfInputs(), 0);

  a.BeginUpdate();
  a.AddInput(Currency(300), Year(2003));
  a.AddInput(Currency(100), Year(2005));
  a.AddInput(Currency(100), Year(2001));
  // The latest start belongs to the second input added, so neither the first nor the last added
  // would pass for it.
  EXPECT_EQ(a.Inputs().MaxStartDate(), Year(2005));
  // Sorting is by rising income. The two inputs of 100 tie, so their order is left unchecked and
  // only the ends of the list are compared.
  a.Inputs().SortByIncome();
  EXPECT_EQ(a.GetInput(0)->Income(), 100);
  EXPECT_EQ(a.GetInput(2)->Income(), 300);
  a.EndUpdate();

  other.SetInputs(a.Inputs());
  ASSERT_EQ(other.NumberOfInputs(), 3);
  // The counts can be compared because both analysers still have their default dates, method, ERV
  // and starting rent.
  EXPECT_EQ(other.NumberOfOutputs(), a.NumberOfOutputs()) << "assigned inputs are sliced the same way";
}

}  // namespace
