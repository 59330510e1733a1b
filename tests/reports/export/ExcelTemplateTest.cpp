/*
 * Exports generated estates to Excel workbooks, reads the files back with Python scripts and
 * compares the cells with figures taken straight from the valuation model. The templates are
 * deleted first where a test is about them, so that creating the export module has to write them
 * anew. Data then runs from a generated estate through a scenario to the export, and from the
 * saved file through openpyxl back into text or a cell map. Hooks for opening a document and
 * choosing a template are replaced during a test and put back at its end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>
#include <vector>

#include <QProcess>

#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "model/holdings/ORUTenancy.h"
#include "model/results/ORUCFDataRecord.h"
#include "model/scenarios/ORUScenario.h"
#include "model/scenarios/ORUTradScenario.h"
#include "model/settings/ORUGlobalValuationSettings.h"
#include "model/settings/ORUTenancyValuationSettings.h"
#include "platform/FigureFormat.h"
#include "platform/IniFile.h"
#include "platform/SysUtils.h"
#include "platform/excel/ORUDataSetToExcel.h"
#include "reports/export/dmExcelExport.h"
#include "reports/framework/ReportEnvironment.h"
#include "reports/modules/dmrpValuationAnalysis.h"
#include "tests/support/PortfolioGenerator.h"

namespace {

// The output of a Python script run on a workbook; "FAILED" and the
// errors when it fails.
std::string RunOnWorkbook(const char* AScript, const std::string& AFile) {
  // The script and the file name go as separate arguments with no shell between, so neither needs
  // quoting. The file reaches the script as sys.argv[1].
  QProcess process;
  process.start(QStringLiteral("/usr/bin/python3"),
                {QStringLiteral("-c"), QString::fromUtf8(AScript), QString::fromStdString(AFile)});
  // waitForFinished gives false both when the program cannot start and when 60 seconds pass, so
  // either case ends in "FAILED" just like a script error. Callers look for that word.
  if (!process.waitForFinished(60000) || process.exitCode() != 0)
    return "FAILED " + process.readAllStandardError().toStdString();
  return process.readAllStandardOutput().toStdString();
}

// Reads a filled workbook with openpyxl: every named range with the values
// of its first column, then every cell text still holding "##".
std::string ReadWorkbook(const std::string& AFile) {
  // A range of one cell comes back from openpyxl as a bare cell and not as nested tuples, so the
  // script wraps it before counting rows. Each printed line is the name, the reference with its $
  // signs, the row count and the first-column values joined by "|"; the tests search for exactly
  // that form.
  const char* script =
      "import openpyxl,sys\n"
      "wb=openpyxl.load_workbook(sys.argv[1])\n"
      "for dn in sorted(wb.defined_names.definedName, key=lambda d: d.name):\n"
      "  name = dn.name\n"
      "  for title, ref in dn.destinations:\n"
      "    cells = wb[title][ref.replace('$','')]\n"
      "    rows = cells if isinstance(cells, tuple) else ((cells,),)\n"
      "    rows = rows if isinstance(rows[0], tuple) else (rows,)\n"
      "    print(name, ref, len(rows), '|'.join(str(r[0].value) for r in rows))\n"
      "for ws in wb.worksheets:\n"
      "  for row in ws.iter_rows():\n"
      "    for c in row:\n"
      "      if isinstance(c.value, str) and '##' in c.value: print('MARKER', ws.title, c.coordinate, "
      "c.value)\n";
  return RunOnWorkbook(script, AFile);
}

// Prints column B of rows 5 to 25, which is 21 cells: one for each of the 20 tenancies and one
// below, which must read "None". A second line holds D5, rounded to hide binary noise. round()
// raises an error on text, so a rate stored as text would print no second line.
std::string TenantColumn(const std::string& AFile) {
  QProcess process;
  process.start(
      QStringLiteral("/usr/bin/python3"),
      {QStringLiteral("-c"),
       QStringLiteral("import openpyxl,sys\nws=openpyxl.load_workbook(sys.argv[1])['Valuation Settings']\n"
                      "print('|'.join(str(ws.cell(row=r, column=2).value) for r in range(5, 26)))\n"
                      "print(round(ws.cell(row=5, column=4).value, 9))\n"),
       QString::fromStdString(AFile)});
  process.waitForFinished(60000);
  return process.readAllStandardOutput().toStdString();
}

TEST(ExcelTemplates, MissingTemplatesAreWrittenAndFilledFromTheValuation) {
  kestro_test::TGeneratedWorld world;
  const std::string folder = ReportEnvironment::TemplatesDirectory();
  // Without this a template left by an earlier test would be found, and nothing would show that
  // missing ones are written.
  std::filesystem::remove_all(folder);
  std::string dcf;
  {
    TExcelExportDM module;
    // The path is copied out because the module is destroyed at the end of this block while the
    // path is needed for the export.
    dcf = module.DCFTemplatePath;
    for (const std::string* path :
         {&module.DCFTemplatePath, &module.TradTemplatePath, &module.IRRTemplatePath})
      EXPECT_TRUE(std::filesystem::exists(*path)) << *path;
  }
  EXPECT_EQ(TMemIniFile(ReportEnvironment::IniFileName()).ReadString("ExcelTemplates", "Template_DCF_1", ""),
            dcf);

  auto manager = kestro_test::GenerateEstate(20);
  TORUEstate* estate = kestro_test::FirstEstate(*manager);
  estate->SetValuationType(vtDCF);
  // These characters have a meaning in XML, where a workbook keeps its text, so the name comes
  // back unchanged only if it is escaped on writing.
  estate->GetTenancy(0)->TenantName = "<b>&\"";
  // The model holds the rate as a fraction and the sheet shows percent, so 0.0725 has to appear as
  // the number 7.25.
  estate->GetTenancy(0)->TenValSets()->SetDiscountRate(0.0725);
  TORUScenario* scenario = estate->GetDCFScenarioFromObjectsYields();
  ASSERT_NE(scenario, nullptr);
  const std::string output = ReportEnvironment::TempDirectory() + "filled.xlsx";
  EXPECT_EQ(TExcelExportDM::ExportToSpecifiedTemplateAndPath(*scenario, dcf, output, false), output);

  const std::string read = ReadWorkbook(output);
  EXPECT_EQ(read.find("FAILED"), std::string::npos) << read;
  EXPECT_EQ(read.find("MARKER"), std::string::npos) << "no marker is left\n" << read;
  // Rows 5 to 24 are 24 - 5 + 1 = 20 rows, so the named range itself must have been stretched
  // along with the cells.
  EXPECT_NE(read.find("__cdValuationSettings__ $A$5:$K$24 20 Unit 1|Unit 2|"), std::string::npos)
      << "the block grew to one row per tenancy\n"
      << read;
  EXPECT_NE(read.find("__cdValuationAnalysisDCF__ $A$5:$H$25 21 Unit 1|"), std::string::npos)
      << "a unit a row and the TOTAL row\n"
      << read;
  // The names start at row 5, so the first one printed is that of tenancy 0, set above.
  const std::string tenants = TenantColumn(output);
  EXPECT_EQ(tenants.rfind("<b>&\"|", 0), 0u) << tenants;
  EXPECT_NE(tenants.find("|None\n7.25"), std::string::npos) << "20 rows, then nothing; the rate as a number\n"
                                                            << tenants;
}

// Every filled cell of a workbook: "Sheet!A1" -> value (dates as day
// serials) and number format; every defined name -> its first cell.
int ParseRow(const std::string& ACell) {
  // The search for digits starts at the "!", so a digit in a sheet name is not taken for the row:
  // "Tenancy Schedule!I17" gives 17. A reference without digits gives 0.
  const size_t digits = ACell.find_first_of("0123456789", ACell.find('!'));
  int row = 0;
  if (digits != std::string::npos) std::from_chars(ACell.data() + digits, ACell.data() + ACell.size(), row);
  return row;
}

// Names leads to a cell key, and that key leads to Value and Format. An unknown name, a missing
// cell and a text that does not start with a number all give NaN, which no EXPECT_NEAR accepts, so
// a figure missing from the workbook fails its check without a test of its own.
struct TWorkbookCells {
  std::map<std::string, std::string> Value, Format;
  std::map<std::string, std::string> Names;
  double Number(const std::string& ACell) const {
    const auto found = Value.find(ACell);
    if (found == Value.end()) return std::nan("");
    // from_chars leaves value untouched when it finds no number, so the NaN set here is the result
    // for text. It also ignores the locale, which suits the decimal point Python prints.
    double value = std::nan("");
    std::from_chars(found->second.data(), found->second.data() + found->second.size(), value);
    return value;
  }
  double Named(const std::string& AName) const {
    const auto found = Names.find(AName);
    return found == Names.end() ? std::nan("") : Number(found->second);
  }
};

TWorkbookCells ReadCells(const std::string& AFile) {
  // Writes one tab-separated line per name ("N", 3 fields) and per filled cell ("C", 4 fields).
  // Line breaks inside a cell are written as a backslash and n so that a cell stays on one line.
  // Dates become days since 30 December 1899, the count TDateTime uses, so they compare directly
  // with model dates. The workbook is loaded without data_only, so a formula would arrive as its
  // text and not as a number.
  const char* script =
      "import openpyxl,sys,datetime\n"
      "wb=openpyxl.load_workbook(sys.argv[1])\n"
      "for dn in wb.defined_names.definedName:\n"
      "  for title, ref in dn.destinations:\n"
      "    print('N', dn.name, title + '!' + ref.replace('$','').split(':')[0], sep='\\t')\n"
      "for ws in wb.worksheets:\n"
      "  for row in ws.iter_rows():\n"
      "    for c in row:\n"
      "      v = c.value\n"
      "      if v is None: continue\n"
      "      if isinstance(v, datetime.datetime): v = (v - datetime.datetime(1899, 12, 30)).total_seconds() "
      "/ "
      "86400\n"
      "      print('C', ws.title + '!' + c.coordinate, repr(v) if isinstance(v, float) else "
      "str(v).replace('\\n', "
      "'\\\\n'), c.number_format, sep='\\t')\n";
  TWorkbookCells cells;
  const std::string output = RunOnWorkbook(script, AFile);
  if (output.rfind("FAILED", 0) == 0) {
    // The failure is recorded but the test runs on with an empty map, so the script's error text
    // appears ahead of the failures it causes.
    ADD_FAILURE() << output;
    return cells;
  }
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> parts;
    std::istringstream fields(line);
    for (std::string part; std::getline(fields, part, '\t');) parts.push_back(part);
    if (parts.size() >= 3 && parts[0] == "N") cells.Names[parts[1]] = parts[2];
    if (parts.size() >= 4 && parts[0] == "C") {
      cells.Value[parts[1]] = parts[2];
      cells.Format[parts[1]] = parts[3];
    }
  }
  return cells;
}

// The numbers of one column of a sheet from row AFirst down.
std::vector<double> Column(const TWorkbookCells& ACells, const std::string& ASheet,
                           const std::string& AColumn, int AFirst) {
  // The map sorts its keys as text, with A10 before A9, so the last row has to be searched for
  // over the whole sheet. Empty and text cells are then skipped, which means an index into the
  // result is a row offset only while the column has no gaps.
  std::vector<double> values;
  int last = 0;
  for (const auto& [cell, text] : ACells.Value)
    if (cell.rfind(ASheet + "!", 0) == 0) last = std::max(last, ParseRow(cell));
  for (int row = AFirst; row <= last; ++row)
    if (const double v = ACells.Number(ASheet + "!" + AColumn + std::to_string(row)); std::isfinite(v))
      values.push_back(v);
  return values;
}

double Sum(const std::vector<double>& AValues) {
  double sum = 0;
  for (double v : AValues) sum += v;
  return sum;
}

TEST(ExcelTemplates, FullReportHoldsTheFiguresOfTheValuation) {
  kestro_test::TGeneratedWorld world;
  std::filesystem::remove_all(ReportEnvironment::TemplatesDirectory());
  std::string opened;
  // The hook records the path and keeps the exported workbook from being opened on the desktop.
  const TOpenDocumentHook previous =
      SetOpenDocumentHook([&opened](const std::string& AFile) { opened = AFile; });
  for (const TValType type : {vtDCF, vtTrad}) {
    SCOPED_TRACE(type == vtDCF ? "DCF" : "traditional");
    // Each kind of valuation gets a newly generated estate, so nothing set for DCF carries over to
    // the traditional run.
    auto manager = kestro_test::GenerateEstate(12);
    TORUEstate* estate = kestro_test::FirstEstate(*manager);
    estate->SetValuationType(type);
    TORUScenario* scenario = type == vtDCF
                                 ? estate->GetDCFScenarioFromObjectsYields()
                                 : static_cast<TORUScenario*>(estate->GetTradScenarioFromObjectsYields());
    ASSERT_NE(scenario, nullptr);
    const TORUCFDataRecord& record = *scenario->MainCFDataRecord();
    // Cleared so that the path left by the first round cannot satisfy the check in the second.
    opened.clear();
    const std::string output = TExcelExportDM::ExportReports(*scenario);
    EXPECT_EQ(opened, output);
    const TWorkbookCells cells = ReadCells(output);
    // A copy of each workbook is kept for viewing only when the variable names a folder.
    if (const char* folder = std::getenv("KESTRO_SCREENSHOTS"); folder && *folder)
      std::filesystem::copy_file(output,
                                 std::filesystem::path(folder) / (type == vtDCF ? "dcf.xlsx" : "trad.xlsx"),
                                 std::filesystem::copy_options::overwrite_existing);
    const double value = type == vtDCF ? record.DCFValueWithoutPurchaseCosts()
                                       : record.GetTraditionalValueWithoutPurchaseCosts();
    // A traditional valuation has no expected figure here; the NaN is never compared, since the
    // row that uses it is added for DCF alone.
    const double withCosts = type == vtDCF ? record.DCFValueWithPurchaseCosts() : std::nan("");

    struct TExpected {
      const char* What;
      double Got, Expected;
    };
    const TDateTime valuationDate = estate->GlobalValuationSettings()->ValuationDate();
    // Each row sets a figure read from the workbook against the same one from the model. Yields
    // and rates are multiplied by 100 because the sheets hold percent. Data starts at row 5, so 12
    // units fill rows 5 to 16 and the total stands in row 17.
    std::vector<TExpected> expected{
        {"ValuationDate", cells.Named("ValuationDate"), static_cast<double>(valuationDate)},
        {"UnitCount", cells.Named("UnitCount"), 12},
        {"TotalContractedRent", cells.Named("TotalContractedRent"),
         estate->GetTotalCurrentContractedRent(true).ToDouble()},
        {"TotalERV", cells.Named("TotalERV"), estate->GetTotalERV().ToDouble()},
        {"TotalValueWithoutCosts", cells.Named("TotalValueWithoutCosts"), value},
        {"InitialYield", cells.Named("InitialYield"), record.InitYieldValueWithoutPurchaseCosts() * 100},
        {"schedule TOTAL: rent", cells.Number("Tenancy Schedule!I17"),
         estate->GetTotalCurrentContractedRent(true).ToDouble()},
        {"settings of Unit 1", cells.Number("Valuation Settings!D5"),
         (type == vtDCF ? estate->GetTenancy(0)->TenValSets()->DiscountRate()
                        : estate->GetTenancy(0)->TenValSets()->HardcoreRate()) *
             100},
        {"first running-yield event", cells.Number("Running Yield!A5"), static_cast<double>(valuationDate)}};
    if (type == vtDCF) {
      expected.push_back({"TotalValueWithCosts", cells.Named("TotalValueWithCosts"), withCosts});
      expected.push_back(
          {"TotalPVofCashflow", cells.Named("TotalPVofCashflow"), record.DiscountedNetIncomeWithoutLoans()});
      expected.push_back({"ExitValuation", cells.Named("ExitValuation"), record.ResidualValueNoDiscount});
      // the cash flow's NPV column adds up to the value, its exit row included
      expected.push_back(
          {"sum of the cash flow's NPV", Sum(Column(cells, "Property Cashflow", "H", 5)), value});
      // the analysis sheet's TOTAL NPV is the one its report page shows
      const double analysisNPV = cells.Number("Valuation Analysis!C17");
      auto* estateRecord = dynamic_cast<TORUEstateCFDataRecord*>(scenario->MainCFDataRecord());
      ASSERT_NE(estateRecord, nullptr);
      // The angle brackets make the match cover the whole text of an HTML element, so 1,234 is not
      // found inside 11,234.
      EXPECT_NE(TValuationAnalysisReport::GetDCFValuationAnalysis(*estateRecord)
                    .find(">" + FormatFloat("#,##0", analysisNPV) + "<"),
                std::string::npos)
          << analysisNPV;
    } else {
      // The last number in the column is the total, whatever the number of rows above it. An empty
      // column gives 0, as back() must not be called on an empty vector.
      const std::vector<double> totals = Column(cells, "Valuation Analysis", "H", 5);
      expected.push_back({"analysis TOTAL", totals.empty() ? 0 : totals.back(), value});
    }
    for (const TExpected& e : expected) EXPECT_NEAR(e.Got, e.Expected, 0.01) << e.What;
    // Looking with count first turns a missing cell into an empty string, which fails the
    // comparison, where at() alone would throw.
    EXPECT_EQ(cells.Value.count("Valuation Summary!B4") ? cells.Value.at("Valuation Summary!B4") : "",
              estate->DisplayName());
    EXPECT_EQ(cells.Value.count("Tenancy Schedule!A17") ? cells.Value.at("Tenancy Schedule!A17") : "",
              "TOTAL:");

    // every figure is shown with a format, dates as dates; no marker or markup is left
    for (const auto& [cell, text] : cells.Value) {
      EXPECT_EQ(text.find("##"), std::string::npos) << cell << " " << text;
      EXPECT_EQ(text.find("<BR>"), std::string::npos) << cell << " " << text;
      const bool figure = std::isfinite(cells.Number(cell)) && cell.find("!A1") == std::string::npos &&
                          cell.find("!A2") == std::string::npos;
      if (figure) {
        // "General" is what a cell has when no number format was given to it.
        EXPECT_NE(cells.Format.at(cell), "General") << cell << " " << text;
      }
    }
    // A format with "mmm" shows the month by name, so the date is not displayed as a bare serial
    // number.
    EXPECT_NE(cells.Format.at(cells.Names.at("ValuationDate")).find("mmm"), std::string::npos);
    // money and yields look as on the pages: the program's one pattern of each
    EXPECT_EQ(cells.Format.at(cells.Names.at("TotalValueWithoutCosts")),
              FigureFormat::ExcelNumberFormat(FigureFormat::Money));
    EXPECT_EQ(cells.Format.at(cells.Names.at("InitialYield")),
              FigureFormat::ExcelNumberFormat(FigureFormat::Yield));
    // the charts draw every row of their sheets
    const std::string charts = RunOnWorkbook(
        "import zipfile,sys,re\n"
        "z=zipfile.ZipFile(sys.argv[1])\n"
        "for n in sorted(z.namelist()):\n"
        "  if n.startswith('xl/charts/chart'): print(' '.join(re.findall(r'<c:f>([^<]*)</c:f>', "
        "z.read(n).decode())), 'cache' if 'Cache>' in z.read(n).decode() else '')\n",
        output);
    // With n numbers from row 5 down, the last one is in row 4 + n: 12 numbers end at row 16. A
    // text in the column, such as a total's label, is not counted.
    const auto lastRow = [&cells](const char* ASheet, const char* AColumn) {
      return std::to_string(4 + Column(cells, ASheet, AColumn, 5).size());
    };
    const std::string yield = "'Running Yield'!$D$5:$D$" + lastRow("Running Yield", "A");
    EXPECT_NE(charts.find(yield), std::string::npos) << yield << "\n" << charts;
    if (type == vtDCF) {
      const std::string net = "'Property Cashflow'!$F$5:$F$" + lastRow("Property Cashflow", "A");
      EXPECT_NE(charts.find(net), std::string::npos) << net << "\n" << charts;
    }
    // A chart can store a copy of its plotted values beside each reference. The script prints
    // "cache" for such a chart, since those values would be the template's and not the export's.
    EXPECT_EQ(charts.find("cache"), std::string::npos) << "no stale cached values\n" << charts;
    // The label is looked up in column A of whichever row the named figure ended in, because the
    // rows may move.
    const std::string label =
        "Valuation Summary!A" + std::to_string(ParseRow(cells.Names.at("TotalValueWithoutCosts")));
    EXPECT_EQ(cells.Value.count(label) ? cells.Value.at(label) : "", "Total before acquisition costs");
  }
  // The hook holds a reference to the local string opened, so it is replaced before that string is
  // gone.
  SetOpenDocumentHook(previous);
}

TEST(ExcelTemplates, NoTemplateChosenWritesNothing) {
  kestro_test::TGeneratedWorld world;
  auto manager = kestro_test::GenerateEstate(5);
  TORUEstate* estate = kestro_test::FirstEstate(*manager);
  estate->SetValuationType(vtDCF);
  TORUScenario* scenario = estate->GetDCFScenarioFromObjectsYields();
  ASSERT_NE(scenario, nullptr);
  int asked = 0;
  // With an empty template path the export has to ask for one. Answering with an empty string
  // stands for no choice, after which it returns an empty path and leaves no file.
  auto previous = TExcelExportDM::SetSelectTemplate([&] {
    ++asked;
    return std::string();
  });
  const std::string output = ReportEnvironment::TempDirectory() + "none.xlsx";
  EXPECT_EQ(TExcelExportDM::ExportToSpecifiedTemplateAndPath(*scenario, "", output, false), "");
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(std::filesystem::exists(output));
  TExcelExportDM::SetSelectTemplate(previous);
}

}  // namespace
