/*
 * Lets the user edit a growth record as an initial rate plus a table of dated rates. SetERVGrowth
 * keeps the pointer and loads the controls through ConvertFromGrowthToCDS; ConvertFromCDSToGrowth
 * clears the record and rebuilds it from the controls. Changes to the rates stay on screen until
 * that second call, while the continue-beyond box writes to the record at once. A serial number
 * hidden in each row remembers the order of entry, because AppendRow sorts the table by date.
 */
#include "app/ui/valuation/frGrowthEditor.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <algorithm>
#include <cmath>
#include <vector>

#include "app/ui/valuation/ValuationUi.h"
#include "common/ORULib.h"
#include "model/settings/ORUGrowth.h"
#include "model/tree/ORUValuationsLib.h"
#include "platform/Clock.h"
#include "platform/SysUtils.h"

using namespace valuation_ui;

namespace {

enum { colDate, colGrowth, colUniqueID };
constexpr int kSerialRole = Qt::UserRole + 1;

// A date cell ordered by its day serial; an unreadable date becomes today.
class TDateItem : public QTableWidgetItem {
 public:
  using QTableWidgetItem::QTableWidgetItem;
  double Date() const {
    const TDateTime d = FlexibleStrToDate(ToStd(text()));
    // Now carries the time of day as a fraction; cutting it off leaves a whole day, the same form
    // AddRow uses.
    return d == 0 ? std::trunc(Now()) : d;
  }
  // Sorting compares day serials because the cell text would put 01-Feb-2026 ahead of 15-Jan-2025.
  // The cast needs every item in colDate to be a TDateItem, which AppendRow sees to.
  bool operator<(const QTableWidgetItem& AOther) const override {
    return Date() < static_cast<const TDateItem&>(AOther).Date();
  }
};

// Takes a percentage, not a fraction: 2.5 gives 2.500%.
std::string GrowthText(double APercent) { return FloatToStrF(APercent, TFloatFormat::ffFixed, 15, 3) + "%"; }

}  // namespace

TGrowthEditorFrame::TGrowthEditorFrame(QWidget* AOwner) : QFrame(AOwner) {
  setObjectName("GrowthEditor");
  auto* grid = new QGridLayout(this);
  grid->addWidget(NewLabel(this, "Growth by annual %"), 0, 0, 1, 4);
  grid->addWidget(NewLabel(this, "Initial Growth:"), 1, 0);
  edInitialGrowth = NewEdit(this, "edInitialGrowth", dtPercentage, 3);
  grid->addWidget(edInitialGrowth, 1, 1);
  btnOK = new QPushButton("OK", this);
  grid->addWidget(btnOK, 1, 3);
  grGrowth = new QTableWidget(0, 3, this);
  grGrowth->setObjectName("grGrowth");
  grGrowth->setHorizontalHeaderLabels({"From Date", "ERV Growth", "UniqueID"});
  grGrowth->setColumnHidden(colUniqueID, true);
  grGrowth->verticalHeader()->hide();
  grGrowth->setMinimumSize(240, 140);
  grid->addWidget(grGrowth, 2, 0, 1, 4);
  btnDelete = new QPushButton("Delete", this);
  btnAdd = new QPushButton("&Add", this);
  grid->addWidget(btnDelete, 3, 0);
  grid->addWidget(btnAdd, 3, 1);
  cbContinueBeyond = new QCheckBox("Growth continues beyond analysis period", this);
  grid->addWidget(cbContinueBeyond, 4, 0, 1, 4);

  connect(btnOK, &QPushButton::clicked, this, &TGrowthEditorFrame::OkClicked);
  connect(btnAdd, &QPushButton::clicked, this, &TGrowthEditorFrame::AddRow);
  connect(btnDelete, &QPushButton::clicked, this, &TGrowthEditorFrame::DeleteRow);
  // Entering an empty grid starts the first dated rate.
  OnEvent(grGrowth, QEvent::FocusIn, [this] {
    if (grGrowth->rowCount() == 0) AddRow();
  });
  connect(edInitialGrowth, &QLineEdit::textChanged, this, [this](const QString& AText) {
    if (EditControl) EditControl->setText(AText);
  });
  connect(cbContinueBeyond, &QCheckBox::clicked, this, [this](bool AChecked) {
    if (FERVGrowth) FERVGrowth->SetContinueBeyondAnalysisPeriod(AChecked);
  });
  connect(grGrowth, &QTableWidget::cellChanged, this, [this](int ARow, int AColumn) {
    QTableWidgetItem* item = grGrowth->item(ARow, AColumn);
    if (!item) return;
    // Rewriting the cell would raise cellChanged again from inside its own handler, so the table's
    // signals stay blocked until the lambda ends.
    const QSignalBlocker block(grGrowth);
    if (AColumn == colDate)
      item->setText(ToQ(FormatDateTime("dd-mmm-yyyy", static_cast<TDateItem*>(item)->Date())));
    else if (AColumn == colGrowth)
      item->setText(ToQ(GrowthText(CleanStrToFloat(ToStd(item->text())))));
  });
}

void TGrowthEditorFrame::SetERVGrowth(TORUGrowth* AGrowth) {
  FERVGrowth = AGrowth;
  cbContinueBeyond->setChecked(AGrowth && AGrowth->ContinueBeyondAnalysisPeriod());
  ConvertFromGrowthToCDS();
}

// Takes the growth as a percentage. Sorting is off while the cells go in, since a row that moved
// once its date was set would leave the remaining cells in another row. Blocked signals keep the
// cellChanged handler away from half-filled rows.
int TGrowthEditorFrame::AppendRow(double ADate, double AGrowthPercent) {
  const QSignalBlocker block(grGrowth);
  grGrowth->setSortingEnabled(false);
  const int row = grGrowth->rowCount();
  grGrowth->insertRow(row);
  grGrowth->setItem(row, colDate, new TDateItem(ToQ(FormatDateTime("dd-mmm-yyyy", ADate))));
  grGrowth->setItem(row, colGrowth, new QTableWidgetItem(ToQ(GrowthText(AGrowthPercent))));
  auto* id = new QTableWidgetItem(ToQ(MakeUniqueID(4)));
  id->setData(kSerialRole, FNextSerial++);
  grGrowth->setItem(row, colUniqueID, id);
  grGrowth->setSortingEnabled(true);
  grGrowth->sortByColumn(colDate, Qt::AscendingOrder);
  return row;
}

void TGrowthEditorFrame::ConvertFromGrowthToCDS() {
  grGrowth->setRowCount(0);
  FNextSerial = 0;
  if (!FERVGrowth) return;
  // Rate 0 is the initial rate and is passed as a fraction. The dated rates start at 1 and are
  // multiplied by 100 for their cells, so 0.025 is shown as 2.500%.
  edInitialGrowth->SetUserPercentageDisplay(FERVGrowth->Rate(0));
  for (int i = 1; i <= FERVGrowth->NumberOfExtraRates(); ++i)
    AppendRow(FERVGrowth->RateDate(i), FERVGrowth->Rate(i) * 100);
}

void TGrowthEditorFrame::ConvertFromCDSToGrowth() {
  if (!FERVGrowth) return;
  // The record is emptied first, so rows deleted from the table disappear from it as well.
  FERVGrowth->ClearRates();
  FERVGrowth->SetInitialRate(edInitialGrowth->UserPercentageDisplay());
  // In the order the rows were entered, not the order shown.
  std::vector<std::pair<int, int>> order;
  for (int row = 0; row < grGrowth->rowCount(); ++row)
    order.emplace_back(grGrowth->item(row, colUniqueID)->data(kSerialRole).toInt(), row);
  std::sort(order.begin(), order.end());
  for (auto [serial, row] : order) {
    (void)serial;
    const double date = static_cast<TDateItem*>(grGrowth->item(row, colDate))->Date();
    FERVGrowth->AddNewRate(CleanStrToFloat(ToStd(grGrowth->item(row, colGrowth)->text())) / 100, date);
  }
}

void TGrowthEditorFrame::AddRow() { AppendRow(std::trunc(Now()), 0); }

void TGrowthEditorFrame::DeleteRow() {
  if (grGrowth->rowCount() == 0) return;
  const int row = grGrowth->currentRow();
  // currentRow is -1 when no cell is current; the last row shown is then the one removed.
  grGrowth->removeRow(row < 0 ? grGrowth->rowCount() - 1 : row);
}
