#pragma once
// Test helpers for charts: the labels a value axis shows, as the chart
// formats them, and whether a label reads as money.

#include <QCategoryAxis>
#include <QLocale>
#include <QRegularExpression>
#include <QStringList>
#include <QValueAxis>

namespace kestro_test {

// The labels of AAxis: a money axis's own, else its ticks in its label format.
// Empty when the format is not one of "%.Nf" with text around it.
inline QStringList ValueAxisLabels(QValueAxis& AAxis, const QLocale& ALocale) {
  if (auto* money = qobject_cast<QCategoryAxis*>(&AAxis)) return money->categoriesLabels();
  static const QRegularExpression pattern(QStringLiteral("^([^%]*)%\\.(\\d+)f(.*)$"));
  const QRegularExpressionMatch m = pattern.match(AAxis.labelFormat());
  QStringList labels;
  if (!m.hasMatch()) return labels;
  for (int i = 0; i < AAxis.tickCount(); ++i) {
    const double v = AAxis.min() + i * (AAxis.max() - AAxis.min()) / (AAxis.tickCount() - 1);
    labels << m.captured(1) + ALocale.toString(v, 'f', m.captured(2).toInt()) + m.captured(3);
  }
  return labels;
}

// "£1,250", "£12.50", "-£0.5M", "£250K".
inline bool IsMoneyLabel(const QString& ALabel) {
  static const QRegularExpression money(QStringLiteral("^-?£[0-9]{1,3}(,[0-9]{3})*(\\.[0-9]+)?[KM]?$"));
  return money.match(ALabel).hasMatch();
}

}  // namespace kestro_test
