// A client of a shared valuation database, run as a process of its own by
// the tests of many clients at once:
//
//   kestro_test_db_writer open  <backend> <connection> <go-file>
//     waits for <go-file>, connects (creating the tables when missing) and
//     prints "CONNECTED" or "FAILED <message>".
//   kestro_test_db_writer store <backend> <connection> <writer> <files> [<pause-file>]
//     stores <files> files of one to three of the properties "P0" .. "P7",
//     picked and ordered at random (seeded by <writer>), each with as many
//     units as its number modulo 3 plus one; prints "SAVED <FileID>" or
//     "FAILED <message>" per file. With <pause-file>, prints "WAITING" half
//     way and goes on once that file exists. Ends with "RECONNECTIONS <n>".
//
// The exit code is 0 when every step succeeded.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "data/database/dmKestroDB.h"
#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUPortfolio.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "model/holdings/ORUTenancy.h"

namespace {

void WaitForFile(const std::string& APath) {
  while (!std::filesystem::exists(APath)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

std::unique_ptr<TORUPortfolioManager> FileOf(const std::vector<int>& AProperties) {
  auto manager = std::make_unique<TORUPortfolioManager>(nullptr);
  TORUPortfolio* portfolio = manager->AddPortfolio();
  for (int p : AProperties) {
    TORUEstate* estate = portfolio->AddEstate();
    estate->PropertyReference = "P" + std::to_string(p);
    for (int u = 0; u <= p % 3; ++u) estate->AddBlankTenancy()->UnitRef = "U" + std::to_string(u);
  }
  return manager;
}

int Store(const TDBLink& ALink, int AWriter, int AFiles, const std::string& APauseFile) {
  TdmdKestroDB db;
  db.Connect(ALink);
  std::mt19937 random(static_cast<unsigned>(AWriter) * 7919u + 1u);
  TValuationDetailsForDB details;
  details.ReportGroup = "RG";
  int failed = 0;
  for (int f = 0; f < AFiles; ++f) {
    if (!APauseFile.empty() && f == AFiles / 2) {
      std::cout << "WAITING" << std::endl;
      WaitForFile(APauseFile);
    }
    std::vector<int> pool = {0, 1, 2, 3, 4, 5, 6, 7};
    std::shuffle(pool.begin(), pool.end(), random);
    pool.resize(1 + random() % 3);
    std::unique_ptr<TORUPortfolioManager> file = FileOf(pool);
    details.FileName = "W" + std::to_string(AWriter) + "F" + std::to_string(f);
    try {
      std::cout << "SAVED " << db.StoreFileInDatabase(*file, details) << std::endl;
    } catch (const std::exception& e) {
      ++failed;
      std::cout << "FAILED " << e.what() << std::endl;
    }
  }
  std::cout << "RECONNECTIONS " << db.KestroConnection().Reconnections() << std::endl;
  return failed == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  try {
    if (args.size() == 4 && args[0] == "open") {
      WaitForFile(args[3]);
      TdmdKestroDB db;
      db.Connect({BackendFromName(args[1]), args[2]});
      std::cout << "CONNECTED" << std::endl;
      return 0;
    }
    if ((args.size() == 5 || args.size() == 6) && args[0] == "store")
      return Store({BackendFromName(args[1]), args[2]}, std::stoi(args[3]), std::stoi(args[4]),
                   args.size() == 6 ? args[5] : std::string());
  } catch (const std::exception& e) {
    std::cout << "FAILED " << e.what() << std::endl;
    return 1;
  }
  std::cerr << "usage: kestro_test_db_writer open|store ..." << std::endl;
  return 2;
}
