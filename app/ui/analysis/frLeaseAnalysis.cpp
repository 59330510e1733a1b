/*
 * Turns a table of leases into charts, grids and totals on a set of tabs. InitialiseWithData
 * copies the table into FRows, and the overview is built from that copy, so the caller's table is
 * not read again. Toolbar controls rebuild just the charts they affect, and only while FHasData is
 * set. BuildFullData fills cdFull, which BuildFullCharts sums for two further tabs. A new chart
 * takes its title from the one it replaces, so SetClientName and SetLandlordView need only retitle
 * the charts in view.
 */
#include "app/ui/analysis/frLeaseAnalysis.h"

#include <QAbstractBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QGraphicsSimpleTextItem>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScatterSeries>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <stdexcept>

#include "app/ui/analysis/ChartMenu.h"
#include "app/ui/analysis/LeaseAnalysisCharts.h"
#include "common/ORULib.h"
#include "common/ui/Flashmes.h"
#include "common/ui/ORUQtText.h"
#include "common/ui/ORUVisualLib.h"
#include "platform/Clock.h"
#include "platform/FigureFormat.h"
#include "platform/SysUtils.h"
#include "platform/excel/ORUDataSetToExcel.h"
#include "platform/ui/DataSetItemModel.h"
#include "reports/framework/ReportFigures.h"
#include "reports/ui/charts/ChartPictures.h"

namespace {

constexpr const char* kMoney = FigureFormat::Money;
// Tables with fewer rows get the full data analysis at once: 1999 rows build straight away, while
// 2000 wait for the button.
constexpr int kAutoFullDataRows = 2000;

// The old chart is deleted here, so its title has to be read before the call, as the Build methods
// do when they fill their spec.
void SetChart(QChartView& AView, std::unique_ptr<QChart> AChart) {
  QChart* old = AView.chart();
  AView.setChart(AChart.release());
  delete old;
}

// A toolbar that answers a double-click.
class TToolbar : public QWidget {
 public:
  // May be empty; a double-click is then accepted and does nothing.
  std::function<void()> OnDoubleClick;

 protected:
  void mouseDoubleClickEvent(QMouseEvent* AEvent) override {
    if (OnDoubleClick) OnDoubleClick();
    AEvent->accept();
  }
};

// The event list's Quarter shows on the first row of each quarter only.
class TQuarterOnceModel : public QIdentityProxyModel {
 public:
  // The column whose repeats are blanked; -1 matches no column, so the data passes through
  // unchanged.
  int QuarterColumn = -1;
  QVariant data(const QModelIndex& AIndex, int ARole) const override {
    // Only the display text is blanked; other roles keep the real value. The row above is read
    // through the base class, not through this override, so a value already blanked there still
    // counts: Q1, Q1, Q1, Q2 shows as Q1, blank, blank, Q2.
    if (ARole == Qt::DisplayRole && AIndex.column() == QuarterColumn && AIndex.row() > 0 &&
        QIdentityProxyModel::data(AIndex, ARole) ==
            QIdentityProxyModel::data(index(AIndex.row() - 1, AIndex.column()), ARole))
      return QString();
    return QIdentityProxyModel::data(AIndex, ARole);
  }
};

QToolButton* ToggleButton(const QString& AText, bool AChecked) {
  auto* button = new QToolButton;
  button->setText(AText);
  button->setCheckable(true);
  button->setChecked(AChecked);
  // Where two of these form a pair, their click handlers keep one of them on. Automatic grouping
  // stays off, so a button such as Invert can be switched by itself.
  button->setAutoExclusive(false);
  return button;
}

// The grid does not take ownership of the model; the frame owns the models and detaches them in
// its destructor.
QTableView* NewGrid(TDataSetItemModel& AModel) {
  auto* grid = new QTableView;
  grid->setModel(&AModel);
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->verticalHeader()->hide();
  grid->setContextMenuPolicy(Qt::CustomContextMenu);
  return grid;
}

// Walks the cursor through the whole dataset and leaves it on the first row, so it must not be
// called inside a loop over the same dataset. An empty dataset gives 0.
double Sum(TDataSet& ADataSet, const char* AField) {
  double total = 0;
  for (ADataSet.First(); !ADataSet.Eof(); ADataSet.Next()) total += ADataSet.FieldByName(AField).AsFloat();
  ADataSet.First();
  return total;
}

// Gives a panel a fixed width with no stretch, or lets it share the free room of the row; AWidth
// counts only when AFixed is true. setFixedWidth sets both the minimum and the maximum, so both
// are reset for a free panel, which would otherwise keep the width of an earlier call.
void Section(QBoxLayout& ALayout, QWidget* AWidget, bool AShown, bool AFixed, int AWidth) {
  AWidget->setVisible(AShown);
  if (AFixed) {
    AWidget->setFixedWidth(AWidth);
  } else {
    AWidget->setMinimumWidth(0);
    AWidget->setMaximumWidth(QWIDGETSIZE_MAX);
  }
  ALayout.setStretchFactor(AWidget, AFixed ? 0 : 1);
}

}  // namespace

TLeaseAnalysisFrame::TLeaseAnalysisFrame(QWidget* AParent) : QWidget(AParent) {
  auto money = [](TField& AField) -> TField& {
    AField.SetDisplayFormat(kMoney);
    return AField;
  };
  auto& t = cdMajorTenants;
  // BuildTenantsAndEvents appends its records by position, so the order of these five fields must
  // match the values it passes.
  t.AddField(TFieldType::ftString, "TenantName", 50).SetDisplayLabel("Tenant Name");
  for (const char* name : {"Rent", "ERV", "Area"})
    t.AddField(TFieldType::ftFloat, name).SetDisplayFormat("###,###,###");
  t.AddField(TFieldType::ftInteger, "Leases");
  t.CreateDataSet();

  auto& e = cdEvents;
  // These nine fields are also filled by position, with the hidden ID last; a field added in the
  // middle would shift the values after it.
  e.AddField(TFieldType::ftString, "Quarter", 20);
  e.AddField(TFieldType::ftDateTime, "EventDate").SetDisplayLabel("Date");
  e.FieldByName("EventDate").SetDisplayFormat("dd-mmm-yyyy");
  e.AddField(TFieldType::ftString, "EventType", 20).SetDisplayLabel("Event");
  e.AddField(TFieldType::ftString, "TenantName", 50).SetDisplayLabel("Tenant");
  e.AddField(TFieldType::ftString, "PropertyName", 100).SetDisplayLabel("Property");
  e.AddField(TFieldType::ftString, "UnitName", 50).SetDisplayLabel("Unit");
  e.AddField(TFieldType::ftFloat, "Rent").SetDisplayFormat("###,###,###");
  e.AddField(TFieldType::ftFloat, "ERV").SetDisplayFormat("###,###,###");
  e.AddField(TFieldType::ftString, "ID", 15).SetVisible(false);
  e.CreateDataSet();

  auto& f = cdFull;
  // Filled by name in BuildFullData, so the order of these fields decides only how the columns are
  // laid out.
  f.AddField(TFieldType::ftString, "ID", 15).SetVisible(false);
  for (const char* name : {"Property", "Unit", "Tenant"}) f.AddField(TFieldType::ftString, name, 50);
  for (const char* name : {"Rent", "ERV", "Reversion"}) money(f.AddField(TFieldType::ftCurrency, name));
  money(f.AddField(TFieldType::ftFloat, "Area"));
  for (const char* name : {"Expiry", "Break"})
    f.AddField(TFieldType::ftDateTime, name).SetDisplayFormat("dd-mmm-yyyy");
  f.AddField(TFieldType::ftInteger, "Remaining");
  // The rent of a row goes into the one column whose number equals its Remaining value: 7 fills
  // Y7, and 25 fills none of them.
  for (int y = 1; y <= 20; ++y) money(f.AddField(TFieldType::ftCurrency, "Y" + std::to_string(y)));
  f.AddField(TFieldType::ftString, "AnalysisCategory1", 50).SetDisplayLabel("Category 1");
  f.AddField(TFieldType::ftString, "AnalysisCategory2", 50).SetDisplayLabel("Category 2");
  f.AddField(TFieldType::ftString, "ExpiryGroup", 20).SetDisplayLabel("Expiry Group");
  f.AddField(TFieldType::ftFloat, "RatePSF").SetDisplayLabel("Rate PSF");
  f.FieldByName("RatePSF").SetDisplayFormat("#.00");
  f.AddField(TFieldType::ftFloat, "ZoneARate").SetDisplayLabel("Zone A Rate");
  f.FieldByName("ZoneARate").SetDisplayFormat("#.00");
  f.CreateDataSet();
  // The index keeps the rows sorted by property, whatever the order in which BuildFullData appends
  // them.
  f.AddIndex("PropertyIdx", "Property");
  f.SetIndexName("PropertyIdx");

  // The models come after the fields are defined and before BuildLayout, which hands them to the
  // grids and asks for the position of the Quarter column.
  FTenantsModel = std::make_unique<TDataSetItemModel>(&cdMajorTenants);
  FEventsModel = std::make_unique<TDataSetItemModel>(&cdEvents);
  FFullModel = std::make_unique<TDataSetItemModel>(&cdFull);
  BuildLayout();
}

TLeaseAnalysisFrame::~TLeaseAnalysisFrame() {
  // the grids let go of their models before the models go
  for (QTableView* grid : {grMajorTenants, grEvents, grFull}) grid->setModel(nullptr);
}

// Makes a panel with an optional toolbar above a chart view, and stores the view in AView. The
// empty chart is there to carry the title until the first build replaces it and takes the title
// over.
QWidget* TLeaseAnalysisFrame::NewChartPanel(QChartView*& AView, const QString& ATitle, QWidget* AToolbar) {
  auto* panel = new QWidget;
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  if (AToolbar) layout->addWidget(AToolbar);
  AView = new QChartView(new QChart);
  AView->setRenderHint(QPainter::Antialiasing);
  AView->chart()->setTitle(ATitle);
  AView->setContextMenuPolicy(Qt::CustomContextMenu);
  // AView refers to the caller's own pointer, which can be a local variable, as for the rates
  // chart. The menu handler outlives that, so it captures a copy of the pointer.
  QChartView* view = AView;
  connect(view, &QWidget::customContextMenuRequested, this,
          [this, view](const QPoint& APos) { ShowChartMenu(*view, APos); });
  layout->addWidget(AView, 1);
  return panel;
}

// Creates the widgets with their starting values and connects the controls that build charts at
// the end, so that setting those values starts no build.
void TLeaseAnalysisFrame::BuildLayout() {
  pcPages = new QTabWidget;
  pcPages->setTabPosition(QTabWidget::South);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(pcPages);

  // Overview: the top row
  tsOverview = new QWidget;
  pnTopRow = new QWidget;
  pnTopRow->setFixedHeight(280);
  pnExpiryGroups = NewChartPanel(chExpiryGroups, QStringLiteral("Expiry Groups"));

  auto* leasesBar = new TToolbar;
  leasesBar->OnDoubleClick = [this] { ShowHighChartsText(TDashboardType::dtMajorLeases, false); };
  auto* leasesTools = new QHBoxLayout(leasesBar);
  leasesTools->setContentsMargins(2, 0, 2, 0);
  // This button and the next are one choice, and one of them must be on. BuildMajorLeases reads
  // only the percent button.
  btnLeasesPercent = ToggleButton(QStringLiteral("%"), true);
  btnLeasesValue = ToggleButton(QStringLiteral("\u00A3$"), false);
  spPointsPerPage = new QSpinBox;
  spPointsPerPage->setRange(3, 50);
  spPointsPerPage->setValue(8);
  cmbLabelBy = new QComboBox;
  // The positions are used elsewhere: BuildMajorLeases takes index 1 to mean Property, and
  // SetLandlordView selects by index.
  cmbLabelBy->addItems({QStringLiteral("Tenant"), QStringLiteral("Property")});
  btnInvert = ToggleButton(QStringLiteral("Invert"), false);
  btnInvert->setToolTip(QStringLiteral("Use this if you are measuring negative rents"));
  for (QWidget* w :
       std::initializer_list<QWidget*>{btnLeasesPercent, btnLeasesValue, spPointsPerPage,
                                       new QLabel(QStringLiteral("Label by")), cmbLabelBy, btnInvert})
    leasesTools->addWidget(w);
  leasesTools->addStretch();
  pnMajorLeases = NewChartPanel(chMajorLeases, QStringLiteral("Major Leases"), leasesBar);

  auto* coverBar = new TToolbar;
  coverBar->OnDoubleClick = [this] { ShowHighChartsText(TDashboardType::dtRentCover, false); };
  auto* coverTools = new QHBoxLayout(coverBar);
  coverTools->setContentsMargins(2, 0, 2, 0);
  btnCoverValue = ToggleButton(QStringLiteral("\u00A3$"), true);
  btnCoverPercent = ToggleButton(QStringLiteral("%"), false);
  lblCoverHint = new QLabel(QStringLiteral(" Move mouse over chart to see detailed values"));
  coverTools->addWidget(btnCoverValue);
  coverTools->addWidget(btnCoverPercent);
  coverTools->addWidget(lblCoverHint, 1);
  pnRentCover = NewChartPanel(chRentCover, QStringLiteral("Rent Cover/Liability"), coverBar);

  // This bar has no controls to give it a height, so it takes that of a cover button to leave
  // something to double-click. That is why it is made after the cover buttons.
  auto* groupsBar = new TToolbar;
  groupsBar->OnDoubleClick = [this] { ShowHighChartsText(TDashboardType::dtExpiryGroups, true); };
  groupsBar->setMinimumHeight(btnCoverValue->sizeHint().height());
  // The cast holds because NewChartPanel gives each panel a QVBoxLayout; position 0 puts the bar
  // above the chart.
  static_cast<QVBoxLayout*>(pnExpiryGroups->layout())->insertWidget(0, groupsBar);

  auto* top = new QHBoxLayout(pnTopRow);
  top->setContentsMargins(0, 0, 0, 0);
  top->addWidget(pnExpiryGroups);
  top->addWidget(pnMajorLeases);
  top->addWidget(pnRentCover);

  // Overview: the lower row
  pnBottomRow = new QWidget;
  pnMajorTenants = new QWidget;
  auto* tenantsLayout = new QVBoxLayout(pnMajorTenants);
  tenantsLayout->setContentsMargins(0, 0, 0, 0);
  lblMajorTenants = new QLabel(QStringLiteral("Major Tenants"));
  lblMajorTenants->setStyleSheet(QStringLiteral("font-weight: bold"));
  pcMajorTenants = new QTabWidget;
  auto* tenantsData = new QWidget;
  auto* tenantsDataLayout = new QVBoxLayout(tenantsData);
  grMajorTenants = NewGrid(*FTenantsModel);
  lblTenantTotals = new QLabel;
  tenantsDataLayout->addWidget(grMajorTenants, 1);
  tenantsDataLayout->addWidget(lblTenantTotals);
  QWidget* tenantsChart = NewChartPanel(chMajorTenants, QStringLiteral("Major Tenants"));
  pcMajorTenants->addTab(tenantsData, QStringLiteral("Data"));
  pcMajorTenants->addTab(tenantsChart, QStringLiteral("Chart"));
  pcMajorTenants->setCurrentWidget(tenantsChart);
  tenantsLayout->addWidget(lblMajorTenants);
  tenantsLayout->addWidget(pcMajorTenants, 1);

  pnEventsOverview = new QWidget;
  auto* eventsLayout = new QVBoxLayout(pnEventsOverview);
  eventsLayout->setContentsMargins(0, 0, 0, 0);
  auto* eventsTitle = new QLabel(QStringLiteral("Events Overview"));
  eventsTitle->setStyleSheet(QStringLiteral("font-weight: bold"));
  pcEvents = new QTabWidget;
  auto* proxy = new TQuarterOnceModel;
  // The frame keeps ownership of the proxy here, as neither the grid nor the source model takes
  // it.
  FEventsProxy.reset(proxy);
  proxy->setSourceModel(FEventsModel.get());
  proxy->QuarterColumn = FEventsModel->ColumnOf(&cdEvents.FieldByName("Quarter"));
  grEvents = NewGrid(*FEventsModel);
  // Replaces the plain model set by NewGrid, so the list is seen through the proxy that blanks the
  // repeated quarters.
  grEvents->setModel(proxy);
  auto* timelineBar = new QWidget;
  auto* timelineTools = new QHBoxLayout(timelineBar);
  timelineTools->setContentsMargins(2, 0, 2, 0);
  spTimelineYears = new QSpinBox;
  spTimelineYears->setRange(1, 25);
  spTimelineYears->setValue(3);
  timelineTools->addWidget(new QLabel(QStringLiteral("Show Timeline for")));
  timelineTools->addWidget(spTimelineYears);
  timelineTools->addWidget(new QLabel(QStringLiteral("years")));
  timelineTools->addStretch();
  QWidget* timeline = NewChartPanel(chEventsTimeline, QStringLiteral("Events Timeline"), timelineBar);
  pcEvents->addTab(grEvents, QStringLiteral("Event List"));
  pcEvents->addTab(timeline, QStringLiteral("Events Timeline"));
  pcEvents->setCurrentWidget(timeline);
  eventsLayout->addWidget(eventsTitle);
  eventsLayout->addWidget(pcEvents, 1);

  auto* bottom = new QHBoxLayout(pnBottomRow);
  bottom->setContentsMargins(0, 0, 0, 0);
  bottom->addWidget(pnMajorTenants);
  bottom->addWidget(pnEventsOverview);

  auto* footer = new QHBoxLayout;
  lblTimeTaken = new QLabel;
  btnDashboardSelector = new QToolButton;
  btnDashboardSelector->setText(QStringLiteral("Dashboard Selector"));
  btnDashboardSelector->setPopupMode(QToolButton::InstantPopup);
  auto* selector = new QMenu(btnDashboardSelector);
  const std::pair<const char*, TDashboardType> entries[] = {
      {"Major Leases", TDashboardType::dtMajorLeases},
      {"Expiry Groups", TDashboardType::dtExpiryGroups},
      {"Rent Cover", TDashboardType::dtRentCover},
      {"Major Tenants", TDashboardType::dtMajorTenants},
      {"Events Overview", TDashboardType::dtEventsOverview}};
  for (const auto& [text, type] : entries) {
    QAction* action = selector->addAction(QString::fromUtf8(text));
    action->setCheckable(true);
    // Checked before toggled is connected, so SetPanelShown does not run while the page is still
    // being put together.
    action->setChecked(true);
    // Before C++20 a lambda cannot capture a structured binding directly, hence the copy under the
    // same name.
    connect(action, &QAction::toggled, this, [this, type = type](bool AOn) { SetPanelShown(type, AOn); });
  }
  btnDashboardSelector->setMenu(selector);
  footer->addWidget(lblTimeTaken, 1);
  footer->addWidget(btnDashboardSelector);

  auto* overview = new QVBoxLayout(tsOverview);
  overview->addWidget(pnTopRow);
  overview->addWidget(pnBottomRow, 1);
  overview->addLayout(footer);
  // Runs once the panels are in their layouts, because the stretch factors are set through those
  // layouts.
  LayOutPanels();

  // Data
  tsData = new QWidget;
  auto* data = new QVBoxLayout(tsData);
  auto* dataBar = new QHBoxLayout;
  btnBuildFullData = new QPushButton(QStringLiteral("Build Full Data Analysis"));
  btnExcel = new QPushButton(QStringLiteral("Excel..."));
  pbFull = new QProgressBar;
  pbFull->hide();
  lblFullTimeTaken = new QLabel;
  dataBar->addWidget(btnBuildFullData);
  dataBar->addWidget(btnExcel);
  dataBar->addWidget(pbFull, 1);
  dataBar->addWidget(lblFullTimeTaken);
  dataBar->addStretch();
  grFull = NewGrid(*FFullModel);
  lblFullTotals = new QLabel;
  data->addLayout(dataBar);
  data->addWidget(grFull, 1);
  data->addWidget(lblFullTotals);

  QWidget* ervPanel = NewChartPanel(chERVAnalysis, QStringLiteral("ERV Analysis"));
  tsERVAnalysis = ervPanel;
  tsExpiryGroups = NewChartPanel(chFullExpiryGroups, QStringLiteral("Expiry Groups"));
  tsRates = new QWidget;
  auto* rates = new QVBoxLayout(tsRates);
  QChartView* ratesView = nullptr;
  rates->addWidget(NewChartPanel(ratesView, QStringLiteral("Rates psf/Zone A Rate and Total Area")), 1);
  chRates = ratesView;
  rates->addWidget(new QLabel(QStringLiteral(
      "Move mouse over point to identify tenant. Click a point to pin its label for display.")));

  tsSettings = new QWidget;
  auto* settings = new QHBoxLayout(tsSettings);
  edClientName = new QLineEdit;
  settings->addWidget(new QLabel(QStringLiteral("Client Name:")), 0, Qt::AlignTop);
  settings->addWidget(edClientName, 0, Qt::AlignTop);
  settings->addStretch();

  pcPages->addTab(tsOverview, QStringLiteral("Overview"));
  pcPages->addTab(tsData, QStringLiteral("Data"));
  pcPages->addTab(tsERVAnalysis, QStringLiteral("ERV Analysis"));
  pcPages->addTab(tsExpiryGroups, QStringLiteral("Expiry Groups"));
  pcPages->addTab(tsRates, QStringLiteral("Rates psf/Zone A"));
  pcPages->addTab(tsSettings, QStringLiteral("Settings"));
  // Both tabs show sums taken from cdFull, so they stay hidden until BuildFullData has filled it.
  pcPages->setTabVisible(pcPages->indexOf(tsERVAnalysis), false);
  pcPages->setTabVisible(pcPages->indexOf(tsExpiryGroups), false);

  // Without data a change to a control builds nothing. The setting is not lost, since the next
  // InitialiseWithData builds with the controls as they stand.
  auto leases = [this] {
    if (FHasData) BuildMajorLeases();
  };
  // A click on a checked button would switch it off and leave neither on, so both states are set
  // by hand. setChecked does not send clicked, so the two handlers cannot set each other off.
  connect(btnLeasesPercent, &QToolButton::clicked, this, [this, leases] {
    btnLeasesPercent->setChecked(true);
    btnLeasesValue->setChecked(false);
    leases();
  });
  connect(btnLeasesValue, &QToolButton::clicked, this, [this, leases] {
    btnLeasesValue->setChecked(true);
    btnLeasesPercent->setChecked(false);
    leases();
  });
  connect(spPointsPerPage, &QSpinBox::valueChanged, this, leases);
  connect(cmbLabelBy, &QComboBox::currentIndexChanged, this, leases);
  connect(btnInvert, &QToolButton::toggled, this, leases);
  connect(btnCoverValue, &QToolButton::clicked, this, [this] {
    btnCoverValue->setChecked(true);
    btnCoverPercent->setChecked(false);
    if (FHasData) BuildRentCover();
  });
  connect(btnCoverPercent, &QToolButton::clicked, this, [this] {
    btnCoverPercent->setChecked(true);
    btnCoverValue->setChecked(false);
    if (FHasData) BuildRentCover();
  });
  connect(spTimelineYears, &QSpinBox::valueChanged, this, [this] {
    if (!FHasData) return;
    std::unique_ptr<TORUFlashMessage> flash(OpenFlashMessage(QStringLiteral("Building...")));
    // Lets the message be painted before the build holds up the event loop.
    QCoreApplication::processEvents();
    BuildTenantsAndEvents();
  });
  connect(btnBuildFullData, &QPushButton::clicked, this, [this] { BuildFullData(); });
  connect(btnExcel, &QPushButton::clicked, this, [this] { ExportAsking(*grFull, cdFull); });
  for (auto [grid, dataset] : {std::pair{grMajorTenants, &cdMajorTenants}, std::pair{grEvents, &cdEvents}}) {
    connect(grid, &QWidget::customContextMenuRequested, this,
            [this, grid = grid, dataset = dataset](const QPoint& APos) {
              QMenu menu;
              QAction* excel = menu.addAction(QStringLiteral("Export to Excel..."));
              if (menu.exec(grid->viewport()->mapToGlobal(APos)) == excel) ExportAsking(*grid, *dataset);
            });
  }
  connect(edClientName, &QLineEdit::editingFinished, this,
          [this] { SetClientName(ToStd(edClientName->text())); });
}

// Loads the leases and rebuilds what is shown. An inactive table leaves the frame as it was. An
// empty field name means that the table has no such column, and its values are then read as empty
// text, 0 or no date; the rent and tenant fields are required, and without them the call throws.
void TLeaseAnalysisFrame::InitialiseWithData(
    TClientDataSet& ATable, const std::string& ARentField, const std::string& AExpiryField,
    const std::string& ATenantField, const std::string& AUnitField, const std::string& AERVField,
    const std::string& AAreaField, const std::string& APropertyField, const std::string& ACategory1Field,
    const std::string& ACategory2Field, const std::string& ARatePSFField, const std::string& AZoneARateField,
    const std::string& ANextReviewField) {
  if (!ATable.Active()) return;
  AutoBuildFullData = ATable.RecordCount() < kAutoFullDataRows;
  const TDateTime start = Now();
  std::unique_ptr<TORUFlashMessage> flash(OpenFlashMessage(QStringLiteral("Building Analysis..")));
  QCoreApplication::processEvents();
  // The destructor closes the message and shows the time taken on every way out, including the
  // exception below. shown is declared after flash, so it is destroyed first and its reference to
  // flash still holds at that point.
  struct TTimeShown {
    QLabel& Label;
    TDateTime Start;
    std::unique_ptr<TORUFlashMessage>& Flash;
    ~TTimeShown() {
      Flash.reset();
      Label.setText(QStringLiteral("Time Taken: ") + ToQ(SecondsBetweenAsText(3, Start, Now())));
    }
  } shown{*lblTimeTaken, start, flash};

  // Off until the new rows are in: if a step below throws, the controls do not rebuild from a mix
  // of old and new settings.
  FHasData = false;
  cdFull.EmptyDataSet();
  pcPages->setTabVisible(pcPages->indexOf(tsERVAnalysis), false);
  pcPages->setTabVisible(pcPages->indexOf(tsExpiryGroups), false);
  ContractedRentFieldName = ARentField;
  LeaseExpiryFieldName = AExpiryField;
  TenantFieldName = ATenantField;
  UnitFieldName = AUnitField;
  ERVFieldName = AERVField;
  AreaFieldName = AAreaField;
  PropertyNameField = APropertyField;
  Category1Field = ACategory1Field;
  Category2Field = ACategory2Field;
  RatePSFField = ARatePSFField;
  ZoneARateField = AZoneARateField;
  NextReviewFieldName = ANextReviewField;
  if (ARentField.empty() || ATenantField.empty()) throw std::runtime_error("Analysis Frame not configured");

  TClientDataSet cdData;  // a private cursor: the caller's position stays
  cdData.CloneCursor(ATable, true);
  auto text = [&](const std::string& AName) {
    return AName.empty() ? std::string() : cdData.FieldByName(AName).AsString();
  };
  auto number = [&](const std::string& AName) {
    return AName.empty() ? 0.0 : cdData.FieldByName(AName).AsFloat();
  };
  FRows.clear();
  for (cdData.First(); !cdData.Eof(); cdData.Next()) {
    TLeaseRow row;
    row.Tenant = text(ATenantField);
    row.Rent = number(ARentField);
    row.Unit = text(AUnitField);
    row.Property = text(APropertyField);
    // A date of 0 stands for no date; BuildFullData tests for it before it writes the Expiry
    // field.
    row.Expiry = AExpiryField.empty() ? 0 : cdData.FieldByName(AExpiryField).AsDateTime();
    row.ERV = number(AERVField);
    row.Area = number(AAreaField);
    row.NextReview = ANextReviewField.empty() ? 0 : cdData.FieldByName(ANextReviewField).AsDateTime();
    row.Category1 = text(ACategory1Field);
    row.Category2 = text(ACategory2Field);
    row.RatePSF = number(ARatePSFField);
    row.ZoneARate = number(AZoneARateField);
    FRows.push_back(std::move(row));
  }
  // FRows is complete from here on, so the builds below and the toolbar handlers may use it.
  FHasData = true;
  BuildMajorLeases();
  BuildRentCover();
  BuildExpiryGroups();
  BuildTenantsAndEvents();
  BuildRates();
  btnBuildFullData->setVisible(!AutoBuildFullData);
  if (AutoBuildFullData) BuildFullData();
}

void TLeaseAnalysisFrame::BuildMajorLeases() {
  FMajorLeases = MajorLeases(FRows, cmbLabelBy->currentIndex() == 1, btnInvert->isChecked());
  // The total covers all the leases returned, not just the page in view, so a percentage does not
  // change with the number of points per page.
  double total = 0;
  for (const TChartPoint& p : FMajorLeases.Points) total += p.Value;
  TBarChartSpec spec;
  spec.Title = chMajorLeases->chart()->title();
  spec.Money = true;
  spec.Horizontal = true;
  spec.PointsPerPage = spPointsPerPage->value();
  spec.ValueAxisTitle = QStringLiteral("Rent");
  spec.Series.push_back({QStringLiteral("Rent"), {}, QColor()});
  for (const TChartPoint& p : FMajorLeases.Points) {
    // In percent mode a rent of 250 in a total of 2000 is marked 12.5%, and a total of zero gives
    // 0.0% instead of dividing.
    const QString mark =
        btnLeasesPercent->isChecked()
            ? QString::number(total != 0 ? p.Value / total * 100 : 0, 'f', 1) + QLatin1Char('%')
            : ToQ(ReportFigures::Money(p.Value));
    spec.Labels << mark + QLatin1Char(' ') + ToQ(p.Label);  // a narrow axis cuts the name, not the mark
    // The bar has the length of the rent in both modes; the percent and value buttons change only
    // the mark in front of the name.
    spec.Series[0].Values.push_back(p.Value);
  }
  SetChart(*chMajorLeases, MakeBarChart(spec));
}

void TLeaseAnalysisFrame::BuildRentCover() {
  FRentCover = LeaseRentCover(FRows, Now());
  const bool percent = btnCoverPercent->isChecked();
  // The values and the percentages come from the same call, so the mode only chooses which of them
  // is drawn and whether the axis shows money.
  const TChartSeriesData& shown = percent ? FRentCover.Percentages : FRentCover.Values;
  TBarChartSpec spec;
  spec.Title = chRentCover->chart()->title();
  spec.Money = !percent;
  spec.CategoryAxisTitle = QStringLiteral("Years");
  spec.Series.push_back({ToQ(shown.Title), {}, QColor()});
  for (const TChartPoint& p : shown.Points) {
    spec.Labels << ToQ(p.Label);
    spec.Series[0].Values.push_back(p.Value);
  }
  auto chart = MakeBarChart(spec);
  // The cast relies on MakeBarChart adding bar series and nothing else. Each handler keeps the
  // mode its chart was built in, and its connection ends when the bar set is deleted with that
  // chart.
  for (QAbstractSeries* series : chart->series())
    for (QBarSet* set : static_cast<QAbstractBarSeries*>(series)->barSets())
      connect(set, &QBarSet::hovered, this, [this, percent, set](bool AOn, int AIndex) {
        if (!AOn) return;
        // AIndex counts from 0, so the first bar is passed to the hint as 1.
        const QString hint = ToQ(RentCoverHint(AIndex + 1, set->at(AIndex), percent));
        lblCoverHint->setText(hint);
        QToolTip::showText(QCursor::pos(), hint);
      });
  SetChart(*chRentCover, std::move(chart));
}

// Fills the overview chart straight from FRows; the tab with the same title is filled from cdFull
// by BuildFullCharts.
void TLeaseAnalysisFrame::BuildExpiryGroups() {
  FExpiryGroups = ExpiryGroups(FRows, Now());
  TBarChartSpec spec;
  spec.Title = chExpiryGroups->chart()->title();
  spec.Money = true;
  spec.Horizontal = true;
  spec.ValueAxisTitle = QStringLiteral("Rent");
  spec.Series.push_back({QStringLiteral("Rent"), {}, QColor()});
  for (const TChartPoint& p : FExpiryGroups.Points) {
    spec.Labels << ToQ(p.Label);
    spec.Series[0].Values.push_back(p.Value);
  }
  SetChart(*chExpiryGroups, MakeBarChart(spec));
}

// Rebuilds the tenant grid with its totals and chart, then the event list, and last the timeline,
// which reads the FEvents set here. A change in the number of timeline years runs all of it.
void TLeaseAnalysisFrame::BuildTenantsAndEvents() {
  const TDateTime now = Now();
  // The grid is cut off from the dataset while the rows change, so it does not redraw for each
  // one. Each DisableControls needs its EnableControls, or the grid would stay frozen.
  cdMajorTenants.DisableControls();
  cdMajorTenants.EmptyDataSet();
  TBarChartSpec spec;
  spec.Title = chMajorTenants->chart()->title();
  spec.Money = true;
  spec.Horizontal = true;
  spec.PointsPerPage = 8;
  spec.Series.push_back({QStringLiteral("Rent"), {}, QColor()});
  for (const TMajorTenant& tenant : MajorTenants(FRows)) {
    cdMajorTenants.AppendRecord({TVariant(tenant.Tenant), TVariant(tenant.Rent), TVariant(tenant.ERV),
                                 TVariant(tenant.Area), TVariant(tenant.Leases)});
    spec.Labels << ToQ(tenant.Tenant);
    spec.Series[0].Values.push_back(tenant.Rent);
  }
  cdMajorTenants.First();
  cdMajorTenants.EnableControls();
  // Totals of the rows in the grid, taken by walking the dataset once for each figure.
  lblTenantTotals->setText(QStringLiteral("Totals - Rent: %1  ERV: %2  Area: %3  Leases: %4")
                               .arg(ToQ(ReportFigures::Money(Sum(cdMajorTenants, "Rent"))),
                                    ToQ(ReportFigures::Money(Sum(cdMajorTenants, "ERV"))),
                                    ToQ(FormatFloat("#,##0", Sum(cdMajorTenants, "Area"))),
                                    QString::number(Sum(cdMajorTenants, "Leases"))));
  SetChart(*chMajorTenants, MakeBarChart(spec));

  cdEvents.DisableControls();
  cdEvents.EmptyDataSet();
  // The events are kept in a member, so that BuildTimeline can cut them to the chosen number of
  // years.
  FEvents = FutureLeaseEvents(FRows, now);
  for (const TLeaseEvent& event : FEvents)
    cdEvents.AppendRecord({TVariant(event.Quarter), TVariant::FromDateTime(event.Date),
                           TVariant(event.EventType), TVariant(event.Tenant), TVariant(event.Property),
                           TVariant(event.Unit), TVariant(event.Rent), TVariant(event.ERV),
                           TVariant(MakeUniqueID(4))});
  cdEvents.First();
  cdEvents.EnableControls();
  BuildTimeline();
}

void TLeaseAnalysisFrame::BuildTimeline() {
  FTimeline = TimelineEvents(FEvents, Now(), spTimelineYears->value());
  // rent by quarter, in date order, one bar set per tenant and unit
  QStringList quarters;
  std::vector<std::pair<QString, std::vector<double>>> lettings;
  for (const TLeaseEvent& event : FTimeline) {
    // Only the last quarter is compared, so this needs the events of a quarter to stand together,
    // as they do in date order; a quarter that came back later would be added twice.
    if (quarters.isEmpty() || quarters.back() != ToQ(event.Quarter)) quarters << ToQ(event.Quarter);
    // Tenant and unit together are the key: a tenant with two units gets two bar sets, while
    // several events of one unit add to the same set.
    const QString name = ToQ(event.Tenant + " - " + event.Unit);
    // A search through a vector keeps the bar sets in the order in which their first events come.
    auto it = std::find_if(lettings.begin(), lettings.end(), [&](const auto& l) { return l.first == name; });
    if (it == lettings.end()) it = lettings.insert(lettings.end(), {name, {}});
    // Fills the quarters this letting missed with zeros, so that back() is the current quarter.
    // With A at 100 in the first quarter, B at 50 in the second and A at 70 in the third, A
    // becomes 100, 0, 70 and B becomes 0, 50. Nothing is added after the last event of a letting,
    // so a list can be shorter than the list of quarters.
    it->second.resize(static_cast<size_t>(quarters.size()), 0.0);
    it->second.back() += event.Rent;
  }
  TBarChartSpec spec;
  spec.Title = chEventsTimeline->chart()->title();
  spec.Money = true;
  spec.Labels = quarters;
  spec.Stacked = true;
  spec.ValueAxisTitle = QStringLiteral("Rent");
  // The values are moved into the spec, so lettings is of no use after this loop.
  for (auto& [name, values] : lettings) spec.Series.push_back({name, std::move(values), QColor()});
  auto chart = MakeBarChart(spec);
  // The stacked bar sets are looked for in the first series only, and a chart without series is
  // passed over.
  if (auto* series =
          chart->series().isEmpty() ? nullptr : static_cast<QAbstractBarSeries*>(chart->series()[0]))
    for (QBarSet* set : series->barSets())
      connect(set, &QBarSet::hovered, this, [set](bool AOn, int AIndex) {
        if (AOn)
          QToolTip::showText(QCursor::pos(), set->label() + QStringLiteral(": ") +
                                                 ToQ(ReportFigures::Money(set->at(AIndex))));
      });
  SetChart(*chEventsTimeline, std::move(chart));
}

void TLeaseAnalysisFrame::BuildRates() {
  // The tab needs the area and at least one of the two rates. Without them it is hidden and the
  // rest of the method is skipped.
  const bool shown = (!RatePSFField.empty() || !ZoneARateField.empty()) && !AreaFieldName.empty();
  pcPages->setTabVisible(pcPages->indexOf(tsRates), shown);
  if (!shown) return;
  // A pin is a series name with a point index, so pins made for earlier rows could mark the wrong
  // points.
  FPinned.clear();
  const std::vector<TRatePoint> psf = RatePoints(FRows, false), zoneA = RatePoints(FRows, true);
  auto chart = MakeRatesChart(chRates->chart()->title(), psf, zoneA);
  // Kept because chart is moved into the view before the last connection is made.
  QChart* target = chart.get();
  for (QAbstractSeries* abstract : chart->series()) {
    auto* series = static_cast<QScatterSeries*>(abstract);
    // The hover handler captures this by value and so gets its own copy of the points, which
    // outlives the local lists.
    const std::vector<TRatePoint>& points = series->name() == QStringLiteral("Rate psf") ? psf : zoneA;
    // The signals give the position of a point and not its index, so the index is found by
    // comparing positions; of several points in the same place the first is returned, and -1 if
    // there is none. The index is then used in the list from RatePoints, so the series must hold
    // its points in the same order.
    auto indexOf = [series](const QPointF& APoint) {
      const QList<QPointF> all = series->points();
      for (qsizetype i = 0; i < all.size(); ++i)
        if (all[i] == APoint) return static_cast<int>(i);
      return -1;
    };
    connect(series, &QScatterSeries::hovered, this, [points, indexOf](const QPointF& APoint, bool AOn) {
      const int i = indexOf(APoint);
      if (!AOn || i < 0) return;
      const TRatePoint& p = points[static_cast<size_t>(i)];
      QToolTip::showText(QCursor::pos(), ToQ(p.Tenant + " - Rate: " + ReportFigures::Money(p.Rate, 2) +
                                             " / Area: " + FormatFloat("#,##0", p.Area)));
    });
    connect(series, &QScatterSeries::clicked, this, [this, series, indexOf](const QPointF& APoint) {
      const int i = indexOf(APoint);
      if (i >= 0) TogglePointLabel(ToStd(series->name()), i);
    });
  }
  SetChart(*chRates, std::move(chart));
  // Labels are placed by pixel, so they must be placed afresh when the plot area changes size. The
  // connection comes after SetChart because TogglePointLabel works on the chart in the view, and
  // the index -1 redraws without changing a pin.
  connect(target, &QChart::plotAreaChanged, this, [this] { TogglePointLabel({}, -1); });
}

// Switches the pin of one point on or off and then redraws the labels from FPinned. A negative
// index skips the switch and only redraws.
void TLeaseAnalysisFrame::TogglePointLabel(const std::string& ASeries, int AIndex) {
  if (AIndex >= 0) {
    const std::string pin = ASeries + std::to_string(AIndex);
    // erase returns 0 when the pin was not there, and only then is it added, so a second click on
    // a point takes its label away. Point 3 of "Rate psf" is kept as "Rate psf3".
    if (!FPinned.erase(pin)) FPinned.insert(pin);
  }
  QChart* chart = chRates->chart();
  // childItems returns its list by value, so deleting items does not disturb the loop. The "pin"
  // tag tells the labels from the chart's other child items, which must stay.
  for (QGraphicsItem* item : chart->childItems())
    if (item->data(0).toString() == QStringLiteral("pin")) delete item;
  for (QAbstractSeries* abstract : chart->series()) {
    auto* series = static_cast<QScatterSeries*>(abstract);
    // The labels of a hidden series are not drawn, but its pins are kept and show again at the
    // next redraw after it becomes visible.
    if (!series->isVisible()) continue;
    const bool zoneA = series->name() != QStringLiteral("Rate psf");
    // Worked out again from FRows in the same way as in BuildRates, so index i means the point
    // that was pinned.
    const std::vector<TRatePoint> points = RatePoints(FRows, zoneA);
    for (size_t i = 0; i < points.size(); ++i) {
      if (!FPinned.count(ToStd(series->name()) + std::to_string(i))) continue;
      const TRatePoint& p = points[i];
      // The label is made a child of the chart, which deletes it if the chart goes first.
      auto* label = new QGraphicsSimpleTextItem(ToQ(p.Tenant + "\rRate: " + ReportFigures::Money(p.Rate, 2) +
                                                    "\rArea: " + FormatFloat("#,##0", p.Area))
                                                    .replace(QLatin1Char('\r'), QLatin1Char('\n')),
                                                chart);
      label->setData(0, QStringLiteral("pin"));
      // Turns area and rate into a place in the chart, then moves 6 to the right and 6 up, since y
      // grows downwards, to keep the text off the point.
      label->setPos(chart->mapToPosition(QPointF(p.Area, p.Rate), series) + QPointF(6, -6));
    }
  }
}

void TLeaseAnalysisFrame::ClearLabels() {
  FPinned.clear();
  // With no pins left, the redraw removes the old labels and adds none.
  TogglePointLabel({}, -1);
}

// Fills cdFull with one row for each lease that is not a vacant letting, then the totals, the two
// summary charts and their tabs. It runs from InitialiseWithData for small tables and from the
// button otherwise, and does nothing before data is loaded.
void TLeaseAnalysisFrame::BuildFullData() {
  if (!FHasData) return;
  // One time serves every row, so all leases are placed against the same moment however long the
  // loop takes.
  const TDateTime start = Now(), now = Now();
  pbFull->setRange(0, static_cast<int>(FRows.size()));
  pbFull->setValue(0);
  pbFull->show();
  cdFull.DisableControls();
  // Turns off the change log, so the appended rows are not recorded as changes waiting to be
  // applied.
  cdFull.SetLogChanges(false);
  cdFull.EmptyDataSet();
  for (const TLeaseRow& row : FRows) {
    // Counted before vacant lettings are skipped, so the bar still reaches its end.
    pbFull->setValue(pbFull->value() + 1);
    if (IsVacantLetting(row.Tenant)) continue;
    cdFull.Append();
    cdFull.FieldByName("ID").SetAsString(MakeUniqueID(4));
    cdFull.FieldByName("Property").SetAsString(row.Property);
    cdFull.FieldByName("Tenant").SetAsString(row.Tenant);
    cdFull.FieldByName("Unit").SetAsString(row.Unit);
    // A row without an expiry keeps the field empty; writing 0 would show as a real date.
    if (row.Expiry > 0) cdFull.FieldByName("Expiry").SetAsDateTime(row.Expiry);
    cdFull.FieldByName("ERV").SetAsFloat(row.ERV);
    cdFull.FieldByName("Rent").SetAsFloat(row.Rent);
    // Negative when the rent is above the ERV: an ERV of 90 against a rent of 100 gives -10.
    cdFull.FieldByName("Reversion").SetAsFloat(row.ERV - row.Rent);
    cdFull.FieldByName("Area").SetAsFloat(row.Area);
    cdFull.FieldByName("AnalysisCategory1").SetAsString(row.Category1);
    cdFull.FieldByName("AnalysisCategory2").SetAsString(row.Category2);
    cdFull.FieldByName("RatePSF").SetAsFloat(row.RatePSF);
    cdFull.FieldByName("ZoneARate").SetAsFloat(row.ZoneARate);
    const TExpiryPlacement placement = PlaceByExpiry(row, now);
    cdFull.FieldByName("ExpiryGroup").SetAsString(placement.ExpiryGroup);
    // A Remaining of 0 or less leaves that field and the year columns empty. Above 20 the number
    // is stored, but there is no year column for the rent to go into.
    if (placement.Remaining > 0) {
      cdFull.FieldByName("Remaining").SetAsInteger(placement.Remaining);
      if (placement.Remaining <= 20)
        cdFull.FieldByName("Y" + std::to_string(placement.Remaining)).SetAsFloat(row.Rent);
    }
    cdFull.Post();
  }
  cdFull.First();
  cdFull.EnableControls();
  pbFull->hide();
  lblFullTotals->setText(QStringLiteral("Totals - Rent: %1  ERV: %2  Reversion: %3  Area: %4")
                             .arg(ToQ(ReportFigures::Money(Sum(cdFull, "Rent"))),
                                  ToQ(ReportFigures::Money(Sum(cdFull, "ERV"))),
                                  ToQ(ReportFigures::Money(Sum(cdFull, "Reversion"))),
                                  ToQ(FormatFloat("#,##0", Sum(cdFull, "Area")))));
  lblFullTimeTaken->setText(QStringLiteral("Time Taken: ") + ToQ(SecondsBetweenAsText(3, start, Now())));
  // The charts are built from the finished cdFull, and the tabs are shown only after that.
  BuildFullCharts();
  pcPages->setTabVisible(pcPages->indexOf(tsERVAnalysis), true);
  pcPages->setTabVisible(pcPages->indexOf(tsExpiryGroups), true);
}

// Sums cdFull by first category and by expiry group. It reads cdFull and not FRows, so the vacant
// lettings skipped by BuildFullData stay out of both charts.
void TLeaseAnalysisFrame::BuildFullCharts() {
  std::vector<TCategorySums> byCategory, byGroup;
  for (cdFull.First(); !cdFull.Eof(); cdFull.Next()) {
    const double rent = cdFull.FieldByName("Rent").AsFloat(), erv = cdFull.FieldByName("ERV").AsFloat();
    byCategory.push_back({cdFull.FieldByName("AnalysisCategory1").AsString(), rent, erv});
    // The ERV is given as 0 because the expiry chart draws the rent alone.
    byGroup.push_back({cdFull.FieldByName("ExpiryGroup").AsString(), rent, 0});
  }
  cdFull.First();
  TBarChartSpec erv;
  erv.Title = chERVAnalysis->chart()->title();
  erv.Money = true;
  erv.PointsPerPage = 20;
  erv.ShowLegend = true;
  erv.Series = {{QStringLiteral("Rent"), {}, QColor()}, {QStringLiteral("ERV"), {}, QColor()}};
  for (const TCategorySums& sums : SumByCategory(byCategory, true)) {
    erv.Labels << ToQ(sums.Category);
    erv.Series[0].Values.push_back(sums.Rent);
    erv.Series[1].Values.push_back(sums.ERV);
  }
  SetChart(*chERVAnalysis, MakeBarChart(erv));
  std::vector<TCategorySums> groups = SumByCategory(byGroup, false);
  // The groups are put in order of their names as text.
  std::sort(groups.begin(), groups.end(),
            [](const TCategorySums& a, const TCategorySums& b) { return a.Category < b.Category; });
  TBarChartSpec expiry;
  expiry.Title = chFullExpiryGroups->chart()->title();
  expiry.Money = true;
  expiry.PointsPerPage = 25;
  expiry.Series = {{QStringLiteral("Rent"), {}, QColor(Qt::green)}};
  for (const TCategorySums& sums : groups) {
    expiry.Labels << ToQ(sums.Category);
    expiry.Series[0].Values.push_back(sums.Rent);
  }
  SetChart(*chFullExpiryGroups, MakeBarChart(expiry));
}

// Writes the client name into the titles of the charts in view, and later builds carry those
// titles on.
void TLeaseAnalysisFrame::SetClientName(const std::string& AValue) {
  FClientName = AValue;
  // When the call comes from the edit box itself the text already matches and is left alone, since
  // setText would move the cursor.
  if (edClientName->text() != ToQ(AValue)) edClientName->setText(ToQ(AValue));
  const QString client = ToQ(AValue);
  chMajorLeases->chart()->setTitle(client + QStringLiteral(" - Largest Leases"));
  // Depends on FLandlordView. SetLandlordView writes this title without the client, so where both
  // are used it has to be called first.
  chRentCover->chart()->setTitle(
      client + (FLandlordView ? QStringLiteral(" - Rent Cover") : QStringLiteral(" - Rent Liability")));
  chExpiryGroups->chart()->setTitle(client + QStringLiteral(" - Expiry Groups"));
  chRates->chart()->setTitle(client + QStringLiteral(" - Rates psf/Zone A Rate and Areas"));
  chEventsTimeline->chart()->setTitle(client + QStringLiteral(" - Events Timeline"));
}

void TLeaseAnalysisFrame::SetLandlordView(bool AValue) {
  FLandlordView = AValue;
  lblMajorTenants->setText(AValue ? QStringLiteral("Major Landlords") : QStringLiteral("Major Tenants"));
  // Leases are labelled by tenant for a landlord and by property otherwise. If this changes the
  // index while data is loaded, the signal of the combo box rebuilds Major Leases.
  cmbLabelBy->setCurrentIndex(AValue ? 0 : 1);
  chRentCover->chart()->setTitle(AValue ? QStringLiteral("Rent Cover") : QStringLiteral("Rent Liability"));
}

void TLeaseAnalysisFrame::SetPanelShown(TDashboardType AType, bool AShown) {
  QWidget* panel = AType == TDashboardType::dtMajorLeases    ? pnMajorLeases
                   : AType == TDashboardType::dtExpiryGroups ? pnExpiryGroups
                   : AType == TDashboardType::dtRentCover    ? pnRentCover
                   : AType == TDashboardType::dtMajorTenants ? pnMajorTenants
                                                             : pnEventsOverview;
  // The choice is stored as a property of the panel instead of being read from isVisible, which is
  // also false while the page around the panel is hidden.
  panel->setProperty("shown", AShown);
  LayOutPanels();
}

void TLeaseAnalysisFrame::LayOutPanels() {
  // A panel whose property was never set counts as shown, which is the state at the start.
  auto shown = [](QWidget* APanel) {
    return APanel->property("shown").toBool() || !APanel->property("shown").isValid();
  };
  const bool groups = shown(pnExpiryGroups), leases = shown(pnMajorLeases), cover = shown(pnRentCover);
  const bool tenants = shown(pnMajorTenants), events = shown(pnEventsOverview);
  auto* top = static_cast<QBoxLayout*>(pnTopRow->layout());
  // Each of the first two panels keeps its fixed width while another panel of the row is shown and
  // takes the whole row when alone. Rent cover is never fixed, so it fills whatever is left.
  Section(*top, pnExpiryGroups, groups, leases || cover, 320);
  Section(*top, pnMajorLeases, leases, groups || cover, 320);
  Section(*top, pnRentCover, cover, false, 0);
  auto* bottom = static_cast<QBoxLayout*>(pnBottomRow->layout());
  // The same in the lower row: the tenants keep 464 beside the events and take the full width
  // without them.
  Section(*bottom, pnMajorTenants, tenants, events, 464);
  Section(*bottom, pnEventsOverview, events, false, 0);
  pnTopRow->setVisible(groups || leases || cover);
  pnBottomRow->setVisible(tenants || events);
  // The top row is 280 high above a lower row and fills the page without one. setFixedHeight sets
  // both limits, so both have to be lifted again.
  if (tenants || events) {
    pnTopRow->setFixedHeight(280);
  } else {
    pnTopRow->setMinimumHeight(0);
    pnTopRow->setMaximumHeight(QWIDGETSIZE_MAX);
  }
  auto* overview = static_cast<QBoxLayout*>(tsOverview->layout());
  if (overview) overview->setStretchFactor(pnTopRow, tenants || events ? 0 : 1);
}

// Gives the figures of the last build as text, not what the chart in view happens to show. The two
// lower panels have no such text and give an empty string.
std::string TLeaseAnalysisFrame::GetDataAsHighChartsSeries(TDashboardType AType, int APoints) const {
  switch (AType) {
    case TDashboardType::dtMajorLeases:
      return HighChartsSeries("Major Leases", FMajorLeases, APoints);
    case TDashboardType::dtExpiryGroups:
      return HighChartsSeries("Expiry Groups", FExpiryGroups, APoints);
    // These are the rent values even while the chart shows percentages.
    case TDashboardType::dtRentCover:
      return HighChartsSeries("Lease Expiries", FRentCover.Values, APoints);
    default:
      return {};
  }
}

std::string TLeaseAnalysisFrame::GetLabelsAsHighChartSeries(TDashboardType AType, int APoints) const {
  switch (AType) {
    case TDashboardType::dtMajorLeases:
      return HighChartsLabels(FMajorLeases, APoints);
    case TDashboardType::dtExpiryGroups:
      return HighChartsLabels(FExpiryGroups, APoints);
    case TDashboardType::dtRentCover:
      return HighChartsLabels(FRentCover.Values, APoints);
    default:
      return {};
  }
}

// Opened by a double-click on a chart toolbar, with up to 10 points asked for: the data for expiry
// groups, the labels for the other two.
void TLeaseAnalysisFrame::ShowHighChartsText(TDashboardType AType, bool AData) {
  QMessageBox::information(
      this, QString(),
      ToQ(AData ? GetDataAsHighChartsSeries(AType, 10) : GetLabelsAsHighChartSeries(AType, 10)));
}

// Returns the file name reported by the exporter, which ExportAsking opens unless it is empty.
std::string TLeaseAnalysisFrame::ExportGridToExcel(TDataSet& ADataSet, const std::string& AFileName) {
  TORUDataSetToExcel excel;
  excel.SetDataSet(&ADataSet);
  excel.ExecuteSaveAndClose(AFileName);
  return excel.LastFileName();
}

void TLeaseAnalysisFrame::ExportAsking(QTableView& AGrid, TDataSet& ADataSet) {
  if (!ADataSet.Active() || !AGrid.model()) return;
  const QString file = QFileDialog::getSaveFileName(this, QStringLiteral("Enter a name for your Excel file"),
                                                    {}, QStringLiteral("Excel workbook (*.xlsx)"));
  if (file.isEmpty()) return;
  // A name typed without the extension gets it: "leases" becomes "leases.xlsx", while
  // "leases.XLSX" is kept because case is ignored.
  const std::string written =
      ExportGridToExcel(ADataSet, ToStd(file.endsWith(".xlsx", Qt::CaseInsensitive) ? file : file + ".xlsx"));
  if (!written.empty()) ShellOpenFile(written);
}

// One menu serves the charts made by NewChartPanel. A dismissed menu returns null, which matches
// no action.
void TLeaseAnalysisFrame::ShowChartMenu(QChartView& AView, const QPoint& APos) {
  QMenu menu(this);
  QAction* print = menu.addAction(QStringLiteral("Print Chart..."));
  QAction* copy = menu.addAction(QStringLiteral("Copy to Clipboard..."));
  QAction* clear = menu.addAction(QStringLiteral("Clear labels"));
  QAction* chosen = menu.exec(AView.mapToGlobal(APos));
  if (chosen == print) PrintChartAsking(AView, this);
  if (chosen == copy) {
    CopyChartToClipboard(AView);
    ShowFlashMessage(QStringLiteral("Copied to clipboard"), 1);
  }
  // The pinned labels belong to the rates chart, and that is the chart cleared, whichever one the
  // menu was opened on.
  if (chosen == clear) ClearLabels();
}
