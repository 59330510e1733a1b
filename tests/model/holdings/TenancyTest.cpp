/*
 * Checks a tenancy in a small tree built in memory: the defaults it starts with, the names it
 * shows, validation, remaining terms, rent queries, and saving and loading. Most tests fix the
 * clock with Today, build a Root and take a unit from NewTenancy, which hangs it below the root so
 * that defaults and valuation settings reach it from there. The guards come before the root, so
 * that whatever it builds sees the fixed clock. The save and load tests use a tenancy without a
 * parent, or one loaded from text, and examine what comes back.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "model/eval/ORUSampleData.h"
#include "model/events/ORUEvent.h"
#include "model/events/ORUEventList.h"
#include "model/holdings/ORUAccommodation.h"
#include "model/holdings/ORUTenancy.h"
#include "model/settings/ORUDefaultSettings.h"
#include "model/settings/ORUERV.h"
#include "model/settings/ORUGlobalValuationSettings.h"
#include "model/settings/ORUTenancyValuationSettings.h"
#include "model/settings/ORUValuationSettingsManager.h"
#include "platform/Clock.h"
#include "platform/FormatSettings.h"
#include "platform/StringList.h"
#include "platform/UserInteraction.h"
#include "tests/model/events/EventTestSupport.h"
#include "tests/model/settings/RoundTrip.h"

namespace {

using kestro_test::D;

// The root of a file with leases of 10 years reviewed every 5, valued at 1 June 2015.
class Root : public TORUCashFlowObject {
 public:
  // Lease length and review pattern are given in years here, while a tenancy reports months: 10
  // and 5 come back as 120 and 60. They are set before a tenancy is made, because a new one takes
  // its terms from them.
  Root() : TORUCashFlowObject(nullptr) {
    Defaults.SetLeaseLength(10);
    Defaults.SetRentReviews(5);
    Defaults.SetRentReceived(pmQuarterly);
    Manager.SetDefaultSettings(&Defaults);
    Manager.GlobalValuationSettings()->SetValuationDate(D(2015, 6, 1));
  }
  // These overrides answer for the whole tree from the root's own members, so a test can change or
  // read Manager and see the same settings the tenancy uses.
  TORUDefaultSettings* DefaultSettings() override { return &Defaults; }
  TORUValuationSettingsManager* ValuationSettingsManager() override { return &Manager; }
  TORUGlobalValuationSettings* GlobalValuationSettings() override {
    return Manager.GlobalValuationSettings();
  }
  // The tenancy gets the root as its parent and is then added as its child. Tests use the pointer
  // while the root lives and do not delete it.
  TORUTenancy* NewTenancy() {
    auto* t = new TORUTenancy(this);
    AddChild(t, -1);
    return t;
  }

  // Defaults is declared before Manager and so is destroyed after it; the manager is given its
  // address in the constructor.
  TORUDefaultSettings Defaults;
  TORUValuationSettingsManager Manager;
};

// As members, both guards are in place before the constructor body resets the global format
// settings, and they last until the end of the test. The clock stands at midnight, with no time
// part.
struct Today {
  FormatSettingsGuard formats;
  ClockGuard clock{EncodeDate(2015, 6, 1)};
  Today() { FormatSettings() = TFormatSettings(); }
};

using kestro_test::AddEvent;

}  // namespace

// Lease length, review pattern and payment frequency come from Root's defaults. The last checks
// are of links: the settings are referred to by the default set's id, and the event list must
// point to this tenancy and to the very ERV object the tenancy holds.
TEST(Tenancy, NewTenancyFollowsTheDefaults) {
  Today today;
  Root root;
  TORUTenancy* t = root.NewTenancy();
  EXPECT_EQ(t->LeaseStart(), D(2015, 6, 1));
  EXPECT_EQ(t->LeaseEnd(), D(2025, 5, 31)) << "ten years less a day";
  EXPECT_EQ(t->LeaseLengthInMonths(), 120);
  EXPECT_EQ(t->ReviewPatternInMonths(), 60);
  EXPECT_EQ(t->RentInAdvanceOrArrears, pdInAdvance);
  EXPECT_EQ(t->PaymentsMade, pmQuarterly);
  EXPECT_EQ(t->CovenantStrengthDescription, "Not Set");
  EXPECT_EQ(t->NumberOfFutureUnits, "1");
  EXPECT_EQ(t->PiscesActivityCode, "593");
  EXPECT_TRUE(t->ImmediateRentStart);
  ASSERT_NE(t->TenValSets(), nullptr);
  EXPECT_EQ(t->TenancyValuationSettingsID(),
            root.Manager.TenancyValuationSettingsList()->GetDefaultTenValSet()->ORUID());
  EXPECT_EQ(t->ERV()->Growth(), t->TenValSets()->Growth());
  EXPECT_EQ(t->EventList()->ParentTenancy(), t);
  EXPECT_EQ(t->EventList()->ERV(), t->ERV());
}

TEST(Tenancy, NewTenancyStartsOnAWholeDayWhateverTheTime) {
  FormatSettingsGuard formats;
  // The time is the fraction of the day: 0.6 of 24 hours is 14.4 hours. If it were carried into
  // the lease start, the date would be 0.6 above the whole day and the comparison would fail.
  ClockGuard clock{EncodeDate(2015, 6, 1) + 0.6};  // 14:24
  Root root;
  TORUTenancy* t = root.NewTenancy();
  EXPECT_EQ(t->LeaseStart(), D(2015, 6, 1));
  EXPECT_EQ(t->LeaseEnd(), D(2025, 5, 31));
}

TEST(Tenancy, ShortNames) {
  Today today;
  struct Case {
    const char* name;
    bool vacant;
    const char* tenantRef;
    const char* tenant;
    const char* expected;
  };
  // The suffix shows the passing rent first and the ERV second. It is built with the same function
  // as the name, so the test holds the order and punctuation, not the way money is abbreviated.
  const std::string money =
      " (" + AbbreviateMoney(Currency(25000.0)) + ", " + AbbreviateMoney(Currency(30000.0)) + ")";
  const std::string longName = "Thirty Character Tenant Name X";  // 30 characters
  // A reference already containing the word vacant is only trimmed; another one gets the suffix in
  // brackets, and an empty one gives way to the plain text.
  const Case cases[] = {
      {"a vacant unit whose reference says so", true, " Empty VACANT shop ", "", "Empty VACANT shop"},
      {"a vacant unit with another reference", true, "Unit 4", "", "Unit 4 (Vacant Unit)"},
      {"a vacant unit without a reference", true, "", "", "Vacant Unit"},
  };
  for (const Case& c : cases) {
    Root root;
    TORUTenancy* t = root.NewTenancy();
    t->SetCurrentlyVacant(c.vacant);
    t->TenantRef = c.tenantRef;
    EXPECT_EQ(t->ShortName(), c.expected) << c.name;
  }
  Root root;
  TORUTenancy* t = root.NewTenancy();
  t->TenantName = longName;
  t->SetCurrentRentPA(Currency(25000.0));
  t->ERV()->SetAmountUnweighted(Currency(30000.0));
  EXPECT_EQ(t->ShortName(), longName.substr(0, 25) + "..." + money);
  t->UnitAddressName = "Unit 1";
  // The lease now ends the day before the fixed date, which puts the exclamation mark in front of
  // the short name. The display name below has neither the mark nor the money, and keeps all 30
  // characters of the tenant's name.
  t->SetLeaseEnd(D(2015, 5, 31));
  EXPECT_EQ(t->ShortName(), "! Unit 1: " + longName.substr(0, 25) + "..." + money) << "after the lease end";
  EXPECT_EQ(t->DisplayName(), "Unit 1: " + longName);
  EXPECT_EQ(t->VeryShortDisplayName(), "Unit 1");
  t->TenantRef = "R9";
  t->TenantName = "Short Name";
  EXPECT_EQ(t->ShortName(), "! Unit 1: R9 Short Name" + money) << "a reference before a short name";
}

TEST(Tenancy, Validation) {
  Today today;
  Root root;
  TORUTenancy* t = root.NewTenancy();
  // An end on the same day as the start is already an error.
  t->SetLeaseEnd(t->LeaseStart());
  EXPECT_FALSE(t->ValidateSelf());
  EXPECT_TRUE(t->ValidateSelfResult() == TObjectDataErrorSet({odeLeaseEndStart}));
  // Zero stands for a date not given. The two dates are equal again, yet only the missing dates
  // are reported, and the error of the previous check is gone from the result.
  t->SetLeaseStart(0);
  t->SetLeaseEnd(0);
  EXPECT_FALSE(t->ValidateSelf());
  EXPECT_TRUE(t->ValidateSelfResult() == TObjectDataErrorSet({odeLeaseStart, odeLeaseEnd}));
  t->SetLeaseStart(D(2010, 1, 1));
  t->SetLeaseEnd(D(2024, 12, 31));
  EXPECT_TRUE(t->ValidateSelf());
  EXPECT_TRUE(t->IncludeInValuation());
}

TEST(Tenancy, LeaseRemainingText) {
  Today today;
  Root root;
  TORUTenancy* t = root.NewTenancy();
  // 30.4375 days is an average month, 365.25 / 12, and the extra day keeps the date clear of the
  // month boundary. Forty months are shown as whole years, 40 / 12 cut to 3, while the twenty
  // below stay in months.
  t->SetLeaseEnd(Now() + 40 * 30.4375 + 1);
  EXPECT_EQ(t->LeaseRemainingAsText(), "Remaining: 3y");
  t->SetLeaseEnd(Now() + 20 * 30.4375 + 1);
  AddEvent<TORULeaseStartEvent>(*t->EventList(), D(2010, 1, 1), esCurrentCompleted);
  // The next break is shown in brackets after the time to expiry. Marking the unit vacant then
  // empties the text, although the lease end and the break are still there.
  AddEvent<TORUBreakClauseEvent>(*t->EventList(), Now() + 6 * 30.4375 + 1, esCurrentDateAndRentSet);
  EXPECT_EQ(t->LeaseRemainingAsText(), "Remaining: 20m (6m)");
  t->SetCurrentlyVacant(true);
  EXPECT_EQ(t->LeaseRemainingAsText(), "");
}

// The remaining terms count from the valuation date (1 June 2015), not today.
TEST(Tenancy, LeaseRemainingCountsFromTheValuationDate) {
  FormatSettingsGuard formats;
  FormatSettings() = TFormatSettings();
  // Today is not used here because it puts the clock on the valuation date, which would hide the
  // difference. This clock is past both dates; counted from 1 June 2015 they lie 12 months and a
  // day, and 6 months and a day, ahead.
  ClockGuard later{D(2026, 12, 18)};
  Root root;
  TORUTenancy* t = root.NewTenancy();
  t->SetLeaseEnd(D(2016, 6, 2));
  AddEvent<TORULeaseStartEvent>(*t->EventList(), D(2010, 1, 1), esCurrentCompleted);
  AddEvent<TORUBreakClauseEvent>(*t->EventList(), D(2015, 12, 2), esCurrentDateAndRentSet);
  EXPECT_EQ(t->LeaseRemainingInMonthsUntilExpiry(), 12);
  EXPECT_EQ(t->LeaseRemainingInMonthsUntilNextBreak(), 6);
  EXPECT_EQ(t->LeaseRemainingAsText(), "Remaining: 12m (6m)");
}

TEST(Tenancy, RentFreeMonthsAndLeaseLength) {
  Today today;
  Root root;
  TORUTenancy* t = root.NewTenancy();
  t->SetLeaseStart(D(2016, 1, 15));
  // Three months from 15 January put the rent start on 15 April and clear the immediate start.
  // Setting zero months reverses both, leaving the rent start at 0, no date.
  t->SetRentFreeInMonths(3);
  EXPECT_FALSE(t->ImmediateRentStart);
  EXPECT_EQ(t->RentStart(), D(2016, 4, 15));
  EXPECT_EQ(t->RentFreeInMonths(), 3);
  t->SetRentFreeInMonths(0);
  EXPECT_TRUE(t->ImmediateRentStart);
  EXPECT_EQ(t->RentStart(), 0);

  t->SetLeaseStart(D(2010, 1, 1));
  t->SetLeaseEnd(D(2024, 12, 31));
  // The last day counts as part of the term: 1 January 2010 to 31 December 2024 is 15 full years,
  // 180 months. The end date itself must not move.
  t->ReCalculateLeaseLength();
  EXPECT_EQ(t->LeaseLengthInMonths(), 180);
  EXPECT_EQ(t->LeaseEnd(), D(2024, 12, 31));
}

TEST(Tenancy, EffectiveDateIsGuessedOnce) {
  Today today;
  Root root;
  TORUTenancy* t = root.NewTenancy();
  t->SetLeaseStart(D(2010, 1, 1));
  t->SetLeaseLengthInMonths(180);
  AddEvent<TORULeaseStartEvent>(*t->EventList(), D(2010, 1, 1), esCurrentCompleted, 100000);
  AddEvent<TORURentReviewEvent>(*t->EventList(), D(2020, 1, 1), esCurrentProjected);
  // The events go in first, because switching on indexed reviews works the date out from the
  // projected review: 2020 less five years is 1 January 2015, the first step not after 1 June
  // 2015.
  t->SetIndexedReviews(true);
  EXPECT_EQ(t->EffectiveDate, D(2015, 1, 1))
      << "five-yearly steps back from the 2020 review to the valuation date";
  // A date that has been entered is kept when indexed reviews are switched off and on again.
  t->EffectiveDate = D(2014, 3, 1);
  t->SetIndexedReviews(false);
  t->SetIndexedReviews(true);
  EXPECT_EQ(t->EffectiveDate, D(2014, 3, 1));
}

TEST(Tenancy, RentQueries) {
  Today today;
  Root root;
  TORUTenancy* t = root.NewTenancy();
  t->SetLeaseStart(D(2010, 1, 1));
  t->SetLeaseEnd(D(2024, 12, 31));
  t->ERV()->SetAmountUnweighted(Currency(110000.0));
  // Without growth the ERV stays at 110,000, so the comparison with the passing rent does not
  // depend on dates.
  t->ERV()->SetUseGrowth(false);
  TORUEventList& list = *t->EventList();
  list.ClearAllEvents();  // the events built when the tenancy was created in a managed tree
  AddEvent<TORULeaseStartEvent>(list, D(2010, 1, 1), esCurrentCompleted, 100000);
  auto* review = AddEvent<TORURentReviewEvent>(list, D(2015, 1, 1), esCurrentCompleted, 120000);
  AddEvent<TORURentReviewEvent>(list, D(2020, 1, 1), esCurrentProjected);
  AddEvent<TORULeaseEndEvent>(list, D(2024, 12, 31), esCurrentProjected);
  // A review takes effect on its own day: the old rent holds up to 31 December 2014 and the new
  // one from 1 January 2015.
  EXPECT_EQ(t->GetRentAtDate(D(2014, 12, 31)), 100000);
  EXPECT_EQ(t->GetRentAtDate(D(2015, 1, 1)), 120000);
  EXPECT_EQ(t->GetPassingRent(), 120000);
  EXPECT_EQ(t->GetContractedRent(), 120000);
  EXPECT_EQ(t->GetInitialRent(), 100000);
  EXPECT_EQ(t->NextReview(), D(2020, 1, 1));
  EXPECT_TRUE(t->IsOverrented()) << "120,000 passing against an ERV of 110,000";
  EXPECT_TRUE(t->CurrentlyVacantAtDate(D(2025, 6, 1)));
  EXPECT_FALSE(t->CurrentlyVacantAtDate(D(2016, 6, 1)));
  // The review falls on the last day of the period and is still counted.
  EXPECT_TRUE(t->RentReviewInPeriod(D(2019, 1, 1), D(2020, 1, 1)));
  EXPECT_TRUE(t->LeaseExpiresDuringPeriod(D(2024, 1, 1), D(2025, 1, 1)));
  // The lease covers much of this period but began before it, so the question is not merely
  // whether the unit is let at some time within it.
  EXPECT_FALSE(t->LetDuringPeriod(D(2011, 1, 1), D(2030, 1, 1)));
  EXPECT_EQ(t->GetIncomeDescriptionFromEvent(review), " Rev");
  // A review without a rent is passed over, and the rent of the lease start is found again. This
  // comes last because it changes the event the checks above rely on.
  review->SetNewRent(Currency(0.0));
  EXPECT_EQ(t->GetLastReceivedPassingRentForDate(D(2016, 1, 1)), 100000);
}

TEST(Tenancy, SaveAndLoadKeepEverything) {
  Today today;
  TORUTenancy t(nullptr);
  t.TenantName = "Acme Ltd";
  t.UnitAddressName = "Unit 1";
  t.SetCurrentRentPA(Currency(12345.5));
  t.SetReviewPatternInMonths(18);
  t.SellTenancyEarly = true;
  t.TenancySalePrice = 2500000;
  t.SetRentReviewOutstanding(true);
  t.AccomList()->AddAncillaryAccommodation(1000, 12.5);
  t.ERV()->SetAmountUnweighted(Currency(15000.0));
  TORUEventList& list = *t.EventList();
  auto* start = AddEvent<TORULeaseStartEvent>(list, D(2015, 6, 1), esCurrentDateAndRentSet, 12345.5);
  start->UserDefined = true;
  list.AddNewBreakClause(D(2020, 6, 1), true);
  list.AddNewFixedUplift(D(2018, 6, 1), 13000);
  auto copy = ExpectRoundTrip<TORUTenancy>(&t);
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->ReviewPatternInMonths(), 18) << "a pattern that is not whole years survives";
  EXPECT_EQ(copy->AccommodationTotalArea(), 1000);
  // The flag was set through the tenancy and is read back from its event list. The links after it
  // must lead to the copy's own objects, not to those of the original.
  EXPECT_TRUE(copy->EventList()->RentReviewOutstanding);
  EXPECT_EQ(copy->EventList()->ParentTenancy(), copy.get());
  EXPECT_EQ(copy->EventList()->ERV(), copy->ERV());
}

TEST(Tenancy, EmptyTextsReadBackAsTheirDefaults) {
  Today today;
  TORUTenancy t(nullptr);
  // An empty text does not survive saving: the loaded tenancy shows the values a new one starts
  // with.
  t.CovenantStrengthDescription.clear();
  t.PiscesActivityCode.clear();
  t.NumberOfFutureUnits.clear();
  auto copy = Reloaded<TORUTenancy>(&t);
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->CovenantStrengthDescription, "Not Set");
  EXPECT_EQ(copy->PiscesActivityCode, "593");
  EXPECT_EQ(copy->NumberOfFutureUnits, "1");
}

// The value of the key in the first section whose header starts with the prefix.
std::string SectionValue(const std::string& AText, const std::string& AHeaderPrefix,
                         const std::string& AKey) {
  // The line break in front ties the match to the start of a line, so a section on the very first
  // line of the text is not found.
  const size_t header = AText.find("\n" + AHeaderPrefix);
  if (header == std::string::npos) return "<no section>";
  // In the last section no further header follows and end is npos, the largest value, so the
  // comparison below lets every key position through.
  const size_t end = AText.find("\n[", header + 1);
  const size_t at = AText.find("\n" + AKey + "=", header);
  if (at == std::string::npos || at > end) return "<no key>";
  // The position found is that of the line break, so 2 more than the key's length skips the break
  // and the equals sign: 7 characters for ERVID.
  const size_t from = at + AKey.size() + 2;
  return AText.substr(from, AText.find_first_of("\r\n", from) - from);
}

TEST(Tenancy, DuplicatedERVAndEventListLinkTheKeptERV) {
  Today today;
  UserInteractionGuard ui;  // the duplicated ids are reported
  const std::string tenancy = "[TORUTenancy:T1]\nORUID=T1\n";
  const std::string firstERV = "[TORUERV:E1]\nORUID=E1\nParentID=T1\nAmountUnweighted=100\n";
  const std::string secondERV = "[TORUERV:E1]\nORUID=E1\nParentID=T1\nAmountUnweighted=200\n";
  const std::string list = "[TORUEventList:L1]\nORUID=L1\nParentID=T1\nERVID=E1\n";
  // Both ERVs carry the id E1, so the list's ERVID alone does not tell them apart. The orders put
  // the second ERV between the two event lists, before both and after both.
  const struct {
    const char* order;
    std::string text;
  } cases[] = {
      {"each ERV before its event list", tenancy + firstERV + list + secondERV + list},
      {"both ERVs before both event lists", tenancy + firstERV + secondERV + list + list},
      {"each event list before its ERV", tenancy + list + firstERV + list + secondERV},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.order);
    TStringList lines;
    lines.SetText(c.text);
    std::unique_ptr<TORUSaveableObject> root(TORUObjectLoader::LoadObject(lines));
    auto* t = dynamic_cast<TORUTenancy*>(root.get());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->ERV()->AmountUnweighted(), Currency(200.0)) << "the later ERV replaces the earlier";
    // The objects are compared, not their ids: a list still linked to the replaced ERV would carry
    // the same id and fail only here.
    EXPECT_EQ(t->EventList()->ERV(), t->ERV());
    const std::string first = SavedText(t);
    EXPECT_EQ(SectionValue(first, "[TORUEventList:", "ERVID"), SectionValue(first, "[TORUERV:", "ORUID"))
        << "the saved event list names the saved ERV";
    // Loading the saved text and saving it again must change nothing, so the duplicates are
    // settled after one pass.
    auto again = Reloaded<TORUTenancy>(t);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(SavedText(again.get()), first);
  }
}

TEST(Tenancy, ValuationTypeReachesSettingsAndGrowth) {
  Today today;
  Root root;
  TORUTenancy* t = root.NewTenancy();
  // The type is set at the root and must reach the unit's settings and its ERV. Both directions
  // are tried, as growth has to go off for a traditional valuation and come on again for DCF.
  root.SetValuationType(vtTrad);
  EXPECT_EQ(t->TenValSets()->ValuationType(), vtTrad);
  EXPECT_FALSE(t->ERV()->UseGrowth());
  root.SetValuationType(vtDCF);
  EXPECT_TRUE(t->ERV()->UseGrowth());
  // An id that matches no set falls back to the default set, not to null.
  t->SetTenancyValuationSettingsID("no such set");
  EXPECT_EQ(t->TenValSets(), root.Manager.TenancyValuationSettingsList()->GetDefaultTenValSet());
}
