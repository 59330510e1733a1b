#include "app/ui/analysis/frTenancyCharts.h"

#include <QChart>
#include <QChartView>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>
#include <limits>

#include "app/dmKestro.h"
#include "common/ui/ORUQtText.h"
#include "model/events/ORUIncomeChanges.h"
#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUTenancy.h"
#include "model/settings/ORUERV.h"
#include "model/settings/ORUGlobalValuationSettings.h"
#include "model/settings/ORUTenancyValuationSettings.h"
#include "reports/ui/charts/AnalysisCharts.h"
#include "reports/ui/charts/ChartPictures.h"

namespace {

void ReplaceChart(QChartView& AView, std::unique_ptr<QChart> AChart) {
  QChart* old = AView.chart();
  AView.setChart(AChart.release());
  delete old;
}

}  // namespace

TTenancyAnalysisFrame::TTenancyAnalysisFrame(QWidget* AOwner) : QWidget(AOwner) {
  FChartView = new QChartView(new QChart);
  FChartView->setRenderHint(QPainter::Antialiasing);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(FChartView);
  Timer1 = new QTimer(this);
  Timer1->setSingleShot(true);
  Timer1->setInterval(250);
  connect(Timer1, &QTimer::timeout, this, &TTenancyAnalysisFrame::DrawChart);
  if (TKestroDM* dm = KestroDM()) {
    FNewFile = dm->NotifyNewFileLoaded.Subscribe(
        "TTenancyAnalysisFrame", [this](TORUNotify*) { FObject = nullptr; }, nullptr);
    FValSettings = dm->NotifyValSettingsChanged.Subscribe("TTenancyAnalysisFrame", nullptr,
                                                          [this](TORUNotify*) { ScheduleRedraw(); });
  }
}

TTenancyAnalysisFrame::~TTenancyAnalysisFrame() = default;

void TTenancyAnalysisFrame::SetCashflowObject(TORUCashFlowObject* AValue) {
  FObject = AValue;
  if (FObject) ScheduleRedraw();
}

void TTenancyAnalysisFrame::ScheduleRedraw() { Timer1->start(); }

void TTenancyAnalysisFrame::DrawChart() {
  Timer1->stop();
  if (!FObject) return;
  try {
    FObject->PrepareForValuation();
    FProfile = BuildRentProfile(FObject);
    TRentProfileLook look = Look;
    if (ORUIsTenancy(FObject)) {
      const std::vector<std::string> marks = RentChangeMarks(FProfile.Rent);
      for (size_t i = 0; i < marks.size(); ++i) FProfile.Rent.Points[i].Mark = marks[i];
      look.GrossRent = chart_colors::clTenancyBars;
    }
    ReplaceChart(
        *FChartView,
        MakeRentProfileChart(FProfile.Rent, FProfile.ERV, FProfile.AdjRent,
                             QStringLiteral("Move mouse over chart to view rent and erv figures "), look));
  } catch (const std::exception&) {
    // the chart keeps what it has
  }
}

bool TTenancyAnalysisFrame::CreateChart(TORUCashFlowObject* ACashflowObject, const std::string& AFileName,
                                        int AHeight, int AWidth, TChartFormat AFormat) {
  TTenancyAnalysisFrame frame;
  frame.SetCashflowObject(ACashflowObject);
  frame.resize(AWidth, AHeight);
  frame.DrawChart();
  QChart& chart = *frame.FChartView->chart();
  if (ACashflowObject) chart.setTitle(ToQ(ACashflowObject->DisplayName()));
  chart.legend()->setAlignment(Qt::AlignRight);
  return SaveChartPicture(chart, AWidth, AHeight, AFileName, AFormat);
}

TTenancyRentChartFrame::TTenancyRentChartFrame(QWidget* AOwner) : QWidget(AOwner) {
  FChartView = new QChartView(new QChart);
  FChartView->setRenderHint(QPainter::Antialiasing);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(FChartView);
}

void TTenancyRentChartFrame::SetTenancy(TORUTenancy* ATenancy) {
  FVisual.SetChart(FChartView);
  FVisual.SetShowErvSeries(false);
  FVisual.SetShowStartRentSeries(false);
  FVisual.Reset();
  if (!ATenancy) return;
  FVisual.SetErv(ATenancy->ERV() ? ATenancy->ERV()->Amount() : Currency());
  TORUTenancyValuationSettings* set = ATenancy->TenValSets();
  FVisual.SetValuationMethod(
      set && set->TraditionalValuationMethod() == tvmdTERMANDREVERSION ? tvmTermAndReversion : tvmLayer);
  if (TORUGlobalValuationSettings* global = ATenancy->GlobalValuationSettings())
    FVisual.SetStartDate(global->ValuationDate());
  FVisual.SetStartRent(ATenancy->CurrentRentPA());
  auto* estate = dynamic_cast<TORUEstate*>(ATenancy->Parent());
  FVisual.SetEndDate(estate && estate->IsLeasehold() && estate->GetHeadLease()
                         ? estate->GetHeadLease()->LeaseEnd()
                         : std::numeric_limits<double>::infinity());
  ATenancy->PrepareForValuation();
  ATenancy->GetIncomeChanges();
  FVisual.BeginUpdate();
  if (TORUIncomeChanges* changes = ATenancy->IncomeChanges())
    for (int i = 0; i < changes->NumberOfIncomeChanges(); ++i) {
      const TORUIncomeChange& step = *changes->IncomeChange(i);
      FVisual.AddInput(step.Date, Currency::FromDouble(std::trunc(step.GetIncome(true, true))));
    }
  FVisual.EndUpdate();
}

bool TTenancyRentChartFrame::GetTraditionalValuationChartForTenancy(TORUTenancy* ATenancy,
                                                                    const std::string& AFileName, int AHeight,
                                                                    int AWidth, TChartFormat AFormat) {
  TTenancyRentChartFrame frame;
  frame.SetTenancy(ATenancy);
  frame.resize(AWidth, AHeight);
  return SaveChartPicture(*frame.FChartView->chart(), AWidth, AHeight, AFileName, AFormat);
}
