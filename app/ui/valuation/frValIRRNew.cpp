/*
 * Solves one of three figures, purchase price, sale price or IRR, from the other two. The radio
 * buttons choose the unknown, and a pressed button on each of the buy and sell sides says whether
 * a price, initial yield or equivalent yield is the input. LoadIRRInputs copies a holding's saved
 * choices and figures to the controls and StoreIRRInputs copies them back; btnDoCalcIRRClick puts
 * the inputs into the holding, runs it and shows the results. FSettingIRRSettings is set while
 * code changes the buttons, so that a half-changed page is not stored in the holding.
 */
#include "app/ui/valuation/frValIRRNew.h"

#include <QActionGroup>
#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "app/dmKestro.h"
#include "app/ui/analysis/fmIRROptimisation.h"
#include "app/ui/analysis/frRunningYield.h"
#include "app/ui/controls/ORUcxPopUpEdit.h"
#include "app/ui/valuation/RunWithProgress.h"
#include "app/ui/valuation/fmEnterCapitalValue.h"
#include "app/ui/valuation/YieldHints.h"
#include "model/holdings/ORUDataObject.h"
#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUPortfolio.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "model/results/ORUCFDataRecord.h"
#include "model/scenarios/ORUIRRScenario.h"
#include "model/settings/ORUGlobalValuationSettings.h"
#include "platform/SysUtils.h"
#include "platform/UserInteraction.h"

using namespace valuation_ui;

namespace {

const QColor kSkyBlue(0xA6, 0xCA, 0xF0);

// The menu entry at index i runs ApplyPreset(i + 1), so the order here has to match the cases
// there.
const char* const kPresets[] = {
    "Calculate an IRR from a Purchase Price and an Exit Yield",
    "Calculate an IRR from a Purchase Price and a Sale Price",
    "Calculate a Sale Price from a Purchase Price and an IRR",
    "Calculate a Sale Price from an Initial Yield and an IRR",
    "Calculate a Purchase Price from a Sale Price and an IRR",
    "Calculate a Purchase Price from an Exit Yield and an IRR",
};

// Membership of an exclusive group makes the buttons of one side release each other, so one at
// most is pressed.
QToolButton* NewSpeedButton(QWidget* AParent, const char* AName, const char* ACaption, const char* AHint,
                            QButtonGroup* AGroup) {
  auto* button = new QToolButton(AParent);
  button->setObjectName(AName);
  button->setText(ACaption);
  button->setToolTip(AHint);
  button->setCheckable(true);
  AGroup->addButton(button);
  return button;
}

// Two buttons are enough to tell three cases apart, because the side's third button is the pressed
// one when neither of these is.
TIRRDataEntered Pressed(QToolButton* APrice, QToolButton* AInitYield) {
  if (APrice->isChecked()) return IRRdePrice;
  return AInitYield->isChecked() ? IRRdeSimpleYield : IRRdeEqYield;
}

}  // namespace

// The controls must exist before CheckIRRGreying reads them. setChecked does not raise clicked, so
// the first styling is asked for by hand, with the flag set to keep it from storing.
TValIRRFrame::TValIRRFrame(QWidget* AOwner) : TValuationBaseFrame(AOwner) {
  setObjectName("ValIRRFrame");
  BuildControls();
  FSettingIRRSettings = true;
  rbIRR->setChecked(true);
  CheckIRRGreying();
  FSettingIRRSettings = false;
}

TValIRRFrame::~TValIRRFrame() = default;

void TValIRRFrame::BuildControls() {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(4, 2, 4, 2);
  auto* modes = new QVBoxLayout;
  modes->setSpacing(2);
  modes->addWidget(NewLabel(this, "What do you want to calculate?"));
  rbPurchase = new QRadioButton("&Purchase Price", this);
  rbPurchase->setObjectName("rbPurchase");
  rbPurchase->setToolTip("Calculate a purchase price from a target IRR and sale price");
  rbSale = new QRadioButton("&Sale Price", this);
  rbSale->setObjectName("rbSale");
  rbSale->setToolTip("Calculate sale price from purchase price and target IRR");
  rbIRR = new QRadioButton("I&RR Value", this);
  rbIRR->setObjectName("rbIRR");
  rbIRR->setToolTip("Calculate an IRR based on purchase and sale price");
  for (QRadioButton* r : {rbPurchase, rbSale, rbIRR}) {
    modes->addWidget(r);
    // clicked comes from the user, not from setChecked, so loading a holding or applying a preset
    // does not run this for each button in turn.
    connect(r, &QRadioButton::clicked, this, [this] { CheckIRRGreying(); });
  }
  btnDoCalcIRR = new QToolButton(this);
  btnDoCalcIRR->setObjectName("btnDoCalcIRR");
  btnDoCalcIRR->setText("Do Valuation");
  // A tool button does not take focus from a mouse click by default. Taking it here makes a price
  // edit lose focus first, so its editingFinished stores the typed price before the run starts.
  btnDoCalcIRR->setFocusPolicy(Qt::StrongFocus);
  connect(btnDoCalcIRR, &QToolButton::clicked, this, [] {
    if (TKestroDM* dm = KestroDM()) dm->anDoValuationExecute();
  });
  modes->addWidget(btnDoCalcIRR);
  modes->addStretch();
  layout->addLayout(modes);

  auto* purchaseGroup = new QButtonGroup(this);
  auto* saleGroup = new QButtonGroup(this);
  sbtnBuyFor = NewSpeedButton(this, "sbtnBuyFor", "\xC2\xA3",
                              "Click here to enter an explicit purchase price", purchaseGroup);
  sbtnInitYieldPurch =
      NewSpeedButton(this, "sbtnInitYieldPurch", "IY",
                     "Click here to enter a purchase price using an initial yield", purchaseGroup);
  sbtnEqYieldPurch = NewSpeedButton(
      this, "sbtnEqYieldPurch", "EY",
      "Click here to enter a purchase price calculated from an equivalent yield", purchaseGroup);
  sbtnSellAt =
      NewSpeedButton(this, "sbtnSellAt", "\xC2\xA3", "Click here to enter an explicit sale price", saleGroup);
  sbtnInitYieldSale = NewSpeedButton(
      this, "sbtnInitYieldSale", "IY",
      "Click here to enter a sale price calculated from the purchaser's initial yield", saleGroup);
  sbtnEqYieldSale = NewSpeedButton(
      this, "sbtnEqYieldSale", "EY",
      "Click here to enter a sale price calculated from the purchaser's equivalent yield", saleGroup);
  // An exclusive group starts with nothing pressed, which Pressed would read as an equivalent
  // yield; pressing one button on each side gives both a definite start.
  sbtnBuyFor->setChecked(true);
  sbtnSellAt->setChecked(true);
  for (QToolButton* b :
       {sbtnBuyFor, sbtnInitYieldPurch, sbtnEqYieldPurch, sbtnSellAt, sbtnInitYieldSale, sbtnEqYieldSale})
    connect(b, &QToolButton::clicked, this, [this] { CheckIRRGreying(); });

  edPurchasePrice = NewEdit(this, "edPurchasePrice", dtCurrency, 0);
  edSalePrice = NewEdit(this, "edSalePrice", dtCurrency, 0);
  edPurchasePrice->SetAllowNegative(false);
  edSalePrice->SetAllowNegative(false);
  edPurchInitYield = NewEdit(this, "edPurchInitYield", dtPercentage, 3);
  edSaleInitYield = NewEdit(this, "edSaleInitYield", dtPercentage, 3);
  edPurchEqYield = NewEdit(this, "edPurchEqYield", dtPercentage, 3);
  edSaleEqYield = NewEdit(this, "edSaleEqYield", dtPercentage, 3);
  // The lambda looks up the object when it is called, so the edit follows later changes of the
  // current object.
  auto* irr = NewRunningYieldEdit(this, "edIRR", dtPercentage, 3, [this] { return CurrentCFObject(); });
  edIRR = irr;
  connect(irr, &QLineEdit::returnPressed, irr, &TORUcxPopUpEdit::DroppedDown);
  edIRR->setToolTip("Click button for running yield chart");

  auto* grid = new QGridLayout;
  grid->setVerticalSpacing(2);
  grid->setHorizontalSpacing(2);
  grid->addWidget(NewLabel(this, "Price"), 0, 1, 1, 2, Qt::AlignCenter);
  grid->addWidget(NewLabel(this, "Initial Yields"), 0, 3, 1, 2, Qt::AlignCenter);
  grid->addWidget(NewLabel(this, "Eq Yields"), 0, 5, 1, 2, Qt::AlignCenter);
  grid->addWidget(NewLabel(this, "Buy"), 1, 0);
  grid->addWidget(NewLabel(this, "Sell"), 2, 0);
  const auto row = [&](int ARow, QToolButton* APrice, TORUrzEdit* APriceEdit, QToolButton* AInit,
                       TORUrzEdit* AInitEdit, QToolButton* AEq, TORUrzEdit* AEqEdit) {
    grid->addWidget(APrice, ARow, 1);
    grid->addWidget(APriceEdit, ARow, 2);
    grid->addWidget(AInit, ARow, 3);
    grid->addWidget(AInitEdit, ARow, 4);
    grid->addWidget(AEq, ARow, 5);
    grid->addWidget(AEqEdit, ARow, 6);
  };
  row(1, sbtnBuyFor, edPurchasePrice, sbtnInitYieldPurch, edPurchInitYield, sbtnEqYieldPurch, edPurchEqYield);
  row(2, sbtnSellAt, edSalePrice, sbtnInitYieldSale, edSaleInitYield, sbtnEqYieldSale, edSaleEqYield);
  lbIRR = NewLabel(this, "IRR for Property", "lbIRR");
  lbIRR->setToolTip("Show IRR Optimiser");
  grid->addWidget(lbIRR, 3, 0, 1, 2);
  grid->addWidget(edIRR, 3, 2);
  lbUngearedIRR = NewLabel(this, "0.000%", "lbUngearedIRR");
  lbUngearedIRR->hide();
  grid->addWidget(lbUngearedIRR, 3, 3, 1, 2);
  btnIRROptimiser = new QToolButton(this);
  btnIRROptimiser->setObjectName("btnIRROptimiser");
  btnIRROptimiser->setText("Optimiser");
  btnIRROptimiser->setToolTip("Show IRR Optimiser (Rolling IRRs)");
  connect(btnIRROptimiser, &QToolButton::clicked, this, [this] { ShowOptimiser(); });
  OnEvent(lbIRR, QEvent::MouseButtonRelease, [this] { ShowOptimiser(); });
  grid->addWidget(btnIRROptimiser, 3, 5, 1, 2);
  lbRunError = NewLabel(this, "", "lbRunError");
  lbRunError->setStyleSheet("color: red");
  grid->addWidget(lbRunError, 4, 0, 1, 7);
  grid->setRowStretch(5, 1);
  layout->addLayout(grid, 1);

  pmnuBuyFor = new QMenu(this);
  connect(pmnuBuyFor->addAction("Use DCF Value"), &QAction::triggered, this, [this] { UseDCFValue(); });
  connect(pmnuBuyFor->addAction("Use Traditional Value"), &QAction::triggered, this,
          [this] { UseTraditionalValue(); });
  pmnuBuyFor->addSeparator();
  for (int i = 0; i < 6; ++i)
    connect(pmnuBuyFor->addAction(kPresets[i]), &QAction::triggered, this, [this, i] { ApplyPreset(i + 1); });
  pmnuBuyFor->addSeparator();
  connect(pmnuBuyFor->addAction("Show Optimiser Form (under development)"), &QAction::triggered, this,
          [this] { ShowOptimiser(); });
  pmnuBuyFor->addSeparator();
  QMenu* basis = pmnuBuyFor->addMenu("IRR Exit Yield Basis");
  // An action group is exclusive by default, so ticking one basis unticks the others.
  auto* basisGroup = new QActionGroup(this);
  mnuSameAsValuationBasis = basis->addAction("Same as Valuation Basis");
  basis->addSeparator();
  mnu12MonthlyInArrears = basis->addAction("12 Monthly in Arrears");
  mnu3MonthlyInAdvance = basis->addAction("3 Monthly In Advance");
  mnuMonthlyInAdvance = basis->addAction("Monthly In Advance");
  for (QAction* a :
       {mnuSameAsValuationBasis, mnu12MonthlyInArrears, mnu3MonthlyInAdvance, mnuMonthlyInAdvance}) {
    a->setCheckable(true);
    basisGroup->addAction(a);
  }
  mnuSameAsValuationBasis->setChecked(true);
  // With false as the first argument, SetExitYieldBasis stops before it uses the timing and
  // period, so the values given here have no effect.
  connect(mnuSameAsValuationBasis, &QAction::triggered, this,
          [this] { SetExitYieldBasis(false, valInArrears, vpTWELVEMONTHLY); });
  connect(mnu12MonthlyInArrears, &QAction::triggered, this,
          [this] { SetExitYieldBasis(true, valInArrears, vpTWELVEMONTHLY); });
  connect(mnu3MonthlyInAdvance, &QAction::triggered, this,
          [this] { SetExitYieldBasis(true, valInAdvance, vpTHREEMONTHLY); });
  connect(mnuMonthlyInAdvance, &QAction::triggered, this,
          [this] { SetExitYieldBasis(true, valInAdvance, vpMONTHLY); });
  // The settings can change while the menu is closed, so the tick is refreshed each time it opens.
  connect(pmnuBuyFor, &QMenu::aboutToShow, this, [this] { ShowExitYieldBasis(); });
  // The price edit is listed as well as the frame because a line edit otherwise opens its own
  // editing menu on a right click.
  for (QWidget* w : {static_cast<QWidget*>(this), static_cast<QWidget*>(edPurchasePrice)}) {
    w->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(w, &QWidget::customContextMenuRequested, this,
            [this, w](const QPoint& AAt) { pmnuBuyFor->exec(w->mapToGlobal(AAt)); });
  }

  for (const bool purchase : {true, false}) {
    TORUrzEdit* price = purchase ? edPurchasePrice : edSalePrice;
    // A double click lets the user enter the price as a rate over the holding's total area. A
    // result of 0 leaves the price as it was. SetValue does not raise editingFinished, so
    // PriceLeft is called to store the new figure.
    OnEvent(price, QEvent::MouseButtonDblClick, [this, price, purchase] {
      TORUHoldingObject* h = IRRHoldingObject();
      if (!price->isEnabled() || price->isReadOnly() || !h) return;
      const double total =
          TEnterCapitalValueForm::GetCapitalValueFromRate(price->Value(), h->GetTotalArea(), this);
      if (total == 0) return;
      price->SetValue(total);
      PriceLeft(purchase);
    });
  }
  connect(edPurchasePrice, &QLineEdit::editingFinished, this, [this] { PriceLeft(true); });
  connect(edSalePrice, &QLineEdit::editingFinished, this, [this] { PriceLeft(false); });
  // Each keystroke updates the holding quietly; the change message waits for editingFinished, so
  // listeners are not called for every character. textEdited ignores text set by code, so showing
  // a result does not come back through here.
  connect(edIRR, &QLineEdit::textEdited, this, [this] {
    if (TORUHoldingObject* h = IRRHoldingObject()) h->IRRValue = edIRR->UserPercentageDisplay();
  });
  connect(edIRR, &QLineEdit::editingFinished, this, [this] {
    TORUHoldingObject* h = IRRHoldingObject();
    if (!h) return;
    h->IRRValue = edIRR->UserPercentageDisplay();
    if (TKestroDM* dm = KestroDM()) dm->NotifyEstateDetailsChanged.SendAfterChangeMessage();
  });
}

void TValIRRFrame::ShowOptimiser() {
  if (TKestroDM* dm = KestroDM())
    TIRROptimisationForm::ShowOptimisationForm(dm->PortfolioManager(), dm->CurrentHoldingObject(), this);
}

// The IRR belongs to a holding. A selected data object therefore stands for its parent, provided
// that is a holding; anything else, or no selection, gives null, which the callers test for.
TORUHoldingObject* TValIRRFrame::IRRHoldingObject() const {
  TORUCashFlowObject* object = CurrentCFObject();
  if (auto* holding = dynamic_cast<TORUHoldingObject*>(object)) return holding;
  if (dynamic_cast<TORUDataObject*>(object)) return dynamic_cast<TORUHoldingObject*>(object->Parent());
  return nullptr;
}

// The base call comes first because IRRHoldingObject reads the object it sets. When no holding is
// found the edits keep their earlier figures. An estate gets the plain run button and a portfolio
// the coloured one.
void TValIRRFrame::SetCurrentCFObject(TORUCashFlowObject* AValue) {
  TValuationBaseFrame::SetCurrentCFObject(AValue);
  if (TORUHoldingObject* h = IRRHoldingObject()) {
    edPurchasePrice->SetValue(h->PurchasePrice());
    edSalePrice->SetValue(h->SalePrice);
    LoadIRRInputs();
  }
  lbRunError->clear();
  if (dynamic_cast<TORUEstate*>(AValue)) {
    btnDoCalcIRR->setStyleSheet({});
    lbIRR->setText("IRR for Property");
  } else if (dynamic_cast<TORUPortfolio*>(AValue)) {
    btnDoCalcIRR->setStyleSheet(QString("background-color: %1").arg(kSkyBlue.name()));
    lbIRR->setText("IRR for Portfolio");
  }
}

// Formats the price the user has just left, stores it in the holding and then sends the change
// message, so listeners find the new price already in place.
void TValIRRFrame::PriceLeft(bool APurchase) {
  TORUrzEdit* edit = APurchase ? edPurchasePrice : edSalePrice;
  edit->FormatData();
  TORUHoldingObject* h = IRRHoldingObject();
  if (!h) return;
  if (APurchase)
    h->SetPurchasePrice(edit->Value());
  else
    h->SalePrice = edit->Value();
  if (TKestroDM* dm = KestroDM()) dm->NotifyEstateDetailsChanged.SendAfterChangeMessage();
}

// Runs after each change of mode or input button. The styling is always brought up to date, but
// the controls are stored only when the user made the change, not while code is setting them.
void TValIRRFrame::CheckIRRGreying() {
  RestyleIRRInputs();
  if (!FSettingIRRSettings && IRRHoldingObject()) StoreIRRInputs();
}

// An edit accepts input only if its side is not being solved and its button is pressed. With Sale
// Price to be solved and IY pressed on the buy side, edPurchInitYield and edIRR are inputs, the
// other five edits are outputs, and the three sell buttons are hidden.
void TValIRRFrame::RestyleIRRInputs() {
  edIRR->SetORUStyle(rbIRR->isChecked() ? bsOutput : bsInput);
  const auto side = [](bool ASolved, std::initializer_list<std::pair<QToolButton*, TORUrzEdit*>> APairs) {
    for (auto [button, edit] : APairs) {
      button->setVisible(!ASolved);
      edit->SetORUStyle(!ASolved && button->isChecked() ? bsInput : bsOutput);
    }
  };
  side(rbPurchase->isChecked(), {{sbtnBuyFor, edPurchasePrice},
                                 {sbtnInitYieldPurch, edPurchInitYield},
                                 {sbtnEqYieldPurch, edPurchEqYield}});
  side(rbSale->isChecked(),
       {{sbtnSellAt, edSalePrice}, {sbtnInitYieldSale, edSaleInitYield}, {sbtnEqYieldSale, edSaleEqYield}});
}

// Writes every figure on the page, outputs included, not just the pressed inputs. The controls
// must therefore already show this holding's own figures, or another holding's would be written
// over them.
void TValIRRFrame::StoreIRRInputs() {
  TORUHoldingObject* h = IRRHoldingObject();
  if (!h) return;
  h->IRRCalcType = rbPurchase->isChecked() ? IRRctPurchase : rbSale->isChecked() ? IRRctSale : IRRctValue;
  h->IRRPurchaseData = Pressed(sbtnBuyFor, sbtnInitYieldPurch);
  h->IRRSaleData = Pressed(sbtnSellAt, sbtnInitYieldSale);
  h->SetPurchasePrice(edPurchasePrice->Value());
  h->PurchaseSimpleYield = edPurchInitYield->UserPercentageDisplay();
  h->PurchaseEqYield = edPurchEqYield->UserPercentageDisplay();
  h->SalePrice = edSalePrice->Value();
  h->SaleSimpleYield = edSaleInitYield->UserPercentageDisplay();
  h->SaleEqYield = edSaleEqYield->UserPercentageDisplay();
  h->IRRValue = edIRR->UserPercentageDisplay();
}

// The flag stays set through ShowIRRResults because that sends a change message; a CheckIRRGreying
// call made meanwhile restyles the page but does not store it.
void TValIRRFrame::LoadIRRInputs() {
  TORUHoldingObject* h = IRRHoldingObject();
  if (!h) return;
  FSettingIRRSettings = true;
  const auto press = [](TIRRDataEntered AData, QToolButton* APrice, QToolButton* AInit, QToolButton* AEq) {
    (AData == IRRdePrice ? APrice : AData == IRRdeSimpleYield ? AInit : AEq)->setChecked(true);
  };
  press(h->IRRPurchaseData, sbtnBuyFor, sbtnInitYieldPurch, sbtnEqYieldPurch);
  press(h->IRRSaleData, sbtnSellAt, sbtnInitYieldSale, sbtnEqYieldSale);
  (h->IRRCalcType == IRRctPurchase ? rbPurchase
   : h->IRRCalcType == IRRctSale   ? rbSale
                                   : rbIRR)
      ->setChecked(true);
  RestyleIRRInputs();
  ShowIRRResults(*h);
  FSettingIRRSettings = false;
}

// Used both for loading a holding and after a run. It changes the holding in one case, resetting
// an out-of-range sale yield, and ends with a change message, so callers should have the holding
// complete before calling it.
void TValIRRFrame::ShowIRRResults(TORUHoldingObject& AHolding) {
  edPurchasePrice->SetValue(AHolding.PurchasePrice());
  edPurchInitYield->SetUserPercentageDisplay(AHolding.PurchaseSimpleYield);
  edPurchEqYield->SetUserPercentageDisplay(AHolding.PurchaseEqYield);
  edSalePrice->SetValue(AHolding.SalePrice);
  // The test is negated because a comparison with not-a-number is false, so a plain "greater than
  // 1" would let it through. 0.065 and exactly 1 are kept; 1.2 becomes 0.
  if (!(AHolding.SaleSimpleYield <= 1)) AHolding.SaleSimpleYield = 0;  // above 100% or not a number
  edSaleInitYield->SetUserPercentageDisplay(AHolding.SaleSimpleYield);
  edSaleEqYield->SetUserPercentageDisplay(AHolding.SaleEqYield);
  edIRR->SetUserPercentageDisplay(AHolding.IRRValue);
  const TORUIRRScenario* scenario = AHolding.LastIRRScenario();
  const TORUHoldingObjectCFDataRecord* record = scenario ? scenario->MainHoldingCFRecord() : nullptr;
  // Without a scenario or a record the hints are set to empty text, which removes those of the
  // previous holding.
  edPurchInitYield->setToolTip(record ? HintToRichText(PurchaseYieldsHintText(*record)) : QString());
  edSaleInitYield->setToolTip(record ? HintToRichText(ExitYieldsHintText(*record)) : QString());
  if (TKestroDM* dm = KestroDM()) dm->NotifyEstateDetailsChanged.SendAfterChangeMessage();
}

// Copies only the figure whose button is pressed; the other two keep what the holding has, so the
// run is not given a typed figure the user did not select.
void TValIRRFrame::PutPurchaseInput(TORUHoldingObject& AHolding) {
  if (sbtnBuyFor->isChecked())
    AHolding.SetPurchasePrice(edPurchasePrice->Value());
  else if (sbtnInitYieldPurch->isChecked())
    AHolding.PurchaseSimpleYield = edPurchInitYield->UserPercentageDisplay();
  else
    AHolding.PurchaseEqYield = edPurchEqYield->UserPercentageDisplay();
}

void TValIRRFrame::PutSaleInput(TORUHoldingObject& AHolding) {
  if (sbtnSellAt->isChecked())
    AHolding.SalePrice = edSalePrice->Value();
  else if (sbtnInitYieldSale->isChecked())
    AHolding.SaleSimpleYield = edSaleInitYield->UserPercentageDisplay();
  else
    AHolding.SaleEqYield = edSaleEqYield->UserPercentageDisplay();
}

// Checks the two known parts and skips the one to be solved. A side passes if any of its three
// figures is not zero, whichever button is pressed. The first gap found is reported and ends the
// check.
bool TValIRRFrame::CheckConditionsForValuation() {
  if (!rbPurchase->isChecked() && edPurchasePrice->Value() == 0 && edPurchInitYield->Value() == 0 &&
      edPurchEqYield->Value() == 0) {
    UserInteraction().ShowMessage("You must first enter some Purchase Information");
    return false;
  }
  if (!rbSale->isChecked() && edSalePrice->Value() == 0 && edSaleEqYield->Value() == 0 &&
      edSaleInitYield->Value() == 0) {
    UserInteraction().ShowMessage("You must first enter some Sale Information");
    return false;
  }
  if (!rbIRR->isChecked() && edIRR->Value() == 0) {
    UserInteraction().ShowMessage("You must first enter an IRR Value");
    return false;
  }
  return true;
}

// Blanks the figures of the unknown side, or the IRR, so that an old answer cannot be taken for
// the result of the failed run. The inputs stay for the user to correct. The message appears both
// on the page and as an error.
void TValIRRFrame::ClearSolvedFigure(const std::string& AMessage) {
  if (rbPurchase->isChecked())
    for (TORUrzEdit* e : {edPurchasePrice, edPurchInitYield, edPurchEqYield}) e->clear();
  else if (rbSale->isChecked())
    for (TORUrzEdit* e : {edSalePrice, edSaleInitYield, edSaleEqYield}) e->clear();
  else
    edIRR->clear();
  lbRunError->setText(ToQ(AMessage));
  UserInteraction().ShowError(AMessage);
}

// Runs in a fixed order: clear the old result, put the inputs into the holding, value it, then
// show and store the figures. The calculation is skipped when the holding fails its child check or
// lacks information.
void TValIRRFrame::btnDoCalcIRRClick() {
  TORUHoldingObject* h = IRRHoldingObject();
  TKestroDM* dm = KestroDM();
  if (!h || !dm) return;
  // The destructor does the closing work on every way out after this point, including the early
  // returns and the failed run. The two null checks above return before it exists, so nothing is
  // backed up or announced for them.
  struct TEnd {
    TKestroDM* Dm;
    TValIRRFrame* Frame;
    ~TEnd() {
      BackUpFileAfterRun(Frame);
      Dm->NotifyValSettingsChanged.SendAfterChangeMessage();
      Dm->LastPurchasePrice = Frame->edPurchasePrice->Value();
    }
  } end{dm, this};
  lbRunError->clear();
  h->ResetIRR();
  // Stays null unless the run returns a scenario; the code after the run relies on this to tell
  // whether there are figures.
  TORUIRRScenario* scenario = nullptr;
  if (!h->ValidateListOfChildren()) {
    UserInteraction().ShowMessage("You cannot value a leasehold property with no tenancies");
    return;
  }
  // The holding receives the two known parts only. Solving for the IRR needs both sides, solving
  // for the purchase needs the IRR and the sale, and solving for the sale needs the IRR and the
  // purchase.
  if (rbIRR->isChecked()) {
    PutPurchaseInput(*h);
    PutSaleInput(*h);
  } else if (rbPurchase->isChecked()) {
    h->IRRValue = edIRR->UserPercentageDisplay();
    PutSaleInput(*h);
  } else {
    h->IRRValue = edIRR->UserPercentageDisplay();
    PutPurchaseInput(*h);
  }
  if (!h->CanCalculateIRR()) {
    UserInteraction().ShowError("There is not enough information to calculate an IRR");
  } else {
    try {
      RunWithProgress(this, "Valuing " + ToQ(h->ShortName()) + "...",
                      [&] { scenario = h->CompleteIRRValues(); });
      // Reached only if the run did not throw, so a failed run does not become the last valued
      // object.
      if (TORUPortfolioManager* manager = dm->PortfolioManager()) manager->SetLastValuedObject(h);
    } catch (const std::exception&) {
      ClearSolvedFigure("An IRR cannot be calculated using these values");
      return;
    }
    // Showing must come before storing: StoreIRRInputs reads the edits, and in the other order it
    // would write the figures from before the run over the new results.
    ShowIRRResults(*h);
    StoreIRRInputs();
    // A run can end without an exception and still give no scenario. The solved figure is blanked
    // after the store, so the blanks themselves are not written to the holding.
    if (!scenario) ClearSolvedFigure("The IRR run gave no figures: the property is valued at nil.");
    // Warns only when the answer lies outside 0 to 50%: an IRR of 0.12 passes silently, 0.62 or
    // -0.03 does not.
    if (h->IRRDoubleSignChangeWarning && (h->IRRValue < 0 || h->IRRValue > 0.5)) {
      // Spaces the warning out. From 5 the counter goes to 6, is reset to 0 and the message is
      // shown; the next five such runs count 1 to 5 in silence.
      if (++FCount > 5) FCount = 0;
      if (FCount == 0)
        UserInteraction().ShowMessage(
            "The cashflow being analysed has more than one possible IRR because it has more than one sign "
            "change "
            "(from -ve to +ve to -ve). You may be able to find a different answer by changing the \"IRR "
            "guess\" "
            "figure in the Settings and Preferences page.");
    }
    ShowUnitsNotValued();
  }
  // Hidden first, so the ungeared figure of an earlier run does not remain. It is shown again only
  // when there are loans and the two rates differ; 0.07125 appears as 7.125%.
  lbUngearedIRR->hide();
  TORUHoldingObject* valued = dm->CurrentValuationObject();
  if (valued && valued->NumberOfLoans() > 0 && scenario && scenario->IRRValue != scenario->IRRValueUngeared) {
    lbUngearedIRR->setText(
        ToQ(FloatToStrF(scenario->IRRValueUngeared * 100, TFloatFormat::ffFixed, 15, 3) + "%"));
    lbUngearedIRR->show();
  }
}

// Presses the radio button and input buttons for one menu preset. A side that is to be solved
// keeps its earlier button, since its figures are outputs: preset 3 sets the buy side and leaves
// the sell side alone.
void TValIRRFrame::ApplyPreset(int ANumber) {
  FSettingIRRSettings = true;
  switch (ANumber) {
    case 1:
      rbIRR->setChecked(true);
      sbtnBuyFor->setChecked(true);
      sbtnEqYieldSale->setChecked(true);
      break;
    case 2:
      rbIRR->setChecked(true);
      sbtnBuyFor->setChecked(true);
      sbtnSellAt->setChecked(true);
      break;
    case 3:
      rbSale->setChecked(true);
      sbtnBuyFor->setChecked(true);
      break;
    case 4:
      rbSale->setChecked(true);
      sbtnEqYieldPurch->setChecked(true);
      break;
    case 5:
      rbPurchase->setChecked(true);
      sbtnSellAt->setChecked(true);
      break;
    // Takes preset 6, and any number outside 1 to 5.
    default:
      rbPurchase->setChecked(true);
      sbtnEqYieldSale->setChecked(true);
      break;
  }
  // The flag is cleared before the call, so the finished preset is styled and stored in one step.
  FSettingIRRSettings = false;
  CheckIRRGreying();
}

// Fills the edit only; the holding receives the price when a later run or store reads it. Without
// a DCF scenario or its record the price stays as it is.
void TValIRRFrame::UseDCFValue() {
  TORUCashFlowObject* object = CurrentCFObject();
  const TORUScenario* scenario = object ? object->LastDCFScenario() : nullptr;
  if (const TORUCFDataRecord* record = scenario ? scenario->MainCFDataRecord() : nullptr)
    edPurchasePrice->SetValue(record->DCFValueWithPurchaseCosts());
}

// The last traditional scenario is tested first, so the value is copied only when a run has left
// one. Like UseDCFValue, it does not write to the holding.
void TValIRRFrame::UseTraditionalValue() {
  TORUCashFlowObject* object = CurrentCFObject();
  if (object && object->LastTradScenario()) edPurchasePrice->SetValue(object->LastTradValue);
}

// Preset 1 makes the purchase price an input and the IRR the unknown before the target value is
// entered. The cast needs edIRR to be the pop-up edit made in BuildControls.
void TValIRRFrame::TargetValue() {
  ApplyPreset(1);
  TKestroDM* dm = KestroDM();
  if (!dm) return;
  edPurchasePrice->SetValue(dm->TargetPropertyValue());
  dm->anDoValuationExecute();
  static_cast<TORUcxPopUpEdit*>(edIRR)->DroppedDown();
}

// Preset 1 goes first with a DCF price and a 6% exit yield. Presets 2 to 6 enter nothing of their
// own and work from the figures then on the page, so their order matters.
void TValIRRFrame::TestFrame() {
  TKestroDM* dm = KestroDM();
  if (!dm) return;
  ApplyPreset(1);
  UseDCFValue();
  edSaleEqYield->setText("6.00%");
  dm->anDoValuationExecute();
  for (int preset = 2; preset <= 6; ++preset) {
    ApplyPreset(preset);
    dm->anDoValuationExecute();
  }
}

// Sets the tick from the global settings. setChecked does not raise triggered, so this does not
// write the settings back. The period alone decides, as each of the three is offered with one
// timing; a period not on the menu leaves the ticks unchanged.
void TValIRRFrame::ShowExitYieldBasis() {
  TKestroDM* dm = KestroDM();
  TORUPortfolioManager* manager = dm ? dm->PortfolioManager() : nullptr;
  TORUGlobalValuationSettings* global = manager ? manager->GlobalValuationSettings() : nullptr;
  if (!global) return;
  if (!global->IRRExitYieldBasisDifferentFromValuation()) {
    mnuSameAsValuationBasis->setChecked(true);
    return;
  }
  switch (global->IRRExitYieldBasisPeriod()) {
    case vpMONTHLY:
      mnuMonthlyInAdvance->setChecked(true);
      break;
    case vpTHREEMONTHLY:
      mnu3MonthlyInAdvance->setChecked(true);
      break;
    case vpTWELVEMONTHLY:
      mnu12MonthlyInArrears->setChecked(true);
      break;
    default:
      break;
  }
}

// Going back to the valuation basis clears only the "different" mark; the stored timing and period
// are left as they were. Without global settings the choice is ignored.
void TValIRRFrame::SetExitYieldBasis(bool ADifferent, TValuationAdvanceOrArrears ATiming,
                                     TValuationPeriod APeriod) {
  TKestroDM* dm = KestroDM();
  TORUPortfolioManager* manager = dm ? dm->PortfolioManager() : nullptr;
  TORUGlobalValuationSettings* global = manager ? manager->GlobalValuationSettings() : nullptr;
  if (!global) return;
  global->SetIRRExitYieldBasisDifferentFromValuation(ADifferent);
  if (!ADifferent) return;
  global->SetIRRExitYieldAdvanceOrArrears(ATiming);
  global->SetIRRExitYieldBasisPeriod(APeriod);
}
