#pragma once
// The control code that closes every enciphered request and response:
// two check digits, the counter as two digits, then 5 to 9 random digits.
// The check digits are (7 x n + sum of i x d_i) mod 100 over the n random
// digits d_1..d_n (see remote_support/PROTOCOL.md).

#include <string>
#include <string_view>

// The check value of a run of random digits (0..99).
int RmtControlKeyCheck(std::string_view randomDigits);

// A new code for counter 1..99 with random digits from RmtRandomBytes.
std::string RmtMakeControlKey(int counter);

// Whether a text is a well-formed code whose check digits fit.
bool RmtControlKeyValid(std::string_view key);

// The counter after `counter`: 1..99, 99 wraps to 1.
inline int RmtNextCounter(int counter) { return counter >= 99 || counter < 1 ? 1 : counter + 1; }
