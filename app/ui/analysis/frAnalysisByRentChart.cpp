/*
 * Builds the chart and the grid rows of one analysis, on screen or for a report. SetHoldingObject
 * fills the object list and calls BuildChart, which fills FRows and FChartData through
 * BuildAnalysisOfObject and replaces the chart in the view; a change in either combo box runs the
 * same build. FBuilding holds builds back while the object list is being refilled. GetChart and
 * GetSeries send a temporary frame down the same path, and ShowForm puts a frame in a modal
 * dialog.
 */
#include "app/ui/analysis/frAnalysisByRentChart.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

#include "common/ui/ORUQtText.h"
#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUPortfolio.h"
#include "platform/FigureFormat.h"
#include "platform/ui/DataSetItemModel.h"
#include "reports/modules/AnalysisChartBuild.h"
#include "reports/ui/charts/AnalysisCharts.h"
#include "reports/ui/charts/ChartPictures.h"

TAnalysisByRentChartFrame::TAnalysisByRentChartFrame(QWidget* AOwner) : QWidget(AOwner) {
  // The order matters: the fields are defined before the dataset is created, and ApplyGridFormats
  // looks them up by name.
  TdmdKestroAnalysis::DefineAnalysisFields(FRows);
  FRows.CreateDataSet();
  ApplyGridFormats();

  cmbAnalysisType = new QComboBox;
  // AnalysisType casts the index of an entry to TAnalysisType, so the names must come in the order
  // of that enum.
  for (const std::string& name : AnalysisTypeNames()) cmbAnalysisType->addItem(ToQ(name));
  cmbObject = new QComboBox;
  btnChart = new QPushButton(QStringLiteral("View Pie Chart"));
  btnGrid = new QPushButton(QStringLiteral("View data in table"));
  btnFullScreen = new QPushButton(QStringLiteral("View in larger window"));
  btnExcel = new QPushButton(QStringLiteral("Excel..."));
  for (QPushButton* b : {btnChart, btnGrid, btnFullScreen, btnExcel}) b->setToolTip(b->text());
  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel(QStringLiteral("Analyse by")));
  top->addWidget(cmbAnalysisType);
  top->addWidget(new QLabel(QStringLiteral("for")));
  top->addWidget(cmbObject, 1);
  for (QPushButton* b : {btnChart, btnGrid, btnFullScreen, btnExcel}) top->addWidget(b);

  grStats = new QTableView;
  FGridModel = std::make_unique<TDataSetItemModel>(&FRows);
  grStats->setModel(FGridModel.get());
  grStats->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grStats->verticalHeader()->hide();

  auto* chartPage = new QWidget;
  auto* chartLayout = new QVBoxLayout(chartPage);
  chartView = new QChartView(new QChart);
  chartView->setRenderHint(QPainter::Antialiasing);
  chartView->chart()->setTitle(QStringLiteral("Property Analysis"));
  chartView->setContextMenuPolicy(Qt::CustomContextMenu);
  lblCommentary = new QLabel;
  chartLayout->addWidget(chartView, 1);
  chartLayout->addWidget(lblCommentary);

  FPages = new QStackedWidget;
  FPages->addWidget(grStats);
  FPages->addWidget(chartPage);
  auto* main = new QVBoxLayout(this);
  main->addLayout(top);
  main->addWidget(FPages, 1);
  ShowChartPage();

  // A new entry in the list ends the extra type; AnalysisType would otherwise go on returning the
  // weighted remainders.
  connect(cmbAnalysisType, &QComboBox::currentIndexChanged, this, [this] {
    FExtraType = false;
    if (FHoldingObject && !FBuilding) BuildChart();
  });
  connect(cmbObject, &QComboBox::currentIndexChanged, this, [this] {
    if (FHoldingObject && !FBuilding) BuildChart();
  });
  connect(btnChart, &QPushButton::clicked, this, &TAnalysisByRentChartFrame::ShowChartPage);
  connect(btnGrid, &QPushButton::clicked, this, &TAnalysisByRentChartFrame::ShowGridPage);
  connect(btnFullScreen, &QPushButton::clicked, this,
          [this] { TPortfolioAnalysisForm::ShowAnalysisForm(FHoldingObject, this); });
  connect(chartView, &QWidget::customContextMenuRequested, this, &TAnalysisByRentChartFrame::ShowChartMenu);
}

// FGridModel is destroyed with the members, before the QWidget base deletes the child widgets, so
// the grid lets go of the model first.
TAnalysisByRentChartFrame::~TAnalysisByRentChartFrame() { grStats->setModel(nullptr); }

void TAnalysisByRentChartFrame::ApplyGridFormats() {
  const char* money = FigureFormat::Money;
  FRows.FieldByName("Rent").SetDisplayFormat(money);
  FRows.FieldByName("ERV").SetDisplayFormat(FigureFormat::MoneyPerArea);
  for (const char* name : {"RentPercentage", "ERVPercentage"})
    FRows.FieldByName(name).SetDisplayFormat("###,##0.0;(£###,##0.0); -");
  FRows.FieldByName("YearsRemaining").SetDisplayFormat("0.0;(0.0);-");
  FRows.FieldByName("YearsRemaining").SetDisplayLabel("Yrs Remaining");
  for (const char* name : {"Rentpsu", "ERVpsu"})
    FRows.FieldByName(name).SetDisplayFormat("###,###,##0.00;(###,###,###.00);-");
  FRows.FieldByName("WeightedLeaseRemainder").SetDisplayFormat("#.#;(#.#);-");
  FRows.FieldByName("PropertyIndex").SetDisplayLabel("Prp");
  FRows.FieldByName("ReviewPatternYears").SetDisplayLabel("RR Pattern");
  for (const char* name : {"PropertyName", "CovenantWeight", "WeightedLeaseRemainder"})
    FRows.FieldByName(name).SetVisible(false);
}

// Replaces the object list and builds the chart for its first entry. A null object empties the
// list and builds nothing, so the last chart stays in view.
void TAnalysisByRentChartFrame::SetHoldingObject(TORUHoldingObject* AValue) {
  FHoldingObject = AValue;
  // Clearing and filling the combo box sends currentIndexChanged while FObjects is being replaced.
  // The flag stops those signals from building, and one build follows at the end.
  FBuilding = true;
  cmbObject->clear();
  FObjects = AValue ? AnalysisObjects(*AValue) : decltype(FObjects){};
  for (const auto& [name, object] : FObjects) cmbObject->addItem(ToQ(name));
  if (!FObjects.empty()) cmbObject->setCurrentIndex(0);
  FBuilding = false;
  if (FHoldingObject) BuildChart();
}

void TAnalysisByRentChartFrame::SetFullScreenMode(bool AValue) {
  FFullScreenMode = AValue;
  btnFullScreen->setVisible(!AValue);
}

void TAnalysisByRentChartFrame::SetShowGridFirst(bool AValue) {
  FShowGridFirst = AValue;
  ShowGridPage();
}

void TAnalysisByRentChartFrame::SetAnalysisType(TAnalysisType AType) {
  // the weighted remainders have no entry of their own in the list
  const bool wasExtra = FExtraType;
  FExtraType = AType == TAnalysisType::atWeightedRemainders;
  // Read before the index is set below, because afterwards the two would match even when the entry
  // had changed.
  const bool sameEntry = cmbAnalysisType->currentIndex() == static_cast<int>(AType);
  if (!FExtraType) cmbAnalysisType->setCurrentIndex(static_cast<int>(AType));
  // Builds here when the combo box sends no signal to do it: on entering the extra type, or on
  // leaving it for the entry already selected. With entry 0 selected, going from the weighted
  // remainders to type 0 leaves the index at 0, so this line builds. Going to type 2 moves the
  // index, and its signal has already built the chart.
  if ((FExtraType != wasExtra) && (FExtraType || sameEntry) && FHoldingObject && !FBuilding) BuildChart();
}

TAnalysisType TAnalysisByRentChartFrame::AnalysisType() const {
  if (FExtraType) return TAnalysisType::atWeightedRemainders;
  // The index is -1 when nothing is selected; max then gives the first type.
  return static_cast<TAnalysisType>(std::max(0, cmbAnalysisType->currentIndex()));
}

QChart* TAnalysisByRentChartFrame::Chart() const { return chartView->chart(); }

// Entry i of the combo box stands for FObjects[i]. Without a valid selection the holding object
// itself is used, and that may be null, which BuildChart checks.
TORUHoldingObject* TAnalysisByRentChartFrame::ReportingObject() const {
  const int index = cmbObject->currentIndex();
  return index >= 0 && index < static_cast<int>(FObjects.size()) ? FObjects[static_cast<size_t>(index)].second
                                                                 : FHoldingObject;
}

void TAnalysisByRentChartFrame::BuildChart() {
  TORUHoldingObject* object = ReportingObject();
  if (!object) return;
  FChartData = BuildAnalysisOfObject(*object, AnalysisType(), FRows, !OptimiseForReporting);
  // With OptimiseForReporting set the grid model is not refreshed, so only FChartData and the
  // chart should be relied on after such a build.
  if (!OptimiseForReporting) {
    FRows.FieldByName("PropertyIndex").SetVisible(dynamic_cast<TORUPortfolio*>(object) != nullptr);
    FGridModel->Refresh();
  }
  lblCommentary->clear();
  TAnalysisChartOptions options;
  options.StartAtZero = StartAtZero;
  options.UsedInReports = UsedInReports;
  std::unique_ptr<QChart> chart =
      MakeAnalysisChart(FChartData, ToQ(object->DisplayName() + FChartData.TitleSuffix), options);
  // QChartView gives up ownership of the chart it held when a new one is set, so the old one is
  // fetched first and deleted afterwards.
  QChart* old = chartView->chart();
  chartView->setChart(chart.release());
  delete old;
}

// Each change of index builds a chart through its signal. Setting the index that is already
// current sends none, so if the frame starts on object 0 and type 0, that pair is not built again.
void TAnalysisByRentChartFrame::TestFrame() {
  for (int object = 0; object < cmbObject->count(); ++object) {
    cmbObject->setCurrentIndex(object);
    for (int type = 0; type < cmbAnalysisType->count(); ++type) cmbAnalysisType->setCurrentIndex(type);
  }
}

void TAnalysisByRentChartFrame::ShowChartPage() {
  FPages->setCurrentIndex(1);
  btnExcel->setEnabled(false);
}

void TAnalysisByRentChartFrame::ShowGridPage() {
  FPages->setCurrentIndex(0);
  btnExcel->setEnabled(true);
}

void TAnalysisByRentChartFrame::ShowChartMenu(const QPoint& APos) {
  QMenu menu(this);
  QAction* start = menu.addAction(QStringLiteral("Start at 0%"));
  start->setCheckable(true);
  start->setChecked(StartAtZero);
  QAction* copy = menu.addAction(QStringLiteral("Copy Chart to Clipboard"));
  // exec returns null when the menu is dismissed, which matches neither action, so nothing
  // happens.
  QAction* chosen = menu.exec(chartView->mapToGlobal(APos));
  if (chosen == start) {
    StartAtZero = start->isChecked();
    BuildChart();
  } else if (chosen == copy) {
    QApplication::clipboard()->setPixmap(chartView->grab());
  }
}

bool TAnalysisByRentChartFrame::GetChart(TORUHoldingObject& AHoldingObject, TAnalysisType AChartType,
                                         const std::string& AFileName, int AHeight, int AWidth,
                                         TClientDataSet* AStatsDataSet, TChartFormat1 AFormat) {
  TAnalysisByRentChartFrame frame;
  frame.UsedInReports = true;
  // No object is set yet, so this builds nothing. SetHoldingObject then makes the single build,
  // with the type and UsedInReports already in place.
  frame.SetAnalysisType(AChartType);
  frame.SetHoldingObject(&AHoldingObject);
  frame.resize(AWidth, AHeight);
  frame.Chart()->setBackgroundBrush(Qt::white);
  // Stays true for cf1Jpeg, for which no picture is attempted.
  bool saved = true;
  if (AFormat != cf1Jpeg)
    saved =
        SaveChartPicture(*frame.Chart(), AWidth, AHeight, AFileName, AFormat == cf1Png ? cfPng : cfBitmap);
  // The rows are copied whether or not the picture could be saved.
  if (AStatsDataSet) AStatsDataSet->SetData(frame.FRows.Data());
  return saved;
}

TChartSeriesData TAnalysisByRentChartFrame::GetSeries(TORUHoldingObject& AHoldingObject,
                                                      TAnalysisType AChartType) {
  TAnalysisByRentChartFrame frame;
  frame.UsedInReports = true;
  frame.SetAnalysisType(AChartType);
  frame.SetHoldingObject(&AHoldingObject);
  const TAnalysisChart& data = frame.ChartData();
  // Points into the data held by the local frame, or is null when the wanted series was not built.
  const TChartSeriesData* series = AChartType == TAnalysisType::atRentCoverPercent ? data.Find("All")
                                   : AChartType == TAnalysisType::atLeaseExpiries ? data.Find("Rent Expiries")
                                   : data.Series.empty()                          ? nullptr
                                                                                  : &data.Series.front();
  // The series is copied into the result before the frame that holds it is destroyed; a missing
  // series gives an empty one.
  return series ? *series : TChartSeriesData{};
}

namespace {
// Blocks until the dialog is closed, so the holding object must stay alive that long. The layout
// makes the frame a child of the dialog, which deletes it on return.
void ShowForm(TORUHoldingObject* AHoldingObject, QWidget* AParent, bool AGridFirst) {
  QDialog window(AParent);
  window.setWindowTitle(QStringLiteral("Portfolio & Property Analysis"));
  window.resize(1001, 694);
  auto* frame = new TAnalysisByRentChartFrame;
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &window, &QDialog::accept);
  auto* layout = new QVBoxLayout(&window);
  layout->addWidget(frame, 1);
  layout->addWidget(buttons);
  frame->SetHoldingObject(AHoldingObject);
  frame->SetFullScreenMode(true);
  if (AGridFirst) frame->SetShowGridFirst(true);
  window.exec();
}
}  // namespace

void TPortfolioAnalysisForm::ShowAnalysisForm(TORUHoldingObject* AHoldingObject, QWidget* AParent) {
  ShowForm(AHoldingObject, AParent, false);
}

void TPortfolioAnalysisForm::ShowAnalysisFormWithGridDisplay(TORUHoldingObject* AHoldingObject,
                                                             QWidget* AParent) {
  ShowForm(AHoldingObject, AParent, true);
}
