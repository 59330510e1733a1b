#pragma once
// Type tests for the hot paths of a run. Whether an object's dynamic type
// converts to T never changes, so the answer of dynamic_cast is kept per
// dynamic type in a small per-thread table, a type whose slot is taken
// going to the next free one, and asked again only when more types than
// slots take turns. The answer is always that of dynamic_cast. Qt sources
// include it: no name here may be one of Qt's keyword macros.

#include <array>
#include <cstddef>
#include <cstdint>
#include <typeinfo>

namespace oru_kind_detail {
constexpr std::size_t kSlots = 16;
struct TKindSlot {
  const std::type_info* Type = nullptr;
  bool Is = false;
};
inline std::size_t HomeSlot(const std::type_info* iType) {
  return (reinterpret_cast<std::uintptr_t>(iType) >> 4) % kSlots;
}
// The slot of iType from its home on: its own, else the first free one,
// else (every slot taken by another type) its home, taken over.
template <class TSlot>
TSlot& SlotOf(std::array<TSlot, kSlots>& ioTable, const std::type_info* iType, bool& oFound) {
  const std::size_t home = HomeSlot(iType);
  for (std::size_t n = 0; n < kSlots; ++n) {
    TSlot& slot = ioTable[(home + n) % kSlots];
    if (slot.Type == iType || !slot.Type) {
      oFound = slot.Type == iType;
      return slot;
    }
  }
  oFound = false;
  return ioTable[home];
}
// ORUKindIs when the home slot holds another type.
template <class T, class TFrom>
[[gnu::noinline]] bool KindIsAway(std::array<TKindSlot, kSlots>& ioTable, const std::type_info* iType,
                                  const TFrom* iObject) {
  bool found = false;
  TKindSlot& slot = SlotOf(ioTable, iType, found);
  if (!found) slot = TKindSlot{iType, dynamic_cast<const T*>(iObject) != nullptr};
  return slot.Is;
}
}  // namespace oru_kind_detail

template <class T, class TFrom>
bool ORUKindIs(const TFrom* iObject) {
  if (!iObject) return false;
  thread_local std::array<oru_kind_detail::TKindSlot, oru_kind_detail::kSlots> table{};
  const std::type_info* type = &typeid(*iObject);
  if (const auto& home = table[oru_kind_detail::HomeSlot(type)]; home.Type == type) return home.Is;
  return oru_kind_detail::KindIsAway<T>(table, type, iObject);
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
namespace oru_kind_detail {
struct TCrossSlot {
  const std::type_info* Type = nullptr;
  std::ptrdiff_t Offset = 0;
  bool Is = false;
};
// ORUKindCrossCast's slot of iType when its home slot holds another type.
template <class I, class TFrom>
[[gnu::noinline]] const TCrossSlot& CrossSlotAway(std::array<TCrossSlot, kSlots>& ioTable,
                                                  const std::type_info* iType, const TFrom* iObject) {
  bool found = false;
  TCrossSlot& slot = SlotOf(ioTable, iType, found);
  if (!found) {
    const I* as = dynamic_cast<const I*>(iObject);
    slot =
        TCrossSlot{iType, as ? reinterpret_cast<const char*>(as) - reinterpret_cast<const char*>(iObject) : 0,
                   as != nullptr};
  }
  return slot;
}
}  // namespace oru_kind_detail

template <class I, class TFrom>
const I* ORUKindCrossCast(const TFrom* iObject) {
  if (!iObject) return nullptr;
  thread_local std::array<oru_kind_detail::TCrossSlot, oru_kind_detail::kSlots> table{};
  const std::type_info* type = &typeid(*iObject);
  const oru_kind_detail::TCrossSlot* slot = &table[oru_kind_detail::HomeSlot(type)];
  if (slot->Type != type) slot = &oru_kind_detail::CrossSlotAway<I>(table, type, iObject);
  return slot->Is ? reinterpret_cast<const I*>(reinterpret_cast<const char*>(iObject) + slot->Offset)
                  : nullptr;
}
