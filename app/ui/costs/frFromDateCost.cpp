#include "app/ui/costs/frFromDateCost.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <cmath>

#include "app/ui/controls/FrameText.h"
#include "common/ui/TORUrzEdit.h"
#include "model/holdings/ORUHoldingObject.h"

namespace {

const TAdvancedCostFrameBase::TTexts kTexts{
    "Set date cost or revenue adjustment",
    "Triggered by a particular date",
    "New cost",
    {"A fixed amount", "A percentage of the Rent", "A percentage of the ERV", "A custom formula"},
    {"Every month", "Every 3 months", "Custom interval"},
    {{"Let cost", actUnitLet}, {"Vacant cost", actUnitVacant}}};

}  // namespace

TFromDateCostFrame::TFromDateCostFrame(QWidget* AOwner, TORUSaveableObject* iObject)
    : TAdvancedCostFrameBase(AOwner, iObject, kTexts) {
  setObjectName("FromDateCostFrame");
  QGridLayout* grid = DetailsGrid();
  edFirstPayment = MakeEdit(this, dtDateFull);
  int row = NextDetailsRow();
  grid->addWidget(new QLabel("When's the first payment?", this), row, 0);
  grid->addWidget(edFirstPayment, row, 1);
  cmbPaymentsEnd = new QComboBox(this);
  cmbPaymentsEnd->addItems({"It's continuous", "This date", "After this many payments"});
  edCostEnd = MakeEdit(this, dtDateFull);
  row = NextDetailsRow();
  grid->addWidget(new QLabel("When does it stop?", this), row, 0);
  grid->addWidget(cmbPaymentsEnd, row, 1);
  grid->addWidget(edCostEnd, row, 2);
  cbApplyToEveryUnit = new QCheckBox("Apply this to every unit in the property", this);
  AdvancedGrid()->addWidget(cbApplyToEveryUnit, 0, 0, 1, 3);

  for (TORUrzEdit* edit : {edFirstPayment, edCostEnd})
    connect(edit, &QLineEdit::editingFinished, this, &TFromDateCostFrame::Commit);
  connect(cbApplyToEveryUnit, &QCheckBox::clicked, this, &TFromDateCostFrame::Commit);
  connect(cmbPaymentsEnd, &QComboBox::activated, this, [this](int AIndex) {
    if (Updating() || !FCost || AIndex < 0) return;
    FCost->SetFromDateCostPaymentsEnd(static_cast<TFromDateCostPaymentsEnd>(AIndex));
    ShowEnd();
    Commit();
  });
  UpdateFrame();
}

int TFromDateCostFrame::WhenPaidIndex() const { return FCost->FromDateCostPaymentInterval(); }

void TFromDateCostFrame::WriteWhenPaid(int AIndex) {
  if (AIndex >= 0) FCost->SetFromDateCostPaymentInterval(static_cast<TFromDateCostPaymentInterval>(AIndex));
}

bool TFromDateCostFrame::CustomIntervalChosen() const {
  return FCost->FromDateCostPaymentInterval() == dpiCustom;
}

void TFromDateCostFrame::ShowEnd() {
  const TFromDateCostPaymentsEnd end = FCost->FromDateCostPaymentsEnd();
  cmbPaymentsEnd->setCurrentIndex(end);
  edCostEnd->setVisible(end != dpeContinuous);
  if (end == dpeContinuous) {
    edCostEnd->clear();
  } else if (end == dpeSetDate) {
    edCostEnd->SetDataType(dtDateFull);
    const TDateTime date = FCost->CostEndDate();
    edCostEnd->setText(date != 0 ? DateText(date) : QString());
  } else {
    edCostEnd->SetDataType(dtNumber);
    edCostEnd->SetDecimalPlaces(0);
    edCostEnd->SetValue(FCost->NumberOfPayments());
  }
}

void TFromDateCostFrame::FillOwn() {
  ShowEnd();
  edFirstPayment->setText(DateText(FCost->CostStartDate()));
  const bool onHolding = dynamic_cast<TORUHoldingObject*>(FCost->Parent()) != nullptr;
  const bool capital = FCost->IsCapitalExpenditure();
  cbApplyToEveryUnit->setVisible(capital && onHolding);
  if (capital && onHolding) cbApplyToEveryUnit->setChecked(FCost->AppliedPerUnit());
}

void TFromDateCostFrame::WriteOwnBeforePaymentType() {
  FCost->SetCostStartDate(std::trunc(EditDate(*edFirstPayment, FCost->CostStartDate())));
  if (!cbApplyToEveryUnit->isHidden()) FCost->SetAppliedPerUnit(cbApplyToEveryUnit->isChecked());
}

void TFromDateCostFrame::WriteOwnAfterInterval() {
  FCost->SetFromDateCostPaymentsEnd(static_cast<TFromDateCostPaymentsEnd>(cmbPaymentsEnd->currentIndex()));
  if (FCost->FromDateCostPaymentsEnd() == dpeSetDate) {
    FCost->SetCostEndDate(std::trunc(EditDate(*edCostEnd, FCost->CostEndDate())));
  } else if (FCost->FromDateCostPaymentsEnd() == dpeNumberOfPayments) {
    FCost->SetNumberOfPayments(static_cast<int>(std::trunc(edCostEnd->Value())));
  }
}
