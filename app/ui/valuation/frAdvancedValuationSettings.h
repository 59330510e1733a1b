#pragma once
// TAdvancedValuationSettingsFrame: the drop-down of "Triggered Costs & Other
// Settings". It edits the selected valuation group's event-triggered costs,
// its ERV adjustment and the terms of a reletting; each edit is written into
// the group when the user leaves a control.

#include <QFrame>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TORUBaseAdjustment;
class TORUTenancyValuationSettings;
class TORUrzEdit;

class TAdvancedValuationSettingsFrame : public QFrame {
  Q_OBJECT
 public:
  explicit TAdvancedValuationSettingsFrame(QWidget* AOwner = nullptr);

  TORUTenancyValuationSettings* TenancyValuationSettings() const { return FSettings; }
  // Keeps the group (not owned) and shows it.
  void SetTenancyValuationSettings(TORUTenancyValuationSettings* ASettings);
  void ShowSettingsSet();
  void ApplyToSettingsSet();
  void FixERVAtNewLevel();

  QLabel* lbValGroupName;
  QCheckBox* cbRRCosts;
  QLineEdit* edRRFormula;
  QCheckBox* cbNewLettingCosts;
  QLineEdit* edNewLettingFormula;
  QCheckBox* cbLeaseExpiryCosts;
  QLineEdit* edLeaseExpiryFormula;
  QCheckBox* cbFixedUpliftCosts;
  QLineEdit* edFixedUpliftFormula;
  QCheckBox* cbBreakClauseCosts;
  QLineEdit* edBreakClauseFormula;
  TORUrzEdit* edERVPercentage;
  QPushButton* btnFixERVatNewLevel;
  QCheckBox* cbNewLeasesSameAsOld;
  QLabel* lbNewLeaseLength;
  TORUrzEdit* edNewLeaseLength;
  QLabel* lbReviewPeriod;
  TORUrzEdit* edReviewPeriod;
  TORUrzEdit* edRentFreePeriodRelet;
  QPushButton* bbOK;
  QPushButton* bbApply;

 signals:
  void OkClicked();

 private:
  void FormulaRule();
  void ReletRule();

  TORUTenancyValuationSettings* FSettings = nullptr;
  bool FShowing = false;
};
