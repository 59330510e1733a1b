/*
 * Fills one row of the loan table by hand, exports it and reads the workbook back cell by cell. A
 * hook catches the request to open the document, which both keeps a real viewer from starting and
 * tells the test where the workbook was written. Where openpyxl is installed, a second reader then
 * opens the same workbook.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "model/sensitivity/dmSensitivity.h"
#include "platform/UserInteraction.h"
#include "tests/platform/excel/XlsxReadBack.h"
#include "tests/support/TempFolder.h"

namespace {

// Runs the command through the shell with its output dropped. Only exit status 0 counts as
// success, so a missing interpreter gives false, just like a failed check.
bool ToolAccepts(const std::string& command) {
  return std::system((command + " > /dev/null 2>&1").c_str()) == 0;
}

// Setting the hook returns the previous one, which the destructor puts back. The hook holds a
// pointer to this object, so a copy would restore the hook twice; copying is therefore deleted.
class OpenedDocuments {
 public:
  OpenedDocuments() : FPrevious(SetOpenDocumentHook([this](const std::string& f) { Files.push_back(f); })) {}
  ~OpenedDocuments() { SetOpenDocumentHook(FPrevious); }
  OpenedDocuments(const OpenedDocuments&) = delete;
  OpenedDocuments& operator=(const OpenedDocuments&) = delete;
  std::vector<std::string> Files;

 private:
  TOpenDocumentHook FPrevious;
};

}  // namespace

// The loan table goes to a new workbook under the loan's name and the fixed
// second title, with the field labels a row further down
// and without the hidden key.
TEST(SensitivityExport, LoanTableOpensAsAWorkbookWithItsTitles) {
  UserInteractionGuard ui;
  OpenedDocuments opened;
  kestro_test::TempFolder folder("kestro_sens_xlsx");
  TSensitivityDM dm;
  dm.ORUDataSetToExcel1.ExportFolder = folder.Str() + "/";
  dm.cdLoanSensitivity.CreateDataSet();
  dm.cdLoanSensitivity.Append();
  // The key is filled in so that, if it were exported, it would show up as an extra column and
  // displace the labels checked below.
  dm.cdLoanSensitivity.FieldByName("PKField").SetAsString("KEY");
  dm.cdLoanSensitivity.FieldByName("Gearing").SetAsFloat(50);
  dm.cdLoanSensitivity.FieldByName("InterestRate").SetAsFloat(5.5);
  dm.cdLoanSensitivity.FieldByName("GearedIRR").SetAsFloat(7.25);
  dm.cdLoanSensitivity.FieldByName("UngearedIRR").SetAsFloat(6.5);
  dm.cdLoanSensitivity.FieldByName("PurchasePrice").SetAsFloat(100000);
  dm.cdLoanSensitivity.FieldByName("SalePrice").SetAsFloat(120000);
  dm.cdLoanSensitivity.Post();

  dm.ExportLoanSensitivityToExcel("Loan \xC2\xA3 1");
  ASSERT_TRUE(ui.Scripted()->Errors().empty()) << ui.Scripted()->Errors().front();
  ASSERT_EQ(opened.Files.size(), 1u) << "the workbook is opened for the user";
  const std::string path = opened.Files.front();
  ASSERT_EQ(path.substr(path.size() - 5), ".xlsx");

  XlsxReadBack book(path);
  ASSERT_TRUE(book.Ok()) << path;
  EXPECT_EQ(book.Text("A1"), "Loan \xC2\xA3 1");
  EXPECT_TRUE(book.Cell("A1").bold);
  EXPECT_EQ(book.Text("A2"), "Sensitivity for Loan");
  const std::vector<std::pair<const char*, const char*>> labels = {
      {"A4", "Gearing"},      {"B4", "Rate"},           {"C4", "Geared IRR"},
      {"D4", "Ungeared IRR"}, {"E4", "Purchase Price"}, {"F4", "Sale Price"}};
  for (const auto& [cell, label] : labels) EXPECT_EQ(book.Text(cell), label) << cell;
  // Per-cent figures become fractions under a per-cent format: 50.000%.
  EXPECT_DOUBLE_EQ(book.Number("A5"), 0.5);
  EXPECT_NE(book.Cell("A5").numberFormat.find('%'), std::string::npos) << book.Cell("A5").numberFormat;
  // 7.25 becomes 0.0725 by scaling, which may differ in the last bits, hence the small tolerance.
  // The sale price in F5 is money and stays unscaled.
  EXPECT_NEAR(book.Number("C5"), 0.0725, 1e-15);
  EXPECT_DOUBLE_EQ(book.Number("F5"), 120000);

  // This comes last because GTEST_SKIP leaves the test at once; the checks above have already run
  // by then.
  if (!ToolAccepts("/usr/bin/python3 -c 'import openpyxl'"))
    GTEST_SKIP() << "openpyxl is not installed (python3-openpyxl)";
  EXPECT_TRUE(ToolAccepts(
      "/usr/bin/python3 -c \"import openpyxl, sys; ws = openpyxl.load_workbook(sys.argv[1]).active; "
      "sys.exit(0 if ws['A2'].value == 'Sensitivity for Loan' and ws['B4'].value == 'Rate' else 1)\" '" +
      path + "'"))
      << "a spreadsheet reader opens " << path;
}
