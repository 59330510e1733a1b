#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <QCheckBox>
#include <QProcess>
#include <QRegularExpression>

#include "app/ui/analysis/ReportChartFramesPainter.h"
#include "model/holdings/ORUPortfolio.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "reports/charts/ReportChartPainter.h"
#include "reports/export/ReportPdf.h"
#include "reports/framework/ReportCustomiser.h"
#include "reports/ui/fmHTMLReportManager.h"
#include "reports/ui/frHTMLReportManager.h"
#include "tests/app/KestroTestHome.h"
#include "tests/support/PortfolioGenerator.h"

namespace {

QString RunReader(const QString& AProgram, const QStringList& AArgs) {
  QProcess process;
  process.start(AProgram, AArgs);
  if (!process.waitForFinished(60000) || process.exitCode() != 0) return QString();
  return QString::fromUtf8(process.readAllStandardOutput());
}

// The text of an HTML fragment as the page shows it.
QString PlainText(const QString& AHTML) {
  static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
  QString text = AHTML;
  text.replace(tag, QStringLiteral(" "));
  text.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
  text.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
  text.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
  text.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
  text.replace(QStringLiteral("&#39;"), QStringLiteral("'"));
  text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
  return text;
}

// The PDF's text with its typographic ligatures as letters.
QString WithoutLigatures(QString AText) {
  const std::pair<char16_t, const char*> ligatures[] = {
      {0xFB00, "ff"}, {0xFB01, "fi"}, {0xFB02, "fl"}, {0xFB03, "ffi"}, {0xFB04, "ffl"}};
  for (const auto& [ligature, letters] : ligatures)
    AText.replace(QChar(ligature), QString::fromLatin1(letters));
  return AText;
}

// The words of A, in order, are among those of B, in order.
bool WordsInOrder(const QString& A, const QString& B) {
  const QStringList words = A.split(QChar(' '), Qt::SkipEmptyParts);
  const QStringList of = B.split(QChar(' '), Qt::SkipEmptyParts);
  qsizetype at = 0;
  for (const QString& word : words) {
    while (at < of.size() && of[at] != word) ++at;
    if (at++ >= of.size()) return false;
  }
  return !words.isEmpty();
}

QString Squeezed(const QString& AText) { return AText.simplified(); }

// The summaries of a generated portfolio, as the viewer builds them for
// printing (charts included), written as a PDF and read back as laid-out
// text. KESTRO_REPORT_UNITS sets the size (251 for the large sample).
class SummariesPdf : public kestro_test::KestroTestHome {
 protected:
  SummariesPdf() : KestroTestHome(false) {}
  static int Units() {
    const char* units = std::getenv("KESTRO_REPORT_UNITS");
    return units && *units ? std::atoi(units) : 40;
  }
  void SetUp() override {
    KestroTestHome::SetUp();
    TReportCustomiser::DeleteAllSettingsFiles();
    Manager = kestro_test::GeneratePortfolio(Units());
    TORUPortfolio* portfolio = Manager->GetPortfolio(0);
    portfolio->SetValuationType(vtDCF);
    ASSERT_NE(portfolio->GetDCFScenarioFromObjectsYields(), nullptr);
    Manager->SetLastValuedObject(portfolio);
    SetReportChartPainter(std::make_shared<TReportChartFramesPainter>());
    THTMLReportViewerForm form;
    form.SetORUPortfolioManager(Manager.get());
    THTMLReportManagerFrame& frame = *form.ReportFrame();
    frame.cbIncludeCharts->setChecked(true);
    frame.JustSummaries();
    frame.BuildAllSelectedReports();
    HTML = frame.AllPages().HTML;
    TReportPdfOptions options;
    options.Footer = QStringLiteral("Report created by Tester");
    Pages = WriteReportPdf(HTML, File.string(), options);
    const QString text =
        RunReader(QStringLiteral("pdftotext"),
                  {QStringLiteral("-layout"), QString::fromStdString(File.string()), QStringLiteral("-")});
    PageTexts = WithoutLigatures(text).split(QChar('\f'));
    if (!PageTexts.isEmpty() && PageTexts.back().trimmed().isEmpty()) PageTexts.removeLast();
    if (const char* folder = std::getenv("KESTRO_SCREENSHOTS"); folder && *folder)
      for (const std::filesystem::path& chart : Charts())
        std::filesystem::copy_file(chart, std::filesystem::path(folder) / chart.filename(),
                                   std::filesystem::copy_options::overwrite_existing);
    if (const char* folder = std::getenv("KESTRO_SCREENSHOTS"); folder && *folder)
      std::filesystem::copy_file(File, std::filesystem::path(folder) / "summaries.pdf",
                                 std::filesystem::copy_options::overwrite_existing);
  }
  std::vector<std::filesystem::path> Charts() const {
    std::vector<std::filesystem::path> files;
    static const QRegularExpression image(QStringLiteral("<IMG SRC=\"([^\"]*)\""),
                                          QRegularExpression::CaseInsensitiveOption);
    for (auto m = image.globalMatch(HTML); m.hasNext();)
      files.emplace_back(m.next().captured(1).toStdString());
    return files;
  }
  void TearDown() override {
    SetReportChartPainter(nullptr);
    std::filesystem::remove_all(Folder);
    KestroTestHome::TearDown();
  }

  // The cells of each table row of the HTML, as shown (AHeaders: the
  // header rows only).
  std::vector<QStringList> Rows(bool AHeaders = false) const {
    // A row with no row inside it: the innermost rows.
    static const QRegularExpression row(
        QStringLiteral("<tr\\b[^>]*>((?:(?!<tr\\b).)*?)</tr>"),
        QRegularExpression::DotMatchesEverythingOption | QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression cell(
        QStringLiteral("<t[dh]\\b[^>]*>(.*?)</t[dh]>"),
        QRegularExpression::DotMatchesEverythingOption | QRegularExpression::CaseInsensitiveOption);
    std::vector<QStringList> rows;
    for (auto r = row.globalMatch(HTML); r.hasNext();) {
      const QString inner = r.next().captured(1);
      if (AHeaders && !inner.contains(QStringLiteral("<th"), Qt::CaseInsensitive)) continue;
      QStringList cells;
      for (auto c = cell.globalMatch(inner); c.hasNext();) cells << Squeezed(PlainText(c.next().captured(1)));
      rows.push_back(cells);
    }
    return rows;
  }

  kestro_test::TGeneratedWorld World;
  std::unique_ptr<TORUPortfolioManager> Manager;
  QString HTML;
  int Pages = 0;
  QStringList PageTexts;
  std::filesystem::path Folder =
      std::filesystem::temp_directory_path() / ("kestro_pages_" + std::to_string(getpid()));
  std::filesystem::path File = (std::filesystem::create_directories(Folder), Folder / "summaries.pdf");
};

TEST_F(SummariesPdf, NothingIsSplitAndEveryTablePageStartsWithItsHeader) {
  ASSERT_EQ(PageTexts.size(), Pages) << "pdftotext reads every page";
  ASSERT_GT(Pages, 3);
  QStringList lines;
  for (const QString& page : PageTexts) lines << page.split(QChar('\n'));
  std::set<QString> lineSet;
  for (const QString& line : lines) lineSet.insert(Squeezed(line));
  const QString all = lines.join(QChar('\n'));

  // Figures, dates and words stay on one line: each cell holding a digit is
  // found whole on a line, each word of six letters or more too.
  static const QRegularExpression figure(
      QStringLiteral("^[^A-Za-z]*\\d[^A-Za-z]*$|^\\d\\d-[A-Z][a-z][a-z]-\\d+"));
  static const QRegularExpression word(QStringLiteral("\\b[A-Za-z]{6,}\\b"));
  std::set<QString> figures, words;
  for (const QStringList& row : Rows())
    for (const QString& cell : row) {
      if (cell.contains(figure)) figures.insert(cell);
      for (auto w = word.globalMatch(cell); w.hasNext();) words.insert(w.next().captured(0));
    }
  ASSERT_GT(figures.size(), 50u);
  for (const QString& f : figures)
    EXPECT_TRUE(all.contains(f)) << "split figure or date: " << f.toStdString();
  for (const QString& w : words) EXPECT_TRUE(all.contains(w)) << "split word: " << w.toStdString();

  // A page that goes on with a table starts with the table's header row,
  // and every page holds more than a picture and the footer.
  std::vector<QString> headers;
  for (const QStringList& row : Rows(true)) headers.push_back(Squeezed(row.join(QChar(' '))));
  std::set<QString> titles;
  static const QRegularExpression title(QStringLiteral("<h4>(.*?)</h4>"),
                                        QRegularExpression::CaseInsensitiveOption);
  for (auto t = title.globalMatch(HTML); t.hasNext();)
    titles.insert(Squeezed(PlainText(t.next().captured(1))));
  int continued = 0;
  for (int p = 0; p < PageTexts.size(); ++p) {
    QStringList body;
    for (const QString& line : PageTexts[p].split(QChar('\n')))
      if (!line.trimmed().isEmpty() && !line.contains(QStringLiteral("Report created by Tester")))
        body << line;
    ASSERT_FALSE(body.isEmpty()) << "page " << p + 1 << " holds only a picture or nothing";
    const QString first = Squeezed(body.front());
    if (p == 0 || titles.count(first)) continue;
    ++continued;
    // Header cells may take two lines: the first line is made of their words.
    const bool header =
        std::any_of(headers.begin(), headers.end(), [&](const QString& h) { return WordsInOrder(first, h); });
    EXPECT_TRUE(header) << "page " << p + 1 << " goes on without its header row: " << first.toStdString();
    // The first row after the header (and the header's second lines)
    // begins in the first column: no row goes on from the page before.
    if (!header) continue;
    const auto& h = *std::find_if(headers.begin(), headers.end(),
                                  [&](const QString& x) { return WordsInOrder(first, x); });
    int next = 1;
    while (next < body.size() && WordsInOrder(Squeezed(body[next]), h)) ++next;
    if (next < body.size()) {
      const QString line = body[next];
      const int indent =
          static_cast<int>(line.size() - QString(line).remove(QRegularExpression("^\\s+")).size());
      EXPECT_LT(indent, 12) << "page " << p + 1 << " starts inside a row: " << line.toStdString();
    }
  }
  EXPECT_GT(continued, 0) << "some table runs over a page";
}

}  // namespace
