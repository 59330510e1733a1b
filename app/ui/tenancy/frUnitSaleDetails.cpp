/*
 * Shows and edits the terms for selling one tenancy early, and which loan the proceeds repay.
 * SetTenancy stores the pointer and fills the controls through UpdateFrame; UpdateObject copies
 * the date, price, costs and tick box back. The loan choice bypasses UpdateObject and is written
 * to the tenancy as soon as the user picks it. The owner learns of a click on the tick box through
 * OnDetailsChanged.
 */
#include "app/ui/tenancy/frUnitSaleDetails.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QVBoxLayout>

#include "app/ui/controls/FrameText.h"
#include "common/ui/ORUQtText.h"
#include "common/ui/TORUrzEdit.h"
#include "model/holdings/ORUPortfolio.h"
#include "model/holdings/ORUTenancy.h"
#include "model/tree/ORUValuationsLib.h"

TUnitSaleDetailsFrame::TUnitSaleDetailsFrame(QWidget* AOwner) : QFrame(AOwner) {
  setObjectName("UnitSaleDetailsFrame");
  auto* layout = new QVBoxLayout(this);
  cbSellUnitEarly = new QCheckBox("Sell this tenancy early (IRR only)", this);
  layout->addWidget(cbSellUnitEarly);
  gbUnitSaleDetails = new QGroupBox(this);
  auto* form = new QFormLayout(gbUnitSaleDetails);
  edSaleDate = MakeEdit(gbUnitSaleDetails, dtDateFull);
  edSalePrice = MakeEdit(gbUnitSaleDetails, dtCurrency);
  edSaleCosts = MakeEdit(gbUnitSaleDetails, dtPercentage, 4);
  cmbRepayLoan = new QComboBox(gbUnitSaleDetails);
  form->addRow("Sale date:", edSaleDate);
  form->addRow("Sale price:", edSalePrice);
  form->addRow("Sale costs:", edSaleCosts);
  form->addRow("Use money from sale to:", cmbRepayLoan);
  layout->addWidget(gbUnitSaleDetails);
  layout->addStretch(1);
  // clicked comes only from the user, so the setChecked in UpdateFrame does not call
  // OnDetailsChanged. The enabled state is brought up to date before the owner is told.
  connect(cbSellUnitEarly, &QCheckBox::clicked, this, [this] {
    SellEarlyClicked();
    if (OnDetailsChanged) OnDetailsChanged();
  });
  connect(cmbRepayLoan, &QComboBox::activated, this, [this](int AIndex) {
    if (!FTenancy || FtfUpdatingLoansList) return;
    // The first entry carries a null pointer, which is stored as an empty loan ID.
    auto* loan = static_cast<TORUObject*>(cmbRepayLoan->itemData(AIndex).value<void*>());
    FTenancy->RepayFromSaleLoanID = loan ? loan->ORUID() : std::string();
  });
  SellEarlyClicked();
}

void TUnitSaleDetailsFrame::SetTenancy(TORUTenancy* ATenancy) {
  FTenancy = ATenancy;
  UpdateFrame();
}

void TUnitSaleDetailsFrame::UpdateFrame() {
  if (!FTenancy) return;
  edSaleDate->setText(DateText(FTenancy->TenancySaleDate));
  edSalePrice->SetValue(FTenancy->TenancySalePrice);
  edSaleCosts->SetUserPercentageDisplay(FTenancy->TenancySaleCosts);
  cbSellUnitEarly->setChecked(FTenancy->SellTenancyEarly);
  SellEarlyClicked();
  FillLoans();
}

void TUnitSaleDetailsFrame::UpdateObject() {
  if (!FTenancy) return;
  const std::string saleDate = ToStd(edSaleDate->text().trimmed());
  // A blank date is stored as 0 and never reaches the parser.
  FTenancy->TenancySaleDate = saleDate.empty() ? 0 : FlexibleStrToDate(saleDate);
  edSalePrice->FormatData();
  FTenancy->TenancySalePrice = edSalePrice->Value();
  FTenancy->TenancySaleCosts = edSaleCosts->UserPercentageDisplay();
  FTenancy->SellTenancyEarly = cbSellUnitEarly->isChecked();
}

bool TUnitSaleDetailsFrame::SellUnitEarly() const { return cbSellUnitEarly->isChecked(); }

void TUnitSaleDetailsFrame::SellEarlyClicked() {
  const bool on = cbSellUnitEarly->isChecked();
  gbUnitSaleDetails->setEnabled(on);
  QPalette p = gbUnitSaleDetails->palette();
  p.setColor(QPalette::WindowText, on ? QColor(Qt::black) : QColor(Qt::gray));
  gbUnitSaleDetails->setPalette(p);
}

// Rebuilds the list from the tenancy's portfolio. The entries hold raw loan pointers, so they are
// valid only while those loans exist. If no loan matches the stored ID, the cashflow entry is
// shown and the ID stays as it was.
void TUnitSaleDetailsFrame::FillLoans() {
  FtfUpdatingLoansList = true;
  cmbRepayLoan->clear();
  cmbRepayLoan->addItem("Go directly into Cashflow", QVariant::fromValue<void*>(nullptr));
  int selected = 0;
  if (TORUPortfolio* portfolio = FTenancy ? FTenancy->GetParentPortfolio() : nullptr) {
    for (int i = 0; i < portfolio->NumberOfLoans(); ++i) {
      TORUObject* loan = portfolio->GetLoan(i);
      if (!loan) continue;
      cmbRepayLoan->addItem("Repay loan: " + ToQ(loan->ShortName()), QVariant::fromValue<void*>(loan));
      // Taken from the list, not from i, because the cashflow entry comes first and null loans are
      // skipped: with loan 0 null, loan 1 sits at index 1, loan 2 at index 2.
      if (loan->ORUID() == FTenancy->RepayFromSaleLoanID) selected = cmbRepayLoan->count() - 1;
    }
  }
  cmbRepayLoan->setCurrentIndex(selected);
  FtfUpdatingLoansList = false;
}
