/*
 * Asks which optional parts of an import to take: the constructor builds a list of checked rows,
 * and GetFilter runs the dialog and has Choice turn the check marks into a set.
 */
#include "data/ui/fmTolvarImportFilter.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The values are row numbers in clbFilter, so their order must match the captions added in the
// constructor.
enum TRow { rowTenancies, rowValuation, rowCosts };

}  // namespace

TTolvarFilterForm::TTolvarFilterForm(QWidget* AParent) : QDialog(AParent) {
  setWindowTitle("TVX Import Filter");
  auto* layout = new QVBoxLayout(this);
  auto* notice = new QLabel(
      "Due to differences in the software design, there are some TVX file elements which we either cannot "
      "import, or cannot guarantee to import with 100% accuracy.\n\nIn particular, if you choose to import "
      "Costs and Revenue Adjustments you must accept that you will then need to check the original data "
      "before proceeding with your valuation.",
      this);
  notice->setWordWrap(true);
  layout->addWidget(notice);
  layout->addWidget(new QLabel("Please select which parts of the TVX file you would like to import", this));

  clbFilter = new QListWidget(this);
  for (const char* caption :
       {"Tenancy and Unit Data (Required)", "Valuation Groups and Yields", "Costs and Revenue Adjustments"}) {
    auto* item = new QListWidgetItem(caption, clbFilter);
    item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    item->setCheckState(Qt::Checked);
  }
  // Without ItemIsEnabled the user cannot clear the mark; Choice does not read this row.
  clbFilter->item(rowTenancies)->setFlags(Qt::ItemIsUserCheckable);  // checked and disabled
  layout->addWidget(clbFilter);

  auto* buttons = new QDialogButtonBox(this);
  btnOK = buttons->addButton(QDialogButtonBox::Ok);
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  layout->addWidget(buttons);
  resize(460, 320);
}

TTolvarFilter TTolvarFilterForm::Choice() const {
  TTolvarFilter filter;
  if (clbFilter->item(rowValuation)->checkState() == Qt::Checked) filter.Include(tvxValuation);
  if (clbFilter->item(rowCosts)->checkState() == Qt::Checked) filter.Include(tvxCosts);
  return filter;
}

bool TTolvarFilterForm::GetFilter(TTolvarFilter& AFilter) {
  TTolvarFilterForm form;
  const bool ok = form.exec() == QDialog::Accepted;
  // The caller's filter is overwritten even on cancel. OK with both optional rows cleared also
  // gives an empty set, so only the return value tells the two cases apart.
  AFilter = ok ? form.Choice() : TTolvarFilter();
  return ok;
}
