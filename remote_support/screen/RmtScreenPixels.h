#pragma once
// Pixel formats of screen blocks: 4-bit and 8-bit palette indices, 16-bit
// 5-6-5 and 32-bit blue-green-red-zero, converted from and to 0x00RRGGBB.

#include <array>
#include <cstdint>
#include <string>

// Pixel code of a display depth, lowered to the limit; 24-bit pixels are
// always sent as 16-bit ones.
int RmtPixelCode(int displayBits, int bppLimit);
// Bytes of a scan line of `width` pixels (pixel code 0: two pixels a byte).
int RmtLineBytes(int width, int pixelCode);

// The 16 entries of the standard system palette and the 256 of the screen
// palette, as 0x00RRGGBB.
const std::array<uint32_t, 16>& RmtPalette16();
const std::array<uint32_t, 256>& RmtPalette256();
// The palette record: u16 0x0300, u16 count, 256 entries of red, green,
// blue, 0 (1028 bytes; entries past the count zero).
std::string RmtPaletteRecord(int count);

// 0x00RRGGBB as 16-bit 5-6-5 and 5-5-5 pixels (low bits dropped).
inline uint16_t RmtRgb565(uint32_t c) {
  return static_cast<uint16_t>((c >> 8 & 0xF800) | (c >> 5 & 0x07E0) | (c >> 3 & 0x001F));
}
inline uint16_t RmtRgb555(uint32_t c) {
  return static_cast<uint16_t>((c >> 9 & 0x7C00) | (c >> 6 & 0x03E0) | (c >> 3 & 0x001F));
}

// Converts one row of 0x00RRGGBB pixels into the pixel code's format at dest.
void RmtPackRow(const uint32_t* rgb, int width, int pixelCode, uint8_t* dest);
// The 0x00RRGGBB colour of pixel x of a packed row; palette entries come
// from the palette record (4 + 4 * index: red, green, blue).
uint32_t RmtPixelColour(const uint8_t* row, int x, int pixelCode, const std::string& palette);
