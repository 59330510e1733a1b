/*
 * Tests one set of tenancy valuation settings and the list that owns such sets. A set copies its
 * values from a defaults object, reads its top-slice and froth rates through the dual-rate switch,
 * and can shift its rates for a sensitivity run and put them back. The list looks sets up by
 * index, id or name, keeps one as the default, and stores and restores the rates of all of them
 * together. Both are also saved and reloaded to show that owned parts, ids and parent links
 * survive.
 */
#include <gtest/gtest.h>

#include "RoundTrip.h"
#include "model/settings/ORUDefaultSettings.h"
#include "model/settings/ORUGrowth.h"
#include "model/settings/ORURevenueAdjustments.h"
#include "model/settings/ORUTenancyValuationSettings.h"
#include "platform/StringList.h"

namespace {

// The top-slice rate differs from the hardcore rate and dual rates are on, so a set that takes
// these defaults shows whether both were copied.
TORUDefaultSettings SampleDefaults() {
  TORUDefaultSettings d;
  d.SetLettingVoids(6);
  d.SetHardcoreRate(0.07);
  d.SetTopsliceRate(0.09);
  d.SetDiscountRate(0.08);
  d.SetExitCapRate(0.065);
  d.SetOperateBreakClauses(true);
  d.SetRenewLeasesOnExpiry(true);
  d.SetNewLeaseLength(15);
  d.SetNewReviewPeriods(5);
  d.SetNewLeaseSameAsOld(true);
  d.SetUseDualRates(true);
  d.SetRentFreePeriodOnReLet(3);
  d.SetInitialGrowth(0.025);
  return d;
}

}  // namespace

TEST(TenancySettings, ConstructionAndResetFromDefaults) {
  TORUTenancyValuationSettings s;
  EXPECT_EQ(s.Description(), "New Group");
  EXPECT_EQ(s.ShortName(), "New Group");
  EXPECT_EQ(s.ERVPercentage(), 1);
  EXPECT_EQ(s.ValuationType(), vtIRR);
  EXPECT_EQ(s.TradOrDCFCalculationType(), dcfValueFromYield);
  EXPECT_FALSE(s.AdjustmentsAreActive());
  EXPECT_EQ(s.RentReviewAdjustment()->ParentID(), s.ORUID());

  // Both are set before the defaults arrive, to tell what a reset touches: the rent-increase flag
  // must go back to false, while the froth rate of 0.2 must stay.
  s.SetNoRentIncreasesAtAll(true);
  s.SetFrothRate(0.2);
  TORUDefaultSettings d = SampleDefaults();
  s.SetDefaultSettings(&d);
  EXPECT_EQ(s.LettingVoidInMonths(), 6);
  EXPECT_EQ(s.HardcoreRate(), 0.07);
  EXPECT_EQ(s.TopsliceRate(), 0.09);
  EXPECT_EQ(s.DiscountRate(), 0.08);
  EXPECT_EQ(s.ExitCapRate(), 0.065);
  EXPECT_TRUE(s.OperateBreakClauses());
  EXPECT_TRUE(s.RenewLease());
  EXPECT_EQ(s.NewLeaseLength(), 15);
  EXPECT_EQ(s.NewReviewPeriods(), 5);
  EXPECT_TRUE(s.NewLeaseLengthSameAsOld());
  EXPECT_FALSE(s.NoRentIncreasesAtAll());
  EXPECT_TRUE(s.UseDualRates());
  EXPECT_EQ(s.RentFreePeriodOnReLet(), 3);
  EXPECT_DOUBLE_EQ(s.Growth()->Rate(0), 0.025);
  EXPECT_EQ(s.FrothRate(), 0.2);  // not taken from the defaults

  d.SetHardcoreRate(0.5);
  // This call links the defaults object without copying its values, so the hardcore rate stays
  // 0.07 although the defaults now say 0.5.
  s.SetDefaultSettingsObjectNoResetValues(&d);
  EXPECT_EQ(s.HardcoreRate(), 0.07);
}

TEST(TenancySettings, DualRateReadingAndValidation) {
  TORUTenancyValuationSettings s;
  s.SetHardcoreRate(0.07);
  s.SetTopsliceRate(0.08);
  s.SetFrothRate(0.09);
  // Without dual rates the getters answer with the hardcore rate, but the 0.08 and 0.09 that were
  // set are kept underneath. Saving writes what the getter gives, so the reloaded copy has lost
  // the 0.08, while the original shows it again once dual rates are on.
  EXPECT_EQ(s.TopsliceRate(), 0.07);
  EXPECT_EQ(s.FrothRate(), 0.07);
  EXPECT_DOUBLE_EQ(s.GetTradEquivalentYieldStartingGuess(), 0.07);
  auto copy = Reloaded<TORUTenancyValuationSettings>(&s);
  ASSERT_TRUE(copy);
  copy->SetUseDualRates(true);
  EXPECT_EQ(copy->TopsliceRate(), 0.07);  // the file held the hardcore rate
  s.SetUseDualRates(true);
  EXPECT_EQ(s.TopsliceRate(), 0.08);

  s.SetHardcoreRate(0);
  EXPECT_FALSE(s.ValidateTradSettings());
  s.SetHardcoreRate(0.06);
  EXPECT_TRUE(s.ValidateTradSettings());
  EXPECT_FALSE(s.ValidateDCFSettings());
  s.SetDiscountRate(0.1);
  s.SetExitCapRate(0.06);
  EXPECT_TRUE(s.ValidateDCFSettings());
  // The DCF guess is the mean of the discount and exit cap rates: (0.1 + 0.06) / 2 = 0.08.
  EXPECT_DOUBLE_EQ(s.GetDCFdEquivalentYieldStartingGuess(), 0.08);
  s.SetTraditionalValuationMethod(tvmdTERMANDREVERSION);
  s.SetTermRate(0.03);
  s.SetReversionRate(0.06);
  // Under term and reversion the guess is the mean of the froth, term and reversion rates. Froth
  // counts with its own 0.09 here because dual rates were switched on above.
  EXPECT_DOUBLE_EQ(s.GetTradEquivalentYieldStartingGuess(), (0.09 + 0.03 + 0.06) / 3);
}

TEST(TenancySettings, TradSensitivity) {
  TORUTenancyValuationSettings s;
  s.SetTraditionalValuationMethod(tvmdTERMANDREVERSION);
  s.SetUseDualRates(true);
  s.SetHardcoreRate(0.07);
  s.SetTopsliceRate(0.08);
  s.SetFrothRate(0.12);
  s.SetTermRate(0.06);
  s.SetReversionRate(0.075);
  EXPECT_EQ(s.GetTradSensitivityType(), tstTermRev);
  s.PrepareForTradSensitivity();
  // The change is added to the rates recorded by PrepareForTradSensitivity: 0.06 - 0.1 = -0.04 for
  // the term rate. The hardcore rate is no part of the term and reversion method and stays put.
  // The negative results raise the error flag.
  s.ChangeToTradSensitivityValue(trad_sen_AllRates, -0.1);
  EXPECT_NEAR(s.TermRate(), -0.04, 1e-12);
  EXPECT_NEAR(s.ReversionRate(), -0.025, 1e-12);
  EXPECT_NEAR(s.FrothRate(), 0.02, 1e-12);
  EXPECT_EQ(s.HardcoreRate(), 0.07);
  EXPECT_TRUE(s.ErrorTradSensitivityField());
  s.ResetAfterTradSensitivity();
  EXPECT_EQ(s.TermRate(), 0.06);
  EXPECT_EQ(s.FrothRate(), 0.12);
  s.PrepareForTradSensitivity();
  EXPECT_FALSE(s.ErrorTradSensitivityField());
  EXPECT_EQ(s.GetTradSensitivityFieldValue(trad_sen_TopsliceRate), 0.08);
  // "All rates" has no single base figure, so its field value is 0.
  EXPECT_EQ(s.GetTradSensitivityFieldValue(trad_sen_AllRates), 0);

  // Without dual rates the top-slice and froth bases are the hardcore rate.
  s.SetTraditionalValuationMethod(tvmdHARDCORE);
  s.SetUseDualRates(false);
  EXPECT_EQ(s.GetTradSensitivityType(), tstCap);
  s.PrepareForTradSensitivity();
  // Shifts the hardcore base of 0.07 to 0.08 for all the rates. The froth check tells most: had
  // its own 0.12 been the base, it would now read 0.13.
  s.ChangeToTradSensitivityValue(trad_sen_CapRate, 0.01);
  s.SetUseDualRates(true);
  EXPECT_DOUBLE_EQ(s.TopsliceRate(), 0.08);
  EXPECT_DOUBLE_EQ(s.FrothRate(), 0.08);
  EXPECT_FALSE(s.ErrorTradSensitivityField());
  EXPECT_EQ(s.GetTradSensitivityType(), tstHardcore);
}

TEST(TenancySettings, DCFSensitivity) {
  TORUTenancyValuationSettings s;
  s.SetDiscountRate(0.08);
  s.SetExitCapRate(0.06);
  s.Growth()->SetInitialRate(0.02);
  s.PrepareForDCFSensitivity();
  // Growth may turn negative without an error (0.02 - 0.05 = -0.03), but an exit cap rate shifted
  // to 0.06 - 0.06 = 0 is flagged.
  s.ChangeToDCFSensitivityValue(dcf_sen_Growth, -0.05);
  EXPECT_NEAR(s.GetDCFSensitivityFieldValue(dcf_sen_Growth), -0.03, 1e-12);
  EXPECT_FALSE(s.ErrorDCFSensitivityField());
  s.ChangeToDCFSensitivityValue(dcf_sen_ExitCapRate, -0.06);
  EXPECT_TRUE(s.ErrorDCFSensitivityField());
  s.ChangeToDCFSensitivityValue(dcf_sen_DiscountRate, 0.01);
  EXPECT_DOUBLE_EQ(s.GetDCFSensitivityFieldValue(dcf_sen_DiscountRate), 0.09);
  s.ResetAfterDCFSensitivity();
  EXPECT_EQ(s.DiscountRate(), 0.08);
  EXPECT_EQ(s.ExitCapRate(), 0.06);
  // The growth rate lives in a separate object owned by the set, so the reset has to reach into it
  // as well.
  EXPECT_NEAR(s.Growth()->Rate(0), 0.02, 1e-15);
}

TEST(TenancySettings, SetRoundTripKeepsOwnedParts) {
  TORUTenancyValuationSettings s;
  s.SetDescription("Offices");
  s.SetUseDualRates(true);
  s.SetTopsliceRate(0.085);
  s.SetValuationType(vtDCF);
  s.Growth()->SetInitialRate(0.03);
  s.Growth()->AddNewRate(0.01, EncodeDate(2022, 3, 1));
  s.RentReviewAdjustment()->SetEnabled(true);
  s.RentReviewAdjustment()->SetFormula("0.1*Rent");
  s.LeaseEndAdjustment()->SetDescription("Dilaps");
  auto copy = ExpectRoundTrip<TORUTenancyValuationSettings>(&s);
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->Description(), "Offices");
  EXPECT_EQ(copy->ValuationType(), vtDCF);
  EXPECT_EQ(copy->Growth()->ORUID(), s.Growth()->ORUID());
  EXPECT_EQ(copy->Growth()->NumberOfExtraRates(), 1);
  EXPECT_TRUE(copy->AdjustmentsAreActive());
  EXPECT_EQ(copy->RentReviewAdjustment()->Formula(), "0.1*Rent");
  EXPECT_EQ(copy->LeaseEndAdjustment()->Description(), "Dilaps");
  // The parent must be the reloaded set itself; a pointer to the original would dangle once that
  // is gone.
  EXPECT_EQ(copy->RentReviewAdjustment()->Parent(), copy.get());
}

TEST(TenancySettingsList, LookupsAndDefault) {
  TORUTenancyValuationSettingsList l;
  ASSERT_EQ(l.NumberOfTenValSets(), 1);
  TORUTenancyValuationSettings* standard = l.GetTenValSet(0);
  EXPECT_EQ(standard->Description(), "Standard");
  EXPECT_TRUE(standard->DefaultSetting());
  EXPECT_EQ(standard->Parent(), &l);
  // An empty or unknown id falls back to the default set, so a stale reference still finds
  // settings. Lookup by name has no such fallback and is case-sensitive.
  EXPECT_EQ(l.GetTenValSet(std::string()), standard);
  EXPECT_EQ(l.GetTenValSet(std::string("stale")), standard);
  EXPECT_EQ(l.GetTenValSetByName("standard"), nullptr);
  EXPECT_EQ(l.GetTenValSetByName("Standard"), standard);

  TORUTenancyValuationSettings* second = l.AddNewTenValSet();
  EXPECT_EQ(l.GetTenValSet(second->ORUID()), second);
  EXPECT_EQ(l.IndexOfTenValSet(second), 1);
  // Setting the flag on a set does not clear it on the others, so two defaults can exist for a
  // while. SetDefault on the list clears the rest.
  second->SetDefaultSetting(true);
  EXPECT_EQ(l.GetDefaultTenValSet(), second);  // the later of two defaults
  l.SetDefault(standard);
  EXPECT_FALSE(second->DefaultSetting());
  EXPECT_EQ(l.GetDefaultTenValSet(), standard);

  TStringList names;
  names.Add("old");
  // Filling replaces what the string list held, and each name carries its set as the attached
  // object.
  l.FillListOfTenValSets(names);
  ASSERT_EQ(names.Count(), 2);
  EXPECT_EQ(names[1], "New Group");
  EXPECT_EQ(names.Objects(1), second);

  EXPECT_FALSE(l.RevenueAdjustmentsEnabledForAnyTenValSet());
  second->FixedUpliftAdjustment()->SetEnabled(true);
  EXPECT_TRUE(l.RevenueAdjustmentsEnabledForAnyTenValSet());

  l.DeleteTenValSet(second);
  EXPECT_EQ(l.NumberOfTenValSets(), 1);
  TORUTenancyValuationSettings outsider;
  // A set that is not in the list is ignored. This one is on the stack, so the list must not free
  // it.
  l.DeleteTenValSet(&outsider);
  EXPECT_EQ(l.NumberOfTenValSets(), 1);
  l.DeleteTenValSet(standard);
  EXPECT_EQ(l.GetDefaultTenValSet(), nullptr);
}

TEST(TenancySettingsList, EquivalentYieldRatesStoredOnce) {
  TORUTenancyValuationSettingsList l;
  TORUTenancyValuationSettings* a = l.GetTenValSet(0);
  TORUTenancyValuationSettings* b = l.AddNewTenValSet();
  a->SetHardcoreRate(0.06);
  b->SetUseDualRates(true);
  b->SetHardcoreRate(0.07);
  b->SetTopsliceRate(0.08);
  l.StoreRates();
  l.SetAllRates(0.09);
  EXPECT_EQ(b->TopsliceRate(), 0.09);
  // The second call must not overwrite the rates stored by the first; otherwise the 0.09 set for
  // all would be restored instead of 0.06, 0.07 and 0.08. A reset uses up what was stored.
  l.StoreRates();
  l.ResetRatesIfStorred();
  EXPECT_EQ(a->HardcoreRate(), 0.06);
  EXPECT_EQ(b->HardcoreRate(), 0.07);
  EXPECT_EQ(b->TopsliceRate(), 0.08);
  l.SetAllRates(0.05);
  l.ResetRatesIfStorred();  // nothing stored any more
  EXPECT_EQ(b->HardcoreRate(), 0.05);
}

TEST(TenancySettingsList, DefaultsReachEverySetAndMergeMovesSets) {
  TORUDefaultSettings d = SampleDefaults();
  TORUTenancyValuationSettingsList l;
  l.SetDefaultSettings(&d);
  EXPECT_EQ(l.GetTenValSet(0)->DiscountRate(), 0.08);
  // The list remembers the defaults object and hands it to sets added later too.
  EXPECT_EQ(l.AddNewTenValSet()->DiscountRate(), 0.08);

  // Made on the heap so that it can be deleted before the end of the test, which shows that the
  // moved set outlives its old list.
  auto* other = new TORUTenancyValuationSettingsList();
  other->GetTenValSet(0)->SetDiscountRate(0.11);
  l.MergeTenValSets(other);
  EXPECT_TRUE(other->MergedIntoOtherList);
  ASSERT_EQ(l.NumberOfTenValSets(), 3);
  TORUTenancyValuationSettings* moved = l.GetTenValSet(2);
  EXPECT_FALSE(moved->DefaultSetting());
  EXPECT_EQ(moved->Parent(), &l);
  EXPECT_EQ(moved->DiscountRate(), 0.11);  // linked without reset
  EXPECT_EQ(moved->DefaultSettings(), &d);
  delete other;  // frees none of the moved sets
  EXPECT_EQ(l.GetTenValSet(2)->Description(), "Standard");
}

TEST(TenancySettingsList, LoadedListHoldsOnlyStoredSets) {
  TORUTenancyValuationSettingsList l;
  l.GetTenValSet(0)->SetDiscountRate(0.095);
  TORUTenancyValuationSettings* retail = l.AddNewTenValSet();
  retail->SetDescription("Retail");
  retail->RentReviewAdjustment()->SetFormula(".5*R");
  auto copy = ExpectRoundTrip<TORUTenancyValuationSettingsList>(&l);
  ASSERT_TRUE(copy);
  // A new list starts with a "Standard" set of its own. Loading must drop it, or the copy would
  // hold three sets.
  ASSERT_EQ(copy->NumberOfTenValSets(), 2);
  EXPECT_EQ(copy->GetTenValSet(0)->ORUID(), l.GetTenValSet(0)->ORUID());
  EXPECT_EQ(copy->GetTenValSet(0)->DiscountRate(), 0.095);
  EXPECT_EQ(copy->GetTenValSetByName("Retail")->ORUID(), retail->ORUID());
  EXPECT_EQ(copy->GetTenValSet(retail->ORUID())->RentReviewAdjustment()->Formula(), "0.5*R");
}
