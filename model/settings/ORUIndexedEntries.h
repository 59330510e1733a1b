#pragma once
// Entry lists kept in the order of their index's "00" text (as a sorted
// string list keeps them), one entry an index.

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// The "00" pattern: at least two digits, a minus sign in front when negative.
inline std::string ORUIndexKey(int index) {
  std::string digits = std::to_string(std::abs(static_cast<long long>(index)));
  if (digits.size() < 2) digits.insert(0, 2 - digits.size(), '0');
  return index < 0 ? "-" + digits : digits;
}

// Adds the entry under its index's key; false, and the entry stays with the
// caller, when the key is taken.
template <class T>
bool ORUInsertIndexedEntry(std::vector<std::pair<std::string, std::unique_ptr<T>>>& entries, int index,
                           std::unique_ptr<T>& entry) {
  std::string key = ORUIndexKey(index);
  auto pos = std::lower_bound(entries.begin(), entries.end(), key,
                              [](const auto& e, const std::string& k) { return e.first < k; });
  if (pos != entries.end() && pos->first == key) return false;
  entries.insert(pos, {std::move(key), std::move(entry)});
  return true;
}
