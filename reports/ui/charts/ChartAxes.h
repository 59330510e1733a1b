#pragma once
// Keeps a chart readable at the size it is drawn: value axes step in round
// numbers with as many decimals as the step needs (no axis of equal labels),
// money axes read in the program's money form (currency sign, thousands
// separators, K or M where the numbers are large), crowded category and date
// labels stand upright or only every n-th shows, and titles too long for the
// chart get a smaller font.

#include <QString>

class QAbstractAxis;
class QCategoryAxis;
class QChart;

// Round ticks over [AMin, AMax]: at most AMaxTicks of them, Step apart.
struct TAxisTicks {
  double Min = 0;
  double Max = 1;
  double Step = 1;
  int Count = 2;
};
TAxisTicks NiceTicks(double AMin, double AMax, int AMaxTicks);

// The label of a money axis at AValue when its ticks are AStep apart: in
// millions from steps of 100,000, in thousands from steps of 1,000, else in
// pounds, with pence when the step has a fraction ("£1.25M", "£250K",
// "£750", "£1,117,625", "£12.50").
QString MoneyAxisLabel(double AValue, double AStep);

// A value axis whose labels are money; the caller adds it to a chart.
QCategoryAxis* NewMoneyAxis();
bool IsMoneyAxis(const QAbstractAxis& AAxis);

// Tidies the axes and titles of the chart for its present size.
void TidyChart(QChart& AChart);
// From now on every chart view tidies its chart whenever it is drawn at a
// new size or shows a new chart. Once per program; later calls do nothing.
void InstallChartTidying();
