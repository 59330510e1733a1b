#pragma once
// TGeneralSettings: the "Preferences & Settings" dialog. Its first tab edits
// the valuation-wide settings of the open file, its second the user's
// defaults for new files (the default-settings file). OK writes both; Cancel
// neither. The database switch and the saving method act at once.

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QRadioButton;
class QTabWidget;
class TORUdit;

class TGeneralSettings : public QDialog {
  Q_OBJECT
 public:
  explicit TGeneralSettings(QWidget* AOwner = nullptr);

  void bbOkClick();

  QTabWidget* pcSettings = nullptr;
  // "Settings for this Calculation"
  QComboBox* cmbInitialYieldBasis = nullptr;
  QComboBox* cmbExitYieldBasis = nullptr;
  QCheckBox* cbIncludeLoansInDCFNow = nullptr;
  QCheckBox* cbBalancingPayments = nullptr;
  TORUdit* edIRRGuessNow = nullptr;
  QCheckBox* cbAllocateGroundRentsToUnits = nullptr;
  QCheckBox* cbIRRExit = nullptr;
  QComboBox* cmbIRRExitBasis = nullptr;
  QComboBox* cmbIRRExitInAdvance = nullptr;
  QButtonGroup* rgIRRPurchaseMethod = nullptr;
  // "Default Settings"
  TORUdit* edPurchaseCosts = nullptr;
  TORUdit* edSaleCosts = nullptr;
  TORUdit* edHoldPeriod = nullptr;
  QComboBox* cmbCashflowBasis = nullptr;
  TORUdit* edIRRGuess = nullptr;
  TORUdit* edCostRate = nullptr;
  TORUdit* edIRRVoidExtension = nullptr;
  QCheckBox* cbIncludeLoanInDCF = nullptr;
  QCheckBox* cbDefaultBalancingPayments = nullptr;
  QCheckBox* cbDefaultAllocateGroundRentsToUnits = nullptr;
  QCheckBox* cbIRRExitDiffersDefault = nullptr;
  QComboBox* cmbIRRExitBasisDefault = nullptr;
  QComboBox* cmbIRRExitAdvanceDefault = nullptr;
  TORUdit* edRRFreq = nullptr;
  TORUdit* edLeaseLength = nullptr;
  TORUdit* edVoidPeriods = nullptr;
  TORUdit* edGrowth = nullptr;
  TORUdit* edRentFreeReLet = nullptr;
  QCheckBox* cbBreakClauses = nullptr;
  QCheckBox* cbReletUnits = nullptr;
  QCheckBox* cbNewLeasesSameAsOld = nullptr;
  TORUdit* edNewLeaseLength = nullptr;
  TORUdit* edReviewPeriod = nullptr;
  QComboBox* cmbDefaultInitialYieldBasis = nullptr;
  QComboBox* cmbDefaultExitYieldBasis = nullptr;
  QButtonGroup* rgCalcType = nullptr;
  QLabel* lblHardcore = nullptr;
  TORUdit* edHardcoreRate = nullptr;
  QLabel* lblTopslice = nullptr;
  TORUdit* edTopSliceRate = nullptr;
  QCheckBox* cbUseDualRates = nullptr;
  TORUdit* edDiscountRate = nullptr;
  TORUdit* edExitCapRate = nullptr;
  QButtonGroup* rgIRREqYield = nullptr;
  QRadioButton* rbSaveToFile = nullptr;
  QRadioButton* rbSaveToDB = nullptr;
  QCheckBox* cbDBEnabled = nullptr;

 private:
  void BuildCalculationTab(QWidget* APage);
  void BuildDefaultTab(QWidget* APage);
  void ReadDefaults();
  void ReadGlobals();
  void ApplyEnablingRules();

  QLabel* lblNewLength = nullptr;
  QLabel* lblNewReviews = nullptr;
  QLabel* FIRRExitLabels[4] = {};  // first tab's two, then the default tab's two
};
