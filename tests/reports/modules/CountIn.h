#pragma once

#include <cstddef>
#include <string>

// How many times APart occurs in AText (overlapping occurrences count).
inline size_t Count(const std::string& AText, const std::string& APart) {
  size_t n = 0;
  for (size_t at = AText.find(APart); at != std::string::npos; at = AText.find(APart, at + 1)) ++n;
  return n;
}
