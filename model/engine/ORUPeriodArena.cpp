#include "model/engine/ORUPeriodArena.h"

#include <cstdint>
#include <cstdlib>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define ORU_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define ORU_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define ORU_POISON(p, n) ((void)(p), (void)(n))
#define ORU_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace {

constexpr size_t RoundUp(size_t iSize) {
  return (iSize + TORUPeriodArena::kAlignment - 1) & ~(TORUPeriodArena::kAlignment - 1);
}

constexpr size_t kBlockAlign = size_t{2} << 20;

constexpr size_t MappedSize(size_t iSize) { return (iSize + kBlockAlign - 1) & ~(kBlockAlign - 1); }

// iMapped bytes (whole blocks) aligned to the block size; a whole block is
// asked to be backed by large pages, as a run fills its blocks through. On
// Linux they are mapped apart from the allocator: glibc raises its threshold
// for mapping a large piece to the size of each one freed, so blocks taken
// from it after the first run's growth would sit amid small pieces and leave
// holes that later runs add to.
std::byte* NewBlock(size_t iMapped) {
#if defined(__linux__)
  void* raw =
      mmap(nullptr, iMapped + kBlockAlign, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) throw std::bad_alloc();
  const auto start = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t aligned = (start + kBlockAlign - 1) & ~std::uintptr_t{kBlockAlign - 1};
  const std::uintptr_t end = start + iMapped + kBlockAlign;
  if (aligned > start) munmap(raw, aligned - start);
  if (end > aligned + iMapped) munmap(reinterpret_cast<void*>(aligned + iMapped), end - (aligned + iMapped));
  auto* data = reinterpret_cast<std::byte*>(aligned);
  madvise(data, iMapped, MADV_HUGEPAGE);  // advice only: a refusal changes nothing
  return data;
#else
  void* data = std::aligned_alloc(kBlockAlign, iMapped);
  if (!data) throw std::bad_alloc();
  return static_cast<std::byte*>(data);
#endif
}

}  // namespace

void TORUPeriodArena::TFreeBlock::operator()(std::byte* iData) const noexcept {
#if defined(__linux__)
  if (iData) munmap(iData, Mapped);
#else
  std::free(iData);
#endif
}

TORUPeriodArena::~TORUPeriodArena() {
  DestroyListed();
  for (TBlock& block : FBlocks) ORU_UNPOISON(block.Data.get(), block.Size);
}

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
    ORU_UNPOISON(piece, size);
    return piece;
  }
  while (FBlock < FBlocks.size() && FUsed + size > FBlocks[FBlock].Size) {
    ++FBlock;
    FUsed = 0;
  }
  if (FBlock == FBlocks.size()) {
    TBlock block;
    block.Size = size > kBlockSize ? size : kBlockSize;
    const size_t mapped = MappedSize(block.Size);
    block.Data = std::unique_ptr<std::byte[], TFreeBlock>(NewBlock(mapped), TFreeBlock{mapped});
    ORU_POISON(block.Data.get(), block.Size);
    FBlocks.push_back(std::move(block));
    FUsed = 0;
  }
  SetFilling();
  std::byte* piece = FBlocks[FBlock].Data.get() + FUsed;
  FHandedOut = true;
  FUsed += size;
  ORU_UNPOISON(piece, size);
  return piece;
}

void TORUPeriodArena::GiveBack(void* iPiece, size_t iSize) {
  if (!iPiece || FSpare) return;
  FSpare = iPiece;
  FSpareSize = RoundUp(iSize == 0 ? 1 : iSize);
  ORU_POISON(iPiece, FSpareSize);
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
  while (!FListed.empty()) {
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
  const size_t reached = FBlocks.empty() ? 0 : FBlock + 1;
  for (size_t i = reached; i < FBlocks.size(); ++i) ORU_UNPOISON(FBlocks[i].Data.get(), FBlocks[i].Size);
  if (FBlocks.size() > reached) FBlocks.resize(reached);
  for (TBlock& block : FBlocks) ORU_POISON(block.Data.get(), block.Size);
  FBlock = 0;
  FUsed = 0;
  SetFilling();
}

size_t TORUPeriodArena::BytesHeld() const {
  size_t bytes = 0;
  for (const TBlock& block : FBlocks) bytes += block.Size;
  return bytes;
}
