#include "app/ui/costs/frCostPaymentsList.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>
#include <exception>

#include "app/ui/controls/FrameText.h"
#include "common/ui/ORUQtText.h"
#include "model/costs/ORUAdvancedCost.h"
#include "model/eval/ORUExplicitPaymentDates.h"
#include "model/holdings/ORUTenancy.h"
#include "platform/SysUtils.h"

TCostPaymentsListFrame::TCostPaymentsListFrame(QWidget* AOwner) : QFrame(AOwner) {
  setObjectName("CostPaymentsListFrame");
  auto* layout = new QVBoxLayout(this);
  sgCost = new QTableWidget(0, 3, this);
  sgCost->setHorizontalHeaderLabels({"Payment", "Amount", "Unit"});
  sgCost->setEditTriggers(QAbstractItemView::NoEditTriggers);
  sgCost->verticalHeader()->hide();
  sgCost->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
  lbNoCostListInfo = new QLabel("There are too many payments to be shown", this);
  lbNoCostListInfo->hide();
  layout->addWidget(sgCost);
  layout->addWidget(lbNoCostListInfo);
}

void TCostPaymentsListFrame::ShowListOfPayments() {
  if (!FCost) return;
  const bool tooMany =
      FCost->GetNumberOfTenanciesThatFollowCost() >= kTooManyUnits && FCost->AppliedPerUnit();
  sgCost->setVisible(!tooMany);
  lbNoCostListInfo->setVisible(tooMany);
  if (tooMany) return;
  FCost->PrepareForValuation();
  ShowListOfPayments(FCost->GetExpPayDatesList());
}

void TCostPaymentsListFrame::ShowListOfPayments(const TORUExplicitPaymentDates& iORUExpPayDates) {
  sgCost->setRowCount(0);
  try {
    const int count = iORUExpPayDates.GetNumberOfPaymentsInHoldPeriod();
    auto* tenancyParent = FCost ? dynamic_cast<TORUTenancy*>(FCost->Parent()) : nullptr;
    for (int i = 0; i < count; ++i) {
      const double cost = FCost ? FCost->GetCostForPaymentIndex(i) : 0;
      sgCost->insertRow(i);
      sgCost->setItem(i, 0,
                      new QTableWidgetItem(ToQ(FormatDateTime("mmm-yy", iORUExpPayDates.GetPayment(i)))));
      auto* amount = new QTableWidgetItem((FCost && FCost->IsReceipt ? "+" : "") + MoneyText(-cost));
      amount->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      sgCost->setItem(i, 1, amount);
      const auto* owner = static_cast<const TORUObject*>(iORUExpPayDates.GetObjectForPayment(i));
      if (tenancyParent) owner = tenancyParent;
      sgCost->setItem(i, 2, new QTableWidgetItem(owner ? ToQ(owner->VeryShortDisplayName()) : QString()));
    }
  } catch (const std::exception&) {
    // the list stops where it is
  }
  sgCost->scrollToTop();
}
