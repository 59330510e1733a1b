// Many clients storing and replacing valuations of the same and of
// different properties at once on a shared PostgreSQL server.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "data/database/dmKestroDB.h"
#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUPortfolio.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "model/holdings/ORUTenancy.h"
#include "platform/Clock.h"
#include "platform/UserInteraction.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestDatabases.h"

namespace {

// Together with kSavesEach this gives 20 * 50 = 1000 save attempts, and the expected counts at the
// end are worked out from these constants.
constexpr int kClients = 20;
constexpr int kSavesEach = 50;
constexpr int kUnitsPerProperty = 2;

// The manager holds the portfolio, estate and units made here, so the caller needs to keep only
// the returned pointer.
std::unique_ptr<TORUPortfolioManager> OnePropertyFile(const std::string& ARef) {
  auto manager = std::make_unique<TORUPortfolioManager>(nullptr);
  TORUEstate* estate = manager->AddPortfolio()->AddEstate();
  estate->PropertyReference = ARef;
  for (int u = 0; u < kUnitsPerProperty; ++u) estate->AddBlankTenancy()->UnitRef = "U" + std::to_string(u);
  return manager;
}

TEST(ConcurrentStores, EveryRowBelongsToACommittedSaveAndLocksHold) {
  kestro_test::TempFolder folder{"kestro_dbc"};
  ClockGuard clock{EncodeDate(2025, 3, 25)};
  UserInteractionGuard ui;
  TDBLink link = kestro_test::FreshDatabase(TDBBackend::dbPostgreSQL, folder.Str());
  TdmdKestroDB setup;
  setup.Connect(link);
  TValuationDetailsForDB details;
  // Every save uses this one group, so a property can have only one valuation row however often it
  // is stored.
  details.ReportGroup = "Q4";
  auto locked = OnePropertyFile("LOCKED");
  setup.StoreFileInDatabase(*locked, details);
  // No condition is needed, since at this moment the table holds a single row.
  std::string lockedID =
      setup.KestroConnection().QueryValue("SELECT PropertyValuationID FROM PropertyValuations").AsString();
  setup.SetRecordLocked(lockedID, true);

  // Each client's files: one property shared by all, four of its own, the locked one.
  std::vector<std::vector<std::unique_ptr<TORUPortfolioManager>>> files(kClients);
  // Everything is built before the threads start, and each client has its own managers, so no file
  // object is shared between threads.
  for (int c = 0; c < kClients; ++c) {
    files[c].push_back(OnePropertyFile("SHARED"));
    for (int k = 0; k < 4; ++k)
      files[c].push_back(OnePropertyFile("C" + std::to_string(c) + "-" + std::to_string(k)));
    files[c].push_back(OnePropertyFile("LOCKED"));
  }
  std::atomic<int> saved{0}, refused{0}, failed{0};
  auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> clients;
  // The index is captured by value because the loop goes on changing it; everything else is shared
  // by reference and outlives the threads, which are joined below.
  for (int c = 0; c < kClients; ++c)
    clients.emplace_back([&, c] {
      // Each client opens a connection of its own, so the saves meet in the database and not in
      // this process.
      TdmdKestroDB db;
      db.Connect(link);
      for (int i = 0; i < kSavesEach; ++i) {
        // The remainder picks the file: 0 is the shared property, 1 to 4 are the client's own and
        // 5 is the locked one.
        try {
          db.StoreFileInDatabase(*files[c][static_cast<size_t>(i % 6)], details);
          ++saved;
        } catch (const ERecordLocked&) {
          ++refused;
        } catch (...) {
          // An exception leaving a thread would end the whole program, so other failures are
          // counted and reported later.
          ++failed;
        }
      }
    });
  // The counters and tables are final only once all the clients have finished.
  for (std::thread& t : clients) t.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::minutes(5));

  TDBConnection& db = setup.KestroConnection();
  auto count = [&](const std::string& ASQL) { return db.QueryValue(ASQL).AsInt64(); };
  EXPECT_EQ(0, failed.load());
  EXPECT_EQ(kClients * kSavesEach, saved + refused);
  // Turn 5 comes round 50 / 6 = 8 times, and the remainder of 2 does not reach it again, so 20 * 8
  // = 160 saves are refused and 840 succeed.
  EXPECT_EQ(kClients * (kSavesEach / 6 + (kSavesEach % 6 > 5 ? 1 : 0)), refused.load());
  // Each successful save adds a file row even when it replaces a valuation; the extra one is the
  // locked file stored at the start.
  EXPECT_EQ(saved + 1, count("SELECT COUNT(*) FROM KestroFiles"));
  // One row per property and report group, each with all its units.
  EXPECT_EQ(1 + 1 + kClients * 4, count("SELECT COUNT(*) FROM PropertyValuations"));
  EXPECT_EQ(0, count("SELECT COUNT(*) FROM (SELECT PropertyRef FROM PropertyValuations "
                     "GROUP BY PropertyRef, ReportGroupID HAVING COUNT(*) > 1) d"));
  // Counts properties with too few or too many units, as would be left by a half-finished or
  // doubled replacement.
  EXPECT_EQ(0, count("SELECT COUNT(*) FROM PropertyValuations p WHERE (SELECT COUNT(*) FROM UnitValuations u "
                     "WHERE u.PropertyValuationID = p.PropertyValuationID) <> " +
                     std::to_string(kUnitsPerProperty)));
  EXPECT_EQ(
      0, count("SELECT COUNT(*) FROM UnitValuations u WHERE NOT EXISTS (SELECT 1 FROM PropertyValuations p "
               "WHERE p.PropertyValuationID = u.PropertyValuationID)"));
  EXPECT_EQ(0,
            count("SELECT COUNT(*) FROM PropertyValuations p WHERE NOT EXISTS (SELECT 1 FROM KestroFiles f "
                  "WHERE f.FileID = p.FileID)"));
  // The locked row still has its first ID, so no client replaced it.
  EXPECT_EQ(lockedID,
            db.QueryValue("SELECT PropertyValuationID FROM PropertyValuations WHERE PropertyRef = 'LOCKED'")
                .AsString());
}

}  // namespace
