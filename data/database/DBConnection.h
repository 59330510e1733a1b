#pragma once
// One connection to a valuation database over SOCI, whatever the back end:
// statements with bound parameters only (":p" placeholders, values in
// order), results as rows of variants typed after the schema, one
// transaction at a time, and the creation of missing tables.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/database/DBErrors.h"
#include "data/database/DBLinkFile.h"
#include "platform/dataset/Provider.h"
#include "platform/dataset/Variant.h"

namespace soci {
class session;
}

struct TDBResult {
  std::vector<TQueryField> Fields;
  std::vector<std::vector<TVariant>> Rows;
  int FieldIndex(const std::string& AName) const;  // without case; -1 when absent
};

class TDBConnection {
 public:
  TDBConnection();
  ~TDBConnection();
  TDBConnection(const TDBConnection&) = delete;
  TDBConnection& operator=(const TDBConnection&) = delete;

  // A failure raises EDBError (dekConnectFailed).
  void Open(const TDBLink& ALink);
  void Close();
  bool Connected() const { return static_cast<bool>(FSession); }
  TDBBackend Backend() const { return FLink.Backend; }
  const TDBLink& Link() const { return FLink; }

  // Statements raise EDBError. A connection found lost is reopened
  // once on the next statement outside a transaction (and the statement
  // run again); when it cannot be reopened the error says so.
  // Runs a statement; answers the rows it affected.
  long long Exec(const std::string& ASQL, const std::vector<TVariant>& AParams = {});
  TDBResult Query(const std::string& ASQL, const std::vector<TVariant>& AParams = {});
  // The first column of the first row, null when there is none.
  TVariant QueryValue(const std::string& ASQL, const std::vector<TVariant>& AParams = {});

  void StartTransaction();
  void Commit();
  void Rollback();
  bool InTransaction() const { return FInTransaction; }

  // Runs ABody in one transaction. When the server aborts it as a deadlock
  // or serialization failure, a new row's key is taken, or the database is
  // busy, it is rolled back and run again after a short random pause, up to
  // kSaveTries times in all; a lost connection is reopened once and the
  // body run again. What fails after that is raised with a message saying
  // how often it was tried. ABody makes its new keys afresh on every run.
  static constexpr int kSaveTries = 6;
  void RunInTransaction(const std::function<void()>& ABody);
  // How often a lost connection was reopened.
  int Reconnections() const { return FReconnections; }

  // Creates every table of the list that the database lacks.
  void EnsureTables(const std::vector<struct TDBTable>& ATables);
  bool TableExists(const std::string& ATable);

  // Serialises writers of the same keys until the transaction ends (a
  // server lock where the back end has one; SQLite writers are serial).
  // The keys are locked in sorted order, so two writers of the same keys
  // never wait for each other in a circle.
  void LockKeysForTransaction(std::vector<std::string> AKeys);

 private:
  template <typename F>
  auto Guard(F&& AStatement) -> decltype(AStatement());
  EDBError Translate(const std::exception& AError);
  void ReopenIfLost();

  std::unique_ptr<soci::session> FSession;
  TDBLink FLink;
  bool FInTransaction = false;
  bool FLost = false;
  bool FQuiet = false;  // errors are expected: none goes to the log
  int FReconnections = 0;
};

// Starts a transaction and rolls it back unless committed.
class TDBTransaction {
 public:
  explicit TDBTransaction(TDBConnection& AConnection) : FConnection(AConnection) {
    FConnection.StartTransaction();
  }
  ~TDBTransaction();
  TDBTransaction(const TDBTransaction&) = delete;
  TDBTransaction& operator=(const TDBTransaction&) = delete;
  void Commit();

 private:
  TDBConnection& FConnection;
  bool FDone = false;
};

// A query as a provider's source: its SQL (parameters in order of the
// provider's params), and the table its changes go to (empty = read only).
// Columns of other tables in a join are given no update flags.
class TDBQuery : public IQuerySource {
 public:
  TDBQuery(TDBConnection& AConnection, std::string AUpdateTable);
  std::string SQL;
  void Fetch(const TParams& AParams, std::vector<TQueryField>& AFields,
             std::vector<std::vector<TVariant>>& ARows) override;
  int ApplyUpdate(const TUpdateRow& AChange) override;
  void StartTransaction() override { FConnection.StartTransaction(); }
  void Commit() override { FConnection.Commit(); }
  void Rollback() override { FConnection.Rollback(); }

 private:
  TDBConnection& FConnection;
  std::string FUpdateTable;
};
