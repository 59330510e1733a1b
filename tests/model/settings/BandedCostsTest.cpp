/*
 * Checks the cost tables charged on a price in bands, with each expected sum worked out by hand.
 * TotalCosts goes from price to cost, and the two GetOriginalCost methods go back from a price
 * with costs to the bare price, so the round trips test both directions together. The remaining
 * tests cover how the list orders, refuses and replaces its entries, and how a percentage is
 * stored.
 */
#include "model/settings/ORUBandedCosts.h"

#include <gtest/gtest.h>

namespace {

// The first argument picks the residential table; the non-residential test passes false for it.
TORUBandedCostEntryList UKResi(bool secondProperty = false) {
  TORUBandedCostEntryList l;
  l.SetUpUKDefaults(true, secondProperty);
  return l;
}

}  // namespace

TEST(BandedCosts, UKResidentialBandsAndSlab) {
  struct Case {
    const char* name;
    bool second;
    bool slab;
    double price;
    double expected;
  };
  // A band charges the price less its lower limit, and limits start one above the band before. For
  // 275000 that is 0.02 x (250000 - 125001) + 0.05 x (275000 - 250001) = 3749.93. A second
  // property adds 3% to each band reached, including the first: 0.03 x 125000 + 0.05 x 124999 +
  // 0.08 x 24999 = 11999.87. A slab takes 5% of the whole price, 13750.
  const Case cases[] = {
      {"bands 275k (hand: 2499.98 + 1249.95)", false, false, 275000, 3749.93},
      {"bands 275k second property", true, false, 275000, 11999.87},
      {"slab 275k: only the band holding the price", false, true, 275000, 13750},
      {"bands 125000 pays nothing", false, false, 125000, 0},
      {"bands 125001 pays nothing (measured from lower limit)", false, false, 125001, 0},
      {"above the top band taxed only up to it", false, false, 2e9,
       0.02 * 124999 + 0.05 * 674999 + 0.10 * 574999 + 0.12 * (1e9 - 1500001)},
  };
  for (const auto& c : cases) {
    auto l = UKResi(c.second);
    EXPECT_NEAR(l.TotalCosts(c.slab, c.price), c.expected, 1e-6) << c.name;
  }
}

TEST(BandedCosts, InverseOfGrossGivesPrice) {
  auto l = UKResi();
  // 275000 x 1.018 = 279950, and the bands add 3749.93, which makes 283699.93.
  const double gross = 275000 * 1.018 + l.TotalCosts(false, 275000);
  EXPECT_NEAR(gross, 283699.93, 1e-6);
  EXPECT_EQ(l.GetOriginalCostIncludingPurchaseCosts(false, 0.018, 283699.93), 275000);
  EXPECT_EQ(l.GetOriginalCostIncludingPurchaseCosts(true, 0.018, 283699.93), 275000);
  // Round trips across the other tables and band edges.
  TORUBandedCostEntryList tables[4];
  tables[0].SetUpScottishDefaults(true);
  tables[1].SetUpScottishDefaults(false);
  tables[2].SetUpUKDefaults2016();
  tables[3].SetUpWelshDefaults2018();
  for (auto& t : tables) {
    for (double price : {100000.0, 200000.0, 300000.0, 800000.0, 2000000.0}) {
      const double g = price * 1.05 + t.TotalCosts(false, price);
      // The inverse has to land within one unit of money of the price, not on it exactly.
      EXPECT_NEAR(t.GetOriginalCostIncludingPurchaseCosts(false, 0.05, g), price, 1.0) << price;
      EXPECT_NEAR(t.GetOriginalCost(false, price + t.TotalCosts(false, price)), price, 1.0) << price;
    }
  }
  TORUBandedCostEntryList empty;
  // With no bands the answer is 0, not the amount passed in.
  EXPECT_EQ(empty.GetOriginalCost(false, 1000), 0);
}

TEST(BandedCosts, ListKeepsIndexOrderAndDropsRepeats) {
  TORUBandedCostEntryList l;
  l.SetUpScottishDefaults(true);
  ASSERT_EQ(l.NumberOfEntries(), 5);
  // Index 10 and 12 must follow 5 (two-digit keys), not precede it.
  const int order[] = {0, 2, 5, 10, 12};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(l.GetEntry(i)->EntryIndex(), order[i]);
  EXPECT_EQ(l.GetEntry(3)->EntryDescription(), "325k to 750km");
  EXPECT_EQ(l.GetEntry(4)->LowerLimit(), 750001);
  // Valid positions are 0 to 4; one past the end gives null instead of throwing.
  EXPECT_EQ(l.GetEntry(5), nullptr);
  // Index 2 is already taken, so the new entry is dropped and the old one keeps its description.
  l.AddAnEntry("again", 2, 0.5, 1, 0);
  EXPECT_EQ(l.NumberOfEntries(), 5);
  EXPECT_EQ(l.GetEntry(1)->EntryDescription(), "145k to 250k");
  // A set-up replaces what the list held: five Scottish entries become three, not eight.
  l.SetUpUKDefaults2016();
  EXPECT_EQ(l.NumberOfEntries(), 3);
  l.ClearEntries();
  EXPECT_EQ(l.NumberOfEntries(), 0);
}

TEST(BandedCosts, PercentagePayableAbove100IsDivided) {
  TORUBandedCostEntry e;
  e.SetPercentagePayable(5);
  EXPECT_EQ(e.PercentagePayable(), 5);
  // A value above 100 is divided by 100, so 250 is kept as 2.5, while the 5 above stays as given.
  e.SetPercentagePayable(250);
  EXPECT_EQ(e.PercentagePayable(), 2.5);
}

TEST(BandedCosts, NonResidentialIgnoresSecondProperty) {
  TORUBandedCostEntryList a, b;
  a.SetUpUKDefaults(false, false);
  b.SetUpUKDefaults(false, true);
  EXPECT_NEAR(a.TotalCosts(false, 600000), b.TotalCosts(false, 600000), 1e-9);
  // 600000 reaches three charged bands: 999.99 + 7499.97 + 3999.96 = 12499.92.
  EXPECT_NEAR(a.TotalCosts(false, 600000), 0.01 * 99999 + 0.03 * 249999 + 0.04 * 99999, 1e-6);
}
