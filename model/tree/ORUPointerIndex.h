#pragma once
// TORUPointerIndex: object addresses mapped to whole numbers in one open
// array (linear probing), for the lists and sets of tens of thousands of
// objects that loading a file keeps for a short while. It never owns or
// follows the addresses; an entry is dropped by giving it a negative value.

#include <cstddef>
#include <cstdint>
#include <vector>

class TORUPointerIndex {
 public:
  void Reserve(size_t count) {
    if (count * 2 > slots_.size()) Rehash(count * 2);
  }
  void Clear() {
    slots_.clear();
    slots_.shrink_to_fit();
    used_ = 0;
  }
  // Sets the value of the key (not negative); false, and nothing changed,
  // when the key holds a value already or is null.
  bool Insert(const void* key, int value) {
    if (!key || value < 0) return false;
    if ((used_ + 1) * 2 > slots_.size()) Rehash((used_ + 1) * 2);
    Slot& slot = slots_[SlotOf(key)];
    if (slot.key == key && slot.value >= 0) return false;
    if (slot.key != key) {
      slot.key = key;
      ++used_;
    }
    slot.value = value;
    return true;
  }
  // The value of the key; -1 when it has none.
  int Find(const void* key) const {
    if (!key || slots_.empty()) return -1;
    const Slot& slot = slots_[SlotOf(key)];
    return slot.key == key ? slot.value : -1;
  }
  bool Contains(const void* key) const { return Find(key) >= 0; }
  // Drops the key's value; nothing when it has none.
  void Drop(const void* key) {
    if (!key || slots_.empty()) return;
    Slot& slot = slots_[SlotOf(key)];
    if (slot.key == key) slot.value = -1;
  }

 private:
  struct Slot {
    const void* key = nullptr;
    int value = -1;
  };

  // The slot of the key, or the empty one where it would go.
  size_t SlotOf(const void* key) const {
    const size_t mask = slots_.size() - 1;
    // The product's top bits: they spread addresses of a fixed stride evenly.
    size_t i = static_cast<size_t>((reinterpret_cast<uintptr_t>(key) >> 3) * 0x9E3779B97F4A7C15ull >> shift_);
    while (slots_[i].key != key && slots_[i].key != nullptr) i = (i + 1) & mask;
    return i;
  }
  void Rehash(size_t atLeast) {
    size_t size = 16;
    unsigned shift = 60;
    while (size < atLeast) {
      size *= 2;
      --shift;
    }
    shift_ = shift;
    std::vector<Slot> old(size);
    old.swap(slots_);
    used_ = 0;
    for (const Slot& slot : old) {
      if (slot.key && slot.value >= 0) {
        slots_[SlotOf(slot.key)] = slot;
        ++used_;
      }
    }
  }

  std::vector<Slot> slots_;  // a power of two in size, at most half used
  size_t used_ = 0;          // keys held, dropped ones included
  unsigned shift_ = 60;      // 64 less the bits of the size
};
