/*
 * Keeps valuation files and their property and unit summaries in the database, shows them through
 * client datasets, and loads a stored file back into a model. Saves write directly through the
 * connection inside a transaction and then call RefreshOpenDataSets, while edits made in the
 * datasets reach the tables through SaveCDS. The unit dataset follows the current property row,
 * with FCurrentPropValID remembering whose units are loaded. Closing without saving drops pending
 * edits, so operations that must keep them save first. A search changes the SQL of closed datasets
 * and then opens them again.
 */
#include "data/database/dmKestroDB.h"

#include <filesystem>

#include "common/ORULib.h"
#include "data/database/DBRowID.h"
#include "data/database/ValuationSummaryRows.h"
#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUPortfolio.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "model/holdings/ORUTenancy.h"
#include "model/settings/ORUFolders.h"
#include "model/tree/ORUObjectLoader.h"
#include "model/tree/ORUObjectSaver.h"
#include "platform/Clock.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"

namespace fs = std::filesystem;

namespace {

// Joins unit rows with the names and earlier valuations of their property. It ends in a blank so
// that WHERE or ORDER BY can be appended directly. The inner join leaves out units that have no
// property row.
const char* kUnitJoin =
    "SELECT PropertyValuations.PropertyName, PropertyValuations.ReportGroupID, "
    "PropertyValuations.PropertyRef, "
    "PropertyValuations.PreviousValuation, PropertyValuations.PreviousValuationDate, "
    "PropertyValuations.PreviousValuation1_Gross, PropertyValuations.PreviousValuation2_Date, "
    "PropertyValuations.PreviousValuation2_Net, PropertyValuations.PreviousValuation2_Gross, "
    "PropertyValuations.PreviousValuation3_Date, PropertyValuations.PreviousValuation3_Net, "
    "PropertyValuations.PreviousValuation3_Gross, UnitValuations.* FROM UnitValuations "
    "INNER JOIN PropertyValuations ON PropertyValuations.PropertyValuationID = "
    "UnitValuations.PropertyValuationID ";

// Used before a post, so that an amount left blank in a grid is stored as 0, just as InsertRow
// does for rows built from the model.
void SetFloatFieldsToZeroIfNull(TDataSet& ADataSet) {
  for (const auto& f : ADataSet.Fields())
    if (f->DataType() == TFieldType::ftFloat && f->IsNull()) f->SetValue(TVariant(0.0));
}

// Display labels of the summary columns, and the money and percent columns.
const std::pair<const char*, const char*> kLabels[] = {
    {"PropertyRef", "Property Ref"},
    {"PropertyName", "Property Name"},
    {"GrossValue", "Gross Value"},
    {"NetValue", "Net Value"},
    {"AssumedPurchaseCostsPercent", "Purchase Costs"},
    {"InitialYield", "Initial Yield"},
    {"ReversionaryYield", "Rev Yield"},
    {"EquivalentYield", "Equiv Yield"},
    {"TotalOfTenancyValuations", "Total Of Tenancy Valuations"},
    {"AnalysisGroup1", "Analysis Group 1"},
    {"AnalysisGroup2", "Analysis Group 2"},
    {"AnalysisGroup3", "Analysis Group 3"},
    {"AnalysisGroup4", "Analysis Group 4"},
    {"ReportGroupID", "Report Group"},
    {"SortIndex", "Sort Index"},
    {"TotalOfPropertyLevelCosts", "Property Level Costs"},
    {"TotalOfUnitLevelCosts", "Unit Level Costs"},
    {"DiscountedTotalOfPropCosts", "Disc Total Property Costs"},
    {"DiscountedTotalOfUnitCosts", "Disc Total Unit Costs"},
    {"PreviousValuation", "Previous Valuation"},
    {"PreviousValuationDate", "Previous Valuation Date"},
    {"UnitName", "Unit Name"},
    {"TenantName", "Tenant"},
    {"IsHeadLease", "Is Head Lease"},
    {"AssociatedCostCount", "Costs"},
    {"AssociatedCostValue", "Cost Value"},
    {"ValuationGroup", "Valuation Group"},
    {"UseType", "Use Type"},
    {"EntityType", "Entity Type"},
    {"UnitRef", "Unit Ref"},
    {"TenantRef", "Tenant Ref"},
    {"ValuationMethod", "Valuation Method"},
    {"Yield1", "Yield 1"},
    {"Yield2", "Yield 2"},
    {"Yield3", "Yield 3"},
    {"DiscountedCostValue", "Discounted Cost Value"},
    {"LeaseStart", "Lease Start"},
    {"LeaseEnd", "Lease End"},
    {"NextReview", "Next Review"},
    {"NextBreak", "Next Break"},
    {"GroupName", "Group Name"},
    {"AnalysisCategory", "Group Name"},
    {"SortOrder", "Sort Order"},
    {"GroupIndex", "Group Index"},
    {"ValuationGroupName", "Valuation Group Name"}};
const char* kPercentFormat = "###0.000%;(###0.000%)";

// A float column not named here is formatted as money, so a new rate column must be added to this
// list.
bool IsPercentColumn(const std::string& AName) {
  for (const char* n : {"AssumedPurchaseCostsPercent", "InitialYield", "ReversionaryYield", "EquivalentYield",
                        "Yield1", "Yield2", "Yield3"})
    if (SameText(AName, n)) return true;
  return false;
}

// The keys and the file body are the program's own, never a column of a grid.
bool IsInternalColumn(const std::string& AName) {
  for (const char* n : {"PropertyValuationID", "UnitValuationID", "FileID", "KestroFile"})
    if (SameText(AName, n)) return true;
  return false;
}

// Works on the fields of an open dataset, which is why the constructor hooks it to AfterOpen. A
// field without an entry in kLabels keeps the label it has.
void ApplyDisplayFormats(TDataSet& ADataSet) {
  for (const auto& f : ADataSet.Fields()) {
    for (const auto& [name, label] : kLabels)
      if (SameText(f->FieldName(), name)) f->SetDisplayLabel(label);
    if (f->DataType() == TFieldType::ftFloat)
      f->SetDisplayFormat(IsPercentColumn(f->FieldName()) ? kPercentFormat : kDBMoneyFormat);
    if (IsInternalColumn(f->FieldName())) f->SetVisible(false);
    // A memo shows its text on one line, not a placeholder.
    if (f->DataType() == TFieldType::ftMemo)
      f->OnGetText = [](TField& AField, std::string& AText, bool ADisplayText) {
        const std::string text = AField.AsString();
        // An editor gets the text unchanged; if it got the flattened one, the line breaks would be
        // lost with the next edit.
        if (!ADisplayText) {
          AText = text;
          return;
        }
        AText.clear();
        for (size_t i = 0; i < text.size(); ++i) {
          const bool lineEnd = text[i] == '\r' || text[i] == '\n';
          // Takes CR LF as one line end, so "a", CR, LF, "b" shows as "a b" with one blank, not
          // two. lineEnd was settled before the step, so the blank is still written.
          if (lineEnd && text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
          AText += lineEnd ? ' ' : text[i];
        }
        // Removes the blanks left by line breaks at the end of the text.
        AText = TrimRight(AText);
      };
  }
}

// The lists' length before a save; each try of the save starts from it, so
// a try run again does not add its lines twice.
class TListsRewind {
 public:
  // A null list is allowed: it counts as 0 and Rewind passes over it.
  TListsRewind(TStringList* AFirst, TStringList* ASecond) : FLists{AFirst, ASecond} {
    for (size_t i = 0; i < 2; ++i) FCounts[i] = FLists[i] ? FLists[i]->Count() : 0;
  }
  // Deletes from the end until the starting length is back: a list of 5 lines that grew to 9 loses
  // the last 4. Lines the caller had put in before stay.
  void Rewind() {
    for (size_t i = 0; i < 2; ++i)
      while (FLists[i] && FLists[i]->Count() > FCounts[i]) FLists[i]->Delete(FLists[i]->Count() - 1);
  }

 private:
  TStringList* FLists[2];
  int FCounts[2] = {0, 0};
};

// Filters are built as text without parameters, so the value goes in as a quoted literal with its
// apostrophes doubled: King's becomes '%King''s%'.
std::string QuotedLike(const std::string& AText) { return QuotedStr("%" + AText + "%"); }

// Column names of a text condition on any back end: case-insensitive.
std::string LikeNoCase(const std::string& AColumn) { return "LOWER(" + AColumn + ") LIKE LOWER(:p)"; }

}  // namespace

// Ties the datasets to their queries and sets their event handlers. Nothing is opened and no
// connection is made here.
TdmdKestroDB::TdmdKestroDB() {
  FquKestroFiles = std::make_shared<TDBQuery>(FConnection, "KestroFiles");
  FquPropertyValuations = std::make_shared<TDBQuery>(FConnection, "PropertyValuations");
  FquCustom = std::make_shared<TDBQuery>(FConnection, "");
  auto bindQuery = [this](TClientDataSet& ds, std::shared_ptr<TDBQuery> q) {
    // FProviders owns the provider and the dataset gets a plain pointer to it, which the
    // destructor has to clear.
    auto& p = FProviders.emplace_back(std::make_unique<TDataSetProvider>(q));
    // Updates find their row by key alone, so a change made by someone else in the meantime is not
    // noticed and the last writer wins.
    p->SetUpdateMode(TUpdateMode::upWhereKeyOnly);
    // Turns an update error into an exception. SaveCDS sets no limit on errors, so without this a
    // failed row would not stop the caller.
    p->OnUpdateError = [](const TUpdateRow&, const std::string& AMessage) { throw Exception(AMessage); };
    ds.SetProvider(p.get());
  };
  FquKestroFiles->SQL = "SELECT * FROM KestroFiles";
  FquPropertyValuations->SQL = "SELECT * FROM PropertyValuations";
  bindQuery(cdKestroFiles, FquKestroFiles);
  bindQuery(cdPropertyValuations, FquPropertyValuations);
  bindQuery(cdCustom, FquCustom);
  // For datasets whose SQL stays as set here. The three queries kept as members get other SQL
  // later, from searches and SetCustomSQL.
  auto simple = [&](TClientDataSet& ds, const char* table, std::string sql) {
    auto q = std::make_shared<TDBQuery>(FConnection, table);
    q->SQL = std::move(sql);
    bindQuery(ds, q);
  };
  simple(cdUnitValuations, "UnitValuations",
         std::string(kUnitJoin) +
             "WHERE UnitValuations.PropertyValuationID = :p ORDER BY UnitValuations.SortIndex");
  simple(cdAllUnitValuations, "UnitValuations", std::string(kUnitJoin) + "ORDER BY UnitValuations.SortIndex");
  simple(cdReportGroups, "ReportGroups", "SELECT * FROM ReportGroups");
  simple(cdAnalysisGroups, "AnalysisGroups", "SELECT * FROM AnalysisGroups");
  simple(cdValuationGroups, "ValuationGroups", "SELECT * FROM ValuationGroups");
  // GetUnitValuationsForID finds the parameter by this name, although the statement itself shows
  // just the placeholder :p.
  cdUnitValuations.Params().Add("PropertyValuationID", TVariant(""), TFieldType::ftString);

  for (TClientDataSet* ds : {&cdKestroFiles, &cdPropertyValuations})
    ds->SetFilterOptions(TFilterOptions{TFilterOption::foCaseInsensitive});
  cdKestroFiles.OnNewRecord = [](TDataSet& ds) {
    ds.FieldByName("FileID").SetAsString(MakeRowID());
    ds.FieldByName("WhenAdded").SetValue(TVariant::FromDateTime(Now()));
    ds.FieldByName("UserName").SetAsString(GetWindowsUserName());
  };
  // A posted change to the file list is saved at once, whereas property rows wait for SaveData.
  cdKestroFiles.AfterPost = [this](TDataSet&) { SaveCDS(cdKestroFiles); };
  cdPropertyValuations.OnNewRecord = [this](TDataSet& ds) {
    std::string id = MakeRowID();
    ds.FieldByName("PropertyValuationID").SetAsString(id);
    // Switches the unit detail to the new property at once; this also saves pending edits to the
    // units shown before.
    GetUnitValuationsForID(id);
  };
  cdPropertyValuations.BeforePost = [](TDataSet& ds) {
    ds.FieldByName("LastUpdated").SetValue(TVariant::FromDateTime(Now()));
    ds.FieldByName("LastUpdatedBy").SetAsString(GetWindowsUserName());
    SetFloatFieldsToZeroIfNull(ds);
  };
  // The unit detail follows the current property row.
  cdPropertyValuations.AfterScroll = [this](TDataSet& ds) {
    // Acts on a settled row only; during an insert OnNewRecord has already switched the units.
    if (ds.State() != TDataSetState::dsBrowse || ds.IsEmpty()) return;
    std::string id = ds.FieldByName("PropertyValuationID").AsString();
    // The comparison keeps a scroll that ends on the same property from closing and reloading its
    // units.
    if (!id.empty() && id != FCurrentPropValID) GetUnitValuationsForID(id);
  };
  cdUnitValuations.OnNewRecord = [this](TDataSet& ds) {
    ds.FieldByName("UnitValuationID").SetAsString(MakeRowID());
    // A new unit belongs to the property row the cursor stands on; with no such row the key is
    // left alone.
    if (cdPropertyValuations.Active() && !cdPropertyValuations.IsEmpty())
      ds.FieldByName("PropertyValuationID")
          .SetValue(cdPropertyValuations.FieldByName("PropertyValuationID").Value());
  };
  cdUnitValuations.BeforePost = [](TDataSet& ds) { SetFloatFieldsToZeroIfNull(ds); };
  cdAnalysisGroups.OnNewRecord = [](TDataSet& ds) { ds.FieldByName("AnalysisID").SetAsString(MakeRowID()); };
  cdAnalysisGroups.AfterPost = [this](TDataSet&) { SaveCDS(cdAnalysisGroups); };
  for (TClientDataSet* ds : {&cdKestroFiles, &cdPropertyValuations, &cdUnitValuations, &cdAllUnitValuations,
                             &cdReportGroups, &cdValuationGroups})
    ds->AfterOpen = [](TDataSet& d) { ApplyDisplayFormats(d); };
  // The four group datasets are clones of this one, each filtered to one GroupIndex. They are
  // closed and cloned anew after each opening so that they follow the freshly read data.
  cdAnalysisGroups.AfterOpen = [this](TDataSet& d) {
    ApplyDisplayFormats(d);
    for (int i = 1; i <= 4; ++i) {
      TClientDataSet& g = AGroup(i);
      g.Close();
      g.CloneCursor(cdAnalysisGroups, true);
      g.SetFilter("GroupIndex=" + std::to_string(i));
      g.SetFiltered(true);
    }
  };
}

TdmdKestroDB::~TdmdKestroDB() {
  // The clones go first, since they share the data of cdAnalysisGroups.
  for (TClientDataSet* ds : {&cdAGroup1, &cdAGroup2, &cdAGroup3, &cdAGroup4}) ds->Close();
  for (TClientDataSet* ds : {&cdKestroFiles, &cdPropertyValuations, &cdUnitValuations, &cdAllUnitValuations,
                             &cdReportGroups, &cdAnalysisGroups, &cdValuationGroups, &cdCustom}) {
    // Otherwise a scroll during closing could run the handler and load units while the object is
    // being taken down.
    ds->AfterScroll = nullptr;
    ds->Close();
    // The datasets must not keep pointers to providers that are destroyed together with this
    // object.
    ds->SetProvider(nullptr);
  }
}

// An index outside 1 to 3 gives the fourth dataset, so 0 or 7 raises no error.
TClientDataSet& TdmdKestroDB::AGroup(int AIndex) {
  switch (AIndex) {
    case 1:
      return cdAGroup1;
    case 2:
      return cdAGroup2;
    case 3:
      return cdAGroup3;
    default:
      return cdAGroup4;
  }
}

// SettingsDirectory is joined as it stands and must end with its path separator.
std::string TdmdKestroDB::DBUDLPathName() const {
  return DBLinkPathFromIni(SettingsDirectory + "DB.ini", SettingsDirectory + "ORUKestroDatabase.udl");
}

// Connects on first need, so the operations that begin with this call can be used without a
// separate connect. A failure goes to the caller.
void TdmdKestroDB::PrepareDatabase() {
  if (FConnection.Connected()) return;
  Connect(ReadDBLinkFile(DBUDLPathName()));
}

void TdmdKestroDB::Connect(const TDBLink& ALink) {
  // Pending edits are dropped here, so a caller that wants to keep them must save before it
  // changes the connection.
  CloseAllDataSets(false);
  FConnection.Open(ALink);
  FConnection.EnsureTables(KestroDBTables());
}

void TdmdKestroDB::ExecuteSQL(const std::string& ASQL) { FConnection.Exec(ASQL); }

// Leaves cdCustom closed, since new SQL takes effect at the next opening; the caller opens it.
void TdmdKestroDB::SetCustomSQL(const std::string& ASQL) {
  cdCustom.Close();
  FquCustom->SQL = ASQL;
}

// Datasets already open are left as they are, so they must be closed first if changed SQL or newly
// stored rows are to show.
void TdmdKestroDB::OpenAllDataSets() {
  PrepareDatabase();
  for (TClientDataSet* ds :
       {&cdReportGroups, &cdAnalysisGroups, &cdPropertyValuations, &cdKestroFiles, &cdValuationGroups})
    if (!ds->Active()) ds->Open();
  // Loads the units for the row the cursor stands on, or resets the detail when there are no
  // property rows.
  if (!cdPropertyValuations.IsEmpty())
    GetUnitValuationsForID(cdPropertyValuations.FieldByName("PropertyValuationID").AsString());
  else
    GetUnitValuationsForID("");
}

void TdmdKestroDB::CloseAllDataSets(bool ASaveFirst) {
  if (ASaveFirst) SaveData();
  // The clones are closed ahead of cdAnalysisGroups, whose data they share.
  for (TClientDataSet* ds : {&cdAGroup1, &cdAGroup2, &cdAGroup3, &cdAGroup4, &cdReportGroups,
                             &cdAnalysisGroups, &cdPropertyValuations, &cdUnitValuations, &cdKestroFiles})
    ds->Close();
  // Forgotten so that the next scroll loads units again, even if it lands on the same property.
  FCurrentPropValID.clear();
}

// cdKestroFiles is not listed because its AfterPost saves each posted change.
void TdmdKestroDB::SaveData() {
  for (TClientDataSet* ds : {&cdUnitValuations, &cdPropertyValuations, &cdReportGroups, &cdAnalysisGroups})
    SaveCDS(*ds);
}

void TdmdKestroDB::SaveCDS(TClientDataSet& ADataSet) {
  if (!ADataSet.Active()) return;
  // Posts an edit still open in the row, so that ChangeCount includes it.
  ADataSet.CheckBrowseMode();
  if (ADataSet.ChangeCount() > 0) ADataSet.ApplyUpdates(-1);
}

// Makes APropValID the property whose units are shown. Pending unit edits are saved first, because
// closing the dataset would lose them.
void TdmdKestroDB::GetUnitValuationsForID(const std::string& APropValID) {
  SaveCDS(cdUnitValuations);
  FCurrentPropValID = APropValID;
  cdUnitValuations.Close();
  cdUnitValuations.Params().ParamByName("PropertyValuationID").Value = TVariant(APropValID);
  // Without a connection the id is still remembered, but the dataset stays closed.
  if (FConnection.Connected()) cdUnitValuations.Open();
}

// ---- storing

void TdmdKestroDB::InsertRow(const std::string& ATable,
                             const std::vector<std::pair<std::string, TVariant>>& ARow) {
  // The statement is built from the table's own columns, not from the row, and the values travel
  // as parameters. A name and its :p are added in the same step, which keeps both lists in the
  // order of the values.
  const TDBTable& table = DBTable(ATable);
  // Summary rows never hold a null amount: an unset one is 0.
  const bool zeroFloats = ATable == "PropertyValuations" || ATable == "UnitValuations";
  std::string names, marks;
  std::vector<TVariant> values;
  for (const TDBColumn& c : table.Columns) {
    TVariant v = RowValue(ARow, c.Name);
    CheckColumnText(c, v);
    // A null is left out of the statement, so the database decides what the column gets; the
    // exception is an amount in a summary table, written as 0.
    if (v.IsNull() && !(zeroFloats && c.Kind == TDBColumnKind::ckFloat)) continue;
    names += (names.empty() ? "" : ", ") + c.Name;
    marks += marks.empty() ? ":p" : ", :p";
    values.push_back(v.IsNull() ? TVariant(0.0) : v);
  }
  // The loop above looks up known columns, so a misspelt name would go unnoticed. This makes it an
  // exception before the row is inserted.
  for (const auto& [name, value] : ARow)
    if (!table.FindColumn(name)) throw Exception("Unknown column " + name + " of " + ATable);
  FConnection.Exec("INSERT INTO " + ATable + " (" + names + ") VALUES (" + marks + ")", values);
}

void TdmdKestroDB::InsertFileRow(TORUPortfolioManager& AManager, const TValuationDetailsForDB& ADetails,
                                 const std::string& AFileText) {
  TDBRow row;
  SetRowValue(row, "FileID", ADetails.FileID);
  SetRowValue(row, "WhenAdded", TVariant::FromDateTime(Now()));
  SetRowValue(row, "UserName", GetWindowsUserName());
  SetRowValue(row, "FileName", ADetails.FileName);
  SetRowValue(row, "Notes", ADetails.UserNotes);
  SetRowValue(row, "UserReference", ADetails.UserRef);
  // The reference is that of the first estate, although the counts, rent and ERV below cover the
  // whole first portfolio.
  TORUEstate* first = AManager.GetEstate(0);
  SetRowValue(row, "PropertyRef", first ? first->PropertyReference : std::string());
  if (TORUPortfolio* p = AManager.GetPortfolio(0)) {
    SetRowValue(row, "Properties", p->NumberOfProperties());
    SetRowValue(row, "Units", p->GetNumberOfTenancies());
    SetRowValue(row, "Costs", p->GetNumberOfAllCosts());
    SetRowValue(row, "Loans", p->GetNumberOfLoans());
    SetRowValue(row, "Rent", p->GetTotalCurrentContractedRent(true).ToDouble());
    SetRowValue(row, "ERV", p->GetTotalERV().ToDouble());
  }
  SetRowValue(row, "KestroFile", AFileText);
  InsertRow("KestroFiles", row);
}

// Compares in lower case but answers the spelling in the table. WriteSummaries passes this on to
// the summary builder, which takes an empty answer as unknown.
std::string TdmdKestroDB::KnownValuationGroup(const std::string& ADescription) {
  TVariant v = FConnection.QueryValue(
      "SELECT ValuationGroupName FROM ValuationGroups WHERE LOWER(ValuationGroupName) = LOWER(:p)",
      {TVariant(ADescription)});
  return v.AsString();
}

// Expects the caller to have opened a transaction and locked the key. Answers false if a matching
// row is locked, and true also when there was nothing to remove.
bool TdmdKestroDB::RemoveEntry(const std::string& APropertyRef, const std::string& AReportGroupID) {
  TDBResult r = FConnection.Query(
      "SELECT PropertyValuationID, Locked FROM PropertyValuations WHERE PropertyRef = :p AND ReportGroupID = "
      ":p",
      {TVariant(APropertyRef), TVariant(AReportGroupID)});
  // The rows are all tested before the first is deleted, so one locked row leaves the whole entry
  // in place.
  for (const auto& row : r.Rows)
    if (row[1].AsString() == "T") return false;
  for (const auto& row : r.Rows) {
    // Units go before the property row that they point to.
    FConnection.Exec("DELETE FROM UnitValuations WHERE PropertyValuationID = :p", {row[0]});
    FConnection.Exec("DELETE FROM PropertyValuations WHERE PropertyValuationID = :p", {row[0]});
  }
  return true;
}

void TdmdKestroDB::WriteSummaries(const TValuationDetailsForDB& ADetails, TORUPortfolioManager& AManager,
                                  TStringList* AAudit, TStringList* AErrors) {
  TORUPortfolio* portfolio = AManager.GetPortfolio(0);
  if (!portfolio) return;
  auto known = [this](const std::string& d) { return KnownValuationGroup(d); };
  // Writers of the same property and report group wait for each other;
  // every property of the file is locked before the first is written.
  std::vector<std::string> keys;
  // The separator keeps pairs apart that would otherwise run together: reference A1 with group 2,
  // and reference A with group 12.
  for (int i = 0; i < portfolio->NumberOfProperties(); ++i)
    if (TORUEstate* estate = portfolio->GetEstate(i))
      keys.push_back(estate->PropertyReference + "\x1f" + ADetails.ReportGroup);
  FConnection.LockKeysForTransaction(keys);
  for (int i = 0; i < portfolio->NumberOfProperties(); ++i) {
    TORUEstate* estate = portfolio->GetEstate(i);
    if (!estate) continue;
    // A locked property anywhere in the file stops the whole save: the exception leaves the
    // transaction, so properties written before it are undone too. The message depends on whether
    // the first property was the one refused.
    if (!RemoveEntry(estate->PropertyReference, ADetails.ReportGroup))
      throw ERecordLocked(i == 0 ? kLockedRecordMessage : kLockedOnSaveMessage);
    TPropertySummary s = BuildPropertySummary(*estate, ADetails, known, AAudit, AErrors);
    InsertRow("PropertyValuations", s.Property);
    for (const TDBRow& u : s.Units) InsertRow("UnitValuations", u);
  }
}

// ADetails is a copy, because each try puts a new file id into it. The id returned is that of the
// try that was committed.
std::string TdmdKestroDB::StoreFileInDatabase(TORUPortfolioManager& AManager, TValuationDetailsForDB ADetails,
                                              TStringList* AAuditTrail, TStringList* AErrorLog) {
  PrepareDatabase();
  // Pending grid edits must be stored now, since the refresh at the end closes the datasets
  // without saving.
  SaveData();
  TListsRewind lists{AAuditTrail, AErrorLog};
  const std::string fileText = TORUObjectSaver::FileText(&AManager);  // before the others have to wait
  FConnection.RunInTransaction([&] {
    lists.Rewind();
    // The summaries first: a text they cannot hold is named by its own column.
    ADetails.FileID = MakeRowID();
    // Copies FileID into the property and unit rows, so the id must be drawn before this and stay
    // the same for the file row.
    WriteSummaries(ADetails, AManager, AAuditTrail, AErrorLog);
    InsertFileRow(AManager, ADetails, fileText);
  });
  RefreshOpenDataSets();
  return ADetails.FileID;
}

// Stores the file row alone, without property or unit summaries.
std::string TdmdKestroDB::SaveFileToDatabase(TORUPortfolioManager& AManager,
                                             const TValuationDetailsForDB& ADetails) {
  PrepareDatabase();
  TValuationDetailsForDB details = ADetails;
  const std::string fileText = TORUObjectSaver::FileText(&AManager);
  FConnection.RunInTransaction([&] {
    details.FileID = MakeRowID();
    InsertFileRow(AManager, details, fileText);
  });
  RefreshOpenDataSets();
  return details.FileID;
}

// Writes summaries without a file row. They carry the FileID given by the caller, and loading from
// such a record works only if that id names a stored file.
void TdmdKestroDB::AddPropertyValuationRecord(const TValuationDetailsForDB& ADetails,
                                              TORUPortfolioManager& AManager, TStringList* AAuditTrail,
                                              TStringList* AErrorLog) {
  PrepareDatabase();
  SaveData();
  TListsRewind lists{AAuditTrail, AErrorLog};
  FConnection.RunInTransaction([&] {
    lists.Rewind();
    WriteSummaries(ADetails, AManager, AAuditTrail, AErrorLog);
  });
  RefreshOpenDataSets();
}

// Lets a caller ask ahead. The save tests again in RemoveEntry, after locking the key, because the
// answer may change in between.
bool TdmdKestroDB::IsRecordForPropAndReportGroupLocked(const std::string& APropertyRef,
                                                       const std::string& AReportGroup) {
  PrepareDatabase();
  TVariant v = FConnection.QueryValue(
      "SELECT COUNT(*) FROM PropertyValuations WHERE PropertyRef = :p AND ReportGroupID = :p AND Locked = "
      "'T'",
      {TVariant(APropertyRef), TVariant(AReportGroup)});
  return !v.IsNull() && v.AsInt64() > 0;
}

bool TdmdKestroDB::RemovePropertyValuationEntryForReportGroupID(const std::string& APropertyRef,
                                                                const std::string& AReportGroupID) {
  PrepareDatabase();
  SaveData();
  bool removed = false;
  FConnection.RunInTransaction([&] {
    // Must be formed exactly as in WriteSummaries, or a removal and a save of the same property
    // and group would not wait for each other.
    FConnection.LockKeysForTransaction({APropertyRef + "\x1f" + AReportGroupID});
    removed = RemoveEntry(APropertyRef, AReportGroupID);
  });
  RefreshOpenDataSets();
  return removed;
}

// Writes to the table directly, not through the dataset, so open datasets have to be read again to
// show it. RemoveEntry and AdvancedDelete go by this flag.
void TdmdKestroDB::SetRecordLocked(const std::string& APropertyValuationID, bool ALocked) {
  PrepareDatabase();
  FConnection.Exec(
      "UPDATE PropertyValuations SET Locked = :p, LastUpdated = :p, LastUpdatedBy = :p "
      "WHERE PropertyValuationID = :p",
      {TVariant(ALocked ? "T" : "F"), TVariant::FromDateTime(Now()), TVariant(GetWindowsUserName()),
       TVariant(APropertyValuationID)});
  RefreshOpenDataSets();
}

void TdmdKestroDB::RefreshOpenDataSets() {
  // With neither list open there is nothing to refresh, and going on would open the datasets
  // unasked.
  if (!cdPropertyValuations.Active() && !cdKestroFiles.Active()) return;
  // Kept aside because CloseAllDataSets clears the member.
  std::string current = FCurrentPropValID;
  CloseAllDataSets(false);
  OpenAllDataSets();
  // Returns to the property shown before. If its row is gone, the units loaded by OpenAllDataSets
  // stay.
  if (!current.empty() && cdPropertyValuations.Locate("PropertyValuationID", TVariant(current)))
    GetUnitValuationsForID(current);
}

// ---- loading

std::unique_ptr<TORUPortfolioManager> TdmdKestroDB::LoadFromFileRow(const std::string& AFileID,
                                                                    const std::string& APropValID,
                                                                    const std::string& ATempDir) {
  TDBResult file =
      FConnection.Query("SELECT KestroFile FROM KestroFiles WHERE FileID = :p", {TVariant(AFileID)});
  // Null tells the caller that no file is stored under this id; a file of the wrong kind raises
  // instead.
  if (file.Rows.empty()) return nullptr;
  TDBResult prop = FConnection.Query("SELECT * FROM PropertyValuations WHERE PropertyValuationID = :p",
                                     {TVariant(APropValID)});
  // ATempDir must end with its path separator. The name is fixed, so a later load overwrites the
  // file of an earlier one.
  std::string path = ATempDir + "FileToLoad.okf";
  TStringList lines;
  lines.SetText(file.Rows[0][0].AsString());
  lines.SaveToFile(path);
  std::unique_ptr<TORUSaveableObject> root(TORUObjectLoader::LoadObject(path));
  auto* manager = dynamic_cast<TORUPortfolioManager*>(root.get());
  if (!manager) throw Exception("Invalid class typecast");
  root.release();
  std::unique_ptr<TORUPortfolioManager> result(manager);
  TORUEstate* estate = result->GetEstate(0);
  // Group names, tags and use types may have been edited in the database since the save, so they
  // are laid over the first estate. Without a property row the model is returned as the file has
  // it.
  if (estate && !prop.Rows.empty()) {
    auto col = [&](const char* name) {
      return prop.Rows[0][static_cast<size_t>(prop.FieldIndex(name))].AsString();
    };
    estate->ReportGroup = col("ReportGroupID");
    estate->AnalysisGroup1 = col("AnalysisGroup1");
    estate->AnalysisGroup2 = col("AnalysisGroup2");
    estate->AnalysisGroup3 = col("AnalysisGroup3");
    estate->AnalysisGroup4 = col("AnalysisGroup4");
    estate->Tags = col("Tags");
    TDBResult units = FConnection.Query(
        "SELECT UnitRef, UseType FROM UnitValuations WHERE PropertyValuationID = :p ORDER BY SortIndex",
        {TVariant(APropValID)});
    std::vector<TORUObject*> stack{estate};
    while (!stack.empty()) {
      TORUObject* o = stack.back();
      stack.pop_back();
      // Passes over a ground rent and what stands below it, as the summary builder does; the
      // estate itself is always entered.
      if (o != estate && ORUIsGroundRent(o)) continue;
      if (auto* t = dynamic_cast<TORUTenancy*>(o)) {
        // The first unit row in sort order with the same UnitRef decides, and later ones are
        // ignored. A tenancy without a match keeps the use type from the file.
        for (const auto& u : units.Rows)
          if (u[0].AsString() == t->UnitRef) {
            t->TenantUsage = u[1].AsString();
            break;
          }
      }
      for (int i = o->NumberOfChildren() - 1; i >= 0; --i) stack.push_back(o->Child(i));
    }
  }
  return result;
}

// Uses the row under the cursor and answers null when the property list is closed or empty.
std::unique_ptr<TORUPortfolioManager> TdmdKestroDB::LoadOKFFileFromCurrentPropValRecord(
    const std::string& ATempDir) {
  if (!cdPropertyValuations.Active() || cdPropertyValuations.IsEmpty()) return nullptr;
  return LoadFromFileRow(cdPropertyValuations.FieldByName("FileID").AsString(),
                         cdPropertyValuations.FieldByName("PropertyValuationID").AsString(), ATempDir);
}

// Needs no open dataset, since it looks the file id up in the table.
std::unique_ptr<TORUPortfolioManager> TdmdKestroDB::LoadOKFFileFromPropertyValuationID(
    const std::string& APropertyValuationID, const std::string& ATempDir) {
  PrepareDatabase();
  TVariant fileID =
      FConnection.QueryValue("SELECT FileID FROM PropertyValuations WHERE PropertyValuationID = :p",
                             {TVariant(APropertyValuationID)});
  if (fileID.IsNull()) return nullptr;
  return LoadFromFileRow(fileID.AsString(), APropertyValuationID, ATempDir);
}

// ---- searching

void TdmdKestroDB::SetPropertyQueries(const std::string& AClause, const std::vector<TVariant>& AParams) {
  // With a clause, the file list shows files named by a matching property row. Without one there
  // is no subselect, so files stored without summaries are listed too.
  FquKestroFiles->SQL = AClause.empty() ? "SELECT * FROM KestroFiles"
                                        : "SELECT * FROM KestroFiles WHERE FileID IN (SELECT FileID FROM "
                                          "PropertyValuations " +
                                              AClause + ")";
  FquPropertyValuations->SQL = "SELECT * FROM PropertyValuations " + AClause;
  // Both statements contain the same clause, so both datasets take the same values in the order of
  // their placeholders.
  for (TClientDataSet* ds : {&cdKestroFiles, &cdPropertyValuations}) {
    ds->Params().Clear();
    for (size_t i = 0; i < AParams.size(); ++i)
      ds->Params().Add("p" + std::to_string(i), AParams[i], TFieldType::ftString);
  }
}

void TdmdKestroDB::SearchForRecords(const std::string& AValuationGroup, const std::string& AReportGroup,
                                    const std::string& APropertyRef) {
  // Closed so that the new SQL is used at the next opening, with pending edits saved first.
  CloseAllDataSets(true);
  std::vector<std::string> conditions;
  std::vector<TVariant> params;
  // The search texts are passed as typed, with no % added, unlike in the filters below: "North"
  // finds just that name, "North%" also longer ones.
  if (!AValuationGroup.empty()) {
    // Property rows have no valuation group: those with a unit of the group.
    conditions.push_back("PropertyValuationID IN (SELECT PropertyValuationID FROM UnitValuations WHERE " +
                         LikeNoCase("ValuationGroup") + ")");
    params.emplace_back(AValuationGroup);
  }
  if (!AReportGroup.empty()) {
    conditions.push_back(LikeNoCase("ReportGroupID"));
    params.emplace_back(AReportGroup);
  }
  if (!APropertyRef.empty()) {
    conditions.push_back(LikeNoCase("PropertyRef"));
    params.emplace_back(APropertyRef);
  }
  std::string clause;
  // A group and a reference give "WHERE ... AND ...". A condition and its value are added together
  // above, so placeholders and values stay in step.
  for (const std::string& c : conditions) clause += (clause.empty() ? "WHERE " : " AND ") + c;
  SetPropertyQueries(clause, params);
  OpenAllDataSets();
}

void TdmdKestroDB::RetrieveAllRecords() {
  CloseAllDataSets(true);
  SetPropertyQueries("", {});
  OpenAllDataSets();
}

// Acts on the file list only; filters on the property and unit datasets stay in force.
void TdmdKestroDB::RemoveAllFilters() { cdKestroFiles.SetFiltered(false); }

namespace {
// Filtering is off while the text changes, so rows are tested against the new text alone. An
// earlier filter is replaced, not narrowed further.
void FilterOn(TClientDataSet& ADataSet, const std::string& AFilter) {
  ADataSet.SetFiltered(false);
  ADataSet.SetFilter(AFilter);
  ADataSet.SetFiltered(true);
}
}  // namespace

void TdmdKestroDB::FilterOnFileName(const std::string& AText) {
  RemoveAllFilters();
  FilterOn(cdKestroFiles, "FileName like " + QuotedLike(AText));
}
void TdmdKestroDB::FilterOnPropertyRef(const std::string& AText) {
  RemoveAllFilters();
  FilterOn(cdKestroFiles, "PropertyRef like " + QuotedLike(AText));
}
void TdmdKestroDB::FilterOnUserName(const std::string& AText) {
  RemoveAllFilters();
  FilterOn(cdKestroFiles, "UserName like " + QuotedLike(AText));
}
// Filters the property list and leaves a filter on the file list as it is.
void TdmdKestroDB::FilterPropValOnPropName(const std::string& AText) {
  FilterOn(cdPropertyValuations, "PropertyName like " + QuotedLike(AText));
}
void TdmdKestroDB::FilterPropValOnPropRef(const std::string& AText) {
  FilterOn(cdPropertyValuations, "PropertyRef like " + QuotedLike(AText));
}
void TdmdKestroDB::FilterPropValOnReportGroup(const std::string& AText) {
  FilterOn(cdPropertyValuations, "ReportGroupID like " + QuotedLike(AText));
}
// Ids A and B give "PropertyValuationID = 'A' OR PropertyValuationID = 'B'". An empty list gives
// an empty filter, which states no condition.
void TdmdKestroDB::FilterAllUnitValuationsOnPropertyID(const std::vector<std::string>& AIDs) {
  std::string filter;
  for (const std::string& id : AIDs)
    filter += (filter.empty() ? "" : " OR ") + ("PropertyValuationID = " + QuotedStr(id));
  FilterOn(cdAllUnitValuations, filter);
}

// ---- deleting

void TdmdKestroDB::AdvancedDelete(const std::string& AReportGroup, bool AOnlyUnlockedRecords) {
  PrepareDatabase();
  // Begins at FROM so that the same text fits two subselects and the last DELETE. Without a report
  // group it covers the records of every group.
  std::string clause = "FROM PropertyValuations";
  std::vector<TVariant> params;
  if (!AReportGroup.empty()) {
    clause += " WHERE ReportGroupID = :p";
    params.emplace_back(AReportGroup);
  }
  // With a group and unlocked records only, the clause ends in "WHERE ReportGroupID = :p AND
  // Locked = 'F'".
  if (AOnlyUnlockedRecords) clause += AReportGroup.empty() ? " WHERE Locked = 'F'" : " AND Locked = 'F'";
  CloseAllDataSets(true);
  {
    TDBTransaction t(FConnection);
    // Files and units are found through the property rows, so those must be deleted last; the
    // other way round, the subselects would find nothing.
    FConnection.Exec("DELETE FROM KestroFiles WHERE FileID IN (SELECT FileID " + clause + ")", params);
    FConnection.Exec(
        "DELETE FROM UnitValuations WHERE PropertyValuationID IN (SELECT PropertyValuationID " + clause + ")",
        params);
    FConnection.Exec("DELETE " + clause, params);
    t.Commit();
  }
  OpenAllDataSets();
}

// Removes locked records as well, since the flag is not asked here. Pending edits are dropped, and
// the stored files stay.
void TdmdKestroDB::DeleteAllValuationsInDB() {
  PrepareDatabase();
  CloseAllDataSets(false);
  {
    TDBTransaction t(FConnection);
    FConnection.Exec("DELETE FROM UnitValuations");
    FConnection.Exec("DELETE FROM PropertyValuations");
    t.Commit();
  }
  OpenAllDataSets();
}

// Property rows stay and keep their FileID; loading from one of them then answers null.
void TdmdKestroDB::DeleteAllKestroFilesInDB() {
  PrepareDatabase();
  CloseAllDataSets(false);
  FConnection.Exec("DELETE FROM KestroFiles");
  OpenAllDataSets();
}

// Clears the list of groups to choose from; the group names already written in property rows stay.
void TdmdKestroDB::DeleteAllAnalysisGroupsInDB() {
  PrepareDatabase();
  CloseAllDataSets(false);
  FConnection.Exec("DELETE FROM AnalysisGroups");
  OpenAllDataSets();
}

// Creates the folder along with missing parents, does nothing if it is there, and throws if it
// cannot be made. The closing slash lets callers append a file name directly.
std::string TdmdKestroDB::ExportDirectory() {
  std::string folder = TORUFolders::HomeDirectory() + "Export/";
  fs::create_directories(folder);
  return folder;
}
