/*
 * Copies the figures of one portfolio into a dataset, one row per property, and shows those rows
 * as a table or as a bar chart of net values. SetPortfolio is the hub: it rewrites the rows from
 * the properties and their last valuation results, refreshes the table model and has FillChart
 * rebuild the chart from the same rows. RefreshAllValuations runs new valuations and then goes
 * back through SetPortfolio, because the rows are copies and do not follow the model. Table and
 * chart share the dataset and its cursor, so code that walks the rows returns the cursor to the
 * first one.
 */
#include "app/ui/analysis/fmPortfolioKestro.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QValueAxis>
#include <QVBoxLayout>

#include "common/ui/ORUQtText.h"
#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUPortfolio.h"
#include "model/holdings/ORUTenancy.h"
#include "model/results/ORUCFDataRecord.h"
#include "model/scenarios/ORUScenario.h"
#include "model/settings/ORUHOValuationSettings.h"
#include "platform/Clock.h"
#include "platform/FigureFormat.h"
#include "platform/ui/DataSetItemModel.h"
#include "reports/ui/charts/ChartAxes.h"

namespace {

// Gives the result record to show for one property, or null when it has no scenario of the wanted
// type or that scenario has no main record. A main record that belongs to a portfolio comes from a
// run over the whole portfolio, so the property's own record is looked up in ARecords; otherwise
// the main record already is the property's.
const TORUCFDataRecord* RecordFor(TORUEstate& AProperty, TValType AValType, TORUScenarioRecords& ARecords) {
  TORUScenario* scenario = AValType == vtTrad ? AProperty.LastTradScenario() : AProperty.LastDCFScenario();
  if (!scenario || !scenario->MainCFDataRecord()) return nullptr;
  TORUCFDataRecord* main = scenario->MainCFDataRecord();
  if (dynamic_cast<TORUPortfolio*>(main->ORUObject())) return ARecords.Find(*scenario, &AProperty);
  return main;
}

}  // namespace

TPortfolioKestroForm::TPortfolioKestroForm(QWidget* AParent) : QDialog(AParent) {
  setWindowTitle(QStringLiteral("Portfolio Valuation View"));
  resize(1000, 600);
  // The fields must be in place before CreateDataSet. SetPortfolio and FillChart find them by
  // these names, so a rename has to be made there too.
  auto& c = cdPortfolioSummary;
  const char* amount = FigureFormat::Money;
  // The sections serve positive, negative and zero values in that order: a negative yield appears
  // in brackets and a zero as a dash.
  const char* yield = "###.000%;(###.000%);-";
  c.AddField(TFieldType::ftString, "PKField", 15).SetVisible(false);
  c.AddField(TFieldType::ftInteger, "Index");
  c.AddField(TFieldType::ftString, "PropertyName", 75).SetDisplayLabel("Property");
  c.AddField(TFieldType::ftInteger, "Units");
  for (const char* name : {"Area", "Rent", "ERV"}) {
    TField& f = c.AddField(TFieldType::ftFloat, name);
    f.SetDisplayFormat(amount);
    f.SetTag(1);
  }
  c.AddField(TFieldType::ftFloat, "InitialYield").SetDisplayLabel("Initial Yield");
  c.AddField(TFieldType::ftFloat, "RevYield").SetDisplayLabel("Rev Yield");
  c.AddField(TFieldType::ftFloat, "EqYield").SetDisplayLabel("Eq Yield");
  for (const char* name : {"InitialYield", "RevYield", "EqYield"})
    c.FieldByName(name).SetDisplayFormat(yield);
  c.AddField(TFieldType::ftCurrency, "TotalWithoutCosts").SetDisplayLabel("Gross Value");
  c.AddField(TFieldType::ftFloat, "PurchaseCosts").SetDisplayLabel("Costs");
  c.FieldByName("PurchaseCosts").SetDisplayFormat("0.0000%;(0.0000%);-");
  c.AddField(TFieldType::ftCurrency, "TotalWithCosts").SetDisplayLabel("Net Value");
  for (const char* name : {"TotalWithoutCosts", "TotalWithCosts"}) {
    c.FieldByName(name).SetDisplayFormat(amount);
    c.FieldByName(name).SetTag(1);
  }
  c.CreateDataSet();

  auto* heading = new QLabel(QStringLiteral("Portfolio Valuation Viewer"));
  heading->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 16px"));
  btnRefresh = new QPushButton(QStringLiteral("Refresh all Valuations"));
  auto* btnTable = new QPushButton(QStringLiteral("Table"));
  auto* btnChart = new QPushButton(QStringLiteral("Chart"));
  auto* btnClose = new QPushButton(QStringLiteral("Close"));
  ProgressBar = new QProgressBar;
  ProgressBar->hide();
  lblCurrent = new QLabel(QStringLiteral("Currently Valued Property:"));
  lblCurrent->hide();
  auto* top = new QHBoxLayout;
  top->addWidget(heading);
  top->addStretch();
  top->addWidget(btnTable);
  top->addWidget(btnChart);
  top->addWidget(btnRefresh);
  grPortfolioList = new QTableView;
  FModel = std::make_unique<TDataSetItemModel>(&cdPortfolioSummary);
  grPortfolioList->setModel(FModel.get());
  grPortfolioList->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grPortfolioList->verticalHeader()->hide();
  chartView = new QChartView(new QChart);
  chartView->setRenderHint(QPainter::Antialiasing);
  FViews = new QStackedWidget;
  // ShowTable and ShowChart pick pages by index, so the table has to be added first (0) and the
  // chart second (1).
  FViews->addWidget(grPortfolioList);
  FViews->addWidget(chartView);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(lblCurrent);
  bottom->addWidget(ProgressBar, 1);
  bottom->addWidget(btnClose);
  auto* main = new QVBoxLayout(this);
  main->addLayout(top);
  main->addWidget(FViews, 1);
  main->addLayout(bottom);
  connect(btnRefresh, &QPushButton::clicked, this, &TPortfolioKestroForm::RefreshAllValuations);
  connect(btnTable, &QPushButton::clicked, this, &TPortfolioKestroForm::ShowTable);
  connect(btnChart, &QPushButton::clicked, this, &TPortfolioKestroForm::ShowChart);
  connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
}

// Members are destroyed before the QWidget base deletes the child widgets, so the table view
// outlives FModel. Detaching the model first leaves the view nothing to refer to once it is gone.
TPortfolioKestroForm::~TPortfolioKestroForm() { grPortfolioList->setModel(nullptr); }

void TPortfolioKestroForm::SetPortfolio(TORUPortfolio* AValue) {
  FPortfolio = AValue;
  cdPortfolioSummary.EmptyDataSet();
  if (!AValue) return;
  ValType = AValue->ValuationType();
  TORUScenarioRecords records;  // the properties share the portfolio's run; none runs here
  for (int i = 0; i < AValue->NumberOfProperties(); ++i) {
    TORUEstate* property = AValue->GetEstate(i);
    // An empty slot gets no row, so the table can have fewer rows than NumberOfProperties.
    if (!property) continue;
    auto& c = cdPortfolioSummary;
    c.Append();
    c.FieldByName("PKField").SetAsString(property->ORUID());
    c.FieldByName("PropertyName").SetAsString(property->ShortName());
    c.FieldByName("Units").SetAsInteger(property->GetNumberOfTenancies());
    c.FieldByName("Area").SetAsFloat(property->GetTotalArea());
    c.FieldByName("Rent").SetAsFloat(property->GetTotalPassingRentForDate(Now()).ToDouble());
    c.FieldByName("ERV").SetAsFloat(property->GetTotalERV().ToDouble());
    c.FieldByName("Index").SetAsInteger(property->Index());
    if (TORUHOValuationSettings* sets = property->HoldingObjectValSets())
      c.FieldByName("PurchaseCosts").SetAsFloat(sets->PurchaseCosts() * 100);
    const TORUCFDataRecord* record = RecordFor(*property, ValType, records);
    // These zeros stay when there is no record, so a property that has not been valued still gets
    // a row and a bar of height zero.
    double initial = 0, rev = 0, eq = 0, net = 0, gross = 0;
    if (record) {
      // Yields are stored as percentages: 0.055 becomes 5.5. The purchase costs above are scaled
      // the same way.
      initial = record->InitYieldValueWithoutPurchaseCosts() * 100;
      rev = record->RevYieldValueWithoutPurchaseCosts() * 100;
      eq = record->EquivalentYieldWithoutPurchaseCosts() * 100;
      // The record's own type, not ValType, decides which pair of getters is read. Net is the
      // value with purchase costs, gross the value without.
      const bool trad = record->ValuationType() == vtTrad;
      net = trad ? record->GetTraditionalValueWithPurchaseCosts() : record->DCFValueWithPurchaseCosts();
      gross =
          trad ? record->GetTraditionalValueWithoutPurchaseCosts() : record->DCFValueWithoutPurchaseCosts();
    }
    c.FieldByName("InitialYield").SetAsFloat(initial);
    c.FieldByName("RevYield").SetAsFloat(rev);
    c.FieldByName("EqYield").SetAsFloat(eq);
    c.FieldByName("TotalWithCosts").SetAsCurrency(Currency::FromDouble(net));
    c.FieldByName("TotalWithoutCosts").SetAsCurrency(Currency::FromDouble(gross));
    c.Post();
  }
  // The rows are complete at this point, so the model and the chart can both read them; FillChart
  // must come after the last Post.
  cdPortfolioSummary.First();
  FModel->Refresh();
  FillChart();
}

// Builds a whole new chart from the dataset rows and swaps it into the view, so no bars or axes of
// the previous portfolio remain.
void TPortfolioKestroForm::FillChart() {
  auto chart = std::make_unique<QChart>();
  chart->setTitle(QStringLiteral("Net Value"));
  chart->legend()->hide();
  auto* series = new QBarSeries;
  auto* set = new QBarSet(QStringLiteral("Net Value"));
  QStringList labels;
  for (cdPortfolioSummary.First(); !cdPortfolioSummary.Eof(); cdPortfolioSummary.Next()) {
    *set << cdPortfolioSummary.FieldByName("TotalWithCosts").AsFloat();
    // QBarCategoryAxis does not accept duplicate categories, and a dropped one would shift the
    // later labels against their bars. Repeated names therefore get trailing spaces: with three
    // properties called "Shop", the second gets one space and the third two.
    QString label = ToQ(cdPortfolioSummary.FieldByName("PropertyName").AsString());
    while (labels.contains(label)) label += QLatin1Char(' ');
    labels << label;
  }
  cdPortfolioSummary.First();
  series->append(set);
  chart->addSeries(series);
  auto* axisX = new QBarCategoryAxis;
  axisX->append(labels);
  QValueAxis* axisY = NewMoneyAxis();
  // The axes must belong to the chart before the series can be attached to them.
  chart->addAxis(axisX, Qt::AlignBottom);
  chart->addAxis(axisY, Qt::AlignLeft);
  series->attachAxis(axisX);
  series->attachAxis(axisY);
  // setChart takes ownership of the new chart but leaves the previous one to the caller, so the
  // old chart is deleted here, after the swap.
  QChart* old = chartView->chart();
  chartView->setChart(chart.release());
  delete old;
}

// Revalues the properties with the method ValType names, then reloads the form. Hiding the
// progress widgets and rebuilding the rows come after the catch, so they also happen when a
// valuation throws a standard exception.
void TPortfolioKestroForm::RefreshAllValuations() {
  if (!FPortfolio) return;
  ProgressBar->setRange(0, FPortfolio->NumberOfProperties());
  ProgressBar->setValue(0);
  ProgressBar->show();
  lblCurrent->show();
  // The valuation below keeps the event loop busy, so pending events are handled now to let the
  // bar and label appear first.
  QApplication::processEvents();
  try {
    if (ValType == vtDCF)
      FPortfolio->RefreshChildDCFScenarios();
    else
      FPortfolio->RefreshChildTradScenarios();
  } catch (const std::exception&) {
    // the table shows whatever results exist
  }
  ProgressBar->hide();
  lblCurrent->hide();
  SetPortfolio(FPortfolio);
}

void TPortfolioKestroForm::ShowTable() { FViews->setCurrentIndex(0); }
void TPortfolioKestroForm::ShowChart() { FViews->setCurrentIndex(1); }

// Runs the form modally from the stack: the call returns when the window is closed, and the form,
// its rows and its chart go with it. The portfolio stays with the caller.
void TPortfolioKestroForm::DisplayForPortfolio(TORUPortfolio* APortfolio, TValType AValType,
                                               QWidget* AParent) {
  TPortfolioKestroForm form(AParent);
  form.ValType = AValType;
  form.SetPortfolio(APortfolio);
  form.exec();
}

// Writes to the properties themselves, not to the rows of an open form, which show a new name only
// after the next SetPortfolio.
void TPortfolioKestroForm::UpdatePropertyNamesFromUnits(TORUPortfolio& APortfolio) {
  for (int i = 0; i < APortfolio.NumberOfProperties(); ++i) {
    TORUEstate* property = APortfolio.GetEstate(i);
    // The count of exactly one is also what makes GetTenancy(0) valid. A name already present is
    // kept, so repeated calls do not overwrite it.
    if (property && property->EstateName.empty() && property->GetNumberOfTenancies() == 1)
      property->EstateName = property->GetTenancy(0)->UnitAddressName;
  }
}
