#pragma once
// TExcelTemplatesForm: the template manager. One row per valuation method
// (path, "Select...", "Excel..."), and the admin commands: restore the
// built-in templates, open the templates folder, list the fields a
// template may use. The paths chosen are kept whether the window closes
// by OK or Cancel.

#include <memory>

#include <QDialog>

class QLineEdit;
class QPushButton;
class TExcelExportDM;

class TExcelTemplatesForm : public QDialog {
  Q_OBJECT
 public:
  explicit TExcelTemplatesForm(QWidget* AParent = nullptr);
  ~TExcelTemplatesForm() override;

  static void ShowTemplateManager();
  // Installs the select-template question of the template reports.
  static void InstallTemplateDialog();

  TExcelExportDM& ExcelExport() { return *fExcelExport; }
  QLineEdit* edTrad;
  QLineEdit* edIRR;
  QLineEdit* edDCF;
  QPushButton* btnRevert;
  QPushButton* btnOpenFolder;
  QPushButton* btnFieldList;

 private:
  void RevertClick();
  std::unique_ptr<TExcelExportDM> fExcelExport;
};
