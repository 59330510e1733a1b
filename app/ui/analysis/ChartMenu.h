#pragma once
// The chart menus' print and copy: the chart is drawn on white for the
// printer or the clipboard, and its own background comes back afterwards.

class QChartView;
class QPrinter;
class QWidget;

// Draws the chart onto the printer's page, kept in proportion.
void PrintChart(QChartView& AView, QPrinter& APrinter);
// Asks for a printer (the print dialog) and prints the chart on it.
void PrintChartAsking(QChartView& AView, QWidget* AParent);
// Puts a picture of the chart on the clipboard.
void CopyChartToClipboard(QChartView& AView);
