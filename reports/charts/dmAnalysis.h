#pragma once
// TdmdKestroAnalysis: turns the tenancies of a property or a portfolio into
// one flat analysis row per tenancy (shares of rent and ERV, years remaining,
// rent and ERV per square unit), and sums tenancies into classification rows
// (by tenancy, covenant or occupancy). The analysis charts and grid are
// computed from the analysis rows. Works on one thread; the caller keeps the
// objects alive while a build runs.

#include <string>
#include <vector>

#include "platform/Currency.h"
#include "platform/TDateTime.h"
#include "platform/dataset/ClientDataSet.h"

class TORUEstate;
class TORUHoldingObject;
class TORUPortfolio;

// One analysis row, as read from or written to an analysis dataset. Rent,
// RentPercentage and WeightedLeaseRemainder are empty (nullopt-like flags)
// for a vacant unit.
struct TAnalysisRow {
  std::string PKField;
  std::string PropertyName;
  int PropertyIndex = 0;
  std::string Unit;
  std::string Tenant;
  bool Vacant = false;
  double Rent = 0;
  double ERV = 0;
  double RentPercentage = 0;
  double ERVPercentage = 0;
  double Area = 0;
  std::string Covenant;
  int CovenantWeight = 0;
  double YearsRemaining = 0;
  bool HasYearsRemaining = false;
  std::string ValuationGroup;
  double Rentpsu = 0;
  double ERVpsu = 0;
  double WeightedLeaseRemainder = 0;
  double LastValue = 0;
  TDateTime LeaseStart = 0, LeaseEnd = 0, NextReview = 0, NextBreak = 0;
  std::string PostCode;
  std::string Town;
  double ReviewPatternYears = 0;
};

// Whole calendar months from AFrom to ATo (days ignored; negative when ATo is earlier).
int WholeCalendarMonthsBetween(TDateTime AFrom, TDateTime ATo);

class TORUScenarioRecords;

class TdmdKestroAnalysis {
 public:
  TdmdKestroAnalysis();

  TClientDataSet cdEstateAnalysisByTenancy;
  TClientDataSet cdClassification;     // PKField, Classification, Units, Total
  TORUPortfolio* Portfolio = nullptr;  // not owned

  // The analysis-row fields, labels and display formats, on a closed dataset.
  static void DefineAnalysisFields(TClientDataSet& ADataSet);
  static std::vector<TAnalysisRow> ReadRows(TDataSet& ADataSet);

  // One row per tenancy of the property appended to ADataSet (created when
  // not open); APropertyIndex is 0-based.
  void BuildTenancyAnalysisForProperty(TORUEstate& AProperty, TClientDataSet& ADataSet, int APropertyIndex);
  // Every property of the portfolio, then the shares taken against the
  // portfolio's totals.
  void BuildTenancyAnalysisForPortfolio(TORUPortfolio& APortfolio, TClientDataSet& ADataSet);
  // An estate by the property build (index 0), a portfolio by the portfolio build.
  void BuildTenancyAnalysis(TORUHoldingObject& AObject, TClientDataSet& ADataSet);

  // Classification rows (estate: appended or updated; portfolio: dataset re-created).
  void AddAreaAnalysisForEstate(TORUEstate& AEstate);
  void AddAreaAnalysisForPortfolio(TORUPortfolio& APortfolio);
  void AddERVAnalysisForEstate(TORUEstate& AEstate, TDateTime ADate);
  void AddERVAnalysisForPortfolio(TORUPortfolio& APortfolio, TDateTime ADate);
  void AddRentAnalysisForEstate(TORUEstate& AEstate, TDateTime ADate);
  void AddRentAnalysisForPortfolio(TORUPortfolio& APortfolio, TDateTime ADate);
  void GetCovenantRentAnalysisForEstate(TORUEstate& AEstate, TDateTime ADate);
  void GetCovenantRentAnalysisForPortfolio(TORUPortfolio& APortfolio, TDateTime ADate);
  void GetCovenantERVAnalysisForEstate(TORUEstate& AEstate, TDateTime ADate);
  void GetCovenantERVAnalysisForPortfolio(TORUPortfolio& APortfolio, TDateTime ADate);
  void GetVacantAnalysisForEstate(TORUEstate& AEstate, TDateTime ADate);
  void GetVacantAnalysisForPortfolio(TORUPortfolio& APortfolio, TDateTime ADate);

 private:
  void AppendPropertyRows(TORUEstate& AProperty, TClientDataSet& ADataSet, int APropertyIndex,
                          TORUScenarioRecords& ARecords);
  void EnsureClassification(bool ARecreate);
  void AddClassification(const std::string& AClassification, double ATotal, bool ASumByName);
};
