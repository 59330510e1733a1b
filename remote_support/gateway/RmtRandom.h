#pragma once
// Random bytes for session keys, control codes and session ids. They come
// from the operating system's generator; tests may install a fixed source.

#include <cstddef>
#include <functional>
#include <string>

using TRmtRandomSource = std::function<void(unsigned char* out, std::size_t count)>;

// Raises ERmtError when the operating system gives no random bytes.
void RmtRandomBytes(unsigned char* out, std::size_t count);
std::string RmtRandomBytes(std::size_t count);
// Uniform in 0 .. range-1 (range 1..256).
int RmtRandomBelow(int range);

// Replaces the source for the whole process; an empty function restores the
// operating system's generator. Answers the source it replaced.
TRmtRandomSource SetRmtRandomSource(TRmtRandomSource source);

// 32 upper-case hex digits made from 16 random bytes.
std::string RmtNewSessionGuid();
