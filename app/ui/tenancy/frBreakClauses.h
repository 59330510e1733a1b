#pragma once
// TBreakClauseFrame: up to five break clauses of a tenancy with their party,
// incentive and penalty, one of them active for valuation (the pop-up of the
// break-clause edit).

#include <QFrame>
#include <array>

class QLineEdit;
class QPushButton;
class QRadioButton;
class TORUTenancy;
class TORUrzEdit;

class TBreakClauseFrame : public QFrame {
  Q_OBJECT
 public:
  static constexpr int kRows = 5;
  explicit TBreakClauseFrame(QWidget* AOwner = nullptr);

  void SetTenancy(TORUTenancy* ATenancy);  // not owned; clears and fills the rows
  void ClearRows();
  // Checks the table and writes it into the break-clause list; false (after
  // the message) when the active row has no date.
  bool Apply();

  std::array<TORUrzEdit*, kRows> edBreakClause{};
  std::array<QRadioButton*, kRows> rbLandlord{}, rbTenant{}, rbEither{}, rbActive{};
  std::array<QLineEdit*, kRows> edIncentive{}, edPenalty{};
  QPushButton* btnClearAll;
  QPushButton* btnOK;

 signals:
  void OkClicked();

 private:
  void HighlightActiveRow();
  void DateExit(int ARow);

  TORUTenancy* FTenancy = nullptr;
};
