#pragma once
// TSelectReportOrientation: asks whether a PDF report is laid out portrait
// or landscape.

#include <QDialog>

class QRadioButton;

class TSelectReportOrientation : public QDialog {
  Q_OBJECT
 public:
  explicit TSelectReportOrientation(QWidget* AParent = nullptr);
  // Shows the dialog modally; true when "Landscape" is chosen.
  static bool GetReportOrientation();

  QRadioButton* rbPortrait;
  QRadioButton* rbLandscape;
};
