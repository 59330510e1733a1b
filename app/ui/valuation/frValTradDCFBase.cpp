/*
 * Runs a valuation for the current object by one of three methods (value from yields, yield from
 * value, value from initial yield) and shows the resulting yields and values. The same code serves
 * the traditional and the DCF page: FKind supplies the captions and the pointers to members
 * through which the object's figures are read and written. Typed values go straight into the
 * object, DoCalculation picks the run from the checked radio button, and ShowValuationResults
 * refills the boxes from the object. For a portfolio, FUsePortfolioAggregateMethod overrides the
 * radio buttons, so it must be settled by SetValuationTargetLabel before results are shown.
 */
#include "app/ui/valuation/frValTradDCFBase.h"

#include <QActionGroup>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "app/dmKestro.h"
#include "app/ui/valuation/RunWithProgress.h"
#include "app/ui/valuation/YieldHints.h"
#include "app/ui/analysis/fmPortfolioKestro.h"
#include "app/ui/analysis/fmSensitivityAnalysis.h"
#include "app/ui/analysis/frRunningYield.h"
#include "app/ui/controls/ORUcxPopUpEdit.h"
#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUPortfolio.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "model/results/ORUCFDataRecord.h"
#include "model/scenarios/ORUScenario.h"
#include "platform/SysUtils.h"
#include "platform/UserInteraction.h"

using namespace valuation_ui;

namespace {

// Background of the run button while a portfolio is the object valued; an estate clears it again.
const QColor kSkyBlue(0xA6, 0xCA, 0xF0);

// Rounded to the nearest whole number, halves to even.
long long RoundEven(double AValue) { return static_cast<long long>(std::nearbyint(AValue)); }

}  // namespace

TTradDCFValuationFrame::TTradDCFValuationFrame(const TKind& AKind, QWidget* AOwner)
    : TValuationBaseFrame(AOwner), FKind(AKind) {
  BuildControls();
  // Subscribed only after BuildControls, because the handler shows and hides widgets created
  // there. Without a data module the page is still built, but it gets no such notifications.
  if (TKestroDM* dm = KestroDM())
    FDisplayedObjectChange = dm->NotifyCurrentlyDisplayedObjectChange.Subscribe(
        "ValuationPage", nullptr, [this](TORUNotify*) { ShowNetGrossColumns(); });
}

TTradDCFValuationFrame::~TTradDCFValuationFrame() = default;

// Builds the method buttons and run button on the left and the grid of figures on the right. Both
// run menus are made once here; SetValuationTargetLabel later swaps them to suit the object.
void TTradDCFValuationFrame::BuildControls() {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(4, 2, 4, 2);
  auto* methods = new QVBoxLayout;
  methods->setSpacing(2);
  rbValueFromYields = new QRadioButton(FKind.Radio1, this);
  rbValueFromYields->setObjectName("rbValueFromYields");
  rbValueFromYields->setToolTip(FKind.Radio1Hint);
  rbValueFromYields->setChecked(true);
  rbYeildFromValue = new QRadioButton("Yield from value", this);
  rbYeildFromValue->setObjectName("rbYeildFromValue");
  rbYeildFromValue->setToolTip(FKind.Radio2Hint);
  rbValueFromInitYield = new QRadioButton(FKind.Radio3, this);
  rbValueFromInitYield->setObjectName("rbValueFromInitYield");
  rbValueFromInitYield->setToolTip(FKind.Radio3Hint);
  // Qt emits clicked for a user's click but not for setChecked, so code that checks one of these
  // buttons must call MethodClicked itself, as TargetValue and SelectMethodFromObject do.
  connect(rbValueFromYields, &QRadioButton::clicked, this, [this] { MethodClicked(dcfValueFromYield); });
  connect(rbYeildFromValue, &QRadioButton::clicked, this, [this] { MethodClicked(dcfYieldFromValue); });
  connect(rbValueFromInitYield, &QRadioButton::clicked, this,
          [this] { MethodClicked(dcfValueFromInitYield); });
  methods->addWidget(rbValueFromYields);
  methods->addWidget(rbYeildFromValue);
  methods->addWidget(rbValueFromInitYield);

  btnDoCalc = new QToolButton(this);
  btnDoCalc->setObjectName(FKind.Traditional ? "btnDoCalcTrad" : "btnDoCalcDCF");
  btnDoCalc->setText("Do Valuation");
  btnDoCalc->setPopupMode(QToolButton::MenuButtonPopup);
  btnDoCalc->setFocusPolicy(Qt::StrongFocus);
  // The run is requested through the data module, the same route TargetValue takes, rather than by
  // calling DoCalculation here.
  connect(btnDoCalc, &QToolButton::clicked, this, [] {
    if (TKestroDM* dm = KestroDM()) dm->anDoValuationExecute();
  });
  mnuNonPortfolioMode = new QMenu(this);
  connect(mnuNonPortfolioMode->addAction("Show sensitivity analysis"), &QAction::triggered, this,
          [this] { ShowSensitivityAnalysis(); });
  mnuPortfolioValuationMode = new QMenu(this);
  // A QActionGroup is exclusive by default, so checking one of the two portfolio modes unchecks
  // the other.
  auto* modes = new QActionGroup(this);
  moptionSumOfIndividual = mnuPortfolioValuationMode->addAction("Use sum of individual property valuations");
  mOptionRecalculate = mnuPortfolioValuationMode->addAction("Recalculate using defined settings");
  for (QAction* a : {moptionSumOfIndividual, mOptionRecalculate}) {
    a->setCheckable(true);
    modes->addAction(a);
  }
  moptionSumOfIndividual->setChecked(true);
  // triggered is not emitted by setChecked either, which is why SetValuationTargetLabel calls
  // these handlers directly after checking an action.
  connect(moptionSumOfIndividual, &QAction::triggered, this, [this] { SumOfIndividualClicked(); });
  connect(mOptionRecalculate, &QAction::triggered, this, [this] { RecalculateClicked(); });
  mnuPortfolioValuationMode->addSeparator();
  connect(mnuPortfolioValuationMode->addAction("Show portfolio summary"), &QAction::triggered, this, [this] {
    if (TKestroDM* dm = KestroDM())
      TPortfolioKestroForm::DisplayForPortfolio(dm->CurrentPortfolio(), vtDCF, this);
  });
  mnuPortfolioValuationMode->addSeparator();
  connect(mnuPortfolioValuationMode->addAction("Show sensitivity analysis"), &QAction::triggered, this,
          [this] { ShowSensitivityAnalysis(); });
  btnDoCalc->setMenu(mnuNonPortfolioMode);
  methods->addWidget(btnDoCalc);
  methods->addStretch();
  layout->addLayout(methods);

  auto* grid = new QGridLayout;
  grid->setVerticalSpacing(2);
  grid->setHorizontalSpacing(4);
  lbNetNet = NewLabel(this, "Net", "lbNetNet");
  lbNetYield = NewLabel(this, "Net", "lbNetYield");
  lbNetYield->hide();
  grid->addWidget(lbNetNet, 0, 1, Qt::AlignCenter);
  grid->addWidget(lbNetYield, 0, 2, Qt::AlignCenter);
  // Puts a label in column 0 and its two boxes in columns 1 and 2; the value row below uses it as
  // well as the yield rows.
  auto yieldRow = [&](int ARow, QLabel* ALabel, TORUrzEdit* AFirst, TORUrzEdit* ASecond) {
    grid->addWidget(ALabel, ARow, 0);
    grid->addWidget(AFirst, ARow, 1);
    grid->addWidget(ASecond, ARow, 2);
  };
  lbEqYield = NewLabel(this, "Equiv. Yield", "lbEqYield");
  edDCFEqYield = NewEdit(this, "edDCFEqYield", dtPercentage, 4);
  edNetEqYield = NewEdit(this, "edNetEqYield", dtPercentage, 4);
  yieldRow(1, lbEqYield, edDCFEqYield, edNetEqYield);
  edDCFInitYield = NewEdit(this, "edDCFInitYield", dtPercentage, 4);
  edNetInitialYield = NewEdit(this, "edNetInitialYield", dtPercentage, 4);
  yieldRow(2, NewLabel(this, "Initial Yield"), edDCFInitYield, edNetInitialYield);
  edDCFRevYield = NewEdit(this, "edDCFRevYield", dtPercentage, 4);
  edNetRevYield = NewEdit(this, "edNetRevYield", dtPercentage, 4);
  yieldRow(3, NewLabel(this, "Rev. Yield"), edDCFRevYield, edNetRevYield);
  lbValueNet = NewLabel(this, "Net", "lbValueNet");
  lbValueGross = NewLabel(this, "Gross", "lbValueGross");
  grid->addWidget(lbValueNet, 4, 1, Qt::AlignCenter);
  grid->addWidget(lbValueGross, 4, 2, Qt::AlignCenter);
  lbValue = NewLabel(this, "Property Value", "lbValue");
  edDCFValue = NewRunningYieldEdit(this, "edDCFValue", dtCurrency, 0, [this] { return CurrentCFObject(); });
  edGrossValue = NewEdit(this, "edGrossValue", dtCurrency, 0);
  for (TORUrzEdit* e : {edDCFValue, edGrossValue}) e->setToolTip("Click icon for running yield chart");
  yieldRow(5, lbValue, edDCFValue, edGrossValue);
  lbRunError = NewLabel(this, "", "lbRunError");
  lbRunError->setStyleSheet("color: red");
  lbRunError->setWordWrap(true);
  grid->addWidget(lbRunError, 6, 0, 1, 3);
  // The empty row 7 takes the spare height, which keeps the rows above it together at the top.
  grid->setRowStretch(7, 1);
  layout->addLayout(grid, 1);

  // Every figure starts as output; MethodClicked then opens the value or the initial yield for
  // input when the method needs it.
  for (TORUrzEdit* e : {edDCFEqYield, edDCFInitYield, edDCFRevYield, edNetEqYield, edNetInitialYield,
                        edNetRevYield, edDCFValue, edGrossValue})
    e->SetORUStyle(bsOutput);

  // textEdited fires for typing and not for setText, so code that fills the box must store the
  // figure itself, as TargetValue does.
  connect(edDCFValue, &QLineEdit::textEdited, this, [this] {
    if (TORUCashFlowObject* o = CurrentCFObject()) o->*FKind.UserValue = edDCFValue->Value();
  });
  const auto storeInitYield = [this] {
    if (TORUCashFlowObject* o = CurrentCFObject())
      o->*FKind.UserInitYield = edDCFInitYield->UserPercentageDisplay();
  };
  connect(edDCFInitYield, &QLineEdit::textEdited, this, storeInitYield);
  connect(edNetInitialYield, &QLineEdit::textEdited, this, storeInitYield);
  ShowNetGrossColumns();
}

// The label step comes before the results because it sets FUsePortfolioAggregateMethod, which
// ShowValuationResults reads to decide whether to restore the object's method.
void TTradDCFValuationFrame::SetCurrentCFObject(TORUCashFlowObject* AValue) {
  TValuationBaseFrame::SetCurrentCFObject(AValue);
  SetValuationTargetLabel();
  ShowValuationResults();
}

// Passes true for both methods that do not start from the yields, the same rule MethodClicked
// applies; NeedRateEditsEnabled gives the opposite answer.
void TTradDCFValuationFrame::InitialiseFrame() { ChangeValuationBasis(!rbValueFromYields->isChecked()); }

bool TTradDCFValuationFrame::NeedRateEditsEnabled() const { return rbValueFromYields->isChecked(); }

// Switches to yield from value, takes the target from the data module and starts a run. The method
// is switched even when there is no data module; only the value and the run are then skipped.
void TTradDCFValuationFrame::TargetValue() {
  rbYeildFromValue->setChecked(true);
  MethodClicked(dcfYieldFromValue);
  TKestroDM* dm = KestroDM();
  if (!dm) return;
  edDCFValue->SetValue(dm->TargetPropertyValue());
  // Stored before the run, since ShowValuationResults refills the box from this member and would
  // otherwise bring back the earlier value.
  if (TORUCashFlowObject* o = CurrentCFObject()) o->*FKind.UserValue = edDCFValue->Value();
  dm->anDoValuationExecute();
}

// Fits the label, run button, menu and method buttons to an estate or a portfolio. An object of
// neither type only has its columns refreshed. DoCalculation calls this again after a successful
// run.
void TTradDCFValuationFrame::SetValuationTargetLabel() {
  TORUCashFlowObject* object = CurrentCFObject();
  if (dynamic_cast<TORUEstate*>(object)) {
    lbValue->setText("Property Value");
    btnDoCalc->setEnabled(true);
    btnDoCalc->setStyleSheet({});
    btnDoCalc->setMenu(mnuNonPortfolioMode);
    // Left on from a portfolio, this flag would stop ShowValuationResults from restoring the
    // estate's own method.
    FUsePortfolioAggregateMethod = false;
    for (QRadioButton* r : {rbValueFromYields, rbYeildFromValue, rbValueFromInitYield}) r->setEnabled(true);
  } else if (auto* portfolio = dynamic_cast<TORUPortfolio*>(object)) {
    lbValue->setText("Portfolio Value");
    btnDoCalc->setStyleSheet(QString("background-color: %1").arg(kSkyBlue.name()));
    btnDoCalc->setMenu(mnuPortfolioValuationMode);
    // The mode is kept on the portfolio, so returning to it brings back the choice made there.
    if (PortfolioFlag(*portfolio)) {
      moptionSumOfIndividual->setChecked(true);
      SumOfIndividualClicked();
    } else {
      mOptionRecalculate->setChecked(true);
      RecalculateClicked();
    }
  }
  ShowNetGrossColumns();
}

// Locks the method buttons while the portfolio is valued from its individual properties. "Yield
// from value" is checked without calling MethodClicked, so the method stored on the object is not
// overwritten.
void TTradDCFValuationFrame::SumOfIndividualClicked() {
  FUsePortfolioAggregateMethod = true;
  if (auto* portfolio = dynamic_cast<TORUPortfolio*>(CurrentCFObject())) SetPortfolioFlag(*portfolio, true);
  rbYeildFromValue->setChecked(true);
  for (QRadioButton* r : {rbValueFromYields, rbYeildFromValue, rbValueFromInitYield}) r->setEnabled(false);
  // With "Yield from value" checked the box would normally take input; here the value is a result,
  // so it is shown as output.
  edDCFValue->SetORUStyle(bsOutput);
}

// Unlocks the method buttons and replaces the selection parked by SumOfIndividualClicked with the
// method restored from the object.
void TTradDCFValuationFrame::RecalculateClicked() {
  FUsePortfolioAggregateMethod = false;
  if (auto* portfolio = dynamic_cast<TORUPortfolio*>(CurrentCFObject())) SetPortfolioFlag(*portfolio, false);
  btnDoCalc->setEnabled(true);
  for (QRadioButton* r : {rbValueFromYields, rbYeildFromValue, rbValueFromInitYield}) r->setEnabled(true);
  SelectMethodFromObject();
}

// Checks the button for the object's method and runs MethodClicked, which also writes that method
// back to the object. Without an object the present selection stays.
void TTradDCFValuationFrame::SelectMethodFromObject() {
  const TORUCashFlowObject* object = CurrentCFObject();
  if (!object) return;
  switch (RestoringCalcType(*object)) {
    case dcfValueFromYield:
      rbValueFromYields->setChecked(true);
      MethodClicked(dcfValueFromYield);
      break;
    case dcfYieldFromValue:
      rbYeildFromValue->setChecked(true);
      MethodClicked(dcfYieldFromValue);
      break;
    // Covers value from initial yield and any other calculation type that may come back.
    default:
      rbValueFromInitYield->setChecked(true);
      MethodClicked(dcfValueFromInitYield);
      break;
  }
}

// Opens at most one box for input: the value for yield from value, the initial yield for value
// from initial yield, and neither for value from yields. The choice is stored on the object, so
// calling this from code changes the object too.
void TTradDCFValuationFrame::MethodClicked(TTradOrDCFCalculationType AType) {
  edDCFValue->SetORUStyle(AType == dcfYieldFromValue ? bsInput : bsOutput);
  edDCFInitYield->SetORUStyle(AType == dcfValueFromInitYield ? bsInput : bsOutput);
  ChangeValuationBasis(AType != dcfValueFromYield);
  if (TORUCashFlowObject* o = CurrentCFObject()) o->*FKind.UserCalcType = AType;
}

// Analyses the data module's current valuation object, not this page's CurrentCFObject, and does
// nothing if there is none.
void TTradDCFValuationFrame::ShowSensitivityAnalysis() {
  TKestroDM* dm = KestroDM();
  TORUHoldingObject* holding = dm ? dm->CurrentValuationObject() : nullptr;
  if (!holding) return;
  if (FKind.Traditional)
    TSensitivityAnalysisForm::ShowTradSensitivityAnalysis(dm->PortfolioManager(), holding, this);
  else
    TSensitivityAnalysisForm::ShowDCFSensitivityAnalysis(dm->PortfolioManager(), holding, this);
}

// The second column appears only when the object has capital expenditure, or when there is no
// object. With both columns the first is headed "Net Net" and the second "Net"; a lone first
// column is headed "Net".
void TTradDCFValuationFrame::ShowNetGrossColumns() {
  TORUCashFlowObject* object = CurrentCFObject();
  const bool capEx = !object || object->HasCapitalExpenditure();
  for (QWidget* w : std::initializer_list<QWidget*>{lbNetYield, lbValueNet, lbValueGross, edNetEqYield,
                                                    edNetInitialYield, edNetRevYield, edGrossValue})
    w->setVisible(capEx);
  lbNetNet->setText(capEx ? "Net Net" : "Net");
}

// Refills the page from the object. Most boxes show figures of the last run, but the value and
// initial yield show the user's entries, with a tooltip giving the last run's figure where the two
// differ.
void TTradDCFValuationFrame::ShowValuationResults() {
  TORUCashFlowObject* object = CurrentCFObject();
  if (!object) {
    for (TORUrzEdit* e : {edDCFEqYield, edDCFInitYield, edDCFRevYield, edNetEqYield, edNetInitialYield,
                          edNetRevYield, edDCFValue, edGrossValue})
      e->clear();
    return;
  }
  // Skipped in aggregate mode, where restoring a method would undo the fixed selection and could
  // open a box for input.
  if (!FUsePortfolioAggregateMethod) SelectMethodFromObject();
  edDCFEqYield->SetUserPercentageDisplay(object->*FKind.LastEqYield);
  edDCFRevYield->SetUserPercentageDisplay(object->*FKind.LastRevYield);
  const TORUScenario* scenario = LastScenario(*object);
  const TORUCFDataRecord* record = scenario ? scenario->MainCFDataRecord() : nullptr;
  // Without a scenario or its main record, an empty string removes the hint left by an earlier
  // object.
  edDCFInitYield->setToolTip(record ? HintToRichText(InitialYieldsHintText(*record)) : QString());
  edDCFRevYield->setToolTip(record ? HintToRichText(ReversionaryYieldHintText(*record)) : QString());

  const double lastInitYield = object->*FKind.LastInitYield;
  edDCFInitYield->SetUserPercentageDisplay(object->*FKind.UserInitYield);
  // Compared at the four decimals the box shows: 5.25 and 5.25004 both give 52500 and count as
  // equal, while 5.2501 gives 52501 and counts as changed.
  const bool initYieldChanged =
      RoundEven(object->*FKind.UserInitYield * 10000) != RoundEven(lastInitYield * 10000);
  // A red frame marks an entered initial yield that the last run did not use.
  edDCFInitYield->setStyleSheet(initYieldChanged ? "QLineEdit { border: 1px solid red; }" : QString());
  // Must follow the hint set above, because it replaces that hint.
  if (initYieldChanged)
    edDCFInitYield->setToolTip(
        ToQ("Initial yield value has been changed. The one used in the last valuation was: " +
            PercentText(lastInitYield, 4)));

  const double lastValue = object->*FKind.LastValue;
  edDCFValue->SetValue(object->*FKind.UserValue);
  // Compared in whole currency units, as the box has no decimals: 1000000.4 against 1000000 is no
  // change, 1000001 is.
  if (RoundEven(object->*FKind.UserValue) != RoundEven(lastValue))
    edDCFValue->setToolTip(ToQ(FKind.ValueChangedHint + MoneyText(lastValue)));

  edNetEqYield->SetUserPercentageDisplay(object->*FKind.LastEqYieldNoCapEx);
  edNetInitialYield->SetUserPercentageDisplay(object->*FKind.LastInitYieldNoCapEx);
  edNetRevYield->SetUserPercentageDisplay(object->*FKind.LastRevYieldNoCapEx);
  edGrossValue->SetValue(object->*FKind.LastValueNoCapEx);
}

// Empties the page after a run that failed or gave nothing. The object's stored figures are
// untouched, so the next ShowValuationResults shows them again. The message goes to a dialog and
// also to the label, where it stays until DoCalculation clears it.
void TTradDCFValuationFrame::ClearFigures(const std::string& AMessage) {
  for (TORUrzEdit* e : {edDCFEqYield, edDCFRevYield, edNetEqYield, edNetRevYield, edGrossValue}) e->clear();
  // The box the user typed into keeps the input; the figure it would show is cleared.
  if (!rbYeildFromValue->isChecked() || FUsePortfolioAggregateMethod) edDCFValue->clear();
  if (!rbValueFromInitYield->isChecked()) {
    edDCFInitYield->clear();
    edNetInitialYield->clear();
  }
  lbRunError->setText(ToQ(AMessage));
  UserInteraction().ShowError(AMessage);
}

// Checks the object, chooses one entry point, runs it with progress shown, then displays the
// figures or the reason there are none. Having no object, no data module or a failed child check
// returns early, before the closing notification and backup.
void TTradDCFValuationFrame::DoCalculation() {
  TORUCashFlowObject* object = CurrentCFObject();
  TKestroDM* dm = KestroDM();
  if (!object || !dm) return;
  QElapsedTimer timer;
  timer.start();
  if (FKind.Traditional) edGrossValue->SetORUStyle(bsOutput);
  if (!object->ValidateListOfChildren()) {
    UserInteraction().ShowMessage("You cannot value a leasehold property with no tenancies");
    return;
  }
  dm->CheckCostFormulas();
  lbRunError->clear();
  try {
    // Becomes false when an input is refused; the earlier figures then stay on the page. If it is
    // still true but scenario is null, the run produced nothing and the figures are cleared.
    bool ok = true;
    TORUScenario* scenario = nullptr;
    // Each method passes its entry point through here, so the progress display and the handing
    // over of the scenario are the same for all.
    const auto run = [&](const std::function<TORUScenario*()>& AEntryPoint) {
      RunWithProgress(this, "Valuing " + ToQ(object->ShortName()) + "...", [&] { scenario = AEntryPoint(); });
    };
    auto* portfolio = dynamic_cast<TORUPortfolio*>(object);
    // Tested before the radio buttons, because aggregate mode keeps "Yield from value" checked and
    // that branch would otherwise run.
    if (portfolio && FUsePortfolioAggregateMethod) {
      run([&] { return Aggregate(*portfolio); });
    } else if (rbValueFromYields->isChecked()) {
      run([&] { return FromObjectsYields(*object); });
    } else if (rbYeildFromValue->isChecked()) {
      const double value = edDCFValue->Value();
      if (value != 0) {
        run([&] { return FromValue(*object, value); });
      } else {
        UserInteraction().ShowError("Value may not be zero");
        ok = false;
      }
    } else if (edDCFInitYield->Value() == 0) {
      UserInteraction().ShowError("Initial Yield may not be zero");
      ok = false;
    } else if (object->GetInitYieldRent() != 0) {
      const double initYield = edDCFInitYield->UserPercentageDisplay();
      run([&] { return FromInitYield(*object, initYield); });
    } else {
      // A rent of zero gives no basis for deriving a value from a yield, so the run is refused
      // before it starts.
      UserInteraction().ShowError(
          "Cannot calculate from initial yield: Passing rent is zero on valuation date");
      ok = false;
    }
    if (ok) ShowUnitsNotValued();
    if (ok && scenario) {
      // A run on the object itself prepared it and everything below it.
      if (!(portfolio && FUsePortfolioAggregateMethod)) dm->RunPrepared(object);
      if (TORUPortfolioManager* manager = dm->PortfolioManager()) manager->SetLastValuedObject(object);
      // Same order as in SetCurrentCFObject: the mode is settled first, then the figures are
      // shown.
      SetValuationTargetLabel();
      ShowValuationResults();
    } else if (ok) {
      ClearFigures(
          "The valuation gave no figures: a capitalisation, discount or exit rate of a valuation "
          "group may be zero.");
    }
  } catch (const std::exception& e) {
    // An exception from the run or from showing its results ends here, so the page does not keep
    // old outputs beside the error.
    ClearFigures(e.what());
  }
  // Reached after success, refused input and caught failure alike.
  dm->NotifyValSettingsChanged.SendAfterChangeMessage();
  BackUpFileAfterRun(this);
  // The time counts from the start of DoCalculation, so it includes the checks and the refresh of
  // the page as well as the run.
  if (FKind.Traditional)
    lbValue->setToolTip(
        ToQ("Calculation took " + FloatToStrF(timer.elapsed() / 1000.0, TFloatFormat::ffFixed, 15, 3)));
}
