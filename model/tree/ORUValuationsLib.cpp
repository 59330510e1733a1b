/*
 * Turns enumeration values into texts and back, does the rate, period and date arithmetic of a
 * valuation, and tidies typed dates and formulas. The display-text tables are indexed by
 * enumeration value for list fillers and parsers alike. The single-rate years' purchase and the
 * rate conversions build on PowerMinusOne and raise on a result that is not finite, whereas the
 * dual-rate figure and the present value return 0 instead. Two small caches, for periodic rates
 * and for decoded dates, are kept per thread and so need no lock. Dates and formulas are read with
 * the separators that FormatSettings holds at the call.
 */
#include "model/tree/ORUValuationsLib.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <vector>

#include "common/ORULib.h"
#include "platform/FormatSettings.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"

// ---- identifier tables -----------------------------------------------------
#define ORU_ENUM_INFO(T, ...)                          \
  const TORUEnumInfo& EnumInfoOf(T) {                  \
    static const TORUEnumInfo info{#T, {__VA_ARGS__}}; \
    return info;                                       \
  }

// The names of each table stand in the order of the enumerators in the header; a new enumerator
// needs its name at the same position.
ORU_ENUM_INFO(TAdvanceOrArrears, "pdInArrears", "pdInAdvance")
ORU_ENUM_INFO(TTenancyPaymentsMade, "pmMonthly", "pmQuarterly", "pmAnnual", "pmEnglish", "pmNewScottish",
              "pmOldScottish")
ORU_ENUM_INFO(TValuationAdvanceOrArrears, "valInArrears", "valInAdvance")
ORU_ENUM_INFO(TDCFSensitivityField, "dcf_sen_DiscountRate", "dcf_sen_ExitCapRate", "dcf_sen_Growth")
ORU_ENUM_INFO(TTradSensitivityField, "trad_sen_CapRate", "trad_sen_HardcoreRate", "trad_sen_TopsliceRate",
              "trad_sen_TermRate", "trad_sen_ReversionRate", "trad_sen_FrothRate", "trad_sen_AllRates")
ORU_ENUM_INFO(TTradSensitivityType, "tstAllRates", "tstCap", "tstHardcore", "tstTermRev", "tstNone")
ORU_ENUM_INFO(TSensitivityResultType, "srtNetValue", "srtGrossValue", "srtInitYield", "srtRevYield",
              "srtEqYield")
ORU_ENUM_INFO(TEventType, "etRentStart", "etRentReview", "etUnitSale", "etLeaseEnd", "etLeaseStart",
              "etUpLift", "etNoEvent", "etTenantBreakClause", "etRentReceived", "etLandlordBreakClause",
              "etHeadLeaseExpiry", "etHeadLeaseReview", "etHeadLeaseStart", "etAssignment",
              "etGroundRentStart", "etGroundRentEnd", "etGroundRentReview", "etFellVacant",
              "etGroundRentFixedUpliftEvent")
ORU_ENUM_INFO(TValuationPeriod, "vpMONTHLY", "vpQUARTERLY", "vpTHREEMONTHLY", "vpYEARLY", "vpTWELVEMONTHLY")
ORU_ENUM_INFO(TValuationSliceMethod, "YPSR", "YPDR", "YPREVTOPERP")
ORU_ENUM_INFO(TTradValuationMethod, "tvmdHARDCORE", "tvmdTERMANDREVERSION")
ORU_ENUM_INFO(TInitialYieldMethod, "iymContractedRent", "iymInitialRent")
ORU_ENUM_INFO(TExitYieldMethod, "eyOnLastRentReceived", "eyOnLastRentPassing", "eyOnERVAtValuationEndDate")
ORU_ENUM_INFO(TObjectDataError, "odeOK", "odeLeaseEndStart", "odeLeaseStart", "odeLeaseEnd")
ORU_ENUM_INFO(TValType, "vtIRR", "vtDCF", "vtTrad")
ORU_ENUM_INFO(TTradOrDCFCalculationType, "dcfValueFromYield", "dcfYieldFromValue", "dcfValueFromInitYield")
ORU_ENUM_INFO(TIRRPurchaseCalcMethod, "IRRPurchTrad", "IRRPurchDCF")
ORU_ENUM_INFO(TSavingMethod, "smToFile", "smToDB")
ORU_ENUM_INFO(TStampDutyType, "sdtNone", "sdtEngResi", "sdtEngCom", "sdtScotResi", "sdtScotCom",
              "sdtEngCom2016")

#undef ORU_ENUM_INFO

TObjectDataErrorSet::TObjectDataErrorSet(std::initializer_list<TObjectDataError> members) {
  for (TObjectDataError e : members) Include(e);
}

// ---- display texts -------------------------------------------------------------
namespace {

// Position is the enumeration value: "3 Monthly" at index 2 is vpTHREEMONTHLY. Reordering the
// texts without the enumeration changes what the parsers return.
const std::vector<std::string> kValuationPeriodTexts{"Monthly", "Calendar Quarterly", "3 Monthly",
                                                     "Calendar Yearly", "12 Monthly"};
const std::vector<std::string> kValTypeTexts{"vtIRR", "vtDCF", "vtTrad"};
const std::vector<std::string> kInitialYieldTexts{"From Contracted Rent", "From Initial Rent"};
const std::vector<std::string> kExitYieldTexts{"On Last Rent Received", "On Passing Rent at Exit",
                                               "On ERV at Valuation End Date"};
const std::vector<std::string> kDCFFieldTexts{"Discount Rate", "Exit Cap Rate", "Initial Growth Rate"};
const std::vector<std::string> kTradFieldTexts{
    "Cap Rate", "Hardcore Rate", "Topslice Rate", "Term Rate", "Reversion Rate", "Froth Rate", "All Rates"};
const std::vector<std::string> kResultTypeTexts{"Net Value", "Gross Value", "Initial Yield",
                                                "Reversionary Yield", "Equivalent Yield"};

// The value whose text equals s exactly, else the fallback.
template <class E>
E TextToValue(const std::vector<std::string>& texts, const std::string& s, E fallback) {
  // The match is exact, including case and spaces: "Calendar Quarterly" gives index 1,
  // vpQUARTERLY, while "quarterly" matches nothing and ends at the fallback.
  for (size_t i = 0; i < texts.size(); ++i) {
    if (texts[i] == s) return static_cast<E>(i);
  }
  return fallback;
}

void AddAll(TStringList& list, const std::vector<std::string>& texts) {
  for (const auto& t : texts) list.Add(t);
}

const std::string& TradText(TTradSensitivityField f) { return kTradFieldTexts[static_cast<size_t>(f)]; }

[[noreturn]] void InvalidOp() { throw Exception("Invalid floating point operation"); }

double Checked(double v) {
  if (!std::isfinite(v)) InvalidOp();
  return v;
}

}  // namespace

void FillValuationPeriodList(TStringList& list) { AddAll(list, kValuationPeriodTexts); }

TValuationPeriod StrToValuationPeriod(const std::string& s) {
  return TextToValue(kValuationPeriodTexts, s, vpTHREEMONTHLY);
}
TValType StrToValType(const std::string& s) { return TextToValue(kValTypeTexts, s, vtDCF); }
TInitialYieldMethod StrToInitialYieldMethod(const std::string& s) {
  return TextToValue(kInitialYieldTexts, s, iymContractedRent);
}
TExitYieldMethod StrToExitYieldMethod(const std::string& s) {
  return TextToValue(kExitYieldTexts, s, eyOnLastRentReceived);
}
TDCFSensitivityField StrToDCFSensitivityField(const std::string& s) {
  return TextToValue(kDCFFieldTexts, s, dcf_sen_DiscountRate);
}
TTradSensitivityField StrToTradSensitivityField(const std::string& s) {
  return TextToValue(kTradFieldTexts, s, trad_sen_AllRates);
}
TSensitivityResultType StrToSensitivityResultType(const std::string& s) {
  return TextToValue(kResultTypeTexts, s, srtGrossValue);
}

const std::string& DCFSensitivityFieldText(TDCFSensitivityField f) {
  return kDCFFieldTexts.at(static_cast<size_t>(f));
}

const std::string& TradSensitivityFieldText(TTradSensitivityField f) {
  return kTradFieldTexts.at(static_cast<size_t>(f));
}

void FillDCFSensitivityFieldList(TStringList& list) { AddAll(list, kDCFFieldTexts); }

void FillOtherDCFSensitivityFields(TStringList& list, TDCFSensitivityField field) {
  for (size_t i = 0; i < kDCFFieldTexts.size(); ++i) {
    if (static_cast<int>(i) != static_cast<int>(field)) list.Add(kDCFFieldTexts[i]);
  }
}

namespace {
// The inputs that can be varied under each type, in the order the lists show them. tstNone falls
// to the default and gives no fields.
std::vector<TTradSensitivityField> TradFieldsOf(TTradSensitivityType type) {
  switch (type) {
    case tstAllRates:
      return {trad_sen_AllRates};
    case tstCap:
      return {trad_sen_CapRate};
    case tstHardcore:
      return {trad_sen_HardcoreRate, trad_sen_TopsliceRate, trad_sen_FrothRate};
    case tstTermRev:
      return {trad_sen_TermRate, trad_sen_ReversionRate, trad_sen_FrothRate};
    default:
      return {};
  }
}
}  // namespace

void FillTradSensitivityFieldList(TStringList& list, TTradSensitivityType type) {
  for (TTradSensitivityField f : TradFieldsOf(type)) list.Add(TradText(f));
}

void FillOtherTradSensitivityFields(TStringList& list, TTradSensitivityType type,
                                    TTradSensitivityField field) {
  // Types with a single field have no others to offer. Without this test, tstCap with a field
  // other than trad_sen_CapRate would list "Cap Rate".
  if (type != tstHardcore && type != tstTermRev) return;
  for (TTradSensitivityField f : TradFieldsOf(type)) {
    if (f != field) list.Add(TradText(f));
  }
}

void FillSensitivityResultTypeList(TStringList& list) { AddAll(list, kResultTypeTexts); }

void ObjectDataErrorsToStrings(TObjectDataErrorSet errors, TStringList& list) {
  if (errors.Contains(odeLeaseEndStart)) list.Add("Lease Start not before Lease End");
  if (errors.Contains(odeLeaseStart)) list.Add("Lease Start");
  if (errors.Contains(odeLeaseEnd)) list.Add("Lease End");
}

// ---- rate arithmetic -----------------------------------------------------------
namespace {

// Whether PowerMinusOne(r, n) works from log1p(r) for every finite n.
bool PowerByLog(double r) { return r > -1 && std::isfinite(r); }

// (1 + r)^n - 1 without the loss of forming 1 + r at small rates.
double PowerMinusOne(double r, double n) {
  // At r = 1e-17 the sum 1 + r is exactly 1 and pow would give 0; log1p and expm1 keep the result
  // near n * 1e-17.
  if (PowerByLog(r) && std::isfinite(n)) return std::expm1(n * std::log1p(r));
  // Reached for r at or below -1, where log1p has no finite value, and for infinite or NaN
  // arguments. A negative base with a fractional n gives NaN, which the callers test for.
  return std::pow(1 + r, n) - 1;
}

// The years' purchase at rate i (a fraction) given (1 + i)^n - 1.
double YearsPurchaseFromGrowth(double i, double growth) {
  if (std::isnan(growth)) InvalidOp();
  // A power beyond the double range leaves v = i, the perpetuity limit.
  if (growth == 0) throw EZeroDivide("Floating point division by zero");
  // i + i / growth equals i / (1 - (1 + i)^-n), the rate plus the sinking fund that repays 1 over
  // n periods. For i = 0.05 and n = 10, growth is 0.628895, v is 0.129505 and the result 7.7217.
  const double v = Checked(i + i / growth);
  if (v == 0) return 0;
  return 1 / v;
}

}  // namespace

double PeriodicRateFromAnnual(TValuationPeriod period, double annualRate) {
  // The monthly exponent, also used for a value outside the enumeration. It is a rounded decimal,
  // so 1.0 / 12 in its place would shift monthly figures slightly.
  double k = 0.083333333;
  switch (period) {
    case vpQUARTERLY:
    case vpTHREEMONTHLY:
      k = 0.25;
      break;
    case vpYEARLY:
    case vpTWELVEMONTHLY:
      k = 1;
      break;
    default:
      break;
  }
  // Trials value many slices and periods at one rate: the last two rates
  // worked out are kept, the very values worked out afresh.
  struct TKept {
    std::uint64_t RateBits = 0, KBits = 0;
    bool Used = false;
    double Rate = 0;
  };
  // One pair of entries per thread. Periods with the same k share an entry, as vpQUARTERLY and
  // vpTHREEMONTHLY do.
  thread_local std::array<TKept, 2> kept;
  thread_local size_t next = 0;
  const auto rateBits = std::bit_cast<std::uint64_t>(annualRate);
  const auto kBits = std::bit_cast<std::uint64_t>(k);
  for (const TKept& e : kept)
    if (e.Used && e.RateBits == rateBits && e.KBits == kBits) return e.Rate;
  // 10% a year by quarter: 1.1^0.25 - 1 = 0.024114. Checked raises before the entry is written, so
  // a failed rate is never kept.
  const double rate = Checked(PowerMinusOne(annualRate, k));
  kept[next] = {rateBits, kBits, true, rate};
  next = 1 - next;
  return rate;
}

double AnnualRateFromPeriodic(TValuationPeriod period, double periodicRate) {
  // A periodic rate above 2 (200%) or of exactly -1 is answered with 0 rather than compounded. NaN
  // passes both tests and raises in Checked.
  if (periodicRate > 2 || periodicRate == -1) return 0;
  double n = 365;
  switch (period) {
    case vpMONTHLY:
      n = 12;
      break;
    case vpQUARTERLY:
    case vpTHREEMONTHLY:
      n = 4;
      break;
    case vpYEARLY:
    case vpTWELVEMONTHLY:
      n = 1;
      break;
    default:
      break;
  }
  return Checked(PowerMinusOne(periodicRate, n));
}

double YearsPurchaseSingleRate(double i, double n) {
  // A zero rate or a term of zero would make the growth 0 and raise a zero divide below; both give
  // 0 here.
  if (i == 0 || n <= 0) return 0;
  // Above 1 the rate is read as a percentage: 5 becomes 0.05. Exactly 1 stays a fraction, that is
  // 100%.
  if (i > 1) i = i / 100;
  return YearsPurchaseFromGrowth(i, PowerMinusOne(i, n));
}

// Converts a percentage and takes the logarithm once. FByLog relies on FRate being declared before
// it, since members are initialised in declaration order.
TYearsPurchaseAtRate::TYearsPurchaseAtRate(double i)
    : FRate(i > 1 ? i / 100 : i), FZero(i == 0), FByLog(PowerByLog(FRate)) {
  if (FByLog) FLog = std::log1p(FRate);
}

double TYearsPurchaseAtRate::operator()(double n) const {
  if (FZero || n <= 0) return 0;
  // Must stay the same expression as in PowerMinusOne, with FLog for the logarithm, for the two
  // ways to agree exactly; change both together.
  const double growth = FByLog && std::isfinite(n) ? std::expm1(n * FLog) : PowerMinusOne(FRate, n);
  return YearsPurchaseFromGrowth(FRate, growth);
}

// Adds to the rate r the sinking fund at rate s, grossed up for tax t, and inverts the sum. With r
// = 0.08, s = 0.03, t = 0.25 and n = 10 the fund is 0.08723, grossed up 0.11631, and the result
// 5.094. Rates must be fractions, as nothing here converts percentages.
double YearsPurchaseDualRate(double r, double s, double t, double n) {
  const double growth = PowerMinusOne(s, n);
  // Growth is 0 both for s = 0 and for n = 0, and t = 1 would divide by zero in the gross-up. The
  // answer is 0 where the single-rate function may raise.
  if (!std::isfinite(growth) || growth == 0 || t == 1) return 0;
  const double denominator = r + (s / growth) * (1 / (1 - t));
  if (!std::isfinite(denominator) || denominator == 0) return 0;
  const double result = 1 / denominator;
  return std::isfinite(result) ? result : 0;
}

double PresentValueOfOne(double i, double n) {
  if (n == 0) return 1;  // pow(x, 0) is 1 for every x
  if (i > 1) i = i / 100;
  const double p = std::pow(1 + i, n);
  if (!std::isfinite(p) || p == 0) return 0;
  const double result = 1 / p;
  return std::isfinite(result) ? result : 0;
}

double SumOfArray(const TArrayOfDouble& values) {
  double sum = 0;
  for (double v : values) sum += v;
  return sum;
}

void DiscountArray(TArrayOfDouble& values, double rate) {
  // Element k is discounted by k + 1 periods, as if paid at the end of its period, so even the
  // first is reduced: {100, 100} at 0.1 becomes {90.91, 82.64}. The rate must be the one for a
  // single element's period.
  for (size_t k = 0; k < values.size(); ++k) values[k] *= PresentValueOfOne(rate, static_cast<double>(k + 1));
}

// ---- periods -----------------------------------------------------------------------
int PeriodsPerYear(TValuationPeriod period) {
  switch (period) {
    case vpMONTHLY:
      return 12;
    case vpQUARTERLY:
    case vpTHREEMONTHLY:
      return 4;
    default:
      return 1;
  }
}

TDateTime IncValuationPeriods(int n, TValuationPeriod period, TDateTime date) {
  int months = 12 * n;
  switch (period) {
    case vpMONTHLY:
      months = n;
      break;
    case vpQUARTERLY:
    case vpTHREEMONTHLY:
      months = 3 * n;
      break;
    default:
      break;
  }
  return IncMonth(date, months);
}

namespace {
// A date's year and month as DecodeDate gives them. Growth and slices ask the
// same few dates again and again: the answers are kept per thread in a small
// table found by the date's bits.
void YearAndMonth(TDateTime iDate, int& oYear, int& oMonth) {
  struct TKept {
    std::uint64_t Bits = 0;
    // Tells an empty slot from one holding the date 0, whose bits are all zero too.
    bool Used = false;
    int Year = 0, Month = 0;
  };
  thread_local std::array<TKept, 256> kept{};
  const auto bits = std::bit_cast<std::uint64_t>(iDate);
  // The shift keeps the top 8 bits of the product, an index from 0 to 255, and must change with
  // the table size. Dates that share a slot overwrite one another, which costs a new decode but
  // not a wrong answer.
  TKept& slot = kept[(bits * 0x9E3779B97F4A7C15u) >> 56];
  if (!slot.Used || slot.Bits != bits) {
    int day;
    DecodeDate(iDate, slot.Year, slot.Month, day);
    slot.Bits = bits;
    slot.Used = true;
  }
  oYear = slot.Year;
  oMonth = slot.Month;
}

// Counts month boundaries and ignores the day: 30 Nov 2020 to 1 Feb 2021 gives 12 * 1 + (2 - 11) =
// 3, and a toDate in an earlier month gives a negative count.
int CalendarMonthsBetween(TDateTime fromDate, TDateTime toDate) {
  int y1, m1, y2, m2;
  YearAndMonth(fromDate, y1, m1);
  YearAndMonth(toDate, y2, m2);
  return 12 * (y2 - y1) + (m2 - m1);
}
}  // namespace

int WholeValuationPeriodsBetween(TValuationPeriod period, TDateTime fromDate, TDateTime toDate) {
  switch (period) {
    case vpMONTHLY:
      return CalendarMonthsBetween(fromDate, toDate);
    case vpYEARLY:
    case vpTWELVEMONTHLY:
      return static_cast<int>(std::trunc((toDate - fromDate + 1) / 365.25));
    case vpQUARTERLY:
    case vpTHREEMONTHLY:
      return 4 * static_cast<int>(std::trunc((toDate - fromDate + 1) / 365.25));
    default:
      return 0;
  }
}

double ValuationPeriodsBetween(TValuationPeriod period, TDateTime fromDate, TDateTime toDate) {
  const double months = CalendarMonthsBetween(fromDate, toDate);
  switch (period) {
    case vpMONTHLY:
      return months;
    case vpQUARTERLY:
    case vpTHREEMONTHLY:
      return months / 3;
    case vpYEARLY:
    case vpTWELVEMONTHLY:
      return months / 12;
    default:
      return 0;
  }
}

// ---- text ------------------------------------------------------------------------------
double TolerantStrToFloat(const std::string& s) { return CleanStrToFloat(Trim(s)); }

// Returns 0 for blank text and for text that cannot be read as a date. Each part is first turned
// into a number; the count of parts then decides what each one means.
TDateTime FlexibleStrToDate(const std::string& s) {
  const std::string text = Trim(s);
  if (text.empty()) return 0;
  const TFormatSettings& fs = FormatSettings();
  std::vector<std::string> parts;
  std::string part;
  for (char c : text) {
    if (c == ' ' || c == '.' || c == '/' || c == '-' || c == fs.DateSeparator) {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) parts.push_back(part);
  if (parts.empty() || parts.size() > 10) return 0;

  std::vector<int> numbers;
  for (const std::string& p : parts) {
    int value = -1;
    if (p.size() >= 3) {
      const std::string head = UpperCase(p.substr(0, 3));
      for (int m = 0; m < 12; ++m) {
        if (head == UpperCase(fs.ShortMonthNames[static_cast<size_t>(m)])) {
          value = m + 1;
          break;
        }
      }
    }
    if (value < 0) {
      // A part that is neither a month nor holds a digit makes the text unreadable.
      if (std::none_of(p.begin(), p.end(), [](char c) { return c >= '0' && c <= '9'; })) return 0;
      const double rounded = std::nearbyint(CleanStrToFloat(p));
      if (rounded > 1e6 || rounded < -1e6) return 0;  // no date has a part that large
      value = static_cast<int>(rounded);
    }
    numbers.push_back(value);
  }

  int year = 0, month = 0, day = 1;
  switch (numbers.size()) {
    case 1:
      // A lone part must have four characters and is read as a year: "2021" gives 1 January 2021.
      if (parts[0].size() != 4) return 0;
      year = numbers[0];
      month = 1;
      break;
    case 2:
      month = numbers[0];
      year = numbers[1];
      break;
    case 3: {
      // Only the first letter of the short date format decides the order, and the year comes last
      // either way. "3/4/2021" is 3 April with a format beginning with d and 4 March otherwise.
      const bool dayFirst =
          !fs.ShortDateFormat.empty() && (fs.ShortDateFormat[0] == 'd' || fs.ShortDateFormat[0] == 'D');
      day = dayFirst ? numbers[0] : numbers[1];
      month = dayFirst ? numbers[1] : numbers[0];
      year = numbers[2];
      break;
    }
    default:
      return 0;
  }
  // Short years: 49 becomes 2049, 50 becomes 1950.
  if (year < 50)
    year += 2000;
  else if (year >= 50 && year <= 99)
    year += 1900;
  if (day == 0) day = 1;
  if (month == 0) month = 1;
  TDateTime result = 0;
  return TryEncodeDate(year, month, day, result) ? result : 0;
}

std::string RandomLetterString(int count, int range) { return RandomCapitalLetters(count, range); }

std::string StripNonAlphaNumeric(const std::string& s) {
  std::string out;
  for (char c : s) {
    // Explicit ASCII ranges rather than isalnum keep the result independent of the locale; bytes
    // above 127 are dropped.
    if (c == ' ' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) out += c;
  }
  return out;
}

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsNameChar(char c) { return IsDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }

// The evaluator's functions of two arguments.
bool TakesSeveralArguments(const std::string& name) {
  const std::string upper = UpperCase(name);
  return upper == "POWER" || upper == "MAX" || upper == "MIN";
}

// Drops a separator only where it groups the digits of a number (a digit
// before it, exactly three after it); a comma between the arguments of a
// function of several arguments stays, whatever stands around it.
std::string StripThousandSeparators(const std::string& formula, char separator) {
  std::vector<bool> argumentLists;  // per open bracket: a function of several arguments
  std::string out;
  out.reserve(formula.size());
  const size_t n = formula.size();
  for (size_t i = 0; i < n; ++i) {
    const char c = formula[i];
    if (c == '(') {
      // Reads the name back from out, skipping spaces, so "POWER (" counts too. A plain bracket
      // has an empty name and gives false: in POWER((1,234),2) the inner comma goes and the outer
      // one stays.
      size_t end = out.size();
      while (end > 0 && out[end - 1] == ' ') --end;
      size_t start = end;
      while (start > 0 && IsNameChar(out[start - 1])) --start;
      argumentLists.push_back(TakesSeveralArguments(out.substr(start, end - start)));
    } else if (c == ')' && !argumentLists.empty()) {
      argumentLists.pop_back();
    }
    if (c == separator) {
      const bool argumentComma = c == ',' && !argumentLists.empty() && argumentLists.back();
      // With a comma as separator, "1,234,567" loses both commas, while "12,34" and "1,2345" keep
      // theirs.
      const bool digitGroup = i > 0 && IsDigit(formula[i - 1]) && i + 3 < n && IsDigit(formula[i + 1]) &&
                              IsDigit(formula[i + 2]) && IsDigit(formula[i + 3]) &&
                              (i + 4 == n || !IsDigit(formula[i + 4]));
      if (!argumentComma && digitGroup) continue;
    }
    out += c;
  }
  return out;
}

}  // namespace

void CleanUpFormula(std::string& formula) {
  std::string text;
  for (char c : formula) {
    if (c != '\'' && c != '"') text += c;
  }
  formula = text;
  const std::string upper = UpperCase(formula);
  // A formula with MAX or MIN anywhere in it leaves with only its quotes removed; currency signs,
  // separators and bare points stay.
  if (upper.find("MAX") != std::string::npos || upper.find("MIN") != std::string::npos) return;
  const TFormatSettings& fs = FormatSettings();
  if (!fs.CurrencyString.empty()) formula = StringReplace(formula, fs.CurrencyString, "");
  if (fs.ThousandSeparator != '\0') formula = StripThousandSeparators(formula, fs.ThousandSeparator);
  formula = InsertZeroBeforeDecimalPoints(formula);
}

std::string InsertZeroBeforeDecimalPoints(const std::string& s) {
  if (Trim(s).empty()) return "";
  const char sep = FormatSettings().DecimalSeparator;
  std::string out;
  out.reserve(s.size() + 4);
  for (size_t i = 0; i < s.size(); ++i) {
    // With a point as separator, ".5+.25" becomes "0.5+0.25".
    if (s[i] == sep && (i == 0 || !IsDigit(s[i - 1]))) out += '0';
    out += s[i];
  }
  return out;
}

// Returns 0 when no point is bare. Otherwise it gives the position, counted from 1, of the
// character before the first bare point: "2+.5" gives 2. A point that starts the text gives 1.
int FindBareDecimalPoint(const std::string& s) {
  const char sep = FormatSettings().DecimalSeparator;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == sep && (i == 0 || !IsDigit(s[i - 1]))) return i == 0 ? 1 : static_cast<int>(i);
  }
  return 0;
}
