#pragma once
// TORUPeriodArena: the memory of one run's period nodes and payment records.
// Pieces are handed out from large blocks and never freed one by one; Rewind
// makes the blocks free again for the next run, so a run that rebuilds its
// periods reuses memory already touched. The owner rewinds only after every
// node and record placed in the arena has been destroyed or left to it: a
// piece that owns memory elsewhere is listed (List) by its owner when it
// comes to own some, and the rewind destroys the listed pieces, so the others
// of a tree left to the arena are never visited. In sanitizer builds the free
// parts of the blocks are poisoned, so a use after Rewind is reported.

#include <cstddef>
#include <vector>

#include "model/tree/ORULargePageBlocks.h"

class TORUPeriodArena {
 public:
  TORUPeriodArena() = default;
  ~TORUPeriodArena();
  TORUPeriodArena(const TORUPeriodArena&) = delete;
  TORUPeriodArena& operator=(const TORUPeriodArena&) = delete;

  // Enough for pointers and doubles, all that nodes and records hold; a
  // finer grain than the allocator's leaves no padding after a 72-byte record.
  static constexpr size_t kAlignment = alignof(double) > alignof(void*) ? alignof(double) : alignof(void*);
  // iSize bytes aligned to kAlignment; valid until the next Rewind.
  void* Allocate(size_t iSize) {
#if !defined(__SANITIZE_ADDRESS__)
    // Most pieces fit in the block being filled and are not of the size of a piece given back.
    const size_t size = (iSize + kAlignment - 1) & ~(kAlignment - 1);
    if (size != 0 && size != FSpareSize && FUsed + size <= FFillingSize) {
      std::byte* piece = FFilling + FUsed;
      FUsed += size;
      FHandedOut = true;
      return piece;
    }
#endif
    return AllocateFromBlocks(iSize);
  }
  // iPiece (iSize bytes, handed out since the last rewind and no longer used)
  // is handed out again by the next Allocate of the same size. One piece is
  // kept at a time: another given back while one waits stays unused.
  void GiveBack(void* iPiece, size_t iSize);
  // iPiece (handed out since the last rewind) owns memory elsewhere:
  // iDestroy(iPiece) is called at the next rewind or at the arena's end,
  // unless Unlist takes it off first. Listed pieces must not depend on one another.
  using TDestroy = void (*)(void*) noexcept;
  void List(void* iPiece, TDestroy iDestroy);
  // iPiece, listed, was destroyed by its owner.
  void Unlist(void* iPiece) noexcept;
  // The listed pieces are destroyed; every piece handed out is free again;
  // blocks the last run did not reach are released.
  void Rewind();
  // Bytes of the blocks held.
  size_t BytesHeld() const;

 private:
  struct TBlock {
    TORULargePages Data;
    size_t Size = 0;
  };
  static constexpr size_t kBlockSize = kLargePageBlock;
  void DestroyListed() noexcept;
  void* AllocateFromBlocks(size_t iSize);
  // FFilling and FFillingSize: the block being filled, null and 0 when none.
  void SetFilling();
  struct TListed {
    void* Piece;
    TDestroy Destroy;
  };
  std::vector<TBlock> FBlocks;
  std::vector<TListed> FListed;  // kept with its room for later runs
  size_t FBlock = 0;             // the block being filled
  size_t FUsed = 0;              // bytes used of it
  std::byte* FFilling = nullptr;
  size_t FFillingSize = 0;
  bool FHandedOut = false;  // a piece was handed out since the last rewind
  void* FSpare = nullptr;   // a piece given back, of FSpareSize bytes
  size_t FSpareSize = 0;    // 0 while there is none
};
