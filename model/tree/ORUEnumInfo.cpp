/*
 * Turns enumeration values into identifiers by direct indexing, and back by a linear search in
 * value order.
 */
#include "model/tree/ORUEnumInfo.h"

#include "platform/Exceptions.h"
#include "platform/SysUtils.h"

const std::string& TORUEnumInfo::NameOf(int value) const {
  if (value < 0 || value >= Count()) {
    throw EArgumentError("Value " + std::to_string(value) + " is out of range for " + TypeName);
  }
  return Identifiers[static_cast<size_t>(value)];
}

bool TORUEnumInfo::ValueOf(const std::string& identifier, int& value) const {
  for (int i = 0; i < Count(); ++i) {
    if (SameText(Identifiers[static_cast<size_t>(i)], identifier)) {
      // Of identifiers differing only in letter case, the lowest value is found.
      value = i;
      return true;
    }
  }
  return false;
}
