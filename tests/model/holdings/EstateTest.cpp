/*
 * Checks an estate together with what hangs from it: its valuation settings, names and address,
 * previous valuations, units and head lease, statistics, copies and random units. Each test builds
 * its estate through a file fixture that supplies the manager and the clock, changes it through
 * the public calls and reads the result back. The tests share no objects, but within a test the
 * steps build on each other, so their order matters. The expected figures are worked out from the
 * few rents, areas and dates set in the test.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "model/holdings/ORUAccommodation.h"
#include "model/holdings/ORUEstate.h"
#include "model/settings/ORUERV.h"
#include "model/settings/ORUHOValuationSettings.h"
#include "model/settings/ORUTenancyValuationSettings.h"
#include "model/settings/ORUValuationSettingsManager.h"
#include "model/tree/ORUObjectCopier.h"
#include "model/tree/ORUValuationFileText.h"
#include "platform/Random.h"
#include "platform/StringList.h"
#include "tests/model/holdings/FileFixture.h"
#include "tests/model/settings/RoundTrip.h"

namespace {

using kestro_test::D;
using kestro_test::FileFixture;
using kestro_test::GiveHeadLease;
using kestro_test::LetUnit;

// The members are initialised after the base class and in the order written: the manager exists
// first, then the portfolio, then the estate in it.
struct EstateFile : FileFixture {
  TORUPortfolio* portfolio = manager->AddPortfolio();
  TORUEstate* estate = portfolio->AddEstate();
};

// Every ORUID in the text of an object's subtree.
std::set<std::string> IDsIn(TORUSaveableObject* AObject) {
  std::set<std::string> ids;
  // Only the ORUID key is read, so an id that appears as a reference under another key is not
  // counted. Sections without the key are passed over, and an id that occurs twice is held once.
  for (const TORUFileSection& section : ParseValuationFileText(SavedText(AObject))) {
    if (const auto id = section.Find("ORUID")) ids.insert(std::string(*id));
  }
  return ids;
}

}  // namespace

TEST(Estate, NewEstateIsUnsoldAndHasItsOwnSettingsSet) {
  EstateFile f;
  EXPECT_EQ(f.estate->SaleDate(), EncodeDate(9999, 9, 9));
  ASSERT_NE(f.estate->OwnValSet(), nullptr);
  // The estate's own set exists from the start, but it is merely kept ready. HOValuationSettingsID
  // stays empty until the portfolio switches individual sets on, and is emptied again when they
  // are switched off.
  EXPECT_EQ(f.estate->OwnValSet()->CorrespondingEstateID(), f.estate->ORUID());
  EXPECT_EQ(f.estate->HOValuationSettingsID(), "") << "the portfolio does not ask for individual sets";

  f.portfolio->SetChildrenUseIndividualValuationSettings(true);
  EXPECT_EQ(f.estate->HOValuationSettingsID(), f.estate->OwnValSet()->ORUID());
  EXPECT_EQ(f.estate->HoldingObjectValSets(), f.estate->OwnValSet());
  TORUEstate* later = f.portfolio->AddEstate();
  EXPECT_EQ(later->HOValuationSettingsID(), later->OwnValSet()->ORUID())
      << "made while individual sets apply";
  f.portfolio->SetChildrenUseIndividualValuationSettings(false);
  EXPECT_EQ(f.estate->HOValuationSettingsID(), "");

  TORUHOValuationSettingsList* sets =
      f.manager->ValuationSettingsManager()->HoldingObjectValuationSettingsList();
  // Counted while both estates exist, so deleting one must lower the number by exactly one.
  const int before = sets->NumberOfHOValSets();
  EXPECT_TRUE(f.portfolio->DeleteEstate(later));
  EXPECT_EQ(sets->NumberOfHOValSets(), before - 1) << "deleting an estate removes its own set";
  // An estate outside the portfolio is refused, and the refusal must leave the settings sets as
  // they were.
  TORUEstate stranger(nullptr);
  EXPECT_FALSE(f.portfolio->DeleteEstate(&stranger));
  EXPECT_EQ(sets->NumberOfHOValSets(), before - 1);
}

TEST(Estate, ShortNames) {
  struct Row {
    const char* name;
    std::string estateName, town, street, reference;
    int units;
    bool earlySale;
    double price;
    std::string expected;
  };
  // The estate name comes first, then "town: street", then the number of units. The last two rows
  // fix the price format at its limit: only above a million is it written in millions, so exactly
  // 1,000,000 gives "£1,000.0K".
  const Row rows[] = {
      {"the estate name", "Kings Court", "", "", "", 0, false, 0, "Kings Court"},
      {"town and street", "", "Leeds", "High Street", "", 0, false, 0, "Leeds: High Street"},
      {"town without street", "", "Leeds", "", "", 0, false, 0, "Leeds: "},
      {"nothing, two units", "", "", "", "", 2, false, 0, "New Property - 2 units"},
      {"nothing, one unit", "", "", "", "", 1, false, 0, "New Property - 1 unit"},
      {"a reference in front", "Kings Court", "", "", "P12", 0, false, 0, "P12 Kings Court"},
      {"early sale above a million", "Kings Court", "", "", "", 0, true, 1500000,
       "Kings Court  (Early sale: Mar-27 @ £1.5M)"},
      {"early sale at exactly a million", "Kings Court", "", "", "", 0, true, 1000000,
       "Kings Court  (Early sale: Mar-27 @ £1,000.0K)"},
  };
  for (const Row& row : rows) {
    EstateFile f;
    f.estate->EstateName = row.estateName;
    f.estate->BS7666Address()->Town = row.town;
    f.estate->BS7666Address()->Street = row.street;
    f.estate->PropertyReference = row.reference;
    for (int i = 0; i < row.units; ++i) f.estate->AddBlankTenancy();
    f.estate->SellPropertyEarly = row.earlySale;
    // Date and price are set in every row, but they may appear in the name only when
    // SellPropertyEarly is on.
    f.estate->SetSaleDate(D(2027, 3, 15));
    f.estate->SalePrice = row.price;
    EXPECT_EQ(f.estate->ShortName(), row.expected) << row.name;
  }
}

TEST(Estate, Address) {
  TORUAddress address;
  EXPECT_FALSE(address.IsPopulated());
  address.Town = "   ";
  EXPECT_FALSE(address.IsPopulated()) << "blanks only";
  EstateFile f;
  f.estate->BS7666Address()->Street = "High Street";
  f.estate->BS7666Address()->PostCode = "LS1 1AA";
  // The parts left empty add no separators of their own.
  EXPECT_EQ(f.estate->GetAbbreviatedAddress(), "High Street, LS1 1AA");
  TStringList lines;
  f.estate->BS7666Address()->Locality = " Centre";
  f.estate->BS7666Address()->GetAsStrings(lines);
  // Street, locality and postcode are filled, and empty parts give no line. The locality falls
  // between the other two and keeps its leading blank.
  ASSERT_EQ(lines.Count(), 3);
  EXPECT_EQ(lines[1], " Centre") << "kept untrimmed";
}

TEST(Estate, PreviousValuations) {
  TORUPreviousValuations list;
  EXPECT_EQ(list.GetMostRecentPreviousValuation(), nullptr);
  TORUPreviousValuationEntry* jan = list.AddPreviousValuation();
  jan->ValuationDate = D(2015, 1, 1);
  TORUPreviousValuationEntry* mar = list.AddPreviousValuation();
  mar->ValuationDate = D(2015, 3, 1) + 0.5;
  TORUPreviousValuationEntry* marAgain = list.AddPreviousValuation();
  marAgain->ValuationDate = D(2015, 3, 1) + 0.5;
  // Both March entries are at noon, so neither lies before midnight at the start of that day and
  // January is the answer. GetPreviousValuationForDate, in contrast, ignores the time of day and
  // finds them.
  EXPECT_EQ(list.GetPreviousValuationBeforeDate(D(2015, 3, 1)), jan);
  EXPECT_EQ(list.GetMostRecentPreviousValuation(), marAgain) << "the later entry on equal dates";
  EXPECT_EQ(list.GetPreviousValuationForDate(D(2015, 3, 1)), mar) << "the first on the same day";
  EXPECT_EQ(list.GetPreviousValuationForDate(D(2015, 2, 1)), nullptr);
  // The valid indexes are 0 to 2, so index 3 is refused and nothing is removed.
  EXPECT_FALSE(list.DeletePreviousValuation(3));
  EXPECT_TRUE(list.DeletePreviousValuation(mar));
  EXPECT_EQ(list.NumberOfPreviousValuations(), 2);
  EXPECT_EQ(list.PreviousValuation(2), nullptr);
}

TEST(Estate, BlankTenanciesAndHeadLease) {
  EstateFile f;
  f.estate->AddBlankTenancy();
  f.estate->AddBlankTenancy();
  auto* other = new TORUDataObject(f.estate);
  // The call names the base class to go past the estate's own AddChild and place a child that is
  // not a tenancy. It ends up behind the two units.
  f.estate->TORUObject::AddChild(other, -1);
  TORUTenancy* third = f.estate->AddBlankTenancy();
  // The number comes from the tenancies alone; counting the other child as well would give "Unit
  // 4".
  EXPECT_EQ(third->UnitAddressName, "Unit 3");
  EXPECT_EQ(f.estate->IndexOfChild(third), 2) << "before the other child";
  TORUTenancy* made = f.estate->AddGroundRent();
  ASSERT_NE(made, nullptr) << "the registered ground-rent class";
  EXPECT_EQ(f.estate->IndexOfChild(made), 3) << "after the last tenancy";
  EXPECT_EQ(third->GroundRentID, made->ORUID());
  EXPECT_EQ(f.estate->AddGroundRent(), nullptr) << "already leasehold";
  // The ground rent has to go first, because GiveHeadLease below needs an estate that is not yet
  // leasehold.
  f.estate->DestroyChild(made, false);

  GiveHeadLease(*f.estate, D(2000, 1, 1), 1000);
  EXPECT_EQ(f.estate->AddGroundRent(), nullptr) << "already leasehold";
  EXPECT_TRUE(f.estate->ValidateListOfChildren());
  // Removes the units but leaves the head lease, a state that ValidateListOfChildren rejects.
  // ClearTenancies then removes the lease too, and the one child left is the object that is not a
  // tenancy.
  f.estate->ClearTenanciesAndKeepHeadLease();
  EXPECT_EQ(f.estate->GetNumberOfTenancies(), 0);
  EXPECT_TRUE(f.estate->IsLeasehold());
  EXPECT_FALSE(f.estate->ValidateListOfChildren()) << "leasehold with no tenancy";
  f.estate->ClearTenancies();
  EXPECT_FALSE(f.estate->IsLeasehold());
  EXPECT_EQ(f.estate->NumberOfChildren(), 1);
}

TEST(Estate, Statistics) {
  EstateFile f;
  TORUTenancy* a = LetUnit(*f.estate, D(2012, 1, 1), 60000);  // lease end 31 Dec 2021
  TORUTenancy* b = LetUnit(*f.estate, D(2014, 1, 1), 40000);  // lease end 31 Dec 2023
  TORUTenancy* vacant = f.estate->AddBlankTenancy();
  vacant->SetCurrentlyVacant(true);
  a->ERV()->SetAmountUnweighted(Currency(50000));
  b->ERV()->SetAmountUnweighted(Currency(50000));
  vacant->ERV()->SetAmountUnweighted(Currency(20000));
  // Only the let units get an area, 1,000 in all, so the rent of 100,000 comes to 100 per unit of
  // area. The vacant unit still adds its 20,000 to the rental value, which makes 120.
  for (auto [t, area] : {std::pair{a, 600.0}, std::pair{b, 400.0}}) {
    t->AccomList()->SetAccommodationType(accZoned);
    t->AccomList()->AddGFAccommodation(area, 0);
  }

  EXPECT_EQ(f.estate->TotalCurrentGrossRentPA(), 100000);
  EXPECT_EQ(f.estate->AverageRentPassingPSU(), 100);
  EXPECT_EQ(f.estate->AverageERVPSU(), 120) << "120,000 of ERV over 1,000";
  EXPECT_EQ(f.estate->PercentageOfERVCurrentlyVoidOrVacant(), 20000.0 / 120000.0);
  // Days left are weighted by rent: 2,405 days at 60,000 and 3,135 at 40,000 average 2,697 days,
  // about 7.38 years. The vacant unit has no rent and so no weight.
  const double years =
      ((D(2021, 12, 31) - D(2015, 6, 1)) * 60000 + (D(2023, 12, 31) - D(2015, 6, 1)) * 40000) / 100000 /
      365.25;
  EXPECT_DOUBLE_EQ(f.estate->AverageWeightedRemainingLeaseLength(), years);
  int vacantUnits = 0, let = 0;
  f.estate->GetNumberOfCurrentlyVacantAndLetUnits(vacantUnits, let);
  EXPECT_EQ(vacantUnits, 1);
  EXPECT_EQ(let, 2);

  // Here both divisors, the total rent and the total area, are zero, and the averages must come
  // back as 0 instead of a division by zero.
  EstateFile empty;
  TORUTenancy* onlyVacant = empty.estate->AddBlankTenancy();
  onlyVacant->SetCurrentlyVacant(true);
  EXPECT_EQ(empty.estate->AverageWeightedRemainingLeaseLength(), 0) << "all units vacant";
  EXPECT_EQ(empty.estate->AverageRentPassingPSU(), 0) << "no area";
}

TEST(Estate, CopyGivesNewIDsEverywhereAndTheCopyName) {
  EstateFile f;
  f.estate->EstateName = "Kings Court";
  f.estate->BS7666Address()->Town = "Exeter";
  f.estate->PreviousValuations()->AddPreviousValuation()->GrossValue = 1000000;
  TORUTenancy* unit = LetUnit(*f.estate, D(2012, 1, 1), 50000);
  unit->AccomList()->AddGFAccommodation(100, 10);
  LetUnit(*f.estate, D(2013, 1, 1), 30000);

  const std::set<std::string> original = IDsIn(f.estate);
  // Makes sure the comparison below has enough ids to mean something.
  ASSERT_GT(original.size(), 10u);
  std::unique_ptr<TORUSaveableObject> copied(TORUObjectCopier::CopyObject(f.estate));
  auto* copy = dynamic_cast<TORUEstate*>(copied.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->EstateName, "Kings Court (Copy)");
  const std::set<std::string> fresh = IDsIn(copy);
  // Two copied objects sharing one id would make this set smaller, so equal sizes show that each
  // object got its own.
  EXPECT_EQ(fresh.size(), original.size());
  for (const std::string& id : fresh) EXPECT_EQ(original.count(id), 0u) << id << " was copied unchanged";
  ASSERT_EQ(copy->NumberOfChildren(), 2);
  EXPECT_EQ(copy->Child(0)->ParentID(), copy->ORUID());
  EXPECT_EQ(copy->BS7666Address()->Town, "Exeter");
  EXPECT_EQ(copy->BS7666Address()->ParentID(), copy->ORUID());
  ASSERT_EQ(copy->PreviousValuations()->NumberOfPreviousValuations(), 1);
  EXPECT_EQ(copy->PreviousValuations()->ParentID(), copy->ORUID());
  // The tenancy's settings set lies outside the estate and is not copied, so this reference must
  // keep its old id while the parent ids above follow the copy.
  EXPECT_EQ(static_cast<TORUTenancy*>(copy->Child(0))->TenancyValuationSettingsID(),
            unit->TenancyValuationSettingsID())
      << "the copy follows the same settings set";
}

TEST(Estate, RandomTenanciesAreSeededFromTheClock) {
  // Builds a complete world for each call, so the clock is the one input that can make two runs
  // agree. Count and names come back together, and a single comparison covers both.
  auto names = [](TDateTime today, int howMany) {
    FileFixture f;
    f.clock.Fixed()->Set(today);
    RandomSeedGuard seed;
    TORUEstate* estate = f.manager->AddPortfolio()->AddEstate();
    estate->CreateRandomTenancies(howMany, true);
    std::string all;
    for (int i = 0; i < estate->GetNumberOfTenancies(); ++i) all += estate->GetTenancy(i)->ShortName() + "\n";
    return std::make_pair(estate->GetNumberOfTenancies(), all);
  };
  // Zero leaves the number of units to chance, within 7 to 26. A given number produces one more,
  // so 4 makes 5.
  const auto first = names(D(2015, 6, 1) + 0.25, 0);
  EXPECT_GE(first.first, 7);
  EXPECT_LE(first.first, 26);
  EXPECT_EQ(names(D(2015, 6, 1) + 0.25, 0), first) << "the same clock gives the same tenancies";
  EXPECT_EQ(names(D(2015, 6, 1) + 0.25, 4).first, 5) << "how many + 1";

  FileFixture f;
  RandomSeedGuard seed;
  TORUEstate* estate = f.manager->AddPortfolio()->AddEstate();
  estate->CreateRandomTenancies(12, true);
  for (int i = 0; i < estate->GetNumberOfTenancies(); ++i) {
    TORUTenancy* t = estate->GetTenancy(i);
    SCOPED_TRACE(t->UnitAddressName);
    EXPECT_EQ(t->UnitAddressName, "Unit " + std::to_string(i + 1));
    // Raw amounts are in ten-thousandths, so a step of 500 is 5,000,000 raw.
    EXPECT_EQ(t->CurrentRentPA().Raw() % 5000000, 0) << "steps of 500";
    EXPECT_GE(t->CurrentRentPA(), Currency(500));
    EXPECT_LE(t->CurrentRentPA(), Currency(50000));
    // Leases run for whole years and for at least ten of them.
    EXPECT_EQ(t->LeaseLengthInMonths() % 12, 0);
    EXPECT_GE(t->LeaseLengthInMonths(), 120);
    ASSERT_EQ(t->AccomList()->GetTotalArea() >= 10, true);
    EXPECT_NE(t->TenantName, "");
  }
}
