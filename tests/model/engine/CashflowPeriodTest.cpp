/*
 * Pins the rules of the cash-flow period base class through a minimal subclass. Periods form a
 * tree: AddChild hands a period to its parent, ties it to an object and lets it take the parent's
 * run fields as they stand then. Prices are answered from the children when a period has none of
 * its own, while flags written at the top travel down. The parameterised tests at the end repeat
 * the field and storage rules for periods on the heap and in an arena, where the periods must be
 * destroyed before the arena.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "model/engine/ORUBaseCashflowPeriod.h"
#include "model/engine/ORUPeriodArena.h"
#include "model/settings/ORUGlobalValuationSettings.h"
#include "model/tree/ORUObject.h"
#include "platform/Exceptions.h"
#include "platform/StringList.h"

namespace {

// A period kind with a fixed net income, for the base class's own rules.
class FixedPeriod : public TORUBaseCashflowPeriod {
 public:
  double NetIncome = 0;
  double GetNetIncome() const override { return NetIncome; }
  double GetDiscountedNetIncomeWithoutLoans() const override { return NetIncome; }
  // The rate is ignored, so this income is the same at any rate.
  double GetDiscountedNetIncomeWithoutLoans(double) const override { return NetIncome; }
};

// A three-level tree: top owns the estate's period, which owns the tenancy's. The two raw pointers
// only borrow, and are valid while top lives.
struct Tree {
  TORUObject estate;
  TORUObject tenancy;
  // Starts with no period in the tree, so a search for it must fail until a test adds one.
  TORUObject other;
  FixedPeriod top;
  TORUBaseCashflowPeriod* estatePeriod = nullptr;
  TORUBaseCashflowPeriod* tenancyPeriod = nullptr;
  TORUGlobalValuationSettings settings;

  // The fields of top are set before any child is added, because a child takes them at that moment
  // and later changes to them do not reach it.
  Tree() {
    top.SetGlobalSettings(&settings);
    top.SetValuationType(vtDCF);
    top.SetStartDate(100);
    top.SetEndDate(190);
    top.SetPeriodNumber(3);
    top.SetExtraPeriod(true);
    top.SetIncludeLoansInDCF(true);
    top.SetIgnoreCapEx(true);
    estatePeriod = top.AddChild(std::make_unique<FixedPeriod>(), &estate);
    // Added below the estate's period and not below top, so the run fields have to pass through
    // two levels.
    tenancyPeriod = estatePeriod->AddChild(std::make_unique<FixedPeriod>(), &tenancy);
  }
};

TEST(CashflowPeriod, AddChildCopiesTheRunFieldsButNotTheFlags) {
  Tree t;
  ASSERT_EQ(t.top.NumberOfChildren(), 1);
  EXPECT_EQ(t.top.Child(0), t.estatePeriod);
  // An index past the last child gives null and does not raise.
  EXPECT_EQ(t.top.Child(1), nullptr);
  const TORUBaseCashflowPeriod& p = *t.tenancyPeriod;
  EXPECT_EQ(p.ORUObject(), &t.tenancy);
  EXPECT_EQ(p.GlobalSettings(), &t.settings);
  EXPECT_EQ(p.ValuationType(), vtDCF);
  EXPECT_EQ(p.StartDate(), 100);
  EXPECT_EQ(p.EndDate(), 190);
  EXPECT_EQ(p.PeriodNumber(), 3);
  EXPECT_TRUE(p.ExtraPeriod());
  EXPECT_FALSE(p.IncludeLoansInDCF()) << "set by the adders, not copied";
  EXPECT_FALSE(p.IgnoreCapEx()) << "set by the adders, not copied";
  EXPECT_EQ(p.Parent(), t.estatePeriod);
}

TEST(CashflowPeriod, FlagsWrittenOnATopPeriodReachEveryPeriodBelow) {
  Tree t;
  // The constructor already set this flag to true on top, before the children existed. Writing the
  // same value again must still reach them, so the setter cannot stop early when its own value is
  // unchanged.
  t.top.SetIncludeLoansInDCF(true);
  t.top.SetIgnoreCapEx(true);
  EXPECT_TRUE(t.tenancyPeriod->IncludeLoansInDCF());
  EXPECT_TRUE(t.tenancyPeriod->IgnoreCapEx());
  t.top.SetIgnoreCapEx(false);
  EXPECT_FALSE(t.tenancyPeriod->IgnoreCapEx());
}

// The search goes down through all levels, and the last check shows that it includes the period it
// starts from.
TEST(CashflowPeriod, FindsThePeriodOfAnObject) {
  Tree t;
  EXPECT_EQ(t.top.GetCashflowPeriodForObject(&t.tenancy), t.tenancyPeriod);
  EXPECT_EQ(t.top.GetCashflowPeriodForObject(&t.estate), t.estatePeriod);
  EXPECT_EQ(t.top.GetCashflowPeriodForObject(&t.other), nullptr) << "an object with no period here (sold)";
  EXPECT_EQ(t.estatePeriod->GetCashflowPeriodForObject(&t.estate), t.estatePeriod);
}

// The estate's period has no price at first, so top reaches through it to the two units: 300 + 200
// bought, 1000 + 500 sold. Sale costs are worked out per unit at its own rate, 1000 x 0.02 + 500 x
// 0.04 = 40, not as one rate on the total.
TEST(CashflowPeriod, PricesAndSaleCostsFallBackToTheChildren) {
  Tree t;
  auto* second = t.estatePeriod->AddChild(std::make_unique<FixedPeriod>(), &t.other);
  t.tenancyPeriod->SetPurchasePrice(300);
  second->SetPurchasePrice(200);
  t.tenancyPeriod->SetSalePrice(1000);
  t.tenancyPeriod->SetSaleCosts(0.02);
  second->SetSalePrice(500);
  second->SetSaleCosts(0.04);
  EXPECT_EQ(t.top.PurchasePrice(), 500) << "a holding period whose own price is 0: the children's sum";
  EXPECT_EQ(t.top.SalePrice(), 1500);
  EXPECT_DOUBLE_EQ(t.top.GetSaleCostAmount(), 20 + 20);
  // From here the estate's own figures replace the units' and are not added to them: the sale cost
  // is 2000 x 0.01 = 20.
  t.estatePeriod->SetPurchasePrice(700);
  t.estatePeriod->SetSalePrice(2000);
  t.estatePeriod->SetSaleCosts(0.01);
  EXPECT_EQ(t.top.PurchasePrice(), 700) << "an own price hides the children's";
  EXPECT_EQ(t.top.SalePrice(), 2000);
  EXPECT_DOUBLE_EQ(t.top.GetSaleCostAmount(), 20);
}

TEST(CashflowPeriod, PurchaseCostsWithoutStampDuty) {
  FixedPeriod p;
  p.SetPurchaseCosts(0.068);
  EXPECT_FALSE(p.UseStampDutyBands());
  EXPECT_DOUBLE_EQ(p.IncreaseByPurchaseCosts(1000000, false), 1068000);
  EXPECT_DOUBLE_EQ(p.IncreaseByPurchaseCosts(1000000, true), 1068000)
      << "an exit valuation makes no difference";
  // The reverse divides by one plus the rate, 1,068,000 / 1.068, so the rate of -1 set below makes
  // the divisor zero and raises.
  EXPECT_DOUBLE_EQ(p.ReduceByPurchaseCosts(1068000), 1000000);
  EXPECT_EQ(p.StampDutyForPrice(1000000), 0);
  EXPECT_DOUBLE_EQ(p.GetPurchaseCostsForPrice(1000000), 68000);
  p.SetPurchaseCosts(-1);
  EXPECT_THROW(p.ReduceByPurchaseCosts(100), EZeroDivide);
}

// The expected duty comes from a band list filled here with the defaults for each type, so the
// test pins which table a type selects and not the figures in it.
TEST(CashflowPeriod, StampDutyBandsFollowTheType) {
  struct Case {
    TStampDutyType type;
    void (*fill)(TORUBandedCostEntryList&);
  } cases[] = {
      {sdtEngResi, [](TORUBandedCostEntryList& l) { l.SetUpUKDefaults(true, false); }},
      {sdtEngCom, [](TORUBandedCostEntryList& l) { l.SetUpUKDefaults(false, false); }},
      {sdtScotResi, [](TORUBandedCostEntryList& l) { l.SetUpScottishDefaults(true); }},
      {sdtScotCom, [](TORUBandedCostEntryList& l) { l.SetUpScottishDefaults(false); }},
      {sdtEngCom2016, [](TORUBandedCostEntryList& l) { l.SetUpUKDefaults2016(); }},
  };
  for (const Case& c : cases) {
    FixedPeriod p;
    p.SetPurchaseCosts(0.018);
    p.SetStampDutyType(c.type);
    TORUBandedCostEntryList expected;
    c.fill(expected);
    const double price = 2500000;
    const double duty = expected.TotalCosts(false, price);
    // A duty of zero would let the comparisons below pass without any band being used.
    ASSERT_GT(duty, 0) << "type " << c.type;
    EXPECT_EQ(p.StampDutyForPrice(price), duty) << "type " << c.type;
    // The flat rate applies to the price and not to the duty: 2,500,000 x 0.018 = 45,000 is added
    // to it.
    EXPECT_DOUBLE_EQ(p.GetPurchaseCostsForPrice(price), duty + price * 0.018) << "type " << c.type;
    const double gross = p.IncreaseByPurchaseCosts(price, false);
    EXPECT_DOUBLE_EQ(gross, price * 1.018 + duty) << "type " << c.type;
    // The duty depends on the net price being sought, so the way back is held to within 1 and not
    // to the last digit.
    EXPECT_NEAR(p.ReduceByPurchaseCosts(gross), price, 1) << "type " << c.type << ": reduce undoes increase";
  }
  FixedPeriod none;
  none.SetStampDutyType(sdtEngCom);
  none.SetStampDutyType(sdtNone);
  EXPECT_EQ(none.StampDutyForPrice(2500000), 0) << "the table stays but is not used";
}

TEST(CashflowPeriod, Descriptions) {
  Tree t;
  t.top.AddDescription("Property: Mill House Sold");
  t.top.AddDescription("");
  t.top.AddDescription("Lease end");
  TStringList list;
  list.Add("already there");
  t.top.FillListWithDescriptions(list);
  ASSERT_EQ(list.Count(), 3) << "an empty text is not added; the list is appended to";
  EXPECT_EQ(list[1], "Property: Mill House Sold");
  EXPECT_EQ(list[2], "Lease end");
}

TEST(CashflowPeriod, AddingNoChildIsRefused) {
  FixedPeriod p;
  // The refusal must come before the list of children grows, hence the count of 0 afterwards.
  EXPECT_THROW(p.AddChild(std::unique_ptr<TORUBaseCashflowPeriod>(), nullptr), EArgumentError);
  EXPECT_EQ(p.NumberOfChildren(), 0);
}

// Periods of one arena read their parent's dates, number and settings; a
// period set after it was added keeps the others as they were, in an arena
// or on the heap.
class CashflowPeriodFields : public ::testing::TestWithParam<bool> {};

TEST_P(CashflowPeriodFields, AFieldSetLaterChangesOnlyItsOwnPeriod) {
  TORUPeriodArena arena;
  // A null arena makes NewPeriod use the heap, so one test body serves both kinds of storage.
  TORUPeriodArena* where = GetParam() ? &arena : nullptr;
  TORUObject estate, tenancy, cost;
  TORUGlobalValuationSettings settings;
  auto top = TORUBaseCashflowPeriod::NewPeriod<FixedPeriod>(where);
  top->SetGlobalSettings(&settings);
  top->SetStartDate(100);
  top->SetEndDate(190);
  top->SetPeriodNumber(3);
  TORUBaseCashflowPeriod* middle =
      top->AddChild(TORUBaseCashflowPeriod::NewPeriod<FixedPeriod>(where), &estate);
  TORUBaseCashflowPeriod* leaf =
      middle->AddChild(TORUBaseCashflowPeriod::NewPeriod<FixedPeriod>(where), &tenancy);

  // Each change is made after the children were added and must stay with its own period. The leaf
  // still starts at 100 although its parent moves to 120, and both lower periods keep number 3
  // when top becomes 4.
  middle->SetStartDate(120);
  top->SetPeriodNumber(4);
  top->SetExtraPeriod(true);
  leaf->SetEndDate(180);
  // Added after top changed, so it takes number 4 and the extra-period mark that the earlier
  // children lack.
  TORUBaseCashflowPeriod* late = top->AddChild(TORUBaseCashflowPeriod::NewPeriod<FixedPeriod>(where), &cost);

  struct Row {
    const char* name;
    const TORUBaseCashflowPeriod* period;
    TDateTime start, end;
    int number;
    bool extra;
  };
  const Row rows[] = {{"top", top.get(), 100, 190, 4, true},
                      {"middle", middle, 120, 190, 3, false},
                      {"leaf", leaf, 100, 180, 3, false},
                      {"added late", late, 100, 190, 4, true}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(r.period->StartDate(), r.start);
    EXPECT_EQ(r.period->EndDate(), r.end);
    EXPECT_EQ(r.period->PeriodNumber(), r.number);
    EXPECT_EQ(r.period->ExtraPeriod(), r.extra);
    EXPECT_EQ(r.period->GlobalSettings(), &settings);
  }
  top.reset();  // before the arena
}

// Purchase costs share a block with the children: set before, between and
// after children are added (the block growing each time), they read back to
// the bit, a -0 included, and the children stay in order.
TEST_P(CashflowPeriodFields, PurchaseCostsAndChildrenKeepEachOtherAsTheyGrow) {
  TORUPeriodArena arena;
  TORUPeriodArena* where = GetParam() ? &arena : nullptr;
  TORUObject objects[5];
  // Declared after the arena, so an early return from a failed assertion still destroys the
  // periods first.
  auto top = TORUBaseCashflowPeriod::NewPeriod<FixedPeriod>(where);
  EXPECT_EQ(top->PurchaseCosts(), 0);
  // -0.0 compares equal to 0, so only the sign bit shows whether it was stored or taken for unset.
  top->SetPurchaseCosts(-0.0);
  EXPECT_TRUE(std::signbit(top->PurchaseCosts())) << "a -0 reads back as -0";
  top->SetPurchaseCosts(0.068);
  for (TORUObject& object : objects) {
    top->AddChild(TORUBaseCashflowPeriod::NewPeriod<FixedPeriod>(where), &object);
    EXPECT_EQ(top->PurchaseCosts(), 0.068) << top->NumberOfChildren() << " children";
  }
  // Reserving makes room without adding children: the count stays 5, and index 5 still gives null.
  top->ReserveChildren(40);
  top->SetPurchaseCosts(0.05);
  ASSERT_EQ(top->NumberOfChildren(), 5);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(top->Child(i)->ORUObject(), &objects[i]);
    EXPECT_EQ(top->Child(i)->PurchaseCosts(), 0) << "a child takes none of its parent's";
  }
  EXPECT_EQ(top->Child(5), nullptr);
  EXPECT_EQ(top->PurchaseCosts(), 0.05);
  top.reset();  // before the arena
}

INSTANTIATE_TEST_SUITE_P(Where, CashflowPeriodFields, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "InAnArena" : "OnTheHeap"; });

}  // namespace
