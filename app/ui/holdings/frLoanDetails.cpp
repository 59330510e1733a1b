/*
 * Shows one loan in edit boxes and writes what the user enters back into it. SetDisplayObject
 * picks the loan and UpdateFrame fills the controls; leaving a box leads through WriteAndRefresh
 * to UpdateObject, which writes the whole form, and then back to UpdateFrame. fUpdating keeps a
 * fill from being taken for an edit. Loan amount and gearing depend on each other: AmountsExit
 * works out the gearing from the amount, ApplyGearing the amount from the gearing. Dated rate
 * changes are edited in a drop-down that takes up the loan when it opens and writes to it when it
 * closes.
 */
#include "app/ui/holdings/frLoanDetails.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/dmKestro.h"
#include "app/ui/controls/ORUcxPopUpEdit.h"
#include "app/ui/holdings/HoldingFrameHelpers.h"
#include "app/ui/holdings/frLoanRateEditor.h"
#include "app/ui/shell/PendingWindows.h"
#include "common/ui/ORUQtText.h"
#include "common/ui/TORUdit.h"
#include "common/ui/TORUrzEdit.h"
#include "model/costs/ORULoan.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "model/settings/ORUGlobalValuationSettings.h"
#include "platform/SysUtils.h"

namespace {
// In the same order as the entries of edPaymentFrequency, because the list index is used as the
// index here: entry 2, "4 Months", goes with kMonths[2] = 4. A change to one needs the same change
// in the other.
constexpr int kMonths[] = {1, 3, 4, 12};

TORUGlobalValuationSettings* GlobalSettings() {
  TKestroDM* dm = KestroDM();
  return dm && dm->PortfolioManager() ? dm->PortfolioManager()->GlobalValuationSettings() : nullptr;
}
}  // namespace

TLoanDetailsFrame::TLoanDetailsFrame(QWidget* AOwner, TORUSaveableObject* iObject)
    : TBaseFrame(AOwner, iObject) {
  setObjectName("LoanDetailsFrame");
  FLoan = dynamic_cast<TORULoan*>(iObject);
  Build();
  Connect();
  UpdateFrame();
  if (TKestroDM* dm = KestroDM()) {
    FEstateDetailsChanged =
        dm->NotifyEstateDetailsChanged.Subscribe("LoanDetailsFrame", nullptr, [this](TORUNotify*) {
          if (!FLoan || !FrameActive()) return;
          edPrincipal->SetValue(FLoan->LoanReceived());
          edArrangementPerc->SetUserPercentageDisplay(FLoan->ArrangementFeePercentage);
          edArrangementFixed->SetValue(FLoan->ArrangementFeeFixedAmount);
          lbTotalLoanValue->setText(MoneyText(FLoan->Principal()));
        });
    // Once the frame is inactive, UpdateFrame, UpdateObject and the handler above return before
    // they use FLoan, which keeps its earlier pointer. SetDisplayObject makes the frame active
    // again when it is given a loan.
    FNewFileLoaded = dm->NotifyNewFileLoaded.Subscribe(
        "LoanDetailsFrame", [this](TORUNotify*) { SetFrameActive(false); }, nullptr);
  }
}

TLoanDetailsFrame::~TLoanDetailsFrame() = default;

void TLoanDetailsFrame::Build() {
  auto* outer = new QVBoxLayout(this);
  lbTitle = new QLabel("Loan Details", this);
  QFont bold = lbTitle->font();
  bold.setBold(true);
  lbTitle->setFont(bold);
  outer->addWidget(lbTitle);
  auto* grid = new QGridLayout;
  outer->addLayout(grid);
  int row = 0;
  // Puts the label in the given column of the current row and the control in the next, so the
  // right-hand pair passes 2. The label is returned for captions that must be greyed with their
  // box, such as lbFinalPayment.
  auto put = [&](const char* caption, QWidget* edit, int column = 0) {
    auto* label = new QLabel(caption, this);
    label->setBuddy(edit);
    grid->addWidget(label, row, column);
    grid->addWidget(edit, row, column + 1);
    edit->setAccessibleName(QString(caption).remove('&').remove(':'));
    return label;
  };
  eDesc = MakeEdit(this, "eDesc", dtText);
  put("Description", eDesc);
  eLender = MakeEdit(this, "eLender", dtText);
  put("Name of Lender", eLender, 2);
  ++row;
  edPrincipal = MakeEdit(this, "edPrincipal", dtCurrency);
  put("Loan Amount", edPrincipal);
  edLoanRecieved = MakeEdit(this, "edLoanRecieved", dtDateFull);
  put("Date Loan Received", edLoanRecieved, 2);
  ++row;
  dtpFirstPaymentDue = MakeEdit(this, "dtpFirstPaymentDue", dtDateFull);
  put("First Payment Date", dtpFirstPaymentDue);
  edPaymentFrequency = new QComboBox(this);
  edPaymentFrequency->setObjectName("edPaymentFrequency");
  edPaymentFrequency->addItems({"1 Month", "3 Months", "4 Months", "12 Months"});
  put("and then every ", edPaymentFrequency, 2);
  ++row;
  eInterestRate = new TORUcxPopUpEdit(this);
  eInterestRate->setObjectName("eInterestRate");
  eInterestRate->SetDataType(dtPercentage);
  eInterestRate->SetDecimalPlaces(3);
  put("Annual Interest Rate:", eInterestRate);
  eDiscountRate = new TORUrzEdit(this);
  eDiscountRate->setObjectName("eDiscountRate");
  eDiscountRate->SetDataType(dtPercentage);
  eDiscountRate->SetDecimalPlaces(3);
  put("Discount Rate:", eDiscountRate, 2);
  ++row;
  edLoanPercentage = MakeEdit(this, "edLoanPercentage", dtPercentage, 1);
  put("Gearing", edLoanPercentage);
  cbLockGearing = new QCheckBox("Lock Gearing", this);
  cbLockGearing->setObjectName("cbLockGearing");
  grid->addWidget(cbLockGearing, row, 2);
  btnApplyGearing = new QPushButton("Apply Gearing", this);
  btnApplyGearing->setObjectName("btnApplyGearing");
  grid->addWidget(btnApplyGearing, row, 3);
  ++row;
  auto* loanType = new QGroupBox("Loan Type", this);
  auto* typeLayout = new QHBoxLayout(loanType);
  rbAmortised = new QRadioButton("Amortised", loanType);
  rbInterestOnly = new QRadioButton("Interest Only", loanType);
  rbAmortised->setObjectName("rbAmortised");
  rbInterestOnly->setObjectName("rbInterestOnly");
  typeLayout->addWidget(rbAmortised);
  typeLayout->addWidget(rbInterestOnly);
  rbAmortised->setChecked(true);
  grid->addWidget(loanType, row, 0, 1, 2);
  edAmortisationExitAmount = new TORUrzEdit(this);
  edAmortisationExitAmount->setObjectName("edAmortisationExitAmount");
  edAmortisationExitAmount->SetDataType(dtCurrency);
  // Needed for the box to emit customContextMenuRequested, which Connect answers with a menu of
  // percentages; otherwise the standard edit menu would appear.
  edAmortisationExitAmount->setContextMenuPolicy(Qt::CustomContextMenu);
  auto* exitRow = new QHBoxLayout;
  exitRow->addWidget(new QLabel("Pay loan down to", this));
  exitRow->addWidget(edAmortisationExitAmount);
  exitRow->addWidget(new QLabel("over hold period", this));
  grid->addLayout(exitRow, row, 2, 1, 2);
  ++row;
  cbRepayOverHoldPeriod = new QCheckBox("Repay Over Hold Period", this);
  cbRepayOverHoldPeriod->setObjectName("cbRepayOverHoldPeriod");
  cbRepayOverHoldPeriod->setChecked(true);
  grid->addWidget(cbRepayOverHoldPeriod, row, 0, 1, 2);
  dtpFinalPayment = MakeEdit(this, "dtpFinalPayment", dtDateFull);
  lbFinalPayment = put("Loan is Repaid on:", dtpFinalPayment, 2);
  ++row;
  auto* fees = new QGroupBox("Arrangement Fees", this);
  auto* feeLayout = new QGridLayout(fees);
  edArrangementPerc = MakeEdit(fees, "edArrangementPerc", dtPercentage, 3);
  edArrangementFixed = MakeEdit(fees, "edArrangementFixed", dtCurrency);
  feeLayout->addWidget(new QLabel("Percentage", fees), 0, 0);
  feeLayout->addWidget(edArrangementPerc, 0, 1);
  feeLayout->addWidget(new QLabel("Fixed Amount", fees), 1, 0);
  feeLayout->addWidget(edArrangementFixed, 1, 1);
  grid->addWidget(fees, row, 0, 1, 2);
  auto* totals = new QVBoxLayout;
  totals->addWidget(new QLabel("Total Borrowing", this));
  lbTotalLoanValue = new QLabel(this);
  lbTotalLoanValue->setObjectName("lbTotalLoanValue");
  lbTotalLoanValue->setFont(bold);
  totals->addWidget(lbTotalLoanValue);
  grid->addLayout(totals, row, 2, 1, 2);
  ++row;
  lbWarning = new QLabel("WARNING: Loan start date is before the valuation date.", this);
  lbWarning->setObjectName("lbWarning");
  lbWarning->setStyleSheet("color: red;");
  grid->addWidget(lbWarning, row, 0, 1, 3);
  btnIRROptimisation = new QPushButton("IRR Optimisation...", this);
  btnIRROptimisation->setObjectName("btnIRROptimisation");
  grid->addWidget(btnIRROptimisation, row, 3);
  outer->addStretch(1);

  FLoanRateEditor = new TLoanRateEditorFrame;
  eInterestRate->SetPopupControl(FLoanRateEditor);
}

void TLoanDetailsFrame::Connect() {
  auto onExit = [this](QLineEdit* AEdit, auto AHandler) {
    connect(AEdit, &QLineEdit::editingFinished, this, AHandler);
  };
  // The casts give the braced list one element type, which the compiler could not deduce from the
  // different edit classes. editingFinished comes on Return or loss of focus, not at each key.
  for (QLineEdit* e : {static_cast<QLineEdit*>(eDesc), static_cast<QLineEdit*>(eLender),
                       static_cast<QLineEdit*>(edLoanRecieved), static_cast<QLineEdit*>(dtpFirstPaymentDue),
                       static_cast<QLineEdit*>(edLoanPercentage), static_cast<QLineEdit*>(eDiscountRate),
                       static_cast<QLineEdit*>(eInterestRate), static_cast<QLineEdit*>(dtpFinalPayment)})
    onExit(e, [this] { WriteAndRefresh(); });
  // These go through AmountsExit so that the gearing is worked out from the new amount before the
  // form is written.
  for (QLineEdit* e :
       {static_cast<QLineEdit*>(edPrincipal), static_cast<QLineEdit*>(edAmortisationExitAmount),
        static_cast<QLineEdit*>(edArrangementPerc), static_cast<QLineEdit*>(edArrangementFixed)})
    onExit(e, [this] { AmountsExit(); });
  connect(edPaymentFrequency, &QComboBox::activated, this, [this] { WriteAndRefresh(); });
  connect(btnApplyGearing, &QPushButton::clicked, this, &TLoanDetailsFrame::ApplyGearing);
  // clicked is not emitted by setChecked, so a fill does not come here. Locking stores the flag
  // and applies the gearing in the box at once; unlocking leaves the amount alone.
  connect(cbLockGearing, &QCheckBox::clicked, this, [this](bool checked) {
    btnApplyGearing->setEnabled(!checked);
    if (!FLoan || fUpdating) return;
    FLoan->TrackPurchasePrice = checked;
    if (checked) ApplyGearing();
  });
  // One connection serves both buttons, as choosing Interest Only unchecks Amortised. toggled also
  // fires when UpdateFrame changes the choice, so fUpdating is tested before writing.
  connect(rbAmortised, &QRadioButton::toggled, this, [this] {
    StyleControls();
    if (!fUpdating) WriteAndRefresh();
  });
  connect(cbRepayOverHoldPeriod, &QCheckBox::clicked, this, [this] {
    StyleControls();
    WriteAndRefresh();
  });
  connect(btnIRROptimisation, &QPushButton::clicked, this, [this] {
    UpdateObject();
    ShowLoanOptimiser(this, FLoan);
  });
  connect(edAmortisationExitAmount, &QWidget::customContextMenuRequested, this, [this](const QPoint& AAt) {
    QMenu menu(this);
    // Offers 5% to 95% of the loan amount: with 200,000 received, 40% puts 80,000 in the box. The
    // value is set from code, so the handler calls WriteAndRefresh itself.
    for (int percent = 5; percent <= 95; percent += 5) {
      menu.addAction(QString("%1%").arg(percent), this, [this, percent] {
        if (!FLoan) return;
        edAmortisationExitAmount->SetValue(FLoan->LoanReceived() * percent / 100);
        WriteAndRefresh();
      });
    }
    menu.exec(edAmortisationExitAmount->mapToGlobal(AAt));
  });
  // Hands the rate in the box to the loan before the editor takes the loan up, so that both start
  // from the same figure.
  eInterestRate->OnInitPopup = [this] {
    if (!FLoan) return;
    FLoan->SetAnnualInterestRate(eInterestRate->UserPercentageDisplay());
    FLoanRateEditor->SetLoan(FLoan);
    FLoanRateEditor->SetEditControl(eInterestRate);
  };
  // The editor writes its changes before it lets go of the box; UpdateFrame then shows the rate
  // the loan now has.
  eInterestRate->OnCloseUp = [this] {
    FLoanRateEditor->WriteToLoan();
    FLoanRateEditor->SetEditControl(nullptr);
    UpdateFrame();
  };
  connect(FLoanRateEditor->btnOK, &QPushButton::clicked, this, [this] { eInterestRate->ClosePopup(); });
}

TORUSaveableObject* TLoanDetailsFrame::GetDisplayObject() const { return FLoan; }

// The cast gives null for an object that is not a loan; the frame then goes inactive and keeps its
// old text. SetFrameActive must come before UpdateFrame, which does nothing in an inactive frame.
void TLoanDetailsFrame::SetDisplayObject(TORUSaveableObject* Value) {
  FLoan = dynamic_cast<TORULoan*>(Value);
  TBaseFrame::SetDisplayObject(Value);
  SetFrameActive(FLoan != nullptr);
  UpdateFrame();
}

// Greys or marks what the present choices leave unused: the final date when the loan is repaid
// over the hold period, the exit amount when it is interest only. It reads the controls, not the
// loan, so it can run before an edit is written.
void TLoanDetailsFrame::StyleControls() {
  const bool repayOverHold = cbRepayOverHoldPeriod->isChecked();
  dtpFinalPayment->setEnabled(!repayOverHold);
  lbFinalPayment->setEnabled(!repayOverHold);
  edAmortisationExitAmount->SetORUStyle(rbAmortised->isChecked() ? bsInput : bsNotUsed);
  btnApplyGearing->setEnabled(!cbLockGearing->isChecked());
}

// The test is strict: a loan received on the valuation date gives no warning, one received the day
// before does. Without a loan or settings the label is hidden.
void TLoanDetailsFrame::RefreshWarning() {
  const TORUGlobalValuationSettings* global = GlobalSettings();
  lbWarning->setVisible(FLoan && global && global->ValuationDate() > FLoan->LoanRecievedDate());
}

void TLoanDetailsFrame::UpdateFrame() {
  if (!FrameActive() || !FLoan) return;
  // Stays set until the fill is done, because checking a radio button below fires toggled, which
  // would otherwise write a half-filled form to the loan.
  fUpdating = true;
  lbTitle->setText(ToQ("Loan Details (" + FLoan->ShortName() + ")"));
  SetEditText(eDesc, FLoan->Description);
  edPrincipal->SetValue(FLoan->LoanReceived());
  edLoanPercentage->SetUserPercentageDisplay(FLoan->Gearing());
  cbLockGearing->setChecked(FLoan->TrackPurchasePrice);
  edArrangementPerc->SetUserPercentageDisplay(FLoan->ArrangementFeePercentage);
  edArrangementFixed->SetValue(FLoan->ArrangementFeeFixedAmount);
  lbTotalLoanValue->setText(MoneyText(FLoan->Principal()));
  cbRepayOverHoldPeriod->setChecked(FLoan->RePayOverHoldPeriod);
  const TDateTime end = FLoan->LoanEndDate();
  // Passes 0 when the loan is repaid over the hold period, even if it has an end date, so that
  // date is not shown as if it had been entered.
  ShowDate(dtpFinalPayment, !FLoan->RePayOverHoldPeriod && end != 0 ? end : 0);
  eInterestRate->SetUserPercentageDisplay(FLoan->AnnualInterestRate());
  eDiscountRate->SetUserPercentageDisplay(FLoan->DiscountRate);
  const TORUGlobalValuationSettings* global = GlobalSettings();
  // The discount rate is an input only while loans are included in the DCF; otherwise, or without
  // settings, the box is marked as not used.
  eDiscountRate->SetORUStyle(global && global->IncludeLoansInDCF() ? bsInput : bsNotUsed);
  SetEditText(eLender, FLoan->NameOfLender);
  (FLoan->LoanType() == ltAmortised ? rbAmortised : rbInterestOnly)->setChecked(true);
  ShowDate(dtpFirstPaymentDue, FLoan->FirstPaymentDate());
  ShowDate(edLoanRecieved, FLoan->LoanRecievedDate());
  // Turns months into a list index: 3 is found at position 1, "3 Months". An interval that is not
  // in kMonths selects index 3, the entry for 12 months.
  const int* month = std::find(std::begin(kMonths), std::end(kMonths), FLoan->MonthsBetweenRepayments());
  edPaymentFrequency->setCurrentIndex(month == std::end(kMonths) ? 3 : static_cast<int>(month - kMonths));
  edAmortisationExitAmount->SetValue(FLoan->AmortisationExitAmount);
  StyleControls();
  RefreshWarning();
  fUpdating = false;
}

void TLoanDetailsFrame::UpdateObject() {
  if (!FrameActive() || !FLoan || fUpdating) return;
  fUpdating = true;
  FLoan->Description = ToStd(eDesc->text());
  FLoan->SetLoanReceived(edPrincipal->Value());
  FLoan->ArrangementFeePercentage = edArrangementPerc->UserPercentageDisplay();
  FLoan->ArrangementFeeFixedAmount = edArrangementFixed->Value();
  FLoan->TrackPurchasePrice = cbLockGearing->isChecked();
  FLoan->SetGearing(edLoanPercentage->UserPercentageDisplay());
  FLoan->RePayOverHoldPeriod = cbRepayOverHoldPeriod->isChecked();
  const TORUGlobalValuationSettings* global = GlobalSettings();
  // Over the hold period the date box is ignored and the loan takes the end date of the global
  // settings; without settings its end date stays as it was.
  if (FLoan->RePayOverHoldPeriod) {
    if (global) FLoan->SetLoanEndDate(global->EndDate());
  } else {
    FLoan->SetLoanEndDate(dtpFinalPayment->Date());
  }
  FLoan->SetAnnualInterestRate(eInterestRate->UserPercentageDisplay());
  FLoan->DiscountRate = eDiscountRate->UserPercentageDisplay();
  FLoan->NameOfLender = ToStd(eLender->text());
  FLoan->SetLoanType(rbAmortised->isChecked() ? ltAmortised : ltInterestOnly);
  FLoan->SetLoanRecievedDate(edLoanRecieved->Date());
  FLoan->SetFirstPaymentDate(dtpFirstPaymentDue->Date());
  // currentIndex is -1 when nothing is selected; max turns that into 0, so the loan gets 1 month
  // and the array is not read before its start.
  FLoan->SetMonthsBetweenRepayments(kMonths[std::max(0, edPaymentFrequency->currentIndex())]);
  FLoan->AmortisationExitAmount = edAmortisationExitAmount->Value();
  RefreshWarning();
  fUpdating = false;
  TBaseFrame::UpdateObject();
}

void TLoanDetailsFrame::WriteAndRefresh() {
  if (fUpdating) return;
  UpdateObject();
  UpdateFrame();
}

// The gearing box must be updated before WriteAndRefresh, because UpdateObject writes that box
// into the loan: an old figure left there would replace the gearing just worked out.
void TLoanDetailsFrame::AmountsExit() {
  if (!FLoan || fUpdating) return;
  edPrincipal->FormatData();
  edAmortisationExitAmount->FormatData();
  edLoanPercentage->SetUserPercentageDisplay(FLoan->SetGearingFromGivenPrincipal(edPrincipal->Value()));
  WriteAndRefresh();
}

// The amount comes back from the loan and is shown with the new total. The other boxes are neither
// written nor reloaded, so unwritten text in them stays.
void TLoanDetailsFrame::ApplyGearing() {
  if (!FLoan) return;
  FLoan->SetGearing(edLoanPercentage->UserPercentageDisplay());
  edPrincipal->SetValue(FLoan->SetPrincipalFromGearing());
  lbTotalLoanValue->setText(MoneyText(FLoan->Principal()));
}
