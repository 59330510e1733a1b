#pragma once
// Type tests for the hot paths of a run. Whether an object's dynamic type
// converts to T never changes, so the answer of dynamic_cast is kept per
// dynamic type in a small per-thread table and asked again only when another
// type takes its slot. The answer is always that of dynamic_cast. Qt sources
// include it: no name here may be one of Qt's keyword macros.

#include <array>
#include <cstddef>
#include <cstdint>
#include <typeinfo>

template <class T, class TFrom>
bool ORUKindIs(const TFrom* iObject) {
  if (!iObject) return false;
  struct TSlot {
    const std::type_info* Type = nullptr;
    bool Is = false;
  };
  thread_local std::array<TSlot, 16> table{};
  const std::type_info* type = &typeid(*iObject);
  TSlot& slot = table[(reinterpret_cast<std::uintptr_t>(type) >> 4) % table.size()];
  if (slot.Type != type) slot = TSlot{type, dynamic_cast<const T*>(iObject) != nullptr};
  return slot.Is;
}

// The object as T when it is one (dynamic_cast's answer), for a T reached
// from TFrom by single, non-virtual inheritance.
template <class T, class TFrom>
T* ORUKindCast(TFrom* iObject) {
  return ORUKindIs<T>(iObject) ? static_cast<T*>(iObject) : nullptr;
}

// The object as I (dynamic_cast's answer), also for an I that is another
// base of the object's type: every object of one dynamic type holds its I at
// the same offset from its TFrom (a base the type holds once), kept per
// dynamic type as above.
template <class I, class TFrom>
const I* ORUKindCrossCast(const TFrom* iObject) {
  if (!iObject) return nullptr;
  struct TSlot {
    const std::type_info* Type = nullptr;
    std::ptrdiff_t Offset = 0;
    bool Is = false;
  };
  thread_local std::array<TSlot, 16> table{};
  const std::type_info* type = &typeid(*iObject);
  TSlot& slot = table[(reinterpret_cast<std::uintptr_t>(type) >> 4) % table.size()];
  const char* whole = reinterpret_cast<const char*>(iObject);
  if (slot.Type != type) {
    const I* as = dynamic_cast<const I*>(iObject);
    slot = TSlot{type, as ? reinterpret_cast<const char*>(as) - whole : 0, as != nullptr};
  }
  return slot.Is ? reinterpret_cast<const I*>(whole + slot.Offset) : nullptr;
}
