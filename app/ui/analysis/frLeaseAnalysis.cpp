#include "app/ui/analysis/frLeaseAnalysis.h"

#include <QChart>
#include <QChartView>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QLabel>
#include <stdexcept>

#include "platform/Clock.h"
#include "platform/dataset/ClientDataSet.h"
#include "reports/ui/charts/AnalysisCharts.h"

namespace {

void SetChart(QChartView& AView, std::unique_ptr<QChart> AChart) {
  QChart* old = AView.chart();
  AView.setChart(AChart.release());
  delete old;
}

TAnalysisChart Bars(TChartSeriesData ASeries, TAnalysisSeriesKind AKind, int APointsPerPage) {
  TAnalysisChart chart;
  chart.Kind = AKind;
  chart.PointsPerPage = APointsPerPage;
  ASeries.Active = true;
  chart.Series.push_back(std::move(ASeries));
  return chart;
}

}  // namespace

TLeaseAnalysisFrame::TLeaseAnalysisFrame(QWidget* AParent) : QWidget(AParent) {
  auto view = [] {
    auto* v = new QChartView(new QChart);
    v->setRenderHint(QPainter::Antialiasing);
    return v;
  };
  chMajorLeases = view();
  chRentCover = view();
  chExpiryGroups = view();
  chMajorTenants = view();
  chEventsTimeline = view();
  lblTimeTaken = new QLabel;
  auto* layout = new QGridLayout(this);
  layout->addWidget(chExpiryGroups, 0, 0);
  layout->addWidget(chMajorLeases, 0, 1);
  layout->addWidget(chRentCover, 0, 2);
  layout->addWidget(chMajorTenants, 1, 0);
  layout->addWidget(chEventsTimeline, 1, 1, 1, 2);
  layout->addWidget(lblTimeTaken, 2, 0, 1, 3);
}

void TLeaseAnalysisFrame::InitialiseWithData(TClientDataSet& ATable, const std::string& ARentField,
                                             const std::string& AExpiryField, const std::string& ATenantField,
                                             const std::string& AUnitField,
                                             const std::string& APropertyField) {
  if (!ATable.Active()) return;
  QElapsedTimer timer;
  timer.start();
  ContractedRentFieldName = ARentField;
  LeaseExpiryFieldName = AExpiryField;
  TenantFieldName = ATenantField;
  UnitFieldName = AUnitField;
  PropertyNameField = APropertyField;
  struct TTimeShown {
    QLabel& Label;
    QElapsedTimer& Timer;
    ~TTimeShown() {
      Label.setText(QStringLiteral("Time Taken: ") + QString::number(Timer.elapsed() / 1000.0, 'f', 3));
    }
  } shown{*lblTimeTaken, timer};
  if (ARentField.empty() || ATenantField.empty()) throw std::runtime_error("Analysis Frame not configured");
  TClientDataSet cdData;  // a private cursor: the caller's position stays
  cdData.CloneCursor(ATable, true);
  auto text = [&](const std::string& AName) {
    return AName.empty() ? std::string() : cdData.FieldByName(AName).AsString();
  };
  FRows.clear();
  for (cdData.First(); !cdData.Eof(); cdData.Next()) {
    TLeaseRow row;
    row.Rent = cdData.FieldByName(ARentField).AsFloat();
    row.Tenant = text(ATenantField);
    row.Unit = text(AUnitField);
    row.Property = text(APropertyField);
    row.Expiry = AExpiryField.empty() ? 0 : cdData.FieldByName(AExpiryField).AsDateTime();
    row.ERV = ERVFieldName.empty() ? 0 : cdData.FieldByName(ERVFieldName).AsFloat();
    row.Area = AreaFieldName.empty() ? 0 : cdData.FieldByName(AreaFieldName).AsFloat();
    row.NextReview = NextReviewFieldName.empty() ? 0 : cdData.FieldByName(NextReviewFieldName).AsDateTime();
    FRows.push_back(std::move(row));
  }
  const TDateTime now = Now();
  SetChart(*chMajorLeases, MakeAnalysisChart(Bars(MajorLeases(FRows, LabelByProperty, Invert),
                                                  TAnalysisSeriesKind::askHorizontalBars, 8),
                                             QStringLiteral("Major Leases")));
  SetChart(*chExpiryGroups,
           MakeAnalysisChart(Bars(ExpiryGroups(FRows, now), TAnalysisSeriesKind::askHorizontalBars, 0),
                             QStringLiteral("Expiry Groups")));
  SetChart(*chRentCover,
           MakeAnalysisChart(Bars(LeaseRentCover(FRows, now).Values, TAnalysisSeriesKind::askBars, 0),
                             QStringLiteral("Rent Cover/Liability")));
  TChartSeriesData tenants{"Rent", {}, true};
  for (const TMajorTenant& tenant : MajorTenants(FRows))
    tenants.Points.push_back({tenant.Tenant, tenant.Rent, {}});
  SetChart(*chMajorTenants,
           MakeAnalysisChart(Bars(std::move(tenants), TAnalysisSeriesKind::askHorizontalBars, 8),
                             QStringLiteral("Major Tenants")));
  FEvents = FutureLeaseEvents(FRows, now);
  // the timeline's rent by quarter, in date order
  TChartSeriesData quarters{"Rent", {}, true};
  for (const TLeaseEvent& event : TimelineEvents(FEvents, now, TimelineYears)) {
    if (quarters.Points.empty() || quarters.Points.back().Label != event.Quarter)
      quarters.Points.push_back({event.Quarter, 0, {}});
    quarters.Points.back().Value += event.Rent;
  }
  SetChart(*chEventsTimeline,
           MakeAnalysisChart(Bars(std::move(quarters), TAnalysisSeriesKind::askHorizontalBars, 0),
                             QStringLiteral("Events Timeline")));
}
