/*
 * Asks for the details stored with a valuation and returns them as one TValuationDetailsForDB.
 * ShowForSaveFile drives the sequence: Initialise fills the lists from the module's data sets and
 * preselects the estate's values, the dialog runs, and Details reads the controls back. The estate
 * is optional; when given, it supplies the defaults and receives the confirmed groups and tags.
 */
#include "app/ui/database/fmSaveFileToDB.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/ui/ORUQtText.h"
#include "data/database/dmKestroDB.h"
#include "model/holdings/ORUEstate.h"

namespace {

// Rebuilds the list with a blank entry first, so that a group can be left empty. A closed data set
// leaves just that blank. The loop moves the data set's own cursor and leaves it at the end.
void FillList(QComboBox* ABox, TClientDataSet& ADataSet, const char* AField) {
  ABox->clear();
  ABox->addItem("");
  if (!ADataSet.Active()) return;
  for (ADataSet.First(); !ADataSet.Eof(); ADataSet.Next())
    ABox->addItem(ToQ(ADataSet.FieldByName(AField).AsString()));
}

// The boxes are editable, so setCurrentText shows the text even when no list entry matches. An
// estate's group that is missing from the data set therefore survives into Details.
void Select(QComboBox* ABox, const std::string& AText) { ABox->setCurrentText(ToQ(AText)); }

}  // namespace

TSaveFileToDBForm::TSaveFileToDBForm(QWidget* AParent) : QDialog(AParent) {
  setWindowTitle("Save Valuation to Database");
  auto* layout = new QVBoxLayout(this);
  auto* heading = new QLabel("Save Valuation to Database");
  heading->setStyleSheet("font-size: 14pt; font-weight: bold;");
  layout->addWidget(heading);
  auto* form = new QFormLayout;
  edFileName = new QLineEdit;
  edUserRef = new QLineEdit;
  mmNotes = new QPlainTextEdit;
  form->addRow("File Name", edFileName);
  form->addRow("User Ref", edUserRef);
  form->addRow("Notes", mmNotes);
  layout->addLayout(form);
  auto* group = new QGroupBox("Valuation Details");
  auto* details = new QFormLayout(group);
  cbReportGroup = new QComboBox;
  cbReportGroup->setEditable(true);
  details->addRow("Report Group", cbReportGroup);
  for (int i = 0; i < 4; ++i) {
    cbAnalysisGroup[i] = new QComboBox;
    cbAnalysisGroup[i]->setEditable(true);
    details->addRow(QString("Analysis Group %1").arg(i + 1), cbAnalysisGroup[i]);
  }
  edTags = new QLineEdit;
  details->addRow("Tags", edTags);
  layout->addWidget(group);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  btnOK = buttons->button(QDialogButtonBox::Ok);
  btnCancel = buttons->button(QDialogButtonBox::Cancel);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void TSaveFileToDBForm::Initialise(TdmdKestroDB& ADBModule, const std::string& AFileName,
                                   TORUEstate* AEstate) {
  ADBModule.PrepareDatabase();
  // Must come before FillList, which reads no names from a closed data set.
  ADBModule.OpenAllDataSets();
  FillList(cbReportGroup, ADBModule.cdReportGroups, "GroupName");
  // The boxes count from 0 and AGroup from 1: box 0 lists AGroup(1), box 3 lists AGroup(4).
  for (int i = 0; i < 4; ++i) FillList(cbAnalysisGroup[i], ADBModule.AGroup(i + 1), "AnalysisCategory");
  edFileName->setText(ToQ(AFileName));
  // Without an estate the boxes stay on their blank entry and the tags stay as they are.
  if (!AEstate) return;
  Select(cbReportGroup, AEstate->ReportGroup);
  const std::string* groups[] = {&AEstate->AnalysisGroup1, &AEstate->AnalysisGroup2, &AEstate->AnalysisGroup3,
                                 &AEstate->AnalysisGroup4};
  for (int i = 0; i < 4; ++i) Select(cbAnalysisGroup[i], *groups[i]);
  edTags->setText(ToQ(AEstate->Tags));
}

// Reads the controls as they stand, without trimming or checking. Proceed is set to true
// unconditionally, so the result counts as a confirmation only when the caller has checked that
// the dialog was accepted.
TValuationDetailsForDB TSaveFileToDBForm::Details() const {
  TValuationDetailsForDB d;
  d.Proceed = true;
  d.FileName = ToStd(edFileName->text());
  d.UserRef = ToStd(edUserRef->text());
  d.UserNotes = ToStd(mmNotes->toPlainText());
  d.ReportGroup = ToStd(cbReportGroup->currentText());
  d.AnalysisGroup1 = ToStd(cbAnalysisGroup[0]->currentText());
  d.AnalysisGroup2 = ToStd(cbAnalysisGroup[1]->currentText());
  d.AnalysisGroup3 = ToStd(cbAnalysisGroup[2]->currentText());
  d.AnalysisGroup4 = ToStd(cbAnalysisGroup[3]->currentText());
  d.Tags = ToStd(edTags->text());
  return d;
}

TValuationDetailsForDB TSaveFileToDBForm::ShowForSaveFile(TdmdKestroDB& ADBModule,
                                                          const std::string& AFileName, TORUEstate* AEstate,
                                                          QWidget* AParent) {
  TSaveFileToDBForm form(AParent);
  form.Initialise(ADBModule, AFileName, AEstate);
  // Returns before the write-back, so a cancelled dialog leaves the estate unchanged.
  if (form.exec() != QDialog::Accepted) return {};
  TValuationDetailsForDB d = form.Details();
  // The file name, user reference and notes have no place in this write-back; they travel in the
  // result alone.
  if (AEstate) {
    AEstate->ReportGroup = d.ReportGroup;
    AEstate->AnalysisGroup1 = d.AnalysisGroup1;
    AEstate->AnalysisGroup2 = d.AnalysisGroup2;
    AEstate->AnalysisGroup3 = d.AnalysisGroup3;
    AEstate->AnalysisGroup4 = d.AnalysisGroup4;
    AEstate->Tags = d.Tags;
  }
  return d;
}
