#include "app/ui/tenancy/frAccZoned.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>

#include "app/ui/controls/FrameText.h"
#include "common/ui/ORUQtText.h"
#include "common/ui/TORUrzEdit.h"
#include "model/holdings/ORUAccommodation.h"
#include "model/holdings/ORUTenancy.h"
#include "model/settings/ORUERV.h"
#include "platform/SysUtils.h"

namespace {

double CellNumber(const QTableWidget& AGrid, int ARow, int AColumn) {
  const QTableWidgetItem* item = AGrid.item(ARow, AColumn);
  return item ? CleanStrToFloat(ToStd(item->text())) : 0;
}

void SetCell(QTableWidget& AGrid, int ARow, int AColumn, const QString& AText, bool AEditable = true) {
  auto* item = new QTableWidgetItem(AText);
  if (!AEditable) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
  AGrid.setItem(ARow, AColumn, item);
}

QString Number(double AValue, int ADecimals) {
  return ToQ(FloatToStrF(AValue, TFloatFormat::ffNumber, 12, ADecimals));
}

// An adjustment as the grid shows it: "+5.000%".
QString PercentText(double APercent) { return ToQ(FormatFloat("+0.000%;-0.000%;0.000%", APercent)); }

// The letter of the adjustment rows: G, A or O; 0 for the kinds the page does not show.
char AppliesToLetter(const TORUAccAdjustment& AAdj) {
  switch (AAdj.AppliesTo()) {
    case atGroundFloor:
      return 'G';
    case atAncillary:
      return 'A';
    case atOverall:
      return 'O';
    default:
      return 0;
  }
}

QTableWidget* MakeGrid(QWidget* AParent, const QStringList& AColumns) {
  auto* grid = new QTableWidget(0, static_cast<int>(AColumns.size()), AParent);
  grid->setHorizontalHeaderLabels(AColumns);
  grid->verticalHeader()->hide();
  grid->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
  grid->setMinimumSize(460, 160);
  return grid;
}

}  // namespace

double TAccZonedFrame::ERVSayFor(double ATotal) { return std::trunc(ATotal / 100 + 0.5) * 100; }

TAccZonedFrame::TAccZonedFrame(QWidget* AOwner) : QFrame(AOwner) {
  setObjectName("AccZonedFrame");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel("Enter your areas and detailed ERVS here", this));
  pcAccommodation = new QTabWidget(this);
  layout->addWidget(pcAccommodation, 1);

  auto* zones = new QWidget;
  auto* zl = new QGridLayout(zones);
  edZoneARate = MakeEdit(zones, dtCurrency, 2);
  zl->addWidget(new QLabel("Zone A Rate", zones), 0, 0);
  zl->addWidget(edZoneARate, 0, 1);
  btnAddZone = new QPushButton("Add New Zone", zones);
  zl->addWidget(btnAddZone, 0, 2);
  grZones = MakeGrid(zones, {"No.", "Zone", "Area", "A /", "ITZA", "Total"});
  zl->addWidget(grZones, 1, 0, 1, 4);
  pcAccommodation->addTab(zones, "Ground Floor");

  auto* ancillary = new QWidget;
  auto* al = new QGridLayout(ancillary);
  lbUnits = new QLabel(ancillary);
  al->addWidget(lbUnits, 0, 0);
  btnAddAncillary = new QPushButton("Add Accommodation Row", ancillary);
  al->addWidget(btnAddAncillary, 0, 1);
  grAncillary = MakeGrid(ancillary, {"Idx", "Floor/Area Name", "Area", "Rate psu", "Total"});
  al->addWidget(grAncillary, 1, 0, 1, 3);
  pcAccommodation->addTab(ancillary, "Ancillary");

  auto* adjustments = new QWidget;
  auto* jl = new QGridLayout(adjustments);
  btnAddAdjustment = new QPushButton("Add Adjustment", adjustments);
  btnDeleteAdjustment = new QPushButton("Delete Adjustment", adjustments);
  jl->addWidget(btnAddAdjustment, 0, 0);
  jl->addWidget(btnDeleteAdjustment, 0, 1);
  grAdjustments = MakeGrid(adjustments, {"Adjustment", "Applies To", "Description"});
  grAdjustments->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
  grAdjustments->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
  grAdjustments->setMinimumHeight(100);
  jl->addWidget(grAdjustments, 1, 0, 1, 3);
  jl->addWidget(new QLabel("Notes on Accommodation", adjustments), 2, 0, 1, 3);
  mmNotes = new QPlainTextEdit(adjustments);
  mmNotes->setFixedHeight(60);
  jl->addWidget(mmNotes, 3, 0, 1, 3);
  jl->setColumnStretch(2, 1);
  pcAccommodation->addTab(adjustments, "Adjustments and Notes");

  auto* bottom = new QGridLayout;
  edGroundFloorTotal = MakeEdit(this, dtCurrency);
  edAncillaryTotal = MakeEdit(this, dtCurrency);
  edCombinedTotal = MakeEdit(this, dtCurrency);
  int c = 0;
  for (auto [caption, edit] : {std::pair<const char*, TORUrzEdit*>{"Ground Floor Total", edGroundFloorTotal},
                               {"Ancillary Total", edAncillaryTotal},
                               {"Total", edCombinedTotal}}) {
    edit->SetORUStyle(bsOutput);
    bottom->addWidget(new QLabel(caption, this), 0, c);
    bottom->addWidget(edit, 1, c++);
  }
  lbGroundFloorAdjustments = new QLabel(this);
  lbAncillaryAdjustments = new QLabel(this);
  lbOverallAdjustments = new QLabel(this);
  for (int i = 0; QLabel * note : {lbGroundFloorAdjustments, lbAncillaryAdjustments, lbOverallAdjustments})
    bottom->addWidget(note, 2, i++);
  edERVSay = MakeEdit(this, dtCurrency);
  btnSetERVSay = new QPushButton("ERV Say", this);
  bottom->addWidget(btnSetERVSay, 0, c);
  bottom->addWidget(edERVSay, 1, c++);
  btnCancel = new QPushButton("Cancel", this);
  btnOK = new QPushButton("OK", this);
  btnOK->setDefault(true);
  bottom->addWidget(btnCancel, 1, c++);
  bottom->addWidget(btnOK, 1, c);
  layout->addLayout(bottom);

  connect(grZones, &QTableWidget::itemChanged, this, [this] { RefreshTotals(); });
  connect(grAncillary, &QTableWidget::itemChanged, this, [this] { RefreshTotals(); });
  connect(edZoneARate, &QLineEdit::editingFinished, this, [this] {
    edZoneARate->FormatData();
    RefreshTotals();
  });
  connect(btnAddZone, &QPushButton::clicked, this, [this] {
    const int row = grZones->rowCount();
    grZones->insertRow(row);
    SetCell(*grZones, row, 0, QString::number(row + 1), false);
  });
  connect(btnAddAncillary, &QPushButton::clicked, this, [this] {
    const int row = grAncillary->rowCount();
    grAncillary->insertRow(row);
    SetCell(*grAncillary, row, 0, QString::number(row + 1), false);
  });
  connect(grAdjustments, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* AItem) {
    if (FLoading) return;
    if (AItem->column() == 0) {
      FLoading = true;
      AItem->setText(PercentText(CleanStrToFloat(ToStd(AItem->text()))));
      FLoading = false;
    }
    RefreshTotals();
  });
  connect(btnAddAdjustment, &QPushButton::clicked, this, [this] { AddAdjustmentRow(0, 'G', QString()); });
  connect(btnDeleteAdjustment, &QPushButton::clicked, this, [this] {
    if (grAdjustments->currentRow() >= 0) grAdjustments->removeRow(grAdjustments->currentRow());
    RefreshTotals();
  });
  connect(btnSetERVSay, &QPushButton::clicked, this,
          [this] { edERVSay->SetValue(ERVSayFor(edCombinedTotal->Value())); });
  connect(btnCancel, &QPushButton::clicked, this, &TAccZonedFrame::Load);
  connect(btnOK, &QPushButton::clicked, this, [this] {
    SaveChanges();
    emit OkClicked();
  });
}

void TAccZonedFrame::SetTenancy(TORUTenancy* ATenancy) {
  FTenancy = ATenancy;
  Load();
}

void TAccZonedFrame::Load() {
  FLoading = true;
  grZones->setRowCount(0);
  grAncillary->setRowCount(0);
  grAdjustments->setRowCount(0);
  mmNotes->clear();
  if (FTenancy) {
    TORUAccommodationList& list = *FTenancy->AccomList();
    // A unit whose zones carry their own rate shows the first one's.
    double rate = list.ZoneARate();
    if (rate == 0 && list.NumberOfGFAccommodations() > 0) rate = list.GFAccommodation(0)->ERVPerSqUnit();
    edZoneARate->SetValue(rate);
    for (int i = 0; i < list.NumberOfGFAccommodations(); ++i) {
      const TORUZonedAccommodation& zone = *list.GFAccommodation(i);
      grZones->insertRow(i);
      SetCell(*grZones, i, 0, QString::number(i + 1), false);
      SetCell(*grZones, i, 1, ToQ(zone.AccUnitName()));
      SetCell(*grZones, i, 2, Number(zone.Area(), 2));
      SetCell(*grZones, i, 3, zone.Denominator() > 0 ? Number(zone.Denominator(), 0) : QString());
    }
    for (int i = 0; i < list.NumberOfAncillaryAccommodations(); ++i) {
      const TORUAncillaryAccommodation& area = *list.AncillaryAccommodation(i);
      grAncillary->insertRow(i);
      SetCell(*grAncillary, i, 0, QString::number(i + 1), false);
      SetCell(*grAncillary, i, 1, ToQ(area.AccUnitName()));
      SetCell(*grAncillary, i, 2, Number(area.Area(), 2));
      SetCell(*grAncillary, i, 3, Number(area.ERVPerSqUnit(), 2));
    }
    // Adjustments of other kinds (a zone's, an income's) are kept but not shown.
    for (int i = 0; i < list.NumberOfGFAdjustments(); ++i) {
      const TORUAccAdjustment& adj = *list.GFAdjustment(i);
      if (AppliesToLetter(adj))
        AddAdjustmentRow(adj.PercentageAdjustment() * 100, 'G', ToQ(adj.Description()));
    }
    for (int i = 0; i < list.NumberOfAncillaryAdjustments(); ++i) {
      const TORUAccAdjustment& adj = *list.AncillaryAdjustment(i);
      if (const char letter = AppliesToLetter(adj))
        AddAdjustmentRow(adj.PercentageAdjustment() * 100, letter, ToQ(adj.Description()));
    }
    mmNotes->setPlainText(ToQ(list.Notes()));
    edERVSay->SetValue(FTenancy->ERV()->AmountUnweighted().ToDouble());
    lbUnits->setText(list.DimensionsAreMetric() ? "Measurements are metric" : "Measurements are imperial");
  }
  FLoading = false;
  RefreshTotals();
}

double TAccZonedFrame::ZoneRowTotal(int ARow, double* AITZA) const {
  TORUZonedAccommodation zone;
  zone.SetArea(CellNumber(*grZones, ARow, 2));
  if (const double denominator = CellNumber(*grZones, ARow, 3); denominator > 0)
    zone.SetDenominator(denominator);
  zone.SetERVPerSqUnit(edZoneARate->Value());
  if (AITZA) *AITZA = zone.WeightedArea();
  return zone.TotalERV();
}

double TAccZonedFrame::AncillaryRowTotal(int ARow) const {
  TORUAncillaryAccommodation area;
  area.SetArea(CellNumber(*grAncillary, ARow, 2));
  area.SetERVPerSqUnit(CellNumber(*grAncillary, ARow, 3));
  return area.TotalERV();
}

void TAccZonedFrame::RefreshTotals() {
  if (FLoading) return;
  FLoading = true;
  double groundFloor = 0;
  for (int row = 0; row < grZones->rowCount(); ++row) {
    double itza = 0;
    const double total = ZoneRowTotal(row, &itza);
    SetCell(*grZones, row, 4, Number(itza, 2), false);
    SetCell(*grZones, row, 5, MoneyText(total), false);
    groundFloor += total;
  }
  double ancillary = 0;
  for (int row = 0; row < grAncillary->rowCount(); ++row) {
    const double total = AncillaryRowTotal(row);
    SetCell(*grAncillary, row, 4, MoneyText(total), false);
    ancillary += total;
  }
  const double groundFloorAdj = AdjustmentTotal('G'), ancillaryAdj = AdjustmentTotal('A'),
               overallAdj = AdjustmentTotal('O');
  const double groundFloorAdjusted = groundFloor * (1 + groundFloorAdj / 100);
  const double ancillaryAdjusted = ancillary * (1 + ancillaryAdj / 100);
  edGroundFloorTotal->SetValue(groundFloorAdjusted);
  edAncillaryTotal->SetValue(ancillaryAdjusted);
  edCombinedTotal->SetValue((groundFloorAdjusted + ancillaryAdjusted) * (1 + overallAdj / 100));
  lbGroundFloorAdjustments->setText(AdjustmentNote(groundFloor, groundFloorAdj));
  lbAncillaryAdjustments->setText(AdjustmentNote(ancillary, ancillaryAdj));
  lbOverallAdjustments->setText(AdjustmentNote(groundFloorAdjusted + ancillaryAdjusted, overallAdj));
  FLoading = false;
}

QString TAccZonedFrame::AdjustmentNote(double AUnadjustedRent, double APercent) {
  if (APercent == 0) return {};
  return "(" + MoneyText(AUnadjustedRent) + (APercent > 0 ? " +" : " ") +
         ToQ(FormatFloat("0.000", APercent)) + "%)";
}

void TAccZonedFrame::AddAdjustmentRow(double APercent, char AAppliesTo, const QString& ADescription) {
  const bool loading = FLoading;
  FLoading = true;
  const int row = grAdjustments->rowCount();
  grAdjustments->insertRow(row);
  SetCell(*grAdjustments, row, 0, PercentText(APercent));
  auto* appliesTo = new QComboBox(grAdjustments);
  appliesTo->addItems({"G = Ground Floor", "A = Ancillary", "O = Overall"});
  appliesTo->setCurrentIndex(QString("GAO").indexOf(QChar(AAppliesTo)));
  connect(appliesTo, &QComboBox::currentIndexChanged, this, [this] { RefreshTotals(); });
  grAdjustments->setCellWidget(row, 1, appliesTo);
  SetCell(*grAdjustments, row, 2, ADescription);
  FLoading = loading;
  RefreshTotals();
}

double TAccZonedFrame::AdjustmentTotal(char AAppliesTo) const {
  double total = 0;
  for (int row = 0; row < grAdjustments->rowCount(); ++row) {
    const auto* appliesTo = qobject_cast<const QComboBox*>(grAdjustments->cellWidget(row, 1));
    if (appliesTo && appliesTo->currentIndex() == QString("GAO").indexOf(QChar(AAppliesTo)))
      total += CellNumber(*grAdjustments, row, 0);
  }
  return total;
}

void TAccZonedFrame::SaveChanges() {
  if (!FTenancy) return;
  edERVSay->FormatData();
  FTenancy->ERV()->SetAmountUnweighted(Currency::FromDouble(edERVSay->Value()));
  TORUAccommodationList& list = *FTenancy->AccomList();
  edZoneARate->FormatData();
  list.ClearGFAccomodations();
  for (int row = 0; row < grZones->rowCount(); ++row) {
    TORUZonedAccommodation* zone =
        list.AddGFAccommodation(CellNumber(*grZones, row, 2), edZoneARate->Value());
    if (const QTableWidgetItem* name = grZones->item(row, 1)) zone->SetAccUnitName(ToStd(name->text()));
    if (const double denominator = CellNumber(*grZones, row, 3); denominator > 0)
      zone->SetDenominator(denominator);
  }
  for (int i = list.NumberOfGFAdjustments() - 1; i >= 0; --i)
    if (AppliesToLetter(*list.GFAdjustment(i))) list.DeleteGFAdjustment(i);
  for (int i = list.NumberOfAncillaryAdjustments() - 1; i >= 0; --i)
    if (AppliesToLetter(*list.AncillaryAdjustment(i))) list.DeleteAncillaryAdjustment(i);
  for (int row = 0; row < grAdjustments->rowCount(); ++row) {
    const auto* appliesTo = qobject_cast<const QComboBox*>(grAdjustments->cellWidget(row, 1));
    const int kind = appliesTo ? appliesTo->currentIndex() : -1;
    if (kind < 0) continue;
    TORUAccAdjustment* adj = kind == 0 ? list.AddGFAdjustment() : list.AddAncillaryAdjustment();
    adj->SetAppliesTo(kind == 0 ? atGroundFloor : kind == 1 ? atAncillary : atOverall);
    adj->SetPercentageAdjustment(CellNumber(*grAdjustments, row, 0) / 100);
    if (const QTableWidgetItem* text = grAdjustments->item(row, 2)) adj->SetDescription(ToStd(text->text()));
  }
  list.SetNotes(ToStd(mmNotes->toPlainText()));
  list.ClearAncillaryAccomodations();
  for (int row = 0; row < grAncillary->rowCount(); ++row) {
    TORUAncillaryAccommodation* area = list.AddAncillaryAccommodation();
    if (const QTableWidgetItem* name = grAncillary->item(row, 1)) area->SetAccUnitName(ToStd(name->text()));
    area->SetArea(CellNumber(*grAncillary, row, 2));
    area->SetERVPerSqUnit(CellNumber(*grAncillary, row, 3));
  }
}
