#pragma once
// The window behind the developer menu's "Valuation Tests...". The built-in
// regression suite lies above the program's layers, so it installs the
// window when the program links it; a build without it says the item is
// not available.

class QWidget;

// Shows the runner over the registered suites, modally, and frees it when it closes.
using TValuationTestsRunner = void (*)(QWidget* AParent);
void InstallValuationTestsRunner(TValuationTestsRunner ARunner);
TValuationTestsRunner InstalledValuationTestsRunner();
