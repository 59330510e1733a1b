#pragma once
// TORUAtDateList: a period's payment records of one kind, in the order
// added. The list owns them; a record stays where it is until the list is
// cleared or destroyed, so callers may hold a record while adding more.
// Records and the list's table come from the run's arena when the period
// has one, else from the heap.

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
    oru_period_memory::Free(FItems);
  }
  TORUAtDateList(const TORUAtDateList&) = delete;
  TORUAtDateList& operator=(const TORUAtDateList&) = delete;

  // A new record of kind U (T or a kind of T), default-made; its kinds give every member an initialiser.
  template <class U = T>
  U* Add(TORUPeriodArena* iArena) {
    static_assert(std::is_base_of_v<T, U> && std::has_virtual_destructor_v<T>);
    if (FCount == FCapacity) Grow(iArena);
    U* record = new (oru_period_memory::Allocate(sizeof(U), iArena)) U;  // members initialise themselves
    FItems[FCount++] = record;
    return record;
  }
  // Destroys every record, last first.
  void Clear() {
    while (FCount > 0) {
      T* record = FItems[--FCount];
      void* whole = dynamic_cast<void*>(record);
      record->~T();
      oru_period_memory::Free(whole);
    }
  }

  int size() const { return static_cast<int>(FCount); }
  bool empty() const { return FCount == 0; }
  T* operator[](int iIndex) const { return FItems[iIndex]; }
  T* const* begin() const { return FItems; }
  T* const* end() const { return FItems + FCount; }

 private:
  void Grow(TORUPeriodArena* iArena) {
    const uint32_t capacity = FCapacity == 0 ? 2 : 2 * FCapacity;
    auto** items = static_cast<T**>(oru_period_memory::Allocate(capacity * sizeof(T*), iArena));
    for (uint32_t i = 0; i < FCount; ++i) items[i] = FItems[i];
    oru_period_memory::Free(FItems);
    FItems = items;
    FCapacity = capacity;
  }

  T** FItems = nullptr;
  uint32_t FCount = 0;
  uint32_t FCapacity = 0;
};
