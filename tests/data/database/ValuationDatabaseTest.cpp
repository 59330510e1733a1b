// Storing, replacing, locking, searching, loading and deleting valuations,
// and the revisions store, on each back end.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/TestDatabases.h"
#include "data/database/dmDBLink.h"
#include "data/database/dmKestroDB.h"
#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUPortfolio.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "model/holdings/ORUTenancy.h"
#include "model/tree/ORUObjectLoader.h"
#include "platform/Clock.h"
#include "platform/Random.h"
#include "platform/StringList.h"
#include "platform/UserInteraction.h"
#include "tests/support/TempFolder.h"

namespace {

using kestro_test::FreshDatabase;

// Runs the same tests against SQLite, PostgreSQL and ODBC, so that the back ends cannot drift
// apart. A small portfolio built in memory is stored through the data module, then checked by
// direct SQL counts, through the module's datasets or by loading it back. A second fixture reuses
// the folder, clock and dialog guards for the store of valuations and their revisions. Each test
// connects to a fresh database, so counts start from nothing. This text would end a quoted literal
// and drop a table if it were pasted into SQL instead of being passed as data.
const char* kInjection = "'; DROP TABLE KestroFiles; --";

// Typed tests vary by type, not by value, so each back end's enum value is wrapped in a type of
// its own.
struct TSQLite {
  static constexpr TDBBackend Backend = TDBBackend::dbSQLite;
};
struct TPostgreSQL {
  static constexpr TDBBackend Backend = TDBBackend::dbPostgreSQL;
};
struct TODBC {
  static constexpr TDBBackend Backend = TDBBackend::dbODBC;
};

// A file of two properties: "REF-A" with 4 units and "REF-B" with 3.
std::unique_ptr<TORUPortfolioManager> TwoPropertyFile(const std::string& ATenant = "Tenant") {
  auto manager = std::make_unique<TORUPortfolioManager>(nullptr);
  TORUPortfolio* portfolio = manager->AddPortfolio();
  const char* refs[] = {"REF-A", "REF-B"};
  for (int p = 0; p < 2; ++p) {
    TORUEstate* estate = portfolio->AddEstate();
    estate->PropertyReference = refs[p];
    estate->EstateName = std::string("Property ") + refs[p];
    // 4 - p gives 4 units for the first property and 3 for the second, the 7 unit rows that many
    // tests count.
    for (int u = 0; u < 4 - p; ++u) {
      TORUTenancy* t = estate->AddBlankTenancy();
      t->UnitAddressName = "Unit " + std::to_string(u + 1);
      t->UnitRef = "U" + std::to_string(u + 1);
      t->TenantName = ATenant;
      t->TenantUsage = "Office";
    }
  }
  return manager;
}

// The report group matters most here: together with the property reference it decides which stored
// record a save replaces.
TValuationDetailsForDB Details(const std::string& AGroup = "Q4") {
  TValuationDetailsForDB d;
  d.Proceed = true;
  d.FileName = "Portfolio";
  d.ReportGroup = AGroup;
  d.AnalysisGroup1 = "Offices";
  d.Tags = "tagged";
  return d;
}

template <typename TBackend>
class ValuationDatabase : public ::testing::Test {
 protected:
  // The connection must be made before a test touches FDB. FTemp ends in a slash because it is
  // passed on as a folder path.
  void SetUp() override {
    FDB.Connect(FreshDatabase(TBackend::Backend, FFolder.Str()));
    FTemp = FFolder.Str() + "/";
  }
  // AWhere is appended as it stands, so it must begin with a space and the word WHERE.
  long long Count(const std::string& ATable, const std::string& AWhere = "") {
    return FDB.KestroConnection().QueryValue("SELECT COUNT(*) FROM " + ATable + AWhere).AsInt64();
  }
  kestro_test::TempFolder FFolder{"kestro_db"};
  // Fixes the date for the whole test, so nothing stored depends on the day it runs.
  ClockGuard FClock{EncodeDate(2025, 3, 25)};
  // Dialogs are recorded instead of shown, so a test can count them and read their text.
  UserInteractionGuard FUI;
  TdmdKestroDB FDB;
  std::string FTemp;
};

using Backends = ::testing::Types<TSQLite, TPostgreSQL, TODBC>;
// Gives the typed suites readable names, so a failure shows the back end instead of a type number.
class BackendNames {
 public:
  template <typename T>
  static std::string GetName(int) {
    if (T::Backend == TDBBackend::dbSQLite) return "SQLite";
    if (T::Backend == TDBBackend::dbPostgreSQL) return "PostgreSQL";
    return "ODBC";
  }
};
TYPED_TEST_SUITE(ValuationDatabase, Backends, BackendNames);

TYPED_TEST(ValuationDatabase, StoringAFileWritesOneFileRowAndARowPerPropertyAndUnit) {
  auto file = TwoPropertyFile();
  std::string fileID = this->FDB.StoreFileInDatabase(*file, Details());
  EXPECT_EQ(15u, fileID.size());
  EXPECT_EQ(1, this->Count("KestroFiles"));
  EXPECT_EQ(2, this->Count("PropertyValuations"));
  EXPECT_EQ(7, this->Count("UnitValuations"));
  // 2 property rows and 7 unit rows, all tied to the one file row by the returned id.
  EXPECT_EQ(9, this->Count("PropertyValuations", " WHERE FileID = '" + fileID + "'") +
                   this->Count("UnitValuations", " WHERE FileID = '" + fileID + "'"));
  // ORDER BY fixes which row is REF-A; without it a back end may return the two in either order.
  TDBResult r = this->FDB.KestroConnection().Query(
      "SELECT PropertyRef, Units, Locked, ReportGroupID, AnalysisGroup1, GrossValue FROM PropertyValuations "
      "ORDER BY PropertyRef");
  ASSERT_EQ(2u, r.Rows.size());
  EXPECT_EQ("REF-A", r.Rows[0][0].AsString());
  EXPECT_EQ(4, r.Rows[0][1].AsInteger());
  EXPECT_EQ("F", r.Rows[0][2].AsString());
  EXPECT_EQ("Q4", r.Rows[0][3].AsString());
  EXPECT_EQ("Offices", r.Rows[0][4].AsString());
  EXPECT_FALSE(r.Rows[0][5].IsNull()) << "an unset amount is stored as 0, never null";
}

TYPED_TEST(ValuationDatabase, StoringAgainReplacesThePropertyAndUnitRowsAndKeepsTheEarlierFile) {
  auto file = TwoPropertyFile();
  this->FDB.StoreFileInDatabase(*file, Details());
  this->FDB.StoreFileInDatabase(*file, Details());
  // Each save adds a file row, while the property and unit rows are replaced: 2 files, but still 2
  // properties and 7 units.
  EXPECT_EQ(2, this->Count("KestroFiles"));
  EXPECT_EQ(2, this->Count("PropertyValuations"));
  EXPECT_EQ(7, this->Count("UnitValuations"));
  // Another report group is another record.
  this->FDB.StoreFileInDatabase(*file, Details("Q1"));
  // The same references under Q1 do not match the Q4 rows, so 2 new rows join the 2 old ones.
  EXPECT_EQ(4, this->Count("PropertyValuations"));
}

TYPED_TEST(ValuationDatabase, ALockedRecordRefusesAndNothingOfTheSaveIsWritten) {
  auto file = TwoPropertyFile();
  this->FDB.StoreFileInDatabase(*file, Details());
  TVariant id = this->FDB.KestroConnection().QueryValue(
      "SELECT PropertyValuationID FROM PropertyValuations WHERE PropertyRef = 'REF-A'");
  this->FDB.SetRecordLocked(id.AsString(), true);
  EXPECT_TRUE(this->FDB.IsRecordForPropAndReportGroupLocked("REF-A", "Q4"));
  // The lock belongs to the pair of reference and group, so the same property under Q1 is free.
  EXPECT_FALSE(this->FDB.IsRecordForPropAndReportGroupLocked("REF-A", "Q1"));
  try {
    this->FDB.StoreFileInDatabase(*file, Details());
    FAIL() << "a locked record was overwritten";
  } catch (const ERecordLocked& e) {
    EXPECT_EQ("The record for this property and report group is locked and so cannot be overwritten",
              e.Message());
  }
  // The file row counts as part of the save: a second one here would mean that the refused save
  // was not undone as a whole.
  EXPECT_EQ(1, this->Count("KestroFiles"));
  EXPECT_EQ(2, this->Count("PropertyValuations"));
  EXPECT_EQ(7, this->Count("UnitValuations"));
  // The locked REF-A gives false and stays. REF-B goes with its 3 units, which leaves 1 property
  // and 7 - 3 = 4 units.
  EXPECT_FALSE(this->FDB.RemovePropertyValuationEntryForReportGroupID("REF-A", "Q4"));
  EXPECT_TRUE(this->FDB.RemovePropertyValuationEntryForReportGroupID("REF-B", "Q4"));
  EXPECT_EQ(1, this->Count("PropertyValuations"));
  EXPECT_EQ(4, this->Count("UnitValuations"));
}

TYPED_TEST(ValuationDatabase, UserTextIsStoredAndFoundLiterally) {
  auto file = TwoPropertyFile(kInjection);
  // The hostile text goes into the reference, tenant, group and file name at once, so each of
  // these paths into the SQL is tried.
  file->GetEstate(0)->PropertyReference = kInjection;
  TValuationDetailsForDB details = Details(kInjection);
  details.FileName = kInjection;
  this->FDB.StoreFileInDatabase(*file, details);
  // The arguments are the valuation group, the report group and the property reference; an empty
  // one does not narrow the search.
  this->FDB.SearchForRecords("", kInjection, kInjection);
  ASSERT_EQ(1, this->FDB.cdPropertyValuations.RecordCount());
  EXPECT_EQ(kInjection, this->FDB.cdPropertyValuations.FieldByName("PropertyRef").AsString());
  EXPECT_EQ(1, this->FDB.cdKestroFiles.RecordCount());
  // The file has 7 units, but the dataset shows only the 4 of the property that was found.
  EXPECT_EQ(4, this->FDB.cdUnitValuations.RecordCount());
  EXPECT_EQ(kInjection, this->FDB.cdUnitValuations.FieldByName("TenantName").AsString());
  // Inside an SQL literal a quote is written twice, so the three quotes open the literal and give
  // one quote of text.
  EXPECT_EQ(7, this->Count("UnitValuations", " WHERE TenantName = '''; DROP TABLE KestroFiles; --'"));
}

TYPED_TEST(ValuationDatabase, SearchesIgnoreCaseAndTakeWildcards) {
  auto file = TwoPropertyFile();
  this->FDB.StoreFileInDatabase(*file, Details("Year End"));
  // "REF" finds nothing, because a text without a wildcard must match the whole reference; "REF%"
  // finds both.
  struct TCase {
    const char *Group, *Ref;
    int Properties;
  } cases[] = {{"", "ref-a", 1}, {"year end", "", 2}, {"", "REF%", 2},
               {"", "REF", 0},   {"", "", 2},         {"Q4", "", 0}};
  for (const TCase& c : cases) {
    this->FDB.SearchForRecords("", c.Group, c.Ref);
    EXPECT_EQ(c.Properties, this->FDB.cdPropertyValuations.RecordCount()) << c.Group << " / " << c.Ref;
    // Both properties came from one save, so any hit shows exactly one file, and no hit shows
    // none.
    EXPECT_EQ(c.Properties > 0 ? 1 : 0, this->FDB.cdKestroFiles.RecordCount()) << c.Group << " / " << c.Ref;
  }
}

TYPED_TEST(ValuationDatabase, AValuationGroupSearchFindsThePropertiesOfItsUnits) {
  this->FDB.KestroConnection().Exec("INSERT INTO ValuationGroups (ValuationGroupName) VALUES ('Standard')");
  auto file = TwoPropertyFile();
  TStringList errors;
  this->FDB.StoreFileInDatabase(*file, Details(), nullptr, &errors);
  // The test assigns no group to the units itself, yet both properties are found under Standard,
  // and in other case.
  this->FDB.SearchForRecords("STANDARD", "", "");
  EXPECT_EQ(2, this->FDB.cdPropertyValuations.RecordCount());
  this->FDB.SearchForRecords("Retail", "", "");
  EXPECT_EQ(0, this->FDB.cdPropertyValuations.RecordCount());
}

TYPED_TEST(ValuationDatabase, AStoredFileLoadsBackWithItsRowsGroups) {
  auto file = TwoPropertyFile();
  this->FDB.StoreFileInDatabase(*file, Details());
  this->FDB.KestroConnection().Exec("UPDATE UnitValuations SET UseType = 'Retail' WHERE UnitRef = 'U2'");
  this->FDB.RetrieveAllRecords();
  // The load below works on the dataset's current row, so the row must be found first.
  ASSERT_TRUE(this->FDB.cdPropertyValuations.Locate("PropertyRef", TVariant("REF-A")));
  std::unique_ptr<TORUPortfolioManager> loaded = this->FDB.LoadOKFFileFromCurrentPropValRecord(this->FTemp);
  ASSERT_TRUE(loaded);
  TORUEstate* estate = loaded->GetEstate(0);
  ASSERT_NE(nullptr, estate);
  // The file was built without groups, so these values can only come from the stored row.
  EXPECT_EQ("Q4", estate->ReportGroup);
  EXPECT_EQ("Offices", estate->AnalysisGroup1);
  EXPECT_EQ(4, estate->GetNumberOfTenancies());
  // An unknown id gives a null result, not an exception.
  EXPECT_EQ(nullptr, this->FDB.LoadOKFFileFromPropertyValuationID("NO SUCH ROW", this->FTemp));
}

TYPED_TEST(ValuationDatabase, TheDeleteCommandsDeleteWhatTheirNamesSay) {
  auto file = TwoPropertyFile();
  this->FDB.StoreFileInDatabase(*file, Details());
  // Only property and unit rows go. The saved file stays until the second command removes it.
  this->FDB.DeleteAllValuationsInDB();
  EXPECT_EQ(0, this->Count("PropertyValuations"));
  EXPECT_EQ(0, this->Count("UnitValuations"));
  EXPECT_EQ(1, this->Count("KestroFiles"));
  this->FDB.DeleteAllKestroFilesInDB();
  EXPECT_EQ(0, this->Count("KestroFiles"));
}

TYPED_TEST(ValuationDatabase, AdvancedDeleteSparesLockedRows) {
  auto file = TwoPropertyFile();
  this->FDB.StoreFileInDatabase(*file, Details());
  TVariant id = this->FDB.KestroConnection().QueryValue(
      "SELECT PropertyValuationID FROM PropertyValuations WHERE PropertyRef = 'REF-B'");
  // REF-B is locked, so what must remain is its own row and its 3 units, while REF-A goes with its
  // 4.
  this->FDB.SetRecordLocked(id.AsString(), true);
  this->FDB.AdvancedDelete("Q4", true);
  EXPECT_EQ(1, this->Count("PropertyValuations"));
  EXPECT_EQ(3, this->Count("UnitValuations"));
}

TYPED_TEST(ValuationDatabase, ValuationGroupsEditedInTheDatasetReachTheDatabase) {
  this->FDB.OpenAllDataSets();
  // A reference, not a copy: the edits below must reach the dataset that SaveValuationGroupsCDS
  // writes out.
  TClientDataSet& groups = this->FDB.cdValuationGroups;
  groups.Append();
  groups.FieldByName("ValuationGroupName").SetAsString("Prime Offices");
  groups.Post();
  groups.Append();
  groups.FieldByName("ValuationGroupName").SetAsString(kInjection);
  groups.Post();
  this->FDB.SaveValuationGroupsCDS();
  EXPECT_EQ(2, this->Count("ValuationGroups"));
  ASSERT_TRUE(groups.Locate("ValuationGroupName", TVariant("Prime Offices")));
  // The deletion is made in the dataset and reaches the table only with the next save.
  groups.Delete();
  this->FDB.SaveValuationGroupsCDS();
  // With one row left, the single value read must be the hostile name, stored letter for letter.
  EXPECT_EQ(
      kInjection,
      this->FDB.KestroConnection().QueryValue("SELECT ValuationGroupName FROM ValuationGroups").AsString());
}

// ---- the revisions store

TYPED_TEST(ValuationDatabase, ATextTheColumnCannotHoldIsRefusedAlikeOnEveryBackEndAndNothingIsWritten) {
  // Each case spoils one field of a good file and names the kind of error and the full message the
  // user must see.
  struct TCase {
    const char* Name;
    std::function<void(TORUPortfolioManager&)> Change;
    TDBErrorKind Kind;
    std::string Message;
  };
  // The length is given because a string built from the literal alone would end at the NUL, after
  // "A".
  const std::string nul("A\0B", 3);
  const TCase cases[] = {
      {"10 kB reference",
       [](TORUPortfolioManager& m) { m.GetEstate(1)->PropertyReference = std::string(10000, 'R'); },
       TDBErrorKind::dekTextTooLong,
       "The property reference is longer than 50 characters. Shorten it and save again."},
      {"NUL in a tenant", [&](TORUPortfolioManager& m) { m.GetEstate(1)->GetTenancy(0)->TenantName = nul; },
       TDBErrorKind::dekBadText,
       "The tenant name contains a NUL character, which the database cannot store. Remove it and save "
       "again."},
      {"bytes that are not UTF-8", [](TORUPortfolioManager& m) { m.GetEstate(0)->EstateName = "Caf\xE9"; },
       TDBErrorKind::dekBadText,
       "The property name holds bytes that are not valid text, which the database cannot store. Retype it "
       "and "
       "save again."}};
  // A new file for each case, so that the damage of one does not carry into the next. In the first
  // two cases the second property is at fault, so the good first one must not be written either.
  for (const TCase& c : cases) {
    auto file = TwoPropertyFile();
    c.Change(*file);
    try {
      this->FDB.StoreFileInDatabase(*file, Details());
      ADD_FAILURE() << c.Name << ": stored";
    } catch (const EDBError& e) {
      EXPECT_EQ(c.Kind, e.Kind()) << c.Name;
      EXPECT_EQ(c.Message, e.Message()) << c.Name;
    }
    EXPECT_EQ(0, this->Count("KestroFiles")) << c.Name;
    EXPECT_EQ(0, this->Count("PropertyValuations")) << c.Name;
  }
  // Counted in bytes, as the narrowest driver reads them: 25 accented letters fit whole, 26 do not.
  std::string accented;
  // Each letter takes two bytes, so 26 of them make 52, over the limit of 50.
  for (int i = 0; i < 26; ++i) accented += "\xC3\xA9";
  auto file = TwoPropertyFile();
  file->GetEstate(0)->PropertyReference = accented;
  EXPECT_THROW(this->FDB.StoreFileInDatabase(*file, Details()), EDBError);
  // Cutting to 50 bytes leaves 25 whole letters, because the cut falls between two of them.
  accented.resize(50);
  file->GetEstate(0)->PropertyReference = accented;
  this->FDB.StoreFileInDatabase(*file, Details());
  EXPECT_EQ(accented,
            this->FDB.KestroConnection()
                .QueryValue("SELECT PropertyRef FROM PropertyValuations WHERE PropertyRef <> 'REF-B'")
                .AsString());
}

TYPED_TEST(ValuationDatabase, AStoredFileLoadsAsTheSavedFileDoesWithoutAWarning) {
  auto file = TwoPropertyFile();
  this->FDB.StoreFileInDatabase(*file, Details());
  // There are two rows and no order is asked for, but both belong to the same file, so either id
  // loads both properties.
  const std::string id = this->FDB.KestroConnection()
                             .QueryValue("SELECT PropertyValuationID FROM PropertyValuations")
                             .AsString();
  std::unique_ptr<TORUPortfolioManager> loaded =
      this->FDB.LoadOKFFileFromPropertyValuationID(id, this->FTemp);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(2, loaded->GetPortfolio(0)->NumberOfProperties());
  // The text after << is evaluated only when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(this->FUI.Scripted()->Dialogs().empty()) << this->FUI.Scripted()->Dialogs().front().text;
}

TYPED_TEST(ValuationDatabase, RowIdsDifferEvenWithTheClockAndTheProgramsGeneratorFixed) {
  auto file = TwoPropertyFile();
  std::vector<std::string> ids;
  for (int i = 0; i < 2; ++i) {
    // Made anew in each round, so both saves start from the same seed as well as the same fixed
    // time. Ids drawn from those two alone would be equal.
    RandomSeedGuard seed(42);  // a second program started in the same instant
    ids.push_back(this->FDB.SaveFileToDatabase(*file, Details()));
  }
  EXPECT_NE(ids[0], ids[1]);
  EXPECT_EQ(2, this->Count("KestroFiles"));
  for (const std::string& id : ids) {
    ASSERT_EQ(15u, id.size());
    // With 15 characters in all, a first non-digit at position 11 means 11 digits and 4 other
    // characters.
    EXPECT_EQ(11u, id.find_first_not_of("0123456789")) << "11 digits, then 4 capitals: " << id;
  }
}

TYPED_TEST(ValuationDatabase, ATryThatMeetsATakenKeyIsRunAgain) {
  TDBConnection& db = this->FDB.KestroConnection();
  db.Exec("INSERT INTO ValuationGroups (ValuationGroupName) VALUES ('Taken')");
  // Kept outside the transaction, so the count survives when a failed try is undone.
  int tries = 0;
  // The work may run more than once, so it must be fit to repeat. Here the first try clashes on
  // "Taken" and the second stores "Free".
  db.RunInTransaction([&] {
    ++tries;
    db.Exec("INSERT INTO ValuationGroups (ValuationGroupName) VALUES (:p)",
            {TVariant(tries == 1 ? "Taken" : "Free")});
  });
  EXPECT_EQ(2, tries);
  // The row put in beforehand and "Free"; the failed try left nothing.
  EXPECT_EQ(2, this->Count("ValuationGroups"));
  // A clash on every try: a message saying so, with the server's words kept for the log.
  try {
    db.RunInTransaction(
        [&] { db.Exec("INSERT INTO ValuationGroups (ValuationGroupName) VALUES ('Taken')"); });
    ADD_FAILURE() << "a taken key was stored";
  } catch (const EDBError& e) {
    EXPECT_EQ(TDBErrorKind::dekKeyClash, e.Kind());
    // The message must name the number of tries, taken from the constant so that the test follows
    // a change to it.
    EXPECT_NE(std::string::npos, e.Message().find(std::to_string(TDBConnection::kSaveTries) + " times"))
        << e.Message();
    EXPECT_FALSE(e.ServerText().empty());
  }
}

TYPED_TEST(ValuationDatabase, TheBrowsersDatasetsShowMoneyToThePennyNotesAsTextAndNoKeys) {
  auto file = TwoPropertyFile();
  file->GetEstate(0)->GetTenancy(0)->SetNotes("\"Break option\",\"not served\"");  // comma text: two lines
  this->FDB.StoreFileInDatabase(*file, Details());
  // No WHERE, so all property rows get these amounts. The datasets are filled only afterwards, or
  // they would show the old ones.
  this->FDB.KestroConnection().Exec("UPDATE PropertyValuations SET ERV = 10000.001, Rent = -2500.5");
  this->FDB.RetrieveAllRecords();
  this->FDB.cdPropertyValuations.Locate("PropertyRef", TVariant("REF-A"));
  // Loads the units of the property found above, which the checks on the unit dataset need.
  this->FDB.GetUnitValuationsForID(
      this->FDB.cdPropertyValuations.FieldByName("PropertyValuationID").AsString());
  EXPECT_EQ("10,000.00", this->FDB.cdPropertyValuations.FieldByName("ERV").DisplayText());
  // A negative amount is shown in brackets, with a thousands separator and two decimals.
  EXPECT_EQ("(2,500.50)", this->FDB.cdPropertyValuations.FieldByName("Rent").DisplayText());
  EXPECT_DOUBLE_EQ(10000.001, this->FDB.cdPropertyValuations.FieldByName("ERV").AsFloat())
      << "stored as it is";
  TClientDataSet& units = this->FDB.cdUnitValuations;
  ASSERT_TRUE(units.Locate("UnitRef", TVariant("U1")));
  // The two lines of the note are joined by a space, so they fit in one grid cell.
  EXPECT_EQ("Break option not served", units.FieldByName("Notes").DisplayText());
  // Not every dataset has every key, so FindField may give null; only the fields present are
  // checked.
  for (TClientDataSet* ds : {&this->FDB.cdPropertyValuations, &units, &this->FDB.cdKestroFiles})
    for (const char* key : {"PropertyValuationID", "UnitValuationID", "FileID", "KestroFile"})
      if (TField* f = ds->FindField(key)) {
        EXPECT_FALSE(f->Visible()) << key;
      }
}

// Takes the temporary folder, fixed clock and dialog guard from the base fixture and adds a store
// with its own connection.
template <typename TBackend>
class RevisionStore : public ValuationDatabase<TBackend> {
 protected:
  // Replaces the base SetUp without calling it, so FDB stays unconnected here and tests must go
  // through FStore.
  void SetUp() override { this->FStore.Connect(FreshDatabase(TBackend::Backend, this->FFolder.Str())); }
  long long CountRevisions(const std::string& AWhere = "") {
    return this->FStore.DBConnection().QueryValue("SELECT COUNT(*) FROM ORU_Revisions" + AWhere).AsInt64();
  }
  TDBLinkDM FStore;
};
TYPED_TEST_SUITE(RevisionStore, Backends, BackendNames);

TYPED_TEST(RevisionStore, OnlyTheLatestRevisionMarkedCurrentStaysCurrentAndGivesItsFigures) {
  auto file = TwoPropertyFile();
  std::string code = this->FStore.AddAValuation("Mega Towers 25/03/2025");
  TRevisionFigures figures{"Traditional", 1250000, 1170000, 90000, 95000, 1200, EncodeDate(2025, 3, 25)};
  // AddARevision hands this callback the new revision and the valuation's name before storing.
  // Returning true keeps the revision and returning false cancels it.
  auto markCurrent = [](TDBRevision& r, const std::string& name) {
    EXPECT_EQ("Mega Towers 25/03/2025", name);
    r.IsCurrentVersion = true;
    return true;
  };
  // No code is passed: the revision goes to the valuation just added, as the name check in the
  // callback confirms.
  ASSERT_TRUE(this->FStore.AddARevision(*file, figures, markCurrent));
  // Changed between the two saves, so the figure read at the end shows which revision it came
  // from.
  figures.LastNetValue = 1180000;
  ASSERT_TRUE(this->FStore.AddARevision(*file, figures, markCurrent));
  TDBResult revisions = this->FStore.GetRevisionsForValuation(code);
  ASSERT_EQ(2u, revisions.Rows.size());
  EXPECT_EQ("v1", revisions.Rows[0][2].AsString());
  EXPECT_EQ("v2", revisions.Rows[1][2].AsString());
  EXPECT_EQ("Draft", revisions.Rows[1][5].AsString());
  // One row is current, and the next check shows that it is v2, so the second save must have taken
  // the mark from v1.
  EXPECT_EQ(1, this->CountRevisions(" WHERE IsCurrentVersion = 'T'"));
  EXPECT_EQ("T", revisions.Rows[1][8].AsString());
  EXPECT_DOUBLE_EQ(
      1180000,
      this->FStore.DBConnection()
          .QueryValue("SELECT LastNetValue FROM ORU_Valuations WHERE ValuationCode = :p", {TVariant(code)})
          .AsFloat());
}

TYPED_TEST(RevisionStore, ARevisionNotCurrentOrCancelledStampsTheValuationButNotItsFigures) {
  auto file = TwoPropertyFile();
  std::string code = this->FStore.AddAValuation("Supa Park");
  TRevisionFigures figures{"DCF", 10, 9, 1, 1, 1, EncodeDate(2025, 3, 25)};
  // The callback returns false, so the call gives false and writes no revision row.
  EXPECT_FALSE(
      this->FStore.AddARevision(*file, figures, [](TDBRevision&, const std::string&) { return false; }));
  EXPECT_EQ(0, this->CountRevisions());
  // This callback keeps the revision but leaves IsCurrentVersion alone, so it is stored as not
  // current.
  EXPECT_TRUE(
      this->FStore.AddARevision(*file, figures, [](TDBRevision&, const std::string&) { return true; }));
  EXPECT_EQ(1, this->CountRevisions(" WHERE IsCurrentVersion = 'F'"));
  TDBResult v = this->FStore.DBConnection().Query(
      "SELECT LastNetValue, LastAmendedBy FROM ORU_Valuations WHERE ValuationCode = :p", {TVariant(code)});
  // The net value stays 0 because only a revision marked current passes its figures to the
  // valuation.
  EXPECT_DOUBLE_EQ(0, v.Rows[0][0].AsFloat());
  EXPECT_FALSE(v.Rows[0][1].AsString().empty());
}

TYPED_TEST(RevisionStore, APasswordGuardsTheRevisionAndIsNeverStoredInClear) {
  auto file = TwoPropertyFile();
  std::string code = this->FStore.AddAValuation("Hyper Centre");
  this->FStore.AddARevision(*file, {}, [](TDBRevision&, const std::string&) { return true; });
  // The first column holds the revision's own code, which the loads below need beside the
  // valuation code.
  std::string rev = this->FStore.GetRevisionsForValuation(code).Rows[0][0].AsString();
  // Open to all: no prompt.
  EXPECT_TRUE(this->FStore.GetAsPortfolioManager(code, rev, nullptr));
  this->FStore.SetValuationPassword(code, "Secret1");
  std::string stored =
      this->FStore.DBConnection().QueryValue("SELECT Password FROM ORU_Valuations").AsString();
  EXPECT_EQ(std::string::npos, stored.find("Secret1"));
  // Stands in for the password prompt: it fills in the text and returns true, as when a user
  // confirms the entry.
  auto typed = [](const char* text) {
    return [text](std::string& p) {
      p = text;
      return true;
    };
  };
  EXPECT_FALSE(this->FStore.GetAsPortfolioManager(code, rev, typed("wrong")));
  // Without a prompt nobody can answer, so a valuation with a password is refused, though the same
  // call worked before one was set.
  EXPECT_FALSE(this->FStore.GetAsPortfolioManager(code, rev, nullptr));
  std::unique_ptr<TORUPortfolioManager> loaded =
      this->FStore.GetAsPortfolioManager(code, rev, typed("Secret1"));
  ASSERT_TRUE(loaded);
  EXPECT_EQ(2, loaded->GetPortfolio(0)->NumberOfProperties());
  // A wrong password gives null, but an unknown revision with the right password throws, so
  // callers must handle both.
  EXPECT_THROW(this->FStore.GetAsPortfolioManager(code, "NO SUCH", typed("Secret1")), Exception);

  // Loading into the program goes through the same test and hands over the written file.
  kestro_test::TempFolder temp{"kestro_revision"};
  std::vector<std::string> opened;
  // Records each path it is given, which shows both whether a file was handed over and which one.
  auto open = [&](const std::string& path) {
    opened.push_back(path);
    return true;
  };
  // The password is tested before anything is opened, so after a refusal the list of paths is
  // still empty.
  EXPECT_FALSE(this->FStore.LoadARevision(code, rev, temp.Str(), typed("wrong"), open));
  EXPECT_TRUE(opened.empty());
  // Cleared first, so that the check below proves the load itself sets the current valuation code.
  this->FStore.SetCurrentValuationCode("");
  ASSERT_TRUE(this->FStore.LoadARevision(code, rev, temp.Str(), typed("Secret1"), open));
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], temp.Str() + "/temploadfromdb.okf");
  EXPECT_EQ(this->FStore.CurrentValuationCode(), code);
  TStringList lines;
  // The file must still be there after LoadARevision returns. It is parsed afresh to show that it
  // holds the whole portfolio of two properties.
  lines.LoadFromFile(opened[0]);
  std::unique_ptr<TORUSaveableObject> root(TORUObjectLoader::LoadObject(lines));
  auto* written = dynamic_cast<TORUPortfolioManager*>(root.get());
  ASSERT_NE(written, nullptr);
  EXPECT_EQ(2, written->GetPortfolio(0)->NumberOfProperties());
}

}  // namespace
