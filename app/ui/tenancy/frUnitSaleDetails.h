#pragma once
// TUnitSaleDetailsFrame: selling one tenancy before the end of the holding
// period (used by the IRR valuation), and what the sale money repays.

#include <QFrame>
#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class TORUTenancy;
class TORUrzEdit;

class TUnitSaleDetailsFrame : public QFrame {
  Q_OBJECT
 public:
  explicit TUnitSaleDetailsFrame(QWidget* AOwner = nullptr);

  void SetTenancy(TORUTenancy* ATenancy);  // not owned; fills the frame
  void UpdateFrame();
  void UpdateObject();
  bool SellUnitEarly() const;

  std::function<void()> OnDetailsChanged;

  QCheckBox* cbSellUnitEarly;
  QGroupBox* gbUnitSaleDetails;
  TORUrzEdit* edSaleDate;
  TORUrzEdit* edSalePrice;
  TORUrzEdit* edSaleCosts;
  QComboBox* cmbRepayLoan;

 private:
  void SellEarlyClicked();
  void FillLoans();

  TORUTenancy* FTenancy = nullptr;
  bool FtfUpdatingLoansList = false;
};
