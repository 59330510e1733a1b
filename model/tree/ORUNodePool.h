#pragma once
// TORUNodePool: the memory of the small objects a valuation run makes by the
// thousand and frees again (events, cost copies, object identities). Pieces
// are cut from 2 MB blocks that the system may back with large pages, so a
// first run touches few fresh pages; a freed piece waits on a list of its
// size for the next piece of that size. Blocks are kept for the process.
// Thread safe. In sanitizer builds every piece comes from the global
// allocator, so misuse and leaks are still reported.
//
// A class takes its objects from the pool with ORU_NODE_POOL_OPERATORS in
// its body; a derived class's objects come from it too, at their own size.

#include <cstddef>

namespace TORUNodePool {
void* Allocate(std::size_t iSize);
// iPiece came from Allocate(iSize).
void Free(void* iPiece, std::size_t iSize) noexcept;
}  // namespace TORUNodePool

#define ORU_NODE_POOL_OPERATORS                                                          \
  static void* operator new(std::size_t iSize) { return TORUNodePool::Allocate(iSize); } \
  static void operator delete(void* iPiece, std::size_t iSize) noexcept { TORUNodePool::Free(iPiece, iSize); }
