#pragma once
// TAccZonedFrame: the pop-up of the tenancy frame's ERV edit, the editor of
// the unit's rent analysis (TAccommodationDM: ground-floor zones, ancillary
// areas, adjustments). "ERV Say" rounds the rent the analysis gives to the
// nearest hundred, and OK makes the rounded figure the tenancy's ERV and
// writes the accommodation back. Nothing reaches the tenancy before
// SaveChanges.

#include <QFrame>
#include <array>
#include <memory>

#include "model/holdings/ORUAccommodation.h"

class QAction;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableView;
class QToolButton;
class TAccommodationDM;
class TDataSetItemModel;
class TORUTenancy;
class TORUrzEdit;

class TAccZonedFrame : public QFrame {
  Q_OBJECT
 public:
  explicit TAccZonedFrame(QWidget* AOwner = nullptr);
  ~TAccZonedFrame() override;

  // Loads the tenancy's accommodation (not owned).
  void SetTenancy(TORUTenancy* ATenancy);
  // The ERV Say becomes the ERV; the datasets become the accommodation.
  void SaveChanges();
  void RefreshTotals();
  // accZoned: the ground floor and its zones; accGeneric: one list of areas.
  TORUAccommodationType DisplayMode() const { return FDisplayMode; }
  void SetDisplayMode(TORUAccommodationType AValue);
  void TestFrame() {}
  TAccommodationDM& AccDM() const { return *fAccDM; }

  // The total rounded to the nearest hundred, halves up.
  static double ERVSayFor(double ATotal);
  // The note under a total: empty without an adjustment, else the rent
  // before it and the signed percentage, "(£20,000 +5.000%)".
  static QString AdjustmentNote(double AUnadjustedRent, double APercent);

  QPushButton* btnKeepOpen;
  QTabWidget* pcAccommodation;
  QWidget* tsZoned;
  QWidget* tsAncillary;
  QWidget* tsAdjustments;
  QLabel* lbZoneARate;
  TORUrzEdit* edZoneARate;
  QToolButton* btnZoningOptions;
  // Insert standard zones, delete all, add one, delete the current one.
  std::array<QAction*, 4> anZoning{};
  QTableView* grZones;  // No., Zone, Area, A /, ITZA, Total
  QLabel* lbUnits;
  QAction* anAddAncillaryRow;
  QAction* anDeleteAncillaryRow;
  QAction* anClearAncillary;
  QTableView* grAncillary;  // Idx, Floor/Area Name, Area, Rate psu, Weight, Excl, Total
  QAction* anAddAdjustment;
  QAction* anDeleteAdjustment;
  QTableView* grAdjustments;  // Adjustment, Applies To, Description
  QPlainTextEdit* mmNotes;
  QLabel* lbGroundFloorTotal;
  QLabel* lbAncillaryTotal;
  TORUrzEdit* edGroundFloorTotal;
  TORUrzEdit* edAncillaryTotal;
  TORUrzEdit* edCombinedTotal;
  QLabel* lbGroundFloorAdjustments;
  QLabel* lbAncillaryAdjustments;
  QLabel* lbOverallAdjustments;
  TORUrzEdit* edERVSay;
  QPushButton* btnSetERVSay;
  QGroupBox* rgType;  // "Accommodation Type"
  QRadioButton* rbStandard;
  QRadioButton* rbRetailZoning;
  QPushButton* btnApply;
  QPushButton* btnCancel;
  QPushButton* btnOK;

 signals:
  void OkClicked();

 protected:
  bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

 private:
  void BuildZonesPage();
  void BuildAncillaryPage();
  void BuildAdjustmentsPage();
  void BuildBottomPanel();
  void OpenAppliesToEditors();

  std::unique_ptr<TAccommodationDM> fAccDM;
  std::array<TDataSetItemModel*, 3> FModels{};  // zones, ancillary, adjustments
  std::array<int, 3> FObservers{};
  TORUTenancy* fTenancy = nullptr;  // not owned
  TORUAccommodationType FDisplayMode = accZoned;
  bool FRefreshing = false;
};
