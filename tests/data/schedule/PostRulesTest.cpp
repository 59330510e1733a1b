/*
 * Checks the rules that run when a schedule row is posted: areas and rates, rents and costs,
 * names, vacancy, dates, action flags, data quality and portfolio shares. A test fills the fields
 * it cares about through AddRow, whose Post runs the rules, then reads the derived fields back
 * with F from the row just posted. Repost runs the rules again on a row that already holds their
 * results. The switches on pd steer the next post, so a test sets them before AddRow. They carry
 * over between the cases of one loop but not between tests, since each test builds its own
 * dataset.
 */
#include "ScheduleFixture.h"

#include "platform/SysUtils.h"
#include "platform/TextFile.h"

#include <string>

namespace {

using PostRules = ScheduleTest;

// The area must match to the last bit, while the rates may differ by the few units in the last
// place that EXPECT_DOUBLE_EQ allows. RatePSM is 10000 / 100 = 100.
TEST_F(PostRules, SquareMetresGiveSquareFeetAndRatesPerFoot) {
  AddRow([](TDataSet& r) {
    r.FieldByName("AreaSqM").SetAsFloat(100);
    r.FieldByName("CurrentRent").SetAsFloat(10000);
    r.FieldByName("ERV").SetAsFloat(12000);
  });
  // 100 / 0.09290304, the platform's double division.
  EXPECT_EQ(F("AreaSqFt").AsFloat(), 1076.3910416709722);
  EXPECT_DOUBLE_EQ(F("Ratepsf").AsFloat(), 10000 / 1076.3910416709722);
  EXPECT_DOUBLE_EQ(F("ERVPsf").AsFloat(), 12000 / 1076.3910416709722);
  EXPECT_DOUBLE_EQ(F("RatePSM").AsFloat(), 100.0);
  // The derived rates must join the list of used float fields too, although the row itself was
  // given only an area, a rent and an ERV.
  EXPECT_GE(pd->UsedFloatFields().IndexOf("RatePSF"), 0);
  EXPECT_GE(pd->UsedFloatFields().IndexOf("ERVPSM"), 0);
}

// 1000 sq ft x 0.09290304 gives 92.90304 sq m. A rate worked out from the rent would be 20000 /
// 1000 = 20, so 7.5 shows that a rate already in the row is kept.
TEST_F(PostRules, SquareFeetGiveSquareMetresAndAStoredRateStays) {
  AddRow([](TDataSet& r) {
    r.FieldByName("AreaSqFt").SetAsFloat(1000);
    r.FieldByName("CurrentRent").SetAsFloat(20000);
    r.FieldByName("Ratepsf").SetAsFloat(7.5);
  });
  EXPECT_DOUBLE_EQ(F("AreaSqM").AsFloat(), 92.90304);
  EXPECT_EQ(F("Ratepsf").AsFloat(), 7.5);
}

// With the gross rent equal to the current rent, the first post adds the costs: 1000 + 200 = 1200.
// A rule that added them on every post would reach 1400 and then 1600 in the loop below.
TEST_F(PostRules, GrossRentPlusCarryingCostsIsTheRentAndPostingAgainChangesNothing) {
  AddRow([](TDataSet& r) {
    r.FieldByName("GrossRent").SetAsFloat(1000);
    r.FieldByName("CurrentRent").SetAsFloat(1000);
    r.FieldByName("CarryingCosts").SetAsFloat(200);
    r.FieldByName("AreaSqFt").SetAsFloat(100);
  });
  EXPECT_EQ(F("CurrentRent").AsFloat(), 1200);
  EXPECT_EQ(F("CarryingCostsWithRent").AsFloat(), 1200);  // from the rent before the costs were added
  for (int again = 0; again < 2; ++again) {
    Repost();
    EXPECT_EQ(F("CurrentRent").AsFloat(), 1200) << "post " << again + 2;
    EXPECT_EQ(F("CarryingCostsWithRent").AsFloat(), 1200) << "post " << again + 2;
    // The rate comes from the rent before the costs, 1000 / 100 = 10, and must stay so. Working it
    // out again from the posted rent would give 12.
    EXPECT_EQ(F("Ratepsf").AsFloat(), 10) << "post " << again + 2;
    EXPECT_EQ(F("WeightedRent").AsFloat(), 1200) << "post " << again + 2;
  }
}

// With no total given, the costs are the sum of their parts, 10 + 20 + 30 = 60, and the rent
// including them is 500 + 60 = 560.
TEST_F(PostRules, CarryingCostsFromTheirParts) {
  AddRow([](TDataSet& r) {
    r.FieldByName("InsurancePayable").SetAsFloat(10);
    r.FieldByName("AnnualRatesLiabilities").SetAsFloat(20);
    r.FieldByName("ServiceChargePayable").SetAsFloat(30);
    r.FieldByName("CurrentRent").SetAsFloat(500);
  });
  EXPECT_EQ(F("CarryingCosts").AsFloat(), 60);
  EXPECT_EQ(F("CarryingCostsWithRent").AsFloat(), 560);
}

// The separator appears only when both parts are there. With neither, the name becomes a fixed
// text instead of staying empty.
TEST_F(PostRules, PropertyNameFromTownAndAddress) {
  struct Case {
    const char* town;
    const char* address;
    const char* expected;
  } cases[] = {{"Leeds", "1 High St", "Leeds - 1 High St"},
               {"Leeds", "", "Leeds"},
               {"", "1 High St", "1 High St"},
               {"", "", "Not Set"}};
  for (const Case& c : cases) {
    AddRow([&](TDataSet& r) {
      r.FieldByName("Town").SetAsString(c.town);
      r.FieldByName("Address1").SetAsString(c.address);
    });
    EXPECT_EQ(F("PropertyName").AsString(), c.expected) << c.town << "|" << c.address;
  }
}

// Town, separator and address make 50 + 3 + 50 = 103 characters, and PropertyName keeps the first
// 75. The post must cut the text and still store the row, hence the check on the record count.
TEST_F(PostRules, ADerivedTextLongerThanItsFieldIsCut) {
  const std::string town(50, 'T');
  const std::string address(50, 'A');
  AddRow([&](TDataSet& r) {
    r.FieldByName("Town").SetAsString(town);
    r.FieldByName("Address1").SetAsString(address);
    r.FieldByName("UnitName").SetAsString(std::string(16, 'U'));  // puts the e-acute 100th
    r.FieldByName("TenantName").SetAsString("Caf\xC3\xA9 Ltd");
  });
  EXPECT_EQ(pd->cdSchedule.RecordCount(), 1);
  EXPECT_EQ(F("PropertyName").AsString(), (town + " - " + address).substr(0, 75));
  // The display name is 75 characters of property, 2 for the colon and space, 16 of unit, 3 for
  // the dash and 4 for the start of the tenant: 100 in all. The last of them takes two bytes in
  // UTF-8, so a cut at 100 bytes would leave half a character and fail the validity check.
  const std::string display = F("UnitDisplayName").AsString();
  EXPECT_TRUE(IsValidUtf8(display));
  EXPECT_EQ(Utf8Length(display), 100u);
  EXPECT_TRUE(EndsStr(" - Caf\xC3\xA9", display)) << display;
}

// "the vacancy" counts although the word stands inside a longer text, but "Void Ltd" does not,
// while plain "void" does. A rent above zero overrules the name, and no rent alone does not make a
// unit vacant.
TEST_F(PostRules, VacancyFromTheTenantName) {
  struct Case {
    const char* tenant;
    double rent;
    bool vacant;
  } cases[] = {{"Vacant Unit", 0, true}, {"the vacancy", 0, true}, {"void", 0, true},
               {"Void Ltd", 0, false},   {"VACANT", 1000, false},  {"Smith & Co", 0, false}};
  for (const Case& c : cases) {
    AddRow([&](TDataSet& r) {
      r.FieldByName("TenantName").SetAsString(c.tenant);
      r.FieldByName("CurrentRent").SetAsFloat(c.rent);
    });
    // The rule must write a definite false as well, not leave the field null for let units.
    EXPECT_FALSE(F("Vacant").IsNull());
    EXPECT_EQ(F("Vacant").AsBoolean(), c.vacant) << c.tenant << " rent " << c.rent;
  }
}

// Outside1954Act holds the text T or F while Inside1954Act is a boolean, and the case of the act's
// text does not matter.
TEST_F(PostRules, LandlordAndTenantActAndOwnership) {
  struct Case {
    const char* act;
    const char* outside;
    bool inside;
  } cases[] = {{"OUTSIDE", "T", false}, {"outside", "T", false}, {"Inside", "F", true}};
  for (const Case& c : cases) {
    AddRow([&](TDataSet& r) {
      r.FieldByName("LandT1954").SetAsString(c.act);
      r.FieldByName("CurrentRent").SetAsFloat(4000);
    });
    EXPECT_EQ(F("Outside1954Act").AsString(), c.outside) << c.act;
    EXPECT_EQ(F("Inside1954Act").AsBoolean(), c.inside) << c.act;
    // No percentage was entered, so it becomes 100 and the weighted rent equals the whole rent of
    // 4000.
    EXPECT_EQ(F("Property_PercentageOwned").AsFloat(), 100);
    EXPECT_EQ(F("WeightedRent").AsFloat(), 4000);
  }
  // Half ownership halves the weighted value, 8000 x 50% = 4000. With no act text the outside flag
  // stays null, which is different from F.
  AddRow([](TDataSet& r) {
    r.FieldByName("Property_PercentageOwned").SetAsFloat(50);
    r.FieldByName("ERV").SetAsFloat(8000);
  });
  EXPECT_EQ(F("WeightedERV").AsFloat(), 4000);
  EXPECT_TRUE(F("Outside1954Act").IsNull());
}

// The view decides which party follows the dash: the tenant for a landlord, the landlord for a
// tenant, and nothing when it is not set, which leaves the dash at the end. SingleProperty drops
// the property prefix.
TEST_F(PostRules, UnitDisplayNameByView) {
  struct Case {
    TLandlordOrTenantView view;
    bool single;
    const char* expected;
  } cases[] = {{ltvNotSet, false, "Mill: Unit 1 - "},
               {ltvLandlord, false, "Mill: Unit 1 - Tenant Co"},
               {ltvTenant, false, "Mill: Unit 1 - Owner plc"},
               {ltvNotSet, true, "Unit 1 - "}};
  for (const Case& c : cases) {
    pd->SetLandlordOrTenantView(c.view);
    pd->SingleProperty = c.single;
    AddRow([](TDataSet& r) {
      r.FieldByName("PropertyName").SetAsString("Mill");
      r.FieldByName("UnitName").SetAsString("Unit 1");
      r.FieldByName("TenantName").SetAsString("Tenant Co");
      r.FieldByName("LandlordName").SetAsString("Owner plc");
    });
    EXPECT_EQ(F("UnitDisplayName").AsString(), c.expected);
  }
}

// When both landlord names are present, LandlordName is shown rather than UnitLandlordName. Empty
// risk texts become "n/a", while a filled one is left alone.
TEST_F(PostRules, DisplayNamesAndRiskTexts) {
  AddRow([](TDataSet& r) {
    r.FieldByName("TenantName").SetAsString("Tenant Co");
    r.FieldByName("UnitLandlordName").SetAsString("Unit Owner");
    r.FieldByName("LandlordName").SetAsString("Owner plc");
    r.FieldByName("CreditRisk").SetAsString("Low");
  });
  EXPECT_EQ(F("TenantDisplayName").AsString(), "Tenant Co");
  EXPECT_EQ(F("LandlordDisplayName").AsString(), "Owner plc");
  EXPECT_EQ(F("ConditionRisk").AsString(), "n/a");
  EXPECT_EQ(F("CreditRisk").AsString(), "Low");
  EXPECT_EQ(F("DandBFinancialStrength").AsString(), "n/a");
}

// A stored false has to survive the post, whereas a row with no answer gets true. The rule must
// therefore tell null from false.
TEST_F(PostRules, UpwardsOnlyKeepsAStoredAnswer) {
  AddRow([](TDataSet& r) { r.FieldByName("UpwardsOnlyReviews").SetAsBoolean(false); });
  EXPECT_FALSE(F("UpwardsOnlyReviews").AsBoolean());
  AddRow([](TDataSet&) {});
  EXPECT_TRUE(F("UpwardsOnlyReviews").AsBoolean());
  pd->SetUpwardsOnlyForAllRecords(false);
  pd->cdSchedule.First();
  EXPECT_FALSE(F("UpwardsOnlyReviews").AsBoolean());
}

TEST_F(PostRules, EarliestOfBreakAndExpiryAndTheMonthsToIt) {
  AddRow([&](TDataSet& r) {
    r.FieldByName("LeaseEnd").SetAsDateTime(MonthsAhead(30) + 0.75);
    r.FieldByName("NextBreak").SetAsDateTime(MonthsAhead(14));
    r.FieldByName("NextReview").SetAsDateTime(Today() - 1);
    r.FieldByName("RentStart").SetAsDateTime(0);
  });
  EXPECT_EQ(F("EarliestOfBreakAndExpiry").AsDateTime(), MonthsAhead(14));
  // 1 March 2026 is 409.5 days after noon on 15 January 2025: 13 months of 30.4375 days.
  EXPECT_EQ(F("MonthsUntilBreakOrExpiry").AsInteger(), 13);
  // The review lies only a day and a half before the clock, less than a month, yet the count is -1
  // and not 0, so a date just passed differs from one just ahead.
  EXPECT_EQ(F("MonthsUntilReview").AsInteger(), -1);
  // A date value of zero means no date, and the post turns it into null.
  EXPECT_TRUE(F("RentStart").IsNull());
  EXPECT_NEAR(F("YearsToNextBreak").AsFloat(), (MonthsAhead(14) - NowValue()) / 365.25, 1e-12);

  // Neither lease end nor break: the stored date stays.
  AddRow([&](TDataSet& r) { r.FieldByName("EarliestOfBreakAndExpiry").SetAsDateTime(Today() - 30); });
  EXPECT_EQ(F("EarliestOfBreakAndExpiry").AsDateTime(), Today() - 30);
  EXPECT_EQ(F("MonthsUntilBreakOrExpiry").AsInteger(), -1);
  EXPECT_EQ(F("YearsToNextBreak").AsFloat(), 0);
}

// The flag's number is the 12, 24 or 36 month band the date falls in. An expiry inside 36 months
// wins over a nearer review: expiry 18 with review 6 gives Exit24. An expiry at 40 months is
// outside the bands, so review 20 decides and gives Review24. A freehold tenure beats the dates,
// and vacancy beats the tenure.
TEST_F(PostRules, ActionFlagThroughTheClock) {
  struct Case {
    const char* name;
    int expiryMonths;  // 0 = none
    int reviewMonths;  // 0 = none
    const char* tenure;
    bool vacant;
    const char* flag;
  } cases[] = {
      {"expiry 18, review 6", 18, 6, "", false, "Exit24"},
      {"review 6 only", 0, 6, "", false, "Review12"},
      {"expiry 6", 6, 0, "", false, "Exit12"},
      {"expiry 30", 30, 0, "", false, "Exit36"},
      {"expiry 40, review 20", 40, 20, "", false, "Review24"},
      {"expiry passed", -2, 0, "", false, "HoldingOver"},
      {"review passed", 0, -1, "", false, "OutstandingReview"},
      {"review 30", 0, 30, "", false, "Review36"},
      {"nothing", 0, 0, "", false, "None"},
      {"freehold", 18, 0, "Long Freehold", false, "Freehold"},
      {"vacant first", 18, 0, "Freehold", true, "Vacant"},
  };
  for (const Case& c : cases) {
    AddRow([&](TDataSet& r) {
      if (c.expiryMonths) r.FieldByName("LeaseEnd").SetAsDateTime(MonthsAhead(c.expiryMonths));
      if (c.reviewMonths) r.FieldByName("NextReview").SetAsDateTime(MonthsAhead(c.reviewMonths));
      r.FieldByName("Tenure").SetAsString(c.tenure);
      r.FieldByName("Vacant").SetAsBoolean(c.vacant);
    });
    EXPECT_EQ(F("ActionFlag").AsString(), c.flag) << c.name;
  }
}

TEST_F(PostRules, ActionFlagDisplayText) {
  struct Case {
    const char* tenure;
    const char* stored;
    const char* shown;
  } cases[] = {{"freehold", "None", "Freehold"},
               {"MIXED", "Exit12", "Mixed"},
               {"Long Freehold", "Freehold", "Freehold"},
               {"Leasehold", "Exit12", "Exit12"}};
  for (const Case& c : cases) {
    // The rules are off so that the stored flag stays as entered; otherwise the post would replace
    // it with its own. Only the displayed text may follow the tenure, and AsString must still
    // return the stored value.
    pd->SetDontDoBeforePostCdSchedule(true);
    AddRow([&](TDataSet& r) {
      r.FieldByName("Tenure").SetAsString(c.tenure);
      r.FieldByName("ActionFlag").SetAsString(c.stored);
    });
    EXPECT_EQ(F("ActionFlag").DisplayText(), c.shown) << c.tenure;
    EXPECT_EQ(F("ActionFlag").AsString(), c.stored);
  }
}

TEST_F(PostRules, DataQualityScore) {
  pd->SetDontDoAdditionalProcessingWhenPosting(true);
  AddRow([](TDataSet&) {});
  const int base = pd->GetDataQuality();
  // The score is read while the edit is open, so it must use the unposted values. Cancel below
  // throws both test dates away.
  pd->cdSchedule.Edit();
  F("DataLastUpdated").SetAsDateTime(NowValue() - 36);
  // the date itself counts one point; 36 days of age take three
  EXPECT_EQ(pd->GetDataQuality(), base + 1 - 3);
  // Ten years of age would take away more points than the row has, and the score stops at 0
  // instead of going negative.
  F("DataLastUpdated").SetAsDateTime(NowValue() - 3650);
  EXPECT_EQ(pd->GetDataQuality(), 0);
  pd->cdSchedule.Cancel();

  pd->SetDontDoAdditionalProcessingWhenPosting(false);
  AddRow([](TDataSet& r) { r.FieldByName("TenantName").SetAsString("Tenant"); });
  const int quality = F("DataQuality").AsInteger();
  EXPECT_GE(quality, 0);
  EXPECT_LE(quality, 100);
  Repost();
  EXPECT_EQ(F("DataQuality").AsInteger(), quality) << "the score does not count itself";
}

// Even PropertyName stays null here, where the rules would have put "Not Set".
TEST_F(PostRules, RulesOffPostsTheRowUnchanged) {
  pd->SetDontDoBeforePostCdSchedule(true);
  AddRow([](TDataSet& r) { r.FieldByName("AreaSqM").SetAsFloat(100); });
  EXPECT_TRUE(F("AreaSqFt").IsNull());
  EXPECT_TRUE(F("PropertyName").IsNull());
}

// The edit turns rents of 3000 and 1000 into 3000 and 3000, so each share becomes 3000 / 6000 =
// 50%. Shares left from the earlier rents would be 75 and 25.
TEST_F(PostRules, RentChangeRebuildsThePortfolioShares) {
  AddRow([](TDataSet& r) { r.FieldByName("CurrentRent").SetAsFloat(3000); });
  AddRow([](TDataSet& r) { r.FieldByName("CurrentRent").SetAsFloat(1000); });
  int changes = 0;
  TORUNotifyTicket* ticket = pd->ntfDataHasChanged.GetNotificationTicket("test");
  ticket->AfterChangeEvent = [&](TORUNotify*) { ++changes; };
  pd->cdSchedule.Edit();
  F("CurrentRent").SetAsFloat(3000);
  pd->cdSchedule.Post();
  // The callback holds a reference to the local counter, and pd lives longer than the test body,
  // so the ticket is removed before the counter goes out of scope.
  ticket->DeleteAndTidy();
  EXPECT_EQ(changes, 1);
  EXPECT_FALSE(pd->UpdateRentPercentage());
  pd->cdSchedule.First();
  EXPECT_DOUBLE_EQ(F("RentPercentageOfPortfolio").AsFloat(), 50);
  EXPECT_TRUE(pd->RebuildCopyData());
}

}  // namespace
