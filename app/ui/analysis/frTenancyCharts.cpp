/*
 * Draws rent charts in two frames: one plots the rent profile of a cash flow object with marks
 * over its bars, the other feeds a tenancy's income changes to a valuation visual. In the first,
 * changes of object or settings go through a short timer to DrawChart, which prepares the object,
 * builds the profile, replaces the chart and places the marks. The second fills its visual at once
 * in SetTenancy. Each has a static function that draws in a temporary frame and saves the picture.
 */
#include "app/ui/analysis/frTenancyCharts.h"

#include <QAbstractBarSeries>
#include <QActionGroup>
#include <QBrush>
#include <QChart>
#include <QChartView>
#include <QGraphicsPathItem>
#include <QGraphicsSimpleTextItem>
#include <QMenu>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>
#include <limits>

#include "app/dmKestro.h"
#include "app/ui/analysis/ChartMenu.h"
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

// The view takes over the new chart and gives up the old one, which is deleted only after the
// swap.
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
  PopupMenu = new QMenu(this);
  actPrint = PopupMenu->addAction(QStringLiteral("Print Chart..."));
  actCopy = PopupMenu->addAction(QStringLiteral("Copy to Clipboard"));
  PopupMenu->addSeparator();
  // An action group is exclusive by default, so ticking one choice unticks the other.
  auto* marks = new QActionGroup(this);
  actEveryMark = marks->addAction(QStringLiteral("Show every mark"));
  actEveryFifthMark = marks->addAction(QStringLiteral("Show every 5th mark"));
  for (QAction* action : {actEveryMark, actEveryFifthMark}) {
    action->setCheckable(true);
    PopupMenu->addAction(action);
  }
  actEveryMark->setChecked(true);
  connect(actPrint, &QAction::triggered, this, [this] { Print(); });
  connect(actCopy, &QAction::triggered, this, [this] { CopyToClipboard(); });
  connect(actEveryMark, &QAction::triggered, this, [this] { SetMarkEvery(1); });
  connect(actEveryFifthMark, &QAction::triggered, this, [this] { SetMarkEvery(5); });
  FChartView->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(FChartView, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& APos) { PopupMenu->popup(FChartView->mapToGlobal(APos)); });
  // A new file drops the unowned object pointer, which makes a redraw still waiting do nothing.
  // Changed valuation settings ask for a redraw of the same object.
  if (TKestroDM* dm = KestroDM()) {
    FNewFile = dm->NotifyNewFileLoaded.Subscribe(
        "TTenancyAnalysisFrame", [this](TORUNotify*) { FObject = nullptr; }, nullptr);
    FValSettings = dm->NotifyValSettingsChanged.Subscribe("TTenancyAnalysisFrame", nullptr,
                                                          [this](TORUNotify*) { ScheduleRedraw(); });
  }
}

TTenancyAnalysisFrame::~TTenancyAnalysisFrame() = default;

// Null stops further drawing but leaves the present chart on view.
void TTenancyAnalysisFrame::SetCashflowObject(TORUCashFlowObject* AValue) {
  FObject = AValue;
  if (FObject) ScheduleRedraw();
}

// Starting a running timer restarts it, so a burst of changes costs one redraw: requests at 0, 100
// and 200 ms draw once, at 450 ms.
void TTenancyAnalysisFrame::ScheduleRedraw() { Timer1->start(); }

void TTenancyAnalysisFrame::DrawChart() {
  // Direct callers such as SetMarkEvery and CreateChart may come while a redraw is waiting;
  // stopping the timer saves drawing twice.
  Timer1->stop();
  if (!FObject) return;
  try {
    FObject->PrepareForValuation();
    FProfile = BuildRentProfile(FObject);
    // Works on a copy, so the tenancy bar colour does not stick to Look when another kind of
    // object follows.
    TRentProfileLook look = Look;
    if (ORUIsTenancy(FObject)) {
      // Marks are thinned by bar position, not by counting marks: with 5, those at bars 0, 5 and
      // 10 stay and one at bar 3 is blanked.
      const std::vector<std::string> marks = RentChangeMarks(FProfile.Rent);
      for (size_t i = 0; i < marks.size(); ++i)
        FProfile.Rent.Points[i].Mark = i % static_cast<size_t>(FMarkEvery) == 0 ? marks[i] : std::string();
      look.GrossRent = chart_colors::clTenancyBars;
    }
    auto chart =
        MakeRentProfileChart(FProfile.Rent, FProfile.ERV, FProfile.AdjRent,
                             QStringLiteral("Move mouse over chart to view rent and erv figures "), look);
    chart->setBackgroundBrush(palette().color(QPalette::Button));
    // The plain pointer is kept because the unique_ptr is emptied by the swap. The swap comes
    // before ShowMarks, which works on the chart in the view.
    QChart* shown = chart.get();
    ReplaceChart(*FChartView, std::move(chart));
    // Marks sit at pixel positions, so they are placed again whenever the plot area changes, as on
    // a resize. The connection ends with its chart.
    connect(shown, &QChart::plotAreaChanged, this, [this] { ShowMarks(); });
    ShowMarks();
  } catch (const std::exception&) {
    // the chart keeps what it has
  }
}

// The marks sit on small round white boxes above their bars.
void TTenancyAnalysisFrame::ShowMarks() {
  // Old marks are removed first, so repeated calls do not pile them up. Only the boxes carry the
  // tag; each text is a child of its box and is deleted with it.
  QChart* chart = FChartView->chart();
  for (QGraphicsItem* item : chart->childItems())
    if (item->data(0).toString() == QStringLiteral("mark")) delete item;
  // Mapping values to positions needs a series, so an empty chart gets no marks.
  if (chart->series().isEmpty()) return;
  QAbstractSeries* bars = chart->series().front();
  for (size_t i = 0; i < FProfile.Rent.Points.size(); ++i) {
    const TChartPoint& p = FProfile.Rent.Points[i];
    if (p.Mark.empty()) continue;
    auto* box = new QGraphicsPathItem(chart);
    box->setData(0, QStringLiteral("mark"));
    auto* text = new QGraphicsSimpleTextItem(ToQ(p.Mark), box);
    QFont font = text->font();
    font.setPointSize(7);
    text->setFont(font);
    const QRectF bounds = text->boundingRect().adjusted(-3, -1, 3, 1);
    QPainterPath path;
    path.addRoundedRect(bounds, 4, 4);
    box->setPath(path);
    box->setBrush(Qt::white);
    // The bar's index serves as its x value. The box is then shifted by half its width and by its
    // height plus 2: one of 30 by 14 moves 15 left and 16 up.
    const QPointF top = chart->mapToPosition(QPointF(static_cast<qreal>(i), p.Value), bars);
    box->setPos(top - QPointF(bounds.width() / 2, bounds.height() + 2));
  }
}

void TTenancyAnalysisFrame::SetMarkEvery(int AEvery) {
  // Anything but 5 counts as 1, so the remainder taken in DrawChart never divides by zero.
  // setChecked does not emit triggered, so this method is not called again from the menu.
  FMarkEvery = AEvery == 5 ? 5 : 1;
  (FMarkEvery == 5 ? actEveryFifthMark : actEveryMark)->setChecked(true);
  DrawChart();
}

// The object's name replaces the mouse hint on the displayed chart itself, and stays there until
// DrawChart builds the next one.
void TTenancyAnalysisFrame::TitleForOutput() {
  if (FObject) FChartView->chart()->setTitle(ToQ(FObject->DisplayName()));
}

void TTenancyAnalysisFrame::Print(QPrinter* APrinter) {
  TitleForOutput();
  if (APrinter)
    PrintChart(*FChartView, *APrinter);
  else
    PrintChartAsking(*FChartView, this);
}

void TTenancyAnalysisFrame::CopyToClipboard() {
  TitleForOutput();
  CopyChartToClipboard(*FChartView);
}

// Calls DrawChart directly, since the timer needs an event loop and the frame is gone on return. A
// null object saves the empty chart.
bool TTenancyAnalysisFrame::CreateChart(TORUCashFlowObject* ACashflowObject, const std::string& AFileName,
                                        int AHeight, int AWidth, TChartFormat AFormat) {
  TTenancyAnalysisFrame frame;
  frame.SetCashflowObject(ACashflowObject);
  frame.resize(AWidth, AHeight);
  frame.DrawChart();
  // Taken only after DrawChart, which deletes the chart the frame began with.
  QChart& chart = *frame.FChartView->chart();
  if (ACashflowObject) chart.setTitle(ToQ(ACashflowObject->DisplayName()));
  chart.setBackgroundBrush(Qt::white);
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

// The visual is reset before the null check, so passing null clears the previous tenancy's inputs.
// Without an ERV the amount is zero, and without settings the layer method applies.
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
  // The end date is the head lease's end for a leasehold estate that has one. A freehold, or a
  // parent that is no estate, gets infinity, meaning no end.
  FVisual.SetEndDate(estate && estate->IsLeasehold() && estate->GetHeadLease()
                         ? estate->GetHeadLease()->LeaseEnd()
                         : std::numeric_limits<double>::infinity());
  // Both calls come before IncomeChanges is read; GetIncomeChanges is called for its effect, as
  // its result is not used.
  ATenancy->PrepareForValuation();
  ATenancy->GetIncomeChanges();
  FVisual.BeginUpdate();
  if (TORUIncomeChanges* changes = ATenancy->IncomeChanges())
    for (int i = 0; i < changes->NumberOfIncomeChanges(); ++i) {
      const TORUIncomeChange& step = *changes->IncomeChange(i);
      // Income is cut to whole units, not rounded: 12500.75 becomes 12500.
      FVisual.AddInput(step.Date, Currency::FromDouble(std::trunc(step.GetIncome(true, true))));
    }
  FVisual.EndUpdate();
}

// SetTenancy fills the visual without a timer, so the chart can be saved straight after the
// resize.
bool TTenancyRentChartFrame::GetTraditionalValuationChartForTenancy(TORUTenancy* ATenancy,
                                                                    const std::string& AFileName, int AHeight,
                                                                    int AWidth, TChartFormat AFormat) {
  TTenancyRentChartFrame frame;
  frame.SetTenancy(ATenancy);
  frame.resize(AWidth, AHeight);
  return SaveChartPicture(*frame.FChartView->chart(), AWidth, AHeight, AFileName, AFormat);
}
