#include "model/maths/ORUCashflowMaths.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>
#include <string>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "model/maths/binary.h"
#include "platform/Currency.h"

namespace {

double Finite(double iValue, const char* iWhat) {
  if (!std::isfinite(iValue)) throw EOverflow(std::string(iWhat) + " is not a finite number");
  return iValue;
}

}  // namespace

// ---- conventions -------------------------------------------------------------

double RoundToMoney(double iValue) { return Currency::FromDouble(iValue).ToDouble(); }

double RoundWholeHalfEven(double iValue) {
  Finite(iValue, "A number to round");
  const double whole = std::floor(iValue);
  const double fraction = iValue - whole;
  if (fraction > 0.5) return whole + 1;
  if (fraction < 0.5) return whole;
  return std::fmod(whole, 2) == 0 ? whole : whole + 1;
}

double SolverMiss(double iValue, double iTarget, double iScale) {
  if (iScale == 0) throw EZeroDivide("Floating point division by zero");
  return (iValue - iTarget) / iScale;
}

bool SolverAccepts(double iMiss) { return std::fabs(iMiss) < SolverAcceptedMiss; }

TORUSolverOutcome RunSolverTrials(TORUBinarySearch& ioSearch, double iTarget, double iMissScale,
                                  bool iRecordMiss, const std::function<double(double)>& iTrial,
                                  double iMaxInputMagnitude, double iMinInput) {
  TORUSolverOutcome outcome;
  outcome.Input = ioSearch.NextInput();
  while (outcome.Trials < SolverMaxTrials) {
    if (!std::isfinite(outcome.Input) || std::fabs(outcome.Input) > iMaxInputMagnitude ||
        outcome.Input < iMinInput)
      break;
    const double value = iTrial(outcome.Input);
    outcome.LastMiss = SolverMiss(value, iTarget, iMissScale);
    ++outcome.Trials;
    ioSearch.AddResults(outcome.Input, value, iRecordMiss ? outcome.LastMiss : -1);
    if (std::fabs(outcome.LastMiss) <= SolverConvergedMiss) {
      outcome.Converged = true;
      break;
    }
    outcome.Input = ioSearch.NextInput();
  }
  return outcome;
}

// ---- discounting -----------------------------------------------------------------

namespace {
// (ioHigh + ioLow) * (iHigh + iLow), the first product exact, the rest
// rounded: about 2^-104 of the product off.
inline void MultiplyUnevaluated(double& ioHigh, double& ioLow, double iHigh, double iLow) {
  const double product = ioHigh * iHigh;
  double error = std::fma(ioHigh, iHigh, -product);
  error = std::fma(ioHigh, iLow, error);
  error = std::fma(ioLow, iHigh, error);
  ioHigh = product + error;
  ioLow = error - (ioHigh - product);
}

constexpr size_t kStepBlock = 64;
// A product nearer than this share of a step to its double is the double pow
// gives: glibc's pow errs by its exp's 0.509 of a step plus its logarithm's
// 1.3 * 2^-68 of |y log x| (0.54 at worst), below 0.511 for a power within
// 2^-64..2^64 and below 0.55 for one within 2^-600..2^600.
constexpr double kNearDouble = 0.45;
constexpr double kNearDoubleInner = 0.485;

// Powers iFirst .. iFirst + iCount - 1 (iCount at most kStepBlock) of the
// chains into oValues as 1 / power, and the places whose power pow must give
// into oFromPow, without a branch per power; gives the number of places.
// Built with FMAs where the processor has them, else with the library's fma.
__attribute__((target_clones("fma", "default"))) size_t StepPowers(double* ioHigh, double* ioLow,
                                                                   double iStepHigh, double iStepLow,
                                                                   int iFirst, size_t iCount, double* oValues,
                                                                   int* oFromPow) {
  constexpr int kChains = TPresentValueSteps::Chains;
  static_assert(kChains == 4, "the loop below steps four chains a round");
  constexpr std::uint64_t kFraction = (std::uint64_t{1} << 52) - 1;
  // Chain c steps the powers iFirst + c, iFirst + c + kChains ...: held here, so that they stay in registers.
  double high[kChains], low[kChains];
  for (int c = 0; c < kChains; ++c) {
    high[c] = ioHigh[(iFirst + c) % kChains];
    low[c] = ioLow[(iFirst + c) % kChains];
  }
  size_t asked = 0;
  auto step = [&](int c, size_t k) {
    if (iFirst + static_cast<int>(k) >= kChains) MultiplyUnevaluated(high[c], low[c], iStepHigh, iStepLow);
    const auto bits = std::bit_cast<std::uint64_t>(high[c]);
    const double gap = std::bit_cast<double>((bits & ~kFraction) - (std::uint64_t{52} << 52));
    const double near = (high[c] > 0x1p-64) & (high[c] < 0x1p64) ? kNearDoubleInner : kNearDouble;
    const bool exact = (high[c] > 0x1p-600) & (high[c] < 0x1p600) & ((bits & kFraction) != 0) &
                       (std::fabs(low[c]) < near * gap);
    oValues[k] = 1 / high[c];
    oFromPow[asked] = static_cast<int>(k);
    asked += !exact;
  };
  size_t k = 0;
  for (; k + kChains <= iCount; k += kChains) {
    step(0, k);
    step(1, k + 1);
    step(2, k + 2);
    step(3, k + 3);
  }
  for (int c = 0; k < iCount; ++c, ++k) step(c, k);
  for (int c = 0; c < kChains; ++c) {
    ioHigh[(iFirst + c) % kChains] = high[c];
    ioLow[(iFirst + c) % kChains] = low[c];
  }
  return asked;
}

#if defined(__x86_64__)
// The state of StepPowersWide: lane c steps the chain of powers iFirst + c, iFirst + c + 4 ...
struct TWideChains {
  __m256d High, Low;
};

// One round of StepPowersWide: powers iFirst + k .. iFirst + k + 3 into oValues + k, a lane
// past iCount left as it was when iMasked, and the places pow must give added to oFromPow.
__attribute__((target("avx2,fma"))) inline void StepWideRound(TWideChains& ioChains, double iStepHigh,
                                                              double iStepLow, int iFirst, size_t iCount,
                                                              size_t k, bool iMasked, double* oValues,
                                                              int* oFromPow, size_t& ioAsked) {
  constexpr int kChains = TPresentValueSteps::Chains;
  const __m256d stepHigh = _mm256_set1_pd(iStepHigh), stepLow = _mm256_set1_pd(iStepLow);
  const __m256i fraction = _mm256_set1_epi64x((std::int64_t{1} << 52) - 1);
  const __m256i lanes = _mm256_setr_epi64x(0, 1, 2, 3);
  __m256d& high = ioChains.High;
  __m256d& low = ioChains.Low;
  // MultiplyUnevaluated, lane by lane.
  const __m256d product = _mm256_mul_pd(high, stepHigh);
  __m256d error = _mm256_fmsub_pd(high, stepHigh, product);
  error = _mm256_fmadd_pd(high, stepLow, error);
  error = _mm256_fmadd_pd(low, stepHigh, error);
  const __m256d nextHigh = _mm256_add_pd(product, error);
  const __m256d nextLow = _mm256_sub_pd(error, _mm256_sub_pd(nextHigh, product));
  __m256d active = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
  if (iMasked) {
    const __m256i power = _mm256_add_epi64(lanes, _mm256_set1_epi64x(iFirst + static_cast<std::int64_t>(k)));
    const __m256d stepped = _mm256_castsi256_pd(_mm256_cmpgt_epi64(power, _mm256_set1_epi64x(kChains - 1)));
    active = _mm256_castsi256_pd(
        _mm256_cmpgt_epi64(_mm256_set1_epi64x(static_cast<std::int64_t>(iCount - k)), lanes));
    const __m256d moved = _mm256_and_pd(stepped, active);
    high = _mm256_blendv_pd(high, nextHigh, moved);
    low = _mm256_blendv_pd(low, nextLow, moved);
  } else {
    high = nextHigh;
    low = nextLow;
  }
  // As StepPowers tells a power it may take from the product.
  const __m256i bits = _mm256_castpd_si256(high);
  const __m256d gap = _mm256_castsi256_pd(
      _mm256_sub_epi64(_mm256_andnot_si256(fraction, bits), _mm256_set1_epi64x(std::int64_t{52} << 52)));
  const __m256i noFraction = _mm256_cmpeq_epi64(_mm256_and_si256(bits, fraction), _mm256_setzero_si256());
  __m256d exact = _mm256_and_pd(_mm256_cmp_pd(high, _mm256_set1_pd(0x1p-600), _CMP_GT_OQ),
                                _mm256_cmp_pd(high, _mm256_set1_pd(0x1p600), _CMP_LT_OQ));
  exact = _mm256_andnot_pd(_mm256_castsi256_pd(noFraction), exact);
  const __m256d inner = _mm256_and_pd(_mm256_cmp_pd(high, _mm256_set1_pd(0x1p-64), _CMP_GT_OQ),
                                      _mm256_cmp_pd(high, _mm256_set1_pd(0x1p64), _CMP_LT_OQ));
  const __m256d near = _mm256_blendv_pd(_mm256_set1_pd(kNearDouble), _mm256_set1_pd(kNearDoubleInner), inner);
  const __m256d size = _mm256_andnot_pd(_mm256_set1_pd(-0.0), low);
  exact = _mm256_and_pd(exact, _mm256_cmp_pd(size, _mm256_mul_pd(near, gap), _CMP_LT_OQ));
  const __m256d values = _mm256_div_pd(_mm256_set1_pd(1), high);
  if (iMasked)
    _mm256_maskstore_pd(oValues + k, _mm256_castpd_si256(active), values);
  else
    _mm256_storeu_pd(oValues + k, values);
  // The lanes pow must give, packed to the front of four places (oFromPow has room for them).
  static constexpr std::int32_t kPacked[16][kChains] = {
      {0, 0, 0, 0}, {0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}, {2, 0, 0, 0}, {0, 2, 0, 0},
      {1, 2, 0, 0}, {0, 1, 2, 0}, {3, 0, 0, 0}, {0, 3, 0, 0}, {1, 3, 0, 0}, {0, 1, 3, 0},
      {2, 3, 0, 0}, {0, 2, 3, 0}, {1, 2, 3, 0}, {0, 1, 2, 3}};
  static constexpr unsigned char kCount[16] = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4};
  const int fromPow = _mm256_movemask_pd(_mm256_andnot_pd(exact, active));
  const __m128i packed = _mm_add_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(kPacked[fromPow])),
                                       _mm_set1_epi32(static_cast<int>(k)));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(oFromPow + ioAsked), packed);
  ioAsked += kCount[fromPow];
}

// StepPowers with the four chains in the lanes of one vector: the same
// operations on each lane, so the same figures. oFromPow has room for iCount + 3 places.
__attribute__((target("avx2,fma"))) size_t StepPowersWide(double* ioHigh, double* ioLow, double iStepHigh,
                                                          double iStepLow, int iFirst, size_t iCount,
                                                          double* oValues, int* oFromPow) {
  constexpr int kChains = TPresentValueSteps::Chains;
  double high[kChains], low[kChains];
  for (int c = 0; c < kChains; ++c) {
    high[c] = ioHigh[(iFirst + c) % kChains];
    low[c] = ioLow[(iFirst + c) % kChains];
  }
  TWideChains chains{_mm256_loadu_pd(high), _mm256_loadu_pd(low)};
  size_t asked = 0;
  size_t k = 0;
  // The first powers are the chains' own until each has stepped once.
  if (iFirst < kChains && iCount > 0) {
    StepWideRound(chains, iStepHigh, iStepLow, iFirst, iCount, 0, true, oValues, oFromPow, asked);
    k = std::min<size_t>(kChains, iCount);
  }
  for (; k + kChains <= iCount; k += kChains)
    StepWideRound(chains, iStepHigh, iStepLow, iFirst, iCount, k, false, oValues, oFromPow, asked);
  if (k < iCount)
    StepWideRound(chains, iStepHigh, iStepLow, iFirst, iCount, k, true, oValues, oFromPow, asked);
  _mm256_storeu_pd(high, chains.High);
  _mm256_storeu_pd(low, chains.Low);
  for (int c = 0; c < kChains; ++c) {
    ioHigh[(iFirst + c) % kChains] = high[c];
    ioLow[(iFirst + c) % kChains] = low[c];
  }
  return asked;
}
#endif

// StepPowers, a vector's lanes stepping the chains where the processor can.
size_t StepPowersOf(double* ioHigh, double* ioLow, double iStepHigh, double iStepLow, int iFirst,
                    size_t iCount, double* oValues, int* oFromPow) {
#if defined(__x86_64__)
  static const bool wide = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
  if (wide) return StepPowersWide(ioHigh, ioLow, iStepHigh, iStepLow, iFirst, iCount, oValues, oFromPow);
#endif
  return StepPowers(ioHigh, ioLow, iStepHigh, iStepLow, iFirst, iCount, oValues, oFromPow);
}

// The chains' first powers 1, iBase, iBase^2 ..., and the power each steps by.
__attribute__((target_clones("fma", "default"))) void StartChains(double iBase, double* oHigh, double* oLow,
                                                                  double& oStepHigh, double& oStepLow) {
  double high = 1, low = 0;
  for (int k = 0; k < TPresentValueSteps::Chains; ++k) {
    oHigh[k] = high;
    oLow[k] = low;
    MultiplyUnevaluated(high, low, iBase, 0);
  }
  oStepHigh = high;
  oStepLow = low;
}
}  // namespace

TPresentValueSteps::TPresentValueSteps(double iRate) : FRate(iRate) {
  double i = iRate;
  if (i > 1) i = i / 100;  // as PresentValueOfOne reads the rate
  FBase = 1 + i;
  FInRange = FBase > 0x1p-16 && FBase < 0x1p16;
  if (!FInRange) return;
  StartChains(FBase, FHigh, FLow, FStepHigh, FStepLow);
}

void TPresentValueSteps::Next(size_t iCount, double* oValues) {
  if (!FInRange) {
    for (size_t k = 0; k < iCount; ++k) oValues[k] = PresentValueOfOne(FRate, FPower++);
    return;
  }
  for (size_t first = 0; first < iCount; first += kStepBlock) {
    const size_t count = std::min(kStepBlock, iCount - first);
    double* values = oValues + first;
    int fromPow[kStepBlock + TPresentValueSteps::Chains];
    const size_t asked = StepPowersOf(FHigh, FLow, FStepHigh, FStepLow, FPower, count, values, fromPow);
    for (size_t a = 0; a < asked; ++a) values[fromPow[a]] = PresentValueOfOne(FRate, FPower + fromPow[a]);
    FPower += static_cast<int>(count);
  }
}

namespace {

// The factors of the last few (rate, period type) pairs by number of periods.
// A solver's trial discounts every record of a run at one rate over a few
// dozen period numbers: an entry's factors are worked out in turn from 0, as
// far as any record has asked, each the very value PresentValueOfOne gives.
class TDiscountFactorCache {
 public:
  double Factor(double iAnnualRate, int iPeriods, TValuationPeriod iPeriodType) {
    if (iPeriods < 0 || iPeriods >= MaxPeriods) return Compute(iAnnualRate, iPeriods, iPeriodType);
    // Records ask a few rates over and over: a factor kept is read with no call.
    const auto bits = std::bit_cast<std::uint64_t>(iAnnualRate);
    const auto periods = static_cast<size_t>(iPeriods);
    auto keeps = [&](const Entry& iEntry) {
      return iEntry.RateBits == bits && iEntry.Used && iEntry.PeriodType == iPeriodType &&
             periods < iEntry.Factors.size();
    };
    if (keeps(FEntries[FLast])) return FEntries[FLast].Factors[periods];
    for (size_t i = 0; i < Ways; ++i)
      if (keeps(FEntries[i])) {
        FLast = i;
        return FEntries[i].Factors[periods];
      }
    return FactorNotKept(iAnnualRate, iPeriods, iPeriodType);
  }

  // As the sum of iAmounts[n] * Factor(iAnnualRate, n + iShift, iPeriodType),
  // with the rate's entry looked up once.
  double DiscountedSum(std::span<const double> iAmounts, double iAnnualRate, int iShift,
                       TValuationPeriod iPeriodType) {
    size_t count = iAmounts.size();
    while (count > 0 && iAmounts[count - 1] == 0) --count;
    double value = 0;
    if (count == 0) return value;
    if (count - 1 + static_cast<size_t>(iShift) < MaxPeriods) {
      // Every factor is finite and the sum never -0, so a zero amount adds nothing: no test per amount.
      Entry& entry = EntryFor(iAnnualRate, iPeriodType);
      FillTo(entry, iAnnualRate, static_cast<int>(count - 1) + iShift, iPeriodType);
      const double* factors = entry.Factors.data() + iShift;
      for (size_t n = 0; n < count; ++n) value += iAmounts[n] * factors[n];
      return value;
    }
    const double* factors = nullptr;
    for (size_t n = 0; n < count; ++n) {
      if (iAmounts[n] == 0) continue;
      const int periods = static_cast<int>(n) + iShift;
      double factor;
      if (periods < 0 || periods >= MaxPeriods) {
        factor = Compute(iAnnualRate, periods, iPeriodType);
      } else {
        if (!factors) {
          // Filled at the first amount as far as the last one reaches in the table.
          Entry& entry = EntryFor(iAnnualRate, iPeriodType);
          const size_t last = std::min(count - 1 + static_cast<size_t>(iShift), size_t{MaxPeriods - 1});
          FillTo(entry, iAnnualRate, static_cast<int>(last), iPeriodType);
          factors = entry.Factors.data();
        }
        factor = factors[periods];
      }
      value += iAmounts[n] * factor;
    }
    return value;
  }

 private:
  static constexpr int MaxPeriods = 4096;
  static constexpr size_t Ways = 4;
  struct Entry {
    std::uint64_t RateBits = 0;
    TValuationPeriod PeriodType = vpQUARTERLY;
    bool Used = false;
    std::vector<double> Factors;              // for 0, 1 ... periods
    std::optional<TPresentValueSteps> Steps;  // the factors after them
  };

  [[gnu::noinline]] double FactorNotKept(double iAnnualRate, int iPeriods, TValuationPeriod iPeriodType) {
    Entry& entry = EntryFor(iAnnualRate, iPeriodType);
    FillTo(entry, iAnnualRate, iPeriods, iPeriodType);
    return entry.Factors[static_cast<size_t>(iPeriods)];
  }

  static double Compute(double iAnnualRate, int iPeriods, TValuationPeriod iPeriodType) {
    return PresentValueOfOne(PeriodicRateFromAnnual(iPeriodType, iAnnualRate), iPeriods);
  }

  // Factors up to iPeriods (below MaxPeriods) in the entry.
  static void FillTo(Entry& ioEntry, double iAnnualRate, int iPeriods, TValuationPeriod iPeriodType) {
    const auto count = static_cast<size_t>(iPeriods) + 1;
    if (ioEntry.Factors.size() >= count) return;
    if (!ioEntry.Steps) ioEntry.Steps.emplace(PeriodicRateFromAnnual(iPeriodType, iAnnualRate));
    const size_t filled = ioEntry.Factors.size();
    ioEntry.Factors.resize(count);
    ioEntry.Steps->Next(count - filled, ioEntry.Factors.data() + filled);
  }

  Entry& EntryFor(double iAnnualRate, TValuationPeriod iPeriodType) {
    const auto bits = std::bit_cast<std::uint64_t>(iAnnualRate);
    auto matches = [&](const Entry& iEntry) {
      return iEntry.Used && iEntry.RateBits == bits && iEntry.PeriodType == iPeriodType;
    };
    // A run asks at one rate many times over: the entry found last is tried first.
    if (matches(FEntries[FLast])) return FEntries[FLast];
    for (size_t i = 0; i < Ways; ++i)
      if (matches(FEntries[i])) {
        FLast = i;
        return FEntries[i];
      }
    FLast = FNext;
    Entry& entry = FEntries[FNext];
    FNext = (FNext + 1) % Ways;
    entry.Used = true;
    entry.RateBits = bits;
    entry.PeriodType = iPeriodType;
    entry.Factors.clear();
    entry.Steps.reset();
    return entry;
  }

  std::array<Entry, Ways> FEntries;
  size_t FNext = 0;
  size_t FLast = 0;
};

}  // namespace

namespace {
TDiscountFactorCache& FactorCache() {
  thread_local TDiscountFactorCache cache;
  return cache;
}
// The sums of yield solves' trials, kept apart so that a solve's many trial
// rates do not push out the rates the records ask for one factor at a time.
TDiscountFactorCache& SumFactorCache() {
  thread_local TDiscountFactorCache cache;
  return cache;
}
}  // namespace

double DiscountFactorForPeriod(double iAnnualRate, int iPeriodNumber, TValuationPeriod iPeriodType,
                               TValuationAdvanceOrArrears iAdvanceOrArrears) {
  const int n = iPeriodNumber + (iAdvanceOrArrears == valInAdvance ? 0 : 1);
  return FactorCache().Factor(iAnnualRate, n, iPeriodType);
}

double DiscountedSumByPeriod(std::span<const double> iAmounts, double iAnnualRate,
                             TValuationPeriod iPeriodType, TValuationAdvanceOrArrears iAdvanceOrArrears) {
  return SumFactorCache().DiscountedSum(iAmounts, iAnnualRate, iAdvanceOrArrears == valInAdvance ? 0 : 1,
                                        iPeriodType);
}

double ExitDiscountFactor(double iExitRate, TDateTime iValuationDate, TDateTime iEndDate) {
  return ExitDiscountFactorOverYears(iExitRate, ExitDiscountYears(iValuationDate, iEndDate));
}

double ExitDiscountYears(TDateTime iValuationDate, TDateTime iEndDate) {
  return ValuationPeriodsBetween(vpYEARLY, iValuationDate, iEndDate + 1);
}

double ExitDiscountFactorOverYears(double iExitRate, double iYears) {
  // A solver's trial discounts every exit value of a run at one rate over
  // the same years: the last factor is kept, the very value worked out afresh.
  struct TLast {
    std::uint64_t RateBits = 0, YearsBits = 0;
    bool Used = false;
    double Factor = 0;
  };
  thread_local TLast last;
  const auto rateBits = std::bit_cast<std::uint64_t>(iExitRate);
  const auto yearsBits = std::bit_cast<std::uint64_t>(iYears);
  if (!last.Used || last.RateBits != rateBits || last.YearsBits != yearsBits)
    last = {rateBits, yearsBits, true, PresentValueOfOne(iExitRate, iYears)};
  return last.Factor;
}

// ---- level incomes -----------------------------------------------------------------

double CapitalValueOfLevelIncome(double iAmountPerYear, TDateTime iStartDate, TDateTime iEndDate,
                                 TDateTime iValuationDate, double iAnnualRate, TValuationPeriod iPeriodType,
                                 TValuationAdvanceOrArrears iAdvanceOrArrears,
                                 const std::optional<TORUSinkingFund>& iSinkingFund) {
  const double n = ValuationPeriodsBetween(iPeriodType, iStartDate, iEndDate + 1);
  const double m = ValuationPeriodsBetween(iPeriodType, iValuationDate, iStartDate);
  return CapitalValueOfLevelIncomeOverPeriods(iAmountPerYear, n, m, iAnnualRate, iPeriodType,
                                              iAdvanceOrArrears, iSinkingFund);
}

namespace {

// Figures of a periodic rate over a number of periods, a few hundred kept: a
// solver's trial values the slices of every exit value of a run at one rate,
// over a handful of terms. Each is worked out by the same call, so a kept
// figure is the very value worked out afresh.
class TRateTermCache {
 public:
  template <class F>
  double Get(double iRate, double iPeriods, F&& iCompute) {
    const auto rateBits = std::bit_cast<std::uint64_t>(iRate);
    const auto periodBits = std::bit_cast<std::uint64_t>(iPeriods);
    Entry& entry = FEntries[Slot(rateBits, periodBits)];
    if (!entry.Used || entry.RateBits != rateBits || entry.PeriodBits != periodBits)
      entry = {rateBits, periodBits, true, iCompute()};
    return entry.Value;
  }

 private:
  static constexpr int SlotBits = 9;
  struct Entry {
    std::uint64_t RateBits = 0, PeriodBits = 0;
    bool Used = false;
    double Value = 0;
  };
  static size_t Slot(std::uint64_t iRateBits, std::uint64_t iPeriodBits) {
    const std::uint64_t mixed = (iRateBits ^ (iPeriodBits * 0x9E3779B97F4A7C15ULL)) * 0xFF51AFD7ED558CCDULL;
    return static_cast<size_t>(mixed >> (64 - SlotBits));
  }
  std::array<Entry, size_t{1} << SlotBits> FEntries{};
};

}  // namespace

double CapitalValueOfLevelIncomeOverPeriods(double iAmountPerYear, double iPeriods, double iPeriodsToStart,
                                            double iAnnualRate, TValuationPeriod iPeriodType,
                                            TValuationAdvanceOrArrears iAdvanceOrArrears,
                                            const std::optional<TORUSinkingFund>& iSinkingFund) {
  thread_local TRateTermCache yearsPurchase;
  thread_local TRateTermCache presentValue;
  const double i = PeriodicRateFromAnnual(iPeriodType, iAnnualRate);
  const double n = iPeriods;
  const double yp = iSinkingFund ? YearsPurchaseDualRate(i, iSinkingFund->Rate, iSinkingFund->TaxRate, n)
                                 : yearsPurchase.Get(i, n, [i, n] { return YearsPurchaseSingleRate(i, n); });
  double m = iPeriodsToStart;
  if (iAdvanceOrArrears == valInAdvance) m -= 1;
  const double pv = presentValue.Get(i, m, [i, m] { return PresentValueOfOne(i, m); });
  return Finite(LevelIncomeValue(iAmountPerYear / PeriodsPerYear(iPeriodType), yp, pv),
                "The value of an income");
}

// ---- purchase costs ----------------------------------------------------------------

double BandedStampDuty(double iValueWithoutCosts, double iValueWithCosts, double iPurchaseCostRate) {
  return (iValueWithoutCosts - iValueWithCosts) - iPurchaseCostRate * iValueWithCosts;
}

// ---- arrays of period net incomes -------------------------------------------------

double NetPresentValue(const TArrayOfDouble& iAmounts, double iPeriodicRate) {
  if (iAmounts.empty()) return 0;
  const double v = 1 / (1 + iPeriodicRate);
  double sum = iAmounts.back();
  for (size_t j = iAmounts.size() - 1; j-- > 0;) sum = sum * v + iAmounts[j];
  return sum;
}

namespace {

// d/dp of NetPresentValue.
double NetPresentValueSlope(const TArrayOfDouble& iAmounts, double iPeriodicRate) {
  const double v = 1 / (1 + iPeriodicRate);
  double sum = 0;
  double vPower = v;  // v^(j+1)
  for (size_t j = 1; j < iAmounts.size(); ++j) {
    vPower *= v;
    sum -= static_cast<double>(j) * iAmounts[j] * vPower;
  }
  return sum;
}

int SignChangesIgnoringZeros(const TArrayOfDouble& iAmounts) {
  int changes = 0;
  int last = 0;
  for (double a : iAmounts) {
    const int sign = a > 0 ? 1 : (a < 0 ? -1 : 0);
    if (sign == 0) continue;
    if (last != 0 && sign != last) ++changes;
    last = sign;
  }
  return changes;
}

double NewtonFromGuess(const TArrayOfDouble& iAmounts, double iGuess, bool& oFound) {
  oFound = false;
  double r = iGuess;
  for (int k = 0; k < 100; ++k) {
    const double f = NetPresentValue(iAmounts, r);
    const double slope = NetPresentValueSlope(iAmounts, r);
    if (!std::isfinite(f) || !std::isfinite(slope) || slope == 0) return r;
    double next = r - f / slope;
    if (!std::isfinite(next)) return r;
    if (next <= -1) next = (r - 1) / 2;  // halfway from r to -1
    if (std::fabs(next - r) <= 1e-14 * std::max(1.0, std::fabs(r))) {
      oFound = true;
      return next;
    }
    r = next;
  }
  return r;
}

// Bisection of a bracket whose ends have NPVs of opposite signs.
double Bisect(const TArrayOfDouble& iAmounts, double lo, double hi) {
  double flo = NetPresentValue(iAmounts, lo);
  for (int k = 0; k < 200 && hi - lo > 1e-15 * std::max(1.0, std::fabs(lo)); ++k) {
    const double mid = lo + (hi - lo) / 2;
    const double fmid = NetPresentValue(iAmounts, mid);
    if (fmid == 0) return mid;
    if ((fmid < 0) == (flo < 0)) {
      lo = mid;
      flo = fmid;
    } else {
      hi = mid;
    }
  }
  return lo + (hi - lo) / 2;
}

// Scans 1 + p geometrically from 1e-6 to 1e6 for a change of sign of the
// NPV and bisects the bracket nearest the guess.
bool ScanForRoot(const TArrayOfDouble& iAmounts, double iGuess, double& oRate) {
  const double guessLog = std::log(1 + iGuess);
  bool found = false;
  double bestDistance = 0;
  double x = 1e-6;
  double fPrev = NetPresentValue(iAmounts, x - 1);
  while (x < 1e6) {
    const double xNext = x * 1.05;
    const double f = NetPresentValue(iAmounts, xNext - 1);
    if (std::isfinite(f) && std::isfinite(fPrev) && (f == 0 || (f < 0) != (fPrev < 0))) {
      const double distance =
          std::min(std::fabs(std::log(x) - guessLog), std::fabs(std::log(xNext) - guessLog));
      if (!found || distance < bestDistance) {
        oRate = f == 0 ? xNext - 1 : Bisect(iAmounts, x - 1, xNext - 1);
        bestDistance = distance;
        found = true;
      }
    }
    x = xNext;
    fPrev = f;
  }
  return found;
}

}  // namespace

double InternalRateOfReturn(double iGuess, const TArrayOfDouble& iAmounts) {
  if (!std::isfinite(iGuess) || iGuess <= -1) throw EArgumentError("The guess for an IRR must be above -1");
  for (double a : iAmounts)
    if (!std::isfinite(a)) throw EArgumentError("An amount for an IRR is not a finite number");
  const char* noRate = "No internal rate of return found for these amounts";
  if (SignChangesIgnoringZeros(iAmounts) == 0) throw EIRRNotFound(noRate);

  double scale = 0;
  for (double a : iAmounts) scale += std::fabs(a);
  bool found = false;
  double rate = NewtonFromGuess(iAmounts, iGuess, found);
  if (found && rate > -1 && std::fabs(NetPresentValue(iAmounts, rate)) <= 1e-9 * scale) return rate;
  if (ScanForRoot(iAmounts, iGuess, rate) && std::fabs(NetPresentValue(iAmounts, rate)) <= 1e-7 * scale)
    return rate;
  throw EIRRNotFound(noRate);
}

double AnnualIRR(double iGuess, const TArrayOfDouble& iAmounts, TValuationPeriod iPeriodType) {
  return AnnualRateFromPeriodic(iPeriodType, InternalRateOfReturn(iGuess, iAmounts));
}

bool CheckIRRArrayForDoubleSignChange(const TArrayOfDouble& iAmounts) {
  int count = 0;
  for (size_t j = 0; j + 1 < iAmounts.size(); ++j) {
    if (iAmounts[j] * iAmounts[j + 1] < 0) ++count;
    if (count > 1) return true;
  }
  return false;
}

double PresentValueInFirstPeriod(const TArrayOfDouble& iAmounts, double iPeriodicRate) {
  TArrayOfDouble discounted = iAmounts;
  DiscountArray(discounted, iPeriodicRate);
  const double oneBack = PresentValueOfOne(iPeriodicRate, 1);
  if (oneBack == 0) throw EZeroDivide("Floating point division by zero");
  return Finite(SumOfArray(discounted) / oneBack, "A present value");
}

double BalancingAmountInLastPeriod(const TArrayOfDouble& iAmounts, double iPeriodicRate) {
  TArrayOfDouble discounted = iAmounts;
  DiscountArray(discounted, iPeriodicRate);
  const double back = PresentValueOfOne(iPeriodicRate, static_cast<double>(iAmounts.size()));
  if (back == 0) throw EZeroDivide("Floating point division by zero");
  return Finite(std::fabs(SumOfArray(discounted)) / back, "A sale amount");
}

// ---- the cash flow's searches ----------------------------------------------------

namespace {

bool MissAtMostAccepted(double iMiss) { return std::fabs(iMiss) <= SolverAcceptedMiss; }

}  // namespace

double SolveDCFEquivalentYield(double iTarget, double iStartingGuess,
                               const std::function<double(double)>& iValuation) {
  auto atPercent = [&iValuation](double percent) { return iValuation(percent / 100); };
  // A target of 0 gives no scale of its own; both searches aim at the target.
  const double scale = iTarget == 0 ? 100000 : iTarget;

  TORUBinarySearch first;
  first.SetTargetValue(iTarget);
  double startMax = iStartingGuess * 100;
  if (startMax < 2) startMax = 20;
  first.SetStartMax(startMax);
  first.SetStartMin(2);
  TORUSolverOutcome outcome = RunSolverTrials(first, iTarget, scale, true, atPercent);

  // A miss that is not a number counts as a miss.
  if (!MissAtMostAccepted(outcome.LastMiss)) {
    TORUBinarySearch second;
    second.SetTargetValue(iTarget);
    second.SetStartMax(2);
    second.SetStartMin(-2);
    outcome = RunSolverTrials(second, iTarget, scale, false, atPercent);
  }
  return SolverAccepts(outcome.LastMiss) ? outcome.Input / 100 : 0;
}

double SolvePurchasePriceForIRR(double iTargetIRR, double iStartMax,
                                const std::function<double(double)>& iIRRAtPrice) {
  TORUBinarySearch search;
  search.SetTargetValue(iTargetIRR);
  search.SetStartMax(iStartMax);
  search.SetStartMin(std::max(0.0, iStartMax - 100000));
  const TORUSolverOutcome outcome = RunSolverTrials(search, iTargetIRR, iTargetIRR, false, iIRRAtPrice);
  return SolverAccepts(outcome.LastMiss) ? outcome.Input : 0;
}
