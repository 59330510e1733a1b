#pragma once
// TQuickAddForm: asks for a number of new units, costs and loans at once,
// and whether the property is held on a head lease.

#include <QDialog>

class QCheckBox;
class TORUrzEdit;

class TQuickAddForm : public QDialog {
  Q_OBJECT
 public:
  explicit TQuickAddForm(QWidget* AParent = nullptr);

  // Shows the window modally. Cancel answers false and leaves the numbers;
  // OK sets them (whole numbers, halves to even) and Leasehold (1 or 0).
  static bool QuickAdd(int& Tenancies, int& Costs, int& Loans, int& Leasehold, QWidget* AParent = nullptr);

  TORUrzEdit* edTenancies;
  TORUrzEdit* edCosts;
  TORUrzEdit* edLoans;
  QCheckBox* CheckBox1;
};

// The tree's "Quick Add...": the window, then the units, costs for the
// property, loans and head lease asked for, each added to the object the
// previous one left selected.
void ShowQuickAdd(QWidget* AParent);
