#pragma once
// The identifiers of an enumeration in value order (the first is value 0):
// the form in which the valuation file writes and reads an enumerated property.
//
// An enumeration used by a published property declares, next to its type,
//   const TORUEnumInfo& EnumInfoOf(TMyEnum);
// and defines it in its .cpp with a function-local static table.

#include <string>
#include <vector>

struct TORUEnumInfo {
  std::string TypeName;
  std::vector<std::string> Identifiers;

  int Count() const { return static_cast<int>(Identifiers.size()); }
  // The identifier of a value; EArgumentError when the value is out of range.
  const std::string& NameOf(int value) const;
  // The value whose identifier matches, ignoring letter case; false when none does.
  bool ValueOf(const std::string& identifier, int& value) const;
};
