// Value, save, reopen, value: a file gives the same figures to the penny once
// saved and opened again, whether reopened in the same process or in a new
// one, for the stored test files and for generated files of many seeds.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "model/holdings/ORUPortfolio.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "model/holdings/ORUTenancy.h"
#include "model/results/ORUCFDataRecord.h"
#include "model/scenarios/ORUScenario.h"
#include "model/tree/ORUObjectLoader.h"
#include "model/tree/ORUObjectSaver.h"
#include "platform/Clock.h"
#include "platform/StringList.h"
#include "tests/support/PortfolioGenerator.h"

namespace fs = std::filesystem;

namespace {

// Every portfolio's DCF value and initial yield, then each unit's value, in
// pence and hundred-thousandths of a per cent, in the tree's order.
std::vector<long long> DCFFigures(TORUPortfolioManager& iManager) {
  std::vector<long long> figures;
  iManager.SetValuationType(vtDCF);
  for (int p = 0; TORUPortfolio* portfolio = iManager.GetPortfolio(p); ++p) {
    TORUScenario* scenario = portfolio->GetDCFScenarioFromObjectsYields();
    const TORUCFDataRecord* main = scenario ? scenario->MainCFDataRecord() : nullptr;
    if (!main) {
      figures.push_back(-1);
      continue;
    }
    figures.push_back(std::llround(main->DCFValueWithPurchaseCosts() * 100));
    figures.push_back(std::llround(main->InitYieldValueWithPurchaseCosts() * 1e7));
    std::vector<TORUObject*> pending{portfolio};
    while (!pending.empty()) {
      TORUObject* object = pending.back();
      pending.pop_back();
      if (dynamic_cast<TORUTenancy*>(object)) {
        const TORUCFDataRecord* unit = scenario->GetCFDataRecordForObject(object);
        figures.push_back(unit ? std::llround(unit->DCFValueWithPurchaseCosts() * 100) : -1);
      }
      for (int i = object->NumberOfChildren() - 1; i >= 0; --i) pending.push_back(object->Child(i));
    }
  }
  return figures;
}

std::unique_ptr<TORUPortfolioManager> Reopened(TORUPortfolioManager& iManager) {
  TStringList lines;
  TORUObjectSaver::SaveObject(&iManager, lines);
  return std::unique_ptr<TORUPortfolioManager>(
      dynamic_cast<TORUPortfolioManager*>(TORUObjectLoader::LoadObject(lines)));
}

// The first figure that differs, named.
void ExpectSameFigures(const std::vector<long long>& iFigures, const std::vector<long long>& iExpected,
                       const std::string& iWhat) {
  ASSERT_EQ(iFigures.size(), iExpected.size()) << iWhat;
  for (size_t i = 0; i < iFigures.size(); ++i)
    ASSERT_EQ(iFigures[i], iExpected[i])
        << iWhat << ": figure " << i << " (0 the value in pence, 1 the yield)";
}

// Valued, saved and reopened: the same figures, and the same again when the
// reopened file is saved and reopened after its own run.
void ExpectReopensAlike(TORUPortfolioManager& iManager, const std::string& iWhat) {
  const std::vector<long long> valued = DCFFigures(iManager);
  auto reopened = Reopened(iManager);
  ASSERT_NE(reopened, nullptr) << iWhat;
  ExpectSameFigures(DCFFigures(*reopened), valued, iWhat + ", reopened");
  auto again = Reopened(*reopened);
  ASSERT_NE(again, nullptr) << iWhat;
  ExpectSameFigures(DCFFigures(*again), valued, iWhat + ", reopened twice");
}

struct GeneratedCase {
  int units;
  std::uint32_t seed;
  double timeOfDay;  // the clock's time on the valuation day
};

std::string Name(const GeneratedCase& c) {
  return std::to_string(c.units) + " units, seed " + std::to_string(c.seed) + ", time " +
         std::to_string(c.timeOfDay);
}

}  // namespace

TEST(ReopenedValuation, GeneratedFilesValueAlikeWhenReopened) {
  std::vector<GeneratedCase> cases{{1, 1, 0}, {1, 7, 0.75}, {500, kestro_test::kPortfolioSeed, 0.5}};
  for (std::uint32_t seed = 1; seed <= 2; ++seed) cases.push_back({250, seed, seed % 2 ? 0.0 : 0.6});
  for (const GeneratedCase& c : cases) {
    kestro_test::TGeneratedWorld world;
    ClockGuard clock{kestro_test::GeneratedValuationDate() + c.timeOfDay};
    auto manager = kestro_test::GeneratePortfolio(c.units, nullptr, c.seed);
    ExpectReopensAlike(*manager, Name(c));
  }
}

TEST(ReopenedValuation, StoredFilesValueAlikeWhenReopened) {
  kestro_test::TGeneratedWorld world;
  int files = 0;
  for (const auto& entry : fs::directory_iterator(std::string(KESTRO_FIXTURES) + "/data/valuation")) {
    TORUObjectLoader loader;
    loader.HideProgressBar = true;
    std::unique_ptr<TORUPortfolioManager> manager(
        ORULoadManager<TORUPortfolioManager>(loader, entry.path().string()));
    ASSERT_NE(manager, nullptr) << entry.path();
    ExpectReopensAlike(*manager, entry.path().filename().string());
    ++files;
  }
  EXPECT_GE(files, 9);
}

// The generated file saved here is opened by a new process of this test
// program, which writes the figures it finds; they are the figures valued here.
TEST(ReopenedValuation, AFileSavedValuesAlikeInANewProcess) {
  if (const char* file = std::getenv("KESTRO_REOPEN_FILE")) {
    kestro_test::TGeneratedWorld world;
    TORUObjectLoader loader;
    loader.HideProgressBar = true;
    std::unique_ptr<TORUPortfolioManager> manager(ORULoadManager<TORUPortfolioManager>(loader, file));
    ASSERT_NE(manager, nullptr);
    std::ofstream out(std::string(file) + ".figures");
    for (long long figure : DCFFigures(*manager)) out << figure << '\n';
    return;
  }
  const fs::path folder = fs::temp_directory_path() / ("kestro-reopen-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const std::string file = (folder / "generated.okf").string();
  std::vector<long long> valued;
  {
    kestro_test::TGeneratedWorld world;
    auto manager = kestro_test::GeneratePortfolio(250, nullptr, 1);
    valued = DCFFigures(*manager);
    TStringList lines;
    TORUObjectSaver::SaveObject(manager.get(), lines);
    lines.SaveToFile(file);
  }
  std::string self = fs::read_symlink("/proc/self/exe").string();
  std::string filter = "--gtest_filter=ReopenedValuation.AFileSavedValuesAlikeInANewProcess";
  std::vector<std::string> environment{"KESTRO_REOPEN_FILE=" + file};
  // The child runs the one test it is given, whichever shard this run is.
  for (char** e = environ; *e; ++e)
    if (std::string(*e).rfind("GTEST_", 0) != 0) environment.emplace_back(*e);
  std::vector<char*> envp;
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  char* argv[] = {self.data(), filter.data(), nullptr};
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
  pid_t child = 0;
  const int spawned = posix_spawn(&child, self.c_str(), &quiet, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&quiet);
  ASSERT_EQ(spawned, 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the new process failed";
  std::ifstream in(file + ".figures");
  std::vector<long long> opened;
  for (long long figure = 0; in >> figure;) opened.push_back(figure);
  fs::remove_all(folder);
  ExpectSameFigures(opened, valued, "opened in a new process");
}
