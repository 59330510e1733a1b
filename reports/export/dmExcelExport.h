#pragma once
// TExcelExportDM: the Excel template reports. It keeps one template per
// valuation method (paths in the "ExcelTemplates" section of the program INI
// file), writes the built-in template wherever a file is missing, fills the
// report datasets from a scenario and fills a template from them
// ("##dataset##field" markers, "__dataset__" row blocks).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/tree/ORUValuationsLib.h"
#include "platform/dataset/ClientDataSet.h"

class TORUEstate;
class TORUScenario;

class TExcelExportDM {
 public:
  TExcelExportDM();   // reads the paths, writes missing templates
  ~TExcelExportDM();  // writes the paths back
  TExcelExportDM(const TExcelExportDM&) = delete;
  TExcelExportDM& operator=(const TExcelExportDM&) = delete;

  std::string TradTemplatePath, DCFTemplatePath, IRRTemplatePath;

  // The template of the scenario's valuation type into the temp folder's
  // "ExcelExport.xlsx", opened afterwards. Answers the file written.
  static std::string ExportReports(TORUScenario& AScenario);
  // With no template the select-template question asks for one; none
  // chosen: nothing is written (""). No output path: the temp folder's
  // "KestroExcelExport.xlsx".
  static std::string ExportToSpecifiedTemplateAndPath(TORUScenario& AScenario,
                                                      const std::string& ATemplatePath,
                                                      const std::string& OutputPath, bool ShowInExcel);
  // The template of the scenario's valuation type.
  static std::string TemplatePathFor(TORUScenario& AScenario);
  static void ExportDataSetsForReports(TORUScenario& AScenario);
  static void ExportFieldListToExcel();

  void FillDataSets(TORUScenario& AScenario);
  void LoadDataSetsFromFile();
  void ResetTemplates();
  void BuildFieldList();
  // Fills ATemplate into AOutput from the datasets.
  void RunTemplate(const std::string& ATemplate, const std::string& AOutput);
  // The report dataset of a name (cdValuationSettings...), null when none.
  TClientDataSet* DataSetByName(const std::string& AName);
  const std::vector<std::pair<std::string, TClientDataSet*>>& DataSets() const { return fDataSets; }
  TClientDataSet cdFieldList;

  // Asks for a template file ("" cancelled); the program installs the dialog.
  using TSelectTemplate = std::function<std::string()>;
  static TSelectTemplate SetSelectTemplate(TSelectTemplate AHook);

  // Writes the built-in template of a method to AFileName, the columns
  // captioned as the reports caption them.
  void WriteBuiltInTemplate(TValType AType, const std::string& AFileName);

 private:
  void CreateMissingTemplates();
  void FillRunningYield(TORUEstate& AnEstate);
  void ReadPaths();
  TClientDataSet cdHeadLease, cdValuationAnalysisDCF, cdAnalysisExitDCF, cdValuationAnalysisTraditional,
      cdRunningYield, cdTenancySchedule, cdValuationSettings, cdCashflow, cdValuationSummary;
  std::vector<std::pair<std::string, TClientDataSet*>> fDataSets;  // in component order
};
