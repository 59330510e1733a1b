#include "data/database/DBConnection.h"

// SOCI's Boost conversions are not used here (and Boost is not installed).
#include <soci/soci-config.h>
#undef SOCI_HAVE_BOOST
#undef SOCI_HAVE_BOOST_DATE_TIME
#include <soci/odbc/soci-odbc.h>
#include <soci/postgresql/soci-postgresql.h>
#include <soci/soci.h>
#include <soci/sqlite3/soci-sqlite3.h>

#include <cctype>
#include <charconv>
#include <ctime>
#include <deque>

#include "data/database/KestroDBSchema.h"
#include "platform/Exceptions.h"
#include "platform/SysUtils.h"
#include "platform/TDateTime.h"

namespace {

std::tm ToTm(TDateTime ADate) {
  int y, m, d, h, n, s, ms;
  DecodeDateTime(ADate, y, m, d, h, n, s, ms);
  std::tm t{};
  t.tm_year = y - 1900;
  t.tm_mon = m - 1;
  t.tm_mday = d;
  t.tm_hour = h;
  t.tm_min = n;
  t.tm_sec = s;
  return t;
}

TDateTime FromTm(const std::tm& t) {
  return EncodeDateTime(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, 0);
}

double TextToFloat(const std::string& AText) {
  std::string s = Trim(AText);
  double v = 0;
  auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  if (r.ec != std::errc() || r.ptr != s.data() + s.size())
    throw EConvertError("'" + AText + "' is not a valid floating point value");
  return v;
}

// Holds bound values at fixed addresses until the statement has run.
class TBinder {
 public:
  void Bind(soci::details::prepare_temp_type& AStatement, const TVariant& AValue) {
    soci::indicator& ind = FIndicators.emplace_back(soci::i_ok);
    switch (AValue.VarType()) {
      case TVarType::varNull:
        ind = soci::i_null;
        AStatement, soci::use(FStrings.emplace_back(), ind);
        break;
      case TVarType::varBoolean:
      case TVarType::varInteger:
        AStatement, soci::use(FIntegers.emplace_back(AValue.AsInt64()), ind);
        break;
      case TVarType::varDouble:
      case TVarType::varCurrency:
        AStatement, soci::use(FDoubles.emplace_back(AValue.AsFloat()), ind);
        break;
      case TVarType::varDate:
        AStatement, soci::use(FDates.emplace_back(ToTm(AValue.AsDateTime())), ind);
        break;
      case TVarType::varString:
        AStatement, soci::use(FStrings.emplace_back(AValue.StrRef()), ind);
        break;
    }
  }

 private:
  std::deque<soci::indicator> FIndicators;
  std::deque<std::string> FStrings;
  std::deque<long long> FIntegers;
  std::deque<double> FDoubles;
  std::deque<std::tm> FDates;
};

TVariant ReadValue(const soci::row& ARow, std::size_t i) {
  if (ARow.get_indicator(i) == soci::i_null) return TVariant();
  switch (ARow.get_properties(i).get_data_type()) {
    case soci::dt_string:
    case soci::dt_xml:
      return TVariant(ARow.get<std::string>(i));
    case soci::dt_double:
      return TVariant(ARow.get<double>(i));
    case soci::dt_integer:
      return TVariant(ARow.get<int>(i));
    case soci::dt_long_long:
      return TVariant(ARow.get<long long>(i));
    case soci::dt_unsigned_long_long:
      return TVariant(static_cast<long long>(ARow.get<unsigned long long>(i)));
    case soci::dt_date:
      return TVariant::FromDateTime(FromTm(ARow.get<std::tm>(i)));
    case soci::dt_blob:
      break;
  }
  return TVariant();
}

TFieldType FieldTypeOf(TDBColumnKind AKind) {
  switch (AKind) {
    case TDBColumnKind::ckText:
    case TDBColumnKind::ckFlag:
      return TFieldType::ftString;
    case TDBColumnKind::ckMemo:
      return TFieldType::ftMemo;
    case TDBColumnKind::ckInteger:
      return TFieldType::ftInteger;
    case TDBColumnKind::ckFloat:
    case TDBColumnKind::ckDecimal:
      return TFieldType::ftFloat;
    case TDBColumnKind::ckDateTime:
      return TFieldType::ftDateTime;
  }
  return TFieldType::ftString;
}

TFieldType FieldTypeOf(soci::data_type AType) {
  switch (AType) {
    case soci::dt_double:
      return TFieldType::ftFloat;
    case soci::dt_integer:
      return TFieldType::ftInteger;
    case soci::dt_long_long:
    case soci::dt_unsigned_long_long:
      return TFieldType::ftLargeint;
    case soci::dt_date:
      return TFieldType::ftDateTime;
    default:
      return TFieldType::ftString;
  }
}

// A value as the schema types its column: servers differ in what they answer.
TVariant Normalise(const TVariant& AValue, const TDBColumn& AColumn) {
  if (AValue.IsNull()) return AValue;
  switch (AColumn.Kind) {
    case TDBColumnKind::ckText:
    case TDBColumnKind::ckMemo:
    case TDBColumnKind::ckFlag:
      return AValue.IsString() ? AValue : TVariant(AValue.AsString());
    case TDBColumnKind::ckInteger:
      return AValue.IsString() ? TVariant(static_cast<long long>(TextToFloat(AValue.StrRef())))
                               : TVariant(AValue.AsInt64());
    case TDBColumnKind::ckFloat:
    case TDBColumnKind::ckDecimal:
      return AValue.IsString() ? TVariant(TextToFloat(AValue.StrRef())) : TVariant(AValue.AsFloat());
    case TDBColumnKind::ckDateTime:
      return AValue.VarType() == TVarType::varDate ? AValue : TVariant::FromDateTime(AValue.AsDateTime());
  }
  return AValue;
}

// Each ":p" placeholder gets its own name (":p1", ":p2", ...): some back ends
// take repeated names for one parameter. Quoted text is left alone.
std::string NumberPlaceholders(const std::string& ASQL) {
  std::string out;
  out.reserve(ASQL.size() + 16);
  int n = 0;
  char quote = 0;
  for (size_t i = 0; i < ASQL.size(); ++i) {
    char c = ASQL[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == ':' && i + 1 < ASQL.size() && ASQL[i + 1] == 'p' &&
               (i + 2 == ASQL.size() ||
                !(std::isalnum(static_cast<unsigned char>(ASQL[i + 2])) || ASQL[i + 2] == '_')) &&
               (i == 0 || ASQL[i - 1] != ':')) {
      out += ":p" + std::to_string(++n);
      ++i;
      continue;
    }
    out += c;
  }
  return out;
}

std::unique_ptr<soci::session> OpenSession(const TDBLink& ALink) {
  switch (ALink.Backend) {
    case TDBBackend::dbSQLite:
      return std::make_unique<soci::session>(*soci::factory_sqlite3(), ALink.ConnectionString);
    case TDBBackend::dbPostgreSQL:
      return std::make_unique<soci::session>(*soci::factory_postgresql(), ALink.ConnectionString);
    case TDBBackend::dbODBC:
      return std::make_unique<soci::session>(*soci::factory_odbc(), ALink.ConnectionString);
  }
  throw Exception("Unknown database back end");
}

}  // namespace

int TDBResult::FieldIndex(const std::string& AName) const {
  for (size_t i = 0; i < Fields.size(); ++i)
    if (SameText(Fields[i].Name, AName)) return static_cast<int>(i);
  return -1;
}

TDBConnection::TDBConnection() = default;

TDBConnection::~TDBConnection() {
  if (FInTransaction) {
    try {
      Rollback();
    } catch (...) {
    }
  }
}

void TDBConnection::Open(const TDBLink& ALink) {
  Close();
  try {
    FSession = OpenSession(ALink);
  } catch (const std::exception& e) {
    throw Exception(e.what());
  }
  FLink = ALink;
  if (ALink.Backend == TDBBackend::dbSQLite) Exec("PRAGMA busy_timeout = 30000");
}

void TDBConnection::Close() {
  FSession.reset();
  FInTransaction = false;
}

long long TDBConnection::Exec(const std::string& ASQL, const std::vector<TVariant>& AParams) {
  if (!FSession) throw Exception("Not connected to the database");
  try {
    TBinder binder;
    auto prepared = (FSession->prepare << NumberPlaceholders(ASQL));
    for (const TVariant& v : AParams) binder.Bind(prepared, v);
    soci::statement st = prepared;
    st.execute(true);
    return st.get_affected_rows();
  } catch (const soci::soci_error& e) {
    throw Exception(e.get_error_message().empty() ? e.what() : e.get_error_message());
  }
}

TDBResult TDBConnection::Query(const std::string& ASQL, const std::vector<TVariant>& AParams) {
  if (!FSession) throw Exception("Not connected to the database");
  TDBResult result;
  try {
    TBinder binder;
    soci::row row;
    auto prepared = (FSession->prepare << NumberPlaceholders(ASQL), soci::into(row));
    for (const TVariant& v : AParams) binder.Bind(prepared, v);
    soci::statement st = prepared;
    st.execute(false);
    bool described = false;
    while (st.fetch()) {
      if (!described) {
        for (std::size_t i = 0; i < row.size(); ++i) {
          const soci::column_properties& p = row.get_properties(i);
          TQueryField f;
          f.Name = p.get_name();
          f.DataType = FieldTypeOf(p.get_data_type());
          if (const TDBColumn* c = FindKnownColumn(f.Name)) {
            f.Name = c->Name;  // the schema's spelling, whatever case the server answers
            f.DataType = FieldTypeOf(c->Kind);
            f.Size = c->Size;
          }
          result.Fields.push_back(f);
        }
        described = true;
      }
      std::vector<TVariant>& values = result.Rows.emplace_back();
      for (std::size_t i = 0; i < row.size(); ++i) {
        TVariant v = ReadValue(row, i);
        const TDBColumn* c = FindKnownColumn(result.Fields[i].Name);
        values.push_back(c ? Normalise(v, *c) : v);
      }
    }
  } catch (const soci::soci_error& e) {
    throw Exception(e.get_error_message().empty() ? e.what() : e.get_error_message());
  }
  return result;
}

TVariant TDBConnection::QueryValue(const std::string& ASQL, const std::vector<TVariant>& AParams) {
  TDBResult r = Query(ASQL, AParams);
  if (r.Rows.empty() || r.Rows[0].empty()) return TVariant();
  return r.Rows[0][0];
}

void TDBConnection::StartTransaction() {
  if (!FSession) throw Exception("Not connected to the database");
  if (FInTransaction) throw Exception("A transaction is already active");
  // SQLite takes the write lock at once, so two writers never deadlock half way.
  if (FLink.Backend == TDBBackend::dbSQLite)
    Exec("BEGIN IMMEDIATE");
  else
    FSession->begin();
  FInTransaction = true;
}

void TDBConnection::Commit() {
  if (!FInTransaction) return;
  FInTransaction = false;
  if (FLink.Backend == TDBBackend::dbSQLite)
    Exec("COMMIT");
  else
    FSession->commit();
}

void TDBConnection::Rollback() {
  if (!FInTransaction) return;
  FInTransaction = false;
  if (FLink.Backend == TDBBackend::dbSQLite)
    Exec("ROLLBACK");
  else
    FSession->rollback();
}

bool TDBConnection::TableExists(const std::string& ATable) {
  if (FLink.Backend == TDBBackend::dbPostgreSQL)
    return !QueryValue("SELECT CAST(to_regclass(:p) AS TEXT)", {TVariant(AnsiLowerCase(ATable))}).IsNull();
  try {
    Query("SELECT * FROM " + ATable + " WHERE 1 = 0");
    return true;
  } catch (const Exception&) {
    return false;
  }
}

void TDBConnection::EnsureTables(const std::vector<TDBTable>& ATables) {
  for (const TDBTable& t : ATables)
    if (!TableExists(t.Name)) Exec(CreateTableSQL(t, FLink.Backend));
}

void TDBConnection::LockKeyForTransaction(const std::string& AKey) {
  if (FLink.Backend == TDBBackend::dbPostgreSQL)
    Exec("SELECT pg_advisory_xact_lock(hashtext(:p))", {TVariant(AKey)});
}

TDBTransaction::~TDBTransaction() {
  if (!FDone) {
    try {
      FConnection.Rollback();
    } catch (...) {
    }
  }
}

void TDBTransaction::Commit() {
  FConnection.Commit();
  FDone = true;
}

TDBQuery::TDBQuery(TDBConnection& AConnection, std::string AUpdateTable)
    : FConnection(AConnection), FUpdateTable(std::move(AUpdateTable)) {}

void TDBQuery::Fetch(const TParams& AParams, std::vector<TQueryField>& AFields,
                     std::vector<std::vector<TVariant>>& ARows) {
  std::vector<TVariant> values;
  for (const TParam& p : AParams) values.push_back(p.Value);
  TDBResult r = FConnection.Query(SQL, values);
  const TDBTable* table = FUpdateTable.empty() ? nullptr : &DBTable(FUpdateTable);
  if (r.Fields.empty() && table) {
    // No row to describe: the table's own columns.
    for (const TDBColumn& c : table->Columns) r.Fields.push_back({c.Name, FieldTypeOf(c.Kind), c.Size});
  }
  for (TQueryField& f : r.Fields) {
    if (!table || !table->FindColumn(f.Name))
      f.Flags = TProviderFlags{};
    else if (SameText(f.Name, table->Key))
      f.Flags = TProviderFlags{TProviderFlag::pfInUpdate, TProviderFlag::pfInWhere, TProviderFlag::pfInKey};
    else
      f.Flags = TProviderFlags{TProviderFlag::pfInUpdate};
  }
  AFields = std::move(r.Fields);
  ARows = std::move(r.Rows);
}

int TDBQuery::ApplyUpdate(const TUpdateRow& AChange) {
  if (FUpdateTable.empty()) throw Exception("This query cannot be changed");
  std::vector<TVariant> params;
  std::string sql;
  auto whereClause = [&]() {
    std::string w;
    for (int i : AChange.WhereFields()) {
      if (!w.empty()) w += " AND ";
      const TVariant& old = AChange.OldValues[static_cast<size_t>(i)];
      if (old.IsNull()) {
        w += AChange.Fields[static_cast<size_t>(i)].Name + " IS NULL";
      } else {
        w += AChange.Fields[static_cast<size_t>(i)].Name + " = :p";
        params.push_back(old);
      }
    }
    return w;
  };
  switch (AChange.Kind) {
    case TUpdateKind::ukInsert: {
      std::string names, marks;
      for (size_t i = 0; i < AChange.Fields.size(); ++i) {
        if (!AChange.Fields[i].Flags.Contains(TProviderFlag::pfInUpdate)) continue;
        names += (names.empty() ? "" : ", ") + AChange.Fields[i].Name;
        marks += marks.empty() ? ":p" : ", :p";
        params.push_back(AChange.NewValues[i]);
      }
      sql = "INSERT INTO " + FUpdateTable + " (" + names + ") VALUES (" + marks + ")";
      break;
    }
    case TUpdateKind::ukModify: {
      std::string sets;
      for (int i : AChange.UpdateFields()) {
        sets += (sets.empty() ? "" : ", ") + AChange.Fields[static_cast<size_t>(i)].Name + " = :p";
        params.push_back(AChange.NewValues[static_cast<size_t>(i)]);
      }
      if (sets.empty()) return 1;
      sql = "UPDATE " + FUpdateTable + " SET " + sets + " WHERE " + whereClause();
      break;
    }
    case TUpdateKind::ukDelete:
      sql = "DELETE FROM " + FUpdateTable + " WHERE " + whereClause();
      break;
  }
  return static_cast<int>(FConnection.Exec(sql, params));
}
