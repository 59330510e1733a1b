/*
 * Builds tables of how a holding's value and yields move as one or two inputs are stepped, then
 * reshapes them for grids and charts. The DCF and traditional builds run on a copied object tree
 * owned by FPortfolioManager, so a main object in that copy has to be set before a build. One
 * shared routine drives both through a TKind adapter and writes results rows in a fixed order,
 * which the display and validity lookups rely on. Separate routines step the hardcore and topslice
 * rates on the objects passed in, and a loan table is laid out and exported to Excel.
 */
#include "model/sensitivity/dmSensitivity.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "common/ORULib.h"
#include "model/costs/ORULoan.h"
#include "model/holdings/ORUCashFlowObject.h"
#include "model/holdings/ORUHoldingObject.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "model/results/ORUCFDataRecord.h"
#include "model/scenarios/ORUScenario.h"
#include "model/scenarios/ORUTradScenario.h"
#include "model/sensitivity/ORUMainFiguresOnly.h"
#include "model/sensitivity/ORUPrivateTempFolder.h"
#include "model/sensitivity/ORUSensitivitySeries.h"
#include "model/settings/ORUFolders.h"
#include "model/settings/ORUTenancyValuationSettings.h"
#include "model/tree/ORUObjectCopier.h"
#include "model/tree/ORUObjectLoader.h"
#include "model/tree/ORUObjectSaver.h"
#include "model/tree/ORUProgressBarDisplay.h"
#include "platform/Exceptions.h"
#include "platform/FigureFormat.h"
#include "platform/SysUtils.h"
#include "platform/UserInteraction.h"

namespace {

const char* const kWorkingCopyFileName = "SensitivityTemp.okf";
// The sections split by semicolons serve positive, negative and zero figures in turn, so negatives
// appear in brackets.
const char* const kYieldFormat = "0.000%;(0.000%);0.000%";
const char* const kValueFormat = "###,###;(###,###);0";
const char* const kHardcoreRateFormat = "0.000%";
const char* const kHardcoreMoneyFormat = FigureFormat::Money;
const char* const kLoanRateFormat = "0.000%;(0.000%);n/a";
const char* const kLoanMoneyFormat = "£###,###;(£###,###); -";

// Chain of child positions from the root down to the object.
std::vector<int> PathFromRoot(const TORUObject* AObject, const TORUObject* ARoot) {
  std::vector<int> path;
  for (const TORUObject* o = AObject; o != ARoot; o = o->Parent()) {
    // Running out of parents before the root is met means the object belongs to some other tree; a
    // null object fails here too. The root itself gives an empty path.
    if (!o || !o->Parent()) throw Exception("The object to analyse is not part of the valuation file.");
    path.push_back(o->Parent()->IndexOfChild(o));
  }
  // Positions are gathered from the object upwards, but the walk down needs them root first. For
  // child 1 of the root's child 2 the loop collects 1, 2 and this turns it into 2, 1.
  std::reverse(path.begin(), path.end());
  return path;
}

// Follows child positions down from a root, so a path taken in the caller's tree finds the
// counterpart in a copy whose children stand in the same order. An empty path returns the root.
TORUObject* ObjectAtPath(TORUObject* ARoot, const std::vector<int>& APath) {
  TORUObject* o = ARoot;
  for (int index : APath) {
    o = o->Child(index);
    if (!o) throw Exception("The object to analyse was not found in the working copy of the file.");
  }
  return o;
}

// A path can lead to an object of another type, so the cast is checked and a mismatch raises an
// exception instead of returning null.
TORUHoldingObject* HoldingAtPath(TORUObject* ARoot, const std::vector<int>& APath) {
  auto* holding = dynamic_cast<TORUHoldingObject*>(ObjectAtPath(ARoot, APath));
  if (!holding) throw Exception("Invalid class typecast");
  return holding;
}

// Expects a figure already in percent: 5.25 gives 5.25%, while the fraction 0.0525 would give
// 0.0525%.
std::string PercentLabel(double AValue) { return FloatToStr(AValue) + "%"; }

// Rebuilds a results table from nothing, dropping the rows and columns of the previous build. The
// two value columns carry the kind's prefix, as in DCFValueWithPurchCosts, while the yield columns
// have the same names for both kinds; ResultFieldName must follow the same scheme.
void DefineResultsTable(TClientDataSet& ATable, const std::string& APrefix) {
  ATable.Close();
  ATable.FieldDefs().Clear();
  ATable.ClearFields();
  ATable.AddField(TFieldType::ftInteger, "ID");
  ATable.AddField(TFieldType::ftString, "FieldName", 50);
  ATable.AddField(TFieldType::ftFloat, "FieldValue");
  ATable.AddField(TFieldType::ftString, "FieldName2", 50);
  ATable.AddField(TFieldType::ftFloat, "FieldValue2");
  ATable.AddField(TFieldType::ftFloat, APrefix + "ValueWithPurchCosts");
  ATable.AddField(TFieldType::ftFloat, APrefix + "ValueWithoutPurchCosts");
  ATable.AddField(TFieldType::ftFloat, "InitYield");
  ATable.AddField(TFieldType::ftFloat, "RevYield");
  ATable.AddField(TFieldType::ftFloat, "EqYield");
  ATable.AddField(TFieldType::ftBoolean, "IsValueValid");
  ATable.CreateDataSet();
}

void SetFormat(TField& AField, const std::string& AFormat) { AField.SetDisplayFormat(AFormat); }

// Sizes the bar to one step per run and lets pending messages through, so it can be drawn before
// the first run starts. A null bar is allowed and skips everything.
void ShowProgress(TORUProgressBarDisplay* ABar, int AMax) {
  if (!ABar) return;
  ABar->Reset();
  ABar->MaxValue = ABar->MinValue + AMax;
  ABar->ShowBar();
  UserInteraction().ProcessMessages();
}

}  // namespace

// ---- the two kinds of table -------------------------------------------------

class TSensitivityDM::TKind {
 public:
  virtual ~TKind() = default;
  // The tables, build state and main object stay in the data module and are reached through these
  // accessors. A kind holds no data of its own, so the callers can make a temporary one for each
  // call.
  virtual TClientDataSet& Results(TSensitivityDM& ADM) const = 0;
  virtual TClientDataSet& Display(TSensitivityDM& ADM) const = 0;
  virtual TBuildState& State(TSensitivityDM& ADM) const = 0;
  virtual TORUHoldingObject* MainObject(const TSensitivityDM& ADM) const = 0;
  // Indexes count from 1. An AIndex2 of 0 means there is no second field.
  virtual void SetOriginalIndexes(TSensitivityDM& ADM, int AIndex1, int AIndex2) const = 0;
  virtual std::string Prefix() const = 0;
  virtual bool NumberTwoFieldRows() const = 0;
  virtual std::string FieldText(int AField) const = 0;
  // Build calls Prepare once, then ChangeTo, Run and the reading methods for each step, and
  // ResetAfter at the end to put the inputs back.
  virtual void Prepare(TORUHoldingObject& AObject) const = 0;
  virtual void ChangeTo(TORUHoldingObject& AObject, int AField, double AOffset) const = 0;
  virtual double ValueOf(TORUHoldingObject& AObject, int AField, double AOffset) const = 0;
  virtual void Run(TORUHoldingObject& AObject) const = 0;
  // What the runs of a table over the fields may keep of one another: the
  // fields change nothing a preparation reads, and a DCF set-up's periods
  // only through the rates a standing run lays down again.
  virtual std::optional<TORUStandingRun::TKeep> Keeps(int AField1, int AField2, bool ATwoFields) const = 0;
  // Read after Run and before ResetErrorChecking, which clears the state for the next run.
  virtual bool IsValid(const TORUHoldingObject& AObject) const = 0;
  virtual void ResetErrorChecking(const TORUHoldingObject& AObject) const = 0;
  virtual void ResetAfter(TORUHoldingObject& AObject) const = 0;
  // The scenario the runs build (the object's own).
  virtual TORUScenario& Scenario(TORUHoldingObject& AObject) const = 0;
  // Net value, gross value and the three yields (fractions) of the last run.
  virtual void Figures(TORUHoldingObject& AObject, double& ANet, double& AGross, double& AInit, double& ARev,
                       double& AEq) const = 0;
};

// Adapter for the DCF builds. Fields travel as plain ints so that both kinds fit one interface,
// and are cast back to TDCFSensitivityField here.
class TSensitivityDM::TDCFKind : public TSensitivityDM::TKind {
 public:
  TClientDataSet& Results(TSensitivityDM& ADM) const override { return ADM.cdsDCFResults; }
  TClientDataSet& Display(TSensitivityDM& ADM) const override { return ADM.cdsDCFDisplay; }
  TBuildState& State(TSensitivityDM& ADM) const override { return ADM.FDCFState; }
  TORUHoldingObject* MainObject(const TSensitivityDM& ADM) const override { return ADM.FDCFMainObject; }
  void SetOriginalIndexes(TSensitivityDM& ADM, int AIndex1, int AIndex2) const override {
    ADM.DCFField1OrriginalIndex = AIndex1;
    // A one-field build passes 0, which leaves the stored second index as it was.
    if (AIndex2 > 0) ADM.DCFField2OrriginalIndex = AIndex2;
  }
  std::string Prefix() const override { return "DCF"; }
  bool NumberTwoFieldRows() const override { return false; }
  std::string FieldText(int AField) const override {
    return DCFSensitivityFieldText(static_cast<TDCFSensitivityField>(AField));
  }
  void Prepare(TORUHoldingObject& AObject) const override { AObject.PrepareForDCFSensitivity(); }
  void ChangeTo(TORUHoldingObject& AObject, int AField, double AOffset) const override {
    AObject.ChangeToDCFSensitivityValue(static_cast<TDCFSensitivityField>(AField), AOffset);
  }
  double ValueOf(TORUHoldingObject& AObject, int AField, double AOffset) const override {
    return AObject.GetValueOfDCFSensitivityField(static_cast<TDCFSensitivityField>(AField), AOffset);
  }
  void Run(TORUHoldingObject& AObject) const override { AObject.GetDCFScenarioFromObjectsYields(); }
  std::optional<TORUStandingRun::TKeep> Keeps(int AField1, int AField2, bool ATwoFields) const override {
    // Both stepped fields have to be rates for the set-up to be kept: discount rate with exit cap
    // rate qualifies, discount rate with a growth field does not. In a one-field build AField2 is
    // only a filler 0, so ATwoFields decides whether it is looked at.
    auto rate = [](int AField) { return AField == dcf_sen_DiscountRate || AField == dcf_sen_ExitCapRate; };
    if (rate(AField1) && (!ATwoFields || rate(AField2))) return TORUStandingRun::kDCFSetUp;
    return std::nullopt;  // growth changes the rents
  }
  TORUScenario& Scenario(TORUHoldingObject& AObject) const override {
    return *AObject.GetPersonalDCFScenario();
  }
  bool IsValid(const TORUHoldingObject& AObject) const override { return AObject.IsDCFSensitivityValid(); }
  void ResetErrorChecking(const TORUHoldingObject& AObject) const override {
    AObject.ResetDCFSensitivityErrorChecking();
  }
  void ResetAfter(TORUHoldingObject& AObject) const override { AObject.ResetAfterDCFSensitivity(); }
  void Figures(TORUHoldingObject& AObject, double& ANet, double& AGross, double& AInit, double& ARev,
               double& AEq) const override {
    ANet = AObject.LastDCFValue;
    const TORUScenario* scenario = AObject.LastDCFScenario();
    // Only the gross value is taken from the scenario's main record, and it becomes 0 when the
    // last run left no scenario or record. The net value and yields come from the holding's own
    // last results.
    const TORUCFDataRecord* record = scenario ? scenario->MainCFDataRecord() : nullptr;
    AGross = record ? record->DCFValueWithoutPurchaseCosts() : 0;
    AInit = AObject.LastInitYieldValue;
    ARev = AObject.LastRevYieldValue;
    AEq = AObject.LastEqYieldValue;
  }
};

// Adapter for the traditional builds, the counterpart of the DCF one: it casts fields to
// TTradSensitivityField and reads the holding's LastTrad figures.
class TSensitivityDM::TTradKind : public TSensitivityDM::TKind {
 public:
  TClientDataSet& Results(TSensitivityDM& ADM) const override { return ADM.cdsTradResults; }
  TClientDataSet& Display(TSensitivityDM& ADM) const override { return ADM.cdsTradDisplay; }
  TBuildState& State(TSensitivityDM& ADM) const override { return ADM.FTradState; }
  TORUHoldingObject* MainObject(const TSensitivityDM& ADM) const override { return ADM.FTradMainObject; }
  void SetOriginalIndexes(TSensitivityDM& ADM, int AIndex1, int AIndex2) const override {
    ADM.TradField1OrriginalIndex = AIndex1;
    if (AIndex2 > 0) ADM.TradField2OrriginalIndex = AIndex2;
  }
  std::string Prefix() const override { return "Trad"; }
  bool NumberTwoFieldRows() const override { return true; }
  std::string FieldText(int AField) const override {
    return TradSensitivityFieldText(static_cast<TTradSensitivityField>(AField));
  }
  void Prepare(TORUHoldingObject& AObject) const override { AObject.PrepareForTradSensitivity(); }
  void ChangeTo(TORUHoldingObject& AObject, int AField, double AOffset) const override {
    AObject.ChangeToTradSensitivityValue(static_cast<TTradSensitivityField>(AField), AOffset);
  }
  double ValueOf(TORUHoldingObject& AObject, int AField, double AOffset) const override {
    return AObject.GetValueOfTradSensitivityField(static_cast<TTradSensitivityField>(AField), AOffset);
  }
  void Run(TORUHoldingObject& AObject) const override { AObject.GetTradScenarioFromObjectsYields(); }
  // Every field is a traditional rate, which the set-up reads and no preparation does.
  std::optional<TORUStandingRun::TKeep> Keeps(int, int, bool) const override {
    return TORUStandingRun::kPreparation;
  }
  TORUScenario& Scenario(TORUHoldingObject& AObject) const override {
    return *AObject.GetPersonalTradScenario();
  }
  bool IsValid(const TORUHoldingObject& AObject) const override { return AObject.IsTradSensitivityValid(); }
  void ResetErrorChecking(const TORUHoldingObject& AObject) const override {
    AObject.ResetTradSensitivityErrorChecking();
  }
  void ResetAfter(TORUHoldingObject& AObject) const override { AObject.ResetAfterTradSensitivity(); }
  void Figures(TORUHoldingObject& AObject, double& ANet, double& AGross, double& AInit, double& ARev,
               double& AEq) const override {
    ANet = AObject.LastTradValue;
    const TORUScenario* scenario = AObject.LastTradScenario();
    const TORUCFDataRecord* record = scenario ? scenario->MainCFDataRecord() : nullptr;
    // Without a main record the gross value is 0, as in the DCF kind.
    AGross = record ? record->GetTraditionalValueWithoutPurchaseCosts() : 0;
    AInit = AObject.LastTradInitYieldValue;
    ARev = AObject.LastTradRevYieldValue;
    AEq = AObject.LastTradEqYieldValue;
  }
};

// ---- construction ---------------------------------------------------------------

TSensitivityDM::TSensitivityDM() { CreateComponents(); }

// The objects passed in serve to locate positions and to be saved; afterwards FHoldingObject and
// FLoan point at their counterparts in the copy. ALoan may be null, the other two may not.
TSensitivityDM::TSensitivityDM(TORUHoldingObject* SelectedHoldingObject,
                               TORUPortfolioManager* APortfolioManager, TORULoan* ALoan) {
  CreateComponents();
  MakeWorkingCopyThroughFile(SelectedHoldingObject, APortfolioManager, ALoan);
}

TSensitivityDM::~TSensitivityDM() = default;

// Shared by both constructors. The hardcore and loan tables get their fixed columns here, while
// the DCF and traditional tables get only names, because their columns are laid out again by each
// build or display.
void TSensitivityDM::CreateComponents() {
  cdsDCFResults.Name = "cdsDCFResults";
  cdsTradResults.Name = "cdsTradResults";
  cdsDCFDisplay.Name = "cdsDCFDisplay";
  cdsTradDisplay.Name = "cdsTradDisplay";
  cdTradSensitivity.Name = "cdTradSensitivity";
  cdLoanSensitivity.Name = "cdLoanSensitivity";

  cdTradSensitivity.AddField(TFieldType::ftString, "PKField", 15);
  for (const char* name : {"CapRate", "TopsliceRate"})
    SetFormat(cdTradSensitivity.AddField(TFieldType::ftFloat, name), kHardcoreRateFormat);
  for (const char* name : {"GrossValue", "NetValue"})
    SetFormat(cdTradSensitivity.AddField(TFieldType::ftCurrency, name), kHardcoreMoneyFormat);
  for (const char* name : {"InitYield", "RevYield", "EquivYield"})
    SetFormat(cdTradSensitivity.AddField(TFieldType::ftFloat, name), kHardcoreRateFormat);
  cdTradSensitivity.AddField(TFieldType::ftInteger, "RowNum");
  cdTradSensitivity.AddField(TFieldType::ftInteger, "ColumnNum");

  // The key is hidden so that it takes up no visible column beside the loan figures.
  cdLoanSensitivity.AddField(TFieldType::ftString, "PKField", 15).SetVisible(false);
  TField& gearing = cdLoanSensitivity.AddField(TFieldType::ftFloat, "Gearing");
  gearing.SetDisplayLabel("Gearing");
  SetFormat(gearing, "0.000%;(0.000%);");
  const std::pair<const char*, const char*> rates[] = {
      {"InterestRate", "Rate"}, {"GearedIRR", "Geared IRR"}, {"UngearedIRR", "Ungeared IRR"}};
  for (const auto& [name, label] : rates) {
    TField& f = cdLoanSensitivity.AddField(TFieldType::ftFloat, name);
    f.SetDisplayLabel(label);
    SetFormat(f, kLoanRateFormat);
  }
  const std::pair<const char*, const char*> prices[] = {{"PurchasePrice", "Purchase Price"},
                                                        {"SalePrice", "Sale Price"}};
  for (const auto& [name, label] : prices) {
    TField& f = cdLoanSensitivity.AddField(TFieldType::ftCurrency, name);
    f.SetDisplayLabel(label);
    SetFormat(f, kLoanMoneyFormat);
  }

  // The exporter is bound to the loan table once; ExportLoanSensitivityToExcel later adds the
  // titles and runs it with these settings.
  ORUDataSetToExcel1.SetDataSet(&cdLoanSensitivity);
  ORUDataSetToExcel1.GridLines = TORUGridLines::grNone;
  ORUDataSetToExcel1.SpreadsheetPosition = TSpreadsheetPosition::spInsertNewWorkbook;
  ORUDataSetToExcel1.StartRow = 1;
  ORUDataSetToExcel1.StartCol = 1;
  ORUDataSetToExcel1.GapAfterTitles = 0;
  ORUDataSetToExcel1.IncludeDataLabels = true;
  ORUDataSetToExcel1.ShowExcel = TShowExcel::seAtStart;
  ORUDataSetToExcel1.PrintOrientation = TExcelPrintOrientation::eoLandscape;
  ORUDataSetToExcel1.PrintToSinglePage = false;
  ORUDataSetToExcel1.TotalTagValue = 1;
  ORUDataSetToExcel1.NewInstanceOfExcel = false;
  ORUDataSetToExcel1.HideFieldsWithCodeInName = false;
  ORUDataSetToExcel1.CarriageReturnCharacter = '/';
}

// Saves the whole portfolio to a temporary file and loads it back, which gives a separate tree.
// The holding and loan are found again by child position, as pointers into the caller's tree mean
// nothing in the copy. The members change only after all lookups have succeeded, so a failure
// leaves the earlier working copy in place.
void TSensitivityDM::MakeWorkingCopyThroughFile(TORUHoldingObject* ASelected, TORUPortfolioManager* AManager,
                                                TORULoan* ALoan) {
  if (!ASelected || !AManager) throw Exception("There is no holding object to analyse.");
  const std::vector<int> path = PathFromRoot(ASelected, AManager);
  int loanIndex = -1;
  if (ALoan) {
    // Only the holding's direct children are searched, so a loan held deeper in the tree is
    // refused. The position found here is used again on the copied holding.
    loanIndex = ASelected->IndexOfChild(ALoan);
    if (loanIndex < 0) throw Exception("The loan does not belong to the holding object analysed.");
  }

  std::unique_ptr<TORUPortfolioManager> copy;
  {
    // A folder of this program's own: another running program never reads
    // or replaces the working file, and nothing is left behind.
    TORUPrivateTempFolder folder(TORUFolders::TempDirectory(), "Sensitivity");
    const std::string fileName = folder.Path() + kWorkingCopyFileName;
    TORUObjectSaver::SaveObject(AManager, fileName);
    std::unique_ptr<TORUSaveableObject> root(TORUObjectLoader::LoadObject(fileName));
    auto* manager = dynamic_cast<TORUPortfolioManager*>(root.get());
    if (!manager) throw Exception("Invalid class typecast");
    // Ownership moves only after the cast has been checked. If the file held another type, root
    // would still own the object and free it as the exception leaves.
    root.release();
    // The loaded tree outlives this block, while the folder and the file in it are deleted at its
    // end.
    copy.reset(manager);
  }

  TORUHoldingObject* holding = HoldingAtPath(copy.get(), path);
  TORULoan* loan = nullptr;
  if (ALoan) {
    loan = dynamic_cast<TORULoan*>(holding->Child(loanIndex));
    if (!loan) throw Exception("The loan was not found in the working copy of the file.");
  }
  // Both main objects point into the copy that the next line destroys. Cleared, they make Build
  // refuse to run until one of the setters supplies a new one.
  FDCFMainObject = FTradMainObject = nullptr;
  FPortfolioManager = std::move(copy);
  FHoldingObject = holding;
  FLoan = loan;
}

// Copies the portfolio in memory and returns the main object's counterpart in the copy. The new
// copy replaces the one shared by both kinds, so the callers store the returned pointer only after
// both main objects have been cleared.
TORUHoldingObject* TSensitivityDM::MakeWorkingCopyByDeepCopy(TORUPortfolioManager* AManager,
                                                             TORUHoldingObject* AMainObject) {
  if (!AManager || !AMainObject) throw Exception("There is no holding object to analyse.");
  const std::vector<int> path = PathFromRoot(AMainObject, AManager);
  std::unique_ptr<TORUSaveableObject> root(TORUObjectCopier::CopyObject(AManager));
  auto* manager = dynamic_cast<TORUPortfolioManager*>(root.get());
  if (!manager) throw Exception("Invalid class typecast");
  // Released only after the cast is known to have worked, so a wrong type is still freed by root.
  root.release();
  std::unique_ptr<TORUPortfolioManager> copy(manager);
  copy->SetForSensitivityNoWarnings();
  // Looked up before any member changes: if it throws, the new copy is freed and the earlier one
  // stays in use.
  TORUHoldingObject* main = HoldingAtPath(copy.get(), path);
  // The earlier copy goes, and with it every object pointer into it.
  FHoldingObject = nullptr;
  FLoan = nullptr;
  FDCFMainObject = FTradMainObject = nullptr;
  FPortfolioManager = std::move(copy);
  return main;
}

void TSensitivityDM::SetPortfolioManagerAndMainObjectDCF(TORUPortfolioManager* iPortfolioManager,
                                                         TORUHoldingObject* iMainObject) {
  // The call clears both main objects before this assignment sets the DCF one, so a traditional
  // build then throws until its own setter is called.
  FDCFMainObject = MakeWorkingCopyByDeepCopy(iPortfolioManager, iMainObject);
}

void TSensitivityDM::SetPortfolioManagerAndMainObjectTrad(TORUPortfolioManager* iPortfolioManager,
                                                          TORUHoldingObject* iMainObject) {
  // Likewise clears the DCF main object. Results tables already built are not touched by this.
  FTradMainObject = MakeWorkingCopyByDeepCopy(iPortfolioManager, iMainObject);
}

// ---- DCF and traditional builds -------------------------------------------------

void TSensitivityDM::BuildDCFSensitivity1Field(TDCFSensitivityField iDCFSenField, double iIncrement,
                                               int iNumberOfResultsEitherSide,
                                               TORUProgressBarDisplay* iProgBar) {
  // The two zeros fill the second field and its increment, which play no part while ATwoFields is
  // false.
  Build(TDCFKind(), iDCFSenField, 0, iIncrement, 0, iNumberOfResultsEitherSide, false, iProgBar);
}

void TSensitivityDM::BuildDCFSensitivity2Fields(TDCFSensitivityField iDCFSenField1,
                                                TDCFSensitivityField iDCFSenField2, double iIncrement1,
                                                double iIncrement2, int iNumberOfResultsEitherSide,
                                                TORUProgressBarDisplay* iProgBar) {
  Build(TDCFKind(), iDCFSenField1, iDCFSenField2, iIncrement1, iIncrement2, iNumberOfResultsEitherSide, true,
        iProgBar);
}

void TSensitivityDM::BuildTradSensitivity1Field(TTradSensitivityField iTradSenField, double iIncrement,
                                                int iNumberOfResultsEitherSide,
                                                TORUProgressBarDisplay* iProgBar) {
  Build(TTradKind(), iTradSenField, 0, iIncrement, 0, iNumberOfResultsEitherSide, false, iProgBar);
}

void TSensitivityDM::BuildTradSensitivity2Fields(TTradSensitivityField iTradSenField1,
                                                 TTradSensitivityField iTradSenField2, double iIncrement1,
                                                 double iIncrement2, int iNumberOfResultsEitherSide,
                                                 TORUProgressBarDisplay* iProgBar) {
  Build(TTradKind(), iTradSenField1, iTradSenField2, iIncrement1, iIncrement2, iNumberOfResultsEitherSide,
        true, iProgBar);
}

// Runs the valuation once per step and writes one results row per run. With AEitherSide = 2, each
// axis has 5 steps from -2 to 2 increments, giving 5 rows for one field and 25 for two. Success
// and failure both pass through ResetAfter, so the working copy's inputs are put back before the
// method returns or rethrows.
void TSensitivityDM::Build(const TKind& AKind, int AField1, int AField2, double AIncrement1,
                           double AIncrement2, int AEitherSide, bool ATwoFields,
                           TORUProgressBarDisplay* AProgBar) {
  TORUHoldingObject* main = AKind.MainObject(*this);
  if (!main) throw Exception("There is no working copy of the file to analyse.");
  const int n = AEitherSide;
  // The extra one is the unchanged input in the middle. A negative AEitherSide gives 0 runs, and
  // the inner loop below then adds no rows.
  const int perAxis = 2 * n + 1;
  const int runs = perAxis > 0 ? (ATwoFields ? perAxis * perAxis : perAxis) : 0;

  // CreateDisplay, CreateGraph and IsResultValid read this state later to interpret the rows, so
  // it has to describe the table built last for this kind.
  TBuildState& state = AKind.State(*this);
  state.TwoFields = ATwoFields;
  state.NumberOfResults = perAxis;
  state.NumberOfResults2 = ATwoFields ? perAxis : state.NumberOfResults2;
  ShowProgress(AProgBar, runs);

  const std::string text1 = AKind.FieldText(AField1);
  const std::string text2 = ATwoFields ? AKind.FieldText(AField2) : std::string();
  TClientDataSet& results = AKind.Results(*this);
  const std::string prefix = AKind.Prefix();
  try {
    // Kept inside the try, so that a preparation failing part way also leads to ResetAfter.
    AKind.Prepare(*main);
    DefineResultsTable(results, prefix);
    // The unchanged input stands at place n + 1 counted from 1: the third of five when n is 2. A
    // one-field build passes 0 for the second.
    AKind.SetOriginalIndexes(*this, n + 1, ATwoFields ? n + 1 : 0);
    // The table reads the main figures of each run; the whole scenario is
    // built again once the inputs are put back.
    TMainFiguresOnly figuresOnly(AKind.Scenario(*main));
    // One preparation and set-up serve every run; it ends before the inputs go back.
    std::optional<TORUStandingRun> standing;
    // Stays empty when the kind can keep nothing between runs. As a local of the try block it is
    // destroyed before ResetAfter on both the normal and the failing path, and before figuresOnly,
    // which was made earlier.
    if (const auto keep = AKind.Keeps(AField1, AField2, ATwoFields)) standing.emplace(*main, *keep);
    int id = 0;
    // With one field the outer loop runs once, at j = 0.
    const int outerFrom = ATwoFields ? -n : 0;
    const int outerTo = ATwoFields ? n : 0;
    // The second field moves slowest, so the rows sharing one value of it lie together in a block
    // of perAxis rows. CreateDisplay turns each block into a grid row and IsResultValid computes
    // positions from it, so swapping the loops would break both.
    for (int j = outerFrom; j <= outerTo; ++j) {
      for (int i = -n; i <= n; ++i) {
        // Offsets are counted from the starting input, not from the previous run: with an
        // increment of 0.0025, step -2 gives -0.005. Multiplying also keeps rounding errors from
        // adding up over the steps.
        const double offset2 = j * AIncrement2;
        const double offset1 = i * AIncrement1;
        if (ATwoFields) AKind.ChangeTo(*main, AField2, offset2);
        AKind.ChangeTo(*main, AField1, offset1);
        AKind.Run(*main);

        // The validity and the figures are read now, before ResetErrorChecking at the end of the
        // step.
        const bool valid = AKind.IsValid(*main);
        double net = 0, gross = 0, init = 0, rev = 0, eq = 0;
        AKind.Figures(*main, net, gross, init, rev, eq);
        results.Append();
        // Only kinds that ask for it number their two-field rows, from 0; otherwise the ID is left
        // unset.
        if (ATwoFields && AKind.NumberTwoFieldRows()) results.FieldByName("ID").SetAsInteger(id++);
        results.FieldByName("FieldName").SetAsString(text1);
        // Inputs and yields are fractions in the model and percentages in the table: 0.0525 is
        // stored as 5.25.
        results.FieldByName("FieldValue").SetAsFloat(AKind.ValueOf(*main, AField1, offset1) * 100);
        if (ATwoFields) {
          results.FieldByName("FieldName2").SetAsString(text2);
          results.FieldByName("FieldValue2").SetAsFloat(AKind.ValueOf(*main, AField2, offset2) * 100);
        }
        results.FieldByName("IsValueValid").SetAsBoolean(valid);
        // An invalid run stores a net value of 0. The gross value and the yields are stored as
        // they came, so IsValueValid is what tells the reader about the row.
        results.FieldByName(prefix + "ValueWithPurchCosts").SetAsFloat(valid ? net : 0);
        results.FieldByName(prefix + "ValueWithoutPurchCosts").SetAsFloat(gross);
        results.FieldByName("InitYield").SetAsFloat(init * 100);
        results.FieldByName("RevYield").SetAsFloat(rev * 100);
        results.FieldByName("EqYield").SetAsFloat(eq * 100);
        results.Post();

        if (AProgBar) AProgBar->Increment();
        UserInteraction().ProcessMessages();
        // Without this, an invalid step could mark the steps after it as invalid too.
        AKind.ResetErrorChecking(*main);
      }
    }
  } catch (...) {
    // A row begun but not posted is dropped, so the table keeps finished runs only.
    if (results.State() == TDataSetState::dsInsert) results.Cancel();
    if (AProgBar) AProgBar->HideBar();
    // The inputs go back first; the error of the build is the one reported.
    try {
      AKind.ResetAfter(*main);
    } catch (...) {
    }
    UserInteraction().ProcessMessages();
    throw;
  }
  // Outside the try, so a failure here goes straight to the caller instead of starting a second
  // ResetAfter.
  AKind.ResetAfter(*main);
  if (AProgBar) AProgBar->HideBar();
  UserInteraction().ProcessMessages();
}

// ---- display, graph and validity ----------------------------------------------

void TSensitivityDM::CreateDCFSensitivityDisplay(TSensitivityResultType iResultType) {
  CreateDisplay(TDCFKind(), iResultType);
}

void TSensitivityDM::CreateTradSensitivityDisplay(TSensitivityResultType iResultType) {
  CreateDisplay(TTradKind(), iResultType);
}

namespace {

// Turns a result type into its column in the results table. Only the two value columns take the
// prefix: a net value for the prefix Trad is TradValueWithPurchCosts, while an initial yield is
// InitYield for either kind.
std::string ResultFieldName(const std::string& APrefix, TSensitivityResultType AType) {
  switch (AType) {
    case srtNetValue:
      return APrefix + "ValueWithPurchCosts";
    case srtGrossValue:
      return APrefix + "ValueWithoutPurchCosts";
    case srtInitYield:
      return "InitYield";
    case srtRevYield:
      return "RevYield";
    case srtEqYield:
      return "EqYield";
  }
  // A type not listed above falls back to the equivalent yield.
  return "EqYield";
}

// Re-enables a table's bound views however the rebuild ends.
class TControlsDisabled {
 public:
  explicit TControlsDisabled(TDataSet& ADataSet) : FDataSet(ADataSet) { FDataSet.DisableControls(); }
  ~TControlsDisabled() { FDataSet.EnableControls(); }
  TControlsDisabled(const TControlsDisabled&) = delete;
  TControlsDisabled& operator=(const TControlsDisabled&) = delete;

 private:
  TDataSet& FDataSet;
};

}  // namespace

// Turns the flat results into a grid with one column per step of the first field and one row per
// step of the second. Nine rows from a two-field build with one step either side become three rows
// of three. It can be called again with another result type without a new build, since the results
// are only read.
void TSensitivityDM::CreateDisplay(const TKind& AKind, TSensitivityResultType AResultType) {
  TClientDataSet& display = AKind.Display(*this);
  TClientDataSet& results = AKind.Results(*this);
  const TBuildState& state = AKind.State(*this);
  const int columns = std::max(state.NumberOfResults, 0);
  const bool yield = AResultType == srtInitYield || AResultType == srtRevYield || AResultType == srtEqYield;

  // Held to the end of the method, so the early return and exceptions also re-enable the views.
  TControlsDisabled disabled(display);
  display.Close();
  display.FieldDefs().Clear();
  display.ClearFields();
  TField& id = display.AddField(TFieldType::ftString, "ID", 15);
  id.SetRequired(true);
  id.SetVisible(false);
  display.AddField(TFieldType::ftString, "Value", 50);
  std::vector<TField*> resultFields;
  for (int k = 0; k < columns; ++k) {
    TField& f = display.AddField(TFieldType::ftFloat, "Field" + std::to_string(k));
    f.SetDisplayFormat(yield ? kYieldFormat : kValueFormat);
    // Kept in column order, so that column k can be filled directly below without a lookup by
    // name.
    resultFields.push_back(&f);
  }
  display.CreateDataSet();
  // The empty table keeps its columns. Stopping at zero columns matters, because the inner loop
  // below would then not advance the results and the outer loop would not end.
  if (!results.Active() || columns == 0) return;

  const std::string resultName = ResultFieldName(AKind.Prefix(), AResultType);
  results.First();
  int rowId = 1;
  while (!results.Eof()) {
    display.Append();
    display.FieldByName("ID").SetAsString(std::to_string(rowId++));
    // The row heading is the second field's value in a two-field table, and the name of the
    // stepped field in a one-field table.
    display.FieldByName("Value").SetAsString(state.TwoFields
                                                 ? PercentLabel(results.FieldByName("FieldValue2").AsFloat())
                                                 : results.FieldByName("FieldName").AsString());
    for (int k = 0; k < columns && !results.Eof(); ++k) {
      // Column headings come from the first field's values. In a two-field table each row sets
      // them again to the same text, as the first field's offsets repeat in every block.
      resultFields[static_cast<size_t>(k)]->SetDisplayLabel(
          PercentLabel(results.FieldByName("FieldValue").AsFloat()));
      resultFields[static_cast<size_t>(k)]->SetAsFloat(results.FieldByName(resultName).AsFloat());
      // Moves on within the block, so after a full row the outer loop resumes at the first record
      // of the next one.
      results.Next();
    }
    display.Post();
    // A one-field build fills a single row, with one column per step.
    if (!state.TwoFields) break;
  }
  display.First();
}

void TSensitivityDM::CreateDCFSensitivityGraph(TSensitivityLineSeries* iLineSeries,
                                               TSensitivitySurfaceSeries* iSurfaceSeries,
                                               TSensitivityResultType iResultType) {
  CreateGraph(TDCFKind(), iLineSeries, iSurfaceSeries, iResultType);
}

void TSensitivityDM::CreateTradSensitivityGraph(TSensitivityLineSeries* iLineSeries,
                                                TSensitivitySurfaceSeries* iSurfaceSeries,
                                                TSensitivityResultType iResultType) {
  CreateGraph(TTradKind(), iLineSeries, iSurfaceSeries, iResultType);
}

// Activates the series that fits the last build and deactivates the other; either pointer may be
// null. Before a first build neither series is touched. Filling walks through the results and
// leaves their cursor at the end.
void TSensitivityDM::CreateGraph(const TKind& AKind, TSensitivityLineSeries* ALine,
                                 TSensitivitySurfaceSeries* ASurface, TSensitivityResultType AResultType) {
  TClientDataSet& results = AKind.Results(*this);
  if (!results.Active()) return;
  const bool twoFields = AKind.State(*this).TwoFields;
  if (ALine) ALine->SetActive(!twoFields);
  if (ASurface) ASurface->SetActive(twoFields);
  const std::string resultName = ResultFieldName(AKind.Prefix(), AResultType);
  if (twoFields) {
    if (!ASurface) return;
    ASurface->Clear();
    // The result is the height (Y), with the first field along X and the second along Z.
    for (results.First(); !results.Eof(); results.Next())
      ASurface->AddXYZ(results.FieldByName("FieldValue").AsFloat(), results.FieldByName(resultName).AsFloat(),
                       results.FieldByName("FieldValue2").AsFloat());
  } else {
    if (!ALine) return;
    ALine->Clear();
    // The steps serve as labels in percent, so the points are spaced evenly in record order.
    for (results.First(); !results.Eof(); results.Next())
      ALine->Add(results.FieldByName(resultName).AsFloat(),
                 PercentLabel(results.FieldByName("FieldValue").AsFloat()));
  }
}

bool TSensitivityDM::IsDCFResultValid(int iColumn, int iRow) {
  return IsResultValid(TDCFKind(), iColumn, iRow);
}

bool TSensitivityDM::IsTradResultValid(int iColumn, int iRow) {
  return IsResultValid(TTradKind(), iColumn, iRow);
}

// Finds a grid cell's record by arithmetic, with column and row counted from 0. With 5 results per
// axis, column 2 of row 1 is position 7. A table not yet built, or a position outside it, counts
// as valid. The lookup moves the results cursor, so it must not be called while looping over that
// table.
bool TSensitivityDM::IsResultValid(const TKind& AKind, int AColumn, int ARow) {
  TClientDataSet& results = AKind.Results(*this);
  if (!results.Active()) return true;
  // Widened before multiplying, so a large row number cannot overflow an int.
  const long long position =
      static_cast<long long>(AColumn) + static_cast<long long>(ARow) * AKind.State(*this).NumberOfResults;
  if (position < 0 || position >= results.RecordCount()) return true;
  // Record numbers start at 1, so position 7 is record 8.
  results.SetRecNo(static_cast<int>(position) + 1);
  return results.FieldByName("IsValueValid").AsBoolean();
}

// ---- hardcore tables ----------------------------------------------------------------

namespace {

// Removes the rows of the previous table and keeps its columns. The dataset is created only on
// first use, when it is not yet active.
void OpenEmpty(TClientDataSet& ATable) {
  if (!ATable.Active()) ATable.CreateDataSet();
  ATable.EmptyDataSet();
}

}  // namespace

// Values the holding at the rates now in the settings and appends one row. The callers have to set
// the rates and call PrepareForValuation first. Rates and yields are stored in percent, money as
// it comes, and the yields are those without purchase costs.
void TSensitivityDM::AddHardcoreRow(TORUHoldingObject* AHoldingObject,
                                    TORUTenancyValuationSettings* ASettings) {
  AHoldingObject->GetTradScenarioFromObjectsYields();
  const TORUScenario* scenario = AHoldingObject->LastTradScenario();
  const TORUCFDataRecord* record = scenario ? scenario->MainCFDataRecord() : nullptr;
  // Checked before Append, so a failed valuation leaves no half-filled row behind.
  if (!record) throw Exception("The traditional valuation gave no result.");
  cdTradSensitivity.Append();
  cdTradSensitivity.FieldByName("PKField").SetAsString(MakeUniqueID(4));
  cdTradSensitivity.FieldByName("CapRate").SetAsFloat(ASettings->HardcoreRate() * 100);
  cdTradSensitivity.FieldByName("TopsliceRate").SetAsFloat(ASettings->TopsliceRate() * 100);
  cdTradSensitivity.FieldByName("GrossValue").SetAsFloat(record->GetTraditionalValueWithoutPurchaseCosts());
  cdTradSensitivity.FieldByName("NetValue").SetAsFloat(record->GetTraditionalValueWithPurchaseCosts());
  cdTradSensitivity.FieldByName("EquivYield").SetAsFloat(record->EquivalentYieldWithoutPurchaseCosts() * 100);
  cdTradSensitivity.FieldByName("InitYield").SetAsFloat(record->InitYieldValueWithoutPurchaseCosts() * 100);
  cdTradSensitivity.FieldByName("RevYield").SetAsFloat(record->RevYieldValueWithoutPurchaseCosts() * 100);
  cdTradSensitivity.Post();
}

// Steps the hardcore rate around the starting rate, one row per entry, replacing the earlier rows.
// The settings and holding passed in are changed directly, not a working copy, and the last rate
// stays set afterwards.
void TSensitivityDM::AddEntriesForTraditionalRate(TORUHoldingObject* HoldingObject, double StartingRate,
                                                  double Increments, int NumberOfEntries,
                                                  TORUTenancyValuationSettings* ValuationSettings) {
  if (!HoldingObject || !ValuationSettings) throw Exception("There is no holding object to analyse.");
  OpenEmpty(cdTradSensitivity);
  // Integer division centres an odd count: 5 entries around 0.06 with an increment of 0.005 run
  // from 0.05 to 0.07. An even count has one more step above than below, so 4 entries run from
  // 0.055 to 0.07.
  const double first = StartingRate - Increments * ((NumberOfEntries - 1) / 2);
  for (int k = 0; k < NumberOfEntries; ++k) {
    // Worked out from the first rate each time, so rounding errors do not add up.
    ValuationSettings->SetHardcoreRate(first + k * Increments);
    // Has to come after the new rate is set and before AddHardcoreRow runs the valuation.
    HoldingObject->PrepareForValuation();
    AddHardcoreRow(HoldingObject, ValuationSettings);
  }
}

// Values every pairing of a hardcore and a topslice rate, the topslice rate moving fastest. Three
// entries with an increment of 0.005 around 0.06 and 0.08 start at 0.055 and 0.075 and give 9
// rows. As with the single rate, the objects passed in are changed directly.
void TSensitivityDM::AddEntriesForSplitYields(TORUHoldingObject* HoldingObject, double HardcoreStartRate,
                                              double TopSliceStartRate, double Increments,
                                              int NumberOfEntries,
                                              TORUTenancyValuationSettings* ValuationSettings) {
  if (!HoldingObject || !ValuationSettings) throw Exception("There is no holding object to analyse.");
  OpenEmpty(cdTradSensitivity);
  // Both rates share one increment and one count, so they step back by the same distance.
  const double back = Increments * ((NumberOfEntries - 1) / 2);
  for (int h = 0; h < NumberOfEntries; ++h) {
    for (int t = 0; t < NumberOfEntries; ++t) {
      ValuationSettings->SetHardcoreRate(HardcoreStartRate - back + h * Increments);
      ValuationSettings->SetTopsliceRate(TopSliceStartRate - back + t * Increments);
      HoldingObject->PrepareForValuation();
      AddHardcoreRow(HoldingObject, ValuationSettings);
    }
  }
}

// ---- loan optimiser ---------------------------------------------------------------------

void TSensitivityDM::ExportLoanSensitivityToExcel(const std::string& Title) {
  // The titles must be set before Execute, which exports the loan table bound in CreateComponents.
  ORUDataSetToExcel1.Title1 = Title;
  ORUDataSetToExcel1.Title2 = "Sensitivity for Loan";
  ORUDataSetToExcel1.Execute();
}
