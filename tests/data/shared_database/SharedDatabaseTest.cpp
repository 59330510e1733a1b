// A database shared by a team: many programs (separate processes) storing
// files whose properties overlap in different orders, several opening a new
// empty database together, and a server restarted under a running client.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "data/database/DBConnection.h"
#include "data/database/KestroDBSchema.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestDatabases.h"

// POSIX leaves it to the program to declare this. It is handed to each client so that the client
// inherits the environment of the test.
extern char** environ;

namespace {

constexpr int kWriters = 20;
constexpr int kFilesEach = 15;  // 300 saves a back end: the contention, in a run of modest length

// One client program, its output going to a file.
class TClient {
 public:
  // The arguments are taken by value because argv points into these strings, which must live until
  // posix_spawn returns. The program's path goes first as argv[0], and a null pointer ends the
  // list.
  TClient(std::vector<std::string> AArgs, std::string AOutput) : FOutput(std::move(AOutput)) {
    AArgs.insert(AArgs.begin(), KESTRO_DB_WRITER);
    std::vector<char*> argv;
    for (std::string& a : AArgs) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptor 1 is standard output. Truncating the file keeps lines from an earlier client out
    // of Lines.
    posix_spawn_file_actions_addopen(&actions, 1, FOutput.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // posix_spawn reports failure through its return value. The -1 then makes Wait return at once
    // and tells the destructor that there is nothing to wait for.
    if (posix_spawn(&FPid, argv[0], &actions, nullptr, argv.data(), environ) != 0) FPid = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  // The exit code (-1 when it did not run or end normally).
  int Wait() {
    int status = 0;
    // The test on FPid must come first: waitpid with -1 would wait for any child and could take
    // the exit status of another client.
    if (FPid <= 0 || ::waitpid(FPid, &status, 0) != FPid) return -1;
    // Once collected, the process id may be given to another process, so it is cleared. A second
    // Wait then returns -1 and the destructor does nothing.
    FPid = 0;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // Blocks until a client that was not collected has ended, so that no zombie process is left
  // behind.
  ~TClient() {
    if (FPid > 0) Wait();
  }
  // Reads the file afresh at each call, so a test can poll a client that is still running.
  std::vector<std::string> Lines() const {
    std::ifstream in(FOutput);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  }
  bool Printed(const std::string& ALine) const {
    for (const std::string& l : Lines())
      if (l == ALine) return true;
    return false;
  }

 private:
  pid_t FPid = 0;
  std::string FOutput;
};

// Creates the file whose path a client was given as its signal. The temporary stream closes at the
// end of the statement, so the file is complete on return.
void Touch(const std::string& APath) { std::ofstream(APath) << "go"; }

// The results of all clients together. ExitCodes has one entry per client in starting order; the
// other lists join the lines of every client.
struct TStoreResult {
  std::vector<std::string> Saved;   // file ids
  std::vector<std::string> Failed;  // messages
  std::vector<int> ExitCodes;
  std::vector<int> Reconnections;
};

TStoreResult Collect(std::vector<std::unique_ptr<TClient>>& AClients) {
  TStoreResult r;
  for (auto& c : AClients) {
    // The wait comes before the reading, because the output is complete only once the client has
    // ended.
    r.ExitCodes.push_back(c->Wait());
    for (const std::string& l : c->Lines()) {
      // rfind with position 0 tests whether the line starts with the word, and substr skips the
      // word and its space: "SAVED 17" gives "17".
      if (l.rfind("SAVED ", 0) == 0) r.Saved.push_back(l.substr(6));
      if (l.rfind("FAILED ", 0) == 0) r.Failed.push_back(l.substr(7));
      if (l.rfind("RECONNECTIONS ", 0) == 0) r.Reconnections.push_back(std::stoi(l.substr(14)));
    }
  }
  return r;
}

// All clients are started before Collect waits for the first, so their saves overlap. Each gets
// its own number and its own output file.
TStoreResult RunWriters(const TDBLink& ALink, const std::string& AFolder) {
  std::vector<std::unique_ptr<TClient>> clients;
  for (int w = 0; w < kWriters; ++w)
    clients.push_back(std::make_unique<TClient>(
        std::vector<std::string>{"store", BackendName(ALink.Backend), ALink.ConnectionString,
                                 std::to_string(w), std::to_string(kFilesEach)},
        AFolder + "/writer" + std::to_string(w) + ".txt"));
  return Collect(clients);
}

long long Count(TDBConnection& ADB, const std::string& ASQL) { return ADB.QueryValue(ASQL).AsInt64(); }

// Every save is there once, and every summary row belongs whole to one save.
void ExpectEverySaveOnceAndNothingMixed(const TDBLink& ALink, const TStoreResult& AResult) {
  // Runs after the writers have ended, on a connection of its own, so it sees only what was really
  // committed.
  TDBConnection db;
  db.Open(ALink);
  // The set drops repeated ids, so a smaller size than the list means that two saves were given
  // the same id. Equal counts, and every stored id found in the set, then prove that the table and
  // the reports agree.
  std::set<std::string> ids(AResult.Saved.begin(), AResult.Saved.end());
  EXPECT_EQ(AResult.Saved.size(), ids.size()) << "a file id was given to two saves";
  EXPECT_EQ(static_cast<long long>(AResult.Saved.size()), Count(db, "SELECT COUNT(*) FROM KestroFiles"));
  TDBResult files = db.Query("SELECT FileID FROM KestroFiles");
  for (const auto& row : files.Rows) EXPECT_EQ(1u, ids.count(row[0].AsString())) << row[0].AsString();
  // One row per property (all in one report group), each with its own units, of the same save.
  EXPECT_EQ(0, Count(db,
                     "SELECT COUNT(*) FROM (SELECT PropertyRef FROM PropertyValuations "
                     "GROUP BY PropertyRef HAVING COUNT(*) > 1) d"));
  // Units are counted only when both the valuation and the file match, so a unit row from another
  // save makes its property come up short.
  TDBResult props = db.Query(
      "SELECT p.PropertyRef, (SELECT COUNT(*) FROM UnitValuations u WHERE u.PropertyValuationID = "
      "p.PropertyValuationID AND u.FileID = p.FileID) FROM PropertyValuations p");
  EXPECT_EQ(8u, props.Rows.size());
  for (const auto& row : props.Rows) {
    // The number after the first character of the reference fixes how many units a property has: 7
    // gives 7 % 3 + 1 = 2. A different count means that units were lost or doubled.
    const int number = std::stoi(row[0].AsString().substr(1));
    EXPECT_EQ(number % 3 + 1, row[1].AsInt64()) << row[0].AsString();
  }
  // Finds units whose property row is gone or belongs to another save, which the count per
  // property above would not show.
  EXPECT_EQ(0, Count(db,
                     "SELECT COUNT(*) FROM UnitValuations u WHERE NOT EXISTS (SELECT 1 FROM "
                     "PropertyValuations p WHERE p.PropertyValuationID = u.PropertyValuationID AND "
                     "p.FileID = u.FileID)"));
  EXPECT_EQ(0, Count(db,
                     "SELECT COUNT(*) FROM PropertyValuations p WHERE NOT EXISTS (SELECT 1 FROM "
                     "KestroFiles f WHERE f.FileID = p.FileID)"));
}

// Gives the message for a failed check. The test for an empty list is needed because front() on an
// empty vector is undefined.
std::string FirstFailure(const TStoreResult& AResult) {
  return AResult.Failed.empty() ? std::string() : AResult.Failed.front();
}

TEST(SharedDatabase, TwentyWritersOfOverlappingFilesOnPostgreSQLAllSucceed) {
  kestro_test::TempFolder folder{"kestro_team"};
  const TDBLink link = kestro_test::FreshDatabase(TDBBackend::dbPostgreSQL, folder.Str());
  const TStoreResult r = RunWriters(link, folder.Str());
  EXPECT_EQ(0u, r.Failed.size()) << FirstFailure(r);
  EXPECT_EQ(static_cast<size_t>(kWriters * kFilesEach), r.Saved.size());
  for (int code : r.ExitCodes) EXPECT_EQ(0, code);
  ExpectEverySaveOnceAndNothingMixed(link, r);
}

// SQLite lets one connection write at a time, so a client that meets a lock has to wait its turn.
// A busy database must not show up as a failed save.
TEST(SharedDatabase, TwentyWritersOnSQLiteWaitForEachOtherAndAllSucceed) {
  kestro_test::TempFolder folder{"kestro_team", true};
  const TDBLink link = kestro_test::FreshDatabase(TDBBackend::dbSQLite, folder.Str());
  const TStoreResult r = RunWriters(link, folder.Str());
  EXPECT_EQ(0u, r.Failed.size()) << FirstFailure(r);
  EXPECT_EQ(static_cast<size_t>(kWriters * kFilesEach), r.Saved.size());
  ExpectEverySaveOnceAndNothingMixed(link, r);
}

TEST(SharedDatabase, FiveClientsOpeningANewEmptyDatabaseAtOnceAllConnect) {
  kestro_test::TempFolder folder{"kestro_team"};
  const TDBLink link = kestro_test::FreshDatabase(TDBBackend::dbPostgreSQL, folder.Str());
  const std::string go = folder.Str() + "/go";
  std::vector<std::unique_ptr<TClient>> clients;
  for (int c = 0; c < 5; ++c)
    clients.push_back(
        std::make_unique<TClient>(std::vector<std::string>{"open", "postgresql", link.ConnectionString, go},
                                  folder.Str() + "/open" + std::to_string(c) + ".txt"));
  // The file appears only after all five clients have been started, which brings their first use
  // of the empty database close together. A client that gets there late finds the file already
  // present.
  Touch(go);
  for (auto& c : clients) {
    EXPECT_EQ(0, c->Wait());
    EXPECT_TRUE(c->Printed("CONNECTED")) << (c->Lines().empty() ? "" : c->Lines().front());
  }
  TDBConnection db;
  db.Open(link);
  for (const char* table : {"KestroFiles", "PropertyValuations", "UnitValuations", "ValuationGroups"})
    EXPECT_TRUE(db.TableExists(table)) << table;
}

TEST(SharedDatabase, AWriterGoesOnAfterTheServerRestartsWithOneReconnection) {
  kestro_test::TempFolder folder{"kestro_team"};
  const TDBLink link = kestro_test::FreshDatabase(TDBBackend::dbPostgreSQL, folder.Str());
  const std::string resume = folder.Str() + "/resume";
  std::vector<std::unique_ptr<TClient>> clients;
  clients.push_back(std::make_unique<TClient>(
      std::vector<std::string>{"store", "postgresql", link.ConnectionString, "1", "10", resume},
      folder.Str() + "/writer.txt"));
  // The steady clock is not moved by changes to the system time. After 60 seconds the loop gives
  // up, and the check below reports a client that never began to wait.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!clients[0]->Printed("WAITING") && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(clients[0]->Printed("WAITING"));
  kestro_test::RestartTestPostgres();  // the writer's connection is cut while it is open
  // The signal must follow the restart; sent earlier, the client could finish its saves before the
  // connection was cut.
  Touch(resume);
  const TStoreResult r = Collect(clients);
  EXPECT_EQ(0u, r.Failed.size()) << FirstFailure(r);
  EXPECT_EQ(10u, r.Saved.size());
  // There is one client, so the list has one entry: a single reconnection has to serve all the
  // saves that follow.
  EXPECT_EQ(std::vector<int>{1}, r.Reconnections);
}

TEST(SharedDatabase, ASaveTheServerAbortsAsADeadlockIsRunAgainAndSucceeds) {
  kestro_test::TempFolder folder{"kestro_team"};
  const TDBLink link = kestro_test::FreshDatabase(TDBBackend::dbPostgreSQL, folder.Str());
  TDBConnection setup;
  setup.Open(link);
  setup.EnsureTables(KestroDBTables());
  setup.Exec("INSERT INTO ReportGroups (ReportGroupID, GroupName) VALUES ('X', 'x'), ('Y', 'y')");
  // Two writers each take one row, then want the other's: a circle only the server can break.
  std::atomic<int> tries{0}, holding{0};
  auto writer = [&](const char* AFirst, const char* ASecond) {
    TDBConnection db;
    db.Open(link);
    // Kept outside the transaction body, so that a second run of the body sees false and skips the
    // meeting below.
    bool first = true;
    db.RunInTransaction([&] {
      ++tries;
      db.Exec("UPDATE ReportGroups SET GroupName = 'w' WHERE ReportGroupID = :p", {TVariant(AFirst)});
      if (first) {
        first = false;
        // Each writer already holds its first row when it counts itself, and neither goes on until
        // both have. Without this, one could finish before the other started and no deadlock would
        // arise.
        ++holding;
        while (holding < 2) std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
      db.Exec("UPDATE ReportGroups SET GroupName = 'w' WHERE ReportGroupID = :p", {TVariant(ASecond)});
    });
  };
  std::thread a(writer, "X", "Y"), b(writer, "Y", "X");
  a.join();
  b.join();
  // Two first attempts and one repeat make 3. The repeat gets through because the other writer can
  // commit once the aborted one has let go of its row.
  EXPECT_EQ(3, tries.load()) << "one of the two was aborted and run once more";
  EXPECT_EQ(2, Count(setup, "SELECT COUNT(*) FROM ReportGroups WHERE GroupName = 'w'"));
}

TEST(SharedDatabase, AConnectionTheServerDropsIsReopenedOnceOnTheNextAction) {
  kestro_test::TempFolder folder{"kestro_team"};
  const TDBLink link = kestro_test::FreshDatabase(TDBBackend::dbPostgreSQL, folder.Str());
  TDBConnection admin, db;
  admin.Open(link);
  db.Open(link);
  db.EnsureTables(KestroDBTables());
  // The connection reports its own server process and the other connection ends it. The id is
  // asked for at every call because reopening gives a new one. The 5000 is a limit in milliseconds
  // for the server to wait until the process has gone, so the next action meets a closed
  // connection.
  auto drop = [&] {
    admin.Exec("SELECT pg_terminate_backend(CAST(:p AS INTEGER), 5000)",
               {db.QueryValue("SELECT pg_backend_pid()")});
  };
  drop();
  EXPECT_EQ(0, Count(db, "SELECT COUNT(*) FROM KestroFiles")) << "answered after reopening";
  EXPECT_EQ(1, db.Reconnections());
  // Dropped half way through a save: the save is run again whole on a new connection.
  int runs = 0;
  db.RunInTransaction([&] {
    ++runs;
    db.Exec("INSERT INTO ValuationGroups (ValuationGroupName) VALUES (:p)",
            {TVariant("G" + std::to_string(runs))});
    // Only the first run is cut off; dropping the connection in every run would never let the save
    // finish.
    if (runs == 1) drop();
    db.Exec("INSERT INTO ValuationGroups (ValuationGroupName) VALUES ('After')");
  });
  EXPECT_EQ(2, runs);
  EXPECT_EQ(2, db.Reconnections());
  // The first run's G1 was never committed and went with its connection, leaving G2 and After.
  // Saving only the rest of the work again would have lost the group inserted before the cut.
  EXPECT_EQ(2, Count(admin, "SELECT COUNT(*) FROM ValuationGroups")) << "only the second run's rows";
}

}  // namespace
