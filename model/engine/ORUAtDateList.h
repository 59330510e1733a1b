#pragma once
// TORUAtDateList: a period's payment records of one kind, in the order
// added. The list owns them; a record stays where it is until the list is
// cleared or destroyed, so callers may hold a record while adding more.
// Records and the list's table come from the run's arena when the period
// has one, else from the heap: the list takes the arena of its first record
// and keeps to it, so arena pieces need no mark of where they came from.

#include <cstdint>
#include <new>
#include <type_traits>

#include "model/engine/ORUPeriodArena.h"

template <class T>
class TORUAtDateList {
 public:
  TORUAtDateList() = default;
  ~TORUAtDateList() {
    Clear();
    if (!FArena) ::operator delete(FItems);
  }
  TORUAtDateList(const TORUAtDateList&) = delete;
  TORUAtDateList& operator=(const TORUAtDateList&) = delete;

  // A new record of kind U (T or a kind of T), default-made; its kinds give
  // every member an initialiser. iArena counts at the first record only.
  template <class U = T>
  U* Add(TORUPeriodArena* iArena) {
    static_assert(std::is_base_of_v<T, U> && std::has_virtual_destructor_v<T>);
    static_assert(alignof(U) <= TORUPeriodArena::kAlignment);
    if (FCapacity == 0) FArena = iArena;
    if (FCount == FCapacity) Grow();
    U* record = new (Piece(sizeof(U))) U;  // members initialise themselves
    FItems[FCount++] = record;
    return record;
  }
  // Destroys every record, last first.
  void Clear() {
    while (FCount > 0) {
      T* record = FItems[--FCount];
      if (FArena) {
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
  T* operator[](int iIndex) const { return FItems[iIndex]; }
  T* const* begin() const { return FItems; }
  T* const* end() const { return FItems + FCount; }

 private:
  void* Piece(size_t iSize) { return FArena ? FArena->Allocate(iSize) : ::operator new(iSize); }
  void Grow() {
    const uint32_t capacity = FCapacity == 0 ? 2 : 2 * FCapacity;
    auto** items = static_cast<T**>(Piece(capacity * sizeof(T*)));
    for (uint32_t i = 0; i < FCount; ++i) items[i] = FItems[i];
    if (!FArena) ::operator delete(FItems);
    FItems = items;
    FCapacity = capacity;
  }

  T** FItems = nullptr;
  TORUPeriodArena* FArena = nullptr;  // where the records and the table live; null for the heap
  uint32_t FCount = 0;
  uint32_t FCapacity = 0;
};
