#pragma once
// TEnterCapitalValueForm: turns a rate per unit of area into a capital value
// (rate x area = total).

#include <QDialog>

class TORUrzEdit;

class TEnterCapitalValueForm : public QDialog {
  Q_OBJECT
 public:
  explicit TEnterCapitalValueForm(QWidget* AOwner = nullptr);

  // Asks for a rate over AnArea, starting from ATotal; 0 when cancelled.
  static double GetCapitalValueFromRate(double ATotal, double AnArea, QWidget* AOwner = nullptr);

  TORUrzEdit* edCapPerSqFt;
  TORUrzEdit* edArea;
  TORUrzEdit* edTotal;

 private:
  void Recalculate();
};
