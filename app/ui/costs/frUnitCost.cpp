/*
 * Shows and stores what a unit costs while it is vacant or while it is let. Each frame hands its
 * texts to the shared base, puts its extra controls in the base's advanced grid and overrides
 * hooks that convert between list rows and the values held in FCost. User edits go through Commit,
 * while UpdateFrame does the filling. Row order is the contract between the text tables and the
 * index functions, so the two must change together.
 */
#include "app/ui/costs/frUnitCost.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QSpinBox>
#include <array>

namespace {

// Positions matter: the amount rows match AmountTypeIndex, and the interval rows match the numeric
// values of TVacantCostPaymentInterval.
const TAdvancedCostFrameBase::TTexts kVacantTexts{
    "Vacant cost or revenue adjustment",
    "Triggered whenever a unit becomes vacant, applied per unit",
    "New vacant cost",
    {"A fixed amount", "A percentage of the ERV", "A custom formula"},
    {"Once, when unit becomes vacant", "Every month while it's vacant", "Every 3 months while it's vacant",
     "Custom interval while it's vacant"},
    {{"Let cost", actUnitLet}, {"Cost from date", actFromDate}}};

// The interval rows follow kLetIntervals. With four amount rows, the vacant frame's three-row
// mapping doesn't fit here, so the let frame keeps the inherited one.
const TAdvancedCostFrameBase::TTexts kLetTexts{
    "Let Cost or revenue adjustment",
    "Triggered while a unit is let, applied per unit",
    "New let cost",
    {"A fixed amount", "A percentage of the Rent", "A percentage of the ERV", "A custom formula"},
    {"Once on being let", "Every month while it's let", "Every 3 months while it's let",
     "Custom interval while it's let"},
    {{"Vacant cost", actUnitVacant}, {"Cost from date", actFromDate}}};

// The let frame's list order; the enumeration keeps another.
constexpr std::array<TLetCostPaymentInterval, 4> kLetIntervals{lpiSingle, lpiMonthly, lpi3Monthly, lpiCustom};

}  // namespace

// ---- TUnitCostFrame

TUnitCostFrame::TUnitCostFrame(QWidget* AOwner, TORUSaveableObject* iObject, const TTexts& ATexts)
    : TAdvancedCostFrameBase(AOwner, iObject, ATexts) {
  edDeferred = new QSpinBox(this);
  // The spin box clamps to this range: a stored deferral of 1500 would show as 1200, and the next
  // write would store 1200.
  edDeferred->setRange(0, 1200);
  AdvancedGrid()->addWidget(new QLabel("Deferred by", this), 0, 0);
  AdvancedGrid()->addWidget(edDeferred, 0, 1);
  AdvancedGrid()->addWidget(new QLabel("months", this), 0, 2);
  connect(edDeferred, &QSpinBox::valueChanged, this, &TUnitCostFrame::Commit);
}

void TUnitCostFrame::FillOwn() { edDeferred->setValue(FCost->DeferCostInMonths); }

void TUnitCostFrame::WriteOwnBeforePaymentType() { FCost->DeferCostInMonths = edDeferred->value(); }

// ---- TVacantUnitCostFrame

TVacantUnitCostFrame::TVacantUnitCostFrame(QWidget* AOwner, TORUSaveableObject* iObject)
    : TUnitCostFrame(AOwner, iObject, kVacantTexts) {
  setObjectName("VacantUnitCostFrame");
  cbFirstVoidOnly = new QCheckBox("Apply to first void period only", this);
  cbFirstVoidOnly->setToolTip("Only apply this cost to the first void");
  AdvancedGrid()->addWidget(cbFirstVoidOnly, 1, 0, 1, 3);
  // The clicked signal comes from the user only; setChecked in FillOwn doesn't raise it, so
  // filling the box causes no Commit.
  connect(cbFirstVoidOnly, &QCheckBox::clicked, this, &TVacantUnitCostFrame::Commit);
  // Runs last because FillOwn needs cbFirstVoidOnly, and because the base constructors cannot
  // reach this class's overrides.
  UpdateFrame();
}

// A type without a row of its own shows as row 0, the fixed amount.
int TVacantUnitCostFrame::AmountTypeIndex(TCostFormulaType AType) const {
  return AType == cftERVPerc ? 1 : AType == cftFormula ? 2 : 0;
}

TCostFormulaType TVacantUnitCostFrame::AmountTypeAt(int AIndex) const {
  return AIndex == 1 ? cftERVPerc : AIndex == 2 ? cftFormula : cftAmount;
}

// The enumeration value is used directly as the row, without a lookup table.
int TVacantUnitCostFrame::WhenPaidIndex() const { return FCost->VacantCostPaymentInterval(); }

// A combo box without a selection gives -1, which leaves the stored interval as it was.
void TVacantUnitCostFrame::WriteWhenPaid(int AIndex) {
  if (AIndex >= 0) FCost->SetVacantCostPaymentInterval(static_cast<TVacantCostPaymentInterval>(AIndex));
}

bool TVacantUnitCostFrame::CustomIntervalChosen() const {
  return FCost->VacantCostPaymentInterval() == vpiCustom;
}

void TVacantUnitCostFrame::FillOwn() {
  TUnitCostFrame::FillOwn();
  // The box states the opposite of the field: ticked means the cost is not repeated for each void.
  cbFirstVoidOnly->setChecked(!FCost->VoidCostRepeatedForEachPeriod);
}

void TVacantUnitCostFrame::WriteOwnBeforePaymentType() {
  FCost->VoidCostRepeatedForEachPeriod = !cbFirstVoidOnly->isChecked();
  TUnitCostFrame::WriteOwnBeforePaymentType();
}

// ---- TLetUnitCostFrame

TLetUnitCostFrame::TLetUnitCostFrame(QWidget* AOwner, TORUSaveableObject* iObject)
    : TUnitCostFrame(AOwner, iObject, kLetTexts) {
  setObjectName("LetUnitCostFrame");
  UpdateFrame();
}

// Searches the table, so lpi3Monthly gives row 2; an interval missing from it falls back to row 0.
int TLetUnitCostFrame::WhenPaidIndex() const {
  for (size_t i = 0; i < kLetIntervals.size(); ++i)
    if (kLetIntervals[i] == FCost->LetCostPaymentInterval()) return static_cast<int>(i);
  return 0;
}

void TLetUnitCostFrame::WriteWhenPaid(int AIndex) {
  if (AIndex >= 0 && AIndex < static_cast<int>(kLetIntervals.size()))
    FCost->SetLetCostPaymentInterval(kLetIntervals[AIndex]);
}

bool TLetUnitCostFrame::CustomIntervalChosen() const { return FCost->LetCostPaymentInterval() == lpiCustom; }
