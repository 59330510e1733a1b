/*
 * Gives report pages their chart pictures by handing the drawing to one installed painter, shared
 * by the whole program. Each chart function passes Draw a callback; Draw picks a new file name,
 * runs the callback and returns the name, or an empty string when there is no picture.
 * ImageElement turns that result into HTML. SetReportChartPainter has to run first, or every chart
 * comes back empty.
 */
#include "reports/charts/ReportChartPainter.h"

#include <atomic>
#include <cctype>
#include <exception>
#include <filesystem>
#include <functional>

#include "common/ORULib.h"
#include "model/holdings/ORUHoldingObject.h"
#include "model/holdings/ORUTenancy.h"
#include "reports/framework/HTMLText.h"
#include "reports/framework/ReportEnvironment.h"

namespace {

// Returned by reference so that the setter can replace the painter; empty until then.
std::shared_ptr<TReportChartPainter>& Painter() {
  static std::shared_ptr<TReportChartPainter> painter;
  return painter;
}

// A file name is returned only if the painter reports success and the file exists. Otherwise, also
// after a standard exception, whatever was partly written is removed.
std::string Draw(const std::string& AStem,
                 const std::function<bool(TReportChartPainter&, const std::string&)>& ADraw) {
  TReportChartPainter* painter = ReportChartPainter();
  if (!painter) return {};
  const std::string file = ReportCharts::NewFileName(AStem);
  try {
    if (ADraw(*painter, file) && std::filesystem::exists(file)) return file;
  } catch (const std::exception&) {  // the page goes without its picture
  }
  std::error_code ec;
  // The error_code form does not throw when the file was never created.
  std::filesystem::remove(file, ec);
  return {};
}

}  // namespace

void SetReportChartPainter(std::shared_ptr<TReportChartPainter> APainter) { Painter() = std::move(APainter); }

// The pointer is not owned by the caller and may dangle once another painter is installed.
TReportChartPainter* ReportChartPainter() { return Painter().get(); }

namespace ReportCharts {

// Characters other than letters, digits and underscores become underscores, so "Rent/ERV 1" starts
// the name as "Rent_ERV_1". The atomic counter keeps names apart within a run. The folder is
// joined on as it is, so it must end in a separator.
std::string NewFileName(const std::string& AStem) {
  static std::atomic<int> counter{0};
  std::string stem;
  for (char c : AStem) stem += std::isalnum(static_cast<unsigned char>(c)) || c == '_' ? c : '_';
  const std::string folder = ReportEnvironment::TempDirectory();
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  return folder + stem + "_" + MakeUniqueID(4) + std::to_string(++counter) + ".png";
}

std::string AnalysisChart(TORUHoldingObject& AHolding, TAnalysisType AChartType, const std::string& AStem,
                          int AHeight, int AWidth) {
  return Draw(AStem, [&](TReportChartPainter& APainter, const std::string& AFile) {
    return APainter.AnalysisChart(AHolding, AChartType, AFile, AHeight, AWidth);
  });
}

std::string CashflowChart(const TORUCFDataRecord& ARecord, int AHeight, int AWidth) {
  return Draw("Cashflow", [&](TReportChartPainter& APainter, const std::string& AFile) {
    return APainter.CashflowChart(ARecord, AFile, AHeight, AWidth);
  });
}

std::string TenancyChart(TORUTenancy& ATenancy, int AHeight, int AWidth) {
  return Draw("Tenancy", [&](TReportChartPainter& APainter, const std::string& AFile) {
    return ATenancy.ValuationType() == vtTrad
               ? APainter.TraditionalTenancyChart(ATenancy, AFile, AHeight, AWidth)
               : APainter.TenancyAnalysisChart(ATenancy, AFile, AHeight, AWidth);
  });
}

// An empty name gives no element, so a chart that failed leaves no broken image on the page.
std::string ImageElement(const std::string& AFileName) {
  return AFileName.empty() ? std::string() : "<IMG SRC=\"" + HTMLEscape(AFileName) + "\" BORDER=0>";
}

}  // namespace ReportCharts
