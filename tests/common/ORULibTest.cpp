/*
 * Checks the shared helper routines for text cleaning, date arithmetic, unique ids, launching,
 * folder deletion and user folders by comparing their results with worked values. Much of what the
 * helpers read is process-wide: format settings, clock, random seed, launcher and environment.
 * Guard objects replace these within a scope, so a guard has to be constructed before the call it
 * is meant to influence. File tests work inside temporary folders. The memory behind the unique
 * ids outlives a single test, which is why the fixed clock dates rise from 2031 to 2034 down the
 * file.
 */
#include "common/ORULib.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unordered_set>

#include "platform/Clock.h"
#include "platform/Exceptions.h"
#include "platform/FormatSettings.h"
#include "platform/Random.h"
#include "platform/TextFile.h"
#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

TDateTime D(int y, int m, int d) { return EncodeDate(y, m, d); }

using kestro_test::EnvGuard;
using kestro_test::TempFolder;

// The stream is a temporary, so it is flushed and closed at the end of the statement and the file
// is complete before the next line runs. The parent folder must exist already, because a failed
// open is not reported.
void Touch(const fs::path& p) { std::ofstream(p) << "x"; }

}  // namespace

TEST(ORULib, TrimsRemoveBlanksOnly) {
  EXPECT_EQ(TrimBlanks("   "), "");
  EXPECT_EQ(TrimBlanks(""), "");
  EXPECT_EQ(TrimBlanks("  a b  "), "a b");
  EXPECT_EQ(TrimBlanks("\ta\t"), "\ta\t");
  EXPECT_EQ(TrimLeadingBlanks("  a  "), "a  ");
  EXPECT_EQ(TrimTrailingBlanks("  a  "), "  a");
}

// Characters that do not belong to a number are dropped and the remaining digits close up, so
// "1e5" reads as 15, not 100000. Parentheses negate the value. A minus counts after leading blanks
// but not after another character, so "x-5" gives 5. Text that still makes no number, such as
// "1.2.3", gives 0 and does not throw.
TEST(ORULib, CleanStrToFloatCases) {
  FormatSettingsGuard guard;
  FormatSettings() = TFormatSettings();
  // The pound sign literal below is split before "1,000" because a hex escape takes in every hex
  // digit that follows it, so the 1 would otherwise become part of the escape.
  const struct {
    const char* text;
    double value;
  } cases[] = {
      {"(1,234.50)", -1234.5},
      {"", 0},
      {"-", 0},
      {"12.5%", 12.5},
      {"\xC2\xA3"
       "1,000",
       1000},
      {"1e5", 15},
      {"1.2.3", 0},
      {"  -7.25", -7.25},
      {"abc", 0},
      {"2.5m", 2.5},
      {"x-5", 5},
      {"(", 0},
      {"0.000", 0},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(CleanStrToFloat(c.text), c.value) << c.text;

  FormatSettings().DecimalSeparator = ',';
  FormatSettings().ThousandSeparator = '.';
  EXPECT_DOUBLE_EQ(CleanStrToFloat("1.234,5"), 1234.5);
  // The dot is now the thousand separator and is dropped, while the comma marks the decimals:
  // "1,234.5" becomes "1,2345", which is 1.2345.
  EXPECT_DOUBLE_EQ(CleanStrToFloat("1,234.5"), 1.2345);
}

// The number of parts decides the reading. A single number of five or six digits is a day serial,
// four digits are a year starting on 1 January, and two parts are month and year. Two-digit years
// turn at 50: 49 is 2049 and 50 is 1950. A time after the date is ignored, and an impossible date
// such as 31/02/2024 gives 0.
TEST(ORULib, CleanStrToDateCases) {
  FormatSettingsGuard guard;
  FormatSettings() = TFormatSettings();
  const struct {
    const char* text;
    TDateTime date;
  } cases[] = {
      {"45292", 45292},
      {"123456", 123456},
      {"2024", D(2024, 1, 1)},
      {"24", 0},
      {"3/24", D(2024, 3, 1)},
      {"1 Feb 49", D(2049, 2, 1)},
      {"1 Feb 50", D(1950, 2, 1)},
      {"1 2 3 4", 0},
      {"", 0},
      {"010324", 10324},  // six digits are a serial, not ddmmyy
      {"0103.4", D(2004, 3, 1)},
      {"1/3/24", D(2024, 3, 1)},
      {"  15-November-2024  ", D(2024, 11, 15)},
      {"01/03/2024 10:30", D(2024, 3, 1)},
      {"31/02/2024", 0},
      {"nonsense", 0},
      {"1.2.3.4.5.6.7.8.9.10.11", 0},
      {"//3//24", D(2024, 3, 1)},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(CleanStrToDate(c.text), c.date) << c.text;

  // The order of day and month comes from this setting, so "3/1/24" is now 1 March, whereas the
  // day-first default above reads "1/3/24" as that date.
  FormatSettings().ShortDateFormat = "mm/dd/yyyy";
  EXPECT_DOUBLE_EQ(CleanStrToDate("3/1/24"), D(2024, 3, 1));
  EXPECT_DOUBLE_EQ(CleanStrToDate("Mar 1 2024"), D(2024, 3, 1));
}

// The first argument selects the unit: 0 years, 1 months, 2 days, 3 quarters. Months are counted
// by calendar month and ignore the day, so 31 January to 1 February is 1. The other units divide
// elapsed days and round halves to the even number: 547.875 / 365.25 = 1.5 gives 2, 913.125 /
// 365.25 = 2.5 also gives 2, and 0.5 gives 0. An unknown unit or a date out of range gives 0.
TEST(ORULib, WholeAndFractionalPeriods) {
  const TDateTime jan31 = D(2024, 1, 31);
  EXPECT_EQ(WholePeriodsBetween(1, jan31, D(2024, 2, 1)), 1);
  EXPECT_EQ(WholePeriodsBetween(0, 1000, 1000 + 547.875), 2);
  EXPECT_EQ(WholePeriodsBetween(0, 1000, 1000 + 913.125), 2);
  EXPECT_EQ(WholePeriodsBetween(0, 1000, 1000 + 182.625), 0);
  EXPECT_EQ(WholePeriodsBetween(2, 100, 102.5), 2);
  EXPECT_EQ(WholePeriodsBetween(2, 100, 103.5), 4);
  EXPECT_EQ(WholePeriodsBetween(3, 1000, 1000 + 730.5), 8);
  EXPECT_EQ(WholePeriodsBetween(4, 1000, 2000), 0);
  EXPECT_EQ(WholePeriodsBetween(1, D(2024, 5, 1), D(2023, 3, 31)), -14);
  EXPECT_EQ(WholePeriodsBetween(1, 1e12, 0), 0);

  // The fractional form divides a count of calendar months: January to August is 7 months, or 7/3
  // quarters. Here 4 also means years and 5 also means quarters, and days are cut to whole ones,
  // so 10 to 20.5 is 10.
  EXPECT_DOUBLE_EQ(FractionalPeriodsBetween(1, D(2024, 1, 31), D(2024, 3, 1)), 2);
  EXPECT_DOUBLE_EQ(FractionalPeriodsBetween(0, D(2024, 1, 1), D(2025, 7, 1)), 1.5);
  EXPECT_DOUBLE_EQ(FractionalPeriodsBetween(4, D(2024, 1, 1), D(2025, 7, 1)), 1.5);
  EXPECT_DOUBLE_EQ(FractionalPeriodsBetween(3, D(2024, 1, 1), D(2024, 8, 1)), 7.0 / 3);
  EXPECT_DOUBLE_EQ(FractionalPeriodsBetween(5, D(2024, 1, 1), D(2024, 7, 1)), 2);
  EXPECT_DOUBLE_EQ(FractionalPeriodsBetween(2, 10, 20.5), 10);
  EXPECT_DOUBLE_EQ(FractionalPeriodsBetween(9, 10, 20), 0);
}

// When the target month lacks the day, month and quarter steps land on its first day (31 January
// plus one month is 1 February), but a year step from 29 February lands on the 28th. Month steps
// drop the time of day, day steps keep it, and an unknown kind returns the date unchanged.
TEST(ORULib, AddPeriodsToDateCases) {
  const struct {
    int n, kind;
    TDateTime date, expected;
  } cases[] = {
      {1, 1, D(2024, 1, 31), D(2024, 2, 1)},
      {-1, 1, D(2024, 1, 15), D(2023, 12, 15)},
      {-14, 1, D(2024, 3, 15), D(2023, 1, 15)},
      {1, 0, D(2024, 2, 29), D(2025, 2, 28)},
      {4, 4, D(2024, 2, 29), D(2028, 2, 29)},
      {2, 3, D(2024, 1, 10), D(2024, 7, 10)},
      {-1, 5, D(2024, 5, 31), D(2024, 2, 1)},
      {13, 1, D(2024, 12, 5), D(2026, 1, 5)},
      {1, 1, D(2024, 1, 15) + 0.5, D(2024, 2, 15)},
      {3, 2, D(2024, 1, 15) + 0.25, D(2024, 1, 18) + 0.25},
      {7, 6, D(2024, 1, 15) + 0.25, D(2024, 1, 15) + 0.25},
  };
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(AddPeriodsToDate(c.n, c.kind, c.date), c.expected)
        << c.n << " " << c.kind << " " << c.date;
  EXPECT_THROW(AddPeriodsToDate(10, 0, D(9995, 1, 1)), EConvertError);
  // quarters near the integer limit: refused, not wrapped
  EXPECT_THROW(AddPeriodsToDate(2147483647, 3, D(2024, 1, 1)), EConvertError);
  EXPECT_THROW(AddPeriodsToDate(-2147483647 - 1, 5, D(2024, 1, 1)), EConvertError);
  // NaN is listed separately because it compares false with both limits, so a range check asking
  // only "too small or too large" would let it through.
  for (const TDateTime bad : {1e300, -1e300, std::nan("")}) {
    EXPECT_THROW(AddPeriodsToDate(1, 1, bad), EConvertError) << bad;
    EXPECT_THROW(AddPeriodsToDate(1, 0, bad), EConvertError) << bad;
  }
}

TEST(ORULib, SmallRoutines) {
  EXPECT_TRUE(TextIsTrue("yes"));
  EXPECT_TRUE(TextIsTrue("True"));
  EXPECT_TRUE(TextIsTrue("t"));
  EXPECT_FALSE(TextIsTrue(""));
  EXPECT_FALSE(TextIsTrue("1"));
  EXPECT_FALSE(TextIsTrue(" yes"));

  // A date difference is in days, so 1.5 / 86400 is one and a half seconds. The first argument
  // sets the number of decimals.
  EXPECT_EQ(SecondsBetweenAsText(2, 0, 1.5 / 86400), "1.50");
  EXPECT_EQ(SecondsBetweenAsText(0, 0.5, 0.5 + 90.0 / 86400), "90");

  EXPECT_EQ(QuarterLabel(true, D(2024, 11, 15)), "24 - Q4");
  EXPECT_EQ(QuarterLabel(false, D(2024, 11, 15)), "2024 - Q4");
  EXPECT_EQ(QuarterLabel(false, D(2024, 3, 31)), "2024 - Q1");
  EXPECT_EQ(QuarterLabel(true, D(2009, 4, 1)), "09 - Q2");
  EXPECT_EQ(QuarterLabel(false, D(2024, 9, 30)), "2024 - Q3");

  RandomSeedGuard seed(42);
  const std::string letters = RandomCapitalLetters(200, 26);
  ASSERT_EQ(letters.size(), 200u);
  for (char c : letters) EXPECT_TRUE(c >= 'A' && c <= 'Z');
  EXPECT_EQ(RandomCapitalLetters(5, 1), "AAAAA");
  EXPECT_EQ(RandomCapitalLetters(0, 26), "");
}

TEST(ORULib, MakeUniqueIDFormAndGenerator) {
  ClockGuard clock(D(2031, 5, 6) + 0.3);
  RandomSeedGuard seed(12345);
  // Rehearses the draws from the same seed to learn the expected letters and the generator state
  // after four and eight draws. The seed must be set back before the first id is made, or the
  // comparison below would start from the wrong state.
  const std::string expectedLetters = RandomCapitalLetters(4, 26);
  const uint32_t seedAfterFour = RandSeed();
  RandomCapitalLetters(4, 26);
  const uint32_t seedAfterEight = RandSeed();
  SetRandSeed(12345);

  const std::string id = MakeUniqueID(4);
  ASSERT_EQ(id.size(), 15u);
  // The id starts with the clock in millionths of a day, about 0.086 seconds each. A date serial
  // of five digits makes that eleven digits, and four letters bring the id to fifteen characters.
  EXPECT_EQ(id.substr(0, 11), std::to_string(std::llround(Now() * 1000000.0)));
  EXPECT_EQ(id.substr(11), expectedLetters);
  EXPECT_EQ(RandSeed(), seedAfterFour);

  // Later ids of the same time step still advance the generator.
  const std::string next = MakeUniqueID(4);
  EXPECT_NE(next, id);
  EXPECT_EQ(next.substr(0, 11), id.substr(0, 11));
  EXPECT_EQ(RandSeed(), seedAfterEight);

  // They count up from the letters last issued in the step, Z carrying.
  const auto stepped = [](std::string letters) {
    // Works from the last letter leftwards: "ABZZ" turns both Z into A and raises B, giving
    // "ACAA".
    for (size_t i = letters.size(); i-- > 0;) {
      if (letters[i] < 'Z') {
        ++letters[i];
        break;
      }
      letters[i] = 'A';
    }
    return letters;
  };
  EXPECT_EQ(next.substr(11), stepped(expectedLetters));
  EXPECT_EQ(MakeUniqueID(4).substr(11), stepped(stepped(expectedLetters)));
}

TEST(ORULib, MakeUniqueIDNeverRepeats) {
  std::unordered_set<std::string> ids;
  for (int i = 0; i < 200000; ++i) {
    const std::string id = MakeUniqueID(4);
    ASSERT_EQ(id.size(), 15u);
    ASSERT_TRUE(ids.insert(id).second) << "duplicate " << id;
  }

  // The same with the clock standing still: one time step for every id,
  // and the same step again after the clock has moved away and back.
  ClockGuard clock(D(2032, 7, 8) + 0.61);
  std::unordered_set<std::string> still;
  // Four letters allow 26^4 = 456,976 ids in one step, so these 200,000 and the 1,000 made after
  // the clock returns fit without borrowing another step's digits.
  for (int i = 0; i < 200000; ++i) ASSERT_TRUE(still.insert(MakeUniqueID(4)).second);
  clock.Fixed()->Set(D(2032, 7, 9));
  MakeUniqueID(4);
  clock.Fixed()->Set(D(2032, 7, 8) + 0.61);
  for (int i = 0; i < 1000; ++i) ASSERT_TRUE(still.insert(MakeUniqueID(4)).second);

  // A step whose letters are used up lends the next step's digits.
  clock.Fixed()->Set(D(2033, 1, 2));
  std::unordered_set<std::string> one;
  // One letter gives only 26 ids per step, so at least the last four of these thirty need other
  // digits.
  for (int i = 0; i < 30; ++i) ASSERT_TRUE(one.insert(MakeUniqueID(1)).second);
}

TEST(ORULib, MakeUniqueIDKeepsABoundedMemoryAndStillNeverRepeats) {
  ClockGuard clock(D(2034, 3, 4) + 0.25);
  const TDateTime start = Now();
  const auto digitsNow = [] { return std::llround(Now() * 1000000.0); };
  const int64_t first = digitsNow();

  // More steps than are kept, two ids in each.
  std::unordered_set<std::string> ids;
  const size_t steps = kUniqueIDStepsKept + 100;
  for (size_t i = 0; i < steps; ++i) {
    // Each time is computed from the start instead of being added to the previous one, so rounding
    // errors do not build up and the digits rise by exactly one per step.
    clock.Fixed()->Set(start + static_cast<double>(i) / 1000000.0);
    for (int k = 0; k < 2; ++k) {
      const std::string id = MakeUniqueID(4);
      ASSERT_EQ(std::stoll(id.substr(0, 11)), digitsNow()) << "a new step keeps the clock's digits";
      ASSERT_TRUE(ids.insert(id).second) << "duplicate " << id;
    }
  }
  const int64_t last = digitsNow();
  // Proves that no step was skipped or doubled, which the digits expected further down depend on.
  ASSERT_EQ(last - first, static_cast<int64_t>(steps) - 1);

  // The first steps are forgotten: an id made there takes the digits after
  // the latest forgotten step, the oldest one still kept.
  clock.Fixed()->Set(start);
  const std::string back = MakeUniqueID(4);
  EXPECT_TRUE(ids.insert(back).second) << "duplicate " << back;
  // The kept steps run from last - kept + 1 to last. With 100 steps more than are kept, this is
  // first + 100. That step already issued two ids, so the insert above also shows that its letters
  // count on.
  EXPECT_EQ(std::stoll(back.substr(0, 11)), last - static_cast<int64_t>(kUniqueIDStepsKept) + 1);

  // A step still kept goes on counting from its letters.
  clock.Fixed()->Set(start + static_cast<double>(steps - 1) / 1000000.0);
  const std::string again = MakeUniqueID(4);
  EXPECT_EQ(std::stoll(again.substr(0, 11)), last);
  EXPECT_TRUE(ids.insert(again).second) << "duplicate " << again;
}

TEST(ORULib, ShellOpenGoesThroughTheLauncher) {
  std::string target, params, folder;
  {
    // The launcher writes into strings declared outside the block by reference, so they must
    // outlive the guard.
    ShellLauncherGuard launcher([&](const std::string& t, const std::string& p, const std::string& f) {
      target = t;
      params = p;
      folder = f;
      return true;
    });
    ShellOpenFile("https://example.com/a b", "x", "/tmp");
    EXPECT_EQ(target, "https://example.com/a b");
    EXPECT_EQ(params, "x");
    EXPECT_EQ(folder, "/tmp");
  }
  {
    ShellLauncherGuard launcher(
        [](const std::string&, const std::string&, const std::string&) { return false; });
    try {
      ShellOpenFile("/tmp/report.xlsx");
      FAIL() << "no exception";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), "Cannot launch ");
    }
  }
  // The desktop launcher refuses a missing file before starting anything.
  EXPECT_THROW(ShellOpenFile("/nonexistent/kestro/file.pdf"), Exception);
  EXPECT_THROW(ShellOpenFile(""), Exception);
}

TEST(ORULib, InvertStringBytesIsItsOwnInverse) {
  std::string all;
  // Inversion works on the Windows-1252 byte, not on the UTF-8 bytes, as 255 minus the value. Byte
  // 0xFF becomes a zero character inside the string, which has to survive the way back.
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  const std::string text = Windows1252ToUtf8(all);
  const std::string once = InvertStringBytes(text);
  EXPECT_NE(once, text);
  EXPECT_EQ(InvertStringBytes(once), text);
  EXPECT_EQ(InvertStringBytes("A"), "\xC2\xBE");         // 0x41 -> 0xBE
  EXPECT_EQ(InvertStringBytes("\xE2\x82\xAC"), "\x7F");  // euro sign 0x80 -> 0x7F
}

TEST(ORULib, DeleteDirectoryTree) {
  TempFolder tmp("kestro_orulib");
  const fs::path root = tmp.Path() / "tree";
  fs::create_directories(root / "a" / "b");
  fs::create_directories(root / "c");
  Touch(root / "f1");
  Touch(root / "a" / "f2");
  Touch(root / "a" / "b" / "f3");
  Touch(root / "c" / ".hidden");
  fs::create_directories(tmp.Path() / "outside");
  Touch(tmp.Path() / "outside" / "keep");
  fs::create_directory_symlink(tmp.Path() / "outside", root / "link");

  // With true the root folder itself stays. The hidden file survives and so keeps its folder c,
  // and the symbolic link is removed without following it into "outside".
  DeleteDirectoryTree(root.string() + "/", true);
  EXPECT_TRUE(fs::exists(root));
  EXPECT_FALSE(fs::exists(root / "f1"));
  EXPECT_FALSE(fs::exists(root / "a"));
  EXPECT_TRUE(fs::exists(root / "c" / ".hidden"));
  EXPECT_FALSE(fs::exists(root / "link"));
  EXPECT_TRUE(fs::exists(tmp.Path() / "outside" / "keep"));

  fs::remove(root / "c" / ".hidden");
  DeleteDirectoryTree(root.string(), false);
  EXPECT_FALSE(fs::exists(root));
  // A folder that does not exist is accepted without an exception.
  DeleteDirectoryTree((tmp.Path() / "missing").string(), false);
}

TEST(ORULib, DeleteRoutinesLeaveHomeAndItsParentsAlone) {
  TempFolder tmp("kestro_orulib");
  const fs::path home = tmp.Path() / "home";
  fs::create_directories(home / "Documents");
  Touch(home / "file");
  EnvGuard env("HOME", home.c_str());
  DeleteDirectoryTree(home.string(), false);
  DeleteDirectoryTree(tmp.Path().string(), false);
  // An age of -1 day puts the cutoff in the future, so the new file counts as old and only the
  // protection of the home folder can save it.
  DeleteFilesOlderThan(home.string() + "/", -1);
  EXPECT_TRUE(fs::exists(home / "file"));
  EXPECT_TRUE(fs::exists(home / "Documents"));
  DeleteDirectoryTree("", false);
  DeleteFilesOlderThan("", -1);
}

TEST(ORULib, DeleteFilesOlderThan) {
  TempFolder tmp("kestro_orulib");
  const fs::path oldFile = tmp.Path() / "old.tmp";
  const fs::path newFile = tmp.Path() / "new.tmp";
  const fs::path oldFolder = tmp.Path() / "sub";
  Touch(oldFile);
  Touch(newFile);
  fs::create_directory(oldFolder);
  const auto tenDaysAgo = fs::file_time_type::clock::now() - std::chrono::hours(24 * 10);
  fs::last_write_time(oldFile, tenDaysAgo);
  // The folder is made as old as the deleted file, so its survival shows that age alone does not
  // remove folders.
  fs::last_write_time(oldFolder, tenDaysAgo);

  DeleteFilesOlderThan(tmp.Path().string() + "/", 5);
  EXPECT_FALSE(fs::exists(oldFile));
  EXPECT_TRUE(fs::exists(newFile));
  EXPECT_TRUE(fs::exists(oldFolder));
}

TEST(ORULib, UserNameAndFolders) {
  const passwd* pw = getpwuid(geteuid());
  ASSERT_NE(pw, nullptr);
  EXPECT_EQ(GetWindowsUserName(), pw->pw_name);

  TempFolder tmp("kestro_orulib");
  EnvGuard home("HOME", tmp.Path().c_str());
  EnvGuard config("XDG_CONFIG_HOME", (tmp.Path() / "config").c_str());
  {
    EnvGuard docs("XDG_DOCUMENTS_DIR");
    EnvGuard desk("XDG_DESKTOP_DIR");
    // Both variables must be absent here, or the settings of the machine running the test would
    // decide the result. With no configuration file yet, the defaults under HOME apply.
    docs.Unset();
    desk.Unset();
    EXPECT_EQ(UserDocumentsFolder(), tmp.Path().string() + "/Documents/");
    EXPECT_EQ(UserDesktopFolder(), tmp.Path().string() + "/Desktop/");
    fs::create_directories(tmp.Path() / "config");
    std::ofstream(tmp.Path() / "config" / "user-dirs.dirs")
        << "# comment\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n";
    EXPECT_EQ(UserDocumentsFolder(), tmp.Path().string() + "/Dokumente/");
  }
  // The configuration file still names Dokumente, so this shows that the environment variable wins
  // over it. The result gains a closing slash.
  EnvGuard docs("XDG_DOCUMENTS_DIR", "/srv/docs");
  EXPECT_EQ(UserDocumentsFolder(), "/srv/docs/");
  EXPECT_EQ(UserHomeFolder(), tmp.Path().string() + "/");
  const std::string program = ProgramFolder();
  ASSERT_FALSE(program.empty());
  EXPECT_EQ(program.back(), '/');
  EXPECT_TRUE(fs::is_directory(program));
}
