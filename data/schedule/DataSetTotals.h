#pragma once
// Sum aggregates of a dataset, declared and read by name.

#include <cmath>
#include <string>

#include "platform/dataset/DataSet.h"

// Declares an active aggregate AName = AExpression ("Sum(Rent)").
inline void AddSumAggregate(TDataSet& ADataSet, const std::string& AName, const std::string& AExpression) {
  TAggregate& aggregate = ADataSet.Aggregates().Add();
  aggregate.SetAggregateName(AName);
  aggregate.SetExpression(AExpression);
  aggregate.SetActive(true);
}

// The aggregate's value; 0 when it has none (no rows, or no such aggregate).
inline double AggregateValue(const TDataSet& ADataSet, const std::string& AName) {
  TAggregate* aggregate = const_cast<TDataSet&>(ADataSet).Aggregates().Find(AName);
  if (!aggregate) return 0;
  const TVariant value = aggregate->Value();
  return value.IsNull() ? 0 : value.AsFloat();
}

// A figure rounded half to even at ADecimals decimals.
inline double RoundToDecimals(double AValue, int ADecimals) {
  const double scale = std::pow(10.0, ADecimals);
  return std::nearbyint(AValue * scale) / scale;
}
