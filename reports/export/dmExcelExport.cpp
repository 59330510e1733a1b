/*
 * Fills a set of client datasets from a valuation scenario and has TXlsxTemplateFiller merge them
 * into an Excel template. The constructor gives the datasets their fields, reads the template
 * paths from the INI file and then writes a built-in template for each path with no file; the
 * destructor saves the paths. That order matters, because the built-in templates take captions
 * from the dataset fields. The table fDataSets ties names to datasets and serves the markers, the
 * XML dumps and the field list alike. The exporting methods each build a module of their own, so
 * only the INI file, the template files and the selection hook are shared between them.
 */
#include "reports/export/dmExcelExport.h"

#include <xlsxwriter.h>

#include <cctype>
#include <filesystem>

#include "model/holdings/ORUEstate.h"
#include "model/results/ORUCFDataRecord.h"
#include "model/settings/ORUGlobalValuationSettings.h"
#include "model/scenarios/ORUScenario.h"
#include "platform/Exceptions.h"
#include "platform/FigureFormat.h"
#include "platform/IniFile.h"
#include "platform/SysUtils.h"
#include "platform/excel/ORUDataSetToExcel.h"
#include "reports/export/XlsxTemplateFiller.h"
#include "reports/framework/ReportEnvironment.h"
#include "reports/modules/dmrpCashflow.h"
#include "reports/modules/dmrpEvents.h"
#include "reports/modules/dmrpSchedule.h"
#include "reports/modules/dmrpSettings.h"
#include "reports/modules/dmrpValuationAnalysis.h"
#include "reports/modules/dmrpValuationSummary.h"

namespace fs = std::filesystem;

namespace {

// One hook for the whole process. As a local static it is built on first use, so code running
// during static initialisation may call this too. The reference lets SetSelectTemplate replace it
// in place.
TExcelExportDM::TSelectTemplate& SelectTemplate() {
  static TExcelExportDM::TSelectTemplate hook;
  return hook;
}

// Gives ATarget persistent fields like ASource's, so that a copy of the
// source's data packet fills it field for field.
void CopyFieldLayout(const TDataSet& ASource, TDataSet& ATarget) {
  for (int i = 0; i < ASource.FieldCount(); ++i) {
    const TField& from = ASource.Fields()[i];
    TField& to = ATarget.AddField(from.DataType(), from.FieldName(), from.Size(), from.FieldKind());
    to.SetDisplayLabel(from.DisplayLabel());
    to.SetVisible(from.Visible());
    to.SetDisplayFormat(from.DisplayFormat());
    to.SetEditFormat(from.EditFormat());
    to.SetAlignment(from.Alignment());
    to.SetTag(from.Tag());
    // Currency and precision exist only on float fields, so both casts have to succeed; other
    // fields keep just the common properties set above.
    const auto* floatFrom = dynamic_cast<const TFloatField*>(&from);
    if (auto* floatTo = dynamic_cast<TFloatField*>(&to); floatFrom && floatTo) {
      floatTo->SetCurrency(floatFrom->Currency());
      floatTo->SetPrecision(floatFrom->Precision());
    }
  }
}

// The error_code form makes a path that cannot be examined count as absent instead of throwing. A
// directory is not a template either.
bool TemplateFileExists(const std::string& APath) {
  std::error_code ec;
  return !APath.empty() && fs::is_regular_file(APath, ec);
}

// One sheet of a built-in template: a title, the field captions and one
// row of markers, the marker row named after its dataset.
struct TSheetSpec {
  const char* Sheet;
  // Null marks a sheet without markers, which WriteBuiltInTemplate hands to AddCharts.
  const char* DataSet;
  // In column order, or row order on a vertical sheet. AddCharts picks its columns by position, so
  // reordering a charted sheet's fields means changing the numbers there.
  std::vector<const char*> Fields;
  bool Vertical = false;  // one field a row (the summary), no repeated block
};

// The sheets appear in the workbook in the order returned. Sheet names and field positions are
// repeated in AddCharts and have to stay in step with it.
std::vector<TSheetSpec> TemplateSheets(TValType AType) {
  const std::vector<const char*> settingsDCF{
      "UnitName",  "Tenant",      "ValuationGroupName", "DiscountRate", "ExitCapRate",  "Voids",
      "ERVGrowth", "RenewLeases", "NewLeaseLength",     "Indexation",   "ERVPercentage"};
  const std::vector<const char*> schedule{"UnitName",    "Tenant",     "Area",        "LeaseStart",
                                          "LeaseEnd",    "NextReview", "BreakClause", "RentStartDate",
                                          "CurrentRent", "Rentpsf",    "ERVpa",       "ERVpsf"};
  // Charted by position: EventDate in column 0 gives the categories and RunningYield in column 3
  // the values.
  const std::vector<const char*> runningYield{"EventDate", "EventType", "TenancyName", "RunningYield"};
  // Also charted by position: PeriodStartDate is column 0, GrossRent column 1 and NetIncome column
  // 5.
  const std::vector<const char*> cashflow{
      "PeriodStartDate", "GrossRent", "GroundRent", "RevAdjustments", "Costs", "NetIncome",
      "NetPayments",     "NPV",       "ERV",        "Commentary"};
  const std::vector<const char*> analysis{"Unit", "Start", "End", "Rate", "PV", "YP", "Amount", "Total"};
  switch (AType) {
    case vtDCF:
      return {
          {"Valuation Summary",
           "cdValuationSummary",
           {"ValuationName", "ValuationDate", "ValuationMethod", "UnitCount", "TotalContractedRent",
            "TotalERV", "Tenure", "AnalysisOrHoldPeriodInMonths", "TotalPVofCashflow", "ExitValuation",
            "TotalValueWithoutCosts", "PurchaseCosts", "TotalValueWithCosts", "InitialYield",
            "ReversionaryYield", "EquivOrEquatedYield"},
           true},
          {"Valuation Analysis",
           "cdValuationAnalysisDCF",
           {"UnitName", "Tenant", "NPVCashflow", "Residual", "ExitValue", "ExitERV", "ExitRent", "Total"}},
          {"Valuation Settings", "cdValuationSettings", settingsDCF},
          {"Tenancy Schedule", "cdTenancySchedule", schedule},
          {"Running Yield", "cdRunningYield", runningYield},
          {"Property Cashflow", "cdCashflow", cashflow},
          {"Charts", nullptr, {}}};
    // There is no cash flow sheet for this type, which is why AddCharts leaves out the cash flow
    // chart for it.
    case vtTrad:
      return {{"Valuation Summary",
               "cdValuationSummary",
               {"ValuationName", "ValuationDate", "ValuationMethod", "UnitCount", "TotalContractedRent",
                "TotalERV", "Tenure", "TotalValueWithoutCosts", "PurchaseCosts", "TotalValueWithCosts",
                "InitialYield", "ReversionaryYield", "EquivOrEquatedYield"},
               true},
              {"Valuation Analysis", "cdValuationAnalysisTraditional", analysis},
              {"Valuation Settings",
               "cdValuationSettings",
               {"UnitName", "Tenant", "ValuationGroupName", "HardcoreRate", "TopSliceRate", "Indexation",
                "ERVPercentage"}},
              {"Tenancy Schedule", "cdTenancySchedule", schedule},
              {"Running Yield", "cdRunningYield", runningYield},
              {"Charts", nullptr, {}}};
    // Leaves the switch for the return below, which also serves a value outside the three cases,
    // so each path returns a list.
    case vtIRR:
      break;
  }
  return {
      {"Valuation Summary",
       "cdValuationSummary",
       {"ValuationName", "ValuationDate", "ValuationMethod", "UnitCount", "TotalContractedRent", "TotalERV",
        "Tenure", "AnalysisOrHoldPeriodInYears", "IRRPurchasePrice", "IRRInitialYield", "IRRPurchaseEqYield",
        "IRRSalePrice", "IRRSaleExitYield", "IRRSaleEqYield", "IRRValue", "IRRUngearedValue"},
       true},
      {"Exit Valuation", "cdAnalysisExitDCF", analysis},
      {"Valuation Settings", "cdValuationSettings", settingsDCF},
      {"Tenancy Schedule", "cdTenancySchedule", schedule},
      {"Running Yield", "cdRunningYield", runningYield},
      {"Property Cashflow", "cdCashflow", cashflow},
      {"Charts", nullptr, {}}};
}

// The summary sheet's rows: the caption the summary page uses and the
// display pattern of the figure ("" keeps the figure's own), written in
// its Excel form.
struct TSummaryRow {
  const char* Field;
  const char* Caption;
  // Never null: the template writer looks at its first character to tell whether a number format
  // is needed.
  const char* Format;
};

constexpr const char* kMoney = FigureFormat::Money;
constexpr const char* kPercent = FigureFormat::Yield;

// Rows are found by field name, so their order here is free; the sheet's order comes from
// TemplateSheets. A summary field without a row is captioned with its field name and gets no
// number format.
const TSummaryRow kSummaryRows[] = {{"ValuationName", "Valuation Name", ""},
                                    {"ValuationDate", "Valuation Date", ""},
                                    {"ValuationMethod", "Valuation Method", ""},
                                    {"UnitCount", "Number of units", "0"},
                                    {"TotalContractedRent", "Contracted Rent", kMoney},
                                    {"TotalERV", "Estimated Rental Value (ERV)", kMoney},
                                    {"Tenure", "Tenure", ""},
                                    {"AnalysisOrHoldPeriodInMonths", "Analysis Period (months)", "0"},
                                    {"AnalysisOrHoldPeriodInYears", "Hold Period (years)", "0.0#"},
                                    {"TotalPVofCashflow", "Total NPV of Cashflow", kMoney},
                                    {"ExitValuation", "Exit Value", kMoney},
                                    {"TotalValueWithoutCosts", "Total before acquisition costs", kMoney},
                                    {"PurchaseCosts", "Acquisition costs", kPercent},
                                    {"TotalValueWithCosts", "Net Value", kMoney},
                                    {"InitialYield", "Initial Yield", kPercent},
                                    {"ReversionaryYield", "Reversionary Yield", kPercent},
                                    {"EquivOrEquatedYield", "Equivalent Yield", kPercent},
                                    {"IRRPurchasePrice", "Purchase Price", kMoney},
                                    {"IRRInitialYield", "Initial Yield at Purchase", kPercent},
                                    {"IRRPurchaseEqYield", "Equivalent Yield at Purchase", kPercent},
                                    {"IRRSalePrice", "Sale Price", kMoney},
                                    {"IRRSaleExitYield", "Exit Yield at Sale", kPercent},
                                    {"IRRSaleEqYield", "Equivalent Yield at Sale", kPercent},
                                    {"IRRValue", "IRR", kPercent},
                                    {"IRRUngearedValue", "Ungeared IRR", kPercent}};

// The match is case-sensitive. The result points into the static table and so stays valid; null
// means the field has no row.
const TSummaryRow* SummaryRow(const std::string& AField) {
  for (const TSummaryRow& row : kSummaryRows)
    if (AField == row.Field) return &row;
  return nullptr;
}

// A field name as words: "PeriodStartDate" is "Period Start Date",
// "NPVCashflow" "NPV Cashflow".
std::string Words(const std::string& AName) {
  std::string words;
  for (size_t i = 0; i < AName.size(); ++i) {
    // Both tests answer false past the end of the name, so looking one letter ahead is allowed at
    // the last one. The cast is needed because isupper and islower are undefined for negative char
    // values.
    const auto upper = [&AName](size_t j) {
      return j < AName.size() && std::isupper(static_cast<unsigned char>(AName[j]));
    };
    const auto lower = [&AName](size_t j) {
      return j < AName.size() && std::islower(static_cast<unsigned char>(AName[j]));
    };
    // A space goes before a capital that follows a small letter, or that ends a run of capitals
    // and starts a word. In "NPVCashflow" the C follows V and precedes a, so it gets the space,
    // while P and V do not. Testing i first keeps i - 1 from wrapping round at zero.
    if (i > 0 && upper(i) && (lower(i - 1) || (upper(i - 1) && lower(i + 1)))) words += ' ';
    words += AName[i];
  }
  return words;
}

// The quotes are required because sheet names such as "Running Yield" contain a space. An
// apostrophe in a name would have to be doubled, so the names in TemplateSheets must do without.
std::string Quoted(const char* ASheet) { return std::string("'") + ASheet + "'!"; }

// Takes a zero-based row and column, as libxlsxwriter does, and returns Excel's one-based form:
// row 4, column 3 is $D$5. Defined names need the absolute form, since Excel reads a relative one
// from the active cell.
std::string Cell(int ARow, int ACol, bool AAbsolute = true) {
  const std::string col = TORUDataSetToExcel::ColumnLetters(ACol + 1);
  return AAbsolute ? "$" + col + "$" + std::to_string(ARow + 1) : col + std::to_string(ARow + 1);
}

// The series of a chart: one column of a block's marker row, which the
// filler stretches over the rows it fills.
std::string BlockColumn(const char* ASheet, int ACol) {
  // Row 4 is the marker row WriteBuiltInTemplate uses, so the two must change together. Column 3
  // of the running yield gives ='Running Yield'!$D$5:$D$5.
  return "=" + Quoted(ASheet) + Cell(4, ACol) + ":" + Cell(4, ACol);
}

// The charts sheet: the running yield, and for a cash flow its rent and
// income by period.
void AddCharts(lxw_workbook* AWorkbook, lxw_worksheet* ASheet, TValType AType) {
  auto addLine = [&](const char* ATitle, const char* ASheetName,
                     const std::vector<std::pair<int, const char*>>& ASeries, int ARow) {
    lxw_chart* chart = workbook_add_chart(AWorkbook, LXW_CHART_LINE);
    chart_title_set_name(chart, ATitle);
    for (const auto& [column, name] : ASeries) {
      // Column 0 of the sheet supplies the categories for each series, so a charted sheet needs
      // its dates there.
      lxw_chart_series* series = chart_add_series(chart, BlockColumn(ASheetName, 0).c_str(),
                                                  BlockColumn(ASheetName, column).c_str());
      chart_series_set_name(series, name);
    }
    lxw_chart_options options{};
    options.x_scale = 2;
    options.y_scale = 1.5;
    worksheet_insert_chart_opt(ASheet, static_cast<lxw_row_t>(ARow), 0, chart, &options);
  };
  int row = 3;
  // The traditional template has no "Property Cashflow" sheet for the series to refer to.
  if (AType != vtTrad) {
    addLine("Property Cashflow", "Property Cashflow", {{1, "Gross Rent"}, {5, "Net Income"}}, row);
    // Keeps the charts apart: the default height of 288 pixels times 1.5 is 432, about 22 rows of
    // 20 pixels, so 24 rows leave a small gap. The second chart then starts at row 27.
    row += 24;
  }
  addLine("Running Yield", "Running Yield", {{3, "Running Yield"}}, row);
}

}  // namespace

// Sheets without a dataset get charts, vertical ones a list of captions and markers, and the
// others a caption row above one marker row. The datasets must have their fields by now, or the
// captions fall back to split field names.
void TExcelExportDM::WriteBuiltInTemplate(TValType AType, const std::string& AFileName) {
  lxw_workbook* workbook = workbook_new(AFileName.c_str());
  if (!workbook) throw Exception("Cannot create the template " + AFileName);
  lxw_format* bold = workbook_add_format(workbook);
  format_set_bold(bold);
  lxw_format* title = workbook_add_format(workbook);
  format_set_bold(title);
  format_set_font_size(title, 14);
  for (const TSheetSpec& spec : TemplateSheets(AType)) {
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, spec.Sheet);
    worksheet_write_string(sheet, 0, 0, "ORU Kestro", title);
    worksheet_write_string(sheet, 1, 0, spec.Sheet, bold);
    if (!spec.DataSet) {
      AddCharts(workbook, sheet, AType);
      continue;
    }
    const int n = static_cast<int>(spec.Fields.size());
    const std::string marker = std::string("##") + spec.DataSet + "##";
    const TClientDataSet* layout = DataSetByName(spec.DataSet);
    // A display label that differs from the field name wins. Otherwise the name is split into
    // words, so PeriodStartDate without a label of its own becomes "Period Start Date".
    auto caption = [layout](const char* AField) {
      const TField* field = layout ? layout->FindField(AField) : nullptr;
      return field && field->DisplayLabel() != AField ? field->DisplayLabel() : Words(AField);
    };
    if (spec.Vertical) {
      for (int i = 0; i < n; ++i) {
        const TSummaryRow* row = SummaryRow(spec.Fields[i]);
        // Stays null for a row without a pattern, which gives the cell the workbook's default
        // format.
        lxw_format* figure = nullptr;
        if (row && *row->Format) {
          figure = workbook_add_format(workbook);
          format_set_num_format(figure, FigureFormat::ExcelNumberFormat(row->Format).c_str());
        }
        worksheet_write_string(sheet, 3 + i, 0, row ? row->Caption : spec.Fields[i], bold);
        worksheet_write_string(sheet, 3 + i, 1, (marker + spec.Fields[i]).c_str(), figure);
        // each figure of the summary has a name of its own
        workbook_define_name(workbook, spec.Fields[i], ("=" + Quoted(spec.Sheet) + Cell(3 + i, 1)).c_str());
      }
      worksheet_set_column(sheet, 0, 0, 30, nullptr);
      worksheet_set_column(sheet, 1, 1, 20, nullptr);
      // Covers the title down to the last figure. The DCF summary has 16 fields, so the range is
      // $A$1:$B$19.
      workbook_define_name(workbook, "__Main__",
                           ("=" + Quoted(spec.Sheet) + Cell(0, 0) + ":" + Cell(3 + n - 1, 1)).c_str());
      continue;
    }
    for (int i = 0; i < n; ++i) {
      worksheet_write_string(sheet, 3, i, caption(spec.Fields[i]).c_str(), bold);
      worksheet_write_string(sheet, 4, i, (marker + spec.Fields[i]).c_str(), nullptr);
    }
    worksheet_set_column(sheet, 0, static_cast<lxw_col_t>(n - 1), 14, nullptr);
    // Only the marker row belongs to the repeated block; with the captions included they would be
    // repeated for each record.
    const std::string block = "=" + Quoted(spec.Sheet) + Cell(4, 0) + ":" + Cell(4, n - 1);
    workbook_define_name(workbook, (std::string("__") + spec.DataSet + "__").c_str(), block.c_str());
    // Captions and marker row together. Because it spans the block it grows with it: ten running
    // yield records turn $A$4:$D$5 into $A$4:$D$14.
    const std::string whole = "=" + Quoted(spec.Sheet) + Cell(3, 0) + ":" + Cell(4, n - 1);
    if (std::string(spec.DataSet) == "cdTenancySchedule")
      workbook_define_name(workbook, "__FullSchedule__", whole.c_str());
    if (std::string(spec.DataSet) == "cdRunningYield")
      workbook_define_name(workbook, "__RunningYieldFull__", whole.c_str());
  }
  // The file is written only here, so a missing folder or a locked file shows up at this point.
  // The call also frees the workbook with its sheets and formats, so none of them may be used
  // afterwards.
  if (workbook_close(workbook) != LXW_NO_ERROR) throw Exception("Cannot write the template " + AFileName);
}

// The table points at this object's own members, so a copied table would still refer to the
// datasets of the module it came from. The names are those used in markers and as XML file names.
TExcelExportDM::TExcelExportDM()
    : fDataSets{{"cdHeadLease", &cdHeadLease},
                {"cdValuationAnalysisDCF", &cdValuationAnalysisDCF},
                {"cdAnalysisExitDCF", &cdAnalysisExitDCF},
                {"cdValuationAnalysisTraditional", &cdValuationAnalysisTraditional},
                {"cdRunningYield", &cdRunningYield},
                {"cdTenancySchedule", &cdTenancySchedule},
                {"cdValuationSettings", &cdValuationSettings},
                {"cdCashflow", &cdCashflow},
                {"cdValuationSummary", &cdValuationSummary}} {
  // No report module supplies this layout, so the fields are declared here, all as text.
  for (const char* field : {"Pkey", "LeaseStart", "LeaseEnd", "ReviewPatternYearly", "ReviewPatternMonthly",
                            "CurrentRent", "ReviewFormula"})
    cdHeadLease.AddField(TFieldType::ftString, field, 50);
  {
    // The report datasets take the layout of the report modules that fill them.
    TValuationAnalysisReport analysis;
    // The report modules are needed only for their field definitions and are destroyed at the end
    // of this block.
    TEventsListDM events;
    TScheduleReportDM schedule;
    TValuationSettingsDM settings;
    TCashflowReportDM cashflow;
    TValuationSummaryReportDM summary;
    CopyFieldLayout(analysis.cdValuationAnalysisDCF, cdValuationAnalysisDCF);
    // The exit analysis and the traditional analysis share one layout, which lets TemplateSheets
    // use the same field list for both.
    CopyFieldLayout(analysis.cdAnalysisTradForTenancy, cdAnalysisExitDCF);
    CopyFieldLayout(analysis.cdAnalysisTradForTenancy, cdValuationAnalysisTraditional);
    CopyFieldLayout(events.cdEvents, cdRunningYield);
    CopyFieldLayout(schedule.cdTenancySchedule, cdTenancySchedule);
    CopyFieldLayout(settings.cdSettingsSchedule, cdValuationSettings);
    CopyFieldLayout(cashflow.cdCashflow, cdCashflow);
    CopyFieldLayout(summary.cdValuationSummary, cdValuationSummary);
  }
  // BuildFieldList puts the dataset's name in FileName and the complete marker in Format. The
  // dataset is created at once so that records can be appended.
  cdFieldList.AddField(TFieldType::ftString, "FileName", 50);
  cdFieldList.AddField(TFieldType::ftString, "FieldName", 50);
  cdFieldList.AddField(TFieldType::ftString, "Format", 100);
  cdFieldList.CreateDataSet();
  // Has to come before CreateMissingTemplates, which skips empty paths and would otherwise write
  // nothing.
  ReadPaths();
  CreateMissingTemplates();
}

TExcelExportDM::~TExcelExportDM() {
  // The paths are saved even when they are still the defaults. An exception escaping a destructor
  // would end the program, hence the catch.
  try {
    TMemIniFile ini(ReportEnvironment::IniFileName());
    ini.WriteString("ExcelTemplates", "Template_Traditional_1", TradTemplatePath);
    ini.WriteString("ExcelTemplates", "Template_DCF_1", DCFTemplatePath);
    ini.WriteString("ExcelTemplates", "Template_IRR_1", IRRTemplatePath);
    ini.UpdateFile();
  } catch (const std::exception&) {  // an unwritable INI file loses the paths only
  }
}

// A key missing from the INI file gives the default name in the templates folder. The folder is
// joined by plain concatenation, so it has to end in a separator.
void TExcelExportDM::ReadPaths() {
  const std::string folder = ReportEnvironment::TemplatesDirectory();
  TMemIniFile ini(ReportEnvironment::IniFileName());
  TradTemplatePath = ini.ReadString("ExcelTemplates", "Template_Traditional_1", folder + "Traditional.xlsx");
  DCFTemplatePath = ini.ReadString("ExcelTemplates", "Template_DCF_1", folder + "DCF.xlsx");
  IRRTemplatePath = ini.ReadString("ExcelTemplates", "Template_IRR_1", folder + "IRR.xlsx");
}

void TExcelExportDM::CreateMissingTemplates() {
  const std::pair<TValType, const std::string*> templates[] = {
      {vtDCF, &DCFTemplatePath}, {vtTrad, &TradTemplatePath}, {vtIRR, &IRRTemplatePath}};
  // An existing file is left alone, so a user's changes to a template survive. An empty path means
  // no template for that type.
  for (const auto& [type, path] : templates)
    if (!path->empty() && !TemplateFileExists(*path)) {
      std::error_code ec;
      // The error is not looked at here: if the folder cannot be made, closing the workbook fails
      // and WriteBuiltInTemplate throws.
      fs::create_directories(fs::path(*path).parent_path(), ec);
      WriteBuiltInTemplate(type, *path);
    }
}

// Deletes the files at the paths held now, then takes the paths from the INI file again, so a path
// changed in this object but not yet saved is dropped.
void TExcelExportDM::ResetTemplates() {
  for (const std::string* path : {&DCFTemplatePath, &TradTemplatePath, &IRRTemplatePath}) {
    // A file that cannot be deleted stays, and CreateMissingTemplates then keeps it as it is.
    std::error_code ec;
    if (TemplateFileExists(*path)) fs::remove(*path, ec);
  }
  ReadPaths();
  CreateMissingTemplates();
}

// Ignores case, so CDCASHFLOW finds cdCashflow. Null for an unknown name is the answer the
// template filler expects for a missing dataset.
TClientDataSet* TExcelExportDM::DataSetByName(const std::string& AName) {
  for (const auto& [name, dataSet] : fDataSets)
    if (SameText(name, AName)) return dataSet;
  return nullptr;
}

// The cash flow and summary need only a result record; everything after them needs an estate. The
// cash flow goes by the record's valuation type, the analyses by the estate's.
void TExcelExportDM::FillDataSets(TORUScenario& AScenario) {
  TORUCFDataRecord* record = AScenario.MainCFDataRecord();
  if (!record) throw Exception("This valuation has no results to export: value it first.");
  const TValType recordType = record->ValuationType();
  TCashflowReportDM::GetDataSetForCashflow(*record, cdCashflow, recordType != vtIRR);
  TValuationSummaryReportDM::GetDataSetForValuationSummary(AScenario, cdValuationSummary);
  auto* estate = dynamic_cast<TORUEstate*>(AScenario.MainObject());
  // With another kind of main object the datasets below are not filled.
  if (!estate) return;
  TScheduleReportDM::GetDataSetForSchedule(*estate, cdTenancySchedule, false);
  TValuationSettingsDM::GetDataSetForValuationSettings(*estate, cdValuationSettings);
  if (auto* estateRecord = dynamic_cast<TORUEstateCFDataRecord*>(record)) {
    const TValType type = estate->ValuationType();
    if (type == vtDCF) {
      TValuationAnalysisReport::GetDataSetForDCFValuation(*estateRecord, cdValuationAnalysisDCF);
      // The built-in DCF template has no sheet for the exit analysis, but a user's template may
      // name this dataset.
      TValuationAnalysisReport::GetDataSetForDCFExitAnalysis(*estateRecord, cdAnalysisExitDCF);
    } else if (type == vtTrad) {
      TValuationAnalysisReport::GetDataSetForTradValuation(*estateRecord, cdValuationAnalysisTraditional);
    } else {
      TValuationAnalysisReport::GetDataSetForIRRExitAnalysis(*estateRecord, cdAnalysisExitDCF);
    }
  }
  FillRunningYield(*estate);
}

void TExcelExportDM::FillRunningYield(TORUEstate& AnEstate) {
  cdRunningYield.SetXMLData(TEventsListDM::GetEventsDataAsXMLForClientDataSet(AnEstate, false));
  // The trimming below depends on this order: with the dates ascending, the last record is the
  // latest event.
  cdRunningYield.AddIndex("DateIdx", "EventDate");
  cdRunningYield.SetIndexName("DateIdx");
  // events on or after the end of the valuation are left out, from the last back
  const TORUGlobalValuationSettings* global = AnEstate.GlobalValuationSettings();
  // Without global settings there is no end date to compare with, so all events stay.
  if (!global) return;
  const TDateTime end = global->EndDate();
  // Stops at the first event before the end, since those ahead of it are earlier still. With
  // events on days 10, 20, 30 and 40 and an end on day 30, days 40 and 30 go and day 20 stops the
  // loop. The empty test covers the case where no event is left to read.
  for (cdRunningYield.Last(); !cdRunningYield.IsEmpty();) {
    if (cdRunningYield.FieldByName("EventDate").AsDateTime() < end) break;
    cdRunningYield.Delete();
    cdRunningYield.Last();
  }
  cdRunningYield.First();
}

void TExcelExportDM::RunTemplate(const std::string& ATemplate, const std::string& AOutput) {
  // The filler gets pointers to this module's datasets, so the module must live until Fill
  // returns.
  TXlsxTemplateFiller::Fill(ATemplate, AOutput,
                            [this](const std::string& name) { return DataSetByName(name); });
}

std::string TExcelExportDM::ExportToSpecifiedTemplateAndPath(TORUScenario& AScenario,
                                                             const std::string& ATemplatePath,
                                                             const std::string& OutputPath,
                                                             bool ShowInExcel) {
  // Built first, so that missing built-in templates exist before a path is chosen or opened.
  TExcelExportDM module;
  std::string templatePath = ATemplatePath;
  // The hook is asked only when the caller gives no path, and an unset hook is skipped. If the
  // path is still empty, the method returns "" without writing anything.
  if (templatePath.empty() && SelectTemplate()) templatePath = SelectTemplate()();
  if (templatePath.empty()) return "";
  // The default name is fixed, so a further export without a path replaces the previous file.
  const std::string output =
      OutputPath.empty() ? ReportEnvironment::TempDirectory() + "KestroExcelExport.xlsx" : OutputPath;
  // Throws for a scenario without results, before the output file is touched.
  module.FillDataSets(AScenario);
  module.RunTemplate(templatePath, output);
  if (ShowInExcel) OpenDocumentInDesktop(output);
  return output;
}

// Building the module also creates the template file if it is missing. A scenario without a main
// object counts as DCF, and a type other than IRR or DCF gets the traditional path.
std::string TExcelExportDM::TemplatePathFor(TORUScenario& AScenario) {
  TExcelExportDM module;
  const TValType type = AScenario.MainObject() ? AScenario.MainObject()->ValuationType() : vtDCF;
  return type == vtIRR ? module.IRRTemplatePath
                       : (type == vtDCF ? module.DCFTemplatePath : module.TradTemplatePath);
}

std::string TExcelExportDM::ExportReports(TORUScenario& AScenario) {
  // Should the path come back empty, the export asks the selection hook.
  return ExportToSpecifiedTemplateAndPath(AScenario, TemplatePathFor(AScenario),
                                          ReportEnvironment::TempDirectory() + "ExcelExport.xlsx", true);
}

void TExcelExportDM::ExportDataSetsForReports(TORUScenario& AScenario) {
  TExcelExportDM module;
  module.FillDataSets(AScenario);
  const std::string folder = ReportEnvironment::TemplatesDirectory();
  // Datasets not filled for this valuation type may be inactive and are skipped; a file an earlier
  // run wrote for one of them stays in the folder.
  for (const auto& [name, dataSet] : module.fDataSets)
    if (dataSet->Active()) dataSet->SaveToFile(folder + name + ".xml", TDataPacketFormat::dfXML);
}

// Reads the files ExportDataSetsForReports writes, found by the same names. A dataset without a
// file keeps what it holds.
void TExcelExportDM::LoadDataSetsFromFile() {
  const std::string folder = ReportEnvironment::TemplatesDirectory();
  for (const auto& [name, dataSet] : fDataSets)
    if (TemplateFileExists(folder + name + ".xml")) dataSet->LoadFromFile(folder + name + ".xml");
}

void TExcelExportDM::BuildFieldList() {
  // Emptied first, so a second call does not list the fields twice.
  cdFieldList.EmptyDataSet();
  for (const auto& [name, dataSet] : fDataSets) {
    for (int i = 0; i < dataSet->FieldCount(); ++i) {
      const std::string field = dataSet->Fields()[i].FieldName();
      // The third value is the text to paste into a template cell, such as ##cdCashflow##NPV.
      cdFieldList.AppendRecord({TVariant(name), TVariant(field), TVariant("##" + name + "##" + field)});
    }
    // A visually blank row separates one dataset's fields from the next.
    cdFieldList.AppendRecord({TVariant("  "), TVariant(), TVariant()});
  }
}

void TExcelExportDM::ExportFieldListToExcel() {
  // No scenario is needed, because the constructor has already given the datasets their fields.
  // Declared before the exporter, the module also outlives the pointer the exporter holds.
  TExcelExportDM module;
  module.BuildFieldList();
  TORUDataSetToExcel excel;
  excel.SetDataSet(&module.cdFieldList);
  excel.Title1 = "ORU Kestro - Excel Templates";
  excel.Title2 = "List of Available Fields for Export";
  excel.PrintOrientation = TExcelPrintOrientation::eoPortrait;
  excel.TotalTagValue = 1;
  excel.ExportFolder = ReportEnvironment::TempDirectory();
  excel.Execute();
}

// Returns the old hook so that a caller can put it back later. An empty function removes the hook,
// and exports without a path then return "".
TExcelExportDM::TSelectTemplate TExcelExportDM::SetSelectTemplate(TSelectTemplate AHook) {
  TSelectTemplate previous = std::move(SelectTemplate());
  SelectTemplate() = std::move(AHook);
  return previous;
}
