#pragma once
// TFromDateCostFrame: a cost or revenue adjustment that starts on a date and
// is paid at a fixed interval until it stops.

#include "app/ui/costs/frAdvancedCostBase.h"

class QCheckBox;
class QComboBox;

class TFromDateCostFrame : public TAdvancedCostFrameBase {
  Q_OBJECT
 public:
  TFromDateCostFrame(QWidget* AOwner, TORUSaveableObject* iObject);

  TORUrzEdit* edFirstPayment;
  QComboBox* cmbPaymentsEnd;
  TORUrzEdit* edCostEnd;
  QCheckBox* cbApplyToEveryUnit;

 protected:
  int WhenPaidIndex() const override;
  void WriteWhenPaid(int AIndex) override;
  bool CustomIntervalChosen() const override;
  void FillOwn() override;
  void WriteOwnBeforePaymentType() override;
  void WriteOwnAfterInterval() override;

 private:
  void ShowEnd();
};
