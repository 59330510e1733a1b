#pragma once
// TReportCustomiserForm: the column editor of one report. A grid over the
// report's preference rows (column, caption, include, format, position,
// alignment); OK saves them, Cancel leaves the file, "Restore Defaults"
// rebuilds them from the report's own columns.

#include <memory>
#include <string>

#include <QDialog>

#include "reports/framework/ReportCustomiser.h"

class QPushButton;
class QTableView;
class TDataSetItemModel;

class TReportCustomiserForm : public QDialog {
  Q_OBJECT
 public:
  TReportCustomiserForm(const std::string& AReportName, TDataSetTableProducer& ATable,
                        QWidget* AParent = nullptr);
  ~TReportCustomiserForm() override;

  static void CustomiseColumns(const std::string& ReportName, TDataSetTableProducer& ATable);
  static void ShowColumnsEditor(const std::string& ReportName, TDataSetTableProducer& ATable);
  static void DeleteAllSettingsFiles();
  // Makes the report modules open this editor.
  static void InstallColumnsEditor();

  TReportCustomiser& Customiser() { return *fCustomiser; }
  QTableView* Grid;
  QPushButton* btnOK;
  QPushButton* btnCancel;
  QPushButton* btnRestoreDefaults;

 private:
  void OKClick();
  void RestoreDefaultsClick();
  std::unique_ptr<TReportCustomiser> fCustomiser;
  TDataSetItemModel* fModel;
};
