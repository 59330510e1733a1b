#pragma once
// The platform's random source: a 32-bit linear congruential generator,
// seed = seed * 134775813 + 1 (mod 2^32). One per process; tests fix the seed.

#include <cstdint>

int Random(int range);              // 0 .. range-1 (0 when range <= 0)
double RandomFloat();               // [0, 1)
int RandomRange(int from, int to);  // from .. to-1 (either order)
void Randomize();                   // seed from the clock
void SetRandSeed(uint32_t seed);
uint32_t RandSeed();

// Saves the seed (optionally sets a new one) and restores it when destroyed.
class RandomSeedGuard {
 public:
  RandomSeedGuard();
  explicit RandomSeedGuard(uint32_t seed);
  ~RandomSeedGuard();
  RandomSeedGuard(const RandomSeedGuard&) = delete;
  RandomSeedGuard& operator=(const RandomSeedGuard&) = delete;

 private:
  uint32_t saved_;
};
