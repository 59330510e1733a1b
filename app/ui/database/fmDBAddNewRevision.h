#pragma once
// TAddNewDBRevisionForm: "Add new revision", the details of a revision
// before it is added to a valuation of the revisions store.

#include <QDialog>
#include <string>

#include "data/database/dmDBLink.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;

class TAddNewDBRevisionForm : public QDialog {
  Q_OBJECT
 public:
  TAddNewDBRevisionForm(TDBRevision& ARevision, const std::string& AValuationName,
                        QWidget* AParent = nullptr);
  // Shows the dialog modally over the revision; false when cancelled.
  static bool ShowAddRevisionForm(TDBRevision& ARevision, const std::string& AValuationName,
                                  QWidget* AParent = nullptr);

  QLineEdit* edRevisionName;
  QLineEdit* edRevisionDate;
  QLineEdit* edAddedBy;
  QComboBox* cbStatus;
  QPlainTextEdit* mmNotes;
  QLineEdit* edYourRef;
  QLineEdit* edValuation;
  QCheckBox* cbCurrentVersion;

 protected:
  void done(int AResult) override;

 private:
  TDBRevision& FRevision;
};
