/*
 * Lets the user edit a list of cost bands in a grid that is kept in step with the list.
 * ApplyBandGrid reads the cells into the entries and then calls ShowBands, which writes them back
 * as formatted text. Changes to the grid's current cell can call ApplyBandGrid again, so FShowing
 * blocks it while the grid is being filled. The list belongs to the caller and must outlive its
 * use here.
 */
#include "app/ui/valuation/frBandedCosts.h"

#include <QDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/ui/valuation/ValuationUi.h"
#include "common/ORULib.h"
#include "model/settings/ORUBandedCosts.h"
#include "platform/SysUtils.h"

using namespace valuation_ui;

namespace {

constexpr int kWidths[] = {160, 100, 100, 100};

std::string CellText(const QTableWidget* AGrid, int ARow, int AColumn) {
  // A table cell that was never filled has no item, and counts as empty text.
  const QTableWidgetItem* item = AGrid->item(ARow, AColumn);
  return item ? ToStd(item->text()) : std::string();
}

}  // namespace

TBandedCostsFrame::TBandedCostsFrame(QWidget* AOwner) : QFrame(AOwner) {
  auto* layout = new QVBoxLayout(this);
  auto* title = NewLabel(this, "Banded Costs", "lblBandedCostsLabel");
  layout->addWidget(title);
  grdBanded = new QTableWidget(0, 4, this);
  grdBanded->setObjectName("grdBanded");
  grdBanded->setHorizontalHeaderLabels({"Title", "Lower Limit", "Upper Limit", "% Payable"});
  for (int i = 0; i < 4; ++i) grdBanded->setColumnWidth(i, kWidths[i]);
  grdBanded->verticalHeader()->hide();
  grdBanded->verticalHeader()->setDefaultSectionSize(20);
  layout->addWidget(grdBanded, 1);
  auto* buttons = new QHBoxLayout;
  auto* english = new QPushButton("Default English and Wales Bands (2014)", this);
  auto* scottish = new QPushButton("Default Scottish Bands (2014)", this);
  buttons->addWidget(english);
  buttons->addWidget(scottish);
  buttons->addStretch(1);
  layout->addLayout(buttons);
  connect(english, &QPushButton::clicked, this, [this] { UseDefaults(false); });
  connect(scottish, &QPushButton::clicked, this, [this] { UseDefaults(true); });

  // Written back whenever a cell is left or Enter is pressed.
  connect(grdBanded, &QTableWidget::currentCellChanged, this, [this] { ApplyBandGrid(); });
  // Covers the focus leaving the grid while the current cell stays the same, when
  // currentCellChanged is not sent.
  OnEvent(grdBanded, QEvent::FocusOut, [this] { ApplyBandGrid(); });
  connect(grdBanded->itemDelegate(), &QAbstractItemDelegate::closeEditor, this, [this] { ApplyBandGrid(); });
}

// The grid loses its focus while it is destroyed: nothing is written back then.
TBandedCostsFrame::~TBandedCostsFrame() {
  // Cleared before the grid goes, so that an ApplyBandGrid set off by its destruction returns at
  // once.
  FList = nullptr;
  // Deleted here while the frame's members still exist. Left to the base class, the grid would go
  // after them, and its handlers would read FList too late.
  delete grdBanded;
}

// Null is allowed: the grid is emptied and edits or defaults have no effect.
void TBandedCostsFrame::SetBandedCostList(TORUBandedCostEntryList* AList) {
  FList = AList;
  ShowBands();
}

void TBandedCostsFrame::ShowBands() {
  // Changing the row count can move the current cell, which calls ApplyBandGrid. Without the flag,
  // old or half-filled cells would overwrite the list.
  FShowing = true;
  const int bands = FList ? FList->NumberOfEntries() : 0;
  grdBanded->setRowCount(bands);
  for (int i = 0; i < bands; ++i) {
    const TORUBandedCostEntry* band = FList->GetEntry(i);
    const std::string texts[] = {
        band->EntryDescription(), FloatToStrF(band->LowerLimit(), TFloatFormat::ffCurrency, 15, 0),
        FloatToStrF(band->UpperLimit(), TFloatFormat::ffCurrency, 15, 0),
        FloatToStrF(band->PercentagePayable() * 100, TFloatFormat::ffNumber, 15, 3) + "%"};
    for (int c = 0; c < 4; ++c) {
      // Texts change in place, so an editor open on another cell stays open.
      if (QTableWidgetItem* item = grdBanded->item(i, c))
        item->setText(ToQ(texts[c]));
      else
        grdBanded->setItem(i, c, new QTableWidgetItem(ToQ(texts[c])));
    }
  }
  FShowing = false;
}

void TBandedCostsFrame::ApplyBandGrid() {
  if (!FList || FShowing) return;
  // The list may have changed length since it was last shown, so only rows present in both are
  // copied.
  const int rows = std::min(FList->NumberOfEntries(), grdBanded->rowCount());
  for (int i = 0; i < rows; ++i) {
    TORUBandedCostEntry* band = FList->GetEntry(i);
    band->SetEntryDescription(CellText(grdBanded, i, 0));
    band->SetLowerLimit(CleanStrToFloat(CellText(grdBanded, i, 1)));
    band->SetUpperLimit(CleanStrToFloat(CellText(grdBanded, i, 2)));
    // The grid shows percentages and the entry keeps a fraction: 5 typed here is stored as 0.05
    // and shown again as "5.000%".
    band->SetPercentagePayable(CleanStrToFloat(CellText(grdBanded, i, 3)) / 100);
  }
  // Shows what was stored, so typed text takes on the currency and percent formats.
  ShowBands();
}

void TBandedCostsFrame::UseDefaults(bool AScottish) {
  if (!FList) return;
  if (AScottish)
    FList->SetUpScottishDefaults(true);
  else
    FList->SetUpUKDefaults(true, false);
  // The defaults change the list directly, so the grid has to be filled again, with a new row
  // count if need be.
  ShowBands();
}

void TBandedCostsFrame::ShowAsForm(TORUBandedCostEntryList* AList) {
  QDialog form;
  form.setWindowTitle("Banded Costs");
  auto* layout = new QVBoxLayout(&form);
  layout->setContentsMargins(0, 0, 0, 0);
  // The form owns the frame and deletes it on return from this function.
  auto* frame = new TBandedCostsFrame(&form);
  layout->addWidget(frame);
  frame->SetBandedCostList(AList);
  form.resize(734, 400);
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    form.move(screen->availableGeometry().center() - form.rect().center());
  form.exec();
  // Picks up cell text not yet written when the dialog closes. The list is changed however the
  // dialog was closed, as its result is not looked at.
  frame->ApplyBandGrid();
}
