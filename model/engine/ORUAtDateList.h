#pragma once
// TORUAtDateList: a period's payment records of one kind, in the order
// added. The list owns them; a record stays where it is until the list is
// cleared or destroyed, so callers may hold a record while adding more.
// Records and the list's table come from the run's arena when the period
// has one, else from the heap: the first record decides which, and the list
// keeps to it (a list in an arena is given that arena with every record), so
// arena pieces need no mark of where they came from and the list keeps no
// arena pointer of its own. The first record's pointer is kept in the list
// itself (most periods hold one record of a kind); records an arena hands
// out one right after another, each a T's size past the last, follow it with
// no table, in the order a walk reads them; one out of that line makes a
// table with room for kFirstCapacity or twice the records, which then doubles.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <new>
#include <stdexcept>
#include <type_traits>

#include "model/engine/ORUPeriodArena.h"

template <class T, uint32_t kFirstCapacity = 2>
class TORUAtDateList {
 public:
  TORUAtDateList() = default;
  ~TORUAtDateList() {
    Clear();
    if (!FInArena && FCapacity > 1) ::operator delete(FItems);
  }
  TORUAtDateList(const TORUAtDateList&) = delete;
  TORUAtDateList& operator=(const TORUAtDateList&) = delete;

  // A new record of kind U (T or a kind of T), default-made; its kinds give
  // every member an initialiser. At the first record iArena says where the
  // list lives; a list in an arena must be given an arena again each time,
  // a list on the heap stays there whatever it is given.
  template <class U = T>
  U* Add(TORUPeriodArena* iArena) {
    static_assert(std::is_base_of_v<T, U> && std::has_virtual_destructor_v<T>);
    static_assert(alignof(U) <= TORUPeriodArena::kAlignment);
    if (FCapacity == 0) FInArena = iArena != nullptr;
    TORUPeriodArena* arena = FInArena ? iArena : nullptr;
    if (FInArena && !arena) throw std::logic_error("A record list in an arena was given none");
    if (arena && FCapacity <= 1) {
      U* record = new (arena->Allocate(sizeof(U))) U;  // members initialise themselves
      T* added = record;
      if (FCount == 0 ||
          reinterpret_cast<std::byte*>(added) == reinterpret_cast<std::byte*>(FOne) + FCount * sizeof(T)) {
        if (FCount == 0) FOne = added;
        FCapacity = 1;
        ++FCount;
        return record;
      }
      Grow(arena);
      Items()[FCount++] = added;
      return record;
    }
    if (FCount == FCapacity) Grow(arena);
    U* record = new (Piece(arena, sizeof(U))) U;  // members initialise themselves
    Items()[FCount++] = record;
    return record;
  }
  // Destroys every record, last first.
  void Clear() {
    while (FCount > 0) {
      T* record = At(--FCount);
      if (FInArena) {
        record->~T();  // the arena keeps the memory until its rewind
      } else {
        void* whole = dynamic_cast<void*>(record);
        record->~T();
        ::operator delete(whole);
      }
    }
  }

  int size() const { return static_cast<int>(FCount); }
  bool empty() const { return FCount == 0; }
  T* operator[](int iIndex) const { return At(static_cast<uint32_t>(iIndex)); }
  // Yields each record's pointer, in order.
  class TIterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = T*;
    using difference_type = std::ptrdiff_t;
    using pointer = T* const*;
    using reference = T*;
    TIterator() = default;
    TIterator(const TORUAtDateList* iList, uint32_t iIndex) : FList(iList), FIndex(iIndex) {}
    T* operator*() const { return FList->At(FIndex); }
    TIterator& operator++() {
      ++FIndex;
      return *this;
    }
    TIterator operator++(int) { return TIterator(FList, FIndex++); }
    bool operator==(const TIterator& iOther) const { return FIndex == iOther.FIndex; }

   private:
    const TORUAtDateList* FList = nullptr;
    uint32_t FIndex = 0;
  };
  TIterator begin() const { return TIterator(this, 0); }
  TIterator end() const { return TIterator(this, FCount); }

 private:
  static void* Piece(TORUPeriodArena* iArena, size_t iSize) {
    return iArena ? iArena->Allocate(iSize) : ::operator new(iSize);
  }
  // While FCapacity is 1 the records lie one after another from FOne.
  T* At(uint32_t iIndex) const {
    if (FCapacity == 1) return reinterpret_cast<T*>(reinterpret_cast<std::byte*>(FOne) + iIndex * sizeof(T));
    return FItems[iIndex];
  }
  T** Items() { return FCapacity == 1 ? &FOne : FItems; }
  void Grow(TORUPeriodArena* iArena) {
    if (FCapacity == 0) {
      FCapacity = 1;  // in FOne
      return;
    }
    const uint32_t capacity = FCapacity == 1 ? std::max(kFirstCapacity, 2 * FCount) : 2 * FCapacity;
    if (capacity > kMaxCapacity) throw std::length_error("Too many records in one period");
    auto** items = static_cast<T**>(Piece(iArena, capacity * sizeof(T*)));
    for (uint32_t i = 0; i < FCount; ++i) items[i] = At(i);
    if (!FInArena && FCapacity > 1) ::operator delete(FItems);
    FItems = items;
    FCapacity = capacity;
  }

  static constexpr uint32_t kMaxCapacity = uint32_t{1} << 30;
  static_assert(kFirstCapacity > 1 && kFirstCapacity <= kMaxCapacity);
  union {
    T** FItems = nullptr;  // the table, while FCapacity > 1
    T* FOne;               // the first record, while FCapacity is 1
  };
  uint32_t FCount = 0;
  uint32_t FCapacity : 31 = 0;
  uint32_t FInArena : 1 = 0;  // the records and the table live in an arena
};
