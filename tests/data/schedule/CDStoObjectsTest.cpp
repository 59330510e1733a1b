// The tenancy schedule of an estate: the round trip through the schedule,
// the row rules, write-back into the estate and the import into new files.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "data/schedule/dmCDStoObjects.h"
#include "model/events/ORUEventList.h"
#include "model/holdings/ORUAccommodation.h"
#include "model/holdings/ORUErrorList.h"
#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUPortfolio.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "model/holdings/ORUTenancy.h"
#include "model/settings/ORUERV.h"
#include "model/settings/ORUGlobalValuationSettings.h"
#include "model/tree/ORUObjectLoader.h"
#include "tests/support/PortfolioGenerator.h"
#include "tests/support/TempFolder.h"

namespace {

using kestro_test::TGeneratedWorld;

// A file of one estate of simple units: the schedule carries all they hold.
struct TSimpleFile {
  // Spreads the terms by index so the units differ: starts fall from 2018 to 2022, lengths from 10
  // to 15 years. Every seventh unit is vacant, so a file of 20 has units 7 and 14 empty, while a
  // file of six or fewer has no vacancy at all.
  explicit TSimpleFile(int AUnits) {
    estate = manager.AddPortfolio()->AddEstate();
    estate->EstateName = "High Street";
    manager.GlobalValuationSettings()->SetValuationDate(kestro_test::GeneratedValuationDate());
    for (int i = 0; i < AUnits; ++i) {
      TORUTenancy& t = *estate->AddBlankTenancy();
      t.UnitAddressName = "Unit " + std::to_string(i + 1);
      t.TenantName = "Tenant " + std::to_string(i + 1);
      t.SetLeaseStart(EncodeDate(2018 + i % 5, 1 + i % 12, 1));
      t.SetLeaseLengthInYears(10 + i % 6);
      t.SetReviewPatternInYears(5);
      t.SetCurrentRentPA(Currency::FromInt(10000 + 1750 * i));
      t.ERV()->SetAmountUnweighted(Currency::FromInt(12000 + 900 * i));
      // One line per unit, with its rate worked back from the ERV, so area times rate gives the
      // same amount as the ERV set above: 12000 / 800 = 15 for the first unit. Change one of the
      // two formulas and the other has to follow.
      t.AccomList()->AddAncillaryAccommodation(800 + 50 * i, (12000.0 + 900 * i) / (800 + 50 * i));
      t.SetCurrentlyVacant(i % 7 == 6);
    }
  }
  TORUPortfolioManager manager;
  // Points at the estate created through the manager above; this struct does not delete it.
  TORUEstate* estate = nullptr;
};

struct TValues {
  double DCF, Trad;
};

// The two calls leave their results on the estate, so the Last values may be read only after both
// have run.
TValues Value(TORUPortfolioManager& AManager, TORUEstate& AEstate) {
  (void)AManager;
  AEstate.GetDCFScenarioFromObjectsYields();
  AEstate.GetTradScenarioFromObjectsYields();
  return {AEstate.LastDCFValue, AEstate.LastTradValue};
}

// Two files built alike are compared. One is written to the schedule, the other is emptied and
// refilled from it, so a difference in value points to something the schedule failed to carry.
TEST(CDStoObjects, TwentyUnitsThroughTheScheduleValueAlike) {
  TGeneratedWorld world;
  TSimpleFile before(20), after(20);
  const TValues expected = Value(before.manager, *before.estate);
  // The tolerances below are relative, so the reference must be finite and well away from zero. At
  // 1e5 the DCF tolerance is 0.1.
  ASSERT_TRUE(std::isfinite(expected.DCF) && expected.DCF > 1e5);

  TClientDataSet schedule;
  TCDStoObjectsDM::ConvertEstateToCDS(schedule, before.estate);
  ASSERT_EQ(schedule.RecordCount(), 20);
  // Emptied first, so that the 20 tenancies counted below come from the schedule and not from the
  // constructor.
  after.estate->ClearTenancies();
  TCDStoObjectsDM::ConvertCDSToEstate(schedule, after.estate);
  ASSERT_EQ(after.estate->GetNumberOfTenancies(), 20);
  const TValues got = Value(after.manager, *after.estate);
  EXPECT_NEAR(got.DCF, expected.DCF, 1e-6 * expected.DCF) << "DCF value after the schedule round trip";
  // The sign of the traditional value is not checked beforehand, and a tolerance may not be
  // negative, hence the absolute value.
  EXPECT_NEAR(got.Trad, expected.Trad, 1e-6 * std::fabs(expected.Trad)) << "traditional value after it";
  EXPECT_EQ(before.manager.ErrorList().Count(), 0);
  EXPECT_EQ(after.manager.ErrorList().Count(), 0);
}

// One write-back carries a deleted row, an edited row and a new row. The count ends at three again
// (3 - 1 + 1), which alone would prove nothing, so each tenancy is also checked by id, name or
// position.
TEST(CDStoObjects, WriteBackAddsMissingTenanciesDeletesDroppedOnesKeepsLockedAccommodation) {
  TGeneratedWorld world;
  TSimpleFile file(3);
  TORUTenancy* zoned = file.estate->GetTenancy(0);
  zoned->AccomList()->AddAncillaryAccommodation(100, 5);  // a second line locks the analysis
  // The id is copied as text while the tenancy still exists; after the write-back there is no
  // object left to ask.
  const std::string droppedId = file.estate->GetTenancy(2)->ORUID();

  TCDStoObjectsDM dm;
  dm.SetEstate(file.estate);
  EXPECT_TRUE(dm.AdvancedDataMayBeLostWarning());
  TDataSet& d = dm.cdTenancyData;
  // PKField holds the ORUID of the tenancy behind the row, which ties a schedule row to its
  // object.
  ASSERT_TRUE(d.Locate("PKField", droppedId));
  d.Delete();
  d.First();
  EXPECT_TRUE(d.FieldByName("LockedAccommodation").AsBoolean());
  d.Edit();
  // The row is locked, so this area must not reach the accommodation lines, while the unit name
  // entered in the same edit must still be written back.
  d.FieldByName("Area").SetAsFloat(1);
  d.FieldByName("UnitName").SetAsString("Front shop");
  d.Post();
  d.Append();
  d.FieldByName("UnitName").SetAsString("Kiosk");
  d.FieldByName("ERVpsf").SetAsFloat(20);
  d.FieldByName("Area").SetAsFloat(50);  // ERV = 20 x 50
  d.Post();
  dm.CDSToEstate();

  ASSERT_EQ(file.estate->GetNumberOfTenancies(), 3);
  EXPECT_EQ(file.estate->GetTenancyByORUID(droppedId), nullptr);
  // The pointer taken before the write-back is used again here, so an existing tenancy has to be
  // updated in place and not replaced by a new object.
  EXPECT_EQ(zoned->UnitAddressName, "Front shop");
  EXPECT_EQ(zoned->AccomList()->NumberOfAncillaryAccommodations(), 2) << "locked lines left as they were";
  // The new tenancy follows the two that were kept, hence index 2.
  TORUTenancy* kiosk = file.estate->GetTenancy(2);
  EXPECT_EQ(kiosk->UnitAddressName, "Kiosk");
  EXPECT_DOUBLE_EQ(kiosk->AccommodationTotalArea(), 50);
  EXPECT_EQ(kiosk->ERV()->AmountUnweighted(), Currency::FromInt(1000));
}

// Name becomes the suffix of the test name, and GoogleTest accepts only letters, digits and
// underscores there.
struct TCopyCase {
  const char* Name;
  const char* Source;
  const char* Copy;
};

class CopyUnit : public ::testing::TestWithParam<TCopyCase> {};

// With six rows the copy is the seventh. A number at the end of the name is replaced by the new
// row count, a name without one gives way to the bare count, and an empty name stays empty.
TEST_P(CopyUnit, NamesTheCopyByTheRowCount) {
  TGeneratedWorld world;
  TSimpleFile file(6);
  TCDStoObjectsDM dm;
  dm.SetEstate(file.estate);
  TDataSet& d = dm.cdTenancyData;
  // A row in the middle is copied, so finding the copy through Last shows that it was added at the
  // end and not beside its source.
  d.SetRecNo(3);
  d.Edit();
  d.FieldByName("UnitName").SetAsString(GetParam().Source);
  d.Post();
  // Read before the copy is made, since copying may move the current row.
  const std::string tenant = d.FieldByName("Tenant").AsString();
  dm.CopyCurrentUnit();
  EXPECT_EQ(d.RecordCount(), 7);
  d.Last();
  EXPECT_EQ(d.FieldByName("UnitName").AsString(), GetParam().Copy);
  EXPECT_EQ(d.FieldByName("Tenant").AsString(), tenant);
  EXPECT_EQ(d.FieldByName("Index").AsInteger(), 7);
}

INSTANTIATE_TEST_SUITE_P(Names, CopyUnit,
                         ::testing::Values(TCopyCase{"UnitNumber", "Unit 3", "Unit 7"},
                                           TCopyCase{"OtherName", "Shop A", "7"},
                                           TCopyCase{"NoName", "", ""}),
                         [](const auto& AInfo) { return std::string(AInfo.param.Name); });

// Lease end and lease length drive each other while the row is still being edited. A given end
// sets the length, but a length moves the end only when it shortens the lease.
TEST(CDStoObjects, SelfCheckAndLeaseLengthRules) {
  TGeneratedWorld world;
  TSimpleFile file(4);
  EXPECT_NO_THROW(TCDStoObjectsDM::Test(file.estate));

  TCDStoObjectsDM dm;
  dm.SetImportMode(true);  // rows stay open while fields arrive
  TDataSet& d = dm.cdTenancyData;
  const TDateTime start = EncodeDate(2020, 6, 24);
  d.Append();
  d.FieldByName("LeaseStart").SetAsFloat(start);
  d.FieldByName("LeaseEnd").SetAsFloat(IncYear(start, 10));
  EXPECT_EQ(d.FieldByName("LeaseLength").AsInteger(), 10) << "from the lease end";
  d.FieldByName("LeaseLength").SetAsInteger(5);
  EXPECT_EQ(d.FieldByName("LeaseEnd").AsFloat(), IncYear(start, 5)) << "shortened lease moves the end";
  // Going from 5 back to 10 years leaves the end at five years, so after this step length and end
  // no longer agree. The order of the assignments therefore matters.
  d.FieldByName("LeaseLength").SetAsInteger(10);
  EXPECT_EQ(d.FieldByName("LeaseEnd").AsFloat(), IncYear(start, 5)) << "a longer length leaves the end";
  d.FieldByName("IsVacant").SetAsBoolean(true);
  EXPECT_EQ(d.FieldByName("Tenant").AsString(), "VACANT");
  d.Post();
  EXPECT_EQ(d.FieldByName("CovenantDescription").AsString(), "Not Set");
}

// ---- import into new files

class ImportFixture : public ::testing::Test {
 protected:
  // Fills one import row. A lease end of 0 means that the field is not touched at all, which
  // differs from writing an early date into it.
  void AddRow(const std::string& AProperty, const std::string& ATenant, TDateTime ALeaseEnd = 0) {
    TDataSet& d = dm.cdTenancyData;
    d.Append();
    d.FieldByName("PropertyName").SetAsString(AProperty);
    d.FieldByName("UnitName").SetAsString("Unit " + std::to_string(d.RecordCount() + 1));
    d.FieldByName("Tenant").SetAsString(ATenant);
    d.FieldByName("Rent").SetAsFloat(25000);
    d.FieldByName("LeaseStart").SetAsFloat(EncodeDate(2020, 1, 1));
    if (ALeaseEnd != 0) d.FieldByName("LeaseEnd").SetAsFloat(ALeaseEnd);
    d.Post();
  }
  // The loader returns a raw pointer; wrapping it hands the object to the test, which frees it on
  // leaving.
  std::unique_ptr<TORUSaveableObject> Load(const std::string& AFile) {
    return std::unique_ptr<TORUSaveableObject>(TORUObjectLoader::LoadObject(AFile));
  }

  // Members are destroyed in reverse order, so the data module goes before the folder it saves
  // into and before the world.
  TGeneratedWorld world;
  kestro_test::TempFolder folder{"kestro_import"};
  TCDStoObjectsDM dm;
  void SetUp() override {
    dm.SetImportMode(true);
    dm.SaveDirectory = folder.Str();
  }
};

// A tenant text counts as vacant in any of the spellings below, also when the word is only part of
// it, as in "void unit". The text then ends up in TenantRef instead of TenantName.
TEST_F(ImportFixture, VacancyWordsAndNoLeaseEnd) {
  const struct {
    const char* tenant;
    bool vacant;
    TDateTime leaseEnd;
  } rows[] = {{"void unit", true, 0},
              {"U/O", true, EncodeDate(1901, 1, 1)},
              {"Vacant", true, EncodeDate(2029, 12, 31)},
              {"Smith & Co", false, EncodeDate(2029, 12, 31)}};  // whole years from the start
  for (const auto& row : rows) AddRow("", row.tenant, row.leaseEnd);
  dm.MainFileName = "Schedule";
  dm.CDStoObjectsMode = ctomAddAllToOnePortfolio;
  dm.CDSToEstateMultiple();
  ASSERT_EQ(dm.FileToLoadAfterImport, (folder.Path() / "Schedule.okf").string());
  TORUEstate* estate = dm.Portfolio()->GetEstate(0);
  ASSERT_NE(estate, nullptr);
  ASSERT_EQ(estate->GetNumberOfTenancies(), 4);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(rows[i].tenant);
    TORUTenancy& t = *estate->GetTenancy(i);
    EXPECT_EQ(t.CurrentlyVacant(), rows[i].vacant);
    EXPECT_EQ(rows[i].vacant ? t.TenantRef : t.TenantName, rows[i].tenant);
    // The comparison is strict, so 1 January 1901 counts as no lease end, just like the missing
    // one. Both become 31 December 2200, whereas 31 December 2029 is kept.
    const bool given = rows[i].leaseEnd > EncodeDate(1901, 1, 1);
    EXPECT_EQ(t.LeaseEnd(), given ? rows[i].leaseEnd : EncodeDate(2200, 12, 31));
  }
}

// Rows are grouped by the full property name, so the first and last share a file. Both kinds of
// slash become a hyphen, which makes the third name collide and take "(2)", and ".." leaves
// nothing usable, so "Import" stands in.
TEST_F(ImportFixture, SeparateFilesPerPropertyWithSafeNames) {
  AddRow("North/South Mall", "A");
  AddRow("..", "B");
  AddRow("North\\South Mall", "C");  // the same file name as the first
  AddRow("North/South Mall", "D");
  dm.CDStoObjectsMode = ctomAddToSeperatePortfolios;
  dm.CDSToEstateMultiple();
  const std::vector<std::string> expected = {(folder.Path() / "North-South Mall.okf").string(),
                                             (folder.Path() / "Import.okf").string(),
                                             (folder.Path() / "North-South Mall (2).okf").string()};
  // The files are listed in the order in which their properties first appear in the schedule, and
  // the first of them is the one to open afterwards.
  EXPECT_EQ(dm.SavedFiles(), expected);
  EXPECT_EQ(dm.FileToLoadAfterImport, expected[0]);
  auto first = Load(expected[0]);
  auto* manager = dynamic_cast<TORUPortfolioManager*>(first.get());
  ASSERT_NE(manager, nullptr);
  TORUEstate* estate = manager->GetEstate(0);
  ASSERT_NE(estate, nullptr);
  // Only the file name is altered; the estate keeps its name with the slash.
  EXPECT_EQ(estate->EstateName, "North/South Mall");
  EXPECT_EQ(estate->GetNumberOfTenancies(), 2);
  for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
    EXPECT_EQ(entry.path().parent_path(), folder.Path());
}

}  // namespace
