#pragma once
// TDBConnectionForm: edits a data-link file, the back end and the
// connection string of a valuation database. OK writes the file (readable
// by its owner only); Cancel leaves it as it was.

#include <QDialog>
#include <string>

class QComboBox;
class QLineEdit;

class TDBConnectionForm : public QDialog {
  Q_OBJECT
 public:
  explicit TDBConnectionForm(const std::string& ALinkFile, QWidget* AParent = nullptr);
  // Shows the dialog modally over the file; true when it was written.
  static bool EditLinkFile(const std::string& ALinkFile, QWidget* AParent = nullptr);

  QComboBox* cbBackend;
  QLineEdit* edConnectionString;

 protected:
  void done(int AResult) override;

 private:
  std::string FLinkFile;
};
