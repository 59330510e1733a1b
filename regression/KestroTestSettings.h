#pragma once
// Settings and process state of the regression suite: the work folder where
// cases write files they reload, the folder of stored valuation files the
// loading cases read, and the environment every run of the suite uses.
//
// KESTRO_TEST_WORK_FOLDER and KESTRO_TEST_FILE_FOLDER override the folders;
// by default the work folder lies under the system temporary folder and the
// stored files are the source tree's fixtures. Folder texts end in "/".

#include <memory>
#include <string>

#include "platform/TDateTime.h"

// The work folder, created with its parents when missing. A folder that
// cannot be created is still returned; the first save into it raises.
std::string WorkFolder();
// The folder of stored valuation files (never created here).
std::string TestFileFolder();

// The fixed "now" of a run: 14 June 2024, 09:00.
TDateTime SuiteNow();

// For the life of the guard: the clock stands at SuiteNow, the random source
// has a fixed seed, the program's own display formats are in force (short
// dates day first), and the home folder is an empty folder of the suite's
// own, so no default-settings file of the user's changes the engine's
// defaults. Everything is put back when the guard goes.
class TSuiteEnvironment {
 public:
  TSuiteEnvironment();
  ~TSuiteEnvironment();
  TSuiteEnvironment(const TSuiteEnvironment&) = delete;
  TSuiteEnvironment& operator=(const TSuiteEnvironment&) = delete;

  // The home folder the run uses.
  const std::string& HomeFolder() const;

 private:
  struct TState;
  std::unique_ptr<TState> FState;
};
