// The report modules read the user's defaults from the home folder.

#include "tests/support/TempHomeEnvironment.h"

namespace {
[[maybe_unused]] ::testing::Environment* const gTempHome =
    ::testing::AddGlobalTestEnvironment(new kestro_test::TempHomeEnvironment);
}  // namespace
