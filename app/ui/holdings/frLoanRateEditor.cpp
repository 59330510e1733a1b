/*
 * Edits a loan's starting interest rate and its dated rate changes in an in-memory table, apart
 * from the loan itself. SetLoan fills the table, the grid, AddRow and DeleteRow change it, and
 * WriteToLoan replaces the loan's rates with what the table then holds. The loan stays unchanged
 * until WriteToLoan runs. The table holds rates in percent and the loan holds fractions, so the
 * two methods multiply and divide by 100.
 */
#include "app/ui/holdings/frLoanRateEditor.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <cmath>

#include "common/ORULib.h"
#include "common/ui/TORUdit.h"
#include "model/costs/ORULoan.h"
#include "platform/Clock.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/ui/DataSetItemModel.h"

TLoanRateEditorFrame::TLoanRateEditorFrame(QWidget* AOwner)
    : QFrame(AOwner), FLoanRates(std::make_unique<TClientDataSet>()) {
  TClientDataSet& ds = *FLoanRates;
  ds.FieldDefs().Add("StartDate", TFieldType::ftDateTime);
  ds.FieldDefs().Add("Growth", TFieldType::ftFloat);
  ds.FieldDefs().Add("UniqueID", TFieldType::ftString, 15);
  ds.CreateDataSet();
  ds.FieldByName("StartDate").SetDisplayLabel("From Date");
  ds.FieldByName("StartDate").SetDisplayFormat("dd mmm yyyy");
  ds.FieldByName("Growth").SetDisplayLabel("Loan Rate");
  ds.FieldByName("Growth").SetDisplayFormat("0.000%");
  ds.FieldByName("UniqueID").SetVisible(false);
  // Rows keep date order whatever order they are entered in, and WriteToLoan hands them over in
  // that order.
  ds.SetIndexFieldNames("StartDate");
  ds.OnNewRecord = [](TDataSet& d) { d.FieldByName("UniqueID").SetAsString(MakeUniqueID(4)); };

  setFrameShape(QFrame::StyledPanel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel("Loan Rate by annual %", this));
  auto* initial = new QHBoxLayout;
  initial->addWidget(new QLabel("Initial Rate:", this));
  edInitialRate = new TORUdit(this);
  edInitialRate->setObjectName("edInitialRate");
  edInitialRate->SetDataType(dtPercentage);
  edInitialRate->SetDecimalPlaces(3);
  initial->addWidget(edInitialRate);
  layout->addLayout(initial);
  FModel = new TDataSetItemModel(FLoanRates.get(), this);
  grdRates = new QTableView(this);
  grdRates->setObjectName("grdRates");
  grdRates->setModel(FModel);
  grdRates->horizontalHeader()->setStretchLastSection(true);
  layout->addWidget(grdRates, 1);
  auto* buttons = new QHBoxLayout;
  btnOK = new QPushButton("OK", this);
  auto* del = new QPushButton("Delete", this);
  auto* add = new QPushButton("&Add", this);
  buttons->addWidget(btnOK);
  buttons->addWidget(del);
  buttons->addWidget(add);
  layout->addLayout(buttons);
  connect(del, &QPushButton::clicked, this, &TLoanRateEditorFrame::DeleteRow);
  connect(add, &QPushButton::clicked, this, &TLoanRateEditorFrame::AddRow);
  // Unlike textEdited, textChanged also fires for text set by code, not just for typing.
  connect(edInitialRate, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (fEditControl) fEditControl->setText(text);
  });
  resize(320, 260);
}

TLoanRateEditorFrame::~TLoanRateEditorFrame() {
  // Members are destroyed before Qt deletes child objects, so the model outlives FLoanRates and
  // must let go of it here.
  if (FModel) FModel->SetDataSet(nullptr);
}

void TLoanRateEditorFrame::SetLoan(TORULoan* Value) {
  FLoan = Value;
  TClientDataSet& ds = *FLoanRates;
  // A row still being entered belongs to the previous loan, so it is dropped, not posted.
  if (ds.State() != TDataSetState::dsBrowse) ds.Cancel();
  ds.EmptyDataSet();
  if (!FLoan) return;
  edInitialRate->SetUserPercentageDisplay(FLoan->AnnualInterestRate());
  for (int i = 0; i < FLoan->NumberOfRateDates(); ++i) {
    const TORULoanRateDate* rate = FLoan->GetRateDate(i);
    ds.Append();
    ds.FieldByName("StartDate").SetAsDateTime(rate->Date);
    // A loan rate of 0.065 becomes 6.5 here.
    ds.FieldByName("Growth").SetAsFloat(rate->Rate * 100);
    ds.Post();
  }
  ds.First();
}

void TLoanRateEditorFrame::WriteToLoan() {
  if (!FLoan) return;
  TClientDataSet& ds = *FLoanRates;
  // Posting first brings a row that is still being typed into the loop below.
  if (ds.State() != TDataSetState::dsBrowse) ds.Post();
  FLoan->ClearLoanRateList();
  FLoan->SetAnnualInterestRate(edInitialRate->UserPercentageDisplay());
  ds.First();
  while (!ds.Eof()) {
    // The time of day is cut off: a date value of 45000.75 reaches the loan as 45000.
    FLoan->AddLoanRateDate(std::trunc(ds.FieldByName("StartDate").AsDateTime()),
                           ds.FieldByName("Growth").AsFloat() / 100);
    ds.Next();
  }
}

void TLoanRateEditorFrame::AddRow() {
  TClientDataSet& ds = *FLoanRates;
  if (ds.State() != TDataSetState::dsBrowse) ds.Post();
  ds.Append();
  ds.FieldByName("StartDate").SetAsDateTime(std::trunc(Now()));
  // Starts from the rate stored in the loan, not from unsaved text in edInitialRate.
  ds.FieldByName("Growth").SetAsFloat(FLoan ? FLoan->AnnualInterestRate() * 100 : 0);
  ds.Post();
}

void TLoanRateEditorFrame::DeleteRow() {
  TClientDataSet& ds = *FLoanRates;
  // An unposted new row is not in the table yet, so cancelling is enough to remove it.
  if (ds.State() == TDataSetState::dsInsert)
    ds.Cancel();
  else if (!ds.IsEmpty())
    ds.Delete();
}
