#pragma once
// The frames of a head lease (a ground rent): TGroundRentFrame, the detail
// frame; TGRFixedUpliftsFrame, up to eight fixed uplifts given as formulas;
// TGroundRentFormulaExamplesFrame, example review formulas to copy.

#include <QFrame>
#include <array>
#include <vector>

#include "app/ui/ORUBaseFrame.h"
#include "model/tree/ORUNotify.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class TEventListFrame;
class TORUEvent;
class TORUGroundRent;
class TORUcxPopUpEdit;
class TORUrzEdit;

class TGRFixedUpliftsFrame : public QFrame {
  Q_OBJECT
 public:
  static constexpr int kRows = 8;
  explicit TGRFixedUpliftsFrame(QWidget* AOwner = nullptr);
  void SetGroundRent(TORUGroundRent* AGroundRent);  // not owned; fills the rows
  void UpdateObject();                              // the rows replace the uplifts they showed
  int NumberOfFixedUplifts() const;

  std::array<TORUrzEdit*, kRows> edDate{};
  std::array<QLineEdit*, kRows> edFormula{};
  QPushButton* btnClearAll;
  QPushButton* btnOK;

 signals:
  void OkClicked();

 private:
  TORUGroundRent* FGroundRent = nullptr;
  std::array<TORUEvent*, kRows> FFixedUplift{};  // valid until the next SetGroundRent
};

class TGroundRentFormulaExamplesFrame : public QFrame {
  Q_OBJECT
 public:
  explicit TGroundRentFormulaExamplesFrame(QWidget* AOwner = nullptr);
  void SetGroundRent(TORUGroundRent* AGroundRent);  // shows its formula
  void SetEditControl(QLineEdit* AEdit) { fEditControl = AEdit; }
  // Stores the example of the row as the review formula.
  void UseExample(int ARow);

  QListWidget* lbAchieve;
  QListWidget* lbEnter;
  QLineEdit* edFormula;
  QPushButton* btnOK;

 signals:
  void OkClicked();

 private:
  TORUGroundRent* fGroundRent = nullptr;
  QLineEdit* fEditControl = nullptr;
};

class TGroundRentFrame : public TBaseFrame {
  Q_OBJECT
 public:
  TGroundRentFrame(QWidget* AOwner, TORUSaveableObject* iObject);
  ~TGroundRentFrame() override;

  TORUSaveableObject* GetDisplayObject() const override;
  void SetDisplayObject(TORUSaveableObject* Value) override;
  void UpdateFrame() override;
  void UpdateObject() override;
  void ValSetsChanged();
  QString UpliftsText() const;

  TORUrzEdit* edLeaseStart;
  TORUrzEdit* edLeaseEnd;
  std::array<QPushButton*, 5> btnLength{};  // 25, 60, 99, 125, 999 years
  TORUcxPopUpEdit* eReviewFormula;
  TORUrzEdit* eFixedAmount;
  TORUrzEdit* eReviewTerm;
  QPushButton* btnResetRR;
  TORUcxPopUpEdit* edNextReview;
  QComboBox* cmbRentPaid;
  QComboBox* edValuationGroup;
  TORUcxPopUpEdit* edFixedUplifts;
  TORUrzEdit* eMinimumGR;
  TORUrzEdit* edCurrentRent;
  QCheckBox* cbCurrentRentTrack;
  QCheckBox* cbDualRates;
  QWidget* pnDualRates;
  TORUrzEdit* edSinkingFund;
  TORUrzEdit* edTaxRate;
  QPlainTextEdit* edNotes;
  QWidget* pnChart;  // the rent chart goes here
  TGRFixedUpliftsFrame* FixedUpliftFrame() const { return FFixedUpliftFrame; }
  TGroundRentFormulaExamplesFrame* FormulaExamples() const { return FGRFormulaExamples; }

 protected:
  bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

 private:
  void LeaveGRControl();
  void TrackingRule();
  void FillValuationGroups();
  void ResetReviews();

  TORUGroundRent* FGroundRent = nullptr;  // not owned
  TEventListFrame* FEventListFrame;
  TGRFixedUpliftsFrame* FFixedUpliftFrame;
  TGroundRentFormulaExamplesFrame* FGRFormulaExamples;
  bool FUpdatingFrame = false;
  std::vector<TORUSubscription> FTickets;
};
