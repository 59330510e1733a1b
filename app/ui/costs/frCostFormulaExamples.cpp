#include "app/ui/costs/frCostFormulaExamples.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <array>
#include <utility>

#include "common/ui/ORUQtText.h"
#include "model/costs/ORUAdvancedCost.h"

namespace {

constexpr std::array<std::pair<const char*, const char*>, 6> kNames{{
    {"Property Rent:", "PropertyRent or PR"},
    {"Property ERV:", "PropertyERV or PE"},
    {"Property Area:", "PropertyArea or PA"},
    {"Unit Rent:", "UnitRent / TenancyRent / UR / TR"},
    {"Unit ERV:", "UnitERV / TenancyERV / UE / TE"},
    {"Unit Area:", "UnitArea / TenancyArea / UA / TA"},
}};

constexpr std::array<std::pair<const char*, const char*>, 10> kExamples{{
    {"10% of Property Rent", "0.1 * PropertyRent"},
    {"5% of Prop Rent + 5% of Prop ERV", "(0.05 * PR) + (0.05 * PE)"},
    {"\xC2\xA3"
     "500 + 10% of Prop Rent",
     "500 + (0.1 * PR)"},
    {"The higher of 1000 or 5% of the Property's Rent", "Max (1000, PR*0.05)"},
    {"\xC2\xA3"
     "25 per sq ft or sq mt of Property",
     "PropArea * 25"},
    {"10% of Unit Rent", "0.1 * UnitRent"},
    {"5% of Unit Rent + 5% of Unit ERV", "(0.05 * UR) + (0.05 * UE)"},
    {"\xC2\xA3"
     "500 + 10% of Unit Rent",
     "500 + (0.1 * TenancyRent)"},
    {"The higher of 1000 or 5% of the Unit's Rent", "Max (1000, TR*0.05)"},
    {"\xC2\xA3"
     "25 per sq ft or sq mt of Unit",
     "UnitArea * 25"},
}};

}  // namespace

TCostFormulaExamplesFrame::TCostFormulaExamplesFrame(QWidget* AOwner) : QFrame(AOwner) {
  setObjectName("CostFormulaExamplesFrame");
  auto* grid = new QGridLayout(this);
  grid->addWidget(
      new QLabel("You can enter a cost as a formula using a mixture of variables and constants.", this), 0, 0,
      1, 2);
  int row = 1;
  for (auto [quantity, names] : kNames) {
    grid->addWidget(new QLabel(quantity, this), row, 0);
    grid->addWidget(new QLabel(names, this), row++, 1);
  }
  grid->addWidget(new QLabel("Here are some examples.", this), row++, 0, 1, 2);
  grid->addWidget(new QLabel("To achieve this...", this), row, 0);
  grid->addWidget(new QLabel("...enter this", this), row++, 1);
  lbAchieve = new QListWidget(this);
  lbEnter = new QListWidget(this);
  for (auto [achieve, enter] : kExamples) {
    lbAchieve->addItem(QString::fromUtf8(achieve));
    lbEnter->addItem(enter);
  }
  grid->addWidget(lbAchieve, row, 0);
  grid->addWidget(lbEnter, row++, 1);
  grid->addWidget(new QLabel("Your formula:", this), row, 0);
  edFormula = new QLineEdit(this);
  grid->addWidget(edFormula, row++, 1);
  grid->addWidget(new QLabel("Double-clicking an example will copy it into your formula", this), row, 0);
  btnOK = new QPushButton("OK", this);
  grid->addWidget(btnOK, row, 1, Qt::AlignRight);

  // A row chosen in either list is chosen in the other.
  connect(lbAchieve, &QListWidget::currentRowChanged, lbEnter,
          [this](int ARow) { lbEnter->setCurrentRow(ARow); });
  connect(lbEnter, &QListWidget::currentRowChanged, lbAchieve,
          [this](int ARow) { lbAchieve->setCurrentRow(ARow); });
  for (QListWidget* list : {lbAchieve, lbEnter})
    connect(list, &QListWidget::itemDoubleClicked, this, [this] {
      if (const QListWidgetItem* item = lbEnter->currentItem()) {
        edFormula->setText(item->text());
        WriteFormula();
      }
    });
  connect(edFormula, &QLineEdit::editingFinished, this, &TCostFormulaExamplesFrame::WriteFormula);
  connect(btnOK, &QPushButton::clicked, this, &TCostFormulaExamplesFrame::OkClicked);
}

void TCostFormulaExamplesFrame::SetEditControl(QLineEdit* AEdit) {
  fEdit = AEdit;
  if (fEdit) edFormula->setText(fEdit->text());
}

void TCostFormulaExamplesFrame::WriteFormula() {
  if (fEdit) fEdit->setText(edFormula->text());
  if (fCost && fEdit) fCost->SetFormula(ToStd(fEdit->text()));
}
