/*
 * Converts rows between 0x00RRGGBB and the packed pixel formats, and supplies the palettes behind
 * the indexed ones. RmtPackRow looks palette indices up in tables covering the 5-5-5 colours,
 * built from the palettes on first use and then kept. RmtPixelColour goes the other way with a
 * palette record laid out as RmtPaletteRecord builds it, so both sides must agree on the order of
 * the entries.
 */
#include "remote_support/screen/RmtScreenPixels.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

constexpr uint32_t Rgb(int r, int g, int b) { return uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b); }

uint8_t Round(double v) { return static_cast<uint8_t>(std::nearbyint(v)); }  // halves to even

int Red(uint32_t c) { return int(c >> 16 & 0xFF); }
int Green(uint32_t c) { return int(c >> 8 & 0xFF); }
int Blue(uint32_t c) { return int(c & 0xFF); }

// Nearest palette entry (first one on a tie) for every 5-5-5 colour, judged
// from the cell's colour with its top bits repeated (0 and 255 stay exact).
template <std::size_t N>
std::vector<uint8_t> NearestTable(const std::array<uint32_t, N>& pal) {
  std::vector<uint8_t> table(32768);
  for (int key = 0; key < 32768; ++key) {
    // Repeating the top bits stretches 0..31 over 0..255: 31 gives 248 | 7 = 255 and 16 gives 128
    // | 4 = 132. A bare shift would end at 248.
    auto level = [](int q) { return q << 3 | q >> 2; };
    const int r = level(key >> 10 & 31), g = level(key >> 5 & 31), b = level(key & 31);
    int best = 0;
    int bestDist = std::numeric_limits<int>::max();
    for (std::size_t i = 0; i < N; ++i) {
      const int dr = r - Red(pal[i]), dg = g - Green(pal[i]), db = b - Blue(pal[i]);
      const int d = dr * dr + dg * dg + db * db;
      if (d < bestDist) {
        bestDist = d;
        best = int(i);
      }
    }
    table[std::size_t(key)] = static_cast<uint8_t>(best);
  }
  return table;
}

const std::vector<uint8_t>& Nearest16() {
  static const std::vector<uint8_t> table = NearestTable(RmtPalette16());
  return table;
}

// Filled by the first caller, at 32768 * 256 distance checks; C++ makes other threads wait while a
// function-local static is being built.
const std::vector<uint8_t>& Nearest256() {
  static const std::vector<uint8_t> table = NearestTable(RmtPalette256());
  return table;
}

inline unsigned Key555(uint32_t c) { return (c >> 9 & 0x7C00) | (c >> 6 & 0x03E0) | (c >> 3 & 0x001F); }

}  // namespace

int RmtPixelCode(int displayBits, int bppLimit) {
  int code = 3;
  if (displayBits >= 1 && displayBits <= 4)
    code = 0;
  else if (displayBits >= 5 && displayBits <= 8)
    code = 1;
  else if (displayBits >= 9 && displayBits <= 16)
    code = 2;
  else if (displayBits == 32)
    code = 4;
  // The limit comes before the step from 3 to 2, so a 32-bit display with a limit of 3 also ends
  // at 2, and 3 is never answered.
  if (code > bppLimit) code = bppLimit;
  if (code == 3) code = 2;
  return code;
}

int RmtLineBytes(int width, int pixelCode) {
  // Width 5 with code 0 gives 2 bytes, matching RmtPackRow, whose loop writes whole pairs only.
  return pixelCode == 0 ? width / 2 : width * pixelCode;
}  // 3: mirror lines

const std::array<uint32_t, 16>& RmtPalette16() {
  static const std::array<uint32_t, 16> pal = {
      Rgb(0, 0, 0),       Rgb(128, 0, 0),   Rgb(0, 128, 0),   Rgb(128, 128, 0),
      Rgb(0, 0, 128),     Rgb(128, 0, 128), Rgb(0, 128, 128), Rgb(192, 192, 192),
      Rgb(128, 128, 128), Rgb(255, 0, 0),   Rgb(0, 255, 0),   Rgb(255, 255, 0),
      Rgb(0, 0, 255),     Rgb(255, 0, 255), Rgb(0, 255, 255), Rgb(255, 255, 255)};
  return pal;
}

const std::array<uint32_t, 256>& RmtPalette256() {
  static const std::array<uint32_t, 256> pal = [] {
    std::array<uint32_t, 256> p{};
    const uint32_t first[6] = {Rgb(0, 0, 128),   Rgb(0, 128, 0),   Rgb(128, 0, 0),
                               Rgb(0, 128, 128), Rgb(128, 128, 0), Rgb(128, 0, 128)};
    std::size_t i = 0;
    for (uint32_t c : first) p[i++] = c;
    // The loop order fixes the indices: 6 leading colours, 5 * 6 * 7 = 210 cube entries at 6 + 42
    // * b + 7 * r + g, then 40 greys, 256 in all. The cube holds black (6) and white (215), so the
    // greys run from 6 to 249. Rounding halves to even makes the greens 0, 42, 85, 128, 170, 212,
    // 255.
    for (int b = 0; b <= 4; ++b)
      for (int r = 0; r <= 5; ++r)
        for (int g = 0; g <= 6; ++g)
          p[i++] = Rgb(Round(r * 255.0 / 5), Round(g * 255.0 / 6), Round(b * 255.0 / 4));
    for (int j = 1; j <= 40; ++j) {
      const uint8_t v = Round(j * 255.0 / 41);
      p[i++] = Rgb(v, v, v);
    }
    return p;
  }();
  return pal;
}

std::string RmtPaletteRecord(int count) {
  std::string rec(1028, '\0');
  rec[0] = 0x00;
  rec[1] = 0x03;
  rec[2] = static_cast<char>(count & 0xFF);
  rec[3] = static_cast<char>(count >> 8 & 0xFF);
  for (int i = 0; i < count; ++i) {
    // Only a count of 16 selects the system palette; other counts take entries of the screen
    // palette, so count must not exceed 256.
    const uint32_t c = count == 16 ? RmtPalette16()[std::size_t(i)] : RmtPalette256()[std::size_t(i)];
    rec[std::size_t(4 + 4 * i)] = static_cast<char>(Red(c));
    rec[std::size_t(5 + 4 * i)] = static_cast<char>(Green(c));
    rec[std::size_t(6 + 4 * i)] = static_cast<char>(Blue(c));
  }
  return rec;
}

void RmtPackRow(const uint32_t* rgb, int width, int pixelCode, uint8_t* dest) {
  switch (pixelCode) {
    case 4:
      for (int x = 0; x < width; ++x) {
        const uint32_t v = rgb[x] & 0x00FFFFFFu;
        std::memcpy(dest + 4 * x, &v, 4);
      }
      break;
    case 2:
      for (int x = 0; x < width; ++x) {
        const uint16_t v = RmtRgb565(rgb[x]);
        std::memcpy(dest + 2 * x, &v, 2);
      }
      break;
    case 1: {
      const uint8_t* near = Nearest256().data();
      for (int x = 0; x < width; ++x) dest[x] = near[Key555(rgb[x])];
      break;
    }
    default: {
      const uint8_t* near = Nearest16().data();
      // The left pixel takes the high half of the byte, as RmtPixelColour expects: white then
      // black is 15 << 4 | 0 = 0xF0.
      for (int x = 0; x + 1 < width; x += 2)
        dest[x / 2] = static_cast<uint8_t>(near[Key555(rgb[x])] << 4 | near[Key555(rgb[x + 1])]);
      break;
    }
  }
}

uint32_t RmtPixelColour(const uint8_t* row, int x, int pixelCode, const std::string& palette) {
  auto entry = [&palette](unsigned index) {
    const std::size_t at = 4 + 4 * std::size_t(index);
    // An index beyond a short or empty palette record gives black instead of a read past its end.
    if (palette.size() < at + 3) return uint32_t(0);
    const auto* p = reinterpret_cast<const uint8_t*>(palette.data()) + at;
    return Rgb(p[0], p[1], p[2]);
  };
  switch (pixelCode) {
    case 4: {
      uint32_t v;
      std::memcpy(&v, row + 4 * x, 4);
      return v & 0x00FFFFFFu;
    }
    case 2: {
      uint16_t v;
      std::memcpy(&v, row + 2 * x, 2);
      const int r = v >> 11 & 31, g = v >> 5 & 63, b = v & 31;
      // The top bits refill the dropped low ones, so full channels return to 255: 0xF81F has r =
      // 31, g = 0, b = 31 and gives 0x00FF00FF.
      return Rgb(r << 3 | r >> 2, g << 2 | g >> 4, b << 3 | b >> 2);
    }
    case 3:
      return Rgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
    case 1:
      return entry(row[x]);
    default:
      return entry(x % 2 == 0 ? row[x / 2] >> 4 : row[x / 2] & 0x0F);
  }
}
