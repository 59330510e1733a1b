#pragma once
// TLeaseAnalysisFrame: a dashboard over any table of lettings whose column
// names it is told: the largest leases, the rent still contracted year by
// year, the rent by expiry group, the major tenants and the timeline of
// future expiries, breaks and reviews by quarter; on further pages the full
// data table with the rent by year of expiry, the ERV and expiry-group
// charts over it and the rates per square foot by area. It reads the
// caller's table through its own cursor and never changes the caller's rows.

#include <QWidget>
#include <memory>
#include <set>
#include <string>

#include "platform/dataset/ClientDataSet.h"
#include "reports/charts/LeaseAnalysisData.h"

class QChart;
class QChartView;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableView;
class QToolButton;
class TDataSetItemModel;

enum class TDashboardType { dtMajorLeases, dtExpiryGroups, dtRentCover, dtMajorTenants, dtEventsOverview };

class TLeaseAnalysisFrame : public QWidget {
  Q_OBJECT
 public:
  explicit TLeaseAnalysisFrame(QWidget* AParent = nullptr);
  ~TLeaseAnalysisFrame() override;

  // The caller's columns; an empty name reads as 0, no text or no date. The
  // rent and tenant columns are required.
  std::string ContractedRentFieldName, LeaseExpiryFieldName, TenantFieldName, UnitFieldName, ERVFieldName,
      AreaFieldName, PropertyNameField, Category1Field, Category2Field, RatePSFField, ZoneARateField,
      NextReviewFieldName;
  // Set by each build for tables under 2000 rows: the full data table comes
  // with the dashboard.
  bool AutoBuildFullData = false;

  // Builds the whole dashboard from the table (nothing when it is not open);
  // raises "Analysis Frame not configured" without a rent or tenant column.
  void InitialiseWithData(TClientDataSet& ATable, const std::string& ARentField,
                          const std::string& AExpiryField, const std::string& ATenantField,
                          const std::string& AUnitField, const std::string& AERVField,
                          const std::string& AAreaField, const std::string& APropertyField,
                          const std::string& ACategory1Field, const std::string& ACategory2Field,
                          const std::string& ARatePSFField, const std::string& AZoneARateField,
                          const std::string& ANextReviewField);
  // Fills the full data table and shows the two pages drawn from it.
  void BuildFullData();

  const std::string& ClientName() const { return FClientName; }
  void SetClientName(const std::string& AValue);
  bool LandlordView() const { return FLandlordView; }
  void SetLandlordView(bool AValue);

  // Shows or hides a panel of the overview and lays the page out again.
  void SetPanelShown(TDashboardType AType, bool AShown);

  // A chart's figures as text for an HTML chart (major leases, expiry
  // groups, rent cover; "" for the others), at most APoints of them.
  std::string GetDataAsHighChartsSeries(TDashboardType AType, int APoints) const;
  std::string GetLabelsAsHighChartSeries(TDashboardType AType, int APoints) const;

  // Writes the grid's rows to the workbook (the "Excel..." buttons after
  // their save dialog); answers the file written, "" when none was.
  static std::string ExportGridToExcel(TDataSet& ADataSet, const std::string& AFileName);

  // Rates chart: pins or unpins the label of a point ("Rate psf" or
  // "Zone A Rate", its index); "Clear labels" unpins all.
  void TogglePointLabel(const std::string& ASeries, int AIndex);
  void ClearLabels();
  const std::set<std::string>& PinnedLabels() const { return FPinned; }

  QTabWidget* pcPages = nullptr;
  QWidget *tsOverview = nullptr, *tsData = nullptr, *tsERVAnalysis = nullptr, *tsExpiryGroups = nullptr,
          *tsRates = nullptr, *tsSettings = nullptr;
  QWidget *pnTopRow = nullptr, *pnBottomRow = nullptr;
  QWidget *pnExpiryGroups = nullptr, *pnMajorLeases = nullptr, *pnRentCover = nullptr,
          *pnMajorTenants = nullptr, *pnEventsOverview = nullptr;
  QLabel* lblMajorTenants = nullptr;
  QChartView *chMajorLeases = nullptr, *chRentCover = nullptr, *chExpiryGroups = nullptr,
             *chMajorTenants = nullptr, *chEventsTimeline = nullptr, *chERVAnalysis = nullptr,
             *chFullExpiryGroups = nullptr, *chRates = nullptr;
  QToolButton *btnLeasesPercent = nullptr, *btnLeasesValue = nullptr, *btnInvert = nullptr;
  QToolButton *btnCoverValue = nullptr, *btnCoverPercent = nullptr;
  QSpinBox* spPointsPerPage = nullptr;
  QComboBox* cmbLabelBy = nullptr;
  QLabel* lblCoverHint = nullptr;
  QTabWidget *pcMajorTenants = nullptr, *pcEvents = nullptr;
  QTableView *grMajorTenants = nullptr, *grEvents = nullptr, *grFull = nullptr;
  QLabel *lblTenantTotals = nullptr, *lblFullTotals = nullptr;
  QSpinBox* spTimelineYears = nullptr;
  QLabel* lblTimeTaken = nullptr;
  QToolButton* btnDashboardSelector = nullptr;
  QPushButton *btnBuildFullData = nullptr, *btnExcel = nullptr;
  QProgressBar* pbFull = nullptr;
  QLabel* lblFullTimeTaken = nullptr;
  QLineEdit* edClientName = nullptr;

  TClientDataSet cdMajorTenants, cdEvents, cdFull;

  const std::vector<TLeaseRow>& Rows() const { return FRows; }
  // Every row read, vacant ones too; the future events; those of the timeline.
  const std::vector<TLeaseEvent>& Events() const { return FEvents; }
  const std::vector<TLeaseEvent>& TimelineRows() const { return FTimeline; }
  const TRentCoverBars& RentCover() const { return FRentCover; }

 private:
  void BuildLayout();
  void BuildMajorLeases();
  void BuildRentCover();
  void BuildExpiryGroups();
  void BuildTenantsAndEvents();
  void BuildTimeline();
  void BuildRates();
  void BuildFullCharts();
  void LayOutPanels();
  void ShowChartMenu(QChartView& AView, const QPoint& APos);
  void ExportAsking(QTableView& AGrid, TDataSet& ADataSet);
  QWidget* NewChartPanel(QChartView*& AView, const QString& ATitle, QWidget* AToolbar = nullptr);
  void ShowHighChartsText(TDashboardType AType, bool AData);

  std::vector<TLeaseRow> FRows;
  std::vector<TLeaseEvent> FEvents, FTimeline;
  TRentCoverBars FRentCover;
  TChartSeriesData FMajorLeases, FExpiryGroups;
  bool FHasData = false;
  std::string FClientName;
  bool FLandlordView = false;
  std::set<std::string> FPinned;
  std::unique_ptr<TDataSetItemModel> FTenantsModel, FEventsModel, FFullModel;
  std::unique_ptr<QObject> FEventsProxy;
};
