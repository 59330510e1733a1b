#pragma once
// The tables of the valuation database and of the revisions store, with the
// column types the program relies on, and their creation statements for
// each back end. Client datasets take their field types from here, so a
// column reads the same whatever the server reports.

#include <string>
#include <vector>

enum class TDBBackend { dbSQLite, dbPostgreSQL, dbODBC };

enum class TDBColumnKind { ckText, ckMemo, ckInteger, ckFloat, ckDateTime, ckFlag, ckDecimal };

struct TDBColumn {
  std::string Name;
  TDBColumnKind Kind = TDBColumnKind::ckText;
  int Size = 0;  // characters of a text column
};

struct TDBTable {
  std::string Name;
  std::string Key;
  std::vector<TDBColumn> Columns;
  const TDBColumn* FindColumn(const std::string& AName) const;  // without case
};

// KestroFiles, PropertyValuations, UnitValuations, ReportGroups,
// AnalysisGroups, ValuationGroups.
const std::vector<TDBTable>& KestroDBTables();
// ORU_Valuations, ORU_Revisions.
const std::vector<TDBTable>& RevisionStoreTables();
// Either list; throws when the table is unknown.
const TDBTable& DBTable(const std::string& AName);
// The column of that name in any known table (the first found), or null.
const TDBColumn* FindKnownColumn(const std::string& AName);

// AIfNotExists: a statement that does nothing when the table is there
// (SQLite and PostgreSQL).
std::string CreateTableSQL(const TDBTable& ATable, TDBBackend ABackend, bool AIfNotExists = false);
