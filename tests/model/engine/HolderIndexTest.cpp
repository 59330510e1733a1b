// The cash flow's index of residual holders by object id.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "model/engine/ORUCashflow.h"

namespace {
std::string IdOf(int i) { return "45741" + std::to_string(1000000000 + i * 7919); }
}  // namespace

TEST(HolderIndex, EveryIdFindsItsFirstHolderAcrossGrowthAndClear) {
  constexpr int kIds = 3000;  // the index grows past what it reserved
  std::vector<std::unique_ptr<TORUResidualHolder>> holders;
  for (int i = 0; i < kIds + 2; ++i) holders.push_back(std::make_unique<TORUResidualHolder>());
  TORUHolderIndex index;
  EXPECT_EQ(index.Find(IdOf(0)), nullptr) << "an index never filled";
  for (int round = 0; round < 2; ++round) {
    index.clear();
    index.reserve(100);
    for (int i = 0; i < kIds; ++i) index.emplace(IdOf(i), holders[i].get());
    index.emplace(IdOf(5), holders[kIds].get());  // an id given again keeps its first holder
    index.emplace("", holders[kIds + 1].get());
    for (int i = 0; i < kIds; ++i) ASSERT_EQ(index.Find(IdOf(i)), holders[i].get()) << round << " " << i;
    EXPECT_EQ(index.Find(""), holders[kIds + 1].get());
    for (const std::string& absent : {IdOf(kIds), IdOf(-1), IdOf(0) + "0", std::string("x")})
      EXPECT_EQ(index.Find(absent), nullptr) << round << " " << absent;
  }
  index.clear();
  EXPECT_EQ(index.Find(IdOf(1)), nullptr) << "a cleared index";
}
