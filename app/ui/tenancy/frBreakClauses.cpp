/*
 * Lays out a fixed grid of break-clause rows and carries it to and from the tenancy's break-clause
 * list. SetTenancy blanks the grid and copies the clauses in. Edits then stay in the widgets until
 * OK runs Apply, which empties the list and rebuilds it from the dated rows. Exclusive button
 * groups hold the party of a row and the active row, and HighlightActiveRow colours the table from
 * the latter.
 */
#include "app/ui/tenancy/frBreakClauses.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <cmath>

#include "app/ui/controls/FrameText.h"
#include "app/ui/tenancy/LeaseDates.h"
#include "common/ui/ORUQtText.h"
#include "common/ui/TORUrzEdit.h"
#include "model/events/ORUEvent.h"
#include "model/events/ORUEventList.h"
#include "model/holdings/ORUTenancy.h"
#include "platform/UserInteraction.h"

TBreakClauseFrame::TBreakClauseFrame(QWidget* AOwner) : QFrame(AOwner) {
  setObjectName("BreakClauseFrame");
  auto* grid = new QGridLayout(this);
  auto* header = new QLabel(
      "Enter the details of the break clauses below. Only one can be active for valuation purposes.\n"
      "Incentives and penalties may be formulas (10% of rent is 0.1 * R).",
      this);
  grid->addWidget(header, 0, 0, 1, 8);
  const QStringList captions{"Date", "Landlord", "Tenant", "Either", "Active", "Incentive", "Penalty"};
  for (int c = 0; c < captions.size(); ++c) grid->addWidget(new QLabel(captions[c], this), 1, c + 1);
  auto* activeGroup = new QButtonGroup(this);
  for (int i = 0; i < kRows; ++i) {
    const int row = i + 2;
    auto* label = new QLabel(QString("Break Clause %1").arg(i + 1), this);
    grid->addWidget(label, row, 0);
    edBreakClause[i] = MakeEdit(this, dtDateFull);
    edBreakClause[i]->SetBlankIfZero(true);
    // Lets the edit take a text of years after the lease start in place of a date; DateExit turns
    // it into the date once editing finishes.
    edBreakClause[i]->SetAlsoAccepts(IsYearsAfterLeaseStartText);
    grid->addWidget(edBreakClause[i], row, 1);
    // Each row needs its own group: radio buttons with the same parent exclude one another by
    // default, so without it choosing a party in one row would clear the others.
    auto* party = new QButtonGroup(this);
    rbLandlord[i] = new QRadioButton("&Landlord", this);
    rbTenant[i] = new QRadioButton("&Tenant", this);
    rbEither[i] = new QRadioButton("&Either", this);
    for (QRadioButton* rb : {rbLandlord[i], rbTenant[i], rbEither[i]}) party->addButton(rb);
    grid->addWidget(rbLandlord[i], row, 2);
    grid->addWidget(rbTenant[i], row, 3);
    grid->addWidget(rbEither[i], row, 4);
    rbActive[i] = new QRadioButton("Active", this);
    activeGroup->addButton(rbActive[i]);
    grid->addWidget(rbActive[i], row, 5);
    edIncentive[i] = new QLineEdit(this);
    edPenalty[i] = new QLineEdit(this);
    grid->addWidget(edIncentive[i], row, 6);
    grid->addWidget(edPenalty[i], row, 7);
    // HighlightActiveRow finds the widgets of a row by this property, counted from 1. The header
    // and captions have none and keep their colour.
    for (QWidget* w : std::initializer_list<QWidget*>{label, edBreakClause[i], rbLandlord[i], rbTenant[i],
                                                      rbEither[i], rbActive[i], edIncentive[i], edPenalty[i]})
      w->setProperty("Row", i + 1);
    connect(edBreakClause[i], &QLineEdit::editingFinished, this, [this, i] { DateExit(i); });
    // The clicked signal comes from the user only, not from setChecked, so ClearRows and
    // SetTenancy call HighlightActiveRow themselves.
    connect(rbActive[i], &QRadioButton::clicked, this, &TBreakClauseFrame::HighlightActiveRow);
  }
  btnClearAll = new QPushButton("Clear All", this);
  btnOK = new QPushButton("OK", this);
  grid->addWidget(btnClearAll, kRows + 2, 6);
  grid->addWidget(btnOK, kRows + 2, 7);
  connect(btnClearAll, &QPushButton::clicked, this, &TBreakClauseFrame::ClearRows);
  connect(btnOK, &QPushButton::released, this, [this] {
    if (Apply()) emit OkClicked();
  });
  ClearRows();
}

void TBreakClauseFrame::ClearRows() {
  for (int i = 0; i < kRows; ++i) {
    edBreakClause[i]->clear();
    rbEither[i]->setChecked(true);
    edIncentive[i]->clear();
    edPenalty[i]->clear();
  }
  rbActive[0]->setChecked(true);
  HighlightActiveRow();
}

void TBreakClauseFrame::SetTenancy(TORUTenancy* ATenancy) {
  FTenancy = ATenancy;
  // Cleared before the null test, so that no tenancy, or one with fewer clauses than rows, leaves
  // no text of the previous one behind.
  ClearRows();
  if (!FTenancy) return;
  TORUBreakClauseList* list = FTenancy->EventList()->BreakClauseList();
  int i = 0;
  for (TORUEvent* e = list ? list->GetFirstEvent() : nullptr; e && i < kRows; e = e->NextEvent(), ++i) {
    auto* clause = dynamic_cast<TORUBreakClauseEvent*>(e);
    if (!clause) continue;
    edBreakClause[i]->setText(DateText(clause->EventDate()));
    if (clause->SelectedBreakClause) rbActive[i]->setChecked(true);
    (clause->BreakClauseType == bctLandlord ? rbLandlord[i]
     : clause->BreakClauseType == bctTenant ? rbTenant[i]
                                            : rbEither[i])
        ->setChecked(true);
    edIncentive[i]->setText(ToQ(clause->IncentiveToStay));
    edPenalty[i]->setText(ToQ(clause->PenaltyOnBreaking));
  }
  HighlightActiveRow();
}

void TBreakClauseFrame::DateExit(int ARow) {
  TORUrzEdit* edit = edBreakClause[ARow];
  // Zero means the text is not of the years form, and it then stays as typed. FormatData runs in
  // both cases.
  const TDateTime years = YearsAfterLeaseStart(edit->text(), FTenancy);
  if (years != 0) edit->setText(DateText(years));
  edit->FormatData();
}

void TBreakClauseFrame::HighlightActiveRow() {
  // Counted from 1 like the Row property: a checked button at index 3 gives 4. The first row is
  // the fallback and needs no test.
  int active = 1;
  for (int i = 1; i < kRows; ++i)
    if (rbActive[i]->isChecked()) active = i + 1;
  for (QWidget* w : findChildren<QWidget*>()) {
    if (!w->property("Row").isValid()) continue;
    QPalette p = w->palette();
    // Other rows take the frame's own text colour, which also resets the row that was active
    // before.
    const QColor colour =
        w->property("Row").toInt() == active ? QColor(Qt::blue) : palette().color(QPalette::WindowText);
    p.setColor(QPalette::WindowText, colour);
    p.setColor(QPalette::Text, colour);
    p.setColor(QPalette::ButtonText, colour);
    w->setPalette(p);
  }
}

bool TBreakClauseFrame::Apply() {
  // The last row is the fallback, so the loop tests only the rows before it.
  int active = kRows - 1;
  for (int i = 0; i < kRows - 1; ++i)
    if (rbActive[i]->isChecked()) {
      active = i;
      break;
    }
  // The active row needs a date only when the first row has one. A wholly blank table therefore
  // passes and leaves the list empty.
  if (!edBreakClause[0]->text().trimmed().isEmpty() && edBreakClause[active]->text().trimmed().isEmpty()) {
    UserInteraction().MessageDlg("Selected Break Clause must have a Date", TMsgDlgType::mtError, mbOKOnly);
    return false;
  }
  if (!FTenancy) return true;
  TORUBreakClauseList* list = FTenancy->EventList()->BreakClauseList();
  if (!list) return true;
  // Comes after the check, so a refused table leaves the existing clauses untouched.
  list->ClearAllEvents();
  for (int i = 0; i < kRows; ++i) {
    // A blank date reads as 0 and its row is skipped, whatever its party or formulas say. Trunc
    // below drops any time of day.
    const TDateTime date = EditDate(*edBreakClause[i], 0);
    if (date <= 0) continue;
    TORUBreakClauseEvent* clause = FTenancy->EventList()->AddNewBreakClause(std::trunc(date), false);
    clause->SelectedBreakClause = rbActive[i]->isChecked();
    clause->BreakClauseType = rbLandlord[i]->isChecked() ? bctLandlord
                              : rbTenant[i]->isChecked() ? bctTenant
                                                         : bctEither;
    clause->IncentiveToStay = ToStd(edIncentive[i]->text());
    clause->PenaltyOnBreaking = ToStd(edPenalty[i]->text());
  }
  return true;
}
