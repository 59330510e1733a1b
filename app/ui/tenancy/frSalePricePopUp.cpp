/*
 * Works out an exit value for an estate from a sale date and one of two yields, and tabulates the
 * values for the months around that date. CalculateSalePrice reads the edits, gets the value
 * through ExitValueAt and passes the same yield to BuildAlternatives; the month buttons shift the
 * date and calculate again. The outcome stays in the edits until OK copies it to FSalePrice and
 * FSaleDate. The estate is borrowed, and ExitValueAt and BuildAlternatives rely on their callers
 * having found it non-null.
 */
#include "app/ui/tenancy/frSalePricePopUp.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <exception>

#include "app/dmKestro.h"
#include "app/ui/controls/FrameText.h"
#include "common/ui/ORUQtText.h"
#include "common/ui/TORUrzEdit.h"
#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "model/settings/ORUDefaultSettings.h"
#include "model/settings/ORUGlobalValuationSettings.h"
#include "model/settings/ORUValuationSettingsManager.h"
#include "model/tree/ORUValuationsLib.h"
#include "platform/Clock.h"
#include "platform/SysUtils.h"
#include "platform/UserInteraction.h"

namespace {

void Error(const std::string& AText) { UserInteraction().MessageDlg(AText, TMsgDlgType::mtError, mbOKOnly); }

}  // namespace

TSalePricePopupFrame::TSalePricePopupFrame(QWidget* AOwner) : QFrame(AOwner) {
  setObjectName("SalePricePopupFrame");
  auto* grid = new QGridLayout(this);
  rbSimpleYld = new QRadioButton("SimpleYield", this);
  rbEqYld = new QRadioButton("Eq Yield", this);
  auto* group = new QButtonGroup(this);
  group->addButton(rbSimpleYld);
  group->addButton(rbEqYld);
  edSimpleYld = MakeEdit(this, dtPercentage, 4);
  edEqYld = MakeEdit(this, dtPercentage, 4);
  grid->addWidget(rbSimpleYld, 0, 0);
  grid->addWidget(edSimpleYld, 0, 1);
  grid->addWidget(rbEqYld, 1, 0);
  grid->addWidget(edEqYld, 1, 1);
  edSaleDate = MakeEdit(this, dtDateFull);
  btnSubtractOneMonth = new QPushButton("<", this);
  btnSubtractOneMonth->setToolTip("Subtract 1 month from the sale date");
  btnIncrementOneMonth = new QPushButton(">", this);
  btnIncrementOneMonth->setToolTip("Add 1 month to the sale date");
  grid->addWidget(new QLabel("Sale Date:", this), 2, 0);
  grid->addWidget(edSaleDate, 2, 1);
  grid->addWidget(btnSubtractOneMonth, 2, 2);
  grid->addWidget(btnIncrementOneMonth, 2, 3);
  edSalePrice = MakeEdit(this, dtCurrency);
  edSalePrice->SetORUStyle(bsOutput);
  grid->addWidget(new QLabel("Sale Price:", this), 3, 0);
  grid->addWidget(edSalePrice, 3, 1);
  btnCalculate = new QPushButton("Calculate Sale Price", this);
  btnCalculate->setToolTip("Calculate the sale price from the given yield");
  grid->addWidget(btnCalculate, 3, 2, 1, 2);
  grSensitivity = new QTableWidget(0, 2, this);
  grSensitivity->setHorizontalHeaderLabels({"Sale Date", "Exit Value"});
  grSensitivity->verticalHeader()->hide();
  grSensitivity->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grSensitivity->horizontalHeader()->setStretchLastSection(true);
  grid->addWidget(new QLabel("Alternative Sale Dates for this property", this), 4, 0, 1, 4);
  grid->addWidget(grSensitivity, 5, 0, 1, 4);
  btnOK = new QPushButton("OK - use this value", this);
  btnCancel = new QPushButton("Cancel", this);
  grid->addWidget(btnOK, 6, 2);
  grid->addWidget(btnCancel, 6, 3);

  connect(rbSimpleYld, &QRadioButton::clicked, this, [this] { ChooseYield(true); });
  connect(rbEqYld, &QRadioButton::clicked, this, [this] { ChooseYield(false); });
  connect(btnCalculate, &QPushButton::clicked, this, &TSalePricePopupFrame::CalculateSalePrice);
  connect(btnIncrementOneMonth, &QPushButton::clicked, this, [this] { StepMonth(1); });
  connect(btnSubtractOneMonth, &QPushButton::clicked, this, [this] { StepMonth(-1); });
  // Price and date are stored before Closed is emitted, so a slot that reads SalePrice() and
  // SaleDate() gets the final values. Cancel keeps the same order with -1 and 0.
  connect(btnOK, &QPushButton::clicked, this, [this] {
    edSalePrice->FormatData();
    FSalePrice = edSalePrice->Value();
    FSaleDate = edSaleDate->Date();
    emit Closed(true);
  });
  connect(btnCancel, &QPushButton::clicked, this, [this] {
    FSalePrice = -1;
    FSaleDate = 0;
    emit Closed(false);
  });

  // setChecked does not emit clicked, so the edits' styles have to be set by a direct call.
  rbSimpleYld->setChecked(true);
  ChooseYield(true);
  // The data module, its manager or the settings may be absent, in which case the yields are left
  // unset. Otherwise both start from the same default rate.
  TORUPortfolioManager* manager = KestroDM() ? KestroDM()->PortfolioManager() : nullptr;
  TORUValuationSettingsManager* settings = manager ? manager->ValuationSettingsManager() : nullptr;
  if (settings && settings->DefaultSettings()) {
    edSimpleYld->SetUserPercentageDisplay(settings->DefaultSettings()->HardcoreRate());
    edEqYld->SetUserPercentageDisplay(settings->DefaultSettings()->HardcoreRate());
  }
}

// Changes the look of the edits alone; the calculation asks rbSimpleYld which yield applies.
void TSalePricePopupFrame::ChooseYield(bool ASimple) {
  edSimpleYld->SetORUStyle(ASimple ? bsInput : bsNotUsed);
  edEqYld->SetORUStyle(ASimple ? bsNotUsed : bsInput);
}

void TSalePricePopupFrame::SetEstate(TORUEstate* AEstate) {
  FEstate = AEstate;
  if (!FEstate) return;
  edSalePrice->SetValue(FEstate->SalePrice);
  FSalePrice = FEstate->SalePrice;
  FSaleDate = FEstate->SaleDate();
  // A sale date of 0, or one 999999 days or more from today, counts as not set, and the edit
  // proposes the middle of the hold period instead. FSaleDate keeps the estate's own value until
  // OK or Cancel.
  if (FSaleDate > 0 && FSaleDate < Date() + 999999) {
    edSaleDate->setText(DateText(FSaleDate));
  } else if (TORUGlobalValuationSettings* global = FEstate->GlobalValuationSettings()) {
    edSaleDate->setText(DateText(global->HalfWayThroughHoldPeriod()));
  }
}

double TSalePricePopupFrame::ExitValueAt(TDateTime ADate, double AYield) {
  return FEstate->GetExitValueForDateForYield(ADate, AYield, rbSimpleYld->isChecked());
}

// A missing sale date stops everything. A missing yield or a failed valuation reports an error and
// leaves the price as it was, but the table is still rebuilt.
void TSalePricePopupFrame::CalculateSalePrice() {
  if (!FEstate) return;
  const TDateTime saleDate = edSaleDate->Date();
  if (saleDate <= 0) {
    Error("Cannot calculate Sale Price without a Sale Date");
    return;
  }
  const double yield =
      rbSimpleYld->isChecked() ? edSimpleYld->UserPercentageDisplay() : edEqYld->UserPercentageDisplay();
  if (yield <= 0) {
    Error("Cannot calculate Sale Price without a yield");
  } else {
    try {
      // Done once here, ahead of the first ExitValueAt; BuildAlternatives relies on it and does
      // not repeat it.
      FEstate->PrepareForValuation();
      edSalePrice->SetValue(ExitValueAt(saleDate, yield));
    } catch (const std::exception&) {
      Error("Cannot calculate Sale Price at this time");
    }
  }
  BuildAlternatives(saleDate, yield);
}

void TSalePricePopupFrame::BuildAlternatives(TDateTime ASaleDate, double AYield) {
  grSensitivity->setRowCount(0);
  TORUGlobalValuationSettings* global = FEstate->GlobalValuationSettings();
  // No row is earlier than 90 days after the valuation date. With a valuation serial of 45000 the
  // limit is 45090, so a first date of 45080 is moved on by a month.
  const TDateTime earliest = (global ? global->ValuationDate() : 0) + 90;
  TDateTime date = IncValuationPeriods(-24, vpMONTHLY, ASaleDate);
  while (date < earliest) date = IncValuationPeriods(1, vpMONTHLY, date);
  // The end is exclusive: for a sale date on the 15th the rows run from month -24 to month +23,
  // which makes 48 if the limit above cuts none. If that limit lies beyond the end, the table
  // stays empty.
  const TDateTime last = IncValuationPeriods(24, vpMONTHLY, ASaleDate);
  for (int row = 0; date < last; date = IncValuationPeriods(1, vpMONTHLY, date), ++row) {
    double value = 0;
    // A failure at one date gives that row a value of 0 and lets the others go on, without a
    // message per row.
    try {
      value = AYield > 0 ? ExitValueAt(date, AYield) : 0;
    } catch (const std::exception&) {
      value = 0;
    }
    grSensitivity->insertRow(row);
    auto* when = new QTableWidgetItem(ToQ(FormatDateTime("mm-yy", date)));
    // The cell's text has just month and year, so the full serial is kept with the item.
    when->setData(Qt::UserRole, static_cast<double>(date));
    grSensitivity->setItem(row, 0, when);
    grSensitivity->setItem(row, 1, new QTableWidgetItem(MoneyText(value)));
  }
}

void TSalePricePopupFrame::StepMonth(int AMonths) {
  const TDateTime date = edSaleDate->Date();
  // Without a date there is nothing to shift, and CalculateSalePrice then reports the missing
  // date.
  if (date > 0) edSaleDate->setText(DateText(IncValuationPeriods(AMonths, vpMONTHLY, date)));
  CalculateSalePrice();
}
