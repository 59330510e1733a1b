#pragma once

#include <cstddef>
#include <cstdint>

// Asks the cache for every line of [AStart, AStart + ABytes) ahead of a read,
// from the line the span starts in to the line it ends in.
inline void ORUPrefetch(const void* AStart, std::size_t ABytes) {
  if (!AStart || ABytes == 0) return;
  constexpr std::uintptr_t kLine = 64;
  const auto start = reinterpret_cast<std::uintptr_t>(AStart);
  const std::uintptr_t last = start + ABytes - 1;
  for (std::uintptr_t line = start & ~(kLine - 1); line <= last; line += kLine)
    __builtin_prefetch(reinterpret_cast<const void*>(line));
}
