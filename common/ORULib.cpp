/*
 * Collects helpers for tolerant number and date reading, period arithmetic, opening files on the
 * desktop, process-unique ids, folder lookup and clean-up. Text conversions follow the current
 * FormatSettings and answer 0 for input they cannot read, while stepping a date out of range and a
 * failed launch throw. The clean-up routines pass their folder through one protection check first
 * and report nothing when a deletion fails. Two pieces of state outlive a call, each behind its
 * own mutex: the installed launcher and the record of recently issued id steps.
 */
#include "common/ORULib.h"

#include <fcntl.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "platform/Clock.h"
#include "platform/Exceptions.h"
#include "platform/FormatSettings.h"
#include "platform/Random.h"
#include "platform/SysUtils.h"
#include "platform/TextFile.h"

// Handed to posix_spawnp so that the launched program inherits this process's environment.
extern char** environ;

namespace fs = std::filesystem;

// ---- trimming --------------------------------------------------------------

std::string TrimLeadingBlanks(const std::string& s) {
  // Only the space character counts, so tabs and line ends stay; a text of nothing but spaces
  // becomes empty.
  const auto first = s.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : s.substr(first);
}

std::string TrimTrailingBlanks(const std::string& s) {
  const auto last = s.find_last_not_of(' ');
  return last == std::string::npos ? std::string() : s.substr(0, last + 1);
}

std::string TrimBlanks(const std::string& s) { return TrimLeadingBlanks(TrimTrailingBlanks(s)); }

// ---- tolerant conversions -----------------------------------------------------

double CleanStrToFloat(const std::string& s) {
  // Characters other than digits and the decimal separator are dropped before parsing, so with '.'
  // as separator "1,250.50" reads as 1250.5. A kept text that still does not parse, such as one
  // with two separators, gives 0, so a caller cannot tell a bad text from a real zero.
  try {
    if (s.empty()) return 0;
    const std::string text = TrimLeadingBlanks(s);
    // An opening bracket marks a negative amount as in accounts: "(1,250)" becomes -1250. The sign
    // is noted here because the filter below drops it.
    const bool negative = !text.empty() && (text[0] == '-' || text[0] == '(');
    const char decimal = FormatSettings().DecimalSeparator;
    std::string kept;
    for (char c : text)
      if ((c >= '0' && c <= '9') || c == decimal) kept += c;
    if (kept.empty()) return 0;
    if (negative) kept.insert(kept.begin(), '-');
    double v = 0;
    if (!TryStrToFloat(kept, v) || !std::isfinite(v)) return 0;
    return v;
  } catch (...) {
    return 0;
  }
}

namespace {

// The fixed splitters work under every date format; the configured separator is accepted on top of
// them.
bool IsDateSplitter(char c, char dateSeparator) {
  return c == ' ' || c == '.' || c == '/' || c == '-' || c == dateSeparator;
}

int RoundedPart(const std::string& part) {
  const double v = std::nearbyint(CleanStrToFloat(part));
  if (v > 1e6 || v < -1e6) return 0;  // no valid date part; keeps the cast defined
  return static_cast<int>(v);
}

}  // namespace

TDateTime CleanStrToDate(const std::string& s) {
  try {
    if (s.empty()) return 0;
    int64_t serial = 0;
    // The length test keeps a four-digit year out of the serial branch: "2025" goes on to be read
    // as a year, while "45741" is taken as a day number.
    if (s.size() > 4 && TryStrToInt64(s, serial)) return static_cast<TDateTime>(serial);

    const TFormatSettings& fs = FormatSettings();
    std::string text = TrimBlanks(s);
    const auto blank = text.find(' ');
    // Cuts off a time of day: in "25/03/2025 14:30" the first blank is at index 10. In "25 Mar
    // 2025" it is at index 2, so the blanks there remain as splitters.
    if (blank != std::string::npos && blank >= 6) text.erase(blank);
    if (text.size() == 6 && text.find(' ') == std::string::npos &&
        text.find(fs.DateSeparator) == std::string::npos)
      text = text.substr(0, 2) + ' ' + text.substr(2, 2) + ' ' + text.substr(4);

    std::vector<std::string> parts;
    std::string current;
    for (char c : text) {
      if (IsDateSplitter(c, fs.DateSeparator)) {
        // Empty pieces are skipped, so a run of splitters, as in "25. 3. 2025", counts as one.
        if (!current.empty()) parts.push_back(current);
        current.clear();
      } else {
        current += c;
      }
    }
    if (!current.empty()) parts.push_back(current);
    if (parts.size() > 10) return 0;

    for (auto& part : parts) {
      // Month names match on their first three letters in either case, so "March" becomes "3" when
      // the configured short name is "Mar". Other parts stay as they are for RoundedPart.
      const std::string head = UpperCase(part.substr(0, 3));
      for (int m = 0; m < 12; ++m)
        if (head == UpperCase(fs.ShortMonthNames[m])) {
          part = IntToStr(m + 1);
          break;
        }
    }

    // The day starts at 1 because the one-part and two-part forms do not set it: "2025" gives 1
    // January 2025 and "Mar 2025" gives 1 March 2025.
    int y = 0, m = 0, d = 1;
    switch (parts.size()) {
      case 1:
        if (parts[0].size() != 4) return 0;
        y = RoundedPart(parts[0]);
        m = 1;
        break;
      case 2:
        m = RoundedPart(parts[0]);
        y = RoundedPart(parts[1]);
        break;
      case 3: {
        // Only the first letter of the short date format decides the order; any format not
        // starting with d is read as month, day, year.
        const bool dayFirst =
            !fs.ShortDateFormat.empty() && (fs.ShortDateFormat[0] == 'd' || fs.ShortDateFormat[0] == 'D');
        d = RoundedPart(parts[dayFirst ? 0 : 1]);
        m = RoundedPart(parts[dayFirst ? 1 : 0]);
        y = RoundedPart(parts[2]);
        break;
      }
      default:
        return 0;
    }
    // Two-digit years turn at 50: 49 becomes 2049 and 50 becomes 1950. Years from 100 up are taken
    // as written.
    if (y < 50)
      y += 2000;
    else if (y <= 99)
      y += 1900;
    TDateTime result = 0;
    return TryEncodeDate(y, m, d, result) ? result : 0;
  } catch (...) {
    return 0;
  }
}

// ---- periods ----------------------------------------------------------------

namespace {

// Counts month boundaries and ignores the day: 31 January to 1 February is 1, while 1 to 31
// January is 0. The result is negative when toDate lies in an earlier month.
int CalendarMonthsBetween(TDateTime fromDate, TDateTime toDate) {
  int y1, m1, d1, y2, m2, d2;
  DecodeDate(fromDate, y1, m1, d1);
  DecodeDate(toDate, y2, m2, d2);
  return 12 * (y2 - y1) + (m2 - m1);
}

int RoundToInt(double v) {
  const double r = std::nearbyint(v);
  // The comparison is negated so that NaN fails it too; casting NaN or an out-of-range double to
  // int would be undefined.
  if (!(r > -2147483648.0 && r < 2147483648.0)) return 0;
  return static_cast<int>(r);
}

}  // namespace

int WholePeriodsBetween(int kind, TDateTime fromDate, TDateTime toDate) {
  // Dates outside the supported range give 0, the same answer as for an unknown kind.
  if (!InDateRange(fromDate) || !InDateRange(toDate)) return 0;
  try {
    switch (kind) {
      case 0:
        // Years come from the day count, rounded to the nearest: 200 days / 365.25 is about 0.55,
        // which gives 1.
        return RoundToInt((toDate - fromDate) / 365.25);
      case 1:
        return CalendarMonthsBetween(fromDate, toDate);
      case 2:
        return RoundToInt(toDate - fromDate);
      case 3:
        return 4 * RoundToInt((toDate - fromDate) / 365.25);
      default:
        return 0;
    }
  } catch (...) {
    return 0;
  }
}

// Years and quarters are derived from whole calendar months, so days never add a fraction. From 25
// March 2025 to 24 June 2026 is 15 months, which gives 1.25 years or 5 quarters.
double FractionalPeriodsBetween(int kind, TDateTime fromDate, TDateTime toDate) {
  if (!InDateRange(fromDate) || !InDateRange(toDate)) return 0;
  try {
    switch (kind) {
      case 1:
        return CalendarMonthsBetween(fromDate, toDate);
      case 2:
        return RoundToInt(toDate - fromDate);
      case 0:
      case 4:
        return CalendarMonthsBetween(fromDate, toDate) / 12.0;
      case 3:
      case 5:
        return CalendarMonthsBetween(fromDate, toDate) / 3.0;
      default:
        return 0;
    }
  } catch (...) {
    return 0;
  }
}

// Steps a date by n periods, backwards when n is negative. The month and year kinds rebuild the
// date from year, month and day and so lose a time of day, whereas the day kind keeps it. An
// unknown kind returns the date unchanged.
TDateTime AddPeriodsToDate(int n, int kind, TDateTime date) {
  // Widened before the multiplication by 3, which could overflow an int.
  int64_t months = n;
  if (kind == 3 || kind == 5) {
    kind = 1;
    months *= 3;
  }
  int y, m, d;
  switch (kind) {
    case 1: {
      DecodeDate(date, y, m, d);
      // months counted from year 0 so that the roll works both ways
      const int64_t total = static_cast<int64_t>(y) * 12 + (m - 1) + months;
      // Rounds down for negative totals as well, which keeps tm within 1 to 12. For January 2025
      // plus one month, total is 24301, ty is 2025 and tm is 2.
      const int64_t ty = total >= 0 ? total / 12 : -((-total + 11) / 12);
      const int tm = static_cast<int>(total - ty * 12) + 1;
      // Checked while still 64 bits wide, so the casts to int below cannot cut the year short.
      if (ty < 1 || ty > 9999) throw EConvertError("Invalid argument to date encode");
      // A day the target month lacks becomes the first of that same month: 31 January 2025 plus
      // one month gives 1 February 2025.
      if (d > DaysInAMonth(static_cast<int>(ty), tm)) d = 1;
      return EncodeDate(static_cast<int>(ty), tm, d);
    }
    case 0:
    case 4: {
      DecodeDate(date, y, m, d);
      const int64_t ty = static_cast<int64_t>(y) + n;
      if (ty < 1 || ty > 9999) throw EConvertError("Invalid argument to date encode");
      // Only 29 February can fail here, since the month is unchanged: 29 February 2024 plus one
      // year gives 28 February 2025.
      if (d > DaysInAMonth(static_cast<int>(ty), m)) d = 28;
      return EncodeDate(static_cast<int>(ty), m, d);
    }
    case 2:
      return date + n;
    default:
      return date;
  }
}

// Looks at the first character alone, so "Yes" and "true" count while "1" and a text with a
// leading blank do not.
bool TextIsTrue(const std::string& s) {
  if (s.empty()) return false;
  const char c = s[0];
  return c == 'T' || c == 't' || c == 'Y' || c == 'y';
}

std::string SecondsBetweenAsText(int decimals, TDateTime fromTime, TDateTime toTime) {
  // Dates count in days, hence 86400 seconds to the unit; the text is negative when toTime comes
  // first.
  return FloatToStrF((toTime - fromTime) * 86400.0, TFloatFormat::ffFixed, 15, decimals);
}

// ---- shell open ----------------------------------------------------------------

namespace {

// Starts xdg-open with the target as its one argument. An exit status that
// comes within a moment counts; a handler still running counts as opened.
bool DesktopLaunch(const std::string& target, const std::string& /*parameters*/,
                   const std::string& workingFolder) {
  std::string arg = target;
  if (!arg.empty() && arg[0] == '-') arg = "./" + arg;  // never read as an option
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // A folder that does not exist is passed over, because a failing chdir action would make the
  // whole spawn fail.
  if (!workingFolder.empty() && DirectoryExists(workingFolder))
    posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  std::vector<char*> argv{const_cast<char*>("xdg-open"), arg.data(), nullptr};
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, "xdg-open", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  // Polls up to 30 times, 50 ms apart, so the caller waits about 1.5 seconds at most. An exit in
  // that time is judged by its status.
  for (int i = 0; i < 30; ++i) {
    int status = 0;
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    // The child's status can no longer be collected, so the started launch is taken as opened.
    if (done < 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // Waits for the child in the background so that it does not stay a zombie after it exits. The
  // pid is captured by value because this function returns first.
  std::thread([pid] {
    int status = 0;
    waitpid(pid, &status, 0);
  }).detach();
  return true;
}

std::mutex& LauncherMutex() {
  static std::mutex m;
  return m;
}

// An empty launcher means the desktop one is used. Hold LauncherMutex while touching the returned
// reference.
TShellLauncher& CurrentLauncher() {
  static TShellLauncher launcher;
  return launcher;
}

bool IsAddress(const std::string& s) {
  const auto colon = s.find("://");
  if (colon == std::string::npos || colon == 0) return StartsText("mailto:", s);
  for (size_t i = 0; i < colon; ++i) {
    const char c = s[i];
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

}  // namespace

// Swaps in one locked step and returns the former launcher, which the guard needs in order to put
// it back.
TShellLauncher SetShellLauncher(TShellLauncher launcher) {
  std::lock_guard<std::mutex> lock(LauncherMutex());
  return std::exchange(CurrentLauncher(), std::move(launcher));
}

ShellLauncherGuard::ShellLauncherGuard(TShellLauncher launcher)
    : previous_(SetShellLauncher(std::move(launcher))) {}

// Restores whatever was installed at construction, so nested guards must end in reverse order.
ShellLauncherGuard::~ShellLauncherGuard() { SetShellLauncher(std::move(previous_)); }

void ShellOpenFile(const std::string& fileName, const std::string& parameters,
                   const std::string& workingFolder) {
  TShellLauncher launcher;
  {
    // The launcher is copied and the lock released before the call, so a launcher may itself call
    // SetShellLauncher without a deadlock, and a slow one does not block other threads.
    std::lock_guard<std::mutex> lock(LauncherMutex());
    launcher = CurrentLauncher();
  }
  bool ok = false;
  if (!fileName.empty()) {
    if (!launcher) {
      // a plain path must exist, as the shell would insist
      std::string target = fileName;
      if (!IsAddress(target)) {
        std::error_code ec;
        fs::path p(target);
        if (p.is_relative() && !workingFolder.empty()) p = fs::path(workingFolder) / p;
        if (!fs::exists(p, ec)) throw Exception("Cannot launch ");
        target = p.string();
      }
      ok = DesktopLaunch(target, parameters, workingFolder);
    } else {
      // An installed launcher gets the arguments untouched, without the existence check. An empty
      // file name never reaches it and ends in the exception below.
      ok = launcher(fileName, parameters, workingFolder);
    }
  }
  if (!ok) throw Exception("Cannot launch ");
}

// ---- random letters and ids ------------------------------------------------------

std::string RandomCapitalLetters(int count, int range) {
  // A negative count gives an empty string; 65 is the code of 'A'.
  std::string s(static_cast<size_t>(std::max(count, 0)), 'A');
  for (char& c : s) c = static_cast<char>(65 + Random(range));
  return s;
}

namespace {

// Ids made in the same 0.0864-second step share their digits. The first id
// of a step takes random letters; later ones count up from the letters last
// issued in that step (base 26, A to Z), so no id repeats within the process,
// also when the clock returns to a step it has been at. A step whose letters
// are all used lends the id the next step's digits. The generator is still
// advanced for every id, as if the letters were drawn.
//
// Only the latest kUniqueIDStepsKept steps of each letter count are kept.
// Older ones are forgotten, the latest of them marked as the floor: an id
// whose step is at or below the floor takes the step after it, so forgotten
// steps are never issued again.
struct TIdStep {
  std::string digits;   // the step's digits as text
  std::string letters;  // the last letters issued in this step
  uint64_t issued = 0;  // how many ids this step has issued
};

// The iterator points into this object's own map, so a copied or moved value would carry one that
// belongs to another map. It must also stay declared after kept, which its initializer uses.
struct TIdSteps {
  std::map<int64_t, TIdStep> kept;  // by digits
  std::optional<int64_t> floor;     // the latest forgotten step
  // The step issued from last, found again without a search; end() when none.
  std::map<int64_t, TIdStep>::iterator last = kept.end();
};

// Number of ids one step can issue, 26 to the power of count: 1 for no letters, 676 for two. From
// 14 letters on it no longer fits and is held at the maximum.
uint64_t LetterSpace(int count) {
  uint64_t space = 1;
  for (int i = 0; i < count; ++i) {
    if (space > UINT64_MAX / 26) return UINT64_MAX;
    space *= 26;
  }
  return space;
}

// Adds one from the right with carry: "AZ" becomes "BA", and "ZZ" wraps to "AA". The wrap lets a
// step that began at random letters still reach each combination once before its issued count
// fills the space.
void StepLetters(std::string& letters) {
  for (size_t i = letters.size(); i-- > 0;) {
    if (letters[i] < 'Z') {
      ++letters[i];
      return;
    }
    letters[i] = 'A';
  }
}

}  // namespace

// Returns the time step's digits followed by the letters. Each letter count has its own record,
// which cannot clash with another because the number of trailing letters differs.
std::string MakeUniqueID(int letterCount) {
  static std::mutex mutex;
  static std::map<int, TIdSteps> byCount;
  std::lock_guard<std::mutex> lock(mutex);

  if (letterCount < 0) letterCount = 0;
  TIdSteps& steps = byCount[letterCount];
  int64_t digits = std::llround(Now() * 1000000.0);
  if (steps.floor && digits <= *steps.floor) digits = *steps.floor + 1;
  const uint64_t space = LetterSpace(letterCount);
  // Tries the step used last before searching, which serves bursts of ids. The loop then moves
  // past full steps until it finds one with room or one not kept yet.
  auto it =
      steps.last != steps.kept.end() && steps.last->first == digits ? steps.last : steps.kept.find(digits);
  while (it != steps.kept.end() && it->second.issued >= space) it = steps.kept.find(++digits);
  if (it != steps.kept.end()) {
    // The generator advances as for a random id also when the letters are stepped.
    for (int i = 0; i < letterCount; ++i) Random(26);
    TIdStep& step = it->second;
    StepLetters(step.letters);
    ++step.issued;
    steps.last = it;
    return step.digits + step.letters;
  }
  it = steps.kept.try_emplace(digits).first;
  TIdStep& step = it->second;
  step.digits = IntToStr(digits);
  step.letters = RandomCapitalLetters(letterCount, 26);
  step.issued = 1;
  // Copied before the trimming, which may erase the very step that the reference points to.
  std::string id = step.digits + step.letters;
  while (steps.kept.size() > kUniqueIDStepsKept) {
    steps.floor = steps.kept.begin()->first;
    steps.kept.erase(steps.kept.begin());
  }
  // Looked up afresh because trimming may have removed the step just added. That happens when the
  // clock went back and this step is the oldest in a full map; last is then end().
  steps.last = steps.kept.find(digits);
  return id;
}

// ---- folders ------------------------------------------------------------------------

namespace {

std::string WithDelimiter(const std::string& s) { return s.empty() ? s : IncludeTrailingPathDelimiter(s); }

std::string HomeFromSystem() {
  const char* home = std::getenv("HOME");
  if (home && *home) return home;
  // The passwd entry lives in storage that later calls may overwrite; returning a std::string
  // copies the path out.
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return "/";
}

// XDG_<name>_DIR from the environment, else from user-dirs.dirs.
std::string XdgUserDir(const std::string& name, const std::string& fallback) {
  const std::string key = "XDG_" + name + "_DIR";
  if (const char* v = std::getenv(key.c_str()); v && *v) return v;
  const std::string home = HomeFromSystem();
  std::string config;
  if (const char* c = std::getenv("XDG_CONFIG_HOME"); c && *c)
    config = c;
  else
    config = home + "/.config";
  std::ifstream in(config + "/user-dirs.dirs");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(key + "=", 0) != 0) continue;
    std::string value = line.substr(key.size() + 1);
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      value = value.substr(1, value.size() - 2);
    // The entries are written for a shell, so "$HOME/Documents" is expanded by hand; 5 is the
    // length of "$HOME".
    if (value.rfind("$HOME", 0) == 0) value = home + value.substr(5);
    // Relative values are refused, and so is the home folder itself, which user-dirs.dirs uses for
    // a switched-off folder. The search then goes on and ends at the fallback.
    if (!value.empty() && value[0] == '/' && value != home && value != home + "/") return value;
  }
  return home + "/" + fallback;
}

}  // namespace

std::string UserHomeFolder() { return WithDelimiter(HomeFromSystem()); }

std::string UserDocumentsFolder() { return WithDelimiter(XdgUserDir("DOCUMENTS", "Documents")); }

std::string UserDesktopFolder() { return WithDelimiter(XdgUserDir("DESKTOP", "Desktop")); }

std::string KestroHomeFolder() { return UserDocumentsFolder() + "ORU Kestro/"; }

std::string ProgramFolder() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  // Without a readable link, the current folder stands in for the program's.
  if (ec || exe.empty()) return WithDelimiter(GetCurrentDir());
  return WithDelimiter(exe.parent_path().string());
}

namespace {

fs::path Canonical(const fs::path& p) {
  std::error_code ec;
  fs::path c = fs::weakly_canonical(p, ec);
  if (ec) c = p.lexically_normal();
  // A trailing slash would add an empty last element to the path and upset the comparison in
  // IsSameOrParent. The root keeps its single slash.
  std::string s = c.string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return fs::path(s);
}

// Compares whole elements, so "/home/a" is not a parent of "/home/ab". Both paths must have been
// through Canonical.
bool IsSameOrParent(const fs::path& folder, const fs::path& other) {
  auto f = folder.begin();
  auto o = other.begin();
  for (; f != folder.end(); ++f, ++o)
    if (o == other.end() || *f != *o) return false;
  return true;
}

// Folders no clean-up may empty: the root, the home folder, the program's
// folder and any folder that holds one of them.
bool IsProtectedFolder(const std::string& folder) {
  if (TrimBlanks(folder).empty()) return true;
  const fs::path f = Canonical(fs::absolute(folder));
  if (f == f.root_path() || f.empty()) return true;
  // With home at "/home/u", both "/home/u" and "/home" are refused, while "/home/u/tmp" may be
  // cleaned.
  for (const std::string& keep : {UserHomeFolder(), ProgramFolder()})
    if (IsSameOrParent(f, Canonical(fs::path(keep)))) return true;
  return false;
}

bool IsHidden(const fs::directory_entry& e) {
  const std::string name = e.path().filename().string();
  return !name.empty() && name[0] == '.';
}

// Subfolders are gathered first and entered after the iterator is closed, so depth does not pile
// up open directories. Hidden entries are left alone, which also keeps the folders that hold them.
void DeleteTree(const fs::path& folder, bool keepFolder) {
  std::error_code ec;
  std::vector<fs::path> subfolders;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (IsHidden(*it)) continue;
    std::error_code e2;
    // A link to a directory is removed as a link; following it would delete files outside the
    // tree.
    if (it->is_directory(e2) && !it->is_symlink(e2))
      subfolders.push_back(it->path());
    else
      fs::remove(it->path(), e2);
  }
  for (const auto& sub : subfolders) DeleteTree(sub, false);
  if (!keepFolder) {
    std::error_code e3;
    fs::remove(folder, e3);  // fails, as it should, while anything is left
  }
}

}  // namespace

void DeleteDirectoryTree(const std::string& folder, bool keepFolder) {
  try {
    if (IsProtectedFolder(folder)) return;
    std::error_code ec;
    // The trailing slash must go, since "link/" would resolve to the target and hide from the next
    // check that the folder is a symlink.
    const fs::path p(ExcludeTrailingPathDelimiter(folder));
    if (fs::is_symlink(p, ec) || !fs::is_directory(p, ec)) return;
    DeleteTree(p, keepFolder);
  } catch (...) {
  }
}

void DeleteFilesOlderThan(const std::string& folder, double days) {
  try {
    if (IsProtectedFolder(folder)) return;
    // Days may be fractional: 0.5 means twelve hours.
    const auto limit =
        std::chrono::system_clock::now() - std::chrono::duration_cast<std::chrono::system_clock::duration>(
                                               std::chrono::duration<double, std::ratio<86400>>(days));
    std::error_code ec;
    for (fs::directory_iterator it(fs::path(folder), ec), end; !ec && it != end; it.increment(ec)) {
      if (IsHidden(*it)) continue;
      struct stat st {};
      // lstat reads the link itself, so a symlink is judged by its own age and its target is
      // untouched. Directories are skipped and not entered.
      if (lstat(it->path().c_str(), &st) != 0 || S_ISDIR(st.st_mode)) continue;
      const auto stamp = std::chrono::system_clock::from_time_t(st.st_mtime);
      if (stamp < limit) {
        std::error_code e2;
        fs::remove(it->path(), e2);
      }
    }
  } catch (...) {
  }
}

// ---- the rest ---------------------------------------------------------------------------

std::string InvertStringBytes(const std::string& s) {
  // Goes through Windows-1252 so that one character is one byte, and converts back to give valid
  // UTF-8: 'A' is 0x41, flips to 0xBE and comes out as '¾'.
  std::string bytes = Utf8ToWindows1252(s);
  for (char& c : bytes) c = static_cast<char>(~static_cast<unsigned char>(c));
  return Windows1252ToUtf8(bytes);
}

// Takes the effective user's account name, and falls back to the login name when there is no
// passwd entry. Throws with the system error code if that fails as well.
std::string GetWindowsUserName() {
  std::vector<char> buffer(16384);
  passwd pw{};
  passwd* found = nullptr;
  std::string name;
  if (getpwuid_r(geteuid(), &pw, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name) {
    name = found->pw_name;
  } else {
    char login[256] = {};
    const int rc = getlogin_r(login, sizeof login);
    if (rc != 0)
      throw Exception(std::string("System Error.  Code: ") + std::to_string(rc) + ".\n" + std::strerror(rc));
    name = login;
  }
  return name;
}

// Uses calendar quarters: 25 March 2025 gives "2025 - Q1", or "25 - Q1" in the short form.
std::string QuarterLabel(bool shortForm, TDateTime date) {
  const int month = MonthOf(date);
  const int quarter = month <= 3 ? 1 : month <= 6 ? 2 : month <= 9 ? 3 : 4;
  return FormatDateTime(shortForm ? "yy" : "yyyy", date) + " - Q" + IntToStr(quarter);
}
