#pragma once
// The layouts of the property dataset: one table per dataset, each row a
// field (name, kind, size, label, display and edit formats, flags). The
// datasets are given their persistent fields from these tables only.

#include "platform/FigureFormat.h"
#include "platform/dataset/DataSet.h"

#include <initializer_list>
#include <span>
#include <string>

enum class TFieldLayoutKind {
  fsString,
  fsWide,
  fsFloat,
  fsMoney,
  fsInteger,
  fsDateTime,
  fsDate,
  fsMemo,
  fsBlob,
  fsBoolean,
  fsNested
};

struct TFieldLayout {
  const char* Name;
  TFieldLayoutKind Kind;
  int Size;                // characters of a text field
  const char* Label;       // "" shows the name
  const char* Format;      // display format, or nullptr
  const char* EditFormat;  // "" for none
  unsigned Flags;          // TFieldLayoutFlag bits
};

enum TFieldLayoutFlag : unsigned { kHidden = 1, kKey = 2 };

// Display formats shared by the tables.
namespace ScheduleFormats {
inline constexpr const char* kD = "dd-mmm-yyyy";
inline constexpr const char* kM = FigureFormat::Money;
inline constexpr const char* kR2 = "0.00;(0.00);-";
inline constexpr const char* kA1 = "0.0;(0.0);-";
inline constexpr const char* kN2 = "###,###,##0.00;(###,###,##0.00);-";
inline constexpr const char* kP3 = "0.000%";
inline constexpr const char* kPP3 = "0.000%;(0.000%);-";
inline constexpr const char* kY = "# yearly;-;-";
inline constexpr const char* kMN = "#;(-);-";
inline constexpr const char* kF2 = "0.00";
}  // namespace ScheduleFormats

// Every field of the schedule, in order.
std::span<const TFieldLayout> ScheduleFieldLayouts();

// Creates the fields of the rows on a closed dataset, in order; date fields
// formatted "dd-mmm-yyyy" are right-aligned. Names listed in skip (matched
// without case) are left out.
void AddFieldsFromLayouts(TDataSet& ds, std::span<const TFieldLayout> layouts,
                          std::initializer_list<const char*> skip = {});
void AddFieldsFromLayouts(TDataSet& ds, std::initializer_list<TFieldLayout> layouts);
