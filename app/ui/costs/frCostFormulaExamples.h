#pragma once
// TCostFormulaExamplesFrame: the pop-up of a cost's custom-formula edit,
// with the names a formula may use and example formulas to copy.

#include <QFrame>

class QLineEdit;
class QListWidget;
class QPushButton;
class TORUAdvancedCost;

class TCostFormulaExamplesFrame : public QFrame {
  Q_OBJECT
 public:
  explicit TCostFormulaExamplesFrame(QWidget* AOwner = nullptr);

  void SetCost(TORUAdvancedCost* ACost) { fCost = ACost; }  // not owned
  // The edit the formula is written into; its text is copied in.
  void SetEditControl(QLineEdit* AEdit);
  // Copies the formula into the edit control and the cost.
  void WriteFormula();

  QListWidget* lbAchieve;
  QListWidget* lbEnter;
  QLineEdit* edFormula;
  QPushButton* btnOK;

 signals:
  void OkClicked();

 private:
  TORUAdvancedCost* fCost = nullptr;
  QLineEdit* fEdit = nullptr;
};
