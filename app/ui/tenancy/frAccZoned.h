#pragma once
// TAccZonedFrame: the pop-up of the tenancy frame's ERV edit. The user
// enters the unit's ground-floor zones and ancillary areas and sees the rent
// they give; "ERV Say" rounds that rent to the nearest hundred, and OK makes
// the rounded figure the tenancy's ERV and writes the areas back. Nothing
// reaches the tenancy before SaveChanges.

#include <QFrame>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;
class TORUTenancy;
class TORUrzEdit;

class TAccZonedFrame : public QFrame {
  Q_OBJECT
 public:
  explicit TAccZonedFrame(QWidget* AOwner = nullptr);

  // Loads the tenancy's accommodation (not owned).
  void SetTenancy(TORUTenancy* ATenancy);
  // The ERV Say becomes the ERV; the rows become the accommodation.
  void SaveChanges();
  void RefreshTotals();

  // The total rounded to the nearest hundred, halves up.
  static double ERVSayFor(double ATotal);
  // The note under a total: empty without an adjustment, else the rent
  // before it and the signed percentage, "(£20,000 +5.000%)".
  static QString AdjustmentNote(double AUnadjustedRent, double APercent);

  QTabWidget* pcAccommodation;
  TORUrzEdit* edZoneARate;
  QTableWidget* grZones;      // No., Zone, Area, A /, ITZA, Total
  QTableWidget* grAncillary;  // Idx, Floor/Area Name, Area, Rate psu, Total
  QLabel* lbUnits;
  QTableWidget* grAdjustments;  // Adjustment (%), Applies To, Description
  QPushButton* btnAddAdjustment;
  QPushButton* btnDeleteAdjustment;
  QPlainTextEdit* mmNotes;
  QLabel* lbGroundFloorAdjustments;
  QLabel* lbAncillaryAdjustments;
  QLabel* lbOverallAdjustments;
  TORUrzEdit* edGroundFloorTotal;
  TORUrzEdit* edAncillaryTotal;
  TORUrzEdit* edCombinedTotal;
  TORUrzEdit* edERVSay;
  QPushButton* btnSetERVSay;
  QPushButton* btnAddZone;
  QPushButton* btnAddAncillary;
  QPushButton* btnCancel;
  QPushButton* btnOK;

 signals:
  void OkClicked();

 private:
  void Load();
  double ZoneRowTotal(int ARow, double* AITZA) const;
  double AncillaryRowTotal(int ARow) const;
  void AddAdjustmentRow(double APercent, char AAppliesTo, const QString& ADescription);
  // The percent adjustments of the rows applying to G, A and O.
  double AdjustmentTotal(char AAppliesTo) const;

  TORUTenancy* FTenancy = nullptr;
  bool FLoading = false;
};
