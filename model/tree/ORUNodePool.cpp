#include "model/tree/ORUNodePool.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace {

#if !defined(__SANITIZE_ADDRESS__)
constexpr std::size_t kGrain = 16;      // every piece aligned as the global allocator aligns
constexpr std::size_t kLargest = 2048;  // larger pieces go to the global allocator
constexpr std::size_t kBlockSize = std::size_t{2} << 20;

struct TFreePiece {
  TFreePiece* Next;
};

// Constant-initialised and trivially destroyed: pieces freed during the
// process's exit still find it.
struct TPool {
  std::mutex Lock;
  std::array<TFreePiece*, kLargest / kGrain + 1> Free{};  // by size in grains
  std::byte* Block = nullptr;
  std::size_t Used = kBlockSize;
};
constinit TPool gPool;

// A block aligned to its size, asked to be backed by large pages.
std::byte* NewBlock() {
#if defined(__linux__)
  void* raw = mmap(nullptr, 2 * kBlockSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) throw std::bad_alloc();
  const auto start = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t aligned = (start + kBlockSize - 1) & ~std::uintptr_t{kBlockSize - 1};
  if (aligned > start) munmap(raw, aligned - start);
  const std::uintptr_t end = start + 2 * kBlockSize;
  if (end > aligned + kBlockSize)
    munmap(reinterpret_cast<void*>(aligned + kBlockSize), end - (aligned + kBlockSize));
  auto* block = reinterpret_cast<std::byte*>(aligned);
  madvise(block, kBlockSize, MADV_HUGEPAGE);  // advice only: a refusal changes nothing
  return block;
#else
  void* block = std::aligned_alloc(kBlockSize, kBlockSize);
  if (!block) throw std::bad_alloc();
  return static_cast<std::byte*>(block);
#endif
}
#endif

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
void* TORUNodePool::Allocate(std::size_t iSize) { return ::operator new(iSize); }
void TORUNodePool::Free(void* iPiece, std::size_t) noexcept { ::operator delete(iPiece); }
#else
void* TORUNodePool::Allocate(std::size_t iSize) {
  if (iSize > kLargest) return ::operator new(iSize);
  const std::size_t grains = iSize == 0 ? 1 : (iSize + kGrain - 1) / kGrain;
  std::lock_guard<std::mutex> lock(gPool.Lock);
  if (TFreePiece* piece = gPool.Free[grains]) {
    gPool.Free[grains] = piece->Next;
    return piece;
  }
  const std::size_t bytes = grains * kGrain;
  if (gPool.Used + bytes > kBlockSize) {
    gPool.Block = NewBlock();
    gPool.Used = 0;
  }
  void* piece = gPool.Block + gPool.Used;
  gPool.Used += bytes;
  return piece;
}

void TORUNodePool::Free(void* iPiece, std::size_t iSize) noexcept {
  if (!iPiece) return;
  if (iSize > kLargest) {
    ::operator delete(iPiece);
    return;
  }
  const std::size_t grains = iSize == 0 ? 1 : (iSize + kGrain - 1) / kGrain;
  std::lock_guard<std::mutex> lock(gPool.Lock);
  auto* piece = static_cast<TFreePiece*>(iPiece);
  piece->Next = gPool.Free[grains];
  gPool.Free[grains] = piece;
}
#endif
