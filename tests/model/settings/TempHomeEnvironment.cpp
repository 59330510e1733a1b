// The defaults objects these tests make look for the user's folders.

#include "tests/support/TempHomeEnvironment.h"

namespace {
[[maybe_unused]] ::testing::Environment* const gTempHome =
    ::testing::AddGlobalTestEnvironment(new kestro_test::TempHomeEnvironment);
}  // namespace
