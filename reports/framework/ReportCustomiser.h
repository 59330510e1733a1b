#pragma once
// The user's column choice for one tabular report: which columns show, their
// titles, number and date formats, alignment and order. The choice is kept
// as a client dataset packet in the settings folder, one file per report.
// TReportCustomiser applies it to a table producer before the report is
// drawn; the editor window (reports/ui) edits it through the same object.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/dataset/ClientDataSet.h"
#include "reports/framework/TableProducer.h"

class TReportCustomiser {
 public:
  // Prepares for a report: keeps the table's columns and formats for
  // "Restore Defaults", loads the report's file (defaults when there is
  // none, or when it cannot be read: then the user is told) and applies
  // the preferences to the table. The table must outlive this object.
  TReportCustomiser(const std::string& AReportName, TDataSetTableProducer& ATable);
  ~TReportCustomiser();
  TReportCustomiser(const TReportCustomiser&) = delete;
  TReportCustomiser& operator=(const TReportCustomiser&) = delete;

  // The table producer leaves with the user's columns applied.
  static void CustomiseColumns(const std::string& ReportName, TDataSetTableProducer& ATable);
  // Opens the column editor through the installed editor (none: nothing happens).
  static void ShowColumnsEditor(const std::string& ReportName, TDataSetTableProducer& ATable);
  using TColumnsEditor = std::function<void(const std::string& ReportName, TDataSetTableProducer& ATable)>;
  static TColumnsEditor SetColumnsEditor(TColumnsEditor AEditor);  // answers the previous one
  // Deletes every report preference file of the settings folder.
  static void DeleteAllSettingsFiles();
  // Settings folder + "Report_Prefs_" + the report name without a leading
  // "ReportPrefs_" + ".oruxml".
  static std::string PreferenceFileName(const std::string& AReportName);

  const std::string& ReportName() const { return fReportName; }
  std::string Caption() const { return "Customise Report: " + fReportName; }
  // The preference rows: FieldName, Caption, Include, Format, Index,
  // Alignment, Spare1, Spare2, Spare3.
  TClientDataSet& Preferences() { return fPrefs; }

  void ApplyPreferences();
  void SavePreferences();  // posts a pending edit, then writes the file
  void RestoreDefaults();  // the table's first columns and formats, default rows; nothing saved

 private:
  void BuildDefaultPreferences();
  void LoadPreferences();
  void CreatePreferenceFields();

  std::string fReportName;
  TDataSetTableProducer& fTable;
  std::vector<TTableColumn> fOriginalColumns;
  std::vector<std::pair<std::string, std::string>> fOriginalFormats;  // field, display format
  TClientDataSet fPrefs;
};
