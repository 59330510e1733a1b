/*
 * Checks how a ground rent gets its review formula and current rent, how both come through a save
 * and a load, and how the rent is booked into a period. While CurrentRentTracksProperty is on, the
 * rent is worked out from the formula over the units under the same root; tests that set a rent
 * themselves therefore switch it off first. FixedUnit gives those units constant figures, and
 * Reload sends a ground rent through the saver and the loader. Booking needs PrepareForValuation
 * first and then collects its records through a callback.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "model/costs/ORUGroundRent.h"
#include "model/engine/ORUBaseCashflowPeriod.h"
#include "model/engine/ORUCashFlowAtDateObjects.h"
#include "model/engine/ORUResidual.h"
#include "model/events/ORUEvent.h"
#include "model/events/ORUEventList.h"
#include "model/tree/ORUObjectLoader.h"
#include "model/tree/ORUObjectSaver.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"
#include "tests/model/costs/CostTestSupport.h"

namespace {

using kestro_test::CostRoot;
using kestro_test::Day;
using kestro_test::FixedDay;

// A unit whose rent, rental value and area the test fixes.
class FixedUnit : public TORUTenancy {
 public:
  explicit FixedUnit(TORUObject* AParent) : TORUTenancy(AParent) {}
  // The same at every date, so a sum over the property depends only on how many units there are.
  double GetRentAtDate(TDateTime) override { return Rent; }
  double GetERVAtDate(TDateTime) override { return ERVValue; }
  double Rent = 10000;
  double ERVValue = 12000;
};

// Saves and loads a ground rent and returns the copy, or null if what was loaded is not a ground
// rent. ALines is the caller's, so that a failing test can print the text that was read.
std::unique_ptr<TORUGroundRent> Reload(TORUGroundRent& AGroundRent, TStringList& ALines) {
  TORUObjectSaver::SaveObject(&AGroundRent, ALines);
  std::unique_ptr<TORUSaveableObject> root(TORUObjectLoader::LoadObject(ALines));
  auto* loaded = dynamic_cast<TORUGroundRent*>(root.get());
  // Gives up ownership only when the cast worked, since the pointer returned takes over the same
  // object. When it failed, root still owns the object and deletes it.
  if (loaded) root.release();
  return std::unique_ptr<TORUGroundRent>(loaded);
}

}  // namespace

TEST(GroundRent, NewGroundRentIsAHeadLease) {
  FixedDay day;
  CostRoot root;
  auto* groundRent = root.Add<TORUGroundRent>();
  EXPECT_EQ(groundRent->LeaseLengthInYears(), 99);
  // The fixed day is 1 September 2006, and 99 years from it end on the day before the anniversary.
  // DateOf drops any time of day from the lease end before the comparison.
  EXPECT_EQ(DateOf(groundRent->LeaseEnd()), Day(2105, 8, 31)) << "a lease of 99 years from today, prepared";
  EXPECT_EQ(groundRent->ReviewPatternInMonths(), 60);
  EXPECT_EQ(groundRent->ReviewPatternInYears(), 5);
  EXPECT_TRUE(groundRent->CurrentRentTracksProperty);
  EXPECT_DOUBLE_EQ(groundRent->SinkingFund, 0.04);
  EXPECT_TRUE(groundRent->UseDefaultRates);
  EXPECT_EQ(groundRent->ShortName(), "Head Lease (Expires Aug-2105)");
  EXPECT_EQ(groundRent->DisplayName(), "Head Lease");
  EXPECT_TRUE(groundRent->EventList()->BelongsToGroundRent);
  EXPECT_EQ(groundRent->EventList()->GroundRentSource(), groundRent);
  EXPECT_EQ(groundRent->GetERVAtDate(Day(2010, 1, 1)), 0);
}

TEST(GroundRent, ReviewFormulaNamingGIsCleared) {
  struct Case {
    const char* name;
    const char* formula;
    const char* kept;
    bool cleared;
    double fixed;
  };
  // Only a G standing alone as a name counts, in either case; the G in LOG or AVG does not. A
  // formula that is just "g" also passes its meaning on, as the current rent of 500 becomes the
  // fixed amount. Within a longer formula there is no such single amount, so FixedAmount stays 0.
  const Case cases[] = {
      {"the single letter g takes the current rent as the fixed amount", "g", "", true, 500},
      {"G inside a formula clears it, fixed amount untouched", "E * 0.1 + G", "", true, 0},
      {"no G at all", "E * 0.1", "E * 0.1", false, 0},
      {"a function whose name holds a G", "LOG(R) * 100", "LOG(R) * 100", false, 0},
      {"a longer name holding a G", "ROUND(AVG(R, E))", "ROUND(AVG(R, E))", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FixedDay day;
    TORUGroundRent groundRent;
    groundRent.CurrentRentTracksProperty = false;
    // The rent has to be in place before the formula is written, because that is when "g" is
    // replaced by it.
    groundRent.SetCurrentRentPA(Currency(500.0));
    groundRent.SetReviewFormula(c.formula);
    EXPECT_EQ(groundRent.ReviewFormula(), c.kept);
    EXPECT_EQ(groundRent.GuessedFormula(), c.cleared);
    // The old text is kept only when the formula was cleared, so that the user can be told what it
    // was.
    EXPECT_EQ(groundRent.OldFormula(), c.cleared ? c.formula : "");
    EXPECT_DOUBLE_EQ(groundRent.FixedAmount, c.fixed);
  }
}

TEST(GroundRent, PiscesParameters) {
  FixedDay day;
  TORUGroundRent groundRent;
  // A figure such as 12.5 is stored as the fraction 0.125, while the 0.2 at the end of the test is
  // already a fraction and is kept. The formula is written with four decimals: 0.1250.
  groundRent.SetPiscesReviewPercentage(12.5);
  EXPECT_DOUBLE_EQ(groundRent.PiscesReviewPercentage(), 0.125);
  struct Case {
    int basis;
    const char* formula;
  };
  // The cases run on one ground rent and in this order. Basis 4 writes nothing, so the formula
  // expected for it is the one basis 3 left behind.
  for (const Case c :
       {Case{1, "E * 0.1250"}, Case{2, "R * 0.1250"}, Case{3, "R * 0.1250"}, Case{4, "R * 0.1250"}}) {
    groundRent.PiscesLeaseholdBasis = c.basis;
    groundRent.BuildFormulaFromPiscesParameters();
    EXPECT_EQ(groundRent.ReviewFormula(), c.formula) << "basis " << c.basis << " (4 leaves the formula)";
  }
  groundRent.SetPiscesReviewPercentage(0.2);
  EXPECT_DOUBLE_EQ(groundRent.PiscesReviewPercentage(), 0.2);
}

TEST(GroundRent, FixedAmountAndFormulaSurviveSaveAndLoad) {
  FixedDay day;
  TORUGroundRent groundRent;
  groundRent.CurrentRentTracksProperty = false;
  groundRent.SetCurrentRentPA(Currency(750.0));
  groundRent.SetReviewFormula("R * 0.1");
  groundRent.FixedAmount = 100;
  groundRent.MinimumGRValue = 50;
  groundRent.UseSinkingFund = true;
  groundRent.TaxRate = 0.3;
  TStringList lines;
  auto loaded = Reload(groundRent, lines);
  ASSERT_NE(loaded, nullptr) << lines.Text();
  EXPECT_EQ(loaded->ReviewFormula(), "R * 0.1");
  EXPECT_DOUBLE_EQ(loaded->FixedAmount, 100);
  EXPECT_DOUBLE_EQ(loaded->MinimumGRValue, 50);
  EXPECT_TRUE(loaded->UseSinkingFund);
  EXPECT_DOUBLE_EQ(loaded->TaxRate, 0.3);
  EXPECT_EQ(loaded->CurrentRentPA(), Currency(750.0));
  EXPECT_FALSE(loaded->GuessedFormula());
  EXPECT_TRUE(loaded->EventList()->BelongsToGroundRent);
}

TEST(GroundRent, FixedUpliftKeepsItsAmountAndFormulaThroughSaveAndLoad) {
  FixedDay day;
  TORUGroundRent groundRent;
  groundRent.CurrentRentTracksProperty = false;
  auto* uplift = new TORUGroundRentFixedUpliftEvent(groundRent.EventList());
  uplift->SetEventDate(Day(2011, 9, 1));
  uplift->SetStatus(esCurrentDateAndRentSet);
  uplift->SetUpLiftFormula("(0.01 * r) + (0.01 * E)");
  // The amount of 300 and the rent of 275 differ, so a rent of 300 after loading would show that
  // reading the amount had replaced it.
  uplift->SetUpLiftAmount(Currency(300.0));
  uplift->SetNewRent(Currency(275.0));  // as a review worked out from the formula leaves it
  groundRent.EventList()->AddANewEvent(uplift);
  TStringList lines;
  auto loaded = Reload(groundRent, lines);
  ASSERT_NE(loaded, nullptr) << lines.Text();
  auto* read = dynamic_cast<TORUGroundRentFixedUpliftEvent*>(
      loaded->EventList()->GetFirstEventOfType(TORUGroundRentFixedUpliftEvent::StaticClassInfo()));
  ASSERT_NE(read, nullptr) << lines.Text();
  // The event can still be read here after being handed to the list, so its own formula serves as
  // the expected text.
  EXPECT_EQ(read->UpLiftFormula(), uplift->UpLiftFormula());
  EXPECT_EQ(read->UpLiftAmount(), Currency(300.0));
  EXPECT_EQ(read->NewRent(), Currency(275.0)) << "the amount read back does not overwrite the rent";
}

TEST(GroundRent, OldFormulaIsReportedAfterLoading) {
  FixedDay day;
  TORUGroundRent groundRent;
  groundRent.CurrentRentTracksProperty = false;
  TStringList lines;
  TORUObjectSaver::SaveObject(&groundRent, lines);
  // SetReviewFormula would clear a formula with a G before it could be saved, so the saved text
  // itself is edited to bring one to the loader. The rfind call with position 0 tests whether the
  // line starts with the name.
  for (int i = 0; i < lines.Count(); ++i)
    if (lines[i].rfind("ReviewFormula=", 0) == 0) lines.SetString(i, "ReviewFormula=E*0.1+g");
  std::unique_ptr<TORUSaveableObject> root(TORUObjectLoader::LoadObject(lines));
  auto* loaded = dynamic_cast<TORUGroundRent*>(root.get());
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->ReviewFormula(), "");
  EXPECT_EQ(loaded->GuessedFormulaMessage(),
            "The formula for the ground rent in Property  has had to be changed, as it contained elements "
            "which are "
            "now longer supported. It was previously \"E*0.1+g\". The formula is now blank. You should check "
            "this is "
            "correct before proceeding with your valuation.");
}

TEST(GroundRent, TrackedRentComesFromTheFormulaAtTheValuationDate) {
  FixedDay day;
  CostRoot root;
  root.Add<FixedUnit>();
  root.Add<FixedUnit>();
  auto* groundRent = root.Add<TORUGroundRent>();
  groundRent->SetReviewFormula("R * 0.1");
  groundRent->FixedAmount = 100;
  // Reading the tracked rent adds a review for a moment and takes it out again. This flag is
  // switched on and the events are counted beforehand, so that both can be compared afterwards.
  groundRent->UpwardOnlyRentReviews = true;
  const int events = groundRent->EventList()->NumberOfEvents();
  EXPECT_EQ(groundRent->CurrentRentPA(), Currency(2100.0)) << "10% of 20,000 plus the fixed 100";
  EXPECT_EQ(groundRent->EventList()->NumberOfEvents(), events) << "the temporary review is removed";
  EXPECT_TRUE(groundRent->UpwardOnlyRentReviews) << "restored";
  EXPECT_EQ(groundRent->PropertyNumberOfTenancies(), 2);
  // The rental values of the two units are added up: 2 * 12,000.
  EXPECT_DOUBLE_EQ(groundRent->PropertyERVAtDate(Day(2010, 1, 1)), 24000);
  // The formula is still there, but with tracking off the rent that was set is returned and
  // nothing is worked out.
  groundRent->CurrentRentTracksProperty = false;
  groundRent->SetCurrentRentPA(Currency(900.0));
  EXPECT_EQ(groundRent->CurrentRentPA(), Currency(900.0));
}

TEST(GroundRent, ShareForATenancyForgetsTheTenancyAfterwards) {
  FixedDay day;
  CostRoot root;
  auto* unit = root.Add<FixedUnit>();
  auto* groundRent = root.Add<TORUGroundRent>();
  // The date lies before any event of the ground rent, so the share is 0. The tenancy passed in
  // serves this call only, and ParentTenancy is null again after it.
  EXPECT_EQ(groundRent->GetGroundRentForDateForTenancy(unit, Day(1990, 1, 1)), 0) << "no event yet";
  EXPECT_EQ(groundRent->ParentTenancy(), nullptr);
  // With the ground rent allocated to the units, it has no residual object of its own to hand out.
  root.Global()->SetAllocateGroundRentToUnits(true);
  EXPECT_EQ(groundRent->GetResidualObject(), nullptr);
}

namespace {
// A ground-rent period keeping its records.
class GroundRentPeriod : public TORUBaseCashflowPeriod {
 public:
  // The ground rent is booked through records and not through net income, so zeros are enough for
  // these three.
  double GetNetIncome() const override { return 0; }
  double GetDiscountedNetIncomeWithoutLoans() const override { return 0; }
  double GetDiscountedNetIncomeWithoutLoans(double) const override { return 0; }
  std::vector<std::unique_ptr<TORUGroundRentAtDate>> Records;
};
}  // namespace

TEST(GroundRent, BooksAFixedGroundRentQuarterly) {
  FixedDay day;
  CostRoot root;
  root.Add<FixedUnit>();
  auto* groundRent = root.Add<TORUGroundRent>();
  groundRent->CurrentRentTracksProperty = false;
  groundRent->SetCurrentRentPA(Currency(1000.0));
  // Equal to the current rent, so the rent for the year is 1000 whichever of the two it is taken
  // from.
  groundRent->FixedAmount = 1000;
  groundRent->SetLeaseStart(Day(2006, 9, 1));
  groundRent->SetLeaseEnd(Day(2031, 8, 31));
  groundRent->PaymentsMade = pmQuarterly;
  groundRent->PrepareForValuation();
  ASSERT_TRUE(groundRent->IncludeInValuation());
  GroundRentPeriod year;
  // A whole year inside the lease, so four quarterly payments fall in it: 1000 / 4 = 250 each.
  year.SetStartDate(Day(2007, 9, 1));
  year.SetEndDate(Day(2008, 8, 31));
  // Called for each payment to be booked. The period owns the new record, and the ground rent
  // fills it in through the returned pointer.
  groundRent->SetUpNewCashflowUsingAtDates(year, [&year] {
    year.Records.push_back(std::make_unique<TORUGroundRentAtDate>());
    return year.Records.back().get();
  });
  ASSERT_EQ(year.Records.size(), 4u);
  for (const auto& r : year.Records) {
    EXPECT_DOUBLE_EQ(r->GRHardCore(), 250) << DateToStr(r->Date());
    // The whole payment goes to the hard core, which leaves nothing for the top slice.
    EXPECT_DOUBLE_EQ(r->GRTopSlice(), 0);
  }
}
