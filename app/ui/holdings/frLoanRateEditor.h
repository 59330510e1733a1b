#pragma once
// TLoanRateEditorFrame: the drop-down of the loan's interest-rate box: the
// initial rate and the dated rate changes, sorted by date, in percent.

#include <QFrame>
#include <memory>

class QLineEdit;
class QPushButton;
class QTableView;
class TClientDataSet;
class TDataSetItemModel;
class TORULoan;
class TORUdit;

class TLoanRateEditorFrame : public QFrame {
  Q_OBJECT
 public:
  explicit TLoanRateEditorFrame(QWidget* AOwner = nullptr);
  ~TLoanRateEditorFrame() override;

  // Shows the loan's initial rate and its dated rates.
  void SetLoan(TORULoan* Value);
  TORULoan* Loan() const { return FLoan; }
  // The box that mirrors the initial rate while it is typed.
  void SetEditControl(QLineEdit* AControl) { fEditControl = AControl; }
  // Writes the initial rate and the dated rates (dataset order) into the loan.
  void WriteToLoan();
  void AddRow();
  void DeleteRow();

  TClientDataSet& cdLoan() { return *FLoanRates; }
  TORUdit* edInitialRate = nullptr;
  QTableView* grdRates = nullptr;
  QPushButton* btnOK = nullptr;

 private:
  TORULoan* FLoan = nullptr;          // not owned
  QLineEdit* fEditControl = nullptr;  // not owned
  std::unique_ptr<TClientDataSet> FLoanRates;
  TDataSetItemModel* FModel = nullptr;
};
