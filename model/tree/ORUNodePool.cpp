/*
 * Serves small pieces from per-size free lists first and then from the unused end of the newest
 * block, all under one lock. A free piece holds its own list link, so the sanitizer marks must be
 * lifted before the link is read and set after it is written. Sizes above kLargest bypass the
 * lists in both directions.
 */
#include "model/tree/ORUNodePool.h"

#include <new>

namespace {

// Rounds up to units of 16 bytes: 16 gives 1, 17 gives 2, and 2048 gives 128, the last index of
// FFree. Zero counts as 1.
std::size_t Grains(std::size_t iSize) {
  return iSize == 0 ? 1 : (iSize + TORUNodePool::kAlignment - 1) / TORUNodePool::kAlignment;
}

#if !defined(__SANITIZE_ADDRESS__)
// Constant-initialised and never destroyed.
union TProcessPool {
  TORUNodePool Pool{};
  ~TProcessPool() {}
};
constinit TProcessPool gProcess;
#endif

}  // namespace

void* TORUNodePool::Allocate(std::size_t iSize) {
  if (iSize > kLargest) return ::operator new(iSize);
  const std::size_t grains = Grains(iSize);
  const std::size_t bytes = grains * kAlignment;
  std::lock_guard<std::mutex> lock(FLock);
  if (TFreePiece* piece = FFree[grains]) {
    UnpoisonBlockPart(piece, bytes);
    FFree[grains] = piece->Next;
    // Pieces freed at a file's close lie all over the blocks: the next one
    // of this size is asked for now, to be read and written in cache.
    if (piece->Next) __builtin_prefetch(piece->Next, 1);
    return piece;
  }
  // FUsed starts at a full block, so the first request comes here while FBlocks is still empty.
  if (FUsed + bytes > kLargePageBlock) {
    FBlocks.push_back(NewLargePages(kLargePageBlock));
    PoisonBlockPart(FBlocks.back().get(), kLargePageBlock);
    FUsed = 0;
  }
  void* piece = FBlocks.back().get() + FUsed;
  FUsed += bytes;
  UnpoisonBlockPart(piece, bytes);
  return piece;
}

void TORUNodePool::Free(void* iPiece, std::size_t iSize) noexcept {
  if (!iPiece) return;
  if (iSize > kLargest) {
    ::operator delete(iPiece);
    return;
  }
  // The size must give the same grain count as in Allocate, or the piece joins the wrong list.
  const std::size_t grains = Grains(iSize);
  std::lock_guard<std::mutex> lock(FLock);
  auto* piece = static_cast<TFreePiece*>(iPiece);
  piece->Next = FFree[grains];
  FFree[grains] = piece;
  PoisonBlockPart(piece, grains * kAlignment);
}

std::size_t TORUNodePool::BytesHeld() const {
  std::lock_guard<std::mutex> lock(FLock);
  return FBlocks.size() * kLargePageBlock;
}

#if defined(__SANITIZE_ADDRESS__)
void* TORUNodePool::AllocateNode(std::size_t iSize) { return ::operator new(iSize); }
void TORUNodePool::FreeNode(void* iPiece, std::size_t) noexcept { ::operator delete(iPiece); }
#else
void* TORUNodePool::AllocateNode(std::size_t iSize) { return gProcess.Pool.Allocate(iSize); }
void TORUNodePool::FreeNode(void* iPiece, std::size_t iSize) noexcept { gProcess.Pool.Free(iPiece, iSize); }
#endif
