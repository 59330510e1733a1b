/*
 * Takes runs of whole aligned blocks from the system and frees them through the deleter, which
 * carries the rounded size because munmap needs it.
 */
#include "model/tree/ORULargePageBlocks.h"

#include <cstdint>
#include <cstdlib>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

TORULargePages NewLargePages(std::size_t iBytes) {
  const std::size_t bytes = (iBytes + kLargePageBlock - 1) & ~(kLargePageBlock - 1);
#if defined(__linux__)
  // One block more than needed is mapped, so an aligned run fits wherever it starts. For 2 MB
  // mapped from 3 MB to 7 MB, 4 to 6 is kept and both ends are unmapped.
  void* raw =
      mmap(nullptr, bytes + kLargePageBlock, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) throw std::bad_alloc();
  const auto start = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t aligned = (start + kLargePageBlock - 1) & ~std::uintptr_t{kLargePageBlock - 1};
  const std::uintptr_t end = start + bytes + kLargePageBlock;
  if (aligned > start) munmap(raw, aligned - start);
  if (end > aligned + bytes) munmap(reinterpret_cast<void*>(aligned + bytes), end - (aligned + bytes));
  auto* data = reinterpret_cast<std::byte*>(aligned);
  madvise(data, bytes, MADV_HUGEPAGE);  // advice only: a refusal changes nothing
#else
  auto* data = static_cast<std::byte*>(std::aligned_alloc(kLargePageBlock, bytes));
  if (!data) throw std::bad_alloc();
#endif
  return TORULargePages(data, TORULargePagesFree{bytes});
}

void TORULargePagesFree::operator()(std::byte* iData) const noexcept {
  if (!iData) return;
  // Poison marks go by address, so they are cleared before the memory leaves.
  UnpoisonBlockPart(iData, Bytes);
#if defined(__linux__)
  munmap(iData, Bytes);
#else
  std::free(iData);
#endif
}
