#pragma once
// TOtherTenancyEventsFrame: a tenancy's payment terms, references and use,
// its selected break clause (the other break clauses in a pop-up) and up to
// eight fixed uplifts.

#include <QFrame>
#include <array>
#include <functional>

class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TBreakClauseFrame;
class TORUFixedUpliftEvent;
class TORUTenancy;
class TORUcxPopUpEdit;
class TORUrzEdit;

class TOtherTenancyEventsFrame : public QFrame {
  Q_OBJECT
 public:
  static constexpr int kUplifts = 8;
  explicit TOtherTenancyEventsFrame(QWidget* AOwner = nullptr);

  // Prepares the tenancy for valuation and shows it (not owned).
  void SetTenancy(TORUTenancy* ATenancy);
  void UpdateObject();
  int NumberOfBreakClauses() const;
  int NumberOfFixedUplifts() const;

  std::function<void()> OnDetailsChanged;

  QRadioButton* rbInAdvance;
  QRadioButton* rbInArrears;
  QComboBox* cmbPayType;
  QComboBox* cmbActivityCode;
  QLineEdit* edUnitRef;
  QLineEdit* edTenantRef;
  QLineEdit* edUse;
  TORUcxPopUpEdit* edBreakClausesPopUp;
  QRadioButton* rbBreakClause1Landlord;
  QRadioButton* rbBreakClause1Tenant;
  QRadioButton* rbBreakClause1Either;
  std::array<TORUrzEdit*, kUplifts> edFixedUpliftDate{};
  std::array<TORUrzEdit*, kUplifts> edFixedUpliftAmount{};
  QPushButton* btnClearAll;
  TBreakClauseFrame* BreakClauseFrame() const { return FBreakClauseFrame; }

 private:
  void ShowSelectedBreakClause();
  void BreakClauseExit();
  void UpliftExit(TORUrzEdit* AEdit);
  void DetailsChanged();

  TORUTenancy* FTenancy = nullptr;
  std::array<TORUFixedUpliftEvent*, kUplifts> FFixedUplift{};  // valid until the next SetTenancy
  TBreakClauseFrame* FBreakClauseFrame;
  bool FDontUpdateBC = false;
  bool FSelectedBCDateChanged = false;
  bool FFilling = false;
};
