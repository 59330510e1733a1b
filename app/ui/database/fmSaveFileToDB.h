#pragma once
// TSaveFileToDBForm: "Save Valuation to Database". Asks the file name,
// reference, notes, report group, analysis groups and tags of a save; on
// OK the groups and tags go back into the estate.

#include <QDialog>
#include <string>

#include "data/database/ValuationDetailsForDB.h"

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TORUEstate;
class TdmdKestroDB;

class TSaveFileToDBForm : public QDialog {
  Q_OBJECT
 public:
  explicit TSaveFileToDBForm(QWidget* AParent = nullptr);
  void Initialise(TdmdKestroDB& ADBModule, const std::string& AFileName, TORUEstate* AEstate);
  // The filled details; Proceed false when not confirmed with OK.
  static TValuationDetailsForDB ShowForSaveFile(TdmdKestroDB& ADBModule, const std::string& AFileName,
                                                TORUEstate* AEstate, QWidget* AParent = nullptr);
  TValuationDetailsForDB Details() const;

  QLineEdit* edFileName;
  QLineEdit* edUserRef;
  QPlainTextEdit* mmNotes;
  QComboBox* cbReportGroup;
  QComboBox* cbAnalysisGroup[4];
  QLineEdit* edTags;
  QPushButton* btnOK;
  QPushButton* btnCancel;
};
