#pragma once
// TPurchaseAndSaleCostsFrame: the drop-down of the panel's purchase-cost and
// sale-cost edits. It edits a holding's list of rated cost lines and sets the
// one rate the valuation uses; the purchase frame also picks the stamp-duty
// band table and the purchaser's cost rate at the IRR sale. The grid shows
// six lines and scrolls when the list holds more; every line is kept.

#include <QFrame>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QPushButton;
class QTableWidget;
class QToolButton;
class TORUHOValuationSettings;
class TORUPurchaseCostEntryList;
class TORUrzEdit;

class TPurchaseAndSaleCostsFrame : public QFrame {
  Q_OBJECT
 public:
  explicit TPurchaseAndSaleCostsFrame(QWidget* AOwner = nullptr);

  // The list, the edit given the rate and the settings are not owned.
  void Initialise(TORUPurchaseCostEntryList* ACostList, TORUrzEdit* AnEdit,
                  TORUHOValuationSettings* AHoldingObjectValuationSettings);
  void FormatCosts();
  void ApplyCostGrid();
  void HideBandedStampDuty();
  void RemoveFixedStampDuty();
  void ClearAll();
  void UseDefaults(bool APurchase);

  QTableWidget* grCosts;
  TORUrzEdit* edGridTotal;
  TORUrzEdit* edTotal;
  QPushButton* btnUseGridTotal;
  QCheckBox* cbDifferentForIRRSale;
  TORUrzEdit* edIRRSaleValue;
  QGroupBox* rgStampDutyBands;
  QButtonGroup* FBands;
  QToolButton* mnuOptions;
  QPushButton* btnOK;
  TORUrzEdit* edFormat;

 signals:
  void OkClicked();

 private:
  void FillGrid();
  void DifferentForIRRSaleClicked();
  void BandChosen(int AIndex);

  TORUPurchaseCostEntryList* FCostList = nullptr;
  TORUrzEdit* FEdit = nullptr;
  TORUHOValuationSettings* FSettings = nullptr;
  bool FFilling = false;
};
