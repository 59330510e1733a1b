/*
 * Checks the byte streams that shrink screen pictures and the decoder that restores them. One form
 * encodes a buffer by itself as repeats and literals of dwords; the other encodes the difference
 * from a previous buffer and adds skips over equal dwords. Fixed cases pin the exact bytes, since
 * encoder and decoder have to agree on them, then random buffers go through both forms and back.
 * Damaged streams must end in an error.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "remote_support/RmtErrors.h"
#include "remote_support/screen/RmtScreenCompress.h"
#include "tests/remote_support/RmtTestSupport.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Writes the low byte first, so 0x11223344 becomes 44 33 22 11 whatever the byte order of the
// machine.
Bytes Dwords(std::initializer_list<uint32_t> values) {
  Bytes b;
  for (uint32_t v : values)
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
  return b;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes b;
  for (const Bytes& p : parts) b.insert(b.end(), p.begin(), p.end());
  return b;
}

Bytes Repeat(uint32_t value, std::size_t count) {
  Bytes b;
  for (std::size_t i = 0; i < count; ++i)
    b.insert(b.end(), {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)});
  return b;
}

Bytes Runs(const Bytes& src) {
  // The compressor writes into memory the caller provides, so the buffer starts at the upper bound
  // and is then cut to the length returned.
  Bytes out(RmtCompressBound(src.size()));
  out.resize(CompressRuns(src.data(), out.data(), uint32_t(src.size())));
  return out;
}

// The length comes from next, so prev must be at least as long.
Bytes Delta(const Bytes& prev, const Bytes& next) {
  Bytes out(RmtCompressBound(next.size()));
  out.resize(CompressDelta(prev.data(), next.data(), out.data(), uint32_t(next.size())));
  return out;
}

std::string Hex(const Bytes& b) {
  std::string s;
  // Two digits, a space and the closing zero fill the four bytes exactly.
  char buf[4];
  for (uint8_t c : b) {
    std::snprintf(buf, sizeof buf, "%02X ", c);
    s += buf;
  }
  return s;
}

// In none of these are the two halves equal, so their repeats need the full 32-bit value.
constexpr uint32_t A = 0x11223344, B = 0x55667788, C = 0x99AABBCC;

struct Case {
  const char* name;  // where the expected stream comes from
  Bytes source;
  Bytes expected;
};

// Codes 244, 245 and 246 are repeats with an 8-, 16- or 32-bit value and an 8-bit count. With a
// 16-bit count the code is 3 higher and with a 32-bit count 6 higher, as in 247 and 252. Code 253
// starts a literal, and code 0 the 1 to 3 bytes left after the last whole dword. For A, B, C, C
// the literal stops after B, so that both C dwords go into the repeat.
TEST(CompressRuns, WritesTheStreamFormByteForByte) {
  const Case cases[] = {
      {"empty buffer: nothing written", {}, {}},
      {"exactly 2 equal dwords: a repeat", Dwords({A, A}), Cat({{246, 2}, Dwords({A})})},
      {"single dword between two different: a literal", Dwords({A, B, C}),
       Cat({{253, 3}, Dwords({A, B, C})})},
      {"single dword between two runs: a literal of 1", Dwords({A, A, B, C, C}),
       Cat({{246, 2}, Dwords({A}), {253, 1}, Dwords({B}), {246, 2}, Dwords({C})})},
      {"literal ends before the first dword of a pair", Dwords({A, B, C, C}),
       Cat({{253, 2}, Dwords({A, B}), {246, 2}, Dwords({C})})},
      {"four equal bytes: 8-bit value", Dwords({0x07070707, 0x07070707, 0x07070707}), {244, 3, 0x07}},
      {"low word equals high word: 16-bit value", Dwords({0x12341234, 0x12341234}), {245, 2, 0x34, 0x12}},
      {"low word only: 32-bit value", Dwords({0x00001234, 0x00001234}), {246, 2, 0x34, 0x12, 0, 0}},
      {"255 dwords: 8-bit count", Repeat(0, 255), {244, 255, 0}},
      {"256 dwords: 16-bit count", Repeat(0, 256), {247, 0x00, 0x01, 0}},
      {"256 words: 16-bit count, 16-bit value", Repeat(0xABCDABCD, 256), {248, 0x00, 0x01, 0xCD, 0xAB}},
      {"65536 dwords: 32-bit count", Repeat(A, 65536), Cat({{252, 0, 0, 1, 0}, Dwords({A})})},
      {"65536 bytes: 32-bit count, 8-bit value", Repeat(0x09090909, 65536), {250, 0, 0, 1, 0, 0x09}},
      {"one trailing byte pair: code 0", Cat({Dwords({A}), {0xEE, 0xFF}}),
       Cat({{253, 1}, Dwords({A}), {0, 2, 0xEE, 0xFF}})},
      {"shorter than a dword: only the tail", {1, 2, 3}, {0, 3, 1, 2, 3}},
  };
  for (const Case& c : cases) EXPECT_EQ(Hex(Runs(c.source)), Hex(c.expected)) << c.name;
}

TEST(CompressRuns, LiteralCountWidths) {
  Bytes src;
  // The odd factor makes the 256 values differ, so no repeat can form. The result is one literal:
  // code 254, two count bytes and 1024 bytes of data.
  for (uint32_t i = 0; i < 256; ++i) src = Cat({src, Dwords({i * 0x01000193u + 1})});
  const Bytes out = Runs(src);
  ASSERT_EQ(out.size(), 3 + 256 * 4u);
  EXPECT_EQ(Hex(Bytes(out.begin(), out.begin() + 3)), Hex({254, 0x00, 0x01}));
}

// Codes up to 241 are skips and carry their own count. In the first case 3 equal dwords are
// skipped and one literal follows; the six equal dwords after it are not written, as the old
// picture already holds them. In the last case the skip of 5 has to be written because the tail
// comes after it, and the tail is stored whole though one byte changed.
TEST(CompressDelta, WritesTheStreamFormByteForByte) {
  const Bytes zero10 = Repeat(0, 10);
  Bytes one = zero10;
  std::memcpy(one.data() + 12, &A, 4);
  Bytes unaligned = Cat({Repeat(0, 5), {1, 2, 3}});
  Bytes tailChanged = Cat({Repeat(0, 5), {1, 9, 3}});
  const Case cases[] = {
      {"changed dword 3 of 10: skip 3, literal, trailing skip dropped", one, Cat({{3, 253, 1}, Dwords({A})})},
      {"changed stretch run-encoded apart from equal dwords", Dwords({5, 5, 0, 5}),
       Cat({{246, 2, 5, 0, 0, 0}, {1}, {253, 1}, Dwords({5})})},
      {"change only in the tail of an unaligned buffer: skip of all dwords, then code 0",
       tailChanged,
       {5, 0, 3, 1, 9, 3}},
  };
  // Matched to the cases by index, so the two lists must keep the same order.
  const Bytes prevs[] = {zero10, Repeat(0, 4), unaligned};
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(Hex(Delta(prevs[i], cases[i].source)), Hex(cases[i].expected)) << cases[i].name;
}

TEST(CompressDelta, IdenticalImagesGiveZero) {
  const Bytes img = Cat({Dwords({A, B, C}), {1, 2}});
  Bytes out(64);
  // A length of 0 means nothing to send, also for a buffer with two bytes past the last dword.
  EXPECT_EQ(CompressDelta(img.data(), img.data(), out.data(), uint32_t(img.size())), 0u);
  EXPECT_EQ(CompressDelta16(img.data(), img.data(), out.data(), uint32_t(img.size())), 0u);
}

TEST(CompressDelta, SkipCountForms) {
  struct SkipCase {
    const char* name;
    std::size_t equal;
    Bytes head;
  } cases[] = {
      {"241 dwords: one byte", 241, {241}},
      {"242 dwords: 16-bit form", 242, {242, 242, 0}},
      {"65535 dwords: 16-bit form", 65535, {242, 0xFF, 0xFF}},
      {"65536 dwords: 32-bit form", 65536, {243, 0, 0, 1, 0}},
  };
  for (const SkipCase& c : cases) {
    const Bytes prev = Repeat(0, c.equal + 1);
    Bytes next = prev;
    // Changes the one dword after the equal stretch. Without a change behind it, the skip would be
    // left out.
    std::memcpy(next.data() + 4 * c.equal, &A, 4);
    EXPECT_EQ(Hex(Delta(prev, next)), Hex(Cat({c.head, {253, 1}, Dwords({A})}))) << c.name;
  }
}

TEST(Compress16, SameStreamsAndALengthLimit) {
  Bytes prev = Repeat(0, 1000);
  Bytes next = prev;
  // Byte 2000 lies in dword 500, so the delta needs a skip with a 16-bit count.
  next[2000] = 7;
  Bytes a(RmtCompressBound(next.size())), b(a.size());
  ASSERT_EQ(CompressRuns16(next.data(), a.data(), uint32_t(next.size())),
            CompressRuns(next.data(), b.data(), uint32_t(next.size())));
  const uint32_t n = CompressDelta16(prev.data(), next.data(), a.data(), uint32_t(next.size()));
  // Must hold before the comparison below, which reads n bytes from both buffers.
  ASSERT_EQ(n, CompressDelta(prev.data(), next.data(), b.data(), uint32_t(next.size())));
  EXPECT_EQ(std::memcmp(a.data(), b.data(), n), 0);

  const Bytes big(65536, 0);
  Bytes out(RmtCompressBound(big.size()));
  // The 16-bit versions refuse a long buffer with an error instead of writing a count that does
  // not fit.
  EXPECT_EQ(ErrorOf<ERmtError>([&] { CompressRuns16(big.data(), out.data(), 65536); }),
            "Screen line of 65536 bytes is too long for 16-bit counts.");
  EXPECT_EQ(ErrorOf<ERmtError>([&] { CompressDelta16(big.data(), big.data(), out.data(), 65536); }),
            "Screen line of 65536 bytes is too long for 16-bit counts.");
}

TEST(MaskDWords, MasksWholeDwordsOnly) {
  Bytes buf = Cat({Dwords({0xFFFFFFFF, 0x12345678}), {0xFF, 0xFF, 0xFF}});
  MaskDWords(buf.data(), uint32_t(buf.size()), 0x00E0E0E0);
  // 0x12345678 with the mask gives 0x00204060. The three bytes after the last dword stay as they
  // were.
  EXPECT_EQ(Hex(buf), Hex(Cat({Dwords({0x00E0E0E0, 0x00204060}), {0xFF, 0xFF, 0xFF}})));
}

TEST(ExpandScreenData, RestoresRandomImagesAndEdits) {
  // A fixed seed gives the same buffers in each run, so a failing round can be repeated.
  std::mt19937 rng(20261214);
  for (int round = 0; round < 200; ++round) {
    const std::size_t length = rng() % 3000;
    Bytes prev(length), next;
    // Few colours, so that runs, literals and skips all occur.
    for (auto& b : prev) b = uint8_t(rng() % 3);
    next = prev;
    const int edits = int(rng() % 6);
    // The check on length keeps the remainder below from dividing by zero when the buffer is
    // empty.
    for (int e = 0; e < edits && length > 0; ++e) {
      const std::size_t at = rng() % length, n = std::min<std::size_t>(length - at, rng() % 700);
      for (std::size_t k = 0; k < n; ++k) next[at + k] = uint8_t(rng() % 2 == 0 ? 0x40 : rng() % 256);
    }
    Bytes image = prev;
    const Bytes delta = Delta(prev, next);
    // A delta is expanded over a copy of the old picture, because skipped dwords keep what is
    // already there.
    ExpandScreenData(delta.data(), delta.size(), image.data(), image.size());
    ASSERT_EQ(image, next) << "delta, round " << round;
    // Runs must fill the whole buffer by themselves; the filler 0xCD shows up where a byte was not
    // written.
    Bytes fresh(length, 0xCD);
    const Bytes runs = Runs(next);
    ExpandScreenData(runs.data(), runs.size(), fresh.data(), fresh.size());
    ASSERT_EQ(fresh, next) << "runs, round " << round;
  }
}

// The image has 16 bytes, or 4 dwords, so a skip or repeat of 5 runs past the end. A tail must
// have 1 to 3 bytes. The last count times 4 does not fit in 32 bits and would wrap to 0xFFFFFFFC,
// so the size check has to allow for that.
TEST(ExpandScreenData, RejectsCorruptStreams) {
  const struct {
    const char* name;
    Bytes stream;
  } cases[] = {
      {"skip past the end", {5}},
      {"repeat past the end", {244, 5, 0}},
      {"literal shorter than its count", Cat({{253, 2}, Dwords({A})})},
      {"16-bit skip cut short", {242, 1}},
      {"tail of 4 bytes", {0, 4, 1, 2, 3, 4}},
      {"tail of 0 bytes", {0, 0}},
      {"32-bit literal count that overflows", {255, 0xFF, 0xFF, 0xFF, 0xFF}},
  };
  for (const auto& c : cases) {
    Bytes image(16);
    EXPECT_EQ(ErrorOf<ERmtError>(
                  [&] { ExpandScreenData(c.stream.data(), c.stream.size(), image.data(), image.size()); }),
              "Screen data is corrupt.")
        << c.name;
  }
}

}  // namespace
