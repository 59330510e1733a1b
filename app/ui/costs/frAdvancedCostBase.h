#pragma once
// TAdvancedCostFrameBase: what the three cost frames share: the amount (a
// fixed amount, a percentage of the rent or ERV, or a formula), the payment
// interval, revenue or capital treatment, receipt and annual flags, notes,
// the payments list and the change of kind. Each frame supplies its texts,
// its list mappings and the fields of its own kind.

#include <QStringList>
#include <vector>

#include "app/ui/ORUBaseFrame.h"
#include "model/costs/ORUAdvancedCost.h"
#include "model/tree/ORUNotify.h"

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class QTabWidget;
class QToolButton;
class TCostFormulaExamplesFrame;
class TCostPaymentsListFrame;
class TORUcxPopUpEdit;
class TORUrzEdit;

class TAdvancedCostFrameBase : public TBaseFrame {
  Q_OBJECT
 public:
  struct TTexts {
    const char* Title;
    const char* Subtitle;
    const char* DefaultDescription;
    QStringList AmountTypes;
    QStringList WhenPaid;
    // The kinds "Change Type" offers: caption and kind.
    std::vector<std::pair<const char*, TORUAdvCostType>> ChangeTo;
  };

  TAdvancedCostFrameBase(QWidget* AOwner, TORUSaveableObject* iObject, const TTexts& ATexts);
  ~TAdvancedCostFrameBase() override;

  TORUSaveableObject* GetDisplayObject() const override;
  void SetDisplayObject(TORUSaveableObject* Value) override;
  void UpdateFrame() override;
  void UpdateObject() override;
  TORUAdvancedCost* Cost() const { return FCost; }

  QTabWidget* pcCost;
  QLabel* lbTitle;
  QLabel* lbSubtitle;
  QLineEdit* edCostDescription;
  QComboBox* cmbAmountType;
  TORUrzEdit* edAmountorFormula;
  TORUcxPopUpEdit* edCustomFormula;
  QComboBox* cmbWhenPaid;
  QSpinBox* spCustomInterval;
  QComboBox* cmbCostType;
  TORUrzEdit* edCostRate;
  QCheckBox* cbIncludeInInitYield;
  QCheckBox* cbAnnualised;
  QCheckBox* cbIsReceipt;
  QPlainTextEdit* memNotes;
  QToolButton* mbtnChangeCost;
  TCostPaymentsListFrame* PaymentsFrame() const { return FCostPaymentsFrame; }
  TCostFormulaExamplesFrame* ExamplesFrame() const { return FExamplesFrame; }

 protected:
  bool eventFilter(QObject* AWatched, QEvent* AEvent) override;
  // The amount-type list's item for a formula kind, and back.
  virtual int AmountTypeIndex(TCostFormulaType AType) const { return AType; }
  virtual TCostFormulaType AmountTypeAt(int AIndex) const { return static_cast<TCostFormulaType>(AIndex); }
  // The payment interval as the list's item; true for the custom interval.
  virtual int WhenPaidIndex() const = 0;
  virtual void WriteWhenPaid(int AIndex) = 0;
  virtual bool CustomIntervalChosen() const = 0;
  // The frame's own fields: shown after the shared ones, written between
  // the notes and the payment type (TopWrite) and after the interval (EndWrite).
  virtual void FillOwn() {}
  virtual void WriteOwnBeforePaymentType() {}
  virtual void WriteOwnAfterInterval() {}
  // Extra controls go in these grids.
  QGridLayout* DetailsGrid() const { return FDetails; }
  QGridLayout* AdvancedGrid() const { return FAdvanced; }
  int NextDetailsRow();
  void Commit();
  bool Updating() const { return FDontUpdate; }
  void RefreshInterval();

  TORUAdvancedCost* FCost = nullptr;  // not owned

 private:
  void ShowAmount();
  void WriteAmount();
  void AmountTypeChanged(int AIndex);
  void WhenPaidChanged(int AIndex);
  void ChangeKind(TORUAdvCostType AKind);

  TCostPaymentsListFrame* FCostPaymentsFrame;
  TCostFormulaExamplesFrame* FExamplesFrame;
  QGridLayout* FDetails;
  QGridLayout* FAdvanced;
  int FDetailsRows = 0;
  bool FDontUpdate = false;
  std::vector<TORUSubscription> FTickets;
};
