#pragma once
// TORUKeyIndex: values by text key in one open array (linear probing) whose
// slots keep a part of the key's hash, so a lookup mostly reads one slot and,
// when it holds the key, the entry; the entries lie in one list, in the order
// they were added. TKey is std::string (the index keeps its own copies) or
// std::string_view (the text must outlive the index, or its next clear).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

template <class TKey, class TValue>
class TORUKeyIndex {
 public:
  void clear() {
    FEntries.clear();
    FSlots.clear();
  }
  bool empty() const { return FEntries.empty(); }
  void reserve(size_t iCount) {
    FEntries.reserve(iCount);
    if (iCount * 2 > FSlots.size()) Rehash(iCount * 2);
  }
  // The key's value, iValue added when the key had none (second: it was
  // added). The values handed out stay valid until the next add or clear.
  std::pair<TValue*, bool> try_emplace(std::string_view iKey, TValue iValue) {
    if ((FEntries.size() + 1) * 2 > FSlots.size()) Rehash((FEntries.size() + 1) * 2);
    const size_t hash = Hash(iKey);
    TSlot& slot = FSlots[SlotOf(iKey, hash)];
    if (slot.Entry) return {&FEntries[slot.Entry - 1].Value, false};
    FEntries.push_back({TKey(iKey), std::move(iValue)});
    slot = {static_cast<uint32_t>(FEntries.size()), static_cast<uint32_t>(hash >> 32)};
    return {&FEntries.back().Value, true};
  }
  // The key's value, or null.
  TValue* find(std::string_view iKey) {
    if (FSlots.empty()) return nullptr;
    const TSlot& slot = FSlots[SlotOf(iKey, Hash(iKey))];
    return slot.Entry ? &FEntries[slot.Entry - 1].Value : nullptr;
  }
  const TValue* find(std::string_view iKey) const { return const_cast<TORUKeyIndex*>(this)->find(iKey); }

 private:
  struct TEntry {
    TKey Key;
    TValue Value;
  };
  struct TSlot {
    uint32_t Entry = 0;  // the entry's place + 1; 0 while empty
    uint32_t Tag = 0;    // the hash's top half
  };
  static size_t Hash(std::string_view iKey) { return std::hash<std::string_view>{}(iKey); }
  // The slot of the key, or the empty one where it would go.
  size_t SlotOf(std::string_view iKey, size_t iHash) const {
    const size_t mask = FSlots.size() - 1;
    const auto tag = static_cast<uint32_t>(iHash >> 32);
    for (size_t i = iHash & mask;; i = (i + 1) & mask) {
      const TSlot& slot = FSlots[i];
      if (!slot.Entry || (slot.Tag == tag && std::string_view(FEntries[slot.Entry - 1].Key) == iKey))
        return i;
    }
  }
  void Rehash(size_t iSlots) {
    size_t size = 16;
    while (size < iSlots) size *= 2;
    FSlots.assign(size, {});
    for (size_t e = 0; e < FEntries.size(); ++e) {
      const size_t hash = Hash(FEntries[e].Key);
      FSlots[SlotOf(FEntries[e].Key, hash)] = {static_cast<uint32_t>(e + 1),
                                               static_cast<uint32_t>(hash >> 32)};
    }
  }

  std::vector<TEntry> FEntries;
  std::vector<TSlot> FSlots;  // a power of two long, at most half used
};
