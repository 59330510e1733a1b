/*
 * Builds small in-memory datasets, exports them to .xlsx files and reads the result back cell by
 * cell with XlsxReadBack. The exporter shows its errors instead of raising them, so the export
 * tests run under a UserInteractionGuard and look at the scripted error list. The fixture gives
 * each of its tests a folder of its own and swaps in a hook that records opened documents.
 * BuildSchedule holds the widest set of field types, and its field order fixes the column letters
 * that the checks use.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <cctype>

#include "platform/Clock.h"
#include "platform/FormatSettings.h"
#include "platform/Random.h"
#include "platform/StringList.h"
#include "platform/UserInteraction.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/excel/ORUDataSetToExcel.h"
#include "tests/platform/excel/XlsxReadBack.h"

namespace fs = std::filesystem;

namespace {

// Compared only as a prefix: the rest of the message depends on why the save failed, so the test
// just asks that some text follows.
const char* const kPrefix = "There was an error creating the spreadsheet. The error message is: \n\n";

// Every test records the documents it would open instead of starting a program.
class DataSetToExcelTest : public ::testing::Test {
 protected:
  // Process id and test name together keep tests that run at the same time out of each other's
  // folder.
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("kestro_xls_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
    // The hook captures this, so it must not outlive the fixture; the previous hook is kept so
    // that TearDown can put it back.
    previousHook_ = SetOpenDocumentHook([this](const std::string& f) { opened_.push_back(f); });
  }
  void TearDown() override {
    SetOpenDocumentHook(previousHook_);
    fs::remove_all(dir_);
  }
  // Only builds the path. File("missing/folder/out.xlsx") names folders that do not exist, which
  // the error test relies on.
  std::string File(const std::string& name) const { return (dir_ / name).string(); }

  // Name, Units, Rent (total), Yield, Value, Start, Note, Let, Calc, Other.
  void BuildSchedule(TClientDataSet& ds) {
    // The order gives the columns: Name A, Units B, Rent C, Yield D, Value E, Start F, Note G, Let
    // H, Calc I, Other J. Adding or moving a field shifts every cell reference in the test.
    ds.AddField<TStringField>("Name", 20);
    ds.AddField<TIntegerField>("Units");
    auto& rent = ds.AddField<TFloatField>("Rent");
    rent.SetDisplayFormat("###,###;(###,###); -");
    // The outer spaces are deliberate: the label must arrive in C3 as "Annual Rent".
    rent.SetDisplayLabel("  Annual Rent ");
    // The tag marks Rent for the total; the untagged Units and Yield must get no SUM.
    rent.SetTag(99);
    ds.AddField<TFloatField>("Yield").SetDisplayFormat("0.000%;(0.000%);-");
    ds.AddField<TCurrencyField>("Value");
    ds.AddField<TDateField>("Start");
    ds.AddField<TMemoField>("Note");
    ds.AddField<TBooleanField>("Let");
    ds.AddField<TStringField>("Calc", 40);
    ds.AddField<TStringField>("Other", 40);
    ds.CreateDataSet();
    // Row 4 of the sheet: text that looks like a number, a zero integer and a zero currency, a
    // null date, a two-line RTF memo, and formula text in both Calc and Other, though only Calc
    // will be named as formula field.
    ds.AppendRecord({"007", 0, 1234567.8, 5.25, Currency::FromInt(0), TVariant(),
                     R"({\rtf1 First line\par Second line\par})", true, "Formula=sum(b4:b6)",
                     "formula=sum(a1:a2)"});
    // Row 5 has the ordinary values: quotes inside text, negative floats, a currency with a
    // fraction and a real date.
    ds.AppendRecord({"Say \"hi\"", 5, -500.0, -1.5, Currency::FromDouble(1000.5),
                     TVariant::FromDateTime(45000), "plain", false, "plain", "x"});
    // Row 6 is null except for Units and two zero floats, so C6 shows that a zero float is written
    // where other zeros are left out.
    ds.AppendRecord(
        {TVariant(), 7, 0.0, 0.0, TVariant(), TVariant(), TVariant(), TVariant(), TVariant(), TVariant()});
  }

  fs::path dir_;
  // Paths handed to the hook, in order: empty after ExecuteSaveAndClose, one entry after Execute.
  std::vector<std::string> opened_;
  TOpenDocumentHook previousHook_;
};

TEST(ColumnLetters, NamesColumnsLikeTheSpreadsheet) {
  // Column letters have no zero digit, so Z (26) is followed by AA (27), and 702 = 26 * 26 + 26 is
  // ZZ, the last name with two letters. Zero names no column and gives an empty string.
  const std::pair<int, const char*> cases[] = {{1, "A"},   {26, "Z"},   {27, "AA"},   {52, "AZ"},
                                               {53, "BA"}, {702, "ZZ"}, {703, "AAA"}, {0, ""}};
  for (const auto& [n, letters] : cases) EXPECT_EQ(TORUDataSetToExcel::ColumnLetters(n), letters) << n;
}

TEST(DataSetToExcel, DataSetIsClearedWhenItIsFreed) {
  TORUDataSetToExcel x;
  TClientDataSet kept;
  {
    // Destroyed at the end of this block while x still refers to it; x has to drop the pointer by
    // then.
    TClientDataSet freed;
    x.SetDataSet(&freed);
    EXPECT_EQ(x.DataSet(), &freed);
  }
  EXPECT_EQ(x.DataSet(), nullptr);

  TClientDataSet other;
  x.SetDataSet(&kept);
  x.SetDataSet(&other);  // no longer follows kept
  {
    TClientDataSet gone;
    x.SetDataSet(&gone);
    // Moving back to kept must end the link with gone, or the destruction of gone would clear a
    // pointer that now belongs to kept.
    x.SetDataSet(&kept);
  }
  EXPECT_EQ(x.DataSet(), &kept);
  // An export component freed first leaves nothing behind in the dataset.
  auto shortLived = std::make_unique<TORUDataSetToExcel>();
  // kept outlives this component, so a link left in it would point to freed memory when kept is
  // destroyed.
  shortLived->SetDataSet(&kept);
  shortLived.reset();
}

TEST_F(DataSetToExcelTest, WritesTitlesLabelsTypedCellsAndTotal) {
  FormatSettingsGuard fsg;
  // F5 and E5 take their number formats from these two settings, so the test sets them rather than
  // rely on the defaults.
  FormatSettings().ShortDateFormat = "dd/mm/yyyy";
  FormatSettings().CurrencyString = "\xC2\xA3";
  UserInteractionGuard ui;
  TClientDataSet ds;
  BuildSchedule(ds);
  TORUDataSetToExcel x;
  x.SetDataSet(&ds);
  x.Title1 = "Rent schedule";
  // Lower case on purpose: the field is called "Calc", and the name must match regardless of case.
  x.SetFormulaField("calc");
  x.ExecuteSaveAndClose(File("out.xlsx"));
  // Checked before the file is read, so a failed export reports its own message and not just an
  // unreadable workbook.
  ASSERT_TRUE(ui.Scripted()->Errors().empty()) << ui.Scripted()->Errors().front();
  EXPECT_TRUE(opened_.empty());

  XlsxReadBack book(File("out.xlsx"));
  ASSERT_TRUE(book.Ok());
  // Title in row 1, one empty row, labels in row 3, data from row 4.
  EXPECT_EQ(book.Text("A1"), "Rent schedule");
  EXPECT_TRUE(book.Cell("A1").bold);
  EXPECT_FALSE(book.Has("A2"));
  EXPECT_EQ(book.Text("A3"), "Name");
  EXPECT_EQ(book.Text("C3"), "Annual Rent");
  EXPECT_TRUE(book.Cell("C3").bold);
  EXPECT_EQ(book.Text("J3"), "Other");

  // Text stays text, double quotes become single ones.
  EXPECT_EQ(book.Cell("A4").type, "s");
  EXPECT_EQ(book.Text("A4"), "007");
  EXPECT_EQ(book.Text("A5"), "Say 'hi'");
  // Zero integers, currency and dates stay empty; zero floats are written.
  EXPECT_FALSE(book.Has("B4"));
  EXPECT_DOUBLE_EQ(book.Number("B5"), 5);
  EXPECT_FALSE(book.Has("E4"));
  EXPECT_FALSE(book.Has("F4"));
  EXPECT_DOUBLE_EQ(book.Number("C4"), 1234567.8);
  EXPECT_EQ(book.Cell("C4").numberFormat, "###,###;(###,###); -");
  ASSERT_TRUE(book.Has("C6"));
  EXPECT_DOUBLE_EQ(book.Number("C6"), 0);
  // Percentages hold the fraction, shown with the same digits.
  EXPECT_DOUBLE_EQ(book.Number("D4"), 0.0525);
  // The dataset holds 5.25 for 5.25%. A % in a spreadsheet format multiplies by 100, so the cell
  // must hold 5.25 / 100 = 0.0525.
  EXPECT_EQ(book.Cell("D4").numberFormat, "0.000%;(0.000%);-");
  EXPECT_DOUBLE_EQ(book.Number("E5"), 1000.5);
  EXPECT_EQ(book.Cell("E5").numberFormat, "\"\xC2\xA3\"###,##0.00");
  // The date's day number goes into the cell unchanged; 45000 is 15 March 2023 in both the dataset
  // and the spreadsheet.
  EXPECT_DOUBLE_EQ(book.Number("F5"), 45000);
  EXPECT_EQ(book.Cell("F5").numberFormat, "dd/mm/yyyy");
  // A memo of two lines is one line of plain text; Booleans are not exported.
  EXPECT_EQ(book.Text("G4"), "First line Second line");
  EXPECT_FALSE(book.Has("H4"));
  // Formula text becomes a formula only in the marked column.
  EXPECT_EQ(book.Cell("I4").formula, "sum(b4:b6)");
  EXPECT_EQ(book.Cell("I4").value, "") << "no cached result: calculated when opened";
  EXPECT_EQ(book.Cell("J4").formula, "");
  EXPECT_EQ(book.Text("J4"), "formula=sum(a1:a2)");

  // The total sits one empty row below the data and sums exactly the data rows.
  EXPECT_FALSE(book.Has("C7"));
  // Three records fill rows 4 to 6, row 7 stays empty and the total lands in row 8.
  EXPECT_EQ(book.Cell("C8").formula, "SUM(C4:C6)");
  // Unlike the formula field, the total carries a stored result: 1234567.8 - 500 + 0 = 1234067.8.
  EXPECT_DOUBLE_EQ(book.Number("C8"), 1234067.8);
  EXPECT_EQ(book.Cell("C8").numberFormat, "###,###;(###,###); -");
  EXPECT_EQ(book.Cell("B8").formula, "");
  EXPECT_EQ(book.Cell("D8").formula, "");
  // The dataset is left on its last record.
  EXPECT_TRUE(ds.Eof());
  EXPECT_EQ(ds.RecNo(), 3);
}

namespace {

// Runs a checking tool; false when it refuses its input.
bool ToolAccepts(const std::string& command) {
  // Goes through the shell, so pipes and built-ins such as "command -v" work. For a pipe the exit
  // status is that of its last command.
  return std::system((command + " > /dev/null 2>&1").c_str()) == 0;
}

}  // namespace

// Titles and labels with a stray Windows-1252 byte, values with control characters.
TEST_F(DataSetToExcelTest, TextWithStrayBytesAndControlCharactersGivesAReadableWorkbook) {
  UserInteractionGuard ui;
  TClientDataSet ds;
  ds.AddField<TStringField>("Name", 30).SetDisplayLabel(std::string("Rent \xA3") + "\x07");
  ds.AddField<TStringField>("Calc", 30);
  ds.CreateDataSet();
  // XML 1.0 does not allow these control characters, so one that reached the file would make the
  // part unreadable.
  ds.AppendRecord({std::string("Unit\x1B 1\x01"), "formula=SUM(C1:C2)\x02"});
  TORUDataSetToExcel x;
  x.SetDataSet(&ds);
  x.SetFormulaField("Calc");
  // The literal is split because a hex escape takes every hex digit that follows: "\xA3500" would
  // be one escape, not a pound sign and 500.
  x.Title1 = std::string("\xA3") + "500 schedule";
  const std::string path = File("stray.xlsx");
  x.ExecuteSaveAndClose(path);
  ASSERT_TRUE(ui.Scripted()->Errors().empty()) << ui.Scripted()->Errors().front();

  XlsxReadBack book(path);
  ASSERT_TRUE(book.Ok());
  EXPECT_EQ(book.Text("A1"),
            "\xC2\xA3"
            "500 schedule");
  // The single byte A3 becomes the UTF-8 pair C2 A3, and the bell character is gone.
  EXPECT_EQ(book.Text("A3"), "Rent \xC2\xA3");
  EXPECT_EQ(book.Text("A4"), "Unit 1");
  EXPECT_EQ(book.Cell("B4").formula, "SUM(C1:C2)");

  // A skip leaves the test at once, but the checks above have already run and still count.
  if (!ToolAccepts("command -v xmllint") || !ToolAccepts("command -v unzip"))
    GTEST_SKIP() << "xmllint or unzip is not installed (libxml2-utils, unzip)";
  // The pipe reports xmllint's status; a part absent from the package gives it empty input, which
  // it refuses as well.
  for (const char* part : {"xl/worksheets/sheet1.xml", "xl/sharedStrings.xml", "xl/workbook.xml"})
    EXPECT_TRUE(ToolAccepts("unzip -p '" + path + "' " + part + " | xmllint --noout -")) << part;
  if (!ToolAccepts("/usr/bin/python3 -c 'import openpyxl'"))
    GTEST_SKIP() << "openpyxl is not installed (python3-openpyxl)";
  // A second, independent reader: a load that raises and a wrong value in A4 both end in a
  // non-zero exit status.
  EXPECT_TRUE(ToolAccepts(
      "/usr/bin/python3 -c \"import openpyxl, sys; ws = openpyxl.load_workbook(sys.argv[1]).active; "
      "sys.exit(0 if ws['A4'].value == 'Unit 1' else 1)\" '" +
      path + "'"));
}

TEST_F(DataSetToExcelTest, SaveAndCloseMarksOKAndHidesCodeFields) {
  UserInteractionGuard ui;
  TClientDataSet ds;
  // Comes first in the dataset but is hidden by the export, so Name moves up to column A.
  ds.AddField<TStringField>("PropCode", 10);
  ds.AddField<TStringField>("Name", 10);
  ds.CreateDataSet();
  ds.AppendRecord({"X1", "Mill"});
  TORUDataSetToExcel x;
  x.SetDataSet(&ds);
  x.ExecuteSaveAndClose(File("ok.xlsx"));
  XlsxReadBack book(File("ok.xlsx"));
  ASSERT_TRUE(book.Ok());
  EXPECT_EQ(book.Text("A1"), "OK");
  // No title and no gap: labels in row 2.
  EXPECT_EQ(book.Text("A2"), "Name");
  EXPECT_EQ(book.Text("A3"), "Mill");
  // The export hides the field in the dataset itself, and it stays hidden afterwards.
  EXPECT_FALSE(ds.FieldByName("PropCode").Visible());
}

TEST_F(DataSetToExcelTest, EmptyDataSetGivesTitlesAndNoDataFound) {
  UserInteractionGuard ui;
  TClientDataSet ds;
  ds.AddField<TStringField>("Name", 10);
  ds.CreateDataSet();
  TORUDataSetToExcel x;
  x.SetDataSet(&ds);
  x.Title1 = "Empty";
  x.GapAfterTitles = 1;
  x.SheetName = "Bad/Name";  // refused, skipped
  x.ExportFolder = dir_.string();
  x.Execute();
  ASSERT_EQ(opened_.size(), 1u);
  EXPECT_EQ(opened_[0], x.LastFileName());
  XlsxReadBack book(x.LastFileName());
  ASSERT_TRUE(book.Ok());
  EXPECT_EQ(book.Text("A1"), "Empty");
  // Title, two row steps (gap 1), one more step: row 5.
  EXPECT_EQ(book.Text("A5"), "No data found");
  // Just the title and the message: an empty dataset gets no row of labels.
  EXPECT_EQ(book.Cells().size(), 2u);
  EXPECT_NE(book.WorkbookXml().find("name=\"Sheet1\""), std::string::npos);
}

TEST_F(DataSetToExcelTest, ErrorsAreShownNotRaised) {
  UserInteractionGuard ui;
  TClientDataSet ds;
  ds.AddField<TStringField>("Name", 10);
  ds.CreateDataSet();
  ds.AppendRecord({"a"});
  TORUDataSetToExcel x;
  x.SetDataSet(&ds);
  // The save fails because the folder is not there. Reaching the next line shows that no exception
  // came out.
  x.ExecuteSaveAndClose(File("missing/folder/out.xlsx"));
  ASSERT_EQ(ui.Scripted()->Errors().size(), 1u);
  EXPECT_EQ(ui.Scripted()->Errors()[0].rfind(kPrefix, 0), 0u) << ui.Scripted()->Errors()[0];
  EXPECT_GT(ui.Scripted()->Errors()[0].size(), std::string(kPrefix).size());

  // No dataset is set at all; the same guard collects this error, so the count goes from one to
  // two.
  TORUDataSetToExcel none;
  none.ExportFolder = dir_.string();
  none.Execute();
  EXPECT_EQ(ui.Scripted()->Errors().size(), 2u);
}

TEST_F(DataSetToExcelTest, GeneratedFileNameCarriesDateAndLetters) {
  UserInteractionGuard ui;
  // Fixes the date part of the name. Month and day carry no leading zero, hence 2024_3_5 below.
  ClockGuard clock(EncodeDate(2024, 3, 5) + 0.5);
  RandomSeedGuard seed;
  TClientDataSet ds;
  ds.AddField<TStringField>("Name", 10);
  ds.CreateDataSet();
  ds.AppendRecord({"a"});
  TORUDataSetToExcel x;
  // The spaces around the folder must be trimmed, and the empty second title takes up no row, so
  // "T3" follows in A2.
  const std::string path =
      x.GenerateExcelFileForDataset(&ds, "  " + dir_.string() + " ", "Report", "T1", "", "T3", true);
  const std::string expected = dir_.string() + "/Report_2024_3_5_";
  // Four random capitals plus the five characters of ".xlsx". Asserted, since the indexing and
  // substr calls below need this length.
  ASSERT_EQ(path.size(), expected.size() + 4 + 5) << path;
  EXPECT_EQ(path.substr(0, expected.size()), expected);
  for (size_t i = expected.size(); i < expected.size() + 4; ++i) EXPECT_TRUE(std::isupper(path[i])) << path;
  EXPECT_EQ(path.substr(path.size() - 5), ".xlsx");
  XlsxReadBack book(path);
  ASSERT_TRUE(book.Ok());
  EXPECT_EQ(book.Text("A1"), "T1");
  EXPECT_EQ(book.Text("A2"), "T3");
  EXPECT_EQ(x.DataSet(), &ds);

  TStringList names;
  x.SheetName = "Rents";
  // The name follows SheetName as it is now, set after the file was written.
  x.GetWorksheetNamesInActiveWorkbook(names);
  ASSERT_EQ(names.Count(), 1);
  EXPECT_EQ(names[0], "Rents");
}

}  // namespace
