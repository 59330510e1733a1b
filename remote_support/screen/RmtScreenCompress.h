#pragma once
// Dword run-length and delta compression of screen bytes, and its inverse.
//
// A stream is a list of items, each led by one code byte: 1..241 skip that
// many dwords, 242/243 skip with a u16/u32 count, 244..252 repeat one dword
// (count u8/u16/u32 times value u8/u16/u32), 253..255 literal dwords with a
// u8/u16/u32 count, 0 the 1 to 3 tail bytes of an unaligned buffer. All
// fields are little-endian. Skips only occur in delta streams.

#include <cstddef>
#include <cstdint>

// Worst-case output of any of the compressors for `length` bytes.
constexpr std::size_t RmtCompressBound(std::size_t length) { return 2 * length + 16; }

// The compressors write into dest (at least RmtCompressBound(length) bytes)
// and answer the bytes written; 0 when there was nothing to write.
uint32_t CompressRuns(const void* source, void* dest, uint32_t length);
// Nothing is written for dwords equal to the previous image; 0 when the two
// images are equal.
uint32_t CompressDelta(const void* previous, const void* next, void* dest, uint32_t length);
// As above with 16-bit counts only; length at most 65535 bytes (ERmtError
// otherwise).
uint32_t CompressRuns16(const void* source, void* dest, uint32_t length);
uint32_t CompressDelta16(const void* previous, const void* next, void* dest, uint32_t length);
// ANDs every whole dword with mask; trailing bytes stay as they are.
void MaskDWords(void* buffer, uint32_t length, uint32_t mask);

// Applies a run or delta stream to image (length bytes): skipped dwords keep
// what image holds. Raises ERmtError("Screen data is corrupt.") for a stream
// that is malformed or writes outside the image.
void ExpandScreenData(const void* stream, std::size_t streamLength, void* image, std::size_t length);
