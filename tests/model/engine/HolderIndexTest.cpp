// The cash flow's index of residual holders by object id.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <utility>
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

// Keys held as views, as the run's residuals by object id are: the first
// value of a key stays and is handed back, to be chained to the next.
TEST(HolderIndex, ViewKeysHandBackTheValueAKeyHasAlready) {
  std::vector<std::string> ids;
  for (int i = 0; i < 500; ++i) ids.push_back(IdOf(i % 200));  // each id given more than once
  TORUKeyIndex<std::string_view, size_t> index;
  EXPECT_TRUE(index.empty());
  std::vector<size_t> next(ids.size(), ids.size());
  for (size_t i = ids.size(); i-- > 0;) {
    const auto [value, added] = index.try_emplace(ids[i], i);
    if (!added) next[i] = std::exchange(*value, i);
  }
  for (int id = 0; id < 200; ++id) {
    const size_t* first = index.find(IdOf(id));
    ASSERT_NE(first, nullptr) << id;
    std::vector<size_t> places;
    for (size_t i = *first; i < ids.size(); i = next[i]) places.push_back(i);
    std::vector<size_t> expected;
    for (size_t i = static_cast<size_t>(id); i < ids.size(); i += 200) expected.push_back(i);
    EXPECT_EQ(places, expected) << id;
  }
  EXPECT_EQ(index.find(IdOf(200)), nullptr);
  index.clear();
  EXPECT_TRUE(index.empty());
  EXPECT_EQ(index.find(IdOf(0)), nullptr);
}
