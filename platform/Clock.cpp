/*
 * Serves the current date, time and tick count through one process-wide clock that can be swapped,
 * so that time can be held still or moved by hand. The free functions fetch that clock through
 * CurrentClock at each call, and ClockGuard installs another clock for its lifetime and then puts
 * the earlier one back. ClockSlot may be touched only with ClockMutex held.
 */
#include "platform/Clock.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <mutex>
#include <thread>

namespace {

class SystemClock : public IClock {
 public:
  TDateTime Now() const override {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t t = system_clock::to_time_t(now);
    const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm tm{};
    localtime_r(&t, &tm);
    TDateTime date = 0;
    TryEncodeDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, date);
    TDateTime time = 0;
    // Second 60 of a leap second is lowered to 59 to keep the time encodable.
    TryEncodeTime(tm.tm_hour, tm.tm_min, tm.tm_sec > 59 ? 59 : tm.tm_sec, static_cast<int>(ms), time);
    return date + time;
  }
};

std::mutex& ClockMutex() {
  static std::mutex m;
  return m;
}

std::shared_ptr<IClock>& ClockSlot() {
  static std::shared_ptr<IClock> clock = std::make_shared<SystemClock>();
  return clock;
}

}  // namespace

IClock::~IClock() = default;

uint64_t IClock::TickCount() const {
  using namespace std::chrono;
  return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

std::shared_ptr<IClock> CurrentClock() {
  std::lock_guard<std::mutex> lock(ClockMutex());
  // Returns a copy of the pointer, so the clock stays alive for the caller even if SetClock
  // replaces it meanwhile.
  return ClockSlot();
}

void SetClock(std::shared_ptr<IClock> clock) {
  std::lock_guard<std::mutex> lock(ClockMutex());
  ClockSlot() = clock ? std::move(clock) : std::make_shared<SystemClock>();
}

TDateTime Now() { return CurrentClock()->Now(); }
TDateTime Date() { return std::trunc(Now()); }
TDateTime Time() { return TimeOf(Now()); }
uint64_t TickCount() { return CurrentClock()->TickCount(); }

void Sleep(unsigned milliseconds) {
  auto clock = CurrentClock();
  if (auto* fixed = dynamic_cast<FixedClock*>(clock.get())) {
    fixed->AdvanceMs(milliseconds);
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

FixedClock::FixedClock(TDateTime now) : now_(now) {}

TDateTime FixedClock::Now() const { return now_; }
uint64_t FixedClock::TickCount() const { return ticks_; }
void FixedClock::Set(TDateTime now) { now_ = now; }

void FixedClock::Advance(double days) {
  now_ += days;
  // A step back moves the date but leaves the tick count alone, so ticks do not fall.
  if (days > 0) ticks_ += static_cast<uint64_t>(std::llround(days * MSecsPerDay));
}

void FixedClock::AdvanceMs(uint64_t ms) {
  now_ += static_cast<double>(ms) / MSecsPerDay;
  ticks_ += ms;
}

ClockGuard::ClockGuard(TDateTime now) : previous_(CurrentClock()), fixed_(std::make_shared<FixedClock>(now)) {
  SetClock(fixed_);
}

ClockGuard::ClockGuard(std::shared_ptr<IClock> clock) : previous_(CurrentClock()) {
  // Must precede the move on the next line, which empties clock. fixed_ is null for another kind
  // of clock.
  fixed_ = std::dynamic_pointer_cast<FixedClock>(clock);
  SetClock(std::move(clock));
}

ClockGuard::~ClockGuard() { SetClock(previous_); }
