#pragma once
// Chart pictures: a chart drawn off screen at a given size and saved as a
// file, and the program's private folder for the pictures of the reports
// (made on first use, readable by this user only, removed at exit).

#include <QColor>
#include <string>

#include "reports/charts/CashflowChartData.h"

class QChart;

QColor ToQColor(TChartColor AColor);

// The folder, ending in "/".
const std::string& ChartPictureFolder();

// Draws the chart at AWidth x AHeight into a picture of the format (PNG at
// the highest compression, JPEG at quality 60, or a bitmap); false when the
// file could not be written.
bool SaveChartPicture(QChart& AChart, int AWidth, int AHeight, const std::string& AFileName,
                      TChartFormat AFormat);

// Saves the chart as a PNG named ABaseName (made unique) in the picture
// folder and answers its path.
std::string SaveChartPictureForReport(QChart& AChart, int AWidth, int AHeight, const std::string& ABaseName);
