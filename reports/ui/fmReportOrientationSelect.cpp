/*
 * Asks whether a report is to be printed in portrait or landscape, and answers true for landscape.
 */
#include "reports/ui/fmReportOrientationSelect.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

TSelectReportOrientation::TSelectReportOrientation(QWidget* AParent) : QDialog(AParent) {
  setWindowTitle(QStringLiteral("Report Orientation"));
  resize(303, 128);
  auto* group = new QGroupBox(QStringLiteral("Page layout for report"), this);
  rbPortrait = new QRadioButton(QStringLiteral("Portrait"), group);
  rbLandscape = new QRadioButton(QStringLiteral("Landscape"), group);
  // The buttons share a parent, which makes them exclude each other, so one is always chosen and
  // an untouched window answers portrait.
  rbPortrait->setChecked(true);
  auto* groupLayout = new QVBoxLayout(group);
  groupLayout->addWidget(rbPortrait);
  groupLayout->addWidget(rbLandscape);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(group);
  layout->addWidget(buttons);
}

bool TSelectReportOrientation::GetReportOrientation() {
  TSelectReportOrientation dialog;
  // The result of exec is not looked at: closing the window with Escape answers with whichever
  // button is marked, just as OK does.
  dialog.exec();
  return dialog.rbLandscape->isChecked();
}
