/*
 * Edits a list of percentage cost lines in a grid and passes one overall rate back to the edit
 * given to Initialise. FormatCosts tidies the rates and refreshes the sub total after a change; OK
 * runs ApplyCostGrid, which rebuilds the list, and then emits OkClicked. The rate sent back is the
 * one in edTotal, which takes the grid's sum only when Use Grid Total is pressed. The band choice
 * and the IRR sale tick reach the settings at once, without waiting for OK. FFilling keeps the
 * code's own cell writes from starting another format pass.
 */
#include "app/ui/valuation/frPurchaseAndSaleCosts.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app/ui/valuation/ValuationUi.h"
#include "model/settings/ORUHOValuationSettings.h"
#include "model/settings/ORUPurchaseCosts.h"
#include "platform/SysUtils.h"

using namespace valuation_ui;

namespace {

constexpr int kVisibleLines = 6;

// A row's index is also its radio button's id. The loops over the bands and the range check in
// BandChosen count six rows and have to change with this table.
const struct {
  const char* Caption;
  TStampDutyType Type;
} kBands[] = {{"Don't use Stamp Duty Bands", sdtNone},
              {"England && Wales Commercial Property 2014-15", sdtEngCom},
              {"England && Wales Residential Property", sdtEngResi},
              {"Scottish Residential Property", sdtScotResi},
              {"Scottish Commercial Property", sdtScotCom},
              {"England && Wales Commercial Property 2016", sdtEngCom2016}};

// A cell that was never filled has no item and reads as empty text.
QString Cell(const QTableWidget* AGrid, int ARow, int AColumn) {
  const QTableWidgetItem* item = AGrid->item(ARow, AColumn);
  return item ? item->text() : QString();
}

}  // namespace

TPurchaseAndSaleCostsFrame::TPurchaseAndSaleCostsFrame(QWidget* AOwner) : QFrame(AOwner) {
  auto* layout = new QHBoxLayout(this);
  auto* left = new QGridLayout;
  grCosts = new QTableWidget(kVisibleLines, 2, this);
  grCosts->setObjectName("grCosts");
  grCosts->setHorizontalHeaderLabels({"Description", "%"});
  grCosts->setColumnWidth(0, 174);
  grCosts->setColumnWidth(1, 63);
  grCosts->verticalHeader()->hide();
  grCosts->verticalHeader()->setDefaultSectionSize(20);
  grCosts->setFixedSize(174 + 63 + 22,
                        grCosts->horizontalHeader()->sizeHint().height() + kVisibleLines * 20 + 4);
  left->addWidget(grCosts, 0, 0, 1, 3);
  left->addWidget(NewLabel(this, "Sub total:"), 1, 0);
  edGridTotal = NewEdit(this, "edGridTotal", dtPercentage, 4);
  edGridTotal->SetORUStyle(bsOutput);
  left->addWidget(edGridTotal, 1, 1);
  btnUseGridTotal = new QPushButton("Use Grid Total", this);
  left->addWidget(btnUseGridTotal, 1, 2);
  left->addWidget(NewLabel(this, "Costs say:"), 2, 0);
  edTotal = NewEdit(this, "edTotal", dtPercentage, 4);
  left->addWidget(edTotal, 2, 1);
  cbDifferentForIRRSale = new QCheckBox("Different costs for IRR Sale:", this);
  cbDifferentForIRRSale->setToolTip(
      "You can set different purchase or sale costs for the IRR sale transaction by ticking this box");
  left->addWidget(cbDifferentForIRRSale, 3, 0, 1, 2);
  edIRRSaleValue = NewEdit(this, "edIRRSaleValue", dtPercentage, 4);
  left->addWidget(edIRRSaleValue, 3, 2);
  mnuOptions = new QToolButton(this);
  mnuOptions->setText("Options");
  mnuOptions->setPopupMode(QToolButton::InstantPopup);
  auto* options = new QMenu(mnuOptions);
  connect(options->addAction("Clear All"), &QAction::triggered, this, [this] { ClearAll(); });
  options->addSeparator();
  connect(options->addAction("Default Purchase Costs"), &QAction::triggered, this,
          [this] { UseDefaults(true); });
  connect(options->addAction("Default Sale Costs"), &QAction::triggered, this,
          [this] { UseDefaults(false); });
  mnuOptions->setMenu(options);
  left->addWidget(mnuOptions, 4, 0);
  btnOK = new QPushButton("OK", this);
  btnOK->setObjectName("btnOK");
  left->addWidget(btnOK, 4, 2);
  layout->addLayout(left);

  rgStampDutyBands = new QGroupBox("UK Stamp Duty (2015 onwards)", this);
  auto* bands = new QVBoxLayout(rgStampDutyBands);
  FBands = new QButtonGroup(this);
  for (int i = 0; i < 6; ++i) {
    auto* button = new QRadioButton(QString(kBands[i].Caption).replace("&&", "&"), rgStampDutyBands);
    FBands->addButton(button, i);
    bands->addWidget(button);
  }
  layout->addWidget(rgStampDutyBands);

  // Never shown: it parses and formats the text of the rate cells, and gives blank text for a zero
  // rate.
  edFormat = NewEdit(this, "edFormat", dtPercentage, 4);
  edFormat->SetBlankIfZero(true);
  edFormat->hide();

  connect(grCosts, &QTableWidget::cellChanged, this, [this] {
    if (!FFilling) FormatCosts();
  });
  connect(btnUseGridTotal, &QPushButton::clicked, this, [this] { edTotal->setText(edGridTotal->text()); });
  connect(cbDifferentForIRRSale, &QCheckBox::clicked, this, [this] { DifferentForIRRSaleClicked(); });
  connect(FBands, &QButtonGroup::idClicked, this, [this](int AIndex) { BandChosen(AIndex); });
  connect(btnOK, &QPushButton::clicked, this, [this] {
    ApplyCostGrid();
    emit OkClicked();
  });
}

// edTotal is loaded from the edit, not from the sum of the list, so a rate that differs from the
// sub total survives reopening. A null list gives a blank grid, and null settings are skipped.
void TPurchaseAndSaleCostsFrame::Initialise(TORUPurchaseCostEntryList* ACostList, TORUrzEdit* AnEdit,
                                            TORUHOValuationSettings* AHoldingObjectValuationSettings) {
  FEdit = AnEdit;
  edTotal->SetUserPercentageDisplay(AnEdit ? AnEdit->UserPercentageDisplay() : 0);
  FCostList = ACostList;
  FillGrid();
  FormatCosts();
  FSettings = AHoldingObjectValuationSettings;
  cbDifferentForIRRSale->setChecked(FSettings && FSettings->DifferentCostsForIRRExit());
  DifferentForIRRSaleClicked();
  const bool sale = FCostList && FCostList->IsSaleCost();
  edIRRSaleValue->setVisible(!sale);
  cbDifferentForIRRSale->setVisible(!sale);
  if (!sale && FSettings) edIRRSaleValue->SetUserPercentageDisplay(FSettings->IRRExitPurchaseCosts());
  edIRRSaleValue->FormatData();
  // setChecked does not raise idClicked, so showing the stored band does not run BandChosen and
  // strip a Stamp Duty line.
  if (FSettings)
    for (int i = 0; i < 6; ++i)
      if (kBands[i].Type == FSettings->StampDutyType()) FBands->button(i)->setChecked(true);
}

void TPurchaseAndSaleCostsFrame::FillGrid() {
  FFilling = true;
  const int lines = FCostList ? FCostList->Count() : 0;
  grCosts->clearContents();
  // One free line below the list, and never fewer than the six the frame shows.
  grCosts->setRowCount(std::max(kVisibleLines, lines + 1));
  for (int i = 0; i < lines; ++i) {
    // Amounts are fractions: 0.015 is shown as 1.5000%.
    const TORUPurchaseCostEntry* entry = FCostList->GetEntry(i);
    grCosts->setItem(i, 0, new QTableWidgetItem(ToQ(entry->EntryDescription())));
    grCosts->setItem(i, 1,
                     new QTableWidgetItem(
                         ToQ(FloatToStrF(entry->EntryAmount() * 100, TFloatFormat::ffFixed, 15, 4) + "%")));
  }
  FFilling = false;
}

// Passes the text of each rate through edFormat and back into its cell, adding up fractions on the
// way: 1% and 0.5% make 0.015, a sub total of 1.5000%.
void TPurchaseAndSaleCostsFrame::FormatCosts() {
  FFilling = true;
  double sum = 0;
  for (int row = 0; row < grCosts->rowCount(); ++row) {
    edFormat->setText(Cell(grCosts, row, 1));
    edFormat->FormatData();
    if (QTableWidgetItem* item = grCosts->item(row, 1)) item->setText(edFormat->text());
    sum += edFormat->UserPercentageDisplay();
  }
  // Typing into the last line opens a new one.
  if (!Cell(grCosts, grCosts->rowCount() - 1, 0).isEmpty() ||
      !Cell(grCosts, grCosts->rowCount() - 1, 1).isEmpty())
    grCosts->setRowCount(grCosts->rowCount() + 1);
  edGridTotal->SetUserPercentageDisplay(sum);
  FFilling = false;
}

// Only rows with a rate above zero go back to the list, each with its own row number: rates in
// rows 1 and 3 are added with 1 and 3. A description without a rate is left out.
void TPurchaseAndSaleCostsFrame::ApplyCostGrid() {
  if (!FCostList) return;
  FCostList->ClearEntries();
  for (int row = 0; row < grCosts->rowCount(); ++row) {
    edFormat->setText(Cell(grCosts, row, 1));
    const double rate = edFormat->UserPercentageDisplay();
    if (rate > 0) FCostList->AddAnEntry(ToStd(Cell(grCosts, row, 0)), row + 1, rate);
  }
  if (!FCostList->IsSaleCost() && FSettings)
    FSettings->SetIRRExitPurchaseCosts(edIRRSaleValue->UserPercentageDisplay());
  if (FEdit) FEdit->SetUserPercentageDisplay(edTotal->UserPercentageDisplay());
}

void TPurchaseAndSaleCostsFrame::HideBandedStampDuty() {
  rgStampDutyBands->hide();
  setFixedWidth(256 + 40);
}

// Matches the whole description in any letter case, so "stamp duty" goes but "Stamp Duty Land Tax"
// stays. ApplyCostGrid leaves the blanked rows out of the list and FillGrid reloads it without the
// gaps. This also sends edTotal to the edit before OK is pressed.
void TPurchaseAndSaleCostsFrame::RemoveFixedStampDuty() {
  for (int row = 0; row < grCosts->rowCount(); ++row)
    if (Cell(grCosts, row, 0).compare("Stamp Duty", Qt::CaseInsensitive) == 0) {
      grCosts->setItem(row, 0, new QTableWidgetItem);
      grCosts->setItem(row, 1, new QTableWidgetItem);
    }
  ApplyCostGrid();
  FillGrid();
  FormatCosts();
}

// The list keeps its entries until ApplyCostGrid runs.
void TPurchaseAndSaleCostsFrame::ClearAll() {
  grCosts->clearContents();
  FormatCosts();
}

// Changes the list itself, before OK is pressed. Reloading through Initialise also puts edTotal
// back to the edit's rate.
void TPurchaseAndSaleCostsFrame::UseDefaults(bool APurchase) {
  if (!FCostList) return;
  grCosts->clearContents();
  if (APurchase)
    FCostList->SetUpDefaultPurchaseCosts1();
  else
    FCostList->SetUpDefaultSaleCosts1();
  Initialise(FCostList, FEdit, FSettings);
}

void TPurchaseAndSaleCostsFrame::DifferentForIRRSaleClicked() {
  const bool checked = cbDifferentForIRRSale->isChecked();
  edIRRSaleValue->SetToReadOnly(!checked);
  if (FSettings) FSettings->SetDifferentCostsForIRRExit(checked);
}

// Index 0 stands for no bands and leaves the cost lines alone; any other choice removes the fixed
// line, so that duty is not entered both as a line and by band.
void TPurchaseAndSaleCostsFrame::BandChosen(int AIndex) {
  if (FSettings) FSettings->SetStampDutyType(AIndex >= 0 && AIndex < 6 ? kBands[AIndex].Type : sdtNone);
  if (AIndex > 0) RemoveFixedStampDuty();
}
