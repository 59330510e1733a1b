// Building the schedule from a source dataset through a field mapping, and
// the prepared mappings.

#include "ScheduleFixture.h"

#include <cmath>

namespace {

// Each test describes a small source table, maps its columns to schedule fields in a
// TScheduleConfig, builds, and then reads the schedule through F.
class ScheduleBuild : public ScheduleTest {
 protected:
  // A source with the given columns (name and type), one row per value list.
  static void MakeSource(TClientDataSet& src,
                         std::initializer_list<std::pair<const char*, TFieldType>> columns,
                         std::initializer_list<std::vector<TVariant>> rows) {
    for (const auto& [name, type] : columns) {
      // Text columns need a length and get 50; the other types take 0.
      TField& f = src.AddField(type, name, type == TFieldType::ftString ? 50 : 0);
      // A label that differs from the column name lets a test see that the source's label was
      // taken over.
      f.SetDisplayLabel(std::string("Label of ") + name);
    }
    src.CreateDataSet();
    // Rows can only be added once CreateDataSet has opened the table, and their values go by
    // position, in the order of the columns.
    for (const auto& r : rows) src.AppendRecord(r);
  }
  static bool Has(const TStringList& list, const char* name) { return list.IndexOf(name) >= 0; }
};

TEST_F(ScheduleBuild, EmptyMappingGivesOneRuledRecordPerSourceRow) {
  TClientDataSet src;
  MakeSource(src, {{"Anything", TFieldType::ftString}}, {{TVariant("a")}, {TVariant("b")}});
  // A default configuration names no source column, so the values checked below come from the
  // schedule's own rules and not from the source.
  pd->BuildDataSets(src, TScheduleConfig{});
  ASSERT_EQ(pd->cdSchedule.RecordCount(), 2);
  for (pd->cdSchedule.First(); !pd->cdSchedule.Eof(); pd->cdSchedule.Next()) {
    EXPECT_FALSE(F("ID").AsString().empty());
    EXPECT_EQ(F("PropertyName").AsString(), "Not Set");
    EXPECT_FALSE(F("Vacant").AsBoolean());
    EXPECT_TRUE(F("LeaseEnd").IsNull());
  }
  EXPECT_EQ(pd->cdOriginalDataLinks.RecordCount(), 0);
  // The flag must be off again after the build.
  EXPECT_FALSE(pd->LoadingData);
}

TEST_F(ScheduleBuild, AppendedRowWithoutUnitIndexGetsTenTimesTheRowsBeforeIt) {
  AddRow([](TDataSet& r) { r.FieldByName("UnitIndex").SetAsInteger(5); });
  AddRow([](TDataSet& r) { r.FieldByName("UnitIndex").SetAsInteger(6); });
  TClientDataSet src;
  // The order value of 0 counts as not given, while the 7 is taken as it is.
  MakeSource(src, {{"Unit", TFieldType::ftString}, {"Order", TFieldType::ftFloat}},
             {{TVariant("Unit 3"), TVariant(0.0)}, {TVariant("Unit 4"), TVariant(7.0)}});
  TScheduleConfig config;
  config.UnitNameField = "Unit";
  config.UnitIndexField = "Order";
  // Adds to the two rows already there, where BuildDataSets would replace them.
  pd->AddToDataSets(src, config);
  ASSERT_EQ(pd->cdSchedule.RecordCount(), 4);
  ASSERT_TRUE(pd->cdSchedule.Locate("UnitName", TVariant("Unit 3")));
  // Two rows before it, times 10.
  EXPECT_EQ(F("UnitIndex").AsInteger(), 20) << "two records were in the schedule";
  ASSERT_TRUE(pd->cdSchedule.Locate("UnitName", TVariant("Unit 4")));
  EXPECT_EQ(F("UnitIndex").AsInteger(), 7);
}

TEST_F(ScheduleBuild, AreasFromEitherColumn) {
  struct Case {
    const char* what;
    const char* sqFtColumn;
    const char* sqMColumn;
    double sqFt, sqM;  // expected
  };
  // 100 m2 x 10.763910416709722; 1000 ft2 x 0.09290304.
  const Case cases[] = {
      {"only square metres", "", "M", 1076.3910416709722, 100},
      {"only square feet", "F", "", 1000, 92.90304},
      {"both: each its own column", "F", "M", 1000, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TClientDataSet src;
    // The source has both columns in each case; only the mapping decides which are used. With one
    // mapped, the other area is calculated from it, and with both mapped neither is converted, so
    // 1000 and 100 stand side by side although they do not match.
    MakeSource(src, {{"F", TFieldType::ftFloat}, {"M", TFieldType::ftFloat}},
               {{TVariant(1000.0), TVariant(100.0)}});
    TScheduleConfig config;
    config.AreaSqFtField = c.sqFtColumn;
    config.AreaSqMField = c.sqMColumn;
    pd->BuildDataSets(src, config);
    // Each build replaces the rows of the case before, so the first row belongs to this case.
    pd->cdSchedule.First();
    EXPECT_DOUBLE_EQ(F("AreaSqFt").AsFloat(), c.sqFt);
    EXPECT_DOUBLE_EQ(F("AreaSqM").AsFloat(), c.sqM);
    EXPECT_TRUE(Has(pd->UsedStringFields(), "AreaSqFt"));
  }
}

TEST_F(ScheduleBuild, UsedFieldsAndSourceLinks) {
  TClientDataSet src;
  // The columns cover the edge cases: only zeros, a text that is no date, and a column without any
  // value.
  MakeSource(src,
             {{"Tenant", TFieldType::ftString},
              {"Zero", TFieldType::ftFloat},
              {"Ends", TFieldType::ftString},
              {"Empty", TFieldType::ftString}},
             {{TVariant("Acme"), TVariant(0.0), TVariant("31/12/2030"), TVariant()},
              {TVariant("Bolt"), TVariant(0.0), TVariant("no date"), TVariant()}});
  TScheduleConfig config;
  config.TenantNameField = "Tenant";
  config.ERVField = "Zero";
  config.LeaseEndField = "Ends";
  // The source has no such column; the build must pass over it without failing.
  config.TownField = "Missing";
  config.Address1Field = "Empty";
  config.NotesField = "Tenant";  // not noted, and the column is cached under TenantName already
  pd->BuildDataSets(src, config);
  const TStringList& used = pd->UsedStringFields();
  EXPECT_TRUE(Has(used, "TenantName"));
  EXPECT_TRUE(Has(used, "ERV")) << "a column of zeros is noted";
  EXPECT_TRUE(Has(used, "LeaseEnd"));
  EXPECT_TRUE(Has(used, "Address1")) << "a column found is noted even when empty";
  EXPECT_FALSE(Has(used, "Town")) << "a column the source lacks notes nothing";
  EXPECT_FALSE(Has(used, "Notes"));
  // Links are looked up by source column. Tenant feeds two fields, and the link names TenantName,
  // not Notes.
  EXPECT_EQ(pd->GetOriginalFieldLinkForOriginalField("Tenant").ScheduleFieldName, "TenantName");
  EXPECT_EQ(pd->GetOriginalFieldLinkForOriginalField("Tenant").DisplayLabel, "Label of Tenant");
  // Being noted as used and having a link are separate things: the column of zeros has the first
  // but not the second.
  EXPECT_TRUE(pd->GetOriginalFieldLinkForOriginalField("Zero").ScheduleFieldName.empty());
  EXPECT_EQ(pd->GetOriginalFieldLinkForOriginalField("Ends").ScheduleFieldName, "LeaseEnd");
  ASSERT_TRUE(pd->cdSchedule.Locate("TenantName", TVariant("Bolt")));
  EXPECT_TRUE(F("LeaseEnd").IsNull()) << "a date the source cannot convert becomes null";
  // The second field mapped to Tenant is still filled, although it is neither noted nor linked.
  EXPECT_EQ(F("Notes").AsString(), "Bolt");
  ASSERT_TRUE(pd->cdSchedule.Locate("TenantName", TVariant("Acme")));
  EXPECT_EQ(F("LeaseEnd").AsDateTime(), EncodeDate(2030, 12, 31));
}

TEST_F(ScheduleBuild, IntegerFieldsRoundHalfEvenOrTruncate) {
  TClientDataSet src;
  MakeSource(src, {{"N", TFieldType::ftFloat}}, {{TVariant(2.5)}, {TVariant(3.5)}, {TVariant(-2.7)}});
  TScheduleConfig config;
  config.ParkingField = "N";    // rounded, halves to even
  config.DeskCountField = "N";  // truncated toward zero
  pd->BuildDataSets(src, config);
  // Parking first, DeskCount second. 2.5 rounds to 2 and 3.5 to 4, as halves go to the even
  // number, while truncation gives 2 and 3. For -2.7 rounding gives -3 and truncation -2.
  const std::pair<int, int> expected[] = {{2, 2}, {4, 3}, {-3, -2}};
  int i = 0;
  for (pd->cdSchedule.First(); !pd->cdSchedule.Eof(); pd->cdSchedule.Next(), ++i) {
    EXPECT_EQ(F("Parking").AsInteger(), expected[i].first) << "row " << i;
    EXPECT_EQ(F("DeskCount").AsInteger(), expected[i].second) << "row " << i;
  }
}

TEST_F(ScheduleBuild, PropertySearchSharesColumnsBetweenFields) {
  const TScheduleConfig config = pd->GetScheduleConfigForPropertySearch();
  EXPECT_TRUE(config.BuildEventsDataset);
  EXPECT_EQ(config.ClientIDField, "ExternalReference");
  EXPECT_EQ(config.UnitExternalReferenceField, "ExternalReference");
  EXPECT_EQ(config.Property_PercentageOwned, "PercentageOwned");
  TClientDataSet src;
  // Only a few of the columns that the configuration names are present, so the build also has to
  // cope with the rest being absent.
  MakeSource(src,
             {{"ShortName", TFieldType::ftString},
              {"ExternalReference", TFieldType::ftString},
              {"CurrentRate", TFieldType::ftFloat},
              {"CurrentRent", TFieldType::ftFloat},
              {"PercentageOwned", TFieldType::ftFloat}},
             {{TVariant("Gamma Park"), TVariant("GP-1"), TVariant(12.5), TVariant(50000.0), TVariant(50.0)}});
  pd->BuildDataSets(src, config);
  pd->cdSchedule.First();
  EXPECT_EQ(F("PropertyName").AsString(), "Gamma Park");
  EXPECT_EQ(F("ClientID").AsString(), "GP-1");
  EXPECT_EQ(F("UnitExternalReference").AsString(), "GP-1");
  EXPECT_DOUBLE_EQ(F("CurrentRate").AsFloat(), 12.5);
  // CurrentRate fills two fields, just as ExternalReference does above.
  EXPECT_DOUBLE_EQ(F("Ratepsf").AsFloat(), 12.5);
  // 50000 x 50 / 100 = 25000: the share owned is a percentage.
  EXPECT_DOUBLE_EQ(F("WeightedRent").AsFloat(), 25000) << "half owned";
  EXPECT_TRUE(F("LeaseEnd").IsNull()) << "a configured column the source lacks stays empty";
}

TEST_F(ScheduleBuild, UnitScheduleAndTolvarConfigurations) {
  const TScheduleConfig unit = pd->GetScheduleConfigForUnitSchedule();
  EXPECT_EQ(unit.TenantNameField, "Tenant");
  EXPECT_EQ(unit.LeaseEndField, "LeaseExpiry");
  EXPECT_EQ(unit.UnitIndexField, "PrintOrder");
  EXPECT_EQ(unit.Uplift3Field, "FixedUplift3Date");
  // The unit schedule names no property column, and it builds no events either.
  EXPECT_TRUE(unit.PropertyNameField.empty());
  EXPECT_FALSE(unit.BuildEventsDataset);
  const TScheduleConfig tolvar = pd->GetScheduleConfigForTolvarSearch();
  EXPECT_EQ(tolvar.ERVField, "RENTAL_VALUE");
  EXPECT_EQ(tolvar.TeamCodeField, "PortfolioName");

  TClientDataSet src;
  MakeSource(
      src,
      {{"Tenant", TFieldType::ftString},
       {"UnitName", TFieldType::ftString},
       {"CurrentRent", TFieldType::ftFloat},
       {"AreaSqM", TFieldType::ftFloat},
       {"LeaseExpiry", TFieldType::ftDateTime},
       {"PrintOrder", TFieldType::ftInteger}},
      {{TVariant("Acme"), TVariant("Unit 1"), TVariant(20000.0), TVariant(100.0),
        TVariant::FromDateTime(EncodeDate(2030, 6, 24)), TVariant(3)},
       {TVariant("Vacant"), TVariant("Unit 2"), TVariant(0.0), TVariant(50.0), TVariant(), TVariant(0)}});
  // Takes no configuration from the caller; the column names above have to be those of the unit
  // schedule.
  pd->BuildDataSetsFromUnitSchedule(src);
  ASSERT_EQ(pd->cdSchedule.RecordCount(), 2);
  pd->cdSchedule.First();
  EXPECT_EQ(F("TenantName").AsString(), "Acme");
  EXPECT_EQ(F("UnitIndex").AsInteger(), 3);
  // Only square metres are supplied, so the square feet are worked out: 100 x 10.763910416709722.
  EXPECT_DOUBLE_EQ(F("AreaSqFt").AsFloat(), 1076.3910416709722);
  EXPECT_EQ(F("LeaseEnd").AsDateTime(), EncodeDate(2030, 6, 24));
  pd->cdSchedule.Next();
  EXPECT_TRUE(F("Vacant").AsBoolean()) << "a vacant tenant without rent";
  // Its PrintOrder of 0 counts as missing, and one row before it gives 1 x 10.
  EXPECT_EQ(F("UnitIndex").AsInteger(), 10);
}

TEST_F(ScheduleBuild, TenancySearchBuildsFastWithoutNotingAndSourceKeepsItsRow) {
  TScheduleConfig config;
  // A leftover from an earlier use. The call below fills the caller's object and must clear what
  // it does not set itself.
  config.Address3Field = "left over";
  pd->GetScheduleConfigForTenancySearch(config);
  EXPECT_TRUE(config.Address3Field.empty());
  EXPECT_EQ(config.TenantNameField, "CompanyName");
  EXPECT_EQ(config.ReviewPatternYearsField, "RR_Period");
  TClientDataSet src;
  // The review period arrives as text; the number is taken from "5 years", and the second row has
  // an empty text.
  MakeSource(src, {{"CompanyName", TFieldType::ftString}, {"RR_Period", TFieldType::ftString}},
             {{TVariant("Acme"), TVariant("5 years")}, {TVariant("Bolt"), TVariant("")}});
  // Puts the source on row 2, so that the check after the build can tell a restored position from
  // one left at the start.
  src.Last();
  pd->BuildDataSetsFromTenancySearchSQL(src, false);
  // The fast mode holds for this one build and must not carry over to the next.
  EXPECT_FALSE(pd->FastBuildDatasets);
  EXPECT_EQ(src.RecNo(), 2) << "the source is back on its row";
  // No used fields and no source links are recorded on this path, in contrast to BuildDataSets.
  EXPECT_EQ(pd->UsedStringFields().Count(), 0);
  EXPECT_EQ(pd->UsedFloatFields().Count(), 0);
  EXPECT_EQ(pd->cdOriginalDataLinks.RecordCount(), 0);
  pd->cdSchedule.First();
  EXPECT_DOUBLE_EQ(F("ReviewPatternYears").AsFloat(), 5);
}

}  // namespace
