#include "app/ui/costs/frAdvancedCostBase.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>

#include "app/dmKestro.h"
#include "app/ui/controls/FrameText.h"
#include "app/ui/controls/ORUcxPopUpEdit.h"
#include "app/ui/costs/frCostFormulaExamples.h"
#include "app/ui/costs/frCostPaymentsList.h"
#include "common/ui/ORUQtText.h"
#include "common/ui/TORUrzEdit.h"

TAdvancedCostFrameBase::TAdvancedCostFrameBase(QWidget* AOwner, TORUSaveableObject* iObject,
                                               const TTexts& ATexts)
    : TBaseFrame(AOwner, iObject),
      FCostPaymentsFrame(new TCostPaymentsListFrame),
      FExamplesFrame(new TCostFormulaExamplesFrame) {
  FCost = dynamic_cast<TORUAdvancedCost*>(iObject);
  auto* layout = new QVBoxLayout(this);
  lbTitle = new QLabel(ATexts.Title, this);
  QFont bold = lbTitle->font();
  bold.setBold(true);
  bold.setPointSizeF(bold.pointSizeF() * 1.3);
  lbTitle->setFont(bold);
  lbSubtitle = new QLabel(ATexts.Subtitle, this);
  layout->addWidget(lbTitle);
  layout->addWidget(lbSubtitle);
  pcCost = new QTabWidget(this);
  layout->addWidget(pcCost, 1);

  auto* details = new QWidget;
  FDetails = new QGridLayout(details);
  pcCost->addTab(details, "Details");
  auto* advanced = new QWidget;
  FAdvanced = new QGridLayout(advanced);
  pcCost->addTab(advanced, "Advanced");
  memNotes = new QPlainTextEdit;
  pcCost->addTab(memNotes, "Notes");
  pcCost->addTab(FCostPaymentsFrame, "Payments");

  edCostDescription = new QLineEdit(ATexts.DefaultDescription, details);
  int row = NextDetailsRow();
  FDetails->addWidget(new QLabel("Description", details), row, 0);
  FDetails->addWidget(edCostDescription, row, 1, 1, 2);
  cmbAmountType = new QComboBox(details);
  cmbAmountType->addItems(ATexts.AmountTypes);
  edAmountorFormula = MakeEdit(details, dtNumber);
  edCustomFormula = MakePopUpEdit(details, dtText);
  edCustomFormula->SetPopupControl(FExamplesFrame);
  row = NextDetailsRow();
  FDetails->addWidget(new QLabel("What's the amount due?", details), row, 0);
  FDetails->addWidget(cmbAmountType, row, 1);
  FDetails->addWidget(edAmountorFormula, row, 2);
  FDetails->addWidget(edCustomFormula, row, 2);
  cmbWhenPaid = new QComboBox(details);
  cmbWhenPaid->addItems(ATexts.WhenPaid);
  spCustomInterval = new QSpinBox(details);
  spCustomInterval->setRange(1, 1200);
  spCustomInterval->setSuffix(" months");
  row = NextDetailsRow();
  FDetails->addWidget(new QLabel("When's this payment made?", details), row, 0);
  FDetails->addWidget(cmbWhenPaid, row, 1);
  FDetails->addWidget(spCustomInterval, row, 2);
  cmbCostType = new QComboBox(details);
  cmbCostType->addItems({"Revenue adjustment", "Capital expenditure discounted at"});
  edCostRate = MakeEdit(details, dtPercentage, 3);
  row = NextDetailsRow();
  FDetails->addWidget(new QLabel("Treat this cost as a", details), row, 0);
  FDetails->addWidget(cmbCostType, row, 1);
  FDetails->addWidget(edCostRate, row, 2);
  cbIncludeInInitYield = new QCheckBox("Deduct from initial yield if appropriate", details);
  cbAnnualised = new QCheckBox("This is the annual amount payable", details);
  cbIsReceipt = new QCheckBox("This is a receipt", details);
  for (QCheckBox* box : {cbIncludeInInitYield, cbAnnualised, cbIsReceipt})
    FDetails->addWidget(box, NextDetailsRow(), 1, 1, 2);
  FDetails->setColumnStretch(3, 1);
  FDetails->setRowStretch(64, 1);

  mbtnChangeCost = new QToolButton(advanced);
  mbtnChangeCost->setText("Change Type");
  mbtnChangeCost->setPopupMode(QToolButton::InstantPopup);
  auto* menu = new QMenu(mbtnChangeCost);
  for (auto [caption, kind] : ATexts.ChangeTo) {
    const TORUAdvCostType to = kind;
    menu->addAction(caption, this, [this, to] { ChangeKind(to); });
  }
  mbtnChangeCost->setMenu(menu);
  FAdvanced->addWidget(mbtnChangeCost, 10, 0);
  FAdvanced->setRowStretch(11, 1);
  FAdvanced->setColumnStretch(3, 1);

  edCustomFormula->OnInitPopup = [this] {
    FExamplesFrame->SetCost(FCost);
    FExamplesFrame->SetEditControl(edCustomFormula);
  };
  edCustomFormula->OnCloseUp = [this] { Commit(); };
  connect(FExamplesFrame, &TCostFormulaExamplesFrame::OkClicked, edCustomFormula,
          &TORUcxPopUpEdit::ClosePopup);

  for (QLineEdit* edit :
       {static_cast<QLineEdit*>(edCostDescription), static_cast<QLineEdit*>(edAmountorFormula),
        static_cast<QLineEdit*>(edCustomFormula), static_cast<QLineEdit*>(edCostRate)})
    connect(edit, &QLineEdit::editingFinished, this, &TAdvancedCostFrameBase::Commit);
  connect(cmbAmountType, &QComboBox::activated, this, &TAdvancedCostFrameBase::AmountTypeChanged);
  connect(cmbWhenPaid, &QComboBox::activated, this, &TAdvancedCostFrameBase::WhenPaidChanged);
  connect(cmbCostType, &QComboBox::activated, this, &TAdvancedCostFrameBase::Commit);
  for (QCheckBox* box : {cbIncludeInInitYield, cbAnnualised, cbIsReceipt})
    connect(box, &QCheckBox::clicked, this, &TAdvancedCostFrameBase::Commit);
  connect(spCustomInterval, &QSpinBox::valueChanged, this, &TAdvancedCostFrameBase::Commit);
  memNotes->installEventFilter(this);

  if (TKestroDM* dm = KestroDM()) {
    FTickets.push_back(dm->NotifyCurrentObjectHasBeenEditedElsewhere.Subscribe(
        "CostFrame", nullptr, [this](TORUNotify*) { UpdateFrame(); }));
    FTickets.push_back(dm->NotifyNewFileLoaded.Subscribe(
        "CostFrame", [this](TORUNotify*) { SetFrameActive(false); }, nullptr));
  }
}

TAdvancedCostFrameBase::~TAdvancedCostFrameBase() = default;

bool TAdvancedCostFrameBase::eventFilter(QObject* AWatched, QEvent* AEvent) {
  if (AWatched == memNotes && AEvent->type() == QEvent::FocusOut) Commit();
  return TBaseFrame::eventFilter(AWatched, AEvent);
}

int TAdvancedCostFrameBase::NextDetailsRow() { return FDetailsRows++; }

TORUSaveableObject* TAdvancedCostFrameBase::GetDisplayObject() const { return FCost; }

void TAdvancedCostFrameBase::SetDisplayObject(TORUSaveableObject* Value) {
  try {
    FCost = dynamic_cast<TORUAdvancedCost*>(Value);
    TBaseFrame::SetDisplayObject(Value);
    FExamplesFrame->SetCost(FCost);
    FExamplesFrame->SetEditControl(edCustomFormula);
    FCostPaymentsFrame->SetCost(FCost);
    SetFrameActive(FCost != nullptr);
    UpdateFrame();
    FCostPaymentsFrame->ShowListOfPayments();
  } catch (const std::exception&) {
    // a cost that cannot be shown leaves the frame as it is
  }
}

void TAdvancedCostFrameBase::ShowAmount() {
  const TCostFormulaType type = FCost->CostFormulaType;
  cmbAmountType->setCurrentIndex(AmountTypeIndex(type));
  edCustomFormula->setVisible(type == cftFormula);
  edAmountorFormula->setVisible(type != cftFormula);
  if (type == cftFormula) {
    edCustomFormula->setText(ToQ(FCost->InputCustomFormula));
  } else if (type == cftAmount) {
    edAmountorFormula->SetDataType(dtNumber);
    edAmountorFormula->SetDecimalPlaces(2);
    edAmountorFormula->SetValue(FCost->InputAmount);
  } else {
    edAmountorFormula->SetDataType(dtPercentage);
    edAmountorFormula->SetDecimalPlaces(3);
    edAmountorFormula->SetUserPercentageDisplay(type == cftRentPerc ? FCost->InputRentPercentage
                                                                    : FCost->InputERVPercentage);
  }
}

void TAdvancedCostFrameBase::RefreshInterval() {
  cmbWhenPaid->setCurrentIndex(WhenPaidIndex());
  spCustomInterval->setValue(FCost->MonthsBetweenPayments());
  spCustomInterval->setVisible(CustomIntervalChosen());
}

void TAdvancedCostFrameBase::UpdateFrame() {
  if (!FrameActive() || !FCost) return;
  FDontUpdate = true;
  try {
    ShowAmount();
    RefreshInterval();
    edCostDescription->setText(ToQ(FCost->ShortName()));
    cbIsReceipt->setChecked(FCost->IsReceipt);
    cbAnnualised->setChecked(FCost->CostPaymentType == cptYearly);
    const bool capital = FCost->IsCapitalExpenditure();
    cmbCostType->setCurrentIndex(capital ? 1 : 0);
    edCostRate->setVisible(capital);
    cbIncludeInInitYield->setVisible(!capital);
    if (!capital) cbIncludeInInitYield->setChecked(FCost->IncludeInInitialYieldRent);
    SetMemoCommaText(*memNotes, FCost->Notes());
    edCostRate->SetUserPercentageDisplay(FCost->CostRate);
    FillOwn();
    FCostPaymentsFrame->ShowListOfPayments();
  } catch (...) {
    FDontUpdate = false;
    throw;
  }
  FDontUpdate = false;
}

void TAdvancedCostFrameBase::WriteAmount() {
  FCost->CostFormulaType = AmountTypeAt(cmbAmountType->currentIndex());
  if (FCost->CostFormulaType == cftFormula) {
    FCost->InputCustomFormula = ToStd(edCustomFormula->text());
    return;
  }
  edAmountorFormula->FormatData();
  if (FCost->CostFormulaType == cftAmount)
    FCost->InputAmount = edAmountorFormula->Value();
  else if (FCost->CostFormulaType == cftRentPerc)
    FCost->InputRentPercentage = edAmountorFormula->UserPercentageDisplay();
  else
    FCost->InputERVPercentage = edAmountorFormula->UserPercentageDisplay();
}

void TAdvancedCostFrameBase::UpdateObject() {
  if (FrameActive() && FCost) {
    WriteAmount();
    FCost->SetIsCapitalExpenditure(cmbCostType->currentIndex() == 1);
    FCost->SetDescription(ToStd(edCostDescription->text()));
    FCost->IsReceipt = cbIsReceipt->isChecked();
    if (!cbIncludeInInitYield->isHidden())
      FCost->IncludeInInitialYieldRent = cbIncludeInInitYield->isChecked();
    edCostRate->FormatData();
    FCost->CostRate = edCostRate->UserPercentageDisplay();
    FCost->SetNotes(MemoCommaText(*memNotes));
    WriteOwnBeforePaymentType();
    FCost->CostPaymentType = cbAnnualised->isChecked() ? cptYearly : cptPerPeriod;
    WriteWhenPaid(cmbWhenPaid->currentIndex());
    if (!spCustomInterval->isHidden()) FCost->SetMonthsBetweenPayments(spCustomInterval->value());
    WriteOwnAfterInterval();
  }
  TBaseFrame::UpdateObject();
}

void TAdvancedCostFrameBase::Commit() {
  if (FDontUpdate || !FCost) return;
  UpdateObject();
  UpdateFrame();
}

void TAdvancedCostFrameBase::AmountTypeChanged(int AIndex) {
  if (FDontUpdate || !FCost) return;
  FCost->CostFormulaType = AmountTypeAt(AIndex);
  FDontUpdate = true;
  ShowAmount();
  FDontUpdate = false;
  Commit();
}

void TAdvancedCostFrameBase::WhenPaidChanged(int AIndex) {
  if (FDontUpdate || !FCost) return;
  WriteWhenPaid(AIndex);
  FDontUpdate = true;
  RefreshInterval();
  FDontUpdate = false;
  Commit();
}

void TAdvancedCostFrameBase::ChangeKind(TORUAdvCostType AKind) {
  if (!FCost) return;
  FCost->ChangeCostType(AKind);
  if (KestroDM()) KestroDM()->CostTypeHasChanged();
}
