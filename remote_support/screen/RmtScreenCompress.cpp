/*
 * Packs screen bytes into a stream of skips, repeats and literals, and unpacks such a stream over
 * an image. Both compressors send their dwords through EncodeRuns; the delta one first splits them
 * into equal and changed stretches and passes on only the changed ones. Writer appends without
 * checking room, so the caller's buffer must hold RmtCompressBound bytes, while ExpandScreenData
 * checks its reads and writes against what is left. A delta gives the right picture only over the
 * previous image it was made from.
 */
#include "remote_support/screen/RmtScreenCompress.h"

#include <bit>
#include <cstring>

#include "remote_support/RmtErrors.h"

static_assert(std::endian::native == std::endian::little, "the stream is read and written as host words");

namespace {

enum : uint8_t {
  kSkip16 = 242,
  kSkip32 = 243,
  kRepeat8 = 244,  // + value form (0 byte, 1 word, 2 dword)
  kRepeat16 = 247,
  kRepeat32 = 250,
  kLiteral8 = 253,
  kLiteral16 = 254,
  kLiteral32 = 255,
  kTail = 0,
  kMaxShortSkip = 241,
};

// Going through memcpy lets p sit at any byte address; a cast to uint32_t* would need alignment.
inline uint32_t Load(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

class Writer {
 public:
  explicit Writer(void* dest) : start_(static_cast<uint8_t*>(dest)), p_(start_) {}
  void U8(uint32_t v) { *p_++ = static_cast<uint8_t>(v); }
  void U16(uint32_t v) {
    const auto w = static_cast<uint16_t>(v);
    std::memcpy(p_, &w, 2);
    p_ += 2;
  }
  void U32(uint32_t v) {
    std::memcpy(p_, &v, 4);
    p_ += 4;
  }
  void Bytes(const uint8_t* src, std::size_t n) {
    std::memcpy(p_, src, n);
    p_ += n;
  }
  // Count in the narrowest of the three widths; answers the width's index.
  int Count(uint32_t n, uint8_t code8, uint8_t code16, uint8_t code32) {
    if (n <= 0xFF) {
      U8(code8);
      U8(n);
      return 0;
    }
    if (n <= 0xFFFF) {
      U8(code16);
      U16(n);
      return 1;
    }
    U8(code32);
    U32(n);
    return 2;
  }
  uint32_t Written() const { return static_cast<uint32_t>(p_ - start_); }

 private:
  uint8_t* start_;
  uint8_t* p_;
};

// Counts up to 241 are their own code byte, 242 already takes three bytes (242, then the count as
// u16) and 65536 takes five. A count of 0 would come out as the tail code, so callers test for it
// first.
void WriteSkip(Writer& w, uint32_t n) {
  if (n <= kMaxShortSkip) {
    w.U8(n);
  } else if (n <= 0xFFFF) {
    w.U8(kSkip16);
    w.U16(n);
  } else {
    w.U8(kSkip32);
    w.U32(n);
  }
}

// Picks the narrowest value form that rebuilds v by multiplication and adds it to the count's base
// code. Five dwords of 0x00FF00FF fail the byte test (0xFF * 0x01010101 is 0xFFFFFFFF) but pass
// the word test, so they go out as 245, 5, FF, 00: four bytes for twenty.
void WriteRepeat(Writer& w, uint32_t count, uint32_t v) {
  int form = 2;
  if ((v & 0xFFu) * 0x01010101u == v)
    form = 0;
  else if ((v & 0xFFFFu) * 0x00010001u == v)
    form = 1;
  const auto f = static_cast<uint8_t>(form);
  w.Count(count, kRepeat8 + f, kRepeat16 + f, kRepeat32 + f);
  if (form == 0)
    w.U8(v & 0xFFu);
  else if (form == 1)
    w.U16(v & 0xFFFFu);
  else
    w.U32(v);
}

// Run encoding of n dwords at src.
void EncodeRuns(Writer& w, const uint8_t* src, uint32_t n) {
  uint32_t i = 0;
  while (i < n) {
    const uint32_t v = Load(src + 4 * std::size_t(i));
    uint32_t j = i + 1;
    while (j < n && Load(src + 4 * std::size_t(j)) == v) ++j;
    // Two equal dwords already make a run. A B B C becomes literal A, repeat B twice, literal C;
    // the last dword has no successor to pair with, so it ends up in a literal.
    if (j - i >= 2) {
      WriteRepeat(w, j - i, v);
      i = j;
      continue;
    }
    // A literal stretch ends just before the next pair of equal dwords.
    while (j < n && !(j + 1 < n && Load(src + 4 * std::size_t(j)) == Load(src + 4 * std::size_t(j + 1)))) ++j;
    w.Count(j - i, kLiteral8, kLiteral16, kLiteral32);
    w.Bytes(src + 4 * std::size_t(i), 4 * std::size_t(j - i));
    i = j;
  }
}

void WriteTail(Writer& w, const uint8_t* src, uint32_t length) {
  const uint32_t k = length % 4;
  w.U8(kTail);
  w.U8(k);
  w.Bytes(src + (length - k), k);
}

// Dwords from i on that equal the previous image; whole chunks first.
uint32_t CountEqual(const uint8_t* a, const uint8_t* b, uint32_t i, uint32_t n) {
  constexpr uint32_t kChunk = 16;
  const uint32_t start = i;
  // n - i cannot wrap, as i never passes n. A chunk with a difference in it is left to the dword
  // loop below, which finds the exact spot.
  while (n - i >= kChunk && std::memcmp(a + 4 * std::size_t(i), b + 4 * std::size_t(i), 4 * kChunk) == 0)
    i += kChunk;
  while (i < n && Load(a + 4 * std::size_t(i)) == Load(b + 4 * std::size_t(i))) ++i;
  return i - start;
}

uint32_t CountChanged(const uint8_t* a, const uint8_t* b, uint32_t i, uint32_t n) {
  const uint32_t start = i;
  while (i < n && Load(a + 4 * std::size_t(i)) != Load(b + 4 * std::size_t(i))) ++i;
  return i - start;
}

void Check16(uint32_t length) {
  if (length > 0xFFFF)
    throw ERmtError("Screen line of " + std::to_string(length) + " bytes is too long for 16-bit counts.");
}

[[noreturn]] void Corrupt() { throw ERmtError("Screen data is corrupt."); }

}  // namespace

uint32_t CompressRuns(const void* source, void* dest, uint32_t length) {
  const auto* src = static_cast<const uint8_t*>(source);
  Writer w(dest);
  EncodeRuns(w, src, length / 4);
  if (length % 4 != 0) WriteTail(w, src, length);
  return w.Written();
}

uint32_t CompressDelta(const void* previous, const void* next, void* dest, uint32_t length) {
  const auto* prev = static_cast<const uint8_t*>(previous);
  const auto* cur = static_cast<const uint8_t*>(next);
  // Past this test at least one item gets written, so an answer of 0 means equal images and
  // nothing else.
  if (std::memcmp(prev, cur, length) == 0) return 0;
  Writer w(dest);
  const uint32_t n = length / 4;
  uint32_t pendingSkip = 0;
  uint32_t i = 0;
  while (i < n) {
    const uint32_t equal = CountEqual(prev, cur, i, n);
    // If only the fourth and fifth of ten dwords changed, both to 0, the stream is 3, 244, 2, 0.
    // The five equal dwords at the end cost nothing, because the expander leaves alone whatever
    // lies after the last item.
    if (i + equal == n) {
      pendingSkip = equal;  // trailing equal dwords are written only before a changed tail
      break;
    }
    if (equal > 0) WriteSkip(w, equal);
    i += equal;
    const uint32_t changed = CountChanged(prev, cur, i, n);
    EncodeRuns(w, cur + 4 * std::size_t(i), changed);
    i += changed;
  }
  const uint32_t k = length % 4;
  if (k != 0 && std::memcmp(prev + (length - k), cur + (length - k), k) != 0) {
    if (pendingSkip > 0) WriteSkip(w, pendingSkip);
    WriteTail(w, cur, length);
  }
  return w.Written();
}

uint32_t CompressRuns16(const void* source, void* dest, uint32_t length) {
  // At most 16383 dwords: no count ever needs the 32-bit forms.
  Check16(length);
  return CompressRuns(source, dest, length);
}

uint32_t CompressDelta16(const void* previous, const void* next, void* dest, uint32_t length) {
  Check16(length);
  return CompressDelta(previous, next, dest, length);
}

void MaskDWords(void* buffer, uint32_t length, uint32_t mask) {
  auto* p = static_cast<uint8_t*>(buffer);
  const uint32_t n = length / 4;
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t v;
    std::memcpy(&v, p + 4 * std::size_t(i), 4);
    v &= mask;
    std::memcpy(p + 4 * std::size_t(i), &v, 4);
  }
}

// Items are applied as they are read, so an error partway through leaves the earlier ones in
// image.
void ExpandScreenData(const void* stream, std::size_t streamLength, void* image, std::size_t length) {
  const auto* s = static_cast<const uint8_t*>(stream);
  auto* out = static_cast<uint8_t*>(image);
  std::size_t pos = 0;
  std::size_t at = 0;
  auto need = [&](std::size_t n) {
    // pos never passes streamLength, so the subtraction cannot wrap; adding a large count to pos
    // instead could.
    if (streamLength - pos < n) Corrupt();
  };
  auto read = [&](int width) -> uint32_t {
    const std::size_t n = std::size_t(1) << width;  // 1, 2 or 4 bytes
    need(n);
    uint32_t v = 0;
    std::memcpy(&v, s + pos, n);
    pos += n;
    return v;
  };
  auto room = [&](uint64_t bytes) {
    if (bytes > length - at) Corrupt();
  };
  while (pos < streamLength) {
    const uint8_t code = s[pos++];
    if (code >= 1 && code <= kMaxShortSkip) {
      room(4ull * code);
      at += 4ull * code;
    } else if (code == kSkip16 || code == kSkip32) {
      const uint64_t n = read(code == kSkip16 ? 1 : 2);
      room(4 * n);
      at += 4 * n;
    } else if (code >= kRepeat8 && code < kLiteral8) {
      // Undoes WriteRepeat's code: 251 is 7 past the base, so 7 / 3 = 2 reads a u32 count and 7 %
      // 3 = 1 a u16 value. The count comes first in the stream.
      const int countWidth = (code - kRepeat8) / 3;
      const int form = (code - kRepeat8) % 3;
      const uint64_t n = read(countWidth);
      uint32_t v = read(form);
      if (form == 0)
        v *= 0x01010101u;
      else if (form == 1)
        v *= 0x00010001u;
      room(4 * n);
      for (uint64_t k = 0; k < n; ++k, at += 4) std::memcpy(out + at, &v, 4);
    } else if (code >= kLiteral8) {
      const uint64_t n = read(code - kLiteral8);
      need(4 * n);
      room(4 * n);
      std::memcpy(out + at, s + pos, 4 * n);
      pos += 4 * n;
      at += 4 * n;
    } else {  // tail bytes
      const uint32_t k = read(0);
      if (k < 1 || k > 3) Corrupt();
      need(k);
      room(k);
      std::memcpy(out + at, s + pos, k);
      pos += k;
      at += k;
    }
  }
}
