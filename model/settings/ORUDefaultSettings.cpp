/*
 * Loads and saves the default settings as an ini file, with a fallback for each missing value, and
 * keeps the last file read in a cache shared by the whole process. A load stamps the file first;
 * when the cache holds the same name and stamp the settings are copied from it, otherwise the file
 * is parsed and, if it got a stamp, cached. Saving drops the cache before and after writing. The
 * hold-period start date stands apart: its text is cached beside the settings, and saving writes
 * it empty.
 */
#include "model/settings/ORUDefaultSettings.h"

#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cmath>
#include <ctime>
#include <mutex>
#include <optional>

#include "model/eval/ORUBaseDates.h"
#include "model/settings/ORUFolders.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "platform/SysUtils.h"

namespace {

const char* const kFileName = "ORUDefaultSettings2020.ini";
const char* const kMain = "Main";
const char* const kDB = "DB";
const char* const kHoldPeriodStartDate = "Hold Period Start Date";
constexpr double kFirstDay = -693593;  // 1 January 0001
constexpr double kLastDay = 2958465;   // 31 December 9999

// In this table and the next three the position of a text is its enum value: ReadEnum casts the
// position and SaveDefaultSettings looks the text up by the value. Reordering a table or its enum
// changes what existing files mean.
const std::array<const char*, 2> kInitYieldMethodTexts = {"From Contracted Rent", "From Initial Rent"};
const std::array<const char*, 3> kExitYieldMethodTexts = {"On Last Rent Received", "On Passing Rent at Exit",
                                                          "On ERV at Valuation End Date"};
const std::array<const char*, 5> kValuationPeriodTexts = {"Monthly", "Calendar Quarterly", "3 Monthly",
                                                          "Calendar Yearly", "12 Monthly"};
const std::array<const char*, 3> kValTypeTexts = {"vtIRR", "vtDCF", "vtTrad"};

// A missing key gives missingDefault; a present text that matches no entry
// exactly (letter case counts) gives unmatched.
template <class TEnum, size_t N>
TEnum ReadEnum(const TMemIniFile& ini, const char* key, const std::array<const char*, N>& texts,
               TEnum missingDefault, TEnum unmatched) {
  if (!ini.ValueExists(kMain, key)) return missingDefault;
  std::string text = ini.ReadString(kMain, key, "");
  for (size_t i = 0; i < N; ++i)
    if (text == texts[i]) return static_cast<TEnum>(i);
  return unmatched;
}

double ReadDouble(const TMemIniFile& ini, const char* key, double def) {
  double v = ini.ReadFloat(kMain, key, def);
  // A stored NaN or infinity gives the default, as if the key were missing, so it cannot spread
  // through later calculations.
  return std::isfinite(v) ? v : def;
}

// An empty value is today; a date in the user's short date format or a day
// serial is taken; anything else falls back to today as well, so that a
// spoilt file does not stop new and opened files.
TDateTime HoldPeriodStartDateFromText(const std::string& AText) {
  std::string text = Trim(AText);
  if (text.empty()) return Date();
  TDateTime d = 0;
  // The date format is tried before the serial, so a text that reads both ways is taken as a date.
  if (TryStrToDate(text, d)) return d;
  double serial = 0;
  // The upper bound is exclusive and one day on, so that a time of day on the last day still
  // counts: 2958465.75 is taken, 2958466 is not. A NaN fails the comparison and ends as today.
  if (TryStrToFloat(text, serial, TFormatSettings::Invariant()) && serial >= kFirstDay &&
      serial < kLastDay + 1)
    return serial;
  return Date();
}

// What identifies one state of the file: a missing file, or its device,
// inode, size and change times.
struct TFileStamp {
  // A default-made stamp stands for a missing file, so two missing states compare equal.
  bool Exists = false;
  dev_t Device = 0;
  ino_t Inode = 0;
  off_t Size = 0;
  timespec Modified{};
  timespec Changed{};

  bool operator==(const TFileStamp& o) const {
    return Exists == o.Exists && Device == o.Device && Inode == o.Inode && Size == o.Size &&
           Modified.tv_sec == o.Modified.tv_sec && Modified.tv_nsec == o.Modified.tv_nsec &&
           Changed.tv_sec == o.Changed.tv_sec && Changed.tv_nsec == o.Changed.tv_nsec;
  }
};

// A stamp that tells this state of the file from any later one. File times
// are coarse (a clock tick, whole seconds on some file systems), so a file
// changed in the last few seconds may change again without a new stamp: it
// gets none and is read every time.
std::optional<TFileStamp> StampOf(const std::string& AFileName) {
  struct stat st {};
  if (::stat(AFileName.c_str(), &st) != 0) {
    // A missing file is a state like any other: its defaults can be cached until a file appears.
    // Other errors tell nothing about the file, so they give no stamp and the cache is passed
    // over.
    if (errno == ENOENT || errno == ENOTDIR) return TFileStamp{};
    return std::nullopt;
  }
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  constexpr time_t kSettleSeconds = 3;
  // A file changed at second 100 gets no stamp while the clock reads 102 and gets one from 103 on.
  // Times in the future give none either. The change time is tested as well because the
  // modification time can be set back by a program.
  if (st.st_ctim.tv_sec + kSettleSeconds > now.tv_sec || st.st_mtim.tv_sec + kSettleSeconds > now.tv_sec)
    return std::nullopt;
  return TFileStamp{true, st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
}

// The last file read, kept for the objects without a parent that each make
// their own defaults. Everything but the hold-period start date is the
// file's; that date is worked out again from its text each time, since an
// empty one is today and a written one is read in the current date format.
struct TDefaultsCache {
  std::mutex Lock;
  bool Valid = false;
  std::string FileName;
  TFileStamp Stamp;
  // LoadDefaultSettings tests Valid alone before it reads this, so the two must change together
  // while Lock is held.
  std::optional<TORUDefaultSettings> Settings;
  std::string HoldPeriodStartText;
};

TDefaultsCache& Cache() {
  // Being local to the function, the cache is made on first use, which also serves settings
  // objects created during static initialisation, and its creation is thread-safe.
  static TDefaultsCache cache;
  return cache;
}

void DropCache() {
  TDefaultsCache& cache = Cache();
  std::lock_guard<std::mutex> lock(cache.Lock);
  cache.Valid = false;
  cache.Settings.reset();
}

}  // namespace

// Sets the file name but reads nothing from the file; the stored values arrive with
// LoadDefaultSettings, which CreateDefaultSettingsObject calls.
TORUDefaultSettings::TORUDefaultSettings()
    : FDefaultSettingsFileName(TORUFolders::SettingsPath() + kFileName) {}

std::unique_ptr<TORUDefaultSettings> TORUDefaultSettings::CreateDefaultSettingsObject() {
  auto settings = std::make_unique<TORUDefaultSettings>();
  settings->LoadDefaultSettings();
  return settings;
}

void TORUDefaultSettings::LoadDefaultSettings() {
  // The stamp must be taken before the file is read. If the file changes in between, the new
  // content is cached under the old stamp, which the next load will not match, so it reads again.
  // Stamping afterwards could tie old content to the new stamp.
  const std::optional<TFileStamp> stamp = StampOf(FDefaultSettingsFileName);
  TDefaultsCache& cache = Cache();
  if (stamp) {
    std::lock_guard<std::mutex> lock(cache.Lock);
    if (cache.Valid && cache.Stamp == *stamp && cache.FileName == FDefaultSettingsFileName) {
      *this = *cache.Settings;
      // The copy brought along the date worked out when the cache was filled; with an empty text
      // that would still be yesterday after midnight.
      FHoldPeriodStartDate = HoldPeriodStartDateFromText(cache.HoldPeriodStartText);
      return;
    }
  }
  // Parsing runs outside the lock, so a slow read holds up no other thread. Two threads may both
  // parse the file, and the later one to finish fills the cache.
  TMemIniFile ini(FDefaultSettingsFileName);
  const std::string holdPeriodStartText = ini.ReadString(kMain, kHoldPeriodStartDate, "");
  FPurchaseCosts = ReadDouble(ini, "Purchase Costs 2011", 0.068);
  FSaleCosts = ReadDouble(ini, "Sale Costs 2011", 0.018);
  FIRRVoidExtension = ini.ReadInteger(kMain, "IRR Void Extension", 0);
  FHoldPeriodStartDate = HoldPeriodStartDateFromText(holdPeriodStartText);
  // The two fallbacks differ: without the key the method is iymInitialRent, while a text not in
  // the table gives iymContractedRent.
  FInitYieldMethod =
      ReadEnum(ini, "Init Yield Method", kInitYieldMethodTexts, iymInitialRent, iymContractedRent);
  FExitYieldMethod =
      ReadEnum(ini, "Exit Yield Method", kExitYieldMethodTexts, eyOnLastRentReceived, eyOnLastRentReceived);
  FRentReceived = TextToTenancyPaymentsMade(ini.ReadString(kMain, "Rent Received", "Quarterly"));
  FLettingVoids = ini.ReadInteger(kMain, "Letting Voids", 0);
  FRenewLeasesOnExpiry = ini.ReadBool(kMain, "Renew Leases", true);
  FUpwardOnlyRentReviews = ini.ReadBool(kMain, "Upward Only Rent Reviews", true);
  FShowToolBar = ini.ReadBool(kMain, "Show Tool Bar", true);
  FShowPortfolioLevel = ini.ReadBool(kMain, "Show Portfolio Level", true);
  FIncludeLoansInDCF = ini.ReadBool(kMain, "Include Loans in DCF", false);
  FBalancingPayments = ini.ReadBool(kMain, "Balancing Payments", false);
  FIRRGuess = ReadDouble(ini, "IRR Guess", 0.1);
  FAllocateGroundRentToUnits = ini.ReadBool(kMain, "AllocateGroundRentToUnits", false);
  FIRRExitBasis = ReadEnum(ini, "IRR Exit Basis", kValuationPeriodTexts, vpTWELVEMONTHLY, vpTHREEMONTHLY);
  // Only the exact text InAdvance selects payment in advance; a missing key or any other text
  // means arrears.
  FIRRExitAdvanceArrears =
      ini.ReadString(kMain, "IRR Exit InAdvance", "InArrears") == "InAdvance" ? valInAdvance : valInArrears;
  FIRRExitBasisDiffersFromCashflow = ini.ReadBool(kMain, "IRR Exit Basis differs from Cashflow", false);
  // The fallback is split here too: a missing key gives IRRPurchTrad, but a present text other
  // than exactly that gives IRRPurchDCF.
  FIRRPurchaseCalcMethod = ini.ReadString(kMain, "IRR Purchase Method", "IRRPurchTrad") == "IRRPurchTrad"
                               ? IRRPurchTrad
                               : IRRPurchDCF;
  FLeaseLength = ini.ReadInteger(kMain, "Lease Length", 25);
  FRentReviews = ini.ReadInteger(kMain, "Rent Reviews", 5);
  FHardcoreRate = ReadDouble(ini, "Hardcore Rate", 0.1);
  FTopsliceRate = ReadDouble(ini, "Topslice Rate", 0.1);
  FDiscountRate = ReadDouble(ini, "Discount Rate", 0.1);
  FExitCapRate = ReadDouble(ini, "Exit Cap Rate", 0.1);
  FInitialGrowth = ReadDouble(ini, "Initial Growth", 0);
  FNewLeaseSameAsOld = ini.ReadBool(kMain, "New Lease Same as Old", true);
  FNewReviewPeriods = ini.ReadInteger(kMain, "New Rent Reviews", 5);
  FNewLeaseLength = ini.ReadInteger(kMain, "New Lease Length", 25);
  FUseDualRates = ini.ReadBool(kMain, "Use Dual Rates", false);
  FOperateBreakClauses = ini.ReadBool(kMain, "Operate Break Clauses", true);
  FHoldPeriod = ini.ReadInteger(kMain, "Hold Period", 120);
  // A missing key gives vpTWELVEMONTHLY, whereas "monthly" in small letters matches nothing and
  // gives vpTHREEMONTHLY.
  FCashflowBasis = ReadEnum(ini, "Cashflow Basis", kValuationPeriodTexts, vpTWELVEMONTHLY, vpTHREEMONTHLY);
  FCalcType = ReadEnum(ini, "CalcType", kValTypeTexts, vtTrad, vtDCF);
  FCostRate = ReadDouble(ini, "Cost Rate", 0.1);
  FRentFreePeriodOnReLet = ini.ReadInteger(kMain, "Rent Free Period on ReLet", 0);
  int saving = ini.ReadInteger(kMain, "Saving Method", smToFile);
  // Any number other than smToDB falls back to saving to file, so an unknown value never reaches
  // the field.
  FSavingMethod = saving == smToDB ? smToDB : smToFile;
  FSearchForCurrentPropertyOnDBFormShow =
      ini.ReadBool(kDB, "Search For Current Property On DB Form Show", true);
  // Without a stamp a later change could go unnoticed, so the settings just read serve this object
  // alone and the cache keeps what it had.
  if (stamp) {
    std::lock_guard<std::mutex> lock(cache.Lock);
    cache.Valid = true;
    cache.FileName = FDefaultSettingsFileName;
    cache.Stamp = *stamp;
    cache.Settings = *this;
    cache.HoldPeriodStartText = holdPeriodStartText;
  }
}

void TORUDefaultSettings::SaveDefaultSettings() const {
  // Dropping the cache up front means that it is already empty of old settings if a write below
  // throws.
  DropCache();
  TMemIniFile ini(FDefaultSettingsFileName);
  ini.WriteFloat(kMain, "Purchase Costs 2011", FPurchaseCosts);
  ini.WriteFloat(kMain, "Sale Costs 2011", FSaleCosts);
  ini.WriteInteger(kMain, "IRR Void Extension", FIRRVoidExtension);
  // The date held by this object is not stored; the empty text makes later loads use the current
  // day.
  ini.WriteString(kMain, kHoldPeriodStartDate, "");
  // The at() lookups throw std::out_of_range for an enum value outside its table, which leaves the
  // method before UpdateFile is reached.
  ini.WriteString(kMain, "Init Yield Method",
                  kInitYieldMethodTexts.at(static_cast<size_t>(FInitYieldMethod)));
  ini.WriteString(kMain, "Exit Yield Method",
                  kExitYieldMethodTexts.at(static_cast<size_t>(FExitYieldMethod)));
  ini.WriteString(kMain, "Rent Received", TenancyPaymentsMadeTexts.at(static_cast<size_t>(FRentReceived)));
  ini.WriteInteger(kMain, "Letting Voids", FLettingVoids);
  ini.WriteBool(kMain, "Renew Leases", FRenewLeasesOnExpiry);
  ini.WriteBool(kMain, "Upward Only Rent Reviews", FUpwardOnlyRentReviews);
  ini.WriteBool(kMain, "Show Tool Bar", FShowToolBar);
  ini.WriteBool(kMain, "Show Portfolio Level", FShowPortfolioLevel);
  ini.WriteBool(kMain, "Include Loans in DCF", FIncludeLoansInDCF);
  ini.WriteBool(kMain, "Balancing Payments", FBalancingPayments);
  ini.WriteFloat(kMain, "IRR Guess", FIRRGuess);
  ini.WriteBool(kMain, "AllocateGroundRentToUnits", FAllocateGroundRentToUnits);
  ini.WriteString(kMain, "IRR Exit Basis", kValuationPeriodTexts.at(static_cast<size_t>(FIRRExitBasis)));
  ini.WriteString(kMain, "IRR Exit InAdvance",
                  FIRRExitAdvanceArrears == valInAdvance ? "InAdvance" : "InArrears");
  ini.WriteBool(kMain, "IRR Exit Basis differs from Cashflow", FIRRExitBasisDiffersFromCashflow);
  ini.WriteString(kMain, "IRR Purchase Method",
                  FIRRPurchaseCalcMethod == IRRPurchDCF ? "IRRPurchDCF" : "IRRPurchTrad");
  ini.WriteInteger(kMain, "Lease Length", FLeaseLength);
  ini.WriteInteger(kMain, "Rent Reviews", FRentReviews);
  ini.WriteFloat(kMain, "Hardcore Rate", FHardcoreRate);
  ini.WriteFloat(kMain, "Topslice Rate", FTopsliceRate);
  ini.WriteFloat(kMain, "Discount Rate", FDiscountRate);
  ini.WriteFloat(kMain, "Exit Cap Rate", FExitCapRate);
  ini.WriteFloat(kMain, "Initial Growth", FInitialGrowth);
  ini.WriteBool(kMain, "New Lease Same as Old", FNewLeaseSameAsOld);
  ini.WriteInteger(kMain, "New Rent Reviews", FNewReviewPeriods);
  ini.WriteInteger(kMain, "New Lease Length", FNewLeaseLength);
  ini.WriteBool(kMain, "Use Dual Rates", FUseDualRates);
  ini.WriteBool(kMain, "Operate Break Clauses", FOperateBreakClauses);
  ini.WriteInteger(kMain, "Hold Period", FHoldPeriod);
  ini.WriteString(kMain, "Cashflow Basis", kValuationPeriodTexts.at(static_cast<size_t>(FCashflowBasis)));
  ini.WriteString(kMain, "CalcType", kValTypeTexts.at(static_cast<size_t>(FCalcType)));
  ini.WriteFloat(kMain, "Cost Rate", FCostRate);
  ini.WriteInteger(kMain, "Rent Free Period on ReLet", FRentFreePeriodOnReLet);
  // Stored as the number of the enum value, not as a text, so renumbering that enum would change
  // the meaning of existing files.
  ini.WriteInteger(kMain, "Saving Method", FSavingMethod);
  ini.WriteBool(kDB, "Search For Current Property On DB Form Show", FSearchForCurrentPropertyOnDBFormShow);
  ini.UpdateFile();
  // Another thread may have loaded and cached the file while it was being written; this second
  // drop removes that copy.
  DropCache();
}
