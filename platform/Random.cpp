/*
 * Keeps one process-wide seed that every draw advances through Step, so each result depends on the
 * seed left by the previous draw or by whoever last set it.
 */
#include "platform/Random.h"

#include <atomic>
#include <cmath>

#include "platform/Clock.h"

namespace {

std::atomic<uint32_t> g_seed{0};

uint32_t Step() {
  uint32_t cur = g_seed.load();
  uint32_t next;
  do {
    next = cur * 134775813u + 1u;
  } while (!g_seed.compare_exchange_weak(cur, next));
  return next;
}

}  // namespace

int Random(int range) {
  // The seed moves even when range is 0 or less, which shifts the later sequence.
  const uint32_t s = Step();
  if (range <= 0) return 0;
  // The high half of the 64-bit product scales s to the range: s = 2^31 with range 10 gives 5.
  return static_cast<int>((static_cast<uint64_t>(s) * static_cast<uint64_t>(range)) >> 32);
}

double RandomFloat() { return static_cast<double>(Step()) / 4294967296.0; }

int RandomRange(int from, int to) {
  if (from > to) return Random(from - to) + to;
  return Random(to - from) + from;
}

void Randomize() {
  // Milliseconds since midnight by the current clock, as the platform did.
  const double t = TimeOf(Now());
  g_seed.store(static_cast<uint32_t>(std::llround(t * MSecsPerDay)) ^ static_cast<uint32_t>(TickCount()));
}

void SetRandSeed(uint32_t seed) { g_seed.store(seed); }
uint32_t RandSeed() { return g_seed.load(); }

RandomSeedGuard::RandomSeedGuard() : saved_(RandSeed()) {}
RandomSeedGuard::RandomSeedGuard(uint32_t seed) : saved_(RandSeed()) { SetRandSeed(seed); }
RandomSeedGuard::~RandomSeedGuard() { SetRandSeed(saved_); }
