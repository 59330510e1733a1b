// The analysis windows over a valued estate of a generated 20-unit file: the
// analysis grid against the model's figures, each chart saved as a picture,
// the sensitivity table with one and two inputs, and the tenancy charts.
// With KESTRO_CHART_PICTURES naming a folder, the pictures are also kept there.
#include <gtest/gtest.h>

#include <QAbstractBarSeries>
#include <QAbstractItemModelTester>
#include <QBarSet>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QPrinter>
#include <QScreen>
#include <QTest>
#include <QTabWidget>
#include <QToolButton>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTextBrowser>
#include <cstdlib>
#include <optional>
#include <set>

#include "app/ui/analysis/ReportChartFramesPainter.h"
#include "app/ui/analysis/SensitivitySurfaceView.h"
#include "app/ui/analysis/fmIRROptimisation.h"
#include "app/ui/analysis/fmPortfolioKestro.h"
#include "app/ui/analysis/fmSensitivityAnalysis.h"
#include "app/ui/analysis/frAnalysisByRentChart.h"
#include "app/ui/analysis/frDashboard.h"
#include "app/ui/analysis/frLeaseAnalysis.h"
#include "app/ui/analysis/frRunningYield.h"
#include "app/ui/analysis/frTenancyCharts.h"
#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUPortfolio.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "model/holdings/ORUTenancy.h"
#include "model/results/ORUCFDataRecord.h"
#include "model/scenarios/ORUScenario.h"
#include "model/sensitivity/dmSensitivity.h"
#include "model/settings/ORUERV.h"
#include "model/settings/ORUGlobalValuationSettings.h"
#include "reports/framework/dmrpHTMLReportManager.h"
#include "reports/ui/charts/AnalysisCharts.h"
#include "reports/ui/charts/CashflowCharts.h"
#include "reports/ui/charts/ChartAxes.h"
#include "reports/ui/charts/ChartPictures.h"
#include "tests/app/KestroTestHome.h"
#include "tests/support/ChartAxisLabels.h"
#include "tests/support/PortfolioGenerator.h"

namespace {

// Values a generated estate by discounted cash flow and feeds it to the analysis frames, then
// compares what they show with the model's own figures. SetUp builds the estate and runs the
// valuation first, because the frames read the results of the estate's last run. Tests set a
// holding object or data table on a frame, press its buttons or call its methods, and read back
// its tables, charts and labels. Keep draws a chart to a picture file as proof that it can be
// painted. Each test gets its own estate, so one may change prices or valuation types without
// touching the next.
class AnalysisWindows : public kestro_test::KestroTestHome {
 protected:
  void SetUp() override {
    KestroTestHome::SetUp();
    Manager = kestro_test::GenerateEstate(20);
    Estate = kestro_test::FirstEstate(*Manager);
    // Later checks compare row counts with 20, so a generator that gives another number stops the
    // test here.
    ASSERT_EQ(Estate->GetNumberOfTenancies(), 20);
    Estate->SetValuationType(vtDCF);
    // This call carries out the valuation. LastDCFScenario, which many of the tests read, relies
    // on it having succeeded.
    ASSERT_NE(Estate->GetDCFScenarioFromObjectsYields(), nullptr);
  }
  // Saves the chart and checks the picture; keeps a copy when asked.
  void Keep(QChart& AChart, const char* AName, int AWidth = 900, int AHeight = 600) {
    const std::string path = SaveChartPictureForReport(AChart, AWidth, AHeight, AName);
    ASSERT_FALSE(path.empty()) << AName;
    // A file of 2000 bytes or less counts as a chart that was not really drawn.
    EXPECT_GT(QFileInfo(QString::fromStdString(path)).size(), 2000) << AName;
    // Draws the chart a second time at the same size, straight into the named folder.
    if (const char* folder = std::getenv("KESTRO_CHART_PICTURES"))
      SaveChartPicture(AChart, AWidth, AHeight, std::string(folder) + "/" + AName + ".png", cfPng);
  }
  // Members are destroyed in reverse order, so World outlives Manager and the estate in it.
  kestro_test::TGeneratedWorld World;
  std::unique_ptr<TORUPortfolioManager> Manager;
  // Borrowed from Manager, which owns the estate; it must not be deleted or used after Manager
  // goes.
  TORUEstate* Estate = nullptr;
};

TEST_F(AnalysisWindows, GridRowsAreTheTenanciesAndEveryChartIsDrawn) {
  TAnalysisByRentChartFrame frame;
  frame.resize(1000, 700);
  frame.SetHoldingObject(Estate);
  // The tester watches the grid's model for broken index and signal rules while the test goes on.
  // In Warning mode it logs what it finds and does not end the run.
  QAbstractItemModelTester tester(frame.grStats->model(),
                                  QAbstractItemModelTester::FailureReportingMode::Warning);
  ASSERT_EQ(frame.grStats->model()->rowCount(), 20);
  const auto rows = TdmdKestroAnalysis::ReadRows(frame.AnalysisRows());
  double totalRent = Estate->GetTotalCurrentContractedRent(true).ToDouble();
  // On a leasehold property the ground rent is part of the total that the shares are measured
  // against.
  if (Estate->IsLeasehold()) totalRent += Estate->GetGroundRentPA();
  for (int i = 0; i < 20; ++i) {
    TORUTenancy* tenancy = Estate->GetTenancy(i);
    // The table keeps the first 15 characters of the identifier and the first 50 of the unit's
    // name, so the model's values are cut the same way before comparing.
    EXPECT_EQ(rows[i].PKField, tenancy->ORUID().substr(0, 15));
    EXPECT_EQ(rows[i].Unit, tenancy->UnitAddressName.substr(0, 50));
    // A vacant unit has its key and name checked, but no rent or share is compared.
    if (tenancy->CurrentlyVacant()) continue;
    EXPECT_DOUBLE_EQ(rows[i].Rent, tenancy->CurrentRentPA().ToDouble());
    // The share is in percent: a rent of 5,000 in a total of 100,000 must read 5.
    EXPECT_NEAR(rows[i].RentPercentage, rows[i].Rent / totalRent * 100, 1e-4)
        << "share of the property's rent";
  }
  const std::pair<TAnalysisType, const char*> charts[] = {
      {TAnalysisType::atTenantRent, "tenant_rent"},
      {TAnalysisType::atCovenantRent, "covenant_rent"},
      {TAnalysisType::atRentCover, "rent_cover"},
      {TAnalysisType::atRentCoverPercent, "rent_cover_pct"},
      {TAnalysisType::atLeaseExpiries, "lease_expiries"},
      {TAnalysisType::atUnitsByRentpsu, "top_units"}};
  for (const auto& [type, name] : charts) {
    frame.SetAnalysisType(type);
    // The expected title is the property's name and the suffix of the chart type. The suffix is
    // taken from a chart built on no rows, as it depends on the type alone.
    EXPECT_EQ(frame.Chart()->title().toStdString(),
              Estate->DisplayName() + BuildAnalysisChart(type, {}, 0).TitleSuffix);
    EXPECT_FALSE(frame.Chart()->series().isEmpty()) << name;
    Keep(*frame.Chart(), name);
  }
  // The Excel button goes with the grid view: it is enabled when the grid is in front and disabled
  // again when the chart returns.
  frame.btnGrid->click();
  EXPECT_TRUE(frame.btnExcel->isEnabled());
  frame.btnChart->click();
  EXPECT_FALSE(frame.btnExcel->isEnabled());
  frame.TestFrame();
}

TEST_F(AnalysisWindows, GetChartWritesThePictureAndCopiesTheRows) {
  const std::string file = ChartPictureFolder() + "expiries.png";
  TClientDataSet stats;
  // One call writes the picture and fills the caller's table. The table is checked afterwards for
  // a row per tenancy, which shows that it has the rows and not just the columns.
  ASSERT_TRUE(TAnalysisByRentChartFrame::GetChart(*Estate, TAnalysisType::atLeaseExpiries, file, 300, 500,
                                                  &stats, cf1Png));
  EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(file)));
  EXPECT_EQ(stats.RecordCount(), 20);
  EXPECT_FALSE(TAnalysisByRentChartFrame::GetSeries(*Estate, TAnalysisType::atLeaseExpiries).Points.empty());
}

TEST_F(AnalysisWindows, CashflowAndTenancyCharts) {
  TORUCFDataRecord* record = Estate->LastDCFScenario()->MainCFDataRecord();
  ASSERT_NE(record, nullptr);
  const TCashflowChartData data = BuildCashflowChartData(*record);
  // There is one label fewer than the record has periods: 121 periods would give 120 labels.
  EXPECT_EQ(static_cast<int>(data.Labels.size()), record->NumberOfCFPeriods() - 1);
  Keep(*MakeCashflowChart(data), "cashflow");

  TTenancyAnalysisFrame analysis;
  TORUTenancy* tenancy = Estate->GetTenancy(0);
  // The tenancy is set before DrawChart, which builds the rent profile read below from it.
  analysis.SetCashflowObject(tenancy);
  analysis.DrawChart();
  EXPECT_FALSE(analysis.Profile().Rent.Points.empty());
  Keep(*analysis.Chart1()->chart(), "tenancy_rent");

  TTenancyRentChartFrame slices;
  slices.SetTenancy(tenancy);
  EXPECT_FALSE(slices.Visual().Layout().Blocks.empty());
  Keep(*slices.ValSliceChart()->chart(), "tenancy_slices");

  // The message sent before a new file replaces the old one. The frame has to drop its tenancy
  // then, or it would keep a pointer to an object that goes with the old file.
  dm->NotifyNewFileLoaded.SendBeforeChangeMessage();
  EXPECT_EQ(analysis.CashflowObject(), nullptr) << "forgotten before the file goes";
}

TEST_F(AnalysisWindows, SensitivityTableOneAndTwoInputsOnACopy) {
  // Kept to show at the end that the table's many valuations did not alter the open estate's
  // result.
  const double before = Estate->LastDCFScenario()->MainCFDataRecord()->DCFValueWithPurchaseCosts();
  TSensitivityAnalysisForm form(nullptr, Estate, Manager.get(), false);
  form.resize(877, 766);
  TSensitivityAnalysisFrame& frame = *form.Frame();
  EXPECT_EQ(frame.cmbFields1->currentText(), QStringLiteral("Discount Rate"));
  // Picks in the first list what the second already holds, so that one of the two has to give way.
  frame.cmbFields1->setCurrentIndex(frame.cmbFields1->findText(frame.cmbFields2->currentText()));
  EXPECT_NE(frame.cmbFields1->currentText(), frame.cmbFields2->currentText())
      << "the lists exclude each other";
  frame.cmbResultType->setCurrentIndex(1);  // before any build: nothing happens
  frame.btnBuildAnalysis->click();
  // With a single input the table is one row, and its results run across the columns.
  ASSERT_EQ(frame.Display().RecordCount(), 1);
  // Three results either side of the present value make seven, numbered 0 to 6, so the middle one
  // is column 3.
  EXPECT_EQ(frame.CellColor(0, 3), QColor(Qt::yellow));
  EXPECT_FALSE(frame.CellColor(0, 2).isValid());
  Keep(*frame.chSensitivity->chart(), "sensitivity_line");

  frame.cbIncludeSecondField->setChecked(true);
  frame.btnBuildAnalysis->click();
  // A second input turns the table into a square of 2 x 3 + 1 = 7 rows, with the unchanged case at
  // row 3, column 3.
  ASSERT_EQ(frame.Display().RecordCount(), 7);
  EXPECT_EQ(frame.CellColor(3, 3), QColor(Qt::yellow));
  EXPECT_FALSE(frame.CellColor(2, 3).isValid()) << "only the middle cell";
  // One point for each cell: 7 x 7 = 49.
  EXPECT_EQ(frame.Surface->Points().size(), 49u);
  frame.Surface->resize(800, 500);
  const QPixmap surface = frame.Surface->grab();
  if (const char* folder = std::getenv("KESTRO_CHART_PICTURES"))
    surface.save(QString::fromUtf8(folder) + QStringLiteral("/sensitivity_surface.png"));
  EXPECT_EQ(frame.spNumResultsEitherSide->maximum(), kMaxResultsEitherSide);
  EXPECT_DOUBLE_EQ(Estate->LastDCFScenario()->MainCFDataRecord()->DCFValueWithPurchaseCosts(), before)
      << "the open file is untouched";
}

// The chart a build draws is on the screen as soon as the build ends, not
// only after the window is resized.
TEST_F(AnalysisWindows, TheSensitivityChartIsOnTheScreenWhenTheBuildEnds) {
  TSensitivityAnalysisForm form(nullptr, Estate, Manager.get(), false);
  form.resize(877, 766);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  TSensitivityAnalysisFrame& frame = *form.Frame();
  QChartView* view = frame.chSensitivity;
  // Reads the pixels that are on the screen, while grabbing the widget would paint it afresh and
  // hide a missed repaint. Both pictures are put in one format so that they can be compared.
  const auto shown = [&] {
    const QPoint at = view->mapTo(&form, QPoint(0, 0));
    return form.screen()
        ->grabWindow(form.winId(), at.x(), at.y(), view->width(), view->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
  };
  const QImage before = shown();
  QTest::mouseClick(frame.btnBuildAnalysis, Qt::LeftButton);
  // Gives the paint events time to run. The window is not resized or shown again, so a change in
  // the picture comes from the build alone.
  QTest::qWait(50);
  const QImage after = shown();
  EXPECT_NE(after, before) << "the chart is drawn";
  // The view painted afresh is the reference. A difference means that the screen still holds an
  // older picture.
  EXPECT_EQ(after, view->grab().toImage().convertToFormat(QImage::Format_RGB32))
      << "the screen shows the chart the view holds";
  ASSERT_FALSE(view->chart()->series().isEmpty());
  if (const char* folder = std::getenv("KESTRO_SCREENSHOT_FOLDER"))
    form.grab().save(QString::fromUtf8(folder) + QStringLiteral("/sensitivity.png"));
}

TEST_F(AnalysisWindows, IRROptimiserRowsPerHoldPeriodAndTheInputsPutBack) {
  // Adds up the estimated rental values of the units, from which a purchase price is worked out.
  double rent = 0;
  for (int i = 0; i < Estate->GetNumberOfTenancies(); ++i)
    rent += Estate->GetTenancy(i)->ERV()->AmountUnweighted().ToDouble();
  // Capitalises the rent at 6.5% and rounds to whole thousands: 1,000,000 / 0.065 is 15,384,615,
  // which becomes 15,385,000.
  Estate->SetPurchasePrice(std::round(rent / 0.065 / 1000) * 1000);
  Estate->SaleEqYield = 0.0675;
  TORUGlobalValuationSettings& global = *Manager->GlobalValuationSettings();
  // The optimiser changes the hold period and other inputs as it goes. These copies show
  // afterwards whether it put them back.
  const int holdPeriod = global.HoldPeriod();
  const double price = Estate->PurchasePrice();
  TIRROptimisationForm form;
  // The manager is given to the form first and the holding after it.
  form.SetPortfolioManager(Manager.get());
  form.SetHoldingObject(Estate);
  EXPECT_EQ(form.windowTitle().toStdString(), "IRR Optimisation for " + Estate->DisplayName());
  TIRROptimisationFrame& frame = *form.Frame();
  EXPECT_EQ(frame.edStart->text(), QStringLiteral("24"));
  frame.edEnd->setText(QStringLiteral("70"));
  frame.edInterval->setText(QStringLiteral("12"));
  frame.btnBuild->click();
  // Steps of 12 from 24 stop before the end: the next would be 72, which is past 70.
  ASSERT_EQ(frame.cdIRRs.RecordCount(), 4) << "24, 36, 48, 60";
  frame.cdIRRs.Last();
  EXPECT_EQ(frame.cdIRRs.FieldByName("Description").AsString(), "Month 60");
  // The table holds percent and the estate a fraction, hence the factor of 100: 0.08 on the estate
  // reads 8 in the table.
  EXPECT_NEAR(frame.cdIRRs.FieldByName("IRR").AsFloat(), Estate->IRRValueUngeared * 100, 1e-9)
      << "in percent; the holding keeps the results of the last hold period";
  // The three inputs are compared exactly and not within a tolerance, as they must be put back and
  // not recalculated.
  EXPECT_EQ(global.HoldPeriod(), holdPeriod);
  EXPECT_EQ(Estate->PurchasePrice(), price);
  EXPECT_EQ(Estate->SaleEqYield, 0.0675);
  Keep(*frame.Chart1->chart(), "irr_optimiser");

  frame.edInterval->setText(QStringLiteral("0"));
  frame.btnBuild->click();
  // The four rows of the earlier build are still there, so the refusal does not empty the table.
  EXPECT_EQ(frame.cdIRRs.RecordCount(), 4) << "an interval below 1 is refused";
}

TEST(DashboardTitle, YearAndRoundedCoverOrTheChartTitle) {
  // The year passed in counts from 0 and the title from 1, so 2 reads "Year 3", and 87.4 is
  // rounded to 87.
  EXPECT_EQ(TDashboardFrame::RentCoverTitle(2, 87.4), QStringLiteral("Year 3: 87%"));
  // An index outside the chart's years, above or below, gives the plain title in place of a year.
  EXPECT_EQ(TDashboardFrame::RentCoverTitle(26, 50), QStringLiteral("Rent Cover by Year"));
  EXPECT_EQ(TDashboardFrame::RentCoverTitle(-1, 0), QStringLiteral("Rent Cover by Year"));
}

TEST_F(AnalysisWindows, DashboardChartsOfTheHoldingObject) {
  TDashboardFrame dashboard;
  dashboard.resize(1200, 300);
  dashboard.HoldingObject = Estate;
  // HoldingObject is a plain field as used here, so the charts are drawn by this call, which has
  // to follow the assignment.
  dashboard.UpdateDashboard();
  for (QChartView* view : {dashboard.ChartRentCover, dashboard.chartLeaseExpiries, dashboard.ChartTenantRent})
    EXPECT_FALSE(view->chart()->series().isEmpty()) << view->chart()->title().toStdString();
  dashboard.SetHideRunningYield(true);
  // isHidden tells whether the panel itself was hidden. The dashboard is never shown in this test,
  // so isVisible would be false for every panel.
  EXPECT_TRUE(dashboard.pnDashboard3->isHidden());
  Keep(*dashboard.ChartTenantRent->chart(), "dashboard_tenants", 400, 300);
}

TEST_F(AnalysisWindows, LeaseAnalysisOverTheAnalysisRowsLeavesTheCallersCursor) {
  TAnalysisByRentChartFrame rows;
  rows.SetHoldingObject(Estate);
  TClientDataSet& table = rows.AnalysisRows();
  // Leaves the cursor on the last record, a place that a reader starting from the first record
  // would have to restore on purpose.
  table.Last();
  const std::string last = table.FieldByName("PKField").AsString();
  TLeaseAnalysisFrame frame;
  frame.resize(1400, 800);
  // The frame works on any table: the arguments name the columns that hold the rent, lease end,
  // tenant and the rest.
  frame.InitialiseWithData(table, "Rent", "LeaseEnd", "Tenant", "Unit", "ERV", "Area", "PropertyName",
                           "Covenant", "ValuationGroup", "Rentpsu", "", "NextReview");
  EXPECT_EQ(table.FieldByName("PKField").AsString(), last);
  // Vacant units are among these rows; they are left out of the full data table further down.
  EXPECT_EQ(frame.Rows().size(), 20u);
  EXPECT_FALSE(frame.chExpiryGroups->chart()->series().isEmpty());
  EXPECT_FALSE(frame.chMajorTenants->chart()->series().isEmpty());
  EXPECT_FALSE(frame.Events().empty());
  EXPECT_TRUE(frame.lblTimeTaken->text().startsWith(QStringLiteral("Time Taken: ")));

  // under 2000 rows the full data table comes with the dashboard: one row
  // per let unit, its rent in the column of its whole years to expiry
  EXPECT_TRUE(frame.AutoBuildFullData);
  EXPECT_TRUE(frame.btnBuildFullData->isHidden());
  EXPECT_TRUE(frame.pcPages->isTabVisible(frame.pcPages->indexOf(frame.tsERVAnalysis)));
  QAbstractItemModelTester tester(frame.grFull->model(),
                                  QAbstractItemModelTester::FailureReportingMode::Warning);
  // Counts the let units and their rent from the frame's own rows, to compare with the table built
  // from them.
  size_t let = 0;
  double letRent = 0;
  for (const TLeaseRow& row : frame.Rows())
    if (!IsVacantLetting(row.Tenant)) {
      ++let;
      letRent += row.Rent;
    }
  ASSERT_EQ(frame.cdFull.RecordCount(), static_cast<int>(let));
  EXPECT_EQ(frame.grFull->model()->rowCount(), static_cast<int>(let));
  double yearColumns = 0, fullRent = 0;
  for (frame.cdFull.First(); !frame.cdFull.Eof(); frame.cdFull.Next()) {
    const double rent = frame.cdFull.FieldByName("Rent").AsFloat();
    fullRent += rent;
    // The reversion is the rental value less the rent passing: 12,000 against 10,000 gives 2,000.
    EXPECT_NEAR(frame.cdFull.FieldByName("Reversion").AsFloat(),
                frame.cdFull.FieldByName("ERV").AsFloat() - rent, 1e-4);
    const TField& remaining = frame.cdFull.FieldByName("Remaining");
    // A lease with 7 whole years left has its rent in Y7 and nulls in the other year columns, so a
    // filled column must agree with the remaining years.
    for (int y = 1; y <= 20; ++y) {
      const TField& column = frame.cdFull.FieldByName("Y" + std::to_string(y));
      if (column.IsNull()) continue;
      EXPECT_EQ(remaining.AsInteger(), y) << frame.cdFull.FieldByName("Tenant").AsString();
      EXPECT_EQ(column.AsFloat(), rent);
      yearColumns += column.AsFloat();
    }
  }
  EXPECT_NEAR(fullRent, letRent, 0.01);
  // Leases with more than 20 years left fill no year column, so this sum may fall short of the
  // full rent and is only required to be above zero.
  EXPECT_GT(yearColumns, 0) << "some lease ends within 20 years";

  // the event list: the quarter only on the first row of each quarter
  QAbstractItemModel& list = *frame.grEvents->model();
  ASSERT_EQ(list.rowCount(), frame.cdEvents.RecordCount());
  frame.cdEvents.First();
  std::string previous;
  // The grid's rows and the table's records are stepped together, so both have to be in the same
  // order.
  for (int r = 0; r < list.rowCount(); ++r, frame.cdEvents.Next()) {
    const std::string quarter = frame.cdEvents.FieldByName("Quarter").AsString();
    EXPECT_EQ(list.index(r, 0).data().toString().toStdString(), quarter == previous ? "" : quarter) << r;
    previous = quarter;
  }
  // The number of events on the timeline at its opening setting. A longer span may add events but
  // must not lose any.
  const size_t threeYears = frame.TimelineRows().size();
  frame.spTimelineYears->setValue(25);
  EXPECT_GE(frame.TimelineRows().size(), threeYears);
  EXPECT_EQ(frame.TimelineRows().size(), frame.Events().size()) << "every event within 25 years";

  // the toolbars redraw the major leases; the titles follow the client's name
  frame.spPointsPerPage->setValue(5);
  // The cast relies on the chart's first series being a bar series, which the frame adds for the
  // leases.
  auto* bars = static_cast<QAbstractBarSeries*>(frame.chMajorLeases->chart()->series().at(0));
  // One bar per lease, so five points to a page show five bars.
  EXPECT_EQ(bars->barSets().at(0)->count(), 5);
  // Value and percent exclude each other: pressing one must release the other.
  frame.btnLeasesValue->click();
  EXPECT_FALSE(frame.btnLeasesPercent->isChecked());
  frame.edClientName->setText(QStringLiteral("Acme Pension Fund"));
  // Setting the text in code does not emit editingFinished, as leaving the box would, so the
  // signal is sent by hand.
  emit frame.edClientName->editingFinished();
  EXPECT_EQ(frame.chMajorLeases->chart()->title(), QStringLiteral("Acme Pension Fund - Largest Leases"));
  EXPECT_EQ(frame.chRentCover->chart()->title(), QStringLiteral("Acme Pension Fund - Rent Liability"));
  // Seen from a landlord's side the panel lists landlords, and the leases are labelled by tenant.
  frame.SetLandlordView(true);
  EXPECT_EQ(frame.lblMajorTenants->text(), QStringLiteral("Major Landlords"));
  EXPECT_EQ(frame.cmbLabelBy->currentText(), QStringLiteral("Tenant"));
  // rfind from position 0 can match only at the start, so this tests how the text begins without
  // fixing the figures that follow.
  EXPECT_EQ(frame.GetDataAsHighChartsSeries(TDashboardType::dtExpiryGroups, 10)
                .rfind("series: [{name:\"Expiry Groups\"", 0),
            0u);
  EXPECT_EQ(frame.GetDataAsHighChartsSeries(TDashboardType::dtMajorTenants, 10), "");

  // the dashboard selector hides panels and the rows they leave empty
  QList<QAction*> entries = frame.btnDashboardSelector->menu()->actions();
  // The entries are picked by position below, so their number is checked first.
  ASSERT_EQ(entries.size(), 5);
  entries[3]->trigger();  // Major Tenants
  EXPECT_TRUE(frame.pnMajorTenants->isHidden());
  // The lower row holds two panels and stays for as long as one of them is on view.
  EXPECT_FALSE(frame.pnBottomRow->isHidden());
  entries[4]->trigger();  // Events Overview
  EXPECT_TRUE(frame.pnBottomRow->isHidden()) << "both lower panels hidden: the row goes";
  // Checks the entries in place of triggering them, as a trigger would switch off the three that
  // are still on.
  for (QAction* entry : entries) entry->setChecked(true);
  EXPECT_FALSE(frame.pnBottomRow->isHidden());

  // the grids' Excel export writes what they show
  const std::string book = ChartPictureFolder() + "lease_full.xlsx";
  // The export answers with the path it wrote.
  EXPECT_EQ(TLeaseAnalysisFrame::ExportGridToExcel(frame.cdFull, book), book);
  EXPECT_GT(QFileInfo(QString::fromStdString(book)).size(), 1000);

  // the rates chart: points pinned by a click, cleared by "Clear labels"
  ASSERT_TRUE(frame.pcPages->isTabVisible(frame.pcPages->indexOf(frame.tsRates)));
  frame.TogglePointLabel("Rate psf", 0);
  // A pinned label is kept under the series name followed directly by the point's number.
  EXPECT_EQ(frame.PinnedLabels().count("Rate psf0"), 1u);
  frame.TogglePointLabel("Rate psf", 0);
  EXPECT_TRUE(frame.PinnedLabels().empty()) << "a second click unpins";
  // Pins a point again, so that ClearLabels has something to remove.
  frame.TogglePointLabel("Rate psf", 1);
  frame.ClearLabels();
  EXPECT_TRUE(frame.PinnedLabels().empty());

  Keep(*frame.chEventsTimeline->chart(), "lease_timeline");
  Keep(*frame.chRentCover->chart(), "lease_rent_cover");
  Keep(*frame.chERVAnalysis->chart(), "lease_erv_analysis");
  if (const char* folder = std::getenv("KESTRO_CHART_PICTURES")) {
    frame.show();
    // The events let the layout finish, so that the picture shows the frame at its final sizes.
    QCoreApplication::processEvents();
    frame.grab().save(QString::fromUtf8(folder) + QStringLiteral("/lease_analysis_frame.png"));
    frame.pcPages->setCurrentWidget(frame.tsData);
    QCoreApplication::processEvents();
    frame.grab().save(QString::fromUtf8(folder) + QStringLiteral("/lease_analysis_data.png"));
  }
  EXPECT_THROW(
      frame.InitialiseWithData(table, "", "LeaseEnd", "Tenant", "Unit", "", "", "", "", "", "", "", ""),
      std::runtime_error);
}

// Each chart as it is drawn: the value axis along AMoney (if any) reads as
// money, with distinct labels, and no other value axis is a money axis.
TEST_F(AnalysisWindows, DashboardAndLeaseAnalysisChartsShowMoneyInTheMoneyForm) {
  InstallChartTidying();  // as the program does at start
  // The dashboard under the valuation panel of a 1024-pixel-wide window.
  TDashboardFrame dashboard;
  dashboard.resize(840, 200);
  dashboard.HoldingObject = Estate;
  dashboard.UpdateDashboard();
  TAnalysisByRentChartFrame rows;
  rows.SetHoldingObject(Estate);
  TLeaseAnalysisFrame lease;
  lease.resize(1000, 700);
  lease.InitialiseWithData(rows.AnalysisRows(), "Rent", "LeaseEnd", "Tenant", "Unit", "ERV", "Area",
                           "PropertyName", "Covenant", "ValuationGroup", "Rentpsu", "", "NextReview");
  // AMoney names the direction of the axis that must show money. Without a value the chart must
  // have no money axis at all.
  const auto check = [](const char* AName, QChartView& AView, std::optional<Qt::Orientation> AMoney) {
    SCOPED_TRACE(AName);
    AView.grab();                       // drawn at its size: the tidying is queued
    QCoreApplication::processEvents();  // and runs,
    QCoreApplication::processEvents();  // and the layout it asks for
    const QPixmap picture = AView.grab();
    if (const char* folder = std::getenv("KESTRO_CHART_PICTURES"))
      picture.save(QString::fromUtf8(folder) + "/money_" + QString::fromUtf8(AName) + ".png");
    QChart& chart = *AView.chart();
    ASSERT_FALSE(chart.series().isEmpty());
    bool sawMoney = false;
    for (QAbstractAxis* axis : chart.axes()) {
      auto* values = qobject_cast<QValueAxis*>(axis);
      if (!values) continue;
      // An axis across the money direction, such as one of years or areas, fails if it is written
      // as money.
      if (!AMoney || axis->orientation() != *AMoney) {
        EXPECT_FALSE(IsMoneyAxis(*axis)) << axis->titleText().toStdString();
        continue;
      }
      EXPECT_TRUE(IsMoneyAxis(*axis));
      const QStringList labels = kestro_test::ValueAxisLabels(*values, chart.locale());
      EXPECT_GE(labels.size(), 2);
      // A set drops duplicates, so equal sizes mean that no two labels read the same. Rounding can
      // cause that on a short axis: steps of 0.5 million shown in whole millions would repeat.
      EXPECT_EQ(std::set<QString>(labels.begin(), labels.end()).size(), static_cast<size_t>(labels.size()))
          << labels.join(" | ").toStdString();
      for (const QString& label : labels)
        EXPECT_TRUE(kestro_test::IsMoneyLabel(label)) << label.toStdString();
      sawMoney = true;
    }
    // Fails also when the chart has no value axis in the money direction, which the loop alone
    // would pass over.
    EXPECT_EQ(sawMoney, AMoney.has_value());
  };
  const struct {
    const char* name;
    QChartView* view;
    std::optional<Qt::Orientation> money;
  } charts[] = {
      {"dashboard_rent_cover", dashboard.ChartRentCover, std::nullopt},  // percentages
      {"dashboard_lease_expiries", dashboard.chartLeaseExpiries, Qt::Horizontal},
      {"dashboard_tenant_rent", dashboard.ChartTenantRent, std::nullopt},  // percentages
      {"lease_largest_leases", lease.chMajorLeases, Qt::Horizontal},
      {"lease_rent_liability", lease.chRentCover, Qt::Vertical},
      {"lease_expiry_groups", lease.chExpiryGroups, Qt::Horizontal},
      {"lease_major_tenants", lease.chMajorTenants, Qt::Horizontal},
      {"lease_events_timeline", lease.chEventsTimeline, Qt::Vertical},
      {"lease_erv_analysis", lease.chERVAnalysis, Qt::Vertical},
      {"lease_full_expiry_groups", lease.chFullExpiryGroups, Qt::Vertical},
      {"lease_rates", lease.chRates, Qt::Vertical},  // rent per unit of area over the area
  };
  for (const auto& c : charts) check(c.name, *c.view, c.money);
  // Switches the rent liability chart from money to percent. The same view is checked again, and
  // its axis must have lost the money form.
  lease.btnCoverPercent->click();
  check("lease_rent_liability_percent", *lease.chRentCover, std::nullopt);
  if (const char* folder = std::getenv("KESTRO_CHART_PICTURES")) {
    dashboard.grab().save(QString::fromUtf8(folder) + "/money_dashboard.png");
    lease.grab().save(QString::fromUtf8(folder) + "/money_lease_analysis.png");
  }
}

TEST_F(AnalysisWindows, TenancyChartMenuPrintsAndCopiesOnWhiteAndThinsTheMarks) {
  TTenancyAnalysisFrame analysis;
  analysis.resize(700, 400);
  // Collects the positions of the profile's points that carry a mark. It reads the profile anew on
  // each call, so it follows the menu's choices.
  auto marked = [&] {
    std::vector<size_t> at;
    const auto& points = analysis.Profile().Rent.Points;
    for (size_t i = 0; i < points.size(); ++i)
      if (!points[i].Mark.empty()) at.push_back(i);
    return at;
  };
  TORUTenancy* tenancy = nullptr;
  // Stops at the first tenancy with two or more marks and leaves it in the frame. The tenancies
  // are tried in order, since not every one need have a change of rent.
  for (int i = 0; i < Estate->GetNumberOfTenancies() && marked().size() < 2; ++i) {
    tenancy = Estate->GetTenancy(i);
    analysis.SetCashflowObject(tenancy);
    analysis.DrawChart();
  }
  ASSERT_GE(marked().size(), 2u) << "a tenancy whose rent changes";
  QChart& chart = *analysis.Chart1()->chart();
  // The chart's own background, to be compared after printing and copying, which both change it to
  // white for a moment.
  const QBrush own = chart.backgroundBrush();
  EXPECT_NE(own.color(), QColor(Qt::white)) << "button face on screen";

  const QString pdf = QString::fromStdString(ChartPictureFolder() + "tenancy_chart.pdf");
  QPrinter printer(QPrinter::ScreenResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  // Printing goes to a PDF file, so no real printer is needed.
  printer.setOutputFileName(pdf);
  analysis.Print(&printer);
  EXPECT_GT(QFileInfo(pdf).size(), 1000);
  EXPECT_EQ(chart.title().toStdString(), tenancy->DisplayName());
  EXPECT_EQ(chart.backgroundBrush(), own) << "its own colour back after printing";

  analysis.actCopy->trigger();
  const QImage copied = QGuiApplication::clipboard()->image();
  ASSERT_FALSE(copied.isNull());
  // A point near the corner, taken as background, clear of the plot.
  EXPECT_EQ(copied.pixelColor(30, 30), QColor(Qt::white)) << "copied on white";
  EXPECT_EQ(chart.backgroundBrush(), own);

  ASSERT_TRUE(analysis.actEveryMark->isChecked());
  // Taken while every mark is on, as the full list from which the thinned one is worked out.
  const std::vector<size_t> every = marked();
  analysis.actEveryFifthMark->trigger();
  EXPECT_FALSE(analysis.actEveryMark->isChecked());
  std::vector<size_t> fifth;
  // The thinning goes by the point's position and not by counting marks: marks at points 0, 4 and
  // 10 leave those at 0 and 10.
  for (size_t i : every)
    if (i % 5 == 0) fifth.push_back(i);
  EXPECT_EQ(marked(), fifth);
  analysis.actEveryMark->trigger();
  // The full set comes back, so thinning hides marks without losing them.
  EXPECT_EQ(marked(), every);
}

TEST_F(AnalysisWindows, PortfolioViewRowPerPropertyWithTheLastDCFValues) {
  TORUPortfolio* portfolio = Manager->GetPortfolio(0);
  portfolio->SetValuationType(vtDCF);
  TPortfolioKestroForm form;
  form.SetPortfolio(portfolio);
  // One row for each property, whatever its number of units; the units appear as a count in the
  // row.
  ASSERT_EQ(form.cdPortfolioSummary.RecordCount(), portfolio->NumberOfProperties());
  form.cdPortfolioSummary.First();
  EXPECT_EQ(form.cdPortfolioSummary.FieldByName("Units").AsInteger(), 20);
  // No portfolio run has been made yet, so the row takes the figure from the estate's own last
  // valuation.
  EXPECT_NEAR(form.cdPortfolioSummary.FieldByName("TotalWithCosts").AsFloat(),
              Estate->LastDCFScenario()->MainCFDataRecord()->DCFValueWithPurchaseCosts(), 0.01);
  form.ShowChart();
  Keep(*form.chartView->chart(), "portfolio_view");

  // Valued as a portfolio, each property's row reads its record in the portfolio's run.
  TORUScenario* run = portfolio->GetDCFScenarioFromObjectsYields();
  ASSERT_NE(run, nullptr);
  // The portfolio is set again to fill the table from the new run.
  form.SetPortfolio(portfolio);
  form.cdPortfolioSummary.First();
  ASSERT_NE(run->GetCFDataRecordForObject(Estate), nullptr);
  EXPECT_NEAR(form.cdPortfolioSummary.FieldByName("TotalWithCosts").AsFloat(),
              run->GetCFDataRecordForObject(Estate)->DCFValueWithPurchaseCosts(), 0.01);

  // A portfolio without properties must give an empty table and no error.
  TORUPortfolio* empty = Manager->AddPortfolio();
  form.SetPortfolio(empty);
  EXPECT_EQ(form.cdPortfolioSummary.RecordCount(), 0);
  TORUEstate* twoUnits = empty->AddEstate();
  // The name is cleared so that the update has a blank to fill, and two units leave no single unit
  // name to take.
  twoUnits->EstateName.clear();
  twoUnits->AddBlankTenancy()->UnitAddressName = "A";
  twoUnits->AddBlankTenancy()->UnitAddressName = "B";
  TPortfolioKestroForm::UpdatePropertyNamesFromUnits(*empty);
  EXPECT_TRUE(twoUnits->EstateName.empty()) << "two tenancies: the name stays empty";
}

TEST_F(AnalysisWindows, RunningYieldListChartAndTargetValue) {
  TRunningYieldFrame frame;
  frame.resize(1100, 500);
  frame.Initialise(Estate);
  QAbstractItemModelTester tester(frame.grYield->model(),
                                  QAbstractItemModelTester::FailureReportingMode::Warning);
  TClientDataSet& events = frame.Events();
  ASSERT_GT(events.RecordCount(), 1);
  EXPECT_EQ(frame.grYield->model()->rowCount(), events.RecordCount());
  EXPECT_EQ(frame.Chart1->chart()->title().toStdString(), Estate->DisplayName() + " - Yield Profile");
  ASSERT_FALSE(frame.Series().Simple.empty());
  EXPECT_TRUE(frame.lblValue->text().startsWith(QStringLiteral("Value/Purchase Price: ")));
  // The estate was valued by discounted cash flow, so the yields are measured on that value with
  // purchase costs.
  EXPECT_DOUBLE_EQ(frame.ValueForRunningYield(),
                   Estate->LastDCFScenario()->MainCFDataRecord()->DCFValueWithPurchaseCosts());
  // Asks for the comment on the first point directly, where the program's user would point at the
  // chart.
  frame.ShowPointCommentary(0);
  EXPECT_TRUE(frame.lblCommentary->text().contains(QStringLiteral("%  ")))
      << frame.lblCommentary->text().toStdString();
  Keep(*frame.Chart1->chart(), "running_yield");
  if (const char* folder = std::getenv("KESTRO_CHART_PICTURES"))
    frame.grab().save(QString::fromUtf8(folder) + QStringLiteral("/running_yield_frame.png"));

  // a yield typed against the first event asks for the value it gives
  auto* model = frame.grYield->model();
  // The column is looked up by its heading, so the test does not depend on the order of the
  // columns. -1 stands for not found.
  int yieldColumn = -1;
  for (int c = 0; c < model->columnCount(); ++c)
    if (model->headerData(c, Qt::Horizontal).toString() == QStringLiteral("Yield")) yieldColumn = c;
  ASSERT_GE(yieldColumn, 0);
  events.First();
  // Read before the edit, because the list may be built again once a yield is typed.
  const double rent = events.FieldByName("NewRent").AsFloat();
  int requests = 0;
  // Counts the requests for a target value. The counter is declared before the subscription and so
  // outlives the handler that refers to it.
  TORUSubscription ticket =
      dm->notifyPropertyValueTargetRequest.Subscribe("test", nullptr, [&](TORUNotify*) { ++requests; });
  // Types 8 percent into the first event's row, as a user would in the grid.
  ASSERT_TRUE(model->setData(model->index(0, yieldColumn), QStringLiteral("8")));
  EXPECT_EQ(requests, 1);
  // The value asked for is the rent divided by the yield, less purchase costs: a rent of 100,000
  // at 8% gives 1,250,000 before the costs come off.
  EXPECT_NEAR(dm->TargetPropertyValue(), Estate->ReduceByPurchaseCosts(rent / 0.08, false), 0.01);
  // Runs queued work first, so that the table and the grid are compared after any rebuild that the
  // edit set off.
  QCoreApplication::processEvents();
  EXPECT_EQ(events.RecordCount(), model->rowCount()) << "the list built again";

  TORUEstate unvalued;
  frame.Initialise(&unvalued);
  // Without a valuation the label and the title say so, and the chart is left without series from
  // the estate shown before.
  EXPECT_EQ(frame.lblValue->text(),
            QStringLiteral("Data is only available after a valuation has been carried out"));
  EXPECT_EQ(frame.Chart1->chart()->title(), QStringLiteral("Yield Profile available after valuation"));
  EXPECT_TRUE(frame.Chart1->chart()->series().isEmpty());
}

TEST_F(AnalysisWindows, ReportPagesEmbedTheChartFramesPictures) {
  // The painter is shared by all reports in the process. It is set for this test and taken away at
  // its end, so that later tests do not draw with it.
  SetReportChartPainter(std::make_shared<TReportChartFramesPainter>());
  THTMLReportManagerDM manager;
  struct TPage {
    int Code;
    const char* Name;
  };
  for (const TPage page : {TPage{ReportCode::AnalysisChartsFirst, "report_tenant_rent"},
                           TPage{ReportCode::RunningYieldDCF, "report_running_yield"},
                           TPage{ReportCode::AnalysisChartsFirst + 4, "report_rent_cover"}}) {
    const std::string html = manager.GetHTMLReport(Estate, page.Code, true);
    // The search text is 10 characters long, so the file's name starts at src + 10 and runs to the
    // next quote. With src at 100 and the quote at 150, the name has 150 - 100 - 10 = 40
    // characters.
    const size_t src = html.find("<IMG SRC=\"");
    ASSERT_NE(src, std::string::npos) << page.Name;
    const std::string file = html.substr(src + 10, html.find('"', src + 10) - src - 10);
    // Loads the file the page refers to, which shows that it exists and is a readable picture and
    // not just a name in the page.
    const QImage picture(QString::fromStdString(file));
    EXPECT_FALSE(picture.isNull()) << file;
    EXPECT_GT(QFileInfo(QString::fromStdString(file)).size(), 2000) << page.Name;
    if (const char* folder = std::getenv("KESTRO_CHART_PICTURES")) {
      // Renders the page with its picture for someone to look at; nothing is compared here.
      QTextBrowser viewer;
      viewer.resize(900, 1000);
      viewer.setHtml(QString::fromStdString(html));
      viewer.grab().save(QString::fromUtf8(folder) + "/" + page.Name + ".png");
    }
  }
  TAnalysisByRentChartFrame frame;
  frame.SetAnalysisType(TAnalysisType::atRunningYieldSimple);
  frame.SetHoldingObject(Estate);
  const TChartSeriesData* yields = frame.ChartData().Find("Ungeared Yield on Net Rent");
  // Find gives null for a name that is not among the series, so it is tested before the points are
  // read.
  ASSERT_NE(yields, nullptr);
  EXPECT_FALSE(yields->Points.empty());
  EXPECT_EQ(yields->Points.front().Label, "Q1");
  Keep(*frame.Chart(), "running_yield_by_period");
  SetReportChartPainter(nullptr);
}

}  // namespace

namespace {
// Valued traditionally, the profile's value is the traditional value before
// costs: the figure its yields are measured on (the cash flow's discounted
// value differs from it).
TEST_F(AnalysisWindows, RunningYieldOfATraditionalValuationIsOnTheTraditionalValue) {
  // SetUp has already left a cash flow valuation on the estate. After this run both results exist,
  // and the frame has to choose by the valuation type.
  Estate->SetValuationType(vtTrad);
  ASSERT_NE(Estate->GetTradScenarioFromObjectsYields(), nullptr);
  const TORUCFDataRecord& record = *Estate->LastTradScenario()->MainCFDataRecord();
  TRunningYieldFrame frame;
  frame.Initialise(Estate);
  const double value = frame.ValueForRunningYield();
  // Before purchase costs, unlike the cash flow case, where the value with costs is used.
  EXPECT_DOUBLE_EQ(value, record.GetTraditionalValueWithoutPurchaseCosts());
  TClientDataSet& events = frame.Events();
  ASSERT_GT(events.RecordCount(), 0);
  events.First();
  // The yield in percent is the event's new rent over that value: 80,000 on 1,000,000 reads 8.
  EXPECT_NEAR(events.FieldByName("RunningYield").AsFloat(),
              events.FieldByName("NewRent").AsFloat() / value * 100, 1e-9)
      << events.FieldByName("EventType").AsString();
}
}  // namespace
