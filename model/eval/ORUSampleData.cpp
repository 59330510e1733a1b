/*
 * Builds demonstration names and addresses by picking entries at random from fixed word tables and
 * joining them, and shortens money amounts for display. The name functions all go through Draw,
 * which turns one Random call into one table entry. The spaces between words live in the tables,
 * not in the functions. Because every draw advances the shared random source, the number and order
 * of draws in a function decide what it and later callers get from a given seed.
 */
#include "model/eval/ORUSampleData.h"

#include <iterator>

#include "platform/Random.h"
#include "platform/SysUtils.h"

namespace {

// Each prefix ends in the space that separates it from the suffix; kBuildingSuffixes has none, so
// a new entry must keep to this.
const char* const kBuildingPrefixes[] = {"Kestrel ", "Riverside ", "Oakmere ",  "Highgate ", "Northgate ",
                                         "Belmont ", "Thornbury ", "Ashcombe ", "Meridian ", "Harbour "};

const char* const kBuildingSuffixes[] = {"Towers",  "Park", "Centre",  "Manors", "Buildings",
                                         "Estates", "Hall", "Gardens", "Mews",   "Outlet"};

const char* const kSurnames[] = {"Smith",    "Jones",   "Taylor",  "Brown",  "Williams", "Wilson",
                                 "Johnson",  "Davies",  "Walker",  "Wright", "Thompson", "Evans",
                                 "Robinson", "White",   "Roberts", "Green",  "Hall",     "Wood",
                                 "Jackson",  "Clarke",  "Hughes",  "Harris", "Lewis",    "Turner",
                                 "Baker",    "Butcher", "Mason",   "Cooper", "Fletcher", "Carpenter"};

// Here the leading space belongs to the suffix, since the surnames carry none.
const char* const kTradeSuffixes[] = {
    " PLC",          " and Co",     " and Sons",    " Ltd",         " Shoes",         " Retail Ltd",
    " and Partners", " Inc",        " the Grocers", " Undertakers", " Travel Agents", " Estate Agents",
    " Kebabs",       " Newsagents", " Associates",  " Furniture",   " Surveyors",     " Insurance",
    " Bookmakers",   " Discounts",  " Technology",  " Antiques"};

const char* const kInvestorSuffixes[] = {" Real Estate",     " Investments",         " Holdings",
                                         " Equity Partners", " Commercial",          " Property Ltd",
                                         " Property Fund",   " Investment Partners", " Commercial Partners"};

// London is listed twice.
const char* const kTowns[] = {
    "London",      "Birmingham",    "Manchester", "Leeds",      "Glasgow",     "Edinburgh",    "Liverpool",
    "Bristol",     "Sheffield",     "Cardiff",    "Belfast",    "Leicester",   "Coventry",     "Nottingham",
    "Newcastle",   "Bradford",      "Hull",       "Plymouth",   "Southampton", "Portsmouth",   "Derby",
    "Stoke",       "Wolverhampton", "Aberdeen",   "Dundee",     "Swansea",     "Newport",      "Sunderland",
    "Brighton",    "Reading",       "Oxford",     "Cambridge",  "York",        "Exeter",       "Norwich",
    "Bath",        "Chester",       "Lincoln",    "Gloucester", "Worcester",   "Hereford",     "Carlisle",
    "Durham",      "Lancaster",     "Preston",    "Salford",    "Wakefield",   "Peterborough", "Canterbury",
    "Chichester",  "Winchester",    "Salisbury",  "Wells",      "Ely",         "Lichfield",    "Ripon",
    "Truro",       "Inverness",     "Perth",      "Stirling",   "Bangor",      "St Davids",    "Armagh",
    "Londonderry", "London"};

// "Park" is in both street tables, so an address such as "12 Park Park" can come up.
const char* const kStreetNames[] = {
    "North",    "South",  "East",     "West",    "Kent",    "Surrey", "Essex",  "Devon",
    "Cornwall", "Dorset", "Norfolk",  "Suffolk", "Oak",     "Ash",    "Elm",    "Birch",
    "Beech",    "Willow", "Chestnut", "Maple",   "King",    "Queen",  "Prince", "Victoria",
    "Albert",   "George", "Edward",   "Charles", "William", "Mary",   "Church", "Mill",
    "Station",  "Park",   "High",     "Market",  "Castle",  "Bridge", "Meadow", "Orchard"};

const char* const kStreetTypes[] = {" Street",    " Lane", " Crescent", " Drove", " Park",
                                    " Buildings", " Way",  " Grove",    " Road",  " Fields"};

// These sizes are the ranges handed to Random. Adding or removing an entry shifts which text a
// given random number selects, so the build stops until the count here is changed deliberately.
static_assert(std::size(kBuildingPrefixes) == 10);
static_assert(std::size(kBuildingSuffixes) == 10);
static_assert(std::size(kSurnames) == 30);
static_assert(std::size(kTradeSuffixes) == 22);
static_assert(std::size(kInvestorSuffixes) == 9);
static_assert(std::size(kTowns) == 65);
static_assert(std::size(kStreetNames) == 40);
static_assert(std::size(kStreetTypes) == 10);

// Taking the array by reference lets the compiler deduce N, so the range always matches the table;
// a plain pointer would not compile.
template <size_t N>
std::string Draw(const char* const (&table)[N]) {
  return table[Random(static_cast<int>(N))];
}

}  // namespace

std::string RandomBuildingName() {
  // The draws are separate statements because C++ does not fix the order in which the operands of
  // + are evaluated; in one expression the two draws could swap between compilers.
  std::string prefix = Draw(kBuildingPrefixes);
  std::string suffix = Draw(kBuildingSuffixes);
  return prefix + suffix;
}

std::string RandomSurname() { return Draw(kSurnames); }

std::string RandomTenantName() {
  // The suffix is drawn first although it is printed last. Index 3 and then index 0 give " Ltd"
  // and "Smith", hence "Smith Ltd".
  std::string suffix = Draw(kTradeSuffixes);
  std::string surname = Draw(kSurnames);
  return surname + suffix;
}

std::string RandomInvestorName() {
  std::string suffix = Draw(kInvestorSuffixes);
  std::string surname = Draw(kSurnames);
  return surname + suffix;
}

// With two of the 65 entries, London is twice as likely as any other town.
std::string RandomTownName() { return Draw(kTowns); }

std::string RandomStreetAddress() {
  // Random(98) yields 0 to 97, so adding 1 keeps the house number from being 0.
  int number = Random(98) + 1;
  std::string name = Draw(kStreetNames);
  std::string type = Draw(kStreetTypes);
  return IntToStr(number) + " " + name + type;
}

// The unit is chosen from the unrounded amount: 1,000 gives 1.0K and 2,500,000 gives 2.5M, but
// 999,960 still counts as thousands and rounds to 1,000.0K. Negative amounts of any size take the
// first branch and are shown in whole units.
std::string AbbreviateMoney(Currency amount) {
  if (amount < Currency::FromInt(1000)) return CurrToStrF(amount, TFloatFormat::ffCurrency, 0);
  if (amount < Currency::FromInt(1000000))
    return CurrToStrF(amount / 1000.0, TFloatFormat::ffCurrency, 1) + "K";
  return CurrToStrF(amount / 1000000.0, TFloatFormat::ffCurrency, 1) + "M";
}
