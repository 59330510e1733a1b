#pragma once
// TTolvarFilterForm: the "TVX Import Filter" dialog, where the user chooses
// which optional parts of a Tolvar Brindex file are imported.

#include <QDialog>

#include "data/exchange/dmTolvarImport.h"

class QListWidget;
class QPushButton;

class TTolvarFilterForm : public QDialog {
  Q_OBJECT

 public:
  explicit TTolvarFilterForm(QWidget* AParent = nullptr);

  // Shows the dialog modally. OK gives the checked parts (true); closing it
  // otherwise gives the empty set (false).
  static bool GetFilter(TTolvarFilter& AFilter);

  // The parts checked now.
  TTolvarFilter Choice() const;
  QListWidget* CheckList() const { return clbFilter; }
  QPushButton* OKButton() const { return btnOK; }

 private:
  QListWidget* clbFilter = nullptr;
  QPushButton* btnOK = nullptr;
};
