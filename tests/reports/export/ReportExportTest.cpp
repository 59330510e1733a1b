/*
 * Writes a generated estate's reports as PDF, RTF, Excel and mail attachments, then reads the
 * files back with outside tools such as pdftotext, pdfinfo, unrtf and openpyxl. A fixture builds
 * one HTML text, a title page followed by the settings report, and its tests pass that text or an
 * extended form of it to a writer. Two further tests work on a QTextDocument directly, one for how
 * HTML is loaded and one for where pages are cut. Dialogs, the mail client and the document opener
 * are replaced by functions that answer or record at once, so no test waits for a user.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include <QImage>
#include <QProcess>
#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "model/holdings/ORUTenancy.h"
#include "model/results/ORUCFDataRecord.h"
#include "model/scenarios/ORUScenario.h"
#include "model/settings/ORUTenancyValuationSettings.h"
#include "platform/TextFile.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/excel/ORUDataSetToExcel.h"
#include "platform/rtf/RtfReader.h"
#include "reports/export/ReportDocument.h"
#include "reports/export/ReportExcel.h"
#include "reports/export/ReportPageLayout.h"
#include "reports/export/ReportPdf.h"
#include "reports/export/ReportRtf.h"
#include "reports/framework/ReportCustomiser.h"
#include "reports/framework/dmrpHTMLReportManager.h"
#include "reports/modules/dmrpCashflow.h"
#include "reports/modules/dmrpTitlePage.h"
#include "reports/ui/fmReportExportForm.h"
#include "tests/support/PortfolioGenerator.h"
#include "tests/support/TempHomeEnvironment.h"

namespace {

// Registering while the namespace's variables are initialised puts the environment in place before
// the tests run. GoogleTest owns and deletes the object; the variable is there only to make the
// call happen.
const auto* const kHome = ::testing::AddGlobalTestEnvironment(new kestro_test::TempHomeEnvironment);
// Markup characters chosen so that a name which is not escaped in the HTML would turn into bold
// text or vanish instead of being printed as typed.
const std::string kTenant = "<b>&\"";

// Runs a reader of the written file; its standard output, or the failure.
std::string RunReader(const QString& AProgram, const QStringList& AArgs) {
  QProcess process;
  process.start(AProgram, AArgs);
  // The exit status is tested before the exit code because the code means nothing after a crash.
  if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
      process.exitCode() != 0)
    return "FAILED: " + AProgram.toStdString() + " " + process.readAllStandardError().toStdString();
  return process.readAllStandardOutput().toStdString();
}

// Keeps a copy of a written report when KESTRO_SCREENSHOTS names a folder.
void KeepSample(const std::string& AFile) {
  const char* folder = std::getenv("KESTRO_SCREENSHOTS");
  if (!folder || !*folder) return;
  // With an error code passed in, a failed copy does not throw, so a missing sample folder cannot
  // fail a test.
  std::error_code ec;
  std::filesystem::copy_file(AFile, std::filesystem::path(folder) / std::filesystem::path(AFile).filename(),
                             std::filesystem::copy_options::overwrite_existing, ec);
}

// Pages count from 1. Giving the same page as first and last limits the output to it, and the
// final "-" sends the text to standard output.
std::string PdfPageText(const std::string& AFile, int APage) {
  const QString page = QString::number(APage);
  return RunReader(QStringLiteral("pdftotext"), {QStringLiteral("-f"), page, QStringLiteral("-l"), page,
                                                 QString::fromStdString(AFile), QStringLiteral("-")});
}

// The title page and the settings report of a generated 20-unit estate, as
// the viewer builds a set of reports.
class ReportExport : public ::testing::Test {
 protected:
  void SetUp() override {
    // Settings files go first, so that the reports are not shaped by choices saved in an earlier
    // test.
    TReportCustomiser::DeleteAllSettingsFiles();
    Manager = kestro_test::GenerateEstate(20);
    Estate = kestro_test::FirstEstate(*Manager);
    Estate->SetValuationType(vtDCF);
    // One tenancy has both the awkward name and a rate found nowhere else in the setup, so the
    // tests can look for the name and "7.250%" in each output format.
    Estate->GetTenancy(7)->TenantName = kTenant;
    Estate->GetTenancy(7)->TenValSets()->SetDiscountRate(0.0725);
    THTMLReportManagerDM manager;
    // The reports are joined with the <page> mark, which the writers must turn into a page break.
    // The client's name holds a plain "&" that has to come out unchanged.
    HTML = QString::fromStdString(
        manager.StandardHeader() +
        TTitlePageDM::GetTitlePage("<h3><u>Valuation Report</u></h3><h3>" + Estate->DisplayName() + "</h3>",
                                   "", "Me", "", "Client & Co", "Please note", "") +
        "\r\n </p> <page> <p> " + manager.GetHTMLReport(Estate, ReportCode::SettingsDCF, false));
  }
  std::string File(const char* AName) const { return Folder.string() + "/" + AName; }

  // Members are destroyed in reverse order, so World, declared first, outlives the manager and the
  // estate built inside it. Estate points to an object found through Manager and is not deleted
  // here.
  kestro_test::TGeneratedWorld World;
  std::unique_ptr<TORUPortfolioManager> Manager;
  TORUEstate* Estate = nullptr;
  QString HTML;
  // The process number in the name keeps test programs running side by side from deleting each
  // other's folder. The constructor creates the folder and TearDown removes it with its contents.
  std::filesystem::path Folder =
      std::filesystem::temp_directory_path() / ("kestro_reports_" + std::to_string(getpid()));
  void TearDown() override { std::filesystem::remove_all(Folder); }
  ReportExport() { std::filesystem::create_directories(Folder); }
};

// The costs analysis and the valuation summary end a block with "&nbsp"
// (no semicolon): the page shows a space there, not the entity's text.
TEST(ReportDocument, ABareNonBreakingSpaceIsASpace) {
  // The entity without its semicolon stands at the end of the text, before a tag, before a space
  // and directly before a letter, and once next to the complete form.
  for (const char* html : {"<p>Costs</p><p></p>&nbsp", "<td>&nbsp</td><td>&nbsp x</td>", "a&nbsp;b&nbspc"}) {
    QTextDocument document;
    LoadReportDocument(document, QString::fromUtf8(html));
    const QString text = document.toPlainText();
    EXPECT_FALSE(text.contains(QStringLiteral("nbsp"))) << html << " -> " << text.toStdString();
  }
}

// A page that would start with a short note under a table takes the
// table's last row with it; a long paragraph may go on over the page.
TEST(ReportPages, AShortNoteUnderATableStaysWithIt) {
  const struct {
    const char* Name;
    int Lines;      // of the paragraph under the table
    int RoomLines;  // lines of it the first page has room for
    bool Kept;      // it starts on the page of the table's last row
  } cases[] = {{"note, no room", 2, 0, true},
               {"note, room for one line", 2, 1, true},
               {"long paragraph, room for two lines", 8, 2, true},
               {"long paragraph, no room", 8, 0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    QString html = QStringLiteral("<table><tr><th>Cost</th><th>Amount</th></tr>");
    for (int r = 0; r < 12; ++r) html += QStringLiteral("<tr><td>Cost %1</td><td>(1,000)</td></tr>").arg(r);
    html += QStringLiteral("<tr><td><b>TOTAL</b></td><td>(12,000)</td></tr></table><p><i>");
    // The <br> goes in front of each line but the first, so the note is a single paragraph with a
    // known number of lines.
    for (int l = 0; l < c.Lines; ++l)
      html += QStringLiteral("%1Line %2 of the note under the table.").arg(l ? "<br>" : "").arg(l);
    html += QStringLiteral("</i></p>");
    QTextDocument document;
    document.setHtml(html);
    // Fixes the width the text is laid out to; the positions and line counts read below depend on
    // it.
    document.setTextWidth(600);
    // If the document ends in an empty block, the note is the block before it.
    const QTextBlock note = document.lastBlock().text().trimmed().isEmpty() ? document.lastBlock().previous()
                                                                            : document.lastBlock();
    ASSERT_TRUE(note.text().startsWith(QStringLiteral("Line 0"))) << note.text().toStdString();
    QAbstractTextDocumentLayout& layout = *document.documentLayout();
    const QRectF noteRect = layout.blockBoundingRect(note);
    const qreal lineHeight = note.layout()->lineAt(0).height();
    // A line that wrapped would make the count differ and upset the page height worked out from
    // it.
    ASSERT_EQ(note.layout()->lineCount(), c.Lines);
    const QTextBlock total = note.previous();  // the TOTAL row's last cell
    const qreal totalTop = layout.blockBoundingRect(total).top();
    // The half line puts the page end in the middle of a line, away from rounding at its edges.
    // With RoomLines 1 the page ends 1.5 lines below the note's top, so one whole line fits and
    // the second does not.
    const qreal pageHeight = noteRect.top() + lineHeight * (c.RoomLines + 0.5);
    const std::vector<TReportPage> pages = CutReportPages(document, pageHeight);
    ASSERT_GE(pages.size(), 2u);
    // Gives the page whose slice holds a height in the document, or -1 if none does. A slice
    // includes its top but not its bottom, so a height on the border of two slices belongs to the
    // later one.
    auto pageOf = [&pages](qreal AY) {
      for (size_t p = 0; p < pages.size(); ++p)
        for (const TReportPageSlice& slice : pages[p].Slices)
          if (AY >= slice.Top && AY < slice.Bottom) return static_cast<int>(p);
      return -1;
    };
    // Measured at the middle of the first line, since its edge may coincide with a cut.
    const int notePage = pageOf(noteRect.top() + lineHeight / 2);
    EXPECT_EQ(notePage == pageOf(totalTop + 1), c.Kept)
        << "note on page " << notePage << ", TOTAL row on page " << pageOf(totalTop + 1);
    // The 2-line notes must lie whole on one page. The 8 lines with room for 2 are split, and the
    // 8 lines with no room start on the next page and stay together there.
    EXPECT_EQ(pageOf(noteRect.bottom() - lineHeight / 2) == notePage, c.Lines <= 4 || c.RoomLines == 0)
        << "a note is not cut; a long paragraph is";
  }
}

TEST_F(ReportExport, PdfHasTheTitlePageThenTheSettingsOnA4) {
  for (const bool landscape : {false, true}) {
    const std::string file = File(landscape ? "landscape.pdf" : "portrait.pdf");
    TReportPdfOptions options;
    options.Landscape = landscape;
    options.OwnerName = "surveyor@example.com";
    options.Footer = "Report created by Tester";
    const int pages = WriteReportPdf(HTML, file, options);
    ASSERT_GE(pages, 2);
    KeepSample(file);
    const std::string first = PdfPageText(file, 1);
    EXPECT_NE(first.find("Valuation Report"), std::string::npos) << first;
    EXPECT_NE(first.find("Prepared for Client & Co"), std::string::npos) << first;
    // The absence on page 1 and the presence on page 2 together show that the <page> mark took
    // effect.
    EXPECT_EQ(first.find("Valuation Settings"), std::string::npos)
        << "the settings start a page of their own";
    const std::string second = PdfPageText(file, 2);
    EXPECT_NE(second.find("Valuation Settings"), std::string::npos) << second;
    EXPECT_NE(second.find(kTenant), std::string::npos) << "the tenant name as typed\n" << second;
    EXPECT_NE(second.find("7.250%"), std::string::npos) << second;
    EXPECT_NE(second.find("Report created by Tester"), std::string::npos) << "the footer of every page";
    const std::string info = RunReader(QStringLiteral("pdfinfo"), {QString::fromStdString(file)});
    // A4 is 210 by 297 mm, which is 595 by 842 points; landscape swaps width and height.
    EXPECT_NE(info.find(landscape ? "842 x 595 pts (A4)" : "595 x 842 pts (A4)"), std::string::npos) << info;
    EXPECT_NE(info.find("ORU Kestro"), std::string::npos) << info;
  }
}

// In a set of reports each keeps the orientation set (portrait), except
// the cash flow, whose table is wider than a portrait page: its pages are
// landscape, and its Commentary wraps inside its own column, so the ten
// yearly rows of a 20-unit estate take one page (two when the commentary
// keeps a narrow column).
TEST_F(ReportExport, EachReportHasItsOwnOrientationAndTheCommentaryWrapsInItsColumn) {
  TORUScenario* scenario = Estate->GetDCFScenarioFromObjectsYields();
  ASSERT_NE(scenario, nullptr);
  THTMLReportManagerDM manager;
  TORUCFDataRecord* record = scenario->MainCFDataRecord();
  // When the record has no version for the manager's cash flow basis the pointer is null, and the
  // main record is reported instead.
  if (TORUCFDataRecord* yearly = record->GetCFDataRecordForReport(manager.CashflowBasis)) record = yearly;
  const QString separator = QStringLiteral("\r\n </p> <page> <p> ");
  // The settings report comes again after the cash flow, which shows that the orientation goes
  // back to portrait and does not stay landscape from there on.
  const QString html = HTML + separator + QString::fromStdString(manager.GetHTMLReport(record, 80, false)) +
                       separator +
                       QString::fromStdString(manager.GetHTMLReport(Estate, ReportCode::SettingsDCF, false));
  const std::string file = File("orientations.pdf");
  TReportPdfOptions options;
  options.Footer = "Report created by Tester";
  const int pages = WriteReportPdf(html, file, options);
  KeepSample(file);
  // Given a page range, pdfinfo prints one size line per page, where without it a single size
  // would stand for the document.
  const std::string info =
      RunReader(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                            QString::number(pages), QString::fromStdString(file)});
  int cashflowPages = 0, portraitPages = 0;
  for (int page = 1; page <= pages; ++page) {
    // pdfinfo pads the page number to four places, so a number of one digit follows three more
    // blanks and one of two digits two more. The text searched for has to match that padding.
    const std::string size =
        "Page " + std::string(page < 10 ? "   " : "  ") + std::to_string(page) + " size: ";
    const size_t at = info.find(size);
    ASSERT_NE(at, std::string::npos) << info;
    // The width comes first, so a line starting with 842 is landscape. The comparison stops before
    // the last digit of the height.
    const bool landscape = info.compare(at + size.size(), 9, " 842 x 59") == 0;
    const std::string text = PdfPageText(file, page);
    const bool cashflow = text.find("Commentary") != std::string::npos;
    cashflowPages += cashflow;
    portraitPages += !landscape;
    // The word "Commentary" marks a cash flow page. Comparing the two flags on each page catches a
    // landscape settings page as well as a portrait cash flow page.
    EXPECT_EQ(landscape, cashflow) << "page " << page << "\n" << text;
  }
  EXPECT_GE(portraitPages, 3) << "the title page and the settings before and after";
  EXPECT_EQ(cashflowPages, 1) << "the ten yearly rows with their commentary";
}

TEST_F(ReportExport, RtfReadsBackWithItsText) {
  const std::string file = File("report.rtf");
  WriteReportRtf(HTML, file);
  // Two readers are used: unrtf shows that another program accepts the file, and RtfToPlainText
  // below checks the tenant's name character by character.
  const std::string text =
      RunReader(QStringLiteral("unrtf"), {QStringLiteral("--text"), QString::fromStdString(file)});
  EXPECT_EQ(text.find("FAILED"), std::string::npos) << text;
  EXPECT_NE(text.find("Valuation Settings"), std::string::npos) << text;
  EXPECT_NE(text.find("7.250%"), std::string::npos);
  const std::string plain = RtfToPlainText(ReadTextFile(file));
  EXPECT_NE(plain.find(kTenant), std::string::npos) << "the tenant name as typed";
  EXPECT_NE(plain.find("Valuation Report"), std::string::npos);
  EXPECT_NE(ReadTextFile(file).find("\\page"), std::string::npos) << "each report starts a page";
  // \trowd is the RTF control word that begins a table row, so finding it shows that tables were
  // written as tables.
  EXPECT_NE(ReadTextFile(file).find("\\trowd"), std::string::npos);
}

// The cash-flow page (its table inside the page's frame table) with its
// chart: the table stays a table of its columns, the chart a picture.
TEST_F(ReportExport, RtfHoldsTheCashflowTableAndTheChartPicture) {
  TORUScenario* scenario = Estate->GetDCFScenarioFromObjectsYields();
  ASSERT_NE(scenario, nullptr);
  const std::string chart = File("chart.png");
  // A plain filled image is enough, as the test asks only whether a picture is embedded and not
  // what it shows.
  QImage picture(300, 200, QImage::Format_RGB32);
  picture.fill(Qt::darkGreen);
  ASSERT_TRUE(picture.save(QString::fromStdString(chart)));
  THTMLReportManagerDM manager;
  const std::string html = manager.StandardHeader() + TCashflowReportDM::GetCashflowReportForDCF(
                                                          *scenario->MainCFDataRecord(), chart, nullptr);
  const std::string file = File("cashflow.rtf");
  WriteReportRtf(QString::fromStdString(html), file);
  const std::string rtf = ReadTextFile(file);
  const size_t total = rtf.find("TOTAL:");
  ASSERT_NE(total, std::string::npos);
  // The row around "TOTAL:" is cut out by searching back for the nearest row start and forward for
  // the row end. With nested tables in the page, the nearest start is the one of the innermost
  // row.
  const size_t rowStart = rtf.rfind("\\trowd", total);
  const size_t rowEnd = rtf.find("\\row", total);
  ASSERT_NE(rowStart, std::string::npos);
  ASSERT_NE(rowEnd, std::string::npos);
  const std::string row = rtf.substr(rowStart, rowEnd - rowStart);
  size_t cells = 0;
  // \cell is counted only when a blank or a line break follows, because \cellx, which sets a
  // column's right edge, begins with the same letters. The loop below counts the second form.
  for (size_t at = row.find("\\cell "); at != std::string::npos; at = row.find("\\cell ", at + 1)) ++cells;
  for (size_t at = row.find("\\cell\n"); at != std::string::npos; at = row.find("\\cell\n", at + 1)) ++cells;
  EXPECT_GE(cells, 5u) << "the TOTAL row is a row of its columns\n" << row;
  EXPECT_EQ(row.find("\\line"), std::string::npos) << "no table written as lines of one cell\n" << row;
  EXPECT_NE(rtf.find("{\\pict\\pngblip"), std::string::npos) << "the chart is a picture";
  // Qt keeps the character U+FFFC in a document's text where an image stands. The writer has to
  // replace it with the picture and not write it out as well.
  EXPECT_EQ(RtfToPlainText(rtf).find("\xEF\xBF\xBC"), std::string::npos) << "no object placeholder";
  const std::string text =
      RunReader(QStringLiteral("unrtf"), {QStringLiteral("--text"), QString::fromStdString(file)});
  EXPECT_NE(text.find("TOTAL:"), std::string::npos) << text.substr(0, 400);
}

TEST_F(ReportExport, WorkbookHoldsTheRowsAsShown) {
  const std::string file = WriteReportExcel(HTML, File("report.xlsx"));
  ASSERT_FALSE(file.empty());
  // Prints a row per line with the cells joined by "|" and empty cells as nothing. Finding the
  // tenant's name between two bars therefore means that it fills a cell by itself.
  const std::string script =
      "import openpyxl,sys\n"
      "ws=openpyxl.load_workbook(sys.argv[1]).active\n"
      "for row in ws.iter_rows(values_only=True):\n"
      "  print('|'.join('' if v is None else str(v) for v in row))\n";
  const std::string rows =
      RunReader(QStringLiteral("/usr/bin/python3"),
                {QStringLiteral("-c"), QString::fromStdString(script), QString::fromStdString(file)});
  EXPECT_NE(rows.find("Valuation Settings"), std::string::npos) << rows;
  EXPECT_NE(rows.find("|" + kTenant + "|"), std::string::npos) << rows;
  EXPECT_NE(rows.find("7.250%"), std::string::npos);
}

TEST_F(ReportExport, MailSendsThePdfFirstAndStopsOnCancel) {
  std::vector<std::vector<std::string>> mails;
  // The function put in place of the mail client checks the subject and the start of the text on
  // each call and keeps the list of files for later.
  TReportExportForm::SetMailClient(
      [&](const std::string& subject, const std::string& body, const std::vector<std::string>& files) {
        EXPECT_EQ(subject, "Valuation Report");
        EXPECT_EQ(body.rfind("Report attached.", 0), 0u);
        mails.push_back(files);
      });
  // An empty file name is what a cancelled save dialog gives. The export must then return false
  // and send nothing.
  TReportExportForm::SetAskSaveFileName([](const std::string&) { return std::string(); });
  EXPECT_FALSE(TReportExportForm::ExportToPDFAndEmail({HTML, ""}, TDPISettingsForPDF::dpi96, true, "me",
                                                      "Valuation Report", "", ""));
  EXPECT_TRUE(mails.empty()) << "Cancel stops the mail";

  const std::string pdf = File("mailed.pdf");
  TReportExportForm::SetAskSaveFileName([&](const std::string&) { return pdf; });
  EXPECT_TRUE(TReportExportForm::ExportToPDFAndEmail({HTML, ""}, TDPISettingsForPDF::dpi128, true, "me",
                                                     "Valuation Report", "/x/a.xlsx", "/x/b.tvx"));
  ASSERT_EQ(mails.size(), 1u);
  // The order matters: the PDF just written comes first, then the two extra files as named by the
  // caller. Those paths lead nowhere, as the mail client here only records them.
  EXPECT_EQ(mails[0], (std::vector<std::string>{pdf, "/x/a.xlsx", "/x/b.tvx"}));
  EXPECT_GT(std::filesystem::file_size(pdf), 1000u);
  // Both functions refer to locals of this test, mails and pdf, so they are removed before those
  // go out of scope.
  TReportExportForm::SetMailClient(nullptr);
  TReportExportForm::SetAskSaveFileName(nullptr);
}

TEST_F(ReportExport, PdfExportAsksTheOrientationWhenTold) {
  // An opener that does nothing keeps the exported PDFs from being shown on the desktop.
  auto previousOpen = SetOpenDocumentHook([](const std::string&) {});
  int asked = 0;
  // Answering true asks for landscape. Only the first of the two exports may call this, so the
  // counter must stand at 1 after both, and the second file must be portrait.
  TReportExportForm::SetAskOrientation([&] {
    ++asked;
    return true;
  });
  const std::string landscape = TReportExportForm::ExportHTMLViewerToPDF(
      {HTML, ""}, TDPISettingsForPDF::dpiDontTrack, "me", File("asked.pdf"), true, true);
  const std::string portrait = TReportExportForm::ExportHTMLViewerToPDF(
      {HTML, ""}, TDPISettingsForPDF::dpi96, "me", File("unasked.pdf"), false, false);
  EXPECT_EQ(asked, 1);
  EXPECT_NE(
      RunReader(QStringLiteral("pdfinfo"), {QString::fromStdString(landscape)}).find("842 x 595 pts (A4)"),
      std::string::npos);
  EXPECT_NE(
      RunReader(QStringLiteral("pdfinfo"), {QString::fromStdString(portrait)}).find("595 x 842 pts (A4)"),
      std::string::npos);
  TReportExportForm::SetAskOrientation(nullptr);
  SetOpenDocumentHook(previousOpen);
}

}  // namespace
