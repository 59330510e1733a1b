/*
 * Asks in one modal window how many tenancies, costs and loans to add, then sends one notice for
 * each through the data module. QuickAdd only reads the answers; ShowQuickAdd does the sending, in
 * a fixed order.
 */
#include "app/ui/tenancy/fmQuickAdd.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <cmath>

#include "app/dmKestro.h"
#include "app/ui/controls/FrameText.h"
#include "common/ui/TORUrzEdit.h"

TQuickAddForm::TQuickAddForm(QWidget* AParent) : QDialog(AParent) {
  setObjectName("QuickAddForm");
  setWindowTitle("Quick Add");
  auto* form = new QFormLayout(this);
  edTenancies = MakeEdit(this, dtNumber);
  edCosts = MakeEdit(this, dtNumber);
  edLoans = MakeEdit(this, dtNumber);
  // Starting from zero means that OK on an untouched window adds nothing.
  for (TORUrzEdit* edit : {edTenancies, edCosts, edLoans}) edit->SetValue(0);
  form->addRow("Add tenancies x", edTenancies);
  form->addRow("Add costs x", edCosts);
  form->addRow("Add loans x", edLoans);
  CheckBox1 = new QCheckBox("Leasehold Property", this);
  form->addRow(CheckBox1);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  form->addRow(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

bool TQuickAddForm::QuickAdd(int& Tenancies, int& Costs, int& Loans, int& Leasehold, QWidget* AParent) {
  // The form lives on the stack and is gone on return, so its values are copied out before that.
  TQuickAddForm form(AParent);
  if (form.exec() != QDialog::Accepted) return false;
  // With the default rounding mode 2.5 becomes 2 and 3.5 becomes 4.
  const auto whole = [](const TORUrzEdit* AEdit) { return static_cast<int>(std::nearbyint(AEdit->Value())); };
  Tenancies = whole(form.edTenancies);
  Costs = whole(form.edCosts);
  Loans = whole(form.edLoans);
  Leasehold = form.CheckBox1->isChecked() ? 1 : 0;
  return true;
}

void ShowQuickAdd(QWidget* AParent) {
  int tenancies = 0, costs = 0, loans = 0, leasehold = 0;
  if (!TQuickAddForm::QuickAdd(tenancies, costs, loans, leasehold, AParent)) return;
  TKestroDM* dm = KestroDM();
  if (!dm) return;
  // Each item needs its own notice, as a notice carries no count. A zero or negative number skips
  // its loop.
  for (int i = 0; i < tenancies; ++i) dm->NotifyAddNewTenancy.SendAfterChangeMessage();
  for (int i = 0; i < costs; ++i) dm->NotifyAddNewCostForProperty.SendAfterChangeMessage();
  for (int i = 0; i < loans; ++i) dm->NotifyAddNewLoan.SendAfterChangeMessage();
  // The check box can ask for one head lease at most, so there is no loop.
  if (leasehold == 1) dm->NotifyAddNewHeadLease.SendAfterChangeMessage();
}
