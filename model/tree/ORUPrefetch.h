#pragma once

#include <cstddef>

// Asks the cache for every line of [AStart, AStart + ABytes) ahead of a read.
inline void ORUPrefetch(const void* AStart, std::size_t ABytes) {
  for (std::size_t k = 0; k < ABytes; k += 64) __builtin_prefetch(static_cast<const char*>(AStart) + k);
}
