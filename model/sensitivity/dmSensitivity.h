#pragma once
// TSensitivityDM: what-if tables over a working copy of a valuation file.
// The module copies the whole file, changes one or two valuation inputs of a
// holding object of the copy step by step, values the copy after every step
// and tabulates the results (DCF and traditional tables, the hardcore tables
// and the loan optimiser); from a table it builds a display table and fills
// chart series. The caller's tree is never changed.
//
// Ownership: the module owns its working copy; every object pointer it keeps
// or hands out (main objects, holding object, loan) points into that copy and
// is valid until the copy is replaced or the module is freed. The caller's
// portfolio manager is never owned. Progress bars and chart series passed in
// are only used during the call.

#include <memory>
#include <string>
#include <vector>

#include "model/tree/ORUValuationsLib.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/excel/ORUDataSetToExcel.h"

class TORUHoldingObject;
class TORULoan;
class TORUPortfolioManager;
class TORUProgressBarDisplay;
class TORUTenancyValuationSettings;
class TSensitivityLineSeries;
class TSensitivitySurfaceSeries;

enum THardcoreSensitivityType { hctSingleRate, hctSplitYields, hctInitialYield, hctYieldFromValue };

// What the traditional valuation screen hands to the sensitivity window.
class THardcoreSensitivity {
 public:
  THardcoreSensitivityType HardcoreSensitivityType = hctSingleRate;
  double HardcoreRate = 0;
  double TopsliceRate = 0;
  double InitialYield = 0;
  double NetValue = 0;
};

class TSensitivityDM {
 public:
  // No working copy until a SetPortfolioManagerAndMainObject... call.
  TSensitivityDM();
  // Makes the working copy through a valuation file in a private temporary
  // folder and finds the holding object (and the loan, a child of it) there.
  TSensitivityDM(TORUHoldingObject* SelectedHoldingObject, TORUPortfolioManager* APortfolioManager,
                 TORULoan* ALoan = nullptr);
  ~TSensitivityDM();
  TSensitivityDM(const TSensitivityDM&) = delete;
  TSensitivityDM& operator=(const TSensitivityDM&) = delete;

  // ---- tables (the screens bind their grids to the display tables)
  TClientDataSet cdsDCFResults;
  TClientDataSet cdsTradResults;
  TClientDataSet cdsDCFDisplay;
  TClientDataSet cdsTradDisplay;
  TClientDataSet cdTradSensitivity;
  TClientDataSet cdLoanSensitivity;
  TORUDataSetToExcel ORUDataSetToExcel1;  // bound to cdLoanSensitivity

  // 1-based column of the unchanged value of each axis of the last build.
  int DCFField1OrriginalIndex = 0;
  int DCFField2OrriginalIndex = 0;
  int TradField1OrriginalIndex = 0;
  int TradField2OrriginalIndex = 0;

  // ---- working copy by deep copy; replaces an earlier copy
  void SetPortfolioManagerAndMainObjectDCF(TORUPortfolioManager* iPortfolioManager,
                                           TORUHoldingObject* iMainObject);
  void SetPortfolioManagerAndMainObjectTrad(TORUPortfolioManager* iPortfolioManager,
                                            TORUHoldingObject* iMainObject);
  TORUPortfolioManager* PortfolioManager() const { return FPortfolioManager.get(); }
  TORUHoldingObject* CurrentHoldingObject() const { return FHoldingObject; }

  // ---- DCF tables (increments are fractions; results are in per cent)
  void BuildDCFSensitivity1Field(TDCFSensitivityField iDCFSenField, double iIncrement,
                                 int iNumberOfResultsEitherSide, TORUProgressBarDisplay* iProgBar);
  void BuildDCFSensitivity2Fields(TDCFSensitivityField iDCFSenField1, TDCFSensitivityField iDCFSenField2,
                                  double iIncrement1, double iIncrement2, int iNumberOfResultsEitherSide,
                                  TORUProgressBarDisplay* iProgBar);
  void CreateDCFSensitivityDisplay(TSensitivityResultType iResultType);
  void CreateDCFSensitivityGraph(TSensitivityLineSeries* iLineSeries,
                                 TSensitivitySurfaceSeries* iSurfaceSeries,
                                 TSensitivityResultType iResultType);
  // Whether the run shown at (column, row) of the display had valid rates;
  // true when there is no such run. Moves the results table's cursor.
  bool IsDCFResultValid(int iColumn, int iRow);

  // ---- traditional tables
  void BuildTradSensitivity1Field(TTradSensitivityField iTradSenField, double iIncrement,
                                  int iNumberOfResultsEitherSide, TORUProgressBarDisplay* iProgBar);
  void BuildTradSensitivity2Fields(TTradSensitivityField iTradSenField1, TTradSensitivityField iTradSenField2,
                                   double iIncrement1, double iIncrement2, int iNumberOfResultsEitherSide,
                                   TORUProgressBarDisplay* iProgBar);
  void CreateTradSensitivityDisplay(TSensitivityResultType iResultType);
  void CreateTradSensitivityGraph(TSensitivityLineSeries* iLineSeries,
                                  TSensitivitySurfaceSeries* iSurfaceSeries,
                                  TSensitivityResultType iResultType);
  bool IsTradResultValid(int iColumn, int iRow);

  // ---- hardcore tables (the caller passes objects of the working copy)
  void AddEntriesForTraditionalRate(TORUHoldingObject* HoldingObject, double StartingRate, double Increments,
                                    int NumberOfEntries, TORUTenancyValuationSettings* ValuationSettings);
  void AddEntriesForSplitYields(TORUHoldingObject* HoldingObject, double HardcoreStartRate,
                                double TopSliceStartRate, double Increments, int NumberOfEntries,
                                TORUTenancyValuationSettings* ValuationSettings);

  // ---- loan optimiser (rates and gearing are fractions; steps must be > 0).
  // Fills cdLoanSensitivity with the geared and ungeared IRR of every
  // rate/gearing combination of the loan; false when nothing was built.
  // Afterwards the holding's IRR scenario holds the main record of the last
  // combination only.
  bool AddLoanEntriesForOptimiser(double StartIntRate, double EndIntRate, double IntIncrements,
                                  double StartGearing, double EndGearing, double IntGearing,
                                  TORUProgressBarDisplay* AProgressBar);
  void ExportLoanSensitivityToExcel(const std::string& Title);

 private:
  struct TBuildState {
    bool TwoFields = false;
    int NumberOfResults = 0;
    int NumberOfResults2 = 0;
  };
  class TKind;
  class TDCFKind;
  class TTradKind;

  void CreateComponents();
  void MakeWorkingCopyThroughFile(TORUHoldingObject* ASelected, TORUPortfolioManager* AManager,
                                  TORULoan* ALoan);
  TORUHoldingObject* MakeWorkingCopyByDeepCopy(TORUPortfolioManager* AManager,
                                               TORUHoldingObject* AMainObject);
  void Build(const TKind& AKind, int AField1, int AField2, double AIncrement1, double AIncrement2,
             int AEitherSide, bool ATwoFields, TORUProgressBarDisplay* AProgBar);
  void CreateDisplay(const TKind& AKind, TSensitivityResultType AResultType);
  void CreateGraph(const TKind& AKind, TSensitivityLineSeries* ALine, TSensitivitySurfaceSeries* ASurface,
                   TSensitivityResultType AResultType);
  bool IsResultValid(const TKind& AKind, int AColumn, int ARow);
  void AddHardcoreRow(TORUHoldingObject* AHoldingObject, TORUTenancyValuationSettings* ASettings);

  std::unique_ptr<TORUPortfolioManager> FPortfolioManager;
  TORUHoldingObject* FHoldingObject = nullptr;
  TORULoan* FLoan = nullptr;
  TORUHoldingObject* FDCFMainObject = nullptr;
  TORUHoldingObject* FTradMainObject = nullptr;
  TBuildState FDCFState;
  TBuildState FTradState;
};
