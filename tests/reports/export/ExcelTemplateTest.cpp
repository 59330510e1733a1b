#include <gtest/gtest.h>

#include <filesystem>

#include <QProcess>

#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "model/holdings/ORUTenancy.h"
#include "model/scenarios/ORUScenario.h"
#include "model/settings/ORUTenancyValuationSettings.h"
#include "platform/IniFile.h"
#include "reports/export/dmExcelExport.h"
#include "reports/framework/ReportEnvironment.h"
#include "tests/support/PortfolioGenerator.h"

namespace {

// Reads a filled workbook with openpyxl: every named range with the values
// of its first column, then every cell text still holding "##".
std::string ReadWorkbook(const std::string& AFile) {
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
  QProcess process;
  process.start(QStringLiteral("/usr/bin/python3"),
                {QStringLiteral("-c"), QString::fromUtf8(script), QString::fromStdString(AFile)});
  if (!process.waitForFinished(60000) || process.exitCode() != 0)
    return "FAILED " + process.readAllStandardError().toStdString();
  return process.readAllStandardOutput().toStdString();
}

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
  std::filesystem::remove_all(folder);
  std::string dcf;
  {
    TExcelExportDM module;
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
  estate->GetTenancy(0)->TenantName = "<b>&\"";
  estate->GetTenancy(0)->TenValSets()->SetDiscountRate(0.0725);
  TORUScenario* scenario = estate->GetDCFScenarioFromObjectsYields();
  ASSERT_NE(scenario, nullptr);
  const std::string output = ReportEnvironment::TempDirectory() + "filled.xlsx";
  EXPECT_EQ(TExcelExportDM::ExportToSpecifiedTemplateAndPath(*scenario, dcf, output, false), output);

  const std::string read = ReadWorkbook(output);
  EXPECT_EQ(read.find("FAILED"), std::string::npos) << read;
  EXPECT_EQ(read.find("MARKER"), std::string::npos) << "no marker is left\n" << read;
  EXPECT_NE(read.find("__cdValuationSettings__ $A$5:$K$24 20 Unit 1|Unit 2|"), std::string::npos)
      << "the block grew to one row per tenancy\n"
      << read;
  EXPECT_NE(read.find("__cdCashflow__ $A$5:$J$5 1"), std::string::npos)
      << "an unfilled dataset keeps its row\n"
      << read;
  const std::string tenants = TenantColumn(output);
  EXPECT_EQ(tenants.rfind("<b>&\"|", 0), 0u) << tenants;
  EXPECT_NE(tenants.find("|None\n7.25"), std::string::npos) << "20 rows, then nothing; the rate as a number\n"
                                                            << tenants;
}

TEST(ExcelTemplates, NoTemplateChosenWritesNothing) {
  kestro_test::TGeneratedWorld world;
  auto manager = kestro_test::GenerateEstate(5);
  TORUEstate* estate = kestro_test::FirstEstate(*manager);
  estate->SetValuationType(vtDCF);
  TORUScenario* scenario = estate->GetDCFScenarioFromObjectsYields();
  ASSERT_NE(scenario, nullptr);
  int asked = 0;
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
