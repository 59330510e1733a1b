#pragma once
// TORUNodePool: the memory of small objects made by the thousand and freed
// again. Pieces are cut from large-page blocks, so a first run touches few
// fresh pages; a freed piece waits on a list of its size for the next piece of
// that size. Blocks are kept until the pool goes. Thread safe.
//
// The process's pool holds the objects a valuation run makes (events, cost copies, their payment
// schedules and formula evaluators, object identities, income steps, exit valuations and their
// slices, residuals and their holders, result records): a class takes its objects from it with
// ORU_NODE_POOL_OPERATORS in its body, and a derived class's objects come from it too, at their
// own size. In sanitizer builds those objects come from the global allocator instead, so misuse
// and leaks are still reported.

#include <array>
#include <cstddef>
#include <mutex>
#include <vector>

#include "model/tree/ORULargePageBlocks.h"

class TORUNodePool {
 public:
  constexpr TORUNodePool() = default;
  // Pieces still handed out go with the blocks.
  ~TORUNodePool() = default;
  TORUNodePool(const TORUNodePool&) = delete;
  TORUNodePool& operator=(const TORUNodePool&) = delete;

  static constexpr std::size_t kAlignment = 16;  // as the global allocator aligns
  static constexpr std::size_t kLargest = 2048;  // larger pieces come from the global allocator
  void* Allocate(std::size_t iSize);
  // iPiece came from Allocate(iSize) of this pool.
  void Free(void* iPiece, std::size_t iSize) noexcept;
  // Bytes of the blocks held.
  std::size_t BytesHeld() const;

  // Allocate and Free of the process's pool, which is never destroyed, so
  // pieces freed during the process's exit still find it.
  static void* AllocateNode(std::size_t iSize);
  static void FreeNode(void* iPiece, std::size_t iSize) noexcept;

 private:
  struct TFreePiece {
    TFreePiece* Next;
  };
  mutable std::mutex FLock;
  std::array<TFreePiece*, kLargest / kAlignment + 1> FFree{};  // by size in grains of kAlignment
  std::vector<TORULargePages> FBlocks;
  std::size_t FUsed = kLargePageBlock;  // bytes used of the last block
};

// A standard allocator over the process's pool, for the containers and
// shared counts of the objects above (a request larger than the pool's
// largest piece goes to the global allocator, as Allocate does).
template <class T>
struct TORUNodePoolAllocator {
  using value_type = T;
  TORUNodePoolAllocator() = default;
  template <class U>
  explicit TORUNodePoolAllocator(const TORUNodePoolAllocator<U>&) {}
  T* allocate(std::size_t iCount) { return static_cast<T*>(TORUNodePool::AllocateNode(iCount * sizeof(T))); }
  void deallocate(T* iPiece, std::size_t iCount) noexcept {
    TORUNodePool::FreeNode(iPiece, iCount * sizeof(T));
  }
  template <class U>
  bool operator==(const TORUNodePoolAllocator<U>&) const {
    return true;
  }
};

#define ORU_NODE_POOL_OPERATORS                                                              \
  static void* operator new(std::size_t iSize) { return TORUNodePool::AllocateNode(iSize); } \
  static void operator delete(void* iPiece, std::size_t iSize) noexcept {                    \
    TORUNodePool::FreeNode(iPiece, iSize);                                                   \
  }
