#pragma once
// TLeaseAnalysisFrame: a dashboard over any table of lettings whose column
// names it is told: the largest leases, the rent still contracted year by
// year, the rent by expiry group, the major tenants and the timeline of
// future expiries, breaks and reviews by quarter. It reads the caller's table through its
// own cursor and never changes the caller's rows.

#include <QWidget>
#include <string>

#include "reports/charts/LeaseAnalysisData.h"

class QChartView;
class QLabel;
class TClientDataSet;

class TLeaseAnalysisFrame : public QWidget {
  Q_OBJECT
 public:
  explicit TLeaseAnalysisFrame(QWidget* AParent = nullptr);

  std::string ContractedRentFieldName, LeaseExpiryFieldName, TenantFieldName, UnitFieldName,
      PropertyNameField;
  // Optional columns (empty: none).
  std::string ERVFieldName, AreaFieldName, NextReviewFieldName;
  int TimelineYears = 3;
  bool LabelByProperty = false;
  bool Invert = false;

  // Builds the dashboard from the table (nothing when it is not open);
  // raises "Analysis Frame not configured" without a rent or tenant column.
  void InitialiseWithData(TClientDataSet& ATable, const std::string& ARentField,
                          const std::string& AExpiryField, const std::string& ATenantField,
                          const std::string& AUnitField, const std::string& APropertyField);

  QChartView* chMajorLeases = nullptr;
  QChartView* chRentCover = nullptr;
  QChartView* chExpiryGroups = nullptr;
  QChartView* chMajorTenants = nullptr;
  QChartView* chEventsTimeline = nullptr;
  QLabel* lblTimeTaken = nullptr;
  const std::vector<TLeaseRow>& Rows() const { return FRows; }
  const std::vector<TLeaseEvent>& Events() const { return FEvents; }

 private:
  std::vector<TLeaseRow> FRows;
  std::vector<TLeaseEvent> FEvents;
};
