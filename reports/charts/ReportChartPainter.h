#pragma once
// Chart pictures for the report pages. A report module computes its page;
// drawing a chart into a picture needs the program's chart frames, which
// install a painter when the program (or a test) starts. Without one, as in
// a run without a display, the pages have no pictures.

#include <memory>
#include <string>

#include "reports/charts/AnalysisChartData.h"

class TORUCashFlowObject;
class TORUCFDataRecord;
class TORUHoldingObject;
class TORUTenancy;

class TReportChartPainter {
 public:
  virtual ~TReportChartPainter() = default;
  // Each writes a PNG of the size on a white background; false when no
  // file was written.
  virtual bool AnalysisChart(TORUHoldingObject& AHolding, TAnalysisType AChartType,
                             const std::string& AFileName, int AHeight, int AWidth) = 0;
  virtual bool CashflowChart(const TORUCFDataRecord& ARecord, const std::string& AFileName, int AHeight,
                             int AWidth) = 0;
  // The slices of the traditional valuation of a tenancy.
  virtual bool TraditionalTenancyChart(TORUTenancy& ATenancy, const std::string& AFileName, int AHeight,
                                       int AWidth) = 0;
  // Rent, ERV and adjusted rent of a cash-flow object over time.
  virtual bool TenancyAnalysisChart(TORUCashFlowObject& AObject, const std::string& AFileName, int AHeight,
                                    int AWidth) = 0;
};

void SetReportChartPainter(std::shared_ptr<TReportChartPainter> APainter);
TReportChartPainter* ReportChartPainter();  // null: no pictures

namespace ReportCharts {

// A new picture file in the program's temporary folder: the stem, a part
// no other picture has, ".png".
std::string NewFileName(const std::string& AStem);

// The picture's path, or empty when no picture was made. Failures of the
// drawing leave the page without its picture.
std::string AnalysisChart(TORUHoldingObject& AHolding, TAnalysisType AChartType, const std::string& AStem,
                          int AHeight, int AWidth);
std::string CashflowChart(const TORUCFDataRecord& ARecord, int AHeight, int AWidth);
// The traditional slices of a tenancy valued by the traditional method,
// otherwise its rent chart.
std::string TenancyChart(TORUTenancy& ATenancy, int AHeight, int AWidth);

// The image element of a picture ("<IMG SRC="path" BORDER=0>"); empty
// without a picture.
std::string ImageElement(const std::string& AFileName);

}  // namespace ReportCharts
