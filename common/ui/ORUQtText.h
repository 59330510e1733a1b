#pragma once
// Text crosses between the model (UTF-8 std::string) and the screens
// (QString) through these two only.

#include <QString>
#include <string>

inline QString ToQ(const std::string& AText) {
  return QString::fromUtf8(AText.data(), static_cast<qsizetype>(AText.size()));
}

inline std::string ToStd(const QString& AText) { return AText.toStdString(); }
