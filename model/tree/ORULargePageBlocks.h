#pragma once
// Memory for the arenas and pools of a run, taken from the system in whole
// 2 MB blocks aligned to their size and asked to be backed by large pages, as
// a run fills its blocks through. On Linux the blocks are mapped apart from
// the allocator: glibc raises its threshold for mapping a large piece to the
// size of each one freed, so blocks taken from it after the first run's growth
// would sit amid small pieces and leave holes that later runs add to.

#include <cstddef>
#include <memory>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

inline constexpr std::size_t kLargePageBlock = std::size_t{2} << 20;

struct TORULargePagesFree {
  std::size_t Bytes;  // as taken (value-initialised: 0)
  void operator()(std::byte* iData) const noexcept;
};
// Whole blocks, given back to the system when the pointer lets them go.
using TORULargePages = std::unique_ptr<std::byte[], TORULargePagesFree>;

// At least iBytes (rounded up to whole blocks), aligned to kLargePageBlock.
// Throws std::bad_alloc.
TORULargePages NewLargePages(std::size_t iBytes);

// In sanitizer builds, iBytes at iPart of a block are marked free, so a use is
// reported, or in use again; blocks are marked in use when given back.
inline void PoisonBlockPart([[maybe_unused]] void* iPart, [[maybe_unused]] std::size_t iBytes) noexcept {
#if defined(__SANITIZE_ADDRESS__)
  ASAN_POISON_MEMORY_REGION(iPart, iBytes);
#endif
}
inline void UnpoisonBlockPart([[maybe_unused]] void* iPart, [[maybe_unused]] std::size_t iBytes) noexcept {
#if defined(__SANITIZE_ADDRESS__)
  ASAN_UNPOISON_MEMORY_REGION(iPart, iBytes);
#endif
}
