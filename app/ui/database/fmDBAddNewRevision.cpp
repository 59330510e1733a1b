/*
 * Edits a revision record that belongs to the caller, in a modal dialog. The constructor copies
 * the record into the fields, and done copies the editable ones back on acceptance, so the record
 * changes only on OK. ShowAddRevisionForm runs both in one call; storing the revision is left to
 * whoever called it.
 */
#include "app/ui/database/fmDBAddNewRevision.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "common/ui/ORUQtText.h"
#include "platform/SysUtils.h"

// The revision is held by reference, not copied, so it must outlive the dialog.
TAddNewDBRevisionForm::TAddNewDBRevisionForm(TDBRevision& ARevision, const std::string& AValuationName,
                                             QWidget* AParent)
    : QDialog(AParent), FRevision(ARevision) {
  setWindowTitle("Add new revision");
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  edRevisionName = new QLineEdit(ToQ(ARevision.RevisionName));
  edRevisionDate = new QLineEdit(ToQ(DateTimeToStr(ARevision.RevisionDate)));
  edRevisionDate->setReadOnly(true);
  edAddedBy = new QLineEdit(ToQ(ARevision.AddedBy));
  cbStatus = new QComboBox;
  for (const char* s : kRevisionStatuses) cbStatus->addItem(s);
  // The list is not editable, so a status that is not among kRevisionStatuses leaves the first
  // entry selected.
  cbStatus->setCurrentText(ToQ(ARevision.Status));
  mmNotes = new QPlainTextEdit(ToQ(ARevision.Notes));
  edYourRef = new QLineEdit(ToQ(ARevision.YourRef));
  edValuation = new QLineEdit(ToQ(AValuationName));
  edValuation->setReadOnly(true);
  cbCurrentVersion = new QCheckBox("Use this version for portfolio reporting");
  cbCurrentVersion->setChecked(ARevision.IsCurrentVersion);
  form->addRow("Revision Name", edRevisionName);
  form->addRow("Revision Date and Time", edRevisionDate);
  form->addRow("Added By", edAddedBy);
  form->addRow("Status", cbStatus);
  form->addRow("Notes", mmNotes);
  form->addRow("Your Reference", edYourRef);
  form->addRow("Being added to valuation", edValuation);
  form->addRow("", cbCurrentVersion);
  layout->addLayout(form);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// QDialog's accept and reject both end here, which makes this the one place that decides whether
// the record is written.
void TAddNewDBRevisionForm::done(int AResult) {
  if (AResult == QDialog::Accepted) {
    // The date and the valuation name are read-only in the dialog, so they are not copied back.
    FRevision.RevisionName = ToStd(edRevisionName->text());
    FRevision.AddedBy = ToStd(edAddedBy->text());
    FRevision.Status = ToStd(cbStatus->currentText());
    FRevision.Notes = ToStd(mmNotes->toPlainText());
    FRevision.YourRef = ToStd(edYourRef->text());
    FRevision.IsCurrentVersion = cbCurrentVersion->isChecked();
  }
  // Called after the copy, because it closes the dialog and sets the result that exec returns.
  QDialog::done(AResult);
}

bool TAddNewDBRevisionForm::ShowAddRevisionForm(TDBRevision& ARevision, const std::string& AValuationName,
                                                QWidget* AParent) {
  TAddNewDBRevisionForm form(ARevision, AValuationName, AParent);
  return form.exec() == QDialog::Accepted;
}
