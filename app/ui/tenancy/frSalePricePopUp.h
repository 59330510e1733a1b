#pragma once
// TSalePricePopupFrame: proposes a sale price for a property at a sale date,
// from a simple yield on the rent or from an equivalent yield, with the exit
// values of the dates two years either side (the pop-up of the estate
// frame's sale-price edit).

#include <QFrame>

#include "platform/TDateTime.h"

class QPushButton;
class QRadioButton;
class QTableWidget;
class TORUEstate;
class TORUrzEdit;

class TSalePricePopupFrame : public QFrame {
  Q_OBJECT
 public:
  explicit TSalePricePopupFrame(QWidget* AOwner = nullptr);

  void SetEstate(TORUEstate* AEstate);  // not owned; shows its sale price and date
  // -1 after Cancel.
  double SalePrice() const { return FSalePrice; }
  TDateTime SaleDate() const { return FSaleDate; }
  void CalculateSalePrice();

  QRadioButton* rbSimpleYld;
  QRadioButton* rbEqYld;
  TORUrzEdit* edSimpleYld;
  TORUrzEdit* edEqYld;
  TORUrzEdit* edSalePrice;
  TORUrzEdit* edSaleDate;
  QPushButton* btnIncrementOneMonth;
  QPushButton* btnSubtractOneMonth;
  QPushButton* btnCalculate;
  QPushButton* btnOK;
  QPushButton* btnCancel;
  QTableWidget* grSensitivity;  // SaleDate, ExitValue

 signals:
  void Closed(bool AOk);

 private:
  void ChooseYield(bool ASimple);
  double ExitValueAt(TDateTime ADate, double AYield);
  void BuildAlternatives(TDateTime ASaleDate, double AYield);
  void StepMonth(int AMonths);

  TORUEstate* FEstate = nullptr;
  double FSalePrice = 0;
  TDateTime FSaleDate = 0;
};
