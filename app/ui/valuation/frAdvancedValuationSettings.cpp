/*
 * Shows one valuation group's settings in a frame and writes the user's edits back to it.
 * ShowSettingsSet copies the group into the controls and ApplyToSettingsSet copies them back, with
 * FShowing keeping the second from running inside the first. FormulaRule and ReletRule set which
 * fields can be used from the state of the check boxes, so they run after the boxes have been set.
 * Storing an edit tells nobody else; the Apply and OK buttons and FixERVAtNewLevel send the change
 * message.
 */
#include "app/ui/valuation/frAdvancedValuationSettings.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "app/dmKestro.h"
#include "app/ui/valuation/ValuationUi.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "model/settings/ORURevenueAdjustments.h"
#include "model/settings/ORUTenancyValuationSettings.h"
#include "platform/SysUtils.h"
#include "platform/UserInteraction.h"

using namespace valuation_ui;

namespace {

// The pound sign is written as its two UTF-8 bytes. The literal is split before "100" because a
// hex escape takes in all the hex digits that follow it, and the digits of the amount would become
// part of the character.
constexpr char kFormulaHelp[] =
    "Formulas can be expressed as any combination of formulas and fixed amounts, \n"
    "using the variables \"Rent\" (or \"R\"), \"ERV\" (\"E\"), \"Area\" (\"A\").\n"
    "For example:\n"
    "Rent * 0.05 will insert 5% of the new annual rent\n"
    "Area * 100 will insert \xC2\xA3"
    "100 for each sq unit of area\n"
    "5000 + (E * 0.1) will insert 5000 plus 10% of ERV";

void StyleFormula(QLineEdit* AEdit, bool AUsed) {
  AEdit->setEnabled(AUsed);
  AEdit->setReadOnly(!AUsed);
}

}  // namespace

TAdvancedValuationSettingsFrame::TAdvancedValuationSettingsFrame(QWidget* AOwner) : QFrame(AOwner) {
  setObjectName("AdvancedValSettingsFrame");
  auto* outer = new QVBoxLayout(this);
  lbValGroupName = NewLabel(this, "Current Valuation Group: ", "lbValGroupName");
  outer->addWidget(lbValGroupName);

  auto* costs = new QGroupBox("Triggered Costs", this);
  auto* costsGrid = new QGridLayout(costs);
  // Builds one row of the costs grid. The check box and edit come in as references to the member
  // pointers, so the call fills in the members as well as the layout.
  const auto costRow = [&](int ARow, const char* ACaption, const char* ABox, const char* AEdit,
                           QCheckBox*& ACheck, QLineEdit*& AFormula) {
    ACheck = new QCheckBox(ACaption, costs);
    ACheck->setObjectName(ABox);
    AFormula = new QLineEdit(costs);
    AFormula->setObjectName(AEdit);
    AFormula->setMinimumWidth(200);
    costsGrid->addWidget(ACheck, ARow, 0);
    costsGrid->addWidget(AFormula, ARow, 1);
    // The clicked signal comes from the user and not from setChecked, so filling the frame from a
    // group does not start a write. The formula is enabled or disabled before the row is stored.
    connect(ACheck, &QCheckBox::clicked, this, [this] {
      FormulaRule();
      ApplyToSettingsSet();
    });
    connect(AFormula, &QLineEdit::editingFinished, this, [this] { ApplyToSettingsSet(); });
  };
  costRow(0, "Rent Review Costs", "cbRRCosts", "edRRFormula", cbRRCosts, edRRFormula);
  costRow(1, "New Letting Costs", "cbNewLettingCosts", "edNewLettingFormula", cbNewLettingCosts,
          edNewLettingFormula);
  costRow(2, "Lease Expiry Costs", "cbLeaseExpiryCosts", "edLeaseExpiryFormula", cbLeaseExpiryCosts,
          edLeaseExpiryFormula);
  costRow(3, "Fixed Uplift Costs", "cbFixedUpliftCosts", "edFixedUpliftFormula", cbFixedUpliftCosts,
          edFixedUpliftFormula);
  costRow(4, "Break Clause Costs", "cbBreakClauseCosts", "edBreakClauseFormula", cbBreakClauseCosts,
          edBreakClauseFormula);
  cbBreakClauseCosts->setEnabled(false);
  costsGrid->addWidget(NewLabel(costs, kFormulaHelp), 5, 0, 1, 2);
  outer->addWidget(costs);

  auto* other = new QGroupBox("Other Settings", this);
  auto* otherGrid = new QGridLayout(other);
  otherGrid->addWidget(NewLabel(other, "ERV Adjustment"), 0, 0);
  edERVPercentage = NewEdit(other, "edERVPercentage", dtPercentage, 0);
  // 100% leaves the ERVs as they are, and is what the field shows until a group is set.
  edERVPercentage->setText("100%");
  edERVPercentage->setToolTip("Move your ERV values up and down by a fixed percentage");
  otherGrid->addWidget(edERVPercentage, 0, 1);
  btnFixERVatNewLevel = new QPushButton("Fix at new level", other);
  btnFixERVatNewLevel->setToolTip("Permanently moves the ERVs to this new level");
  otherGrid->addWidget(btnFixERVatNewLevel, 0, 2);
  otherGrid->addWidget(NewLabel(other, "When reletting after expiry or break:"), 1, 0, 1, 3);
  cbNewLeasesSameAsOld = new QCheckBox("New lease and reviews same as old", other);
  cbNewLeasesSameAsOld->setChecked(true);
  otherGrid->addWidget(cbNewLeasesSameAsOld, 2, 0, 1, 3);
  lbNewLeaseLength = NewLabel(other, "Length");
  edNewLeaseLength = NewEdit(other, "edNewLeaseLength", dtNumberSuffix, 0, " yrs");
  lbReviewPeriod = NewLabel(other, "Reviews");
  edReviewPeriod = NewEdit(other, "edReviewPeriod", dtNumberSuffix, 0, " yrly");
  otherGrid->addWidget(lbNewLeaseLength, 3, 0);
  otherGrid->addWidget(edNewLeaseLength, 3, 1);
  otherGrid->addWidget(lbReviewPeriod, 4, 0);
  otherGrid->addWidget(edReviewPeriod, 4, 1);
  otherGrid->addWidget(NewLabel(other, "Rent free period on reletting"), 5, 0);
  edRentFreePeriodRelet = NewEdit(other, "edRentFreePeriodRelet", dtNumberSuffix, 0, " Months");
  otherGrid->addWidget(edRentFreePeriodRelet, 5, 1);
  outer->addWidget(other);

  auto* buttons = new QHBoxLayout;
  bbOK = new QPushButton("&OK", this);
  bbApply = new QPushButton("&Apply", this);
  buttons->addStretch();
  buttons->addWidget(bbOK);
  buttons->addWidget(bbApply);
  outer->addLayout(buttons);

  // Qt sends editingFinished on Enter or when the field loses focus, so a half-typed number is not
  // stored at each key.
  for (TORUrzEdit* e : {edERVPercentage, edNewLeaseLength, edReviewPeriod, edRentFreePeriodRelet})
    connect(e, &QLineEdit::editingFinished, this, [this] { ApplyToSettingsSet(); });
  connect(cbNewLeasesSameAsOld, &QCheckBox::clicked, this, [this] {
    ReletRule();
    ApplyToSettingsSet();
  });
  connect(btnFixERVatNewLevel, &QPushButton::clicked, this, [this] { FixERVAtNewLevel(); });
  // The fields are stored before the message goes out, so listeners that read the group find the
  // new values. Without a data module the values are still stored and no message is sent.
  const auto announce = [this] {
    ApplyToSettingsSet();
    if (TKestroDM* dm = KestroDM()) dm->NotifyValSettingsChanged.SendAfterChangeMessage();
  };
  connect(bbApply, &QPushButton::clicked, this, announce);
  connect(bbOK, &QPushButton::clicked, this, [this, announce] {
    // OkClicked comes last, when the group is already up to date and the change message has been
    // sent.
    announce();
    emit OkClicked();
  });
}

// The previous group is not written to here. With null the controls keep what they last showed,
// and ApplyToSettingsSet does nothing until another group is set.
void TAdvancedValuationSettingsFrame::SetTenancyValuationSettings(TORUTenancyValuationSettings* ASettings) {
  FSettings = ASettings;
  ShowSettingsSet();
}

void TAdvancedValuationSettingsFrame::ShowSettingsSet() {
  if (!FSettings) return;
  // Disabling a field that has the focus can make it send editingFinished. Without this flag that
  // would write a partly filled frame back into the group.
  FShowing = true;
  lbValGroupName->setText(ToQ("Current Valuation Group: " + FSettings->Description()));
  // A group without this adjustment shows an unticked box and an empty formula.
  const auto show = [](const TORUBaseAdjustment* AAdjustment, QCheckBox* ACheck, QLineEdit* AFormula) {
    ACheck->setChecked(AAdjustment && AAdjustment->Enabled());
    AFormula->setText(AAdjustment ? ToQ(AAdjustment->Formula()) : QString());
  };
  show(FSettings->RentReviewAdjustment(), cbRRCosts, edRRFormula);
  show(FSettings->NewLettingAdjustment(), cbNewLettingCosts, edNewLettingFormula);
  show(FSettings->LeaseEndAdjustment(), cbLeaseExpiryCosts, edLeaseExpiryFormula);
  show(FSettings->FixedUpliftAdjustment(), cbFixedUpliftCosts, edFixedUpliftFormula);
  // The group holds a fraction and the field a percentage, so 1.05 is shown as "105%".
  // ApplyToSettingsSet divides by 100 on the way back.
  edERVPercentage->setText(
      ToQ(FloatToStrF(FSettings->ERVPercentage() * 100, TFloatFormat::ffFixed, 15, 0) + "%"));
  cbNewLeasesSameAsOld->setChecked(FSettings->NewLeaseLengthSameAsOld());
  edNewLeaseLength->setText(ToQ(FloatToStrF(FSettings->NewLeaseLength(), TFloatFormat::ffFixed, 15, 0)));
  edNewLeaseLength->FormatData();
  edReviewPeriod->SetValue(FSettings->NewReviewPeriods());
  // Needs the check box set above, as it reads the box and not the group.
  ReletRule();
  edRentFreePeriodRelet->SetValue(FSettings->RentFreePeriodOnReLet());
  FormulaRule();
  FShowing = false;
}

// Copies the whole frame and not just the control that changed, so the controls must already show
// this group. It does nothing without a group or while ShowSettingsSet is running.
void TAdvancedValuationSettingsFrame::ApplyToSettingsSet() {
  if (!FSettings || FShowing) return;
  const auto store = [](TORUBaseAdjustment* AAdjustment, QCheckBox* ACheck, QLineEdit* AFormula) {
    // Nothing is created for a missing adjustment; its row is passed over.
    if (!AAdjustment) return;
    AAdjustment->SetEnabled(ACheck->isChecked());
    AAdjustment->SetFormula(ToStd(AFormula->text()));
  };
  store(FSettings->RentReviewAdjustment(), cbRRCosts, edRRFormula);
  store(FSettings->NewLettingAdjustment(), cbNewLettingCosts, edNewLettingFormula);
  store(FSettings->LeaseEndAdjustment(), cbLeaseExpiryCosts, edLeaseExpiryFormula);
  store(FSettings->FixedUpliftAdjustment(), cbFixedUpliftCosts, edFixedUpliftFormula);
  FSettings->SetERVPercentage(edERVPercentage->Value() / 100);
  FSettings->SetNewLeaseLengthSameAsOld(cbNewLeasesSameAsOld->isChecked());
  // Lease length and review period are rounded to the nearest whole number, and in the default
  // rounding mode a half goes to the even one: 2.5 gives 2 and 3.5 gives 4.
  FSettings->SetNewLeaseLength(static_cast<int>(std::nearbyint(edNewLeaseLength->Value())));
  FSettings->SetNewReviewPeriods(static_cast<int>(std::nearbyint(edReviewPeriod->Value())));
  // The rent-free period is cut and not rounded, so 2.9 months is stored as 2.
  FSettings->SetRentFreePeriodOnReLet(static_cast<int>(std::trunc(edRentFreePeriodRelet->Value())));
}

// Unticking a box locks its formula but keeps the text, which is still stored and is there again
// when the box is ticked.
void TAdvancedValuationSettingsFrame::FormulaRule() {
  StyleFormula(edRRFormula, cbRRCosts->isChecked());
  StyleFormula(edNewLettingFormula, cbNewLettingCosts->isChecked());
  StyleFormula(edLeaseExpiryFormula, cbLeaseExpiryCosts->isChecked());
  StyleFormula(edFixedUpliftFormula, cbFixedUpliftCosts->isChecked());
  StyleFormula(edBreakClauseFormula, cbBreakClauseCosts->isChecked());
}

// When the new lease follows the old one, length and review period are marked as not used. Their
// values stay in the fields and are still stored with the group.
void TAdvancedValuationSettingsFrame::ReletRule() {
  const bool same = cbNewLeasesSameAsOld->isChecked();
  lbNewLeaseLength->setEnabled(!same);
  lbReviewPeriod->setEnabled(!same);
  edNewLeaseLength->SetORUStyle(same ? bsNotUsed : bsInput);
  edReviewPeriod->SetORUStyle(same ? bsNotUsed : bsInput);
}

// Turns the temporary ERV percentage into a lasting change of the ERVs, once the user agrees.
// Without a group, data module or portfolio manager it returns before asking.
void TAdvancedValuationSettingsFrame::FixERVAtNewLevel() {
  TKestroDM* dm = KestroDM();
  if (!FSettings || !dm || !dm->PortfolioManager()) return;
  if (UserInteraction().MessageDlg("This will permanently change all ERVs to the new level of " +
                                       ToStd(edERVPercentage->text()) +
                                       " of their current values. OK to proceed?",
                                   TMsgDlgType::mtConfirmation, mbOKCancel) != TModalResult::mrOk)
    return;
  dm->PortfolioManager()->FixWeightedERVOfTenanciesThatFollowTenValSets(FSettings,
                                                                        edERVPercentage->Value() / 100);
  // The ERVs now carry the change, so the percentage returns to 100%; left at 110% it would count
  // twice, as 1.1 x 1.1 = 1.21. The group is set directly because setText does not send
  // editingFinished.
  edERVPercentage->setText("100%");
  FSettings->SetERVPercentage(1);
  // Sent after both the ERVs and the percentage have changed, so that no listener sees one without
  // the other.
  dm->NotifyValSettingsChanged.SendAfterChangeMessage();
  dm->NotifyRedrawTreeViewReSelectCurrentObj.SendAfterChangeMessage();
}
