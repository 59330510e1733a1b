#pragma once
// TValTab: the "Valuation Tables" calculator. One instance, owned by the
// application, shown without blocking; it keeps its inputs between showings
// and recalculates as the user types.

#include <QDialog>

#include "app/ui/analysis/ValTabCalc.h"

class QButtonGroup;
class QLabel;
class QLineEdit;

class TValTab : public QDialog {
  Q_OBJECT
 public:
  explicit TValTab(QWidget* AParent = nullptr);

  QLineEdit* edYears = nullptr;
  QLineEdit* edInterestRate = nullptr;
  QLineEdit* edSinkingFund = nullptr;
  QLineEdit* edTaxRate = nullptr;
  QLineEdit* edAmount = nullptr;
  QLineEdit* edResult = nullptr;
  QButtonGroup* CalculationRG = nullptr;

  void Calculate();
  // Selects each calculation in turn and closes the window.
  void TestForm();

 protected:
  bool eventFilter(QObject* AObject, QEvent* AEvent) override;

 private:
  void CalculationChanged();
  QLabel* FSinkingFundLabel = nullptr;
  QLabel* FTaxRateLabel = nullptr;
};

// The main window's "Valuation Tables..." command: shows the one calculator.
void ShowValuationTables();
