// The throwaway PostgreSQL cluster stops when the tests end.
#include <gtest/gtest.h>

#include "tests/support/TestDatabases.h"

namespace {

class TPostgresEnvironment : public ::testing::Environment {
 public:
  void TearDown() override { kestro_test::StopTestPostgres(); }
};
const auto* kEnvironment = ::testing::AddGlobalTestEnvironment(new TPostgresEnvironment);

}  // namespace
