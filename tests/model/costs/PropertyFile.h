#pragma once
// A valuation file with one portfolio holding one estate, for the cost,
// loan and ground-rent tests that need a real portfolio manager.

#include "model/holdings/ORUPortfolio.h"
#include "tests/model/holdings/FileFixture.h"

namespace kestro_test {

struct PropertyFile : FileFixture {
  TORUPortfolio* portfolio = manager->AddPortfolio();
  TORUEstate* estate = portfolio->AddEstate();
};

}  // namespace kestro_test
