/*
 * Keeps the one installed runner for the whole program; a later installation replaces an earlier
 * one.
 */
#include "app/ui/shell/ValuationTestsRunner.h"

namespace {
// constinit sets the null before any dynamic initialisation, so a runner installed during program
// start is not overwritten.
constinit TValuationTestsRunner gRunner = nullptr;
}  // namespace

void InstallValuationTestsRunner(TValuationTestsRunner ARunner) { gRunner = ARunner; }
TValuationTestsRunner InstalledValuationTestsRunner() { return gRunner; }
