#include "platform/FigureFormat.h"

#include "platform/SysUtils.h"

std::string FormatMoney(double AValue) { return FormatFloat(FigureFormat::Money, AValue); }

std::string FormatPercent(double APercent) { return FormatFloat(FigureFormat::Percent, APercent); }

std::string FormatArea(double AValue) { return FormatFloat(FigureFormat::Area, AValue); }
