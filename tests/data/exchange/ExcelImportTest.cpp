// The Excel import without its window: reading workbooks, matching headings,
// reading date cells and the preview schedule.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>

#include "data/exchange/ExcelImport.h"
#include "data/exchange/ExcelWorkbook.h"
#include "data/exchange/ORUExcelDataSet.h"
#include "data/schedule/dmCDStoObjects.h"
#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUPortfolio.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "model/holdings/ORUTenancy.h"
#include "platform/Clock.h"
#include "platform/Exceptions.h"
#include "platform/Random.h"
#include "platform/UserInteraction.h"
#include "platform/excel/ORUDataSetToExcel.h"
#include "tests/support/TempFolder.h"

namespace {

// Checks the Excel import from raw cell to finished tenancy, with no window on the screen. The
// first tests feed headings, dates and numbers straight to MatchColumns, ImportedDate and
// ImportedNumber. The next open stored workbooks through TExcelWorkbook, where a damaged file must
// end in an Exception with a readable message. The ExcelPreview tests join the steps in their
// working order: a TORUExcelDataSet is given file and range and opened, its headings go through
// MatchColumns, and BuildPreview fills the schedule's cdTenancyData from both.
const std::string kFolder = std::string(KESTRO_FIXTURES) + "/data/excel/";

struct TMatchCase {
  const char* Name;
  std::vector<std::string> Columns;
  // One entry per heading, in the same order; an empty string means that the heading found no
  // match.
  std::vector<std::string> Expected;
};

class HeadingMatch : public ::testing::TestWithParam<TMatchCase> {};

TEST_P(HeadingMatch, GuessesFromTheSearchTerms) {
  TClientDataSet matches;
  MatchColumns(GetParam().Columns, matches);
  std::vector<std::string> got;
  // The match table holds one record per heading, so walking it in order gives a list that can be
  // compared with Expected as a whole.
  for (matches.First(); !matches.Eof(); matches.Next()) {
    got.push_back(matches.FieldByName("ORUName").AsString());
    // Include is expected to be set even on a heading that found no match, whose ORUName is empty.
    EXPECT_TRUE(matches.FieldByName("Include").AsBoolean());
  }
  EXPECT_EQ(got, GetParam().Expected);
}

// An entry of the match table serves one heading. "Lease End Date" takes its entry, so "End" after
// it stays empty; "Rent Review" takes Current Rent, so the plain "Rent" after it goes without.
// Headings are handled from left to right, and their order therefore changes the result. The
// lower-case "lease start date" shows that case does not matter.
INSTANTIATE_TEST_SUITE_P(
    Cases, HeadingMatch,
    ::testing::Values(TMatchCase{"PlainNames",
                                 {"Unit", "Tenant", "Rent", "ERV", "Area"},
                                 {"Unit Name", "Tenant", "Current Rent", "Current ERV", "Area"}},
                      TMatchCase{"UsedUpEntries", {"Lease End Date", "End"}, {"Lease End Date", ""}},
                      TMatchCase{"LaterTermWins", {"Rent Review", "Rent"}, {"Current Rent", ""}},
                      TMatchCase{"StartThenFullName",
                                 {"lease start date", "Prev Valn 2 Year", "Fixed Inc AMT 8"},
                                 {"Lease Start Date", "Previous Valuation Date 2", "Fixed Uplift Amount 8"}}),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

TEST(ExcelImport, TheTableHasItsSixtyFiveEntries) {
  // The size is asserted first because the next lines index the table up to 64, its last entry.
  ASSERT_EQ(ColumnMatchTable().size(), 65u);
  EXPECT_EQ(ColumnMatchTable()[64].SearchTerm, "Use");
  EXPECT_EQ(ColumnMatchTable()[35].FieldName, "PreviousValuation1Gross");
}

struct TDateCase {
  const char* Name;
  const char* Text;
  // No value means that the text cannot be read, which is different from 0, the result for an
  // empty cell.
  std::optional<TDateTime> Expected;
};

class DateCell : public ::testing::TestWithParam<TDateCase> {};

TEST_P(DateCell, ReadsAsTheImportDoes) { EXPECT_EQ(ImportedDate(GetParam().Text), GetParam().Expected); }

// A year alone becomes the last day of March: "2015" gives 42094, the day number of 31 March 2015.
// A blank cell gives 0, while a day that the calendar lacks, such as 31/02/2020, is refused and
// not moved on to the next month.
INSTANTIATE_TEST_SUITE_P(Cases, DateCell,
                         ::testing::Values(TDateCase{"YearAlone", "2015", 42094},  // 31 March 2015
                                           TDateCase{"DayFirst", "24/03/2030", EncodeDate(2030, 3, 24)},
                                           TDateCase{"Empty", " ", 0},
                                           TDateCase{"Unreadable", "soon", std::nullopt},
                                           TDateCase{"NoSuchDay", "31/02/2020", std::nullopt},
                                           TDateCase{"NotALeapYear", "29/02/2001", std::nullopt}),
                         [](const auto& AInfo) { return std::string(AInfo.param.Name); });

struct TNumberCase {
  const char* Name;
  const char* Text;
  // As with dates, an empty optional marks unreadable text and 0.0 marks an empty cell.
  std::optional<double> Expected;
};

class NumberCell : public ::testing::TestWithParam<TNumberCase> {};

TEST_P(NumberCell, ReadsAsTheImportDoes) { EXPECT_EQ(ImportedNumber(GetParam().Text), GetParam().Expected); }

// Brackets make a number negative and a percent sign is dropped without dividing, so "5.25%" gives
// 5.25 and not 0.0525. "240000,50" is refused, since dropping its comma would give 24000050.
// "1e309" lies beyond the largest double, about 1.8e308. The pound sign's literal ends before
// "9,750" because a hex escape would take the 9 as one more digit.
INSTANTIATE_TEST_SUITE_P(Cases, NumberCell,
                         ::testing::Values(TNumberCase{"Plain", "12500", 12500.0},
                                           TNumberCase{"Thousands", "1,234,567.5", 1234567.5},
                                           TNumberCase{"PoundsInBrackets",
                                                       "(\xC2\xA3"
                                                       "9,750)",
                                                       -9750.0},
                                           TNumberCase{"Percent", "5.25%", 5.25},
                                           TNumberCase{"Empty", "", 0.0},
                                           TNumberCase{"Words", "twenty thousand", std::nullopt},
                                           TNumberCase{"DecimalComma", "240000,50", std::nullopt},
                                           TNumberCase{"TrailingWord", "12500 pa", std::nullopt},
                                           TNumberCase{"TooLarge", "1e309", std::nullopt}),
                         [](const auto& AInfo) { return std::string(AInfo.param.Name); });

TEST(ExcelWorkbook, ReadsTheNamedRangeOfAnOpenpyxlWorkbook) {
  const TExcelWorkbook book(kFolder + "schedule_openpyxl.xlsx");
  ASSERT_EQ(book.RangeNames().size(), 1u);
  EXPECT_EQ(book.RangeNames()[0].Name, "Tenancies");
  EXPECT_EQ(book.RangeNames()[0].SheetNumber, 1);
  // The range is called "Tenancies" in the workbook; asking in lower case shows that the lookup
  // ignores case.
  const TExcelTable table = book.ReadTable("tenancies");
  // The last heading, F10, stands in tenth place, so its number agrees with its position among the
  // columns.
  const std::vector<std::string> headings = {
      "Property Name",    "Unit",  "Tenant",     "Current Rent", "Lease Start Date", "Lease Expiry",
      "Prev Valn 2 Year", "Notes", "Date Notes", "F10"};
  EXPECT_EQ(table.Headings, headings);
  // Asserted, not just expected, because the lines below index rows 0 and 2.
  ASSERT_EQ(table.Rows.size(), 4u) << "the empty row is left out";
  EXPECT_EQ(table.Rows[0][4].Kind, TExcelCell::ckDate);
  EXPECT_EQ(table.Rows[0][4].Number, EncodeDate(2019, 3, 25));
  EXPECT_EQ(table.Rows[0][6].Kind, TExcelCell::ckNumber) << "a year is a number, not a date";
  // The rent was typed as text and keeps its comma here; turning it into a number is left to the
  // later import step, which the preview test checks on the same row.
  EXPECT_EQ(table.Rows[2][3].Text, "9,750");
}

TEST(ExcelWorkbook, ReadsTheWorksheetOfAnXlsWorkbook) {
  const TExcelWorkbook book(kFolder + "schedule_xlwt.xls");
  EXPECT_FALSE(book.IsXlsx());
  ASSERT_EQ(book.RangeNames().size(), 1u);
  // A worksheet is offered under its name with a dollar sign at the end, and ReadTable takes that
  // same name.
  EXPECT_EQ(book.RangeNames()[0].Name, "Schedule$");
  const TExcelTable table = book.ReadTable("Schedule$");
  EXPECT_EQ(table.Headings.size(), 8u);
  ASSERT_EQ(table.Rows.size(), 4u);
  EXPECT_EQ(table.Rows[0][5].Kind, TExcelCell::ckDate);
  EXPECT_EQ(table.Rows[0][5].Number, EncodeDate(2029, 3, 24));
}

TEST(ExcelWorkbook, RefusesWhatIsNotAWorkbook) {
  kestro_test::TempFolder folder("kestro_excel");
  // The signature bytes and "cut" are joined from two strings, since in one literal the c would be
  // read as a further hex digit of the last escape.
  const struct {
    const char* name;
    std::string bytes;
  } files[] = {{"text.xlsx", "Unit,Tenant\n"},
               {"cut.xlsx", "PK\x03\x04 cut short"},
               {"cut.xls", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + "cut"}};
  for (const auto& f : files) {
    const std::string path = (folder.Path() / f.name).string();
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the workbook opens the file.
    std::ofstream(path, std::ios::binary) << f.bytes;
    // The braces matter: with round brackets the statement would declare a new variable called
    // path and not open the file.
    EXPECT_THROW(TExcelWorkbook{path}, Exception) << f.name;
  }
}

// freexl follows a wild pointer on this file (found by fuzzing); the
// workbook's reader process stops on it, the test process lives on.
TEST(ExcelWorkbook, ACraftedXlsThatUpsetsItsReaderGivesAMessage) {
  try {
    const TExcelWorkbook book(kFolder + "crafted_freexl.xls");
    // Opening and reading both stand inside the try, so the message may come from either step.
    for (const TExcelRangeName& range : book.RangeNames()) book.ReadTable(range.Name);
    ADD_FAILURE() << "the crafted workbook was read";
  } catch (const Exception& e) {
    // The message carries the file name without its folder.
    EXPECT_EQ("Sorry, the workbook crafted_freexl.xls cannot be read: it is damaged.", std::string(e.what()));
  }
  const TExcelWorkbook good(kFolder + "schedule_xlwt.xls");
  EXPECT_EQ(good.ReadTable("Schedule$").Rows.size(), 4u) << "the next workbook reads as before";
}

// The reader's output alone (as the fuzz target gives it) builds the same
// workbook as the reader process; output out of form is refused as damaged.
TEST(ExcelWorkbook, TheReadersOutputReadsAsTheWorkbookItCameFrom) {
  std::ifstream in(std::string(KESTRO_FIXTURES) + "/data/fuzz_excel/schedule_xlwt_reader_output.txt",
                   std::ios::binary);
  const std::string output{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const TExcelWorkbook read(kFolder + "schedule_xlwt.xls");
  // The name given here has no folder and serves as a label; the content comes from the output
  // string.
  const std::unique_ptr<TExcelWorkbook> given =
      TExcelWorkbook::FromXlsReaderOutput("schedule_xlwt.xls", output);
  ASSERT_EQ(given->SheetNames(), read.SheetNames());
  const TExcelTable a = read.ReadTable("Schedule$"), b = given->ReadTable("Schedule$");
  EXPECT_EQ(b.Headings, a.Headings);
  // Equal row counts are asserted before the loops, which index both tables by the rows of the
  // first.
  ASSERT_EQ(b.Rows.size(), a.Rows.size());
  for (size_t r = 0; r < a.Rows.size(); ++r)
    for (size_t c = 0; c < a.Rows[r].size(); ++c) {
      EXPECT_EQ(b.Rows[r][c].Kind, a.Rows[r][c].Kind) << r << "," << c;
      EXPECT_EQ(b.Rows[r][c].AsText(), a.Rows[r][c].AsText()) << r << "," << c;
    }
  // The first text is short but has its END line; the second is real output that stops halfway.
  // The failure message shows no more than 20 characters of either.
  for (const std::string& bad : {std::string("XLS2\nEND\n"), output.substr(0, output.size() / 2)})
    EXPECT_THROW(TExcelWorkbook::FromXlsReaderOutput("cut.xls", bad), Exception) << bad.substr(0, 20);
}

// The worksheet record points at the start of the workbook stream: the
// library then lists no worksheet at all.
TEST(ExcelWorkbook, AnXlsWhoseWorksheetsDoNotReadIsRefusedWithAMessage) {
  try {
    // The constructor itself must refuse this file, so no table is read here.
    const TExcelWorkbook book(kFolder + "damaged_sheets.xls");
    ADD_FAILURE() << "opened with " << book.RangeNames().size() << " ranges and no message";
  } catch (const Exception& e) {
    EXPECT_EQ(
        "Sorry, the workbook damaged_sheets.xls cannot be read: it is damaged: it holds no worksheet that "
        "can be read.",
        std::string(e.what()));
  }
}

// GoogleTest builds a new fixture for each test, so the two previews share no clock, seed or
// folder. The members are created in the order written and destroyed in reverse.
class ExcelPreview : public ::testing::Test {
 protected:
  // The half day added to the date sets the clock to noon.
  ClockGuard clock_{EncodeDate(2025, 3, 25) + 0.5};
  RandomSeedGuard seed_{46};
  UserInteractionGuard ui_;
  kestro_test::TempFolder folder_{"kestro_excel_import"};
};

TEST_F(ExcelPreview, OpenpyxlWorkbookGivesTheExpectedTenancies) {
  TORUExcelDataSet range;
  // File and range are set before Open, and the column list is asked for after it.
  range.SetExcelFileName(kFolder + "schedule_openpyxl.xlsx");
  range.SetExcelRangeName("Tenancies");
  range.Open();
  TStringList columns;
  range.GetListOfColumns(columns);
  std::vector<std::string> names;
  for (int i = 0; i < columns.Count(); ++i) names.push_back(columns[i]);
  TClientDataSet matches;
  MatchColumns(names, matches);
  TCDStoObjectsDM schedule;
  BuildPreview(range, matches, schedule);

  TDataSet& d = schedule.cdTenancyData;
  ASSERT_EQ(d.RecordCount(), 4);
  d.First();
  EXPECT_EQ(d.FieldByName("UnitName").AsString(), "Unit 1");
  EXPECT_EQ(d.FieldByName("Rent").AsFloat(), 12500);
  EXPECT_EQ(d.FieldByName("LeaseStart").AsFloat(), EncodeDate(2019, 3, 25));
  EXPECT_EQ(d.FieldByName("LeaseEnd").AsFloat(), EncodeDate(2029, 3, 24));
  EXPECT_EQ(d.FieldByName("PreviousValuation2Date").AsFloat(), 42094) << "2015 is 31 March 2015";
  // Record numbers start at 1, so this is Rows[2] of the workbook test, the row whose rent is the
  // text "9,750".
  d.SetRecNo(3);
  EXPECT_EQ(d.FieldByName("Rent").AsFloat(), 9750) << "a number kept as text";
  EXPECT_EQ(d.FieldByName("LeaseStart").AsFloat(), EncodeDate(2020, 12, 25)) << "a date kept as text";

  // The folder and the mode are set before the call that saves the files. The four tenancies then
  // end up in two portfolio files.
  schedule.SaveDirectory = folder_.Str();
  schedule.CDStoObjectsMode = ctomAddToSeperatePortfolios;
  schedule.CDSToEstateMultiple();
  ASSERT_EQ(schedule.SavedFiles().size(), 2u);
  EXPECT_EQ(std::filesystem::path(schedule.SavedFiles()[0]).filename(), "Mill Lane.okf");
  EXPECT_EQ(std::filesystem::path(schedule.SavedFiles()[1]).filename(), "Station Road.okf");
}

TEST_F(ExcelPreview, WorkbookOfTheProgramsOwnExporter) {
  TClientDataSet source;
  source.AddField(TFieldType::ftString, "Unit", 20);
  source.AddField(TFieldType::ftString, "Tenant", 40);
  source.AddField(TFieldType::ftCurrency, "Rent");
  source.AddField(TFieldType::ftDate, "Lease End Date");
  // The fields are defined first, then the data set is created, and records can be added after
  // that.
  source.CreateDataSet();
  source.AppendRecord({"Unit A", "Jones", 15000.0, EncodeDate(2031, 6, 23)});
  // The empty TVariant stands for a missing lease end; it must survive the export and the import
  // as null, which is checked on the second record below.
  source.AppendRecord({"Unit B", "VACANT", 0.0, TVariant()});
  TORUDataSetToExcel exporter;
  exporter.SetDataSet(&source);
  exporter.SheetName = "Rents";
  const std::string file = (folder_.Path() / "export.xlsx").string();
  exporter.ExecuteSaveAndClose(file);

  TORUExcelDataSet range;
  range.SetExcelFileName(file);
  // Row 2 holds the headings and rows 3 and 4 the two records; columns A to D are the four fields.
  range.SetExcelRangeName("Rents$A2:D4");  // below the exporter's mark
  range.Open();
  TClientDataSet matches;
  MatchColumns({"Unit", "Tenant", "Rent", "Lease End Date"}, matches);
  TCDStoObjectsDM schedule;
  BuildPreview(range, matches, schedule);
  TDataSet& d = schedule.cdTenancyData;
  ASSERT_EQ(d.RecordCount(), 2);
  d.First();
  EXPECT_EQ(d.FieldByName("Tenant").AsString(), "Jones");
  EXPECT_EQ(d.FieldByName("Rent").AsFloat(), 15000);
  EXPECT_EQ(d.FieldByName("LeaseEnd").AsFloat(), EncodeDate(2031, 6, 23));
  d.Next();
  EXPECT_TRUE(d.FieldByName("LeaseEnd").IsNull());

  // without a named range the worksheet is offered
  ASSERT_EQ(TExcelWorkbook(file).RangeNames().size(), 1u);
  EXPECT_EQ(TExcelWorkbook(file).RangeNames()[0].Name, "Rents$");
  // a range of whole rows ends at the sheet's last used column
  for (const char* name : {"Rents$A2:XFD1048576", "Rents$A:XFD"}) {
    // XFD1048576 is the last cell of an xlsx sheet. Taken literally, either range would make rows
    // of 16384 cells, where four are used.
    const TExcelTable table = TExcelWorkbook(file).ReadTable(name);
    EXPECT_EQ(table.Headings.size(), 4u) << name;
    for (const auto& row : table.Rows) EXPECT_EQ(row.size(), 4u) << name;
  }
}

}  // namespace
