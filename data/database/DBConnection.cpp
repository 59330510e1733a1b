/*
 * Runs SQL over a SOCI session on SQLite, PostgreSQL or ODBC and answers with variants or an
 * EDBError. Exec and Query pass their work to Guard, which reopens a lost session, runs the
 * statement and translates what it throws; inside, NumberPlaceholders rewrites the markers,
 * TBinder holds the values, and Query reads rows through ReadValue and Normalise. RunInTransaction
 * wraps a body in a TDBTransaction and decides by the error's kind whether to run it again.
 * FInTransaction and FLost link these parts: the first stops Guard from repeating a statement
 * whose transaction is gone, the second makes the next statement reopen the session.
 */
#include "data/database/DBConnection.h"

// SOCI's Boost conversions are not used here (and Boost is not installed).
#include <soci/soci-config.h>
#undef SOCI_HAVE_BOOST
#undef SOCI_HAVE_BOOST_DATE_TIME
#include <soci/odbc/soci-odbc.h>
#include <soci/postgresql/soci-postgresql.h>
#include <soci/soci.h>
#include <soci/sqlite3/soci-sqlite3.h>
#include <libpq-fe.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cstring>
#include <ctime>
#include <deque>
#include <random>
#include <thread>

#include "data/database/KestroDBSchema.h"
#include "platform/Exceptions.h"
#include "platform/SysUtils.h"
#include "platform/TDateTime.h"

namespace {

// std::tm counts years from 1900 and months from 0, so 5 March 2024 becomes tm_year 124 and tm_mon
// 2. It has no field for milliseconds, so a bound date carries whole seconds; FromTm reverses the
// shift and passes 0 for them.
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

// The whole trimmed text must be a number, with a point as the decimal sign whatever the locale.
// "12.5" gives 12.5; "12,5" stops at the comma and raises, and so does an empty text.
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
    // SOCI keeps references to the value and its indicator and reads them when the statement
    // executes, so both are stored in the binder rather than in locals of this call.
    soci::indicator& ind = FIndicators.emplace_back(soci::i_ok);
    switch (AValue.VarType()) {
      case TVarType::varNull:
        // A null still needs a variable to bind, so an empty string stands in; the indicator makes
        // the server see NULL.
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
  // A deque leaves existing elements where they are when it grows at the end. A vector could move
  // them on the next emplace_back and leave SOCI with dangling references.
  std::deque<soci::indicator> FIndicators;
  std::deque<std::string> FStrings;
  std::deque<long long> FIntegers;
  std::deque<double> FDoubles;
  std::deque<std::tm> FDates;
};

TVariant ReadValue(const soci::row& ARow, std::size_t i) {
  // The indicator is tested first because SOCI's get raises an exception when it is asked for a
  // plain value from a null column.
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
  // Reached for a blob, which is answered as null.
  return TVariant();
}

// The schema's kind decides the dataset type: flags travel as strings and decimals as floats, in
// step with what Normalise does to the values.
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

// Used for columns the schema does not know, such as a COUNT(*); types without a case of their
// own, XML and blobs among them, count as strings.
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
  // A null stays null, so an empty text and a missing one remain distinct.
  if (AValue.IsNull()) return AValue;
  switch (AColumn.Kind) {
    case TDBColumnKind::ckText:
    case TDBColumnKind::ckMemo:
    case TDBColumnKind::ckFlag:
      return AValue.IsString() ? AValue : TVariant(AValue.AsString());
    case TDBColumnKind::ckInteger:
      // Integers that arrive as text go through TextToFloat, so "12.00" is accepted and gives 12;
      // the cast drops any fraction.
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
  // "A = :p AND B = :p" becomes "A = :p1 AND B = :p2". A letter, digit or underscore after the p
  // means a longer name, so ":price" is copied as it is, and a colon before it marks a PostgreSQL
  // cast, so "x::p" is too.
  std::string out;
  out.reserve(ASQL.size() + 16);
  int n = 0;
  char quote = 0;
  for (size_t i = 0; i < ASQL.size(); ++i) {
    char c = ASQL[i];
    if (quote) {
      // A doubled quote inside a literal closes it and opens it again at the next character, so in
      // 'it''s :p' the marker still counts as quoted.
      if (c == quote) quote = 0;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == ':' && i + 1 < ASQL.size() && ASQL[i + 1] == 'p' &&
               (i + 2 == ASQL.size() ||
                !(std::isalnum(static_cast<unsigned char>(ASQL[i + 2])) || ASQL[i + 2] == '_')) &&
               (i == 0 || ASQL[i - 1] != ':')) {
      out += ":p" + std::to_string(++n);
      // Steps over the "p"; the loop's own increment steps over the colon.
      ++i;
      continue;
    }
    out += c;
  }
  return out;
}

// The session's constructor connects, so a failure to reach the database leaves here as an
// exception for Open or ReopenIfLost to translate.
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

// The kind of a back end's error; AConnectionBad when the session's
// connection is known to be gone.
TDBErrorKind ErrorKind(const soci::soci_error& AError, bool AConnectionBad) {
  // Tested before any code, because the error of a statement cut off by a dropped line need not
  // carry a connection state.
  if (AConnectionBad) return TDBErrorKind::dekConnectionLost;
  if (const auto* pg = dynamic_cast<const soci::postgresql_soci_error*>(&AError)) {
    const std::string state = pg->sqlstate();
    if (state == "40P01" || state == "40001") return TDBErrorKind::dekConflict;
    if (state == "23505") return TDBErrorKind::dekKeyClash;
    if (state == "22001") return TDBErrorKind::dekTextTooLong;
    if (state == "22021" || state == "22P05") return TDBErrorKind::dekBadText;
    // These compare only the start of the state, so a whole family matches: "08006" and "08001"
    // both count as a lost connection.
    if (state.rfind("08", 0) == 0 || state.rfind("57P0", 0) == 0) return TDBErrorKind::dekConnectionLost;
  } else if (const auto* lite = dynamic_cast<const soci::sqlite3_soci_error*>(&AError)) {
    // SQLite's extended codes keep the primary code in the low byte: 2067 & 0xFF is 19. Since 19
    // covers every kind of constraint, a NOT NULL failure too, the message must also name UNIQUE
    // before it counts as a taken key.
    const int code = lite->result() & 0xFF;
    if (code == 5 || code == 6) return TDBErrorKind::dekBusy;  // SQLITE_BUSY, SQLITE_LOCKED
    if (code == 19 && AError.get_error_message().find("UNIQUE") != std::string::npos)
      return TDBErrorKind::dekKeyClash;
  } else if (const auto* odbc = dynamic_cast<const soci::odbc_soci_error*>(&AError)) {
    const char* state = reinterpret_cast<const char*>(odbc->odbc_error_code());
    if (std::strcmp(state, "40001") == 0) return TDBErrorKind::dekConflict;
    if (std::strcmp(state, "22001") == 0) return TDBErrorKind::dekTextTooLong;
    if (std::strcmp(state, "HYT00") == 0) return TDBErrorKind::dekBusy;
    // Drivers differ in their states; their words tell a taken key and a locked file.
    const std::string text = UpperCase(AError.get_error_message());
    if (std::strcmp(state, "23000") == 0 || text.find("UNIQUE CONSTRAINT") != std::string::npos ||
        text.find("PRIMARY KEY") != std::string::npos || text.find("DUPLICATE KEY") != std::string::npos)
      return TDBErrorKind::dekKeyClash;
    if (text.find("DATABASE IS LOCKED") != std::string::npos) return TDBErrorKind::dekBusy;
  }
  // The last resort when no code or wording matched: SOCI's own category can still tell a
  // connection failure.
  if (AError.get_error_category() == soci::soci_error::connection_error)
    return TDBErrorKind::dekConnectionLost;
  return TDBErrorKind::dekOther;
}

// Waits for another SQLite writer in short random steps, up to 30 seconds.
// (SQLite's own wait sleeps up to 100 ms at a time: with many writers
// waiting, the file then lies idle between them.)
int WaitForSQLiteWriter(void*, int ACount) {
  using Clock = std::chrono::steady_clock;
  // The clock and the generator belong to the thread, so connections waiting on different threads
  // do not disturb each other. SQLite passes 0 at the first call for a lock, which restarts the
  // clock. Answering 0 gives up, and the statement then fails as busy; 1 makes SQLite try the lock
  // again.
  thread_local Clock::time_point started;
  thread_local std::minstd_rand random{std::random_device{}()};
  if (ACount == 0) started = Clock::now();
  if (Clock::now() - started > std::chrono::seconds(30)) return 0;
  std::this_thread::sleep_for(
      std::chrono::microseconds(std::uniform_int_distribution<int>(2000, 8000)(random)));
  return 1;
}

// The kinds that another run may cure: the other writer finishes, or the body makes a new key. A
// lost connection is absent because RunInTransaction handles it apart, without using up a try.
bool Retried(TDBErrorKind AKind) {
  return AKind == TDBErrorKind::dekConflict || AKind == TDBErrorKind::dekKeyClash ||
         AKind == TDBErrorKind::dekBusy;
}

// A pause of 20-120 ms times the try's number, different in every writer.
void BackOff(int ATry) {
  // Seeded separately in each thread, so writers that have just collided are unlikely to wake
  // together. The range grows with the try: the third pause is 60 to 360 ms. Six tries have five
  // pauses between them, chosen to add up to 1.8 seconds at most.
  thread_local std::minstd_rand random{std::random_device{}()};
  std::uniform_int_distribution<int> ms(20, 120);
  std::this_thread::sleep_for(std::chrono::milliseconds(ms(random) * ATry));
}

}  // namespace

// The first match wins, so of two joined columns with the same name the earlier one is found.
int TDBResult::FieldIndex(const std::string& AName) const {
  for (size_t i = 0; i < Fields.size(); ++i)
    if (SameText(Fields[i].Name, AName)) return static_cast<int>(i);
  return -1;
}

TDBConnection::TDBConnection() = default;

// Rollback can raise, and an exception leaving a destructor would end the program, so it is
// swallowed.
TDBConnection::~TDBConnection() {
  if (FInTransaction) {
    try {
      Rollback();
    } catch (...) {
    }
  }
}

void TDBConnection::Open(const TDBLink& ALink) {
  // The old session goes first, so after a failed Open the object is not connected at all.
  Close();
  try {
    FSession = OpenSession(ALink);
  } catch (const std::exception& e) {
    LogDatabaseError(e.what());
    throw EDBError(TDBErrorKind::dekConnectFailed, DatabaseErrorMessage(TDBErrorKind::dekConnectFailed),
                   e.what());
  }
  // Stored only once the session is open; ReopenIfLost connects again from this copy, and
  // Backend() selects the SQL dialect by it.
  FLink = ALink;
  if (ALink.Backend == TDBBackend::dbSQLite) {
    // The cast relies on the back end chosen in OpenSession from the same ALink. The handler is
    // set on SQLite's own handle, so it can be installed only after the session exists.
    auto* backend = static_cast<soci::sqlite3_session_backend*>(FSession->get_backend());
    sqlite_api::sqlite3_busy_handler(backend->conn_, &WaitForSQLiteWriter, nullptr);
  }
}

void TDBConnection::Close() {
  // Both flags describe the session that is being dropped, so they are cleared with it. FLink and
  // the count of reconnections stay.
  FSession.reset();
  FInTransaction = false;
  FLost = false;
}

EDBError TDBConnection::Translate(const std::exception& AError) {
  // An error already translated keeps its kind and text and is not logged a second time.
  if (const auto* known = dynamic_cast<const EDBError*>(&AError)) return *known;
  const auto* soci = dynamic_cast<const soci::soci_error*>(&AError);
  bool bad = false;
  if (soci && FSession && FLink.Backend == TDBBackend::dbPostgreSQL) {
    auto* backend = static_cast<soci::postgresql_session_backend*>(FSession->get_backend());
    // libpq remembers a broken connection in its status, which tells of the loss even when the
    // error's state does not.
    bad = backend && backend->conn_ && PQstatus(backend->conn_) == CONNECTION_BAD;
  }
  const TDBErrorKind kind = soci ? ErrorKind(*soci, bad) : TDBErrorKind::dekOther;
  // Only noted here; the session is replaced by ReopenIfLost at the next statement, or at once
  // when Guard runs the statement again.
  if (kind == TDBErrorKind::dekConnectionLost) FLost = true;
  std::string server = soci && !soci->get_error_message().empty() ? soci->get_error_message() : AError.what();
  // The server's words go to the log and into the error's ServerText, while the message itself is
  // the plain sentence for the kind. FQuiet is set while TableExists probes for a table that may
  // be absent.
  if (!FQuiet) LogDatabaseError(server);
  return EDBError(kind, DatabaseErrorMessage(kind), std::move(server));
}

void TDBConnection::ReopenIfLost() {
  if (!FSession) throw EDBError(TDBErrorKind::dekOther, "Not connected to the database");
  if (!FLost) return;
  // The broken session stays until a new one opens, so the next action tries again.
  try {
    FSession = OpenSession(FLink);
  } catch (const std::exception& e) {
    LogDatabaseError(e.what());
    throw EDBError(TDBErrorKind::dekConnectionLost, DatabaseErrorMessage(TDBErrorKind::dekConnectionLost),
                   e.what());
  }
  // Reached only with a new session in place, which has no transaction open on it.
  FLost = false;
  FInTransaction = false;
  ++FReconnections;
}

// Runs a statement of the session: reopens a lost connection first, and
// outside a transaction runs the statement once more when the connection
// turns out lost while it ran.
template <typename F>
auto TDBConnection::Guard(F&& AStatement) -> decltype(AStatement()) {
  for (int run = 0;; ++run) {
    // Copied now because the handler below clears FInTransaction before testing it. A statement
    // from inside a transaction must not be repeated alone on a new connection: the statements
    // before it were dropped with the old one.
    const bool inTransaction = FInTransaction;
    // Outside the try block, so a failed reconnection goes straight to the caller.
    ReopenIfLost();
    try {
      return AStatement();
    } catch (const EDBError&) {
      throw;
    } catch (const std::exception& e) {
      EDBError error = Translate(e);
      if (error.Kind() == TDBErrorKind::dekConnectionLost) {
        FInTransaction = false;  // the server has dropped it
        // Only the first run may be repeated; a second loss in a row is raised.
        if (!inTransaction && run == 0) continue;
      }
      throw error;
    }
  }
}

void TDBConnection::RunInTransaction(const std::function<void()>& ABody) {
  bool reopened = false;
  for (int run = 1;; ++run) {
    try {
      // Unwinding destroys this object before the handler below starts, so a failed run is already
      // rolled back when the pause and the next run come.
      TDBTransaction transaction(*this);
      ABody();
      transaction.Commit();
      return;
    } catch (const EDBError& e) {
      if (e.Kind() == TDBErrorKind::dekConnectionLost && !reopened) {
        reopened = true;
        // Cancels the loop's increment, so a reconnection costs no try: a loss during run 3 is
        // followed by another run 3. As reopened stays true, a second loss finds no match here and
        // is raised.
        --run;
        continue;
      }
      if (!Retried(e.Kind())) throw;
      // After the sixth failed run the error is raised again with the count in its message and the
      // server's text kept.
      if (run >= kSaveTries) throw EDBError(e.Kind(), DatabaseErrorMessage(e.Kind(), run), e.ServerText());
      BackOff(run);
    }
  }
}

long long TDBConnection::Exec(const std::string& ASQL, const std::vector<TVariant>& AParams) {
  return Guard([&] {
    // Declared before the statement, so it is destroyed after it and the bound addresses stay
    // valid throughout. When Guard repeats the lambda, binder and statement are built afresh.
    TBinder binder;
    auto prepared = (FSession->prepare << NumberPlaceholders(ASQL));
    for (const TVariant& v : AParams) binder.Bind(prepared, v);
    soci::statement st = prepared;
    st.execute(true);
    return st.get_affected_rows();
  });
}

TDBResult TDBConnection::Query(const std::string& ASQL, const std::vector<TVariant>& AParams) {
  return Guard([&] {
    TDBResult result;
    {
      TBinder binder;
      soci::row row;
      auto prepared = (FSession->prepare << NumberPlaceholders(ASQL), soci::into(row));
      for (const TVariant& v : AParams) binder.Bind(prepared, v);
      soci::statement st = prepared;
      // Executes without fetching, so the first fetch() below delivers the first row rather than
      // the second.
      st.execute(false);
      // Column details are taken from the first row. A result without rows therefore has no Fields
      // either, a case TDBQuery::Fetch fills in from the schema.
      bool described = false;
      while (st.fetch()) {
        if (!described) {
          for (std::size_t i = 0; i < row.size(); ++i) {
            const soci::column_properties& p = row.get_properties(i);
            TQueryField f;
            f.Name = p.get_name();
            f.DataType = FieldTypeOf(p.get_data_type());
            // For a column known by name the schema overrules the server in spelling, type and
            // size; others keep what the server reported.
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
          // Looked up by the name stored in Fields, so a value is converted to the same kind its
          // field was declared with.
          const TDBColumn* c = FindKnownColumn(result.Fields[i].Name);
          values.push_back(c ? Normalise(v, *c) : v);
        }
      }
    }
    return result;
  });
}

TVariant TDBConnection::QueryValue(const std::string& ASQL, const std::vector<TVariant>& AParams) {
  TDBResult r = Query(ASQL, AParams);
  // No row and a null in the first column look the same to the caller.
  if (r.Rows.empty() || r.Rows[0].empty()) return TVariant();
  return r.Rows[0][0];
}

void TDBConnection::StartTransaction() {
  // Transactions do not nest; a second start is refused before anything reaches the server.
  if (FInTransaction) throw Exception("A transaction is already active");
  // SQLite takes the write lock at once, so two writers never deadlock half way.
  if (FLink.Backend == TDBBackend::dbSQLite)
    Exec("BEGIN IMMEDIATE");
  else
    Guard([&] { FSession->begin(); });
  // Set only after the start succeeded. Until then Guard sees no transaction, so it may reconnect
  // and issue the start again.
  FInTransaction = true;
}

void TDBConnection::Commit() {
  if (!FInTransaction) return;
  try {
    if (FLink.Backend == TDBBackend::dbSQLite)
      Exec("COMMIT");
    else
      Guard([&] { FSession->commit(); });
  } catch (const EDBError& e) {
    // Whether the server committed before the line dropped is unknown: never run the save again.
    if (e.Kind() != TDBErrorKind::dekConnectionLost) throw;
    // The kind is changed to dekOther on purpose: RunInTransaction repeats neither that kind nor
    // the body, which could otherwise store the same save twice.
    throw EDBError(TDBErrorKind::dekOther,
                   "The connection to the database was lost while the save was being completed, so it may or "
                   "may not have been stored. Look for it in the database before saving again.",
                   e.ServerText());
  }
  // Skipped when the commit raises for a reason other than a lost connection, so the flag stays
  // set and the rollback in ~TDBTransaction still takes effect.
  FInTransaction = false;
}

void TDBConnection::Rollback() {
  if (!FInTransaction) return;
  // Cleared before the statement runs, so even when the rollback raises, a new transaction can be
  // started.
  FInTransaction = false;
  if (FLost) return;  // the server has dropped the transaction with the connection
  if (FLink.Backend == TDBBackend::dbSQLite)
    Exec("ROLLBACK");
  else
    Guard([&] { FSession->rollback(); });
}

bool TDBConnection::TableExists(const std::string& ATable) {
  if (FLink.Backend == TDBBackend::dbPostgreSQL)
    return !QueryValue("SELECT CAST(to_regclass(:p) AS TEXT)", {TVariant(AnsiLowerCase(ATable))}).IsNull();
  if (FLink.Backend == TDBBackend::dbSQLite)
    return QueryValue("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND LOWER(name) = LOWER(:p)",
                      {TVariant(ATable)})
               .AsInt64() > 0;
  // A missing table is the answer here, not an error for the log.
  FQuiet = true;
  try {
    // The condition matches no row, so the only question is whether the server accepts the name.
    // The name is joined into the text because a parameter can stand for a value, not for a table.
    Query("SELECT * FROM " + ATable + " WHERE 1 = 0");
    FQuiet = false;
    return true;
  } catch (const Exception&) {
    // Put back on both ways out; left set, it would keep later errors out of the log.
    FQuiet = false;
    return false;
  }
}

void TDBConnection::EnsureTables(const std::vector<TDBTable>& ATables) {
  // Asks the database afresh at each call: before any lock, again once the lock is held, and at
  // the end to confirm the outcome.
  auto missing = [&] {
    std::vector<const TDBTable*> tables;
    for (const TDBTable& t : ATables)
      if (!TableExists(t.Name)) tables.push_back(&t);
    return tables;
  };
  if (missing().empty()) return;
  // Several programs may open a new database at once: one creates the
  // tables while the others wait on the lock, then find them there.
  if (FLink.Backend == TDBBackend::dbODBC) {
    // There is no common lock here, so another program may create a table between the check and
    // the CREATE. The failure is ignored if the table exists by then.
    for (const TDBTable* t : missing()) {
      try {
        Exec(CreateTableSQL(*t, FLink.Backend));
      } catch (const EDBError&) {
        if (!TableExists(t->Name)) throw;
      }
    }
  } else {
    RunInTransaction([&] {
      if (FLink.Backend == TDBBackend::dbPostgreSQL)
        Exec("SELECT pg_advisory_xact_lock(hashtext(:p))", {TVariant("ORUKestro tables")});
      // The list is made again under the lock, because another program may have created the tables
      // while this one waited.
      for (const TDBTable* t : missing()) Exec(CreateTableSQL(*t, FLink.Backend, true));
    });
  }
  if (!missing().empty())
    throw EDBError(TDBErrorKind::dekOther,
                   "The database's tables could not be created. Ask the database's administrator for the "
                   "right to create tables, or to create them.",
                   "missing table " + missing().front()->Name);
}

void TDBConnection::LockKeysForTransaction(std::vector<std::string> AKeys) {
  // The PostgreSQL locks last until the transaction ends, so this belongs inside one; outside,
  // each would be released as soon as its own statement finished.
  if (FLink.Backend != TDBBackend::dbPostgreSQL) return;
  std::sort(AKeys.begin(), AKeys.end());
  // unique removes only neighbours, so it needs the sort before it: B, A, B locks A and then B.
  // Two different keys with the same hash share a lock, which costs a wait but no correctness.
  AKeys.erase(std::unique(AKeys.begin(), AKeys.end()), AKeys.end());
  for (const std::string& key : AKeys) Exec("SELECT pg_advisory_xact_lock(hashtext(:p))", {TVariant(key)});
}

// Also runs when FConnection.Commit raised, since FDone is then still false. It often runs while
// another exception is on its way, so a failing rollback must not escape.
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
  // The parameters' names play no part: the values fill the markers of SQL in the order they
  // stand.
  std::vector<TVariant> values;
  for (const TParam& p : AParams) values.push_back(p.Value);
  TDBResult r = FConnection.Query(SQL, values);
  const TDBTable* table = FUpdateTable.empty() ? nullptr : &DBTable(FUpdateTable);
  if (r.Fields.empty() && table) {
    // No row to describe: the table's own columns.
    for (const TDBColumn& c : table->Columns) r.Fields.push_back({c.Name, FieldTypeOf(c.Kind), c.Size});
  }
  for (TQueryField& f : r.Fields) {
    // The key is flagged for the WHERE clause and the table's other columns only for SET. Columns
    // from a joined table get no flags, nor does any column of a read-only query.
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
  // Adds its values to params while it builds the text, so it must be called after the SET values
  // are in. The old values are used, so a row whose key is being changed is still found.
  auto whereClause = [&]() {
    std::string w;
    for (int i : AChange.WhereFields()) {
      if (!w.empty()) w += " AND ";
      const TVariant& old = AChange.OldValues[static_cast<size_t>(i)];
      // In SQL "= NULL" is true for no row, so a null needs IS NULL and adds no parameter.
      if (old.IsNull()) {
        w += AChange.Fields[static_cast<size_t>(i)].Name + " IS NULL";
      } else {
        w += AChange.Fields[static_cast<size_t>(i)].Name + " = :p";
        params.push_back(old);
      }
    }
    return w;
  };
  const TDBTable& table = DBTable(FUpdateTable);
  // Checks the new texts before any SQL is sent, so the user hears which column is at fault. A
  // delete stores no text and skips this.
  if (AChange.Kind != TUpdateKind::ukDelete)
    for (size_t i = 0; i < AChange.Fields.size(); ++i)
      if (const TDBColumn* c = table.FindColumn(AChange.Fields[i].Name))
        CheckColumnText(*c, AChange.NewValues[i]);
  switch (AChange.Kind) {
    case TUpdateKind::ukInsert: {
      std::string names, marks;
      for (size_t i = 0; i < AChange.Fields.size(); ++i) {
        // Names, marks and params grow together, so three columns give ":p, :p, :p" and three
        // values in the same order.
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
      // Nothing changed, so no statement is sent, as an empty SET would be a syntax error; the
      // answer is as if one row had been updated.
      if (sets.empty()) return 1;
      // With two changed fields the params are the two new values followed by the old values of
      // the WHERE clause, matching the markers from left to right.
      sql = "UPDATE " + FUpdateTable + " SET " + sets + " WHERE " + whereClause();
      break;
    }
    case TUpdateKind::ukDelete:
      sql = "DELETE FROM " + FUpdateTable + " WHERE " + whereClause();
      break;
  }
  // The number of rows the statement touched; 0 from an update or delete means no row matched the
  // old values.
  return static_cast<int>(FConnection.Exec(sql, params));
}
