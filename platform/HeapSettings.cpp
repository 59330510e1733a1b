#include "platform/HeapSettings.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#if defined(__linux__) && defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
#define KESTRO_TUNE_HEAP 1
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

void SetUpHeapForValuations() {
#if defined(KESTRO_TUNE_HEAP)
  static bool done = false;
  if (done) return;
  done = true;
  constexpr std::size_t kMB = std::size_t{1} << 20;
  constexpr std::size_t kLargePage = 2 * kMB;
  constexpr std::size_t kReserve = 512 * kMB;  // address space; pages come when first written
  constexpr std::size_t kLargeBlock = 32 * kMB;
  // A run's end frees most of what it made; handed back, the next run would
  // fault it all in again. Blocks below kLargeBlock come from the heap, not
  // from maps of their own made and faulted afresh each time.
  mallopt(M_TRIM_THRESHOLD, static_cast<int>(1024 * kMB));
  mallopt(M_MMAP_THRESHOLD, static_cast<int>(kLargeBlock));
  // Every thread takes from this heap: a valuation runs on a worker thread,
  // whose own arena would be mapped apart, without the reserve below, and
  // faulted in 4 KB at a time on each first run.
  mallopt(M_ARENA_MAX, 1);
  // Grow the heap once by the reserve and advise it for large pages; growth
  // past it later is in ordinary pages.
  auto* before = static_cast<char*>(sbrk(0));
  mallopt(M_TOP_PAD, static_cast<int>(kReserve));
  void* volatile probe = std::malloc(kLargeBlock / 2);  // kept: a free of a malloc may be left out
  std::free(probe);
  mallopt(M_TOP_PAD, 128 * 1024);  // glibc's own
  auto* after = static_cast<char*>(sbrk(0));
  if (before == reinterpret_cast<char*>(-1) || after == reinterpret_cast<char*>(-1) || after <= before)
    return;
  const auto from = (reinterpret_cast<std::uintptr_t>(before) + kLargePage - 1) & ~(kLargePage - 1);
  const auto to = reinterpret_cast<std::uintptr_t>(after) & ~(kLargePage - 1);
  if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);  // advice only
#endif
}
