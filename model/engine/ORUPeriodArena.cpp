/*
 * Hands out aligned pieces from a list of large blocks, filled front to back, and takes them back
 * together on a rewind. FBlock and FUsed mark the filling point. FFilling and FFillingSize mirror
 * the block at FBlock for the inline path of Allocate, so SetFilling has to follow a change of
 * FBlock or of the list. Listed pieces are destroyed before their blocks are reused or freed.
 */
#include "model/engine/ORUPeriodArena.h"

namespace {

// The mask works because kAlignment is a power of two: at 8, a size of 20 gives 27 & ~7 = 24.
constexpr size_t RoundUp(size_t iSize) {
  return (iSize + TORUPeriodArena::kAlignment - 1) & ~(TORUPeriodArena::kAlignment - 1);
}

}  // namespace

TORUPeriodArena::~TORUPeriodArena() { DestroyListed(); }

void TORUPeriodArena::SetFilling() {
  const bool any = FBlock < FBlocks.size();
  FFilling = any ? FBlocks[FBlock].Data.get() : nullptr;
  FFillingSize = any ? FBlocks[FBlock].Size : 0;
}

void* TORUPeriodArena::AllocateFromBlocks(size_t iSize) {
  const size_t size = RoundUp(iSize == 0 ? 1 : iSize);
  if (FSpare && size == FSpareSize) {
    void* piece = FSpare;
    FSpare = nullptr;
    FSpareSize = 0;
    UnpoisonBlockPart(piece, size);
    return piece;
  }
  // A piece lies within one block, so a tail too short for it is passed over until the next
  // rewind.
  while (FBlock < FBlocks.size() && FUsed + size > FBlocks[FBlock].Size) {
    ++FBlock;
    FUsed = 0;
  }
  if (FBlock == FBlocks.size()) {
    TBlock block;
    block.Size = size > kBlockSize ? size : kBlockSize;
    block.Data = NewLargePages(block.Size);
    PoisonBlockPart(block.Data.get(), block.Size);
    FBlocks.push_back(std::move(block));
    FUsed = 0;
  }
  SetFilling();
  std::byte* piece = FBlocks[FBlock].Data.get() + FUsed;
  FHandedOut = true;
  FUsed += size;
  UnpoisonBlockPart(piece, size);
  return piece;
}

void TORUPeriodArena::GiveBack(void* iPiece, size_t iSize) {
  if (!iPiece || FSpare) return;
  FSpare = iPiece;
  FSpareSize = RoundUp(iSize == 0 ? 1 : iSize);
  PoisonBlockPart(iPiece, FSpareSize);
}

void TORUPeriodArena::List(void* iPiece, TDestroy iDestroy) { FListed.push_back({iPiece, iDestroy}); }

void TORUPeriodArena::Unlist(void* iPiece) noexcept {
  for (size_t i = FListed.size(); i-- > 0;)
    if (FListed[i].Piece == iPiece) {
      FListed[i] = FListed.back();
      FListed.pop_back();
      return;
    }
}

void TORUPeriodArena::DestroyListed() noexcept {
  // The pieces lie all over the blocks: each is asked for a few turns ahead.
  constexpr size_t kAhead = 8;
  while (!FListed.empty()) {
    if (FListed.size() > kAhead) __builtin_prefetch(FListed[FListed.size() - 1 - kAhead].Piece);
    // The entry is copied and popped first, so the list is already consistent if the destroy
    // function changes it.
    const TListed listed = FListed.back();
    FListed.pop_back();
    listed.Destroy(listed.Piece);
  }
}

void TORUPeriodArena::Rewind() {
  DestroyListed();
  FSpare = nullptr;
  FSpareSize = 0;
  // A second rewind with no run between (a reset after a reset) says nothing
  // of the next run's size: the blocks stay.
  if (!FHandedOut) return;
  FHandedOut = false;
  // FBlock is an index, hence the + 1: with FBlock at 1 of four blocks, two stay.
  const size_t reached = FBlocks.empty() ? 0 : FBlock + 1;
  if (FBlocks.size() > reached) FBlocks.resize(reached);
  for (TBlock& block : FBlocks) PoisonBlockPart(block.Data.get(), block.Size);
  FBlock = 0;
  FUsed = 0;
  SetFilling();
}

size_t TORUPeriodArena::BytesHeld() const {
  size_t bytes = 0;
  for (const TBlock& block : FBlocks) bytes += block.Size;
  return bytes;
}
