/*
 * Grows money amounts by an initial yearly rate and by further rates that start on given dates. A
 * growth owns its entries in FRates, index 0 being the initial rate, and each stored entry points
 * back to it so that a changed date or amount reaches StateChanged. That gives the growth a fresh
 * serial number, under which GetERVForDate keeps its month-by-month factors in per-thread tables.
 * A change to rates, dates or the end setting that skipped StateChanged would leave old factors in
 * use.
 */
#include "model/settings/ORUGrowth.h"

#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>

#include "platform/SysUtils.h"

ORU_REGISTER_CLASS(TORUAmountDate);
const TORUClassInfo& TORUAmountDate::StaticClassInfo() {
  // Amount goes through the table as it is stored, a rate already divided by 100, so Rate() scales
  // a loaded entry just as it does one made by AddNewRate.
  static const TORUClassInfo info = TORUClassInfo::Make<TORUAmountDate, TORUSaveableObject>(
      "TORUAmountDate", [](TORUPropertyTable<TORUAmountDate>& p) {
        p.Date("Date", &TORUAmountDate::Date, &TORUAmountDate::SetDate);
        p.Double("Amount", &TORUAmountDate::Amount, &TORUAmountDate::SetAmount);
      });
  return info;
}

TORUAmountDate::TORUAmountDate(TORUSaveableObject* AParent) : TORUSaveableObject(AParent) {}

void TORUAmountDate::SetDate(TDateTime AValue) {
  // Drops the time of day, so 45000.75 becomes 45000 and a rate applies from the start of its day
  // when GetERVForDate compares dates.
  FDate = std::trunc(AValue);
  // An entry not yet put into a growth has no FGrowth, so its setters can be called freely before
  // AppendEntry.
  if (FGrowth) FGrowth->StateChanged();
}

void TORUAmountDate::SetAmount(double AValue) {
  FAmount = AValue;
  if (FGrowth) FGrowth->StateChanged();
}

std::string TORUAmountDate::DateAsStr() const { return DateToStr(FDate); }

ORU_REGISTER_CLASS(TORUGrowth);
const TORUClassInfo& TORUGrowth::StaticClassInfo() {
  // The rates are not in this table: they are handed out by GetListOfContainedObjects and come
  // back one at a time through LinkChild.
  static const TORUClassInfo info =
      TORUClassInfo::Make<TORUGrowth, TORUObject>("TORUGrowth", [](TORUPropertyTable<TORUGrowth>& p) {
        p.Boolean("UseERVGrowth", &TORUGrowth::UseERVGrowth, &TORUGrowth::SetUseERVGrowth);
        p.Double("InitialERV", &TORUGrowth::InitialERV, &TORUGrowth::SetInitialERV);
        p.Boolean("CanUseERVGrowth", &TORUGrowth::CanUseERVGrowth, &TORUGrowth::SetCanUseERVGrowth);
        p.Boolean("ContinueBeyondAnalysisPeriod", &TORUGrowth::ContinueBeyondAnalysisPeriod,
                  &TORUGrowth::SetContinueBeyondAnalysisPeriod);
        p.Date("ValuationEndDate", &TORUGrowth::ValuationEndDate, &TORUGrowth::SetValuationEndDate);
      });
  return info;
}

TORUGrowth::TORUGrowth(TORUObject* AParent) : TORUObject(AParent) {
  StateChanged();
  // Gives index 0 an entry with rate 0 and date 0, so that Rate(0) and SetInitialRate work on a
  // new growth.
  AppendInitialEntry();
}

TORUGrowth::~TORUGrowth() = default;

void TORUGrowth::StateChanged() {
  // One counter serves the growths of all threads. It is raised before use, so the first serial is
  // 1 and 0 stays free to mark an unused table entry.
  static std::atomic<unsigned long long> lastSerial{0};
  FStateSerial = ++lastSerial;
}

void TORUGrowth::AppendEntry(std::string ALabel, std::unique_ptr<TORUAmountDate> AEntry) {
  // From here on the entry's setters report to this growth. The back pointer is not owning; the
  // entry itself is owned by FRates.
  AEntry->FGrowth = this;
  FRates.emplace_back(std::move(ALabel), std::move(AEntry));
  StateChanged();
}

void TORUGrowth::AppendInitialEntry() { AppendEntry("0", std::make_unique<TORUAmountDate>(this)); }

void TORUGrowth::SetContinueBeyondAnalysisPeriod(bool AValue) {
  // Setting the same value keeps the serial, and with it the factors already worked out for this
  // state.
  if (AValue == FContinueBeyondAnalysisPeriod) return;
  FContinueBeyondAnalysisPeriod = AValue;
  StateChanged();
}

void TORUGrowth::SetValuationEndDate(TDateTime AValue) {
  // Compares bits, as TGrowthSteps::Holds does, so a NaN equals itself and does not use up a new
  // serial on each call.
  if (std::bit_cast<std::uint64_t>(AValue) == std::bit_cast<std::uint64_t>(FValuationEndDate)) return;
  FValuationEndDate = AValue;
  StateChanged();
}

TORUAmountDate& TORUGrowth::Entry(int AIndex) const {
  if (AIndex < 0 || AIndex >= static_cast<int>(FRates.size()))
    throw EArgumentError("Growth rate index out of range (" + std::to_string(AIndex) + ")");
  return *FRates[static_cast<size_t>(AIndex)].second;
}

// Takes a fraction: 0.05 is stored as 0.0005, and Rate(0) multiplies it back to 0.05.
void TORUGrowth::SetInitialRate(double ARate) { Entry(0).SetAmount(ARate / 100); }

void TORUGrowth::AddNewRate(double ARate, TDateTime ADate) {
  auto entry = std::make_unique<TORUAmountDate>(this);
  // The values are set while the entry has no growth, so the whole addition takes one new serial,
  // in AppendEntry.
  entry->SetAmount(ARate / 100);
  entry->SetDate(ADate);
  // The label must be made before the entry is moved from. Entries go to the end of the list
  // unsorted, so callers add rates in date order, which the steps in GetERVForDate rely on.
  std::string label = entry->DateAsStr();
  AppendEntry(std::move(label), std::move(entry));
}

void TORUGrowth::ClearRates() {
  // Frees the entries, so references and pointers to them end here; a new zero entry then takes
  // index 0.
  FRates.clear();
  AppendInitialEntry();
}

double TORUGrowth::Rate(int AIndex) const { return Entry(AIndex).Amount() * 100; }

TDateTime TORUGrowth::RateDate(int AIndex) const { return Entry(AIndex).Date(); }

double TORUGrowth::MaxValue() const {
  // The initial rate counts whatever its date, while further rates with date 0 are passed over as
  // not filled in.
  double result = Rate(0);
  for (int i = 1; i <= NumberOfExtraRates(); ++i)
    if (RateDate(i) != 0 && Rate(i) > result) result = Rate(i);
  return result;
}

double TORUGrowth::MinValue() const {
  // A start value above ordinary rates. A zero initial rate counts, but a zero further rate does
  // not: initial 0.03 with dated rates 0 and 0.02 gives 0.02.
  double result = 9999;
  if (Rate(0) < result) result = Rate(0);
  for (int i = 1; i <= NumberOfExtraRates(); ++i)
    if (RateDate(i) != 0 && Rate(i) < result && Rate(i) != 0) result = Rate(i);
  return result;
}

bool TORUGrowth::GrowthOtherThanInitialHasBeenSpecified() const {
  // Looks at dates, not rates: further entries that all have date 0 give a sum of 0 and so false.
  double sum = 0;
  for (int i = 1; i <= NumberOfExtraRates(); ++i) sum += RateDate(i);
  return sum != 0;
}

std::string TORUGrowth::TextSummary() const {
  // Takes a fraction as Rate() returns it: 0.05 becomes 5.00 and a percent sign.
  auto percent = [](double rate) { return FloatToStrF(rate * 100, TFloatFormat::ffFixed, 15, 2) + "%"; };
  std::string result = "Initial: " + percent(Rate(0));
  for (int i = 1; i <= NumberOfExtraRates(); ++i)
    result += "; From " + FormatDateTime("mmm-yyyy", RateDate(i)) + ": " + percent(Rate(i));
  return result;
}

namespace {
// pow(iBase, iMonths / 12.0). Rental values grow by the same few rates over
// the same month counts again and again: the answers are kept per thread in
// a small table by the base's bits and the months.
double GrowthFactor(double iBase, int iMonths) {
  struct TKept {
    std::uint64_t BaseBits = 0;
    int Months = 0;
    // Needed because a base of 0.0 over 0 months has the same bits and months as an empty slot.
    bool Used = false;
    double Factor = 0;
  };
  thread_local std::array<TKept, 256> kept{};
  const auto bits = std::bit_cast<std::uint64_t>(iBase);
  // The months pass through 32 unsigned bits first, so a negative count does not spread its sign
  // over the upper half of the key.
  const std::uint64_t key = bits ^ (static_cast<std::uint64_t>(static_cast<std::uint32_t>(iMonths)) << 7);
  // The top 8 bits of the product give a slot from 0 to 255. Different keys can share a slot, so
  // the full base and months are compared below and the newer pair replaces the older. A base of
  // 1.05 over 6 months gives the square root of 1.05, about 1.0247.
  TKept& slot = kept[(key * 0x9E3779B97F4A7C15u) >> 56];
  if (!slot.Used || slot.BaseBits != bits || slot.Months != iMonths)
    slot = {bits, iMonths, true, std::pow(iBase, iMonths / 12.0)};
  return slot.Factor;
}

// The factors a growth in one state multiplies a rental value by, in turn,
// from a start date to a date (each step's GrowthFactor). Serials are never
// reused, so a serial of 0 marks an unused entry.
struct TGrowthSteps {
  unsigned long long Serial = 0;
  std::uint64_t StartBits = 0;
  std::uint64_t DateBits = 0;
  std::uint32_t Count = 0;
  std::array<double, 6> Factors{};
  bool Holds(unsigned long long iSerial, TDateTime iStart, TDateTime iDate) const {
    return Serial == iSerial && StartBits == std::bit_cast<std::uint64_t>(iStart) &&
           DateBits == std::bit_cast<std::uint64_t>(iDate);
  }
};

// The entry for a state and its dates, kept per thread in a table by them.
TGrowthSteps& GrowthStepsFor(unsigned long long iSerial, TDateTime iStart, TDateTime iDate) {
  thread_local std::array<TGrowthSteps, 512> kept{};
  std::uint64_t key = iSerial * 0x9E3779B97F4A7C15u;
  key ^= std::bit_cast<std::uint64_t>(iStart) * 0xC2B2AE3D27D4EB4Fu;
  key ^= std::bit_cast<std::uint64_t>(iDate) * 0x165667B19E3779F9u;
  key ^= key >> 29;
  // The top 9 bits give a slot from 0 to 511, which may still hold another state or other dates.
  // Callers must ask Holds before using it.
  return kept[(key * 0x9E3779B97F4A7C15u) >> 55];
}
}  // namespace

double TORUGrowth::GetERVForDate(TDateTime ADate, TDateTime AStartDate, double AStartAmount) const {
  if (AStartDate > ADate) return AStartAmount;
  TDateTime date = ADate;
  // Compares whole days: with an end date of 46000 a request for 46100 is cut to 46000. The cut
  // date is also the one looked up, so later requests share one table entry.
  if (!FContinueBeyondAnalysisPeriod && std::trunc(FValuationEndDate) < std::trunc(date))
    date = std::trunc(FValuationEndDate);

  // The factors depend on the state and the two dates alone: the units
  // sharing a growth are asked for the same dates, and take them as kept
  // (a state kept had its entries).
  TGrowthSteps& kept = GrowthStepsFor(FStateSerial, AStartDate, date);
  if (!kept.Holds(FStateSerial, AStartDate, date)) {
    // The entries are read in place: only a growth without any raises, as Rate(0) does.
    (void)Entry(0);
    const size_t count = FRates.size();
    auto rateOf = [this](size_t i) { return FRates[i].second->Amount() * 100; };
    auto dateOf = [this](size_t i) { return FRates[i].second->Date(); };
    // n becomes the last entry in list order that has a date and has started by the target date; 0
    // means that the initial rate runs throughout.
    size_t n = 0;
    for (size_t i = 1; i < count; ++i) {
      const TDateTime from = dateOf(i);
      if (from != 0 && from <= date) n = i;
    }
    // There are n + 1 steps, so up to n = 5 fits the six factors.
    const bool keeps = n < kept.Factors.size();
    // Filled apart from the table and copied in at the end, so an exception on the way leaves the
    // old table entry whole.
    TGrowthSteps steps;
    double amount = AStartAmount;
    auto grow = [&](TDateTime from, TDateTime to, double rate) {
      const int months = WholeValuationPeriodsBetween(vpMONTHLY, from, to);
      const double factor = GrowthFactor(1 + rate, months);
      amount *= factor;
      if (keeps) steps.Factors[steps.Count++] = factor;
    };
    if (n == 0) {
      grow(AStartDate, date, rateOf(0));
    } else {
      // For example, with 2% at first, 3% from a date 12 months on and a target 18 months after
      // that, the factors are 1.02 to the power 1 and 1.03 to the power 1.5.
      grow(AStartDate, dateOf(1), rateOf(0));
      for (size_t k = 1; k < n; ++k) grow(dateOf(k), dateOf(k + 1), rateOf(k));
      grow(dateOf(n), date, rateOf(n));
    }
    // Longer runs of rates are worked out anew on each call and leave the table entry as it was.
    if (!keeps) return amount;
    steps.Serial = FStateSerial;
    steps.StartBits = std::bit_cast<std::uint64_t>(AStartDate);
    steps.DateBits = std::bit_cast<std::uint64_t>(date);
    kept = steps;
  }
  // The very products of the steps above, in their order.
  double amount = AStartAmount;
  // Multiplying one by one rounds just as the first calculation did, so a kept answer equals a
  // fresh one to the last bit.
  for (std::uint32_t k = 0; k < kept.Count; ++k) amount *= kept.Factors[k];
  return amount;
}

void TORUGrowth::LinkChild(TORUSaveableObject* AChild) {
  if (auto* entry = dynamic_cast<TORUAmountDate*>(AChild)) {
    // The first stored entry takes the place of the one made at creation.
    if (!FCreationEntryReplaced) {
      FCreationEntryReplaced = true;
      // Only the first linked entry removes index 0; without the flag each further one would push
      // out the entry before it.
      if (!FRates.empty()) FRates.erase(FRates.begin());
    }
    std::string label = entry->DateAsStr();
    // Takes ownership of the loaded entry, and the new serial given here covers the removal above
    // too.
    AppendEntry(std::move(label), std::unique_ptr<TORUAmountDate>(entry));
    return;
  }
  TORUObject::LinkChild(AChild);
}

void TORUGrowth::GetListOfContainedObjects(std::vector<TORUSaveableObject*>& AList) {
  TORUObject::GetListOfContainedObjects(AList);
  for (const auto& r : FRates) AList.push_back(r.second.get());
}
