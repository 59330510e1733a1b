// The screen encoder on a 1920x1080 desktop: full frames, a typical change
// (a window's content redrawn) and the worst case, every pixel new in every
// frame. 10 frames a second on one core needs under 100 ms a frame.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "remote_support/screen/TRmtScreenEncoder.h"
#include "tests/remote_support/screen/FakeScreen.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080;

// A desktop-like picture: flat panels, a gradient and lines of "text".
void DrawDesktop(FakeScreen& s, uint32_t seed) {
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      uint32_t c = 0x3A6EA5;  // wallpaper
      if (x > 200 && x < 1500 && y > 100 && y < 900) {
        c = 0xFFFFFF;
        if ((y / 16) % 2 == 0 && ((x * 7 + y * 3 + seed) % 11) < 4) c = 0x202020;  // text strokes
      } else if (y > 1040) {
        c = 0x000000 | uint32_t(x * 255 / kWidth) << 8;  // task bar gradient
      }
      s.At(x, y) = c;
    }
}

void Noise(FakeScreen& s, uint32_t seed) {
  uint32_t v = seed * 2654435761u + 1;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      v ^= v << 13;
      v ^= v >> 17;
      v ^= v << 5;
      s.At(x, y) = v & 0xFFFFFF;
    }
}

// Args: pixel code limit, block size.
void BM_FullFrame(benchmark::State& state) {
  FakeScreen screen(kWidth, kHeight);
  DrawDesktop(screen, 0);
  TRmtScreenEncoder enc(screen);
  enc.Setup(int(state.range(0)), int(state.range(1)), 0);
  for (auto _ : state) {
    enc.GrabScreen(0, true);
    benchmark::DoNotOptimize(enc.LastFrame().GetObject());
  }
  state.SetItemsProcessed(state.iterations());
}

// Incremental frames after `change` redraws the screen (not timed).
template <class Change>
void RunIncremental(benchmark::State& state, FakeScreen& screen, Change change) {
  TRmtScreenEncoder enc(screen);
  enc.Setup(int(state.range(0)), int(state.range(1)), 0);
  enc.GrabScreen(0, false);
  uint32_t frame = 0;
  for (auto _ : state) {
    state.PauseTiming();
    change(++frame);
    state.ResumeTiming();
    enc.GrabScreen(0, false);
    benchmark::DoNotOptimize(enc.LastFrame().GetObject());
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_WindowRedrawn(benchmark::State& state) {
  FakeScreen screen(kWidth, kHeight);
  DrawDesktop(screen, 0);
  RunIncremental(state, screen, [&screen](uint32_t frame) {
    for (int y = 300; y < 700; ++y)
      for (int x = 400; x < 1200; ++x) screen.At(x, y) = ((x + y + frame) % 9) < 3 ? 0x202020 : 0xFFFFFF;
  });
}

void BM_EveryPixelNew(benchmark::State& state) {
  FakeScreen screen(kWidth, kHeight);
  RunIncremental(state, screen, [&screen](uint32_t frame) { Noise(screen, frame); });
}

// 8-bit palette (the default colour limit), 16-bit and 32-bit pixels; one
// block, and blocks of 65536 bytes.
#define SCREEN_ARGS \
  ->Args({1, 0})->Args({1, 65536})->Args({2, 65536})->Args({4, 65536})->Unit(benchmark::kMillisecond)
BENCHMARK(BM_FullFrame) SCREEN_ARGS;
BENCHMARK(BM_WindowRedrawn) SCREEN_ARGS;
BENCHMARK(BM_EveryPixelNew) SCREEN_ARGS;

}  // namespace
