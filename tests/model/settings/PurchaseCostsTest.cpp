/*
 * Checks the list of cost lines behind purchase and sale costs: its default lines, its order by
 * index, and that a load brings back just the stored lines.
 */
#include <gtest/gtest.h>

#include "RoundTrip.h"
#include "model/settings/ORUPurchaseCosts.h"

TEST(PurchaseCosts, DefaultLinesAndTotals) {
  TORUPurchaseCostEntryList purchase, sale;
  EXPECT_EQ(purchase.Count(), 0);  // no default lines at creation
  purchase.SetUpDefaultPurchaseCosts1();
  sale.SetUpDefaultSaleCosts1();
  // The total is a sum of binary fractions, so it is compared with a tiny tolerance.
  EXPECT_NEAR(purchase.TotalCosts(), 0.068, 1e-15);
  EXPECT_NEAR(sale.TotalCosts(), 0.018, 1e-15);
  ASSERT_EQ(purchase.NumberOfEntries(), 4);
  EXPECT_EQ(purchase.GetEntry(0)->EntryDescription(), "Stamp Duty");
  EXPECT_EQ(purchase.GetEntry(3)->EntryDescription(), "VAT on Fees");
  ASSERT_EQ(sale.Count(), 3);
  EXPECT_EQ(sale.GetEntry(0)->EntryDescription(), "Agent");
  EXPECT_EQ(sale.GetEntry(0)->ParentID(), sale.ORUID());
}

TEST(PurchaseCosts, IndexOrderAndRepeatedIndex) {
  TORUPurchaseCostEntryList l;
  // The index is a sort key, not a position: 6, 2 and 10 end up at positions 1, 0 and 2. A second
  // line with index 2 is dropped, and the first one keeps its text.
  l.AddAnEntry("six", 6, 0.06);
  l.AddAnEntry("two", 2, 0.02);
  l.AddAnEntry("again two", 2, 0.5);
  l.AddAnEntry("ten", 10, 0.1);
  ASSERT_EQ(l.Count(), 3);
  EXPECT_EQ(l.GetEntry(0)->EntryDescription(), "two");
  EXPECT_EQ(l.GetEntry(1)->EntryDescription(), "six");
  EXPECT_EQ(l.GetEntry(2)->EntryDescription(), "ten");
  // A position past the end gives null.
  EXPECT_EQ(l.GetEntry(3), nullptr);
  l.ClearEntries();
  EXPECT_EQ(l.Count(), 0);
}

TEST(PurchaseCosts, LoadedListHasOnlyStoredLines) {
  TORUPurchaseCostEntryList l;
  l.SetIsSaleCost(true);
  l.AddAnEntry("Agent", 2, 0.0125);
  auto copy = ExpectRoundTrip<TORUPurchaseCostEntryList>(&l);
  ASSERT_TRUE(copy);
  EXPECT_TRUE(copy->IsSaleCost());
  ASSERT_EQ(copy->Count(), 1);
  // The stored index 2 survives, although the line is now the only one and sits at position 0.
  EXPECT_EQ(copy->GetEntry(0)->EntryIndex(), 2);
  EXPECT_DOUBLE_EQ(copy->TotalCosts(), 0.0125);
}
