/*
 * Checks how a cost turns its inputs into a formula, an amount per payment, a list of payment
 * dates and the records a valuation books. Tests set inputs or write a formula, then read the text
 * through Formula and the number through CostPerPeriod, FormulaValue or GetCostForPaymentIndex.
 * Where a total or a booked period is wanted, PrepareForValuation has to run first, because it
 * settles the formula and the dates. A FixedDay, where there is one, is built before the model
 * objects, so that they start from a known day and known formats and are gone before it ends.
 */
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "model/costs/ORUAdvancedCost.h"
#include "model/costs/ORUTenancyRelatedCostPaymentDates.h"
#include "model/engine/ORUCashFlowAtDateObjects.h"
#include "model/engine/ORUDataObjectCashflow.h"
#include "model/events/ORUIncomeChanges.h"
#include "model/eval/ORUExplicitPaymentDates.h"
#include "model/events/ORUEvent.h"
#include "model/events/ORUEventList.h"
#include "model/holdings/ORUTenancy.h"
#include "model/tree/ORUObjectLoader.h"
#include "model/tree/ORUObjectSaver.h"
#include "platform/FormatSettings.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"
#include "tests/model/costs/CostTestSupport.h"
#include "tests/model/events/EventTestSupport.h"

namespace {

using kestro_test::CostRoot;
using kestro_test::Day;
using kestro_test::FixedDay;

// A cost whose unit rent and unit rental value the test sets.
class SetInputsCost : public TORUAdvancedCost {
 public:
  using TORUAdvancedCost::TORUAdvancedCost;
  // Answers for UR and the longer unit rent names in a formula. The object asked about is ignored,
  // so a test changes the input by setting Rent and leaves the formula alone.
  double RentBaseFor(TORUObject*) override { return Rent; }
  // Does the same for UE and the other unit rental value names, from ERVValue.
  double ERVBaseFor(TORUObject*) override { return ERVValue; }
  double Rent = 0;
  double ERVValue = 0;
};

// From 1 March 2010: 1 March, 1 June and 1 September.
void ThreeQuarterlyPaymentsOf500(TORUAdvancedCost& ACost) {
  ACost.SetCostStartDate(Day(2010, 3, 1));
  ACost.SetNumberOfPayments(3);
  ACost.SetMonthsBetweenPayments(3);
  // Only the input is set, not the formula: it becomes the text "500" once the formula is made
  // from the inputs, which PrepareForValuation does as well.
  ACost.InputAmount = 500;
}

// Formats through the current format settings with no decimals, so the expected short names follow
// the currency in force instead of spelling it out.
std::string Money0(double v) { return CurrToStrF(Currency(v), TFloatFormat::ffCurrency, 0); }

}  // namespace

// The cost is built with the tenancy as its owner and then added to it, which makes it a cost per
// unit. Its formula starts as "0", so its amount is zero and not undefined.
TEST(AdvancedCost, NewCostOnATenancy) {
  FixedDay day;
  CostRoot root;
  auto* tenancy = root.Add<TORUTenancy>();
  auto* cost = new TORUAdvancedCost(tenancy);
  tenancy->AddChild(cost, -1);
  EXPECT_TRUE(cost->AppliedPerUnit());
  EXPECT_EQ(cost->Formula(), "0");
  EXPECT_EQ(cost->CostPerPeriod(), Currency());
  EXPECT_TRUE(cost->IsCapitalExpenditure());
  EXPECT_EQ(cost->NumberOfPayments(), 1);
  EXPECT_DOUBLE_EQ(cost->CostRate, 0.1) << "the default cost rate";
  // A single payment reads "1 Payment"; the plural is checked in FromDateScheduleAndEndDate with
  // three.
  EXPECT_EQ(cost->ShortName(), "Cap Ex: 1 Payment of " + Money0(0) + " per payment");
}

TEST(AdvancedCost, FormulaFromInputs) {
  FixedDay day;
  CostRoot root;
  auto* tenancy = root.Add<TORUTenancy>();
  // This cost is never added to the tree: the owner passed to the constructor is enough to make
  // the formula name the unit, and a null owner below makes it name the property.
  TORUAdvancedCost onUnit(tenancy);
  onUnit.CostFormulaType = cftRentPerc;
  onUnit.InputRentPercentage = 0.05;
  onUnit.SetFormulaFromInputDetails();
  EXPECT_EQ(onUnit.Formula(), "0.05*UnitRent");
  TORUAdvancedCost onProperty(nullptr);
  onProperty.CostFormulaType = cftERVPerc;
  onProperty.InputERVPercentage = 0.1;
  onProperty.SetFormulaFromInputDetails();
  EXPECT_EQ(onProperty.Formula(), "0.1*PropertyERV");
  // The type alone decides which input is read. InputERVPercentage still holds 0.1 here, yet the
  // formula becomes the bare amount.
  onProperty.CostFormulaType = cftAmount;
  onProperty.InputAmount = 1234.5;
  onProperty.SetFormulaFromInputDetails();
  EXPECT_EQ(onProperty.Formula(), "1234.5");
  // A plain number does not count as linked; the negated text of a receipt, "-(100)", does.
  EXPECT_FALSE(onProperty.IsFormulaLinked());
}

namespace {
// One difference between two makings of a formula from equal inputs, either in the second cost or
// in the format settings.
struct FormulaAgainCase {
  const char* Name;
  // Called once the second cost has the inputs of the first and before its formula is made.
  // ASettings is the live set of format settings, so a change takes effect at once.
  void (*Change)(TORUAdvancedCost& ACost, TFormatSettings& ASettings);
  const char* Expected;  // the text SetFormula cleans up from the inputs
};

// The common input is ".5*UnitRent". The clean-up puts a 0 before a leading decimal separator, so
// with a comma as separator the full stop means nothing and ".5" stays. It also takes out the
// currency string, so with "Unit" as currency "0.5*UnitRent" loses those letters and becomes
// "0.5*Rent".
const FormulaAgainCase kFormulaAgainCases[] = {
    {"Unchanged", [](TORUAdvancedCost&, TFormatSettings&) {}, "0.5*UnitRent"},
    {"CommaDecimalSeparator", [](TORUAdvancedCost&, TFormatSettings& s) { s.DecimalSeparator = ','; },
     ".5*UnitRent"},
    {"CurrencyStringInTheFormula", [](TORUAdvancedCost&, TFormatSettings& s) { s.CurrencyString = "Unit"; },
     "0.5*Rent"},
    {"OtherCustomFormula", [](TORUAdvancedCost& c, TFormatSettings&) { c.InputCustomFormula = "2*UnitERV"; },
     "2*UnitERV"},
    {"AnAmount",
     [](TORUAdvancedCost& c, TFormatSettings&) {
       // The custom formula is still set on this cost; the changed type must be enough to stop it
       // being used.
       c.CostFormulaType = cftAmount;
       c.InputAmount = 1234.5;
     },
     "1234.5"},
};

// GoogleTest finds this function by the type of its argument and prints the case name in failures
// instead of the raw bytes of the struct.
void PrintTo(const FormulaAgainCase& ACase, std::ostream* AOut) { *AOut << ACase.Name; }

class FormulaMadeAgain : public ::testing::TestWithParam<FormulaAgainCase> {};
}  // namespace

// A formula is made again, on the same thread, after a cost with the same
// inputs made it: it still follows the inputs and the format settings.
TEST_P(FormulaMadeAgain, FollowsItsInputsAndTheFormatSettings) {
  FixedDay day;
  // Declared after FixedDay and so destroyed before it: the change made by the case is undone
  // first, then the settings that FixedDay replaced come back.
  FormatSettingsGuard restore;
  CostRoot root;
  auto* tenancy = root.Add<TORUTenancy>();
  TORUAdvancedCost first(tenancy);
  first.CostFormulaType = cftFormula;
  first.InputCustomFormula = ".5*UnitRent";
  first.SetFormulaFromInputDetails();
  // The first making has to give the cleaned-up text, or the second would say nothing about a
  // formula being made again.
  ASSERT_EQ(first.Formula(), "0.5*UnitRent");
  TORUAdvancedCost again(tenancy);
  again.CostFormulaType = cftFormula;
  again.InputCustomFormula = ".5*UnitRent";
  // The change falls between equal inputs and the second making. A text remembered from the first
  // cost may be used only if the inputs and the format settings both still match.
  GetParam().Change(again, FormatSettings());
  again.SetFormulaFromInputDetails();
  EXPECT_EQ(again.Formula(), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(Changes, FormulaMadeAgain, ::testing::ValuesIn(kFormulaAgainCases),
                         [](const ::testing::TestParamInfo<FormulaAgainCase>& AInfo) {
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names and wants them unique, which is why the case names hold no
                           // blanks.
                           return std::string(AInfo.param.Name);
                         });

// The same text written again under other format settings is cleaned up
// under those, and under the first ones once they are back.
TEST(AdvancedCost, FormulaWrittenAgainFollowsTheFormatSettings) {
  // Holds a pound sign, a thousand separator and a decimal without its leading 0, so each setting
  // changed below has a character to act on. Under the first settings it becomes "1234+0.5".
  const std::string text = "\u00A31,234+.5";
  const struct {
    const char* name;
    void (*change)(TFormatSettings&);
    // Each change switches off one part of the clean-up: with a comma as decimal separator ".5"
    // gets no 0, with a full stop as thousand separator the comma stays, and with "$" as currency
    // the pound sign stays.
    const char* expected;
  } cases[] = {
      {"comma decimal separator", [](TFormatSettings& s) { s.DecimalSeparator = ','; }, "1234+.5"},
      {"full stop thousand separator", [](TFormatSettings& s) { s.ThousandSeparator = '.'; }, "1,234+0.5"},
      {"other currency", [](TFormatSettings& s) { s.CurrencyString = "$"; }, "\u00A31234+0.5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FormatSettingsGuard restore;
    TORUAdvancedCost cost(nullptr);
    cost.SetFormula(text);
    ASSERT_EQ(cost.Formula(), "1234+0.5");
    // A copy, not a reference, because the next line changes the live settings. The same text is
    // then written under the old, the changed and the old settings again, so a result kept from
    // one must not answer for the other.
    const TFormatSettings before = FormatSettings();
    c.change(FormatSettings());
    cost.SetFormula(text);
    EXPECT_EQ(cost.Formula(), c.expected);
    FormatSettings() = before;
    cost.SetFormula(text);
    EXPECT_EQ(cost.Formula(), "1234+0.5");
  }
}

TEST(AdvancedCost, AmountOfOnePayment) {
  struct Case {
    const char* name;
    const char* formula;
    TORUCostPaymentType type;
    int months;
    double expected;
  };
  // A yearly amount is shared out by months between payments: 1200 * 3 / 12 = 300, and 1000 * 1 /
  // 12 = 83.3333. An amount per payment ignores the months, so 250 stays 250. A formula that
  // divides by zero or uses an unknown name gives 0 and no exception reaches the caller.
  const Case cases[] = {
      {"a yearly 1,200 paid every 3 months", "1200", cptYearly, 3, 300},
      {"a yearly amount paid monthly, to four decimals", "1000", cptYearly, 1, 83.3333},
      {"an amount per payment", "250", cptPerPeriod, 3, 250},
      {"a formula that does not evaluate", "1/0", cptPerPeriod, 1, 0},
      {"an unknown name", "NoSuchName*2", cptPerPeriod, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FixedDay day;
    TORUAdvancedCost cost(nullptr);
    cost.SetFormula(c.formula);
    cost.CostPaymentType = c.type;
    cost.SetMonthsBetweenPayments(c.months);
    // The comparison with 83.3333 is nearly exact, which works because the amount is held as a
    // currency value with four decimals.
    EXPECT_DOUBLE_EQ(cost.CostPerPeriod().ToDouble(), c.expected);
  }
}

namespace {

// A monthly vacant cost of 900 on a tenancy of iRoot, its payment dates
// prepared from iDates.
TORUAdvancedCost* MonthlyVacantCost(CostRoot& iRoot, const TORUSetOfDates& iDates) {
  auto* tenancy = iRoot.Add<TORUTenancy>();
  // The cost hangs below a tenancy in the tree of iRoot. Callers use the returned pointer while
  // iRoot lives and do not delete it.
  auto* cost = new TORUAdvancedCost(tenancy);
  tenancy->AddChild(cost, -1);
  // The type comes before the interval: the vacant interval sets the months between payments of a
  // vacant cost but leaves those of a from-date cost alone.
  cost->SetAdvancedCostType(actUnitVacant);
  cost->SetVacantCostPaymentInterval(vpiMonthly);
  cost->SetFormula("900");
  // The payment dates are handed over ready made, so no letting or void has to be set up as events
  // on the tenancy.
  cost->GetExpPayDatesList().PrepareForValuation(iDates, true, tenancy);
  return cost;
}

}  // namespace

TEST(AdvancedCost, VacantCostIsSpreadOverTheVoidsPayments) {
  FixedDay day;
  CostRoot root;
  TORUSetOfDates dates;
  // The second argument is the number of payments the cost is spread over: all three dates belong
  // to one void of three payments.
  for (int m = 4; m <= 6; ++m) dates.AddDate(Day(2022, m, 30), 3);
  TORUAdvancedCost* cost = MonthlyVacantCost(root, dates);
  // Payment indexes start at 0, so this is the second date: 900 / 3 = 300.
  EXPECT_DOUBLE_EQ(cost->GetCostForPaymentIndex(1), 300);
  EXPECT_EQ(cost->NumberOfPayments(), 3);
  // A vacant cost follows its voids and has no start date of its own, so this reads 0 and not the
  // first payment date.
  EXPECT_EQ(cost->CostStartDate(), 0);
}

// One cost asked payment after payment: each amount follows the number of
// payments its void is spread over and each change of how the cost is paid.
TEST(AdvancedCost, EachPaymentFollowsItsSpreadAndHowTheCostIsPaid) {
  FixedDay day;
  CostRoot root;
  TORUSetOfDates dates;
  for (int m = 4; m <= 6; ++m) dates.AddDate(Day(2022, m, 30), 3);
  // These two dates get indexes 3 and 4 and belong to a second void, spread over two payments.
  for (int m = 9; m <= 10; ++m) dates.AddDate(Day(2022, m, 30), 2);
  TORUAdvancedCost* cost = MonthlyVacantCost(root, dates);
  struct Step {
    const char* name;
    void (*change)(TORUAdvancedCost&);
    int index;
    double expected;
  };
  // The steps share one cost, so each change stays in force for the later ones. The 900 gives 900
  // / 3 = 300, 900 / 2 = 450, then 300 again, and 900 once it is no longer spread. Read as a
  // yearly amount it gives 900 * 1 / 12 = 75 and 900 * 3 / 12 = 225.
  const Step steps[] = {
      {"a void of three payments", [](TORUAdvancedCost&) {}, 2, 300},
      {"then one of two", [](TORUAdvancedCost&) {}, 3, 450},
      {"the first void again", [](TORUAdvancedCost&) {}, 0, 300},
      {"not spread", [](TORUAdvancedCost& c) { c.VoidCostAllocatedOverPeriod = false; }, 3, 900},
      {"yearly, paid monthly", [](TORUAdvancedCost& c) { c.CostPaymentType = cptYearly; }, 3, 75},
      {"yearly, paid every 3 months", [](TORUAdvancedCost& c) { c.SetMonthsBetweenPayments(3); }, 3, 225},
  };
  for (const Step& step : steps) {
    // The first three steps change nothing but the index, so an amount remembered for one spread
    // must not be returned for a payment with another.
    step.change(*cost);
    EXPECT_DOUBLE_EQ(cost->GetCostForPaymentIndex(step.index), step.expected) << step.name;
  }
}

TEST(AdvancedCost, CacheIsKeyedOnTheInputsThemselves) {
  FixedDay day;
  CostRoot root;
  auto* tenancy = root.Add<TORUTenancy>();
  SetInputsCost cost(tenancy);
  // UR is read from Rent and UE from ERVValue, so the inputs 10 and 5 give 5.
  cost.SetFormula("UR-UE");
  cost.Rent = 10;
  cost.ERVValue = 5;
  EXPECT_DOUBLE_EQ(cost.FormulaValue(), 5);
  EXPECT_DOUBLE_EQ(cost.FormulaValue(), 5);
  EXPECT_EQ(cost.EvaluationCount(), 1) << "the same inputs are answered from the cache";
  cost.Rent = 5;
  cost.ERVValue = 10;  // the same sum, other inputs
  EXPECT_DOUBLE_EQ(cost.FormulaValue(), -5);
  cost.Rent = 5.4;  // the same rounded sum
  EXPECT_DOUBLE_EQ(cost.FormulaValue(), -4.6);
  // One evaluation for each pair of inputs: (10, 5), (5, 10) and (5.4, 10). Keyed on their sum,
  // 15, the second pair would have been answered with 5 instead of -5; keyed on the rounded sum,
  // the third would have been answered with -5 instead of -4.6.
  EXPECT_EQ(cost.EvaluationCount(), 3);
}

// The cache and the names read from the formula follow each way the formula
// changes after a value was worked out, the inputs unchanged.
TEST(AdvancedCost, CacheFollowsEveryChangeOfTheFormula) {
  struct Case {
    const char* name;
    const char* before;
    void (*change)(TORUAdvancedCost&);
    double after;
  };
  // Rent is 10 and the rental value 5 throughout, so UE*3 and UR+UE both give 15 and UR*2 gives
  // 20. In "R*2" the check turns R into the unit rent, again 20. Becoming a receipt changes only
  // the sign, and the value kept from before must not survive that.
  const Case cases[] = {
      {"written", "UR*2", [](TORUAdvancedCost& c) { c.SetFormula("UE*3"); }, 15},
      {"written for display", "UR*2", [](TORUAdvancedCost& c) { c.SetFormulaForDisplay("UR+UE"); }, 15},
      {"old names given prefixes", "R*2", [](TORUAdvancedCost& c) { c.CheckFormula(); }, 20},
      {"made a receipt", "UR*2", [](TORUAdvancedCost& c) { c.IsReceipt = true; }, -20},
      {"written back to the same text", "UR*2", [](TORUAdvancedCost& c) { c.SetFormula("UR*2"); }, 20},
      {"written back to the same text, valued, then written anew", "UR*2",
       [](TORUAdvancedCost& c) {
         // Writing the same text again may keep what is known about it, but must not cause the
         // different text two lines on to be missed.
         c.SetFormula("UR*2");
         (void)c.FormulaValue();
         c.SetFormula("UE*3");
       },
       15},
      {"made again from input details made before", "UR*2",
       [](TORUAdvancedCost& c) {
         // The percentage is a plain factor, so 3 times the rental value of 5 gives 15. UR*2 is
         // then written and valued over it, and making the formula again from unchanged inputs
         // must still replace that text and its value.
         c.CostFormulaType = cftERVPerc;
         c.InputERVPercentage = 3;
         c.SetFormulaFromInputDetails();
         (void)c.FormulaValue();
         c.SetFormulaForDisplay("UR*2");
         (void)c.FormulaValue();
         c.SetFormulaFromInputDetails();  // the text made the first time is taken again
       },
       15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FixedDay day;
    CostRoot root;
    auto* tenancy = root.Add<TORUTenancy>();
    SetInputsCost cost(tenancy);
    cost.Rent = 10;
    cost.ERVValue = 5;
    // The old formula is valued once before the change, so that there is a remembered value which
    // the change has to put out of use.
    cost.SetFormulaForDisplay(c.before);
    (void)cost.FormulaValue();
    c.change(cost);
    EXPECT_DOUBLE_EQ(cost.FormulaValue(), c.after);
  }
}

// Costs holding the same text share the names read from it: each still
// values its own inputs, and a cost given another text reads that text's
// names, also after more texts than are kept have been read meanwhile.
TEST(AdvancedCost, CostsOfOneTextShareItsNamesAndEachValuesItsOwnInputs) {
  struct Case {
    const char* formula;
    double rent, erv, value;
  };
  // Three costs hold UR*2 with different rents, so whatever they share may cover the names but not
  // the values: 10, 7 and 4 give 20, 14 and 8. "250" names no input, so its two nines must not
  // matter. The short lower-case names in "tenr-te" are read too: 8 - 5 = 3.
  const Case cases[] = {
      {"UR*2", 10, 5, 20},        {"URent*2", 3, 5, 6},   {"UR*2", 7, 1, 14},
      {"TenancyERV+UR", 1, 2, 3}, {"UnitERV*4", 9, 2, 8}, {"250", 9, 9, 250},
      {"tenr-te", 8, 5, 3},       {"UR*2", 4, 4, 8},      {"TenancyERV+UR", 6, 2, 8},
  };
  FixedDay day;
  CostRoot root;
  auto* tenancy = root.Add<TORUTenancy>();
  // All the costs stay alive together while they are valued. They are declared after root and so
  // destroyed before the tenancy they were built on.
  std::vector<std::unique_ptr<SetInputsCost>> costs;
  for (const Case& c : cases) {
    costs.push_back(std::make_unique<SetInputsCost>(tenancy));
    costs.back()->SetFormulaForDisplay(c.formula);
    costs.back()->Rent = c.rent;
    costs.back()->ERVValue = c.erv;
  }
  // In the second round each cost is valued after all the others have been, so names or values
  // left behind by another cost would show.
  for (int round = 0; round < 2; ++round)
    for (size_t i = 0; i < costs.size(); ++i)
      EXPECT_DOUBLE_EQ(costs[i]->FormulaValue(), cases[i].value) << cases[i].formula << ", round " << round;
  // A cost given the text of another reads that text's names.
  costs[0]->SetFormulaForDisplay(cases[4].formula);
  EXPECT_DOUBLE_EQ(costs[0]->FormulaValue(), 4 * cases[0].erv);
  // This cost held "250" and read no input at all; with the new text it must start to read its
  // own: 9 + 9 = 18.
  costs[5]->SetFormulaForDisplay(cases[3].formula);
  EXPECT_DOUBLE_EQ(costs[5]->FormulaValue(), cases[5].erv + cases[5].rent);
}

// A receipt keeps the text as typed for display, and Formula wraps it as -(...) when it is read
// for valuing. The typed text must be what a file holds along with the flag, since a saved
// "-(100)" would be negated a second time after loading.
TEST(AdvancedCost, ReceiptReadsNegatedAndKeepsItsFormulaInTheFile) {
  FixedDay day;
  TORUAdvancedCost cost(nullptr);
  cost.IsReceipt = true;
  cost.InputAmount = 100;
  cost.SetFormulaFromInputDetails();
  EXPECT_EQ(cost.FormulaForDisplay(), "100");
  EXPECT_EQ(cost.Formula(), "-(100)");
  EXPECT_TRUE(cost.IsFormulaLinked());
  EXPECT_DOUBLE_EQ(cost.CostPerPeriod().ToDouble(), -100);
  TStringList lines;
  TORUObjectSaver::SaveObject(&cost, lines);
  // The loaded object belongs to this pointer; loaded below is only a typed view of it and must
  // not outlive it.
  std::unique_ptr<TORUSaveableObject> root(TORUObjectLoader::LoadObject(lines));
  auto* loaded = dynamic_cast<TORUAdvancedCost*>(root.get());
  ASSERT_NE(loaded, nullptr) << lines.Text();
  EXPECT_EQ(loaded->FormulaForDisplay(), "100");
  EXPECT_EQ(loaded->Formula(), "-(100)");
  EXPECT_TRUE(loaded->IsReceipt);
  EXPECT_DOUBLE_EQ(loaded->InputAmount, 100);
}

TEST(AdvancedCost, OldVariablesGetPrefixesButFunctionNamesAreKept) {
  struct Case {
    const char* name;
    const char* formula;
    const char* after;
    int messages;
  };
  // A renamed variable takes the unit prefix and gives one message. The whole text comes back in
  // upper case even when nothing is renamed, as "UNITRENT+PROPAREA" shows, and that alone gives no
  // message. Letters inside ABS and ROUND are not variables, and a lone E is left as it stands.
  const Case cases[] = {
      {"a bare Rent becomes the unit rent", "Rent*0.1", "UNITRENT*0.1", 1},
      {"ABS( keeps its A", "ABS(E) + R", "ABS(E) + UNITR", 1},
      {"ROUND( keeps its R", "ROUND(E*0.1)", "ROUND(E*0.1)", 0},
      {"R after a blank, a function name after it", "R - ROUND(E)", "UNITR - ROUND(E)", 1},
      {"names already prefixed", "UnitRent+PropArea", "UNITRENT+PROPAREA", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FixedDay day;
    CostRoot root;
    auto* tenancy = root.Add<TORUTenancy>();
    TORUAdvancedCost cost(tenancy);
    cost.SetFormulaForDisplay(c.formula);
    cost.CheckFormula();
    EXPECT_EQ(cost.FormulaForDisplay(), c.after);
    ASSERT_EQ(static_cast<int>(cost.GuessesOnLoading().size()), c.messages);
  }
  FixedDay day;
  CostRoot root;
  auto* tenancy = root.Add<TORUTenancy>();
  TORUAdvancedCost cost(tenancy);
  cost.SetFormulaForDisplay("Rent*0.1");
  cost.CheckFormula();
  // The message keeps the mixed-case names, although the formula itself now reads UNITRENT.
  EXPECT_EQ(cost.GuessesOnLoading().at(0), "The variable: Rent has been changed to: UnitRent");
}

TEST(AdvancedCost, WritingAnAmountMakesAFromDateCost) {
  FixedDay day;
  TORUAdvancedCost cost(nullptr);
  // The type and the payment basis are first set to values other than those expected at the end,
  // so that the test sees SetCostPerPeriod replace both.
  cost.SetAdvancedCostType(actUnitVacant);
  cost.CostPaymentType = cptYearly;
  // The amount is meant for one payment. Were the cost still yearly, the 250 would be shared out
  // by months like any yearly amount.
  cost.SetCostPerPeriod(Currency(250.0));
  EXPECT_EQ(cost.Formula(), "250");
  EXPECT_EQ(cost.AdvancedCostType(), actFromDate);
  EXPECT_EQ(cost.CostPaymentType, cptPerPeriod);
}

TEST(AdvancedCost, FormulaForReports) {
  TORUAdvancedCost cost(nullptr);
  cost.SetFormulaForDisplay("0.1*proprent+UnitArea");
  // Names are recognised in any case, "proprent" included, and each is replaced by its words with
  // a blank after them, hence the blanks before the plus sign and at the end.
  EXPECT_EQ(cost.FormulaForReports(), "0.1*Property Rent +Unit Area ");
}

// Each kind of cost has its own interval setter, which sets the months only while the cost is of
// that kind. The type is therefore switched before each interval here.
TEST(AdvancedCost, IntervalSettersSetTheMonths) {
  TORUAdvancedCost cost(nullptr);
  cost.SetAdvancedCostType(actUnitVacant);
  cost.SetVacantCostPaymentInterval(vpi3Monthly);
  EXPECT_EQ(cost.MonthsBetweenPayments(), 3);
  EXPECT_TRUE(cost.VoidCostAllocatedOverPeriod);
  cost.SetAdvancedCostType(actUnitLet);
  cost.SetLetCostPaymentInterval(lpiMonthly);
  // Holds the 3 months of the vacant interval after the let interval has replaced them with 1.
  EXPECT_EQ(cost.OldValueOfMonthsBetweenPayments, 3);
  EXPECT_EQ(cost.MonthsBetweenPayments(), 1);
  cost.SetAdvancedCostType(actFromDate);
  cost.SetFromDateCostPaymentInterval(dpi3Monthly);
  EXPECT_EQ(cost.MonthsBetweenPayments(), 3);
  // The intervals of the other kinds leave a from-date cost's months alone
  // (a file holds all three, after the months).
  cost.SetMonthsBetweenPayments(12);
  cost.SetVacantCostPaymentInterval(vpiMonthly);
  cost.SetLetCostPaymentInterval(lpi3Monthly);
  EXPECT_EQ(cost.MonthsBetweenPayments(), 12);
  // How the payments end is one choice for the caller but is read back through separate flags,
  // Continuous and UseEndDate.
  cost.SetFromDateCostPaymentsEnd(dpeContinuous);
  EXPECT_TRUE(cost.Continuous());
  cost.SetFromDateCostPaymentsEnd(dpeSetDate);
  EXPECT_TRUE(cost.UseEndDate);
}

TEST(AdvancedCost, FromDateScheduleAndEndDate) {
  FixedDay day;
  CostRoot root;
  TORUAdvancedCost cost(nullptr);
  root.AddChild(&cost, -1);
  ThreeQuarterlyPaymentsOf500(cost);
  // The end is the date of the last payment, not the end of the time it covers: 1 March plus (3 -
  // 1) * 3 months is 1 September.
  EXPECT_EQ(cost.CostEndDate(), Day(2010, 9, 1));
  // The payments are counted only after this. All three lie within the hold period of CostRoot,
  // from September 2006 to September 2016, so the total is 3 * 500 = 1500.
  cost.PrepareForValuation();
  EXPECT_EQ(cost.GetExpPayDatesList().GetNumberOfPaymentsInHoldPeriod(), 3);
  EXPECT_EQ(cost.GetLastPaymentDate(), Day(2010, 9, 1));
  EXPECT_DOUBLE_EQ(cost.GetTotalCost().ToDouble(), 1500);
  EXPECT_EQ(cost.ShortName(), "Cap Ex: 3 Payments of " + Money0(500) + " per payment");
  cost.SetContinuous(true);
  // A continuous cost no longer ends with its number of payments: its end is put 999 years after
  // its start in 2010.
  EXPECT_EQ(cost.CostEndDate(), Day(3009, 3, 1));
  // The cost is a local declared after root and is destroyed before it, so it has to leave the
  // tree here; otherwise root would be left holding a pointer to a dead object.
  root.RemoveReferenceToChild(&cost, false);
}

namespace {
struct TypedFormulaCase {
  const char* Name;
  // Runs after ThreeQuarterlyPaymentsOf500, so a case starts with an amount of 500 and sets it to
  // 0 when that input is not to count.
  void (*Inputs)(TORUAdvancedCost& ACost);  // before the formula is typed
  const char* Prepared;                     // the formula the preparation leaves
  double Total;                             // three payments of its amount
};

// "900" typed over each: inputs set make the formula; nil ones take it.
const TypedFormulaCase kTypedFormulaCases[] = {
    {"AmountInput", [](TORUAdvancedCost&) {}, "500", 1500},
    {"CustomFormulaInput",
     [](TORUAdvancedCost& c) {
       // With the amount at 0 the custom formula is the input in use: 250 * 2 = 500 a payment,
       // 1500 in all.
       c.InputAmount = 0;
       c.CostFormulaType = cftFormula;
       c.InputCustomFormula = "250*2";
     },
     "250*2", 1500},
    {"NilAmount", [](TORUAdvancedCost& c) { c.InputAmount = 0; }, "900", 2700},
    {"NilERVPercentage",
     [](TORUAdvancedCost& c) {
       // No percentage is set, so the chosen type has a nil input and the typed 900 stands: 3 *
       // 900 = 2700.
       c.InputAmount = 0;
       c.CostFormulaType = cftERVPerc;
     },
     "900", 2700},
};

void PrintTo(const TypedFormulaCase& ACase, std::ostream* AOut) { *AOut << ACase.Name; }

class FormulaTypedOverInputs : public ::testing::TestWithParam<TypedFormulaCase> {};
}  // namespace

// The preparation leaves the formula a file saved and reopened would value.
TEST_P(FormulaTypedOverInputs, IsPreparedAsTheFileReopenedReadsIt) {
  FixedDay day;
  CostRoot root;
  TORUAdvancedCost cost(nullptr);
  root.AddChild(&cost, -1);
  ThreeQuarterlyPaymentsOf500(cost);
  GetParam().Inputs(cost);
  // Typed after the inputs are in place, so the text left after the preparation shows which of the
  // two won.
  cost.SetFormula("900");
  cost.PrepareForValuation();
  EXPECT_EQ(cost.Formula(), GetParam().Prepared);
  EXPECT_DOUBLE_EQ(cost.GetTotalCost().ToDouble(), GetParam().Total);
  root.RemoveReferenceToChild(&cost, false);
}

INSTANTIATE_TEST_SUITE_P(Inputs, FormulaTypedOverInputs, ::testing::ValuesIn(kTypedFormulaCases),
                         [](const ::testing::TestParamInfo<TypedFormulaCase>& AInfo) {
                           return std::string(AInfo.param.Name);
                         });

namespace {
// A unit let from 15 March 2021 to 31 March 2022, re-let on the given day.
struct Occupation {
  // The first member is built first and destroyed last, so the tenancy and the cost are built
  // under the fixed day and formats.
  FixedDay day;
  TORUTenancy tenancy{nullptr};
  TORUAdvancedCost cost{nullptr};
  // ARelet sets the length of the void that follows the lease end on 31 March 2022. The list is
  // emptied first, so the four events added here are the only ones.
  explicit Occupation(TDateTime ARelet) {
    TORUEventList& list = *tenancy.EventList();
    list.ClearAllEvents();
    kestro_test::AddEvent<TORULeaseStartEvent>(list, Day(2021, 3, 15));
    kestro_test::AddEvent<TORULeaseEndEvent>(list, Day(2022, 3, 31));
    kestro_test::AddEvent<TORULeaseStartEvent>(list, ARelet);
    kestro_test::AddEvent<TORULeaseEndEvent>(list, Day(2030, 3, 31));
  }
};

// Pairs each date with the number of payments it is spread over, so a test can compare dates,
// spread and order in one expectation.
std::vector<std::pair<TDateTime, int>> Listed(const TORUTenancyRelatedCostPaymentDates& ADates) {
  std::vector<std::pair<TDateTime, int>> out;
  for (int i = 0; i < ADates.Dates().Count(); ++i)
    out.emplace_back(ADates.Dates().GetDate(i), ADates.Dates().GetNumberOfPaymentsSpreadOver(i));
  return out;
}
using Listing = std::vector<std::pair<TDateTime, int>>;
}  // namespace

TEST(TenancyRelatedCostPaymentDates, WhileLet) {
  Occupation unit(Day(2022, 6, 1));
  TORUTenancyRelatedCostPaymentDates dates;
  // The dates run in steps of 3 months from the lease start on 15 March 2021. The next one after
  // 15 December would be 15 March 2022, past the end of the period asked for.
  dates.AddPaymentsForCostWhileLet(unit.tenancy.EventList(), Day(2021, 1, 1), Day(2021, 12, 31), 3, 0,
                                   unit.cost);
  EXPECT_EQ(Listed(dates), (Listing{{Day(2021, 6, 15), 1}, {Day(2021, 9, 15), 1}, {Day(2021, 12, 15), 1}}))
      << "15 March falls before the deferral to 15 April";
  unit.cost.SetLetCostPaymentInterval(lpiSingle);
  // The same dates object is filled again. Only one date is expected, so a new call has to replace
  // the earlier listing and not add to it.
  dates.AddPaymentsForCostWhileLet(unit.tenancy.EventList(), Day(2021, 1, 1), Day(2021, 12, 31), 3, 0,
                                   unit.cost);
  EXPECT_EQ(Listed(dates), (Listing{{Day(2021, 6, 15), 1}}));
  dates.AddPaymentsForCostWhileLet(unit.tenancy.EventList(), Day(2022, 1, 1), Day(2022, 3, 30), 3, 0,
                                   unit.cost);
  EXPECT_TRUE(Listed(dates).empty()) << "the letting's single payment belongs to the year before";
}

TEST(TenancyRelatedCostPaymentDates, WhileVacant) {
  struct Case {
    const char* name;
    TDateTime relet;
    Listing expected;
  };
  // The monthly dates count from the lease end on 31 March, which gives 30 April and then 31 May;
  // steps from the date before would give 30 May. Both fall before the re-letting, so each is
  // spread over 2. Re-letting on 10 April leaves a gap of only 10 days.
  const Case cases[] = {
      {"void from 31 March to 1 June, monthly, spread over its payments",
       Day(2022, 6, 1),
       {{Day(2022, 4, 30), 2}, {Day(2022, 5, 31), 2}}},
      {"re-let within 28 days: no vacancy", Day(2022, 4, 10), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Occupation unit(c.relet);
    unit.cost.SetVacantCostPaymentInterval(vpiMonthly);
    TORUTenancyRelatedCostPaymentDates dates;
    dates.AddPaymentsForCostWhileVacant(unit.tenancy.EventList(), Day(2022, 1, 1), Day(2022, 12, 31),
                                        unit.cost);
    EXPECT_EQ(Listed(dates), c.expected);
  }
}

TEST(TenancyRelatedCostPaymentDates, NoEventsMeansVacantFromThePeriodStart) {
  FixedDay day;
  TORUTenancy tenancy(nullptr);
  tenancy.EventList()->ClearAllEvents();
  TORUAdvancedCost cost(nullptr);
  cost.SetVacantCostPaymentInterval(vpiMonthly);
  TORUTenancyRelatedCostPaymentDates dates;
  // With no lease at all the void is taken to begin on 1 January. The first payment comes a month
  // later, the second on 1 March, and 1 April is past the end, so each is spread over 2.
  dates.AddPaymentsForCostWhileVacant(tenancy.EventList(), Day(2022, 1, 1), Day(2022, 3, 31), cost);
  EXPECT_EQ(Listed(dates), (Listing{{Day(2022, 2, 1), 2}, {Day(2022, 3, 1), 2}}))
      << "deferred a month from 1 January";
  // Without a lease there is nothing to pay while let, and the two vacant dates listed just before
  // must be gone.
  dates.AddPaymentsForCostWhileLet(tenancy.EventList(), Day(2022, 1, 1), Day(2022, 3, 31), 1, 0, cost);
  EXPECT_TRUE(Listed(dates).empty());
}

TEST(AdvancedCost, PaymentsGroupedIntoYearlySteps) {
  const std::vector<TORUCostPayment> payments{{Day(2020, 1, 1), 100, false},
                                              {Day(2020, 4, 1), 100, false},
                                              {Day(2020, 7, 1), 100, false},
                                              {Day(2020, 10, 1), 100, false},
                                              {Day(2021, 1, 1), 100, false}};
  // The four payments of 2020 add up to 400 under the date of the first. The payment exactly a
  // year after that first one opens a new group instead of joining the old, and only this last
  // group carries the flag.
  EXPECT_EQ(GroupCostPaymentsByYear(payments, true),
            (std::vector<TORUCostPayment>{{Day(2020, 1, 1), 400, false}, {Day(2021, 1, 1), 100, true}}));
  EXPECT_TRUE(GroupCostPaymentsByYear({}, true).empty());
}

TEST(AdvancedCost, RevenueAdjustmentsOfATenancyPeriod) {
  FixedDay day;
  CostRoot root;
  auto* tenancy = root.Add<TORUTenancy>();
  auto* cost = new TORUAdvancedCost(tenancy);
  tenancy->AddChild(cost, -1);
  // A new cost counts as capital expenditure, so this is switched off before any revenue
  // adjustments are asked for.
  cost->SetIsCapitalExpenditure(false);
  cost->InputAmount = 250;
  cost->SetCostStartDate(Day(2007, 1, 1));
  cost->SetNumberOfPayments(4);
  cost->SetMonthsBetweenPayments(3);
  std::vector<std::unique_ptr<TORURevenueAdjustmentOther>> records;
  // The cost asks the callback for a record per payment and fills it in; the test owns the
  // records. The pointers handed out stay good while the vector grows, because it moves the
  // unique_ptrs and not the records. Payments fall on 1 January, 1 April, 1 July and 1 October, so
  // two lie in this half-year.
  cost->GetPaymentsForRevenueAdjustmentForTenancy(*tenancy, Day(2007, 1, 1), Day(2007, 6, 30), [&records] {
    records.push_back(std::make_unique<TORURevenueAdjustmentOther>());
    return records.back().get();
  });
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[1]->Date(), Day(2007, 4, 1));
  EXPECT_DOUBLE_EQ(records[1]->RevenueAdjustment, 250);
  // Working out the payments for a tenancy must leave the cost where it was in the tree.
  EXPECT_EQ(cost->Parent(), tenancy);
  cost->GetPaymentsForRevenueAdjustmentForIncomeChanges(*tenancy);
  // Here the payments are grouped by year instead of listed singly: 4 * 250 = 1000 in one
  // adjustment.
  ASSERT_EQ(tenancy->IncomeChanges()->GetNumberOfRevAdj(), 1);
  EXPECT_DOUBLE_EQ(tenancy->IncomeChanges()->RevAdj(0)->Amount, 1000) << "four payments within a year";
}

TEST(AdvancedCost, FillsTheRunsCostPeriod) {
  FixedDay day;
  CostRoot root;
  TORUAdvancedCost cost(nullptr);
  root.AddChild(&cost, -1);
  ThreeQuarterlyPaymentsOf500(cost);
  cost.PrepareForValuation();
  // The sale falls between the second payment on 1 June and the third on 1 September, so only two
  // are booked although the period runs to the end of the year.
  cost.SetPropertySaleDate(Day(2010, 7, 1));
  TORUCostCashflowPeriod period;
  period.SetGlobalSettings(root.Global());
  period.SetORUObject(&cost);
  period.SetStartDate(Day(2010, 1, 1));
  period.SetEndDate(Day(2010, 12, 31));
  // The period needs its settings, its object and both dates before this call, which picks the
  // payments between those dates.
  cost.SetUpNewCashflowForPeriod(period);
  ASSERT_EQ(period.NumberOfCostAtDates(), 2) << "the payment after the sale is not booked";
  EXPECT_DOUBLE_EQ(period.CostAtDate(1)->CostHardCore(), 500);
  EXPECT_DOUBLE_EQ(period.CostAtDate(1)->HardCoreRate, 0.1);
  EXPECT_TRUE(period.IsCapEx());
  EXPECT_EQ(period.Descriptions().at(0), "First Payment " + cost.ShortName());
  // As in the other tests with a local cost, it leaves the tree before it is destroyed.
  root.RemoveReferenceToChild(&cost, false);
}
