#pragma once
// The clock service: the current time as TDateTime (local time) and a
// millisecond tick count. Tests install a FixedClock.

#include <cstdint>
#include <memory>

#include "platform/TDateTime.h"

class IClock {
 public:
  virtual ~IClock();
  virtual TDateTime Now() const = 0;
  // Milliseconds, monotonic; the default reads the system's steady clock.
  virtual uint64_t TickCount() const;
};

TDateTime Now();
TDateTime Date();
TDateTime Time();
uint64_t TickCount();
void Sleep(unsigned milliseconds);  // a fixed clock advances instead of waiting

void SetClock(std::shared_ptr<IClock> clock);  // nullptr = the system clock
std::shared_ptr<IClock> CurrentClock();

// A clock that stands still until told otherwise; ticks follow its time.
class FixedClock : public IClock {
 public:
  explicit FixedClock(TDateTime now);
  TDateTime Now() const override;
  uint64_t TickCount() const override;
  void Set(TDateTime now);
  void Advance(double days);
  void AdvanceMs(uint64_t ms);

 private:
  TDateTime now_;
  uint64_t ticks_ = 0;
};

// Installs a FixedClock (or the given clock) and restores the previous one.
class ClockGuard {
 public:
  explicit ClockGuard(TDateTime now);
  explicit ClockGuard(std::shared_ptr<IClock> clock);
  ~ClockGuard();
  ClockGuard(const ClockGuard&) = delete;
  ClockGuard& operator=(const ClockGuard&) = delete;
  FixedClock* Fixed() const { return fixed_.get(); }  // null when another clock was given

 private:
  std::shared_ptr<IClock> previous_;
  std::shared_ptr<FixedClock> fixed_;
};
