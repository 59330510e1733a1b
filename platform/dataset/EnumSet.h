/*
 * Stores a set as one 32-bit mask in which an enumerator's numeric value selects its bit, so the
 * set operations are single bitwise steps usable at compile time. Include and Exclude change the
 * set and return it for chaining; the operators build a new one.
 */
#pragma once
// A set of values of a small enum (at most 32 members), written like the
// platform's sets: TLocateOptions{TLocateOption::loCaseInsensitive}.

#include <cstdint>
#include <initializer_list>

template <class E>
class TEnumSet {
 public:
  constexpr TEnumSet() = default;
  constexpr TEnumSet(std::initializer_list<E> items) {
    for (E e : items) bits_ |= Bit(e);
  }
  constexpr bool Contains(E e) const { return (bits_ & Bit(e)) != 0; }
  constexpr bool Empty() const { return bits_ == 0; }
  constexpr TEnumSet& Include(E e) {
    bits_ |= Bit(e);
    return *this;
  }
  constexpr TEnumSet& Exclude(E e) {
    bits_ &= ~Bit(e);
    return *this;
  }
  // Union; minus is difference and star is intersection.
  constexpr TEnumSet operator+(TEnumSet o) const {
    TEnumSet r;
    r.bits_ = bits_ | o.bits_;
    return r;
  }
  constexpr TEnumSet operator-(TEnumSet o) const {
    TEnumSet r;
    r.bits_ = bits_ & ~o.bits_;
    return r;
  }
  constexpr TEnumSet operator*(TEnumSet o) const {
    TEnumSet r;
    r.bits_ = bits_ & o.bits_;
    return r;
  }
  constexpr bool operator==(const TEnumSet&) const = default;
  constexpr uint32_t Bits() const { return bits_; }

 private:
  // Value 3 gives mask 8. Enumerator values must lie in 0 to 31, since a larger shift is
  // undefined.
  static constexpr uint32_t Bit(E e) { return uint32_t{1} << static_cast<unsigned>(e); }
  uint32_t bits_ = 0;
};
