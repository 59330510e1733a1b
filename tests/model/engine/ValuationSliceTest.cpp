/*
 * Checks what a valuation slice is worth and how it reads as text, both alone and inside a tenancy
 * node. Dates, amount, payment basis and rate go into a slice, and the tests compare its value
 * with closed-form results or with a newly built slice. The node takes ownership of finished
 * slices, writes a label for a slice as it is added, and builds a table of figures from them.
 * Labels and tables depend on shared format settings, so those tests install the defaults first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "model/engine/ORUTraditionalValue.h"
#include "model/engine/ORUValuationSlice.h"
#include "platform/FormatSettings.h"
#include "platform/SysUtils.h"

namespace {

// An endless income is worth the payment divided by the rate per payment. Yearly that is 10,000 /
// 0.07 = 142,857, and payment in advance adds the 10,000 due at once, giving 152,857. Quarterly
// the rate is 1.07^0.25 - 1 = 0.0170585, so 2,500 / 0.0170585 = 146,554.
TEST(ValuationSlice, APerpetuityOnEachBasis) {
  struct Case {
    const char* name;  // the worked examples of the slice
    TValuationPeriod basis;
    TValuationAdvanceOrArrears timing;
    double expected;
  } cases[] = {
      {"yearly in arrears", vpYEARLY, valInArrears, 142857},
      {"yearly in advance", vpYEARLY, valInAdvance, 152857},
      {"quarterly in arrears", vpQUARTERLY, valInArrears, 146554},
  };
  for (const Case& c : cases) {
    TORUValuationSlice slice;
    slice.Amount = 10000;
    slice.ValuationDate = slice.StartDate = EncodeDate(2024, 1, 1);
    slice.EndDate = 407966;
    slice.SetCashflowPeriods(c.basis);
    slice.ValuationInAdvanceOrArrears = c.timing;
    slice.SetInterestRate(0.07);
    EXPECT_EQ(std::nearbyint(slice.GetValue()), c.expected) << c.name << ": found " << slice.GetValue();
    // The quarterly case gives 7% back too: the rate is an effective yearly one, converted for the
    // payment basis and not divided by four.
    EXPECT_NEAR(slice.GetAnnualisedRate(), 0.07, 1e-12) << c.name;
    // YP counts payments on the chosen basis, so it multiplies the amount per period and not the
    // yearly amount.
    EXPECT_NEAR(slice.GetValue(), 10000 / PeriodsPerYear(c.basis) * slice.YP() * slice.PV(), 1e-6) << c.name;
  }
}

TEST(ValuationSlice, AnEndBeforeTheStartIsWorthNothing) {
  TORUValuationSlice slice;
  slice.Amount = 10000;
  slice.ValuationDate = slice.StartDate = EncodeDate(2024, 1, 1);
  slice.EndDate = EncodeDate(2023, 1, 1);
  slice.SetInterestRate(0.07);
  EXPECT_EQ(slice.GetValue(), 0);
}

}  // namespace

namespace {

// The dated case also fixes how the term is counted: 2 September 2016 to 1 September 2017 includes
// both days and makes one full year, so the value is 10,000 / 1.1 = 9,091.
TEST(ValuationSlice, LabelsReadDatesAmountRateAndValue) {
  FormatSettingsGuard formats;
  FormatSettings() = TFormatSettings();
  struct Case {
    const char* name;
    TDateTime end;
    // The literals below are cut after the pound sign because a \x escape takes in the hex digits
    // that follow it; joined to "10,000", the last byte would be read as \xA310.
    const char* expected;
  } cases[] = {
      {"open end: two blanks before Perp", 407966,
       "2016-09-02 to  Perp \xC2\xA3"
       "10,000 @ 10.000% = \xC2\xA3"
       "100,000"},
      {"a later day still reads Perp", 407967,
       "2016-09-02 to  Perp \xC2\xA3"
       "10,000 @ 10.000% = \xC2\xA3"
       "100,000"},
      {"a dated end", EncodeDate(2017, 9, 1),
       "2016-09-02 to 2017-09-01 \xC2\xA3"
       "10,000 @ 10.000% = \xC2\xA3"
       "9,091"},
  };
  for (const Case& c : cases) {
    TORUValuationSlice slice;
    slice.Amount = 10000;
    slice.ValuationDate = slice.StartDate = EncodeDate(2016, 9, 2);
    slice.EndDate = c.end;
    slice.SetInterestRate(0.1);
    EXPECT_EQ(slice.DescriptiveText(), c.expected) << c.name;
  }
}

}  // namespace

namespace {

TEST(ValuationSlice, SliceTableOfATenancy) {
  FormatSettingsGuard formats;
  FormatSettings() = TFormatSettings();
  TORUTraditionalValueForTenancy node;
  // The two ends differ by one day. In the table 407966 reads Perp, while 407967 prints as a month
  // and a two-digit year, Dec-16; the slice's own label reads Perp for both.
  for (TDateTime end : {TDateTime(407966), TDateTime(407967)}) {
    auto slice = std::make_unique<TORUValuationSlice>();
    slice->Amount = 10000;
    slice->ValuationDate = slice->StartDate = EncodeDate(2016, 9, 2);
    slice->EndDate = end;
    slice->SetInterestRate(0.1);
    // The node takes the slice over and the local pointer is empty afterwards, so every input has
    // to be set before this call.
    node.AddSlice(std::move(slice));
  }
  // Both rows share these figures: YP is 1 / 0.1 = 10.00, PV is 1.00 because the slice starts on
  // the valuation date, and 10,000 * 10 * 1 = 100,000.
  const std::string row =
      "<IND x=\"110\">\xC2\xA3"
      "10,000<IND x=\"170\">10.00%<IND x=\"220\">10.00<IND x=\"260\">1.00"
      "<IND x=\"300\">\xC2\xA3"
      "100,000<br>";
  EXPECT_EQ(
      node.SummaryText_UnitsOnly(),
      "<br><U><IND x=\"15\">Dates<IND x=\"110\">Amount<IND x=\"170\">Rate<IND x=\"220\">YP<IND x=\"260\">PV"
      "<IND x=\"300\">Total</U><br>"
      "1.<IND x=\"15\">Sep-16 to Perp" +
          row + "2.<IND x=\"15\">Sep-16 to Dec-16" + row +
          "<br><IND x=\"260\"><b>Total<IND x=\"300\">\xC2\xA3"
          "200,000</b>");
  // Labels are indexed from 0 while the table numbers its rows from 1, so index 1 belongs to row
  // "2.".
  EXPECT_EQ(node.SliceLabel(1), node.GetSlice(1)->DescriptiveText());
}

}  // namespace

namespace {

std::unique_ptr<TORUValuationSlice> TenThousandFrom2016(TDateTime iEnd, double iRate) {
  auto slice = std::make_unique<TORUValuationSlice>();
  slice->Amount = 10000;
  slice->ValuationDate = slice->StartDate = EncodeDate(2016, 9, 2);
  slice->EndDate = iEnd;
  slice->SetInterestRate(iRate);
  return slice;
}

TEST(ValuationSlice, ALabelStaysTheTextOfTheSliceAsAddedAndACopyKeepsIt) {
  FormatSettingsGuard formats;
  FormatSettings() = TFormatSettings();
  TORUTraditionalValueForTenancy node;
  node.AddSlice(TenThousandFrom2016(407966, 0.1));
  node.AddSlice(TenThousandFrom2016(EncodeDate(2017, 9, 1), 0.1));
  // The node keeps the adjustment; the reference is used to fill it in place.
  TORUTraditionalRevenueAdjustment& adjustment = *node.AddNewAdjustment();
  adjustment.CostPerPeriod = -500;
  adjustment.SetPeriodsTillStart(4);
  const std::string added =
      "2016-09-02 to  Perp \xC2\xA3"
      "10,000 @ 10.000% = \xC2\xA3"
      "100,000";
  ASSERT_EQ(node.SliceLabel(0), added);

  node.SetRate(0.05);
  EXPECT_EQ(node.SliceLabel(0), added) << "the label is not rewritten at a new rate";
  // At 5% the slice's own text has moved on, since 10,000 / 0.05 is 200,000. This proves that the
  // unchanged label above is stored text.
  EXPECT_NE(node.GetSlice(0)->DescriptiveText(), added);
  EXPECT_EQ(node.SliceLabel(2), "") << "no third slice";

  std::unique_ptr<TORUTraditionalValueBase> copy = node.Clone();
  // The cast to a reference throws if Clone returns another type, so the checks below cannot run
  // on the wrong kind of node.
  auto& copied = dynamic_cast<TORUTraditionalValueForTenancy&>(*copy);
  EXPECT_EQ(copied.SliceLabel(0), added);
  EXPECT_EQ(copied.SliceLabel(1), node.SliceLabel(1));
  ASSERT_EQ(copied.NumberOfAdjustments(), 1);
  EXPECT_EQ(copied.GetAdjustment(0)->GetAdjustment(), node.GetAdjustment(0)->GetAdjustment());
  EXPECT_EQ(copy->GetTotalValue(), node.GetTotalValue());
  // Changing the copy must not reach the original: shared slices or adjustments would show 0.2
  // below instead of 0.05.
  copy->SetRate(0.2);
  EXPECT_EQ(node.GetSlice(0)->AnnualRate(), 0.05) << "the copy's slices are its own";
  EXPECT_EQ(node.GetAdjustment(0)->DiscountRate, 0.05) << "and so are its adjustments";
}

TEST(ValuationSlice, ASliceWhoseTextCannotBeWrittenIsNotAdded) {
  TORUTraditionalValueForTenancy node;
  // With a rate of -1.5 the growth factor is -0.5, which has no real power for a fractional number
  // of years. The error must leave the node without a half-added slice.
  EXPECT_ANY_THROW(node.AddSlice(TenThousandFrom2016(EncodeDate(2020, 3, 1), -1.5)))
      << "a power of a negative number";
  EXPECT_EQ(node.NumberOfSlices(), 0);
}

}  // namespace

namespace {

// A slice with the same inputs that has never been valued.
TORUValuationSlice Unvalued(const TORUValuationSlice& iSlice) {
  // Inputs are carried over one by one, not by copying the slice, so that no stored result can
  // come along. A new input of the slice has to be added here as well, or the comparison below
  // would use different inputs.
  TORUValuationSlice slice;
  slice.Amount = iSlice.Amount;
  slice.StartDate = iSlice.StartDate;
  slice.EndDate = iSlice.EndDate;
  slice.ValuationDate = iSlice.ValuationDate;
  slice.ValuationInAdvanceOrArrears = iSlice.ValuationInAdvanceOrArrears;
  slice.SetCashflowPeriods(iSlice.CashflowPeriods());
  slice.SetInterestRate(iSlice.AnnualRate());
  return slice;
}

TEST(ValuationSlice, AValueFollowsEveryChangeOfItsBasisAndDates) {
  struct Case {
    const char* name;
    void (*change)(TORUValuationSlice&);
  } cases[] = {
      {"a new rate", [](TORUValuationSlice& s) { s.SetInterestRate(0.085); }},
      {"a later start", [](TORUValuationSlice& s) { s.StartDate = EncodeDate(2026, 6, 24); }},
      {"an earlier end", [](TORUValuationSlice& s) { s.EndDate = EncodeDate(2031, 3, 24); }},
      {"an open end", [](TORUValuationSlice& s) { s.EndDate = 407966; }},
      {"an earlier valuation date", [](TORUValuationSlice& s) { s.ValuationDate = EncodeDate(2024, 9, 29); }},
      {"a monthly basis", [](TORUValuationSlice& s) { s.SetCashflowPeriods(vpMONTHLY); }},
      {"in advance", [](TORUValuationSlice& s) { s.ValuationInAdvanceOrArrears = valInAdvance; }},
  };
  TORUValuationSlice slice;
  slice.Amount = 125000;
  slice.ValuationDate = EncodeDate(2025, 3, 25);
  slice.StartDate = EncodeDate(2025, 12, 25);
  slice.EndDate = EncodeDate(2035, 12, 24);
  slice.SetCashflowPeriods(vpQUARTERLY);
  slice.SetInterestRate(0.0675);
  // The changes pile up on one slice: the monthly case, for example, still has the new rate, the
  // later start and the open end.
  for (const Case& c : cases) {
    // Valuing before the change gives the slice the chance to hold on to a result that the change
    // must then make void.
    slice.GetValue();
    c.change(slice);
    // Equality is exact because both slices run the same calculation on the same inputs.
    EXPECT_EQ(slice.GetValue(), Unvalued(slice).GetValue()) << c.name;
  }
}

}  // namespace
