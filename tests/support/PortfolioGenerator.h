#pragma once
// Seeded valuation files of a chosen size for benchmarks and tests: estates
// of mixed offices, shops and sheds with let and vacant units, rent reviews,
// break clauses, fixed uplifts, per-unit and capital costs, and here and there
// a loan or a head lease. The same seed and size always give the same file.
// The caller fixes the clock, the random source and the user's home folder
// (ids and the user's defaults come from them).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/FormatSettings.h"
#include "platform/Random.h"
#include "platform/TDateTime.h"
#include "platform/UserInteraction.h"

class TORUCashflow;
class TORUEstate;
class TORUGroundRent;
class TORUObject;
class TORUPortfolioManager;

namespace kestro_test {

constexpr std::uint32_t kPortfolioSeed = 20261214;

struct TGeneratedPortfolio {
  int Units = 0;
  int Estates = 0;
  int VacantUnits = 0;
  int BreakClauses = 0;
  int FixedUplifts = 0;
  int Costs = 0;
  int Loans = 0;
  int GroundRents = 0;
};

// Valued on 25 March 2025 over 120 months, quarterly in advance.
TDateTime GeneratedValuationDate();

// The fixed world a generated file is made and valued in: the valuation
// date as today, a fixed random source, the default formats, no dialogs.
struct TGeneratedWorld {
  FormatSettingsGuard Formats;
  ClockGuard Clock{GeneratedValuationDate()};
  RandomSeedGuard Seed{1};
  UserInteractionGuard UI;
  TGeneratedWorld() { FormatSettings() = TFormatSettings(); }
};

// A file of one portfolio of iUnits units (at least 1) in estates of 5 to
// 40 units; what it holds is counted into oCounts when given.
std::unique_ptr<TORUPortfolioManager> GeneratePortfolio(int iUnits, TGeneratedPortfolio* oCounts = nullptr,
                                                        std::uint32_t iSeed = kPortfolioSeed);
// A file of one portfolio holding one estate of iUnits units.
std::unique_ptr<TORUPortfolioManager> GenerateEstate(int iUnits, TGeneratedPortfolio* oCounts = nullptr,
                                                     std::uint32_t iSeed = kPortfolioSeed);

// The first estate of the file (null when there is none).
TORUEstate* FirstEstate(TORUPortfolioManager& iManager);

// A ground rent out of the estate as the generator adds one (a lease from
// 1988 to 2112 reviewed every 5 years to a tenth of the rents); null when
// the estate can have none.
TORUGroundRent* AddGeneratedGroundRent(TORUEstate& iEstate);

// An object by the names of it and of its parents ("Portfolio/Estate/Unit/"):
// it names the units' copies of per-unit costs, made afresh for each run.
std::string PathOf(const TORUObject* iObject);

// One period of a run, depth first through every top period.
struct TPeriodNode {
  std::string Object;
  int Children;
  double Net, Discounted, Costs, Rent, Loan;
  double OwnRates, CapExDiscounted;  // at the amounts' own rates
  bool operator==(const TPeriodNode&) const = default;
};
std::vector<TPeriodNode> FlattenPeriodTrees(const TORUCashflow& iCashflow);

}  // namespace kestro_test
