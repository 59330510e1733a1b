/*
 * Builds small property files in memory and checks what their manager answers after adding,
 * saving, loading, merging and deleting. Tests that take a FileFixture work on its own manager, so
 * no state passes from one test to the next. The round-trip tests save a file, load it into a
 * second manager, save that again and compare the two texts, then compare counts and figures
 * between both managers. Other tests follow settings sets, errors and the last valued object from
 * a tenancy or estate up to the lists the manager holds for the whole file.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "model/events/ORUEventList.h"
#include "model/holdings/ORUAccommodation.h"
#include "model/holdings/ORUErrorList.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "model/settings/ORUDefaultSettings.h"
#include "model/settings/ORUERV.h"
#include "model/settings/ORUHOValuationSettings.h"
#include "model/settings/ORUTenancyValuationSettings.h"
#include "model/settings/ORUValuationSettingsManager.h"
#include "model/tree/ORUObjectLoader.h"
#include "model/tree/ORUObjectSaver.h"
#include "platform/TextFile.h"
#include "tests/model/holdings/FileFixture.h"
#include "tests/model/settings/RoundTrip.h"
#include "tests/support/TempFolder.h"

namespace {

using kestro_test::D;
using kestro_test::FileFixture;
using kestro_test::GiveHeadLease;
using kestro_test::LetUnit;

// One lease of the round-trip file.
struct Lease {
  // Index into the estates array of BuildVariedFile, 0 to 2.
  int estate;
  TDateTime start;
  // Both in months; a reviewMonths of 0 stands in the 18-month lease.
  int months, reviewMonths;
  // The rent is 0 in the vacant rows; the area must not be 0, because the rental value is divided
  // by it.
  double rent, erv, area;
  bool vacant;
  TDateTime breakDate;  // 0: none
  int rentFreeMonths;
};

// Two portfolios, three estates and twenty units of varied leases.
void BuildVariedFile(TORUPortfolioManager& AManager) {
  // Fills an empty manager with fractions, dates, names, flags and a past valuation, so that a
  // save has many kinds of value to carry. The caller relies on the resulting totals of 2
  // portfolios, 3 estates and 20 units.
  AManager.ClientName = "Harbour Pension Fund";
  TORUPortfolio* north = AManager.AddPortfolio();
  north->PortfolioName = "North";
  TORUPortfolio* south = AManager.AddPortfolio();
  south->PortfolioName = "South";
  south->DimensionsAreMetric = true;
  // A braced list is evaluated from left to right, so the array order is also the file order:
  // index 2 here is the estate that GetEstate(2) returns later.
  TORUEstate* estates[] = {north->AddEstate(), north->AddEstate(), south->AddEstate()};
  estates[0]->EstateName = "Kings Court";
  estates[0]->BS7666Address()->Town = "Leeds";
  estates[0]->BS7666Address()->PostCode = "LS1 1AA";
  estates[1]->PropertyReference = "P12";
  estates[1]->SellPropertyEarly = true;
  // The half unit shows whether a fractional price survives being written as text.
  estates[1]->SalePrice = 2250000.5;
  estates[1]->SetSaleDate(D(2019, 3, 31));
  // Read back after loading by the round-trip test, so the two values must be changed together.
  estates[2]->PreviousValuations()->AddPreviousValuation()->GrossValue = 1234567.89;
  estates[2]->SetPurchasePrice(3100000);
  estates[2]->PurchaseDate = D(2010, 7, 14);
  estates[2]->IRRCalcType = IRRctSale;

  // Rows are grouped by estate, 7, 6 and 7 of them, so a row's position is also the unit's index
  // in the file. Row 12, counted from 0, is the last of estate 1 and has a break in August 2018;
  // the round-trip test reads it as GetTenancy(12). Inserting or reordering rows moves that index.
  const Lease leases[20] = {
      {0, D(2005, 3, 25), 180, 60, 125000, 130000, 900, false, 0, 0},
      {0, D(2010, 6, 24), 120, 60, 48500.25, 45000, 410.5, false, D(2015, 6, 24), 0},
      {0, D(2012, 9, 29), 60, 36, 12000, 15000, 95, false, 0, 6},
      {0, D(2014, 12, 25), 300, 60, 250000, 240000, 2300, false, 0, 12},
      {0, D(2016, 1, 1), 120, 60, 0, 30000, 280, true, 0, 0},
      {0, D(2008, 1, 1), 240, 60, 80000, 95000, 760, false, D(2018, 1, 1), 0},
      {0, D(2013, 4, 1), 18, 0, 6000, 6000, 40, false, 0, 0},
      {1, D(2011, 11, 11), 150, 60, 33333.33, 36000, 300, false, 0, 3},
      {1, D(2009, 2, 28), 360, 84, 410000, 395000, 4100, false, D(2024, 2, 28), 0},
      {1, D(2015, 5, 31), 120, 18, 21000, 21000, 180, false, 0, 0},
      {1, D(2017, 3, 1), 120, 60, 0, 19000, 150, true, 0, 0},
      {1, D(2006, 6, 6), 120, 60, 15500, 18000, 120, false, 0, 0},
      {1, D(2014, 8, 1), 96, 48, 27500, 26000, 210, false, D(2018, 8, 1), 0},
      {2, D(2012, 1, 1), 120, 60, 50000, 55000, 500, false, 0, 0},
      {2, D(2013, 1, 1), 180, 60, 30000, 29000, 330, false, 0, 9},
      {2, D(2003, 10, 1), 240, 60, 99000, 120000, 1000, false, 0, 0},
      {2, D(2015, 2, 1), 60, 24, 7250, 8000, 66.6, false, 0, 0},
      {2, D(2016, 6, 1), 120, 60, 0, 12000, 100, true, 0, 0},
      {2, D(2011, 7, 7), 144, 36, 64000, 61000, 575, false, D(2017, 7, 7), 0},
      {2, D(2014, 3, 25), 120, 60, 41000, 47500, 390, false, 0, 0},
  };
  for (const Lease& l : leases) {
    TORUEstate& estate = *estates[l.estate];
    TORUTenancy* t = LetUnit(estate, l.start, l.rent);
    // Derived from the unit's own name, so LetUnit must have run first.
    t->TenantName = "Tenant " + t->UnitAddressName;
    t->SetLeaseLengthInMonths(l.months);
    t->SetReviewPatternInMonths(l.reviewMonths);
    t->SetCurrentlyVacant(l.vacant);
    t->ERV()->SetAmountUnweighted(Currency(l.erv));
    t->AccomList()->SetAccommodationType(accZoned);
    // The rate is the rental value spread over the area, so area times rate gives the value back:
    // 130000 over 900 is about 144.44 in the first row.
    t->AccomList()->AddGFAccommodation(l.area, l.erv / l.area);
    // A date of 0 means no break, so the clause is added for five of the twenty rows only.
    if (l.breakDate != 0) t->EventList()->AddNewBreakClause(l.breakDate, true);
    if (l.rentFreeMonths != 0) t->SetRentFreeInMonths(l.rentFreeMonths);
  }
}

// Goes through a real file on disk, so the comparison covers the writing as well as the text made.
// It leaves the file at APath for the caller to load.
std::string FileBytes(TORUSaveableObject* AObject, const std::string& APath) {
  TORUObjectSaver::SaveObject(AObject, APath);
  return ReadTextFile(APath);
}

}  // namespace

TEST(PortfolioManager, NewManager) {
  FileFixture f;
  EXPECT_EQ(f.manager->Currency, "GBP");
  EXPECT_EQ(f.manager->ValuationType(), f.manager->DefaultSettings()->CalcType());
  // An assertion that stops the test, because the next line reads through this pointer.
  ASSERT_NE(f.manager->ValuationSettingsManager(), nullptr);
  EXPECT_EQ(f.manager->ValuationSettingsManager()->DefaultSettings(), f.manager->DefaultSettings());
  EXPECT_NE(f.manager->ScenarioManager(), nullptr) << "made with the manager";
  EXPECT_NE(f.manager->Cashflow(), nullptr) << "the file's one cash flow, made with the manager";
  TORUPortfolio* portfolio = f.manager->AddPortfolio();
  portfolio->AddEstate();
  f.manager->AddPortfolio()->AddEstate();
  // The manager counts the estates of both portfolios, 1 + 1, while each portfolio below counts
  // its own single one.
  EXPECT_EQ(f.manager->ShortName(), "Portfolio: Properties x 2");
  EXPECT_EQ(portfolio->ShortName(), "Portfolio: Properties x 1");
  EXPECT_EQ(f.manager->GetPortfolio(1)->ShortName(), "Portfolio: Properties x 1");
  // Portfolios are numbered from 0, so 2 is one past the last; the answer is null, not an
  // exception.
  EXPECT_EQ(f.manager->GetPortfolio(2), nullptr);
}

// A file with nothing filled in must also survive the round trip, defaults included.
TEST(PortfolioManager, NewFileSavesAndReloadsByteIdentically) {
  FileFixture f;
  kestro_test::TempFolder folder("kestro_newfile");
  f.manager->AddPortfolio()->AddEstate()->AddBlankTenancy();
  const std::string first = FileBytes(f.manager.get(), folder.Str() + "/new.okf");
  // The loader returns a general object; the cast gives null if the root is of another class,
  // which the assertion below catches. The test owns the loaded manager.
  std::unique_ptr<TORUPortfolioManager> loaded(
      dynamic_cast<TORUPortfolioManager*>(TORUObjectLoader::LoadObject(folder.Str() + "/new.okf")));
  ASSERT_NE(loaded, nullptr);
  // Projected events are not stored: they come back with the next preparation.
  loaded->PrepareForValuation();
  EXPECT_EQ(FileBytes(loaded.get(), folder.Str() + "/again.okf"), first);
  EXPECT_EQ(loaded->GetNumberOfTenancies(), 1);
}

TEST(PortfolioManager, VariedFileSavesLoadsAndSavesAgainByteIdentically) {
  FileFixture f;
  kestro_test::TempFolder folder("kestro_varied");
  BuildVariedFile(*f.manager);
  ASSERT_EQ(f.manager->GetNumberOfTenancies(), 20);
  // Counted before the save, to show later that loading adds no set.
  const int sets =
      f.manager->ValuationSettingsManager()->HoldingObjectValuationSettingsList()->NumberOfHOValSets();

  const std::string first = FileBytes(f.manager.get(), folder.Str() + "/varied.okf");
  std::unique_ptr<TORUPortfolioManager> loaded(
      dynamic_cast<TORUPortfolioManager*>(TORUObjectLoader::LoadObject(folder.Str() + "/varied.okf")));
  ASSERT_NE(loaded, nullptr);
  // No preparation runs between loading and saving here, so the second text depends on the loaded
  // state alone.
  EXPECT_EQ(FileBytes(loaded.get(), folder.Str() + "/again.okf"), first);

  EXPECT_EQ(loaded->NumberOfPortfolios(), 2);
  EXPECT_EQ(loaded->NumberOfProperties(), 3);
  EXPECT_EQ(loaded->GetNumberOfTenancies(), 20);
  EXPECT_EQ(loaded->ValuationSettingsManager()->HoldingObjectValuationSettingsList()->NumberOfHOValSets(),
            sets)
      << "a loaded estate finds its own set instead of adding one";
  // The estate's pointer must be the very set the loaded manager's list finds under the estate's
  // id, not an equal one elsewhere.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(loaded->GetEstate(i)->OwnValSet(),
              loaded->ValuationSettingsManager()->HoldingObjectValuationSettingsList()->GetHOValSetForEstate(
                  loaded->GetEstate(i)->ORUID()));
  }
  EXPECT_EQ(loaded->GetEstate(1)->ShortName(), f.manager->GetEstate(1)->ShortName());
  // Compared exactly, without a tolerance: a figure rounded by the save would show here.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(loaded->GetEstate(i)->TotalCurrentGrossRentPA(),
              f.manager->GetEstate(i)->TotalCurrentGrossRentPA());
  }
  EXPECT_EQ(loaded->GetTotalArea(), f.manager->GetTotalArea());
  EXPECT_EQ(loaded->GetTenancy(12)->NumberOfBreakClauses(), 1)
      << "the break options are the user's and are kept";
  EXPECT_EQ(loaded->GetEstate(2)->PreviousValuations()->PreviousValuation(0)->GrossValue, 1234567.89);
}

// Estate numbers run through the portfolios in order: the one estate of p1 is 0 and the two of p2
// are 1 and 2.
TEST(PortfolioManager, EstatesAcrossPortfolios) {
  FileFixture f;
  TORUPortfolio* p1 = f.manager->AddPortfolio();
  TORUPortfolio* p2 = f.manager->AddPortfolio();
  TORUEstate* a = p1->AddEstate();
  TORUEstate* b = p2->AddEstate();
  TORUEstate* c = p2->AddEstate();
  a->EstateName = "Alpha";
  EXPECT_EQ(f.manager->GetEstate(0), a);
  EXPECT_EQ(f.manager->GetEstate(1), b);
  EXPECT_EQ(f.manager->GetEstate(2), c);
  EXPECT_EQ(f.manager->GetEstate(3), nullptr);
  EXPECT_EQ(p1->GetEstateByName("Alpha"), a);
  EXPECT_EQ(p1->GetEstateByName("alpha"), nullptr) << "letter case counts";
  // The manager finds the estate although it sits in the second portfolio. The later estate moves
  // down from 2 to 1, and b is not used again.
  EXPECT_TRUE(f.manager->DeleteEstate(b));
  EXPECT_EQ(f.manager->GetEstate(1), c);
}

TEST(PortfolioManager, TenureSummary) {
  struct Row {
    int leasehold, freehold;
    std::string expected;
  };
  const Row rows[] = {
      {2, 3, "Leasehold x 2; Freehold x 3"}, {0, 3, "Freehold x 3"}, {1, 0, "Leasehold x 1"}, {0, 0, ""}};
  for (const Row& row : rows) {
    // A new file for each row, so that estates of one row are not counted in the next.
    FileFixture f;
    TORUPortfolio* portfolio = f.manager->AddPortfolio();
    // The head lease is what makes an estate count as leasehold; the plain estates of the next
    // loop count as freehold.
    for (int i = 0; i < row.leasehold; ++i) GiveHeadLease(*portfolio->AddEstate(), D(2000, 1, 1), 100);
    for (int i = 0; i < row.freehold; ++i) portfolio->AddEstate();
    EXPECT_EQ(portfolio->TenureSummary(), row.expected)
        << row.leasehold << " leasehold, " << row.freehold << " freehold";
  }
}

TEST(PortfolioManager, MergingPutsTheOtherFilesPortfoliosFirst) {
  FileFixture f;
  TORUPortfolio* p = f.manager->AddPortfolio();
  p->PortfolioName = "P";
  // A second, independent file with its own settings lists, which the merge has to bring over.
  auto other = std::make_unique<TORUPortfolioManager>(nullptr);
  TORUPortfolio* q1 = other->AddPortfolio();
  q1->PortfolioName = "Q1";
  TORUEstate* moved = q1->AddEstate();
  moved->AddBlankTenancy();
  other->AddPortfolio()->PortfolioName = "Q2";
  TORUTenancyValuationSettingsList* tenancySets =
      f.manager->ValuationSettingsManager()->TenancyValuationSettingsList();
  TORUHOValuationSettingsList* holdingSets =
      f.manager->ValuationSettingsManager()->HoldingObjectValuationSettingsList();
  // The lists grow in the merge, so the counts are taken first; the old tenancy count is also the
  // index at which the joined set is expected.
  const int tenancySetsBefore = tenancySets->NumberOfTenValSets();
  const int holdingSetsBefore = holdingSets->NumberOfHOValSets();

  // The merge takes over the raw pointer, so the test no longer frees it. The estate pointer stays
  // usable, as the estate itself is moved and not copied.
  f.manager->MergePortfolioManagers(other.release());
  ASSERT_EQ(f.manager->NumberOfChildren(), 3);
  EXPECT_EQ(f.manager->GetPortfolio(0)->PortfolioName, "Q1");
  EXPECT_EQ(f.manager->GetPortfolio(1)->PortfolioName, "Q2");
  EXPECT_EQ(f.manager->GetPortfolio(2)->PortfolioName, "P");
  EXPECT_EQ(tenancySets->NumberOfTenValSets(), tenancySetsBefore + 1) << "their Standard set joins ours";
  EXPECT_EQ(holdingSets->NumberOfHOValSets(), holdingSetsBefore + 1)
      << "their estate's own set; not their portfolio-wide one";
  EXPECT_EQ(moved->Parent(), f.manager->GetPortfolio(0));
  EXPECT_EQ(moved->HoldingObjectValSets(), holdingSets->GetHOValSet(0)) << "bound again to this file's sets";
  // Joined sets go to the end: with n sets before, the new one is at index n, and the moved unit
  // must point to it.
  EXPECT_EQ(moved->GetTenancy(0)->TenValSets(), tenancySets->GetTenValSet(tenancySetsBefore));

  // Three portfolios become one; the first, Q1, is the one kept, and its estate stays at the
  // front.
  f.manager->MergePortfolios();
  ASSERT_EQ(f.manager->NumberOfChildren(), 1);
  EXPECT_EQ(f.manager->GetPortfolio(0)->PortfolioName, "Q1");
  EXPECT_EQ(f.manager->GetEstate(0), moved);
}

TEST(PortfolioManager, UnitsNotValuedNameOnlyTheirOwnFault) {
  FileFixture f;
  TORUEstate* estate = f.manager->AddPortfolio()->AddEstate();
  // A lease date of 0 counts as missing. The third unit keeps its dates and must not be listed,
  // hence two entries for three units.
  estate->AddBlankTenancy()->SetLeaseStart(0);
  estate->AddBlankTenancy()->SetLeaseEnd(0);
  estate->AddBlankTenancy();
  EXPECT_TRUE(f.manager->SetUpUnitsNotIncludedInValuationList());
  ASSERT_EQ(f.manager->UnitsNotValuedList.Count(), 2);
  EXPECT_EQ(f.manager->UnitsNotValuedList[0], "Unit 1 - Lease Start");
  EXPECT_EQ(f.manager->UnitsNotValuedList[1], "Unit 2 - Lease End");

  estate->EstateName = "Kings Court";
  // With a second estate in the file a unit name alone is ambiguous, so the entry gains the
  // estate's name in front.
  f.manager->GetPortfolio(0)->AddEstate();
  // Emptied first, so that entry 0 below comes from the second call.
  f.manager->ClearUnitsNotValuedList();
  f.manager->SetUpUnitsNotIncludedInValuationList();
  EXPECT_EQ(f.manager->UnitsNotValuedList[0], "Kings Court: Unit 1 - Lease Start") << "several properties";
}

TEST(PortfolioManager, SettingsSetsFollowedByAnEstate) {
  FileFixture f;
  TORUTenancyValuationSettingsList* sets =
      f.manager->ValuationSettingsManager()->TenancyValuationSettingsList();
  TORUTenancyValuationSettings* standard = sets->GetTenValSet(0);
  TORUTenancyValuationSettings* unused = sets->AddNewTenValSet();
  // Added third, after the standard and the unused set, which gives it the id 00002 that the list
  // shows below.
  TORUTenancyValuationSettings* retail = sets->AddNewTenValSet();
  TORUEstate* estate = f.manager->AddPortfolio()->AddEstate();
  estate->AddBlankTenancy()->SetTenancyValuationSettingsID(retail->ORUID());
  estate->AddBlankTenancy();
  estate->AddBlankTenancy()->SetTenancyValuationSettingsID(retail->ORUID());

  TStringList list;
  // With false, only sets that the estate's tenancies follow are listed. Two of the three units
  // follow retail, yet it appears once; each entry pairs the id with the set itself.
  sets->FillListOfTenValSetsForEstate(estate, list, false);
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list[0], "00000");
  EXPECT_EQ(list.Objects(0), standard);
  EXPECT_EQ(list[1], "00002");
  EXPECT_EQ(list.Objects(1), retail);

  // With true, unused sets are listed too, in list order. The same list is passed again and ends
  // with 3 entries, not 5, so filling it replaces what it held.
  sets->FillListOfTenValSetsForEstate(estate, list, true);
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list.Objects(1), unused) << "followed by no tenancy of the file";

  // Made without a parent, so it has no file in which to look for tenancies.
  TORUTenancyValuationSettingsList loose(nullptr);
  EXPECT_THROW(
      {
        try {
          loose.FillListOfTenValSetsForEstate(estate, list, true);
        } catch (const Exception& e) {
          EXPECT_STREQ(e.what(), "TenancyValuationSettingsList has no Parent");
          // Thrown on after the message is checked; otherwise EXPECT_THROW would see no exception
          // and fail.
          throw;
        }
      },
      Exception);
}

TEST(PortfolioManager, ErrorsReachTheErrorListByID) {
  FileFixture f;
  TORUTenancy* t = f.manager->AddPortfolio()->AddEstate()->AddBlankTenancy();
  // The two texts part ways: the first is stored in the error list with the object's id, the
  // second is flashed to the user.
  t->ReportValuationError("technical", "Please check the Events", t);
  ASSERT_EQ(f.manager->ErrorList().Count(), 1);
  EXPECT_EQ(f.manager->ErrorList().Error(0)->ORUObjectID, t->ORUID());
  EXPECT_EQ(f.manager->ErrorList().Error(0)->ErrorMessage, "technical");
  EXPECT_EQ(f.Scripted().Flashes(), std::vector<std::string>{"Please check the Events"});
}

TEST(PortfolioManager, LastValuedObjectIsOnePerFile) {
  FileFixture f;
  TORUEstate* a = f.manager->AddPortfolio()->AddEstate();
  TORUTenancy* t = a->AddBlankTenancy();
  f.manager->SetLastValuedObject(a);
  EXPECT_EQ(f.manager->GetLastValuedObject(), a);
  f.manager->SetLastValuedObject(t);
  EXPECT_EQ(f.manager->GetLastValuedObject(), t);
  // Choosing the tenancy must also clear the mark on the estate chosen before.
  EXPECT_FALSE(a->LastValuedObject());
}

TEST(PortfolioManager, FixingTheWeightedERVTouchesOnlyTheSetsTenancies) {
  FileFixture f;
  TORUTenancyValuationSettingsList* sets =
      f.manager->ValuationSettingsManager()->TenancyValuationSettingsList();
  TORUTenancyValuationSettings* retail = sets->AddNewTenValSet();
  TORUEstate* estate = f.manager->AddPortfolio()->AddEstate();
  TORUTenancy* follower = estate->AddBlankTenancy();
  TORUTenancy* other = estate->AddBlankTenancy();
  follower->SetTenancyValuationSettingsID(retail->ORUID());
  // Both units get the same amount with growth off, so the settings set they follow is the only
  // difference that matters below.
  for (TORUTenancy* t : {follower, other}) {
    t->ERV()->SetUseGrowth(false);
    t->ERV()->SetAmountUnweighted(Currency(100000));
  }
  EXPECT_EQ(f.manager->GetNumberOfTenanciesThatFollowTenValSets(retail), 1);
  // The factor goes into the amount, 100000 x 0.9 = 90000, and the weighting becomes 1; were it
  // left at 0.9, the amount would be weighted twice.
  f.manager->FixWeightedERVOfTenanciesThatFollowTenValSets(retail, 0.9);
  EXPECT_EQ(follower->ERV()->Amount(), Currency(90000));
  EXPECT_EQ(follower->ERV()->Weighting(), 1) << "the weighting is fixed into the amount";
  EXPECT_EQ(other->ERV()->Amount(), Currency(100000));
}

TEST(PortfolioManager, FilesMergeIntoOnePortfolioThroughTheLoader) {
  FileFixture f;
  kestro_test::TempFolder folder("kestro_merge");
  TStringList files;
  for (const char* name : {"first", "second"}) {
    // Lives for one pass of the loop only, so the merge below has nothing but the saved files to
    // work from.
    TORUPortfolioManager manager(nullptr);
    TORUEstate* estate = manager.AddPortfolio()->AddEstate();
    estate->EstateName = name;
    estate->AddBlankTenancy();
    const std::string path = folder.Str() + "/" + name + ".okf";
    TORUObjectSaver::SaveObject(&manager, path);
    files.Add(path);
  }
  // The caller owns the merged manager, a new object made from the files in list order.
  std::unique_ptr<TORUPortfolioManager> merged(
      TORUObjectLoader::LoadAndMergePortfolioManagersIntoOnePortfolio<TORUPortfolioManager>(files));
  ASSERT_NE(merged, nullptr);
  ASSERT_EQ(merged->NumberOfChildren(), 1);
  ASSERT_EQ(merged->NumberOfProperties(), 2);
  // The second file's portfolio comes first and is kept; the first file's
  // estate moves into it before its last child.
  EXPECT_EQ(merged->GetEstate(0)->EstateName, "first");
  EXPECT_EQ(merged->GetEstate(1)->EstateName, "second");
  EXPECT_EQ(merged->ValuationSettingsManager()->HoldingObjectValuationSettingsList()->NumberOfHOValSets(), 3)
      << "the portfolio-wide set and each estate's own";
  // Unit i comes from file i, and its settings set must be at index i of the merged list, so the
  // sets follow file order and are not shared.
  for (int i = 0; i < 2; ++i) {
    TORUTenancy* t = merged->GetTenancy(i);
    EXPECT_EQ(
        merged->ValuationSettingsManager()->TenancyValuationSettingsList()->IndexOfTenValSet(t->TenValSets()),
        i)
        << "each unit keeps its own file's set, now in the merged list";
  }
}
