/*
 * Extends the advanced cost frame for costs tied to a unit's occupancy. The shared class handles
 * the deferral in months, and the two concrete frames supply the payment interval mapping for
 * their own enumeration.
 */
#pragma once
// The frames of the costs a unit triggers: TVacantUnitCostFrame (while a
// unit is vacant) and TLetUnitCostFrame (while it is let).

#include "app/ui/costs/frAdvancedCostBase.h"

class QCheckBox;
class QSpinBox;

class TUnitCostFrame : public TAdvancedCostFrameBase {
  Q_OBJECT
 public:
  QSpinBox* edDeferred;

 protected:
  // Protected, so only derived frames can be built; each calls UpdateFrame itself once its
  // controls exist.
  TUnitCostFrame(QWidget* AOwner, TORUSaveableObject* iObject, const TTexts& ATexts);
  void FillOwn() override;
  void WriteOwnBeforePaymentType() override;
};

class TVacantUnitCostFrame : public TUnitCostFrame {
  Q_OBJECT
 public:
  TVacantUnitCostFrame(QWidget* AOwner, TORUSaveableObject* iObject);
  QCheckBox* cbFirstVoidOnly;

 protected:
  // AmountTypeIndex and AmountTypeAt must stay inverses of each other for the three amount rows.
  int AmountTypeIndex(TCostFormulaType AType) const override;
  TCostFormulaType AmountTypeAt(int AIndex) const override;
  int WhenPaidIndex() const override;
  void WriteWhenPaid(int AIndex) override;
  bool CustomIntervalChosen() const override;
  void FillOwn() override;
  void WriteOwnBeforePaymentType() override;
};

class TLetUnitCostFrame : public TUnitCostFrame {
  Q_OBJECT
 public:
  TLetUnitCostFrame(QWidget* AOwner, TORUSaveableObject* iObject);

 protected:
  int WhenPaidIndex() const override;
  void WriteWhenPaid(int AIndex) override;
  bool CustomIntervalChosen() const override;
};
