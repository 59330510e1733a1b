/*
 * Shows the running yield of a holding object at each of its lease events, as a grid and a stepped
 * chart fed from one client dataset, and turns a yield typed into the grid into a target property
 * value. Initialise takes the object and calls BuildProfile, which loads the dataset, derives the
 * chart series from it and redraws. A posted edit goes to YieldPosted, which sets the target value
 * and queues a fresh Initialise, so grid and chart are rebuilt from the model. Posts made while
 * loading are ignored through FInitialising. The same frame serves embedded, in a modal window and
 * as the drop-down of an edit box.
 */
#include "app/ui/analysis/frRunningYield.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineSeries>
#include <QMenu>
#include <QPushButton>
#include <QScatterSeries>
#include <QTableView>
#include <QTimer>
#include <QValueAxis>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "app/dmKestro.h"
#include "app/ui/analysis/ChartMenu.h"
#include "app/ui/controls/ORUcxPopUpEdit.h"
#include "common/ORULib.h"
#include "common/ui/ORUQtText.h"
#include "model/holdings/ORUHoldingObject.h"
#include "platform/Clock.h"
#include "platform/excel/ORUDataSetToExcel.h"
#include "platform/ui/DataSetItemModel.h"
#include "reports/modules/AnalysisChartBuild.h"
#include "reports/framework/ReportFigures.h"
#include "reports/ui/charts/AnalysisCharts.h"

namespace {

constexpr const char* kAfterValuation = "Yield Profile available after valuation";

// TDateTime counts days and Qt's axis wants milliseconds since 1 January 1970, which is day 25569.
// So 25569 gives 0 and 25570.5 gives 129,600,000, a day and a half.
qreal ToMSecs(TDateTime ADate) { return (ADate - 25569.0) * 86400000.0; }

std::vector<QPointF> ToPoints(const std::vector<TYieldProfilePoint>& APoints) {
  std::vector<QPointF> points;
  for (const TYieldProfilePoint& p : APoints) points.emplace_back(ToMSecs(p.Date), p.Yield);
  return points;
}

// The grid's columns, in order, with their captions.
constexpr std::pair<const char*, const char*> kColumns[] = {{"TenancyName", "Unit"},
                                                            {"EventType", "Event"},
                                                            {"EventDate", "Date"},
                                                            {"RunningYield", "Yield"},
                                                            {"NewRent", "Rent"}};

}  // namespace

// Builds the widgets before hooking the dataset events, because the handlers touch the buttons.
// The chart starts empty with a title until Initialise is called.
TRunningYieldFrame::TRunningYieldFrame(QWidget* AOwner) : QWidget(AOwner) {
  edObject = new QComboBox;
  edObject->setEnabled(false);
  btnLargerWindow = new QPushButton(QStringLiteral("View in larger window"));
  btnExport = new QPushButton(QStringLiteral("Export list to Excel..."));
  auto* header = new QHBoxLayout;
  header->addWidget(new QLabel(QStringLiteral("Running Yield for")));
  header->addWidget(edObject, 1);
  auto* headerButtons = new QHBoxLayout;
  headerButtons->addWidget(btnLargerWindow);
  headerButtons->addWidget(btnExport);

  grYield = new QTableView;
  FGridModel = std::make_unique<TDataSetItemModel>(&cdEvents);
  grYield->setModel(FGridModel.get());
  grYield->verticalHeader()->hide();
  grYield->setSortingEnabled(false);
  grYield->horizontalHeader()->setSectionsMovable(true);
  grYield->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::AnyKeyPressed);

  btnApply = new QPushButton(QStringLiteral("Apply Yield Change"));
  btnCancel = new QPushButton(QStringLiteral("Cancel Yield Change"));
  lblValue = new QLabel;
  auto* navigator = new QHBoxLayout;
  navigator->addWidget(btnApply);
  navigator->addWidget(btnCancel);
  navigator->addWidget(lblValue, 1);

  pnGrid = new QWidget;
  auto* gridLayout = new QVBoxLayout(pnGrid);
  gridLayout->setContentsMargins(0, 0, 0, 0);
  gridLayout->addLayout(header);
  gridLayout->addLayout(headerButtons);
  gridLayout->addWidget(grYield, 1);
  gridLayout->addLayout(navigator);

  Chart1 = new QChartView(new QChart);
  Chart1->setRenderHint(QPainter::Antialiasing);
  Chart1->setContextMenuPolicy(Qt::CustomContextMenu);
  Chart1->setMinimumSize(320, 220);
  lblCommentary = new QLabel;
  auto* chartPanel = new QVBoxLayout;
  chartPanel->addWidget(Chart1, 1);
  chartPanel->addWidget(lblCommentary);

  pnFooter = new QWidget;
  auto* footer = new QHBoxLayout(pnFooter);
  footer->setContentsMargins(0, 0, 0, 0);
  btnOK = new QPushButton(QStringLiteral("OK"));
  footer->addStretch();
  footer->addWidget(btnOK);

  auto* body = new QHBoxLayout;
  body->addLayout(chartPanel, 3);
  body->addWidget(pnGrid, 2);
  auto* main = new QVBoxLayout(this);
  main->addLayout(body, 1);
  main->addWidget(pnFooter);
  DrawChart(QString::fromUtf8(kAfterValuation));

  connect(btnOK, &QPushButton::clicked, this, &TRunningYieldFrame::OkClicked);
  connect(btnLargerWindow, &QPushButton::clicked, this,
          [this] { TRunningYieldForm::ShowRunningYieldForm(FCurrentObject, this); });
  connect(btnExport, &QPushButton::clicked, this, &TRunningYieldFrame::ExportList);
  // No value is computed here: ending the edit posts the row, and AfterPost carries the new yield
  // on to YieldPosted.
  connect(btnApply, &QPushButton::clicked, this, [this] {
    if (cdEvents.Active()) cdEvents.CheckBrowseMode();
  });
  // Cancelling has no dataset event hooked, unlike posting and starting an edit, so the buttons
  // are refreshed by hand.
  connect(btnCancel, &QPushButton::clicked, this, [this] {
    if (cdEvents.Active()) cdEvents.Cancel();
    UpdateButtons();
  });
  connect(Chart1, &QWidget::customContextMenuRequested, this, &TRunningYieldFrame::ShowChartMenu);
  cdEvents.AfterPost = [this](TDataSet&) {
    if (!FInitialising) YieldPosted();
  };
  cdEvents.AfterEdit = [this](TDataSet&) { UpdateButtons(); };
  // A new file drops the unowned pointer, so later edits and clicks see null instead of an object
  // of the previous file. Grid and chart are not redrawn here.
  if (TKestroDM* dm = KestroDM())
    FNewFile = dm->NotifyNewFileLoaded.Subscribe(
        "TRunningYieldFrame", [this](TORUNotify*) { FCurrentObject = nullptr; }, nullptr);
  UpdateButtons();
}

TRunningYieldFrame::~TRunningYieldFrame() {
  // The handlers capture this frame, so they are detached before anything is torn down. The view
  // must also let go of the model: FGridModel is a member and goes before the child widgets, which
  // the QWidget base deletes last.
  cdEvents.AfterPost = nullptr;
  cdEvents.AfterEdit = nullptr;
  grYield->setModel(nullptr);
}

void TRunningYieldFrame::UpdateButtons() {
  const bool editing = cdEvents.State() == TDataSetState::dsEdit;
  btnApply->setEnabled(editing);
  btnCancel->setEnabled(editing);
}

// Null is allowed and leads to the empty state. The combo box only displays the first name found;
// the profile is built for AObject itself, whatever the list holds.
void TRunningYieldFrame::Initialise(TORUCashFlowObject* AObject) {
  FInitialising = true;
  FCurrentObject = AObject;
  edObject->clear();
  FObjects = AObject ? AnalysisObjects(*AObject) : decltype(FObjects){};
  for (const auto& [name, object] : FObjects) edObject->addItem(ToQ(name));
  edObject->setCurrentIndex(FObjects.empty() ? -1 : 0);
  // The flag must be cleared on failure too, or every later edit would be taken for loading and
  // never reach YieldPosted.
  try {
    BuildProfile();
  } catch (...) {
    FInitialising = false;
    throw;
  }
  FInitialising = false;
}

// Value, series and labels are cleared before anything can return or throw, so figures of the
// previous object are not left beside a new one.
void TRunningYieldFrame::BuildProfile() {
  const TDateTime started = Now();
  lblValue->clear();
  lblValue->setToolTip({});
  lblCommentary->clear();
  FSeries = {};
  FValue = 0;
  TYieldProfileBasis basis;
  if (FCurrentObject) basis = YieldProfileBasis(*FCurrentObject);
  auto* holding = dynamic_cast<TORUHoldingObject*>(FCurrentObject);
  // Without a valuation scenario, or when the object is null or not a holding object, the dataset
  // is closed before the model is refreshed so that the grid empties as well. FSeries is already
  // empty, so DrawChart leaves only the title.
  if (!basis.Scenario || !holding) {
    cdEvents.Close();
    FGridModel->Refresh();
    DrawChart(QString::fromUtf8(kAfterValuation));
    lblValue->setText(QStringLiteral("Data is only available after a valuation has been carried out"));
    return;
  }
  FValue = basis.Value;
  lblValue->setText(QStringLiteral("Value/Purchase Price: ") + ToQ(ReportFigures::Money(FValue)));
  {
    // The local restorer undoes the hourglass and the disabled grid when this block ends, also
    // when loading throws. Override cursors stack, so this one nests correctly inside the one a
    // drop-down sets.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    grYield->setEnabled(false);
    struct TRestore {
      QTableView* Grid;
      ~TRestore() {
        Grid->setEnabled(true);
        QApplication::restoreOverrideCursor();
      }
    } restore{grYield};
    LoadYieldProfileEvents(*holding, cdEvents);
    // Everything is hidden and locked first, then the listed columns are shown and only
    // RunningYield is unlocked. Hidden fields stay readable in code; ShowPointCommentary relies on
    // PKField.
    for (int i = 0; i < cdEvents.FieldCount(); ++i) {
      TField& field = cdEvents.Fields()[i];
      field.SetVisible(false);
      field.SetReadOnly(true);
    }
    for (const auto& [name, caption] : kColumns) {
      TField& field = cdEvents.FieldByName(name);
      field.SetVisible(true);
      field.SetDisplayLabel(caption);
    }
    cdEvents.FieldByName("RunningYield").SetReadOnly(false);
    // The sections stand for positive, negative and zero, so a zero yield appears as a dash. In
    // the rent format below, negatives go in brackets.
    cdEvents.FieldByName("RunningYield").SetDisplayFormat("##.00%;-##.00%;-");
    cdEvents.FieldByName("EventDate").SetDisplayFormat("dd-mmm-yyyy");
    cdEvents.FieldByName("NewRent").SetDisplayFormat("###,###;(###,###); ###,###");
    // The model is refreshed once the field flags and captions are set, and before ColumnOf is
    // asked for positions.
    FGridModel->Refresh();
    // the columns in the list's order
    QHeaderView* columns = grYield->horizontalHeader();
    // Filling the places from left to right leaves those already filled alone, since a move to
    // place i shifts only sections from i onwards. With A, B, C shown and C, A, B wanted, C moves
    // from 2 to 0 and the other two already fit. This also undoes any order the user dragged.
    for (int i = 0; i < static_cast<int>(std::size(kColumns)); ++i) {
      // ColumnOf answers a logical column, while moveSection works on visual places, hence the
      // conversion. A negative answer means there is no such column to move.
      const int logical = FGridModel->ColumnOf(cdEvents.FindField(kColumns[i].first));
      if (logical >= 0) columns->moveSection(columns->visualIndex(logical), i);
    }
    // The points are derived from the rows just loaded, so their keys can be located in the same
    // dataset later.
    FSeries = YieldProfileSeries(cdEvents);
  }
  DrawChart(ToQ(holding->DisplayName() + " - Yield Profile"));
  // The tooltip gives the time taken since the start of this method, drawing included.
  lblValue->setToolTip(ToQ(SecondsBetweenAsText(3, started, Now())));
  UpdateButtons();
}

// Builds a complete new chart from FSeries and swaps it in, so no axis or series of the former one
// needs removing. With both series empty it has a title and no axes.
void TRunningYieldFrame::DrawChart(const QString& ATitle) {
  auto chart = std::make_unique<QChart>();
  chart->setTitle(ATitle);
  chart->setBackgroundBrush(Qt::white);
  chart->legend()->hide();
  chart->setAnimationOptions(QChart::NoAnimation);
  if (!FSeries.Simple.empty() || !FSeries.Equity.empty()) {
    auto* axisX = new QDateTimeAxis;
    axisX->setFormat(QStringLiteral("MM-yy"));
    auto* axisY = new QValueAxis;
    axisY->setTitleText(QStringLiteral("Yield %"));
    axisY->setLabelFormat(QStringLiteral("%.2f"));
    chart->addAxis(axisX, Qt::AlignBottom);
    chart->addAxis(axisY, Qt::AlignLeft);
    // Yields start from 0, so low is never above 0 and high never below it. Dates have no such
    // natural start: they take the first point's date through the any flag, or the axis would
    // stretch back to day 0.
    double low = 0, high = 0, first = 0, last = 0;
    bool any = false;
    for (const auto* points : {&FSeries.Simple, &FSeries.Equity})
      for (const TYieldProfilePoint& p : *points) {
        low = std::min(low, p.Yield);
        high = std::max(high, p.Yield);
        first = any ? std::min(first, p.Date) : p.Date;
        last = any ? std::max(last, p.Date) : p.Date;
        any = true;
      }
    // Three per cent of the span is left free at both ends, but at least 15 days: 1000 days give
    // 30, and a single date still gets a range 30 days wide.
    const double margin = std::max(15.0, (last - first) * 0.03);
    axisX->setRange(QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(ToMSecs(first - margin)), Qt::UTC),
                    QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(ToMSecs(last + margin)), Qt::UTC));
    // Yields from 4 to 6 give an axis from 0 to 6.9. If the lowest is -2 it begins at -2.2, or at
    // 0 when FStartAtZero is set, and with nothing above zero the top is 1 so the range is not
    // empty.
    axisY->setRange(FStartAtZero || low >= 0 ? 0 : low * 1.1, high > 0 ? high * 1.15 : 1);
    AddSteppedSeries(*chart, QStringLiteral("Yield Profile"), ToPoints(FSeries.Simple), *axisX, *axisY,
                     QScatterSeries::MarkerShapeRotatedRectangle, QColor(0x87, 0xCE, 0xFA));
    AddSteppedSeries(*chart, QStringLiteral("Yield on Equity"), ToPoints(FSeries.Equity), *axisX, *axisY,
                     QScatterSeries::MarkerShapeRotatedRectangle, QColor(0x00, 0x00, 0x80));
    // The series is found again by the name given above, so the two texts must stay the same.
    // Yield on Equity gets no commentary.
    for (QAbstractSeries* series : chart->series())
      if (auto* points = qobject_cast<QScatterSeries*>(series); points && points->name() == "Yield Profile")
        connect(points, &QScatterSeries::hovered, this, [this](const QPointF& APoint, bool AState) {
          lblCommentary->clear();
          if (!AState) return;
          // Hovering reports coordinates and no index, so the point is looked up by its date, to
          // within a millisecond, and its exact yield. Where two points share both, the first one
          // is taken.
          const auto it =
              std::find_if(FSeries.Simple.begin(), FSeries.Simple.end(), [&](const TYieldProfilePoint& p) {
                return std::abs(ToMSecs(p.Date) - APoint.x()) < 1 && p.Yield == APoint.y();
              });
          if (it != FSeries.Simple.end()) ShowPointCommentary(static_cast<int>(it - FSeries.Simple.begin()));
        });
  }
  // setChart passes the new chart to the view and the old one back to the caller, so the old one
  // has to be deleted here.
  QChart* old = Chart1->chart();
  Chart1->setChart(chart.release());
  delete old;
}

// The index counts points of FSeries.Simple, not grid rows; the point's key finds the row. An
// index out of range, a closed dataset or a missing key leaves the label blank.
void TRunningYieldFrame::ShowPointCommentary(int AIndex) {
  lblCommentary->clear();
  if (AIndex < 0 || AIndex >= static_cast<int>(FSeries.Simple.size()) || !cdEvents.Active()) return;
  // read through a second cursor, so the list keeps its row
  TClientDataSet rows;
  rows.CloneCursor(cdEvents, true);
  if (!rows.Locate("PKField", TVariant(FSeries.Simple[static_cast<size_t>(AIndex)].Key))) return;
  lblCommentary->setText(ToQ(YieldPointCommentary(
      rows.FieldByName("RunningYield").AsFloat(), rows.FieldByName("EventDate").AsFloat(),
      rows.FieldByName("TenancyName").AsString(), rows.FieldByName("EventType").AsString())));
}

// Runs inside AfterPost, with the cursor still on the edited row, and reads the rent and yield
// from it. If no value results, nothing is set and no rebuild follows. The queued rebuild uses
// FCurrentObject as it is by then, and is dropped if the frame has gone.
void TRunningYieldFrame::YieldPosted() {
  UpdateButtons();
  auto* holding = dynamic_cast<TORUHoldingObject*>(FCurrentObject);
  TKestroDM* dm = KestroDM();
  if (!holding || !dm) return;
  const std::optional<double> value = TargetValueForYield(*holding, cdEvents.FieldByName("NewRent").AsFloat(),
                                                          cdEvents.FieldByName("RunningYield").AsFloat());
  if (!value) return;
  dm->SetTargetPropertyValue(*value);
  // the list is rebuilt once the post that called here has finished
  QTimer::singleShot(0, this, [this] { Initialise(FCurrentObject); });
}

void TRunningYieldFrame::ExportList() {
  if (!cdEvents.Active()) return;
  const QString file = QFileDialog::getSaveFileName(this, QStringLiteral("Enter a name for your Excel file"),
                                                    {}, QStringLiteral("Excel workbook (*.xlsx)"));
  if (file.isEmpty()) return;
  TORUDataSetToExcel excel;
  excel.SetDataSet(&cdEvents);
  // The extension is added unless present in any case: Yields becomes Yields.xlsx, Yields.XLSX is
  // kept.
  excel.ExecuteSaveAndClose(ToStd(file.endsWith(".xlsx", Qt::CaseInsensitive) ? file : file + ".xlsx"));
  if (!excel.LastFileName().empty()) ShellOpenFile(excel.LastFileName());
}

void TRunningYieldFrame::SetThreeD(bool AValue) { FThreeD = AValue; }

// Redraws from the series already loaded, without touching the dataset or pending edits. DrawChart
// keeps no title, so it is worked out again.
void TRunningYieldFrame::SetStartAtZero(bool AValue) {
  FStartAtZero = AValue;
  auto* holding = dynamic_cast<TORUHoldingObject*>(FCurrentObject);
  DrawChart(holding && cdEvents.Active() ? ToQ(holding->DisplayName() + " - Yield Profile")
                                         : QString::fromUtf8(kAfterValuation));
}

void TRunningYieldFrame::ShowChartOnly() {
  pnGrid->hide();
  pnFooter->hide();
  // The minimum size set in the constructor is lifted so that a small host panel can shrink the
  // chart.
  Chart1->setMinimumSize(0, 0);
  layout()->setContentsMargins(0, 0, 0, 0);
  SetThreeD(false);
}

void TRunningYieldFrame::ShowChartMenu(const QPoint& APos) {
  QMenu menu(this);
  QAction* threeD = menu.addAction(QStringLiteral("3D"));
  threeD->setCheckable(true);
  threeD->setChecked(FThreeD);
  QAction* start = menu.addAction(QStringLiteral("Start at 0%"));
  start->setCheckable(true);
  start->setChecked(FStartAtZero);
  menu.addSeparator();
  QAction* copy = menu.addAction(QStringLiteral("Copy Chart to Clipboard"));
  // A checkable action has already toggled when exec returns, so isChecked gives the new state.
  // Dismissing the menu returns null, which matches none of the actions.
  QAction* chosen = menu.exec(Chart1->mapToGlobal(APos));
  if (chosen == threeD) SetThreeD(threeD->isChecked());
  if (chosen == start) SetStartAtZero(start->isChecked());
  if (chosen == copy) CopyChartToClipboard(*Chart1);
}

// The window has a frame of its own, with its own dataset, and owns it through the layout. The
// frame is filled before exec, which blocks, so the object must last until the window closes.
void TRunningYieldForm::ShowRunningYieldForm(TORUCashFlowObject* AObject, QWidget* AParent) {
  QDialog window(AParent);
  window.setWindowTitle(QStringLiteral("Running Yield"));
  window.resize(1000, 600);
  auto* frame = new TRunningYieldFrame;
  frame->pnFooter->hide();
  frame->btnLargerWindow->hide();
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &window, &QDialog::accept);
  auto* layout = new QVBoxLayout(&window);
  layout->addWidget(frame, 1);
  layout->addWidget(buttons);
  frame->Initialise(AObject);
  window.exec();
}

TORUcxPopUpEdit* NewRunningYieldEdit(QWidget* AParent, const char* AName, TDataType AType, int ADecimals,
                                     std::function<TORUCashFlowObject*()> AObject) {
  auto* edit = new TORUcxPopUpEdit(AParent);
  edit->setObjectName(AName);
  edit->SetDataType(AType);
  edit->SetDecimalPlaces(ADecimals);
  edit->setMinimumWidth(64);
  auto* frame = new TRunningYieldFrame;
  frame->resize(900, 420);
  edit->SetPopupControl(frame);
  // The object is asked for at every opening, so the edit follows a changed selection. The cursor
  // is restored on both paths, because an unmatched override would leave the hourglass on for the
  // whole application.
  edit->OnInitPopup = [frame, AObject = std::move(AObject)] {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
      frame->Initialise(AObject());
    } catch (...) {
      QApplication::restoreOverrideCursor();
      throw;
    }
    QApplication::restoreOverrideCursor();
  };
  QObject::connect(frame, &TRunningYieldFrame::OkClicked, edit, &TORUcxPopUpEdit::ClosePopup);
  return edit;
}
