#pragma once
// TCostPaymentsListFrame: the payments of a cost in the hold period, as a
// list (date, amount, unit) beside the cost frames.

#include <QFrame>

class QLabel;
class QTableWidget;
class TORUAdvancedCost;
class TORUExplicitPaymentDates;

class TCostPaymentsListFrame : public QFrame {
  Q_OBJECT
 public:
  // A per-unit cost followed by this many units or more is not listed.
  static constexpr int kTooManyUnits = 50;
  explicit TCostPaymentsListFrame(QWidget* AOwner = nullptr);

  void SetCost(TORUAdvancedCost* ACost) { FCost = ACost; }  // not owned
  void ShowListOfPayments();
  void ShowListOfPayments(const TORUExplicitPaymentDates& iORUExpPayDates);

  QTableWidget* sgCost;
  QLabel* lbNoCostListInfo;

 private:
  TORUAdvancedCost* FCost = nullptr;
};
