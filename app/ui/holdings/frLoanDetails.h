#pragma once
// TLoanDetailsFrame: the detail frame of a loan beside the tree. It edits the
// loan's lender, amount, dates, repayment pattern, rates, gearing, loan type
// and fees; the interest-rate box drops down the editor of dated rate
// changes (TLoanRateEditorFrame).

#include "app/ui/ORUBaseFrame.h"
#include "model/tree/ORUNotify.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class TLoanRateEditorFrame;
class TORULoan;
class TORUcxPopUpEdit;
class TORUdit;
class TORUrzEdit;

class TLoanDetailsFrame : public TBaseFrame {
  Q_OBJECT
 public:
  explicit TLoanDetailsFrame(QWidget* AOwner = nullptr, TORUSaveableObject* iObject = nullptr);
  ~TLoanDetailsFrame() override;

  TORUSaveableObject* GetDisplayObject() const override;
  void SetDisplayObject(TORUSaveableObject* Value) override;
  void UpdateFrame() override;
  void UpdateObject() override;

  QLabel* lbTitle = nullptr;
  TORUdit* eDesc = nullptr;
  TORUdit* eLender = nullptr;
  TORUdit* edPrincipal = nullptr;
  TORUdit* edLoanRecieved = nullptr;
  TORUdit* dtpFirstPaymentDue = nullptr;
  QComboBox* edPaymentFrequency = nullptr;
  TORUcxPopUpEdit* eInterestRate = nullptr;
  TORUrzEdit* eDiscountRate = nullptr;
  TORUdit* edLoanPercentage = nullptr;
  QCheckBox* cbLockGearing = nullptr;
  QPushButton* btnApplyGearing = nullptr;
  QRadioButton* rbAmortised = nullptr;
  QRadioButton* rbInterestOnly = nullptr;
  TORUrzEdit* edAmortisationExitAmount = nullptr;
  QCheckBox* cbRepayOverHoldPeriod = nullptr;
  QLabel* lbFinalPayment = nullptr;
  TORUdit* dtpFinalPayment = nullptr;
  TORUdit* edArrangementPerc = nullptr;
  TORUdit* edArrangementFixed = nullptr;
  QLabel* lbTotalLoanValue = nullptr;
  QLabel* lbWarning = nullptr;
  QPushButton* btnIRROptimisation = nullptr;
  TLoanRateEditorFrame* LoanRateEditor() const { return FLoanRateEditor; }

 private:
  void Build();
  void Connect();
  void WriteAndRefresh();
  void AmountsExit();
  void ApplyGearing();
  void StyleControls();
  void RefreshWarning();

  TORULoan* FLoan = nullptr;  // not owned
  bool fUpdating = false;
  TLoanRateEditorFrame* FLoanRateEditor = nullptr;  // owned by the pop-up
  TORUSubscription FEstateDetailsChanged;
  TORUSubscription FNewFileLoaded;
};
