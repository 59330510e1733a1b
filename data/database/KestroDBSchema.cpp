/*
 * Holds the table definitions as data and turns them into SQL. The two Make functions build the
 * lists, which KestroDBTables and RevisionStoreTables each keep as a single copy for the life of
 * the program. The lookups search those copies and hand out pointers and references into them, and
 * CreateTableSQL joins a table's columns with the type words TypeName picks for the back end. A
 * column added here therefore reaches new tables and lookups alike, but nothing here alters a
 * table that already exists.
 */
#include "data/database/KestroDBSchema.h"

#include "platform/Exceptions.h"
#include "platform/SysUtils.h"

namespace {

using K = TDBColumnKind;

// The size ends up in the SQL type: Text("UnitName", 100) becomes VARCHAR(100).
TDBColumn Text(const char* AName, int ASize) { return {AName, K::ckText, ASize}; }
// Only a flag has a width here, the one character of its CHAR(1); the other kinds carry 0, meaning
// no size applies.
TDBColumn Col(const char* AName, K AKind) { return {AName, AKind, AKind == K::ckFlag ? 1 : 0}; }

// Kept apart from the other tables because part of its columns come from a loop, which an
// initializer list can't hold.
std::vector<TDBColumn> UnitColumns() {
  std::vector<TDBColumn> c = {Text("UnitValuationID", 15),
                              Text("PropertyValuationID", 15),
                              Text("FileID", 15),
                              Text("UnitName", 100),
                              Text("TenantName", 100),
                              Col("Rent", K::ckFloat),
                              Col("ERV", K::ckFloat),
                              Col("GrossValue", K::ckFloat),
                              Col("NetValue", K::ckFloat),
                              Col("IsHeadLease", K::ckFlag),
                              Col("AssociatedCostCount", K::ckInteger),
                              Col("AssociatedCostValue", K::ckFloat),
                              Text("ValuationGroup", 50),
                              Text("Covenant", 50),
                              Col("Notes", K::ckMemo),
                              Col("SortIndex", K::ckInteger),
                              Text("UseType", 30),
                              Text("EntityType", 50),
                              Text("UnitRef", 30),
                              Text("TenantRef", 30),
                              Text("ValuationMethod", 50),
                              Col("Yield1", K::ckFloat),
                              Col("Yield2", K::ckFloat),
                              Col("Yield3", K::ckFloat),
                              Col("DiscountedCostValue", K::ckFloat),
                              Col("LeaseStart", K::ckDateTime),
                              Col("LeaseEnd", K::ckDateTime),
                              Col("NextReview", K::ckDateTime),
                              Col("NextBreak", K::ckDateTime)};
  // Adds sixteen columns in pairs, Uplift1_Date and Uplift1_Amount up to Uplift8_Date and
  // Uplift8_Amount. The names are built at run time as std::string, so the columns are written out
  // as braces instead of going through Col, which takes a const char*.
  for (int i = 1; i <= 8; ++i) {
    std::string n = "Uplift" + std::to_string(i);
    c.push_back({n + "_Date", K::ckDateTime, 0});
    c.push_back({n + "_Amount", K::ckFloat, 0});
  }
  return c;
}

// Each entry is the table's name, its key and its columns in the order they are created. The key
// must repeat a column's name letter for letter, since CreateTableSQL matches it with case and
// would otherwise leave the table without a primary key. ValuationGroups has its name as its key
// and only column, so the database itself refuses a duplicate group.
std::vector<TDBTable> MakeKestroTables() {
  // PropertyRef is 50 wide in every table (the file row and the property
  // rows take the same reference); ReportGroupID and the analysis groups are
  // as wide as the names they take from ReportGroups and AnalysisGroups.
  return {{"KestroFiles",
           "FileID",
           {Text("FileID", 15), Text("FileName", 50), Text("PropertyRef", 50), Col("KestroFile", K::ckMemo),
            Text("UserName", 50), Col("Units", K::ckInteger), Col("Rent", K::ckFloat), Col("ERV", K::ckFloat),
            Col("Properties", K::ckInteger), Text("UserReference", 50), Col("Notes", K::ckMemo),
            Col("Costs", K::ckInteger), Col("Loans", K::ckInteger), Col("WhenAdded", K::ckDateTime),
            Col("Private", K::ckFlag), Col("Archived", K::ckFlag), Text("ArchivedBy", 50)}},
          {"PropertyValuations",
           "PropertyValuationID",
           {Text("PropertyValuationID", 15),
            Text("PropertyRef", 50),
            Text("PropertyName", 100),
            Col("Rent", K::ckFloat),
            Col("ERV", K::ckFloat),
            Col("GrossValue", K::ckFloat),
            Col("NetValue", K::ckFloat),
            Col("AssumedPurchaseCostsPercent", K::ckFloat),
            Col("InitialYield", K::ckFloat),
            Col("ReversionaryYield", K::ckFloat),
            Col("EquivalentYield", K::ckFloat),
            Col("Units", K::ckInteger),
            Col("Costs", K::ckInteger),
            Col("Loans", K::ckInteger),
            Col("TotalOfTenancyValuations", K::ckFloat),
            Col("Notes", K::ckMemo),
            Text("AnalysisGroup1", 50),
            Text("AnalysisGroup2", 50),
            Text("AnalysisGroup3", 50),
            Text("AnalysisGroup4", 50),
            Text("FileID", 15),
            Text("ReportGroupID", 50),
            Col("LastUpdated", K::ckDateTime),
            Text("LastUpdatedBy", 50),
            Col("SortIndex", K::ckInteger),
            Text("Tags", 500),
            Col("Locked", K::ckFlag),
            Col("TotalOfPropertyLevelCosts", K::ckFloat),
            Col("TotalOfUnitLevelCosts", K::ckFloat),
            Col("DiscountedTotalOfPropCosts", K::ckFloat),
            Col("DiscountedTotalOfUnitCosts", K::ckFloat),
            Col("PreviousValuation", K::ckFloat),
            Col("PreviousValuationDate", K::ckDateTime),
            Col("PreviousValuation1_Gross", K::ckFloat),
            Col("PreviousValuation2_Date", K::ckDateTime),
            Col("PreviousValuation2_Net", K::ckFloat),
            Col("PreviousValuation2_Gross", K::ckFloat),
            Col("PreviousValuation3_Date", K::ckDateTime),
            Col("PreviousValuation3_Net", K::ckFloat),
            Col("PreviousValuation3_Gross", K::ckFloat)}},
          {"UnitValuations", "UnitValuationID", UnitColumns()},
          {"ReportGroups",
           "ReportGroupID",
           {Text("ReportGroupID", 15), Text("GroupName", 50), Col("Description", K::ckMemo)}},
          {"AnalysisGroups",
           "AnalysisID",
           {Text("AnalysisID", 15), Text("AnalysisCategory", 50), Col("SortOrder", K::ckInteger),
            Col("GroupIndex", K::ckInteger)}},
          {"ValuationGroups", "ValuationGroupName", {Text("ValuationGroupName", 50)}}};
}

// Values and rents are ckDecimal here, unlike the ckFloat of the valuation tables, so they are
// kept to four exact decimals. A digest from MakePasswordDigest takes 118 characters (14 for the
// scheme and its $, 7 for the count and its $, 32 for the salt, 1 for the last $, 64 for the
// digest), which fits the 200 of Password.
std::vector<TDBTable> MakeRevisionTables() {
  // Password holds a salted key-derivation digest, wider than a plain one.
  return {{"ORU_Valuations",
           "ValuationCode",
           {Text("ValuationCode", 15), Text("Name", 50), Col("CreatedDate", K::ckDateTime),
            Col("LastAmendedDate", K::ckDateTime), Text("LastAmendedBy", 50),
            Col("LastValuationDate", K::ckDateTime), Col("Comments", K::ckMemo), Text("YourRef", 50),
            Col("LastGrossValue", K::ckDecimal), Col("LastNetValue", K::ckDecimal), Text("LastCalcType", 50),
            Text("PortfolioName", 50), Text("PermissionGroup", 15), Text("OwnerName", 50),
            Text("Password", 200), Col("TotalRent", K::ckDecimal), Col("TotalERV", K::ckDecimal),
            Col("TotalArea", K::ckFloat), Text("SearchTags", 500)}},
          {"ORU_Revisions",
           "RevisionCode",
           {Text("RevisionCode", 15), Text("ValuationCode", 15), Text("RevisionName", 50),
            Col("RevisionDate", K::ckDateTime), Text("AddedBy", 50), Col("DataFile", K::ckMemo),
            Text("Status", 50), Col("Notes", K::ckMemo), Text("YourRef", 50),
            Col("IsCurrentVersion", K::ckFlag)}}};
}

// Only floats and date-times differ between back ends; SQLite and ODBC share the same words.
std::string TypeName(const TDBColumn& AColumn, TDBBackend ABackend) {
  switch (AColumn.Kind) {
    case K::ckText:
      return "VARCHAR(" + std::to_string(AColumn.Size) + ")";
    case K::ckFlag:
      return "CHAR(1)";
    case K::ckMemo:
      return "TEXT";
    case K::ckInteger:
      return "INTEGER";
    case K::ckFloat:
      return ABackend == TDBBackend::dbPostgreSQL ? "DOUBLE PRECISION" : "FLOAT";
    // Nineteen digits in all, four of them after the point, which leaves fifteen before it.
    case K::ckDecimal:
      return "DECIMAL(19,4)";
    case K::ckDateTime:
      // PostgreSQL has no type called DATETIME.
      return ABackend == TDBBackend::dbPostgreSQL ? "TIMESTAMP" : "DATETIME";
  }
  // Reached only by a kind outside the enum's named values; the switch covers those.
  return "TEXT";
}

}  // namespace

// The pointer leads into this table's own Columns, so it holds only while the table lives and its
// columns aren't changed.
const TDBColumn* TDBTable::FindColumn(const std::string& AName) const {
  for (const TDBColumn& c : Columns)
    if (SameText(c.Name, AName)) return &c;
  return nullptr;
}

// Built on the first call and never changed after, which keeps pointers and references into it
// valid until the program ends. C++ makes the initialization of a local static safe when several
// threads call at once.
const std::vector<TDBTable>& KestroDBTables() {
  static const std::vector<TDBTable> tables = MakeKestroTables();
  return tables;
}

const std::vector<TDBTable>& RevisionStoreTables() {
  static const std::vector<TDBTable> tables = MakeRevisionTables();
  return tables;
}

// For callers that name a table they rely on: a misspelt name throws here instead of giving a null
// to check.
const TDBTable& DBTable(const std::string& AName) {
  for (const auto* list : {&KestroDBTables(), &RevisionStoreTables()})
    for (const TDBTable& t : *list)
      if (SameText(t.Name, AName)) return t;
  throw Exception("Unknown table " + AName);
}

// Order decides when tables share a column name. ReportGroupID, for instance, is found in
// PropertyValuations with size 50 before the 15 wide key of ReportGroups is reached. Use DBTable
// and FindColumn when the table matters.
const TDBColumn* FindKnownColumn(const std::string& AName) {
  for (const auto* list : {&KestroDBTables(), &RevisionStoreTables()})
    for (const TDBTable& t : *list)
      if (const TDBColumn* c = t.FindColumn(AName)) return c;
  return nullptr;
}

// For ValuationGroups on SQLite this gives "CREATE TABLE ValuationGroups (ValuationGroupName
// VARCHAR(50) NOT NULL PRIMARY KEY)". Names go in unquoted and there is no closing semicolon.
std::string CreateTableSQL(const TDBTable& ATable, TDBBackend ABackend, bool AIfNotExists) {
  std::string sql =
      std::string(AIfNotExists ? "CREATE TABLE IF NOT EXISTS " : "CREATE TABLE ") + ATable.Name + " (";
  for (size_t i = 0; i < ATable.Columns.size(); ++i) {
    const TDBColumn& c = ATable.Columns[i];
    if (i > 0) sql += ", ";
    sql += c.Name + " " + TypeName(c, ABackend);
    // NOT NULL is spelt out because SQLite otherwise accepts nulls in a primary key that isn't an
    // integer.
    if (c.Name == ATable.Key) sql += " NOT NULL PRIMARY KEY";
  }
  return sql + ")";
}
