// The pool of small objects: pieces of every size aligned and apart, freed
// pieces and blocks used again, and two threads sharing one pool.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "model/tree/ORUNodePool.h"

namespace {

// The pool's own sizes, its largest, and two it passes to the global allocator.
constexpr std::size_t kSizes[] = {
    1, 8, 16, 17, 24, 72, 200, 1000, TORUNodePool::kLargest, TORUNodePool::kLargest + 1, 5000};

bool Aligned(const void* iPiece) {
  return reinterpret_cast<std::uintptr_t>(iPiece) % TORUNodePool::kAlignment == 0;
}

// A piece together with the byte it was filled with, so that later damage can be traced to the
// piece that suffered it.
struct TPiece {
  unsigned char* Data;
  std::size_t Size;
  unsigned char Mark;
};

TPiece Take(TORUNodePool& ioPool, std::size_t iSize, unsigned char iMark) {
  auto* data = static_cast<unsigned char*>(ioPool.Allocate(iSize));
  // The whole requested size is written, so a piece that reaches into its neighbour overwrites
  // that neighbour's mark.
  std::memset(data, iMark, iSize);
  return {data, iSize, iMark};
}

// The first byte of iPiece not holding its mark, or its size.
std::size_t Intact(const TPiece& iPiece) {
  for (std::size_t i = 0; i < iPiece.Size; ++i)
    if (iPiece.Data[i] != iPiece.Mark) return i;
  return iPiece.Size;
}

}  // namespace

TEST(NodePool, PiecesOfEverySizeAreAlignedAndApart) {
  TORUNodePool pool;
  std::vector<TPiece> pieces;
  for (int round = 0; round < 3; ++round)
    for (std::size_t size : kSizes) {
      // Three rounds of eleven sizes give marks 1 to 33, so no two live pieces share one.
      pieces.push_back(Take(pool, size, static_cast<unsigned char>(pieces.size() + 1)));
      ASSERT_TRUE(Aligned(pieces.back().Data)) << size << " bytes";
    }
  // Checked only once all pieces are taken: an overlap shows when a later fill has overwritten an
  // earlier piece.
  for (const TPiece& piece : pieces)
    EXPECT_EQ(Intact(piece), piece.Size) << "a piece of " << piece.Size << " bytes overlaps a later one";
  for (const TPiece& piece : pieces) pool.Free(piece.Data, piece.Size);
}

TEST(NodePool, AFreedPieceIsHandedOutAgainForItsSizeOnly) {
  TORUNodePool pool;
  for (std::size_t size : kSizes) {
    // Larger requests go to the global allocator, which does not promise to return the same
    // address.
    if (size > TORUNodePool::kLargest) continue;
    void* freed = pool.Allocate(size);
    pool.Free(freed, size);
    // One alignment step more differs from the freed size even after rounding up. It has to be
    // asked for while the freed piece is still unused, hence before the request of the original
    // size.
    void* other = pool.Allocate(size + TORUNodePool::kAlignment);
    EXPECT_NE(other, freed) << size << " bytes: a piece of another size took it";
    void* again = pool.Allocate(size);
    EXPECT_EQ(again, freed) << size << " bytes";
    pool.Free(other, size + TORUNodePool::kAlignment);
    pool.Free(again, size);
  }
}

TEST(NodePool, BlocksAreKeptAndTheirPiecesUsedAgain) {
  TORUNodePool pool;
  EXPECT_EQ(pool.BytesHeld(), 0u);
  // Pieces of several sizes until a second block is taken.
  std::vector<std::pair<void*, std::size_t>> first;
  // The index stays within the first eight sizes, 1 to 1000 bytes. The exact check after the loop
  // also requires the pool to grow by one kLargePageBlock at a time.
  while (pool.BytesHeld() < 2 * kLargePageBlock) {
    const std::size_t size = kSizes[first.size() % 8];
    first.push_back({pool.Allocate(size), size});
  }
  const std::size_t held = pool.BytesHeld();
  EXPECT_EQ(held, 2 * kLargePageBlock);
  for (auto [piece, size] : first) pool.Free(piece, size);
  EXPECT_EQ(pool.BytesHeld(), held) << "blocks are kept";

  std::vector<std::pair<void*, std::size_t>> second;
  // The same sizes in the same numbers need no new block. Which request gets which piece may
  // differ from the first pass, so the addresses are compared as sets.
  for (auto [piece, size] : first) second.push_back({pool.Allocate(size), size});
  EXPECT_EQ(pool.BytesHeld(), held) << "the same pieces again fit in the blocks held";
  auto where = [](const std::vector<std::pair<void*, std::size_t>>& iPieces) {
    std::set<void*> places;
    for (auto [piece, size] : iPieces) places.insert(piece);
    return places;
  };
  EXPECT_EQ(where(first), where(second));
  for (auto [piece, size] : second) pool.Free(piece, size);
}

TEST(NodePool, TwoThreadsShareOnePool) {
  TORUNodePool pool;
  // Each thread counts into its own variable and writes its own mark, so a piece held by both
  // would show the other's byte.
  auto work = [&pool](unsigned char iMark, std::size_t* oFaults) {
    std::vector<TPiece> live;
    for (int i = 0; i < 20000; ++i) {
      live.push_back(Take(pool, kSizes[i % 8], iMark));
      // Early on, every seventh step frees a piece, a net gain of six. The list first reaches 50
      // at i = 58, and from then on each step takes one and frees one.
      if (live.size() == 50 || i % 7 == 0) {
        const TPiece piece = live[static_cast<std::size_t>(i) % live.size()];
        if (Intact(piece) != piece.Size) ++*oFaults;
        pool.Free(piece.Data, piece.Size);
        // Free does not change the list, so this index is the one the piece was copied from.
        live.erase(live.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(i) % live.size()));
      }
    }
    for (const TPiece& piece : live) {
      if (Intact(piece) != piece.Size) ++*oFaults;
      pool.Free(piece.Data, piece.Size);
    }
  };
  std::size_t faults[2] = {0, 0};
  std::thread other(work, 0xA5, &faults[1]);
  work(0x5A, &faults[0]);
  other.join();
  // The other thread's count may be read only after the join.
  EXPECT_EQ(faults[0] + faults[1], 0u) << "a piece was handed to both threads at once";
}
