#pragma once
// TValuationBaseFrame: the base of the three valuation pages. It holds the
// object the page values (not owned; emptied before a new file loads), tells
// the panel whether the chosen method needs its rate edits, and shows the
// units a run left out.

#include <QFrame>
#include <functional>

#include "app/ui/valuation/ValuationUi.h"
#include "model/tree/ORUNotify.h"

class TORUCashFlowObject;

class TValuationBaseFrame : public QFrame {
  Q_OBJECT
 public:
  using TDisableControlEvent = std::function<void(bool iDisable)>;

  explicit TValuationBaseFrame(QWidget* AOwner = nullptr, TORUCashFlowObject* iCFObject = nullptr);
  ~TValuationBaseFrame() override;

  TORUCashFlowObject* CurrentCFObject() const { return FCurrentCFObject; }
  virtual void SetCurrentCFObject(TORUCashFlowObject* AValue) { FCurrentCFObject = AValue; }
  virtual void InitialiseFrame() {}
  virtual bool CheckConditionsForValuation() { return true; }
  // One information box listing the units the last run left out; nothing when none.
  void ShowUnitsNotValued();

  TDisableControlEvent OnChangeValuationBasis;

 protected:
  void ChangeValuationBasis(bool iDisable) {
    if (OnChangeValuationBasis) OnChangeValuationBasis(iDisable);
  }

 private:
  TORUCashFlowObject* FCurrentCFObject = nullptr;
  TORUSubscription FNewFile;
};
