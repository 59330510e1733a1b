/*
 * Checks the random sample names and the money abbreviation against repeatable results. The first
 * test saves the seed, calls a generator, puts the seed back and makes the same draws by hand,
 * then looks the drawn index up in the tables below. Those tables must therefore match the
 * generators' tables in size and order, and the replay must match their order of draws. The next
 * two tests count the distinct results of 5000 draws from a fixed seed.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "model/eval/ORUSampleData.h"
#include "platform/FormatSettings.h"
#include "platform/Random.h"

namespace {

const char* const kTradeSuffixes[] = {
    " PLC",          " and Co",     " and Sons",    " Ltd",         " Shoes",         " Retail Ltd",
    " and Partners", " Inc",        " the Grocers", " Undertakers", " Travel Agents", " Estate Agents",
    " Kebabs",       " Newsagents", " Associates",  " Furniture",   " Surveyors",     " Insurance",
    " Bookmakers",   " Discounts",  " Technology",  " Antiques"};
const char* const kInvestorSuffixes[] = {" Real Estate",     " Investments",         " Holdings",
                                         " Equity Partners", " Commercial",          " Property Ltd",
                                         " Property Fund",   " Investment Partners", " Commercial Partners"};
const char* const kBuildingSuffixes[] = {"Towers",  "Park", "Centre",  "Manors", "Buildings",
                                         "Estates", "Hall", "Gardens", "Mews",   "Outlet"};
const char* const kStreetTypes[] = {" Street",    " Lane", " Crescent", " Drove", " Park",
                                    " Buildings", " Way",  " Grove",    " Road",  " Fields"};

bool EndsWith(const std::string& s, const std::string& tail) {
  // The size test must come first: sizes are unsigned, so a tail longer than s would make the
  // start position wrap round to a huge number.
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(SampleData, DrawOrderPicksTheFixedSuffixes) {
  RandomSeedGuard guard(12345);
  for (int i = 0; i < 50; ++i) {
    uint32_t seed = RandSeed();
    std::string tenant = RandomTenantName();  // suffix drawn first, then the surname
    // With the seed put back, Random repeats the draws the generator has just made. A first draw
    // of 3 out of 22, for instance, means the name must end in " Ltd".
    SetRandSeed(seed);
    int suffix = Random(22);
    Random(30);
    EXPECT_TRUE(EndsWith(tenant, kTradeSuffixes[suffix])) << tenant;
    EXPECT_GT(tenant.size(), std::string(kTradeSuffixes[suffix]).size());

    seed = RandSeed();
    std::string investor = RandomInvestorName();
    SetRandSeed(seed);
    suffix = Random(9);
    Random(30);
    EXPECT_TRUE(EndsWith(investor, kInvestorSuffixes[suffix])) << investor;

    seed = RandSeed();
    std::string building = RandomBuildingName();  // prefix then suffix
    SetRandSeed(seed);
    // The prefix takes the first draw, so it has to be drawn and dropped before the suffix index
    // can match.
    Random(10);
    suffix = Random(10);
    EXPECT_TRUE(EndsWith(building, std::string(" ") + kBuildingSuffixes[suffix])) << building;

    seed = RandSeed();
    std::string street = RandomStreetAddress();  // number, name, type
    SetRandSeed(seed);
    int number = Random(98) + 1;
    Random(40);
    int type = Random(10);
    // Without the space after the number, a drawn 1 would also accept an address that starts with
    // 12.
    EXPECT_EQ(street.rfind(std::to_string(number) + " ", 0), 0u) << street;
    EXPECT_TRUE(EndsWith(street, kStreetTypes[type])) << street;
  }
}

TEST(SampleData, HouseNumbersRunFromOneTo98) {
  RandomSeedGuard guard(7);
  std::set<int> seen;
  for (int i = 0; i < 5000; ++i) seen.insert(std::stoi(RandomStreetAddress()));
  EXPECT_EQ(*seen.begin(), 1);
  EXPECT_EQ(*seen.rbegin(), 98);
  // With the ends at 1 and 98, a count of 98 means that no number between them is left out.
  EXPECT_EQ(seen.size(), 98u);
}

TEST(SampleData, TablesGiveTheirSizes) {
  RandomSeedGuard guard(99);
  std::set<std::string> surnames, towns;
  for (int i = 0; i < 5000; ++i) {
    surnames.insert(RandomSurname());
    towns.insert(RandomTownName());
  }
  EXPECT_EQ(surnames.size(), 30u);
  EXPECT_EQ(towns.size(), 64u);  // 65 entries, one of them twice
  EXPECT_EQ(surnames.count(""), 0u);
}

TEST(SampleData, AbbreviateMoney) {
  FormatSettingsGuard guard;
  FormatSettings().CurrencyString = "£";
  FormatSettings().CurrencyFormat = 0;
  FormatSettings().NegCurrFormat = 1;
  FormatSettings().ThousandSeparator = ',';
  FormatSettings().DecimalSeparator = '.';
  // From 1000 an amount gets one decimal and a K, from a million an M. 999949 is 999.949 thousand
  // and stays at £999.9K, and the negative -2500 is written in full.
  const struct {
    double amount;
    const char* text;
  } cases[] = {
      {0, "£0"},           {999, "£999"},      {999.4, "£999"},    {1000, "£1.0K"},    {25000, "£25.0K"},
      {999949, "£999.9K"}, {1500000, "£1.5M"}, {1000000, "£1.0M"}, {-2500, "-£2,500"}, {12345678, "£12.3M"},
  };
  for (const auto& c : cases) EXPECT_EQ(AbbreviateMoney(Currency(c.amount)), c.text) << c.amount;
}

}  // namespace
