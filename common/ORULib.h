#pragma once

// Shared free routines: blank trimming, tolerant reading of typed numbers and
// dates, period arithmetic, unique ids, shell open, folder clean-up and the
// enumerations of the typed edit boxes.

#include <cstddef>
#include <functional>
#include <string>

#include "platform/TDateTime.h"

enum TDataType {
  dtCurrency,
  dtNumber,
  dtNumberSuffix,
  dtPercentage,
  dtDateFull,
  dtDateYearly,
  dtDateMonthly,
  dtText,
  dtDateFullWithMonthNames
};

enum TDateFormat { dfLong, dfShort };

// Blank means ' ' only; tabs and other white space stay.
std::string TrimLeadingBlanks(const std::string& s);
std::string TrimTrailingBlanks(const std::string& s);
std::string TrimBlanks(const std::string& s);

// Digits and the decimal separator only; a leading '-' or '(' makes it
// negative. Never raises: unreadable text gives 0.
double CleanStrToFloat(const std::string& s);

// A date serial from loosely typed text; 0 when unreadable. Never raises.
TDateTime CleanStrToDate(const std::string& s);

// Period kinds: 0 years, 1 calendar months, 2 days, 3 quarters,
// 4 years and 5 quarters (where a routine accepts them).
int WholePeriodsBetween(int kind, TDateTime fromDate, TDateTime toDate);
double FractionalPeriodsBetween(int kind, TDateTime fromDate, TDateTime toDate);
TDateTime AddPeriodsToDate(int n, int kind, TDateTime date);

// True when the first character is T or Y in either case.
bool TextIsTrue(const std::string& s);

// (toTime - fromTime) in seconds, fixed-point with the given decimals.
std::string SecondsBetweenAsText(int decimals, TDateTime fromTime, TDateTime toTime);

// Opens a file, folder or address with the desktop's handler (never through a
// shell command line). Raises Exception "Cannot launch " when it cannot.
void ShellOpenFile(const std::string& fileName, const std::string& parameters = "",
                   const std::string& workingFolder = "");

// The launcher behind ShellOpenFile; answers false when the open failed.
// Tests install their own so nothing is opened.
using TShellLauncher = std::function<bool(const std::string& target, const std::string& parameters,
                                          const std::string& workingFolder)>;
TShellLauncher SetShellLauncher(TShellLauncher launcher);  // nullptr = the desktop; answers the previous one
class ShellLauncherGuard {
 public:
  explicit ShellLauncherGuard(TShellLauncher launcher);
  ~ShellLauncherGuard();
  ShellLauncherGuard(const ShellLauncherGuard&) = delete;
  ShellLauncherGuard& operator=(const ShellLauncherGuard&) = delete;

 private:
  TShellLauncher previous_;
};

// count characters 'A' + Random(range), from the process-wide generator.
std::string RandomCapitalLetters(int count, int range);

// Deletes the folder's files and, depth-first, its subfolders; removes the
// folder itself unless keepFolder. Files that cannot be deleted and hidden
// entries are left alone. The root, the home folder, the program's folder and
// their parents are never touched.
void DeleteDirectoryTree(const std::string& folder, bool keepFolder);

// Deletes each file (not subfolders) of the folder older than the given days.
void DeleteFilesOlderThan(const std::string& folder, double days);

// Every byte complemented, through Windows-1252; its own inverse.
std::string InvertStringBytes(const std::string& s);

// Day serial x 1,000,000 as whole digits (11 for present-day dates) followed
// by letterCount capitals. No id is issued twice in a process. What it keeps
// to ensure that is bounded: it remembers the latest kUniqueIDStepsKept time
// steps of each letter count; an id made when the clock stands at or before
// a step it has forgotten takes the digits of the step after that one.
inline constexpr size_t kUniqueIDStepsKept = 4096;
std::string MakeUniqueID(int letterCount);

// The login name of the current user.
std::string GetWindowsUserName();

// "2024 - Q4", or "24 - Q4" in the short form.
std::string QuarterLabel(bool shortForm, TDateTime date);

// Folders of the current user and of the program, each ending in '/'.
std::string UserHomeFolder();       // $HOME
std::string UserDocumentsFolder();  // XDG_DOCUMENTS_DIR, else $HOME/Documents
std::string UserDesktopFolder();    // XDG_DESKTOP_DIR, else $HOME/Desktop
std::string KestroHomeFolder();     // the documents folder followed by "ORU Kestro/"
std::string ProgramFolder();        // the folder of the running program file
