#pragma once
// The valuation library: the enumerations shared by the model, the results
// and the screens, their display texts and list fillers, rate arithmetic
// (periodic and annual rates, years' purchase, present value of one),
// counting and stepping by cash-flow period, and formula clean-up.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "model/tree/ORUEnumInfo.h"
#include "platform/Exceptions.h"
#include "platform/TDateTime.h"

class TStringList;

enum TAdvanceOrArrears : int { pdInArrears, pdInAdvance };
enum TTenancyPaymentsMade : int { pmMonthly, pmQuarterly, pmAnnual, pmEnglish, pmNewScottish, pmOldScottish };
enum TValuationAdvanceOrArrears : int { valInArrears, valInAdvance };
enum TDCFSensitivityField : int { dcf_sen_DiscountRate, dcf_sen_ExitCapRate, dcf_sen_Growth };
enum TTradSensitivityField : int {
  trad_sen_CapRate,
  trad_sen_HardcoreRate,
  trad_sen_TopsliceRate,
  trad_sen_TermRate,
  trad_sen_ReversionRate,
  trad_sen_FrothRate,
  trad_sen_AllRates
};
enum TTradSensitivityType : int { tstAllRates, tstCap, tstHardcore, tstTermRev, tstNone };
enum TSensitivityResultType : int { srtNetValue, srtGrossValue, srtInitYield, srtRevYield, srtEqYield };
enum TEventType : int {
  etRentStart,
  etRentReview,
  etUnitSale,
  etLeaseEnd,
  etLeaseStart,
  etUpLift,
  etNoEvent,
  etTenantBreakClause,
  etRentReceived,
  etLandlordBreakClause,
  etHeadLeaseExpiry,
  etHeadLeaseReview,
  etHeadLeaseStart,
  etAssignment,
  etGroundRentStart,
  etGroundRentEnd,
  etGroundRentReview,
  etFellVacant,
  etGroundRentFixedUpliftEvent
};
enum TValuationPeriod : int { vpMONTHLY, vpQUARTERLY, vpTHREEMONTHLY, vpYEARLY, vpTWELVEMONTHLY };
enum TValuationSliceMethod : int { YPSR, YPDR, YPREVTOPERP };
enum TTradValuationMethod : int { tvmdHARDCORE, tvmdTERMANDREVERSION };
enum TInitialYieldMethod : int { iymContractedRent, iymInitialRent };
enum TExitYieldMethod : int { eyOnLastRentReceived, eyOnLastRentPassing, eyOnERVAtValuationEndDate };
enum TObjectDataError : int { odeOK, odeLeaseEndStart, odeLeaseStart, odeLeaseEnd };
enum TValType : int { vtIRR, vtDCF, vtTrad };
enum TTradOrDCFCalculationType : int { dcfValueFromYield, dcfYieldFromValue, dcfValueFromInitYield };
enum TIRRPurchaseCalcMethod : int { IRRPurchTrad, IRRPurchDCF };
enum TSavingMethod : int { smToFile, smToDB };
enum TStampDutyType : int { sdtNone, sdtEngResi, sdtEngCom, sdtScotResi, sdtScotCom, sdtEngCom2016 };

// Identifier tables (the file form of each enumeration).
const TORUEnumInfo& EnumInfoOf(TAdvanceOrArrears);
const TORUEnumInfo& EnumInfoOf(TTenancyPaymentsMade);
const TORUEnumInfo& EnumInfoOf(TValuationAdvanceOrArrears);
const TORUEnumInfo& EnumInfoOf(TDCFSensitivityField);
const TORUEnumInfo& EnumInfoOf(TTradSensitivityField);
const TORUEnumInfo& EnumInfoOf(TTradSensitivityType);
const TORUEnumInfo& EnumInfoOf(TSensitivityResultType);
const TORUEnumInfo& EnumInfoOf(TEventType);
const TORUEnumInfo& EnumInfoOf(TValuationPeriod);
const TORUEnumInfo& EnumInfoOf(TValuationSliceMethod);
const TORUEnumInfo& EnumInfoOf(TTradValuationMethod);
const TORUEnumInfo& EnumInfoOf(TInitialYieldMethod);
const TORUEnumInfo& EnumInfoOf(TExitYieldMethod);
const TORUEnumInfo& EnumInfoOf(TObjectDataError);
const TORUEnumInfo& EnumInfoOf(TValType);
const TORUEnumInfo& EnumInfoOf(TTradOrDCFCalculationType);
const TORUEnumInfo& EnumInfoOf(TIRRPurchaseCalcMethod);
const TORUEnumInfo& EnumInfoOf(TSavingMethod);
const TORUEnumInfo& EnumInfoOf(TStampDutyType);

// A set of TObjectDataError, one bit per value. A clean object holds {odeOK}.
class TObjectDataErrorSet {
 public:
  TObjectDataErrorSet() = default;
  TObjectDataErrorSet(std::initializer_list<TObjectDataError> members);
  bool Contains(TObjectDataError e) const { return (bits_ & Bit(e)) != 0; }
  void Include(TObjectDataError e) { bits_ |= Bit(e); }
  void Exclude(TObjectDataError e) { bits_ &= ~Bit(e); }
  bool Empty() const { return bits_ == 0; }
  friend bool operator==(TObjectDataErrorSet a, TObjectDataErrorSet b) { return a.bits_ == b.bits_; }

 private:
  static uint32_t Bit(TObjectDataError e) { return 1u << static_cast<int>(e); }
  uint32_t bits_ = 0;
};

using TArrayOfDouble = std::vector<double>;

class ECustomNotYetSupported : public Exception {
 public:
  using Exception::Exception;
};

// ---- display texts, conversions and list fillers ----------------------
// Each filler adds to the list in the order of the texts; none clears it.
void FillValuationPeriodList(TStringList& list);
TValuationPeriod StrToValuationPeriod(const std::string& s);
TValType StrToValType(const std::string& s);
TInitialYieldMethod StrToInitialYieldMethod(const std::string& s);
TExitYieldMethod StrToExitYieldMethod(const std::string& s);
TDCFSensitivityField StrToDCFSensitivityField(const std::string& s);
TTradSensitivityField StrToTradSensitivityField(const std::string& s);
TSensitivityResultType StrToSensitivityResultType(const std::string& s);
// The display text of an input ("Discount Rate", "All Rates").
const std::string& DCFSensitivityFieldText(TDCFSensitivityField f);
const std::string& TradSensitivityFieldText(TTradSensitivityField f);
void FillDCFSensitivityFieldList(TStringList& list);
void FillOtherDCFSensitivityFields(TStringList& list, TDCFSensitivityField field);
void FillTradSensitivityFieldList(TStringList& list, TTradSensitivityType type);
void FillOtherTradSensitivityFields(TStringList& list, TTradSensitivityType type,
                                    TTradSensitivityField field);
void FillSensitivityResultTypeList(TStringList& list);
void ObjectDataErrorsToStrings(TObjectDataErrorSet errors, TStringList& list);

// ---- rate arithmetic -----------------------------------------------------
double PeriodicRateFromAnnual(TValuationPeriod period, double annualRate);
double AnnualRateFromPeriodic(TValuationPeriod period, double periodicRate);
double YearsPurchaseSingleRate(double i, double n);
// YearsPurchaseSingleRate(i, n) at one rate i for many n: the logarithm of
// 1 + i is taken once. Each figure, and each raise, is the function's own.
class TYearsPurchaseAtRate {
 public:
  explicit TYearsPurchaseAtRate(double i);
  double operator()(double n) const;

 private:
  double FRate = 0;  // as a fraction
  bool FZero = false;
  bool FByLog = false;  // (1 + rate)^n - 1 from FLog, not from pow
  double FLog = 0;
};
double YearsPurchaseDualRate(double r, double s, double t, double n);
double PresentValueOfOne(double i, double n);
double SumOfArray(const TArrayOfDouble& values);
void DiscountArray(TArrayOfDouble& values, double rate);

// ---- periods -------------------------------------------------------------
int PeriodsPerYear(TValuationPeriod period);
// Calendar months; the day is lowered to the end of a shorter month.
TDateTime IncValuationPeriods(int n, TValuationPeriod period, TDateTime date);
int WholeValuationPeriodsBetween(TValuationPeriod period, TDateTime fromDate, TDateTime toDate);
double ValuationPeriodsBetween(TValuationPeriod period, TDateTime fromDate, TDateTime toDate);

// ---- text ----------------------------------------------------------------
double TolerantStrToFloat(const std::string& s);
TDateTime FlexibleStrToDate(const std::string& s);
std::string RandomLetterString(int count, int range);
std::string StripNonAlphaNumeric(const std::string& s);
void CleanUpFormula(std::string& formula);
std::string InsertZeroBeforeDecimalPoints(const std::string& s);
int FindBareDecimalPoint(const std::string& s);
