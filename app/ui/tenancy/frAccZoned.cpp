#include "app/ui/tenancy/frAccZoned.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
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
  edGroundFloorTotal->SetValue(groundFloor);
  edAncillaryTotal->SetValue(ancillary);
  edCombinedTotal->SetValue(groundFloor + ancillary);
  FLoading = false;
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
  list.ClearAncillaryAccomodations();
  for (int row = 0; row < grAncillary->rowCount(); ++row) {
    TORUAncillaryAccommodation* area = list.AddAncillaryAccommodation();
    if (const QTableWidgetItem* name = grAncillary->item(row, 1)) area->SetAccUnitName(ToStd(name->text()));
    area->SetArea(CellNumber(*grAncillary, row, 2));
    area->SetERVPerSqUnit(CellNumber(*grAncillary, row, 3));
  }
}
