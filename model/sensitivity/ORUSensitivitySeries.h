#pragma once
// The chart series the sensitivity module fills: a line of results along one
// input, and a surface of results over two inputs. The screens implement them
// on their charts; the module only says what goes in.

#include <string>

class TSensitivityLineSeries {
 public:
  virtual ~TSensitivityLineSeries() = default;
  virtual void SetActive(bool AActive) = 0;
  virtual void Clear() = 0;
  // One point: the value, labelled on the category axis.
  virtual void Add(double AValue, const std::string& ALabel) = 0;
};

class TSensitivitySurfaceSeries {
 public:
  virtual ~TSensitivitySurfaceSeries() = default;
  virtual void SetActive(bool AActive) = 0;
  virtual void Clear() = 0;
  virtual void AddXYZ(double AX, double AY, double AZ) = 0;
};
