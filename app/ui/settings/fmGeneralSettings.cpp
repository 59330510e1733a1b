/*
 * Builds a two-tab settings dialog in code, fills its controls from two stores and writes them
 * back on OK. The constructor creates the controls first, then reads the default-settings object
 * and the open portfolio's global settings, and last works out which controls are greyed, because
 * each step uses what the one before it set up. Choices travel as positions: small arrays pair
 * captions with enum values, so reading turns a value into an index and bbOkClick turns the index
 * back. With no open portfolio the valuation controls of the first tab keep their initial state
 * and only the defaults are saved.
 */
#include "app/ui/settings/fmGeneralSettings.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cmath>

#include "app/dmKestro.h"
#include "app/ui/holdings/HoldingFrameHelpers.h"
#include "common/ui/ORUQtText.h"
#include "common/ui/TORUdit.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "model/settings/ORUDefaultSettings.h"
#include "model/settings/ORUGlobalValuationSettings.h"
#include "platform/StringList.h"

namespace {

// Converts the model's period names to Qt strings in the same order. ReadDefaults and ReadGlobals
// set a period combo's index straight from the stored period value, so this order has to match the
// order of that enum.
QStringList PeriodTexts() {
  TStringList list;
  FillValuationPeriodList(list);
  QStringList texts;
  for (int i = 0; i < list.Count(); ++i) texts << ToQ(list[i]);
  return texts;
}

// The parent widget owns the box, so the returned pointer must not be deleted. Adding items to an
// empty combo selects the first one, which is why an unread combo stands at index 0 rather than
// -1.
QComboBox* Combo(QWidget* AParent, const char* AName, const QStringList& AItems) {
  auto* box = new QComboBox(AParent);
  box->setObjectName(AName);
  box->addItems(AItems);
  return box;
}

// The parent owns the box. It starts unticked, and that is what shows when no stored value is read
// into it.
QCheckBox* Check(QWidget* AParent, const char* AName, const char* ACaption) {
  auto* box = new QCheckBox(ACaption, AParent);
  box->setObjectName(AName);
  return box;
}

// Makes a titled row of radio buttons across both grid columns and returns the group that answers
// for them. The group belongs to the box and the box to the parent. No button starts out checked,
// and until one is, checkedId() gives -1.
QButtonGroup* Radios(QWidget* AParent, QGridLayout* AGrid, int ARow, const char* ACaption,
                     std::initializer_list<const char*> AItems) {
  auto* box = new QGroupBox(ACaption, AParent);
  auto* layout = new QHBoxLayout(box);
  auto* group = new QButtonGroup(box);
  int id = 0;
  for (const char* item : AItems) {
    auto* button = new QRadioButton(item, box);
    // The id is the caption's position, and the readers and bbOkClick rely on it. With "DCF",
    // "Traditional", "IRR" the second button gets id 1, which is also the place of vtTrad in
    // kCalcTypes.
    group->addButton(button, id++);
    layout->addWidget(button);
  }
  AGrid->addWidget(box, ARow, 0, 1, 2);
  return group;
}

// A whole number with its fraction cut off.
int Whole(TORUdit* AEdit) { return static_cast<int>(std::trunc(AEdit->Value())); }

// Gives the settings object of the open portfolio, or null when there is no data module or no
// portfolio manager. The pointer is borrowed: callers test it for null and never delete it.
TORUGlobalValuationSettings* Globals() {
  TKestroDM* dm = KestroDM();
  return dm && dm->PortfolioManager() ? dm->PortfolioManager()->GlobalValuationSettings() : nullptr;
}

// Captions and values are paired by position, here and in the exit yield arrays below. A choice
// added to one array needs the same place in its partner, and the tab builders name the captions
// one by one, so they need the new entry too.
const char* const kInitialYield[] = {"From initial rent", "From contracted rent"};
const TInitialYieldMethod kInitialYieldMethods[] = {iymInitialRent, iymContractedRent};
const char* const kExitYield[] = {"From last passing rent", "From last rent received",
                                  "From ERV at Exit Date"};
// Index 2, for example, shows "From ERV at Exit Date" and stores eyOnERVAtValuationEndDate.
const TExitYieldMethod kExitYieldMethods[] = {eyOnLastRentPassing, eyOnLastRentReceived,
                                              eyOnERVAtValuationEndDate};
// Same order as the captions given to rgCalcType: DCF, Traditional, IRR. Changing one order
// without the other would save a different calculation type from the one picked.
const TValType kCalcTypes[] = {vtDCF, vtTrad, vtIRR};

// Finds a value's position by linear search; the array length is deduced from the argument. For
// eyOnLastRentReceived in kExitYieldMethods the result is 1.
template <class T, size_t N>
int IndexOf(const T (&AValues)[N], T AValue) {
  for (size_t i = 0; i < N; ++i)
    if (AValues[i] == AValue) return static_cast<int>(i);
  // A value that is not listed counts as the first entry, so the result is a valid combo index and
  // button() is asked for an id that exists.
  return 0;
}

}  // namespace

TGeneralSettings::TGeneralSettings(QWidget* AOwner) : QDialog(AOwner) {
  setWindowTitle("Preferences & Settings");
  auto* layout = new QVBoxLayout(this);
  // A label without a buddy prints an ampersand as it stands, so the text set last carries a
  // single one, unlike menu and button captions, where it has to be doubled.
  auto* header = new QLabel("Other Settings && Preferences", this);
  header->setTextFormat(Qt::PlainText);
  header->setText("Other Settings & Preferences");
  QFont big = header->font();
  big.setBold(true);
  big.setPointSize(big.pointSize() + 2);
  header->setFont(big);
  layout->addWidget(header);
  pcSettings = new QTabWidget(this);
  // The two pages are made without a parent; addTab hands them to the tab widget, which owns them
  // from then on.
  auto* calculation = new QWidget;
  auto* defaults = new QWidget;
  pcSettings->addTab(calculation, "Settings for this Calculation");
  pcSettings->addTab(defaults, "Default Settings");
  layout->addWidget(pcSettings, 1);
  BuildCalculationTab(calculation);
  BuildDefaultTab(defaults);

  auto* outside = new QHBoxLayout;
  cbDBEnabled = Check(this, "cbDBEnabled", "Enable Database Storage");
  // The two radio buttons share the dialog as their parent, and that alone makes them exclude each
  // other. The radio groups on the tabs have boxes of their own as parents and are not affected.
  rbSaveToFile = new QRadioButton("Save To File", this);
  rbSaveToDB = new QRadioButton("Save To DB", this);
  rbSaveToFile->setObjectName("rbSaveToFile");
  rbSaveToDB->setObjectName("rbSaveToDB");
  outside->addWidget(cbDBEnabled);
  outside->addWidget(rbSaveToFile);
  outside->addWidget(rbSaveToDB);
  outside->addStretch();
  layout->addLayout(outside);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setObjectName("bbOk");
  layout->addWidget(buttons);
  // The values are stored before accept() closes the dialog, so code that continues after the
  // dialog finds them already in place.
  connect(buttons, &QDialogButtonBox::accepted, this, [this] {
    bbOkClick();
    accept();
  });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // The clicked signal comes from the user only. ReadGlobals sets this tick with setChecked, which
  // does not send clicked, so opening the dialog does not write the state back to the module.
  // Cancel does not undo a click.
  connect(cbDBEnabled, &QCheckBox::clicked, this, [](bool on) {
    if (TKestroDM* dm = KestroDM()) dm->SetDBEnabled(on);
  });
  // As above, clicked keeps ReadDefaults from changing the saving method when it selects one of
  // the two buttons.
  connect(rbSaveToFile, &QRadioButton::clicked, this, [] {
    if (TKestroDM* dm = KestroDM()) dm->SetSavingMethod(smToFile);
  });
  connect(rbSaveToDB, &QRadioButton::clicked, this, [] {
    if (TKestroDM* dm = KestroDM()) dm->SetSavingMethod(smToDB);
  });
  // Here toggled is used because it also reports changes made by setChecked. The rules may
  // therefore run several times while values are being read; that does no harm, as each run works
  // out everything afresh from the current ticks.
  for (QCheckBox* box :
       {cbUseDualRates, cbReletUnits, cbNewLeasesSameAsOld, cbIRRExit, cbIRRExitDiffersDefault})
    connect(box, &QCheckBox::toggled, this, &TGeneralSettings::ApplyEnablingRules);

  ReadDefaults();
  ReadGlobals();
  // The explicit call is needed because toggled is sent only on a change. A box that starts
  // unticked and is read as unticked sends nothing, and its dependent controls would stay enabled
  // as they were created.
  ApplyEnablingRules();
}

// Fills a two-column grid from the top down, with row as the running position. Controls that span
// both columns advance it themselves; captioned ones go through the line helper.
void TGeneralSettings::BuildCalculationTab(QWidget* APage) {
  auto* grid = new QGridLayout(APage);
  int row = 0;
  // Puts a caption and its control side by side, then moves on one row. The label is returned so
  // that a caller can keep it when the caption has to be greyed later.
  auto line = [&](const char* ACaption, QWidget* AEdit) {
    auto* label = new QLabel(ACaption, APage);
    grid->addWidget(label, row, 0);
    grid->addWidget(AEdit, row++, 1);
    return label;
  };
  cmbInitialYieldBasis = Combo(APage, "cmbInitialYieldBasis", {kInitialYield[0], kInitialYield[1]});
  line("Initial Yield calculated from", cmbInitialYieldBasis);
  cmbExitYieldBasis = Combo(APage, "cmbExitYieldBasis", {kExitYield[0], kExitYield[1], kExitYield[2]});
  line("Rev/Exit Yield calculated from", cmbExitYieldBasis);
  cbIncludeLoansInDCFNow =
      Check(APage, "cbIncludeLoansInDCFNow", "Include Loans In DCF for this Calculation");
  grid->addWidget(cbIncludeLoansInDCFNow, row++, 0, 1, 2);
  cbBalancingPayments = Check(APage, "cbBalancingPayments", "Balancing Payments (IRR Only)");
  grid->addWidget(cbBalancingPayments, row++, 0, 1, 2);
  edIRRGuessNow = MakeEdit(APage, "edIRRGuessNow", dtPercentage, 4);
  line("IRR Guess:", edIRRGuessNow);
  cbAllocateGroundRentsToUnits =
      Check(APage, "cbAllocateGroundRentsToUnits", "Allocate Ground Rents To Units");
  grid->addWidget(cbAllocateGroundRentsToUnits, row++, 0, 1, 2);
  cbIRRExit = Check(APage, "cbIRRExit", "IRR Exit Yield differs from rest of calc");
  grid->addWidget(cbIRRExit, row++, 0, 1, 2);
  cmbIRRExitBasis = Combo(APage, "cmbIRRExitBasis", PeriodTexts());
  // The caption is kept so that ApplyEnablingRules can grey it together with its combo.
  FIRRExitLabels[0] = line("IRR Exit Yield Cashflow Basis", cmbIRRExitBasis);
  // "Advance" has to stay first: the readers and bbOkClick take index 0 as valInAdvance and index
  // 1 as valInArrears.
  cmbIRRExitInAdvance = Combo(APage, "cmbIRRExitInAdvance", {"Advance", "Arrears"});
  FIRRExitLabels[1] = line("IRR Exit Yield in Arrears or Advance", cmbIRRExitInAdvance);
  rgIRRPurchaseMethod =
      Radios(APage, grid, row++, "IRR Purchase Equivalent Yield Basis", {"Traditional", "DCF"});
  // The controls above fill rows 0 to 9, so row 10 is empty and takes all the spare height, which
  // keeps the others together at the top.
  grid->setRowStretch(row, 1);
}

// Fills two grids side by side with one set of helpers. The helpers hold grid and row by
// reference, so pointing grid at the right-hand column and setting row back to 0 redirects all
// later calls.
void TGeneralSettings::BuildDefaultTab(QWidget* APage) {
  auto* columns = new QHBoxLayout(APage);
  auto* left = new QGridLayout;
  auto* right = new QGridLayout;
  columns->addLayout(left);
  columns->addLayout(right);
  int row = 0;
  QGridLayout* grid = left;
  auto line = [&](const char* ACaption, QWidget* AEdit) {
    auto* label = new QLabel(ACaption, APage);
    grid->addWidget(label, row, 0);
    grid->addWidget(AEdit, row++, 1);
    return label;
  };
  auto check = [&](const char* AName, const char* ACaption) {
    QCheckBox* box = Check(APage, AName, ACaption);
    grid->addWidget(box, row++, 0, 1, 2);
    return box;
  };
  // Only creates the edit; the caller places it with line. The suffix is the only sign of the
  // unit, and units differ between fields: the hold period is in months, for example, and the
  // lease length in years.
  auto number = [&](const char* AName, const char* ASuffix) {
    TORUdit* edit = MakeEdit(APage, AName, dtNumberSuffix);
    edit->SetSuffix(ASuffix);
    return edit;
  };
  edPurchaseCosts = MakeEdit(APage, "edPurchaseCosts", dtPercentage, 4);
  line("Purchase Costs:", edPurchaseCosts);
  edSaleCosts = MakeEdit(APage, "edSaleCosts", dtPercentage, 4);
  line("Sale Costs:", edSaleCosts);
  edHoldPeriod = number("edHoldPeriod", " Months");
  line("Hold Period:", edHoldPeriod);
  cmbCashflowBasis = Combo(APage, "cmbCashflowBasis", PeriodTexts());
  line("Cashflow Basis:", cmbCashflowBasis);
  edIRRGuess = MakeEdit(APage, "edIRRGuess", dtPercentage, 4);
  line("IRR Guess:", edIRRGuess);
  edCostRate = MakeEdit(APage, "edCostRate", dtPercentage, 4);
  line("Discount Rate for Costs:", edCostRate);
  edIRRVoidExtension = number("edIRRVoidExtension", " Months");
  line("Voids for further: (IRR Only)", edIRRVoidExtension);
  cbIncludeLoanInDCF = check("cbIncludeLoanInDCF", "Include Loans In DCF");
  cbDefaultBalancingPayments = check("cbDefaultBalancingPayments", "Balancing Payments (IRR Only)");
  cbDefaultAllocateGroundRentsToUnits =
      check("cbDefaultAllocateGroundRentsToUnits", "Allocate Ground Rents To Units");
  cbIRRExitDiffersDefault = check("cbIRRExitDiffersDefault", "IRR Exit Yield differs from rest of calc");
  cmbIRRExitBasisDefault = Combo(APage, "cmbIRRExitBasisDefault", PeriodTexts());
  FIRRExitLabels[2] = line("IRR Exit Yield Cashflow Basis", cmbIRRExitBasisDefault);
  cmbIRRExitAdvanceDefault = Combo(APage, "cmbIRRExitAdvanceDefault", {"Advance", "Arrears"});
  FIRRExitLabels[3] = line("IRR Exit Yield in Arrears or Advance", cmbIRRExitAdvanceDefault);
  cmbDefaultInitialYieldBasis =
      Combo(APage, "cmbDefaultInitialYieldBasis", {kInitialYield[0], kInitialYield[1]});
  line("Initial Yield calculated from", cmbDefaultInitialYieldBasis);
  cmbDefaultExitYieldBasis =
      Combo(APage, "cmbDefaultExitYieldBasis", {kExitYield[0], kExitYield[1], kExitYield[2]});
  line("Rev/Exit Yield calculated from", cmbDefaultExitYieldBasis);
  rgIRREqYield = Radios(APage, grid, row++, "IRR Purchase Equivalent Yield Basis", {"Traditional", "DCF"});
  // Has to come before row is reset, because it needs the first free row of the left column.
  left->setRowStretch(row, 1);

  grid = right;
  row = 0;
  edRRFreq = number("edRRFreq", " Years");
  line("Rent Reviews:", edRRFreq);
  edLeaseLength = number("edLeaseLength", " Years");
  line("Lease Length:", edLeaseLength);
  edVoidPeriods = number("edVoidPeriods", " Months");
  line("Void Periods:", edVoidPeriods);
  edGrowth = MakeEdit(APage, "edGrowth", dtPercentage, 4);
  line("Initial Growth:", edGrowth);
  edRentFreeReLet = number("edRentFreeReLet", " Months");
  line("Rent Free on Relet:", edRentFreeReLet);
  cbBreakClauses = check("cbBreakClauses", "Operate Break Clauses");
  cbReletUnits = check("cbReletUnits", "Relet units on expiry");
  cbNewLeasesSameAsOld = check("cbNewLeasesSameAsOld", "New leases same as old");
  edNewLeaseLength = number("edNewLeaseLength", " yrs");
  // This label and the one for reviews are kept because they are greyed together with their edits
  // when new lease terms do not apply.
  lblNewLength = line("Length", edNewLeaseLength);
  edReviewPeriod = number("edReviewPeriod", " yearly");
  lblNewReviews = line("Reviews", edReviewPeriod);
  rgCalcType = Radios(APage, grid, row++, "Default Calculation", {"DCF", "Traditional", "IRR"});
  cbUseDualRates = check("cbUseDualRates", "Use Split Yields");
  edHardcoreRate = MakeEdit(APage, "edHardcoreRate", dtPercentage, 4);
  // Kept because ApplyEnablingRules changes the caption's text as well as the look of the rates
  // below it.
  lblHardcore = line("Hardcore Rate:", edHardcoreRate);
  edTopSliceRate = MakeEdit(APage, "edTopSliceRate", dtPercentage, 4);
  lblTopslice = line("Topslice Rate:", edTopSliceRate);
  auto* dcf = new QLabel("DCF", APage);
  grid->addWidget(dcf, row++, 0);
  edDiscountRate = MakeEdit(APage, "edDiscountRate", dtPercentage, 4);
  line("Discount Rate:", edDiscountRate);
  edExitCapRate = MakeEdit(APage, "edExitCapRate", dtPercentage, 4);
  line("Exit Cap Rate:", edExitCapRate);
  right->setRowStretch(row, 1);
}

// Reads a fresh settings object that is freed on return, so the dialog keeps no link to it. Each
// value shown here has its counterpart in bbOkClick, and a new setting needs both. Percentages go
// through SetUserPercentageDisplay and come back through UserPercentageDisplay; the other numbers
// use SetValue and are cut to whole numbers on saving.
void TGeneralSettings::ReadDefaults() {
  const std::unique_ptr<TORUDefaultSettings> d = TORUDefaultSettings::CreateDefaultSettingsObject();
  edPurchaseCosts->SetUserPercentageDisplay(d->PurchaseCosts());
  edSaleCosts->SetUserPercentageDisplay(d->SaleCosts());
  edHoldPeriod->SetValue(d->HoldPeriod());
  // The stored period serves directly as the index, with no table between, and bbOkClick casts it
  // back the same way.
  cmbCashflowBasis->setCurrentIndex(d->CashflowBasis());
  edIRRGuess->SetUserPercentageDisplay(d->IRRGuess());
  edCostRate->SetUserPercentageDisplay(d->CostRate());
  edIRRVoidExtension->SetValue(d->IRRVoidExtension());
  cbIncludeLoanInDCF->setChecked(d->IncludeLoansInDCF());
  cbDefaultBalancingPayments->setChecked(d->BalancingPayments());
  cbDefaultAllocateGroundRentsToUnits->setChecked(d->AllocateGroundRentToUnits());
  cbIRRExitDiffersDefault->setChecked(d->IRRExitBasisDiffersFromCashflow());
  cmbIRRExitBasisDefault->setCurrentIndex(d->IRRExitBasis());
  // Any value other than valInAdvance shows as "Arrears".
  cmbIRRExitAdvanceDefault->setCurrentIndex(d->IRRExitAdvanceArrears() == valInAdvance ? 0 : 1);
  edRRFreq->SetValue(d->RentReviews());
  edLeaseLength->SetValue(d->LeaseLength());
  edVoidPeriods->SetValue(d->LettingVoids());
  edGrowth->SetUserPercentageDisplay(d->InitialGrowth());
  edRentFreeReLet->SetValue(d->RentFreePeriodOnReLet());
  cbBreakClauses->setChecked(d->OperateBreakClauses());
  cbReletUnits->setChecked(d->RenewLeasesOnExpiry());
  cbNewLeasesSameAsOld->setChecked(d->NewLeaseSameAsOld());
  edNewLeaseLength->SetValue(d->NewLeaseLength());
  edReviewPeriod->SetValue(d->NewReviewPeriods());
  cmbDefaultInitialYieldBasis->setCurrentIndex(IndexOf(kInitialYieldMethods, d->InitYieldMethod()));
  cmbDefaultExitYieldBasis->setCurrentIndex(IndexOf(kExitYieldMethods, d->ExitYieldMethod()));
  // IndexOf gives 0 to 2 here, and those are the ids Radios handed out, so button() finds a
  // button.
  rgCalcType->button(IndexOf(kCalcTypes, d->CalcType()))->setChecked(true);
  edHardcoreRate->SetUserPercentageDisplay(d->HardcoreRate());
  edTopSliceRate->SetUserPercentageDisplay(d->TopsliceRate());
  cbUseDualRates->setChecked(d->UseDualRates());
  edDiscountRate->SetUserPercentageDisplay(d->DiscountRate());
  edExitCapRate->SetUserPercentageDisplay(d->ExitCapRate());
  rgIRREqYield->button(d->IRRPurchaseCalcMethod() == IRRPurchTrad ? 0 : 1)->setChecked(true);
  (d->SavingMethod() == smToFile ? rbSaveToFile : rbSaveToDB)->setChecked(true);
}

// Fills the first tab from the open portfolio, and the database tick from the data module.
void TGeneralSettings::ReadGlobals() {
  // Read ahead of the null test below because it comes from the data module and is wanted even
  // when no portfolio is open.
  if (TKestroDM* dm = KestroDM()) cbDBEnabled->setChecked(dm->DBEnabled());
  const TORUGlobalValuationSettings* g = Globals();
  // Without a portfolio the tab keeps what it was built with: boxes unticked, combos on their
  // first entry and no purchase method chosen.
  if (!g) return;
  cmbInitialYieldBasis->setCurrentIndex(IndexOf(kInitialYieldMethods, g->InitYieldMethod()));
  cmbExitYieldBasis->setCurrentIndex(IndexOf(kExitYieldMethods, g->ExitYieldMethod()));
  cbIncludeLoansInDCFNow->setChecked(g->IncludeLoansInDCF());
  cbBalancingPayments->setChecked(g->BalancingPayments());
  edIRRGuessNow->SetUserPercentageDisplay(g->IRRGuess());
  cbAllocateGroundRentsToUnits->setChecked(g->AllocateGroundRentToUnits());
  cbIRRExit->setChecked(g->IRRExitYieldBasisDifferentFromValuation());
  cmbIRRExitBasis->setCurrentIndex(g->IRRExitYieldBasisPeriod());
  cmbIRRExitInAdvance->setCurrentIndex(g->IRRExitYieldAdvanceOrArrears() == valInAdvance ? 0 : 1);
  rgIRRPurchaseMethod->button(g->IRRPurchaseCalcMethod() == IRRPurchTrad ? 0 : 1)->setChecked(true);
}

// Sets the greyed state of all dependent controls from the current ticks alone, so it can run at
// any time and any number of times. Greying does not clear anything: a disabled control keeps its
// value, and bbOkClick still saves it.
void TGeneralSettings::ApplyEnablingRules() {
  const bool split = cbUseDualRates->isChecked();
  lblTopslice->setEnabled(split);
  edTopSliceRate->setEnabled(split);
  // The first rate stays editable in both cases. Without split yields it is the only one in use,
  // so just its caption changes.
  lblHardcore->setText(split ? "Hardcore Rate:" : "Capitalise at:");
  const bool relet = cbReletUnits->isChecked();
  cbNewLeasesSameAsOld->setEnabled(relet);
  // New terms need both conditions. With relet ticked and "same as old" unticked, length and
  // reviews can be edited; unticking relet greys them again, whatever the greyed "same as old" box
  // holds.
  const bool newTerms = relet && !cbNewLeasesSameAsOld->isChecked();
  for (QWidget* w :
       std::initializer_list<QWidget*>{lblNewLength, lblNewReviews, edNewLeaseLength, edReviewPeriod})
    w->setEnabled(newTerms);
  const bool exitNow = cbIRRExit->isChecked();
  for (QWidget* w : std::initializer_list<QWidget*>{FIRRExitLabels[0], FIRRExitLabels[1], cmbIRRExitBasis,
                                                    cmbIRRExitInAdvance})
    w->setEnabled(exitNow);
  const bool exitDefault = cbIRRExitDiffersDefault->isChecked();
  for (QWidget* w : std::initializer_list<QWidget*>{FIRRExitLabels[2], FIRRExitLabels[3],
                                                    cmbIRRExitBasisDefault, cmbIRRExitAdvanceDefault})
    w->setEnabled(exitDefault);
}

// Writes the second tab to the defaults and then the first tab to the open portfolio. It does not
// close the dialog; the OK handler does that afterwards. If saving the defaults throws, the
// portfolio's settings have not been touched yet.
void TGeneralSettings::bbOkClick() {
  const std::unique_ptr<TORUDefaultSettings> d = TORUDefaultSettings::CreateDefaultSettingsObject();
  d->SetPurchaseCosts(edPurchaseCosts->UserPercentageDisplay());
  d->SetSaleCosts(edSaleCosts->UserPercentageDisplay());
  // Whole drops the fraction instead of rounding, so 60.9 months are stored as 60.
  d->SetHoldPeriod(Whole(edHoldPeriod));
  // A combo with nothing selected has index -1; max turns that into 0, the first period, before
  // the cast.
  d->SetCashflowBasis(static_cast<TValuationPeriod>(std::max(0, cmbCashflowBasis->currentIndex())));
  d->SetIRRGuess(edIRRGuess->UserPercentageDisplay());
  d->SetCostRate(edCostRate->UserPercentageDisplay());
  d->SetIRRVoidExtension(Whole(edIRRVoidExtension));
  d->SetIncludeLoansInDCF(cbIncludeLoanInDCF->isChecked());
  d->SetBalancingPayments(cbDefaultBalancingPayments->isChecked());
  d->SetAllocateGroundRentToUnits(cbDefaultAllocateGroundRentsToUnits->isChecked());
  d->SetIRRExitBasisDiffersFromCashflow(cbIRRExitDiffersDefault->isChecked());
  // Unlike the cashflow basis above, this one goes by the text shown, so the names in the list
  // have to be ones StrToValuationPeriod understands.
  d->SetIRRExitBasis(StrToValuationPeriod(ToStd(cmbIRRExitBasisDefault->currentText())));
  d->SetIRRExitAdvanceArrears(cmbIRRExitAdvanceDefault->currentIndex() == 0 ? valInAdvance : valInArrears);
  d->SetRentReviews(Whole(edRRFreq));
  d->SetLeaseLength(Whole(edLeaseLength));
  d->SetLettingVoids(Whole(edVoidPeriods));
  d->SetInitialGrowth(edGrowth->UserPercentageDisplay());
  d->SetRentFreePeriodOnReLet(Whole(edRentFreeReLet));
  d->SetOperateBreakClauses(cbBreakClauses->isChecked());
  d->SetRenewLeasesOnExpiry(cbReletUnits->isChecked());
  d->SetNewLeaseSameAsOld(cbNewLeasesSameAsOld->isChecked());
  d->SetNewLeaseLength(Whole(edNewLeaseLength));
  d->SetNewReviewPeriods(Whole(edReviewPeriod));
  // The max keeps an index of -1 from reading in front of the array.
  d->SetInitYieldMethod(kInitialYieldMethods[std::max(0, cmbDefaultInitialYieldBasis->currentIndex())]);
  d->SetExitYieldMethod(kExitYieldMethods[std::max(0, cmbDefaultExitYieldBasis->currentIndex())]);
  // checkedId() is -1 when no button is chosen, and that is stored as the first type, vtDCF.
  d->SetCalcType(kCalcTypes[std::max(0, rgCalcType->checkedId())]);
  d->SetHardcoreRate(edHardcoreRate->UserPercentageDisplay());
  d->SetTopsliceRate(edTopSliceRate->UserPercentageDisplay());
  d->SetUseDualRates(cbUseDualRates->isChecked());
  d->SetDiscountRate(edDiscountRate->UserPercentageDisplay());
  d->SetExitCapRate(edExitCapRate->UserPercentageDisplay());
  // Only id 1 means DCF; both id 0 and "none chosen" are stored as the traditional method.
  d->SetIRRPurchaseCalcMethod(rgIRREqYield->checkedId() == 1 ? IRRPurchDCF : IRRPurchTrad);
  d->SetSavingMethod(rbSaveToFile->isChecked() ? smToFile : smToDB);
  // Comes after the last setter, so that the saved set holds all the values above.
  d->SaveDefaultSettings();

  // Looked up again instead of being kept from the constructor, so the values go to the portfolio
  // that is open now.
  TORUGlobalValuationSettings* g = Globals();
  if (!g) return;
  g->SetInitYieldMethod(kInitialYieldMethods[std::max(0, cmbInitialYieldBasis->currentIndex())]);
  g->SetExitYieldMethod(kExitYieldMethods[std::max(0, cmbExitYieldBasis->currentIndex())]);
  g->SetIncludeLoansInDCF(cbIncludeLoansInDCFNow->isChecked());
  g->SetBalancingPayments(cbBalancingPayments->isChecked());
  g->SetIRRGuess(edIRRGuessNow->UserPercentageDisplay());
  g->SetAllocateGroundRentToUnits(cbAllocateGroundRentsToUnits->isChecked());
  g->SetIRRExitYieldBasisDifferentFromValuation(cbIRRExit->isChecked());
  g->SetIRRExitYieldBasisPeriod(StrToValuationPeriod(ToStd(cmbIRRExitBasis->currentText())));
  g->SetIRRExitYieldAdvanceOrArrears(cmbIRRExitInAdvance->currentIndex() == 0 ? valInAdvance : valInArrears);
  // When no portfolio was open at reading time, neither button is chosen; the id is then -1 and
  // gives the traditional method.
  g->SetIRRPurchaseCalcMethod(rgIRRPurchaseMethod->checkedId() == 1 ? IRRPurchDCF : IRRPurchTrad);
}
